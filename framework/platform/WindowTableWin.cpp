#include "framework/platform/WindowTableWin.h"

#include <atomic>

#include "framework/app/ZTThread.h"
#include "win32compat/user/RemoteWindows.h"

namespace Zantor::Legacy {

namespace {
// The main window handle is read by other threads posting application events.
std::atomic<HWND> g_mainWindow{nullptr};
HWND g_anchors[kWindowLevelCount] = {};
bool g_applicationActive = false;
} // namespace

HWND GetMainWindowHandle() noexcept { return g_mainWindow.load(std::memory_order_acquire); }
void SetMainWindowHandle(HWND window) noexcept {
    g_mainWindow.store(window, std::memory_order_release);
    // Closes from other programs of the family reach this window only.
    w32c::SetRemoteCloseTarget(window);
    // Events that threads hand to the application go through the main window.
    Zantor::SetApplicationMessageWindow(window);
}

HWND GetLevelAnchor(int level) noexcept {
    if (level <= 0 || level >= kWindowLevelCount) return nullptr;
    return g_anchors[level];
}

void SetLevelAnchor(int level, HWND window) noexcept {
    if (level <= 0 || level >= kWindowLevelCount) return;
    g_anchors[level] = window;
}

bool IsApplicationActive() noexcept { return g_applicationActive; }
void SetApplicationActive(bool active) noexcept { g_applicationActive = active; }

} // namespace Zantor::Legacy
