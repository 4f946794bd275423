/*
 * Edits a text or a number in place by building a popup window around one edit box, running it
 * modally and reading the box afterwards. The text and number calls first build the window, then
 * run it; the number path sets the box's limits between the two steps, or hands the job to
 * RunPopupNumberEdit when the alternative is asked for. During the modal run TextEntryKeyHandler
 * turns Return or an input method request into OkCommand. The box's identifier links the steps:
 * the running code finds the box in the window by it.
 */
#include "framework/ui/controls/ZTTextEntryWindow.h"

#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTInputMethodEventParameter.h"
#include "framework/app/ZTKeyboardEventParameter.h"
#include "framework/platform/PopupNumberEditWin.h"
#include "framework/ui/controls/ZTEditBox.h"
#include "framework/ui/controls/platform/ZTPopupNumberEdit.h"
#include "framework/ui/window/ZTWindow.h"

namespace Zantor {

namespace {

// CreateTextEntryWindow gives the box this identifier and FindTextEntryBox looks it up, so both
// have to use the same value.
constexpr int32_t kEntryBoxId = 1;
constexpr int32_t kKeyReturn = 93;
constexpr int32_t kKeyPadEnter = 76;
constexpr int32_t kInputMethodConfirmRequest = 16;

// Passed on by the two calls that take no handler, so that the rest of the code has a slot to
// connect.
uint32_t IgnoreNotification(ZTEvent&) { return 0; }

} // namespace

// Empty both for an empty view and for a view of another type.
std::shared_ptr<ZTEditBox> CastToEditBox(const std::shared_ptr<ZTView>& view) {
    return std::dynamic_pointer_cast<ZTEditBox>(view);
}

std::shared_ptr<ZTView> FindTextEntryBox(const std::shared_ptr<ZTWindow>& window) {
    return window ? window->FindViewById(kEntryBoxId) : nullptr;
}

// Answers 1 for an event it has turned into a command or a line break, and 0 for one it leaves
// alone.
uint32_t TextEntryKeyHandler(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    const std::shared_ptr<ZTView> sender = GetDispatchingView(event);
    if (!sender) return 0;
    if (kind == ZTInputMethodEventParameter::KindOfPlatformCode(kInputMethodConfirmRequest)) {
        sender->SendSimpleCommand(OkCommand);
        return 1;
    }
    if (kind != KeyDownEvent) return 0;
    ZTKeyboardEventParameter key(event);
    if (key.GetKeyCode() != kKeyReturn && key.GetKeyCode() != kKeyPadEnter) return 0;
    const std::shared_ptr<ZTEditBox> box = CastToEditBox(sender);
    // A single-line box keeps its Return: the key is left alone here, and CreateTextEntryWindow
    // does not connect key events for such a box either.
    if (!box || box->IsSingleLine()) return 0;
    // Only Alt is looked at, so Return with another modifier ends the entry just as a plain Return
    // does.
    if (!(key.GetModifiers() & ZTTextInput::kAlt)) {
        sender->SendSimpleCommand(OkCommand);
        return 1;
    }
    // Alt+Return types a line break: the engine sees the key without its modifiers.
    ZTEvent plain = event;
    // The modifiers are cleared in key first and then written into the copy; without this step the
    // box would still be given the key with Alt.
    key.SetModifiers(0);
    key.WriteTo(plain);
    box->HandleKeyInput(plain);
    return 1;
}

// Replaces whatever the window argument held. Showing the window is left to RunTextEntryWindow,
// which lets a caller adjust the box in between.
void CreateTextEntryWindow(const SRect& place, const ZTEventSlot& handler, std::shared_ptr<ZTWindow>& window,
                           const ZTString& text, int32_t alignment, int32_t kind, int32_t maxLength,
                           uint32_t singleLine, const std::shared_ptr<ZTView>& owner) {
    window = ZTWindow::Create(SWindowDescription{6, 768, kWindowKindPopup, 2});
    const SRect client = window->GetClientRect();
    const std::shared_ptr<ZTEditBox> box = ZTEditBox::Create();
    window->AddSubview(box);
    SetEditBoxText(box, text);
    SetEditBoxAlignment(box, alignment);
    SetEditBoxInputKind(box, kind);
    SetEditBoxMaxLength(box, maxLength);
    SetEditBoxSingleLine(box, singleLine);
    if (!singleLine) box->GetEventSender().ConnectKind(&TextEntryKeyHandler, KeyDownEvent);
    box->SetIdentifier(kEntryBoxId);
    // Clears the two lowest bits and sets the lowest again for a multi-line box: a value of 7
    // becomes 5 for multi-line and 4 for single-line.
    box->SetFocusAcceptance((box->GetFocusAcceptance() & ~3u) | (singleLine ? 0u : 1u));
    // The client area was measured before the window gets its final frame below, so the box relies
    // on its resize flags to follow that change.
    box->SetFrame(client);
    box->SetResizeFlags(15);
    box->SetVisible(true);
    box->SetEnabled(true);
    box->SetFocus();
    box->GetEventSender().ConnectKind(handler, ControlNotificationEvent);
    box->GetEventSender().ConnectKind(&TextEntryKeyHandler,
                                      ZTInputMethodEventParameter::KindOfPlatformCode(kInputMethodConfirmRequest));
    SRect frame = place;
    // A place of {100, 50, 200, 70} gives a frame of {95, 45, 205, 75}.
    frame.Inflate(5, 5);
    window->SetFrame(frame);
    window->NotifyOwnerView(owner);
}

bool RunTextEntryWindow(const std::shared_ptr<ZTWindow>& window, bool, ZTString& out) {
    // The input scope a number or a text would announce is ignored by the platform window.
    const std::shared_ptr<ZTView> box = FindTextEntryBox(window);
    window->Show(true);
    const intptr_t result = window->RunModal();
    ZTString text;
    // The text is fetched while the window is still open, and only then is the window closed.
    GetEditBoxText(box, text);
    window->Close();
    // Cancel is the one result that drops the text; however else the modal run ends, the entry
    // counts as accepted.
    if (result == intptr_t(CancelCommand.Get())) {
        out.Clear();
        return false;
    }
    out = text;
    return true;
}

// The result is that of the parse, not of the window: a cancelled entry arrives here as an empty
// text.
bool RunNumberEntryWindow(const std::shared_ptr<ZTWindow>& window, ZTRational& out) {
    ZTString text;
    RunTextEntryWindow(window, true, text);
    return ParseDecimal(out, text);
}

bool EditTextInPlaceWithHandler(ZTString& out, const ZTString& initial, const SRect& place, int32_t alignment,
                                int32_t kind, int32_t maxLength, uint32_t singleLine,
                                const std::shared_ptr<ZTView>& owner, const ZTEventSlot& handler) {
    std::shared_ptr<ZTWindow> window;
    CreateTextEntryWindow(place, handler, window, initial, alignment, kind, maxLength, singleLine, owner);
    return RunTextEntryWindow(window, false, out);
}

bool EditTextInPlace(ZTString& out, const ZTString& initial, const SRect& place, int32_t alignment, int32_t kind,
                     int32_t maxLength, uint32_t singleLine, const std::shared_ptr<ZTView>& owner) {
    return EditTextInPlaceWithHandler(out, initial, place, alignment, kind, maxLength, singleLine, owner,
                                      &IgnoreNotification);
}

bool EditNumberInPlaceWithHandler(ZTRational& out, const ZTString& initial, const ZTRational& minimum,
                                  const ZTRational& maximum, const SRect& place, int32_t alignment, int32_t kind,
                                  int32_t maxLength, const std::shared_ptr<ZTView>& owner, bool alternative,
                                  const ZTEventSlot& handler) {
    // The initial text becomes the start value, which is 0 beforehand. Only an answer of 1 counts
    // as success, and the alignment and maximum length play no part on this route.
    if (alternative) {
        ZTRational value(0);
        ParseDecimal(value, initial);
        return RunPopupNumberEdit(out, value, minimum, maximum, kind, GetPopupNumberEditFrame(place), owner,
                                  handler) == 1;
    }
    std::shared_ptr<ZTWindow> window;
    CreateTextEntryWindow(place, handler, window, initial, alignment, kind, maxLength, 1, owner);
    const std::shared_ptr<ZTView> box = FindTextEntryBox(window);
    // The limits go in after the box has its initial text and before the modal run, so they are in
    // force while the user types.
    SetEditBoxMinimum(box, minimum);
    SetEditBoxMaximum(box, maximum);
    return RunNumberEntryWindow(window, out);
}

bool EditNumberInPlace(ZTRational& out, const ZTString& initial, const ZTRational& minimum, const ZTRational& maximum,
                       const SRect& place, int32_t alignment, int32_t kind, int32_t maxLength,
                       const std::shared_ptr<ZTView>& owner, bool alternative) {
    return EditNumberInPlaceWithHandler(out, initial, minimum, maximum, place, alignment, kind, maxLength, owner,
                                        alternative, &IgnoreNotification);
}

} // namespace Zantor
