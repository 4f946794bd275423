/*
 * Draws a hue ring with a triangle or square inside it and converts both ways between image points
 * and colour values. The radii are derived in a chain from the image's shorter side, and hit
 * testing, markers and rendering take their geometry from the same getters, which keeps what is
 * drawn and what is hit in step. HueAngle and HueOfDirection are one inverse pair, GetAreaPoint
 * and GetAreaValues another, so a change to one half needs the matching change in the other. The
 * area is coloured from m_slider, so a new hue means a new area image.
 */
#include "framework/ui/color/ZTColorPickerCircular1dAndRectangular2d.h"

#include <cmath>

#include "framework/ui/color/ZTColorPickerLinear1dAndRectangular2d.h"

namespace Zantor {

using colorpicker::Clamp01;
using colorpicker::SRGBf;

namespace {
constexpr float kPi = 3.1415927f;
}

// A sixth of the hue range covers 60 degrees. Hue 0.5 gives (3 - 2.5) * 60 = 30 degrees, which
// lies below the horizontal because y grows downwards.
float HueAngle(float hue) { return (6 * hue - 2.5f) * kPi / 3; }

// Undoes HueAngle. atan2 scaled by 3 / pi lies in [-3, 3]; adding 8.5, the offset 2.5 plus a full
// turn of 6, keeps fmod's operand positive, since fmod would keep a negative sign. At 30 degrees:
// 0.5 + 8.5 = 9, modulo 6 is 3, divided by 6 is hue 0.5.
float HueOfDirection(float dx, float dy) { return std::fmod(std::atan2(dy, dx) * 3 / kPi + 8.5f, 6.0f) / 6; }

// An empty list leaves the minimums at plus infinity and the maximums at minus infinity, so
// callers need at least one point.
void GetPointsBounds(const std::vector<SPointF>& points, float& minX, float& minY, float& maxX, float& maxY) {
    minX = minY = INFINITY;
    maxX = maxY = -INFINITY;
    for (const SPointF& p : points) {
        minX = std::min(minX, p.x), minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x), maxY = std::max(maxY, p.y);
    }
}

std::shared_ptr<ZTColorPickerCircular1dAndRectangular2d> ZTColorPickerCircular1dAndRectangular2d::Create(
    ZTColorPickerCtrl* owner) {
    return std::make_shared<ZTColorPickerCircular1dAndRectangular2d>(owner);
}

ZTColorPickerCircular1dAndRectangular2d::ZTColorPickerCircular1dAndRectangular2d(ZTColorPickerCtrl* owner)
    : Impl(owner) {}

ZTColorPickerCircular1dAndRectangular2d::~ZTColorPickerCircular1dAndRectangular2d() = default;

// The scale taken off leaves room for the frame that RenderSlider draws up to one scale unit
// outside the ring. For a 240 by 240 image at scale 1 the radius is 119.
float ZTColorPickerCircular1dAndRectangular2d::GetRingOuterRadius() {
    return float(std::min(GetImageWidth(), GetImageHeight())) / 2 - GetScale();
}

// The ring is a twelfth of the shorter side wide: for 240 that is 20, so an outer radius of 119
// gives 99 here.
float ZTColorPickerCircular1dAndRectangular2d::GetRingInnerRadius() {
    return GetRingOuterRadius() - float(std::min(GetImageWidth(), GetImageHeight())) / 12;
}

// The area's corners lie on this radius, so a marker centred on a corner still ends one scale unit
// short of the ring.
float ZTColorPickerCircular1dAndRectangular2d::GetAreaRadius() {
    return GetRingInnerRadius() - GetAreaMarkerRadius() - GetScale();
}

SPointF ZTColorPickerCircular1dAndRectangular2d::GetCenter() {
    return {float(GetImageWidth()) / 2, float(GetImageHeight()) / 2};
}

// The corner order matters: RenderTriangle reads P[0] as top left, P[1] as bottom left and P[2] as
// the right tip, and HitTest relies on the edges built from it being negative outside. With r =
// 100 the triangle's corners are about (-50, -87), (-50, 87) and (100, 0) from the centre.
std::vector<SPointF> ZTColorPickerCircular1dAndRectangular2d::GetAreaPolygon() {
    const SPointF c = GetCenter();
    const float r = GetAreaRadius();
    if (GetMode() == 0) {
        const float h = r * std::sqrt(0.75f);
        return {{c.x - r / 2, c.y - h}, {c.x - r / 2, c.y + h}, {c.x + r, c.y}};
    }
    const float g = r * std::sqrt(0.5f);
    return {{c.x - g, c.y - g}, {c.x - g, c.y + g}, {c.x + g, c.y + g}, {c.x + g, c.y - g}};
}

ZTColorPickerCtrl::Impl::SliderPart ZTColorPickerCircular1dAndRectangular2d::HitTest(const SPointF& p) {
    auto near = [&](const SPointF& q) { return std::hypot(p.x - q.x, p.y - q.y) < GetAreaMarkerRadius(); };
    // Markers are tested before the shapes because they can reach beyond them; where the two
    // overlap, the slider's marker wins.
    if (near(GetMarkerPosition(SliderPartSlider))) return SliderPartSlider;
    if (near(GetMarkerPosition(SliderPartArea))) return SliderPartArea;
    const SPointF c = GetCenter();
    const float dist = std::hypot(p.x - c.x, p.y - c.y);
    if (dist > GetRingOuterRadius()) return SliderPartNone;
    if (dist >= GetRingInnerRadius()) return SliderPartSlider;
    // The gap between the ring and the area passes both radius tests, and it is this edge test
    // that turns it into no part.
    for (const SPolygonEdge& e : MakePolygonEdges(GetAreaPolygon()))
        if (e.Value(p.x, p.y) < 0) return SliderPartNone;
    return SliderPartArea;
}

std::vector<SPointF> ZTColorPickerCircular1dAndRectangular2d::GetSliderMarkerPolygon() {
    const float s = GetScale();
    // g is half the length along the radius and k half the width across it. With a ring 20 wide at
    // scale 1, g = 11 and k = max(4.4, 5.5) = 5.5, so a thin ring still gets a marker wide enough
    // to see. The loop below turns the corners by the hue angle and moves them onto the ring.
    const float g = (GetRingOuterRadius() - GetRingInnerRadius()) / 2 + s, k = std::max(0.4f * g, 5.5f * s);
    const float a = HueAngle(m_slider), ca = std::cos(a), sa = std::sin(a);
    const SPointF at = GetMarkerPosition(SliderPartSlider);
    std::vector<SPointF> corners{{-g, -k}, {-g, k}, {g, k}, {g, -k}};
    for (SPointF& q : corners) q = {q.x * ca - q.y * sa + at.x, q.x * sa + q.y * ca + at.y};
    return corners;
}

void ZTColorPickerCircular1dAndRectangular2d::SetValueFromPoint(const SPointF& p, SliderPart part, bool reRender) {
    // Storing comes first, since RenderArea reads the hue from m_slider.
    StoreValueFromPoint(p, part);
    // The ring does not depend on the area's numbers.
    if (reRender && part == SliderPartSlider) RenderArea();
}

SPointF ZTColorPickerCircular1dAndRectangular2d::GetSliderPoint(float value) {
    const SPointF c = GetCenter();
    const float mid = (GetRingInnerRadius() + GetRingOuterRadius()) / 2, a = HueAngle(value);
    return {c.x + mid * std::cos(a), c.y + mid * std::sin(a)};
}

// Distance from the centre plays no part, so a point off the ring still gives the hue of its
// direction.
float ZTColorPickerCircular1dAndRectangular2d::GetSliderValue(const SPointF& p) {
    return HueOfDirection(p.x - float(GetImageWidth()) / 2, p.y - float(GetImageHeight()) / 2);
}

SPointF ZTColorPickerCircular1dAndRectangular2d::GetAreaPoint(const SPointF& uv) {
    float x0, y0, x1, y1;
    GetPointsBounds(GetAreaPolygon(), x0, y0, x1, y1);
    // In the triangle uv.x is saturation and uv.y lightness, and the row's width shrinks towards
    // black and white. At uv (0.5, 0.25) the factor is 0.5 * 0.5 = 0.25 of the full width.
    const float k = GetMode() == 0 ? (1 - std::fabs(2 * uv.y - 1)) * uv.x : uv.x;
    return {x0 + (x1 - x0) * k, y1 + (y0 - y1) * uv.y};
}

SPointF ZTColorPickerCircular1dAndRectangular2d::GetAreaValues(const SPointF& p) {
    float x0, y0, x1, y1;
    GetPointsBounds(GetAreaPolygon(), x0, y0, x1, y1);
    const float a = SafeRatio(p.x - x0, x1 - x0, m_u), b = SafeRatio(y1 - p.y, y1 - y0, m_v);
    if (GetMode() != 0) return {Clamp01(a), Clamp01(b)};
    // a is the chroma and b the lightness, so t is the largest colour component and q - t the
    // smallest. For a = b = 0.25: q = 0.5, t = 0.375, lo = 0.125, chroma 0.25, v = 0.25, e = 0.5
    // and saturation 0.5, the inverse of GetAreaPoint. Clamping brings outside points to the edge:
    // a = 1, b = 0.25 gives lo = 0, hi = 0.75, v = 0.375, saturation 1.
    const float q = 2 * b, t = (q + a) / 2, lo = Clamp01(q - t), hi = Clamp01(std::max(t, lo));
    const float chroma = Clamp01(hi - lo), v = Clamp01((lo + hi) / 2), e = 1 - std::fabs(2 * v - 1);
    // e is zero at black and white, where saturation has no meaning and the division must be
    // avoided.
    return {e != 0 ? std::min(chroma / e, 1.0f) : chroma, v};
}

void ZTColorPickerCircular1dAndRectangular2d::RenderSlider() {
    const float s = GetScale(), outer = GetRingOuterRadius(), inner = GetRingInnerRadius();
    const SPointF c = GetCenter();
    const SRGBf A = Background(), F = Frame();
    const int32_t W = GetImageWidth(), H = GetImageHeight();
    colorpicker::PixelWriter out(*GetImage(), SRect{0, 0, W, H}, true);
    const int32_t x0 = std::max(0, int32_t(std::floor(c.x - outer - s))), x1 = std::min(W, int32_t(std::ceil(c.x + outer + s)));
    const int32_t y0 = std::max(0, int32_t(std::floor(c.y - outer - s))), y1 = std::min(H, int32_t(std::ceil(c.y + outer + s)));
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) {
            const float dx = float(x) + 0.5f - c.x, dy = float(y) + 0.5f - c.y, dist = std::sqrt(dx * dx + dy * dy);
            // w is the distance to the nearer rim, positive within the ring and negative outside.
            // Pixels up to one scale unit outside are kept for the frame.
            const float w = std::min(outer - dist, dist - inner);
            if (w <= -s) continue;
            SRGBf g = HueToRGB(6 * GetSliderValue({float(x) + 0.5f, float(y) + 0.5f}));
            // Pulls the hue an eighth of the way to mid grey: a channel of 0 becomes 0.0625 and
            // one of 1 becomes 0.9375.
            g = {(g.r - 0.5f) * 0.875f + 0.5f, (g.g - 0.5f) * 0.875f + 0.5f, (g.b - 0.5f) * 0.875f + 0.5f};
            SRGBf colour;
            if (colorpicker::CircleRule(colour, w, s, A, F, g)) out.Put(x, y, colour);
        }
}

void ZTColorPickerCircular1dAndRectangular2d::RenderArea() {
    if (GetMode() == 0) RenderTriangle();
    if (GetMode() == 1) RenderSquare();
}

void ZTColorPickerCircular1dAndRectangular2d::RenderTriangle() {
    const float s = GetScale();
    const std::vector<SPointF> P = GetAreaPolygon();
    const std::vector<SPolygonEdge> edges = MakePolygonEdges(P);
    const SRGBf hue = HueToRGB(6 * m_slider), A = Background(), F = Frame();
    const int32_t W = GetImageWidth(), H = GetImageHeight();
    // A border s thick on an edge leaning 30 degrees measures s / cos 30, about 1.155 s,
    // vertically. At the 60 degree right tip the borders meet s / sin 30 = 2 s out, hence the
    // wider margin in x1.
    const float slant = s * 2 / std::sqrt(3.0f);
    const int32_t x0 = std::max(0, int32_t(std::floor(P[0].x - s))), x1 = std::min(W, int32_t(std::ceil(P[2].x + 2 * s)));
    const int32_t y0 = std::max(0, int32_t(std::floor(P[0].y - slant))), y1 = std::min(H, int32_t(std::ceil(P[1].y + slant)));
    colorpicker::PixelWriter out(*GetImage(), SRect{0, 0, W, H}, true);
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) {
            const float sx = float(x) + 0.5f, sy = float(y) + 0.5f;
            float d[3];
            for (int i = 0; i < 3; ++i) d[i] = edges[size_t(i)].Value(sx, sy);
            // k is the chroma, 0 at the left side and 1 at the tip; l is the lightness, 0 at the
            // bottom and 1 at the top. For red at k = 0.5, l = 0.5 the colour is (0.75, 0.25,
            // 0.25). Frame pixels outside the triangle can go below zero, which the maximum cuts
            // off.
            const float k = (sx - P[0].x) / (P[2].x - P[1].x), l = (P[1].y - sy) / (P[1].y - P[0].y);
            const SRGBf g{std::max(0.0f, l - k / 2 + hue.r * k), std::max(0.0f, l - k / 2 + hue.g * k),
                          std::max(0.0f, l - k / 2 + hue.b * k)};
            SRGBf colour;
            if (colorpicker::PolygonRule(colour, d, 3, s, A, F, g)) out.Put(x, y, colour);
        }
}

void ZTColorPickerCircular1dAndRectangular2d::RenderSquare() {
    const float s = GetScale(), g = GetAreaRadius() * std::sqrt(0.5f);
    const SPointF c = GetCenter();
    const SRGBf hue = HueToRGB(6 * m_slider);
    colorpicker::PixelWriter out(*GetImage(), SRect{0, 0, GetImageWidth(), GetImageHeight()}, true);
    colorpicker::RenderRect(out, GetImageWidth(), GetImageHeight(), c.x - g, c.y - g, c.x + g, c.y + g, s, Background(),
                            Frame(), [&](int32_t, int32_t, float dx, float dy) {
                                // V falls from 1 at the top to 0 at the bottom and S rises from 0
                                // at the left to 1 at the right. With V = 0.8 and S = 0.5, a hue
                                // channel of 0 gives 0.4 and one of 1 gives 0.8.
                                const float V = (g - dy) / (2 * g), S = (dx + g) / (2 * g);
                                return SRGBf{std::max(0.0f, V + S * (V * hue.r - V)), std::max(0.0f, V + S * (V * hue.g - V)),
                                             std::max(0.0f, V + S * (V * hue.b - V))};
                            });
}

} // namespace Zantor
