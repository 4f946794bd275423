#include "framework/ui/controls/ZTSliderBar.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTGestureEventParameter.h"
#include "framework/app/ZTKeyboardEventParameter.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/HeldCoordinates.h"
#include "framework/foundation/ZTString.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/context/ZTShadeColors.h"
#include "framework/ui/controls/ZTControlSupport.h"
#include "framework/ui/controls/ZTEditBox.h"
#include "framework/ui/view/ZTVault.h"
#include "framework/ui/view/ZTViewProperties.h"

namespace Zantor {

ZTIdentifier kPropertySliderRange;
ZTIdentifier kPropertySliderValue;
ZTIdentifier kPropertySliderVertical;
ZTIdentifier kPropertySliderThumbStyle;
ZTIdentifier kPropertySliderThumbOnHover;
ZTIdentifier kPropertySliderStep;

ZTIdentifier kNotifySliderUserChanged;
ZTIdentifier kNotifySliderValueChanged;
ZTIdentifier kNotifySliderRangeChanged;
ZTIdentifier kNotifySliderTrackingBegan;
ZTIdentifier kNotifySliderTrackingEnded;
ZTIdentifier kNotifySliderTrackChanged;
ZTIdentifier kNotifySliderLayoutChanged;

namespace {

constexpr int32_t kSliderKeyLeft = 119;
constexpr int32_t kSliderKeyRight = 120;
constexpr int32_t kSliderKeyUp = 121;
constexpr int32_t kSliderKeyDown = 122;

SSliderBarMetrics& SliderMetricStore() {
    static SSliderBarMetrics m;
    return m;
}

int64_t SliderInt64(const std::shared_ptr<ZTView>& view, uint32_t id, int64_t fallback) {
    int64_t v = fallback;
    if (view) view->GetVault().GetInt64Value(id, v);
    return v;
}

int32_t SliderTruncate(double v) {
    return int32_t(std::clamp(std::trunc(v), double(std::numeric_limits<int32_t>::min()),
                              double(std::numeric_limits<int32_t>::max())));
}

} // namespace

ZTSliderBar::ZTSliderBar() {
    InitMetrics();
    SetMouseAcceptance(3);
    SetGestureAcceptance(3);
}

ZTSliderBar::~ZTSliderBar() = default;

std::shared_ptr<ZTSliderBar> ZTSliderBar::Create() { return CreateControl<ZTSliderBar>(); }

void ZTSliderBar::GetClassName(ZTString& out) const { out.Assign(GetClassName()); }

void ZTSliderBar::InitMetrics() {
    SSliderBarMetrics& m = SliderMetricStore();
    m.trackThickness = ScaleY(9);
    m.trackOffset = ScaleY(5);
    m.trackEndMargin = ScaleX(6);
    m.plainThumbLength = ScaleX(4);
    m.plainThumbHeight = ScaleY(20);
    m.plainThumbOffset = ScaleY(0);
    m.markerThumbLength = ScaleX(12);
    m.markerThumbHeight = ScaleY(6);
    m.markerThumbOffset = ScaleY(14);
}

const SSliderBarMetrics& ZTSliderBar::GetMetrics() noexcept { return SliderMetricStore(); }

void ZTSliderBar::LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) {
    LoadControlBase(*this, record, package, GetClassName());
}

void ZTSliderBar::SetFrame(const SRect& frame) {
    ZTView::SetFrame(frame);
    UpdateLayout();
}

void ZTSliderBar::OnCreated() {
    const auto self = GetSelf();
    SetRange(self, 0, 100);
    SetValue(self, 0);
}

// ---- accessors ----

int32_t ZTSliderBar::GetValue(const std::shared_ptr<ZTView>& view) {
    return int32_t(SliderInt64(view, kPropertySliderValue, 0));
}

bool ZTSliderBar::SetValue(const std::shared_ptr<ZTView>& view, int32_t value) {
    if (!view || GetValue(view) == value) return false;
    SetViewInt64(view, kPropertySliderValue, value);
    view->Notify(kNotifySliderValueChanged);
    return true;
}

SRange ZTSliderBar::GetRange(const std::shared_ptr<ZTView>& view) {
    SRange range{0, 0};
    GetViewRange(view, kPropertySliderRange, range);
    return range;
}

void ZTSliderBar::StoreRange(const std::shared_ptr<ZTView>& view, const SRange& range) {
    if (!SetViewRange(view, kPropertySliderRange, range)) return;
    view->Notify(kNotifySliderRangeChanged);
}

void ZTSliderBar::SetRange(const std::shared_ptr<ZTView>& view, int32_t minimum, int32_t maximum) {
    StoreRange(view, SRange{minimum, HeldCoordinate(int64_t(maximum) - minimum)});
}

int32_t ZTSliderBar::GetMinimum(const std::shared_ptr<ZTView>& view) { return GetRange(view).start; }

int32_t ZTSliderBar::GetMaximum(const std::shared_ptr<ZTView>& view) {
    const SRange range = GetRange(view);
    return HeldCoordinate(int64_t(range.start) + range.length);
}

void ZTSliderBar::SetStep(const std::shared_ptr<ZTView>& view, int32_t step) {
    if (view) view->GetVault().SetInt64Value(kPropertySliderStep, step);
}

int32_t ZTSliderBar::GetStep(const std::shared_ptr<ZTView>& view) {
    return int32_t(SliderInt64(view, kPropertySliderStep, 1));
}

void ZTSliderBar::SetThumbStyle(const std::shared_ptr<ZTView>& view, int32_t style) {
    SetViewInt64(view, kPropertySliderThumbStyle, style);
}

int32_t ZTSliderBar::GetThumbStyle(const std::shared_ptr<ZTView>& view) {
    return int32_t(SliderInt64(view, kPropertySliderThumbStyle, 0));
}

bool ZTSliderBar::IsVertical(const std::shared_ptr<ZTView>& view) {
    return GetViewFlag(view, kPropertySliderVertical) != 0;
}

bool ZTSliderBar::IsThumbShownOnHoverOnly(const std::shared_ptr<ZTView>& view) {
    return GetViewFlag(view, kPropertySliderThumbOnHover) != 0;
}

void ZTSliderBar::NotifyValueChanged(const std::shared_ptr<ZTView>& view) {
    if (view) view->Notify(kNotifySliderValueChanged);
}

// ---- layout ----

SRect ZTSliderBar::GetTrackRect() const { return m_trackRect; }
SRect ZTSliderBar::GetThumbRect() const { return m_thumbRect; }

void ZTSliderBar::UpdateLayout() {
    UpdateTrackRect();
    UpdateThumbRect();
}

void ZTSliderBar::UpdateThumbRect() { m_thumbRect = ComputeThumbRect(); }
void ZTSliderBar::UpdateTrackRect() { m_trackRect = ComputeTrackRect(); }

SRect ZTSliderBar::ComputeTrackRect() {
    const SSliderBarMetrics& m = SliderMetricStore();
    const SRect b = GetBounds();
    const int32_t w = b.right - b.left, h = b.bottom - b.top;
    if (IsVertical(GetSelf()))
        return SRect{m.trackOffset, m.trackEndMargin, m.trackOffset + m.trackThickness, h - m.trackEndMargin};
    if (h >= m.plainThumbHeight)
        return SRect{m.trackEndMargin, m.trackOffset, w - m.trackEndMargin, m.trackOffset + m.trackThickness};
    // Centred; for a negative half, rounding goes toward zero.
    const int32_t edge = int32_t(std::ceil((h - m.trackThickness) / 2.0));
    return SRect{m.trackEndMargin, edge, w - m.trackEndMargin, h - edge};
}

double ZTSliderBar::GetValueRatio() {
    const auto self = GetSelf();
    const SRange range = GetRange(self);
    if (range.length < 1) return 0.0;
    return std::min(1.0, (double(GetValue(self)) - range.start) / range.length);
}

SRect ZTSliderBar::ComputeThumbRect() {
    const SSliderBarMetrics& m = SliderMetricStore();
    const auto self = GetSelf();
    const bool marker = GetThumbStyle(self) == kMarkerThumb;
    const int32_t offset = marker ? m.markerThumbOffset : m.plainThumbOffset;
    int32_t across = marker ? m.markerThumbHeight : m.plainThumbHeight;
    const int32_t length = marker ? m.markerThumbLength : m.plainThumbLength;
    const SRect t = GetTrackRect();
    const double r = GetValueRatio();
    if (IsVertical(self)) {
        const int32_t y = t.top + SliderTruncate(r * (t.bottom - t.top)) - length / 2;
        return SRect{offset, y, offset + across, y + length};
    }
    const SRect b = GetBounds();
    across = std::min(across, b.bottom - b.top);
    const int32_t x = t.left + SliderTruncate(r * (t.right - t.left) + 0.5) - length / 2;
    return SRect{x, offset, x + length, offset + across};
}

int32_t ZTSliderBar::ValueAtPoint(int32_t x, int32_t y) {
    const auto self = GetSelf();
    const SRange range = GetRange(self);
    const SRect t = GetTrackRect();
    const bool vertical = IsVertical(self);
    const int64_t offset = vertical ? int64_t(y) - t.top : int64_t(x) - t.left;
    const int64_t extent = vertical ? t.bottom - t.top : t.right - t.left;
    if (extent == 0) return range.start;
    const double v = double(range.length) * double(offset) / double(extent) + range.start;
    const double rounded = RoundControlPosition(v);
    const double last = double(int64_t(range.start) + range.length);
    return HeldCoordinate(int64_t(std::clamp(rounded, double(range.start), std::max(last, double(range.start)))));
}

void ZTSliderBar::TrackToPoint(int32_t x, int32_t y) {
    const auto self = GetSelf();
    const int32_t v = ValueAtPoint(x, y);
    if (v != GetValue(self) && SetValue(self, v)) Notify(kNotifySliderUserChanged);
}

void ZTSliderBar::StepBy(int64_t amount) {
    const auto self = GetSelf();
    const int64_t v = std::clamp<int64_t>(int64_t(GetValue(self)) + amount, GetMinimum(self),
                                          std::max(GetMinimum(self), GetMaximum(self)));
    if (SetValue(self, int32_t(v))) Notify(kNotifySliderUserChanged);
}

// ---- events ----

uint32_t ZTSliderBar::HandleEvent(ZTEvent& event) {
    if (event.GetKind() == ControlNotificationEvent) {
        const uint64_t sender = GetSenderId(event);
        if (sender == kNotifySliderLayoutChanged.Get()) {
            UpdateLayout();
            return 1;
        }
        if (sender == kNotifySliderValueChanged.Get() || sender == kNotifySliderRangeChanged.Get()) {
            UpdateThumbRect();
            return 1;
        }
        if (sender == kNotifySliderTrackChanged.Get()) {
            UpdateTrackRect();
            return 1;
        }
    }
    return ZTView::HandleEvent(event);
}

uint32_t ZTSliderBar::HandleLeftButton(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    const SPoint p = ZTMouseEventParameter(event).GetPoint();
    if (kind == LeftButtonDownEvent) {
        m_tracking = 1;
        SetMouseCapture();
        if (AcceptsFocus(7)) SetFocus();
        Notify(kNotifySliderTrackingBegan);
        TrackToPoint(p.x, p.y);
        Invalidate();
    } else if (kind == LeftButtonUpEvent && m_tracking) {
        m_tracking = 0;
        ReleaseMouseCapture();
        TrackToPoint(p.x, p.y);
        Notify(kNotifySliderTrackingEnded);
        Invalidate();
    }
    return 1;
}

uint32_t ZTSliderBar::HandleMouseMove(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (m_tracking) {
        const SPoint p = ZTMouseEventParameter(event).GetPoint();
        TrackToPoint(p.x, p.y);
        Invalidate();
    } else if (kind == MouseEnteredEvent || kind == MouseExitedEvent) {
        m_hovered = kind == MouseEnteredEvent ? 1 : 0;
        Invalidate();
    }
    return 1;
}

uint32_t ZTSliderBar::HandleCaptureLost(ZTEvent&) {
    if (m_tracking) {
        m_tracking = 0;
        Notify(kNotifySliderTrackingEnded);
        Invalidate();
    }
    return 1;
}

uint32_t ZTSliderBar::HandleMouseWheel(ZTEvent& event) {
    if (m_tracking) return 1;
    const int32_t steps = ZTMouseEventParameter(event).GetWheelSteps();
    const int64_t step = GetStep(GetSelf());
    StepBy(steps > 0 ? step : steps < 0 ? -step : 0);
    return 1;
}

uint32_t ZTSliderBar::HandleKeyInput(ZTEvent& event) {
    if (event.GetKind() != KeyDownEvent) return 0;
    const int32_t code = ZTKeyboardEventParameter(event).GetKeyCode();
    const int64_t step = GetStep(GetSelf());
    if (code == kSliderKeyLeft || code == kSliderKeyDown) StepBy(-step);
    else if (code == kSliderKeyRight || code == kSliderKeyUp) StepBy(step);
    else return 0;
    return 1;
}

uint32_t ZTSliderBar::HandlePanGesture(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    // The window gives each pan frame its own point as the location (the second one is where the pan began).
    const SPoint p = ZTGestureEventParameter(event).GetLocation();
    if (kind == PanBeganEvent) {
        Notify(kNotifySliderTrackingBegan);
        TrackToPoint(p.x, p.y);
    } else if (kind == PanChangedEvent || kind == PanEndedEvent) {
        TrackToPoint(p.x, p.y);
        if (kind == PanEndedEvent) Notify(kNotifySliderTrackingEnded);
    } else {
        return 0;
    }
    Invalidate();
    return 1;
}

// ---- drawing ----

uint32_t ZTSliderBar::Draw(ZTEvent& event) {
    const ZTDrawEventParameter draw(event);
    const auto& context = draw.GetGraphicContext();
    if (!context) return 1;
    const SRect track = GetTrackRect();
    if (track.IsEmpty()) return 1;
    const bool enabled = IsEffectivelyEnabled();
    m_focused = (draw.GetDrawFlags() & 2) && enabled ? 1 : 0;
    m_baseColor = draw.GetColor(5);
    m_hoverColor = draw.GetColor(15);
    m_focusColor = draw.GetColor(16);
    DrawTrack(*context, track, enabled);
    if (!IsThumbShownOnHoverOnly(GetSelf()) || m_hovered) {
        const SRect thumb = GetThumbRect();
        if (enabled && !thumb.IsEmpty()) DrawThumb(*context, thumb);
    }
    return 1;
}

namespace {

struct SSliderColors {
    ZTRGBColor fill;
    ZTRGBColor frame;
};

SSliderColors SliderColors(const ZTRGBColor& base, const ZTRGBColor& focus, bool focused) {
    ZTShadeColors shades;
    ZTShadeColors::Make(shades, base, 1, 0);
    return SSliderColors{shades.dark, focused ? focus : shades.shadow};
}

} // namespace

void ZTSliderBar::DrawTrack(ZTGraphicContext& context, const SRect& r, bool enabled) {
    const SSliderColors c = SliderColors(m_hovered ? m_hoverColor : m_baseColor, m_focusColor, m_focused != 0);
    const ZTChannel opaque(uint8_t(255));
    if (enabled) context.FillRect(r.left, r.top, r.right, r.bottom, c.fill, opaque);
    context.FrameRect(r.left, r.top, r.right, r.bottom, 1, c.frame, opaque);
}

void ZTSliderBar::DrawThumb(ZTGraphicContext& context, const SRect& r) {
    const SSliderColors c = SliderColors(m_hovered ? m_hoverColor : m_baseColor, m_focusColor, m_focused != 0);
    const ZTChannel opaque(uint8_t(255));
    if (GetThumbStyle(GetSelf()) == kMarkerThumb) {
        SRect inner = r;
        inner.Deflate(1, 1);
        if (IsVertical(GetSelf())) {
            context.FillTriangleLeft(r.left, r.top, r.right, r.bottom, c.frame, opaque);
            context.FillTriangleLeft(inner.left, inner.top, inner.right, inner.bottom, c.fill, opaque);
        } else {
            context.FillTriangleUp(r.left, r.top, r.right, r.bottom, c.frame, opaque);
            context.FillTriangleUp(inner.left, inner.top, inner.right, inner.bottom, c.fill, opaque);
        }
        return;
    }
    context.FillRect(r.left, r.top, r.right, r.bottom, c.fill, opaque);
    context.FrameRect(r.left, r.top, r.right, r.bottom, 1, c.frame, opaque);
}

} // namespace Zantor
