#pragma once
// The thumbnail files of material and document packages.
#include <cstdint>
#include <memory>

namespace Zantor {

class ZTString;
class ZTVOffscreen;

// Writes the image in the format the path's extension names, scaled to width x height first when both
// are at least 1 and differ from its size. Nonzero on success.
int32_t SaveThumbnailImage(const ZTString& path, int32_t width, int32_t height,
                           const std::shared_ptr<ZTVOffscreen>& image);

} // namespace Zantor
