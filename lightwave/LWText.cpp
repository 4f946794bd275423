/*
 * Copies narrow text without cutting a double-byte character and reads integers and reals out of
 * longer text. LWTextCopy is LWTextCopyN without a limit on the source, and both step by
 * LWCharLength, which asks LWIsLeadByte. The two parsers share one pattern: skip blanks, take a
 * sign, consume the number and report where it stopped. They keep no state between calls, and
 * LWParseReal uses LWParseInt for exponents.
 */
#include "lightwave/LWText.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

#include "win32compat/Windows.h"

// ASCII bytes are settled by the comparison, so the system is asked only about bytes from 0x80 up.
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
            // A lead byte in the last byte of the room is a character cut short; its trail is never read.
            if (LWIsLeadByte(uint8_t(src[length])) && length + 1 >= n) break;
            const size_t step = LWCharLength(src + length);
            // The >= against capacity keeps one byte for the terminator: with capacity 4, "abcd"
            // stops at length 3.
            if (length + step > n || length + step >= capacity) break;
            length += step;
        }
        // memmove rather than memcpy, so src may overlap dst.
        memmove(dst, src, length);
    }
    dst[length] = '\0';
    return length;
}

size_t LWTextCopy(char* dst, size_t capacity, const char* src) { return LWTextCopyN(dst, capacity, src, SIZE_MAX); }

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool StartsWithFolded(const char* p, const char* word) {
    // word must be in lower case, as only the text is folded. A shorter text fails at its
    // terminator, so nothing past it is read.
    for (; *word; ++p, ++word)
        if (LWFoldByte(uint8_t(*p)) != uint8_t(*word)) return false;
    return true;
}

} // namespace

int32_t LWParseInt(const char* text, const char** end) {
    const char* p = text;
    while (IsSpace(*p)) ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if (!IsDigit(*p)) {
        if (end) *end = text;
        return 0;
    }
    // Accumulates in 64 bits and stops growing once above 2147483648, while the loop still
    // consumes the remaining digits, so end lands after the whole number.
    int64_t value = 0;
    for (; IsDigit(*p); ++p)
        if (value <= int64_t(INT32_MAX) + 1) value = value * 10 + (*p - '0');
    if (end) *end = p;
    if (negative) return value > int64_t(INT32_MAX) ? INT32_MIN : int32_t(-value);
    return value > INT32_MAX ? INT32_MAX : int32_t(value);
}

double LWParseReal(const char* text, const char** end) {
    const char* p = text;
    while (IsSpace(*p)) ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    double value = 0;
    const char* stop = p;
    // The long spelling is tried first; otherwise "infinity" would match "inf" and end would point
    // at "inity".
    if (StartsWithFolded(p, "infinity")) {
        value = HUGE_VAL, stop = p + 8;
    } else if (StartsWithFolded(p, "inf")) {
        value = HUGE_VAL, stop = p + 3;
    } else if (StartsWithFolded(p, "nan")) {
        value = NAN, stop = p + 3;
        if (*stop == '(') {
            const char* q = stop + 1;
            while (IsDigit(*q) || (*q >= 'a' && *q <= 'z') || (*q >= 'A' && *q <= 'Z') || *q == '_') ++q;
            if (*q == ')') stop = q + 1;
        }
    } else {
        // A digit must follow the prefix, directly or after a point. The prefix is then skipped,
        // since from_chars does not accept "0x" itself.
        const bool hex = p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
                         (std::isxdigit(uint8_t(p[2])) || (p[2] == '.' && std::isxdigit(uint8_t(p[3]))));
        const char* first = hex ? p + 2 : p;
        const char* last = first + strlen(first);
        const auto r = std::from_chars(first, last, value, hex ? std::chars_format::hex : std::chars_format::general);
        if (r.ptr != first) {
            stop = r.ptr;
            // from_chars leaves value untouched here, so the magnitude is estimated: "1e400" gives
            // 1 + 400 > 0 and becomes infinity, "0.001e-400" gives -2 - 400 and becomes 0.
            if (r.ec == std::errc::result_out_of_range) {
                // Overflow or underflow: tell them apart by the decimal (or binary) exponent.
                const char* q = first;
                int64_t leading = 0;
                while (*q == '0') ++q;
                const char* digitsStart = q;
                while (hex ? std::isxdigit(uint8_t(*q)) : IsDigit(*q)) ++q;
                leading = q - digitsStart;
                if (leading == 0 && *q == '.') {
                    ++q;
                    while (*q == '0') ++q, --leading;
                }
                while (*q && *q != 'e' && *q != 'E' && *q != 'p' && *q != 'P' && q < stop) ++q;
                const int64_t exponent = (q < stop) ? LWParseInt(q + 1) : 0;
                value = (leading + exponent > 0) ? HUGE_VAL : 0.0;
            }
        } else if (hex) {
            stop = p + 1;  // "0x" without digits reads as 0
        }
    }
    if (end) *end = stop == p ? text : stop;
    return negative ? -value : value;
}
