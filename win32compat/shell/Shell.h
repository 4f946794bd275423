#pragma once
// The app-bar interface of the shell, answered from the virtual desktop: the task bar lies on the bottom
// edge of the primary monitor, over the strip its work area leaves out. Tests may move it to another
// edge or make it hide itself.
#include "win32compat/user/WinUser.h"

#define ABM_NEW 0x00000000
#define ABM_REMOVE 0x00000001
#define ABM_QUERYPOS 0x00000002
#define ABM_SETPOS 0x00000003
#define ABM_GETSTATE 0x00000004
#define ABM_GETTASKBARPOS 0x00000005
#define ABM_ACTIVATE 0x00000006
#define ABM_GETAUTOHIDEBAR 0x00000007
#define ABM_SETAUTOHIDEBAR 0x00000008
#define ABM_WINDOWPOSCHANGED 0x00000009
#define ABM_SETSTATE 0x0000000A
#define ABM_GETAUTOHIDEBAREX 0x0000000B

#define ABE_LEFT 0
#define ABE_TOP 1
#define ABE_RIGHT 2
#define ABE_BOTTOM 3

#define ABS_AUTOHIDE 0x0000001
#define ABS_ALWAYSONTOP 0x0000002

typedef struct _AppBarData {
    DWORD cbSize;
    HWND hWnd;
    UINT uCallbackMessage;
    UINT uEdge;
    RECT rc;
    LPARAM lParam;
} APPBARDATA, *PAPPBARDATA;

// Supported: ABM_NEW and ABM_REMOVE (a registration per window, with its callback message),
// ABM_GETTASKBARPOS, ABM_GETSTATE, ABM_GETAUTOHIDEBAR and ABM_GETAUTOHIDEBAREX. Anything else answers 0.
UINT_PTR SHAppBarMessage(DWORD message, PAPPBARDATA data);

namespace w32c::shell {
// Puts the task bar on an edge of the primary monitor (ABE_*), 40 pixels thick, optionally hiding
// itself; Reset brings back the desktop's own bar.
void SetTaskBar(UINT edge, bool autoHide);
void ResetTaskBar();
// The callback message of a window's app-bar registration, 0 for none.
UINT AppBarCallbackMessage(HWND hwnd);
size_t AppBarCount();
} // namespace w32c::shell
