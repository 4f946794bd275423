// Update regions, WM_PAINT and the device contexts of windows and the screen.
#include <algorithm>

#include "win32compat/gdi/DeviceContext.h"
#include "win32compat/user/Window.h"

namespace w32c {
namespace {

// The stored client rectangle need not begin at 0,0, so only its size is kept: {10, 30, 210, 130}
// gives {0, 0, 200, 100}.
RECT ClientBox(const Window* w) {
    return RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
}

// A null filter lets every window through, while -1 lets none through, as in GetMessageW, where it
// asks for thread messages only. A filter handle that no longer names a window matches nothing.
bool FilterMatches(HWND filter, Window* w) {
    if (!filter) return true;
    if (filter == reinterpret_cast<HWND>(-1)) return false;
    Window* f = FindWindowLocked(filter);
    return f && IsDescendantOf(w, f);
}

void ValidateLocked(Window* w, const RECT* rect) {
    if (!w->hasUpdate) return;
    if (!rect) {
        w->hasUpdate = false;
        w->erase = false;
        return;
    }
    // The update region is kept as a rectangle: a validated band that spans it shrinks it, any other
    // part leaves it as it was (painting a little more is harmless, painting less is not).
    RECT u = w->update, v;
    // Without an overlap there is nothing to take away, and the pending erase stays as well.
    if (!IntersectRect(&v, rect, &u)) return;
    if (EqualRect(&v, &u)) {
        w->hasUpdate = false;
        w->erase = false;
        return;
    }
    // With an update of {0, 0, 100, 100}, validating {0, 0, 100, 40} leaves {0, 40, 100, 100}. A
    // band through the middle, {0, 40, 100, 60}, touches neither end and changes nothing, since
    // the rest would be two rectangles.
    if (v.left <= u.left && v.right >= u.right) {
        if (v.top <= u.top)
            u.top = v.bottom;
        else if (v.bottom >= u.bottom)
            u.bottom = v.top;
    } else if (v.top <= u.top && v.bottom >= u.bottom) {
        if (v.left <= u.left)
            u.left = v.right;
        else if (v.right >= u.right)
            u.right = v.left;
    }
    w->update = u;
}

} // namespace

// Adds to the update region in client coordinates; a null rectangle means the whole client area.
// The region is one bounding box, so {0, 0, 10, 10} joined with {90, 90, 100, 100} becomes {0, 0,
// 100, 100}. A window that is not visible collects nothing.
void InvalidateLocked(Window* w, const RECT* clientRect, bool erase, bool children) {
    if (!IsVisibleLocked(w)) return;
    RECT box = ClientBox(w), r;
    if (!IntersectRect(&r, clientRect ? clientRect : &box, &box)) return;
    if (w->hasUpdate)
        UnionRect(&w->update, &w->update, &r);
    else
        w->update = r;
    w->hasUpdate = true;
    // A request to erase sticks: a later invalidation without erase does not take it back.
    w->erase = w->erase || erase;
    WakeQueueLocked(*w->queue, QS_PAINT);
    if (!children || (w->style & WS_CLIPCHILDREN)) return;
    for (Window* c : w->children) {
        RECT part;
        if (!(c->style & WS_VISIBLE) || !IntersectRect(&part, &r, &c->wnd)) continue;
        // The part is in the parent's client coordinates and the recursive call wants the child's
        // own. For a child whose client area starts at 50,60, {50, 60, 80, 90} becomes {0, 0, 30,
        // 30}. Whatever falls on the child's frame is cut off by the clipping at the start of the
        // call.
        OffsetRect(&part, -c->client.left, -c->client.top);
        InvalidateLocked(c, &part, erase, true);
    }
}

// Goes down the whole subtree without looking at visibility, so hidden children lose their pending
// updates too.
void ClearPaintLocked(Window* w) {
    w->hasUpdate = false;
    w->erase = false;
    for (Window* c : w->children) ClearPaintLocked(c);
}

// The first match of the walk wins. The window keeps its update, so the same one is found again
// until BeginPaint or a validation clears it.
Window* FindPaintWindowLocked(MessageQueue& q, HWND filter) {
    Window* found = nullptr;
    ForEachWindowLocked([&](Window* w) {
        if (!found && w->hasUpdate && w->queue.get() == &q && IsVisibleLocked(w) && FilterMatches(filter, w))
            found = w;
    });
    return found;
}

} // namespace w32c

using namespace w32c;

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    UserGuard lk(UserLock());
    // Without a particular window every top-level window is invalidated in full, and the rectangle
    // passed in is ignored.
    if (!hwnd || hwnd == DesktopHandle()) {
        for (Window* w : TopLevelWindowsLocked()) InvalidateLocked(w, nullptr, erase, true);
        return TRUE;
    }
    Window* w = FindWindowLocked(hwnd);
    if (!w) return FailWith(ERROR_INVALID_WINDOW_HANDLE);
    InvalidateLocked(w, rect, erase, true);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
    UserGuard lk(UserLock());
    if (!hwnd) {
        // A null handle validates the windows of all threads completely; the rectangle plays no
        // part.
        ForEachWindowLocked([](Window* w) { ValidateLocked(w, nullptr); });
        return TRUE;
    }
    Window* w = FindWindowLocked(hwnd);
    if (!w) return FailWith(ERROR_INVALID_WINDOW_HANDLE);
    ValidateLocked(w, rect);
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase) {
    bool sendErase = false, has;
    {
        UserGuard lk(UserLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w) return FailWith(ERROR_INVALID_WINDOW_HANDLE);
        has = w->hasUpdate;
        if (rect) *rect = has ? w->update : RECT{0, 0, 0, 0};
        // The flag is cleared under the lock, before the message goes out, so that a following
        // BeginPaint does not erase a second time. The update region itself stays pending.
        if (erase && has && w->erase) {
            w->erase = false;
            sendErase = true;
        }
    }
    if (sendErase) {
        HDC dc = GetDC(hwnd);
        SendInternal(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        ReleaseDC(hwnd, dc);
    }
    return has;
}

BOOL UpdateWindow(HWND hwnd) {
    // Handles are gathered instead of pointers, because the lock is released while the window
    // procedures run and any of them may destroy a window in the list.
    std::vector<HWND> dirty;
    {
        UserGuard lk(UserLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w) return FailWith(ERROR_INVALID_WINDOW_HANDLE);
        std::function<void(Window*)> walk = [&](Window* x) {
            if (x->hasUpdate && IsVisibleLocked(x)) dirty.push_back(x->hwnd);
            for (Window* c : x->children) walk(c);
        };
        walk(w);
    }
    // WM_PAINT is sent at once, past the queue, the window first and then its children.
    for (HWND h : dirty) {
        // An earlier WM_PAINT may have validated, hidden or destroyed this window, so its state is
        // looked up afresh before each send.
        bool still;
        {
            UserGuard lk(UserLock());
            Window* w = FindWindowLocked(h);
            still = w && w->hasUpdate && IsVisibleLocked(w);
        }
        if (still) SendInternal(h, WM_PAINT, 0, 0);
    }
    return TRUE;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint) {
    if (!paint) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    RECT area{};
    bool erase;
    {
        UserGuard lk(UserLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        // With no update pending the area stays empty, and so do the clip and rcPaint.
        if (w->hasUpdate) area = w->update;
        erase = w->erase;
        // Cleared before any drawing, so an invalidation that comes during the painting starts a
        // new update and is not lost when the painting ends.
        w->hasUpdate = false;
        w->erase = false;
    }
    auto dc = std::make_shared<DeviceContext>();
    dc->window = hwnd;
    // Marks the context as one that ReleaseDC refuses; EndPaint releases it.
    dc->paint = true;
    dc->clip = area;
    HDC h = NewDeviceContext(dc);
    BOOL fErase = FALSE;
    // A result of 0 means that the procedure did not erase the background, so fErase tells the
    // caller to do it. Without a pending erase no message is sent and fErase stays FALSE.
    if (erase) fErase = SendInternal(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(h), 0) == 0;
    *paint = PAINTSTRUCT{};
    paint->hdc = h;
    paint->fErase = fErase;
    paint->rcPaint = area;
    return h;
}

// Only gives back the context, because BeginPaint has already cleared the update region.
BOOL EndPaint(HWND, const PAINTSTRUCT* paint) {
    if (paint && paint->hdc) ReleaseDeviceContext(paint->hdc);
    return TRUE;
}

HDC GetDC(HWND hwnd) {
    auto dc = std::make_shared<DeviceContext>();
    // The lookup has a scope of its own, so the window lock is free again before the context is
    // registered. A null or desktop handle gets the whole desktop as its clip.
    if (hwnd && hwnd != DesktopHandle()) {
        UserGuard lk(UserLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        dc->window = hwnd;
        dc->clip = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    } else {
        GetClientRect(DesktopHandle(), &dc->clip);
    }
    return NewDeviceContext(dc);
}

int ReleaseDC(HWND, HDC dc) {
    auto d = DeviceContextOf(dc);
    // Answers 0 for an unknown handle and for a context from BeginPaint, which stays usable until
    // EndPaint.
    if (!d || d->paint) return 0;
    return ReleaseDeviceContext(dc) ? 1 : 0;
}

HWND WindowFromDC(HDC dc) {
    auto d = DeviceContextOf(dc);
    return d ? d->window : nullptr;
}

int GetDeviceCaps(HDC dc, int index) {
    auto d = DeviceContextOf(dc);
    return d ? d->Caps(index) : 0;
}
