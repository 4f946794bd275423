#pragma once
// The colour-to-gray rule of images and masks. It lives with the images, which need it for gray planes;
// the colour conversions of the graphics layer use the same function.
#include <algorithm>
#include <cstdint>

namespace Zantor {

// (0.298912 r + 0.586611 g + 0.114478 b) / full, limited to 0..1 (the weights sum slightly above 1).
inline double Luminance(uint32_t red, uint32_t green, uint32_t blue, uint32_t full) {
    const double v = (0.298912 * red + 0.586611 * green + 0.114478 * blue) / full;
    return std::clamp(v, 0.0, 1.0);
}

} // namespace Zantor
