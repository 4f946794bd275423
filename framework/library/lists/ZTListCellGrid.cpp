/*
 * Divides content space into equal cells numbered row by row from the top left, and turns indexes
 * into rectangles and points or rectangles back into indexes. The layout calls store the columns,
 * cell size and count that the queries read, so a layout has to come first. RowSpan narrows a
 * rectangle to whole rows, and GetVisibleRanges then tests the cells of those rows one by one.
 */
#include "framework/library/lists/ZTListCellGrid.h"

#include <algorithm>

namespace Zantor {

int32_t ZTListCellGrid::Layout(int32_t width, int32_t count, int32_t itemWidth, int32_t itemHeight, bool shareWidth) {
    m_count = count;
    if (itemWidth <= 0) return 0;
    m_cellHeight = itemHeight;
    if (count <= 0) {
        m_cellWidth = itemWidth;
        m_columns = 0;
        return 0;
    }
    // Width 250 with items 80 wide and 10 cells gives 3 columns of 83; width 50 still gives one
    // column. The clamp needs a count of at least 1, which the return above ensures.
    m_columns = std::clamp(width / itemWidth, 1, count);
    m_cellWidth = shareWidth ? width / m_columns : itemWidth;
    const int64_t rows = (int64_t(count) + m_columns - 1) / m_columns;
    return int32_t(std::min<int64_t>(rows * m_cellHeight, INT32_MAX));
}

int32_t ZTListCellGrid::LayoutRows(int32_t width, int32_t count, int32_t itemWidth, int32_t itemHeight) {
    m_count = count;
    if (itemWidth <= 0) return 0;
    m_cellHeight = itemHeight;
    m_columns = count > 0 ? 1 : 0;
    m_cellWidth = std::max(width, itemWidth);
    return count > 0 ? int32_t(std::min<int64_t>(int64_t(count) * itemHeight, INT32_MAX)) : 0;
}

SRect ZTListCellGrid::GetCellRect(int32_t index) const noexcept {
    if (m_columns <= 0 || index < 0) return SRect{0, 0, 0, 0};
    const int32_t left = (index % m_columns) * m_cellWidth, top = (index / m_columns) * m_cellHeight;
    return SRect{left, top, left + m_cellWidth, top + m_cellHeight};
}

int32_t ZTListCellGrid::CellAt(int32_t x, int32_t y) const noexcept {
    if (x < 0 || y < 0 || m_cellWidth <= 0 || m_cellHeight <= 0 || m_columns <= 0) return -1;
    const int32_t c = x / m_cellWidth;
    if (c >= m_columns) return -1;
    const int64_t i = int64_t(c) + int64_t(m_columns) * (y / m_cellHeight);
    return i < m_count ? int32_t(i) : -1;
}

std::pair<int32_t, int32_t> ZTListCellGrid::RowSpan(const SRect& rect) const noexcept {
    if (m_columns <= 0 || m_cellHeight <= 0 || m_count <= 0 || rect.IsEmpty()) return {0, -1};
    const int32_t firstRow = std::max(0, rect.top / m_cellHeight);
    // The bottom edge is exclusive: with cells 100 high, a bottom of 200 ends in row 1, not row 2.
    const int32_t lastRow = std::max(0, (rect.bottom - 1) / m_cellHeight);
    if (rect.bottom <= 0) return {0, -1};
    const int64_t first = int64_t(firstRow) * m_columns;
    const int64_t last = std::min<int64_t>(int64_t(lastRow + 1) * m_columns, m_count) - 1;
    if (first > last) return {0, -1};
    return {int32_t(first), int32_t(last)};
}

void ZTListCellGrid::GetVisibleRanges(std::vector<std::pair<int32_t, int32_t>>& out, const SRect& rect) const {
    out.clear();
    const auto [first, last] = RowSpan(rect);
    // An empty span is {0, -1} and skips the loop; otherwise RowSpan has made sure that m_columns
    // is above 0, so the step advances.
    for (int32_t rowStart = first; rowStart <= last; rowStart += m_columns) {
        int32_t start = -1, n = 0;
        for (int32_t i = rowStart; i <= last && i < rowStart + m_columns; ++i) {
            if (!CellMeets(i, rect)) continue;
            if (start < 0) start = i;
            ++n;
        }
        if (start >= 0) out.emplace_back(start, n);
    }
}

bool ZTListCellGrid::CellMeets(int32_t index, const SRect& rect) const noexcept {
    return RectsMeet(GetCellRect(index), rect);
}

} // namespace Zantor
