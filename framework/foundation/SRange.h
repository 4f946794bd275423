#pragma once
// {start, length} selecting units of a string or bytes of a buffer.
#include <cstdint>

namespace Zantor {

struct SRange {
    int32_t start;
    int32_t length;

    bool IsEmpty() const noexcept { return length <= 0; }
    // In place: the overlap of both ranges; an empty overlap keeps the larger start with length 0.
    bool Intersect(const SRange& other) noexcept;
    // In place: the smallest range covering both; empty ranges do not count.
    void Union(const SRange& other) noexcept;
    // The inclusive range between two unit indices.
    static SRange FromIndices(int32_t a, int32_t b) noexcept;

    friend bool operator==(const SRange&, const SRange&) = default;
};

// 1 when start <= value < start + length (a null range contains nothing), else 0.
int32_t RangeContains(int32_t value, const SRange* range) noexcept;
// Whether each range starts before the other ends; an empty range strictly inside another counts.
bool RangesOverlap(SRange a, SRange b) noexcept;

} // namespace Zantor
