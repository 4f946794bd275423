/*
 * Cells enter the list from a layout record or through AddView. A new cell sets off a fixed chain:
 * UpdateGridBounds finds the outer lines, the edge computation turns cell sizes into pixel edges,
 * UpdatePreferredSize publishes the total, and LayoutCells sets the children's frames. Children's
 * size changes and removals return through HandleChildEvent and run the later steps again.
 * m_suspended silences the chain while cells are gathered, and m_placing keeps it from entering
 * itself. m_cellOf mirrors the positions in m_cells, so the two must change together.
 */
#include "framework/ui/controls/ZTLayoutBox.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <boost/bind/bind.hpp>

#include "framework/app/ZTEventSender.h"
#include "framework/foundation/HeldCoordinates.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTImportResourceStream.h"
#include "framework/ui/controls/ZTControlSupport.h"
#include "framework/ui/view/ZTViewIdIndex.h"
#include "framework/ui/view/ZTViewProperties.h"

namespace Zantor {

ZTIdentifier kPropertyLayoutBoxOwner;

namespace {

// Raises the flag for its lifetime and puts back the value it had.
class FlagScope {
public:
    // The old value is put back rather than 0 so that scopes nest: AddView raises m_suspended
    // while LoadFromResource already holds it at 1, and the inner scope must leave it at 1.
    explicit FlagScope(int32_t& flag) : m_flag(flag), m_old(flag) { m_flag = 1; }
    ~FlagScope() { m_flag = m_old; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    int32_t& m_flag;
    int32_t m_old;
};

using AxisSpan = ZTLayoutAxisSpan;

AxisSpan SpanOf(const ZTLayoutBoxCell& c, bool horizontal) {
    // The sums are made in 64 bits so that a large column plus its span cannot overflow. A cell at
    // column 2, row 0 with spans 3 and 1 gives {2, 5, 0, 1} horizontally and {0, 1, 2, 5}
    // vertically.
    const int64_t columnEnd = int64_t(c.column) + c.columnSpan, rowEnd = int64_t(c.row) + c.rowSpan;
    return horizontal ? AxisSpan{c.column, columnEnd, c.row, rowEnd} : AxisSpan{c.row, rowEnd, c.column, columnEnd};
}

// The first unpainted slot at or after k, halving the paths it walks.
size_t NextUnpainted(std::vector<size_t>& next, size_t k) {
    // A slot that points to itself is unpainted. The walk ends because the last entry is never
    // painted: ComputeAxisEdges paints only below a cell's end slot.
    while (next[k] != k) {
        next[k] = next[next[k]];
        k = next[k];
    }
    return k;
}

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
        // While the flag is up, the bounds, size and placement steps return at once, so the whole
        // record costs one computation, made after this scope.
        FlagScope suspend(m_suspended);
        ZTImportResourceStream list(record, 4);
        const int32_t n = std::min(count, list.GetFieldCount());
        // One walk of the children for all cells, which name them as FindViewById would find them.
        ZTViewIdIndex views(*this);
        // A view named again keeps only its later cell, placed last: the cells are gathered first, so that dropping
        // an earlier one costs nothing.
        struct PendingCell {
            std::shared_ptr<ZTView> view;
            SRect grid;
            uint32_t a, b, alignment, c;
        };
        std::vector<PendingCell> pending;
        std::unordered_map<const ZTView*, size_t> latest;
        for (int32_t i = 1; i <= n; ++i) {
            ZTImportResourceStream cell(list, i);
            std::shared_ptr<ZTView> view = views.Find(cell.ReadUInt32(1));
            // A cell naming the box itself would make the box its own child.
            if (!view || view.get() == this) continue;
            const SRect grid = cell.ReadRect(2);
            // A throw here comes before the first AddView, so no cell of the record has been
            // added. Children that earlier cells brought up from deeper down stay attached.
            for (const int32_t line : {grid.left, grid.top, grid.right, grid.bottom})
                if (line < -kRecordGridLimit || line > kRecordGridLimit)
                    throw ZTException(1, __FILE__, __LINE__, "layout cell outside the grid a record may name");
            // A view from deeper down becomes the box's last child now, as the cells after it search the tree.
            if (view->GetParent().get() != this) {
                AddSubview(view);
                if (view->GetParent().get() == this) views.MovedToEnd(*view);
            }
            // latest maps a view to its place in pending. For cells naming A, B, A, the first
            // entry loses its view and A's place becomes 2; the loop below then adds B and A.
            const auto [named, fresh] = latest.try_emplace(view.get(), pending.size());
            if (!fresh) {
                pending[named->second].view.reset();
                named->second = pending.size();
            }
            pending.push_back(PendingCell{std::move(view), grid, cell.ReadUInt32(3), cell.ReadUInt32(4),
                                          cell.ReadUInt32(5), cell.ReadUInt32(6)});
        }
        for (const PendingCell& p : pending) {
            if (!p.view) continue;
            // Right and bottom are exclusive ends: {1, 0, 3, 1} becomes column 1, row 0 with spans
            // 2 and 1. AddView has to come first, as the two setters do nothing for a view without
            // a cell.
            AddView(p.view, p.grid.left, p.grid.top, HeldCoordinate(int64_t(p.grid.right) - p.grid.left),
                    HeldCoordinate(int64_t(p.grid.bottom) - p.grid.top));
            SetCellOptions(p.view, p.a, p.b);
            SetCellAlignment(p.view, p.alignment, p.c);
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
    const auto it = m_cellOf.find(view.get());
    if (it == m_cellOf.end()) return std::nullopt;
    return it->second;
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

// The map entry goes first, because its key is read from the cell about to be erased. Later cells
// move down one place: with four cells, removing 1 turns 2 and 3 into 1 and 2. The caller updates
// bounds and layout.
void ZTLayoutBox::RemoveCell(size_t index) {
    m_cellOf.erase(m_cells[index].view.get());
    m_cells.erase(m_cells.begin() + std::ptrdiff_t(index));
    for (size_t i = index; i < m_cells.size(); ++i) m_cellOf[m_cells[i].view.get()] = i;
}

// A view that already has a cell loses it and gets a new one at the end of the list, with default
// options and alignment. List order decides which of several overlapping cells is measured, so
// this can change track sizes too.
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
    // The size is taken once, here. Reading the frame later would feed the layout its own result,
    // as a fill cell's frame is the size of its tracks.
    cell.storedWidth = frame.right - frame.left;
    cell.storedHeight = frame.bottom - frame.top;
    SetViewWeakReference(view, kPropertyLayoutBoxOwner, GetSelf());
    cell.connections->Add(view->GetEventSender().ConnectKind(
        boost::bind(&ZTLayoutBox::HandleChildEvent, this, boost::placeholders::_1), PreferredSizeInvalidatedEvent));
    m_cellOf[view.get()] = m_cells.size();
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

// Alignment moves or stretches a view inside its tracks without changing their sizes, so the
// preferred size needs no update.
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
    // The ends start at 0, so one cell at column -3 with span 1 gives the range -3 to 0.
    int64_t endColumn = 0, endRow = 0;
    for (const ZTLayoutBoxCell& c : m_cells) {
        firstColumn = std::min<int64_t>(firstColumn, c.column);
        firstRow = std::min<int64_t>(firstRow, c.row);
        endColumn = std::max(endColumn, int64_t(c.column) + c.columnSpan);
        endRow = std::max(endRow, int64_t(c.row) + c.rowSpan);
    }
    // An axis on which nothing spans a track collapses to 0, 0, as with a lone cell at column 2
    // with span 0. HasTracks is then false and nothing is placed.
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

int32_t ZTLayoutTrackEdges::At(int64_t line) const {
    if (lines.empty()) return 0;
    const auto it = std::upper_bound(lines.begin(), lines.end(), line);
    return it == lines.begin() ? edges.front() : edges[size_t(it - lines.begin()) - 1];
}

void ZTLayoutBox::ComputeAxisEdges(ZTLayoutTrackEdges& out, bool horizontal) const {
    const int64_t first = horizontal ? m_firstColumn : m_firstRow, end = horizontal ? m_endColumn : m_endRow;
    const int64_t crossFirst = horizontal ? m_firstRow : m_firstColumn;
    const int64_t crossEnd = horizontal ? m_endRow : m_endColumn;
    out.lines.assign(1, first);
    if (end > first) out.lines.push_back(end);
    for (const ZTLayoutBoxCell& c : m_cells) {
        const AxisSpan s = SpanOf(c, horizontal);
        for (const int64_t line : {s.start, s.end})
            if (first < line && line < end) out.lines.push_back(line);
    }
    std::sort(out.lines.begin(), out.lines.end());
    out.lines.erase(std::unique(out.lines.begin(), out.lines.end()), out.lines.end());
    out.edges.assign(out.lines.size(), 0);
    if (!out.HasTracks()) return;
    // A cell asks for room only when some grid position of its last track finds it: when, painting the
    // cells that cover the track in list order over the slots between the lines used across, it paints one.
    // The tracks are swept in order, the cells covering the track at hand kept in list order.
    auto& spans = m_edgeWork.spans;
    auto& crossLines = m_edgeWork.crossLines;
    auto& candidates = m_edgeWork.candidates;
    auto& found = m_edgeWork.found;
    auto& byStart = m_edgeWork.byStart;
    auto& byEnd = m_edgeWork.byEnd;
    auto& covering = m_edgeWork.covering;
    auto& next = m_edgeWork.next;
    spans.clear();
    crossLines.assign({crossFirst, crossEnd});
    candidates.clear();
    found.clear();
    byStart.clear();
    covering.clear();
    for (const ZTLayoutBoxCell& c : m_cells) {
        AxisSpan s = SpanOf(c, horizontal);
        s.crossStart = std::clamp(s.crossStart, crossFirst, crossEnd);
        s.crossEnd = std::clamp(s.crossEnd, crossFirst, crossEnd);
        crossLines.push_back(s.crossStart);
        crossLines.push_back(s.crossEnd);
        spans.push_back(s);
    }
    std::sort(crossLines.begin(), crossLines.end());
    crossLines.erase(std::unique(crossLines.begin(), crossLines.end()), crossLines.end());
    // Slot k is the stretch from crossLines[k] to crossLines[k + 1]. The lines asked for below are
    // in the list, so the search hits them exactly.
    const auto slot = [&](int64_t line) {
        return size_t(std::lower_bound(crossLines.begin(), crossLines.end(), line) - crossLines.begin());
    };
    // (last track, cell) of the cells that may ask, and the cells that cover anything, by start and by end.
    for (size_t i = 0; i < spans.size(); ++i) {
        const AxisSpan& s = spans[i];
        if (s.end <= s.start) continue;
        byStart.push_back(i);
        if (m_cells[i].view && s.crossStart < s.crossEnd) candidates.emplace_back(s.end - 1, i);
    }
    // Sorting by track and then by cell index matches the order in which the sweep meets these
    // cells in covering.
    std::sort(candidates.begin(), candidates.end());
    byEnd = byStart;
    std::sort(byStart.begin(), byStart.end(), [&](size_t a, size_t b) { return spans[a].start < spans[b].start; });
    std::sort(byEnd.begin(), byEnd.end(), [&](size_t a, size_t b) { return spans[a].end < spans[b].end; });
    next.resize(crossLines.size());
    // found: (end line, cell) of the cells found, in the order of their end lines.
    size_t entering = 0, leaving = 0;
    for (size_t c = 0; c < candidates.size();) {
        const int64_t track = candidates[c].first;
        size_t last = c;
        while (last < candidates.size() && candidates[last].first == track) ++last;
        for (; entering < byStart.size() && spans[byStart[entering]].start <= track; ++entering)
            covering.insert(std::upper_bound(covering.begin(), covering.end(), byStart[entering]), byStart[entering]);
        // Must follow the entering loop: a cell ending at or before this track also started before
        // it, so it is in covering and the erase needs no check.
        for (; leaving < byEnd.size() && spans[byEnd[leaving]].end <= track; ++leaving)
            covering.erase(std::lower_bound(covering.begin(), covering.end(), byEnd[leaving]));
        for (size_t k = 0; k < next.size(); ++k) next[k] = k;
        // Cells that end later paint as well and so hide those behind them. Take a first cell over
        // rows 0 and 1 and a second in row 1 of the same column: the first paints both slots, the
        // second finds its slot taken, and its width is not asked for.
        for (const size_t i : covering) {
            if (c == last) break;
            const size_t high = slot(spans[i].crossEnd);
            bool painted = false;
            for (size_t k = NextUnpainted(next, slot(spans[i].crossStart)); k < high; k = NextUnpainted(next, k)) {
                next[k] = k + 1;
                painted = true;
            }
            if (i != candidates[c].second) continue;
            if (painted) found.emplace_back(spans[i].end, i);
            ++c;
        }
        c = last;
    }
    // Each track grows to give the cells ending in it what their earlier tracks do not already give.
    int64_t cur = 0;
    size_t f = 0;
    // Take cells 50 wide in column 0, 30 in column 1 and 100 across both: the first track grows by
    // 50, the second by max(30, 100 - 50) = 50, giving edges 0, 50, 100. A cell starts before the
    // line it ends at, so At reads edges already set. best starts at 0, so edges never fall.
    for (size_t j = 1; j < out.lines.size(); ++j) {
        int64_t best = 0;
        for (; f < found.size() && found[f].first == out.lines[j]; ++f) {
            const size_t i = found[f].second;
            const SSize size = CellSize(m_cells[i]);
            best = std::max(best, int64_t(horizontal ? size.width : size.height) + out.At(spans[i].start) - cur);
        }
        cur += best;
        out.edges[j] = HeldCoordinate(cur);
    }
}

void ZTLayoutBox::ComputeTrackEdges(ZTLayoutTrackEdges& columnEdges, ZTLayoutTrackEdges& rowEdges) {
    ComputeAxisEdges(columnEdges, true);
    ComputeAxisEdges(rowEdges, false);
}

void ZTLayoutBox::UpdatePreferredSize() {
    if (m_suspended) return;
    ZTLayoutTrackEdges columns, rows;
    ComputeTrackEdges(columns, rows);
    const int32_t width = columns.Total(), height = rows.Total();
    if (width > 0 && height > 0) SetPreferredSize(SSize{width, height});
}

void ZTLayoutBox::LayoutCells() {
    if (m_suspended || m_placing) return;
    {
        FlagScope placing(m_placing);
        ZTLayoutTrackEdges columns, rows;
        ComputeTrackEdges(columns, rows);
        if (!columns.HasTracks() || !rows.HasTracks()) return;
        // Placing can change the children's sizes and so the cell list: work on a copy.
        const std::vector<ZTLayoutBoxCell> cells = m_cells;
        for (const ZTLayoutBoxCell& cell : cells) {
            if (!cell.view) continue;
            const int64_t x0 = columns.At(cell.column), y0 = rows.At(cell.row);
            const int64_t cellWidth = columns.At(int64_t(cell.column) + cell.columnSpan) - x0;
            const int64_t cellHeight = rows.At(int64_t(cell.row) + cell.rowSpan) - y0;
            const SSize size = CellSize(cell);
            int64_t w = size.width, h = size.height, dx = 0, dy = 0;
            // In a cell 100 wide, a view 60 wide starts at 40 for far, 20 for centre and 0 for
            // near; fill makes it 100 wide. A view hidden behind others was not measured and may
            // exceed its tracks, which makes its offset negative.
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
        // m_rerunning keeps events met in the second placement from raising m_refreshPending, and
        // clearing the flag first keeps the nested LayoutCells from starting a third. Children
        // that change size whenever they are placed therefore cannot loop forever.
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
        // A removed view without a cell takes nothing from the list. The bounds are updated even
        // during placement, because the later Refresh does not do it.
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
