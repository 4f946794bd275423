#pragma once
// PNG decoding into raster images.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace Zantor {

class ZTVOffscreen;

// The largest image, in pixels, that the decoder makes; a larger header is taken as undecodable.
inline constexpr int64_t kMaxPngPixels = int64_t(1) << 26;

// The PNG file in bytes as an image of the file's own layout: gray gives order 17, every colour type
// order 33, always with an alpha plane (full where the file has none), 1 byte a channel for bit depths
// up to 8 and 2 bytes for 16. Fully transparent blocks are left absent. Null when the bytes are not a
// PNG file libpng can read.
std::shared_ptr<ZTVOffscreen> DecodePngImage(const uint8_t* bytes, size_t count);

} // namespace Zantor
