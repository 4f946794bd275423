// Format arguments and the one-conversion renderer behind ZTString::Format.
#include "framework/foundation/ZTStringFormatParameter.h"

#include "framework/foundation/ZTNumeric.h"

#include <boost/rational.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace Zantor {

// Holds one argument as a tagged value and turns it, under a single printf-style conversion, into
// UTF-16 text. FormatWide hands the spec to Render, which answers a few letters at once and
// otherwise has ParseSpec fill an SSpec. The letter then picks the reader (GetInteger, GetReal,
// GetChar or GetPointer) and the renderer, so the spec and not the stored kind decides how a value
// is read. Numbers and characters end in Emit, the one place that applies width and padding. No
// state is kept between calls.
static_assert(!std::is_same_v<int64_t, long long>, "the 64-bit constructors would collide");

ZTStringFormatParameter::ZTStringFormatParameter(uint8_t value) noexcept : m_value(int64_t(value)) {}
ZTStringFormatParameter::ZTStringFormatParameter(uint16_t value) noexcept : m_value(int64_t(value)) {}
ZTStringFormatParameter::ZTStringFormatParameter(uint32_t value) noexcept : m_value(int64_t(value)) {}
ZTStringFormatParameter::ZTStringFormatParameter(int32_t value) noexcept : m_value(int64_t(value)) {}
ZTStringFormatParameter::ZTStringFormatParameter(int64_t value) noexcept : m_value(value) {}
// 2^64 - 1 is stored as -1. "%llu" still prints 18446744073709551615, since RenderInteger goes
// back to the unsigned bits, but GetReal answers -1.0.
ZTStringFormatParameter::ZTStringFormatParameter(uint64_t value) noexcept : m_value(static_cast<int64_t>(value)) {}
ZTStringFormatParameter::ZTStringFormatParameter(long long value) noexcept : m_value(int64_t(value)) {}
ZTStringFormatParameter::ZTStringFormatParameter(unsigned long long value) noexcept
    : m_value(static_cast<int64_t>(value)) {}
ZTStringFormatParameter::ZTStringFormatParameter(double value) noexcept : m_value(value) {}
// The parts are copied unchecked: GetInteger divides by the denominator as it stands, so it must
// not be zero.
ZTStringFormatParameter::ZTStringFormatParameter(const ZTRational& value) noexcept
    : m_value(SRationalValue{value.numerator(), value.denominator()}) {}
ZTStringFormatParameter::ZTStringFormatParameter(const ZTString& value) noexcept : m_value(value) {}

ZTStringFormatParameter::~ZTStringFormatParameter() = default;

int64_t ZTStringFormatParameter::GetInteger() const noexcept {
    // The alternatives of m_value stand in the order of Kind, so its enumerators serve both as
    // index() values and as std::get positions. Reordering one without the other would read the
    // wrong type.
    switch (m_value.index()) {
    case kInteger: return std::get<kInteger>(m_value);
    case kReal: return TruncateToInt64(std::get<kReal>(m_value));
    case kRational: {
        const SRationalValue& r = std::get<kRational>(m_value);
        // The denominator is positive, so only MIN / 1 is near overflow, and that is exact.
        return r.numerator / r.denominator;
    }
    default: return 0;
    }
}

double ZTStringFormatParameter::GetReal() const noexcept {
    switch (m_value.index()) {
    case kInteger: return static_cast<double>(std::get<kInteger>(m_value));
    case kReal: return std::get<kReal>(m_value);
    case kRational: {
        const SRationalValue& r = std::get<kRational>(m_value);
        // Each part is converted before dividing, so 3/2 gives 1.5 and not 1; parts beyond 2^53
        // may be rounded.
        return static_cast<double>(r.numerator) / static_cast<double>(r.denominator);
    }
    default: return 0.0;
    }
}

// A real is truncated first, so 65.9 gives "A". A value over 16 bits loses its upper part: 0x1F600
// gives 0xF600, not a surrogate pair.
char16_t ZTStringFormatParameter::GetChar() const noexcept {
    return static_cast<char16_t>(static_cast<uint64_t>(GetInteger()) & 0xFFFF);
}

// Numbers are not turned into text here: "%s" with an integer argument inserts nothing.
ZTString ZTStringFormatParameter::GetString() const {
    if (const ZTString* s = std::get_if<kString>(&m_value)) return *s;
    return ZTString();
}

uint32_t ZTStringFormatParameter::GetPointer() const noexcept {
    if (const uint32_t* p = std::get_if<kPointer>(&m_value)) return *p;
    return 0;
}

// ---- one conversion ----

namespace {

enum class Width { k8, k16, k32, k64 };

// A precision of -1 means none was given, which differs from 0: it selects the defaults (one digit
// for integers, six decimals for reals) and lets the zero flag act on integers.
struct SSpec {
    bool minus = false;
    bool plus = false;
    bool space = false;
    bool hash = false;
    bool zero = false;
    int32_t width = 0;
    int32_t precision = -1;
    Width integerWidth = Width::k32;
    bool narrowChar = false;
    char16_t letter = 0;
};

bool IsDigit(char16_t c) noexcept { return c >= u'0' && c <= u'9'; }

// Widths and precisions come from format texts in resources and settings: one that C's int holds is
// capped here rather than padding megabytes.
constexpr int32_t kMaxFieldSize = 4096;

// Digits of a width or precision, capped; false when C's int cannot hold them.
bool ReadNumber(std::u16string_view s, size_t& i, int32_t& value) noexcept {
    // No digits at all is a success with 0, so "%d" has width 0 and "%.f" precision 0. The limit
    // is tested after each digit, so v * 10 cannot overflow 64 bits.
    int64_t v = 0;
    while (i < s.size() && IsDigit(s[i])) {
        v = v * 10 + (s[i] - u'0');
        if (v > std::numeric_limits<int32_t>::max()) return false;
        ++i;
    }
    value = static_cast<int32_t>(std::min<int64_t>(v, kMaxFieldSize));
    return true;
}

// i may equal s.size(), where substr is empty, but must not pass it: substr would throw inside a
// noexcept function.
bool StartsWith(std::u16string_view s, size_t i, std::u16string_view prefix) noexcept {
    return s.substr(i, prefix.size()) == prefix;
}

// "%" [flags] [width] ["." precision] [length] letter, with the length modifiers of the Windows runtime.
bool ParseSpec(std::u16string_view s, SSpec& spec) noexcept {
    if (s.size() < 2 || s.front() != u'%') return false;
    const size_t last = s.size() - 1;
    size_t i = 1;
    // The loop stops short of the last unit, which is kept for the letter. Zeros here are flags,
    // so "%-08d" gives minus, zero and width 8.
    for (; i < last; ++i) {
        const char16_t c = s[i];
        if (c == u'-') spec.minus = true;
        else if (c == u'+') spec.plus = true;
        else if (c == u' ') spec.space = true;
        else if (c == u'#') spec.hash = true;
        else if (c == u'0') spec.zero = true;
        else break;
    }
    if (!ReadNumber(s, i, spec.width)) return false;
    if (i < last && s[i] == u'.') {
        ++i;
        if (!ReadNumber(s, i, spec.precision)) return false;
    }
    // The two-unit and three-unit modifiers are tried before the single letters; otherwise "%hhd"
    // would match "h" alone and be refused for the "h" left over.
    if (StartsWith(s, i, u"hh")) {
        spec.integerWidth = Width::k8;
        spec.narrowChar = true;
        i += 2;
    } else if (StartsWith(s, i, u"ll") || StartsWith(s, i, u"I64")) {
        spec.integerWidth = Width::k64;
        i += s[i] == u'I' ? 3 : 2;
    } else if (StartsWith(s, i, u"I32")) {
        i += 3;
    } else if (i < last) {
        switch (s[i]) {
        case u'h':
            spec.integerWidth = Width::k16;
            spec.narrowChar = true;
            ++i;
            break;
        case u'j': spec.integerWidth = Width::k64; ++i; break;
        // long, long double, size_t, ptrdiff_t and pointer-sized values are all 32 bits wide there.
        case u'l': case u'L': case u'w': case u'z': case u't': case u'I': ++i; break;
        default: break;
        }
    }
    // Everything before the letter must have been consumed. "%*d" stops at the star and "%5" runs
    // past the last unit; both are refused.
    if (i != last) return false;
    spec.letter = s[last];
    return true;
}

void Append(std::u16string& out, std::string_view ascii) {
    for (char c : ascii) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
}

// Lays out a rendered body: prefix (sign, radix mark) and digits, padded to the width.
void Emit(std::u16string& out, std::string_view prefix, std::u16string_view body, const SSpec& spec, bool zeroPad) {
    const size_t length = prefix.size() + body.size();
    const size_t pad = spec.width > 0 && size_t(spec.width) > length ? size_t(spec.width) - length : 0;
    out.reserve(length + pad);
    // With prefix "-", body "42" and width 6 the three branches give "-42   ", "-00042" and "
    // -42". Zeros go between sign and digits, spaces outside both.
    if (spec.minus) {
        Append(out, prefix);
        out.append(body);
        out.append(pad, u' ');
    } else if (zeroPad) {
        Append(out, prefix);
        out.append(pad, u'0');
        out.append(body);
    } else {
        out.append(pad, u' ');
        Append(out, prefix);
        out.append(body);
    }
}

void RenderInteger(std::u16string& out, const SSpec& spec, int64_t value) {
    const uint64_t bits = static_cast<uint64_t>(value);
    const bool isSigned = spec.letter == u'd' || spec.letter == u'i';
    // C reads the argument at the width the spec names; the rest of the 64 bits is not looked at.
    int64_t signedValue;
    uint64_t unsignedValue;
    // For example, 200 under "%hhd" prints -56, and 300 under "%hhu" prints 44.
    switch (spec.integerWidth) {
    case Width::k8: signedValue = int8_t(bits); unsignedValue = uint8_t(bits); break;
    case Width::k16: signedValue = int16_t(bits); unsignedValue = uint16_t(bits); break;
    case Width::k32: signedValue = int32_t(bits); unsignedValue = uint32_t(bits); break;
    default: signedValue = int64_t(bits); unsignedValue = bits; break;
    }
    const bool negative = isSigned && signedValue < 0;
    // Negating as unsigned also works for the lowest 64-bit value, whose magnitude no int64_t can
    // hold.
    uint64_t magnitude = isSigned ? (negative ? 0 - static_cast<uint64_t>(signedValue) : uint64_t(signedValue))
                                  : unsignedValue;
    const bool isZero = magnitude == 0;

    const unsigned base = spec.letter == u'o' ? 8 : (spec.letter == u'x' || spec.letter == u'X') ? 16 : 10;
    const char* digitSet = spec.letter == u'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    // The longest case is 64 bits in octal, 22 digits; zeros from the precision go into the string
    // instead.
    char buffer[24];
    size_t n = 0;
    // Digits come out lowest first and are reversed below. Zero yields none, so the default
    // precision of 1 supplies its "0", while "%.0d" of 0 prints nothing.
    while (magnitude != 0) {
        buffer[n++] = digitSet[magnitude % base];
        magnitude /= base;
    }
    std::u16string digits;
    const size_t precision = spec.precision < 0 ? 1 : size_t(spec.precision);
    if (n < precision) digits.append(precision - n, u'0');
    while (n > 0) digits.push_back(static_cast<char16_t>(buffer[--n]));
    // Octal "#" asks for a leading zero, not a fixed prefix: 8 gives "010", while "%#.3o" of 8
    // already starts with one and stays "010".
    if (spec.hash && base == 8 && (digits.empty() || digits.front() != u'0')) digits.insert(digits.begin(), u'0');

    std::string prefix;
    if (negative) prefix = "-";
    else if (isSigned && spec.plus) prefix = "+";
    else if (isSigned && spec.space) prefix = " ";
    if (spec.hash && base == 16 && !isZero) prefix += spec.letter == u'X' ? "0X" : "0x";
    // An explicit precision switches the zero flag off: "%08.3d" of 42 gives five spaces and
    // "042".
    Emit(out, prefix, digits, spec, spec.zero && !spec.minus && spec.precision < 0);
}

void RenderReal(std::u16string& out, const SSpec& spec, double value) {
    // One conversion with a format built here from checked parts; width and zero padding are laid out
    // below, after the exponent has been widened.
    std::string format = "%";
    if (spec.plus) format += '+';
    else if (spec.space) format += ' ';
    if (spec.hash) format += '#';
    format += '.';
    format += std::to_string(spec.precision < 0 ? 6 : spec.precision);
    format += static_cast<char>(spec.letter);
    // The first call only measures, because the length depends on the value: 1e300 under "%f" has
    // over 300 digits. The extra unit takes the terminator and is cut off afterwards.
    const int length = std::snprintf(nullptr, 0, format.c_str(), value);
    if (length < 0) return;
    std::string text(size_t(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format.c_str(), value);
    text.resize(size_t(length));

    const bool finite = std::isfinite(value);
    if (finite) {
        const size_t e = text.find_first_of("eE");
        if (e != std::string::npos && e + 1 < text.size()) {
            // Skips the "e" and its sign, so 1.5 under "%e" turns from "1.500000e+00" into
            // "1.500000e+000".
            const size_t digitsAt = e + 2;
            const size_t digits = text.size() - digitsAt;
            if (digits < 3) text.insert(digitsAt, 3 - digits, '0');
        }
    }
    // The sign is split off so that zero padding lands behind it: "%08.2f" of -3.14159 gives
    // "-0003.14". Infinities and NaN are padded with spaces instead.
    std::string prefix;
    if (!text.empty() && (text[0] == '-' || text[0] == '+' || text[0] == ' ')) {
        prefix = text.substr(0, 1);
        text.erase(0, 1);
    }
    std::u16string body;
    Append(body, text);
    Emit(out, prefix, body, spec, spec.zero && !spec.minus && finite);
}

// Prints eight upper-case digits whatever the precision or length modifier: 255 gives "000000FF".
void RenderHex8(std::u16string& out, const SSpec& spec, uint32_t value) {
    char buffer[9];
    std::snprintf(buffer, sizeof buffer, "%08X", value);
    std::u16string body;
    Append(body, buffer);
    Emit(out, "", body, spec, spec.zero && !spec.minus);
}

// The rendering of one conversion; false for a spec outside the grammar.
bool Render(std::u16string& out, std::u16string_view text, const ZTStringFormatParameter& value) {
    if (text.empty()) return false;
    // Whatever stands between "%" and these letters does not count.
    switch (text.back()) {
    case u's': out.append(value.GetString().GetView()); return true;
    // These succeed with empty output, so FormatWide does not fall back to the text of the spec.
    case u'a': case u'A': case u'n': return true;
    default: break;
    }
    SSpec spec;
    if (!ParseSpec(text, spec)) return false;
    switch (spec.letter) {
    case u'd': case u'i': case u'u': case u'o': case u'x': case u'X':
        RenderInteger(out, spec, value.GetInteger());
        return true;
    case u'e': case u'E': case u'f': case u'F': case u'g': case u'G':
        RenderReal(out, spec, value.GetReal());
        return true;
    case u'c': {
        char16_t unit = value.GetChar();
        // "%hc" keeps the low byte only: 0x20AC becomes 0xAC.
        if (spec.narrowChar) unit &= 0xFF;
        Emit(out, "", std::u16string_view(&unit, 1), spec, spec.zero && !spec.minus);
        return true;
    }
    case u'p': RenderHex8(out, spec, value.GetPointer()); return true;
    default: return false;
    }
}

} // namespace

void FormatWide(ZTString& out, std::u16string_view spec, const ZTStringFormatParameter& value) {
    // Built aside and finished before out is resized, so spec may view the buffer of out and value
    // is read before out changes.
    std::u16string text;
    if (!Render(text, spec, value)) text.assign(spec);
    if (text.size() > size_t(std::numeric_limits<int32_t>::max()) - 1) throw std::bad_alloc();
    char16_t* p = out.Resize(static_cast<int32_t>(text.size()));
    std::char_traits<char16_t>::copy(p, text.data(), text.size());
}

} // namespace Zantor
