#pragma once
// Single-precision values that are no number: both infinities and NaNs of either sign, quiet and
// signalling, with and without a payload. A value a file, a peer or a computation may hand over where a
// number is wanted. Beside them, the doubles a stored model may hold that it cannot use.
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace testkit {

struct NonFiniteFloat {
    const char* what;
    float value;
};

inline std::vector<NonFiniteFloat> NonFiniteFloats() {
    auto bits = [](uint32_t b) {
        float f;
        std::memcpy(&f, &b, sizeof f);
        return f;
    };
    return {
        {"+inf", std::numeric_limits<float>::infinity()},
        {"-inf", -std::numeric_limits<float>::infinity()},
        {"quiet NaN", std::numeric_limits<float>::quiet_NaN()},
        {"negative NaN", bits(0xffc00000u)},
        {"NaN with a payload", bits(0x7fc12345u)},
        {"signalling NaN", bits(0x7fa00001u)},
    };
}

// Double-precision numbers a stored model may hold that it cannot use: NaN, both infinities, and 1e300,
// finite but past every float and squaring to an infinity.
struct UnusableDouble {
    const char* what;
    double value;
};

inline std::vector<UnusableDouble> UnusableDoubles() {
    return {
        {"nan", std::numeric_limits<double>::quiet_NaN()},
        {"inf", std::numeric_limits<double>::infinity()},
        {"-inf", -std::numeric_limits<double>::infinity()},
        {"1e300", 1e300},
    };
}

// Texts a file of a text form may carry where a number is wanted that no finite double holds: the
// spellings of NaN and the infinities, and decimals past every double.
struct NonFiniteText {
    const char* what;
    std::string text;
};

inline std::vector<NonFiniteText> NonFiniteTexts() {
    return {
        {"nan", "nan"},         {"NaN", "NaN"},          {"inf", "inf"},   {"-inf", "-inf"},
        {"Infinity", "Infinity"}, {"1e999", "1e999"},    {"-1e999", "-1e999"},
        {"400 digits", "1" + std::string(400, '0')},
    };
}

} // namespace testkit
