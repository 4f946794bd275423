/*
 * Turns pointer positions into a colour and paints the result. View points become image pixels in
 * ToImagePoint, MouseDown or Track hands them to the kind's SetValueFromPoint, and the colour
 * getters read the three stored numbers through PlacementOf. Colour setters go the other way: they
 * store the numbers and, except in mode 18, schedule a redraw, without notifying the owner.
 * SetLayout has to run before Draw, because it sets the view rectangle and image size that the
 * mappings use and renders the cached image. Both timer callbacks hold the object weakly, so it
 * must be owned by a shared_ptr or they do nothing.
 */
#include "framework/ui/color/ZTColorPickerImpl.h"

#include <algorithm>
#include <cmath>

#include "framework/app/ZTApplicationColor.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTTimeSecond.h"
#include "framework/graphics/ZTColorConversion.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

using colorpicker::Clamp01;
using colorpicker::Decode;
using colorpicker::Encode;
using colorpicker::SRGBf;

// The two ids let the one m_timer carry both waits, so stopping a pending redraw leaves a pending
// track step running, and the reverse.
ZTIdentifier ZTColorPickerCtrl::Impl::RedrawTimerId;
ZTIdentifier ZTColorPickerCtrl::Impl::TrackTimerId;

namespace {

enum Model { ModelNone, ModelRGB, ModelHSV, ModelHLS };

// Which component of the mode's model each number stands for (HSV: h s v; HLS: h l s; RGB: r g b).
struct SModePlacement {
    Model model;
    // Apart from ModelNone, the three indexes must be a permutation of 0, 1 and 2. The getters
    // fill c[] through them, so a repeated index would leave one component unset.
    int8_t slider, u, v;
};

// In mode 4, for example, {1, 0, 2} puts saturation on the slider, hue on u and value on v. A mode
// without a case gets ModelNone: its colour reads as zero components and the colour setters ignore
// it.
SModePlacement PlacementOf(int32_t mode) {
    switch (mode) {
    case 0: return {ModelHLS, 0, 2, 1};
    case 1: case 3: return {ModelHSV, 0, 1, 2};
    case 4: return {ModelHSV, 1, 0, 2};
    case 5: case 15: return {ModelHSV, 2, 0, 1};
    case 6: return {ModelHLS, 0, 2, 1};
    case 7: return {ModelHLS, 2, 0, 1};
    case 8: case 16: return {ModelHLS, 1, 0, 2};
    case 12: case 18: return {ModelRGB, 0, 1, 2};
    case 13: return {ModelRGB, 1, 0, 2};
    case 14: return {ModelRGB, 2, 0, 1};
    default: return {ModelNone, 0, 0, 0};
    }
}

constexpr float kPi = 3.1415927f;
// The wait shared by the redraw and track timers. Each new request restarts it, so a burst of
// requests ends in one full render.
constexpr int32_t kStepMilliseconds = 5;

float Distance(const SPointF& a, const SPointF& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// n & 1 is also 1 for odd negative numbers, so -3 goes down to -4 and, in EvenUp, up to -2.
int32_t EvenDown(int32_t n) { return n - (n & 1); }
int32_t EvenUp(int32_t n) { return n + (n & 1); }

} // namespace

// ---- shared helpers ----

void SPolygonEdge::Set(const SPointF& p1, const SPointF& p2) {
    // Coefficients of the line through both points, not yet scaled to pixels. Swapping the points
    // flips the sign of the distance, and with it which side counts as inside.
    A = p1.y - p2.y;
    B = p2.x - p1.x;
    C = p2.y * p1.x - p1.y * p2.x;
    constexpr float kThreshold = 0.0001f;
    const bool smallA = std::fabs(A) < kThreshold, smallB = std::fabs(B) < kThreshold;
    // Points that nearly coincide define no direction, and dividing by their length would blow up.
    // Such an edge evaluates to NaN.
    if (smallA && smallB) {
        evaluator = Degenerate;
    } else if (smallA) {
        // C is divided by the old length of B before B becomes a bare sign. From (0, 5) to (10,
        // 5), B is 10 and C is -50, which become 1 and -5, so a point at y = 7 has the value 2.
        C = C / std::fabs(B);
        B = B < 0 ? -1.0f : 1.0f;
        evaluator = Horizontal;
    } else if (smallB) {
        C = C / std::fabs(A);
        A = A < 0 ? -1.0f : 1.0f;
        evaluator = Vertical;
    } else {
        // Scaling A, B and C by one length makes the value a distance: A = 3 and B = 4 give n = 5
        // and a normal of 0.6, 0.8.
        const float n = std::sqrt(A * A + B * B);
        A /= n;
        B /= n;
        C /= n;
        evaluator = General;
    }
}

std::vector<SPolygonEdge> MakePolygonEdges(const std::vector<SPointF>& points) {
    std::vector<SPolygonEdge> edges(points.size());
    // Point 0 pairs with the last point, which closes the polygon. An empty list gives no edges.
    for (size_t i = 0; i < points.size(); ++i) edges[i].Set(points[i], points[i == 0 ? points.size() - 1 : i - 1]);
    return edges;
}

SRGBf HueToRGB(float h) {
    // Each channel is a clamped ramp over the six sextants. At h = 1 red is max(1, -3) = 1, green
    // is min(3, 1) = 1 and blue is min(5, -1), clamped to 0, which is yellow.
    return {Clamp01(std::max(2 - h, h - 4)), Clamp01(std::min(4 - h, h)), Clamp01(std::min(6 - h, h - 2))};
}

// The cast cuts towards zero, so negative numbers are first moved down by almost one: -0.5 becomes
// -1.49999999 and ends as -1. The tolerance makes 2.999999999 count as 3.
int32_t PickerFloor(double x) { return x >= 0 ? int32_t(x + 1e-8) : int32_t(x - 0.99999999); }

int32_t PickerCeil(double x) { return int32_t(std::ceil(x - 1e-8)); }

// ---- Impl ----

ZTColorPickerCtrl::Impl::Impl(ZTColorPickerCtrl* owner)
    : m_owner(owner), m_background(ZTApplicationColor::GetColor(5)), m_image(ZTVOffscreen::Create()) {
    // One pixel matches the initial m_width and m_height of 1, which DrawImagePart divides by.
    m_image->InitColor(1, 1, 1);
}

ZTColorPickerCtrl::Impl::~Impl() = default;

SRGBf ZTColorPickerCtrl::Impl::Frame() { return colorpicker::FromRGB(ZTApplicationColor::GetColor(9)); }

// Factor from design units to image pixels. The first part is the display scale in 65536ths, so
// 81920 means 1.25; the second is how much larger the cached image is than the view, by their
// longer sides. An empty view leaves the display scale alone.
float ZTColorPickerCtrl::Impl::GetScale() const {
    float s = float(ScaleX(65536)) / 65536.0f;
    const int32_t vw = m_viewRect.right - m_viewRect.left, vh = m_viewRect.bottom - m_viewRect.top;
    if (vw > 0 && vh > 0) s *= float(std::max(m_width, m_height)) / float(std::max(vw, vh));
    return s;
}

// Outside modes 0 to 2 the position runs against the stored value: a slider value of 0.25 is
// reported as 0.75.
float ZTColorPickerCtrl::Impl::GetSliderPosition() {
    if (m_mode >= 0 && m_mode <= 2) return m_slider;
    if (m_mode >= 3 && m_mode <= 17) return 1 - m_slider;
    return 0;
}

void ZTColorPickerCtrl::Impl::SetSliderPosition(float position) {
    // Infinity would turn into NaN in the wrap below, so non-finite input is dropped first.
    if (!std::isfinite(position)) return;
    float value;
    if (m_mode >= 0 && m_mode <= 2) {
        // These modes wrap round: 1.25 becomes 0.25 and -0.25 becomes 0.75. A tiny negative
        // position can round up to exactly 1, which is the same place as 0, hence the next test.
        value = position - std::floor(position);
        if (value >= 1) value = 0;
        position = value;
    } else {
        value = Clamp01(1 - position);
        // Recomputed from the clamped value, so the comparison below uses the same arithmetic as
        // GetSliderPosition.
        position = 1 - value;
    }
    if (position == GetSliderPosition()) return;
    // The value goes through its image point and Track, so a position set from code takes the same
    // path as a drag, including the notification and the later full render.
    Track(GetSliderPoint(value), SliderPartSlider);
}

float ZTColorPickerCtrl::Impl::GetSliderLength() {
    // On a wrapping slider 0 and 1 meet, so the distance is taken between opposite values instead.
    if (m_mode >= 0 && m_mode <= 2) return Distance(GetSliderPoint(0), GetSliderPoint(0.5f));
    if (m_mode >= 3 && m_mode <= 18) return Distance(GetSliderPoint(0), GetSliderPoint(1));
    return 1;
}

SPointF ZTColorPickerCtrl::Impl::ToImagePoint(const SPoint& viewPoint, double scale) const {
    // The half addresses the middle of the view pixel: a point 10 pixels in from the left at scale
    // 2 maps to 21, not 20.
    return {float(((viewPoint.x - m_viewRect.left) + 0.5) * scale), float(((viewPoint.y - m_viewRect.top) + 0.5) * scale)};
}

ZTColorPickerCtrl::Impl::SliderPart ZTColorPickerCtrl::Impl::HitTestAt(const SPoint& viewPoint, double scale) {
    return HitTest(ToImagePoint(viewPoint, scale));
}

void ZTColorPickerCtrl::Impl::SetColorSet(const std::shared_ptr<ZTColorSet>&) {}

float ZTColorPickerCtrl::Impl::GetSliderWidth() { return 20 * GetScale(); }

std::vector<SPointF> ZTColorPickerCtrl::Impl::GetSliderMarkerPolygon() {
    const float s = GetScale();
    const SPointF p = GetMarkerPosition(SliderPartSlider);
    // A triangle with its tip on the slider point and its base to the left. The order of the
    // points makes all edge values positive inside; DrawSliderMarker skips everything else, so an
    // override must keep that winding.
    return {p, {p.x - 8 * s, p.y - 6.5f * s}, {p.x - 8 * s, p.y + 6.5f * s}};
}

float ZTColorPickerCtrl::Impl::GetAreaMarkerRadius() { return 5.5f * GetScale(); }

SRect ZTColorPickerCtrl::Impl::GetSliderMarkerBounds() {
    const std::vector<SPointF> points = GetSliderMarkerPolygon();
    if (points.empty()) return SRect{0, 0, 0, 0};
    float x0 = points[0].x, y0 = points[0].y, x1 = x0, y1 = y0;
    for (const SPointF& p : points) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    // Rounded outwards to even numbers, so 3.2 to 9.1 becomes 2 to 10. With an image twice the
    // view's size, the rectangle then falls on whole view pixels in DrawImagePart.
    return SRect{EvenDown(PickerFloor(x0)), EvenDown(PickerFloor(y0)), EvenUp(PickerCeil(x1)), EvenUp(PickerCeil(y1))};
}

SRect ZTColorPickerCtrl::Impl::GetAreaMarkerBounds() {
    const SPointF c = GetMarkerPosition(SliderPartArea);
    const float r = GetAreaMarkerRadius();
    return SRect{EvenDown(PickerFloor(c.x - r)), EvenDown(PickerFloor(c.y - r)), EvenUp(PickerCeil(c.x + r)),
                 EvenUp(PickerCeil(c.y + r))};
}

SPointF ZTColorPickerCtrl::Impl::GetMarkerPosition(SliderPart part) {
    if (part == SliderPartSlider) return GetSliderPoint(m_slider);
    if (part == SliderPartArea) return GetAreaPoint({m_u, m_v});
    return {0, 0};
}

void ZTColorPickerCtrl::Impl::StoreValueFromPoint(const SPointF& p, SliderPart part) {
    if (part == SliderPartSlider) {
        m_slider = GetSliderValue(p);
    } else if (part == SliderPartArea) {
        const SPointF uv = GetAreaValues(p);
        m_u = uv.x;
        m_v = uv.y;
    }
}

void ZTColorPickerCtrl::Impl::DragSlider(const SPointF& p, bool) { Track(p, m_activePart); }

void ZTColorPickerCtrl::Impl::DragArea(const SPointF& p, bool) { Track(p, m_activePart); }

// ---- colours ----

ZTRGBColor ZTColorPickerCtrl::Impl::GetRGBColor() const {
    const SModePlacement m = PlacementOf(m_mode);
    // The conversion goes through the getter of the mode's own model, which reads the stored
    // numbers directly, so the getters can't call each other in a circle.
    if (m.model == ModelHSV) return HSVToRGB(GetHSVColor());
    if (m.model == ModelHLS) return HLSToRGB(GetHLSColor());
    if (m.model == ModelNone) return ZTRGBColor(0u, 0u, 0u);
    uint32_t c[3];
    c[m.slider] = Encode(m_slider), c[m.u] = Encode(m_u), c[m.v] = Encode(m_v);
    return ZTRGBColor(c[0], c[1], c[2]);
}

ZTHSVColor ZTColorPickerCtrl::Impl::GetHSVColor() const {
    const SModePlacement m = PlacementOf(m_mode);
    if (m.model == ModelRGB) return RGBToHSV(GetRGBColor());
    if (m.model == ModelHLS) return HLSToHSV(GetHLSColor());
    if (m.model == ModelNone) return ZTHSVColor(0u, 0u, 0u);
    uint32_t c[3];
    c[m.slider] = Encode(m_slider), c[m.u] = Encode(m_u), c[m.v] = Encode(m_v);
    return ZTHSVColor(c[0], c[1], c[2]);
}

ZTHLSColor ZTColorPickerCtrl::Impl::GetHLSColor() const {
    const SModePlacement m = PlacementOf(m_mode);
    if (m.model == ModelRGB) return RGBToHLS(GetRGBColor());
    if (m.model == ModelHSV) return HSVToHLS(GetHSVColor());
    if (m.model == ModelNone) return ZTHLSColor(0u, 0u, 0u);
    uint32_t c[3];
    c[m.slider] = Encode(m_slider), c[m.u] = Encode(m_u), c[m.v] = Encode(m_v);
    return ZTHLSColor(c[0], c[1], c[2]);
}

void ZTColorPickerCtrl::Impl::StoreComponents(float c0, float c1, float c2) {
    const SModePlacement m = PlacementOf(m_mode);
    const float c[3] = {c0, c1, c2};
    m_slider = c[m.slider];
    m_u = c[m.u];
    m_v = c[m.v];
    // The redraw is deferred, so several colour changes in a row cost one render. Mode 18 gets
    // neither a render nor a repaint from here.
    if (m_mode != 18) UpdateImages(false);
}

void ZTColorPickerCtrl::Impl::SetRGBColor(const ZTRGBColor& color) {
    if (m_updating) return;
    const Model model = PlacementOf(m_mode).model;
    // Forwarded before m_updating is raised; otherwise the other setter would return at its own
    // guard and the colour would be lost.
    if (model == ModelHSV) return SetHSVColor(RGBToHSV(color));
    if (model == ModelHLS) return SetHLSColor(RGBToHLS(color));
    if (model == ModelNone) return;
    m_updating = 1;
    StoreComponents(Decode(color.GetRed()), Decode(color.GetGreen()), Decode(color.GetBlue()));
    m_updating = 0;
}

void ZTColorPickerCtrl::Impl::SetHSVColor(const ZTHSVColor& color) {
    if (m_updating) return;
    const Model model = PlacementOf(m_mode).model;
    if (model == ModelRGB) return SetRGBColor(HSVToRGB(color));
    if (model == ModelHLS) return SetHLSColor(HSVToHLS(color));
    if (model == ModelNone) return;
    m_updating = 1;
    StoreComponents(Decode(color.GetHue()), Decode(color.GetSaturation()), Decode(color.GetValue()));
    m_updating = 0;
}

void ZTColorPickerCtrl::Impl::SetHLSColor(const ZTHLSColor& color) {
    if (m_updating) return;
    const Model model = PlacementOf(m_mode).model;
    if (model == ModelRGB) return SetRGBColor(HLSToRGB(color));
    if (model == ModelHSV) return SetHSVColor(HLSToHSV(color));
    if (model == ModelNone) return;
    m_updating = 1;
    StoreComponents(Decode(color.GetHue()), Decode(color.GetLightness()), Decode(color.GetSaturation()));
    m_updating = 0;
}

// ---- input ----

void ZTColorPickerCtrl::Impl::Notify() {
    if (m_owner) m_owner->Notify(ZTColorPickerCtrl::ColorChangedId);
}

void ZTColorPickerCtrl::Impl::Invalidate() {
    if (m_owner) m_owner->Invalidate();
}

ZTColorPickerCtrl::Impl::SliderPart ZTColorPickerCtrl::Impl::MouseDown(const SPoint& viewPoint, double scale) {
    // The plain hit test: the swatch's pointer test turns down transparent cells, which a press still
    // selects.
    m_activePart = HitTest(ToImagePoint(viewPoint, scale));
    if (m_activePart == SliderPartNone) return m_activePart;
    // A press is applied with a full render at once, without the timer step that moves go through.
    SetValueFromPoint(ToImagePoint(viewPoint, scale), m_activePart, true);
    Notify();
    return m_activePart;
}

ZTColorPickerCtrl::Impl::SliderPart ZTColorPickerCtrl::Impl::MouseMove(const SPoint& viewPoint, double scale) {
    // With m_areaDrag at 0 the area takes its value from the press alone, while slider moves are
    // still tracked.
    if (m_activePart == SliderPartNone || (m_activePart == SliderPartArea && m_areaDrag == 0)) return m_activePart;
    Track(ToImagePoint(viewPoint, scale), m_activePart);
    return m_activePart;
}

ZTColorPickerCtrl::Impl::SliderPart ZTColorPickerCtrl::Impl::GestureBegin(const SPoint& viewPoint, double scale) {
    const SPointF p = ToImagePoint(viewPoint, scale);
    m_activePart = HitTest(p);
    m_lastGesturePoint = p;
    m_gestureBegun = 1;
    if (m_activePart == SliderPartSlider) DragSlider(p, true);
    if (m_activePart == SliderPartArea) DragArea(p, true);
    return m_activePart;
}

ZTColorPickerCtrl::Impl::SliderPart ZTColorPickerCtrl::Impl::GestureMove(const SPoint& viewPoint, double scale) {
    const SPointF p = ToImagePoint(viewPoint, scale);
    if (m_activePart == SliderPartSlider) DragSlider(p, false);
    if (m_activePart == SliderPartArea) DragArea(p, false);
    return m_activePart;
}

void ZTColorPickerCtrl::Impl::GestureEnd() {
    if (!m_gestureBegun && m_activePart != SliderPartNone) {
        SetValueFromPoint(m_lastGesturePoint, m_activePart, true);
        Notify();
        Invalidate();
    }
    m_activePart = SliderPartNone;
    m_gestureBegun = 0;
}

void ZTColorPickerCtrl::Impl::Track(const SPointF& point, SliderPart part) {
    // Drops the full render still waiting for an earlier point, so during a fast drag only the
    // latest point gets one.
    m_timer.Stop(TrackTimerId.Get());
    // The live step stores the value without re-rendering, so marker and listeners keep up with
    // the pointer. With m_liveTrack at 0 the value changes only when the timer fires.
    if (m_liveTrack) {
        SetValueFromPoint(point, part, false);
        Invalidate();
        Notify();
    }
    // The view may swap this object from its own notice: the entry holds it only weakly.
    std::weak_ptr<Impl> self = weak_from_this();
    m_timer.Start(TrackTimerId.Get(), ZTTimeSecond(int64_t(kStepMilliseconds)), [self, point, part](ZTEvent&) -> uint32_t {
        const std::shared_ptr<Impl> impl = self.lock();
        if (!impl) return 0;
        // Stopped before Notify: a listener may call Track again, and stopping afterwards would
        // cancel that new step.
        impl->m_timer.Stop(TrackTimerId.Get());
        impl->SetValueFromPoint(point, part, true);
        impl->Invalidate();
        impl->Notify();
        return 1;
    });
}

// ---- images ----

void ZTColorPickerCtrl::Impl::ClearImage() {
    // The offscreen can be larger than the part in use, so only m_width by m_height is filled.
    ZTVOffscreen::FillRect(m_image.get(), SRect{0, 0, m_width, m_height}, m_background, static_cast<const ZTChannel*>(nullptr));
}

void ZTColorPickerCtrl::Impl::UpdateImages(bool now) {
    // The immediate path leaves the repaint to the caller; the deferred one calls Invalidate
    // itself once the image is ready.
    if (now) {
        ClearImage();
        RenderSlider();
        RenderArea();
        return;
    }
    m_timer.Stop(RedrawTimerId.Get());
    std::weak_ptr<Impl> self = weak_from_this();
    m_timer.Start(RedrawTimerId.Get(), ZTTimeSecond(int64_t(kStepMilliseconds)), [self](ZTEvent&) -> uint32_t {
        const std::shared_ptr<Impl> impl = self.lock();
        if (!impl) return 0;
        impl->m_timer.Stop(RedrawTimerId.Get());
        impl->ClearImage();
        impl->RenderSlider();
        impl->RenderArea();
        impl->Invalidate();
        return 1;
    });
}

void ZTColorPickerCtrl::Impl::SetLayout(const SRect& viewRect, double scale) {
    m_viewRect = viewRect;
    // Keeps the view at least one pixel wide and high, so later divisions by its size, and the
    // image size at a positive scale, don't reach zero.
    m_viewRect.right = std::max(m_viewRect.right, m_viewRect.left + 1);
    m_viewRect.bottom = std::max(m_viewRect.bottom, m_viewRect.top + 1);
    const int32_t w = PickerCeil((m_viewRect.right - m_viewRect.left) * scale);
    const int32_t h = PickerCeil((m_viewRect.bottom - m_viewRect.top) * scale);
    // A view that only moved keeps its image, since the pixels don't depend on its position.
    if (w == m_width && h == m_height) return;
    // Reallocated only when a side is too short; a smaller layout reuses the larger buffer.
    if (m_image->GetWidth() < w || m_image->GetHeight() < h) m_image->InitColor(w, h, 1);
    // Set before UpdateImages, because ClearImage and GetScale read the new size.
    m_width = w;
    m_height = h;
    UpdateImages(true);
}

void ZTColorPickerCtrl::Impl::Draw(ZTGraphicContext& gc) {
    if (m_image)
        gc.DrawOffscreenScaled(m_viewRect.left, m_viewRect.top, m_viewRect.right - m_viewRect.left,
                               m_viewRect.bottom - m_viewRect.top, *m_image, 0, 0, m_width, m_height,
                               ZTChannel(uint8_t(255)), 1);
    // Markers are painted over the stretched image and never stored in it, so moving one needs no
    // new render.
    DrawSliderMarker(gc);
    DrawAreaMarker(gc);
}

// ---- markers ----

std::shared_ptr<ZTVOffscreen> ZTColorPickerCtrl::Impl::CopyImagePart(const SRect& bounds) {
    auto part = ZTVOffscreen::Create();
    part->InitColor(bounds.right - bounds.left, bounds.bottom - bounds.top, 1);
    // The marker is blended into this copy, which keeps the cached image free of it.
    ZTVOffscreen::CopyRect(part.get(), 0, 0, bounds.right - bounds.left, bounds.bottom - bounds.top, m_image.get(),
                           bounds.left, bounds.top, 0);
    return part;
}

void ZTColorPickerCtrl::Impl::DrawImagePart(ZTGraphicContext& gc, ZTVOffscreen& part, const SRect& b, int32_t mode) {
    const int32_t vw = m_viewRect.right - m_viewRect.left, vh = m_viewRect.bottom - m_viewRect.top;
    const int32_t bw = b.right - b.left, bh = b.bottom - b.top;
    // Multiplying before dividing keeps the integer mapping accurate: left 30 in a 400-pixel image
    // over a 200-pixel view gives 15.
    gc.DrawOffscreenScaled(m_viewRect.left + b.left * vw / m_width, m_viewRect.top + b.top * vh / m_height,
                           bw * vw / m_width, bh * vh / m_height, part, 0, 0, bw, bh, ZTChannel(uint8_t(255)), mode);
}

void ZTColorPickerCtrl::Impl::DrawSliderMarker(ZTGraphicContext& gc) {
    const SRect b = GetSliderMarkerBounds();
    if (b.IsEmpty()) return;
    const std::vector<SPolygonEdge> edges = MakePolygonEdges(GetSliderMarkerPolygon());
    const float w = 1.25f * GetScale();
    auto part = CopyImagePart(b);
    {
        colorpicker::PixelWriter px(*part, part->GetBounds(), true);
        for (int32_t y = b.top; y < b.bottom; ++y)
            for (int32_t x = b.left; x < b.right; ++x) {
                const float sx = float(x) + 0.5f, sy = float(y) + 0.5f;
                float d = INFINITY, a = 1, cover = 1, c = 1;
                // Builds a black outer and a white inner line. With w = 1.25 and the other edges
                // far away, distance 1 gives c = 0 and full cover, so black; 2.3 gives c = 1, so
                // white; at 4, a is 1 and the image shows through.
                for (const SPolygonEdge& e : edges) {
                    const float di = e.Value(sx, sy);
                    d = std::min(d, di);
                    a *= Clamp01(di - 2 * w);
                    cover *= std::min(1.0f, di);
                    c *= Clamp01(di - w);
                }
                // Pixels on or outside an edge keep the copied image.
                if (!(d > 0)) continue;
                const float t = (1 - a) * cover, g = std::pow(c, colorpicker::kInverseGamma);
                const SRGBf p = px.Get(x - b.left, y - b.top);
                px.Put(x - b.left, y - b.top, colorpicker::Mix(p, SRGBf{g, g, g}, t));
            }
    }
    DrawImagePart(gc, *part, b, 2);
}

void ZTColorPickerCtrl::Impl::DrawAreaMarker(ZTGraphicContext& gc) {
    const SRect b = GetAreaMarkerBounds();
    if (b.IsEmpty()) return;
    const SPointF center = GetMarkerPosition(SliderPartArea);
    const float r = GetAreaMarkerRadius(), w = 1.25f * GetScale();
    auto part = CopyImagePart(b);
    {
        colorpicker::PixelWriter px(*part, part->GetBounds(), true);
        for (int32_t y = b.top; y < b.bottom; ++y)
            for (int32_t x = b.left; x < b.right; ++x) {
                // e is 0 on the middle of the ring, positive towards the centre and negative
                // outside. With r = 5.5 and w = 1.25 the ring covers distances 3 to 5.5.
                const float dist = Distance({float(x) + 0.5f, float(y) + 0.5f}, center), e = r - dist - w;
                if (std::fabs(e) >= w) {
                    // Pixels off the ring, including its hole, get alpha 0 in the copy.
                    px.SetAlpha(x - b.left, y - b.top, 0);
                    continue;
                }
                // The ring is white inside and black outside, fading at both rims: distance 3.5
                // gives e = 0.75, grey 1 and t = 0.5, while distance 5 gives e = -0.75, grey 0 and
                // the same t.
                const float grey = Clamp01(e + 0.5f), t = std::min(1.0f, w - std::fabs(e));
                const float g = std::pow(grey, colorpicker::kInverseGamma);
                const SRGBf p = px.Get(x - b.left, y - b.top);
                px.Put(x - b.left, y - b.top, colorpicker::Mix(p, SRGBf{g, g, g}, t));
            }
    }
    DrawImagePart(gc, *part, b, 2);
}

} // namespace Zantor
