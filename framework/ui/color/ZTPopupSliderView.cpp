#include "framework/ui/color/ZTPopupSliderView.h"

#include <algorithm>
#include <limits>

#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTGestureEventParameter.h"
#include "framework/app/ZTKeyboardEventParameter.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/app/ZTTimerEventParameter.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/ui/controls/ZTControlSupport.h"
#include "framework/ui/controls/ZTPopupSliderButton.h"
#include "framework/ui/text/ZTTextInput.h"
#include "framework/ui/window/ZTWindow.h"
#include "framework/ui/view/ZTUpdateClip.h"

namespace Zantor {

ZTIdentifier ZTPopupSliderView::ValueChangingId;
ZTIdentifier ZTPopupSliderView::ValueChangedId;
ZTIdentifier ZTPopupSliderView::ValueKey;
ZTIdentifier ZTPopupSliderView::RepeatTimerId;

namespace {

constexpr int32_t kPopupKeyPageUp = 117;
constexpr int32_t kPopupKeyPageDown = 118;
constexpr int32_t kPopupKeyUp = 121;
constexpr int32_t kPopupKeyDown = 122;
constexpr int64_t kPopupRepeatDelayMs = 500;
constexpr int64_t kPopupRepeatMs = 100;

// The lengths of the popup, in interface pixels before scaling.
struct SPopupSliderGeometry {
    int32_t x0 = ScaleX(6);
    int32_t y0 = ScaleY(6);
    int32_t trackWidth = ScaleX(4);
    int32_t trackHeight = ScaleY(64);
    int32_t thumbWidth = ScaleX(12);
    int32_t thumbHeight = ScaleY(6);
    int32_t reach = ScaleX(8);
};

int32_t PopupClamp(int64_t v, int32_t minimum, int32_t maximum) {
    // The maximum is tested first, so an inverted range gives the minimum.
    if (v > maximum) v = maximum;
    if (v < minimum) v = minimum;
    return int32_t(v);
}

int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

bool Inside(const SRect& r, int32_t x, int32_t y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

} // namespace

ZTPopupSliderView::ZTPopupSliderView() {
    SetMouseAcceptance(GetMouseAcceptance() | 4);
    SetFocusAcceptance(48);
    SetGestureAcceptance(3);
}

ZTPopupSliderView::~ZTPopupSliderView() = default;

std::shared_ptr<ZTPopupSliderView> ZTPopupSliderView::Create() { return CreateControl<ZTPopupSliderView>(); }

void ZTPopupSliderView::GetClassName(ZTString& out) const { out.Assign(GetClassName()); }

void ZTPopupSliderView::SetMode(int32_t mode) {
    m_mode = mode;
    if (mode == 0) {
        const int32_t left = ScaleX(18), width = ScaleX(16), height = ScaleY(16);
        const int32_t tops[4] = {ScaleY(4), ScaleY(21), ScaleY(38), ScaleY(55)};
        for (size_t i = 0; i < 4; ++i) m_buttonRects[i] = SRect{left, tops[i], left + width, tops[i] + height};
    } else if (mode == 1) {
        SetMouseCapture();
        m_captured = 1;
        m_pressedPart = kPartThumb;
    }
}

void ZTPopupSliderView::SetValue(int32_t value) { m_value = PopupClamp(value, m_minimum, m_maximum); }

int32_t ZTPopupSliderView::ThumbPosition(int32_t value) const {
    const int64_t span = int64_t(m_maximum) - m_minimum;
    if (span == 0) return 0;
    return int32_t((int64_t(value) - m_minimum) * SPopupSliderGeometry().trackHeight / span);
}

SRect ZTPopupSliderView::GetThumbRect() const {
    const SPopupSliderGeometry g;
    const int32_t left = g.x0 + g.trackWidth / 2 - g.thumbWidth / 2;
    const int32_t top = g.y0 + g.trackHeight - ThumbPosition(m_value) - g.thumbHeight / 2;
    return SRect{left, top, left + g.thumbWidth, top + g.thumbHeight};
}

int32_t ZTPopupSliderView::HitTestPart(int32_t x, int32_t y) const {
    if (m_mode == 0)
        for (int32_t part = 0; part < 4; ++part)
            if (Inside(m_buttonRects[size_t(part)], x, y)) return part;
    if (Inside(GetThumbRect(), x, y)) return kPartThumb;
    const SPopupSliderGeometry g;
    const SRect area{g.x0 - g.reach, g.y0, g.x0 + g.trackWidth + g.reach, g.y0 + g.trackHeight};
    return Inside(area, x, y) ? kPartTrack : kPartNone;
}

bool ZTPopupSliderView::SetValueFromY(int32_t y, bool redraw) {
    const SPopupSliderGeometry g;
    const int64_t v = m_minimum + (int64_t(m_maximum) - m_minimum) * (int64_t(g.y0) + g.trackHeight - y) / g.trackHeight;
    const int32_t clamped = PopupClamp(v, m_minimum, m_maximum);
    if (clamped == m_value) return false;
    m_value = clamped;
    if (redraw) Invalidate();
    return true;
}

bool ZTPopupSliderView::Step(int32_t part, bool redraw) {
    const int64_t s = (part == kPartLargeUp || part == kPartLargeDown) ? m_largeStep : m_smallStep;
    // A step of 0 has no multiples to move to.
    if (part < kPartLargeUp || part > kPartLargeDown || s == 0) return false;
    int64_t v;
    if (part == kPartLargeUp || part == kPartSmallUp) {
        v = m_value + s;
        if (v % s != 0) v = FloorDiv(v, s) * s;
    } else {
        v = m_value % s == 0 ? m_value - s : FloorDiv(m_value, s) * s;
    }
    if (v == m_value) return false;
    m_value = PopupClamp(v, m_minimum, m_maximum);
    if (redraw) Invalidate();
    return true;
}

void ZTPopupSliderView::NotifyValue(uint32_t senderId) {
    ZTEvent event;
    event.GetParameters().SetInt64Value(ValueKey, m_value);
    NotifyWith(senderId, event);
}

bool ZTPopupSliderView::StepAndReport(int32_t part) {
    if (!Step(part, true)) return false;
    NotifyValue(ValueChangingId);
    return true;
}

// ---- input ----

uint32_t ZTPopupSliderView::HandleMouseMove(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (kind == MouseExitedEvent) {
        m_hotPart = kPartNone;
        Invalidate();
        return 1;
    }
    if (kind != MouseMovedEvent) return 0;
    const SPoint p = ZTMouseEventParameter(event).GetPoint();
    const int32_t hot = HitTestPart(p.x, p.y);
    const bool hotChanged = hot != m_hotPart;
    m_hotPart = hot;
    const bool dragging = m_captured && m_pressedPart == kPartThumb;
    if (dragging && SetValueFromY(p.y, false)) NotifyValue(ValueChangingId);
    if (dragging || hotChanged) Invalidate();
    return 1;
}

uint32_t ZTPopupSliderView::HandleLeftButton(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    const SPoint p = ZTMouseEventParameter(event).GetPoint();
    if (kind == LeftButtonDownEvent || kind == LeftButtonDoubleClickEvent) {
        const int32_t part = HitTestPart(p.x, p.y);
        m_hotPart = part;
        m_pressedLook = 1;
        if (part != kPartNone) {
            m_pressedPart = part;
            bool changed = false;
            if (part == kPartTrack) {
                changed = SetValueFromY(p.y, false);
                m_pressedPart = kPartThumb;
            } else if (part != kPartThumb) {
                changed = Step(part, false);
                SetTimer(RepeatTimerId, ZTTimeSecond(kPopupRepeatDelayMs));
            }
            if (changed) NotifyValue(ValueChangingId);
            SetMouseCapture();
            m_captured = 1;
        }
        Invalidate();
        return 1;
    }
    if (kind != LeftButtonUpEvent) return 0;
    if (m_pressedPart != kPartNone) NotifyValue(ValueChangedId);
    KillTimer(RepeatTimerId);
    if (m_captured) {
        ReleaseMouseCapture();
        m_captured = 0;
    }
    m_pressedPart = kPartNone;
    const bool looked = m_pressedLook != 0;
    m_pressedLook = 0;
    if (m_mode == 1) SendSimpleCommand(OkCommand);
    if (looked) Invalidate();
    return 1;
}

uint32_t ZTPopupSliderView::HandleTimer(ZTEvent& event) {
    if (ZTTimerEventParameter(event).GetTarget() != uintptr_t(uint32_t(RepeatTimerId))) return 0;
    if (Step(m_pressedPart, true)) NotifyValue(ValueChangingId);
    KillTimer(RepeatTimerId);
    SetTimer(RepeatTimerId, ZTTimeSecond(kPopupRepeatMs));
    return 1;
}

uint32_t ZTPopupSliderView::HandleMouseWheel(ZTEvent& event) {
    const ZTMouseEventParameter mouse(event);
    const int32_t d = mouse.GetWheelSteps();
    if (d == 0) return 1;
    const bool large = (mouse.GetModifiers() & ZTTextInput::kShift) != 0;
    const int32_t part = d > 0 ? (large ? kPartLargeUp : kPartSmallUp) : (large ? kPartLargeDown : kPartSmallDown);
    if (Step(part, true)) {
        NotifyValue(ValueChangingId);
        NotifyValue(ValueChangedId);
    }
    return 1;
}

uint32_t ZTPopupSliderView::HandleKeyInput(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (kind == KeyDownEvent) {
        const int32_t code = ZTKeyboardEventParameter(event).GetKeyCode();
        int32_t part = kPartNone;
        if (code == kPopupKeyUp) part = kPartSmallUp;
        else if (code == kPopupKeyDown) part = kPartSmallDown;
        else if (code == kPopupKeyPageUp) part = kPartLargeUp;
        else if (code == kPopupKeyPageDown) part = kPartLargeDown;
        if (part == kPartNone) return 0;
        m_hotPart = part;
        m_pressedLook = 1;
        StepAndReport(part);
        Invalidate();
        return 1;
    }
    if (kind == KeyUpEvent && m_pressedLook) {
        NotifyValue(ValueChangedId);
        m_pressedLook = 0;
        m_hotPart = kPartNone;
        Invalidate();
        return 1;
    }
    return 0;
}

uint32_t ZTPopupSliderView::HandlePanGesture(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    const SPoint p = ZTGestureEventParameter(event).GetLocation();
    if (kind == PanBeganEvent) {
        const int32_t part = HitTestPart(p.x, p.y);
        if (part == kPartTrack) {
            m_pressedPart = kPartThumb;
            if (SetValueFromY(p.y, true)) NotifyValue(ValueChangingId);
        } else if (part == kPartThumb) {
            m_pressedPart = kPartThumb;
        }
    } else if (kind == PanChangedEvent) {
        if (m_pressedPart == kPartThumb && SetValueFromY(p.y, true)) NotifyValue(ValueChangingId);
    } else if (kind == PanEndedEvent) {
        if (m_pressedPart == kPartThumb) {
            NotifyValue(ValueChangedId);
            Invalidate();
        }
        m_pressedPart = kPartNone;
    } else {
        return 0;
    }
    return 1;
}

// ---- drawing ----

uint32_t ZTPopupSliderView::Draw(ZTEvent& event) {
    const ZTDrawEventParameter draw(event);
    const auto& context = draw.GetGraphicContext();
    if (!context) return 1;
    const ZTRGBColor& face = draw.GetColor(5);
    const ZTRGBColor& line = draw.GetColor(9);
    const ZTRGBColor& glyph = draw.GetColor(17);
    const ZTChannel opaque(uint8_t(255));
    // Laid out over the bounds, so that a repaint of a part draws that part of the whole.
    const ZTUpdateClip clip(*context, draw.GetUpdateRect());
    const SRect r = GetBounds();
    context->FillRect(r.left, r.top, r.right, r.bottom, face, opaque);
    context->FrameRect(r.left, r.top, r.right, r.bottom, 1, line, opaque);
    const SPopupSliderGeometry g;
    context->FillRect(g.x0, g.y0, g.x0 + g.trackWidth, g.y0 + g.trackHeight, line, opaque);
    const SRect thumb = GetThumbRect();
    context->FillRect(thumb.left, thumb.top, thumb.right, thumb.bottom, face, opaque);
    context->FrameRect(thumb.left, thumb.top, thumb.right, thumb.bottom, 1, line, opaque);
    if (m_mode != 0) return 1;
    for (int32_t part = 0; part < 4; ++part) {
        const SRect& b = m_buttonRects[size_t(part)];
        if (part == m_hotPart) context->DrawButtonFace(b.left, b.top, b.right, b.bottom, 0, m_pressedLook, 1, 1, face, opaque);
        DrawStepButton(*context, part, glyph);
    }
    const SRect& first = m_buttonRects[0];
    const SRect& last = m_buttonRects[3];
    context->FrameRect(first.left - 1, first.top - 1, last.right + 1, last.bottom + 1, 1, line, opaque);
    return 1;
}

void ZTPopupSliderView::DrawStepButton(ZTGraphicContext& context, int32_t part, const ZTRGBColor& color) {
    const SRect& b = m_buttonRects[size_t(part)];
    const bool twin = part == kPartLargeUp || part == kPartLargeDown;
    const bool up = part == kPartLargeUp || part == kPartSmallUp;
    const int32_t w = ScaleX(8), h = ScaleY(4);
    const int32_t left = b.left + ScaleX(9) / 2;
    const ZTChannel opaque(uint8_t(255));
    for (int32_t n = 0; n < (twin ? 2 : 1); ++n) {
        const int32_t top = b.top + ScaleY(twin ? 7 : 12) / 2 + n * ScaleY(5);
        if (up) context.FillTriangleUp(left, top, left + w, top + h, color, opaque);
        else context.FillTriangleDown(left, top, left + w, top + h, color, opaque);
    }
}

// ---- the window ----

std::shared_ptr<ZTWindow> CreatePopupSliderWindow(int32_t x, int32_t y, int32_t mode, int32_t maximum, int32_t minimum,
                                                  int32_t value, int32_t smallStep, int32_t largeStep,
                                                  const std::shared_ptr<ZTView>& ownerView, const ZTEventSlot& handler) {
    auto window = ZTWindow::Create(SWindowDescription{6, 256, kWindowKindPopup, 2});
    auto view = ZTPopupSliderView::Create();
    window->AddSubview(view);
    view->SetMode(mode);
    view->SetIdentifier(1);
    view->SetFrame(window->GetClientRect());
    view->SetEnabled(true);
    view->SetResizeFlags(15);
    view->SetMaximum(maximum);
    view->SetMinimum(minimum);
    view->SetValue(value);
    view->SetSmallStep(smallStep);
    view->SetLargeStep(largeStep);
    view->SetVisible(true);
    view->SetFocus();
    view->GetEventSender().ConnectKind(handler, ControlNotificationEvent);
    view->GetEventSender().ConnectKind(handler, kEventValuePopup);
    const SPopupSliderGeometry g;
    const int32_t left = x - ScaleX(18) / 2;
    const int32_t top = int32_t(int64_t(y) - (int64_t(g.y0) + g.trackHeight - view->ThumbPosition(view->GetValue())));
    const int32_t width = ScaleX(mode == 0 ? 38 : 18);
    window->SetFrame(SRect{left, top, left + width, top + ScaleY(76)});
    window->KeepOnMonitor();
    window->NotifyOwnerView(ownerView);
    return window;
}

bool RunModalWindow(const std::shared_ptr<ZTWindow>& window) {
    window->Show(true);
    const intptr_t result = window->RunModal();
    window->Close();
    return result != intptr_t(CancelCommand.Get());
}

bool RunPopupSlider(int32_t x, int32_t y, int32_t mode, int32_t maximum, int32_t minimum, int32_t value,
                    int32_t smallStep, int32_t largeStep, const std::shared_ptr<ZTView>& ownerView,
                    const ZTEventSlot& handler) {
    return RunModalWindow(
        CreatePopupSliderWindow(x, y, mode, maximum, minimum, value, smallStep, largeStep, ownerView, handler));
}

} // namespace Zantor
