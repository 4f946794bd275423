/*
 * Turns presses, wheel steps and pans into a value between 0 and range minus page, and draws the
 * bar from that value. The numbers live in the view's properties, and the part rectangles are
 * recomputed from them whenever they are needed, so hit testing and drawing always agree. Stepping
 * goes through ScrollBy and dragging through DragThumb; both store the new value before notifying.
 * The pressed part is the state that ties the handlers together: it decides whether a move drags,
 * a timer tick repeats or a wheel step is ignored. Every stored value, page or range passes the
 * clamp in SetPropertyValue.
 */
#include "framework/ui/controls/ZTScrollBar.h"

#include <algorithm>

#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTGestureEventParameter.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/app/ZTTimerEventParameter.h"
#include "framework/foundation/ZTClock.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/context/ZTShadeColors.h"
#include "framework/ui/controls/ZTControlSupport.h"
#include "framework/ui/view/ZTVault.h"
#include "framework/ui/view/ZTViewProperties.h"

namespace Zantor {

ZTIdentifier kPropertyScrollBarOrientation;
ZTIdentifier kPropertyScrollBarValue;
ZTIdentifier kPropertyScrollBarPageSize;
ZTIdentifier kPropertyScrollBarRange;
ZTIdentifier kPropertyScrollBarLineStep;
ZTIdentifier kPropertyScrollBarWheelReversed;

ZTIdentifier kScrollBarPartLineUp;
ZTIdentifier kScrollBarPartLineDown;
ZTIdentifier kScrollBarPartPageUp;
ZTIdentifier kScrollBarPartPageDown;
ZTIdentifier kScrollBarPartThumb;

ZTIdentifier kNotifyScrollBarValueChanged;
ZTIdentifier kNotifyScrollBarTrackingBegan;
ZTIdentifier kNotifyScrollBarTrackingEnded;
ZTIdentifier kNotifyScrollBarLineUp;
ZTIdentifier kNotifyScrollBarLineDown;
ZTIdentifier kNotifyScrollBarPageUp;
ZTIdentifier kNotifyScrollBarPageDown;

ZTIdentifier kTimerScrollBarRepeat;

namespace {

// One 100 ms timer serves both the initial delay and the repeat: it starts with the press, and
// HandleTimer discards ticks until 500 ms have passed.
constexpr int64_t kBarRepeatDelayMs = 500;
const ZTTimeSecond kBarRepeatInterval(int64_t{100});

int32_t BarInt(ZTView& view, uint32_t id) {
    // Starts at 0, so a property for which the vault writes nothing reads as 0.
    int64_t v = 0;
    view.GetVault().GetInt64Value(id, v);
    return int32_t(v);
}

// Along the axis from `from` to `to`; across, the whole bounds.
SRect BarSpan(bool horizontal, const SRect& b, int64_t from, int64_t to) {
    if (from >= to) return SRect{0, 0, 0, 0};
    return horizontal ? SRect{b.left + int32_t(from), b.top, b.left + int32_t(to), b.bottom}
                      : SRect{b.left, b.top + int32_t(from), b.right, b.top + int32_t(to)};
}

int64_t BarClamp(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

} // namespace

// Works in pixels along the axis, with orientation 1 horizontal and 2 vertical. Example: length
// 200, arrow 12, page 50, range 200 and value 75 give a track of 176, a thumb of 176 * 50 / 200 =
// 44 and an offset of 132 * 75 / 150 = 66. The thumb then spans 78 to 122, with page up from 12 to
// 78 and page down from 122 to 188.
SScrollBarGeometry SScrollBarGeometry::Compute(uint32_t orientation, const SRect& b, int32_t arrow, int64_t value,
                                               int64_t page, int64_t range) {
    SScrollBarGeometry g;
    g.arrow = arrow;
    // Any other orientation leaves the parts at their defaults, with only the arrow size set.
    if (orientation != 1 && orientation != 2) return g;
    const bool horizontal = orientation == 1;
    const int64_t L = horizontal ? b.right - b.left : b.bottom - b.top;
    const int64_t A = arrow, M = arrow;
    const int64_t T = std::max<int64_t>(L - 2 * A, 0);
    int64_t t = 0;
    // No thumb when the page covers the range or the track is no longer than the minimum thumb,
    // which equals the arrow size.
    if (!(page >= range || range <= 0 || T <= M)) {
        t = std::max(T * page / range, M);
        // Lengthens the thumb when there are more free pixels than positions, so that one pixel is
        // one unit. With track 176, page 90 and range 100 the thumb grows from 158 to 166, leaving
        // 10 pixels for 10 positions.
        if (T - t > range - page) t = T - (range - page);
    }
    int64_t o = 0;
    // Multiplies before dividing, in 64 bits, to keep the precision. When the free pixels are not
    // fewer than the positions, the value itself is the offset.
    if (!(page >= range || range < 1 || T < 1 || t < 1)) o = (T - t < range - page) ? (T - t) * value / (range - page) : value;
    g.track = int32_t(T);
    g.thumbLength = int32_t(t);
    g.thumbOffset = int32_t(o);
    g.lineUp = BarSpan(horizontal, b, 0, A);
    g.lineDown = BarSpan(horizontal, b, L - A, L);
    g.pageUp = BarSpan(horizontal, b, A, A + o);
    g.pageDown = BarSpan(horizontal, b, A + o + t, L - A);
    g.thumb = BarSpan(horizontal, b, A + o, A + o + t);
    return g;
}

// The inverse of the offset calculation in Compute: F is the free track in pixels and N the
// largest value. With F = 132, N = 150, press value 75 and distance 10, the thumb goes from 66 to
// 76 and the value becomes 76 * 150 / 132 = 86.
int64_t ScrollBarDragValue(int64_t pressValue, int64_t distance, int64_t F, int64_t N) {
    int64_t v;
    if (F >= N) {
        v = pressValue + distance;
    } else {
        const int64_t p = pressValue * F / N + distance;
        // Limiting the position to F makes a drag past the end give exactly N. F must not be 0
        // here; DragThumb ensures that by requiring a thumb, which Compute makes shorter than the
        // track.
        v = p < 0 ? 0 : std::min(p, F) * N / F;
    }
    return BarClamp(v, 0, N);
}

ZTScrollBar::ZTScrollBar() {
    SetMouseAcceptance(7);
    SetFocusAcceptance(0);
    SetGestureAcceptance(3);
}

ZTScrollBar::~ZTScrollBar() = default;

std::shared_ptr<ZTScrollBar> ZTScrollBar::Create() { return CreateControl<ZTScrollBar>(); }

void ZTScrollBar::GetClassName(ZTString& out) const { out.Assign(GetClassName()); }

void ZTScrollBar::LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) {
    LoadControlBase(*this, record, package, GetClassName());
}

void ZTScrollBar::OnCreated() {
    const auto self = GetSelf();
    // A missing step would read as 0, and arrows and wheel would then scroll by nothing.
    SetLineStep(self, 1);
    SetWheelReversed(self, false);
}

// ---- accessors ----

void ZTScrollBar::SetOrientation(const std::shared_ptr<ZTView>& view, uint32_t orientation) {
    SetViewInt64(view, kPropertyScrollBarOrientation, int64_t(orientation));
}
// A null view or a missing property answers 0, for which Compute lays out no parts.
uint32_t ZTScrollBar::GetOrientation(const std::shared_ptr<ZTView>& view) {
    return view ? uint32_t(BarInt(*view, kPropertyScrollBarOrientation)) : 0;
}
void ZTScrollBar::SetValue(const std::shared_ptr<ZTView>& view, int32_t value) {
    SetViewInt64(view, kPropertyScrollBarValue, value);
}
int32_t ZTScrollBar::GetValue(const std::shared_ptr<ZTView>& view) {
    return view ? BarInt(*view, kPropertyScrollBarValue) : 0;
}
void ZTScrollBar::SetPageSize(const std::shared_ptr<ZTView>& view, int32_t page) {
    SetViewInt64(view, kPropertyScrollBarPageSize, page);
}
int32_t ZTScrollBar::GetPageSize(const std::shared_ptr<ZTView>& view) {
    return view ? BarInt(*view, kPropertyScrollBarPageSize) : 0;
}
void ZTScrollBar::SetRange(const std::shared_ptr<ZTView>& view, int32_t range) {
    SetViewInt64(view, kPropertyScrollBarRange, range);
}
int32_t ZTScrollBar::GetRange(const std::shared_ptr<ZTView>& view) {
    return view ? BarInt(*view, kPropertyScrollBarRange) : 0;
}
void ZTScrollBar::SetLineStep(const std::shared_ptr<ZTView>& view, int32_t step) {
    SetViewInt64(view, kPropertyScrollBarLineStep, step);
}
int32_t ZTScrollBar::GetLineStep(const std::shared_ptr<ZTView>& view) {
    return view ? BarInt(*view, kPropertyScrollBarLineStep) : 0;
}
void ZTScrollBar::SetWheelReversed(const std::shared_ptr<ZTView>& view, bool reversed) {
    if (!view) return;
    ZTVault& vault = view->GetVault();
    // The pointer form of any_cast gives null for an absent or differently typed entry, so the
    // first call stores even false, while an unchanged flag causes no redraw.
    const bool* stored = std::any_cast<bool>(&vault.Get(kPropertyScrollBarWheelReversed));
    if (stored && *stored == reversed) return;
    vault.SetTyped(kPropertyScrollBarWheelReversed, reversed);
    view->Invalidate();
}
bool ZTScrollBar::GetWheelReversed(const std::shared_ptr<ZTView>& view) {
    bool reversed = false;
    if (view) view->GetVault().GetTyped(kPropertyScrollBarWheelReversed, reversed);
    return reversed;
}

// Keeps the value within 0 and range minus page after any of the three changes: range 200, page 50
// and value 170 end at 150. Range and page therefore have to be set before the value; a value of
// 30 set while the range is still 0 becomes 0.
void ZTScrollBar::SetPropertyValue(uint32_t id, std::any& value) {
    ZTView::SetPropertyValue(id, value);
    if (id != kPropertyScrollBarValue && id != kPropertyScrollBarPageSize && id != kPropertyScrollBarRange) return;
    int64_t n = int64_t(BarInt(*this, kPropertyScrollBarRange)) - BarInt(*this, kPropertyScrollBarPageSize);
    // A page as large as the range or larger leaves 0 as the only valid value.
    if (n < 1) n = 0;
    const int64_t v = BarInt(*this, kPropertyScrollBarValue);
    if (v >= 0 && v <= n) return;
    // Through the store again, so the hook sees the corrected value too.
    GetVault().SetInt64Value(kPropertyScrollBarValue, v < 0 ? 0 : n);
    Invalidate();
}

// ---- geometry and hit testing ----

SScrollBarGeometry ZTScrollBar::GetGeometry() {
    const uint32_t orientation = uint32_t(BarInt(*this, kPropertyScrollBarOrientation));
    const int32_t arrow = orientation == 1 ? ScaleX(12) : orientation == 2 ? ScaleY(12) : 12;
    return SScrollBarGeometry::Compute(orientation, GetBounds(), arrow, BarInt(*this, kPropertyScrollBarValue),
                                       BarInt(*this, kPropertyScrollBarPageSize),
                                       BarInt(*this, kPropertyScrollBarRange));
}

namespace {
} // namespace

uint32_t ZTScrollBar::PartAt(const SPoint& point) {
    const SScrollBarGeometry g = GetGeometry();
    const std::pair<const SRect*, uint32_t> parts[] = {{&g.lineUp, kScrollBarPartLineUp},
                                                        {&g.lineDown, kScrollBarPartLineDown},
                                                        {&g.pageUp, kScrollBarPartPageUp},
                                                        {&g.pageDown, kScrollBarPartPageDown},
                                                        {&g.thumb, kScrollBarPartThumb}};
    for (const auto& [rect, part] : parts)
        if (rect->ContainsPoint(point)) return part;
    // 0 stands for no part, so the part identifiers must be nonzero.
    return 0;
}

// A point inside the view but on no part counts as a miss. The code returned is the part's
// identifier, which the input handlers cast back.
bool ZTScrollBar::HitTest(int32_t& code, const SPoint& point) {
    if (!ZTView::HitTest(code, point)) return false;
    code = int32_t(PartAt(point));
    return code != 0;
}

int32_t ZTScrollBar::AlongAxis(const SPoint& p) const {
    // The const_cast is needed because BarInt takes a non-const view; the property is only read.
    return BarInt(const_cast<ZTScrollBar&>(*this), kPropertyScrollBarOrientation) == 1 ? p.x : p.y;
}

// ---- scrolling ----

void ZTScrollBar::ScrollBy(int64_t amount) {
    const int64_t page = BarInt(*this, kPropertyScrollBarPageSize);
    const int64_t range = BarInt(*this, kPropertyScrollBarRange);
    if (page >= range || range <= 0) return;
    const int64_t value = BarInt(*this, kPropertyScrollBarValue);
    // The sum is taken in 64 bits, so a large step cannot overflow before it is clamped.
    const int64_t next = BarClamp(value + amount, 0, range - page);
    // Stepping against either end changes nothing and sends no notification.
    if (next == value) return;
    SetValue(GetSelf(), int32_t(next));
    Notify(kNotifyScrollBarValueChanged);
}

void ZTScrollBar::PerformPressedStep() {
    // Copied because a notification handler may change the press while the step runs.
    const uint32_t part = m_pressedPart;
    const int64_t step = BarInt(*this, kPropertyScrollBarLineStep);
    const int64_t page = BarInt(*this, kPropertyScrollBarPageSize);
    if (part == kScrollBarPartLineUp) {
        // A nonzero answer means the handler did the step itself, and the built-in scrolling is
        // skipped.
        if (!Notify(kNotifyScrollBarLineUp)) ScrollBy(-step);
    } else if (part == kScrollBarPartLineDown) {
        if (!Notify(kNotifyScrollBarLineDown)) ScrollBy(step);
    } else if (part == kScrollBarPartPageUp) {
        if (!Notify(kNotifyScrollBarPageUp)) ScrollBy(-page);
    } else if (part == kScrollBarPartPageDown) {
        if (!Notify(kNotifyScrollBarPageDown)) ScrollBy(page);
    }
    // Arrows stay put, but a page step moves the thumb and may bring it under a still pointer.
    // With the track of 176 above and the pointer at 110, going from value 50 to 100 moves the
    // thumb from 56..100 to 100..144; the pointer is now on the thumb, so a running repeat stops
    // instead of paging past it.
    if (part != kScrollBarPartPageUp && part != kScrollBarPartPageDown) return;
    const uint32_t hit = PartAt(m_lastPointer);
    if (hit) {
        if (hit != m_hoverPart) {
            m_hoverPart = hit;
            Invalidate();
        }
        if (m_hoverPart != m_pressedPart) StopRepeat();
    } else {
        m_hoverPart = 0;
        StopRepeat();
        Invalidate();
    }
}

void ZTScrollBar::DragThumb(int32_t distance) {
    const SScrollBarGeometry g = GetGeometry();
    const int64_t page = BarInt(*this, kPropertyScrollBarPageSize);
    const int64_t range = BarInt(*this, kPropertyScrollBarRange);
    if (page >= range || range <= 0 || g.track <= 0 || g.thumbLength <= 0) return;
    // Always computed from the value at the press and the whole distance since then, so rounding
    // does not add up over many small moves.
    const int64_t next = ScrollBarDragValue(m_pressValue, distance, int64_t(g.track) - g.thumbLength, range - page);
    if (next == BarInt(*this, kPropertyScrollBarValue)) return;
    SetValue(GetSelf(), int32_t(next));
    Notify(kNotifyScrollBarValueChanged);
}

void ZTScrollBar::StartRepeat() {
    SetTimer(kTimerScrollBarRepeat, kBarRepeatInterval);
    m_repeatRunning = 1;
}

void ZTScrollBar::StopRepeat() {
    if (!m_repeatRunning) return;
    KillTimer(kTimerScrollBarRepeat);
    m_repeatRunning = 0;
}

// ---- input ----

uint32_t ZTScrollBar::HandleMouseMove(ZTEvent& event) {
    const ZTMouseEventParameter mouse(event);
    const SPoint p = mouse.GetPoint();
    m_lastPointer = p;
    // Comes before the hit test, so a drag goes on when the pointer leaves the thumb or the bar.
    if (m_pressedPart == kScrollBarPartThumb) {
        DragThumb(AlongAxis(p) - AlongAxis(m_pressPoint));
        return 1;
    }
    const uint32_t kind = event.GetKind();
    int32_t code = 0;
    const uint32_t hit = (kind != MouseExitedEvent && HitTest(code, p)) ? uint32_t(code) : 0;
    if (hit) {
        if (hit != m_hoverPart) {
            m_hoverPart = hit;
            Invalidate();
        }
        // The pointer is back on the held part after the repeat had stopped. A press time of 1000
        // is moved back to 500, so a tick at 1100 already counts 600 ms and steps.
        if (m_hoverPart == m_pressedPart && !m_repeatRunning) {
            StartRepeat();
            // Resumes at the next tick, without a second initial delay.
            m_pressTime.SetMilliseconds(m_pressTime.GetMilliseconds() - kBarRepeatDelayMs);
        }
    } else if (m_hoverPart) {
        m_hoverPart = 0;
        StopRepeat();
        Invalidate();
    }
    return 1;
}

uint32_t ZTScrollBar::HandleLeftButton(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    const ZTMouseEventParameter mouse(event);
    // The second press of a quick pair arrives as a double click and has to count as a press too.
    // A press is refused while another, such as a pan, is in progress.
    if ((kind == LeftButtonDownEvent || kind == LeftButtonDoubleClickEvent) && !m_pressedPart) {
        int32_t code = 0;
        if (!HitTest(code, mouse.GetPoint())) return 1;
        m_pressedPart = uint32_t(code);
        m_pressValue = BarInt(*this, kPropertyScrollBarValue);
        m_pressPoint = mouse.GetPoint();
        m_lastPointer = m_pressPoint;
        Invalidate();
        SetMouseCapture();
        SetFocus();
        Notify(kNotifyScrollBarTrackingBegan);
        // The pressed part is tested again because the calls above, the notification among them,
        // may have ended the press. The thumb takes no step of its own.
        if (m_pressedPart != kScrollBarPartThumb && m_pressedPart) {
            PerformPressedStep();
            StartRepeat();
            // The first step has already run, so the delay counts from here to the second one.
            m_pressTime = ZTTimeSecond(GetMonotonicMilliseconds());
        }
    } else if (kind == LeftButtonUpEvent && m_pressedPart) {
        // Cleared before the capture is released, so a capture loss raised by the release finds no
        // press to cancel.
        m_pressedPart = 0;
        Invalidate();
        ReleaseMouseCapture();
        Notify(kNotifyScrollBarTrackingEnded);
        StopRepeat();
    }
    return 1;
}

uint32_t ZTScrollBar::HandleTimer(ZTEvent& event) {
    const ZTTimerEventParameter timer(event);
    if (timer.GetTarget() != uintptr_t(uint32_t(kTimerScrollBarRepeat)) || !m_pressedPart) return 1;
    // With ticks every 100 ms, those at about 100 to 400 ms pass without a step.
    if (GetMonotonicMilliseconds() - m_pressTime.GetMilliseconds() >= kBarRepeatDelayMs) PerformPressedStep();
    return 1;
}

uint32_t ZTScrollBar::HandleMouseWheel(ZTEvent& event) {
    // A drag computes from the value at the press, so a wheel step taken meanwhile would be
    // overwritten by the next move.
    if (m_pressedPart) return 1;
    const ZTMouseEventParameter mouse(event);
    const int64_t amount = int64_t(mouse.GetWheelSteps()) * BarInt(*this, kPropertyScrollBarLineStep);
    // Positive steps lower the value unless reversed: 2 steps with a line step of 3 scroll by -6.
    ScrollBy(GetWheelReversed(GetSelf()) ? amount : -amount);
    m_lastPointer = mouse.GetPoint();
    int32_t code = 0;
    // The thumb may have moved under a pointer that did not, so the hover part is looked up again
    // without waiting for a mouse move.
    if (HitTest(code, m_lastPointer) && uint32_t(code) != m_hoverPart) {
        m_hoverPart = uint32_t(code);
        Invalidate();
    }
    return 1;
}

uint32_t ZTScrollBar::HandleCaptureLost(ZTEvent&) {
    // The value reached so far stays; the one from the press is not restored.
    if (m_pressedPart) {
        m_pressedPart = 0;
        StopRepeat();
        Invalidate();
    }
    return 1;
}

uint32_t ZTScrollBar::HandlePanGesture(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    const ZTGestureEventParameter gesture(event);
    const SPoint at = gesture.GetLocation();
    if (kind == PanBeganEvent) {
        if (m_pressedPart) return 1;
        int32_t code = 0;
        if (!HitTest(code, at)) return 1;
        const uint32_t part = uint32_t(code);
        if (part == kScrollBarPartThumb) {
            m_pressPoint = at;
        } else if (part == kScrollBarPartPageUp || part == kScrollBarPartPageDown) {
            // As if the thumb had been grabbed at its centre.
            m_pressPoint = GetGeometry().thumb.Center();
        } else {
            return 1;
        }
        // Recorded as a thumb press whichever part was touched, so the drag, wheel and button
        // handlers treat the pan like a mouse drag.
        m_pressedPart = kScrollBarPartThumb;
        m_pressValue = BarInt(*this, kPropertyScrollBarValue);
        Invalidate();
        Notify(kNotifyScrollBarTrackingBegan);
    } else if (kind == PanChangedEvent) {
        if (m_pressedPart != kScrollBarPartThumb) return 1;
        m_lastPointer = at;
        DragThumb(AlongAxis(at) - AlongAxis(m_pressPoint));
    } else if (kind == PanEndedEvent) {
        m_pressedPart = 0;
        Invalidate();
        Notify(kNotifyScrollBarTrackingEnded);
    }
    return 1;
}

// ---- drawing ----

void ZTScrollBar::DrawPart(ZTGraphicContext& context, uint32_t part, const SRect& rect, bool pushed,
                           bool highlighted, bool lit, const ZTRGBColor& face, const ZTRGBColor& arrow) {
    // Relies on m_active and m_glow, which Draw sets before it draws any part.
    if (rect.IsEmpty()) return;
    const ZTChannel opaque(uint8_t(255));
    const bool horizontal = BarInt(*this, kPropertyScrollBarOrientation) == 1;
    context.DrawButtonFace(rect.left, rect.top, rect.right, rect.bottom, 0, pushed ? 1 : 0, lit ? 1 : 0,
                           horizontal ? 1 : 0, face, opaque);
    if (highlighted) context.DrawInnerShadow(rect.left, rect.top, rect.right, rect.bottom, m_glow, opaque);
    SRect r = rect;
    r.Deflate(ScaleX(3), ScaleY(3));
    if (part == kScrollBarPartLineUp || part == kScrollBarPartLineDown) {
        const bool up = part == kScrollBarPartLineUp;
        if (horizontal) {
            if (up) context.FillTriangleLeft(r.left, r.top, r.right, r.bottom, arrow, opaque);
            else context.FillTriangleRight(r.left, r.top, r.right, r.bottom, arrow, opaque);
        } else {
            if (up) context.FillTriangleUp(r.left, r.top, r.right, r.bottom, arrow, opaque);
            else context.FillTriangleDown(r.left, r.top, r.right, r.bottom, arrow, opaque);
        }
        return;
    }
    const int32_t length = horizontal ? r.right - r.left : r.bottom - r.top;
    // The grip is three 2-pixel bars at offsets 0, 3 and 6, 8 pixels in all; a shorter thumb gets
    // none. An inner length of 38 puts the first bar 15 pixels in.
    if (length < 8) return;
    ZTShadeColors shades;
    ZTShadeColors::Make(shades, face, 1, 0);
    const int32_t start = (horizontal ? r.left : r.top) + (length - 8) / 2;
    for (int32_t offset : {0, 3, 6}) {
        const SRect grip = horizontal ? SRect{start + offset, r.top, start + offset + 2, r.bottom}
                                      : SRect{r.left, start + offset, r.right, start + offset + 2};
        if (m_active) context.DrawBevel(grip.left, grip.top, grip.right, grip.bottom, 1, 0, shades.shadow, opaque);
        else context.FillRect(grip.left, grip.top, grip.right, grip.bottom, shades.shadow, opaque);
    }
}

uint32_t ZTScrollBar::Draw(ZTEvent& event) {
    const ZTDrawEventParameter parameter(event);
    const std::shared_ptr<ZTGraphicContext> context = parameter.GetGraphicContext();
    if (!context) return 1;
    const ZTChannel opaque(uint8_t(255));
    const ZTRGBColor face = parameter.GetColor(5);
    const ZTRGBColor arrow = parameter.GetColor(17);
    m_glow = parameter.GetColor(15);
    ZTShadeColors shades;
    ZTShadeColors::Make(shades, face, 1, 0);
    const ZTRGBColor& trackColor = shades.dark;
    m_active = (parameter.GetDrawFlags() & 1) != 0;
    const bool enabled = IsEffectivelyEnabled();
    const bool scrollable = BarInt(*this, kPropertyScrollBarPageSize) < BarInt(*this, kPropertyScrollBarRange);
    const SScrollBarGeometry g = GetGeometry();
    const SRect b = GetBounds();
    const bool lit = enabled && m_active;
    // Takes the rectangle by value because the bevel shrinks it by 2 on each side before the fill.
    auto fillHalf = [&](SRect half, const ZTRGBColor& color) {
        if (m_active) {
            context->DrawBevel(half.left, half.top, half.right, half.bottom, 2, 0, color, opaque);
            half.Deflate(2, 2);
        }
        context->FillRect(half.left, half.top, half.right, half.bottom, color, opaque);
    };
    // The track is filled in two halves meeting at the thumb's centre, so that the side being
    // paged can be darker; the thumb, drawn later, covers the seam.
    if (enabled && scrollable && (m_pressedPart || m_hoverPart)) {
        const bool horizontal = BarInt(*this, kPropertyScrollBarOrientation) == 1;
        const SPoint c = g.thumb.Center();
        SRect first = b, second = b;
        if (horizontal) first.right = second.left = c.x;
        else first.bottom = second.top = c.y;
        // The pushed look needs the pointer on the held part, so it goes away while the pointer is
        // elsewhere and returns with it.
        const bool held = m_pressedPart == m_hoverPart;
        fillHalf(first, held && m_pressedPart == kScrollBarPartPageUp ? shades.shadow : trackColor);
        fillHalf(second, held && m_pressedPart == kScrollBarPartPageDown ? shades.shadow : trackColor);
        // The pressed part takes precedence over the hovered one, so a drag keeps the thumb
        // highlighted even when the pointer crosses an arrow.
        const uint32_t lightPart = m_pressedPart ? m_pressedPart : m_hoverPart;
        for (const auto& [part, rect] : {std::pair<uint32_t, SRect>{kScrollBarPartLineUp, g.lineUp},
                                         {kScrollBarPartLineDown, g.lineDown},
                                         {kScrollBarPartThumb, g.thumb}}) {
            const bool pushed = part != kScrollBarPartThumb && part == m_pressedPart && part == m_hoverPart;
            DrawPart(*context, part, rect, pushed, part == lightPart, lit, face, arrow);
        }
    } else {
        fillHalf(b, trackColor);
        // A disabled bar, or one whose page covers the range, shows only the empty track.
        if (enabled && scrollable) {
            DrawPart(*context, kScrollBarPartLineUp, g.lineUp, false, false, lit, face, arrow);
            DrawPart(*context, kScrollBarPartLineDown, g.lineDown, false, false, lit, face, arrow);
            DrawPart(*context, kScrollBarPartThumb, g.thumb, false, false, lit, face, arrow);
        }
    }
    return ZTView::Draw(event);
}

} // namespace Zantor
