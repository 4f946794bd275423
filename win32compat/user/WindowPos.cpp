// Window geometry: frames, z-order, positions, show states, placements and coordinate mapping.
#include <algorithm>
#include <set>

#include "win32compat/user/Desktop.h"
#include "win32compat/user/RemoteWindows.h"
#include "win32compat/user/Window.h"

namespace w32c {
namespace {

// Parking place for minimised top-level windows, far outside any usual screen area; their real
// rectangle waits in Window::normal meanwhile.
constexpr int kMinimizedPos = -32000;

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// Counts only the leading run, so it relies on topmost windows standing together at the front of
// the list. LinkWindowLocked keeps that order, and the result doubles as the index of the first
// ordinary window.
size_t TopmostCount(const std::vector<Window*>& sib) {
    size_t n = 0;
    while (n < sib.size() && (sib[n]->exStyle & WS_EX_TOPMOST)) ++n;
    return n;
}

// Only these windows take part in the topmost ordering; for children and message-only windows
// WS_EX_TOPMOST is neither set nor read when they are linked.
bool InTopLevelBand(const Window* w) { return !w->parent && !w->messageOnly; }

// Windows owned (directly or through owned windows) by w or by windows inside w, in z-order.
std::vector<Window*> OwnedClosureLocked(Window* w) {
    // Grows the set until a pass adds nothing, because an owned window may stand before its owner
    // in the z-order. If A is owned by B and B by w, with A in front, the first pass can only add
    // B and the second adds A.
    std::set<Window*> in{w};
    auto& top = TopLevelWindowsLocked();
    for (bool changed = true; changed;) {
        changed = false;
        for (Window* x : top) {
            if (in.count(x) || !x->owner) continue;
            Window* o = FindWindowLocked(x->owner);
            // The owner may be a child window, so its root is what is looked up in the set of
            // top-level windows.
            if (o && in.count(RootOf(o))) {
                in.insert(x);
                changed = true;
            }
        }
    }
    std::vector<Window*> out;
    // Walking the z-order list rather than the set gives the result front first, which
    // BringToTopLocked depends on.
    for (Window* x : top)
        if (x != w && in.count(x)) out.push_back(x);
    return out;
}

// Minimises, maximises or restores the window record and answers the SetWindowPos flags and rectangle.
UINT MinMaximize(HWND hwnd, int cmd, RECT& out) {
    // The lock is taken twice because QueryMinMaxInfo sends WM_GETMINMAXINFO, which must run
    // without it. The window can be destroyed meanwhile, so it is looked up again and no pointer
    // is carried across.
    bool needMax = false;
    {
        UserGuard lk(UserLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w) return SWP_NOSIZE | SWP_NOMOVE;
        // The maximised rectangle is needed when maximising, and also when restoring a minimised
        // window that was maximised before.
        needMax = (cmd == SW_MAXIMIZE && !(w->style & WS_MAXIMIZE)) ||
                  (cmd == SW_RESTORE && (w->style & WS_MINIMIZE) && w->restoreToMaximized);
    }
    MINMAXINFO mmi{};
    if (needMax) mmi = QueryMinMaxInfo(hwnd);
    RECT maxRect{mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxPosition.x + mmi.ptMaxSize.x,
                 mmi.ptMaxPosition.y + mmi.ptMaxSize.y};
    UserGuard lk(UserLock());
    Window* w = FindWindowLocked(hwnd);
    if (!w) return SWP_NOSIZE | SWP_NOMOVE;
    switch (cmd) {
    case SW_MINIMIZE:
        // Already in the wanted state: out stays unset, and the returned flags keep
        // SetWindowPosInternal from using it.
        if (w->style & WS_MINIMIZE) return SWP_NOSIZE | SWP_NOMOVE;
        if (w->style & WS_MAXIMIZE) {
            // wnd holds the maximised rectangle here, so normal is left alone; overwriting it
            // would lose the size to restore to later.
            w->restoreToMaximized = true;
            w->style &= ~DWORD(WS_MAXIMIZE);
        } else {
            w->restoreToMaximized = false;
            w->normal = w->wnd;
        }
        w->style |= WS_MINIMIZE;
        if (w->parent) {
            // A minimised child sits at the bottom left of its parent's client area: with a client
            // height of 400 and a minimised height of 30 it spans 370 to 400.
            int ph = Height(w->parent->client);
            out = RECT{0, ph - GetSystemMetrics(SM_CYMINIMIZED), GetSystemMetrics(SM_CXMINIMIZED), ph};
        } else {
            out = RECT{kMinimizedPos, kMinimizedPos, kMinimizedPos + GetSystemMetrics(SM_CXMINIMIZED),
                       kMinimizedPos + GetSystemMetrics(SM_CYMINIMIZED)};
        }
        break;
    case SW_MAXIMIZE:
        if (w->style & WS_MAXIMIZE) return SWP_NOSIZE | SWP_NOMOVE;
        // For a minimised window wnd is only the parking place, and normal already holds the
        // restored rectangle, so normal is saved only when coming from the ordinary state.
        if (w->style & WS_MINIMIZE)
            w->style &= ~DWORD(WS_MINIMIZE);
        else
            w->normal = w->wnd;
        w->style |= WS_MAXIMIZE;
        out = maxRect;
        break;
    default:  // SW_RESTORE
        if (w->style & WS_MINIMIZE) {
            w->style &= ~DWORD(WS_MINIMIZE);
            // Goes back to the maximised state and leaves normal untouched, so a second restore
            // still finds the ordinary rectangle.
            if (w->restoreToMaximized) {
                w->style |= WS_MAXIMIZE;
                out = maxRect;
            } else {
                out = w->normal;
            }
        } else if (w->style & WS_MAXIMIZE) {
            w->style &= ~DWORD(WS_MAXIMIZE);
            out = w->normal;
        } else {
            return SWP_NOSIZE | SWP_NOMOVE;
        }
        break;
    }
    // The style bits have changed already, but the rectangle has not been applied.
    // SWP_FRAMECHANGED makes SetWindowPosInternal send WM_NCCALCSIZE even if the size happens to
    // stay the same.
    return SWP_FRAMECHANGED | SWP_STATECHANGED;
}

// The rectangle of a window placement is in workspace coordinates: relative to the work area of the
// window's monitor for top-level windows.
POINT WorkspaceOffset(const Window* w, const RECT& rc) {
    // Child windows and tool windows use their coordinates unchanged.
    if (w->parent || (w->exStyle & WS_EX_TOOLWINDOW)) return POINT{0, 0};
    auto d = CurrentDesktop();
    int i = MonitorIndexFromRect(*d, rc, MONITOR_DEFAULTTONEAREST);
    const MonitorLayout& m = d->monitors[size_t(i)];
    // With a 40 pixel bar at the top of the monitor the offset is (0, 40), so a window at screen y
    // 140 has y 100 in its placement. GetWindowPlacement subtracts the offset and
    // SetWindowPlacement adds it.
    return POINT{m.work.left - m.rect.left, m.work.top - m.rect.top};
}

} // namespace

// Adds up the space on each side between window and client rectangle, from the outside in. With a
// border of 8, a caption of 23, a menu of 20 and a client edge of 2, the top inset is 53 and the
// left one 10.
RECT FrameInsets(DWORD style, DWORD exStyle, bool menu) {
    int b = FrameBorder(style, exStyle);
    RECT r{b, b, b, b};
    // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so the whole mask is compared; either bit
    // alone gives a border without a title.
    if ((style & WS_CAPTION) == WS_CAPTION)
        r.top += GetSystemMetrics((exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
    if (menu) r.top += GetSystemMetrics(SM_CYMENU);
    int edge = 0;
    if (exStyle & WS_EX_CLIENTEDGE) edge += GetSystemMetrics(SM_CXEDGE);
    if (exStyle & WS_EX_STATICEDGE) edge += GetSystemMetrics(SM_CXBORDER);
    r.left += edge;
    r.top += edge;
    r.right += edge;
    r.bottom += edge;
    // Scroll bars lie inside the frame and take room on the right and at the bottom only.
    if (style & WS_VSCROLL) r.right += GetSystemMetrics(SM_CXVSCROLL);
    if (style & WS_HSCROLL) r.bottom += GetSystemMetrics(SM_CYHSCROLL);
    return r;
}

// The first matching style wins, from thickest to thinnest. A captioned window without
// WS_THICKFRAME gets the fixed frame, since WS_CAPTION contains WS_DLGFRAME.
int FrameBorder(DWORD style, DWORD exStyle) {
    if (style & WS_THICKFRAME) return GetSystemMetrics(SM_CXSIZEFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER);
    if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) return GetSystemMetrics(SM_CXFIXEDFRAME);
    if (style & WS_BORDER) return GetSystemMetrics(SM_CXBORDER);
    return 0;
}

// Tests from the outer border inwards, using the same metrics as FrameInsets; a change to the
// layout there has to be made here too.
LRESULT DefaultHitTest(HWND hwnd, POINT pt) {
    UserGuard lk(UserLock());
    Window* w = FindWindowLocked(hwnd);
    if (!w) return HTNOWHERE;
    RECT wr = WindowRectOnScreenLocked(w);
    if (!PtInRect(&wr, pt)) return HTNOWHERE;
    // A minimised window counts as caption all over, so this comes before any test against its
    // client rectangle or frame.
    if (w->style & WS_MINIMIZE) return HTCAPTION;
    RECT cr = ClientRectOnScreenLocked(w);
    // The stored client rectangle is tested before the frame, so a window whose WM_NCCALCSIZE
    // answer extends the client area over the border gets HTCLIENT there.
    if (PtInRect(&cr, pt)) return HTCLIENT;
    const DWORD style = w->style, ex = w->exStyle;
    const bool tool = ex & WS_EX_TOOLWINDOW;
    int b = FrameBorder(style, ex);
    RECT inner = wr;
    InflateRect(&inner, -b, -b);
    if (!PtInRect(&inner, pt)) {
        // A maximised window cannot be sized by its edges, so its border answers HTBORDER like a
        // fixed one.
        if ((style & WS_THICKFRAME) && !(style & WS_MAXIMIZE)) {
            // Corners reach further along the edges than the border is thick, which makes them
            // easier to grab. With a border of 8 the reach is 24: on the left edge, 20 pixels
            // below the top is HTTOPLEFT and 30 pixels below is HTLEFT.
            const int corner = b + 16;
            bool nearTop = pt.y < wr.top + corner, nearBottom = pt.y >= wr.bottom - corner;
            bool nearLeft = pt.x < wr.left + corner, nearRight = pt.x >= wr.right - corner;
            if (pt.x < inner.left) return nearTop ? HTTOPLEFT : nearBottom ? HTBOTTOMLEFT : HTLEFT;
            if (pt.x >= inner.right) return nearTop ? HTTOPRIGHT : nearBottom ? HTBOTTOMRIGHT : HTRIGHT;
            if (pt.y < inner.top) return nearLeft ? HTTOPLEFT : nearRight ? HTTOPRIGHT : HTTOP;
            return nearLeft ? HTBOTTOMLEFT : nearRight ? HTBOTTOMRIGHT : HTBOTTOM;
        }
        return HTBORDER;
    }
    if ((style & WS_CAPTION) == WS_CAPTION) {
        int ch = GetSystemMetrics(tool ? SM_CYSMCAPTION : SM_CYCAPTION);
        if (pt.y < inner.top + ch) {
            if (style & WS_SYSMENU) {
                // Buttons are laid out from the right, each bw wide. With inner.right at 800 and
                // bw 30, close starts at 770, maximise at 740 and minimise at 710.
                int bw = GetSystemMetrics(tool ? SM_CXSMSIZE : SM_CXSIZE);
                int right = inner.right;
                if (pt.x >= right - bw) return HTCLOSE;
                right -= bw;
                // Either box style reserves both slots, so the minimise button keeps its place
                // when only one of them is set. Tool windows have just the close button.
                if (!tool && (style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX))) {
                    if (pt.x >= right - bw) return HTMAXBUTTON;
                    right -= bw;
                    if (pt.x >= right - bw) return HTMINBUTTON;
                }
                // The system menu icon is taken as a square, as wide as the caption is high.
                if (!tool && pt.x < inner.left + ch) return HTSYSMENU;
            }
            return HTCAPTION;
        }
        // Leaves the caption behind, so that the menu test below measures from the row under it.
        inner.top += ch;
    }
    if (w->menu && !(style & WS_CHILD) && pt.y < inner.top + GetSystemMetrics(SM_CYMENU)) return HTMENU;
    // Scroll bars are found from the client rectangle, as the strip beside it within its own rows
    // or columns. The corner where both bars meet matches neither and falls through to HTBORDER.
    if ((style & WS_VSCROLL) && pt.x >= cr.right && pt.y >= cr.top && pt.y < cr.bottom) return HTVSCROLL;
    if ((style & WS_HSCROLL) && pt.y >= cr.bottom && pt.x >= cr.left && pt.x < cr.right) return HTHSCROLL;
    return HTBORDER;
}

// Does nothing when w is not in its list, so LinkWindowLocked can call it for a new window as
// well.
void UnlinkWindowLocked(Window* w) {
    auto& sib = SiblingListLocked(w);
    sib.erase(std::remove(sib.begin(), sib.end(), w), sib.end());
}

// Places w among its siblings and keeps WS_EX_TOPMOST in step with the place. w is taken out
// first, so the count and all indexes below refer to the list without it.
void LinkWindowLocked(Window* w, HWND after) {
    UnlinkWindowLocked(w);
    auto& sib = SiblingListLocked(w);
    const bool band = InTopLevelBand(w);
    size_t topmost = band ? TopmostCount(sib) : 0;
    size_t idx;
    // Examples below use a top-level list of T1, T2 (topmost) and N1 (ordinary), so topmost is 2.
    // Children simply go to the front here, without the style bit.
    if (after == HWND_TOPMOST) {
        if (band) w->exStyle |= WS_EX_TOPMOST;
        idx = 0;
    } else if (after == HWND_NOTOPMOST) {
        if (band && (w->exStyle & WS_EX_TOPMOST)) w->exStyle &= ~DWORD(WS_EX_TOPMOST);
        idx = topmost;
    } else if (after == HWND_TOP) {
        // An ordinary window goes to the top of its own band, index 2 in the example, between T2
        // and N1.
        idx = (band && !(w->exStyle & WS_EX_TOPMOST)) ? topmost : 0;
    } else if (after == HWND_BOTTOM) {
        if (band) w->exStyle &= ~DWORD(WS_EX_TOPMOST);
        idx = sib.size();
    } else {
        auto it = std::find_if(sib.begin(), sib.end(), [&](Window* s) { return s->hwnd == after; });
        // The place is directly behind the given sibling; a handle that is not in the list gives
        // the front, which the band rules below may still correct.
        idx = it == sib.end() ? 0 : size_t(it - sib.begin()) + 1;
        if (band) {
            // A topmost window put behind an ordinary one stops being topmost: behind N1 the index
            // is 3, greater than 2. Behind T2 it is 2 and the bit stays.
            if ((w->exStyle & WS_EX_TOPMOST) && idx > topmost) w->exStyle &= ~DWORD(WS_EX_TOPMOST);
            // An ordinary window must not split the topmost run: put behind T1 it would get index
            // 1 and is moved to 2.
            if (!(w->exStyle & WS_EX_TOPMOST) && idx < topmost) idx = topmost;
        }
    }
    sib.insert(sib.begin() + std::ptrdiff_t(std::min(idx, sib.size())), w);
}

void BringToTopLocked(Window* w) {
    if (!InTopLevelBand(w)) {
        LinkWindowLocked(w, HWND_TOP);
        return;
    }
    // Owned windows always stay above their owner.
    std::vector<Window*> owned = OwnedClosureLocked(w);
    // The owned windows were collected before this, while the old z-order was intact.
    LinkWindowLocked(w, HWND_TOP);
    // Relinked from back to front, so they keep their order among themselves: with A in front of
    // B, B goes to the top first and A then lands above it.
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) LinkWindowLocked(*it, HWND_TOP);
}

// Each client rectangle is stored in the parent's client coordinates, so the origins add up along
// the parents. A client area at (10, 30) in a parent whose own is at (100, 50) starts at (110,
// 80).
POINT ClientOriginOnScreenLocked(const Window* w) {
    POINT p{w->client.left, w->client.top};
    for (const Window* par = w->parent; par; par = par->parent) {
        p.x += par->client.left;
        p.y += par->client.top;
    }
    return p;
}

// A top-level window's rectangle is in screen coordinates already; only a child's has to be
// shifted by its parent's client origin.
RECT WindowRectOnScreenLocked(const Window* w) {
    RECT r = w->wnd;
    if (w->parent) {
        POINT o = ClientOriginOnScreenLocked(w->parent);
        OffsetRect(&r, o.x, o.y);
    }
    return r;
}

RECT ClientRectOnScreenLocked(const Window* w) {
    RECT r = w->client;
    if (w->parent) {
        POINT o = ClientOriginOnScreenLocked(w->parent);
        OffsetRect(&r, o.x, o.y);
    }
    return r;
}

// Picks the frontmost top-level window under the point and then walks down through its children.
Window* WindowAtPointLocked(POINT pt, const std::vector<HWND>& skip) {
    auto skipped = [&](const Window* w) { return std::find(skip.begin(), skip.end(), w->hwnd) != skip.end(); };
    std::function<Window*(Window*)> descend = [&](Window* w) -> Window* {
        RECT cr = ClientRectOnScreenLocked(w);
        // A point on the window's own frame belongs to the window; children count only inside the
        // client area.
        if (!PtInRect(&cr, pt)) return w;
        for (Window* c : w->children) {
            if (!(c->style & WS_VISIBLE) || skipped(c)) continue;
            RECT r = WindowRectOnScreenLocked(c);
            if (!PtInRect(&r, pt)) continue;
            if (c->style & WS_DISABLED) return w;
            // The list is front first, so the first child hit is final and siblings behind it are
            // not tried.
            return descend(c);
        }
        return w;
    };
    for (Window* w : TopLevelWindowsLocked()) {
        if (!(w->style & WS_VISIBLE) || skipped(w)) continue;
        // Only the two styles together let the mouse pass through to the windows behind; one alone
        // does not.
        if ((w->exStyle & (WS_EX_LAYERED | WS_EX_TRANSPARENT)) == (WS_EX_LAYERED | WS_EX_TRANSPARENT)) continue;
        RECT r = WindowRectOnScreenLocked(w);
        if (PtInRect(&r, pt)) return descend(w);
    }
    return nullptr;
}

// Fills in defaults, lets the window change them through WM_GETMINMAXINFO, then turns the position
// into screen or parent coordinates. Call it without the lock. All fields are zero when the window
// does not exist.
MINMAXINFO QueryMinMaxInfo(HWND hwnd) {
    MINMAXINFO mmi{};
    RECT work = PrimaryWorkArea();
    bool child = false;
    int b = 0;
    RECT normal{};
    {
        UserGuard lk(UserLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w) return mmi;
        b = FrameBorder(w->style, w->exStyle);
        child = w->parent != nullptr;
        if (child) work = RECT{0, 0, Width(w->parent->client), Height(w->parent->client)};
        // The restored rectangle picks the monitor below, as a minimised window's current one lies
        // at the parking place.
        normal = (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) ? w->normal : w->wnd;
    }
    // Positions are relative to the work area; the defaults describe the primary monitor.
    mmi.ptMaxSize = POINT{Width(work) + 2 * b, Height(work) + 2 * b};
    // The frame hangs over the edges so that the inside fills the work area: for 1920 by 1040 and
    // a border of 8 the size is 1936 by 1056 at (-8, -8).
    mmi.ptMaxPosition = POINT{-b, -b};
    mmi.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    mmi.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    // Kept to tell afterwards which dimension the window left alone. Only those are recomputed for
    // the target monitor; a size the window chose itself stands.
    const POINT defaultMax = mmi.ptMaxSize;
    SendInternal(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    RECT target = work;
    if (!child) {
        auto d = CurrentDesktop();
        target = d->monitors[size_t(MonitorIndexFromRect(*d, normal, MONITOR_DEFAULTTONEAREST))].work;
        // A window left at the default size fills the work area of the monitor it maximises on.
        if (mmi.ptMaxSize.x == defaultMax.x) mmi.ptMaxSize.x = Width(target) + 2 * b;
        if (mmi.ptMaxSize.y == defaultMax.y) mmi.ptMaxSize.y = Height(target) + 2 * b;
    }
    // For a child the target starts at (0, 0), so its position stays relative to the parent's
    // client area.
    mmi.ptMaxPosition.x += target.left;
    mmi.ptMaxPosition.y += target.top;
    return mmi;
}

// Works in locked steps with messages sent between them. A window procedure may move or destroy
// the window during a message, so every step looks the handle up again and fails if it is gone.
// The caller must not hold the lock.
BOOL SetWindowPosInternal(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
    WINDOWPOS wp{};
    bool child;
    {
        UserGuard lk(UserLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w) return FailWith(ERROR_INVALID_WINDOW_HANDLE);
        child = w->parent != nullptr;
        // Showing a visible window or hiding a hidden one is dropped here, so the later steps see
        // these flags only when the visibility is to change.
        if (w->style & WS_VISIBLE)
            flags &= ~UINT(SWP_SHOWWINDOW);
        else
            flags &= ~UINT(SWP_HIDEWINDOW);
        if (!(flags & SWP_NOSIZE)) {
            cx = std::max(cx, 0);
            cy = std::max(cy, 0);
            // Requests that change nothing become the matching SWP_NO flag before the window is
            // told about them.
            if (cx == Width(w->wnd) && cy == Height(w->wnd)) flags |= SWP_NOSIZE;
        }
        if (!(flags & SWP_NOMOVE) && x == w->wnd.left && y == w->wnd.top) flags |= SWP_NOMOVE;
        if (!(flags & SWP_NOZORDER) && after == hwnd) flags |= SWP_NOZORDER;
        wp = WINDOWPOS{hwnd, after, x, y, cx, cy, flags};
    }
    // The handler may rewrite position, size, z-order and flags. From here on wp counts, not the
    // parameters.
    if (!(wp.flags & SWP_NOSENDCHANGING)) SendInternal(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));

    RECT oldWnd, oldClient, newWnd;
    {
        UserGuard lk(UserLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w) return FailWith(ERROR_INVALID_WINDOW_HANDLE);
        // Read only now, because the handler of the message above may itself have moved the
        // window.
        oldWnd = w->wnd;
        oldClient = w->client;
    }
    int nx = (wp.flags & SWP_NOMOVE) ? oldWnd.left : wp.x;
    int ny = (wp.flags & SWP_NOMOVE) ? oldWnd.top : wp.y;
    // The size is clamped again since the handler may have put in a negative one.
    int ncx = (wp.flags & SWP_NOSIZE) ? Width(oldWnd) : std::max(wp.cx, 0);
    int ncy = (wp.flags & SWP_NOSIZE) ? Height(oldWnd) : std::max(wp.cy, 0);
    newWnd = RECT{nx, ny, nx + ncx, ny + ncy};
    const bool sizeChanged = ncx != Width(oldWnd) || ncy != Height(oldWnd);
    RECT newClient = oldClient;
    if (sizeChanged || (wp.flags & SWP_FRAMECHANGED)) {
        // The message receives the new window rectangle, the old one and the old client rectangle,
        // and leaves the new client rectangle in the first slot.
        NCCALCSIZE_PARAMS p{{newWnd, oldWnd, oldClient}, &wp};
        SendInternal(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&p));
        newClient = p.rgrc[0];
    } else {
        // A plain move carries the client area along without asking the window.
        OffsetRect(&newClient, nx - oldWnd.left, ny - oldWnd.top);
    }

    bool hidden = false, shown = false, wasActive = false, canActivate = false;
    HWND parentHandle = nullptr;
    {
        UserGuard lk(UserLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w) return FailWith(ERROR_INVALID_WINDOW_HANDLE);
        w->wnd = newWnd;
        w->client = newClient;
        // These flags tell the receiver of WM_WINDOWPOSCHANGED whether the client area was resized
        // or moved.
        if (Width(newClient) == Width(oldClient) && Height(newClient) == Height(oldClient)) wp.flags |= SWP_NOCLIENTSIZE;
        if (newClient.left == oldClient.left && newClient.top == oldClient.top) wp.flags |= SWP_NOCLIENTMOVE;
        if (!(wp.flags & SWP_NOZORDER)) {
            if (wp.hwndInsertAfter == HWND_TOP || wp.hwndInsertAfter == HWND_TOPMOST) {
                // The bit is set first because BringToTopLocked links with HWND_TOP, which chooses
                // the band by this bit.
                if (wp.hwndInsertAfter == HWND_TOPMOST && InTopLevelBand(w)) w->exStyle |= WS_EX_TOPMOST;
                BringToTopLocked(w);
            } else {
                LinkWindowLocked(w, wp.hwndInsertAfter);
            }
        }
        if (wp.flags & SWP_SHOWWINDOW) {
            w->style |= WS_VISIBLE;
            shown = true;
            // Under a hidden parent nothing is invalidated, as the window does not appear yet.
            if (IsVisibleLocked(w)) InvalidateLocked(w, nullptr, true, true);
        }
        if (wp.flags & SWP_HIDEWINDOW) {
            w->style &= ~DWORD(WS_VISIBLE);
            hidden = true;
            // A hidden window must not leave a pending paint behind.
            ClearPaintLocked(w);
        }
        if (!(wp.flags & SWP_NOREDRAW) && !shown && !hidden && IsVisibleLocked(w) && sizeChanged) {
            UINT cs = w->cls->style;
            // The class styles ask for a full repaint when the width or the height changes; a
            // frame change forces one too.
            bool all = ((cs & CS_HREDRAW) && Width(newClient) != Width(oldClient)) ||
                       ((cs & CS_VREDRAW) && Height(newClient) != Height(oldClient)) ||
                       (wp.flags & SWP_FRAMECHANGED);
            if (all) {
                InvalidateLocked(w, nullptr, true, true);
            } else {
                // Otherwise only the newly gained strips are repainted. Growing from 100 by 80 to
                // 120 by 90 gives a right strip from x 100 to 120 and a bottom strip from y 80 to
                // 90. Shrinking leaves both empty.
                int ow = Width(oldClient), oh = Height(oldClient);
                RECT right{ow, 0, Width(newClient), Height(newClient)};
                RECT bottom{0, oh, Width(newClient), Height(newClient)};
                if (!IsRectEmpty(&right)) InvalidateLocked(w, &right, true, true);
                if (!IsRectEmpty(&bottom)) InvalidateLocked(w, &bottom, true, true);
            }
        }
        // What the window uncovered in its parent is repainted there.
        if (w->parent && (hidden || (!(wp.flags & SWP_NOMOVE) || sizeChanged)) && IsVisibleLocked(w->parent) &&
            !(wp.flags & SWP_NOREDRAW)) {
            // oldWnd is already in the parent's client coordinates, so it can be passed as it is.
            InvalidateLocked(w->parent, &oldWnd, true, false);
        }
        if (w->parent) parentHandle = w->parent->hwnd;
        // Noted before WM_WINDOWPOSCHANGED goes out, because its handler may change the
        // activation.
        wasActive = ActiveWindowLocked() == hwnd;
        // Showing never activates a window that is not to take activation.
        canActivate = CanActivateLocked(w) && !(w->exStyle & WS_EX_NOACTIVATE);
        // The receiver gets the real final rectangle, even where SWP_NOMOVE or SWP_NOSIZE left the
        // caller's numbers unused.
        wp.x = newWnd.left;
        wp.y = newWnd.top;
        wp.cx = Width(newWnd);
        wp.cy = Height(newWnd);
    }
    SendInternal(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));

    if (hidden) {
        HWND focusInside = nullptr;
        {
            UserGuard lk(UserLock());
            Window* w = FindWindowLocked(hwnd);
            MessageQueue* q = CurrentQueueLocked(false);
            // Focus is kept per queue, so it is looked at only when the window belongs to the
            // calling thread.
            if (w && q && w->queue.get() == q) {
                Window* f = FindWindowLocked(q->focus);
                if (f && IsDescendantOf(f, w)) focusInside = f->hwnd;
            }
        }
        if (wasActive) ActivateOtherWindow(hwnd);
        // When a child is hidden with the focus in it, the focus goes to its parent. For a
        // top-level window, ActivateOtherWindow deals with the consequences.
        if (focusInside && child) SetFocusInternal(parentHandle);
    } else if (!(wp.flags & SWP_NOACTIVATE)) {
        if (child)
            SendInternal(hwnd, WM_CHILDACTIVATE, 0, 0);
        else if (canActivate && !wasActive)
            ActivateWindowInternal(hwnd, WA_ACTIVE, false);
    }
    return TRUE;
}

// No SWP_SHOWWINDOW is passed, so the window takes its state and rectangle but stays hidden. If it
// has the state already, r is all zero and the flags from MinMaximize keep it from being applied.
void ApplyInitialState(HWND hwnd, int cmd) {
    RECT r{};
    UINT f = MinMaximize(hwnd, cmd, r);
    SetWindowPosInternal(hwnd, nullptr, r.left, r.top, Width(r), Height(r), f | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace w32c

using namespace w32c;

// The two client flags are results that SetWindowPosInternal works out itself, so a caller's
// values are removed.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    if (hwnd == DesktopHandle()) return FailWith(ERROR_ACCESS_DENIED);
    return SetWindowPosInternal(hwnd, insertAfter, x, y, cx, cy, flags & ~UINT(SWP_NOCLIENTSIZE | SWP_NOCLIENTMOVE));
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : UINT(SWP_NOREDRAW)));
}

// SWP_NOACTIVATE is left out on purpose of the call's effect: a top-level window that can be
// activated also becomes active.
BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

// Turns the command into SetWindowPos flags and, where the state changes, a MinMaximize call. The
// result is whether the window was visible before, not whether the call worked.
BOOL ShowWindow(HWND hwnd, int cmd) {
    if (IsRemoteHandle(hwnd)) return RemoteShowWindow(hwnd, cmd);
    DWORD style;
    bool child;
    {
        UserGuard lk(UserLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w) return FailWith(ERROR_INVALID_WINDOW_HANDLE);
        style = w->style;
        child = w->parent != nullptr;
    }
    const bool wasVisible = style & WS_VISIBLE;
    UINT swp = 0;
    // Stays -1 when the minimised or maximised state does not change. Each such branch sets
    // SWP_NOSIZE and SWP_NOMOVE, so the zero rectangle further down is never applied.
    int minmax = -1;
    bool show = true;
    switch (cmd) {
    case SW_HIDE:
        if (!wasVisible) return FALSE;
        show = false;
        swp = SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER;
        break;
    case SW_SHOWMINNOACTIVE:
    case SW_MINIMIZE:
    case SW_FORCEMINIMIZE:
        swp |= SWP_NOACTIVATE | SWP_NOZORDER;
        [[fallthrough]];
    case SW_SHOWMINIMIZED:
        swp |= SWP_SHOWWINDOW;
        if (style & WS_MINIMIZE)
            swp |= SWP_NOSIZE | SWP_NOMOVE;
        else
            minmax = SW_MINIMIZE;
        break;
    case SW_SHOWMAXIMIZED:
        swp |= SWP_SHOWWINDOW;
        if (style & WS_MAXIMIZE)
            swp |= SWP_NOSIZE | SWP_NOMOVE;
        else
            minmax = SW_MAXIMIZE;
        break;
    case SW_SHOWNA:
        swp |= SWP_NOACTIVATE | SWP_NOZORDER;
        [[fallthrough]];
    case SW_SHOW:
        // A visible window is left as it is, without z-order change or activation.
        if (wasVisible) return TRUE;
        swp |= SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE;
        break;
    case SW_SHOWNOACTIVATE:
        swp |= SWP_NOACTIVATE | SWP_NOZORDER;
        [[fallthrough]];
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT:
        swp |= SWP_SHOWWINDOW;
        // These commands leave either state; a window in neither is only shown where it stands.
        if (style & (WS_MINIMIZE | WS_MAXIMIZE))
            minmax = SW_RESTORE;
        else
            swp |= SWP_NOSIZE | SWP_NOMOVE;
        break;
    default: return FailWith(ERROR_INVALID_PARAMETER);
    }
    // Showing a child does not reorder it among its siblings.
    if (child) swp |= SWP_NOZORDER;
    RECT r{};
    // This changes the style bits at once; the rectangle follows in SetWindowPosInternal below.
    if (minmax >= 0) swp |= MinMaximize(hwnd, minmax, r);
    if (show != wasVisible) {
        SendInternal(hwnd, WM_SHOWWINDOW, show, 0);
        // The WM_SHOWWINDOW handler may have destroyed the window.
        if (!IsWindow(hwnd)) return wasVisible;
    }
    SetWindowPosInternal(hwnd, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, swp);

    bool active = false, focusInside = false;
    bool minimized = false;
    {
        UserGuard lk(UserLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w) return wasVisible;
        minimized = w->style & WS_MINIMIZE;
        active = ActiveWindowLocked() == hwnd;
        MessageQueue* q = CurrentQueueLocked(false);
        Window* f = q ? FindWindowLocked(q->focus) : nullptr;
        focusInside = f && IsDescendantOf(f, w);
    }
    // Without SWP_NOACTIVATE a minimised window may stay active; with it, activation has to move
    // to another window.
    if (minimized && active && (swp & SWP_NOACTIVATE)) ActivateOtherWindow(hwnd);
    // A minimised window must not keep the keyboard focus, neither itself nor through a child.
    if (minimized && focusInside) SetFocusInternal(nullptr);
    return wasVisible;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
    if (!rect) return FailWith(ERROR_INVALID_PARAMETER);
    // The desktop handle is answered from the monitor layout, before any window lookup.
    if (hwnd == DesktopHandle()) {
        *rect = PrimaryMonitorRect();
        return TRUE;
    }
    UserGuard lk(UserLock());
    Window* w = FindWindowLocked(hwnd);
    if (!w) return FailWith(ERROR_INVALID_WINDOW_HANDLE);
    *rect = WindowRectOnScreenLocked(w);
    return TRUE;
}

// The client rectangle always starts at (0, 0); only its size comes from the record.
BOOL GetClientRect(HWND hwnd, LPRECT rect) {
    if (!rect) return FailWith(ERROR_INVALID_PARAMETER);
    if (hwnd == DesktopHandle()) {
        RECT p = PrimaryMonitorRect();
        *rect = RECT{0, 0, Width(p), Height(p)};
        return TRUE;
    }
    UserGuard lk(UserLock());
    Window* w = FindWindowLocked(hwnd);
    if (!w) return FailWith(ERROR_INVALID_WINDOW_HANDLE);
    *rect = RECT{0, 0, Width(w->client), Height(w->client)};
    return TRUE;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* p) {
    if (!p) return FailWith(ERROR_INVALID_PARAMETER);
    UserGuard lk(UserLock());
    Window* w = FindWindowLocked(hwnd);
    if (!w) return FailWith(ERROR_INVALID_WINDOW_HANDLE);
    p->length = sizeof(WINDOWPLACEMENT);
    p->flags = ((w->style & WS_MINIMIZE) && w->restoreToMaximized) ? WPF_RESTORETOMAXIMIZED : 0;
    // Minimised is tested first; a maximised origin then shows only in WPF_RESTORETOMAXIMIZED.
    p->showCmd = (w->style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    p->ptMinPosition = POINT{-1, -1};
    p->ptMaxPosition = POINT{-1, -1};
    // While minimised or maximised, wnd is not the restored rectangle, so normal is reported
    // instead.
    RECT n = (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) ? w->normal : w->wnd;
    POINT off = WorkspaceOffset(w, n);
    OffsetRect(&n, -off.x, -off.y);
    p->rcNormalPosition = n;
    return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* p) {
    if (!p) return FailWith(ERROR_INVALID_PARAMETER);
    RECT n = p->rcNormalPosition;
    bool minmax;
    {
        UserGuard lk(UserLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w) return FailWith(ERROR_INVALID_WINDOW_HANDLE);
        POINT off = WorkspaceOffset(w, n);
        OffsetRect(&n, off.x, off.y);
        minmax = w->style & (WS_MINIMIZE | WS_MAXIMIZE);
        // For a minimised or maximised window the rectangle is only stored and takes effect at the
        // next restore, which may be the ShowWindow call below.
        if (minmax) {
            w->normal = n;
            if (w->style & WS_MINIMIZE) w->restoreToMaximized = p->flags & WPF_RESTORETOMAXIMIZED;
        }
    }
    // Positioned before ShowWindow, so that a window about to be minimised or maximised saves this
    // rectangle as its restored one.
    if (!minmax) SetWindowPosInternal(hwnd, nullptr, n.left, n.top, Width(n), Height(n), SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(hwnd, int(p->showCmd));
    return TRUE;
}

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
    if (!rect) return FailWith(ERROR_INVALID_PARAMETER);
    // Grows a wanted client rectangle outwards into the window rectangle that holds it.
    RECT in = FrameInsets(style, exStyle, menu != FALSE);
    rect->left -= in.left;
    rect->top -= in.top;
    rect->right += in.right;
    rect->bottom += in.bottom;
    return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

namespace {
// Null and the desktop stand for the screen, with origin (0, 0). The caller holds the user lock.
bool OriginOf(HWND hwnd, POINT& o) {
    if (!hwnd || hwnd == DesktopHandle()) {
        o = POINT{0, 0};
        return true;
    }
    Window* w = FindWindowLocked(hwnd);
    if (!w) return false;
    o = ClientOriginOnScreenLocked(w);
    return true;
}
} // namespace

BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
    UserGuard lk(UserLock());
    POINT o;
    if (!point || !OriginOf(hwnd, o)) return FailWith(ERROR_INVALID_WINDOW_HANDLE);
    point->x += o.x;
    point->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
    UserGuard lk(UserLock());
    POINT o;
    if (!point || !OriginOf(hwnd, o)) return FailWith(ERROR_INVALID_WINDOW_HANDLE);
    point->x -= o.x;
    point->y -= o.y;
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    UserGuard lk(UserLock());
    POINT a, b;
    if (!OriginOf(from, a) || !OriginOf(to, b)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // Both origins are in screen coordinates, so their difference converts directly. From origin
    // (110, 80) to (100, 50) every point moves by (10, 30).
    int dx = a.x - b.x, dy = a.y - b.y;
    // With null points only the offset is answered.
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // Zero is also a valid result, when both origins coincide, so the cleared error code is what
    // tells it from a failure.
    SetLastError(0);
    return MAKELONG(WORD(dx), WORD(dy));
}

HWND WindowFromPoint(POINT point) {
    std::vector<HWND> skip;
    // Each window that answers HTTRANSPARENT joins the skip list and the search starts again
    // behind it. The limit ends the loop after 256 such answers.
    for (int guard = 0; guard < 256; ++guard) {
        HWND h;
        bool mine;
        {
            UserGuard lk(UserLock());
            Window* w = WindowAtPointLocked(point, skip);
            if (!w) return nullptr;
            h = w->hwnd;
            mine = w->queue->tid == CurrentThreadIdForUser();
        }
        // Windows of other threads are not asked; geometry alone decides for them.
        if (!mine) return h;
        // Sent after the lock is released, because it runs a window procedure.
        if (SendInternal(h, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y)) != HTTRANSPARENT) return h;
        skip.push_back(h);
    }
    return nullptr;
}

HWND ChildWindowFromPoint(HWND parent, POINT point) { return ChildWindowFromPointEx(parent, point, CWP_ALL); }

HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags) {
    UserGuard lk(UserLock());
    Window* p = FindWindowLocked(parent);
    if (!p) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    RECT cr{0, 0, Width(p->client), Height(p->client)};
    if (!PtInRect(&cr, point)) return nullptr;
    for (Window* c : p->children) {
        if ((flags & CWP_SKIPINVISIBLE) && !(c->style & WS_VISIBLE)) continue;
        if ((flags & CWP_SKIPDISABLED) && (c->style & WS_DISABLED)) continue;
        if ((flags & CWP_SKIPTRANSPARENT) && (c->exStyle & WS_EX_TRANSPARENT)) continue;
        // Child rectangles are in the parent's client coordinates, as is the point, so no
        // conversion is needed. Only direct children are searched.
        if (PtInRect(&c->wnd, point)) return c->hwnd;
    }
    // Inside the client area but over no accepted child, the parent itself is the answer; outside
    // it the result was null above.
    return parent;
}

// ---- Rectangles ----------------------------------------------------------------------------------------

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom) {
    if (!rect) return FALSE;
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL SetRectEmpty(LPRECT rect) { return SetRect(rect, 0, 0, 0, 0); }

BOOL CopyRect(LPRECT dst, const RECT* src) {
    if (!dst || !src) return FALSE;
    *dst = *src;
    return TRUE;
}

// Null and inverted rectangles count as empty, as do those with no width or no height.
BOOL IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }

// Two null pointers do not count as equal.
BOOL EqualRect(const RECT* a, const RECT* b) {
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

// Left and top belong to the rectangle, right and bottom do not: in 0 to 10, 9 is inside and 10 is
// outside. Adjacent windows therefore never share a point.
BOOL PtInRect(const RECT* r, POINT p) {
    return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}

BOOL OffsetRect(LPRECT r, int dx, int dy) {
    if (!r) return FALSE;
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
    return TRUE;
}

// Each side moves, so the width changes by twice dx; negative values shrink, as DefaultHitTest
// uses to strip the border.
BOOL InflateRect(LPRECT r, int dx, int dy) {
    if (!r) return FALSE;
    r->left -= dx;
    r->right += dx;
    r->top -= dy;
    r->bottom += dy;
    return TRUE;
}

BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b) {
    if (!dst || !a || !b) return FALSE;
    // Built in a local first, so dst may be the same rectangle as a or b. Rectangles that only
    // touch do not intersect: 0 to 10 and 10 to 20 give left 10 and right 10, which is empty.
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r)) {
        *dst = RECT{0, 0, 0, 0};
        return FALSE;
    }
    *dst = r;
    return TRUE;
}

BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b) {
    if (!dst || !a || !b) return FALSE;
    // An empty rectangle adds nothing, whatever its position; otherwise one at (0, 0) would
    // stretch the union to the origin.
    bool ea = IsRectEmpty(a), eb = IsRectEmpty(b);
    if (ea && eb) {
        *dst = RECT{0, 0, 0, 0};
        return FALSE;
    }
    if (ea) {
        *dst = *b;
    } else if (eb) {
        *dst = *a;
    } else {
        *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                    std::max(a->bottom, b->bottom)};
    }
    return TRUE;
}
