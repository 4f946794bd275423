#pragma once
// The screen's colour profile.
#include "win32compat/user/WinUser.h"

// The setting QUILVANE_DISPLAY_PROFILE (a Windows path), none by default: FALSE with ERROR_FILE_NOT_FOUND.
// size in characters, the terminator included.
BOOL GetICMProfileW(HDC dc, LPDWORD size, LPWSTR fileName);
