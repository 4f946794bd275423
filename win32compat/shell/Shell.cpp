// App-bar registrations and the task bar of the virtual desktop.
#include "win32compat/shell/Shell.h"

#include <map>
#include <mutex>

#include "win32compat/user/Desktop.h"

namespace {

struct ShellState {
    std::mutex lock;
    std::map<HWND, UINT> appBars;
    // While false, edge and autoHide are not looked at and the bar follows the desktop's work
    // area.
    bool overridden = false;
    UINT edge = ABE_BOTTOM;
    bool autoHide = false;
};

ShellState& State() {
    static ShellState s;
    return s;
}

struct TaskBar {
    UINT edge;
    RECT rect;
    bool autoHide;
};

// Takes the state's lock itself, and only after the desktop has been asked for its rectangles, so
// the lock is not held during those calls.
TaskBar CurrentTaskBar() {
    auto& s = State();
    RECT mon = w32c::PrimaryMonitorRect();
    RECT work = w32c::PrimaryWorkArea();
    std::lock_guard<std::mutex> g(s.lock);
    // With a monitor of 1920 by 1080 and a work area ending at 1040, the bar is {0, 1040, 1920,
    // 1080}.
    if (!s.overridden) return {ABE_BOTTOM, {mon.left, work.bottom, mon.right, mon.bottom}, false};
    RECT r = mon;
    const LONG t = w32c::kTaskBarHeight;
    // Each case moves one side of the monitor's rectangle; at a thickness of 40, ABE_LEFT gives
    // {0, 0, 40, 1080} on that monitor.
    switch (s.edge) {
    case ABE_LEFT: r.right = r.left + t; break;
    case ABE_TOP: r.bottom = r.top + t; break;
    case ABE_RIGHT: r.left = r.right - t; break;
    default: r.top = r.bottom - t; break;
    }
    return {s.edge, r, s.autoHide};
}

} // namespace

UINT_PTR SHAppBarMessage(DWORD message, PAPPBARDATA data) {
    auto& s = State();
    switch (message) {
    case ABM_NEW: {
        if (!data || !IsWindow(data->hWnd)) return FALSE;
        std::lock_guard<std::mutex> g(s.lock);
        // emplace does not overwrite: a second ABM_NEW for a window answers FALSE and the first
        // callback message stays.
        return s.appBars.emplace(data->hWnd, data->uCallbackMessage).second ? TRUE : FALSE;
    }
    case ABM_REMOVE: {
        if (!data) return FALSE;
        std::lock_guard<std::mutex> g(s.lock);
        // Removing a window that was never registered does nothing and still answers TRUE.
        s.appBars.erase(data->hWnd);
        return TRUE;
    }
    case ABM_GETTASKBARPOS: {
        if (!data) return FALSE;
        // Must be called without holding s.lock, which is not recursive: CurrentTaskBar would wait
        // for itself.
        TaskBar bar = CurrentTaskBar();
        data->uEdge = bar.edge;
        data->rc = bar.rect;
        return TRUE;
    }
    case ABM_GETSTATE: return CurrentTaskBar().autoHide ? ABS_AUTOHIDE | ABS_ALWAYSONTOP : ABS_ALWAYSONTOP;
    case ABM_GETAUTOHIDEBAR:
    case ABM_GETAUTOHIDEBAREX: {
        if (!data) return 0;
        TaskBar bar = CurrentTaskBar();
        // The task bar has no window of its own here; the desktop window stands for it.
        if (bar.autoHide && bar.edge == data->uEdge) return reinterpret_cast<UINT_PTR>(GetDesktopWindow());
        return 0;
    }
    default: return 0;
    }
}

namespace w32c::shell {

void SetTaskBar(UINT edge, bool autoHide) {
    auto& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    s.overridden = true;
    s.edge = edge;
    s.autoHide = autoHide;
}

void ResetTaskBar() {
    auto& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    s.overridden = false;
    s.edge = ABE_BOTTOM;
    s.autoHide = false;
}

UINT AppBarCallbackMessage(HWND hwnd) {
    auto& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    auto it = s.appBars.find(hwnd);
    // A window registered with callback message 0 looks the same as an unregistered one.
    return it == s.appBars.end() ? 0 : it->second;
}

size_t AppBarCount() {
    auto& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    return s.appBars.size();
}

} // namespace w32c::shell
