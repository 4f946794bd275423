#pragma once
// Narrow texts in the system code page: a double-byte character is a lead byte and a trail byte, and
// the trail byte may be "\" or a letter, so scans and case folds step over whole characters.
#include <cstddef>
#include <cstdint>

bool LWIsLeadByte(uint8_t c);
// Bytes of the character at p: 2 for a lead byte followed by a trail byte, else 1 (0 at the terminator).
size_t LWCharLength(const char* p);
// Copies src into dst of capacity bytes (terminator included), cut at a character boundary; returns the
// bytes copied. A null src copies an empty text; nothing is written when capacity is 0.
size_t LWTextCopy(char* dst, size_t capacity, const char* src);
// The same for the first n bytes of src at most; no byte past them is read, and a double-byte character
// whose trail byte would lie past them is left out.
size_t LWTextCopyN(char* dst, size_t capacity, const char* src, size_t n);
// Lower-case ASCII letter of a single-byte character.
inline uint8_t LWFoldByte(uint8_t c) { return (c >= 'A' && c <= 'Z') ? uint8_t(c + 32) : c; }

// Numbers of the text files (side files, scenes) read as atoi and atof read them, in every process
// locale: leading white space, a sign, then as much of a number as there is (0 when none). end, when
// given, receives the first byte after the number (text itself when none was read). Integers outside
// the 32-bit range saturate.
int32_t LWParseInt(const char* text, const char** end = nullptr);
double LWParseReal(const char* text, const char** end = nullptr);
