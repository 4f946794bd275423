#pragma once
// Global atoms, shared by every process of the data root. String atoms take values 0xC000..0xFFFF, are
// reference counted and looked up without regard to case (the first spelling added is kept); "#123"
// and MAKEINTATOM(123) are integer atoms below 0xC000, which no table holds.
#include "win32compat/kernel/Types.h"

#define MAXINTATOM 0xC000

namespace w32c {
// The longest name a string atom holds, in UTF-16 units.
constexpr size_t kMaxAtomName = 255;
} // namespace w32c
#ifndef MAKEINTATOM
#define MAKEINTATOM(i) ((LPWSTR)((ULONG_PTR)((WORD)(i))))
#endif

// 0 on failure: ERROR_INVALID_PARAMETER for a name over 255 units or a bad integer atom.
ATOM GlobalAddAtomW(LPCWSTR name);
// 0 with ERROR_FILE_NOT_FOUND when no such atom exists.
ATOM GlobalFindAtomW(LPCWSTR name);
// Copies the name (truncated to size - 1 units, null-terminated); answers the units copied, 0 on failure.
UINT GlobalGetAtomNameW(ATOM atom, LPWSTR buffer, int size);
// Drops one reference. Answers 0 on success, the atom itself on failure (ERROR_INVALID_HANDLE).
ATOM GlobalDeleteAtom(ATOM atom);
