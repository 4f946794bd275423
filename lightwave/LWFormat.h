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
// A message to a context's log: nothing without a log or a format; flushed, so that it survives a crash.
void LWVLog(FILE* log, const char* format, va_list args);
// Formats into a buffer of capacity bytes, cut to fit; returns the length the whole text has.
int LWFormat(char* buffer, size_t capacity, const char* format, ...) __attribute__((format(printf, 3, 4)));
int LWVFormat(char* buffer, size_t capacity, const char* format, va_list args);

// Numbers as the dumps print them, each with the one conversion of format: eight to a line after a tab,
// ", " between, a line break after every eighth.
template <typename T>
void LWPrintRows(FILE* stream, const char* format, const T* values, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        if (i % 8 == 0) LWPrintf(stream, "\t");
        if constexpr (sizeof(T) < sizeof(int))
            LWPrintf(stream, format, int(values[i]));
        else
            LWPrintf(stream, format, values[i]);
        LWPrintf(stream, i % 8 == 7 ? "\n" : ", ");
    }
}
// Data bytes in rows of "0x%02x", then one more line break.
void LWPrintBytes(FILE* stream, const uint8_t* data, int32_t count);
