/*
 * Draws, hit-tests and maps a disc in which the angle is the hue and the distance from the centre
 * is the saturation, next to the bar inherited from the base class. GetDisc fits the circle into
 * the base layout's square, and the hit test, both mappings and the painting all take their
 * geometry from it. GetAreaPoint turns values into a point and GetAreaValues turns a point back
 * into values. RenderArea repeats the second mapping for each pixel, so the colour painted at a
 * point is the one picked there.
 */
#include "framework/ui/color/ZTColorPickerLinear1dAndCircular2d.h"

#include <cmath>

#include "framework/ui/color/ZTColorPickerCircular1dAndRectangular2d.h"

namespace Zantor {

using colorpicker::Clamp01;
using colorpicker::Decode;
using colorpicker::SRGBf;

std::shared_ptr<ZTColorPickerLinear1dAndCircular2d> ZTColorPickerLinear1dAndCircular2d::Create(ZTColorPickerCtrl* owner) {
    return std::make_shared<ZTColorPickerLinear1dAndCircular2d>(owner);
}

ZTColorPickerLinear1dAndCircular2d::ZTColorPickerLinear1dAndCircular2d(ZTColorPickerCtrl* owner)
    : ZTColorPickerLinear1dAndRectangular2d(owner) {}

ZTColorPickerLinear1dAndCircular2d::~ZTColorPickerLinear1dAndCircular2d() = default;

void ZTColorPickerLinear1dAndCircular2d::GetDisc(SPointF& center, float& radius) {
    SRectF bar, area;
    GetLayout(bar, area);
    center = {(area.left + area.right) / 2, (area.top + area.bottom) / 2};
    radius = std::min(area.right - area.left, area.bottom - area.top) / 2;
}

ZTColorPickerCtrl::Impl::SliderPart ZTColorPickerLinear1dAndCircular2d::HitTest(const SPointF& p) {
    const SPointF a = GetMarkerPosition(SliderPartArea);
    // The marker is tested before the disc, so it can still be grabbed where it hangs over the
    // rim.
    if (std::hypot(p.x - a.x, p.y - a.y) < GetAreaMarkerRadius()) return SliderPartArea;
    SRectF bar, area;
    GetLayout(bar, area);
    // The strip of 8 scaled pixels left of the bar counts as the bar; it is the nearer half of the
    // gap between the bar and the square.
    if (bar.left - 8 * GetScale() <= p.x && p.x < bar.right && bar.top <= p.y && p.y < bar.bottom) return SliderPartSlider;
    if (!(area.left <= p.x && p.x < area.right && area.top <= p.y && p.y < area.bottom)) return SliderPartNone;
    SPointF c;
    float R;
    GetDisc(c, R);
    // The corners of the square outside the circle hit nothing.
    return std::hypot(p.x - c.x, p.y - c.y) < R ? SliderPartArea : SliderPartNone;
}

SPointF ZTColorPickerLinear1dAndCircular2d::GetAreaPoint(const SPointF& uv) {
    SPointF c;
    float R;
    GetDisc(c, R);
    // uv.x is the hue and uv.y the fraction of the radius: with R = 80, uv.y = 0.5 lies 40 pixels
    // from the centre. At uv.y = 0 every hue gives the centre itself.
    const float a = HueAngle(uv.x);
    return {c.x + uv.y * R * std::cos(a), c.y + uv.y * R * std::sin(a)};
}

SPointF ZTColorPickerLinear1dAndCircular2d::GetAreaValues(const SPointF& p) {
    SPointF c;
    float R;
    GetDisc(c, R);
    // A point beyond the rim clamps to full saturation, so a drag outside the disc still changes
    // the hue: 100 pixels out with R = 80 gives 1.25, hence 1. A zero radius keeps the current
    // m_v.
    return {HueOfDirection(p.x - c.x, p.y - c.y), Clamp01(SafeRatio(std::hypot(p.x - c.x, p.y - c.y), R, m_v))};
}

void ZTColorPickerLinear1dAndCircular2d::RenderSlider() {
    SRectF bar, area;
    GetLayout(bar, area);
    const int32_t mode = GetMode();
    float H = 0, S = 0;
    // Mode 17 matches neither line, and its bar is painted black below.
    if (mode == 15) H = Decode(GetHSVColor().GetHue()), S = Decode(GetHSVColor().GetSaturation());
    if (mode == 16) H = Decode(GetHLSColor().GetHue()), S = Decode(GetHLSColor().GetSaturation());
    const float hh = (bar.bottom - bar.top) / 2;
    int32_t row = -1;
    SRGBf rowColor;
    colorpicker::PixelWriter out(*GetImage(), SRect{0, 0, GetImageWidth(), GetImageHeight()}, true);
    colorpicker::RenderRect(out, GetImageWidth(), GetImageHeight(), bar.left, bar.top, bar.right, bar.bottom, GetScale(),
                            Background(), Frame(), [&](int32_t, int32_t y, float, float dy) {
                                if (y != row) {
                                    row = y;
                                    // dy runs downwards from the bar's middle, so t is 1 at the
                                    // top and 0 at the bottom. With hh = 50, dy = 25 gives 0.25.
                                    const float t = (hh - dy) / (2 * hh);
                                    rowColor = mode == 15   ? colorpicker::HSVToRGBf(H, S, t)
                                               : mode == 16 ? colorpicker::HLSToRGBf(H, t, S)
                                                            : SRGBf{0, 0, 0};
                                }
                                return rowColor;
                            });
}

void ZTColorPickerLinear1dAndCircular2d::RenderArea() {
    SPointF c;
    float R;
    GetDisc(c, R);
    const int32_t mode = GetMode();
    // g is the grey at the disc's centre, the component that the bar controls. In mode 17 it is 0,
    // so the disc fades from black to the pure hue at the rim.
    const float g = mode == 15 ? Decode(GetHSVColor().GetValue()) : mode == 16 ? Decode(GetHLSColor().GetLightness()) : 0;
    // The centre on a half-pixel grid, as the rim is measured from.
    const SPointF rim{std::ceil(c.x * 2) / 2, std::ceil(c.y * 2) / 2};
    const float s = GetScale();
    const SRGBf A = Background(), F = Frame();
    const int32_t W = GetImageWidth(), H = GetImageHeight();
    colorpicker::PixelWriter out(*GetImage(), SRect{0, 0, W, H}, true);
    const int32_t x0 = std::max(0, int32_t(std::floor(rim.x - R - s))), x1 = std::min(W, int32_t(std::ceil(rim.x + R + s)));
    const int32_t y0 = std::max(0, int32_t(std::floor(rim.y - R - s))), y1 = std::min(H, int32_t(std::ceil(rim.y + R + s)));
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) {
            const float sx = float(x) + 0.5f, sy = float(y) + 0.5f;
            const float w = R - std::hypot(sx - rim.x, sy - rim.y);
            // CircleRule would reject these pixels anyway; leaving early saves the hue
            // computation.
            if (w <= -s) continue;
            // GetAreaValues at the pixel centre, with the disc measured once.
            const SPointF uv{HueOfDirection(sx - c.x, sy - c.y), Clamp01(SafeRatio(std::hypot(sx - c.x, sy - c.y), R, m_v))};
            const SRGBf p = HueToRGB(6 * uv.x);
            auto pure = [&](float x) {
                if (mode == 15) return g * x;
                if (mode == 16) {
                    const float k = 2 * g;
                    // This is the fully saturated channel at lightness g. For g = 0.75, k is 1.5,
                    // so x = 0 gives 0.5 and x = 1 gives 1.
                    return k <= 1 ? k * x : (2 - k) * (x - 1) + 1;
                }
                return x;
            };
            // For a fixed hue each channel is linear in saturation, so blending from grey to the
            // pure colour replaces a full conversion per pixel. In mode 15 with g = 0.8, uv.y =
            // 0.5 and p.r = 0, the red is 0.8 + 0.5 * (0 - 0.8) = 0.4.
            const SRGBf q{g + uv.y * (pure(p.r) - g), g + uv.y * (pure(p.g) - g), g + uv.y * (pure(p.b) - g)};
            SRGBf colour;
            if (colorpicker::CircleRule(colour, w, s, A, F, q)) out.Put(x, y, colour);
        }
}

} // namespace Zantor
