/*
 * Converts colours by unpacking channels to fractions, computing, and packing the result at 16
 * bits. RGB is the hub: the two conversions between HSV and HLS chain through it and then put the
 * source hue back. HSV and HLS results drop their fraction, while the Lab pair and the scaled HSV
 * round to nearest. The functions share no state, so they can be called in any order.
 */
#include "framework/graphics/ZTColorConversion.h"

#include <algorithm>
#include <cmath>

namespace Zantor {

namespace {

constexpr double kHueUnitsPerDegree = 182.04166666666666;  // 65535 / 360
constexpr double kDegreesPerHueUnit = 0.005493247882810712;  // 360 / 65535
constexpr double kRoundUp = 0.50000001;

struct UnitRGB {
    double r, g, b;
};

UnitRGB Unit16(const ZTRGBColor& color) {
    return {color.GetRedBits(16) / 65535.0, color.GetGreenBits(16) / 65535.0, color.GetBlueBits(16) / 65535.0};
}

// The argument must be non-negative and fit 32 bits, as the cast is undefined otherwise. The
// fraction is lost: 65534.9 gives 65534.
uint32_t Truncate(double v) { return static_cast<uint32_t>(v); }

// The value plus the rounding offset, truncated to a 32-bit integer and kept through its low 16 bits.
uint32_t RoundedLow16(double v) { return static_cast<uint32_t>(static_cast<int32_t>(v + kRoundUp)) & 0xFFFFu; }

// The sRGB decoding curve: a straight line near black, a power above it.
double Linearise(double v) { return v < 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }

// The CIELAB curve with its fractions multiplied out. The branches meet at t = 216/24389, where
// both give 6/29.
double LabF(double t) { return 24389.0 * t > 216.0 ? std::cbrt(t) : (24389.0 * t + 432.0) / 3132.0; }

// Undoes LabF, switching at the same 6/29; f = 0.5 gives 0.125.
double LabFInverse(double f) {
    if (29.0 * std::fabs(f) > 6.0) return f * f * f;
    const double v = (3132.0 * std::fabs(f) - 432.0) / 24389.0;
    return f < 0 ? -v : v;
}

// The sRGB encoding curve with the factor 65535 already multiplied in: 846712.2 is 12.92 * 65535
// and 69139.425 is 1.055 * 65535. Lab colours outside the RGB range arrive below 0 or above 1, and
// the first two tests clip them before the power and the cast.
uint32_t LinearTo16(double v) {
    if (v <= 0) return 0;
    if (v >= 1) return 65535;
    if (v <= 0.0031308) return Truncate(v * 846712.2 + kRoundUp);
    return Truncate(std::pow(v, 0.4166666666666667) * 69139.425 - 3604.425 + kRoundUp);
}

} // namespace

ZTHSVColor RGBToHSV(const ZTRGBColor& color) {
    const UnitRGB c = Unit16(color);
    const double max = std::max({c.r, c.g, c.b});
    const double min = std::min({c.r, c.g, c.b});
    const double delta = max - min;
    double hue = 0, saturation = 0;
    // Black would divide by zero here; it keeps hue and saturation 0, as greys do through the
    // delta test.
    if (max != 0) {
        saturation = 65535.0 * delta / max;
        if (delta != 0) {
            double h;
            // The largest channel picks the sector. When two tie, either formula gives the same
            // angle: full red and blue give 1 + 4 = 5, or 300 degrees.
            if (max == c.b)
                h = (c.r - c.g) / delta + 4;
            else if (max == c.g)
                h = (c.b - c.r) / delta + 2;
            else
                h = (c.g - c.b) / delta;
            hue = 60 * h;
            // Only the red branch can go negative, when blue exceeds green: -60 becomes 300.
            if (hue < 0) hue += 360;
        }
    }
    ZTHSVColor out;
    out.SetHSV16(Truncate(hue * kHueUnitsPerDegree), Truncate(saturation), Truncate(65535.0 * max));
    return out;
}

ZTRGBColor HSVToRGB(const ZTHSVColor& color) {
    double h = color.GetHueBits(16) * kDegreesPerHueUnit;
    const double s = std::clamp(color.GetSaturationBits(16) / 65535.0, 0.0, 1.0);
    const double v = std::clamp(color.GetValueBits(16) / 65535.0, 0.0, 1.0);
    if (h >= 360) h = 359;
    h = std::fmod(h, 360.0);
    if (h < 0) h += 360;
    // The whole part selects which channels hold v, p and the moving value; the fraction f moves q
    // down and t up. At 90 degrees with s = v = 1, i is 1 and f is 0.5, giving red 0.5, green 1,
    // blue 0.
    const double sector = h / 60;
    const int32_t i = static_cast<int32_t>(sector);
    const double f = sector - i;
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    double r = 0, g = 0, b = 0;
    switch (i) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    case 5: r = v, g = p, b = q; break;
    default: break;
    }
    ZTRGBColor out;
    out.SetRGB16(Truncate(r * 65535), Truncate(g * 65535), Truncate(b * 65535));
    return out;
}

ZTHLSColor RGBToHLS(const ZTRGBColor& color) {
    const UnitRGB c = Unit16(color);
    const double max = std::max({c.r, c.g, c.b});
    const double min = std::min({c.r, c.g, c.b});
    const double lightness = (max + min) * 0.5;
    const double delta = max - min;
    double hue = 0, saturation = 0;
    if (delta != 0) {
        // Neither divisor can be 0, because max and min differ and both lie in 0..1.
        saturation = lightness <= 0.5 ? delta / (max + min) : delta / (2 - max - min);
        const double cr = (max - c.r) / delta, cg = (max - c.g) / delta, cb = (max - c.b) / delta;
        double h;
        if (max == c.r)
            h = cb - cg;
        else if (max == c.g)
            h = 2 + cr - cb;
        else
            h = 4 + cg - cr;
        hue = 60 * h;
        if (hue < 0) hue += 360;
    }
    return ZTHLSColor(Truncate(hue * kHueUnitsPerDegree), Truncate(65535 * lightness), Truncate(65535 * saturation),
                      16);
}

// A trapezoid over the hue circle: it rises from m1 to m2 in the first sixth (10922), stays at m2
// up to the half (32767), falls back by two thirds (43690) and then rests at m1. Adding 5461, half
// the divisor, rounds the slopes: hue 5461 between 0 and 65535 gives 32768.
uint32_t HueToComponent(uint32_t m1, uint32_t m2, int32_t hue) {
    if (hue > 65535) hue -= 65535;
    // A hue up to a third of a turn below 0 would wrap to 43690 or more, where the result is m1
    // anyway.
    if (hue < 0) return m1;
    const uint32_t h = static_cast<uint32_t>(hue);
    uint32_t v;
    if (h < 10922)
        v = m1 + (h * (m2 - m1) + 5461) / 10922;
    else if (h < 32767)
        v = m2;
    else if (h < 43690)
        v = m1 + ((43690 - h) * (m2 - m1) + 5461) / 10922;
    else
        v = m1;
    return std::min<uint32_t>(v, 65535);
}

ZTRGBColor HLSToRGB(const ZTHLSColor& color) {
    const uint32_t h = color.GetHueBits(16), l = color.GetLightnessBits(16), s = color.GetSaturationBits(16);
    // m2 is the highest and m1 the lowest channel; with s = 0 both equal l, which gives a grey.
    // The split at 32767 also keeps the product within 32 bits, as 32767 * 131070 is 4294770690.
    const uint32_t m2 = l <= 32767 ? (l * (s + 65535) + 32767) / 65535 : l + s - (l * s + 32767) / 65535;
    const uint32_t m1 = 2 * l - m2;
    const int32_t hue = static_cast<int32_t>(h);
    ZTRGBColor out;
    // Red and blue read the same curve a third of a turn (21845) ahead of and behind green.
    out.SetRGB16(HueToComponent(m1, m2, hue + 21845), HueToComponent(m1, m2, hue), HueToComponent(m1, m2, hue - 21845));
    return out;
}

ZTHLSColor HSVToHLS(const ZTHSVColor& color) {
    const ZTHLSColor through = RGBToHLS(HSVToRGB(color));
    return ZTHLSColor(color.GetHue(), through.GetLightness(), through.GetSaturation());
}

ZTHSVColor HLSToHSV(const ZTHLSColor& color) {
    const ZTHSVColor through = RGBToHSV(HLSToRGB(color));
    return ZTHSVColor(color.GetHue(), through.GetSaturation(), through.GetValue());
}

ZTLabColor RGBToLab(const ZTRGBColor& color) {
    const double r = Linearise(color.GetRed() / 4294967295.0);
    const double g = Linearise(color.GetGreen() / 4294967295.0);
    const double b = Linearise(color.GetBlue() / 4294967295.0);
    // Each row of factors sums to 1, so X, Y and Z are already relative to white: white gives 1,
    // 1, 1 and hence L 100 with a and b 0.
    const double x = 0.45222 * r + 0.3994 * g + 0.14838 * b;
    const double y = 0.222438 * r + 0.716943 * g + 0.060619 * b;
    const double z = 0.016847 * r + 0.117683 * g + 0.86547 * b;
    const double fx = LabF(x), fy = LabF(y), fz = LabF(z);
    // L runs 0..100 over 0..65535. For a and b one unit is 257 steps and zero sits at 32896, so
    // 127 lands on 65535.
    return ZTLabColor(static_cast<uint16_t>(RoundedLow16((116 * fy - 16) / 100 * 65535)),
                      static_cast<uint16_t>(RoundedLow16(5 * (fx - fy) * 25700 + 32896)),
                      static_cast<uint16_t>(RoundedLow16(2 * (fy - fz) * 25700 + 32896)));
}

ZTRGBColor LabToRGB(const ZTLabColor& color) {
    const double l = color.GetL() * 100.0 / 4294967295.0;
    // At 32 bits one unit of a or b is 16843009 steps and zero is 0x80808080, or 128 units.
    const double a = static_cast<double>(static_cast<int64_t>(color.GetA()) - 0x80808080LL) / 16843009.0;
    const double b = static_cast<double>(static_cast<int64_t>(color.GetB()) - 0x80808080LL) / 16843009.0;
    const double fy = (l + 16) / 116;
    const double fx = fy + a / 500;
    const double fz = fy - b / 200;
    // Equals LabFInverse(fy) with the L formula put in; the branches meet at L = 8.
    const double y = 29 * std::fabs(fy) > 6 ? fy * fy * fy : 27 * l / 24389;
    const double x = LabFInverse(fx), z = LabFInverse(fz);
    const double rl = 3.021723 * x - 1.616917 * y - 0.404806 * z;
    const double gl = -0.94339 * x + 1.915839 * y + 0.027551 * z;
    const double bl = 0.069458 * x - 0.229033 * y + 1.159575 * z;
    ZTRGBColor out;
    out.SetRGB16(LinearTo16(rl), LinearTo16(gl), LinearTo16(bl));
    return out;
}

// full must not be 0 and no channel may exceed it.
void RGBToHSVScaled(uint32_t red, uint32_t green, uint32_t blue, uint32_t full, uint32_t hueScale,
                    uint32_t saturationScale, uint32_t valueScale, uint32_t& hue, uint32_t& saturation,
                    uint32_t& value) {
    const uint32_t max = std::max({red, green, blue});
    const uint32_t min = std::min({red, green, blue});
    hue = saturation = 0;
    value = static_cast<uint32_t>((uint64_t(valueScale) * max + full / 2) / full);
    // This return also covers max = 0, which would divide by zero in the next step.
    if (value == 0) return;
    saturation = static_cast<uint32_t>((uint64_t(max - min) * saturationScale + max / 2) / max);
    // Equal channels always end here, so max - min below is not 0.
    if (saturation == 0) return;
    const double k = (1.0 / 6) / (max - min);
    double h;
    // The channels are unsigned, so each branch subtracts the smaller from the larger and moves
    // the sign into the formula. Red 255, green 0, blue 255 gives 1 - 1/6 of a turn, or 300 at a
    // hueScale of 360.
    if (max == red)
        h = green >= blue ? (green - blue) * k : 1 - (blue - green) * k;
    else if (max == green)
        h = red >= blue ? 1.0 / 3 - (red - blue) * k : 1.0 / 3 + (blue - red) * k;
    else
        h = red >= green ? 2.0 / 3 + (red - green) * k : 2.0 / 3 - (green - red) * k;
    hue = Truncate(h * hueScale + kRoundUp);
}

} // namespace Zantor
