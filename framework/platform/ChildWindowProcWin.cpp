// The procedure of the framework's child windows: a plain surface whose painting the record's draw
// callback does, transparent to hit testing so that its parent gets the mouse.
#include "framework/platform/PlatformFrameworkWin.h"
#include "framework/platform/PlatformWindowWin.h"
#include "framework/platform/SPlatformNotification.h"
#include "framework/platform/SPlatformWindow.h"
#include "framework/platform/WindowProcWin.h"
#include "win32compat/Windows.h"

namespace Zantor::Legacy {

// The record reaches the window as its creation parameter and then lives as a window property from
// WM_NCCREATE to WM_NCDESTROY. WM_PAINT finds it there, so a message outside that span sees no
// record.
LRESULT CALLBACK ChildWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        // FALSE makes the creation itself fail, so no window of this procedure exists without a
        // record.
        if (!cs || !cs->lpCreateParams) return FALSE;
        SetPropW(window, kWindowRecordProperty, cs->lpCreateParams);
        break;
    }
    case WM_NCDESTROY:
        RemovePropW(window, kWindowRecordProperty);
        break;
    case WM_PAINT: {
        auto* record = static_cast<SPlatformWindow*>(GetPropW(window, kWindowRecordProperty));
        // Without a callback DefWindowProcW has to take the message: it validates the update
        // region, and otherwise WM_PAINT would keep coming.
        if (!record || !record->callbacks.draw) break;
        PAINTSTRUCT ps{};
        if (!BeginPaint(window, &ps)) return 0;
        SPlatformNotification n;
        n.words[0] = 2;
        n.dc = ps.hdc;
        n.words[2] = ps.fErase;
        n.words[3] = ps.rcPaint.left;
        n.words[4] = ps.rcPaint.top;
        n.words[5] = ps.rcPaint.right;
        n.words[6] = ps.rcPaint.bottom;
        n.words[7] = ps.fRestore;
        n.words[8] = ps.fIncUpdate;
        n.words[18] = GetDlgCtrlID(window);
        Swallowing([&] { record->callbacks.draw(record, &n); });
        EndPaint(window, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        // 0 says the background was not erased, so BeginPaint reports it in fErase and the draw
        // callback learns of it through word 2.
        return 0;
    case WM_NCHITTEST:
        return HTTRANSPARENT;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace Zantor::Legacy
