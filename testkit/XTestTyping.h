#pragma once
// Text typed through the X server's test extension as a user's keyboard gives it: each character its key,
// with Shift held where the keyboard map puts it on the shifted level. The caller links Xtst.
#include <string>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace testkit {

// A quick typist's pace from key to key: slow enough that a program's work between two keys (a folder
// listed, a completion) comes in between, as it does under a hand.
constexpr unsigned long kHandKeyDelayMs = 30;

// A character of a path or name: a letter, a digit or one of / . - _ and space.
inline KeySym KeySymOfCharacter(char c) {
    switch (c) {
    case '/': return XK_slash;
    case '.': return XK_period;
    case '-': return XK_minus;
    case '_': return XK_underscore;
    case ' ': return XK_space;
    default: return XStringToKeysym(std::string(1, c).c_str());
    }
}

// One key pressed and let go, with the modifier held around it when one is given; the press comes
// pressDelayMs after the requests before it.
inline void PressKey(Display* display, KeySym sym, KeySym modifier = NoSymbol, unsigned long pressDelayMs = 0) {
    const KeyCode code = XKeysymToKeycode(display, sym);
    const KeyCode held = modifier != NoSymbol ? XKeysymToKeycode(display, modifier) : 0;
    if (held) XTestFakeKeyEvent(display, held, True, 0);
    XTestFakeKeyEvent(display, code, True, pressDelayMs);
    XTestFakeKeyEvent(display, code, False, 0);
    if (held) XTestFakeKeyEvent(display, held, False, 0);
}

// Each key comes pressDelayMs after the one before it: 0 types as fast as the server takes them.
inline void TypeText(Display* display, const std::string& text, unsigned long pressDelayMs = 0) {
    for (char c : text) {
        const KeySym sym = KeySymOfCharacter(c);
        const KeyCode code = XKeysymToKeycode(display, sym);
        const bool shifted = XkbKeycodeToKeysym(display, code, 0, 0) != sym;
        PressKey(display, sym, shifted ? XK_Shift_L : NoSymbol, pressDelayMs);
    }
}

} // namespace testkit
