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
    for (int32_t i = 0; i < span.count; ++i, dc += dcs, sc += scs, sa += sas)
        if (*sa) f(dc, sc);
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
    const int32_t v = int32_t(PixelLuminance(pixel) * 255);
    const uint8_t out = v >= threshold ? 255 : 0;
    pixel[0] = pixel[1] = pixel[2] = out;
}

void ThresholdSpan(int32_t threshold, const SColspan& span, uint8_t* destinationColor, uint8_t*,
                   const uint8_t* sourceColor, const uint8_t* sourceAlpha) {
    ForEachVisible(span, destinationColor, sourceColor, sourceAlpha, [threshold](uint8_t* d, const uint8_t* s) {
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
    int32_t h = hue - 360 * (hue / 360);
    if (h < 0) h += 360;
    hue = h * 0x30000 / 360;
    saturation = std::clamp(saturation, -100, 100) * 0x8000 / 100;
    value = std::clamp(value, -100, 100) * 0x8000 / 100;
}

void RGBToHSVFixed(int32_t& h, int32_t& s, int32_t& v, int32_t r, int32_t g, int32_t b) {
    const int32_t max = std::max({r, g, b}), min = std::min({r, g, b});
    v = max;
    h = s = 0;
    if (max == 0) return;
    s = int32_t(uint32_t(max - min) * 0x10000u / uint32_t(max));
    if (s == 0) return;
    const int32_t d = max - min;
    // Signed division truncates toward zero, as the magnitudes-then-sign rule asks.
    if (r >= g && r >= b) {
        h = (g - b) * 0x8000 / d;
        if (h < 0) h += 0x30000;
    } else if (g >= b) {
        h = 0x10000 + (b - r) * 0x8000 / d;
    } else {
        h = 0x20000 + (r - g) * 0x8000 / d;
    }
}

void ShiftHSVFixed(int32_t& h, int32_t& s, int32_t& v, int32_t hueDelta, int32_t saturationDelta, int32_t valueDelta) {
    if (hueDelta != 0) {
        h += hueDelta;
        if (h >= 0x30000) h -= 0x30000;
    }
    if (valueDelta > 0) {
        v = std::min<int32_t>(v + int32_t((uint32_t(255 - v) * uint32_t(valueDelta)) >> 15), 255);
        s = std::max<int32_t>(s - int32_t((uint32_t(s) * uint32_t(valueDelta)) >> 15), 0);
    } else if (valueDelta < 0) {
        v = std::max<int32_t>(v - int32_t((uint32_t(v) * uint32_t(-valueDelta)) >> 15), 0);
    }
    if (saturationDelta != 0 && s > 0 && v > 0) {
        if (saturationDelta > 0) {
            const uint32_t k = (uint32_t(0x10000 - s) * uint32_t(saturationDelta)) >> 15;
            const uint32_t m = (k * uint32_t(v)) >> 16;
            if (uint32_t(v) + m <= 255) {
                v += int32_t(m);
                s += int32_t(k);
            } else {
                s += int32_t(uint32_t(255 - v) * k / m);
                v = 255;
            }
            s = std::min(s, 0x10000);
        } else {
            const int32_t reduced = std::max<int32_t>(s - int32_t((uint32_t(s) * uint32_t(-saturationDelta)) >> 15), 0);
            v = std::max<int32_t>(v - int32_t((uint32_t(s - reduced) * uint32_t(v)) >> 17), 0);
            s = reduced;
        }
    }
}

void HSVFixedToRGB(int32_t& r, int32_t& g, int32_t& b, int32_t h, int32_t s, int32_t v) {
    const uint32_t f = uint32_t(h) & 0x7FFF, us = uint32_t(s), uv = uint32_t(v);
    const int32_t p = int32_t((uv * (0x10000u - us)) >> 16);
    const int32_t q = int32_t((uv * (0x10000u - ((us * f) >> 15))) >> 16);
    const int32_t t = int32_t((uv * (0x10000u - ((us * (0x8000u - f)) >> 15))) >> 16);
    switch (h >> 15) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    default: r = v, g = p, b = q; break;
    }
}

void HSVSpan(int32_t hueDelta, int32_t saturationDelta, int32_t valueDelta, const SColspan& span,
             uint8_t* destinationColor, uint8_t*, const uint8_t* sourceColor, const uint8_t* sourceAlpha) {
    ForEachVisible(span, destinationColor, sourceColor, sourceAlpha, [=](uint8_t* d, const uint8_t* s) {
        int32_t h, sat, v, r, g, b;
        RGBToHSVFixed(h, sat, v, s[2], s[1], s[0]);
        ShiftHSVFixed(h, sat, v, hueDelta, saturationDelta, valueDelta);
        HSVFixedToRGB(r, g, b, h, sat, v);
        d[0] = uint8_t(b);
        d[1] = uint8_t(g);
        d[2] = uint8_t(r);
    });
}

bool SAdjustmentBinaryTrace::ChannelParam::Contains(const ZTHSVColor& color) const {
    const uint32_t hue = color.GetHue();
    if (color.GetSaturation() < minimumSaturation.Get32() || color.GetValue() < minimumValue.Get32()) return false;
    const uint32_t from = hueFrom.Get32(), to = hueTo.Get32();
    if (to < from) return hue >= from || hue <= to;
    return from <= hue && hue <= to;
}

void ClassifyBinaryTracePixel(EBinaryTraceResult& result, ZTRGBColor& color, const ZTChannel& alpha,
                              const SAdjustmentBinaryTrace& trace) {
    uint32_t rgb[3] = {color.GetRed(), color.GetGreen(), color.GetBlue()};
    if (!trace.keepTransparency) {
        const uint64_t a = alpha.Get32();
        for (uint32_t& x : rgb) x = uint32_t((a * x + 0x7FFFFFFFu) / 0xFFFFFFFFu + (0xFFFFFFFFu - a));
    }
    uint32_t h, s, v;
    RGBToHSVScaled(rgb[0], rgb[1], rgb[2], 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, h, s, v);
    const ZTHSVColor hsv(h, s, v);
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
