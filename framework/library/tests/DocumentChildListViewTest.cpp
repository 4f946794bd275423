// The document child list through the view toolkit: layout and hit testing in the five display modes as
// tables of edge cases, the item operations, the requests and cancels of missing cells, the drawing of rows,
// highlights, veils and badges, and the pointer: selection, bands, badges, menus, picker kinds and drags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/ZTCursorTable.h"
#include "framework/app/ZTFreeFormData.h"
#include "framework/graphics/context/ZTShadeColors.h"
#include "framework/library/lists/ListResources.h"
#include "framework/library/tests/DocumentListTestKit.h"

namespace {

using namespace documentlisttest;
using tagviewtest::Text;

// Takes its helpers from the shared list fixture and adds no state; the class gives these tests a
// suite name of their own.
class DocumentChildListViewTest : public DocumentListViewTest {};

// Each row of the table can be worked out by hand. Three tiles in 500 pixels stand in two columns
// of 250, and two rows of 170 make 340. Five thumbnails keep 160 pixels each, so 500 / 160 gives
// three columns and two rows of 208 make 416. Ten announced documents in seven columns get 500 / 7
// = 71 pixels each and two rows of 85.
TEST_F(DocumentChildListViewTest, LayoutFollowsTheModeTheWidthAndTheCount) {
    struct Case {
        const char* what;
        int32_t width, mode, items, minimum;
        int32_t columns, cellWidth, cellHeight, count, contentWidth, contentHeight;
    } cases[] = {
        {"tiles share the row", 500, Child::kModeTiles, 3, 0, 2, 250, 170, 3, 500, 340},
        {"thumbnails keep the item width", 500, Child::kModeThumbnails, 5, 0, 3, 160, 208, 5, 500, 416},
        {"details: one row each, as wide as the columns", 500, Child::kModeDetails, 3, 0, 1, 900, 67, 3, 900, 201},
        {"details in a wider view", 1000, Child::kModeDetails, 3, 0, 1, 1000, 67, 3, 900, 201},
        {"a narrow view still has one column", 100, Child::kModeLargeGrid, 3, 0, 1, 100, 170, 3, 100, 510},
        {"no more columns than items", 500, Child::kModeSmallGrid, 3, 0, 3, 166, 85, 3, 500, 85},
        {"the announced count", 500, Child::kModeSmallGrid, 4, 10, 7, 71, 85, 10, 500, 170},
        {"an empty grid keeps one row", 500, Child::kModeTiles, 0, 0, 0, 240, 170, 0, 500, 170},
        {"empty details have no height", 500, Child::kModeDetails, 0, 0, 0, 900, 67, 0, 900, 0},
    };
    // Cell sizes and content size are results of UpdateLayout, so items and the minimum count have
    // to be set before it. The minimum count can raise the count above the delivered items: 4
    // items with 10 announced give 10.
    for (const Case& c : cases) {
        Child& list = Make(c.width, 300, 0, c.mode);
        for (int32_t i = 0; i < c.items; ++i) list.AddItem(Data(i));
        list.SetMinimumCount(c.minimum);
        list.UpdateLayout();
        EXPECT_EQ(list.GetColumnCount(), c.columns) << c.what;
        EXPECT_EQ(list.GetCellWidth(), c.cellWidth) << c.what;
        EXPECT_EQ(list.GetCellHeight(), c.cellHeight) << c.what;
        EXPECT_EQ(list.GetCount(), c.count) << c.what;
        SSize size{0, 0};
        ZTScrollView::GetContentSize(scroll, size);
        EXPECT_EQ(size.width, c.contentWidth) << c.what;
        EXPECT_EQ(size.height, c.contentHeight) << c.what;
    }
    // Any other mode lays out nothing.
    Child& list = Make(500, 300, 0, 7);
    list.AddItem(Data(1));
    list.UpdateLayout();
    EXPECT_EQ(list.GetColumnCount(), 0);
    EXPECT_EQ(list.GetCount(), 1);
}

// The band adds 52 pixels to the content, and the text is centred in it with 7 pixels of room on
// each side. With three tiles the rows end at 340, so the band's middle is at 366 and the content
// is 392 high. Without items the band stands at 0, yet the content still includes the empty grid's
// one row: 170 + 52 = 222.
TEST_F(DocumentChildListViewTest, TheMessageBandFollowsTheItemsOrStandsAtTheTop) {
    for (int32_t items : {0, 3}) {
        Child& list = Make(500, 300, 0, Child::kModeTiles);
        for (int32_t i = 0; i < items; ++i) list.AddItem(Data(i));
        list.SetMessage(ZTString("No documents"));
        list.UpdateLayout();
        const auto [w, h] = Measure(ZTString("No documents"), 1);
        const int32_t H = items ? 340 : 170, top = items ? H : 0;
        const int32_t cx = 250, cy = top + 26;
        const SRect expected{cx - w / 2 - 7, cy - h / 2 - 7, cx - w / 2 + w + 7, cy - h / 2 + h + 7};
        EXPECT_EQ(Text(list.GetMessageRect()), Text(expected)) << items << " items";
        SSize size{0, 0};
        ZTScrollView::GetContentSize(scroll, size);
        EXPECT_EQ(size.height, H + 52) << items << " items";
        int32_t index = 0;
        // The left and top edges belong to the message box.
        EXPECT_EQ(list.HitTestPart(SPoint{expected.left, expected.top}, index), int32_t(Child::kPartMessage));
        EXPECT_EQ(list.HitTestPart(SPoint{expected.right, expected.top}, index), items ? 0 : 0);
    }
}

TEST_F(DocumentChildListViewTest, NothingIsHitBeforeTheFirstLayout) {
    Child& list = Make(500, 300, 0, 0);
    list.AddItem(Data(1));
    // The index starts at 7 to show that a miss resets it to -1 and does not leave the caller's
    // value.
    int32_t index = 7;
    EXPECT_EQ(list.HitTestPart(SPoint{10, 10}, index), 0);
    EXPECT_EQ(index, -1);
}

// Each case probes one point. Three thumbnail columns of 160 end at 480, so x = 485 misses, and x
// = 180 falls 20 pixels into the second cell. Detail rows are 67 high: y = 70 is row 1, and y =
// 140 lies past the two rows, which end at 134. A picker takes hits over its whole cell, so the
// point (2, 2) that misses a thumbnail hits there.
TEST_F(DocumentChildListViewTest, HitTestingAsATableOfEdgeCases) {
    struct Case {
        const char* what;
        uint32_t style;
        int32_t mode, listKind, width;
        int32_t x, y;
        int32_t part, index;
    } cases[] = {
        {"thumbnail cell margin", 0, Child::kModeThumbnails, 0, 500, 2, 2, 0, -1},
        {"thumbnail item box", 0, Child::kModeThumbnails, 0, 500, 20, 20, Child::kPartItem, 0},
        {"second thumbnail cell", 0, Child::kModeThumbnails, 0, 500, 180, 20, Child::kPartItem, 1},
        {"right of the last column", 0, Child::kModeThumbnails, 0, 500, 485, 20, 0, -1},
        {"thumbnail menu button", 0, Child::kModeThumbnails, 0, 500, 130, 180, Child::kPartMenuButton, 0},
        {"thumbnail corner icon", 0, Child::kModeThumbnails, 0, 500, 105, 180, Child::kPartCorner, 0},
        {"thumbnail status mark", 0, Child::kModeThumbnails, 0, 500, 17, 178, Child::kPartStatus, 0},
        {"detail row name", 0, Child::kModeDetails, 0, 1000, 100, 30, Child::kPartItem, 0},
        {"detail menu button at the name column's end", 0, Child::kModeDetails, 0, 1000, 260, 30,
         Child::kPartMenuButton, 0},
        {"detail status mark centred in its column", 0, Child::kModeDetails, 0, 1000, 421, 24, Child::kPartStatus, 0},
        {"detail corner icon centred in its column", 0, Child::kModeDetails, 0, 1000, 523, 26, Child::kPartCorner, 0},
        {"second detail row", 0, Child::kModeDetails, 0, 1000, 100, 70, Child::kPartItem, 1},
        {"below the rows", 0, Child::kModeDetails, 0, 1000, 100, 140, 0, -1},
        {"grid box of 80 percent", 0, Child::kModeLargeGrid, 0, 280, 2, 2, 0, -1},
        {"grid box inside", 0, Child::kModeLargeGrid, 0, 280, 70, 80, Child::kPartItem, 0},
        {"a picker's whole cell", 0, Child::kModeTiles, 1, 480, 2, 2, Child::kPartItem, 0},
        {"check boxes", 0x30, Child::kModeSmallGrid, 0, 500, 3, 3, Child::kPartCheckBox, 0},
        {"check boxes need multiple selection", 0x20, Child::kModeSmallGrid, 0, 500, 3, 3, 0, -1},
        {"negative point", 0, Child::kModeSmallGrid, 0, 500, -1, 3, 0, -1},
    };
    for (const Case& c : cases) {
        Child& list = Make(c.width, 400, c.style, c.mode);
        if (c.listKind) list.SetListKind(c.listKind);
        SDocumentListItemData d = Data(1);
        d.applicationDocument = 1;
        d.cloudState = c.mode == Child::kModeDetails ? 2 : 0;
        list.AddItem(d);
        list.AddItem(Data(2));
        list.UpdateLayout();
        // The index starts as a valid one, so the cases that expect -1 also show that a miss
        // overwrites it.
        int32_t index = 0;
        EXPECT_EQ(list.HitTestPart(SPoint{c.x, c.y}, index), c.part) << c.what;
        EXPECT_EQ(index, c.index) << c.what;
    }
}

TEST_F(DocumentChildListViewTest, DetailPartsArePlacedInTheRowWithoutItsDividerLine) {
    // At twice the scale a row is 132 + 2 pixels and the menu picture 32 pixels: centring on 134 would
    // put it at 51.
    UseScreenScale(2);
    // The row passed on is 132 high, without the 2-pixel divider, so the picture's top is (132 -
    // 32) / 2 = 50.
    Child& list = Make(2000, 400, 0, Child::kModeDetails);
    list.AddItem(Data(1));
    list.UpdateLayout();
    ASSERT_EQ(list.GetCellHeight(), 134);
    const SRect row{0, 0, list.GetCellWidth(), 132};
    const SRect menu = list.GetMenuButtonRect(row);
    EXPECT_EQ(Text(menu), "512,50,544,82") << "the name column ends at 560, less 16";
    int32_t index = -1;
    EXPECT_EQ(list.HitTestPart(SPoint{menu.left, menu.top}, index), int32_t(Child::kPartMenuButton));
    // The bottom edge is already outside: y = 82 belongs to the row again.
    EXPECT_EQ(list.HitTestPart(SPoint{menu.left, menu.bottom}, index), int32_t(Child::kPartItem));
    // Without a name column there is no menu button: a click there is the row.
    list.SetColumns({{1, 300, 100, 64}, {4, 200, 200, 64}});
    EXPECT_EQ(Text(list.GetMenuButtonRect(row)), "0,0,0,0");
}

// Badge B fills the first badge row, 124 pixels wide and 20 high. The second row starts 22 pixels
// lower with A, C and D at steps of 42, and x0 + 40 falls into the gap between A and C, where the
// tile itself is hit.
TEST_F(DocumentChildListViewTest, TileBadgeButtonsAreHitBelowTheTextLines) {
    Child& list = Make(480, 400, 0, Child::kModeTiles);
    SDocumentListItemData d = Data(1);
    d.fileKind = ZTString("qvd file");
    d.exportFanzine = d.exportKindle = d.exportEpub = d.exportNetPrint = 1;
    list.AddItem(d);
    list.UpdateLayout();
    const int32_t hA = Measure(ZTString("A"), 1).second;
    // The divisions are kept apart because each one rounds down by itself. The file kind adds a
    // text line, which moves the badges down by hA + hA / 3; tiles without one, in the tests
    // below, have their badges that much higher.
    const int32_t x0 = 96 + 3 + 5, yB = hA + hA / 2 + hA / 3 + hA + hA / 3;
    struct Case {
        int32_t x, y, part;
    } cases[] = {{x0, yB, Child::kPartTileBadgeB},
                 {x0 + 123, yB + 19, Child::kPartTileBadgeB},
                 {x0, yB + 22, Child::kPartTileBadgeA},
                 {x0 + 42, yB + 22, Child::kPartTileBadgeC},
                 {x0 + 84, yB + 22, Child::kPartTileBadgeD},
                 {x0 + 40, yB + 22, Child::kPartItem}};
    for (const Case& c : cases) {
        int32_t index = -1;
        EXPECT_EQ(list.HitTestPart(SPoint{c.x, c.y}, index), c.part) << c.x << "," << c.y;
    }
}

// Items are kept sorted by index whatever the order they arrive in, and indexes may have gaps
// until documents are delivered.
TEST_F(DocumentChildListViewTest, ItemsEnterByIndexLeaveWithNeighboursAndReorder) {
    Child& list = Make(500, 400, Child::kStyleMultiple, Child::kModeSmallGrid);
    list.SetItemAt(Data(2), 2);
    list.SetItemAt(Data(9), 9);
    list.SetItemAt(Data(5), 5);
    std::vector<int32_t> order;
    for (const auto& item : *list.GetItemVector()) order.push_back(item->index);
    EXPECT_EQ(Ints(order), "2 5 9");
    // The selection belongs to the index and not to the document: after the refill the item has id
    // 55 and is still selected.
    list.SelectItem(5, false);
    list.SetItemAt(Data(55, "again"), 5);
    EXPECT_EQ(list.FindItem(5)->id, 55);
    EXPECT_EQ(list.FindItem(5)->selected, 1) << "a refilled index keeps its selection";
    list.AddItem(Data(10));
    EXPECT_EQ(list.FindItemById(10)->index, 10) << "after the last index";

    // The bounds are inclusive and -1 leaves a side open. Of the indexes 2, 5, 9 and 10, the
    // second call returns the last three; the third returns just item 5, the one selected item up
    // to index 5.
    std::shared_ptr<Child::Items> items;
    EXPECT_EQ(list.GetItems(items, -1, -1, false), 4);
    EXPECT_EQ(list.GetItems(items, 5, -1, false), 3) << "5 to the last index";
    EXPECT_EQ(list.GetItems(items, -1, 5, true), 1);

    struct Case {
        const char* what;
        int32_t current, removed, newCurrent;
    } cases[] = {{"the middle one", 1, 101, 0}, {"the last one", 2, 102, -1}, {"the first one", 0, 100, 0}};
    // Of three items, removing the current middle one makes index 0 current, removing the first
    // keeps index 0 for the item that moved up, and removing the last leaves no current item. The
    // remaining items are renumbered without a gap.
    for (const Case& c : cases) {
        list.ClearItems();
        Fill(3);
        list.SelectItem(c.current, true);
        list.RemoveItems({c.removed});
        EXPECT_EQ(list.GetCurrentIndex(), c.newCurrent) << c.what;
        std::vector<int32_t> indexes;
        for (const auto& item : *list.GetItemVector()) indexes.push_back(item->index);
        EXPECT_EQ(Ints(indexes), "0 1") << c.what;
    }
    list.ClearItems();
    for (int32_t id : {3, 5, 7}) list.AddItem(Data(id));
    list.FindItemById(5)->selected = 1;
    std::vector<int32_t> missing;
    // Ids the list does not hold come back in missing, in the order they were given. Indexes are
    // handed out anew from 0, and the selected flag moves with its item.
    list.ReorderItems(missing, {7, 99, 3, 98});
    std::vector<int32_t> ids, indexes;
    for (const auto& item : *list.GetItemVector()) {
        ids.push_back(item->id);
        indexes.push_back(item->index);
    }
    EXPECT_EQ(Ints(ids), "7 3 5") << "the unnamed item after the named ones";
    EXPECT_EQ(Ints(indexes), "0 1 2");
    EXPECT_EQ(Ints(missing), "99 98");
    EXPECT_EQ(list.FindItemById(5)->selected, 1);
    EXPECT_EQ(list.GetCurrentIndex(), -1);
}

// The view shows two rows of 67 pixels, and 670 puts row 10 at its top, so rows 0 and 1 are both
// out of view. That makes the different treatment of index 0 visible. The notification must do the
// same as the direct call.
TEST_F(DocumentChildListViewTest, ScrollToCurrentSkipsTheFirstItem) {
    Child& list = Make(1000, 134, 0, Child::kModeDetails);
    Fill(20);
    list.UpdateLayout();
    ZTScrollView::SetScrollPosition(scroll, 0, 670);
    list.SelectItem(0, true);
    list.ScrollToCurrent();
    EXPECT_EQ(Scroll().y, 670) << "index 0 does not scroll";
    list.SelectItem(1, true);
    list.Notify(Child::kDocChildListScrollToCurrent.Get());
    EXPECT_EQ(Scroll().y, 67) << "row 1 brought into view";
}

// Requests are sent by drawing, so each step scrolls and then paints. Notes() hands over the log
// and empties it, which is why an empty result means that nothing was sent since the last check.
TEST_F(DocumentChildListViewTest, MissingCellsAreRequestedOnceAndCancelledFirst) {
    // Two 67-pixel rows show at a time; 4 of 10 documents are delivered.
    Child& list = Make(1000, 134, 0, Child::kModeDetails);
    Fill(4);
    list.SetMinimumCount(10);
    list.UpdateLayout();
    Paint(list);
    EXPECT_EQ(Notes(), "") << "rows 0 and 1 hold delivered items";
    ZTScrollView::SetScrollPosition(scroll, 0, 67 * 4);
    Paint(list);
    EXPECT_EQ(Notes(), "request [4 5]");
    Paint(list);
    EXPECT_EQ(Notes(), "") << "a second draw before the answer asks nothing new";
    EXPECT_EQ(Ints(list.GetPendingIndexes()), "4 5");
    // Rows 4 and 5 leave the view unanswered, so their requests are withdrawn when rows 8 and 9
    // are drawn.
    ZTScrollView::SetScrollPosition(scroll, 0, 67 * 8);
    Paint(list);
    EXPECT_EQ(Notes(), "cancel [4 5], request [8 9]") << "the cancel goes first, in the same draw";
    list.SetItemAt(Data(8), 8);
    Paint(list);
    EXPECT_EQ(Ints(list.GetPendingIndexes()), "9") << "the delivered cell is no longer pending";
    // Setting the same count again must keep the open request, or the cell would be asked for
    // twice.
    list.SetMinimumCount(10);
    EXPECT_EQ(Ints(list.GetPendingIndexes()), "9");
    list.SetMinimumCount(11);
    EXPECT_EQ(Ints(list.GetPendingIndexes()), "") << "another count forgets the requests";
}

// Being left out of one update is different from being out of view. Just the latter may release a
// thumbnail or cancel a request; otherwise each partial redraw would throw away what the rest of
// the window still shows.
TEST_F(DocumentChildListViewTest, ACellOutsideTheUpdateButInTheViewIsLeftAlone) {
    Child& list = Make(1000, 134, 0, Child::kModeDetails);
    Fill(1);
    list.SetMinimumCount(3);
    list.UpdateLayout();
    // Three documents are announced and two rows fit. Row 0 is delivered and row 2 is out of view,
    // so row 1 is the one cell to ask for.
    Paint(list);
    EXPECT_EQ(Notes(), "request [1]");
    ASSERT_TRUE(list.FindItem(0)->thumbnail);
    // The update covers row 1 only: row 0 keeps its thumbnail and nothing is cancelled.
    thumbnailRequests.clear();
    Paint(list, SRect{0, 67, 1000, 134});
    EXPECT_EQ(Notes(), "");
    EXPECT_TRUE(thumbnailRequests.empty()) << "row 0 is not drawn";
    EXPECT_TRUE(list.FindItem(0)->thumbnail);
    EXPECT_EQ(Ints(list.GetPendingIndexes()), "1");
    // Wholly out of view the thumbnail goes.
    Fill(20);
    list.UpdateLayout();
    // Row 10 is now at the top, and the two rows in view are the ones left with a thumbnail.
    ZTScrollView::SetScrollPosition(scroll, 0, 67 * 10);
    Paint(list);
    EXPECT_FALSE(list.FindItem(0)->thumbnail);
    EXPECT_EQ(list.GetThumbnailHolderCount(), 2u) << "the two visible rows hold theirs";
}

// A row of 67 pixels is a 66-pixel fill and a divider line: row 0 fills y 0 to 66, the line is
// drawn at 66, and row 1 starts at 67. The even and odd fills differ in the mixing weight, 190
// against 220.
TEST_F(DocumentChildListViewTest, DetailRowsAlternateAndCarryADividerLine) {
    Child& list = Make(1000, 200, 0, Child::kModeDetails);
    Fill(2);
    list.UpdateLayout();
    const auto calls = Paint(list);
    // Theme colours: the list background stays black; mix(black, colour 5 (50 105 195), w).
    ZTRGBColor even, odd;
    MixColors(190, even, ZTRGBColor(), controltest::Entry(5));
    MixColors(220, odd, ZTRGBColor(), controltest::Entry(5));
    EXPECT_TRUE(Has(calls, "F 0 0 1000 66 " + controltest::Color(even) + " 255")) << "row 0, even";
    EXPECT_TRUE(Has(calls, "F 0 67 1000 133 " + controltest::Color(odd) + " 255")) << "row 1, odd";
    EXPECT_TRUE(Has(calls, "L 0 66 1000 66 1 " + controltest::Color(controltest::Entry(9)) + " 255"));
    EXPECT_FALSE(Has(calls, "F 0 0 1000 200")) << "no background with theme colours";
}

// Two tiles in 500 pixels are 250 by 170 each, and the highlight is inset by one pixel: 1 1 249
// 169. The last number is the opacity: a selected tile is opaque in own colours and 96 in theme
// colours, while hovering alone gives 70 in both.
TEST_F(DocumentChildListViewTest, HighlightsInOwnAndThemeColours) {
    struct Case {
        const char* what;
        uint32_t style;
        int32_t listKind;
        bool selected, hovered;
        const char* fill;
    } cases[] = {
        {"own colours, selected", Child::kStyleOwnColours, 0, true, false, "F 1 1 249 169 68 166 242 255"},
        {"theme colours, selected", 0, 0, true, false, "F 1 1 249 169 150 115 185 96"},
        {"hovered only", 0, 0, false, true, "F 1 1 249 169 150 115 185 70"},
        {"own colours, hovered only", Child::kStyleOwnColours, 0, false, true, "F 1 1 249 169 150 115 185 70"},
        {"a picker draws no highlight", 0, 2, true, true, ""},
    };
    for (const Case& c : cases) {
        Child& list = Make(500, 400, c.style, Child::kModeTiles);
        if (c.listKind) list.SetListKind(c.listKind);
        Fill(2);
        list.UpdateLayout();
        // The flag is set directly, so the case does not depend on how clicks select. Hovering
        // does need a real mouse move, here to the middle of the first tile.
        if (c.selected) list.FindItem(0)->selected = 1;
        if (c.hovered) Mouse(list, MouseMovedEvent, 125, 85);
        const auto calls = Paint(list);
        // An empty fill stands for no highlight. The tile's own face has the same rectangle, so
        // exactly one fill of it is expected.
        if (*c.fill)
            EXPECT_TRUE(Has(calls, c.fill)) << c.what;
        else
            EXPECT_EQ(Count(calls, "F 1 1 249 169"), 1u) << c.what << ": only the tile face";
    }
}

// The square is 144 pixels wide, and the second cell starts 160 pixels further right, so its veil
// would run from 168 to 312. The thumbnail is requested and drawn even though the file is missing;
// veil and icon are drawn as well.
TEST_F(DocumentChildListViewTest, AMissingFileShowsItsThumbnailUnderARedVeil) {
    Child& list = Make(500, 400, 0, Child::kModeThumbnails);
    SDocumentListItemData d = Data(1);
    d.fileMissing = 1;
    list.AddItem(d);
    list.AddItem(Data(2));
    list.UpdateLayout();
    const auto calls = Paint(list);
    // The thumbnail square of cell 0: (8, 9) to (152, 153).
    EXPECT_TRUE(Has(calls, "Copy 8 9 0 0 144 144 2 255"));
    EXPECT_TRUE(Has(calls, "F 8 9 152 153 255 0 0 127")) << "the veil";
    EXPECT_TRUE(Has(calls, "Picture 8 9 0 0 32 32")) << "the warning icon at its top left";
    EXPECT_EQ(Count(calls, "F 168 9 312 153 255 0 0 127"), 0u) << "not on the other item";
    EXPECT_EQ(thumbnailRequests.front(), "1:144x144");
}

TEST_F(DocumentChildListViewTest, BadgesPerMode) {
    // Tiles of a kind-2 picker: only badge B, as a flat orange rectangle.
    {
        Child& list = Make(480, 400, 0, Child::kModeTiles);
        // All four export flags are set below, yet a picker of this kind draws badge B alone. The
        // tile has no file kind line, so the badge's top is computed without that line's height.
        list.SetListKind(2);
        SDocumentListItemData d = Data(1);
        d.exportFanzine = d.exportKindle = d.exportEpub = d.exportNetPrint = 1;
        list.AddItem(d);
        list.UpdateLayout();
        const auto calls = Paint(list);
        EXPECT_EQ(Count(calls, "Face"), 0u) << "no raised badge";
        const int32_t hA = Measure(ZTString("A"), 1).second;
        const int32_t y = hA / 3 + hA + hA / 2;
        EXPECT_TRUE(Has(calls, "F 104 " + std::to_string(y) + " 228 " + std::to_string(y + 20) + " 255 153 0 255"));
        EXPECT_EQ(Count(calls, "F 104 " + std::to_string(y + 22)), 0u) << "no second row";
    }
    // Grids: badges C and D show the same picture.
    for (int32_t mode : {Child::kModeLargeGrid, Child::kModeSmallGrid}) {
        Child& list = Make(480, 400, 0, mode);
        SDocumentListItemData d = Data(1);
        d.exportEpub = d.exportNetPrint = 1;
        list.AddItem(d);
        list.UpdateLayout();
        const auto calls = Paint(list);
        // Each "Picture" call loses its left coordinate here, and the comparison below starts at "
        // 0 0 ", which removes the top as well. What remains is size and tint, since the two
        // badges stand in different places.
        std::vector<std::string> pictures;
        for (const auto& c : calls)
            if (c.rfind("Picture", 0) == 0) pictures.push_back(c.substr(c.find(' ', 8)));
        ASSERT_EQ(pictures.size(), 2u) << mode;
        EXPECT_EQ(pictures[0].substr(pictures[0].find(" 0 0 ")), pictures[1].substr(pictures[1].find(" 0 0 ")))
            << mode << ": the same picture size and tint";
    }
    // Details: with A and D shown, A starts at the badge column and D follows 8 pixels after it.
    {
        Child& list = Make(1000, 400, 0, Child::kModeDetails);
        SDocumentListItemData d = Data(1);
        d.exportFanzine = d.exportNetPrint = 1;
        list.AddItem(d);
        list.UpdateLayout();
        Paint(list);
        // The expected place of D depends on the width of A's label, so the label is measured and
        // not written down as a number. A width of 0 would mean that the text was not found.
        const int32_t wA = Measure(GetCachedListText(0x110029), 1).first;
        ASSERT_GT(wA, 0) << "the label comes from the package";
        // Slot 2 of these arrays is badge A and slot 3 is badge D. The two slots that are not
        // shown must come back as empty rectangles and take no room.
        const bool shown[4] = {false, false, true, true};
        SRect rects[4];
        list.GetDetailBadgeRects(SRect{0, 0, 1000, 66}, shown, rects);
        EXPECT_EQ(rects[2].left, 580);
        EXPECT_EQ(rects[3].left, 580 + wA + 8);
        EXPECT_TRUE(rects[0].IsEmpty() && rects[1].IsEmpty());
        int32_t index = -1;
        EXPECT_EQ(list.HitTestPart(SPoint{rects[3].left, rects[3].top}, index), int32_t(Child::kPartDetailBadgeD));
    }
}

TEST_F(DocumentChildListViewTest, ADrawWithoutAColourTableUsesTheBackgroundColourEverywhere) {
    Child& list = Make(500, 400, Child::kStyleOwnColours, Child::kModeTiles);
    Fill(1);
    list.UpdateLayout();
    // The last argument leaves out the colour table, and the empty update rectangle stands for the
    // whole view. A single tile takes the full width of 500, so its face runs from 1 to 499.
    const auto calls = Paint(list, SRect{0, 0, 0, 0}, false);
    EXPECT_TRUE(Has(calls, "F 0 0 500 400 0 0 0 255")) << "theme colour 18 is the event's background";
    EXPECT_TRUE(Has(calls, "F 1 1 499 169 0 0 0 255")) << "so is theme colour 5";
}

// In the Shift case the run of selected items around the current one (1 to 3) and the run around
// the click (8 to 10) are cleared first; then 3 to 8 are selected, so 1, 2, 9 and 10 drop out. The
// current item stays at 3 as the anchor for a further Shift click.
TEST_F(DocumentChildListViewTest, ClicksSelectAsATableOfEdgeCases) {
    struct Case {
        const char* what;
        std::vector<int32_t> selectedBefore;
        int32_t current;
        int32_t click, modifiers;
        const char* selected;
        int32_t newCurrent;
    } cases[] = {
        {"a plain click", {}, -1, 4, 0, "104", 4},
        {"Control on a selected item unselects it; the next selected after it is current", {2, 4, 6}, 4, 4,
         Child::kControlBit, "102 106", 6},
        {"Control adds to the selection", {2}, 2, 5, Child::kControlBit, "102 105", 5},
        {"Shift from 3 to 8 over runs 1-3 and 8-10", {1, 2, 3, 8, 9, 10}, 3, 8, Child::kShiftBit,
         "103 104 105 106 107 108", 3},
        {"Shift on the current item clears both runs and keeps it", {1, 2, 3, 4}, 3, 3, Child::kShiftBit, "103", 3},
        {"Shift without a current item is a plain click", {}, -1, 5, Child::kShiftBit, "105", 5},
    };
    for (const Case& c : cases) {
        Child& list = Make(800, 600, Child::kStyleMultiple, Child::kModeSmallGrid);
        Fill(12);
        list.UpdateLayout();
        // The selection is set up through the flags, and false in the next call keeps it while the
        // current item is set.
        for (int32_t i : c.selectedBefore) list.FindItem(i)->selected = 1;
        if (c.current >= 0) list.SelectItem(c.current, false);
        Click(CellCentre(c.click), c.modifiers);
        EXPECT_EQ(Selected(), c.selected) << c.what;
        EXPECT_EQ(list.GetCurrentIndex(), c.newCurrent) << c.what;
    }
}

// A press on a selected item cannot yet tell a click from the start of a drag, so the selection is
// reduced to that item at the release and not at the press.
TEST_F(DocumentChildListViewTest, PressAndReleaseCollapseButADragKeepsTheSelection) {
    Child& list = Make(800, 600, Child::kStyleMultiple | Child::kStyleDraggable, Child::kModeSmallGrid);
    Fill(6);
    list.UpdateLayout();
    for (int32_t i : {1, 2, 3}) list.FindItem(i)->selected = 1;
    const SPoint p = CellCentre(2);
    Press(p.x, p.y);
    EXPECT_EQ(Selected(), "101 102 103") << "a press on a selected item keeps the selection";
    EXPECT_EQ(Notes(), "current 102");
    Release(p.x, p.y);
    EXPECT_EQ(Selected(), "102");
    EXPECT_EQ(Notes(), "current 102, selection");
    // The same press moved 15 pixels asks to drag the whole selection.
    for (int32_t i : {1, 3}) list.FindItem(i)->selected = 1;
    Press(p.x, p.y);
    notes.clear();
    // The distance counts along either axis: 14 pixels to the right are too few, 15 down are
    // enough.
    Mouse(list, MouseMovedEvent, p.x + 14, p.y);
    EXPECT_EQ(Notes(), "") << "14 pixels start nothing";
    Mouse(list, MouseMovedEvent, p.x, p.y + 15);
    EXPECT_EQ(Notes(), "drag");
    EXPECT_EQ(list.IsPressPending(), 1) << "no entries: no drag, the press stays";
    Mouse(list, MouseMovedEvent, p.x + 20, p.y);
    EXPECT_EQ(Notes(), "drag") << "asked again";
    EXPECT_EQ(Selected(), "101 102 103");
}

// Indexes 5 and 6 are announced but not delivered. The range from 2 to 8 selects the items that
// exist and asks for the two that do not. With no press recorded, the coming release cannot reduce
// the range to a single item.
TEST_F(DocumentChildListViewTest, AShiftRangeOverMissingCellsAsksForThemAndRecordsNoPress) {
    Child& list = Make(800, 600, Child::kStyleMultiple, Child::kModeSmallGrid);
    for (int32_t i : {0, 1, 2, 3, 4, 7, 8, 9}) list.SetItemAt(Data(100 + i), i);
    list.SetMinimumCount(10);
    list.UpdateLayout();
    list.SelectItem(2, true);
    const SPoint eight = CellCentre(8);
    Press(eight.x, eight.y, Child::kShiftBit);
    EXPECT_EQ(Notes(), "range [5 6], current 108, selection");
    EXPECT_EQ(Selected(), "102 103 104 107 108");
    EXPECT_EQ(list.IsPressPending(), 0);
}

// A band sets the selection of the items it meets and takes it away again when it leaves them,
// with no memory of what was selected before. Item 11 is not touched by the band and keeps its
// selection.
TEST_F(DocumentChildListViewTest, ABandSweptOverAnItemAndBackLeavesItUnselected) {
    Child& list = Make(800, 600, Child::kStyleMultiple, Child::kModeSmallGrid);
    Fill(12);
    list.UpdateLayout();
    list.FindItem(0)->selected = 1;
    list.FindItem(11)->selected = 1;
    // The empty margin at the top left of cell 1 (the item box is 80 percent of the cell).
    const SRect c1 = list.GetCellRect(1);
    const SPoint start{c1.left + 1, c1.top + 1};
    int32_t index = 0;
    // The start must be empty space, because a press on an item would not open a band.
    ASSERT_EQ(list.HitTestPart(start, index), 0);
    Press(start.x, start.y);
    EXPECT_EQ(list.IsBandActive(), 1);
    // Twenty pixels left of cell 1 reach into the box of item 0.
    Mouse(list, MouseMovedEvent, c1.left - 20, c1.top + 40);
    EXPECT_EQ(Selected(), "100 111") << "the band meets item 0";
    Mouse(list, MouseMovedEvent, c1.left + 2, c1.top + 40);
    EXPECT_EQ(Selected(), "111") << "swept back: item 0 is unselected though it was selected before";
    Release(c1.left + 2, c1.top + 40);
    EXPECT_EQ(Notes(), "current 111, selection") << "exactly one selected item becomes current";
    EXPECT_EQ(list.GetCurrentIndex(), 11);
}

TEST_F(DocumentChildListViewTest, BadgesMarksMenusAndPickerKinds) {
    // A tile badge: the notification goes at the release, wherever it is.
    {
        Child& list = Make(480, 400, 0, Child::kModeTiles);
        SDocumentListItemData d = Data(7);
        d.exportKindle = 1;
        list.AddItem(d);
        list.UpdateLayout();
        const int32_t hA = Measure(ZTString("A"), 1).second;
        // The point is 6 pixels right of the badge's left edge at 104 and 2 below its top. The
        // item has no file kind, so that line's height is missing from the sum.
        Press(110, hA + hA / 2 + hA / 3 + 2);
        EXPECT_EQ(list.FindItem(0)->badges[Child::kBadgeB].pressed, 1);
        EXPECT_EQ(Notes(), "");
        // The release is far from the tile, and the notification still names document 7: the badge
        // is remembered from the press.
        Release(470, 390);
        EXPECT_EQ(Notes(), "badgeB 7");
        EXPECT_EQ(list.FindItem(0)->badges[Child::kBadgeB].pressed, 0);
        EXPECT_EQ(Selected(), "") << "a badge press selects nothing";
    }
    // Detail marks and the menu button, by a click and by a double click.
    {
        Child& list = Make(1000, 400, Child::kStyleOpenByDoubleClick, Child::kModeDetails);
        SDocumentListItemData d = Data(8);
        d.applicationDocument = 1;
        d.cloudState = 2;
        list.AddItem(d);
        list.UpdateLayout();
        // The menu goes out without leaving a press pending, so no selection follows from this
        // click.
        Click(260, 30);
        EXPECT_EQ(Notes(), "menu 8");
        EXPECT_EQ(list.IsPressPending(), 0);
        Click(421, 24);
        EXPECT_EQ(Notes(), "status 8");
        Click(523, 26);
        EXPECT_EQ(Notes(), "corner 8");
        Mouse(list, LeftButtonDoubleClickEvent, 523, 26);
        EXPECT_EQ(Notes(), "corner 8") << "a double click on a mark is a click on it";
        Mouse(list, LeftButtonDoubleClickEvent, 100, 30);
        EXPECT_EQ(Notes(), "open 8");
        Mouse(list, LeftButtonDoubleClickEvent, 100, 30, Child::kShiftBit);
        EXPECT_EQ(Notes(), "") << "no opening with a modifier";
        Mouse(list, RightButtonDownEvent, 100, 30);
        EXPECT_EQ(Notes(), "menu 8") << "the right button asks for the item menu";
        EXPECT_EQ(Selected(), "") << "without selecting";
    }
    // A status mark of kind 0 sends nothing and records the press.
    {
        // The cloud state stays 0 here, unlike the block above where the same kind of mark sent
        // "status 8". The press is then treated as one on the item.
        Child& list = Make(500, 400, 0, Child::kModeThumbnails);
        SDocumentListItemData d = Data(9);
        d.applicationDocument = 1;
        list.AddItem(d);
        list.UpdateLayout();
        Press(17, 178);
        EXPECT_EQ(Notes(), "");
        EXPECT_EQ(list.IsPressPending(), 1);
        Release(17, 178);
        EXPECT_EQ(Notes(), "current 9, selection") << "the release on the same item makes it the selection";
    }
    // Picker kinds: a click sends the kind's notification and selects nothing; the right button is ignored.
    for (int32_t kind : {1, 2, 3}) {
        Child& list = Make(480, 400, 0, Child::kModeThumbnails);
        list.SetListKind(kind);
        EXPECT_EQ(list.GetDisplayMode(), Child::kModeTiles) << "a picker shows tiles";
        list.AddItem(Data(5));
        list.UpdateLayout();
        Click(10, 10);
        EXPECT_EQ(Notes(), "kind" + std::to_string(kind) + " 5");
        EXPECT_EQ(Selected(), "");
        Mouse(list, RightButtonDownEvent, 10, 10);
        EXPECT_EQ(Notes(), "") << "a picker ignores the right button";
        list.SetListKind(kind == 3 ? 1 : 3);
        list.SetListKind(0);
        EXPECT_EQ(list.GetDisplayMode(), Child::kModeThumbnails) << "the mode saved at the first switch";
    }
}

TEST_F(DocumentChildListViewTest, AnOrdinaryListSetToTheOrdinaryKindKeepsItsMode) {
    Child& list = Make(500, 400, 0, Child::kModeThumbnails);
    Fill(3);
    list.SetListKind(0);
    EXPECT_EQ(list.GetDisplayMode(), Child::kModeThumbnails) << "no mode was saved: nothing to restore";
    list.UpdateLayout();
    EXPECT_EQ(list.GetColumnCount(), 3);
}

TEST_F(DocumentChildListViewTest, HoverSetsTheLinkCursorOnPickersAndDetailBadges) {
    const auto link = GetFrameworkCursor(CursorKey9.Get()), arrow = GetFrameworkCursor(CursorKey1.Get());
    // If the two cursors were missing or equal, the comparisons below would prove nothing.
    ASSERT_TRUE(link && arrow && link != arrow);
    // A picker: its items take the link cursor, empty space the arrow.
    Child& picker = Make(480, 400, 0, Child::kModeTiles);
    picker.SetListKind(1);
    picker.AddItem(Data(1));
    picker.UpdateLayout();
    Mouse(picker, MouseMovedEvent, 100, 80);
    EXPECT_EQ(picker.GetHoverIndex(), 0);
    EXPECT_EQ(picker.GetCursor(), link);
    // The single tile is 170 high, so y = 300 is empty space below it.
    Mouse(picker, MouseMovedEvent, 100, 300);
    EXPECT_EQ(picker.GetHoverIndex(), -1);
    EXPECT_EQ(picker.GetCursor(), arrow);
    // An ordinary list: the arrow on an item, the link cursor on a detail badge.
    Child& list = Make(1000, 400, 0, Child::kModeDetails);
    SDocumentListItemData d = Data(2);
    d.exportFanzine = 1;
    list.AddItem(d);
    list.UpdateLayout();
    Paint(list);
    Mouse(list, MouseMovedEvent, 100, 30);
    EXPECT_EQ(list.GetHoverPart(), int32_t(Child::kPartItem));
    EXPECT_EQ(list.GetCursor(), arrow);
    // Slot 2 is badge A, the one that exportFanzine shows.
    const bool shown[4] = {false, false, true, false};
    SRect rects[4];
    list.GetDetailBadgeRects(SRect{0, 0, 1000, 66}, shown, rects);
    Mouse(list, MouseMovedEvent, rects[2].left + 1, rects[2].top + 1);
    EXPECT_EQ(list.GetHoverPart(), int32_t(Child::kPartDetailBadgeA));
    EXPECT_EQ(list.GetCursor(), link);
    // The point (0, 0) still lies in the first row's rectangle, so it is the kind of event that
    // ends the hover and not the position.
    Mouse(list, MouseExitedEvent, 0, 0);
    EXPECT_EQ(list.GetHoverIndex(), -1) << "leaving ends the hover";
}

} // namespace
