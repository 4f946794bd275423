/*
 * Lays out a vertical bar to the right of a square, converts between points and values in both,
 * and paints their gradients. The bar carries one colour component and the square the other two,
 * and the mode decides which is which. GetLayout is recomputed from the image size on each call,
 * so hit-testing, mapping and painting agree without any cached geometry. When a point is dragged
 * in one part, the value is stored first and then the other part is repainted from the new colour.
 */
#include "framework/ui/color/ZTColorPickerLinear1dAndRectangular2d.h"

#include <cmath>
#include <vector>

namespace Zantor {

using colorpicker::Clamp01;
using colorpicker::Decode;
using colorpicker::HLSToRGBf;
using colorpicker::HSVToRGBf;
using colorpicker::SRGBf;

std::shared_ptr<ZTColorPickerLinear1dAndRectangular2d> ZTColorPickerLinear1dAndRectangular2d::Create(
    ZTColorPickerCtrl* owner) {
    return std::make_shared<ZTColorPickerLinear1dAndRectangular2d>(owner);
}

ZTColorPickerLinear1dAndRectangular2d::ZTColorPickerLinear1dAndRectangular2d(ZTColorPickerCtrl* owner) : Impl(owner) {}

ZTColorPickerLinear1dAndRectangular2d::~ZTColorPickerLinear1dAndRectangular2d() = default;

// Fits the square and the bar into the image with a margin m around each, and centres the pair.
// For a 300 by 200 image with scale 1 and a bar 20 wide, m is 8 and g is 264, so the height
// limits: side = 200, l = 236, mx = 32. The square then spans x 40 to 224 and the bar 240 to 260,
// both y 8 to 192, which leaves a gap of 16 between them.
void ZTColorPickerLinear1dAndRectangular2d::GetLayout(SRectF& bar, SRectF& square) {
    const float s = GetScale(), m = 8 * s, b = GetSliderWidth();
    const float W = float(GetImageWidth()), H = float(GetImageHeight());
    const float g = W - b - 2 * m;
    float side, l;
    // The smaller of the free width and the height sets the side. In both branches l equals side +
    // b + 2 * m, which the bar's position below relies on.
    if (g > H) {
        side = H;
        l = H + b + 2 * m;
    } else {
        side = g;
        l = W;
    }
    const float mx = (W - l) / 2, hy = (H - side) / 2;
    square = {mx + m, hy + m, mx + side - m, hy + side - m};
    bar = {l + mx - m - b, hy + m, l + mx - m, hy + side - m};
}

ZTColorPickerCtrl::Impl::SliderPart ZTColorPickerLinear1dAndRectangular2d::HitTest(const SPointF& p) {
    SRectF bar, square;
    GetLayout(bar, square);
    const SPointF a = GetAreaPoint({m_u, m_v});
    // The marker wins over everything else, since near an edge it reaches beyond the square.
    if (std::hypot(p.x - a.x, p.y - a.y) < GetAreaMarkerRadius()) return SliderPartArea;
    // The extra strip on the left takes in the surroundings of the slider's point, which sits on
    // the bar's left edge.
    if (bar.left - 8 * GetScale() <= p.x && p.x < bar.right && bar.top <= p.y && p.y < bar.bottom)
        return SliderPartSlider;
    if (square.left <= p.x && p.x < square.right && square.top <= p.y && p.y < square.bottom) return SliderPartArea;
    return SliderPartNone;
}

void ZTColorPickerLinear1dAndRectangular2d::SetValueFromPoint(const SPointF& p, SliderPart part, bool reRender) {
    // The value must be stored before the repaint, because the render methods read the colour back
    // through the getters.
    StoreValueFromPoint(p, part);
    // Each part's colours depend on the other's numbers.
    if (reRender && part == SliderPartSlider) RenderArea();
    // In modes 3 and 6 the bar is a fixed hue ramp, so this repaint gives the same pixels again.
    if (reRender && part == SliderPartArea) RenderSlider();
}

SPointF ZTColorPickerLinear1dAndRectangular2d::GetSliderPoint(float value) {
    SRectF bar, square;
    GetLayout(bar, square);
    // Image y grows downwards while the value grows upwards. With the bar from y 8 to 192, a value
    // of 0.25 lands at 192 - 184 * 0.25 = 146.
    return {bar.left, bar.bottom + (bar.top - bar.bottom) * value};
}

float ZTColorPickerLinear1dAndRectangular2d::GetSliderValue(const SPointF& p) {
    SRectF bar, square;
    GetLayout(bar, square);
    // The inverse of GetSliderPoint. Points above or below the bar clamp to 1 or 0, and a bar of
    // zero height keeps the current m_slider.
    return Clamp01(SafeRatio(bar.bottom - p.y, bar.bottom - bar.top, m_slider));
}

SPointF ZTColorPickerLinear1dAndRectangular2d::GetAreaPoint(const SPointF& uv) {
    SRectF bar, square;
    GetLayout(bar, square);
    return {square.left + (square.right - square.left) * uv.x, square.bottom + (square.top - square.bottom) * uv.y};
}

SPointF ZTColorPickerLinear1dAndRectangular2d::GetAreaValues(const SPointF& p) {
    SRectF bar, square;
    GetLayout(bar, square);
    // Each axis is clamped on its own, so a drag that leaves the square slides along its edge.
    // With the square from x 40 to 224, p.x = 132 gives 92 / 184 = 0.5.
    return {Clamp01(SafeRatio(p.x - square.left, square.right - square.left, m_u)),
            Clamp01(SafeRatio(square.bottom - p.y, square.bottom - square.top, m_v))};
}

void ZTColorPickerLinear1dAndRectangular2d::RenderSlider() {
    SRectF bar, square;
    GetLayout(bar, square);
    const int32_t mode = GetMode();
    // c1 and c2 are the two components that stay constant along the bar; the gradient below puts t
    // in the place of the third. Their meaning changes with the mode, so this switch and the one
    // in the gradient must be edited together.
    float c1 = 0, c2 = 0;
    switch (mode) {
    // The hue bars of modes 3 and 6 ignore the current colour and show pure hues, so they stay
    // readable when the colour is grey or black.
    case 3: c1 = 1, c2 = 1; break;
    case 4: c1 = Decode(GetHSVColor().GetHue()), c2 = Decode(GetHSVColor().GetValue()); break;
    case 5: c1 = Decode(GetHSVColor().GetHue()), c2 = Decode(GetHSVColor().GetSaturation()); break;
    case 6: c1 = 1, c2 = 0.5f; break;
    case 7: c1 = Decode(GetHLSColor().GetHue()), c2 = Decode(GetHLSColor().GetLightness()); break;
    case 8: c1 = Decode(GetHLSColor().GetHue()), c2 = Decode(GetHLSColor().GetSaturation()); break;
    case 12: c1 = Decode(GetRGBColor().GetGreen()), c2 = Decode(GetRGBColor().GetBlue()); break;
    case 13: c1 = Decode(GetRGBColor().GetRed()), c2 = Decode(GetRGBColor().GetBlue()); break;
    case 14: c1 = Decode(GetRGBColor().GetRed()), c2 = Decode(GetRGBColor().GetGreen()); break;
    // Modes 9 to 11 come here and get a black bar.
    default: break;
    }
    const float hh = (bar.bottom - bar.top) / 2;
    // One conversion a row, kept while the row's pixels are visited.
    int32_t row = -1;
    SRGBf rowColor;
    auto gradient = [&](int32_t, int32_t y, float, float dy) {
        // The colour depends on y alone and RenderRect visits the pixels row by row, so one
        // remembered row is enough. The starting row of -1 matches no pixel, as y is never
        // negative there.
        if (y == row) return rowColor;
        row = y;
        const float t = (hh - dy) / (2 * hh);
        switch (mode) {
        case 3: rowColor = HSVToRGBf(t, c1, c2); break;
        case 4: rowColor = HSVToRGBf(c1, t, c2); break;
        case 5: rowColor = HSVToRGBf(c1, c2, t); break;
        case 6: rowColor = HLSToRGBf(t, c2, c1); break;
        case 7: rowColor = HLSToRGBf(c1, c2, t); break;
        case 8: rowColor = HLSToRGBf(c1, t, c2); break;
        case 12: rowColor = {t, c1, c2}; break;
        case 13: rowColor = {c1, t, c2}; break;
        case 14: rowColor = {c1, c2, t}; break;
        default: rowColor = {0, 0, 0}; break;
        }
        return rowColor;
    };
    colorpicker::PixelWriter out(*GetImage(), SRect{0, 0, GetImageWidth(), GetImageHeight()}, true);
    colorpicker::RenderRect(out, GetImageWidth(), GetImageHeight(), bar.left, bar.top, bar.right, bar.bottom,
                            GetScale(), Background(), Frame(), gradient);
}

void ZTColorPickerLinear1dAndRectangular2d::RenderArea() {
    SRectF bar, square;
    GetLayout(bar, square);
    const int32_t mode = GetMode();
    const float hw = (square.right - square.left) / 2, hh = (square.bottom - square.top) / 2;
    colorpicker::PixelWriter out(*GetImage(), SRect{0, 0, GetImageWidth(), GetImageHeight()}, true);
    const SRGBf A = Background(), F = Frame();
    const float s = GetScale();
    // In these modes each channel is linear from left to right: the horizontal component is either
    // a saturation at fixed hue and value or lightness, or an RGB channel itself. Two end colours
    // a row therefore give exact colours in between, up to rounding.
    if (mode == 3 || mode == 6 || mode >= 12) {
        const float c = mode == 3    ? Decode(GetHSVColor().GetHue())
                        : mode == 6  ? Decode(GetHLSColor().GetHue())
                        : mode == 12 ? Decode(GetRGBColor().GetRed())
                        : mode == 13 ? Decode(GetRGBColor().GetGreen())
                                     : Decode(GetRGBColor().GetBlue());
        int32_t row = -1;
        SRGBf L, R;
        colorpicker::RenderRect(out, GetImageWidth(), GetImageHeight(), square.left, square.top, square.right,
                                square.bottom, s, A, F, [&](int32_t, int32_t y, float dx, float dy) {
                                    if (y != row) {
                                        row = y;
                                        const float v = (hh - dy) / (2 * hh);
                                        switch (mode) {
                                        case 3: L = HSVToRGBf(c, 0, v), R = HSVToRGBf(c, 1, v); break;
                                        case 6: L = HLSToRGBf(c, v, 0), R = HLSToRGBf(c, v, 1); break;
                                        case 12: L = {c, 0, v}, R = {c, 1, v}; break;
                                        case 13: L = {0, c, v}, R = {1, c, v}; break;
                                        default: L = {0, v, c}, R = {1, v, c}; break;
                                        }
                                    }
                                    // dx is measured from the middle, so the fraction is 0 at the
                                    // left edge and 1 at the right.
                                    return colorpicker::Lerp(L, R, (hw + dx) / (2 * hw));
                                });
        return;
    }
    if (mode < 4 || mode > 8) return;  // reserved modes leave the square as background
    const float c = mode == 4   ? Decode(GetHSVColor().GetSaturation())
                    : mode == 5 ? Decode(GetHSVColor().GetValue())
                    : mode == 7 ? Decode(GetHLSColor().GetSaturation())
                                : Decode(GetHLSColor().GetLightness());
    // f is the hue across the square, v the component that runs upwards, and c the one held by the
    // bar. The argument order differs by mode because HLSToRGBf takes lightness before saturation.
    auto at = [&](float f, float v) {
        switch (mode) {
        case 4: return HSVToRGBf(f, c, v);
        case 5: return HSVToRGBf(f, v, c);
        case 7: return HLSToRGBf(f, v, c);
        default: return HLSToRGBf(f, c, v);
        }
    };
    // Three conversions a column; the pixel's colour runs from the middle one out to the top or bottom one.
    struct SColumn {
        bool made = false;
        SRGBf c0, cm, c1;
    };
    // Indexed by image x, which RenderRect keeps within 0 and the image width.
    std::vector<SColumn> columns(static_cast<size_t>(GetImageWidth()));
    colorpicker::RenderRect(out, GetImageWidth(), GetImageHeight(), square.left, square.top, square.right,
                            square.bottom, s, A, F, [&](int32_t x, int32_t, float dx, float dy) {
                                SColumn& k = columns[size_t(x)];
                                // The first visited row fills the column and the rows below reuse
                                // it.
                                if (!k.made) {
                                    const float f = (hw + dx) / (2 * hw);
                                    // 0x80000000 decodes to exactly 0.5, the height at which the
                                    // two halves meet.
                                    k = {true, at(f, 0), at(f, Decode(0x80000000u)), at(f, 1)};
                                }
                                // dy is negative above the middle. With hh = 92, dy = -46 gives
                                // the colour halfway between cm and c1, which stands for v = 0.75.
                                return colorpicker::Lerp(k.cm, dy < 0 ? k.c1 : k.c0, std::fabs(dy) / hh);
                            });
}

} // namespace Zantor
