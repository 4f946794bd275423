#pragma once
// The four bevel shades of a face colour and the colour mixes the shapes and controls use. All arithmetic
// is on 8-bit values with truncating integer division.
#include <cstdint>

#include "framework/foundation/ZTColor.h"

namespace Zantor {

struct ZTShadeColors {
    ZTRGBColor highlight;
    ZTRGBColor light;
    ZTRGBColor dark;
    ZTRGBColor shadow;

    // adapt: very light bases shade toward gray instead of white, very dark ones lighten their dark shades;
    // soft: narrower weights.
    static void Make(ZTShadeColors& out, const ZTRGBColor& base, int32_t adapt, int32_t soft);
};

// out = (w x first + (255 - w) x second) / 255 per channel; out may be either input.
void MixColors(uint32_t weight, ZTRGBColor& out, const ZTRGBColor& first, const ZTRGBColor& second);
void MixColorsEqually(ZTRGBColor& out, const ZTRGBColor& first, const ZTRGBColor& second);
void MixColors96(ZTRGBColor& out, const ZTRGBColor& first, const ZTRGBColor& second);
void MixColorsByAlpha(ZTRGBColor& color, const ZTRGBColor& other, const ZTChannel& amount);
void MakeAdaptiveShades(ZTShadeColors& out, const ZTRGBColor& base);
void LightShade(ZTRGBColor& out, const ZTRGBColor& base);
void HighlightShade(ZTRGBColor& out, const ZTRGBColor& base);
// What a window's chrome colour becomes while the window is inactive: half-way to its own grey (luma of
// 299, 587 and 114 thousandths), then a quarter of the way to the light grey 192.
void GetInactiveColor(ZTRGBColor& out, const ZTRGBColor& color);

} // namespace Zantor
