#include "framework/platform/MessageLoopWin.h"

#include <atomic>

#include "framework/app/ZTModalMode.h"
#include "framework/platform/KeyCodesWin.h"
#include "framework/platform/WindowTableWin.h"

namespace Zantor {

namespace {
std::atomic<int> g_exitCode{0};
}

int GetExitCode() noexcept { return g_exitCode.load(); }

} // namespace Zantor

namespace Zantor::Legacy {

namespace {

std::atomic<const int32_t (*)[256]> g_keyCodeTable{nullptr};

// Down flags of the Shift, Alt, Ctrl and Space groups.
bool g_modifierDown[4] = {};

bool IsDown(int virtualKey) { return GetKeyState(virtualKey) < 0; }


bool AnyMouseButtonDown() {
    return IsDown(VK_LBUTTON) || IsDown(VK_RBUTTON) || IsDown(VK_MBUTTON) || IsDown(VK_XBUTTON1) ||
           IsDown(VK_XBUTTON2);
}

bool ModalModeActive() {
    try {
        return IsModalModeActive();
    } catch (...) {
        return false;  // no modal-mode manager yet
    }
}

int StoreQuit(const MSG& m) {
    g_exitCode.store(static_cast<int>(m.wParam));
    return 2;
}

void Handle(MSG& m, MessageFilter filter, void* filterData) {
    if (filter && filter(&m, filterData)) return;
    if (PreTranslateKeyMessage(&m)) return;
    TranslateMessage(&m);
    DispatchMessageW(&m);
}

} // namespace

int32_t KeyCodeFromVirtualKey(UINT virtualKey) noexcept {
    if (virtualKey > 0xFF) return 0;
    if (auto table = g_keyCodeTable.load()) return (*table)[virtualKey];
    switch (virtualKey) {
    case VK_SPACE: return kKeyCodeSpace;
    case VK_LSHIFT: return kKeyCodeLeftShift;
    case VK_RSHIFT: return kKeyCodeRightShift;
    case VK_LMENU: return kKeyCodeLeftAlt;
    case VK_RMENU: return kKeyCodeRightAlt;
    case VK_LCONTROL: return kKeyCodeLeftCtrl;
    case VK_RCONTROL: return kKeyCodeRightCtrl;
    default: return 0;
    }
}

void SetKeyCodeTable(const int32_t (*table)[256]) noexcept { g_keyCodeTable.store(table); }

namespace {

std::atomic<bool> g_modalLoopsEnding{false};
std::atomic<bool> g_closeAtOuterLoop{false};

int LoopUntilStopped(const int* stopFlag, MessageFilter filter, void* filterData, bool modal) {
    while (!(stopFlag && *stopFlag) && !(modal && g_modalLoopsEnding.load())) {
        // Back in the outer loop every modal loop and operation has ended: the close waiting for that is
        // handed to the window here, where no inner pump can take it, and the questions it may ask run their
        // loops again.
        if (!modal && g_closeAtOuterLoop.exchange(false)) {
            g_modalLoopsEnding.store(false);
            if (HWND main = GetMainWindowHandle()) SendMessageW(main, WM_CLOSE, 0, 0);
        }
        MSG m{};
        BOOL r = GetMessageW(&m, nullptr, 0, 0);
        if (r == 0) return StoreQuit(m);
        if (r == -1) return 3;
        Handle(m, filter, filterData);
    }
    return 1;
}

} // namespace

int RunMessageLoop(SPlatformApplication*, const int* stopFlag, intptr_t, MessageFilter filter, void* filterData) {
    return LoopUntilStopped(stopFlag, filter, filterData, false);
}

void SetModalLoopsEnding(bool ending, DWORD uiThread) {
    g_modalLoopsEnding.store(ending);
    // A loop asleep on its queue looks at the flag again.
    if (ending && uiThread) PostThreadMessageW(uiThread, WM_NULL, 0, 0);
}

void CloseMainWindowAtOuterLoop(DWORD uiThread) {
    g_closeAtOuterLoop.store(true);
    SetModalLoopsEnding(true, uiThread);
}

bool AreModalLoopsEnding() { return g_modalLoopsEnding.load(); }

void ForgetCloseAtOuterLoop() {
    g_closeAtOuterLoop.store(false);
    g_modalLoopsEnding.store(false);
}

int RunModalMessageLoop(SPlatformApplication*, const int* stopFlag, intptr_t) {
    return LoopUntilStopped(stopFlag, nullptr, nullptr, true);
}

int DrainPendingMessages(SPlatformApplication*) {
    MSG m{};
    while (PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE)) {
        BOOL r = GetMessageW(&m, nullptr, 0, 0);
        if (r == 0) {
            // The quit belongs to the outer loop: it goes back on the queue for it.
            PostQuitMessage(static_cast<int>(m.wParam));
            return StoreQuit(m);
        }
        if (r == -1) return 3;
        Handle(m, nullptr, nullptr);
    }
    return g_modalLoopsEnding.load() ? 4 : 1;
}

int32_t HeldModifierWord() {
    return (IsDown(VK_MENU) ? 1 : 0) | (IsDown(VK_SHIFT) ? 2 : 0) | (IsDown(VK_CONTROL) ? 4 : 0);
}

int32_t ModifierWordFromKeyFlags(WPARAM keys) {
    return ((keys & MK_ALT) ? 1 : 0) | ((keys & MK_SHIFT) ? 2 : 0) | ((keys & MK_CONTROL) ? 4 : 0);
}

void FillKeyRecord(UINT msg, WPARAM wParam, LPARAM lParamIn, SKeyRecord& key) {
    const auto lParam = static_cast<uint32_t>(lParamIn);
    const bool keyUp = msg == WM_KEYUP || msg == WM_SYSKEYUP;
    if (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) key.kind = 1;
    else if (keyUp) key.kind = 2;
    else if (msg == WM_CHAR || msg == WM_SYSCHAR) key.kind = 3;
    if (key.kind == 1 || key.kind == 2)
        key.keyCode = KeyCodeFromVirtualKey(Zantor::ResolveSidedVirtualKey(static_cast<UINT>(wParam), lParamIn));
    if (key.kind == 3) key.charCode = static_cast<int32_t>(wParam);
    key.repeatCount = static_cast<int32_t>(lParam & 0xFFFF);
    key.previousState = (lParam >> 30) & 1;
    if (key.repeatCount == 1 && !keyUp && key.previousState) key.repeatCount = 2;
    key.scanCode = (lParam >> 16) & 0xFF;
    key.extended = (lParam >> 24) & 1;
    key.contextCode = (lParam >> 29) & 1;
    key.transition = (lParam >> 31) & 1;
    key.modifiers = HeldModifierWord();
}

int PreTranslateKeyMessage(const MSG* message) {
    if (!message || message->message < WM_KEYDOWN || message->message > WM_UNICHAR) return 0;
    SPlatformApplication* app = GetPlatformApplication();
    if (!app || !app->callbacks.keyboard) return 0;

    const UINT msg = message->message;
    const WPARAM wParam = message->wParam;
    const bool keyUp = msg == WM_KEYUP || msg == WM_SYSKEYUP;
    const bool keyDown = msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN;

    SKeyRecord key{};
    FillKeyRecord(msg, wParam, message->lParam, key);

    int32_t held = app->altHeld;
    bool releaseMark = false;
    const bool isAlt = key.keyCode == kKeyCodeLeftAlt || key.keyCode == kKeyCodeRightAlt;
    if (key.kind == 1 && isAlt) {
        held = 1;
        if (IsDown(VK_CONTROL) || AnyMouseButtonDown() || key.repeatCount != 1 || ModalModeActive()) {
            SetAltState(app->altArmed, app, 1);
        } else if (!(app->altArmed && app->altHeld)) {
            app->altArmed = 1;
            app->altHeld = 1;
            if (app->callbacks.altKey) {
                SAltKeyNotification n{1, 1};
                app->callbacks.altKey(app, &n);
            }
        }
    } else if (key.kind == 2 && isAlt) {
        held = 0;
        releaseMark = app->altArmed != 0;
    }

    int result = 0;
    if (key.kind >= 1 && key.kind <= 3) {
        SKeyRecord copy = key;
        app->callbacks.keyboard(app, &copy);
        result = copy.answer;
    }

    if (keyDown || keyUp) {
        switch (wParam & 0xFF) {
        case VK_SHIFT: NoteModifierTransition(kKeyCodeLeftShift, keyDown); break;
        case VK_MENU: NoteModifierTransition(kKeyCodeLeftAlt, keyDown); break;
        case VK_CONTROL: NoteModifierTransition(kKeyCodeLeftCtrl, keyDown); break;
        case VK_SPACE: NoteModifierTransition(kKeyCodeSpace, keyDown); break;
        default: break;
        }
    }

    if (releaseMark) SetAltState(0, app, 0);
    else SetAltState(app->altArmed, app, held);
    return result;
}

void SetAltState(int32_t armed, SPlatformApplication* record, int32_t held) {
    if (!record) return;
    const bool changed = (armed != 0) != (record->altArmed != 0) || (held != 0) != (record->altHeld != 0);
    record->altArmed = armed;
    record->altHeld = held;
    if (changed && record->callbacks.altKey) {
        SAltKeyNotification n{armed ? 1 : 2, held};
        record->callbacks.altKey(record, &n);
    }
}

void ClearAltArmed(SPlatformApplication* record) {
    if (record) record->altArmed = 0;
}

int32_t GetAltArmed(SPlatformApplication* record) { return record ? record->altArmed : 0; }

void NoteModifierTransition(int32_t keyCode, bool down) {
    int group;
    switch (keyCode) {
    case kKeyCodeLeftShift: case kKeyCodeRightShift: group = 0; break;
    case kKeyCodeLeftAlt: case kKeyCodeRightAlt: group = 1; break;
    case kKeyCodeLeftCtrl: case kKeyCodeRightCtrl: group = 2; break;
    case kKeyCodeSpace: group = 3; break;
    default: return;
    }
    if (g_modifierDown[group] == down) return;
    g_modifierDown[group] = down;
    NudgeMouse();
}

void NudgeMouse() {
    int acceleration[3] = {};
    int speed = 0;
    if (!SystemParametersInfoW(SPI_GETMOUSE, 0, acceleration, 0)) return;
    if (!SystemParametersInfoW(SPI_GETMOUSESPEED, 0, &speed, 0)) return;
    int flat[3] = {0, 0, 0};
    SystemParametersInfoW(SPI_SETMOUSE, 0, flat, SPIF_SENDCHANGE);
    SystemParametersInfoW(SPI_SETMOUSESPEED, 0, reinterpret_cast<PVOID>(static_cast<intptr_t>(1)), SPIF_SENDCHANGE);
    INPUT moves[2] = {};
    moves[0].type = INPUT_MOUSE;
    moves[0].mi.dx = 1;
    moves[0].mi.dwFlags = MOUSEEVENTF_MOVE;
    moves[1].type = INPUT_MOUSE;
    moves[1].mi.dx = -1;
    moves[1].mi.dwFlags = MOUSEEVENTF_MOVE;
    SendInput(2, moves, sizeof(INPUT));
    SystemParametersInfoW(SPI_SETMOUSE, 0, acceleration, SPIF_SENDCHANGE);
    SystemParametersInfoW(SPI_SETMOUSESPEED, 0, reinterpret_cast<PVOID>(static_cast<intptr_t>(speed)),
                          SPIF_SENDCHANGE);
}

int PostApplicationEvent(uint32_t word, bool synchronous) {
    HWND main = GetMainWindowHandle();
    if (!main) return 0;
    if (synchronous) {
        SendMessageW(main, WM_ZTAPPLICATIONEVENT, word, 0);
        return 1;
    }
    return PostMessageW(main, WM_ZTAPPLICATIONEVENT, word, 0);
}

void DrainApplicationEvents(const int* stopFlag) {
    HWND main = GetMainWindowHandle();
    if (!main) return;
    while (!(stopFlag && *stopFlag)) {
        MSG m{};
        const BOOL got = GetMessageW(&m, main, WM_ZTAPPLICATIONEVENT, WM_ZTAPPLICATIONEVENT);
        // The quit belongs to the main loop: it goes back on the queue with its exit code.
        if (got == 0) PostQuitMessage(int(m.wParam));
        // A failing fetch ends the wait too, or it would spin.
        if (got <= 0) return;
        SendMessageW(m.hwnd, m.message, m.wParam, m.lParam);
    }
}

} // namespace Zantor::Legacy
