/*
 * Shows the wait cursor during nested work and supplies the progress object's hooks. A depth
 * counter lets only the outermost begin and end touch the cursor, and the window changed at the
 * start is remembered for the end.
 */
#include "framework/ui/ZTWaitCursor.h"

#include "framework/graphics/ZTProgress.h"
#include "framework/platform/MessageLoopWin.h"
#include "framework/platform/SPlatformApplication.h"
#include "win32compat/Windows.h"

namespace Zantor {

namespace {

// UI thread only, like the progress object that calls them.
int g_depth = 0;
HWND g_window = nullptr;
HCURSOR g_previousClassCursor = nullptr;

HWND TargetWindow() {
    if (HWND capture = GetCapture()) return capture;
    POINT p{};
    return GetCursorPos(&p) ? WindowFromPoint(p) : nullptr;
}

int DrainMessages() { return Legacy::DrainPendingMessages(Legacy::GetPlatformApplication()); }

} // namespace

void BeginWaitCursor() {
    if (g_depth++ > 0) return;
    HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
    g_window = TargetWindow();
    // The class cursor is changed too, because Windows' default handling puts it back whenever the
    // mouse moves.
    g_previousClassCursor =
        g_window ? reinterpret_cast<HCURSOR>(SetClassLongPtrW(g_window, GCLP_HCURSOR, LONG_PTR(wait))) : nullptr;
    SetCursor(wait);
}

void EndWaitCursor() {
    // An end without a begin is ignored, so the depth cannot go negative.
    if (g_depth == 0 || --g_depth > 0) return;
    HCURSOR normal = g_previousClassCursor ? g_previousClassCursor : LoadCursorW(nullptr, IDC_ARROW);
    // The window may have been destroyed since the wait began.
    if (g_window && IsWindow(g_window)) SetClassLongPtrW(g_window, GCLP_HCURSOR, LONG_PTR(normal));
    SetCursor(normal);
    g_window = nullptr;
    g_previousClassCursor = nullptr;
}

int GetWaitCursorDepth() noexcept { return g_depth; }

bool IsEscapeKeyDown() { return (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0; }

void InstallProgressHooks() {
    SProgressHooks hooks;
    hooks.beginWaitCursor = &BeginWaitCursor;
    hooks.endWaitCursor = &EndWaitCursor;
    hooks.isEscapeDown = &IsEscapeKeyDown;
    hooks.drainMessages = &DrainMessages;
    SetProgressHooks(hooks);
}

} // namespace Zantor
