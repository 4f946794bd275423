#pragma once
// Positions meet offsets in 64 bits and end at the edge of the 32-bit plane rather than wrap to its far side:
// a far layer's origin takes a sum past the range, where what it places lies off every image.
#include <algorithm>
#include <cstdint>

#include "framework/foundation/SRect.h"

namespace Zantor {

inline int32_t HeldCoordinate(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

inline SPoint HeldSum(const SPoint& a, const SPoint& b) {
    return SPoint{HeldCoordinate(int64_t(a.x) + b.x), HeldCoordinate(int64_t(a.y) + b.y)};
}

// The rectangle moved by sign times the point.
inline SRect MovedHeld(const SRect& rect, const SPoint& by, int32_t sign) {
    const int64_t dx = int64_t(sign) * by.x, dy = int64_t(sign) * by.y;
    return SRect{HeldCoordinate(rect.left + dx), HeldCoordinate(rect.top + dy), HeldCoordinate(rect.right + dx),
                 HeldCoordinate(rect.bottom + dy)};
}

// The rectangle moved by sign times the point, when every edge stays in the range; false when one leaves it.
inline bool MovedInRange(const SRect& rect, const SPoint& by, int32_t sign, SRect& out) {
    const int64_t dx = int64_t(sign) * by.x, dy = int64_t(sign) * by.y;
    const int64_t edges[] = {rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
    for (const int64_t v : edges)
        if (HeldCoordinate(v) != v) return false;
    out = SRect{int32_t(edges[0]), int32_t(edges[1]), int32_t(edges[2]), int32_t(edges[3])};
    return true;
}

} // namespace Zantor
