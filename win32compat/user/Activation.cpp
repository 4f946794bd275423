// Activation, the foreground window, keyboard focus and mouse capture.
//
// The desktop has one active window, which is also the foreground window; its thread is the foreground
// thread and receives keyboard input. Each thread keeps its own focus and capture window.
#include <algorithm>

#include "win32compat/user/RemoteWindows.h"
#include "win32compat/user/Window.h"

namespace w32c {
namespace {

// Process-wide and guarded by UserLock. The window and its queue are normally set and cleared
// together, so that comparing queue with a thread's own queue tells whether that thread is in the
// foreground.
struct ActiveState {
    HWND active = nullptr;
    std::shared_ptr<MessageQueue> queue;  // the foreground thread
};

ActiveState& Active() {
    // Allocated once and never freed, so it stays usable while static objects are being destroyed
    // at exit.
    static auto* s = new ActiveState;
    return *s;
}

// Collects handles, not Window pointers: the callers send messages after dropping the lock, and a
// handler may destroy windows meanwhile.
std::vector<HWND> TopLevelsOfQueueLocked(const MessageQueue* q) {
    std::vector<HWND> out;
    for (Window* w : TopLevelWindowsLocked())
        if (w->queue.get() == q) out.push_back(w->hwnd);
    return out;
}

// Climbs the owner chain, taking each owner's root because an owner may be a child window. The
// guard ends the walk after 1000 steps should the owners form a cycle.
bool OwnedBy(Window* w, Window* owner) {
    for (int guard = 0; w && w->owner && guard < 1000; ++guard) {
        Window* o = FindWindowLocked(w->owner);
        if (!o) return false;
        o = RootOf(o);
        if (o == owner) return true;
        w = o;
    }
    return false;
}

// Stricter than CanActivateLocked, as it picks a successor nobody asked for: minimized and
// WS_EX_NOACTIVATE windows are passed over, and so are windows owned, even indirectly, by the one
// leaving.
bool CandidateLocked(Window* c, Window* leaving) {
    return c != leaving && !c->messageOnly && CanActivateLocked(c) && !(c->style & WS_MINIMIZE) &&
           !(c->exStyle & WS_EX_NOACTIVATE) && !OwnedBy(c, leaving);
}

} // namespace

HWND ActiveWindowLocked() { return Active().active; }
std::shared_ptr<MessageQueue> ActiveQueueLocked() { return Active().queue; }

// A null q clears just the window and leaves the foreground queue in place; a queue that is not
// the foreground one changes nothing.
void ClearActiveForQueueLocked(MessageQueue* q) {
    auto& a = Active();
    if (!q) {
        a.active = nullptr;
    } else if (a.queue.get() == q) {
        a.active = nullptr;
        a.queue = nullptr;
    }
}

bool CanActivateLocked(const Window* w) {
    return w && !w->parent && !w->messageOnly && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED);
}

// Message handlers can call back into this code, so UserLock is dropped around every send and
// windows are looked up again by handle afterwards. The old window is told first, then the state
// moves, then the threads hear of the switch, and last the new window.
void ActivateWindowInternal(HWND hwnd, WORD how, bool bringToTop) {
    HWND old;
    std::shared_ptr<MessageQueue> oldQ, newQ;
    bool oldIconic = false;
    {
        UserGuard lk(UserLock());
        Window* w = hwnd ? FindWindowLocked(hwnd) : nullptr;
        if (hwnd && !w) return;
        if (w) {
            // A child stands for its top-level window, which is what becomes active.
            w = RootOf(w);
            hwnd = w->hwnd;
            newQ = w->queue;
        }
        auto& a = Active();
        old = a.active;
        oldQ = a.queue;
        if (old == hwnd) {
            // Already active in the same thread, or nothing active and nothing asked for: no
            // messages go out, at most the window is raised.
            if (!hwnd || oldQ == newQ) {
                lk.unlock();
                if (hwnd && bringToTop)
                    SetWindowPosInternal(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
                return;
            }
        }
        if (Window* o = FindWindowLocked(old)) oldIconic = o->style & WS_MINIMIZE;
    }
    if (old) {
        SendOrNotify(old, WM_NCACTIVATE, FALSE, 0);
        SendOrNotify(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, oldIconic), reinterpret_cast<LPARAM>(hwnd));
    }
    {
        // The state moves only now, so the old window's handlers above still find it active, while
        // the messages below see the new one.
        UserGuard lk(UserLock());
        auto& a = Active();
        a.active = hwnd;
        a.queue = hwnd ? newQ : nullptr;
    }
    if (hwnd && bringToTop) SetWindowPosInternal(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    // Two windows of one thread share a queue, so switching between them skips this block and
    // leaves the focus alone for the check at the end.
    if (oldQ != newQ) {
        // The application (thread) changes: the old one hears it first, then the new one.
        if (oldQ && oldQ->alive) {
            std::vector<HWND> tops;
            HWND lostFocus;
            {
                UserGuard lk(UserLock());
                tops = TopLevelsOfQueueLocked(oldQ.get());
                lostFocus = oldQ->focus;
                // Cleared under the lock before WM_KILLFOCUS goes out, so a handler asking for the
                // focus no longer gets the old window.
                oldQ->focus = nullptr;
            }
            for (HWND t : tops) SendOrNotify(t, WM_ACTIVATEAPP, FALSE, newQ ? LPARAM(newQ->tid) : 0);
            if (lostFocus) SendOrNotify(lostFocus, WM_KILLFOCUS, 0, 0);
        }
        if (newQ) {
            std::vector<HWND> tops;
            {
                UserGuard lk(UserLock());
                tops = TopLevelsOfQueueLocked(newQ.get());
            }
            for (HWND t : tops) SendOrNotify(t, WM_ACTIVATEAPP, TRUE, oldQ ? LPARAM(oldQ->tid) : 0);
        }
    }

    if (!hwnd) {
        HWND focus = nullptr;
        {
            UserGuard lk(UserLock());
            // SetFocusInternal works on the calling thread's queue, so a focus left in another
            // thread's queue is not touched here.
            if (oldQ && oldQ->tid == CurrentThreadIdForUser()) focus = oldQ->focus;
        }
        if (focus) SetFocusInternal(nullptr);
        return;
    }
    bool iconic;
    {
        UserGuard lk(UserLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w) return;
        iconic = w->style & WS_MINIMIZE;
    }
    SendOrNotify(hwnd, WM_NCACTIVATE, TRUE, 0);
    SendOrNotify(hwnd, WM_ACTIVATE, MAKEWPARAM(how, iconic), reinterpret_cast<LPARAM>(old));
    // A focus left in another top-level window of this thread does not survive the activation.
    bool clear = false;
    {
        UserGuard lk(UserLock());
        Window* w = FindWindowLocked(hwnd);
        // The handlers may have destroyed the window or activated another, and only the window's
        // own thread can clear its focus.
        if (w && newQ->tid == CurrentThreadIdForUser() && Active().active == hwnd) {
            Window* f = FindWindowLocked(newQ->focus);
            clear = f && RootOf(f) != w;
        }
    }
    if (clear) SetFocusInternal(nullptr);
}

// Finds a successor when the active window is leaving; does nothing if the root of hwnd is not the
// active one. The owner's root is tried first, then the other top-level windows. With no
// candidate, next stays null and nothing is active afterwards.
void ActivateOtherWindow(HWND hwnd) {
    HWND next = nullptr;
    {
        UserGuard lk(UserLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w) return;
        Window* root = RootOf(w);
        if (Active().active != root->hwnd) return;
        if (Window* o = FindWindowLocked(root->owner); o && CandidateLocked(RootOf(o), root)) {
            next = RootOf(o)->hwnd;
        } else {
            auto& top = TopLevelWindowsLocked();
            auto pos = std::find(top.begin(), top.end(), root);
            std::vector<Window*> order;
            // Starts just after the leaving window and wraps round: with A, B, C, D and B leaving,
            // the order is C, D, A. A root not in the list gives the whole list from its start.
            if (pos != top.end()) order.insert(order.end(), pos + 1, top.end());
            order.insert(order.end(), top.begin(), pos);
            for (Window* c : order)
                if (CandidateLocked(c, root)) {
                    next = c->hwnd;
                    break;
                }
        }
    }
    ActivateWindowInternal(next, WA_ACTIVE, false);
}

// Recursion through ActivateWindowInternal ends, because that function passes only null here and
// SetFocus(nullptr) activates nothing.
void SetFocusInternal(HWND hwnd) { SetFocus(hwnd); }

} // namespace w32c

using namespace w32c;

HWND SetActiveWindow(HWND hwnd) {
    HWND previous;
    {
        UserGuard lk(UserLock());
        MessageQueue* q = CurrentQueueLocked(true);
        // The previous window is reported only if it belongs to the calling thread; another
        // thread's active window reads as null.
        previous = Active().queue.get() == q ? Active().active : nullptr;
        if (hwnd) {
            Window* w = FindWindowLocked(hwnd);
            if (!w) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return nullptr;
            }
            if (w->queue.get() != q || RootOf(w)->messageOnly) {
                SetLastError(ERROR_ACCESS_DENIED);
                return nullptr;
            }
        }
    }
    ActivateWindowInternal(hwnd, WA_ACTIVE, true);
    return previous;
}

HWND GetActiveWindow() {
    UserGuard lk(UserLock());
    MessageQueue* q = CurrentQueueLocked(false);
    return q && Active().queue.get() == q ? Active().active : nullptr;
}

// Unlike SetActiveWindow, this accepts windows of other threads, and passes remote handles on.
BOOL SetForegroundWindow(HWND hwnd) {
    if (IsRemoteHandle(hwnd)) return RemoteSetForegroundWindow(hwnd);
    {
        UserGuard lk(UserLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w) return FailWith(ERROR_INVALID_WINDOW_HANDLE);
        if (RootOf(w)->messageOnly) return FALSE;
    }
    ActivateWindowInternal(hwnd, WA_ACTIVE, true);
    return TRUE;
}

HWND GetForegroundWindow() {
    UserGuard lk(UserLock());
    return Active().active;
}

HWND SetFocus(HWND hwnd) {
    std::shared_ptr<MessageQueue> q;
    bool activate = false;
    HWND root = nullptr, previous;
    {
        UserGuard lk(UserLock());
        // A shared reference keeps the queue alive through the unlocked sends below.
        q = CurrentQueueRefLocked(true);
        previous = q->focus;
        if (hwnd) {
            Window* w = FindWindowLocked(hwnd);
            if (!w) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return nullptr;
            }
            if (w->queue != q) {
                SetLastError(ERROR_ACCESS_DENIED);
                return nullptr;
            }
            // A minimized or disabled window anywhere from hwnd up to its root refuses the focus,
            // before anything has changed.
            for (Window* p = w; p; p = p->parent)
                if (p->style & (WS_MINIMIZE | WS_DISABLED)) return nullptr;
            root = RootOf(w)->hwnd;
            activate = Active().active != root && !RootOf(w)->messageOnly;
        }
    }
    if (activate) ActivateWindowInternal(root, WA_ACTIVE, true);
    HWND old;
    {
        UserGuard lk(UserLock());
        if (hwnd && !FindWindowLocked(hwnd)) return nullptr;
        // Read again, since activation may have cleared the focus or a handler may have set it. If
        // it is already hwnd, the messages are not sent a second time.
        old = q->focus;
        if (old == hwnd) return previous;
        q->focus = hwnd;
    }
    if (old) SendInternal(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    bool still;
    {
        UserGuard lk(UserLock());
        // The WM_KILLFOCUS handler may have moved the focus elsewhere; WM_SETFOCUS would then be
        // false news.
        still = hwnd && q->focus == hwnd;
    }
    if (still) SendInternal(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    // The answer is the focus as it was when the call came, before any activation moved it.
    return previous;
}

HWND GetFocus() {
    UserGuard lk(UserLock());
    MessageQueue* q = CurrentQueueLocked(false);
    return q ? q->focus : nullptr;
}

HWND SetCapture(HWND hwnd) {
    HWND old;
    {
        UserGuard lk(UserLock());
        MessageQueue* q = CurrentQueueLocked(true);
        if (hwnd && !FindWindowLocked(hwnd)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        old = q->capture;
        q->capture = hwnd;
    }
    // Sent after the new capture is stored and the lock dropped. Capturing the same window again
    // sends nothing.
    if (old && old != hwnd) SendInternal(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

// Succeeds even when the thread had no capture; then no message is sent.
BOOL ReleaseCapture() {
    HWND old;
    {
        UserGuard lk(UserLock());
        MessageQueue* q = CurrentQueueLocked(true);
        old = q->capture;
        q->capture = nullptr;
    }
    if (old) SendInternal(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() {
    UserGuard lk(UserLock());
    MessageQueue* q = CurrentQueueLocked(false);
    return q ? q->capture : nullptr;
}
