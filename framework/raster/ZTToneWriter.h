#pragma once
// Writing the screen into one locked block of the target: the drawing kinds, the density read from a
// source image and the gradient noise of the grain screens.
#include <algorithm>
#include <cstdint>

#include "framework/raster/ZTTone.h"
#include "framework/raster/ZTToneWorkData.h"

namespace Zantor {

class ZTVOffscreenAccessor;

constexpr int32_t kToneFullDensity = 4096;

// One source pixel: density 0..4096 (4096 full ink) and weight 0..65535 (how much of it is there).
struct SToneSourceSample {
    int32_t density = 0;
    int32_t weight = 0;
};

// Stores colour c and alpha a (at the channel depth of T, max its full value) into one pixel of
// components colour values (0, 1, 3 or 4). Without colour the colour darkens the alpha instead.
template <class T>
inline void ToneWritePixel(T* alpha, T* colour, int32_t components, uint32_t max, uint32_t c, uint32_t a) noexcept {
    a = std::min(a, max);
    if (components == 0) {
        // Black ink, the usual case, leaves the alpha as it is.
        *alpha = T(c == 0 ? a : (max - std::min(c, max)) * a / max);
        return;
    }
    *alpha = T(a);
    for (int32_t i = 0; i < components; ++i) colour[i] = T(c);
}

// The pixel at alpha and colour (null without colour plane) of an image with the pixel flags (0x10 grey,
// 0x20 three colours, 0x40 four, none alpha only) and 1 or 2 bytes a channel.
SToneSourceSample ToneSourceDensity(const uint8_t* alpha, const uint8_t* colour, int32_t flags, int32_t bytes) noexcept;

struct SToneNoiseFrequency {
    double fx = 0.0;
    double fy = 0.0;
    double octave = 1.0;
};
// The grain's frequencies at view scale s, the stretch laid along the angle.
SToneNoiseFrequency ToneNoiseFrequencies(const ZTTone& tone, int32_t effectiveAngle, double s) noexcept;
// Gradient noise at (x, y), about -0.7..0.7.
double ToneGradientNoise(double x, double y) noexcept;
// The turbulence from the starting octave down, mapped to 0..1.
double ToneNoiseValue(double x, double y, double octave) noexcept;

// Draws the work data's kind into the target's open block param's block rectangle; the source (may be
// null) is open over the same rectangle. false when a pixel cannot be placed on the tile.
bool DrawToneBlock(const ZTTone& tone, const SToneDrawParam& param, const ZTToneWorkData& work,
                   ZTVOffscreenAccessor* source, ZTVOffscreenAccessor& target);

} // namespace Zantor
