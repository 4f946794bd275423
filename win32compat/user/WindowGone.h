#pragma once
// Rooms above the windows that keep something per window (the GL layer's drawing surfaces) learn here
// that a window is gone: each listener is called with its handle after the window was removed, outside
// the window lock, on the thread whose release of that lock followed the removal.
#include "win32compat/user/WinUser.h"

namespace w32c {

using WindowGoneListener = void (*)(HWND);
// Adding the same listener again changes nothing.
void AddWindowGoneListener(WindowGoneListener listener);

} // namespace w32c
