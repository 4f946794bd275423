/*
 * Paints slider tracks line by line or pixel by pixel through the graphic context. The RGB, HSV
 * and HLS ramps share one stepping template and differ in the channels they hand it and in the
 * lambda that turns them back into RGB. CMYK converts its two ends and then uses the RGB ramp. The
 * opacity scale works out each pixel from its position alone.
 */
#include "framework/graphics/ZTColorRamp.h"

#include <algorithm>

#include "framework/graphics/ZTColorConversion.h"
#include "framework/graphics/color/ZTColorManagement.h"
#include "framework/graphics/context/ZTGraphicContext.h"

namespace Zantor {

namespace {

const ZTChannel kOpaque(uint8_t(255));

// The three start and end channels at 16 bits; make turns three truncated current values into the line's
// RGB colour.
template <class Make>
void DrawChannelRamp(ZTGraphicContext& context, const SRect& rect, const uint32_t (&start)[3],
                     const uint32_t (&end)[3], bool vertical, Make make) {
    // Has to come before the division by n below.
    if (rect.IsEmpty()) return;
    const int32_t n = vertical ? rect.bottom - rect.top : rect.right - rect.left;
    double current[3], step[3];
    for (int c = 0; c < 3; ++c) {
        current[c] = double(start[c]);
        // Dividing by n rather than n - 1 leaves the last line one step short of the end. From 0
        // to 65535 over 4 lines the values drawn are 0, 16383, 32767 and 49151; the fractions stay
        // in current, so truncation does not add up.
        step[c] = (double(end[c]) - double(start[c])) / n;
    }
    for (int32_t i = 0; i < n; ++i) {
        uint32_t v[3];
        // The current values stay between start and end; the clamp only keeps the conversion defined.
        for (int c = 0; c < 3; ++c) v[c] = uint32_t(std::clamp(int64_t(current[c]), int64_t(0), int64_t(65535)));
        const ZTRGBColor color = make(v[0], v[1], v[2]);
        // right and bottom lie just outside the rectangle, hence the - 1 on the line's far end.
        if (vertical)
            context.DrawLine(rect.left, rect.top + i, rect.right - 1, rect.top + i, 1, color, kOpaque);
        else
            context.DrawLine(rect.left + i, rect.top, rect.left + i, rect.bottom - 1, 1, color, kOpaque);
        for (int c = 0; c < 3; ++c) current[c] += step[c];
    }
}

} // namespace

void DrawRGBRamp(ZTGraphicContext& context, const SRect& rect, const ZTRGBColor& start, const ZTRGBColor& end,
                 bool vertical) {
    // The order of the channels in both arrays must match the lambda's parameters.
    DrawChannelRamp(context, rect, {start.GetRed16(), start.GetGreen16(), start.GetBlue16()},
                    {end.GetRed16(), end.GetGreen16(), end.GetBlue16()}, vertical,
                    [](uint32_t r, uint32_t g, uint32_t b) { return ZTRGBColor(r, g, b, 16); });
}

void DrawHSVRamp(ZTGraphicContext& context, const SRect& rect, const ZTHSVColor& start, const ZTHSVColor& end,
                 bool vertical) {
    // The hue is stepped as a plain number: from 60000 to 5000 over two lines it draws 60000 and
    // 32500.
    DrawChannelRamp(context, rect, {start.GetHue16(), start.GetSaturation16(), start.GetValue16()},
                    {end.GetHue16(), end.GetSaturation16(), end.GetValue16()}, vertical,
                    [](uint32_t h, uint32_t s, uint32_t v) { return HSVToRGB(ZTHSVColor(h, s, v, 16)); });
}

void DrawHLSRamp(ZTGraphicContext& context, const SRect& rect, const ZTHLSColor& start, const ZTHLSColor& end,
                 bool vertical) {
    // Lightness comes second and saturation third here, unlike in the HSV ramp.
    DrawChannelRamp(context, rect, {start.GetHue16(), start.GetLightness16(), start.GetSaturation16()},
                    {end.GetHue16(), end.GetLightness16(), end.GetSaturation16()}, vertical,
                    [](uint32_t h, uint32_t l, uint32_t s) { return HLSToRGB(ZTHLSColor(h, l, s, 16)); });
}

void DrawCMYKRamp(ZTGraphicContext& context, const SRect& rect, const ZTCMYKColor& start, const ZTCMYKColor& end,
                  const std::shared_ptr<ZTColorManagement>& colorManagement, bool vertical) {
    if (colorManagement && colorManagement->Prepare()) {
        // Only the two ends go through colour management; the colours between them are mixed in
        // RGB.
        DrawRGBRamp(context, rect, CMYKToRGB(start, colorManagement), CMYKToRGB(end, colorManagement), vertical);
        return;
    }
    context.FillRect(rect.left, rect.top, rect.right, rect.bottom, ZTRGBColor(uint8_t(255), uint8_t(255), uint8_t(255)),
                     kOpaque);
}

void DrawOpacityRamp(ZTGraphicContext& context, const SRect& rect, const ZTRGBColor& color, int32_t cellWidth,
                     int32_t cellHeight, bool vertical) {
    // The cell sizes and the rectangle's extents all serve as divisors below.
    if (rect.IsEmpty() || cellWidth == 0 || cellHeight == 0) return;
    const int64_t w = int64_t(rect.right) - rect.left, h = int64_t(rect.bottom) - rect.top;
    const int64_t components[3] = {color.GetRed8(), color.GetGreen8(), color.GetBlue8()};
    // x and y count from the rectangle's corner, so the checkerboard moves with it. With cells of
    // 4 by 4, pixel (5, 0) gets 1 - 0, odd, level 192; pixel (5, 5) gets 1 - 1, even, level 255.
    auto pixel = [&](int64_t x, int64_t y) {
        // Quotients of either sign: only whether they differ by an even number counts.
        const int64_t k = (x / cellWidth - y / cellHeight) % 2 == 0 ? 255 : 192;
        // The two weights add up to w or h. Across a width of 4, component 0 over level 255 gives
        // 255 at x = 0 and 63 at x = 3, so the right column stops one step short of the pure
        // colour; vertically the top row shows it exactly.
        uint32_t out[3];
        for (int c = 0; c < 3; ++c)
            out[c] = uint32_t(vertical ? ((h - y) * components[c] + k * y) / h
                                       : (x * components[c] + k * (w - x)) / w);
        context.DrawPixel(int32_t(rect.left + x), int32_t(rect.top + y), ZTRGBColor(out[0], out[1], out[2], 8),
                          kOpaque);
    };
    if (vertical) {
        for (int64_t x = 0; x < w; ++x)
            for (int64_t y = 0; y < h; ++y) pixel(x, y);
    } else {
        for (int64_t y = 0; y < h; ++y)
            for (int64_t x = 0; x < w; ++x) pixel(x, y);
    }
}

} // namespace Zantor
