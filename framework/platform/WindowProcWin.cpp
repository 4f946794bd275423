#include "framework/platform/PlatformFrameworkWin.h"

#include "framework/platform/MessageLoopWin.h"
#include "framework/platform/PlatformWindowWin.h"
#include "framework/platform/SPlatformApplication.h"
#include "framework/platform/SPlatformWindow.h"
#include "framework/platform/WindowTableWin.h"

namespace Zantor::Legacy {

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* record = static_cast<SPlatformWindow*>(GetPropW(window, kWindowRecordProperty));
    switch (message) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* created = cs ? static_cast<SPlatformWindow*>(cs->lpCreateParams) : nullptr;
        if (!created) return FALSE;
        created->handle = window;
        SetPropW(window, kWindowRecordProperty, created);
        break;
    }
    case WM_ACTIVATEAPP:
        SetApplicationActive(wParam != 0);
        break;
    case WM_ZTWINDOWEVENT:
        if (record && record->callbacks.windowEvent) record->callbacks.windowEvent(record, static_cast<uint32_t>(wParam));
        return 0;
    case WM_ZTAPPLICATIONEVENT:
        if (wParam && window == GetMainWindowHandle()) {
            SPlatformApplication* app = GetPlatformApplication();
            if (app && app->callbacks.threadEvent) app->callbacks.threadEvent(app, static_cast<uint32_t>(wParam));
        }
        return 0;
    case WM_DESTROY:
        if (window == GetMainWindowHandle()) SetMainWindowHandle(nullptr);
        break;
    case WM_NCDESTROY:
        RemovePropW(window, kWindowRecordProperty);
        if (record) record->handle = nullptr;
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK ChildWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        if (!cs || !cs->lpCreateParams) return FALSE;
        SetPropW(window, kWindowRecordProperty, cs->lpCreateParams);
        break;
    }
    case WM_NCDESTROY:
        RemovePropW(window, kWindowRecordProperty);
        break;
    case WM_ERASEBKGND:
        return 0;
    case WM_NCHITTEST:
        return HTTRANSPARENT;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace Zantor::Legacy
