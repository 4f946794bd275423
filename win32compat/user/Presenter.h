#pragma once
// The presenter (internal): the pixels of every top-level window, one surface the size of its window
// rectangle, and their display. Headless unless a display is connected; then each shown top-level
// window with pixels gets a real X11 window (see PresenterX11.cpp).
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <new>
#include <vector>

#include "win32compat/gdi/GdiObjects.h"
#include "win32compat/user/WinUser.h"

namespace w32c::presenter {

// Surface pixels start on a cache line, so that a back buffer's blocks stream into whole lines of their own.
template <class T>
struct LineAlignedAllocator {
    using value_type = T;
    LineAlignedAllocator() = default;
    template <class U>
    LineAlignedAllocator(const LineAlignedAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(64))); }
    void deallocate(T* p, size_t) { ::operator delete(p, std::align_val_t(64)); }
    friend bool operator==(const LineAlignedAllocator&, const LineAlignedAllocator&) { return true; }
};

struct Surface {
    int width = 0;
    int height = 0;
    std::vector<uint8_t, LineAlignedAllocator<uint8_t>> pixels;  // BGRA, top-down, width * 4 bytes a row
    bool perPixelAlpha = false;   // the pixels came from UpdateLayeredWindow (premultiplied)
    bool hasContent = false;
    BYTE constantAlpha = 255;     // UpdateLayeredWindow's SourceConstantAlpha
    uint64_t presents = 0;

    Canvas GetCanvas() { return Canvas{pixels.data(), width, height, ptrdiff_t(width) * 4, PixelFormat{}}; }
};

// Guards every surface and the display's state. It may be held while the window manager's lock is
// taken, never the other way round.
std::mutex& Lock();

enum class Content { Drawn, Layered };

// Runs fn on the pixels of hwnd's top-level window (made or resized to the window's size first) with the
// client origin and client box of hwnd in surface coordinates; fn answers the rectangle it touched,
// which is then shown. False when hwnd is no window. Lock not held.
bool WithWindowPixels(HWND hwnd, Content content,
                      const std::function<RECT(Canvas& canvas, POINT clientOrigin, RECT clientBox)>& fn);

// UpdateLayeredWindow's constant alpha for the window's pixels.
void SetConstantAlpha(HWND hwnd, BYTE alpha);

// A copy of the surface of hwnd's top-level window; false when it has none.
bool CopySurface(HWND hwnd, Surface& out, RECT* clientInSurface);

// The colour of the screen at a point as a screen read sees it: the front-most shown top-level window
// there that is not layered (layered windows stay out of screen reads) and has pixels, else the
// desktop's colour; CLR_INVALID off every monitor.
COLORREF ScreenPixel(POINT point);

// What the display needs to know of a top-level window.
struct TopLevelState {
    HWND hwnd = nullptr;
    RECT rect{};  // window rectangle on the virtual desktop
    bool visible = false;
    bool layered = false;
    bool hasAttributes = false;  // SetLayeredWindowAttributes was called
    BYTE attributeAlpha = 255;
    std::u16string title;  // the window's text: the X11 window's name
    HWND owner = nullptr;
    bool acceptsFiles = false;  // the window or one of its children takes dropped files
};
// Every top-level window (message-only windows left out), the top of the z-order first. Takes the window
// manager's lock.
std::vector<TopLevelState> TopLevelStates();
TopLevelState StateOf(HWND root);

// Surfaces of windows that no longer exist are dropped. Lock held.
void PruneLocked();
// Every surface with its window. Lock held.
void ForEachSurfaceLocked(const std::function<void(HWND, Surface&)>& fn);

} // namespace w32c::presenter

namespace w32c::display {

// The X11 side; every call but Connect, Disconnect and Sync is made with the presenter's lock held.
// One display thread makes every call on the connection, from its opening to its closing; the calls
// below hand it work and wait for it where they need its answer.
bool Connect(const char* name);
void Disconnect();
bool ConnectedLocked();
bool UsesShmLocked();
// The rectangle of the surface of root is shown in its window's X11 window soon.
void PutLocked(HWND root, const RECT& rect);
// Windows created, mapped, moved, unmapped and destroyed to match the top-level windows; what was drawn
// shown; pending X11 input turned into injected input; the server caught up.
void Sync();
unsigned long WindowOfLocked(HWND root);
// handler is called, on a thread of the stand-in, once the X server of the connection went away (a logout
// ends it): the windows are no longer shown, and the program goes on until it ends.
void SetLostHandler(void (*handler)());
// For tests: the input method's preedit callbacks played on a window's context as Xlib plays them, the
// steps they make delivered. With text a draw of the whole preedit with the caret; else a caret move of
// the direction (an XIMCaretDirection) and position. Answers the caret's place, -1 without the window.
int PlayPreeditCallback(HWND root, const std::u16string* text, int caret, int direction);

} // namespace w32c::display
