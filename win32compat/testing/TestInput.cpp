/*
 * Turns calls from tests into injected mouse, wheel and key events, and lets the test decide when
 * they are handled. The input functions only inject; Pump then dispatches what has reached the
 * calling thread's queue. SetDesktop changes the monitors through the environment.
 */
#include "win32compat/testing/TestInput.h"

#include <cstdlib>

#include "win32compat/user/Desktop.h"
#include "win32compat/user/Input.h"

namespace w32c::testinput {
namespace {

// A code outside the listed ones counts as the left button. The xbutton value stays 0 except for
// the two X buttons, which share their messages and are told apart by it.
UINT ButtonMessage(int button, bool down, DWORD& xbutton) {
    xbutton = 0;
    switch (button) {
    case VK_RBUTTON: return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    case VK_MBUTTON: return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    case VK_XBUTTON1:
    case VK_XBUTTON2: xbutton = button == VK_XBUTTON1 ? XBUTTON1 : XBUTTON2; return down ? WM_XBUTTONDOWN : WM_XBUTTONUP;
    default: return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    }
}

// Right Ctrl and right Alt have the scan codes of the left keys and differ from them only by the
// extended flag.
bool IsExtendedSide(BYTE vk) { return vk == VK_RCONTROL || vk == VK_RMENU; }

} // namespace

void MoveTo(int x, int y) { InjectMouseMove(POINT{x, y}, 0, 0); }

void ButtonDown(int button) {
    DWORD x;
    UINT msg = ButtonMessage(button, true, x);
    InjectMouseButton(msg, x, 0, 0);
}

void ButtonUp(int button) {
    DWORD x;
    UINT msg = ButtonMessage(button, false, x);
    InjectMouseButton(msg, x, 0, 0);
}

void Click(int x, int y, int button) {
    MoveTo(x, y);
    ButtonDown(button);
    ButtonUp(button);
}

void Wheel(int delta) { InjectWheel(false, delta, 0, 0); }
void HorizontalWheel(int delta) { InjectWheel(true, delta, 0, 0); }

void KeyDown(BYTE vk) { InjectKey(vk, 0, IsExtendedSide(vk), false, 0, 0); }
void KeyUp(BYTE vk) { InjectKey(vk, 0, IsExtendedSide(vk), true, 0, 0); }

void Key(BYTE vk) {
    KeyDown(vk);
    KeyUp(vk);
}

void Type(std::u16string_view text) {
    for (char16_t ch : text) {
        // Units 0x20 to 0x7F, return and tab are looked up as keys. For 'A' the lookup gives
        // 0x141: the low byte 0x41 is the key and bit 0x100 asks for Shift. Other units go as
        // packets, so a surrogate pair makes two.
        SHORT scan = (ch < 0x80 && ch >= 0x20) || ch == u'\r' || ch == u'\t' ? VkKeyScanW(ch) : SHORT(-1);
        if (scan == -1) {
            InjectUnicode(ch, false, 0, 0);
            InjectUnicode(ch, true, 0, 0);
            continue;
        }
        const bool shift = scan & 0x100;
        if (shift) KeyDown(VK_LSHIFT);
        Key(BYTE(scan & 0xFF));
        if (shift) KeyUp(VK_LSHIFT);
    }
}

int Pump() {
    int n = 0;
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
            // Posting the quit again, with its exit code, leaves it for an outer message loop; it
            // is not counted.
            PostQuitMessage(int(m.wParam));
            break;
        }
        TranslateMessage(&m);
        DispatchMessageW(&m);
        ++n;
    }
    return n;
}

void SetDesktop(const char* spec) {
    if (spec)
        setenv("QUILVANE_DESKTOP", spec, 1);
    else
        unsetenv("QUILVANE_DESKTOP");
    ReloadDesktop();
    // The size is read after the reload so that WM_DISPLAYCHANGE carries the new one, with 32 bits
    // per pixel as its wParam.
    const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
        SendNotifyMessageW(h, WM_DISPLAYCHANGE, 32, MAKELPARAM(cx, cy));
}

void Reset() { ResetInputState(); }

} // namespace w32c::testinput
