#pragma once
// Rectangle steps of the block passes: a union that ignores empty operands, an intersection that reports
// overlap, and a hook that maps a block rectangle of the target onto the matching one of another image.
// The output may be either operand: both are read before anything is written.
#include "framework/foundation/SRect.h"

namespace Zantor {

// False with out untouched when both are empty; an empty operand gives the other one exactly.
bool UnionRects(const SRect& a, const SRect& b, SRect& out);
// False with out (0, 0, 0, 0) when they do not overlap (touching edges do not).
bool IntersectRects(const SRect& a, const SRect& b, SRect& out);

struct SRectMapHook {
    using Callback = void (*)(SRect rect, SRect& out, void* userData);
    Callback callback = nullptr;
    // Not owned; handed back to the callback as it is.
    void* userData = nullptr;

    // Without a callback the rectangle unchanged.
    void Map(int32_t left, int32_t top, int32_t right, int32_t bottom, SRect& out) const;
};

} // namespace Zantor
