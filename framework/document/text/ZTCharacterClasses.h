#pragma once
// Character classes of vertical text: whether a code point stands upright in a vertical line or lies on
// its side (the Vertical_Orientation classes U, R, Tu and Tr), from four tables of ranges that are
// filled before use and only read afterwards.
#include <cstddef>
#include <cstdint>

namespace Zantor {

// A range of code points first to first + count - 1.
struct SCodePointRange {
    int32_t first;
    int32_t count;
};

struct SCodePointRangeTable {
    const SCodePointRange* begin;
    const SCodePointRange* end;
    size_t Size() const { return size_t(end - begin); }
};

enum EVerticalOrientation : int32_t {
    kVerticalOrientationUpright = 0,
    kVerticalOrientationRotated = 1,
    kVerticalOrientationTransformedUpright = 2,
    kVerticalOrientationTransformedRotated = 3,
};

// The tables in ascending order, without overlaps. The rotated table keeps its first and last rows only:
// rotated is also the class of every code point that no table holds, so its middle rows change no answer.
SCodePointRangeTable UprightRanges();
SCodePointRangeTable RotatedRanges();
SCodePointRangeTable TransformedUprightRanges();
SCodePointRangeTable TransformedRotatedRanges();

// The first range of the table holding the code point, or the table's end.
const SCodePointRange* FindInRangeTable(const SCodePointRangeTable& table, int32_t codePoint);
// The class of a whole code point (callers combine surrogate pairs first).
int32_t GetVerticalOrientation(int32_t codePoint);
bool IsRotatedInVertical(int32_t codePoint);

} // namespace Zantor
