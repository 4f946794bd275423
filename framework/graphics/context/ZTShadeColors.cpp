/*
 * Mixes colours per 8-bit channel and builds bevel shades from them. Make picks two weights and a
 * light and a dark target, then mixes the base toward each target through MixColors. The
 * single-shade helpers run Make on a temporary and keep one field, while GetInactiveColor uses a
 * formula of its own.
 */
#include "framework/graphics/context/ZTShadeColors.h"

#include <utility>

namespace Zantor {

// w must lie in 0 to 255, since 255 - w is unsigned and would wrap. All three channels are
// computed before out is written, which is what lets out be one of the inputs.
void MixColors(uint32_t w, ZTRGBColor& out, const ZTRGBColor& first, const ZTRGBColor& second) {
    const uint32_t r = (w * first.GetRed8() + (255 - w) * second.GetRed8()) / 255;
    const uint32_t g = (w * first.GetGreen8() + (255 - w) * second.GetGreen8()) / 255;
    const uint32_t b = (w * first.GetBlue8() + (255 - w) * second.GetBlue8()) / 255;
    out.SetRGB8(r, g, b);
}

void MixColorsEqually(ZTRGBColor& out, const ZTRGBColor& first, const ZTRGBColor& second) {
    // 128 of 255 leans slightly to first: 255 mixed with 0 gives 128, and 0 with 255 gives 127.
    MixColors(128, out, first, second);
}

void MixColors96(ZTRGBColor& out, const ZTRGBColor& first, const ZTRGBColor& second) {
    // out may be the same object as second, and the next assignment would then overwrite it.
    const ZTRGBColor other = second;
    out = first;
    MixColors(96, out, out, other);
}

void MixColorsByAlpha(ZTRGBColor& color, const ZTRGBColor& other, const ZTChannel& amount) {
    MixColors(amount.Get8(), color, color, other);
}

void ZTShadeColors::Make(ZTShadeColors& out, const ZTRGBColor& base, int32_t adapt, int32_t soft) {
    // Weights are the share of the base that is kept. With adapt and soft 0, a channel of 100
    // gives highlight 138, light 118, dark 87 and shadow 75.
    const uint32_t a = soft ? 128 : 192, b = soft ? 192 : 224;
    const uint32_t lightGray = soft ? 144 : 160, darkGray = soft ? 112 : 96, threshold = soft ? 192 : 224;
    ZTRGBColor lightTarget(uint8_t(255), uint8_t(255), uint8_t(255)), darkTarget(uint8_t(0), uint8_t(0), uint8_t(0));
    uint32_t d1 = b, d2 = a;
    if (adapt) {
        // The weights add up to 65536, so the shift brings white back to exactly 255.
        const uint32_t luma = (base.GetRed8() * 19595 + base.GetGreen8() * 38470 + base.GetBlue8() * 7471) >> 16;
        if (luma > threshold) {
            lightTarget.SetRGB8(lightGray, lightGray, lightGray);
        } else if (luma < 32) {
            darkTarget.SetRGB8(darkGray, darkGray, darkGray);
            // The dark shades now lighten the base, so the weights change places to keep shadow
            // the darker one: black gives dark 23 and shadow 11.
            std::swap(d1, d2);
        }
    }
    // base may be a field of out, which the first mix would change.
    const ZTRGBColor source = base;
    MixColors(a, out.highlight, source, lightTarget);
    MixColors(b, out.light, source, lightTarget);
    MixColors(d1, out.dark, source, darkTarget);
    MixColors(d2, out.shadow, source, darkTarget);
}

void MakeAdaptiveShades(ZTShadeColors& out, const ZTRGBColor& base) { ZTShadeColors::Make(out, base, 1, 0); }

void LightShade(ZTRGBColor& out, const ZTRGBColor& base) {
    ZTShadeColors s;
    ZTShadeColors::Make(s, base, 0, 0);
    out = s.light;
}

void GetInactiveColor(ZTRGBColor& out, const ZTRGBColor& color) {
    const uint32_t r = color.GetRed8(), g = color.GetGreen8(), b = color.GetBlue8();
    const uint32_t grey = (299 * r + 587 * g + 114 * b) / 1000;
    // For (200, 100, 0) grey is 118, and the result is (167, 129, 92).
    auto shade = [grey](uint32_t c) { return ((c + grey) / 2 * 3 + 192) / 4; };
    out.SetRGB8(shade(r), shade(g), shade(b));
}

void HighlightShade(ZTRGBColor& out, const ZTRGBColor& base) {
    ZTShadeColors s;
    ZTShadeColors::Make(s, base, 0, 0);
    out = s.highlight;
}

} // namespace Zantor
