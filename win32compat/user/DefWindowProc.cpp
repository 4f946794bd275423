// The default window procedure: what Windows does for a message the window leaves to the system.
#include <algorithm>

#include "win32compat/user/Gestures.h"
#include "win32compat/imm/Imm.h"
#include "win32compat/kernel/Utf.h"
#include "win32compat/user/Window.h"

namespace w32c {
namespace {

HWND ParentOfChild(HWND hwnd) {
    UserGuard lk(UserLock());
    Window* w = FindWindowLocked(hwnd);
    return (w && (w->style & WS_CHILD) && w->parent) ? w->parent->hwnd : nullptr;
}

void SetText(HWND hwnd, LPCWSTR text) {
    UserGuard lk(UserLock());
    if (Window* w = FindWindowLocked(hwnd)) w->text = text ? std::u16string(WView(text)) : std::u16string();
}

LRESULT NcCalcSize(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    RECT* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
    if (!r) return 0;
    DWORD style, ex;
    bool menu;
    {
        UserGuard lk(UserLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w) return 0;
        style = w->style;
        ex = w->exStyle;
        menu = w->menu && !(style & WS_CHILD);
    }
    if (style & WS_MINIMIZE) {
        r->right = r->left;
        r->bottom = r->top;
        return 0;
    }
    RECT in = FrameInsets(style, ex, menu);
    r->left += in.left;
    r->top += in.top;
    r->right = std::max(r->left, LONG(r->right - in.right));
    r->bottom = std::max(r->top, LONG(r->bottom - in.bottom));
    return 0;
}

void WindowPosChanging(HWND hwnd, WINDOWPOS* wp) {
    if (!wp || (wp->flags & SWP_NOSIZE)) return;
    {
        UserGuard lk(UserLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w || (w->style & (WS_MINIMIZE | WS_MAXIMIZE))) return;
        if (!(w->style & WS_THICKFRAME) && (w->style & (WS_POPUP | WS_CHILD))) return;
    }
    MINMAXINFO mmi = QueryMinMaxInfo(hwnd);
    wp->cx = std::clamp<int>(wp->cx, mmi.ptMinTrackSize.x, std::max(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x));
    wp->cy = std::clamp<int>(wp->cy, mmi.ptMinTrackSize.y, std::max(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y));
}

void WindowPosChanged(HWND hwnd, const WINDOWPOS* wp) {
    if (!wp) return;
    RECT client;
    DWORD style;
    {
        UserGuard lk(UserLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w) return;
        client = w->client;
        style = w->style;
    }
    if (!(wp->flags & SWP_NOCLIENTMOVE)) SendInternal(hwnd, WM_MOVE, 0, MAKELPARAM(client.left, client.top));
    if (!(wp->flags & SWP_NOCLIENTSIZE) || (wp->flags & SWP_STATECHANGED)) {
        WPARAM kind = (style & WS_MINIMIZE) ? SIZE_MINIMIZED : (style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
        SendInternal(hwnd, WM_SIZE, kind, MAKELPARAM(client.right - client.left, client.bottom - client.top));
    }
}

BOOL SetCursorFor(LRESULT ht, HWND hwnd) {
    const WCHAR* id = nullptr;
    switch (ht) {
    case HTCLIENT: {
        HCURSOR c;
        {
            UserGuard lk(UserLock());
            Window* w = FindWindowLocked(hwnd);
            c = w ? w->cls->cursor : nullptr;
        }
        if (!c) return FALSE;
        SetCursor(c);
        return TRUE;
    }
    case HTLEFT:
    case HTRIGHT: id = IDC_SIZEWE; break;
    case HTTOP:
    case HTBOTTOM: id = IDC_SIZENS; break;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: id = IDC_SIZENWSE; break;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: id = IDC_SIZENESW; break;
    default: SetCursor(LoadCursorW(nullptr, IDC_ARROW)); return FALSE;
    }
    SetCursor(LoadCursorW(nullptr, id));
    return TRUE;
}

// Follows the mouse with the button held, as the system's move and size loop does.
void SizeMoveLoop(HWND hwnd, WPARAM command, LPARAM lParam) {
    const UINT cmd = UINT(command & 0xFFF0);
    const int edge = int(command & 0x0F);
    if (!(GetKeyState(VK_LBUTTON) & 0x8000)) return;
    if (IsZoomed(hwnd) || IsIconic(hwnd)) return;
    if (cmd == SC_SIZE && (edge < WMSZ_LEFT || edge > WMSZ_BOTTOMRIGHT)) return;
    RECT start;
    GetWindowRect(hwnd, &start);
    HWND parent = ParentOfChild(hwnd);
    POINT anchor{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (!lParam) GetCursorPos(&anchor);
    const MINMAXINFO mmi = QueryMinMaxInfo(hwnd);
    SetCapture(hwnd);
    SendInternal(hwnd, WM_ENTERSIZEMOVE, 0, 0);
    auto place = [&](RECT r) {
        if (parent) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
        SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    };
    MSG m;
    for (;;) {
        if (!GetMessageW(&m, nullptr, 0, 0)) {
            PostQuitMessage(int(m.wParam));
            break;
        }
        if (GetCapture() != hwnd || !IsWindow(hwnd)) break;
        if (m.message == WM_MOUSEMOVE) {
            const int dx = m.pt.x - anchor.x, dy = m.pt.y - anchor.y;
            RECT r = start;
            if (cmd == SC_MOVE) {
                OffsetRect(&r, dx, dy);
                SendInternal(hwnd, WM_MOVING, 0, reinterpret_cast<LPARAM>(&r));
            } else {
                const bool left = edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT;
                const bool right = edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT;
                const bool top = edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT;
                const bool bottom = edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT;
                if (left) r.left = std::min<LONG>(r.left + dx, r.right - mmi.ptMinTrackSize.x);
                if (right) r.right = std::max<LONG>(r.right + dx, r.left + mmi.ptMinTrackSize.x);
                if (top) r.top = std::min<LONG>(r.top + dy, r.bottom - mmi.ptMinTrackSize.y);
                if (bottom) r.bottom = std::max<LONG>(r.bottom + dy, r.top + mmi.ptMinTrackSize.y);
                SendInternal(hwnd, WM_SIZING, WPARAM(edge), reinterpret_cast<LPARAM>(&r));
            }
            place(r);
        } else if (m.message == WM_LBUTTONUP) {
            break;
        } else if (m.message == WM_KEYDOWN && (m.wParam == VK_ESCAPE || m.wParam == VK_RETURN)) {
            if (m.wParam == VK_ESCAPE) place(start);
            break;
        } else if (m.message < WM_MOUSEFIRST || m.message > WM_MOUSELAST) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
    }
    if (GetCapture() == hwnd) ReleaseCapture();
    if (IsWindow(hwnd)) SendInternal(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

// A press on a caption button acts when the button is released over it.
void TrackCaptionButton(HWND hwnd, LRESULT ht) {
    SetCapture(hwnd);
    MSG m;
    bool over = false;
    for (;;) {
        if (!GetMessageW(&m, nullptr, 0, 0)) {
            PostQuitMessage(int(m.wParam));
            break;
        }
        if (GetCapture() != hwnd || !IsWindow(hwnd)) break;
        if (m.message == WM_LBUTTONUP) {
            over = DefaultHitTest(hwnd, m.pt) == ht;
            break;
        }
        if (m.message < WM_MOUSEFIRST || m.message > WM_MOUSELAST) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
    }
    if (GetCapture() == hwnd) ReleaseCapture();
    if (!over || !IsWindow(hwnd)) return;
    WPARAM sc = ht == HTCLOSE ? SC_CLOSE : ht == HTMINBUTTON ? SC_MINIMIZE : IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE;
    SendInternal(hwnd, WM_SYSCOMMAND, sc, MAKELPARAM(m.pt.x, m.pt.y));
}

} // namespace
} // namespace w32c

using namespace w32c;

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) SetText(hwnd, cs->lpszName);
        return TRUE;
    }
    case WM_NCCALCSIZE: return NcCalcSize(hwnd, wParam, lParam);
    case WM_NCHITTEST: return DefaultHitTest(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_NCACTIVATE: return TRUE;
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); break;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
        case SC_CLOSE: SendInternal(hwnd, WM_CLOSE, 0, 0); break;
        case SC_MOVE:
        case SC_SIZE: SizeMoveLoop(hwnd, wParam, lParam); break;
        default: break;
        }
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4 && (lParam & (1 << 29))) {
            HWND root = GetAncestor(hwnd, GA_ROOT);
            if (root && !(GetClassLongPtrW(root, GCL_STYLE) & CS_NOCLOSE)) PostMessageW(root, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_MOUSEACTIVATE:
        if (HWND parent = ParentOfChild(hwnd)) {
            if (LRESULT r = SendInternal(parent, WM_MOUSEACTIVATE, wParam, lParam)) return r;
        }
        return MA_ACTIVATE;
    case WM_SETCURSOR:
        if (HWND parent = ParentOfChild(hwnd)) {
            if (SendInternal(parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
        }
        return SetCursorFor(LRESULT(SHORT(LOWORD(lParam))), hwnd);
    case WM_ERASEBKGND: {
        UserGuard lk(UserLock());
        Window* w = FindWindowLocked(hwnd);
        return (w && w->cls->background) ? 1 : 0;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        if (BeginPaint(hwnd, &ps)) EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_SETTEXT: SetText(hwnd, reinterpret_cast<LPCWSTR>(lParam)); return TRUE;
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<WCHAR*>(lParam);
        if (!buffer || wParam == 0) return 0;
        UserGuard lk(UserLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w) return 0;
        size_t n = std::min(w->text.size(), size_t(wParam - 1));
        std::copy_n(w->text.data(), n, buffer);
        buffer[n] = 0;
        return LRESULT(n);
    }
    case WM_GETTEXTLENGTH: {
        UserGuard lk(UserLock());
        Window* w = FindWindowLocked(hwnd);
        return w ? LRESULT(w->text.size()) : 0;
    }
    case WM_WINDOWPOSCHANGING: WindowPosChanging(hwnd, reinterpret_cast<WINDOWPOS*>(lParam)); return 0;
    case WM_WINDOWPOSCHANGED: WindowPosChanged(hwnd, reinterpret_cast<const WINDOWPOS*>(lParam)); return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) SetFocus(hwnd);
        return 0;
    case WM_CANCELMODE:
        if (GetCapture() == hwnd) ReleaseCapture();
        return 0;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
        if (HWND parent = ParentOfChild(hwnd)) return SendInternal(parent, msg, wParam, lParam);
        return 0;
    case WM_NCLBUTTONDOWN: {
        const LRESULT ht = LRESULT(wParam & 0xFFFF);
        if (ht == HTCAPTION)
            SendInternal(hwnd, WM_SYSCOMMAND, SC_MOVE + HTCAPTION, lParam);
        else if (ht >= HTLEFT && ht <= HTBOTTOMRIGHT)
            SendInternal(hwnd, WM_SYSCOMMAND, SC_SIZE + WPARAM(ht - HTLEFT + WMSZ_LEFT), lParam);
        else if (ht == HTCLOSE || ht == HTMINBUTTON || ht == HTMAXBUTTON)
            TrackCaptionButton(hwnd, ht);
        return 0;
    }
    case WM_NCLBUTTONDBLCLK:
        if (wParam == HTCAPTION && (GetWindowLongW(hwnd, GWL_STYLE) & WS_MAXIMIZEBOX))
            SendInternal(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lParam);
        return 0;
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN: return TRUE;
    case WM_IME_COMPOSITION:
    case WM_IME_CHAR:
    case WM_IME_SETCONTEXT: return DefaultImeProc(hwnd, msg, wParam, lParam);
    case WM_GESTURE: CloseGestureInfoHandle(reinterpret_cast<HGESTUREINFO>(lParam)); return 0;
    default: return 0;
    }
}
