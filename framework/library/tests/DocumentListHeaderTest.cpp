// The document list's column header through the view toolkit: hit codes with the grip at a column's right
// edge, heading clicks reported with the column's kind, grip drags kept at the minimum width, the sort
// mark, heading alignment, width corrections and the horizontal scroll.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/library/lists/ZTDocumentList.h"
#include "framework/ui/controls/ZTScrollBar.h"
#include "framework/library/tests/DocumentListTestKit.h"

namespace {

using namespace documentlisttest;

// Drives a 30-row document list with synthetic mouse events and compares the results with header
// hit codes, column widths, handler notes and recorded drawing calls. A test calls MakeList first,
// since it sets the list and scroll that the other steps rely on. Default column widths are 280,
// 100, 100, 100, 200 and 120, 900 in total, and the pixel positions below follow from them.
class DocumentListHeaderTest : public DocumentListViewTest {
protected:
    // Replaces a list from an earlier call, then lays the scroll view out in the chosen mode
    // before adding rows and lays the rows out again afterwards. The click handler is connected
    // last and writes "header <kind>" to the notes.
    ZTDocumentList& MakeList(int32_t mode) {
        if (list) list->RemoveFromParent();
        list = ZTDocumentList::Create();
        Place(list, SRect{0, 0, 1000, 400});
        scroll = list->GetScrollView();
        ZTScrollView::SetScrollBarPlacement(scroll, 0);
        list->GetChildList()->SetDisplayMode(mode);
        list->LayoutScrollView(list->GetBounds());
        for (int32_t i = 0; i < 30; ++i) list->AddItem(Data(i));
        list->RelayoutChildList();
        connections.clear();
        connections.emplace_back(list->ConnectSenderHandler(
            [this](ZTEvent& e) -> uint32_t {
                int64_t kind = -1;
                e.GetParameters().GetInt64Value(ZTDocumentList::kDocListParamColumnKind.Get(), kind);
                notes.push_back("header " + std::to_string(kind));
                return 1;
            },
            ZTDocumentList::kDocListHeaderClicked.Get()));
        return *list;
    }
    void TearDown() override {
        // The connection is dropped while the list still exists; its handler captures this
        // fixture.
        connections.clear();
        if (list) list->RemoveFromParent();
        list.reset();
        scroll.reset();
        DocumentListViewTest::TearDown();
    }
    // Gives the current widths in column order, separated by spaces, so one string comparison
    // covers the whole set.
    std::string Widths() {
        std::vector<SChildListColumn> columns;
        list->GetColumns(columns);
        std::string out;
        for (const auto& c : columns) out += (out.empty() ? "" : " ") + std::to_string(c.width);
        return out;
    }
    std::shared_ptr<ZTDocumentList> list;
};

TEST_F(DocumentListHeaderTest, OutsideDetailModeThereIsNoHeader) {
    ZTDocumentList& l = MakeList(Child::kModeThumbnails);
    EXPECT_EQ(l.HitTestHeader(SPoint{10, 10}), 0);
    // In detail mode this point would be on the first heading, code 100, so empty notes show that
    // the mode suppresses the click.
    Mouse(l, LeftButtonDownEvent, 10, 10);
    Mouse(l, LeftButtonUpEvent, 10, 10);
    EXPECT_EQ(Notes(), "");
    const auto calls = Paint(l);
    EXPECT_FALSE(Has(calls, "Text 'Name'")) << "no heading drawn";
    SRect frame = scroll->GetFrame();
    EXPECT_EQ(frame.top, 0) << "the scroll view fills the list";
}

TEST_F(DocumentListHeaderTest, HitCodesPutTheGripAtTheColumnsRightEdge) {
    ZTDocumentList& l = MakeList(Child::kModeDetails);
    EXPECT_EQ(scroll->GetFrame().top, 36) << "the rows start below the strip";
    struct Case {
        // A heading gives 100 plus its position, a grip 200 plus its position. The grip covers the
        // 8 pixels from the column's right edge on: 280 to 287 give 200, and 288 gives 101. The
        // last grip reaches past the columns, from 900 to 907, and y 36 is already below the
        // strip.
        int32_t x, y, code;
    } cases[] = {{0, 0, 100},   {279, 10, 100}, {280, 10, 200}, {287, 35, 200}, {288, 10, 101},
                 {380, 10, 201}, {899, 10, 105}, {900, 10, 205}, {908, 10, 0},   {100, 36, 0}};
    for (const Case& c : cases) EXPECT_EQ(l.HitTestHeader(SPoint{c.x, c.y}), c.code) << c.x << "," << c.y;
}

TEST_F(DocumentListHeaderTest, AHeadingClickReportsItsColumnsKind) {
    ZTDocumentList& l = MakeList(Child::kModeDetails);
    l.GetChildList()->SetColumns({{0, 280, 280, 96}, {1, 100, 100, 64}, {4, 200, 200, 64}, {5, 120, 120, 64}});
    // The first two columns end at 380 and the grip there at 387, so x 400 is in the third column,
    // whose kind is 4. The click is reported on the press, without waiting for a release.
    Mouse(l, LeftButtonDownEvent, 400, 10);
    EXPECT_EQ(Notes(), "header 4") << "position 2 holds kind 4";
    EXPECT_EQ(l.IsPressActive(), 0) << "no press is recorded";
    Mouse(l, LeftButtonDownEvent, 990, 10);
    EXPECT_EQ(Notes(), "") << "outside the columns";
}

TEST_F(DocumentListHeaderTest, AGripDragStopsAtTheMinimumAndTheReleaseEndsIt) {
    ZTDocumentList& l = MakeList(Child::kModeDetails);
    Mouse(l, LeftButtonDownEvent, 281, 10);
    EXPECT_EQ(l.IsPressActive(), 1);
    EXPECT_EQ(l.GetPressCode(), 200);
    // The new width is the pointer's distance from the column's left edge: 350 - 0 = 350. Adding
    // the movement since the press at 281 would give 349.
    Mouse(l, MouseMovedEvent, 350, 10);
    EXPECT_EQ(Widths(), "350 100 100 100 200 120");
    // The widths add up to the row width: 350 + 100 + 100 + 100 + 200 + 120 = 970.
    EXPECT_EQ(l.GetChildList()->GetItemWidth(), 970) << "the rows follow at once";
    Mouse(l, MouseMovedEvent, 20, 10);
    EXPECT_EQ(Widths(), "96 100 100 100 200 120") << "not below the name column's minimum";
    Mouse(l, LeftButtonUpEvent, 20, 10);
    EXPECT_EQ(l.IsPressActive(), 0);
    EXPECT_EQ(l.GetPressCode(), 0);
    Mouse(l, MouseMovedEvent, 200, 10);
    EXPECT_EQ(Widths(), "96 100 100 100 200 120") << "a move after the release changes nothing";
}

TEST_F(DocumentListHeaderTest, TheSortColumnIsMarkedAndHeadingsAlign) {
    ZTDocumentList& l = MakeList(Child::kModeDetails);
    l.SetSortColumn(3, 1);
    auto calls = Paint(l);
    // The heading of kind 3 spans 480 to 580 of the 36-pixel strip; the mark points down at (572, 18).
    EXPECT_TRUE(Has(calls, "F 480 0 580 36 68 166 242 255"));
    // The mark's centre is 8 pixels in from the right edge, 580 - 8 = 572, and at half the strip's
    // height, 18. It extends 4 pixels to each side and 3 up and down.
    EXPECT_TRUE(Has(calls, "Polygon 568,15 572,21 576,15 60 106 194 255"));
    l.SetSortColumn(3, 0);
    calls = Paint(l);
    EXPECT_TRUE(Has(calls, "Polygon 568,21 572,15 576,21")) << "ascending points up";
    l.SetSortColumn(-1, 0);
    calls = Paint(l);
    EXPECT_FALSE(Has(calls, "Polygon"));
    EXPECT_EQ(Count(calls, "F 480 0 580 36 68 166 242"), 0u);
    // Name is centred in its wide column; a heading wider than its cell less 2 x 16 is left-aligned.
    const int32_t widths[6] = {0, 0, 0, 64, 0, 0};
    l.SetColumnWidths(widths);
    l.RelayoutChildList();
    calls = Paint(l);
    EXPECT_TRUE(Has(calls, "Text 'Name' 16 0 264 36 10 0"));
    const int32_t favorite = Measure(ZTString("Favorite")).first;
    // Guards the next check: a font in which the heading fits 32 pixels would not trigger left
    // alignment.
    ASSERT_GT(favorite, 64 - 32);
    EXPECT_TRUE(Has(calls, "Text 'Favorite' 496 0 528 36 9 0"));
    EXPECT_TRUE(Has(calls, "L 279 0 279 35 1")) << "the separator at the column's right edge";
}

TEST_F(DocumentListHeaderTest, ColumnWidthsAreCorrected) {
    ZTDocumentList& l = MakeList(Child::kModeDetails);
    const int32_t first[6] = {500, 10, 70, -5, 64, 1};
    l.SetColumnWidths(first);
    EXPECT_EQ(Widths(), "500 64 70 100 64 64") << "below the minimum gives the minimum; 0 or less the default";
    // Zero restores the default rather than keeping the current width: the second column goes from
    // 64 back to 100.
    const int32_t second[6] = {10, 0, 0, 0, 0, 0};
    l.SetColumnWidths(second);
    EXPECT_EQ(Widths(), "96 100 100 100 200 120");
}

TEST_F(DocumentListHeaderTest, AHorizontalScrollShiftsTheHeadings) {
    ZTDocumentList& l = MakeList(Child::kModeDetails);
    // The columns need 900 pixels, so a list 600 wide leaves room to scroll sideways.
    l.SetFrame(SRect{0, 0, 600, 400});
    l.RelayoutChildList();
    ZTScrollView::SetScrollPosition(scroll, 50, 0);
    SPoint p{0, 0};
    ZTScrollView::GetScrollPosition(scroll, p);
    ASSERT_EQ(p.x, 50);
    const auto calls = Paint(l);
    EXPECT_TRUE(Has(calls, "Text 'Name' -34 0 214 36 10 0")) << "the first column starts at -50";
    // Hit testing adds the scroll offset: 230 + 50 = 280, the first grip pixel, while 229 is still
    // heading.
    EXPECT_EQ(l.HitTestHeader(SPoint{230, 10}), 200);
    EXPECT_EQ(l.HitTestHeader(SPoint{229, 10}), 100);
}

TEST_F(DocumentListHeaderTest, AHorizontalScrollRedrawsTheHeaderOnlyWhenItsPositionChanged) {
    ZTDocumentList& l = MakeList(Child::kModeDetails);
    l.SetFrame(SRect{0, 0, 600, 400});
    l.RelayoutChildList();
    // Clearing the record after the position is set leaves only what the notification itself
    // invalidates. True means that the full strip, 600 by 36, was among it.
    auto scrolled = [&](int32_t x, int32_t y) {
        ZTScrollView::SetScrollPosition(scroll, x, y);
        root->invalidated.clear();
        l.Notify(kNotifyScrollBarValueChanged.Get());
        for (const SRect& r : root->invalidated)
            if (r.top == 0 && r.bottom == 36 && r.left == 0 && r.right == 600) return true;
        return false;
    };
    // The result is ignored; this call only makes 7 the last known position, so that 50 counts as
    // a change.
    scrolled(7, 0);
    EXPECT_TRUE(scrolled(50, 0)) << "the strip is redrawn";
    EXPECT_FALSE(scrolled(50, 0)) << "the same position redraws nothing";
    EXPECT_FALSE(scrolled(50, 200)) << "vertical scrolling never redraws the header";
    l.GetChildList()->SetDisplayMode(Child::kModeThumbnails);
    // The x passed differs from the earlier 50, so an unchanged position is not what this check
    // relies on.
    EXPECT_FALSE(scrolled(0, 0)) << "no header outside detail mode";
}

} // namespace
