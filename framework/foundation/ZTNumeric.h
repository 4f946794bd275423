#pragma once
#include <cstdint>
#include <limits>

namespace Zantor {

// A real truncated toward zero; NaN and values outside the 64-bit range give INT64_MIN, as the
// processor's own conversion does, instead of undefined behaviour.
inline int64_t TruncateToInt64(double v) noexcept {
    if (!(v > -9223372036854775808.0 && v < 9223372036854775808.0)) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

} // namespace Zantor
