#include "framework/foundation/ZTTimeSecond.h"

#include "framework/foundation/ZTNumeric.h"

#include <cmath>
#include <limits>

namespace Zantor {

namespace {
int64_t SecondsToNanoseconds(double seconds) noexcept { return TruncateToInt64(seconds * 1e9); }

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
