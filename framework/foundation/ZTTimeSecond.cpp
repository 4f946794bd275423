#include "framework/foundation/ZTTimeSecond.h"

#include <cmath>
#include <limits>

namespace Zantor {

namespace {
// Truncates toward zero; values beyond the 64-bit range saturate instead of being undefined.
int64_t SecondsToNanoseconds(double seconds) noexcept {
    const double ns = std::trunc(seconds * 1e9);
    if (std::isnan(ns)) return 0;
    if (ns >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
    if (ns <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(ns);
}

int64_t MillisecondsToNanoseconds(int64_t ms) noexcept {
    // Wraps as 64-bit arithmetic does, without the undefined signed overflow.
    return static_cast<int64_t>(static_cast<uint64_t>(ms) * 1000000u);
}
} // namespace

ZTTimeSecond::ZTTimeSecond(double seconds) noexcept : m_nanoseconds(SecondsToNanoseconds(seconds)) {}

ZTTimeSecond::ZTTimeSecond(int64_t milliseconds) noexcept
    : m_nanoseconds(MillisecondsToNanoseconds(milliseconds)) {}

ZTTimeSecond::~ZTTimeSecond() = default;

void ZTTimeSecond::SetSeconds(double seconds) noexcept { m_nanoseconds = SecondsToNanoseconds(seconds); }

void ZTTimeSecond::SetMilliseconds(int64_t milliseconds) noexcept {
    m_nanoseconds = MillisecondsToNanoseconds(milliseconds);
}

int64_t ZTTimeSecond::GetMilliseconds() const noexcept {
    const int64_t n = m_nanoseconds;
    // Dividing first keeps the extremes from overflowing: the same as (n ± 999999) / 1000000.
    const int64_t q = n / 1000000;
    const int64_t r = n % 1000000;
    if (n > 0) return r != 0 ? q + 1 : q;
    return r != 0 ? q - 1 : q;
}

} // namespace Zantor
