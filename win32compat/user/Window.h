#pragma once
// Window and class records of the window manager (internal to the stand-in). Everything here is read
// and changed with UserLock() held.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "win32compat/user/MessageQueue.h"
#include "win32compat/user/WinUser.h"

namespace w32c {

struct WindowClass {
    std::u16string name;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HICON iconSm = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    std::u16string menuName;
    const WCHAR* menuNamePtr = nullptr;  // integer resource ids are kept as given
    std::vector<BYTE> extra;
    int windows = 0;
};

enum class WindowState { Creating, Alive, Destroying };

struct Window {
    HWND hwnd = nullptr;
    std::shared_ptr<WindowClass> cls;
    std::shared_ptr<MessageQueue> queue;
    DWORD style = 0;
    DWORD exStyle = 0;
    Window* parent = nullptr;  // null for top-level and message-only windows
    bool messageOnly = false;
    HWND owner = nullptr;
    std::vector<Window*> children;  // front of the z-order first
    RECT wnd{};                     // window rectangle in the parent's client coordinates
    RECT client{};                  // client rectangle, same coordinates
    RECT normal{};                  // restored rectangle while minimised or maximised
    bool restoreToMaximized = false;
    std::u16string text;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    HMENU menu = nullptr;
    LONG_PTR id = 0;
    LONG_PTR userData = 0;
    std::vector<BYTE> extra;
    struct Prop {
        ATOM atom;             // nonzero for integer atoms
        std::u16string name;   // upper-cased name otherwise
        HANDLE data;
    };
    std::vector<Prop> props;
    WindowState state = WindowState::Creating;
    // Painting: the update region is kept as its bounding rectangle in client coordinates.
    bool hasUpdate = false;
    RECT update{};
    bool erase = false;
};

// Handle of the desktop window and of the hidden parent of message-only windows.
HWND DesktopHandle();
HWND MessageRootHandle();

Window* FindWindowLocked(HWND hwnd);
// Windows that are alive (not being created or destroyed) and of this thread.
std::vector<Window*>& TopLevelWindowsLocked();  // z-order, front first
std::vector<Window*>& MessageOnlyWindowsLocked();
std::vector<Window*>& SiblingListLocked(Window* w);
void ForEachWindowLocked(const std::function<void(Window*)>& fn);  // every window, parents first

Window* RootOf(Window* w);
bool IsDescendantOf(Window* w, Window* ancestor);  // true when w is ancestor or below it
bool IsVisibleLocked(const Window* w);              // the window and all its parents are visible
bool IsTopLevel(const Window* w);
POINT ClientOriginOnScreenLocked(const Window* w);
RECT WindowRectOnScreenLocked(const Window* w);
RECT ClientRectOnScreenLocked(const Window* w);
// Deepest visible window under a screen point by geometry alone (disabled children pass the point to
// their parent); skip lists windows that answered HTTRANSPARENT.
Window* WindowAtPointLocked(POINT pt, const std::vector<HWND>& skip = {});

// Non-client geometry shared by AdjustWindowRectEx, WM_NCCALCSIZE and WM_NCHITTEST.
RECT FrameInsets(DWORD style, DWORD exStyle, bool menu);
int FrameBorder(DWORD style, DWORD exStyle);  // outer border thickness (sizing or fixed frame)
LRESULT DefaultHitTest(HWND hwnd, POINT screenPt);

// Atoms shared by class names and registered window messages (0xC000 and up).
ATOM AddUserAtomLocked(std::u16string_view name);
ATOM FindUserAtomLocked(std::u16string_view name);
std::u16string UserAtomNameLocked(ATOM atom);
std::u16string UpperCase(std::u16string_view s);

// Activation and focus, shared by window positions, destruction and input.
HWND ActiveWindowLocked();
std::shared_ptr<MessageQueue> ActiveQueueLocked();
void ClearActiveForQueueLocked(MessageQueue* q);
// Makes hwnd the active (and foreground) window with Windows' message order; how is WA_ACTIVE or
// WA_CLICKACTIVE. Lock not held.
void ActivateWindowInternal(HWND hwnd, WORD how, bool bringToTop);
// Hands activation on when hwnd stops being a possible active window (hidden, minimised, destroyed).
void ActivateOtherWindow(HWND hwnd);
bool CanActivateLocked(const Window* w);
void SetFocusInternal(HWND hwnd);

// Removes a dead thread's windows without messages.
void DropWindowsOfQueueLocked(MessageQueue* q);

// The windows this thread removed since its last call, with the listeners to tell (WindowGone.h); the user
// lock's release tells them once it no longer holds the lock. Only the removing thread tells: another one
// may be releasing the lock while it holds a lock of the listener's own.
struct GoneWindows {
    std::vector<HWND> windows;
    std::vector<void (*)(HWND)> listeners;
};
GoneWindows TakeGoneWindowsLocked();

// Window positions.
// Minimises or maximises a hidden window at creation (WS_MINIMIZE, WS_MAXIMIZE) without showing it.
void ApplyInitialState(HWND hwnd, int cmd);
// The default track and maximised sizes, after the window's WM_GETMINMAXINFO.
MINMAXINFO QueryMinMaxInfo(HWND hwnd);
BOOL SetWindowPosInternal(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags);
void BringToTopLocked(Window* w);
void LinkWindowLocked(Window* w, HWND after);
void UnlinkWindowLocked(Window* w);

// Painting.
void InvalidateLocked(Window* w, const RECT* clientRect, bool erase, bool children);
Window* FindPaintWindowLocked(MessageQueue& q, HWND filter);
void ClearPaintLocked(Window* w);

// Cursors.
HCURSOR SystemCursor(int id);

} // namespace w32c
