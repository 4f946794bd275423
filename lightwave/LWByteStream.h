#pragma once
// The primitives through which every chunk of a LightWave object file is read and written, big-endian:
// a cursor over a body in memory and a cursor over a C stream. The memory cursor keeps to its limit:
// reads past it give zeros, writes past it write nothing, and either marks the cursor overrun. The file
// cursor has a measuring mode (mode other than 1) in which writers only count, so that the same writer
// code first learns a size and then writes.
#include <cstdint>
#include <cstdio>
#include <cstring>

struct LWMemCursor {
    uint8_t* position;  // next byte to read or write
    int32_t limit;      // size of the body
    int32_t consumed;   // bytes read, written or skipped since initialisation
    uint32_t spare;
    uint8_t* start;
    uint32_t overrun;  // 1 once a read or write went past the limit (or before the start)
};

struct LWFileCursor {
    FILE* stream;
    int32_t mode;  // 1 write, anything else measure
    int32_t count;
    uint16_t failed;  // 1 after the first short write
    uint16_t ended;   // 1 after a read met the end of the file
};

LWMemCursor* LWMemInit(LWMemCursor* cursor, void* buffer, int32_t limit);
int32_t LWMemSkip(int32_t n, LWMemCursor* cursor);
int32_t LWMemReadBytes(void* destination, int32_t n, LWMemCursor* cursor);
int32_t LWMemWriteBytes(const void* source, int32_t n, LWMemCursor* cursor);
int32_t LWMemReadU2(uint16_t* values, int32_t n, LWMemCursor* cursor);
int32_t LWMemReadI2(int16_t* values, int32_t n, LWMemCursor* cursor);
int32_t LWMemWriteU2(const uint16_t* values, int32_t n, LWMemCursor* cursor);
int32_t LWMemWriteI2(const int16_t* values, int32_t n, LWMemCursor* cursor);
int32_t LWMemWriteU4(const uint32_t* values, int32_t n, LWMemCursor* cursor);
int32_t LWMemWriteF4(const float* values, int32_t n, LWMemCursor* cursor);
int32_t LWMemReadVEC12(float* values, int32_t n, LWMemCursor* cursor);
int32_t LWMemWriteVEC12(const float* values, int32_t n, LWMemCursor* cursor);
int32_t LWMemReadRaw4(void* items, int32_t n, LWMemCursor* cursor);
int32_t LWMemWriteRaw4(const void* items, int32_t n, LWMemCursor* cursor);
int32_t LWMemWriteU4Value(uint32_t value, LWMemCursor* cursor);
int32_t LWMemWriteVX(int32_t index, LWMemCursor* cursor);
int32_t LWMemWriteS0(const char* text, LWMemCursor* cursor);
int32_t LWMemReadID4(char text[5], LWMemCursor* cursor);

// The reads a chunk parser makes per value are inline for the case that lies inside the body; the
// checked forms below handle the rest.
int32_t LWMemReadValues4(void* values, int32_t n, LWMemCursor* cursor);
int32_t LWMemReadVXChecked(int32_t* index, LWMemCursor* cursor);
int32_t LWMemReadS0Checked(char* text, int32_t capacity, LWMemCursor* cursor);

inline bool LWMemHas(const LWMemCursor* c, int32_t n) { return c->consumed >= 0 && c->consumed <= c->limit - n; }

inline int32_t LWMemReadU4(uint32_t* values, int32_t n, LWMemCursor* c) {
    if (n == 1 && LWMemHas(c, 4)) {
        uint32_t v;
        memcpy(&v, c->position, 4);
        *values = __builtin_bswap32(v);
        c->consumed += 4;
        c->position += 4;
        return 4;
    }
    return LWMemReadValues4(values, n, c);
}

inline int32_t LWMemReadF4(float* values, int32_t n, LWMemCursor* c) {
    if (n == 1 && LWMemHas(c, 4)) {
        uint32_t v;
        memcpy(&v, c->position, 4);
        v = __builtin_bswap32(v);
        memcpy(values, &v, 4);
        c->consumed += 4;
        c->position += 4;
        return 4;
    }
    return LWMemReadValues4(values, n, c);
}

inline int32_t LWMemReadVX(int32_t* index, LWMemCursor* c) {
    if (LWMemHas(c, 4)) {
        const uint8_t* p = c->position;
        const int32_t n = p[0] == 0xFF ? 4 : 2;
        *index = n == 4 ? int32_t((uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3])
                        : int32_t((uint32_t(p[0]) << 8) | p[1]);
        c->consumed += n;
        c->position += n;
        return n;
    }
    return LWMemReadVXChecked(index, c);
}

// Reads an S0 into text of capacity bytes, cut at a character boundary; the whole S0 is consumed.
inline int32_t LWMemReadS0(char* text, int32_t capacity, LWMemCursor* c) {
    if (text && capacity > 0 && c->consumed >= 0 && c->consumed < c->limit) {
        const int32_t room = c->limit - c->consumed;
        const void* zero = memchr(c->position, 0, size_t(room < capacity ? room : capacity));
        if (zero) {
            const int32_t length = int32_t(static_cast<const uint8_t*>(zero) - c->position) + 1;
            const int32_t n = length + (length & 1);
            if (n <= room) {
                memcpy(text, c->position, size_t(length));
                c->consumed += n;
                c->position += n;
                return n;
            }
        }
    }
    return LWMemReadS0Checked(text, capacity, c);
}

LWFileCursor* LWFileInit(LWFileCursor* cursor, FILE* stream);
int32_t LWFileSkip(int32_t n, LWFileCursor* cursor);
int32_t LWFileReadBytes(void* destination, int32_t n, LWFileCursor* cursor);
int32_t LWFileReadU2(uint16_t* values, int32_t n, LWFileCursor* cursor);
int32_t LWFileReadI2(int16_t* values, int32_t n, LWFileCursor* cursor);
int32_t LWFileReadU4(uint32_t* values, int32_t n, LWFileCursor* cursor);
int32_t LWFileReadF4(float* values, int32_t n, LWFileCursor* cursor);
int32_t LWFileReadVEC12(float* values, int32_t n, LWFileCursor* cursor);
// Returns the bytes consumed; at the end of the file fewer, with the index 0 and the cursor marked ended.
int32_t LWFileReadVX(int32_t* index, LWFileCursor* cursor);
// Reads an S0 into text of capacity bytes, cut at a character boundary, stopping at the end of the file.
int32_t LWFileReadS0(char* text, int32_t capacity, LWFileCursor* cursor);
int32_t LWFileReadID4(char text[5], LWFileCursor* cursor);
int32_t LWFileWriteBytes(const void* source, int32_t n, LWFileCursor* cursor);
int32_t LWFileWriteU2(const uint16_t* values, int32_t n, LWFileCursor* cursor);
int32_t LWFileWriteU4(const uint32_t* values, int32_t n, LWFileCursor* cursor);
int32_t LWFileWriteF4(const float* values, int32_t n, LWFileCursor* cursor);
int32_t LWFileWriteVEC12(const float* values, int32_t n, LWFileCursor* cursor);
int32_t LWFileWriteU4Value(uint32_t value, LWFileCursor* cursor);
int32_t LWFileWriteVX(int32_t index, LWFileCursor* cursor);
int32_t LWFileWriteS0(const char* text, LWFileCursor* cursor);

int32_t LWVXSize(int32_t index);
uint16_t LWPaddedStringSize(const char* text);
char* LWIdToText(uint32_t id, char text[5]);
