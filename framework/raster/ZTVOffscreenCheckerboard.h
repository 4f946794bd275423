#pragma once
// The transparency checkerboard: 4 x 4 squares of two colours counted from the image's origin, drawn
// opaque into a rectangle of a colour image with one byte a channel.
#include <cstdint>
#include <span>

#include "framework/foundation/SRect.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

// a and b are the four colour bytes of a pixel (blue, green, red, fourth); (0, 0) to (3, 3) take a.
// 0 for another layout, colours of another size or a refused write open; the rectangle may cross blocks.
int32_t Checkerboard(ZTVOffscreen* image, const SRect& rect, std::span<const uint8_t> a, std::span<const uint8_t> b);
// White and gray 210.
int32_t TransparencyGrid(ZTVOffscreen* image, const SRect& rect);

} // namespace Zantor
