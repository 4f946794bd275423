/*
 * Formats printf-style text without the C library's own formatter. Render walks the format,
 * collects flags, width and precision in a Spec, converts the argument through Integer or Floating
 * and pads it with Emit into one string. The public functions then copy that string to a buffer or
 * write it to a stream. Numbers go through std::to_chars, which ignores the locale, so the decimal
 * point stays ".".
 */
#include "lightwave/LWFormat.h"

#include <charconv>
#include <cmath>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

struct Spec {
    bool left = false, zero = false, plus = false, space = false;
    int width = 0;
    // -1 means no precision was given, which differs from an explicit 0.
    int precision = -1;
};

// Pads a converted number or text to the field width; sign-aware zero padding for numbers.
void Emit(std::string& out, const Spec& spec, std::string_view body, bool numeric) {
    const int pad = spec.width - int(body.size());
    // Width never cuts: a body as long as the field or longer goes out whole.
    if (pad <= 0) {
        out += body;
        return;
    }
    // Tested first, so "-" wins over "0".
    if (spec.left) {
        out += body;
        out.append(size_t(pad), ' ');
    } else if (spec.zero && numeric) {
        // The sign goes before the zeros: "-5" in width 5 becomes "-0005".
        size_t sign = (!body.empty() && (body[0] == '-' || body[0] == '+' || body[0] == ' ')) ? 1 : 0;
        out += body.substr(0, sign);
        out.append(size_t(pad), '0');
        out += body.substr(sign);
    } else {
        out.append(size_t(pad), ' ');
        out += body;
    }
}

// Expects digits without a sign; "+" wins over space when both flags are set.
std::string Signed(const Spec& spec, bool negative, std::string digits) {
    if (negative) return "-" + digits;
    if (spec.plus) return "+" + digits;
    if (spec.space) return " " + digits;
    return digits;
}

std::string Integer(const Spec& spec, uint64_t magnitude, bool negative, int base, bool upper) {
    // Large enough for 64 bits in the bases used: 20 decimal or 16 hex digits.
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, magnitude, base);
    std::string digits(buf, r.ptr);
    if (upper)
        for (auto& ch : digits) ch = char(toupper(static_cast<unsigned char>(ch)));
    if (spec.precision >= 0) {
        // As in C, zero with precision 0 prints no digits. Otherwise precision is a minimum digit
        // count: 7 with precision 3 gives "007".
        if (spec.precision == 0 && magnitude == 0) digits.clear();
        if (int(digits.size()) < spec.precision) digits.insert(0, size_t(spec.precision) - digits.size(), '0');
    }
    return base == 10 ? Signed(spec, negative, digits) : digits;
}

std::string Floating(const Spec& spec, double value, char conversion) {
    // signbit also catches negative zero, which a comparison with 0 would miss, so -0.0 keeps its
    // minus.
    const bool negative = std::signbit(value);
    const double magnitude = negative ? -value : value;
    char buf[512];
    std::to_chars_result r;
    const int precision = spec.precision < 0 ? 6 : spec.precision;
    switch (conversion) {
    case 'f':
    case 'F': r = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::fixed, precision); break;
    case 'e':
    case 'E': r = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, precision); break;
    // %g counts significant digits, and a precision of 0 is taken as 1.
    default: r = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::general, precision ? precision : 1); break;
    }
    std::string digits = r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("inf");
    if (conversion == 'E' || conversion == 'G' || conversion == 'F')
        for (auto& ch : digits) ch = char(toupper(static_cast<unsigned char>(ch)));
    return Signed(spec, negative, digits);
}

// Uses up args, so a caller needing them twice must va_copy first. Argument types must match the
// conversions, as each va_arg trusts the format.
std::string Render(const char* format, va_list args) {
    std::string out;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        ++p;
        Spec spec;
        for (;; ++p) {
            if (*p == '-') spec.left = true;
            else if (*p == '0') spec.zero = true;
            else if (*p == '+') spec.plus = true;
            else if (*p == ' ') spec.space = true;
            else if (*p == '#') {
            } else break;
        }
        if (*p == '*') {
            spec.width = va_arg(args, int);
            // A negative width passed for "*" means left-aligned in its absolute width: -6 acts
            // like "-6" in the format.
            if (spec.width < 0) spec.left = true, spec.width = -spec.width;
            ++p;
        } else {
            while (*p >= '0' && *p <= '9') spec.width = spec.width * 10 + (*p++ - '0');
        }
        if (*p == '.') {
            ++p;
            spec.precision = 0;
            if (*p == '*') {
                // A negative value here acts as if no precision was given, since later tests ask
                // only whether it is below 0.
                spec.precision = va_arg(args, int);
                ++p;
            } else {
                while (*p >= '0' && *p <= '9') spec.precision = spec.precision * 10 + (*p++ - '0');
            }
        }
        int longs = 0;
        bool size = false;
        for (;; ++p) {
            if (*p == 'l') ++longs;
            else if (*p == 'z') size = true;
            else if (*p == 'h') {
            } else break;
        }
        switch (*p) {
        case 'd':
        case 'i': {
            const int64_t v = size ? int64_t(va_arg(args, ptrdiff_t)) : longs ? int64_t(va_arg(args, long long)) : va_arg(args, int);
            // Negating in unsigned arithmetic keeps the most negative int64_t defined, whose
            // magnitude does not fit the signed type.
            const uint64_t magnitude = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
            // An explicit precision turns off zero padding, so "%05.2d" of 7 is padded with spaces
            // to "   07".
            Emit(out, spec, Integer(spec, magnitude, v < 0, 10, false), spec.precision < 0);
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            const uint64_t v = size ? uint64_t(va_arg(args, size_t)) : longs ? uint64_t(va_arg(args, unsigned long long)) : va_arg(args, unsigned);
            Spec unsignedSpec = spec;
            // Integer would otherwise add "+" or a space to %u, since it signs every base 10
            // number.
            unsignedSpec.plus = unsignedSpec.space = false;
            Emit(out, spec, Integer(unsignedSpec, v, false, *p == 'u' ? 10 : 16, *p == 'X'), spec.precision < 0);
            break;
        }
        case 'c': {
            const char ch = char(va_arg(args, int));
            Emit(out, spec, std::string_view(&ch, 1), false);
            break;
        }
        case 's': {
            const char* s = va_arg(args, const char*);
            if (!s) s = "(null)";
            // Measures the whole text before precision cuts it, so the argument must be
            // null-terminated even for "%.3s".
            std::string_view text(s);
            if (spec.precision >= 0 && size_t(spec.precision) < text.size()) text = text.substr(0, size_t(spec.precision));
            Emit(out, spec, text, false);
            break;
        }
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G': {
            const double v = va_arg(args, double);
            // Infinity and NaN are padded with spaces even under the "0" flag.
            Emit(out, spec, Floating(spec, v, *p), std::isfinite(v));
            break;
        }
        case '%': out += '%'; break;
        // A format ending inside a conversion stops here; going on would let the loop step past
        // the terminator.
        case '\0': return out;
        default:  // not in the subset: printed as written
            out += '%';
            out += *p;
            break;
        }
    }
    return out;
}

} // namespace

// Returns the full length even when cut, so a result of capacity or more signals truncation:
// "hello" into 4 bytes stores "hel" and returns 5. A null buffer or capacity 0 only measures.
int LWVFormat(char* buffer, size_t capacity, const char* format, va_list args) {
    const std::string text = Render(format, args);
    if (buffer && capacity > 0) {
        const size_t n = text.size() < capacity ? text.size() : capacity - 1;
        memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    return int(text.size());
}

int LWFormat(char* buffer, size_t capacity, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = LWVFormat(buffer, capacity, format, args);
    va_end(args);
    return n;
}

int LWVPrintf(FILE* stream, const char* format, va_list args) {
    const std::string text = Render(format, args);
    // A null stream writes nothing, but the text's length is still returned.
    if (stream) fwrite(text.data(), 1, text.size(), stream);
    return int(text.size());
}

void LWVLog(FILE* log, const char* format, va_list args) {
    // Render reads the format at once, so a null one must be stopped here.
    if (!log || !format) return;
    LWVPrintf(log, format, args);
    fflush(log);
}

int LWPrintf(FILE* stream, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = LWVPrintf(stream, format, args);
    va_end(args);
    return n;
}

void LWPrintBytes(FILE* stream, const uint8_t* data, int32_t count) {
    LWPrintRows(stream, "0x%02x", data, count);
    LWPrintf(stream, "\n");
}
