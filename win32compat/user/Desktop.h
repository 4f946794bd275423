#pragma once
// The virtual desktop (internal): monitors with their work areas and DPI, read from the setting
// QUILVANE_DESKTOP ("1920x1080@96", or a list "1920x1080+0+0@96;2560x1440+1920+0@144"). Without the
// setting there is one 1920 x 1080 monitor at 96 DPI whose work area leaves 40 pixels for the task bar.
#include <memory>
#include <string_view>
#include <vector>

#include "win32compat/user/WinUser.h"

namespace w32c {

struct MonitorLayout {
    RECT rect{};
    RECT work{};
    UINT dpi = 96;
};

struct DesktopLayout {
    std::vector<MonitorLayout> monitors;  // in the order of the setting
    size_t primary = 0;                   // the monitor at the origin, else the first
    RECT virtualRect{};
};

constexpr int kTaskBarHeight = 40;

// The screen of the X server at name as one monitor at 96 DPI, its work area the one the desktop
// publishes (_NET_WORKAREA), else the whole screen; false when the server cannot be reached.
bool ReadDisplayDesktop(const char* name, DesktopLayout& out);
// Parses a desktop setting; false (and out untouched) when it is malformed.
bool ParseDesktopSpec(std::string_view spec, DesktopLayout& out);
// The current layout; it never changes under a caller that holds it.
std::shared_ptr<const DesktopLayout> CurrentDesktop();
// Reads the setting again (tests change it).
void ReloadDesktop();
RECT PrimaryMonitorRect();
RECT PrimaryWorkArea();
// Index of the monitor for a rectangle or point by Windows' rules, or -1 (MONITOR_DEFAULTTONULL).
int MonitorIndexFromRect(const DesktopLayout& d, const RECT& r, DWORD flags);
int MonitorIndexFromPoint(const DesktopLayout& d, POINT pt, DWORD flags);
HMONITOR MonitorHandleOf(int index);
int MonitorIndexOf(HMONITOR monitor);

} // namespace w32c
