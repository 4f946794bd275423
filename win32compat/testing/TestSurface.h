#pragma once
// What the presenter shows, for tests: the pixels of a window as presented, a PNG of them, and the
// X11 display that shows them when one is connected.
#include <cstdint>
#include <string>
#include <vector>

#include "win32compat/user/WinUser.h"

namespace w32c::testsurface {

struct Capture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, top-down
    bool perPixelAlpha = false;    // content of UpdateLayeredWindow, premultiplied
    BYTE constantAlpha = 255;

    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// The presented pixels of a window's client area (for a child, the part of its top-level window's
// pixels under it); empty when nothing was ever presented there.
Capture CaptureClient(HWND hwnd);
// The whole window rectangle of a top-level window.
Capture CaptureWindow(HWND hwnd);
// Writes the capture as an 8-bit RGBA PNG file; false when it cannot.
bool SavePng(const Capture& capture, const std::string& path);

// The real display: connects to an X11 server (as ":1"); false when it cannot. Without a call the
// DISPLAY variable is used, once, at the first drawing.
bool ConnectDisplay(const char* name);
void DisconnectDisplay();
bool DisplayConnected();
bool DisplayUsesShm();
// Brings the X11 windows in line with the top-level windows, turns the pending X11 input into
// messages (delivered to the queues as injected input) and waits for the server to catch up.
void SyncDisplay();
// The X11 window that shows a top-level window, 0 when none.
unsigned long DisplayWindowOf(HWND hwnd);
// The whole window drawn in one colour (0xRRGGBB).
void FillWindow(HWND hwnd, uint32_t color);
// A shown window filled and brought to the display, which shows a window once it has pixels; its X11
// window.
unsigned long PresentFilled(HWND hwnd, uint32_t color);
// What an input method's server can ask that the one the tests run never does: the whole preedit drawn
// with its caret, and the caret moved alone (direction an XIMCaretDirection); the composition steps they
// make are delivered. Each answers the caret's place, -1 for a window without an X11 window.
int PlayPreeditDraw(HWND hwnd, const std::u16string& text, int caret);
int PlayPreeditCaret(HWND hwnd, int direction, int position);

} // namespace w32c::testsurface
