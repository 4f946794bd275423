#pragma once
// The cell arithmetic of the scrolled item lists: how many cells a row holds, their size, where cell i
// lies in content space and which cells a rectangle meets. A draw asks only for the rows it shows, so its
// cost follows the viewport and not the number of cells.
#include <cstdint>
#include <utility>
#include <vector>

#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTListCellGrid {
public:
    // Lays out count cells of the item size in a width: at least one and at most count columns, the width
    // shared out evenly unless the cells keep the item width. Answers the content height of the cells. An
    // item width of 0 changes nothing.
    int32_t Layout(int32_t width, int32_t count, int32_t itemWidth, int32_t itemHeight, bool shareWidth = true);
    // One row per cell, each at least the item width wide. Answers the content height.
    int32_t LayoutRows(int32_t width, int32_t count, int32_t itemWidth, int32_t itemHeight);
    void Clear() noexcept { *this = ZTListCellGrid(); }

    int32_t GetColumns() const noexcept { return m_columns; }
    int32_t GetCellWidth() const noexcept { return m_cellWidth; }
    int32_t GetCellHeight() const noexcept { return m_cellHeight; }
    int32_t GetCount() const noexcept { return m_count; }
    // Sets the cell size directly; the next layout computes it again.
    void SetCellSize(int32_t width, int32_t height) noexcept {
        m_cellWidth = width;
        m_cellHeight = height;
    }
    // For a list whose count changes between layouts.
    void SetCount(int32_t count) noexcept { m_count = count; }

    // Empty while there are no columns.
    SRect GetCellRect(int32_t index) const noexcept;
    // The cell under a content point, -1 for none (also before the first layout).
    int32_t CellAt(int32_t x, int32_t y) const noexcept;
    // The first and last index of the cells that meet a content rectangle, row-wise: [first, last] is a
    // superset covering whole rows; first > last when none.
    std::pair<int32_t, int32_t> RowSpan(const SRect& rect) const noexcept;
    // (start, count) of the cells meeting the rectangle, one range per row.
    void GetVisibleRanges(std::vector<std::pair<int32_t, int32_t>>& out, const SRect& rect) const;
    // Whether cell i meets the rectangle (strict overlap).
    bool CellMeets(int32_t index, const SRect& rect) const noexcept;

private:
    int32_t m_columns = 0;
    int32_t m_cellWidth = 0;
    int32_t m_cellHeight = 0;
    int32_t m_count = 0;
};

// Strict overlap: shared edges do not count.
inline bool RectsMeet(const SRect& a, const SRect& b) noexcept {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Left and top inclusive, right and bottom exclusive.
inline bool RectHolds(const SRect& r, int32_t x, int32_t y) noexcept {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

} // namespace Zantor
