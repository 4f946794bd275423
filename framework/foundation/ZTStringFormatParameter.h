#pragma once
// One typed argument of ZTString::Format. Readers never fail on a kind mismatch: they answer 0, 0.0 or
// an empty string.
#include <cstdint>
#include <string_view>
#include <variant>

#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTStringFormatParameter {
public:
    enum Kind : int32_t { kInteger = 0, kReal = 1, kRational = 2, kString = 3, kPointer = 4 };

    // Unsigned values are zero-extended, signed ones sign-extended; an unsigned 64-bit value keeps its
    // bits, so values from 2^63 up read as negative.
    ZTStringFormatParameter(uint8_t value) noexcept;
    ZTStringFormatParameter(uint16_t value) noexcept;
    ZTStringFormatParameter(uint32_t value) noexcept;
    ZTStringFormatParameter(int32_t value) noexcept;
    ZTStringFormatParameter(int64_t value) noexcept;
    ZTStringFormatParameter(uint64_t value) noexcept;
    // int64_t is long here; literals such as 1LL and 1ULL are the same 64-bit values.
    ZTStringFormatParameter(long long value) noexcept;
    ZTStringFormatParameter(unsigned long long value) noexcept;
    ZTStringFormatParameter(double value) noexcept;
    // Kept normalised.
    ZTStringFormatParameter(const ZTRational& value) noexcept;
    ZTStringFormatParameter(const ZTString& value) noexcept;
    ZTStringFormatParameter(const ZTStringFormatParameter& other) = default;
    ZTStringFormatParameter& operator=(const ZTStringFormatParameter& other) = default;
    virtual ~ZTStringFormatParameter();

    Kind GetKind() const noexcept { return static_cast<Kind>(m_value.index()); }

    // Reals and rationals truncated toward zero.
    int64_t GetInteger() const noexcept;
    double GetReal() const noexcept;
    // The low 16 bits of GetInteger.
    char16_t GetChar() const noexcept;
    ZTString GetString() const;
    uint32_t GetPointer() const noexcept;

private:
    struct SRationalValue {
        int64_t numerator;
        int64_t denominator;
    };
    std::variant<int64_t, double, SRationalValue, ZTString, uint32_t> m_value;
};

// Renders one value under one conversion spec ("%" through the conversion letter) with C's rules as the
// Windows runtime applies them: "l" is 32 bits, only "ll", "I64" and "j" read 64; exponents have at least
// three digits; "c" is one UTF-16 unit; "s" inserts the string as it is. A spec outside that grammar
// (a "*" width, an unknown flag) comes out as its own text. The output is replaced in full.
void FormatWide(ZTString& out, std::u16string_view spec, const ZTStringFormatParameter& value);

} // namespace Zantor
