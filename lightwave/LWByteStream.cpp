#include "lightwave/LWByteStream.h"

#include <cstring>

#include "lightwave/LWText.h"

// ---- memory family -----------------------------------------------------------------------------------

LWMemCursor* LWMemInit(LWMemCursor* cursor, void* buffer, int32_t limit) {
    cursor->start = static_cast<uint8_t*>(buffer);
    cursor->position = cursor->start;
    cursor->limit = limit < 0 ? 0 : limit;
    cursor->consumed = 0;
    cursor->spare = 0;
    cursor->overrun = 0;
    return cursor;
}

// Advances by n bytes and answers where the n bytes lie, or null (cursor marked) when any of them falls
// outside the body.
static uint8_t* Take(LWMemCursor* c, int64_t n) {
    const int64_t at = c->consumed;
    uint8_t* p = nullptr;
    if (at >= 0 && n >= 0 && at + n <= c->limit)
        p = c->start + at;
    else
        c->overrun = 1;
    const int64_t next = at + n;
    c->consumed = int32_t(next);
    c->position = c->start + (next < 0 ? 0 : next > c->limit ? c->limit : next);
    return p;
}

int32_t LWMemSkip(int32_t n, LWMemCursor* c) {
    const int64_t next = int64_t(c->consumed) + n;
    if (next < 0 || next > c->limit) c->overrun = 1;
    c->consumed = int32_t(next);
    c->position = c->start + (next < 0 ? 0 : next > c->limit ? c->limit : next);
    return n;
}

int32_t LWMemReadBytes(void* destination, int32_t n, LWMemCursor* c) {
    if (n <= 0) return 0;
    const uint8_t* p = Take(c, n);
    if (p)
        memcpy(destination, p, size_t(n));
    else
        memset(destination, 0, size_t(n));
    return n;
}

int32_t LWMemWriteBytes(const void* source, int32_t n, LWMemCursor* c) {
    if (n <= 0) return 0;
    if (uint8_t* p = Take(c, n)) memcpy(p, source, size_t(n));
    return n;
}

static inline uint16_t Load2(const uint8_t* p) {
    uint16_t v;
    memcpy(&v, p, 2);
    return __builtin_bswap16(v);
}
static inline uint32_t Load4(const uint8_t* p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return __builtin_bswap32(v);
}
static inline void Store2(uint8_t* p, uint16_t v) {
    v = __builtin_bswap16(v);
    memcpy(p, &v, 2);
}
static inline void Store4(uint8_t* p, uint32_t v) {
    v = __builtin_bswap32(v);
    memcpy(p, &v, 4);
}

static int32_t Read2(void* values, int32_t n, LWMemCursor* c) {
    if (n <= 0) return 0;
    const uint8_t* p = Take(c, int64_t(n) * 2);
    auto* out = static_cast<uint8_t*>(values);
    if (!p) {
        memset(out, 0, size_t(n) * 2);
    } else {
        for (int32_t i = 0; i < n; ++i) {
            const uint16_t v = Load2(p + 2 * i);
            memcpy(out + 2 * i, &v, 2);
        }
    }
    return n * 2;
}

static int32_t Write2(const void* values, int32_t n, LWMemCursor* c) {
    if (n <= 0) return 0;
    if (uint8_t* p = Take(c, int64_t(n) * 2)) {
        const auto* in = static_cast<const uint8_t*>(values);
        for (int32_t i = 0; i < n; ++i) {
            uint16_t v;
            memcpy(&v, in + 2 * i, 2);
            Store2(p + 2 * i, v);
        }
    }
    return n * 2;
}

static int32_t Read4(void* values, int64_t n, LWMemCursor* c) {
    if (n == 1 && c->consumed >= 0 && int64_t(c->consumed) + 4 <= c->limit) {
        const uint32_t v = Load4(c->start + c->consumed);
        memcpy(values, &v, 4);
        c->consumed += 4;
        c->position += 4;
        return 4;
    }
    if (n <= 0) return 0;
    const uint8_t* p = Take(c, n * 4);
    auto* out = static_cast<uint8_t*>(values);
    if (!p) {
        memset(out, 0, size_t(n) * 4);
    } else {
        for (int64_t i = 0; i < n; ++i) {
            const uint32_t v = Load4(p + 4 * i);
            memcpy(out + 4 * i, &v, 4);
        }
    }
    return int32_t(n * 4);
}

static int32_t Write4(const void* values, int64_t n, LWMemCursor* c) {
    if (n <= 0) return 0;
    if (uint8_t* p = Take(c, n * 4)) {
        const auto* in = static_cast<const uint8_t*>(values);
        for (int64_t i = 0; i < n; ++i) {
            uint32_t v;
            memcpy(&v, in + 4 * i, 4);
            Store4(p + 4 * i, v);
        }
    }
    return int32_t(n * 4);
}

int32_t LWMemReadU2(uint16_t* values, int32_t n, LWMemCursor* c) { return Read2(values, n, c); }
int32_t LWMemReadI2(int16_t* values, int32_t n, LWMemCursor* c) { return Read2(values, n, c); }
int32_t LWMemWriteU2(const uint16_t* values, int32_t n, LWMemCursor* c) { return Write2(values, n, c); }
int32_t LWMemWriteI2(const int16_t* values, int32_t n, LWMemCursor* c) { return Write2(values, n, c); }
int32_t LWMemReadValues4(void* values, int32_t n, LWMemCursor* c) { return Read4(values, n, c); }
int32_t LWMemWriteU4(const uint32_t* values, int32_t n, LWMemCursor* c) { return Write4(values, n, c); }
int32_t LWMemWriteF4(const float* values, int32_t n, LWMemCursor* c) { return Write4(values, n, c); }
int32_t LWMemReadVEC12(float* values, int32_t n, LWMemCursor* c) { return Read4(values, int64_t(n) * 3, c); }
int32_t LWMemWriteVEC12(const float* values, int32_t n, LWMemCursor* c) { return Write4(values, int64_t(n) * 3, c); }

int32_t LWMemReadRaw4(void* items, int32_t n, LWMemCursor* c) {
    if (n <= 0) return 0;
    return LWMemReadBytes(items, n * 4, c);
}

int32_t LWMemWriteRaw4(const void* items, int32_t n, LWMemCursor* c) {
    if (n <= 0) return 0;
    return LWMemWriteBytes(items, n * 4, c);
}

int32_t LWMemWriteU4Value(uint32_t value, LWMemCursor* c) { return Write4(&value, 1, c); }

int32_t LWMemReadVXChecked(int32_t* index, LWMemCursor* c) {
    uint8_t b[4] = {};
    LWMemReadBytes(b, 1, c);
    if (b[0] == 0xFF) {
        LWMemReadBytes(b + 1, 3, c);
        *index = int32_t((uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3]);
        return 4;
    }
    LWMemReadBytes(b + 1, 1, c);
    *index = int32_t((uint32_t(b[0]) << 8) | b[1]);
    return 2;
}

int32_t LWMemWriteVX(int32_t index, LWMemCursor* c) {
    const uint32_t v = uint32_t(index);
    if (v < 0xFF00) {
        const uint8_t b[2] = {uint8_t(v >> 8), uint8_t(v)};
        LWMemWriteBytes(b, 2, c);
        return 2;
    }
    const uint8_t b[4] = {0xFF, uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    LWMemWriteBytes(b, 4, c);
    return 4;
}

// Ends a text whose bytes were stored up to length, dropping a lead byte whose trail did not fit.
static void EndCutText(char* text, int32_t capacity, int32_t length, bool cut) {
    if (!text || capacity <= 0) return;
    if (cut) {
        int32_t i = 0;
        while (i < length) {
            const int32_t step = LWIsLeadByte(uint8_t(text[i])) ? 2 : 1;
            if (i + step > length) break;
            i += step;
        }
        length = i;
    }
    text[length] = '\0';
}

int32_t LWMemReadS0Checked(char* text, int32_t capacity, LWMemCursor* c) {
    const int32_t begin = c->consumed;
    int32_t length = 0;  // bytes before the terminator
    bool terminated = false;
    if (begin >= 0 && begin < c->limit) {
        const uint8_t* p = c->start + begin;
        const size_t room = size_t(c->limit - begin);
        const void* zero = memchr(p, 0, room);
        terminated = zero != nullptr;
        length = int32_t(terminated ? static_cast<const uint8_t*>(zero) - p : ptrdiff_t(room));
        if (text && capacity > 0) {
            const bool cut = length >= capacity;
            const int32_t stored = cut ? capacity - 1 : length;
            memcpy(text, p, size_t(stored));
            EndCutText(text, capacity, stored, cut);
        }
    } else if (text && capacity > 0) {
        text[0] = '\0';
    }
    int32_t consumed = length + (terminated ? 1 : 0);
    if (!terminated) {
        c->overrun = 1;
        LWMemSkip(consumed, c);
        return consumed;
    }
    consumed += consumed & 1;
    LWMemSkip(consumed, c);
    return consumed;
}

int32_t LWMemWriteS0(const char* text, LWMemCursor* c) {
    if (!text) text = "";
    const int32_t length = int32_t(strlen(text)) + 1;
    LWMemWriteBytes(text, length, c);
    if (length & 1) {
        const uint8_t pad = 0;
        LWMemWriteBytes(&pad, 1, c);
    }
    return LWPaddedStringSize(text);
}

int32_t LWMemReadID4(char text[5], LWMemCursor* c) {
    LWMemReadBytes(text, 4, c);
    text[4] = '\0';
    return 4;
}

// ---- file family -------------------------------------------------------------------------------------

LWFileCursor* LWFileInit(LWFileCursor* cursor, FILE* stream) {
    cursor->stream = stream;
    cursor->mode = 0;
    cursor->count = 0;
    cursor->failed = 0;
    cursor->ended = 0;
    return cursor;
}

int32_t LWFileSkip(int32_t n, LWFileCursor* c) {
    if (n > 0) fseek(c->stream, n, SEEK_CUR);
    return n;
}

int32_t LWFileReadBytes(void* destination, int32_t n, LWFileCursor* c) {
    if (n <= 0) return 0;
    const size_t got = fread(destination, 1, size_t(n), c->stream);
    if (got < size_t(n)) c->ended = 1;
    return int32_t(got);
}

// Reads n values of size bytes and turns each from big-endian; 0 when fewer than n were read.
static int32_t FileReadSwapped(void* values, int64_t n, size_t size, LWFileCursor* c) {
    if (n <= 0) return 0;
    if (fread(values, size, size_t(n), c->stream) != size_t(n)) {
        c->ended = 1;
        return 0;
    }
    auto* p = static_cast<uint8_t*>(values);
    for (int64_t i = 0; i < n; ++i) {
        if (size == 2) {
            const uint16_t v = Load2(p + 2 * i);
            memcpy(p + 2 * i, &v, 2);
        } else {
            const uint32_t v = Load4(p + 4 * i);
            memcpy(p + 4 * i, &v, 4);
        }
    }
    return int32_t(n * int64_t(size));
}

static int32_t FileRead2(void* values, int32_t n, LWFileCursor* c) { return FileReadSwapped(values, n, 2, c); }
static int32_t FileRead4(void* values, int64_t n, LWFileCursor* c) { return FileReadSwapped(values, n, 4, c); }

int32_t LWFileReadU2(uint16_t* values, int32_t n, LWFileCursor* c) { return FileRead2(values, n, c); }
int32_t LWFileReadI2(int16_t* values, int32_t n, LWFileCursor* c) { return FileRead2(values, n, c); }
int32_t LWFileReadU4(uint32_t* values, int32_t n, LWFileCursor* c) { return FileRead4(values, n, c); }
int32_t LWFileReadF4(float* values, int32_t n, LWFileCursor* c) { return FileRead4(values, n, c); }
int32_t LWFileReadVEC12(float* values, int32_t n, LWFileCursor* c) { return FileRead4(values, int64_t(n) * 3, c); }

int32_t LWFileReadVX(int32_t* index, LWFileCursor* c) {
    uint8_t b[4];
    *index = 0;
    if (LWFileReadBytes(b, 1, c) < 1) return 0;
    if (b[0] == 0xFF) {
        const int32_t got = LWFileReadBytes(b + 1, 3, c);
        if (got < 3) return 1 + got;
        *index = int32_t((uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3]);
        return 4;
    }
    if (LWFileReadBytes(b + 1, 1, c) < 1) return 1;
    *index = int32_t((uint32_t(b[0]) << 8) | b[1]);
    return 2;
}

int32_t LWFileReadS0(char* text, int32_t capacity, LWFileCursor* c) {
    int32_t consumed = 0, stored = 0;
    bool cut = false;
    for (;;) {
        const int ch = fgetc(c->stream);
        if (ch == EOF) {
            c->ended = 1;
            break;
        }
        ++consumed;
        if (ch == 0) break;
        if (text && stored + 1 < capacity)
            text[stored++] = char(ch);
        else
            cut = true;
    }
    EndCutText(text, capacity, stored, cut);
    if ((consumed & 1) && !c->ended) {
        if (fgetc(c->stream) == EOF)
            c->ended = 1;
        else
            ++consumed;
    }
    return consumed;
}

int32_t LWFileReadID4(char text[5], LWFileCursor* c) {
    const int32_t got = LWFileReadBytes(text, 4, c);
    for (int32_t i = got < 0 ? 0 : got; i < 4; ++i) text[i] = '\0';
    text[4] = '\0';
    return got;
}

// Writes n bytes, or in measure mode only counts them; false (cursor marked failed) on a short write.
// A cursor's stream is its writer's alone: the unlocked call saves a lock per value.
static bool Emit(const void* bytes, size_t n, LWFileCursor* c) {
    if (c->mode == 1 && fwrite_unlocked(bytes, 1, n, c->stream) != n) {
        c->failed = 1;
        return false;
    }
    c->count += int32_t(n);
    return true;
}

int32_t LWFileWriteBytes(const void* source, int32_t n, LWFileCursor* c) {
    if (n <= 0) return 0;
    return Emit(source, size_t(n), c) ? n : 0;
}

int32_t LWFileWriteU2(const uint16_t* values, int32_t n, LWFileCursor* c) {
    for (int32_t i = 0; i < n; ++i) {
        uint8_t b[2];
        Store2(b, values[i]);
        if (!Emit(b, 2, c)) return 0;
    }
    return n < 0 ? 0 : n;
}

static int32_t FileWrite4(const void* values, int64_t n, LWFileCursor* c) {
    const auto* in = static_cast<const uint8_t*>(values);
    for (int64_t i = 0; i < n; ++i) {
        uint32_t v;
        memcpy(&v, in + 4 * i, 4);
        uint8_t b[4];
        Store4(b, v);
        if (!Emit(b, 4, c)) return 0;
    }
    return n < 0 ? 0 : int32_t(n);
}

int32_t LWFileWriteU4(const uint32_t* values, int32_t n, LWFileCursor* c) { return FileWrite4(values, n, c); }
int32_t LWFileWriteF4(const float* values, int32_t n, LWFileCursor* c) { return FileWrite4(values, n, c); }
int32_t LWFileWriteVEC12(const float* values, int32_t n, LWFileCursor* c) {
    return FileWrite4(values, int64_t(n) * 3, c);
}
int32_t LWFileWriteU4Value(uint32_t value, LWFileCursor* c) { return FileWrite4(&value, 1, c); }

int32_t LWFileWriteVX(int32_t index, LWFileCursor* c) {
    const uint32_t v = uint32_t(index);
    if (v < 0xFF00) {
        const uint8_t b[2] = {uint8_t(v >> 8), uint8_t(v)};
        return Emit(b, 2, c) ? 1 : 0;
    }
    const uint8_t b[4] = {0xFF, uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    return Emit(b, 4, c) ? 1 : 0;
}

int32_t LWFileWriteS0(const char* text, LWFileCursor* c) {
    if (!text) text = "";
    const size_t length = strlen(text) + 1;
    if (!Emit(text, length, c)) return 0;
    if (length & 1) {
        const uint8_t pad = 0;
        if (!Emit(&pad, 1, c)) return 0;
    }
    return LWPaddedStringSize(text);
}

// ---- shared ------------------------------------------------------------------------------------------

int32_t LWVXSize(int32_t index) { return uint32_t(index) < 0xFF00 ? 2 : 4; }

uint16_t LWPaddedStringSize(const char* text) {
    const size_t length = (text ? strlen(text) : 0) + 1;
    return uint16_t(length + (length & 1));
}

char* LWIdToText(uint32_t id, char text[5]) {
    text[0] = char(id >> 24);
    text[1] = char(id >> 16);
    text[2] = char(id >> 8);
    text[3] = char(id);
    text[4] = '\0';
    return text;
}
