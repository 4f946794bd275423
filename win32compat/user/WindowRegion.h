#pragma once
// Window regions: the part of a window the system draws and hit-tests. The window owns the region it is
// given and frees it when it gets another one or goes away.
#include "win32compat/gdi/Gdi.h"
#include "win32compat/user/WinUser.h"

// Answers nonzero on success; a null region removes the window's region. redraw repaints the window.
int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw);
// The bounding box of the window's region in window coordinates; 0 without one.
int GetWindowRgnBox(HWND hwnd, LPRECT rect);
