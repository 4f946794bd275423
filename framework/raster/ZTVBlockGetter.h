#pragma once
// Walks the blocks that a rectangle of a tiled image touches, row of blocks by row of blocks, left to
// right, yielding each block's rectangle cut to the wanted area (bounded) or to the image.
#include <cstdint>

#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTVOffscreen;
class ZTVOffscreenAccessor;

class ZTVBlockGetter {
public:
    ZTVBlockGetter() = default;
    ZTVBlockGetter(const ZTVOffscreen* image, const SRect& rect, int32_t bounded);
    // Over the accessor's open rectangle.
    ZTVBlockGetter(const ZTVOffscreenAccessor& accessor, int32_t bounded);
    ZTVBlockGetter(const ZTVOffscreenAccessor& accessor, const SRect& rect, int32_t bounded);
    virtual ~ZTVBlockGetter() = default;

    void Init(const ZTVOffscreen* image, const SRect& rect, int32_t bounded);
    // 1 and the next piece, 0 when the walk is over.
    int32_t NextBlock(SRect& out);
    int32_t BlockCount() const;
    // The n-th piece of the walk, row-major; 0 when n is out of range or the piece is empty.
    int32_t BlockAt(int32_t n, SRect& out) const;

private:
    SRect Piece(int32_t column, int32_t row) const;

    SRect m_limit{0, 0, 0, 0};
    int32_t m_firstColumn = 0, m_lastColumn = -1, m_firstRow = 0, m_lastRow = -1;
    int32_t m_column = -1, m_row = -1;
    int32_t m_blockWidth = 0, m_blockHeight = 0;
};

} // namespace Zantor
