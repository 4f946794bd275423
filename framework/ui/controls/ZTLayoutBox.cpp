#include "framework/ui/controls/ZTLayoutBox.h"

#include <algorithm>
#include <limits>

#include <boost/bind/bind.hpp>

#include "framework/app/ZTEventSender.h"
#include "framework/foundation/HeldCoordinates.h"
#include "framework/foundation/ZTImportResourceStream.h"
#include "framework/ui/controls/ZTControlSupport.h"
#include "framework/ui/view/ZTViewProperties.h"

namespace Zantor {

ZTIdentifier kPropertyLayoutBoxOwner;

namespace {

// Raises the flag for its lifetime and puts back the value it had.
class FlagScope {
public:
    explicit FlagScope(int32_t& flag) : m_flag(flag), m_old(flag) { m_flag = 1; }
    ~FlagScope() { m_flag = m_old; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    int32_t& m_flag;
    int32_t m_old;
};

// The edge of a grid line; lines outside the grid (cells with spans below 1) take the nearest edge.
int32_t EdgeAt(const std::vector<int32_t>& edges, int64_t index) {
    return edges[size_t(std::clamp<int64_t>(index, 0, int64_t(edges.size()) - 1))];
}

// Grids larger than this are searched cell by cell instead of through an occupancy table.
constexpr int64_t kOccupancyLimit = int64_t(1) << 22;

} // namespace

ZTLayoutBox::ZTLayoutBox() = default;

ZTLayoutBox::~ZTLayoutBox() { m_cells.clear(); }

std::shared_ptr<ZTLayoutBox> ZTLayoutBox::Create() { return CreateControl<ZTLayoutBox>(); }

void ZTLayoutBox::GetClassName(ZTString& out) const { out.Assign(GetClassName()); }

void ZTLayoutBox::OnCreated() {
    ZTView::OnCreated();
    GetEventSender().ConnectKind(boost::bind(&ZTLayoutBox::HandleChildEvent, this, boost::placeholders::_1),
                                 ViewRemovedEvent);
}

void ZTLayoutBox::LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) {
    if (!LoadControlBase(*this, record, package, GetClassName())) return;
    m_flags = record.ReadUInt32(2) & 3u;
    const int32_t count = record.ReadInt32(3);
    {
        FlagScope suspend(m_suspended);
        ZTImportResourceStream list(record, 4);
        const int32_t n = std::min(count, list.GetFieldCount());
        for (int32_t i = 1; i <= n; ++i) {
            ZTImportResourceStream cell(list, i);
            const std::shared_ptr<ZTView> view = FindViewById(cell.ReadUInt32(1));
            // A cell naming the box itself would make the box its own child.
            if (!view || view.get() == this) continue;
            const SRect grid = cell.ReadRect(2);
            AddView(view, grid.left, grid.top, HeldCoordinate(int64_t(grid.right) - grid.left),
                    HeldCoordinate(int64_t(grid.bottom) - grid.top));
            SetCellOptions(view, cell.ReadUInt32(3), cell.ReadUInt32(4));
            SetCellAlignment(view, cell.ReadUInt32(5), cell.ReadUInt32(6));
        }
    }
    UpdateGridBounds();
    UpdatePreferredSize();
    LayoutCells();
}

bool ZTLayoutBox::GetPreferredSize(SSize& out) {
    if (!HasPreferredSize()) return false;
    GetCachedPreferredSize(out);
    return true;
}

void ZTLayoutBox::NotifyFrameChanged() {
    ZTView::NotifyFrameChanged();
    LayoutCells();
}

std::optional<size_t> ZTLayoutBox::FindCell(const std::shared_ptr<ZTView>& view) const {
    for (size_t i = 0; i < m_cells.size(); ++i)
        if (m_cells[i].view == view) return i;
    return std::nullopt;
}

std::optional<size_t> ZTLayoutBox::FindCellAt(int32_t column, int32_t row) const {
    for (size_t i = 0; i < m_cells.size(); ++i) {
        const ZTLayoutBoxCell& c = m_cells[i];
        if (c.column <= column && column < int64_t(c.column) + c.columnSpan && c.row <= row &&
            row < int64_t(c.row) + c.rowSpan)
            return i;
    }
    return std::nullopt;
}

void ZTLayoutBox::RemoveCell(size_t index) { m_cells.erase(m_cells.begin() + std::ptrdiff_t(index)); }

void ZTLayoutBox::AddView(const std::shared_ptr<ZTView>& view, int32_t column, int32_t row, int32_t columnSpan,
                          int32_t rowSpan) {
    if (!view || view.get() == this) return;
    if (const auto index = FindCell(view)) RemoveCell(*index);
    if (view->GetParent().get() != this) {
        FlagScope suspend(m_suspended);
        AddSubview(view);
    }
    ZTLayoutBoxCell cell;
    cell.view = view;
    cell.connections = std::make_shared<ZTSignalConnectionList>();
    cell.column = column;
    cell.row = row;
    cell.columnSpan = columnSpan;
    cell.rowSpan = rowSpan;
    const SRect frame = view->GetFrame();
    cell.storedWidth = frame.right - frame.left;
    cell.storedHeight = frame.bottom - frame.top;
    SetViewWeakReference(view, kPropertyLayoutBoxOwner, GetSelf());
    cell.connections->Add(view->GetEventSender().ConnectKind(
        boost::bind(&ZTLayoutBox::HandleChildEvent, this, boost::placeholders::_1), PreferredSizeInvalidatedEvent));
    m_cells.push_back(std::move(cell));
    UpdateGridBounds();
    UpdatePreferredSize();
    LayoutCells();
}

void ZTLayoutBox::SetCellOptions(const std::shared_ptr<ZTView>& view, uint32_t a, uint32_t b) {
    const auto index = FindCell(view);
    if (!index) return;
    ZTLayoutBoxCell& cell = m_cells[*index];
    if (cell.optionA == a && cell.optionB == b) return;
    cell.optionA = a;
    cell.optionB = b;
    LayoutCells();
}

void ZTLayoutBox::SetCellAlignment(const std::shared_ptr<ZTView>& view, uint32_t alignment, uint32_t c) {
    const auto index = FindCell(view);
    if (!index) return;
    ZTLayoutBoxCell& cell = m_cells[*index];
    if (cell.alignment == alignment && cell.optionC == c) return;
    cell.alignment = alignment;
    cell.optionC = c;
    LayoutCells();
}

void ZTLayoutBox::UpdateGridBounds() {
    if (m_suspended) return;
    if (m_cells.empty()) {
        m_firstColumn = m_endColumn = m_firstRow = m_endRow = 0;
        return;
    }
    int64_t firstColumn = std::numeric_limits<int64_t>::max(), firstRow = firstColumn;
    int64_t endColumn = 0, endRow = 0;
    for (const ZTLayoutBoxCell& c : m_cells) {
        firstColumn = std::min<int64_t>(firstColumn, c.column);
        firstRow = std::min<int64_t>(firstRow, c.row);
        endColumn = std::max(endColumn, int64_t(c.column) + c.columnSpan);
        endRow = std::max(endRow, int64_t(c.row) + c.rowSpan);
    }
    if (firstColumn >= endColumn) firstColumn = endColumn = 0;
    if (firstRow >= endRow) firstRow = endRow = 0;
    m_firstColumn = HeldCoordinate(firstColumn);
    m_endColumn = HeldCoordinate(endColumn);
    m_firstRow = HeldCoordinate(firstRow);
    m_endRow = HeldCoordinate(endRow);
}

SSize ZTLayoutBox::CellSize(const ZTLayoutBoxCell& cell) {
    if (cell.view->HasPreferredSize()) {
        SSize size;
        cell.view->GetCachedPreferredSize(size);
        return size;
    }
    return SSize{cell.storedWidth, cell.storedHeight};
}

void ZTLayoutBox::ComputeTrackEdges(std::vector<int32_t>& columnEdges, std::vector<int32_t>& rowEdges) {
    const int64_t columns = int64_t(m_endColumn) - m_firstColumn, rows = int64_t(m_endRow) - m_firstRow;
    // Which cell each grid position finds: the first in list order that covers it.
    std::vector<int32_t> owner;
    const bool table = columns * rows <= kOccupancyLimit;
    if (table) {
        owner.assign(size_t(columns * rows), -1);
        for (size_t i = 0; i < m_cells.size(); ++i) {
            const ZTLayoutBoxCell& c = m_cells[i];
            const int64_t c0 = std::max<int64_t>(c.column, m_firstColumn) - m_firstColumn;
            const int64_t c1 = std::min<int64_t>(int64_t(c.column) + c.columnSpan, m_endColumn) - m_firstColumn;
            const int64_t r0 = std::max<int64_t>(c.row, m_firstRow) - m_firstRow;
            const int64_t r1 = std::min<int64_t>(int64_t(c.row) + c.rowSpan, m_endRow) - m_firstRow;
            for (int64_t r = r0; r < r1; ++r)
                for (int64_t col = c0; col < c1; ++col) {
                    int32_t& slot = owner[size_t(r * columns + col)];
                    if (slot < 0) slot = int32_t(i);
                }
        }
    }
    const auto cellAt = [&](int64_t column, int64_t row) -> const ZTLayoutBoxCell* {
        if (table) {
            const int32_t i = owner[size_t((row - m_firstRow) * columns + (column - m_firstColumn))];
            return i < 0 ? nullptr : &m_cells[size_t(i)];
        }
        const auto i = FindCellAt(int32_t(column), int32_t(row));
        return i ? &m_cells[*i] : nullptr;
    };
    // Each track grows to give the cells ending in it what their earlier tracks do not already give.
    const auto edges = [&](std::vector<int32_t>& out, bool horizontal) {
        out.assign(1, 0);
        int64_t cur = 0;
        const int64_t first = horizontal ? m_firstColumn : m_firstRow, end = horizontal ? m_endColumn : m_endRow;
        const int64_t crossFirst = horizontal ? m_firstRow : m_firstColumn;
        const int64_t crossEnd = horizontal ? m_endRow : m_endColumn;
        for (int64_t t = first; t < end; ++t) {
            int64_t best = 0;
            for (int64_t x = crossFirst; x < crossEnd; ++x) {
                const ZTLayoutBoxCell* cell = horizontal ? cellAt(t, x) : cellAt(x, t);
                if (!cell || !cell->view) continue;
                const int64_t start = horizontal ? cell->column : cell->row;
                const int64_t span = horizontal ? cell->columnSpan : cell->rowSpan;
                if (start + span - 1 != t) continue;
                const SSize size = CellSize(*cell);
                const int64_t need = int64_t(horizontal ? size.width : size.height) + EdgeAt(out, start - first) - cur;
                best = std::max(best, need);
            }
            cur += best;
            out.push_back(HeldCoordinate(cur));
        }
    };
    edges(columnEdges, true);
    edges(rowEdges, false);
}

void ZTLayoutBox::UpdatePreferredSize() {
    if (m_suspended) return;
    std::vector<int32_t> columns, rows;
    ComputeTrackEdges(columns, rows);
    const int32_t width = columns.size() >= 2 ? columns.back() : 0;
    const int32_t height = rows.size() >= 2 ? rows.back() : 0;
    if (width > 0 && height > 0) SetPreferredSize(SSize{width, height});
}

void ZTLayoutBox::LayoutCells() {
    if (m_suspended || m_placing) return;
    {
        FlagScope placing(m_placing);
        std::vector<int32_t> columns, rows;
        ComputeTrackEdges(columns, rows);
        if (columns.size() < 2 || rows.size() < 2) return;
        // Placing can change the children's sizes and so the cell list: work on a copy.
        const std::vector<ZTLayoutBoxCell> cells = m_cells;
        for (const ZTLayoutBoxCell& cell : cells) {
            if (!cell.view) continue;
            const int64_t x0 = EdgeAt(columns, int64_t(cell.column) - m_firstColumn);
            const int64_t y0 = EdgeAt(rows, int64_t(cell.row) - m_firstRow);
            const int64_t cellWidth = EdgeAt(columns, int64_t(cell.column) + cell.columnSpan - m_firstColumn) - x0;
            const int64_t cellHeight = EdgeAt(rows, int64_t(cell.row) + cell.rowSpan - m_firstRow) - y0;
            const SSize size = CellSize(cell);
            int64_t w = size.width, h = size.height, dx = 0, dy = 0;
            switch (cell.alignment) {
            case kAlignFar:
                dx = cellWidth - w;
                dy = cellHeight - h;
                break;
            case kAlignCentre:
                dx = (cellWidth - w) / 2;
                dy = (cellHeight - h) / 2;
                break;
            case kAlignFill:
                w = cellWidth;
                h = cellHeight;
                break;
            default:
                break;
            }
            const int32_t left = HeldCoordinate(x0 + dx), top = HeldCoordinate(y0 + dy);
            cell.view->SetFrame(SRect{left, top, HeldCoordinate(left + w), HeldCoordinate(top + h)});
        }
    }
    // A size change met while placing is answered by one more round, never from inside the placement.
    if (m_refreshPending) {
        FlagScope rerun(m_rerunning);
        m_refreshPending = 0;
        Refresh();
        m_refreshPending = 0;
    }
}

void ZTLayoutBox::Refresh() {
    // An enclosing box measures this one while handling the invalidation; measuring again gives the same.
    InvalidatePreferredSize();
    UpdatePreferredSize();
    LayoutCells();
}

uint32_t ZTLayoutBox::HandleChildEvent(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (kind == ViewRemovedEvent) {
        if (const auto index = FindCell(GetRemovedView(event))) RemoveCell(*index);
        UpdateGridBounds();
    } else if (kind != PreferredSizeInvalidatedEvent) {
        return 0;
    }
    if (m_placing) {
        if (!m_rerunning) m_refreshPending = 1;
        return 0;
    }
    Refresh();
    return 0;
}

} // namespace Zantor
