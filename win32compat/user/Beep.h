#pragma once
// Message beeps. There is no sound here: each beep is kept, in order, so that tests can hear it.
#include <vector>

#include "win32compat/user/WinUser.h"

#ifndef MB_OK
#define MB_OK 0x00000000L
#endif
#ifndef MB_ICONHAND
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
#endif

BOOL MessageBeep(UINT type);

namespace w32c::beeps {
std::vector<UINT> Heard();
void Clear();
} // namespace w32c::beeps
