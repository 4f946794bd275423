#pragma once
// Process-wide window table of the UI thread: the level anchors, the main window and the application's
// active flag. UI thread only, hence no locks.
#include "win32compat/Windows.h"

namespace Zantor::Legacy {

inline constexpr int kWindowLevelCount = 7;

// The main window's handle; null before it exists and after its WM_DESTROY.
HWND GetMainWindowHandle() noexcept;
void SetMainWindowHandle(HWND window) noexcept;

// Anchor of a level (1..6); null for level 0, outside 0..6 and before the main window exists.
HWND GetLevelAnchor(int level) noexcept;
void SetLevelAnchor(int level, HWND window) noexcept;

// The flag the window procedure keeps from WM_ACTIVATEAPP.
bool IsApplicationActive() noexcept;
void SetApplicationActive(bool active) noexcept;

} // namespace Zantor::Legacy
