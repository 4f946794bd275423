#pragma once
// Conversions of doubles into the brush engine's integers and fixed-point values. The doubles come from
// brush files and stroke points, so a huge, tiny or non-finite value must not reach a plain cast: these
// saturate at the ends of the range and give 0 for NaN.
#include <cmath>
#include <cstdint>

namespace Zantor {

inline int32_t BrushTruncToInt32(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return int32_t(v);
}

inline int64_t BrushTruncToInt64(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 9223372036854775807.0) return INT64_MAX;
    if (v <= -9223372036854775808.0) return INT64_MIN;
    return int64_t(v);
}

// Halves away from zero with the engine's bias of 0.50000001.
inline int32_t BrushRoundToInt32(double v) { return BrushTruncToInt32(v >= 0 ? v + 0.50000001 : v - 0.50000001); }
inline int64_t BrushRoundToInt64(double v) { return BrushTruncToInt64(v >= 0 ? v + 0.50000001 : v - 0.50000001); }

// A ratio 0..1 as 1.15 fixed point (0x8000 = 1), rounded.
inline int32_t BrushToFixed15(double v) { return BrushRoundToInt32(v * 32768.0); }

// An angle into [0, 360) for the sine table, which is read unchecked; a non-finite angle counts as 0.
inline double BrushTableDegrees(double a) {
    if (!std::isfinite(a)) return 0.0;
    if (a >= 360.0 || a < 0.0) {
        a = std::fmod(a, 360.0);
        if (a < 0.0) a += 360.0;
        if (a >= 360.0) a -= 360.0;
    }
    return a;
}

} // namespace Zantor
