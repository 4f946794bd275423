// What the views ask of their window through the root view: activation and input state, coordinates,
// redraws, cursor, input method, scale, pointer and keys, the caption region, owned windows, boards and
// commands no view answered.
#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTKeyStateMonitor.h"
#include "framework/app/ZTKeyboardEventParameter.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/ui/window/ZTSash.h"
#include "framework/ui/window/ZTWindow.h"
#include "framework/ui/window/ZTWindowRegistry.h"
#include "win32compat/Windows.h"

namespace Zantor {

namespace {

// The same bit as the constant of this name in ZTSashKeyboard.cpp; the two must change together.
constexpr uint32_t kKeyboardNavigation = 0x4;

// The window's panel functions take the control id and not the handle. A null board gives 0.
int32_t BoardItemOf(HWND board) { return board ? int32_t(GetDlgCtrlID(board)) : 0; }

} // namespace

// The window that takes the keys, not the one drawn active: document windows never draw active, and the
// main window keeps its look while another window is key.
bool ZTSash::IsWindowActive() {
    auto window = GetWindow();
    // The registry may be null, in which case no window counts as active.
    const ZTWindowRegistry* registry = ZTWindowRegistry::Get();
    return window && registry && registry->IsApplicationActive() && window->IsKeyWindow();
}

bool ZTSash::IsInputEnabled() {
    auto window = GetWindow();
    return window && window->IsInputEnabled();
}

// Asks first and acts second: a query event finds out whether anyone knows the command and has it
// enabled, and only then does a separate execute event run it. The result is 0 if nobody answered
// the query, and 1 if it was answered, even with the command disabled, so 1 does not prove that
// anything ran.
uint32_t ZTSash::SendCommand(uint32_t command, uint32_t value) {
    auto window = GetWindow();
    if (command == 0 || !window) return 0;
    ZTCommandEventParameter query(CommandQueryEvent);
    query.SetCommand(command);
    query.SetArgument(int32_t(value));
    ZTEvent event;
    query.WriteTo(event);
    if (!window->SendEvent(event)) return 0;
    // Read back from the event and not from query, since a handler's answer is written into the
    // event.
    if (ZTCommandEventParameter(event).GetEnabled()) {
        ZTCommandEventParameter execute(CommandExecuteEvent);
        execute.SetCommand(command);
        execute.SetArgument(int32_t(value));
        ZTEvent run;
        execute.WriteTo(run);
        window->SendEvent(run);
    }
    return 1;
}

uint32_t ZTSash::HandleEvent(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    uint32_t direct = 0;
    // Stays 0 when the event has no such parameter. A non-zero value keeps a climbing event in
    // this root instead of passing it to the window.
    event.FindUnsignedParameter(DirectDispatchKey, direct);
    const bool climbs = kind == ControlNotificationEvent || (IsCommandEventKind(kind) && (GetBubblingFlags() & 1));
    // What would climb past the root goes on to the window.
    if (climbs && !direct) {
        auto window = GetWindow();
        return window ? window->SendEvent(event) : 0;
    }
    // The window learns whether its pointer and key input was taken (an untaken Alt+F4 is the platform's).
    if (ZTMouseEventParameter::IsMouseEventKind(kind)) return HandleMouse(event);
    if (ZTKeyboardEventParameter::IsKeyboardEventKind(kind)) return HandleKey(event);
    return ZTView::HandleEvent(event);
}

// Adjusts the draw flags for the whole view tree before the base class draws. With keyboard
// navigation on and the capture held by a view other than the focus view, flags of 0x4 become
// 0x104 and then 0x100. Without a focus view, any capture clears 0x4.
uint32_t ZTSash::Draw(ZTEvent& event) {
    if (auto window = GetWindow()) {
        ZTDrawEventParameter draw(event);
        int32_t flags = draw.GetDrawFlags();
        if (window->GetOptions() & kKeyboardNavigation) flags |= 0x100;
        auto capture = m_captureView.lock();
        if (capture && capture != m_focusView.lock()) flags &= ~0x4;
        draw.SetDrawFlags(flags);
        // The parameter object is a separate copy, so without this write ZTView::Draw would still
        // see the old flags.
        draw.WriteTo(event);
    }
    return ZTView::Draw(event);
}

// ---- Coordinates ----

bool ZTSash::ConvertPointToScreen(SPoint& out, const SPoint& in) {
    auto window = GetWindow();
    return window && window->ClientToScreen(out, in);
}

bool ZTSash::ConvertRectToScreen(SRect& out, const SRect& in) {
    auto window = GetWindow();
    return window && window->ClientToScreen(out, in);
}

bool ZTSash::ConvertPointFromScreen(SPoint& out, const SPoint& in) {
    auto window = GetWindow();
    return window && window->ScreenToClient(out, in);
}

bool ZTSash::ConvertRectFromScreen(SRect& out, const SRect& in) {
    auto window = GetWindow();
    return window && window->ScreenToClient(out, in);
}

bool ZTSash::ConvertPointToScreenD(SPointD& out, const SPointD& in) {
    auto window = GetWindow();
    return window && window->ClientToScreen(out, in);
}

bool ZTSash::ConvertPointFromScreenD(SPointD& out, const SPointD& in) {
    auto window = GetWindow();
    return window && window->ScreenToClient(out, in);
}

// ---- Windows, redraws and the cursor ----

bool ZTSash::ShowWindowRelative(const std::shared_ptr<ZTWindow>& other, int32_t mode) {
    auto window = GetWindow();
    if (!window || !other) return false;
    if (mode == 2) other->CreateAsMenu(window);
    else if (mode == 3) other->CreateAsPopup(window);
    else if (mode != 1) return false;
    other->Show(true);
    return true;
}

void ZTSash::InvalidateWindowRect(const SRect& windowRect) {
    auto window = GetWindow();
    if (!window) return;
    SRect clipped = windowRect;
    // Only the part inside the root reaches the window: with bounds of 640 by 480, {600, 400, 700,
    // 500} is cut to {600, 400, 640, 480}. A rectangle wholly outside is dropped.
    if (clipped.Intersect(GetBounds())) window->Invalidate(clipped);
}

void ZTSash::UpdateWindowNow() {
    auto window = GetWindow();
    if (window && window->HasPlatformWindow() && window->IsVisible()) window->Update();
}

void ZTSash::RefreshCursorFor(ZTView* view) {
    auto window = GetWindow();
    if (!view || !window) return;
    SRect area;
    view->ConvertRectToWindow(area, view->GetBounds());
    SPoint pointer;
    if (!window->GetPointerPosition(pointer)) return;
    const bool inside = area.ContainsPoint(pointer);
    // With the pointer elsewhere, the cursor is not this view's to change, unless the window holds
    // the mouse capture and so decides the cursor outside its area too.
    if (window->HasMouseCapture() || inside) window->RefreshCursor(area);
}

// ---- Input method ----

void ZTSash::BeginTextInput(ZTView*) {}
void ZTSash::EndTextInput(ZTView*) {}
void ZTSash::SetInputMethodMode(uint32_t) {}
void ZTSash::SetInputMethodConversion(int32_t) {}

void ZTSash::CompleteInputMethodComposition() {
    if (auto window = GetWindow()) window->CompleteComposition();
}

void ZTSash::SetInputMethodOpen(int32_t open) {
    if (auto window = GetWindow()) window->SetInputMethodOpen(open != 0);
}

int32_t ZTSash::IsInputMethodOpen() {
    auto window = GetWindow();
    return window && window->IsInputMethodOpen() ? 1 : 0;
}

void ZTSash::SetInputMethodNativeMode() {
    if (auto window = GetWindow()) window->SetNativeConversion();
}

// ---- Window queries ----

double ZTSash::GetWindowScaleFactor() {
    auto window = GetWindow();
    // A gone window has no scale: callers divide by it.
    return window ? window->GetScaleFactor() : 1.0;
}

// Without a window the output is set to (-1, -1) as well as returning false, so a caller that
// ignores the result does not work with a stale point.
bool ZTSash::GetPointerPosition(SPoint& out) {
    auto window = GetWindow();
    if (!window) {
        out = SPoint{-1, -1};
        return false;
    }
    return window->GetPointerPosition(out) != 0;
}

uint32_t ZTSash::GetInputStateFlags() {
    auto window = GetWindow();
    // The high word tells which input is still waiting in the queue; the low word, shifted out
    // here, tells only what was added since the last query.
    return window && window->HasPlatformWindow() ? uint32_t(::GetQueueStatus(QS_INPUT) >> 16) : 0;
}

uint32_t ZTSash::IsKeyDown(int32_t keyCode) {
    auto window = GetWindow();
    return window && window->IsKeyDown(keyCode) ? 1 : 0;
}

// An invisible root gives an empty rectangle; a root without a window gives its whole bounds.
void ZTSash::GetVisibleRect(SRect& out) {
    if (!IsEffectivelyVisible()) {
        out = SRect{0, 0, 0, 0};
        return;
    }
    out = GetBounds();
    auto window = GetWindow();
    if (!window) return;
    SRect frame = window->GetFrame();
    // Moves the frame to the origin so that it can be compared with the bounds: {100, 50, 740,
    // 530} becomes {0, 0, 640, 480}.
    frame.Offset(-frame.left, -frame.top);
    out.Intersect(frame);
}

void ZTSash::SetWindowCaptionArea(const SRect& area, const std::shared_ptr<std::vector<SRect>>& excluded) {
    if (auto window = GetWindow()) window->SetCaptionRegion(area, excluded);
}

// ---- Boards ----

HWND ZTSash::CreateBoard(int32_t boardId) {
    auto window = GetWindow();
    if (!window) return nullptr;
    const int32_t item = window->GetPanelValue(uint32_t(boardId));
    return item ? window->GetPanelItemWindow(item) : nullptr;
}

void ZTSash::DestroyBoard(HWND board) {
    auto window = GetWindow();
    if (!window || !board) return;
    // The view is looked up while the board still exists, because its board id is needed for the
    // call that destroys it. A board without a view is passed with id 0.
    const auto view = FindViewByBoardWindow(board);
    window->DestroyPanelItem(BoardItemOf(board), view ? uint32_t(view->GetBoardId()) : 0);
}

void ZTSash::ShowBoard(HWND board, bool show) {
    if (auto window = GetWindow()) window->ShowPanelItem(BoardItemOf(board), show);
}

void ZTSash::EnableBoard(HWND board, bool enable) {
    if (auto window = GetWindow()) window->EnablePanelItem(BoardItemOf(board), enable);
}

void ZTSash::SetBoardFrame(HWND board, const SRect& windowRect) {
    if (auto window = GetWindow()) window->MovePanelItem(BoardItemOf(board), windowRect);
}

// Without a window the result is 0 and answer keeps what the caller put there.
int32_t ZTSash::TellBoard(HWND board, int32_t boardId, ZTString& answer, const ZTString& command) {
    auto window = GetWindow();
    if (!window) return 0;
    return window->CallPanelFunction(BoardItemOf(board), uint32_t(boardId), answer, command);
}

} // namespace Zantor
