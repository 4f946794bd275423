/*
 * Intersects, joins and tests {start, length} ranges by turning them into start and exclusive end,
 * then storing the result back as start and length.
 */
#include "framework/foundation/SRange.h"

#include <algorithm>
#include <limits>

namespace Zantor {

namespace {
// Ends are computed in 64 bits so that ranges near the 32-bit limits neither wrap nor overflow.
int32_t ClampLength(int64_t length) noexcept {
    // Only the upper side is capped: indices -2 and 2147483647 span 2147483650 units, which
    // becomes 2147483647.
    return static_cast<int32_t>(std::min<int64_t>(length, std::numeric_limits<int32_t>::max()));
}
} // namespace

bool SRange::Intersect(const SRange& other) noexcept {
    const int64_t s = std::max(start, other.start);
    const int64_t e = std::min(int64_t(start) + length, int64_t(other.start) + other.length);
    start = static_cast<int32_t>(s);
    // {2, 5} with {4, 10} gives s 4 and e 7, so {4, 3}. Ranges that merely touch give a difference
    // of 0 and count as no overlap.
    if (e - s > 0) {
        length = static_cast<int32_t>(e - s);
        return true;
    }
    length = 0;
    return false;
}

void SRange::Union(const SRange& other) noexcept {
    if (other.IsEmpty()) return;
    if (IsEmpty()) {
        *this = other;
        return;
    }
    const int64_t s = std::min(start, other.start);
    const int64_t e = std::max(int64_t(start) + length, int64_t(other.start) + other.length);
    start = static_cast<int32_t>(s);
    length = ClampLength(e - s);
}

SRange SRange::FromIndices(int32_t a, int32_t b) noexcept {
    const int64_t lo = std::min(a, b);
    const int64_t hi = std::max(a, b);
    // The +1 makes both indices part of the range, in either order: 7 and 3 give {3, 5}.
    return SRange{static_cast<int32_t>(lo), ClampLength(hi - lo + 1)};
}

} // namespace Zantor

namespace Zantor {

int32_t RangeContains(int32_t value, const SRange* range) noexcept {
    if (!range) return 0;
    return range->start <= value && int64_t(value) < int64_t(range->start) + range->length ? 1 : 0;
}

bool RangesOverlap(SRange a, SRange b) noexcept {
    // Against {0, 5}, the empty range {3, 0} overlaps but {0, 0} does not, since 0 < 0 fails.
    return int64_t(a.start) < int64_t(b.start) + b.length && int64_t(b.start) < int64_t(a.start) + a.length;
}

} // namespace Zantor
