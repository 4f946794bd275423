// How a window turns the platform's notifications into framework events: system commands, hit tests,
// pointer, drop, key, input-method and gesture input, tooltips, board text requests and scale changes.
#include "framework/ui/window/ZTWindow.h"

#include <functional>

#include "framework/app/ZTCommandDispatcher.h"
#include "framework/app/ZTCursorTable.h"
#include "framework/app/ZTDropTargetEventParameter.h"
#include "framework/app/ZTGestureEventParameter.h"
#include "framework/app/ZTHitTestEventParameter.h"
#include "framework/app/ZTInputMethodEventParameter.h"
#include "framework/app/ZTKeyStateMonitor.h"
#include "framework/app/ZTKeyboardEventParameter.h"
#include "framework/app/ZTModalMode.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/app/ZTRiseModeManager.h"
#include "framework/app/ZTToolTipEventParameter.h"
#include "framework/foundation/ZTException.h"
#include "framework/platform/FontDescriptionWin.h"
#include "framework/platform/MessageLoopWin.h"
#include "framework/platform/PlatformNotificationWin.h"
#include "framework/ui/controls/ZTMenuBar.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/controls/platform/ZTSystemDialogs.h"
#include "framework/ui/view/ZTVault.h"
#include "framework/ui/window/ZTSash.h"
#include "framework/ui/window/ZTWindowFrame.h"
#include "framework/ui/window/ZTWindowRegistry.h"

namespace Zantor {

using Legacy::SPlatformNotification;

namespace {

// The shown push buttons of the cancel command under root: every enabled one pressed once (gathered first:
// a press may change the tree); whether there were enabled ones, disabled ones only, or none.
enum class ECancelButtons { kNone, kPressed, kDisabledOnly };

ECancelButtons PressCancelButtons(const std::shared_ptr<ZTView>& root) {
    ZTViewList enabled;
    // Set for any disabled button met on the way. It affects the result just when no enabled
    // button was found.
    bool disabled = false;
    std::function<void(const std::shared_ptr<ZTView>&)> gather = [&](const std::shared_ptr<ZTView>& view) {
        // An invisible view ends the search on its branch, so buttons inside a hidden group are
        // neither pressed nor counted.
        if (!view || !view->IsEffectivelyVisible()) return;
        if (GetPushButtonCommand(view) == CancelCommand.Get()) {
            if (view->IsEffectivelyEnabled())
                enabled.push_back(view);
            else
                disabled = true;
        }
        ZTViewList children;
        view->GetSubviews(children);
        for (const auto& child : children) gather(child);
    };
    gather(root);
    // The list holds references of its own, so a button that an earlier press removed from the
    // tree can still be called.
    for (const auto& button : enabled) button->SendSimpleCommand(CancelCommand.Get());
    if (!enabled.empty()) return ECancelButtons::kPressed;
    return disabled ? ECancelButtons::kDisabledOnly : ECancelButtons::kNone;
}

// Framework hit codes 1 to 10 as platform codes; anything else is nowhere.
int32_t PlatformHitCode(int32_t code) {
    // Entry 0 is a filler that keeps the index equal to the code. From 3 on the platform code is
    // three higher: the top edge 3 becomes 6 and the bottom right corner 10 becomes 13.
    static const int32_t table[] = {14, 1, 2, 6, 7, 8, 9, 10, 11, 12, 13};
    return code >= 1 && code <= 10 ? table[code] : 14;
}

// A border or title-bar part as a framework hit code; a folded window can only be widened.
int32_t FrameworkCodeOfPart(int32_t part, bool folded) {
    // Part 0 means that nothing was hit and must not match, even if an identifier had the value 0.
    const auto is = [part](const ZTIdentifier& id) { return part != 0 && uint32_t(part) == id.Get(); };
    // Folding fixes the height, so corners and their side arms act as the left or right edge,
    // while the top and bottom edges with their horizontal arms act as the caption.
    if (folded) {
        if (is(HitTopLeftSideArm) || is(HitTopLeftCorner) || is(HitBottomLeftSideArm) || is(HitBottomLeftCorner))
            return 6;
        if (is(HitTopRightSideArm) || is(HitTopRightCorner) || is(HitBottomRightSideArm) || is(HitBottomRightCorner))
            return 7;
        if (is(HitCaption) || is(HitTopEdge) || is(HitBottomEdge) || is(HitTopLeftTopArm) || is(HitTopRightTopArm) ||
            is(HitBottomLeftBottomArm) || is(HitBottomRightBottomArm))
            return 2;
        // 11 is outside the range of PlatformHitCode, which turns it into 14, unless a handler of
        // HitTestEvent answers with another code first.
        return 11;
    }
    if (is(HitCaption)) return 2;
    if (is(HitTopEdge)) return 3;
    if (is(HitTopLeftCorner) || is(HitTopLeftTopArm) || is(HitTopLeftSideArm)) return 4;
    if (is(HitTopRightCorner) || is(HitTopRightTopArm) || is(HitTopRightSideArm)) return 5;
    if (is(HitLeftEdge)) return 6;
    if (is(HitRightEdge)) return 7;
    if (is(HitBottomEdge)) return 8;
    if (is(HitBottomLeftCorner) || is(HitBottomLeftBottomArm) || is(HitBottomLeftSideArm)) return 9;
    if (is(HitBottomRightCorner) || is(HitBottomRightBottomArm) || is(HitBottomRightSideArm)) return 10;
    return 11;
}


// The array order is the platform's numbering, starting at 1: code 4 gives LeftButtonDownEvent.
// Codes 15 and 16 are questions that OnMouse answers itself, and they would give 0 here.
uint32_t MouseKindOfCode(int32_t code) {
    const ZTIdentifier* kinds[] = {&MouseMovedEvent,          &MouseEnteredEvent,         &MouseExitedEvent,
                                   &LeftButtonDownEvent,      &LeftButtonDoubleClickEvent, &LeftButtonUpEvent,
                                   &RightButtonDownEvent,     &RightButtonDoubleClickEvent, &RightButtonUpEvent,
                                   &OtherButtonDownEvent,     &OtherButtonDoubleClickEvent, &OtherButtonUpEvent,
                                   &MouseWheelEvent,          &MouseCaptureLostEvent};
    return code >= 1 && code <= 14 ? kinds[code - 1]->Get() : 0;
}

// The numbering starts at 2, because code 1 is the question which gestures a point accepts. Code 4
// gives PanBeganEvent.
uint32_t GestureKindOfCode(int32_t code) {
    const ZTIdentifier* kinds[] = {&GestureSequenceBeganEvent, &GestureSequenceEndedEvent, &PanBeganEvent,
                                   &PanChangedEvent,           &PanEndedEvent,             &ZoomBeganEvent,
                                   &ZoomChangedEvent,          &ZoomEndedEvent,            &RotateBeganEvent,
                                   &RotateChangedEvent,        &RotateEndedEvent,          &TwoFingerTapBeganEvent,
                                   &TwoFingerTapChangedEvent,  &TwoFingerTapEndedEvent,    &PressAndTapBeganEvent,
                                   &PressAndTapChangedEvent,   &PressAndTapEndedEvent};
    return code >= 2 && code <= 18 ? kinds[code - 2]->Get() : 0;
}

uint32_t KeyboardKindOfCode(int32_t code) {
    const ZTIdentifier* kinds[] = {&KeyDownEvent, &KeyUpEvent, &KeyCharacterEvent, &KeyboardFocusGainedEvent,
                                   &KeyboardFocusLostEvent};
    return code >= 1 && code <= 5 ? kinds[code - 1]->Get() : 0;
}

// The cursor the platform's hit code asks for outside the client area.
const ZTIdentifier& CursorKeyOfHitCode(int32_t hit) {
    // Opposite edges and corners share a cursor. By PlatformHitCode 6 and 11 are top and bottom, 9
    // and 10 left and right, 7 and 13 top left and bottom right, and 8 and 12 the other diagonal.
    switch (hit) {
    case 6:
    case 11: return CursorKey10;
    case 9:
    case 10: return CursorKey11;
    case 7:
    case 13: return CursorKey12;
    case 8:
    case 12: return CursorKey13;
    default: return CursorKey1;
    }
}

// Folds the three reasons for blocking into the one value FindGestureTarget takes, so that the
// search can pass over views that must not react now.
int32_t WindowBlockingState(const ZTWindow& window) {
    return BlockingStateOf(window.IsBlockedByModalDialog() ? 1 : 0, window.HasOpenMenu() ? 1 : 0,
                           window.IsBlockedByPopup() ? 1 : 0);
}

bool IsKeyInputEventKind(uint32_t kind) { return kind == KeyDownEvent || kind == KeyUpEvent || kind == KeyCharacterEvent; }

bool IsKeyboardFocusKind(uint32_t kind) { return kind == KeyboardFocusGainedEvent || kind == KeyboardFocusLostEvent; }

// What the process key table keeps of a key that went to a window.
void RecordKeyState(const ZTKeyboardEventParameter& key, uint32_t kind) {
    // Auto-repeat sends further key-down records with a higher count, and just the first one marks
    // the key as pressed. Character records change nothing in the table.
    if (kind == KeyDownEvent && key.GetRepeat() == 1) UpdateProcessKeyTable(key.GetKeyCode(), true);
    else if (kind == KeyUpEvent) UpdateProcessKeyTable(key.GetKeyCode(), false);
}

} // namespace

// ---- Conversions -------------------------------------------------------------------------------------

int MakeKeyboardParameter(ZTKeyboardEventParameter& parameter, const SPlatformNotification* n) {
    int32_t code = 0;
    if (!Legacy::GetNotificationValue1(n, &code)) return 0;
    const uint32_t kind = KeyboardKindOfCode(code);
    // An unknown code leaves the caller's parameter untouched, since it is replaced after this
    // test.
    if (!kind) return 0;
    parameter = ZTKeyboardEventParameter(kind);
    // Each kind fills its own fields: key codes for down and up, a character for code 3, repeat
    // count and modifiers for all three. The focus codes 4 and 5 carry nothing but their kind.
    if (code == 1 || code == 2) parameter.SetKeyCode(n->Word(1));
    if (code == 3) parameter.SetCharacter(n->Word(2));
    if (code <= 3) {
        parameter.SetRepeat(n->Word(3));
        // Modifiers named in the record are combined with those held at this moment, so a key
        // counts as modified if either source says so.
        parameter.SetModifiers(n->Word(9) | Legacy::HeldModifierWord());
    }
    return 1;
}

int MakeInputMethodParameter(ZTInputMethodEventParameter& parameter, const SPlatformNotification* n) {
    int32_t code = 0;
    if (!Legacy::GetNotificationValue1(n, &code)) return 0;
    const uint32_t kind = ZTInputMethodEventParameter::KindOfPlatformCode(code);
    if (!kind) return 0;
    parameter = ZTInputMethodEventParameter(kind);
    int32_t start = 0, length = 0;
    // The range is read ahead for all codes. If the record has none, start and length stay 0,
    // unless the call itself changes them.
    Legacy::GetRange(n, &start, &length);
    ZTString text;
    switch (code) {
    case 2:
        // Code 2 is code 1 with attribute text added. Both texts pass through the same variable,
        // so the first must be stored in the parameter before the next case reads the second.
        Legacy::GetSecondText(n, &text);
        parameter.SetAttributeText(text);
        [[fallthrough]];
    case 1:
        Legacy::GetText(n, &text);
        parameter.SetText(text);
        parameter.SetRange(SRange{start, length});
        break;
    // Codes 10 and 11 come with a point and a range, and WriteInputMethodAnswer later sends a
    // range back for them.
    case 10:
    case 11: {
        int32_t x = 0, y = 0;
        Legacy::GetWords38(n, &x, &y);
        parameter.SetPoint(SPoint{x, y});
        parameter.SetRange(SRange{start, length});
        break;
    }
    case 8:
    case 9:
    case 12:
    case 15: parameter.SetRange(SRange{start, length}); break;
    default: break;
    }
    return 1;
}

// The reverse of MakeInputMethodParameter, but the fields differ by direction: 8, 9 and 12 bring a
// range and take back a font, a rectangle or a text. The result value is written for every code,
// also for those without a field of their own.
int WriteInputMethodAnswer(const ZTInputMethodEventParameter& parameter, SPlatformNotification* n) {
    int32_t code = 0;
    if (!Legacy::GetNotificationValue1(n, &code)) return 0;
    Legacy::SetNotificationValue2(n, parameter.GetResult());
    const SRange& range = parameter.GetRange();
    switch (code) {
    case 7:
    case 10:
    case 11:
    case 13:
    case 14: Legacy::SetRange(n, range.start, range.length); break;
    case 8: Legacy::SetFont(n, Legacy::FontFromDescription(parameter.GetFont())); break;
    case 9: Legacy::SetRect(n, parameter.GetRect()); break;
    case 12: Legacy::SetText(n, parameter.GetText()); break;
    default: break;
    }
    return 1;
}

// ---- System commands ---------------------------------------------------------------------------------

int ZTWindow::OnSystemCommand(SPlatformNotification* n) {
    int32_t code = 0;
    if (!Legacy::GetNotificationValue1(n, &code)) return 0;
    // The command comes from RunSystemCommand, that is from the program itself, so none of the
    // refusals below apply.
    if (m_inSystemCommand) return 1;
    bool refuse = false;
    if (IsSystemDialogRunning()) {
        // While a system dialog runs, all six commands are refused for every window, the main
        // window included.
        refuse = code >= 1 && code <= 6;
    } else if (IsBlockedByModalDialog() || HasOpenMenu() || IsModalModeActive()) {
        // An active modal mode alone brings us into this branch without setting blocked. A main
        // window then refuses its close but still accepts code 1.
        const bool blocked = IsBlockedByModalDialog() || HasOpenMenu();
        if (GetKind() == kWindowKindMain) {
            refuse = code == 4 || (code == 1 && blocked);
            // The desktop's close is refused now, not lost: it follows once the modal loops ended and an
            // operation pumping its progress stopped.
            if (code == 4) Legacy::CloseMainWindowAtOuterLoop(GetCurrentThreadId());
        } else {
            // Windows other than the main one refuse codes 1 and 4 in any of the three states, and
            // code 2 when a dialog or menu blocks them. Codes 3, 5 and 6 are refused while
            // minimised.
            refuse = code == 1 || code == 4 || (code == 2 && blocked) ||
                     ((code == 3 || code == 5 || code == 6) && IsMinimized());
        }
    }
    // The desktop's close of a modal dialog (the progress window over an operation, a question) answers
    // as its cancel buttons do, and the dialog closes when its owner ends it. One whose cancel buttons are
    // all disabled (an operation that cannot be stopped) stays until its owner ends it, so that no work goes
    // on unseen; a dialog without any, as above.
    if (code == 4 && GetKind() == kWindowKindModalDialog && !IsSystemDialogRunning() && !IsBlockedByModalDialog() &&
        !HasOpenMenu() && PressCancelButtons(GetContentView()) != ECancelButtons::kNone)
        refuse = true;
    // The buttons are pressed while the condition above is evaluated. PressCancelButtons stands
    // last in it, so it runs only when all other tests hold, and moving it forward would press
    // buttons of blocked dialogs. A refusal is written as value 2, while the return value just
    // says that the record was read.
    if (refuse) Legacy::SetNotificationValue2(n, 1);
    return 1;
}

// ---- Hit test ----------------------------------------------------------------------------------------

int32_t ZTWindow::ComputeHitCode(const SPoint& point, int32_t platformCode) {
    // Uses m_frameView without a test, so callers must check it first, as OnHitTest does. The
    // point is in window coordinates.
    auto view = m_frameView->FindViewAt(point);
    // With no view at the point, the platform's own judgement stands, and HitTestEvent is not
    // sent.
    if (!view) return platformCode;
    int32_t code = 1;
    const uint32_t role = GetViewFramePartRole(view);
    const bool resizable = (GetStyle() & kWindowStyleResizable) != 0;
    // The border of a window that cannot be resized acts as caption, so the window can be dragged
    // by it.
    if (role == 2 && !resizable) {
        code = 2;
    } else if (role == 2 || role == 3) {
        SPoint local;
        // The view's own hit test works in its local coordinates. The part it returns says which
        // arm, edge or corner was met.
        view->ConvertPointFromWindow(local, point);
        int32_t part = 0;
        view->HitTest(part, local);
        code = FrameworkCodeOfPart(part, IsFolded());
    } else if (m_captionArea.IsNotEmpty() && m_captionArea.ContainsPoint(point)) {
        // The caption region the root handed over, outside its holes, acts as title bar.
        bool excluded = false;
        if (m_captionExcluded)
            for (const SRect& hole : *m_captionExcluded) excluded = excluded || hole.ContainsPoint(point);
        if (!excluded) code = 2;
    }
    // The code found so far goes out as a proposal. A handler may replace it, or set the hit to 0
    // to make the point transparent, which is answered with 17.
    ZTHitTestEventParameter parameter(HitTestEvent);
    parameter.SetPoint(point);
    parameter.SetHit(1);
    parameter.SetHitPart(code);
    ZTEvent event;
    parameter.WriteTo(event);
    if (SendEvent(event)) {
        const ZTHitTestEventParameter answer(event);
        if (answer.GetHit() == 0) return 17;
        code = answer.GetHitPart();
    } else if (code == 2 && (GetOptions() & kWindowOptionMovesItself)) {
        // A window that moves itself needs the press as an ordinary client click, so the caption
        // is reported as client area. This applies when no handler took the event; a 2 given by a
        // handler stays a caption.
        code = 1;
    }
    return PlatformHitCode(code);
}

int ZTWindow::OnHitTest(SPlatformNotification* n) {
    int32_t x = 0, y = 0, platformCode = 0;
    if (!Legacy::GetHitPoint(n, &x, &y) || !Legacy::GetWord3(n, &platformCode)) return 0;
    int32_t answer = platformCode;
    // The order sets the priority: transparency wins over a running system dialog, and both skip
    // the views and HitTestEvent.
    if (IsHitTestTransparent()) {
        answer = 17;
    } else if (IsSystemDialogRunning()) {
        answer = 16;
    } else {
        if (m_frameView) answer = ComputeHitCode(SPoint{x, y}, platformCode);
        // A transparent point is not changed by any blocking.
        if (answer != 17) {
            if ((IsBlockedByModalDialog() || HasOpenMenu()) && (answer == 3 || answer == 4 || answer == 5 || answer == 14))
                answer = 15;
            // A popup turns caption and edges (2 to 13) into client area, so a press there starts
            // no move or resize but arrives in OnMouse, which ends the popup. The 15 set above is
            // outside this range and stays.
            if (IsBlockedByPopup() && answer >= 2 && answer <= 13) answer = 1;
        }
    }
    Legacy::SetHitAnswer(n, answer);
    return 1;
}

// ---- Mouse -------------------------------------------------------------------------------------------

std::shared_ptr<ZTView> ZTWindow::ViewAtScreenPoint(const SPoint& screenPoint) const {
    // The window under the point need not be this one, so the returned view can belong to another
    // window. The point is converted with that window's own origin.
    auto window = AtScreenPoint(screenPoint);
    if (!window || !window->m_frameView) return nullptr;
    SPoint client;
    if (!window->ScreenToClient(client, screenPoint)) return nullptr;
    return window->m_frameView->FindViewAt(client);
}

int ZTWindow::OnMouse(SPlatformNotification* n) {
    int32_t code = 0;
    if (!Legacy::GetNotificationValue1(n, &code)) return 0;
    // Code 14 reports a lost capture. The count is shared with OnGesture, and the modal loop is
    // told when it reaches 0. This stands before the fields are read, so that an incomplete record
    // cannot leave the count too high.
    if (code == 14 && m_captureCount > 0 && --m_captureCount == 0) NotifyModalLoop(false);

    double x = 0, y = 0, horizontalDelta = 0, verticalDelta = 0, depthDelta = 0, pressure = 0;
    int32_t buttons = 0, steps = 0, horizontalSteps = 0, verticalSteps = 0, depthSteps = 0, modifiers = 0,
            hitCode = 0, pen1 = 0, pen2 = 0, pen3 = 0, device = 0, source = 0;
    int64_t time = 0;
    // All fields are read before anything is done with them, so a record with a missing one is
    // rejected without half an effect.
    if (!Legacy::GetPointAsReals(n, &x, &y) || !Legacy::GetWord3(n, &buttons) || !Legacy::GetWord4(n, &steps) ||
        !Legacy::GetWord6(n, &verticalSteps) ||
        !Legacy::GetWord7(n, &depthSteps) || !Legacy::GetReal8(n, &horizontalDelta) ||
        !Legacy::GetReal10(n, &verticalDelta) || !Legacy::GetReal12(n, &depthDelta) ||
        !Legacy::GetWord14(n, &modifiers) || !Legacy::GetWord15(n, &hitCode) || !Legacy::GetReal16(n, &pressure) ||
        !Legacy::GetTime18(n, &time) || !Legacy::GetWord20(n, &pen1) || !Legacy::GetWord21(n, &pen2) ||
        !Legacy::GetWord22(n, &pen3) || !Legacy::GetWord23(n, &device) || !Legacy::GetWord24(n, &source))
        return 0;
    horizontalSteps = n->Word(5);

    // Code 15 asks for a cursor. Inside the client area (hit code 1) the view at the point
    // decides, elsewhere the hit code does.
    if (code == 15) {
        std::shared_ptr<ZTCursor> cursor;
        try {
            if (hitCode == 1) {
                if (!m_frameView) return 1;
                cursor = m_frameView->GetCursorAt(SPoint{int32_t(x), int32_t(y)});
            } else {
                cursor = GetFrameworkCursor(CursorKeyOfHitCode(hitCode));
            }
        } catch (const ZTException&) {
            // Without the cursor table the platform's class cursor stays.
            return 1;
        }
        SetCursor(cursor);
        return 1;
    }
    if (code == 16) {
        int32_t answer = 0;
        if (m_frameView) {
            // Code 16 asks whether the view concerned wants the pointer focus. A view holding the
            // capture is asked first, wherever the pointer is; otherwise it is the view under the
            // pointer, even in another window.
            auto view = m_frameView->GetMouseCaptureView();
            if (!view) {
                SPoint screen;
                if (ClientToScreen(screen, SPoint{int32_t(x), int32_t(y)})) view = ViewAtScreenPoint(screen);
            }
            // Just a stored value other than 0 counts as a yes. No view, no entry and an entry of
            // 0 all answer 0.
            uint32_t flag = 0;
            if (view && view->GetVault().GetUIntOrZero(PointerFocusKey, flag) && flag) answer = 1;
        }
        Legacy::SetWord32(n, answer);
        return 1;
    }
    const uint32_t kind = MouseKindOfCode(code);
    // These are the presses and double clicks of the three button groups. The releases 6, 9 and 12
    // are left out, so letting go of a button closes nothing.
    if (code == 4 || code == 5 || code == 7 || code == 8 || code == 10 || code == 11) {
        if (!ZTWindowRegistry::GetKeyWindow()) ZTWindowRegistry::SendMenuState(1);
        // A press that closed rise windows is used up by it and does not reach the views. That
        // differs from the popup case below, where the press goes on.
        if (RiseWindowsListed() && CloseRiseWindowsAbove(GetShared())) return 1;
        // A press outside an in-place popup ends the popup and still reaches what it pressed (the close
        // button closes at the first click).
        if (!IsBlockedByModalDialog() && !HasOpenMenu()) CancelBlockingPopups();
    }
    if (kind && m_frameView) {
        ZTMouseEventParameter mouse(kind);
        const SPointD location{x, y};
        // All three locations start as the same window point.
        mouse.SetWindowLocation(location);
        mouse.SetViewLocation(location);
        mouse.SetTrackingLocation(location);
        mouse.SetButtons(buttons);
        mouse.SetWheelSteps(steps);
        mouse.SetHorizontalWheelSteps(horizontalSteps);
        mouse.SetVerticalWheelSteps(verticalSteps);
        mouse.SetDepthWheelSteps(depthSteps);
        mouse.SetHorizontalWheelDelta(horizontalDelta);
        mouse.SetVerticalWheelDelta(verticalDelta);
        mouse.SetDepthWheelDelta(depthDelta);
        mouse.SetModifiers(modifiers);
        mouse.SetPressure(pressure);
        mouse.SetPressureAgain(pressure);
        mouse.SetTime(time);
        mouse.SetPenValue1(pen1);
        mouse.SetPenValue2(pen2);
        mouse.SetPenValue3(pen3);
        mouse.SetPointingDevice(device);
        mouse.SetInputSource(source);
        // The blocking state is read here, after the popup step above, so the event describes the
        // state at dispatch and not the one in which the press arrived.
        mouse.SetBlockedByModalDialog(IsBlockedByModalDialog() ? 1 : 0);
        mouse.SetOpenMenuWindow(HasOpenMenu() ? 1 : 0);
        mouse.SetBlockedByPopup(IsBlockedByPopup() ? 1 : 0);
        ZTEvent event;
        mouse.WriteTo(event);
        // An exception from a handler ends here, so that it does not travel through the platform's
        // notification call.
        try {
            m_frameView->DispatchEvent(event);
        } catch (...) {
            return 1;
        }
    }
    // After a capture ended, the windows may be left with none that takes the keyboard. This comes
    // after the dispatch because a handler may still have chosen one.
    if (code == 14 && !GetKeyboardTargetWindow(true)) ZTWindowRegistry::PostNoKeyWindow();
    return 1;
}

// ---- Drop target -------------------------------------------------------------------------------------

int ZTWindow::OnDropTarget(SPlatformNotification* n) {
    int32_t code = 0, x = 0, y = 0, buttons = 0, modifiers = 0, allowed = 0;
    if (!Legacy::GetNotificationValue1(n, &code) || !Legacy::GetHitPoint(n, &x, &y) || !Legacy::GetWord3(n, &buttons) ||
        !Legacy::GetWord4(n, &modifiers))
        return 0;
    allowed = n->Word(5);
    // The answer starts as no effect, so every early return below, and an exception too, refuses
    // the drop.
    Legacy::SetWord6(n, 0);
    // The record is still reported as handled: the window is the right one, it just accepts
    // nothing in this state.
    if (IsBlockedByModalDialog() || HasOpenMenu() || IsSystemDialogRunning() || IsModalModeActive()) return 1;
    // The platform's order is over, entered, left, drop, so code 2 comes first in a drag and code
    // 1 repeats after it.
    const ZTIdentifier* kinds[] = {&DragOverEvent, &DragEnteredEvent, &DragLeftEvent, &DropEvent};
    if (code < 1 || code > 4 || !m_frameView) return 1;
    ZTDropTargetEventParameter drop(kinds[code - 1]->Get());
    // The pointer leads into the notification record, so it is valid only while the notification
    // is being handled. A handler must not keep it.
    drop.SetPlatformDrag(&n->drag);
    const SPointD location{double(x), double(y)};
    drop.SetWindowLocation(location);
    drop.SetViewLocation(location);
    drop.SetButtons(buttons);
    drop.SetModifiers(modifiers);
    drop.SetAllowedEffects(allowed);
    ZTEvent event;
    drop.WriteTo(event);
    try {
        // The effect is taken from the event after the dispatch, and just if a view handled it.
        if (m_frameView->DispatchEvent(event)) Legacy::SetWord6(n, ZTDropTargetEventParameter(event).GetEffect());
    } catch (...) {
    }
    return 1;
}

// ---- Keyboard ----------------------------------------------------------------------------------------

std::shared_ptr<ZTView> ZTWindow::GetFocusView(bool& direct) const {
    direct = false;
    // In modal mode without a key window, keys belong to the menu bar if there is one, so that an
    // open menu can be used by keyboard.
    if (ZTWindowRegistry::IsModalMode() && !ZTWindowRegistry::GetKeyWindow() && m_menuBar) return m_menuBar;
    if (!m_frameView) return nullptr;
    // A view that has both the mouse capture and the focus gets keys directly, past the frame
    // view. direct tells the caller so, and DeliverKeyEvent then checks for itself that the view
    // accepts the key.
    if (auto capture = m_frameView->GetMouseCaptureView(); capture && capture == m_frameView->GetFocusView()) {
        direct = true;
        return capture;
    }
    return m_frameView;
}

int ZTWindow::OnKeyboard(SPlatformNotification* n) {
    int32_t code = 0;
    if (!Legacy::GetNotificationValue1(n, &code)) return 0;
    // Each record is delivered once at most: to the target window if there is one, otherwise to
    // the key monitor or to this window.
    const auto target = GetKeyboardTargetWindow(true);
    if (target) {
        // With another window taking the keyboard, this window's focus changes mean nothing to its
        // views and are dropped.
        if (code == 4 || code == 5) return 1;
        target->DeliverKeyRecord(n);
    }
    ZTKeyboardEventParameter key;
    if (!MakeKeyboardParameter(key, n)) return 1;
    ZTEvent event;
    key.WriteTo(event);
    if (IsMonitoredKeyEvent(event)) {
        // The target already has the key, so just the process key table is brought up to date.
        // Calling the monitor as well would handle the key a second time.
        if (code != 4 && code != 5 && target) RecordKeyState(key, event.GetKind());
        else MonitorKeyEvent(event);
        return 1;
    }
    if (!target) DeliverKeyRecord(n);
    return 1;
}

// Builds the event anew from the record, because the receiving window can be a different one from
// the window that got the notification.
int ZTWindow::DeliverKeyRecord(SPlatformNotification* n) {
    ZTKeyboardEventParameter key;
    if (!MakeKeyboardParameter(key, n)) return 0;
    ZTEvent event;
    key.WriteTo(event);
    return DeliverKeyEvent(event);
}

int ZTWindow::DeliverKeyEvent(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    // While another window holds the capture, key input is dropped. Focus changes still go
    // through, or the views would keep an outdated activation state.
    if (IsKeyInputEventKind(kind) && IsCapturedByOther()) return 0;
    const ZTKeyboardEventParameter key(event);
    // Releasing either Alt key ends the highlight. This comes before the view is looked up, so it
    // also happens in a window without one.
    if (kind == KeyUpEvent && (GetOptions() & kWindowOptionHighlight) &&
        (key.GetKeyCode() == Legacy::kKeyCodeLeftAlt || key.GetKeyCode() == Legacy::kKeyCodeRightAlt))
        SetHighlighted(0);
    bool direct = false;
    auto view = GetFocusView(direct);
    if (!view) return 0;
    // The view learns of the activation change before the event is dispatched, so handlers find it
    // updated.
    if (IsKeyboardFocusKind(kind)) view->NotifyActivationChanged();
    if (direct && !ViewAcceptsFocus(view, key.GetKeyCategory())) return 0;
    return view->DispatchEvent(event) ? 1 : 0;
}

// ---- Input method ------------------------------------------------------------------------------------

int ZTWindow::OnInputMethod(SPlatformNotification* n) {
    // The target is asked for with false here, where OnKeyboard uses true. If there is one, it
    // takes over the record completely and its result is returned.
    if (auto target = GetKeyboardTargetWindow(false)) return target->DeliverInputMethod(n);
    ZTInputMethodEventParameter parameter;
    if (!MakeInputMethodParameter(parameter, n)) return 0;
    ZTEvent event;
    parameter.WriteTo(event);
    if (!IsMonitoredKeyEvent(event)) return DeliverInputMethod(n);
    // The answer goes back to the platform just when the monitor took the event. The parameter
    // must be read from the event again first, since the monitor wrote into the event.
    if (MonitorKeyEvent(event)) {
        parameter.ReadFrom(event);
        WriteInputMethodAnswer(parameter, n);
    }
    return 1;
}

int ZTWindow::DeliverInputMethod(SPlatformNotification* n) {
    int32_t code = 0;
    if (!Legacy::GetNotificationValue1(n, &code)) return 0;
    // Of the input-method codes this is the one held back while another window has the capture.
    if (code == 5 && IsCapturedByOther()) return 0;
    ZTInputMethodEventParameter parameter;
    if (!MakeInputMethodParameter(parameter, n)) return 0;
    ZTEvent event;
    parameter.WriteTo(event);
    bool direct = false;
    auto view = GetFocusView(direct);
    if (!view) return 0;
    // Whether a view handled the event is not asked: the answer is written back in either case,
    // with whatever the event holds after the dispatch. direct is not used on this path.
    view->DispatchEvent(event);
    parameter.ReadFrom(event);
    WriteInputMethodAnswer(parameter, n);
    return 1;
}

// ---- Gestures ----------------------------------------------------------------------------------------

int ZTWindow::OnGesture(SPlatformNotification* n) {
    int32_t code = 0, x = 0, y = 0, modifiers = 0;
    if (!Legacy::GetNotificationValue1(n, &code) || !Legacy::GetGesturePoint(n, &x, &y) ||
        !Legacy::GetGestureModifiers(n, &modifiers))
        return 0;
    // Both answers are cleared first, so each early return reports no accepted gestures and no
    // handling.
    n->SetWord(Legacy::kGestureFlags, 0);
    Legacy::SetGestureHandled(n, 0);
    if (!m_frameView) return 1;
    const SPoint point{x, y};
    const int32_t blocking = WindowBlockingState(*this);
    if (code == 1) {
        auto hit = m_frameView->FindViewAt(point);
        // The frame view itself does not count as a target, so empty window area accepts no
        // gesture.
        if (!hit || hit == m_frameView) return 1;
        uint32_t flags = 0;
        // Group 1 contributes up to two bits, taken from the view that was found; each other group
        // contributes one bit for having a target. A pan view accepting 3 and a target for group 2
        // give 3 | 4 = 7.
        if (auto pan = FindGestureTarget(hit, 1, blocking)) flags |= pan->GetGestureAcceptance() & 3;
        if (FindGestureTarget(hit, 2, blocking)) flags |= 0x4;
        if (FindGestureTarget(hit, 3, blocking)) flags |= 0x8;
        if (FindGestureTarget(hit, 4, blocking)) flags |= 0x10;
        if (FindGestureTarget(hit, 5, blocking)) flags |= 0x20;
        n->SetWord(Legacy::kGestureFlags, int32_t(flags));
        return 1;
    }
    const uint32_t kind = GestureKindOfCode(code);
    if (!kind) return 1;
    // A sequence counts like a mouse capture. The modal loop hears of the first start and the last
    // end: going from 0 to 1 sends true, from 1 to 0 sends false. OnMouse lowers the same count on
    // a lost capture, hence the test for more than 0.
    if (code == 2) {
        if (m_captureCount++ == 0) NotifyModalLoop(true);
        if (!ZTWindowRegistry::GetKeyWindow()) ZTWindowRegistry::SendMenuState(1);
    } else if (code == 3 && m_captureCount > 0 && --m_captureCount == 0) {
        NotifyModalLoop(false);
    }
    ZTGestureEventParameter gesture(kind);
    const SPointD location{double(x), double(y)};
    // The starting point lies in two neighbouring words, x first and then y.
    const SPointD previous{double(n->Word(Legacy::kGestureBeginPoint)), double(n->Word(Legacy::kGestureBeginPoint + 1))};
    gesture.SetWindowLocation(location);
    gesture.SetViewLocation(location);
    gesture.SetPreviousWindowLocation(previous);
    gesture.SetPreviousViewLocation(previous);
    // Codes 2 and 3 open and close the sequence and get no argument.
    if (code >= 4) gesture.SetArgument(int32_t(n->Word64(Legacy::kGestureArgument)));
    double value = 0, begin = 0;
    // The first pair that can be read completely decides. Pan and zoom both fill the distance,
    // rotation the angle, and taps match none and leave these fields as they were.
    if (Legacy::GetPan(n, &value) && Legacy::GetPanBegin(n, &begin)) {
        gesture.SetDistance(value);
        gesture.SetPreviousDistance(begin);
    } else if (Legacy::GetZoom(n, &value) && Legacy::GetZoomBegin(n, &begin)) {
        gesture.SetDistance(value);
        gesture.SetPreviousDistance(begin);
    } else if (Legacy::GetRotate(n, &value) && Legacy::GetRotateBegin(n, &begin)) {
        gesture.SetAngle(value);
        gesture.SetPreviousAngle(begin);
    }
    gesture.SetModifiers(modifiers);
    gesture.SetBlockedByModalDialog(IsBlockedByModalDialog() ? 1 : 0);
    gesture.SetOpenMenuWindow(HasOpenMenu() ? 1 : 0);
    gesture.SetBlockedByPopup(IsBlockedByPopup() ? 1 : 0);
    // A gesture under way keeps its target, even when the fingers leave that view. A new one is
    // looked for at the point, and just when a gesture begins.
    auto target = m_frameView->GetGestureTargetView();
    if (!target && ZTGestureEventParameter::IsGestureBegan(kind)) {
        auto hit = m_frameView->FindViewAt(point);
        if (hit && hit != m_frameView) target = FindGestureTarget(hit, gesture.GetGestureGroup(), blocking);
    }
    if (!target) return 1;
    ZTEvent event;
    gesture.WriteTo(event);
    try {
        // The target found above merely decides whether there is anything to do: the event itself
        // enters at the frame view. A throwing handler leaves the gesture marked as not handled.
        m_frameView->DispatchEvent(event);
        Legacy::SetGestureHandled(n, 1);
    } catch (...) {
    }
    return 1;
}

// ---- Tooltips, board text, scale ---------------------------------------------------------------------

int ZTWindow::OnToolTip(SPlatformNotification* n) {
    int64_t tool = 0;
    double x = 0, y = 0;
    // Without an identifier or a point there is no question to pass on, and nothing is sent.
    if (!Legacy::GetTooltipId(n, &tool) || !Legacy::GetTooltipPoint(n, &x, &y)) return 0;
    if (!m_frameView) return 1;
    ZTToolTipEventParameter tip(ToolTipRequestEvent);
    tip.SetToolId(uint64_t(tool));
    tip.SetWindowLocation(SPointD{x, y});
    tip.SetViewLocation(SPointD{x, y});
    tip.SetArea(0);
    ZTEvent event;
    tip.WriteTo(event);
    m_frameView->DispatchEvent(event);
    // The views put their text into the event, so the parameter has to be read again. An empty
    // text is not written, which leaves the notification's text as it was.
    tip.ReadFrom(event);
    ZTString text;
    tip.GetText(text);
    if (text.GetLength() > 0) Legacy::SetTooltipText(n, text);
    return 1;
}

int ZTWindow::OnPanelTextRequest(SPlatformNotification* n) {
    int32_t viewId = 0;
    ZTString request;
    if (!Legacy::GetNotificationValue2(n, &viewId) || !Legacy::GetText(n, &request)) return 0;
    // A board library names its board by the index it was created with; a view without a board of that
    // index is looked up by its identifier.
    std::shared_ptr<ZTView> view;
    if (m_frameView) {
        // The lookup by board window comes first and the identifier is tried if it finds nothing,
        // so one number can serve for both kinds of view.
        if (HWND board = GetPanelItemWindow(viewId)) view = m_frameView->FindViewByBoardWindow(board);
        if (!view) view = m_frameView->FindViewById(uint32_t(viewId));
    }
    if (!view) return 1;
    ZTEvent event(BoardMessageEvent);
    SetBoardRequestText(event, request);
    ZTString reply;
    // A reply is written just when a view handled the message and stored an answer. Otherwise the
    // second text stays as the platform sent it.
    if (view->DispatchEvent(event) && GetBoardAnswerText(event, reply)) Legacy::SetSecondText(n, reply);
    return 1;
}

int ZTWindow::OnScaleChanged(SPlatformNotification* n) {
    // 1.0 is used if the record supplies no scale. The result is 0 even though the change was
    // passed on, unlike the handlers above, which return 1 for a record they dealt with.
    double scale = 1.0;
    Legacy::GetScaleAnswer(n, &scale);
    NotifyBackingScaleChanged(scale);
    return 0;
}

} // namespace Zantor
