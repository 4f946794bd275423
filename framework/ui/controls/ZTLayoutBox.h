#pragma once
// A view that places its children on a grid. Each placed child owns a cell (first column and row, spans);
// every column is as wide as the widest child ending in it, every row as tall as the tallest, and the
// grid is anchored to the box's upper-left corner, whatever the box's own frame. The grid's total size is the
// box's fitting size, so boxes nest and a child's size change travels outwards.
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/ui/view/ZTSignalConnectionList.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

// The weak reference to its box that a placed child keeps in its property store.
extern ZTIdentifier kPropertyLayoutBoxOwner;

struct ZTLayoutBoxCell {
    std::shared_ptr<ZTView> view;
    std::shared_ptr<ZTSignalConnectionList> connections;
    int32_t column = 0;
    int32_t row = 0;
    int32_t columnSpan = 1;
    int32_t rowSpan = 1;
    uint32_t optionA = 3;
    uint32_t optionB = 3;
    // Both axes: far edge for 2, centre for 3, fill for 4, near edge for any other value.
    uint32_t alignment = 4;
    uint32_t optionC = 4;
    int32_t storedWidth = 0;
    int32_t storedHeight = 0;
};

// The pixel offsets of the grid lines that cells use on one axis, ascending; the first and the end line of the
// grid are among them. A track in which no cell ends is 0 wide, so any other line has the edge of the used
// line before it.
struct ZTLayoutTrackEdges {
    std::vector<int64_t> lines;
    std::vector<int32_t> edges;

    // The edge of a grid line; lines outside the grid take the nearest end's.
    int32_t At(int64_t line) const;
    // Whether the axis has at least one track.
    bool HasTracks() const noexcept { return lines.size() >= 2; }
    int32_t Total() const noexcept { return HasTracks() ? edges.back() : 0; }
};

// One axis of a cell for the edge computation: the lines it starts and ends at, and the same across.
struct ZTLayoutAxisSpan {
    int64_t start, end, crossStart, crossEnd;
};

class ZTLayoutBox : public ZTView {
public:
    static constexpr uint32_t kAlignFar = 2, kAlignCentre = 3, kAlignFill = 4;
    // A layout record's grid rectangles stay within this many positions of the origin; a record past it is
    // damaged and refused.
    static constexpr int32_t kRecordGridLimit = 1024;

    ZTLayoutBox();
    ~ZTLayoutBox() override;

    static std::shared_ptr<ZTLayoutBox> Create();
    static const char* GetClassName() noexcept { return "ZTLayoutBox"; }
    using ZTView::GetClassName;
    void GetClassName(ZTString& out) const override;

    void LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) override;
    bool GetPreferredSize(SSize& out) override;
    void OnCreated() override;
    void NotifyFrameChanged() override;
    void UpdatePreferredSize() override;

    void AddView(const std::shared_ptr<ZTView>& view, int32_t column, int32_t row, int32_t columnSpan,
                 int32_t rowSpan);
    void SetCellOptions(const std::shared_ptr<ZTView>& view, uint32_t a, uint32_t b);
    void SetCellAlignment(const std::shared_ptr<ZTView>& view, uint32_t alignment, uint32_t c);
    std::optional<size_t> FindCell(const std::shared_ptr<ZTView>& view) const;
    std::optional<size_t> FindCellAt(int32_t column, int32_t row) const;

    void UpdateGridBounds();
    void ComputeTrackEdges(ZTLayoutTrackEdges& columnEdges, ZTLayoutTrackEdges& rowEdges);
    void LayoutCells();
    uint32_t HandleChildEvent(ZTEvent& event);

    const std::vector<ZTLayoutBoxCell>& GetCells() const noexcept { return m_cells; }
    // First column, end column, first row, end row (the ends exclusive).
    SRect GetGridBounds() const noexcept { return SRect{m_firstColumn, m_firstRow, m_endColumn, m_endRow}; }
    uint32_t GetFlags() const noexcept { return m_flags; }
    bool IsSuspended() const noexcept { return m_suspended != 0; }

private:
    void RemoveCell(size_t index);
    void Refresh();
    // The size a cell's view asks for: its fitting size if it has one, otherwise the size stored with the cell.
    static SSize CellSize(const ZTLayoutBoxCell& cell);
    void ComputeAxisEdges(ZTLayoutTrackEdges& out, bool horizontal) const;

    std::vector<ZTLayoutBoxCell> m_cells;
    // Each placed child's position in m_cells.
    std::unordered_map<const ZTView*, size_t> m_cellOf;
    int32_t m_firstColumn = 0, m_endColumn = 0, m_firstRow = 0, m_endRow = 0;
    int32_t m_suspended = 0;
    uint32_t m_flags = 0;
    // Placement in progress, and a size change that arrived meanwhile.
    int32_t m_placing = 0;
    int32_t m_refreshPending = 0;
    int32_t m_rerunning = 0;
    // The working lists of the edge computation, kept between runs so that relaying out a box allocates nothing
    // once it has settled.
    struct SEdgeWork {
        std::vector<ZTLayoutAxisSpan> spans;
        std::vector<int64_t> crossLines;
        std::vector<std::pair<int64_t, size_t>> candidates, found;
        std::vector<size_t> byStart, byEnd, covering, next;
    };
    mutable SEdgeWork m_edgeWork;
};

} // namespace Zantor
