#pragma once
// Conversions between RGB and the HSV, HLS and CIELAB spaces. Results are 16-bit channel values; the
// roundings are fixed so that the same input always gives the same channels (colour pickers, ramps and
// stored fills depend on it).
#include <cstdint>

#include "framework/foundation/ZTColor.h"
#include "framework/raster/ZTLuminance.h"

namespace Zantor {

ZTHSVColor RGBToHSV(const ZTRGBColor& color);
// Hue 65535 is drawn as 359 degrees, not as 0.
ZTRGBColor HSVToRGB(const ZTHSVColor& color);
ZTHLSColor RGBToHLS(const ZTRGBColor& color);
ZTRGBColor HLSToRGB(const ZTHLSColor& color);
// Both keep the source hue, so a grey keeps the hue the user chose.
ZTHLSColor HSVToHLS(const ZTHSVColor& color);
ZTHSVColor HLSToHSV(const ZTHLSColor& color);
// sRGB with a D50 white.
ZTLabColor RGBToLab(const ZTRGBColor& color);
ZTRGBColor LabToRGB(const ZTLabColor& color);

// One component of HLSToRGB on 16-bit values; hue may have left 0..65535 by a third of a turn.
uint32_t HueToComponent(uint32_t m1, uint32_t m2, int32_t hue);

// HSV of values at the scale `full`, each output at its own scale, in integers (hue may equal hueScale).
void RGBToHSVScaled(uint32_t red, uint32_t green, uint32_t blue, uint32_t full, uint32_t hueScale,
                    uint32_t saturationScale, uint32_t valueScale, uint32_t& hue, uint32_t& saturation,
                    uint32_t& value);

} // namespace Zantor
