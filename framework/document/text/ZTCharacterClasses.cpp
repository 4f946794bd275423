#include "framework/document/text/ZTCharacterClasses.h"

#include <iterator>

namespace Zantor {
namespace {

constexpr SCodePointRange kUpright[] = {
    {0xA7, 1}, {0xA9, 1}, {0xAE, 1}, {0xB1, 1}, {0xBC, 3}, {0xD7, 1}, {0xF7, 1}, {0x2EA, 2}, {0x1100, 256},
    {0x1401, 639}, {0x18B0, 80}, {0x2016, 1}, {0x2020, 2}, {0x2030, 2}, {0x203B, 2}, {0x2042, 1}, {0x2047, 3},
    {0x2051, 1}, {0x2065, 1}, {0x20DD, 4}, {0x20E2, 3}, {0x2100, 2}, {0x2103, 7}, {0x210F, 1}, {0x2113, 2},
    {0x2116, 2}, {0x211E, 6}, {0x2125, 1}, {0x2127, 1}, {0x2129, 1}, {0x212E, 1}, {0x2135, 11}, {0x2145, 6},
    {0x214C, 2}, {0x214F, 65}, {0x221E, 1}, {0x2234, 2}, {0x2300, 8}, {0x230C, 20}, {0x2324, 5}, {0x232B, 1},
    {0x237D, 30}, {0x23BE, 16}, {0x23CF, 1}, {0x23D1, 11}, {0x23E2, 65}, {0x2424, 220}, {0x25A0, 122}, {0x2620, 328},
    {0x2776, 30}, {0x2B12, 30}, {0x2B50, 10}, {0x2BB8, 72}, {0x2E80, 385}, {0x3003, 5}, {0x3012, 2}, {0x3020, 16},
    {0x3031, 16}, {0x3042, 1}, {0x3044, 1}, {0x3046, 1}, {0x3048, 1}, {0x304A, 25}, {0x3064, 31}, {0x3084, 1},
    {0x3086, 1}, {0x3088, 6}, {0x308F, 6}, {0x3097, 4}, {0x309D, 3}, {0x30A2, 1}, {0x30A4, 1}, {0x30A6, 1},
    {0x30A8, 1}, {0x30AA, 25}, {0x30C4, 31}, {0x30E4, 1}, {0x30E6, 1}, {0x30E8, 6}, {0x30EF, 6}, {0x30F7, 5},
    {0x30FD, 42}, {0x3128, 200}, {0x3200, 256}, {0x3358, 35}, {0x3380, 29008}, {0xA960, 32}, {0xAC00, 11264},
    {0xE000, 6912}, {0xFE10, 16}, {0xFE30, 25}, {0xFE53, 5}, {0xFE5F, 4}, {0xFE67, 9}, {0xFF02, 6}, {0xFF0A, 2},
    {0xFF0F, 11}, {0xFF20, 27}, {0xFF3C, 1}, {0xFF3E, 1}, {0xFF40, 27}, {0xFFE0, 3}, {0xFFE4, 4}, {0xFFF0, 9},
    {0xFFFC, 2}, {0x10980, 32}, {0x11580, 128}, {0x13000, 1072}, {0x1B000, 256}, {0x1D000, 512}, {0x1D300, 128},
    {0x1F000, 512}, {0x1F202, 1534}, {0x20000, 65534}, {0x30000, 65534}, {0xF0000, 65534}, {0x100000, 65534},
};

constexpr SCodePointRange kRotated[] = {
    {0x0, 167}, {0xA8, 1}, {0xAA, 4}, {0xAF, 2}, {0x1F800, 256}, {0xE0000, 128}, {0xE0100, 240},
};

constexpr SCodePointRange kTransformedUpright[] = {
    {0x3001, 2}, {0x3041, 1}, {0x3043, 1}, {0x3045, 1}, {0x3047, 1}, {0x3049, 1}, {0x3063, 1}, {0x3083, 1},
    {0x3085, 1}, {0x3087, 1}, {0x308E, 1}, {0x3095, 2}, {0x309B, 2}, {0x30A1, 1}, {0x30A3, 1}, {0x30A5, 1},
    {0x30A7, 1}, {0x30A9, 1}, {0x30C3, 1}, {0x30E3, 1}, {0x30E5, 1}, {0x30E7, 1}, {0x30EE, 1}, {0x30F5, 2},
    {0x3127, 1}, {0x31F0, 16}, {0x3300, 88}, {0x337B, 5}, {0xFE50, 3}, {0xFF01, 1}, {0xFF0C, 1}, {0xFF0E, 1},
    {0xFF1F, 1}, {0x1F200, 2},
};

constexpr SCodePointRange kTransformedRotated[] = {
    {0x2329, 2}, {0x3008, 10}, {0x3014, 12}, {0x3030, 1}, {0x30A0, 1}, {0x30FC, 1}, {0xFE59, 6}, {0xFF08, 2},
    {0xFF1A, 2}, {0xFF3B, 1}, {0xFF3D, 1}, {0xFF3F, 1}, {0xFF5B, 6}, {0xFFE3, 1},
};

template <size_t N>
SCodePointRangeTable TableOf(const SCodePointRange (&ranges)[N]) {
    return SCodePointRangeTable{ranges, ranges + N};
}

} // namespace

SCodePointRangeTable UprightRanges() { return TableOf(kUpright); }
SCodePointRangeTable RotatedRanges() { return TableOf(kRotated); }
SCodePointRangeTable TransformedUprightRanges() { return TableOf(kTransformedUpright); }
SCodePointRangeTable TransformedRotatedRanges() { return TableOf(kTransformedRotated); }

const SCodePointRange* FindInRangeTable(const SCodePointRangeTable& table, int32_t codePoint) {
    for (const SCodePointRange* r = table.begin; r != table.end; ++r)
        if (r->first <= codePoint && int64_t(codePoint) < int64_t(r->first) + r->count) return r;
    return table.end;
}

int32_t GetVerticalOrientation(int32_t codePoint) {
    const SCodePointRangeTable order[] = {UprightRanges(), RotatedRanges(), TransformedUprightRanges(),
                                          TransformedRotatedRanges()};
    for (int32_t kind = 0; kind < 4; ++kind)
        if (FindInRangeTable(order[kind], codePoint) != order[kind].end) return kind;
    return kVerticalOrientationRotated;
}

bool IsRotatedInVertical(int32_t codePoint) { return GetVerticalOrientation(codePoint) == kVerticalOrientationRotated; }

} // namespace Zantor
