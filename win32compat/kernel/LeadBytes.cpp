/*
 * Tells whether a byte opens a two-byte character, turning symbolic code pages into actual ones
 * before testing that page's ranges.
 */
#include "win32compat/kernel/LeadBytes.h"

#include "win32compat/kernel/Text.h"

BOOL IsDBCSLeadByteEx(UINT codePage, BYTE c) {
    if (codePage == CP_ACP || codePage == CP_THREAD_ACP)
        codePage = GetACP();
    else if (codePage == CP_OEMCP)
        codePage = GetOEMCP();
    switch (codePage) {
    case 932:
        // Bytes between the ranges stand alone: 0xB1 is a single-byte katakana.
        return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    case 936:
    case 949:
    case 950:
        return c >= 0x81 && c <= 0xFE;
    case 1361:
        return (c >= 0x84 && c <= 0xD3) || (c >= 0xD8 && c <= 0xDE) || (c >= 0xE0 && c <= 0xF9);
    default:
        return FALSE;
    }
}

BOOL IsDBCSLeadByte(BYTE c) { return IsDBCSLeadByteEx(CP_ACP, c); }
