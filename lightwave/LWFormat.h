#pragma once
// The printf subset of the library's dumps and messages (%d %i %u %x %X %c %s %f %e %g %%, flags - 0 + and
// space, widths and precisions, also as "*"), printed the same in every process locale: numbers always
// with "." as decimal point.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

// Writes the formatted text to the stream; returns the bytes written.
int LWPrintf(FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
int LWVPrintf(FILE* stream, const char* format, va_list args);
// Formats into a buffer of capacity bytes, cut to fit; returns the length the whole text has.
int LWFormat(char* buffer, size_t capacity, const char* format, ...) __attribute__((format(printf, 3, 4)));
int LWVFormat(char* buffer, size_t capacity, const char* format, va_list args);

// Data bytes as the dumps print them: "0x%02x" each, eight to a line after a tab, ", " between; then one
// more line break.
void LWPrintBytes(FILE* stream, const uint8_t* data, int32_t count);
