#pragma once
// Touch gestures as tests play them. Everything does nothing until Enable(true).
#include <cstdint>

#include "win32compat/user/Gestures.h"

namespace w32c::testgesture {

// Turns gestures on or off; either way forgets configurations and open records.
void Enable(bool on);
bool IsEnabled();
// WM_GESTURENOTIFY at a screen point; answers the window's answer.
LRESULT Notify(HWND hwnd, POINT screen);
// One WM_GESTURE frame at a screen point; answers the window's answer. The record stays open until the
// window or DefWindowProcW closes it.
LRESULT Frame(HWND hwnd, DWORD id, DWORD flags, POINT screen, ULONGLONG argument);
// Gesture-information records not closed yet.
int OpenRecords();

} // namespace w32c::testgesture
