/*
 * Shows a right-pointing triangle and opens a popup for choosing a value: a slider, or a number
 * entry after a touch press. A press starts a hold timer; a release before it fires opens the
 * slider in mode 0 or the number entry, while the timer opens the slider in mode 1 and clears the
 * pressed state, so that the later release opens nothing. The slider works on the integer fields
 * and the number entry on the rational ones, which are set separately. Events from either popup
 * come back through a weakly bound forwarder and are sent on as the button's own.
 */
#include "framework/ui/controls/ZTPopupSliderButton.h"

#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/app/ZTTimerEventParameter.h"
#include "framework/foundation/ZTImportResourceStream.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/context/ZTShadeColors.h"
#include "framework/platform/PopupNumberEditWin.h"
#include "framework/ui/controls/ZTControlSupport.h"
#include "framework/ui/controls/platform/ZTPopupNumberEdit.h"
#include "framework/ui/view/ZTUpdateClip.h"

namespace Zantor {

// This and the next notification bracket the slider: one goes out before it runs, the other after
// it returns.
ZTIdentifier kNotifyPopupSliderOpening;
ZTIdentifier kNotifyPopupSliderClosed;
ZTIdentifier kTimerPopupSliderHold;
// Events of this kind belong to the number entry, and their sender id tells the stage: Prepare
// before it opens, Finished after it returns.
ZTIdentifier kEventValuePopup;
ZTIdentifier kValuePopupPrepare;
ZTIdentifier kValuePopupValue;
ZTIdentifier kValuePopupFinished;
ZTIdentifier kParamValuePopupValue;

void SetValuePopupValue(ZTEvent& event, const ZTRational& value) {
    event.GetParameters().SetValue(kParamValuePopupValue, value);
}

bool GetValuePopupValue(const ZTEvent& event, ZTRational& out) {
    return event.GetParameters().GetValue(kParamValuePopupValue, out) != 0;
}

namespace {

// A press coming after a touch gesture is marked in the window's record as device 4 (the platform's word 23).
bool IsTouchPress(const ZTMouseEventParameter& mouse) {
    return mouse.GetInputSource() == 4 || mouse.GetPointingDevice() == 4;
}

} // namespace

ZTPopupSliderButton::ZTPopupSliderButton() = default;
ZTPopupSliderButton::~ZTPopupSliderButton() = default;

std::shared_ptr<ZTPopupSliderButton> ZTPopupSliderButton::Create() { return CreateControl<ZTPopupSliderButton>(); }

void ZTPopupSliderButton::GetClassName(ZTString& out) const { out.Assign(GetClassName()); }

void ZTPopupSliderButton::LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) {
    // When the base part cannot be loaded, the numbers keep their former values.
    if (!LoadControlBase(*this, record, package, GetClassName())) return;
    // Entries are big-endian 64-bit and only their low 32 bits matter; a missing entry reads as 0.
    auto low = [&](int32_t entry) { return int32_t(uint32_t(record.ReadUInt64(entry))); };
    // The cast keeps negative numbers: low bits of 0xFFFFFFFF give -1.
    m_minimum = low(2);
    m_maximum = low(3);
    m_pageStep = low(4);
    m_step = low(5);
    m_value = low(6);
}

// ---- accessors ----

bool ZTPopupSliderButton::SetMinimum(const std::shared_ptr<ZTView>& view, int32_t value) {
    // Stores the bound alone: m_value is not clamped to it, and nothing is repainted, as Draw does
    // not use it.
    return WithControl<ZTPopupSliderButton>(view, [&](ZTPopupSliderButton& b) { b.m_minimum = value; });
}
bool ZTPopupSliderButton::SetMaximum(const std::shared_ptr<ZTView>& view, int32_t value) {
    return WithControl<ZTPopupSliderButton>(view, [&](ZTPopupSliderButton& b) { b.m_maximum = value; });
}
bool ZTPopupSliderButton::SetValue(const std::shared_ptr<ZTView>& view, int32_t value) {
    return WithControl<ZTPopupSliderButton>(view, [&](ZTPopupSliderButton& b) {
        if (b.m_value == value) return;
        b.m_value = value;
        b.Invalidate();
    });
}
bool ZTPopupSliderButton::SetRationalMinimum(const std::shared_ptr<ZTView>& view, const ZTRational& value) {
    return WithControl<ZTPopupSliderButton>(view, [&](ZTPopupSliderButton& b) { b.m_rationalMinimum = value; });
}
bool ZTPopupSliderButton::SetRationalMaximum(const std::shared_ptr<ZTView>& view, const ZTRational& value) {
    return WithControl<ZTPopupSliderButton>(view, [&](ZTPopupSliderButton& b) { b.m_rationalMaximum = value; });
}
bool ZTPopupSliderButton::SetRationalValue(const std::shared_ptr<ZTView>& view, const ZTRational& value) {
    // Leaves m_value alone; the number entry starts from this value, the slider from the integer
    // one.
    return WithControl<ZTPopupSliderButton>(view, [&](ZTPopupSliderButton& b) { b.m_rationalValue = value; });
}
bool ZTPopupSliderButton::SetInputKind(const std::shared_ptr<ZTView>& view, int32_t kind) {
    return WithControl<ZTPopupSliderButton>(view, [&](ZTPopupSliderButton& b) { b.m_inputKind = kind; });
}

// ---- drawing ----

uint32_t ZTPopupSliderButton::Draw(ZTEvent& event) {
    const ZTDrawEventParameter draw(event);
    const auto& context = draw.GetGraphicContext();
    if (!context) return 1;
    const ZTChannel opaque(uint8_t(255));
    // Laid out over the bounds, so that a repaint of a part draws that part of the whole.
    const ZTUpdateClip clip(*context, draw.GetUpdateRect());
    const SRect r = GetBounds();
    const ZTRGBColor& face = draw.GetColor(5);
    const bool enabled = IsEffectivelyEnabled();
    context->FillRect(r.left, r.top, r.right, r.bottom, face, opaque);
    // The raised or pressed face appears only under the pointer; otherwise the button is flat.
    if (m_hover) context->DrawButtonFace(r.left, r.top, r.right, r.bottom, 0, m_pressed, enabled ? 1 : 0, 1, face, opaque);
    const int32_t w = ScaleX(10), h = ScaleY(10);
    // Centres the marker. In a width of 25 a marker 10 wide starts at 7, and the odd pixel falls
    // to the right.
    const int32_t left = r.left + (r.right - r.left - w) / 2;
    const int32_t top = r.top + (r.bottom - r.top - h) / 2;
    ZTRGBColor marker = draw.GetColor(17);
    if (!enabled) MixColors96(marker, marker, face);
    context->FillTriangleRight(left, top, left + w, top + h, marker, opaque);
    return 1;
}

// ---- input ----

uint32_t ZTPopupSliderButton::HandleMouseMove(ZTEvent& event) {
    if (event.GetKind() == MouseExitedEvent) {
        // Only the hover ends here; a press and its hold timer go on.
        if (m_hover) {
            m_hover = 0;
            Invalidate();
        }
        return 1;
    }
    if (!m_hover) {
        m_hover = 1;
        Invalidate();
    }
    if (m_pressed) {
        const SPoint p = ZTMouseEventParameter(event).GetPoint();
        const int32_t dx = p.x - m_pressPoint.x, dy = p.y - m_pressPoint.y;
        // Moving further than the slack on either axis cancels the hold but not the press, so the
        // release still opens a popup. A move of exactly kHoldSlack does not cancel.
        if (dx > kHoldSlack || dx < -kHoldSlack || dy > kHoldSlack || dy < -kHoldSlack) KillTimer(kTimerPopupSliderHold);
    }
    return 1;
}

uint32_t ZTPopupSliderButton::HandleLeftButton(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    const ZTMouseEventParameter mouse(event);
    // The second press of a double click counts as a press of its own, so quick clicks are not
    // lost.
    if (kind == LeftButtonDownEvent || kind == LeftButtonDoubleClickEvent) {
        if (!m_pressed) {
            m_pressed = 1;
            Invalidate();
        }
        // Decided at the press because the release acts on it. On platform kind 3 a touch press
        // opens the slider like any other.
        m_touchPress = (IsTouchPress(mouse) && GetPlatformKind() != 3) ? 1 : 0;
        m_pressPoint = mouse.GetPoint();
        // The timer runs for touch presses too, so a long touch opens the slider instead of the
        // number entry.
        SetTimer(kTimerPopupSliderHold, ZTTimeSecond(int64_t{kHoldMs}));
        return 1;
    }
    if (kind != LeftButtonUpEvent) return 0;
    const bool wasPressed = m_pressed != 0;
    if (wasPressed) {
        m_pressed = 0;
        Invalidate();
    }
    // Stopped before a popup opens, or the hold could fire and open a second one.
    KillTimer(kTimerPopupSliderHold);
    // The hold timer has already cleared the press and opened the slider, so this release must
    // open nothing.
    if (!wasPressed) return 1;
    if (m_touchPress) {
        m_touchPress = 0;
        OpenNumberEntry(mouse.GetPoint());
    } else {
        OpenSlider(mouse.GetPoint(), 0);
    }
    return 1;
}

uint32_t ZTPopupSliderButton::HandleTimer(ZTEvent&) {
    // The timer serves once per press.
    KillTimer(kTimerPopupSliderHold);
    if (m_pressed) {
        m_pressed = 0;
        Invalidate();
    }
    OpenSlider(m_pressPoint, 1);
    return 1;
}

uint32_t ZTPopupSliderButton::ForwardPopupEvent(ZTEvent& event) {
    // A copy: the popup's own dispatch of the event goes on after this.
    ZTEvent copy = event;
    // A notification keeps its sender id but is sent as this button's; events of other kinds,
    // apart from the value popup's, are dropped. The answer of 0 does not claim the event.
    if (event.GetKind() == ControlNotificationEvent) NotifyWith(uint32_t(GetSenderId(event)), copy);
    else if (event.GetKind() == kEventValuePopup) DispatchEvent(copy);
    return 0;
}

ZTEventSlot ZTPopupSliderButton::MakeForwarder() {
    std::weak_ptr<ZTView> weak = GetSelf();
    return [weak](ZTEvent& e) -> uint32_t {
        auto button = std::dynamic_pointer_cast<ZTPopupSliderButton>(weak.lock());
        return button ? button->ForwardPopupEvent(e) : 0;
    };
}

// Takes a point in view coordinates. The local reference keeps the button alive until the closing
// notification is out.
void ZTPopupSliderButton::OpenSlider(const SPoint& viewPoint, int32_t mode) {
    const auto self = GetSelf();
    ZTEvent opening;
    // Goes out before the fields are read below, so a listener can still set the range and value.
    NotifyWith(kNotifyPopupSliderOpening, opening);
    SPoint screen{0, 0};
    ConvertPointToScreen(screen, viewPoint);
    // The maximum is passed before the minimum, the reverse of the number entry's order.
    RunPopupSlider(screen.x, screen.y, mode, m_maximum, m_minimum, m_value, m_step, m_pageStep, self, MakeForwarder());
    Notify(kNotifyPopupSliderClosed);
}

void ZTPopupSliderButton::DispatchValuePopup(uint32_t senderId) {
    ZTEvent event;
    event.SetKind(kEventValuePopup);
    SetSenderId(event, senderId);
    SetSenderView(event, GetSelf());
    DispatchEvent(event);
}

void ZTPopupSliderButton::OpenNumberEntry(const SPoint& viewPoint) {
    // Sent before the rational fields are read, so a listener can bring them up to date first.
    DispatchValuePopup(kValuePopupPrepare);
    SPoint screen{0, 0};
    ConvertPointToScreen(screen, viewPoint);
    // The anchor is an empty rectangle at the point: 100, 50 gives 100, 50, 100, 50.
    const SRect frame = GetPopupNumberEditFrame(SRect{screen.x, screen.y, screen.x, screen.y});
    const auto self = GetSelf();
    // Not read after the call; listeners learn of changes through the forwarded events.
    ZTRational result(0);
    RunPopupNumberEdit(result, m_rationalValue, m_rationalMinimum, m_rationalMaximum, m_inputKind, frame, self,
                       MakeForwarder());
    DispatchValuePopup(kValuePopupFinished);
}

} // namespace Zantor
