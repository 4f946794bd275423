#pragma once
#include <cstdint>
#include <limits>

namespace Zantor {

// A real truncated toward zero, the one rule for every conversion of a real to a 64-bit integer
// (dictionaries, JSON, format arguments, time spans): values beyond the range saturate, NaN gives 0.
inline int64_t TruncateToInt64(double v) noexcept {
    if (v != v) return 0;
    if (v >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    if (v <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

} // namespace Zantor
