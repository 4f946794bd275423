// Conversions between ZTString and encoded bytes, and number reading.
#include <boost/rational.hpp>
#include <charconv>
#include <cmath>
#include <string>
#include <limits>
#include <new>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTString.h"
#include "win32compat/kernel/Text.h"
#include "win32compat/kernel/Utf.h"

namespace Zantor {

namespace {
// Code 2 reports a bad count and code 1 reports text that cannot be converted; callers set the
// output's final length before throwing code 1.
[[noreturn]] void Throw(int16_t code) { throw ZTException(code, "", 0, ""); }

// Sizes are computed in 64 bits and narrowed here, so a product past INT32_MAX ends in bad_alloc
// instead of a wrapped, too small buffer.
int32_t CheckedSize(int64_t size) {
    if (size > std::numeric_limits<int32_t>::max()) throw std::bad_alloc();
    return static_cast<int32_t>(size);
}

constexpr char16_t kReplacementCharacter = 0xFFFD;
// The smallest value each sequence length may carry, and the last code point.
constexpr uint32_t kTwoByteFirst = 0x80;
// Two bytes carry 5 + 6 = 11 bits, so 0x7FF is the last value they hold and three bytes are first
// needed at 0x800. Three bytes carry 16 bits, which puts the four-byte start at 0x10000.
constexpr uint32_t kThreeByteFirst = 0x800;
constexpr uint32_t kFourByteFirst = 0x10000;
constexpr uint32_t kLastCodePoint = 0x10FFFF;

// Bytes a sequence takes from its first byte; 0 for a byte that cannot start one.
int SequenceLength(uint8_t b) noexcept {
    if (b < 0x80) return 1;
    if (b < 0xC0) return 0;
    if (b < 0xE0) return 2;
    if (b < 0xF0) return 3;
    if (b < 0xF8) return 4;
    return 0;
}

bool IsShiftJISLead(uint8_t b) noexcept { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool IsShiftJISTrail(uint8_t b) noexcept { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// Value of a digit in any base up to 36, halfwidth or fullwidth; -1 for anything else.
int DigitValue(char16_t c) noexcept {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
    if (c >= u'a' && c <= u'z') return c - u'a' + 10;
    if (c >= 0xFF10 && c <= 0xFF19) return c - 0xFF10;
    if (c >= 0xFF21 && c <= 0xFF3A) return c - 0xFF21 + 10;
    if (c >= 0xFF41 && c <= 0xFF5A) return c - 0xFF41 + 10;
    return -1;
}

bool IsMinus(char16_t c) noexcept { return c == u'-' || c == 0x08A4 || c == 0x2212 || c == 0xFF0D; }
} // namespace

// ---- UTF-8 ----

void EncodeUTF8(ZTData& out, const char16_t* units, int32_t count) {
    // Thrown before the output is touched, so a negative count leaves the old bytes in place.
    if (count < 0) Throw(2);
    out.Clear();
    if (count == 0) return;
    // Three bytes per unit is the worst case: a surrogate pair needs four bytes but uses up two
    // units. The loop can therefore write without bounds checks, and SetSize cuts the surplus at
    // the end. Counts above 715827882 do not fit and throw bad_alloc.
    uint8_t* p = out.SetSize(CheckedSize(3 * int64_t(count)));
    int32_t n = 0;
    for (int32_t i = 0; i < count; ++i) {
        const char16_t u = units[i];
        if (u < 0x80) {
            p[n++] = static_cast<uint8_t>(u);
        } else if (u < 0x800) {
            p[n++] = static_cast<uint8_t>(0xC0 | (u >> 6));
            p[n++] = static_cast<uint8_t>(0x80 | (u & 0x3F));
        } else if (!IsSurrogate(u)) {
            // The 16 bits split into 4 + 6 + 6. U+20AC becomes 0xE2, 0x82, 0xAC.
            p[n++] = static_cast<uint8_t>(0xE0 | (u >> 12));
            p[n++] = static_cast<uint8_t>(0x80 | ((u >> 6) & 0x3F));
            p[n++] = static_cast<uint8_t>(0x80 | (u & 0x3F));
        } else if (IsHighSurrogate(u) && i + 1 < count && IsLowSurrogate(units[i + 1])) {
            // Each half carries ten bits of the value minus 0x10000. For 0xD83D, 0xDE00 this is
            // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as 0xF0, 0x9F, 0x98, 0x80.
            const uint32_t v = 0x10000 + ((uint32_t(u) - 0xD800) << 10) + (uint32_t(units[i + 1]) - 0xDC00);
            p[n++] = static_cast<uint8_t>(0xF0 | (v >> 18));
            p[n++] = static_cast<uint8_t>(0x80 | ((v >> 12) & 0x3F));
            p[n++] = static_cast<uint8_t>(0x80 | ((v >> 6) & 0x3F));
            p[n++] = static_cast<uint8_t>(0x80 | (v & 0x3F));
            // Steps over the low surrogate just used; the next round would otherwise meet it alone
            // and throw.
            ++i;
        } else {
            // Trims the worst-case buffer to what was really written, so the caller does not find
            // undefined bytes behind the valid ones.
            out.SetSize(n);
            Throw(1);
        }
    }
    out.SetSize(n);
}

void StringToUTF8(ZTData& out, const ZTString& string) { EncodeUTF8(out, string.GetBuffer(), string.GetLength()); }

// More lenient than IsValidUTF8: broken structure throws, but a complete sequence with a forbidden
// value decodes to U+FFFD and reading goes on.
void UTF8ToString(ZTString& out, const void* bytes, int32_t count) {
    if (count < 0) Throw(2);
    out.Clear();
    if (count == 0) return;
    const auto* b = static_cast<const uint8_t*>(bytes);
    // Never more units than bytes.
    char16_t* p = out.Resize(count);
    int32_t n = 0;
    int32_t i = 0;
    while (i < count) {
        const uint8_t b0 = b[i];
        const int len = SequenceLength(b0);
        // Comparing with the bytes left, before any continuation byte is read, keeps the reads
        // inside the input when the text stops in mid-sequence.
        bool cut = len == 0 || len > count - i;
        // A byte that is no continuation byte ends the sequence with the error rather than being eaten,
        // so that a caller trying UTF-8 first falls back on another encoding.
        for (int k = 1; !cut && k < len; ++k) cut = (b[i + k] & 0xC0) != 0x80;
        if (cut) {
            out.Resize(n);
            Throw(1);
        }
        // A form that is longer than its value needs, a surrogate or a value past the last code point
        // becomes the replacement character, so that no byte test made before decoding is undone by what
        // the bytes decode to.
        switch (len) {
        case 1: p[n++] = b0; break;
        case 2: {
            // 0xC0, 0x80 gives 0 here, which is below 0x80, so it yields U+FFFD and not a zero
            // unit.
            const uint32_t v = (uint32_t(b0 & 0x1F) << 6) | uint32_t(b[i + 1] & 0x3F);
            p[n++] = v < kTwoByteFirst ? kReplacementCharacter : static_cast<char16_t>(v);
            break;
        }
        case 3: {
            const uint32_t v =
                (uint32_t(b0 & 0x0F) << 12) | (uint32_t(b[i + 1] & 0x3F) << 6) | uint32_t(b[i + 2] & 0x3F);
            // The value has at most 16 bits, so the cast loses nothing. 0xE0, 0x80, 0xAF gives
            // 0x2F and is refused as too long a form; 0xED, 0xA0, 0x80 gives 0xD800 and is refused
            // as a surrogate.
            const bool refused = v < kThreeByteFirst || IsSurrogate(static_cast<char16_t>(v));
            p[n++] = refused ? kReplacementCharacter : static_cast<char16_t>(v);
            break;
        }
        // Only length 4 gets here, since length 0 has already thrown.
        default: {
            const uint32_t v = (uint32_t(b0 & 0x07) << 18) | (uint32_t(b[i + 1] & 0x3F) << 12) |
                               (uint32_t(b[i + 2] & 0x3F) << 6) | uint32_t(b[i + 3] & 0x3F);
            if (v < kFourByteFirst || v > kLastCodePoint) {
                p[n++] = kReplacementCharacter;
            } else {
                // Splits the value into a surrogate pair: 0x1F600 - 0x10000 = 0xF600, whose upper
                // ten bits 0x3D give 0xD83D and lower ten bits 0x200 give 0xDE00. Four bytes make
                // two units, so the buffer bound holds.
                p[n++] = static_cast<char16_t>(0xD800 + ((v - 0x10000) >> 10));
                p[n++] = static_cast<char16_t>(0xDC00 + ((v - 0x10000) & 0x3FF));
            }
            break;
        }
        }
        i += len;
    }
    out.Resize(n);
}

void UTF8ToString(ZTString& out, const ZTData& data) { UTF8ToString(out, data.GetBytes(), data.GetSize()); }

// Zero bytes count as valid, and the pointer is then not read.
bool IsValidUTF8(const void* bytes, int32_t count) noexcept {
    if (count < 0) return false;
    const auto* b = static_cast<const uint8_t*>(bytes);
    for (int32_t i = 0; i < count;) {
        const uint8_t b0 = b[i];
        const int len = SequenceLength(b0);
        if (len == 0 || len > count - i) return false;
        // The second byte's range shuts out overlong forms, surrogates and values past U+10FFFF.
        uint8_t low = 0x80, high = 0xBF;
        // 0xC0 and 0xC1 could only encode values below 0x80, and 0xF5 or more starts beyond the
        // last code point, so no second byte can make them good.
        if (b0 == 0xC0 || b0 == 0xC1 || b0 > 0xF4) return false;
        // Narrowing the second byte is enough: 0xE0, 0x9F would stay below 0x800, 0xED, 0xA0 would
        // begin the surrogates, 0xF0, 0x8F would stay below 0x10000, and 0xF4, 0x90 would reach
        // 0x110000.
        if (b0 == 0xE0) low = 0xA0;
        if (b0 == 0xED) high = 0x9F;
        if (b0 == 0xF0) low = 0x90;
        if (b0 == 0xF4) high = 0x8F;
        for (int k = 1; k < len; ++k) {
            const uint8_t c = b[i + k];
            if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF)) return false;
        }
        i += len;
    }
    return true;
}

// Checks only that each lead byte is followed by a trail byte; whether a pair stands for a
// character is not looked up, and a byte outside the lead ranges passes by itself.
bool IsValidShiftJIS(const void* bytes, int32_t count) noexcept {
    if (count < 0) return false;
    const auto* b = static_cast<const uint8_t*>(bytes);
    for (int32_t i = 0; i < count; ++i) {
        if (!IsShiftJISLead(b[i])) continue;
        if (i + 1 >= count || !IsShiftJISTrail(b[i + 1])) return false;
        // A trail byte may have a value that is also a lead. Without this step the second byte of
        // 0x81, 0x81 at the end would be taken for a lead lacking its trail.
        ++i;
    }
    return true;
}

// ---- text of unknown encoding and the ANSI code page ----

bool DecodeTextBytes(ZTString& out, const void* bytes, int32_t count) {
    if (count < 0) return false;
    const auto* b = static_cast<const uint8_t*>(bytes);
    if (IsValidUTF8(bytes, count)) {
        // The stand-in's decoder puts U+FFFD for malformed sequences.
        const std::u16string text = w32c::Utf8ToUtf16(std::string_view(static_cast<const char*>(bytes), count));
        // Zero bytes pass the UTF-8 test but give no text; they fall through to the count test
        // below and return false.
        if (!text.empty()) {
            char16_t* p = out.Resize(CheckedSize(static_cast<int64_t>(text.size())));
            std::char_traits<char16_t>::copy(p, text.data(), text.size());
            return true;
        }
    }
    if (count > 0 && IsValidShiftJIS(bytes, count)) {
        // The first call, with no buffer, only asks for the number of units; the second fills
        // exactly that many.
        const int n = MultiByteToWideChar(CP_ACP, 0, static_cast<const char*>(bytes), count, nullptr, 0);
        if (n > 0) {
            char16_t* p = out.Resize(n);
            const int written = MultiByteToWideChar(CP_ACP, 0, static_cast<const char*>(bytes), count, p, n);
            out.Resize(written > 0 ? written : 0);
            return true;
        }
    }
    if (count < 2) return false;
    const bool little = b[0] == 0xFF && b[1] == 0xFE;
    const bool big = b[0] == 0xFE && b[1] == 0xFF;
    const int32_t skip = (little || big) ? 1 : 0;
    // An odd last byte is dropped by the division, and a byte order mark takes one unit off: seven
    // bytes with a mark give 3 - 1 = 2 units. A mark alone gives an empty text and still true.
    const int32_t units = count / 2 - skip;
    char16_t* p = out.Resize(units);
    const uint8_t* q = b + 2 * skip;
    for (int32_t i = 0; i < units; ++i, q += 2)
        p[i] = big ? static_cast<char16_t>((q[0] << 8) | q[1]) : static_cast<char16_t>(q[0] | (q[1] << 8));
    return true;
}

bool DecodeTextBytes(ZTString& out, const ZTData& data) { return DecodeTextBytes(out, data.GetBytes(), data.GetSize()); }

void StringToSystemCodePage(ZTData& out, const char16_t* units, int32_t count) {
    // Unlike EncodeUTF8, a negative count empties the output instead of throwing. The guard also
    // keeps -1 from the system call, which would read it as "up to the terminator".
    const int n = count > 0 ? WideCharToMultiByte(CP_ACP, 0, units, count, nullptr, 0, nullptr, nullptr) : 0;
    if (n <= 0) {
        out.Clear();
        return;
    }
    uint8_t* p = out.SetSize(n);
    const int written =
        WideCharToMultiByte(CP_ACP, 0, units, count, reinterpret_cast<char*>(p), n, nullptr, nullptr);
    out.SetSize(written > 0 ? written : 0);
}

void StringToSystemCodePage(ZTData& out, const ZTString& string) {
    StringToSystemCodePage(out, string.GetBuffer(), string.GetLength());
}

void SystemCodePageToString(ZTString& out, const void* bytes, int32_t count) {
    // The same two-call pattern in the other direction; a count of zero or less, or a failed size
    // query, leaves the text empty.
    const int n =
        count > 0 ? MultiByteToWideChar(CP_ACP, 0, static_cast<const char*>(bytes), count, nullptr, 0) : 0;
    if (n <= 0) {
        out.Clear();
        return;
    }
    char16_t* p = out.Resize(n);
    const int written = MultiByteToWideChar(CP_ACP, 0, static_cast<const char*>(bytes), count, p, n);
    out.Resize(written > 0 ? written : 0);
}

void SystemCodePageToString(ZTString& out, const ZTData& data) {
    SystemCodePageToString(out, data.GetBytes(), data.GetSize());
}

// ---- numbers ----

bool ParseRational(ZTRational& result, int32_t base, const char16_t* units, int32_t count) {
    if (base < 2 || base > 36 || count <= 0) return false;
    // The magnitude, so that the most negative number is read too.
    uint64_t u = 0;
    int64_t v = 1;
    bool sign = false, point = false, content = false, ended = false;
    for (int32_t i = 0; i < count; ++i) {
        const char16_t c = units[i];
        if (c == u' ' || c == u'\t' || c == 0x3000) {
            // Blanks may stand before the number and between sign and digits, but after the first
            // digit or point they close it: "- 5" is read, "1 2" is refused.
            if (content) ended = true;
            continue;
        }
        if (IsMinus(c)) {
            if (sign || content) return false;
            sign = true;
            continue;
        }
        if (c == u'.' || c == 0xFF0E) {
            if (point || ended) return false;
            // A point counts as content, so "." alone is read as 0/1 and ".5" as 5/10.
            point = content = true;
            continue;
        }
        const int d = DigitValue(c);
        if (d < 0 || d >= base || ended) return false;
        // Too many digits for 64 bits: refused rather than wrapped (a wrapped denominator can reach 0).
        if (__builtin_mul_overflow(u, uint64_t(base), &u) || __builtin_add_overflow(u, uint64_t(d), &u)) return false;
        // In base 10 the denominator holds 18 places; a nineteenth is refused even when it is 0.
        if (point && __builtin_mul_overflow(v, int64_t(base), &v)) return false;
        content = true;
    }
    if (!content) return false;
    constexpr uint64_t kLargest = uint64_t(INT64_MAX);
    // A negative number may have a magnitude one greater, 9223372036854775808. That magnitude
    // cannot be negated as int64_t, so the next statement uses INT64_MIN directly.
    if (u > kLargest + (sign ? 1 : 0)) return false;
    result.assign(u > kLargest ? INT64_MIN : (sign ? -int64_t(u) : int64_t(u)), v);
    return true;
}

bool ParseDecimal(ZTRational& result, const ZTString& string) {
    return ParseRational(result, 10, string.GetBuffer(), string.GetLength());
}

bool ParseDecimal(ZTRational& result, const char16_t* units, int32_t count) {
    return ParseRational(result, 10, units, count);
}

bool ParseRationalInBase(ZTRational& result, int32_t base, const ZTString& string) {
    return ParseRational(result, base, string.GetBuffer(), string.GetLength());
}

bool ParseDecimalDouble(double& result, const ZTString& string) {
    // ParseRational's forms in ASCII, without its 64-bit limit, then the correctly rounding reader.
    std::string ascii;
    bool sign = false, point = false, content = false, digits = false, ended = false, exponent = false;
    for (const char16_t c : string.GetView()) {
        // Blanks follow ParseRational's rule, and an exponent is closed by them too: "1e 5" fails.
        if (c == u' ' || c == u'\t' || c == 0x3000) {
            if (content) ended = true;
            continue;
        }
        if (ended) return false;
        if (exponent) {
            // The exponent's sign and digits, as the plain writer gives them.
            if ((c != u'+' && c != u'-' && (c < u'0' || c > u'9'))) return false;
            ascii.push_back(char(c));
            continue;
        }
        if (IsMinus(c)) {
            if (sign || content) return false;
            sign = true;
            ascii.push_back('-');
            continue;
        }
        if (c == u'.' || c == 0xFF0E) {
            if (point) return false;
            point = content = true;
            ascii.push_back('.');
            continue;
        }
        // Needs a digit first, so "e5" and ".e5" are refused: the letter then goes to DigitValue,
        // whose 14 is no decimal digit.
        if ((c == u'e' || c == u'E') && digits) {
            exponent = true;
            ascii.push_back('e');
            continue;
        }
        const int d = DigitValue(c);
        if (d < 0 || d >= 10) return false;
        ascii.push_back(char('0' + d));
        content = digits = true;
    }
    if (!content) return false;
    // A point without digits reads as 0, as ParseRational has it.
    if (!digits) {
        result = 0.0;
        return true;
    }
    double value = 0.0;
    const char* end = ascii.data() + ascii.size();
    const auto read = std::from_chars(ascii.data(), end, value, std::chars_format::general);
    // Requiring the whole text to be consumed rejects leftovers, and "1e+400" fails with a range
    // error; result is written only after these tests.
    if (read.ec != std::errc() || read.ptr != end || !std::isfinite(value)) return false;
    result = value;
    return true;
}

} // namespace Zantor
