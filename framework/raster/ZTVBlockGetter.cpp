/*
 * Turns a rectangle of an image into a range of block columns and rows and hands out one cut
 * rectangle per block. Init sets the range, the limit and the start position; NextBlock then steps
 * through the range, while BlockAt reaches a piece by number without moving the walk. A getter
 * built without an image holds an empty range, so both return 0.
 */
#include "framework/raster/ZTVBlockGetter.h"

#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

ZTVBlockGetter::ZTVBlockGetter(const ZTVOffscreen* image, const SRect& rect, int32_t bounded) {
    if (image) Init(image, rect, bounded);
}

ZTVBlockGetter::ZTVBlockGetter(const ZTVOffscreenAccessor& accessor, int32_t bounded) {
    if (accessor.GetImage()) Init(accessor.GetImage(), accessor.GetOpenRect(), bounded);
}

ZTVBlockGetter::ZTVBlockGetter(const ZTVOffscreenAccessor& accessor, const SRect& rect, int32_t bounded) {
    if (accessor.GetImage()) Init(accessor.GetImage(), rect, bounded);
}

void ZTVBlockGetter::Init(const ZTVOffscreen* image, const SRect& rect, int32_t bounded) {
    const SRect bounds = image->GetBounds();
    m_blockWidth = image->GetLayout().HorizontalBlockWide;
    m_blockHeight = image->GetLayout().VerticalBlockWide;
    SRect wanted = rect;
    // A last index below the first marks the empty range that NextBlock and BlockCount test for;
    // this branch also keeps a zero block size out of the divisions below.
    if (!wanted.Intersect(bounds) || m_blockWidth <= 0 || m_blockHeight <= 0) {
        m_firstColumn = 0, m_lastColumn = -1, m_firstRow = 0, m_lastRow = -1;
    } else {
        m_firstColumn = wanted.left / m_blockWidth;
        // Right is exclusive: a rectangle ending at 512 has its last pixel at 511 and so ends in
        // column 1, not 2.
        m_lastColumn = (wanted.right - 1) / m_blockWidth;
        m_firstRow = wanted.top / m_blockHeight;
        m_lastRow = (wanted.bottom - 1) / m_blockHeight;
    }
    // One column before the first, because NextBlock advances before it reads.
    m_column = m_firstColumn - 1;
    m_row = m_firstRow;
    m_limit = bounded ? wanted : bounds;
}

SRect ZTVBlockGetter::Piece(int32_t column, int32_t row) const {
    SRect r{column * m_blockWidth, row * m_blockHeight, (column + 1) * m_blockWidth, (row + 1) * m_blockHeight};
    r.Intersect(m_limit);
    return r;
}

int32_t ZTVBlockGetter::NextBlock(SRect& out) {
    if (m_lastRow < m_firstRow || m_lastColumn < m_firstColumn) return 0;
    for (;;) {
        if (++m_column > m_lastColumn) {
            m_column = m_firstColumn;
            if (++m_row > m_lastRow) {
                m_row = m_lastRow + 1;
                return 0;
            }
        }
        out = Piece(m_column, m_row);
        if (out.IsNotEmpty()) return 1;
    }
}

int32_t ZTVBlockGetter::BlockCount() const {
    if (m_lastRow < m_firstRow || m_lastColumn < m_firstColumn) return 0;
    return (m_lastRow - m_firstRow + 1) * (m_lastColumn - m_firstColumn + 1);
}

int32_t ZTVBlockGetter::BlockAt(int32_t n, SRect& out) const {
    if (n < 0 || n >= BlockCount()) return 0;
    const int32_t columns = m_lastColumn - m_firstColumn + 1;
    // With 3 columns, n = 4 is the second column of the second row.
    out = Piece(m_firstColumn + n % columns, m_firstRow + n / columns);
    return out.IsNotEmpty() ? 1 : 0;
}

} // namespace Zantor
