#include "lightwave/LWText.h"

#include <cstring>

#include "win32compat/Windows.h"

bool LWIsLeadByte(uint8_t c) { return c >= 0x80 && IsDBCSLeadByteEx(CP_ACP, c); }

size_t LWCharLength(const char* p) {
    if (!*p) return 0;
    return (LWIsLeadByte(uint8_t(p[0])) && p[1]) ? 2 : 1;
}

size_t LWTextCopyN(char* dst, size_t capacity, const char* src, size_t n) {
    if (!dst || capacity == 0) return 0;
    size_t length = 0;
    if (src) {
        while (length < n && src[length]) {
            size_t step = LWCharLength(src + length);
            if (length + step > n || length + step >= capacity) break;
            length += step;
        }
        memmove(dst, src, length);
    }
    dst[length] = '\0';
    return length;
}

size_t LWTextCopy(char* dst, size_t capacity, const char* src) { return LWTextCopyN(dst, capacity, src, SIZE_MAX); }
