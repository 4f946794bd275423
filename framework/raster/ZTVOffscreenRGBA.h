#pragma once
// An 8-bit colour image (channel order 33) as a plain buffer of four bytes a pixel, red, green, blue,
// alpha, for texture uploads and other libraries that take packed pixels.
#include <cstdint>
#include <memory>
#include <vector>

namespace Zantor {

class ZTVOffscreen;

// False for an empty pointer and for any other layout (out unchanged); true without writing for an image
// of no pixels. Otherwise out becomes width x height x 4 bytes, the bottom row first when asked, and 0 for
// the pixels of blocks the image does not hold.
bool ReadOffscreenRGBA(const std::shared_ptr<ZTVOffscreen>& image, std::vector<uint8_t>& out,
                       bool bottomRowFirst = true);

} // namespace Zantor
