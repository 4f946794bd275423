#pragma once
// Constant opacity and colour key of layered windows (WS_EX_LAYERED). The attributes stay with the
// window while it keeps the style; the presenter reads them back with GetLayeredWindowAttributes.
#include "win32compat/user/WinUser.h"

#define LWA_COLORKEY 0x00000001
#define LWA_ALPHA 0x00000002

// Fails with ERROR_INVALID_PARAMETER for a window without WS_EX_LAYERED.
BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags);
// Fails for a window that is not layered or whose attributes were never set.
BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* key, BYTE* alpha, DWORD* flags);

namespace w32c::layered {
// Drops a window's attributes (per-pixel layered content replaces them).
void Forget(HWND hwnd);
} // namespace w32c::layered
