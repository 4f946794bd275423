#include "framework/graphics/color/ZTColorKeys.h"

#include <algorithm>

namespace Zantor {

void GroupColorKeys(const uint32_t* keys, size_t count, std::vector<uint32_t>& distinct,
                    std::vector<uint32_t>& placeOf) {
    distinct.clear();
    placeOf.assign(count, 0);
    if (count == 0) return;
    // A block of pixels misses tens of thousands of colours at a first fill: three stable byte passes over
    // (colour, index) pairs order them in linear time, where a comparison sort of the colours was the
    // larger part of the fill.
    std::vector<uint64_t> pairs(count), spare(count);
    for (size_t i = 0; i < count; ++i) pairs[i] = uint64_t(keys[i] & 0xFFFFFF) << 32 | uint64_t(i);
    for (int shift = 32; shift < 56; shift += 8) {
        size_t start[257] = {};
        for (uint64_t p : pairs) ++start[(p >> shift & 0xFF) + 1];
        for (int b = 0; b < 256; ++b) start[b + 1] += start[b];
        for (uint64_t p : pairs) spare[start[p >> shift & 0xFF]++] = p;
        pairs.swap(spare);
    }
    for (uint64_t p : pairs) {
        const uint32_t colour = uint32_t(p >> 32);
        if (distinct.empty() || distinct.back() != colour) distinct.push_back(colour);
        placeOf[size_t(uint32_t(p))] = uint32_t(distinct.size() - 1);
    }
}

} // namespace Zantor
