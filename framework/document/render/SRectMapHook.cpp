/*
 * Joins, intersects and maps rectangles for code that works block by block. The two rectangle
 * functions report through their result whether there is anything to work on, and the hook passes
 * a rectangle through its callback if it has one.
 */
#include "framework/document/render/SRectMapHook.h"

#include <algorithm>

namespace Zantor {

bool UnionRects(const SRect& a, const SRect& b, SRect& out) {
    const SRect first = a, second = b;
    if (first.IsEmpty() && second.IsEmpty()) return false;
    if (first.IsEmpty()) {
        out = second;
        return true;
    }
    if (second.IsEmpty()) {
        out = first;
        return true;
    }
    // The result is the bounding box and also covers the gap: (0, 0, 10, 10) and (20, 20, 30, 30)
    // give (0, 0, 30, 30).
    const SRect joined{std::min(first.left, second.left), std::min(first.top, second.top),
                       std::max(first.right, second.right), std::max(first.bottom, second.bottom)};
    if (joined.left > joined.right || joined.top > joined.bottom) return false;
    out = joined;
    return true;
}

bool IntersectRects(const SRect& a, const SRect& b, SRect& out) {
    const SRect common{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                       std::min(a.bottom, b.bottom)};
    if (common.left >= common.right || common.top >= common.bottom) {
        out = SRect{0, 0, 0, 0};
        return false;
    }
    out = common;
    return true;
}

void SRectMapHook::Map(int32_t left, int32_t top, int32_t right, int32_t bottom, SRect& out) const {
    const SRect rect{left, top, right, bottom};
    if (!callback) {
        out = rect;
        return;
    }
    // Nothing is put in out beforehand, so the callback has to set it.
    callback(rect, out, userData);
}

} // namespace Zantor
