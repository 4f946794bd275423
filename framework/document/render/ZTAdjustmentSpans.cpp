/*
 * Per-pixel colour adjustments over one row segment: table lookups, a luminance-indexed gradient,
 * invert, threshold, greyscale, HSV shifts and a binary trace into flat colours. Colour bytes lie
 * blue, green, red, and a pixel whose source alpha is 0 leaves the destination as it was. The
 * spans write colour alone, except the binary trace, which also makes its pixels opaque. HSV work
 * runs in integers: settings pass once through NormalizeHSVSettings, then a pixel goes to HSV, is
 * shifted and comes back, with hue 0..0x2FFFF (0x8000 a sextant), saturation 0..0x10000 and value
 * 0..255.
 */
#include "framework/document/render/ZTAdjustmentSpans.h"

#include <algorithm>

#include "framework/graphics/ZTColorConversion.h"
#include "framework/raster/ZTLuminance.h"

namespace Zantor {

namespace {

// The common walk: f(destination colour, source colour) for each pixel whose source alpha is not 0.
template <class F>
inline void ForEachVisible(const SColspan& span, uint8_t* dc, const uint8_t* sc, const uint8_t* sa, F&& f) {
    const int32_t dcs = span.destinationColorStep, scs = span.sourceColorStep, sas = span.sourceAlphaStep;
    // The pointers advance over skipped pixels too, which keeps the planes aligned. A pixel is
    // finished before the next is read, so source and destination may be the same pixels when
    // their steps match.
    for (int32_t i = 0; i < span.count; ++i, dc += dcs, sc += scs, sa += sas)
        if (*sa) f(dc, sc);
}

// n / m for n below 2^24 and m in 1..255 by one multiplication: with m' = ceil(2^32 / m) the error
// n (m' m - 2^32) / (m 2^32) stays below 1 / 256, less than the distance (at least 1 / m) from n / m to the
// next integer.
struct Reciprocals {
    // 64 bits wide because the entry for 1 is 2^32 itself.
    uint64_t of[256];
    Reciprocals() {
        of[0] = 0;
        for (uint64_t m = 1; m < 256; ++m) of[m] = ((uint64_t(1) << 32) + m - 1) / m;
    }
};
const Reciprocals kReciprocals;

[[gnu::always_inline]] inline uint32_t Divide(uint32_t n, uint32_t m) {
    // For m = 0 the subtraction wraps and the plain division runs, so callers must rule out a zero
    // divisor first.
    if (n < (1u << 24) && m - 1 < 255u) return uint32_t((uint64_t(n) * kReciprocals.of[m]) >> 32);
    return n / m;
}

// Truncation toward zero of a * 0x8000 / d.
[[gnu::always_inline]] inline int32_t SignedSixth(int32_t a, uint32_t d) {
    // sign is 0 or -1, so (a ^ sign) - sign is the magnitude, and the same step puts the sign
    // back. With a = -50 and d = 150, 50 * 0x8000 / 150 gives 10922, returned as -10922.
    const int32_t sign = a >> 31;
    const int32_t q = int32_t(Divide(uint32_t((a ^ sign) - sign) << 15, d));
    return (q ^ sign) - sign;
}

// The fixed-point HSV steps. Random colours make data-dependent branches mispredict, so the choices
// inside a pixel are selections.
[[gnu::always_inline]] inline void ToHSV(int32_t& h, int32_t& s, int32_t& v, int32_t r, int32_t g, int32_t b) {
    // Red 200, green 100, blue 50: d = 150, s = 150 * 0x10000 / 200 = 0xC000, the offset is 100 -
    // 50, and h = 50 * 0x8000 / 150 = 10922, about 20 degrees.
    const int32_t max = std::max({r, g, b}), min = std::min({r, g, b});
    v = max;
    const uint32_t d = uint32_t(max - min);
    h = s = 0;
    // Also keeps the divisors below, max and d, from being 0.
    if (d == 0) return;  // greys, black among them
    s = int32_t(Divide(d << 16, uint32_t(max)));
    if (s == 0) return;
    // The maximum's channel decides the sextant; ties go to red, then green.
    const int32_t redMax = -int32_t((r >= g) & (r >= b)), greenMax = ~redMax & -int32_t(g >= b);
    // Exactly one of the three masks is all ones, so the ORs below pick one difference and one
    // base.
    const int32_t blueMax = ~(redMax | greenMax);
    const int32_t offset = (redMax & (g - b)) | (greenMax & (b - r)) | (blueMax & (r - g));
    const int32_t base = (greenMax & 0x10000) | (blueMax & 0x20000);
    const int32_t hue = base + SignedSixth(offset, d);
    // Negative when red leads and blue exceeds green: 200, 50, 100 gives -10922, which wraps to
    // 185686, about 340 degrees.
    h = hue < 0 ? hue + 0x30000 : hue;
}

[[gnu::always_inline]] inline void Shift(int32_t& h, int32_t& s, int32_t& v, int32_t hueDelta, int32_t saturationDelta, int32_t valueDelta) {
    if (hueDelta != 0) {
        h += hueDelta;
        // One subtraction is enough while h and hueDelta are both below 0x30000, as ToHSV and
        // NormalizeHSVSettings leave them.
        if (h >= 0x30000) h -= 0x30000;
    }
    if (valueDelta > 0) {
        // The same share moves value toward 255 and saturation toward 0, so 0x8000 ends at white;
        // the negative case scales value alone and ends at black. The products are unsigned
        // because 0x10000 * 0x8000 = 2^31 overflows a signed 32-bit integer.
        v = std::min<int32_t>(v + int32_t((uint32_t(255 - v) * uint32_t(valueDelta)) >> 15), 255);
        s = std::max<int32_t>(s - int32_t((uint32_t(s) * uint32_t(valueDelta)) >> 15), 0);
    } else if (valueDelta < 0) {
        v = std::max<int32_t>(v - int32_t((uint32_t(v) * uint32_t(-valueDelta)) >> 15), 0);
    }
    // Tested after the value step, which may have used up the saturation. A grey has no real hue,
    // and raising its saturation would tint it red.
    if (saturationDelta == 0 || s <= 0 || v <= 0) return;
    if (saturationDelta > 0) {
        // k is the share of the missing saturation, m the value gained with it. From s = 0x8000, v
        // = 200 and a delta of 0x4000, k = 16384 and m = 50, giving v = 250. From v = 240, m = 60
        // does not fit, so v stops at 255 and s gains 15 * 16384 / 60 = 4096.
        const uint32_t k = (uint32_t(0x10000 - s) * uint32_t(saturationDelta)) >> 15;
        const uint32_t m = (k * uint32_t(v)) >> 16;
        const bool fits = uint32_t(v) + m <= 255;
        // Past full value the rest of the step goes to saturation in proportion; m > 0 there.
        const int32_t spill = int32_t(Divide(uint32_t(255 - v) * k, fits ? 1u : m));
        s = std::min(s + (fits ? int32_t(k) : spill), 0x10000);
        v = fits ? v + int32_t(m) : 255;
    } else {
        const int32_t reduced = std::max<int32_t>(s - int32_t((uint32_t(s) * uint32_t(-saturationDelta)) >> 15), 0);
        // The shift by 17 takes half the lost saturation off the value, so full desaturation lands
        // midway between the largest and smallest channel: s = 0x8000, v = 200 ends at 150. It
        // needs the old s, hence the assignment afterwards.
        v = std::max<int32_t>(v - int32_t((uint32_t(s - reduced) * uint32_t(v)) >> 17), 0);
        s = reduced;
    }
}

[[gnu::always_inline]] inline void ToRGB(int32_t& r, int32_t& g, int32_t& b, int32_t h, int32_t s, int32_t v) {
    const uint32_t f = uint32_t(h) & 0x7FFF, us = uint32_t(s), uv = uint32_t(v);
    // p is the smallest channel, q falls and t rises across the sextant. All three truncate, so a
    // round trip can lose a step: 200, 100, 50 returns as 200, 99, 50.
    const uint32_t p = (uv * (0x10000u - us)) >> 16;
    const uint32_t q = (uv * (0x10000u - ((us * f) >> 15))) >> 16;
    const uint32_t t = (uv * (0x10000u - ((us * (0x8000u - f)) >> 15))) >> 16;
    // Value, p, q and t side by side in 16-bit lanes; each sextant names the lanes of red, green and blue
    // (a lane number in each four bits, red lowest).
    const uint64_t lanes = uint64_t(uv) | uint64_t(p) << 16 | uint64_t(q) << 32 | uint64_t(t) << 48;
    static constexpr uint16_t kSextants[6] = {0x130, 0x102, 0x301, 0x021, 0x013, 0x210};
    const uint32_t sextant = uint32_t(h >> 15);
    // A hue outside the circle, negative ones included, uses the last sextant instead of reading
    // past the table.
    const uint32_t pick = kSextants[sextant < 6 ? sextant : 5];
    r = int32_t((lanes >> (16 * (pick & 0xF))) & 0xFFFF);
    g = int32_t((lanes >> (16 * ((pick >> 4) & 0xF))) & 0xFFFF);
    b = int32_t((lanes >> (16 * (pick >> 8))) & 0xFFFF);
}

inline double PixelLuminance(const uint8_t* c) { return Luminance(c[2], c[1], c[0], 255); }

// trunc(Y x 255 + 0.50000001), 0..255.
inline int32_t LuminanceIndex(const uint8_t* c) { return int32_t(PixelLuminance(c) * 255 + 0.50000001); }

} // namespace

void LookupTableSpan(const uint8_t* table, const SColspan& span, uint8_t* destinationColor, uint8_t*,
                     const uint8_t* sourceColor, const uint8_t* sourceAlpha) {
    ForEachVisible(span, destinationColor, sourceColor, sourceAlpha, [table](uint8_t* d, const uint8_t* s) {
        d[0] = table[s[0]];
        d[1] = table[s[1]];
        d[2] = table[s[2]];
    });
}

void LookupTableListSpan(const uint8_t* const* tables, const SColspan& span, uint8_t* destinationColor, uint8_t*,
                         const uint8_t* sourceColor, const uint8_t* sourceAlpha) {
    // The tables come in byte order, blue first.
    const uint8_t *b = tables[0], *g = tables[1], *r = tables[2];
    ForEachVisible(span, destinationColor, sourceColor, sourceAlpha, [b, g, r](uint8_t* d, const uint8_t* s) {
        d[0] = b[s[0]];
        d[1] = g[s[1]];
        d[2] = r[s[2]];
    });
}

void GradientMapSpan(const uint8_t* const* tables, const SColspan& span, uint8_t* destinationColor, uint8_t*,
                     const uint8_t* sourceColor, const uint8_t* sourceAlpha) {
    const uint8_t *b = tables[0], *g = tables[1], *r = tables[2];
    ForEachVisible(span, destinationColor, sourceColor, sourceAlpha, [b, g, r](uint8_t* d, const uint8_t* s) {
        // Taken before the writes, since d and s may be the same pixel.
        const int32_t p = LuminanceIndex(s);
        d[0] = b[p];
        d[1] = g[p];
        d[2] = r[p];
    });
}

void InvertSpan(const SColspan& span, uint8_t* destinationColor, uint8_t*, const uint8_t* sourceColor,
                const uint8_t* sourceAlpha) {
    ForEachVisible(span, destinationColor, sourceColor, sourceAlpha, [](uint8_t* d, const uint8_t* s) {
        d[0] = uint8_t(255 - s[0]);
        d[1] = uint8_t(255 - s[1]);
        d[2] = uint8_t(255 - s[2]);
    });
}

void ThresholdPixel(uint8_t* pixel, int32_t threshold) {
    // Truncates without the half that LuminanceIndex adds: a luminance of 127.6 counts as 127 here
    // but as 128 there. A value equal to the threshold turns white.
    const int32_t v = int32_t(PixelLuminance(pixel) * 255);
    const uint8_t out = v >= threshold ? 255 : 0;
    pixel[0] = pixel[1] = pixel[2] = out;
}

void ThresholdSpan(int32_t threshold, const SColspan& span, uint8_t* destinationColor, uint8_t*,
                   const uint8_t* sourceColor, const uint8_t* sourceAlpha) {
    ForEachVisible(span, destinationColor, sourceColor, sourceAlpha, [threshold](uint8_t* d, const uint8_t* s) {
        // ThresholdPixel works in place, so the colour is copied over first.
        d[0] = s[0], d[1] = s[1], d[2] = s[2];
        ThresholdPixel(d, threshold);
    });
}

void GrayscaleSpan(const SColspan& span, uint8_t* destinationColor, uint8_t*, const uint8_t* sourceColor,
                   const uint8_t* sourceAlpha) {
    ForEachVisible(span, destinationColor, sourceColor, sourceAlpha, [](uint8_t* d, const uint8_t* s) {
        d[0] = d[1] = d[2] = uint8_t(LuminanceIndex(s));
    });
}

void NormalizeHSVSettings(int32_t& hue, int32_t& saturation, int32_t& value) {
    // Division truncates toward zero, so negative hues leave a negative remainder: -30 stays -30,
    // becomes 330, then 330 * 0x30000 / 360 = 180224. The results replace the settings, and a
    // second call would misread them as degrees and percentages.
    int32_t h = hue - 360 * (hue / 360);
    if (h < 0) h += 360;
    hue = h * 0x30000 / 360;
    saturation = std::clamp(saturation, -100, 100) * 0x8000 / 100;
    value = std::clamp(value, -100, 100) * 0x8000 / 100;
}

// This and the next two wrappers expose the steps HSVSpan uses, so a single colour matches the
// span's result.
void RGBToHSVFixed(int32_t& h, int32_t& s, int32_t& v, int32_t r, int32_t g, int32_t b) { ToHSV(h, s, v, r, g, b); }

void ShiftHSVFixed(int32_t& h, int32_t& s, int32_t& v, int32_t hueDelta, int32_t saturationDelta, int32_t valueDelta) {
    Shift(h, s, v, hueDelta, saturationDelta, valueDelta);
}

void HSVFixedToRGB(int32_t& r, int32_t& g, int32_t& b, int32_t h, int32_t s, int32_t v) { ToRGB(r, g, b, h, s, v); }

void HSVSpan(int32_t hueDelta, int32_t saturationDelta, int32_t valueDelta, const SColspan& span,
             uint8_t* destinationColor, uint8_t*, const uint8_t* sourceColor, const uint8_t* sourceAlpha) {
    ForEachVisible(span, destinationColor, sourceColor, sourceAlpha, [=](uint8_t* d, const uint8_t* s) {
        int32_t h, sat, v, r, g, b;
        ToHSV(h, sat, v, s[2], s[1], s[0]);
        Shift(h, sat, v, hueDelta, saturationDelta, valueDelta);
        ToRGB(r, g, b, h, sat, v);
        d[0] = uint8_t(b);
        d[1] = uint8_t(g);
        d[2] = uint8_t(r);
    });
}

bool SAdjustmentBinaryTrace::ChannelParam::Contains(const ZTHSVColor& color) const {
    const uint32_t hue = color.GetHue();
    if (color.GetSaturation() < minimumSaturation.Get32() || color.GetValue() < minimumValue.Get32()) return false;
    const uint32_t from = hueFrom.Get32(), to = hueTo.Get32();
    // Both ends belong to the range. Equal ends match that one hue, not the whole circle.
    if (to < from) return hue >= from || hue <= to;
    return from <= hue && hue <= to;
}

void ClassifyBinaryTracePixel(EBinaryTraceResult& result, ZTRGBColor& color, const ZTChannel& alpha,
                              const SAdjustmentBinaryTrace& trace) {
    uint32_t rgb[3] = {color.GetRed(), color.GetGreen(), color.GetBlue()};
    if (!trace.keepTransparency) {
        const uint64_t a = alpha.Get32();
        // Blends over white at 32-bit full scale, rounded to nearest. The product needs 64 bits,
        // and the sum cannot exceed full scale because the blended part is at most a. Only the
        // classification sees this colour.
        for (uint32_t& x : rgb) x = uint32_t((a * x + 0x7FFFFFFFu) / 0xFFFFFFFFu + (0xFFFFFFFFu - a));
    }
    uint32_t h, s, v;
    RGBToHSVScaled(rgb[0], rgb[1], rgb[2], 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, h, s, v);
    const ZTHSVColor hsv(h, s, v);
    // Walking backwards and stopping at the first match is what lets later pairs win. The ranges
    // also come before the dark test, so a dark pixel inside a range takes the range's colour.
    for (auto it = trace.channels.rbegin(); it != trace.channels.rend(); ++it) {
        if (it->first.Contains(hsv)) {
            color = it->second;
            result = EBinaryTraceResult::kColor;
            return;
        }
    }
    if (trace.darkColorEnabled && v <= trace.darkThreshold.Get32()) {
        color = trace.darkColor;
        result = EBinaryTraceResult::kDarkColor;
        return;
    }
    // color keeps its input value here, so callers must look at the result first.
    result = EBinaryTraceResult::kEmpty;
}

void BinaryTraceSpan(const SAdjustmentBinaryTrace& trace, const SColspan& span, uint8_t* destinationColor,
                     uint8_t* destinationAlpha, const uint8_t* sourceColor, const uint8_t* sourceAlpha) {
    uint8_t *dc = destinationColor, *da = destinationAlpha;
    const uint8_t *sc = sourceColor, *sa = sourceAlpha;
    for (int32_t i = 0; i < span.count; ++i) {
        if (*sa) {
            ZTRGBColor color;
            color.SetRGB8(sc[2], sc[1], sc[0]);
            EBinaryTraceResult result;
            ClassifyBinaryTracePixel(result, color, ZTChannel(uint8_t(*sa)), trace);
            if (result == EBinaryTraceResult::kEmpty) {
                // An unmatched pixel becomes opaque white rather than transparent.
                dc[0] = dc[1] = dc[2] = 255;
            } else {
                dc[0] = uint8_t(color.GetBlue8());
                dc[1] = uint8_t(color.GetGreen8());
                dc[2] = uint8_t(color.GetRed8());
            }
            *da = 255;
        }
        dc += span.destinationColorStep;
        da += span.destinationAlphaStep;
        sc += span.sourceColorStep;
        sa += span.sourceAlphaStep;
    }
}

} // namespace Zantor
