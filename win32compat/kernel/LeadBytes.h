#pragma once
// Lead bytes of the double-byte code pages (932, 936, 949, 950, 1361): a byte that starts a two-byte
// character, whose second byte may then be any trail byte, "\" and letters included.
#include "win32compat/kernel/Types.h"

BOOL IsDBCSLeadByteEx(UINT codePage, BYTE testChar);
BOOL IsDBCSLeadByte(BYTE testChar);
