#pragma once
// Bresenham's line between two pixels, both included (the major axis is x when the spans are equal; a
// tie of the minor axis steps it), walked only over the steps whose pixel lies in a rectangle: the cost
// follows the part inside, however far the ends lie. Step c of the major axis puts the minor one at
// floor((2 c minor + major) / (2 major)) from its start, the place the running error reaches.
#include <algorithm>
#include <cstdint>

#include "framework/foundation/SRect.h"

namespace Zantor {

namespace linewalk {

using Wide = __int128;

// The smallest integer not below a / b, for b > 0, held within 62 bits.
inline int64_t CeilDivide(Wide a, Wide b) {
    const Wide q = a / b + ((a % b != 0 && a > 0) ? 1 : 0);
    const Wide bound = Wide(1) << 62;
    return int64_t(std::clamp(q, -bound, bound));
}

} // namespace linewalk

// point(x, y) for each pixel of the line from (x0, y0) to (x1, y1) inside within, in the line's order.
// Ends up to 2^52 away keep the products exact.
template <class Fn>
void WalkLineWithin(int64_t x0, int64_t y0, int64_t x1, int64_t y1, const SRect& within, Fn point) {
    using linewalk::Wide;
    if (within.IsEmpty()) return;
    if (std::max(x0, x1) < within.left || std::min(x0, x1) >= within.right || std::max(y0, y1) < within.top ||
        std::min(y0, y1) >= within.bottom)
        return;
    const int64_t dx = x0 < x1 ? x1 - x0 : x0 - x1, dy = y0 < y1 ? y1 - y0 : y0 - y1;
    const bool xMajor = dx >= dy;
    const int64_t major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
    const int64_t s0 = xMajor ? x0 : y0, s1 = xMajor ? x1 : y1;
    const int64_t m0 = xMajor ? y0 : x0, m1 = xMajor ? y1 : x1;
    const int64_t sStep = s0 < s1 ? 1 : -1, mStep = m0 < m1 ? 1 : -1;
    const int64_t sLow = xMajor ? within.left : within.top, sHigh = int64_t(xMajor ? within.right : within.bottom) - 1;
    const int64_t mLow = xMajor ? within.top : within.left, mHigh = int64_t(xMajor ? within.bottom : within.right) - 1;
    // The steps whose major coordinate lies inside, then those whose minor offset k does.
    int64_t cFirst = std::max<int64_t>(sStep > 0 ? sLow - s0 : s0 - sHigh, 0);
    int64_t cLast = std::min(sStep > 0 ? sHigh - s0 : s0 - sLow, major);
    const int64_t kFirst = mStep > 0 ? mLow - m0 : m0 - mHigh, kLast = mStep > 0 ? mHigh - m0 : m0 - mLow;
    if (minor > 0) {
        cFirst = std::max(cFirst, linewalk::CeilDivide(Wide(2) * major * kFirst - major, Wide(2) * minor));
        cLast = std::min(cLast, linewalk::CeilDivide(Wide(2) * major * (Wide(kLast) + 1) - major, Wide(2) * minor) - 1);
    } else if (kFirst > 0 || kLast < 0) {
        return;
    }
    for (int64_t c = cFirst; c <= cLast; ++c) {
        const int64_t k = major == 0 ? 0 : int64_t((Wide(2) * c * minor + major) / (Wide(2) * major));
        const int64_t s = s0 + sStep * c, m = m0 + mStep * k;
        point(int32_t(xMajor ? s : m), int32_t(xMajor ? m : s));
    }
}

} // namespace Zantor
