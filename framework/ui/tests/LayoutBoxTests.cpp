// The grid box: bounds, track edges and placement against a Python model over random cells, the rows the
// design calls out, nesting, removal, layout records written out by hand, and a wrapping label.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <sstream>
#include <string>

#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTImportResourceStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/foundation/tests/ResourceFixture.h"
#include "framework/ui/controls/ZTLayoutBox.h"
#include "framework/ui/controls/ZTStandardViewClasses.h"
#include "framework/ui/controls/ZTStaticText.h"
#include "framework/ui/tests/ControlsTestKit.h"
#include "framework/ui/view/ZTVault.h"
#include "framework/ui/view/ZTViewFactory.h"
#include "framework/ui/window/ZTWindowFactory.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;
using namespace controltest;

namespace layoutboxtest {

// A view that asks for a size of its own once given one.
class SizedView : public ZTView {
public:
    // The view must already be owned by a shared pointer when CompleteCreation takes it, and it
    // gets its frame only after that. No wanted size is set yet, so a box measures it by its
    // frame.
    static std::shared_ptr<SizedView> Make(const SRect& frame) {
        auto v = std::shared_ptr<SizedView>(new SizedView);
        ZTView::CompleteCreation(v);
        v->SetFrame(frame);
        return v;
    }
    // Only notes the size and marks the old one as out of date; the new one is handed over when
    // UpdatePreferredSize is next called. Inside a box this leads to a new placement.
    void Want(int32_t w, int32_t h) {
        m_wanted = SSize{w, h};
        m_has = true;
        InvalidatePreferredSize();
    }
    // Sets nothing until Want has been called, which leaves the view without a fitting size.
    void UpdatePreferredSize() override {
        if (m_has) SetPreferredSize(m_wanted);
    }

private:
    SSize m_wanted{0, 0};
    bool m_has = false;
};

// The edge of every line of the axis, first to end, as the model lists them.
std::string Edges(const ZTLayoutTrackEdges& edges) {
    // The box stores only the lines it uses, while the model lists every line. Asking At for each
    // line from first to last fills the gaps, so both read alike. The lines must not be empty, and
    // the walk costs the whole width of the grid, so this suits small grids only.
    std::string s;
    for (int64_t line = edges.lines.front(); line <= edges.lines.back(); ++line)
        s += (s.empty() ? "" : ",") + std::to_string(edges.At(line));
    return s;
}

// The box's state in the model's words: bounds | column edges | row edges | fitting | frames.
std::string Describe(ZTLayoutBox& box, const std::vector<std::shared_ptr<ZTView>>& views) {
    // The edges are computed afresh here, but the frames are those the last placement left, so the
    // text checks both the computation and its use.
    ZTLayoutTrackEdges columns, rows;
    box.ComputeTrackEdges(columns, rows);
    const SRect b = box.GetGridBounds();
    std::ostringstream s;
    s << b.left << " " << b.right << " " << b.top << " " << b.bottom << " | " << Edges(columns) << " | " << Edges(rows)
      << " | ";
    SSize fit;
    if (box.GetPreferredSize(fit))
        s << fit.width << "x" << fit.height;
    else
        s << "none";
    s << " |";
    for (const auto& v : views) s << " " << viewtest::Rect(v->GetFrame());
    return s.str();
}

// Cells: column row columnSpan rowSpan alignment width height fitting; the frames a placement gives.
const char* const kLayoutModel = R"PY(
import sys

def rect(l, t, r, b):
    return "(%d,%d,%d,%d)" % (l, t, r, b)

for line in sys.stdin:
    cells = [list(map(int, p.split())) for p in line.split(";") if p.strip()]
    if cells:
        fc = min(c[0] for c in cells); ec = max([0] + [c[0] + c[2] for c in cells])
        fr = min(c[1] for c in cells); er = max([0] + [c[1] + c[3] for c in cells])
        if fc >= ec: fc = ec = 0
        if fr >= er: fr = er = 0
    else:
        fc = ec = fr = er = 0
    def find(c, r):
        for cell in cells:
            if cell[0] <= c < cell[0] + cell[2] and cell[1] <= r < cell[1] + cell[3]:
                return cell
        return None
    def edges(horizontal):
        first, end = (fc, ec) if horizontal else (fr, er)
        cf, ce = (fr, er) if horizontal else (fc, ec)
        out = [0]; cur = 0
        for t in range(first, end):
            best = 0
            for x in range(cf, ce):
                cell = find(t, x) if horizontal else find(x, t)
                if cell is None: continue
                start, span, size = (cell[0], cell[2], cell[5]) if horizontal else (cell[1], cell[3], cell[6])
                if start + span - 1 != t: continue
                best = max(best, size + out[start - first] - cur)
            cur += best
            out.append(cur)
        return out
    ce_, re_ = edges(True), edges(False)
    def at(e, i):
        return e[min(max(i, 0), len(e) - 1)]
    fit = "%dx%d" % (ce_[-1], re_[-1]) if len(ce_) >= 2 and len(re_) >= 2 and ce_[-1] > 0 and re_[-1] > 0 else "none"
    frames = []
    for c in cells:
        x0 = at(ce_, c[0] - fc); y0 = at(re_, c[1] - fr)
        cw = at(ce_, c[0] + c[2] - fc) - x0; chh = at(re_, c[1] + c[3] - fr) - y0
        w, h = c[5], c[6]; dx = dy = 0
        if c[4] == 2: dx, dy = cw - w, chh - h
        elif c[4] == 3: dx, dy = int((cw - w) / 2), int((chh - h) / 2)
        elif c[4] == 4: w, h = cw, chh
        frames.append(rect(x0 + dx, y0 + dy, x0 + dx + w, y0 + dy + h))
    if len(ce_) < 2 or len(re_) < 2:
        frames = ["(0,0,1,1)"] * len(cells)
    print("%d %d %d %d | %s | %s | %s |%s" % (fc, ec, fr, er, ",".join(map(str, ce_)), ",".join(map(str, re_)), fit,
          "".join(" " + f for f in frames)))
)PY";

// One cell as the model reads it. In the model alignment 2 moves the view to the far corner, 3
// centres it, 4 fills the cell, and any other value keeps the near corner at the view's own size.
// With fitting set, the size is asked for through Want instead of being the view's frame.
struct CellSpec {
    int32_t column, row, columnSpan, rowSpan;
    uint32_t alignment;
    int32_t width, height;
    bool fitting;
};

class LayoutBoxTest : public ControlTest {
protected:
    // A box with one child per cell, made in order; an unplaced child keeps its frame of (0, 0, 1, 1).
    std::shared_ptr<ZTLayoutBox> Build(const std::vector<CellSpec>& specs, std::vector<std::shared_ptr<ZTView>>& views) {
        auto box = ZTLayoutBox::Create();
        views.clear();
        for (const CellSpec& c : specs) {
            // A fitting child is stored with another frame, which its fitting size must override.
            auto v = SizedView::Make(c.fitting ? SRect{0, 0, c.width + 7, c.height + 3} : SRect{0, 0, c.width, c.height});
            if (c.fitting) v->Want(c.width, c.height);
            // AddView gives the cell a default alignment, so the wanted one can be set only after
            // the view has its cell.
            box->AddView(v, c.column, c.row, c.columnSpan, c.rowSpan);
            box->SetCellAlignment(v, c.alignment, 4);
            views.push_back(v);
        }
        // Children a placement never reached keep their creation frame in the model.
        ZTLayoutTrackEdges columns, rows;
        box->ComputeTrackEdges(columns, rows);
        // With no track on either axis the box places nothing, and the model prints (0,0,1,1) for
        // each cell. The frames are set to that by hand so that both sides agree.
        if (!columns.HasTracks() || !rows.HasTracks())
            for (auto& v : views) v->SetFrame(SRect{0, 0, 1, 1});
        return box;
    }
    // Writes the seven numbers the model reads, in its order. The fitting flag is left out, so the
    // box must give the same result whichever way a view states its size.
    static std::string Line(const std::vector<CellSpec>& specs) {
        std::string s;
        for (const CellSpec& c : specs)
            s += std::to_string(c.column) + " " + std::to_string(c.row) + " " + std::to_string(c.columnSpan) + " " +
                 std::to_string(c.rowSpan) + " " + std::to_string(c.alignment) + " " + std::to_string(c.width) + " " +
                 std::to_string(c.height) + ";";
        return s;
    }
};

TEST_F(LayoutBoxTest, GridsMatchTheModelOverRandomCellsAndTheDesignRows) {
    std::vector<std::vector<CellSpec>> cases = {
        {},                                                                      // no cells
        {{0, 0, 1, 1, 4, 0, 0, false}, {1, 0, 1, 1, 4, 0, 0, true}},             // all sizes 0
        {{-2, -3, 1, 1, 0, 10, 10, false}, {-1, -1, 1, 1, 0, 5, 5, false}},      // negative positions
        {{0, 0, 1, 1, 3, 40, 10, false}, {0, 1, 1, 1, 3, 70, 10, false}},        // 40 centred in 70: 15
        {{0, 0, 1, 1, 3, 30, 10, false}, {0, 1, 1, 1, 3, 25, 10, false},         // 5 wider than its cell: -2
         {0, 2, 1, 1, 3, 30, 10, false}, {0, 2, 1, 1, 3, 35, 10, false}},
        {{0, 0, 2, 1, 0, 100, 10, false}, {0, 1, 1, 1, 0, 30, 10, false}},       // span: columns 30 and 70
        {{0, 0, 1, 1, 0, 50, 50, false}, {1, 1, 1, 1, 1, 20, 20, false}},        // alignments 0 and 1
        {{0, 0, 1, 1, 4, 20, 20, false}, {1, 0, 1, 1, 2, 10, 5, true}},          // fill and far edge
        {{3, 0, -1, 1, 0, 10, 10, false}, {0, 0, 1, 1, 0, 10, 10, false}},       // a span below 1
        {{0, 0, 2, 2, 0, 10, 10, false}, {1, 1, 1, 1, 4, 40, 40, false}},        // overlap: the first wins
    };
    // A fixed seed gives the same cells on each run with a given library, so a failing case can be
    // repeated from the line printed with it.
    std::mt19937 random(61);
    const auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(random); };
    // Positions run from -3 to 4, so grids start on either side of 0. About one column span in
    // seven is 0 or -1, which covers no column, and alignments go up to 5, one past fill.
    for (int n = 0; n < 150; ++n) {
        std::vector<CellSpec> cells;
        const int32_t count = pick(1, 7);
        for (int32_t i = 0; i < count; ++i)
            cells.push_back(CellSpec{pick(-3, 4), pick(-3, 4), pick(0, 6) == 0 ? pick(-1, 0) : pick(1, 3),
                                     pick(1, 3), uint32_t(pick(0, 5)), pick(0, 90), pick(0, 40), pick(0, 1) == 1});
        cases.push_back(cells);
    }
    // All cases are gathered first and sent to Python in one call, which saves starting it once
    // for each case.
    std::vector<std::string> lines, got;
    for (const auto& specs : cases) {
        std::vector<std::shared_ptr<ZTView>> views;
        auto box = Build(specs, views);
        lines.push_back(Line(specs));
        got.push_back(Describe(*box, views));
    }
    const auto model = testkit::RunPython(kLayoutModel, lines);
    // The answers are matched to the cases by position, so a missing line must stop the test
    // before the two are compared.
    ASSERT_EQ(model.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(got[i], model[i]) << "cells " << lines[i];
    // The rows spelled out.
    EXPECT_EQ(got[0], "0 0 0 0 | 0 | 0 | none |");
    EXPECT_EQ(got[1].substr(got[1].find("| none")), "| none | (0,0,0,0) (0,0,0,0)");
    // The cells end at columns -1 and 0 and at rows -2 and 0, so the column range is -2 to 0 and
    // the row range starts at -3.
    EXPECT_EQ(got[2].substr(0, 8), "-2 0 -3 ") << "the grid starts at the smallest cell, ends no lower than 0";
    // The wider cell makes the column 70, so the view of 40 is moved by (70 - 40) / 2 = 15 and
    // ends at 55.
    EXPECT_NE(got[3].find("(15,0,55,10) (0,10,70,20)"), std::string::npos);
    // Two cells share row 2, and only the first, 30 wide, counts for the column. The 35 wide view
    // behind it is moved by (30 - 35) / 2, cut toward zero to -2, and so ends at 33. Rounding down
    // would give -3.
    EXPECT_NE(got[4].find("(-2,20,33,30)"), std::string::npos);
    // A spanning cell counts in its last column only, with what the columns before it leave over.
    // The cell of 30 sets the first edge to 30, and the cell of 100 adds the other 70 in the
    // second column.
    EXPECT_NE(got[5].find("| 0,30,100 |"), std::string::npos);
    EXPECT_NE(got[6].find("(50,50,70,70)"), std::string::npos) << "alignment 1 keeps the near corner";
}

TEST_F(LayoutBoxTest, CrowdedOverlappingAndEmptyCellsMatchTheModel) {
    std::vector<std::vector<CellSpec>> cases = {
        // Zero-sized and inverted cells on both axes beside real ones.
        {{0, 0, 0, 0, 0, 10, 10, false}, {0, 0, 1, 1, 0, 20, 20, false}, {2, 2, -2, -2, 0, 30, 30, false}},
        {{1, 1, 1, 0, 0, 50, 50, false}, {0, 0, 2, 2, 0, 10, 10, false}, {1, 0, 0, 3, 0, 70, 70, false}},
        // Cells stacked on one place: only the first is found there.
        {{0, 0, 1, 1, 0, 10, 10, false}, {0, 0, 1, 1, 0, 90, 90, false}, {0, 0, 1, 1, 0, 40, 40, false}},
        // A later cell wholly under an earlier one, and one that shows at a single position past it.
        {{0, 0, 3, 3, 0, 5, 5, false}, {1, 1, 1, 1, 0, 80, 80, false}, {1, 1, 1, 3, 0, 60, 60, false}},
        // A staircase: each cell ends one track later and is covered by those before it but at one position.
        {{0, 0, 1, 4, 0, 10, 10, false}, {0, 0, 2, 3, 0, 20, 20, false}, {0, 0, 3, 2, 0, 30, 30, false},
         {0, 0, 4, 1, 0, 40, 40, false}},
        // Cells that end on the grid's first line or start on its end.
        {{-2, -2, 2, 2, 0, 15, 15, false}, {0, 0, 0, 2, 0, 25, 25, false}, {2, 2, 1, 0, 0, 35, 35, false}},
    };
    std::mt19937 random(97);
    const auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(random); };
    // One span in five is 0 or less on either axis, so empty and inverted cells turn up among the
    // real ones.
    const auto span = [&] { return pick(0, 4) == 0 ? pick(-2, 0) : pick(1, 4); };
    for (int n = 0; n < 200; ++n) {
        std::vector<CellSpec> cells;
        const int32_t count = pick(2, 24);
        // The smaller the reach, the thicker the crowd: a reach of 1 leaves nine starting
        // positions for up to 24 cells, which forces overlaps.
        const int32_t reach = pick(1, 5);
        for (int32_t i = 0; i < count; ++i)
            cells.push_back(CellSpec{pick(-reach, reach), pick(-reach, reach), span(), span(), uint32_t(pick(0, 5)),
                                     pick(0, 90), pick(0, 40), pick(0, 1) == 1});
        cases.push_back(cells);
    }
    std::vector<std::string> lines, got;
    for (const auto& specs : cases) {
        std::vector<std::shared_ptr<ZTView>> views;
        auto box = Build(specs, views);
        lines.push_back(Line(specs));
        got.push_back(Describe(*box, views));
    }
    const auto model = testkit::RunPython(kLayoutModel, lines);
    ASSERT_EQ(model.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(got[i], model[i]) << "cells " << lines[i];
}

TEST_F(LayoutBoxTest, AnEmptyBoxHasNoFittingSizeAndPlacesNothing) {
    auto box = ZTLayoutBox::Create();
    SSize size;
    EXPECT_FALSE(box->GetPreferredSize(size));
    ZTLayoutTrackEdges c, r;
    box->ComputeTrackEdges(c, r);
    // Without cells an axis still has one edge, at 0, and no track.
    EXPECT_EQ(Edges(c), "0");
    EXPECT_EQ(Edges(r), "0");
    // A null view is ignored: it makes no cell and does not fail.
    box->AddView(nullptr, 0, 0, 1, 1);
    EXPECT_TRUE(box->GetCells().empty());
}

TEST_F(LayoutBoxTest, ASecondCellForAViewReplacesTheFirstAndGoesLast) {
    auto box = ZTLayoutBox::Create();
    auto a = SizedView::Make(SRect{0, 0, 10, 10}), b = SizedView::Make(SRect{0, 0, 20, 20});
    box->AddView(a, 0, 0, 1, 1);
    box->AddView(b, 1, 0, 1, 1);
    // Adding a view that already has a cell moves it: the old cell goes, the new one is put at the
    // end, and the view stays a single child of the box.
    box->AddView(a, 2, 1, 1, 1);
    ASSERT_EQ(box->GetCells().size(), 2u);
    EXPECT_EQ(box->GetCells()[1].view, a);
    EXPECT_EQ(box->GetCells()[1].column, 2);
    EXPECT_EQ(a->GetParent(), box);
    EXPECT_EQ(box->GetSubviewCount(), 2u);
    // The child refers back to its box through a weak reference in its own vault, so the two do
    // not keep each other alive.
    std::weak_ptr<ZTView> owner;
    ASSERT_TRUE(a->GetVault().GetViewReferenceValue(kPropertyLayoutBoxOwner, owner));
    EXPECT_EQ(owner.lock(), box);
    // Options that do not change anything, and a view without a cell, are left alone.
    box->SetCellOptions(b, 3, 3);
    box->SetCellAlignment(SizedView::Make(SRect{0, 0, 1, 1}), 2, 2);
    // Cell 0 is b now, because a moved to the end. Its alignment is the 4 that AddView gave it,
    // untouched by the call for a view that has no cell here.
    EXPECT_EQ(box->GetCells()[0].alignment, 4u);
}

TEST_F(LayoutBoxTest, RemovingAChildDropsItsCellAndReplacesTheRest) {
    auto box = ZTLayoutBox::Create();
    auto wide = SizedView::Make(SRect{0, 0, 90, 10}), narrow = SizedView::Make(SRect{0, 0, 30, 10});
    box->AddView(wide, 0, 0, 1, 1);
    box->AddView(narrow, 0, 1, 1, 1);
    // The view is 30 wide, but the default alignment fills the cell, so it is stretched to the 90
    // of the column and starts below the first row.
    EXPECT_EQ(narrow->GetFrame(), (SRect{0, 10, 90, 20}));
    // The child is taken out by its own call, not through the box, so the box has to notice the
    // removal and drop the cell by itself.
    wide->RemoveFromParent();
    EXPECT_EQ(box->GetCells().size(), 1u);
    // The grid now starts at row 1, and the column shrinks to the child left.
    EXPECT_EQ(narrow->GetFrame(), (SRect{0, 0, 30, 10}));
    // The size comes from the width of 30 the view was added with, not from the 90 it had been
    // stretched to; otherwise a column could not shrink again.
    SSize size;
    ASSERT_TRUE(box->GetPreferredSize(size));
    EXPECT_EQ(size.width, 30);
    EXPECT_EQ(size.height, 10);
}

TEST_F(LayoutBoxTest, AFittingChangeReplacesEveryEnclosingBox) {
    auto outer = ZTLayoutBox::Create(), middle = ZTLayoutBox::Create(), inner = ZTLayoutBox::Create();
    auto leaf = SizedView::Make(SRect{0, 0, 10, 10});
    // The wanted size of 40 x 20 counts, not the frame of 10 x 10, and it passes upward as the
    // fitting size of each box around it.
    leaf->Want(40, 20);
    auto beside = SizedView::Make(SRect{0, 0, 15, 15});
    auto below = SizedView::Make(SRect{0, 0, 5, 5});
    inner->AddView(leaf, 0, 0, 1, 1);
    middle->AddView(inner, 0, 0, 1, 1);
    middle->AddView(beside, 1, 0, 1, 1);
    outer->AddView(middle, 0, 0, 1, 1);
    outer->AddView(below, 0, 1, 1, 1);
    // Beside starts where the inner box ends, at 40, and is stretched from 15 to the row's height
    // of 20. The middle box is then 40 + 15 = 55 wide, which is the width that below is stretched
    // to.
    EXPECT_EQ(beside->GetFrame(), (SRect{40, 0, 55, 20}));
    EXPECT_EQ(below->GetFrame(), (SRect{0, 20, 55, 25}));
    // Only the leaf is told; each box must pass its new fitting size to the one around it. The
    // middle row becomes 60 + 15 = 75 wide and 30 high, and the outer box 30 + 5 = 35 high.
    leaf->Want(60, 30);
    EXPECT_EQ(inner->GetFrame(), (SRect{0, 0, 60, 30}));
    EXPECT_EQ(beside->GetFrame(), (SRect{60, 0, 75, 30}));
    EXPECT_EQ(middle->GetFrame(), (SRect{0, 0, 75, 30}));
    EXPECT_EQ(below->GetFrame(), (SRect{0, 30, 75, 35}));
    SSize size;
    ASSERT_TRUE(outer->GetPreferredSize(size));
    EXPECT_EQ(size.width, 75);
    EXPECT_EQ(size.height, 35);
}

// A child whose size answers its own placement: each frame it is given changes its fitting size once.
class ReactiveView : public SizedView {
public:
    // Both a counter and a switch: at 5 the view stops answering, so a test sets it to choose how
    // many answers are left.
    int32_t changes = 0;
    void NotifyFrameChanged() override {
        SizedView::NotifyFrameChanged();
        // Without this bound each new frame would ask for yet another size, and the placements
        // would have no end.
        if (changes < 5) {
            ++changes;
            Want(20 + changes, 10);
        }
    }
};

TEST_F(LayoutBoxTest, ASizeChangeDuringPlacementRunsOneMoreRoundNotARecursion) {
    auto box = ZTLayoutBox::Create();
    auto v = std::shared_ptr<ReactiveView>(new ReactiveView);
    ZTView::CompleteCreation(v);
    v->SetFrame(SRect{0, 0, 20, 10});
    // At 5 the view is silent, so adding it to the box starts no answers. The 3 set afterwards
    // leaves exactly two, for widths 24 and 25.
    v->changes = 5;
    box->AddView(v, 0, 0, 1, 1);
    v->changes = 3;
    v->Want(30, 10);
    // The placement at 30 made it ask for 24 (change 4), which one more round placed; the 25 it then asked
    // for (change 5) waits for the next change instead of recursing.
    EXPECT_EQ(v->changes, 5);
    EXPECT_EQ(v->GetFrame(), (SRect{0, 0, 24, 10}));
}

TEST_F(LayoutBoxTest, AWrappingLabelSettles) {
    auto box = ZTLayoutBox::Create();
    // The box is put into the test's root before the label is added, so the label is measured and
    // wrapped as part of a live view tree.
    root->AddSubview(box);
    auto label = ZTStaticText::Create();
    label->SetFrame(SRect{0, 0, 60, 20});
    SetStaticTextWrap(label, 1);
    label->SetText(ZTString("one two three four five six"));
    auto note = SizedView::Make(SRect{0, 0, 30, 12});
    box->AddView(label, 0, 0, 1, 1);
    box->AddView(note, 0, 1, 1, 1);
    const SRect first = label->GetFrame();
    label->SetText(ZTString("one two three four five six seven"));
    // Setting the same text a second time must leave a stable layout, where the frame is as wide
    // as the label's fitting size and the note starts at its lower edge.
    label->SetText(ZTString("one two three four five six seven"));
    SSize fit;
    // The cached size means something only once one has been computed, so this is checked before
    // it is read.
    ASSERT_TRUE(label->HasPreferredSize());
    label->GetCachedPreferredSize(fit);
    EXPECT_EQ(label->GetFrame().right - label->GetFrame().left, fit.width);
    EXPECT_EQ(note->GetFrame().top, label->GetFrame().bottom);
    EXPECT_GE(label->GetFrame().right, first.right);
}

// ---- Layout records ----

using fixture::Bytes;

// Builds the part of a record that any view has. Fields are known by their position, so their
// order is the format. The child count is taken from the list itself, so the two agree.
Bytes ViewSection(uint32_t id, const SRect& frame, const std::vector<Bytes>& children) {
    using namespace fixture;
    const Bytes properties = Record("", {Empty(), UInt32(id), Rect(frame.left, frame.top, frame.right, frame.bottom),
                                         UInt32(0x60), UInt32(0), UInt32(0), UInt16(0)});
    return Record("ZTView", {Empty(), Nested(properties), Int32(int32_t(children.size())), Nested(List(children))});
}

// The class name here decides which view is made, while the section inside carries a name of its
// own. The two may differ, which the test of a section of another class relies on.
Bytes Layout(const std::string& className, const Bytes& section) {
    using namespace fixture;
    return Record("", {Empty(), Text(className), Nested(section), Int32(0), Nested(List({}))});
}

// The rectangle holds grid lines, not pixels: the spans are right minus left and bottom minus top,
// so (1, 0, 2, 2) is column 1, row 0, one column and two rows. Options left off the end are simply
// absent from the record.
Bytes CellRecord(uint32_t id, const SRect& grid, std::vector<uint32_t> options) {
    using namespace fixture;
    std::vector<fixture::Field> f{Empty(), UInt32(id), Rect(grid.left, grid.top, grid.right, grid.bottom)};
    for (uint32_t o : options) f.push_back(UInt32(o));
    return Record("", f);
}

class LayoutBoxRecordTest : public LayoutBoxTest {
protected:
    // The factories must exist before the standard classes are registered. TearDown destroys them
    // in the reverse order and then lets the base class finish.
    void SetUp() override {
        LayoutBoxTest::SetUp();
        CreateViewAttachmentFactory();
        CreateViewFactory();
        CreateWindowFactory();
        RegisterStandardViewClasses();
    }
    void TearDown() override {
        DestroyWindowFactory();
        DestroyViewFactory();
        DestroyViewAttachmentFactory();
        LayoutBoxTest::TearDown();
    }
    // Builds the view tree from raw bytes. Some malformed records are refused with a ZTException,
    // which passes through here, so tests that expect a refusal catch it themselves.
    static std::shared_ptr<ZTView> BuildRecord(const Bytes& bytes) {
        auto data = std::make_shared<ZTDataStream>();
        data->Write(bytes.data(), int32_t(bytes.size()));
        ZTImportStream in(data);
        ZTImportResourceStream record(in);
        return CreateViewFromResource(record, nullptr);
    }
};

TEST_F(LayoutBoxRecordTest, ALoadedBoxMakesItsCellsOnceAndSkipsUnknownAndSelfCells) {
    using namespace fixture;
    // Four cells are written but two can be made: 11 and 12 are children, 99 names no view, and 7
    // is the box itself.
    const Bytes cells = List({CellRecord(11, SRect{0, 0, 1, 1}, {}), CellRecord(99, SRect{1, 0, 2, 1}, {}),
                              CellRecord(7, SRect{0, 1, 1, 2}, {}), CellRecord(12, SRect{1, 0, 2, 2}, {1, 2, 3, 4})});
    // The box's own record gives it identifier 7.
    const Bytes boxBase = ViewSection(7, SRect{0, 0, 300, 200}, {Layout("ZTView", ViewSection(11, SRect{0, 0, 40, 12}, {})),
                                                                 Layout("ZTView", ViewSection(12, SRect{0, 0, 25, 30}, {}))});
    const Bytes section = Record("ZTLayoutBox", {Empty(), Nested(boxBase), UInt32(0xFF), Int32(4), Nested(cells)});
    auto view = BuildRecord(Layout("ZTLayoutBox", section));
    auto box = std::dynamic_pointer_cast<ZTLayoutBox>(view);
    ASSERT_TRUE(box);
    // The record holds 0xFF, and 0xFF & 3 is 3.
    EXPECT_EQ(box->GetFlags(), 3u) << "only bits 0 and 1 are kept";
    ASSERT_EQ(box->GetCells().size(), 2u) << "unknown identifiers and the box itself make no cell";
    const ZTLayoutBoxCell& a = box->GetCells()[0];
    const ZTLayoutBoxCell& b = box->GetCells()[1];
    EXPECT_EQ(a.alignment, 0u) << "absent fields read as 0";
    EXPECT_EQ(a.optionA, 0u);
    // The options were written as 1, 2, 3, 4, so these values show the reading order: the
    // alignment is the third field, between the second and the last option.
    EXPECT_EQ(b.optionA, 1u);
    EXPECT_EQ(b.optionB, 2u);
    EXPECT_EQ(b.alignment, 3u);
    EXPECT_EQ(b.optionC, 4u);
    EXPECT_EQ(b.rowSpan, 2);
    EXPECT_EQ(a.view->GetFrame(), (SRect{0, 0, 40, 12}));
    // The first column is 40 wide, so this cell starts there and ends at 65. It spans both rows:
    // the first takes 12 from its neighbour, the second the remaining 18, and the height is 30.
    EXPECT_EQ(b.view->GetFrame(), (SRect{40, 0, 65, 30}));
    SSize size;
    ASSERT_TRUE(box->GetPreferredSize(size));
    EXPECT_EQ(size.width, 65);
    EXPECT_EQ(size.height, 30);
    // Placement must not stay switched off after loading, or later changes to the children would
    // no longer move them.
    EXPECT_FALSE(box->IsSuspended());
}

// A view of a record tree: its identifier, a width no other view has, and its children.
struct RecordNode {
    uint32_t id;
    int32_t width;
    std::vector<RecordNode> children;
};

constexpr uint32_t kRecordBoxId = 7;

// The children's records are built first because they are nested whole inside the parent's.
Bytes NodeRecord(const RecordNode& node) {
    std::vector<Bytes> children;
    for (const RecordNode& c : node.children) children.push_back(NodeRecord(c));
    return Layout("ZTView", ViewSection(node.id, SRect{0, 0, node.width, 1}, children));
}

// Cell i sits alone in column i of row 0. The options 3, 3, 4, 4 must match what ExpectedOutcome
// sets by hand, or the two boxes would differ for reasons unrelated to the search.
Bytes BoxRecord(const std::vector<RecordNode>& children, const std::vector<uint32_t>& cellIds) {
    using namespace fixture;
    std::vector<Bytes> kids, cells;
    for (const RecordNode& c : children) kids.push_back(NodeRecord(c));
    for (size_t i = 0; i < cellIds.size(); ++i)
        cells.push_back(CellRecord(cellIds[i], SRect{int32_t(i), 0, int32_t(i) + 1, 1}, {3, 3, 4, 4}));
    return Layout("ZTLayoutBox", Record("ZTLayoutBox", {Empty(), Nested(ViewSection(kRecordBoxId, SRect{0, 0, 300, 200}, kids)),
                                                        UInt32(0), Int32(int32_t(cells.size())), Nested(List(cells))}));
}

// Makes the same tree as NodeRecord directly from views, with the same identifiers, frames and
// child order, so the search by hand starts from what the record describes.
std::shared_ptr<ZTView> NodeView(const RecordNode& node) {
    auto view = ZTView::Create();
    view->SetIdentifier(node.id);
    view->SetFrame(SRect{0, 0, node.width, 1});
    for (const RecordNode& c : node.children) view->AddSubview(NodeView(c));
    return view;
}

// The views the cells hold, by the width each was made with, and the tree they end in, depth first.
std::string Outcome(const ZTLayoutBox& box) {
    std::ostringstream out;
    // The stored width is used because placement stretches the frames. It is unique to each view,
    // so it tells apart views that share an identifier.
    for (const ZTLayoutBoxCell& c : box.GetCells()) out << c.storedWidth << ' ';
    out << '|';
    // Held in a std::function so that the lambda can call itself by name. The brackets record the
    // nesting, so two trees with the same views at different depths give different texts.
    std::function<void(const ZTView&)> walk = [&](const ZTView& v) {
        ZTViewList children;
        v.GetSubviews(children);
        out << ' ' << v.GetIdentifier() << '(';
        for (const auto& c : children) walk(*c);
        out << ')';
    };
    walk(box);
    return out.str();
}

// What loading the record must give: each cell's view found by the box's FindViewById as the tree stands when
// the cell is read, as if placed by hand.
std::string ExpectedOutcome(const std::vector<RecordNode>& children, const std::vector<uint32_t>& cellIds) {
    auto box = ZTLayoutBox::Create();
    box->SetIdentifier(kRecordBoxId);
    for (const RecordNode& c : children) box->AddSubview(NodeView(c));
    for (size_t i = 0; i < cellIds.size(); ++i) {
        // The search is repeated for each cell and must not be done for all of them up front:
        // AddView moves the view to the end of the box's own children, and that can change which
        // view a later identifier finds.
        const auto view = box->FindViewById(cellIds[i]);
        // An identifier without a view, and the box's own, make no cell, but they still use up
        // column i.
        if (!view || view == box) continue;
        box->AddView(view, int32_t(i), 0, 1, 1);
        box->SetCellOptions(view, 3, 3);
        box->SetCellAlignment(view, 4, 4);
    }
    return Outcome(*box);
}

TEST_F(LayoutBoxRecordTest, ACellNamesTheFirstViewOfItsIdentifierAsTheTreeStandsWhenTheCellIsRead) {
    struct Case {
        const char* name;
        std::vector<RecordNode> children;
        std::vector<uint32_t> cells;
        // The widths the cells must hold, in cell order. For a view named twice, as in 1, 2, 1,
        // the first cell is dropped and the later one goes last: 11, 10.
        std::vector<int32_t> cellWidths;
    };
    const std::vector<Case> cases = {
        {"a child's child comes before the next child", {{1, 10, {{5, 11, {}}}}, {5, 12, {}}}, {5}, {11}},
        {"the box's own identifier makes no cell", {{kRecordBoxId, 10, {}}}, {kRecordBoxId}, {}},
        // Placing 2 makes it the box's last child, so the 9 beside it is now found first.
        {"a placed view goes last in the search", {{1, 10, {{2, 11, {{9, 12, {}}}}}}, {9, 13, {}}}, {2, 9}, {11, 13}},
        {"a placed view's children stay found when nothing else has their identifier",
         {{1, 10, {{2, 11, {{9, 12, {}}}}}}, {3, 13, {}}}, {2, 9}, {11, 12}},
        {"a view named twice keeps one cell, the later", {{1, 10, {}}, {2, 11, {}}}, {1, 2, 1}, {11, 10}},
    };
    for (const Case& c : cases) {
        auto box = std::dynamic_pointer_cast<ZTLayoutBox>(BuildRecord(BoxRecord(c.children, c.cells)));
        ASSERT_TRUE(box) << c.name;
        std::vector<int32_t> widths;
        for (const ZTLayoutBoxCell& cell : box->GetCells()) widths.push_back(cell.storedWidth);
        EXPECT_EQ(widths, c.cellWidths) << c.name;
        // The widths check the rule against values written by hand; this also compares the tree
        // left behind with the one built without a record.
        EXPECT_EQ(Outcome(*box), ExpectedOutcome(c.children, c.cells)) << c.name;
    }

    // Trees of few identifiers, each repeated, and cells naming them in any order, some none or the box.
    std::mt19937 random(29);
    // With only five identifiers most trees repeat some, and the box's own is among them, so a
    // child may carry it too.
    const uint32_t ids[] = {1, 2, 3, 4, kRecordBoxId};
    // Counts on through all rounds, which keeps each width unique to one view.
    int32_t width = 0;
    std::function<RecordNode(int)> node = [&](int depth) {
        RecordNode n{ids[random() % 5], ++width, {}};
        // The top nodes are made at depth 1 and nodes at depth 3 get no children, so a tree has at
        // most three levels.
        const int count = depth < 3 ? int(random() % 4) : 0;
        for (int i = 0; i < count; ++i) n.children.push_back(node(depth + 1));
        return n;
    };
    for (int round = 0; round < 200; ++round) {
        std::vector<RecordNode> children;
        for (int i = int(random() % 5); i > 0; --i) children.push_back(node(1));
        std::vector<uint32_t> cells;
        // No view in these trees has the identifier 5, so at least about one cell in six names
        // nothing and must be skipped.
        for (int i = int(random() % 9); i > 0; --i) cells.push_back(random() % 6 == 0 ? 5u : ids[random() % 5]);
        auto box = std::dynamic_pointer_cast<ZTLayoutBox>(BuildRecord(BoxRecord(children, cells)));
        ASSERT_TRUE(box);
        ASSERT_EQ(Outcome(*box), ExpectedOutcome(children, cells)) << "round " << round;
    }
}

TEST_F(LayoutBoxRecordTest, ASectionOfAnotherClassGivesABoxWithoutCells) {
    auto view = BuildRecord(Layout("ZTLayoutBox", ViewSection(5, SRect{0, 0, 50, 50},
                                                              {Layout("ZTView", ViewSection(6, SRect{0, 0, 9, 9}, {}))})));
    auto box = std::dynamic_pointer_cast<ZTLayoutBox>(view);
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->GetCells().empty());
    // The section still loads as a plain view, so its child arrives; only the cells are absent, as
    // the section has no field for them.
    EXPECT_EQ(box->GetSubviewCount(), 1u);
}

TEST_F(LayoutBoxRecordTest, HostileRecordsAreRefusedOrLaidOutWithinABound) {
    viewtest::ExpectHostileLayoutRecordsBounded([](const Bytes& bytes) {
        // A refusal is either a null view or a ZTException with code 1. An exception of any other
        // type is not caught here and fails the test.
        try {
            return BuildRecord(bytes) != nullptr;
        } catch (const ZTException& e) {
            EXPECT_EQ(e.GetCode(), 1) << e.what();
            return false;
        }
    });
}

TEST_F(LayoutBoxRecordTest, TheFarthestCellsARecordMayNameAreLaidOutByTheLinesTheyUse) {
    using namespace fixture;
    const Bytes cells = List({CellRecord(11, SRect{-1024, -1024, -1023, -1023}, {0, 0, 0, 0}),
                              CellRecord(12, SRect{1023, 0, 1024, 1024}, {0, 0, 0, 0})});
    const Bytes boxBase = ViewSection(7, SRect{0, 0, 300, 200}, {Layout("ZTView", ViewSection(11, SRect{0, 0, 40, 12}, {})),
                                                                 Layout("ZTView", ViewSection(12, SRect{0, 0, 25, 30}, {}))});
    auto box = std::dynamic_pointer_cast<ZTLayoutBox>(
        BuildRecord(Layout("ZTLayoutBox", Record("ZTLayoutBox", {Empty(), Nested(boxBase), UInt32(0), Int32(2), Nested(cells)}))));
    ASSERT_TRUE(box);
    // The first cell gives its column 40 and its row 12. The second starts there and adds its own
    // 25 x 30, which ends it at 65, 42; the many empty tracks between them add nothing.
    EXPECT_EQ(box->GetCells()[1].view->GetFrame(), (SRect{40, 12, 65, 42}));
    ZTLayoutTrackEdges columns, rows;
    box->ComputeTrackEdges(columns, rows);
    // Only lines where a cell starts or ends are kept: four for the columns, not one for each of
    // the 2049 lines from -1024 to 1024.
    EXPECT_EQ(columns.lines, (std::vector<int64_t>{-1024, -1023, 1023, 1024}));
}

TEST_F(LayoutBoxRecordTest, EachGridFieldAtTheBoundLoadsAndOnePastItIsRefused) {
    using namespace fixture;
    // The second cell is always an ordinary one at the origin, so whether the record loads depends
    // on the grid passed in alone.
    const auto load = [&](const SRect& grid) {
        const Bytes cells = List({CellRecord(11, grid, {0, 0, 0, 0}), CellRecord(12, SRect{0, 0, 1, 1}, {0, 0, 0, 0})});
        const Bytes boxBase = ViewSection(7, SRect{0, 0, 300, 200}, {Layout("ZTView", ViewSection(11, SRect{0, 0, 40, 12}, {})),
                                                                     Layout("ZTView", ViewSection(12, SRect{0, 0, 25, 30}, {}))});
        try {
            return BuildRecord(Layout("ZTLayoutBox", Record("ZTLayoutBox", {Empty(), Nested(boxBase), UInt32(0), Int32(2),
                                                                           Nested(cells)}))) != nullptr;
        } catch (const ZTException& e) {
            EXPECT_EQ(e.GetCode(), 1) << e.what();
            return false;
        }
    };
    constexpr int32_t kBound = ZTLayoutBox::kRecordGridLimit;
    // Four fields times six values, with one field changed at a time from a valid 1 x 1 cell, so a
    // refusal can be traced to that field.
    for (int32_t field = 0; field < 4; ++field)
        for (const int32_t v : {kBound, -kBound, kBound + 1, -kBound - 1, INT32_MAX, INT32_MIN}) {
            SRect grid{0, 0, 1, 1};
            int32_t* const fields[] = {&grid.left, &grid.top, &grid.right, &grid.bottom};
            *fields[field] = v;
            SCOPED_TRACE(viewtest::Rect(grid));
            // The bound applies to each value by itself and includes both ends. The order of the
            // edges does not matter: a left edge at the bound with a right edge of 1 still loads
            // as an inverted cell.
            EXPECT_EQ(load(grid), v >= -kBound && v <= kBound);
        }
    // The whole grid, inverted, empty and a single line at the bounds all load.
    for (const SRect& grid : {SRect{-kBound, -kBound, kBound, kBound}, SRect{kBound, kBound, -kBound, -kBound},
                              SRect{kBound, kBound, kBound, kBound}, SRect{-kBound, 0, -kBound, kBound},
                              SRect{kBound - 1, kBound - 1, kBound, kBound}}) {
        SCOPED_TRACE(viewtest::Rect(grid));
        EXPECT_TRUE(load(grid));
    }
}

TEST_F(LayoutBoxTest, CellsAddedFarApartOrWithHugeSpansCostTheirCountNotTheirGrid) {
    auto box = ZTLayoutBox::Create();
    auto a = SizedView::Make(SRect{0, 0, 10, 10}), b = SizedView::Make(SRect{0, 0, 20, 20}),
         c = SizedView::Make(SRect{0, 0, 30, 5});
    box->AddView(a, 0, 0, 1, 1);
    // Over 268 million empty tracks lie between this cell and the first. Visiting each one would
    // make the test run far too long, so the work has to follow the lines in use.
    box->AddView(b, 1 << 28, 1 << 28, 1, 1);
    // Row 1 plus a span of INT32_MAX does not fit in 32 bits, so the end line needs the 64 bits
    // that the track edges use for their lines.
    box->AddView(c, 0, 1, INT32_MAX, INT32_MAX);
    // The tracks between are empty and have no width, so this view starts at 10, right where the
    // first one ends.
    EXPECT_EQ(b->GetFrame(), (SRect{10, 10, 30, 30}));
    EXPECT_EQ(c->GetFrame(), (SRect{0, 10, 30, 30})) << "filling the tracks it spans, up to the far cell's edges";
    SSize size;
    // The third view adds nothing: its 30 is already covered by 10 + 20 across, and its height of
    // 5 is less than the 20 its rows already have.
    ASSERT_TRUE(box->GetPreferredSize(size));
    EXPECT_EQ(size.width, 30);
    EXPECT_EQ(size.height, 30);
}

} // namespace layoutboxtest
