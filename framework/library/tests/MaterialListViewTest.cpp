// The material list view through the view toolkit: layout and hit testing as tables of edge cases, the
// items on demand with their requests and cancels, thumbnails asked while drawing and let go off screen,
// the titles drawn, and selection by the mouse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTFreeFormData.h"
#include "framework/library/lists/ZTMaterialList.h"
#include "framework/library/tests/ListViewTestKit.h"
#include "framework/library/tests/TagViewTestKit.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/ui/controls/ZTScrollView.h"
#include "framework/ui/view/ZTBackingPropertyEventParameter.h"

namespace {

using namespace Zantor;
using tagviewtest::Text;
using List = ZTMaterialList;

// A null `name` falls back to "m" plus the id, so Data(7) is titled "m7". The temporary
// std::string behind c_str() lives until the end of the full expression, long enough for ZTString
// to be built from it. A null `second` leaves secondName as the struct creates it.
SMaterialListItemData Data(int32_t id, const char* name = nullptr, const char* second = nullptr,
                           int32_t secondFirst = 0) {
    SMaterialListItemData d;
    d.id = id;
    d.name = ZTString(name ? name : ("m" + std::to_string(id)).c_str());
    if (second) d.secondName = ZTString(second);
    d.secondNameFirst = secondFirst;
    return d;
}

using listviewtest::Ints;

// Compile-time parameters for the shared list fixture: the list type, its parameter keys and the
// tags under which its notifications are recorded. The tests below use members of that fixture,
// such as Make, Fill, Press and Notes, without qualification.
struct MaterialListViewTraits {
    using ListType = ZTMaterialList;
    using ThumbnailRequest = SMaterialListItemRequestThumbnail;
    static constexpr int32_t kRootWidth = 800;
    static constexpr int32_t kRootHeight = 800;
    // The tags are what the expected strings in the tests are made of, as in "current 102,
    // selection", so renaming one breaks those strings. The thumbnail request is left out and has
    // its own accessor below. Drawing visible items can therefore fill thumbnailRequests while
    // Notes() stays empty.
    static std::vector<listviewtest::SNamed> Notifications() {
        return {{&List::kMaterialListCurrentChanged, "current"}, {&List::kMaterialListSelectionChanged, "selection"},
                {&List::kMaterialListOpenItem, "open"},          {&List::kMaterialListMessageClicked, "message"},
                {&List::kMaterialListNoticeClicked, "notice"},   {&List::kMaterialListCloudMarkClicked, "cloud"},
                {&List::kMaterialListHoverMarkClicked, "hover"}, {&List::kMaterialListRequestItems, "request"},
                {&List::kMaterialListCancelItems, "cancel"},     {&List::kMaterialListRequestRange, "range"},
                {&List::kMaterialListBeginDrag, "drag"}};
    }
    static const ZTIdentifier& ItemIdKey() { return List::kMaterialListParamItemId; }
    static const ZTIdentifier& IndexesKey() { return List::kMaterialListParamIndexes; }
    static const ZTIdentifier& DragEntriesKey() { return List::kMaterialListParamDragEntries; }
    static const ZTIdentifier& ThumbnailRequestKey() { return List::kMaterialListParamThumbnailRequest; }
    static const ZTIdentifier& RequestThumbnail() { return List::kMaterialListRequestThumbnail; }
    // The leading :: is needed: a plain Data(id) would find this member first and call itself
    // without end. The global qualification works because names in an unnamed namespace are
    // visible from the scope around it.
    static SMaterialListItemData Data(int32_t id) { return ::Data(id); }
    static std::shared_ptr<List> Cast(const std::shared_ptr<ZTView>& content) { return AsMaterialList(content); }
};

class MaterialListViewTest : public listviewtest::ListViewTest<MaterialListViewTraits> {};

TEST_F(MaterialListViewTest, LayoutFollowsTheWidthTheModeAndTheCount) {
    // The columns share the whole width, and there are no more of them than cells. In the large
    // grid 250 gives two columns of 125, but a single item gets one column of 250. In the small
    // grid 500 / 8 is cut to 62, so 4 units at the right belong to no cell. With no items the
    // columns are 0 and the cell width reads 120.
    struct Case {
        int32_t width;
        uint32_t style;
        int32_t mode, items, minimum;
        int32_t columns, cellWidth, cellHeight, count;
    } cases[] = {
        {250, 0, List::kModeLargeGrid, 5, 0, 2, 125, 126, 5},
        {250, 0, List::kModeLargeGrid, 1, 0, 1, 250, 126, 1},
        {250, List::kStyleDetail, List::kModeLargeGrid, 5, 0, 1, 250, 170, 5},
        {500, List::kStyleDetail, List::kModeCards, 3, 10, 2, 250, 170, 10},
        {500, 0, List::kModeSmallGrid, 20, 0, 8, 62, 72, 20},
        {500, List::kStyleDetail, List::kModeSmallGrid, 2, 0, 2, 250, 85, 2},
        // A width below one item still lays out one column.
        {50, 0, List::kModeLargeGrid, 3, 0, 1, 50, 126, 3},
        {300, 0, List::kModeLargeGrid, 0, 0, 0, 120, 126, 0},
        // Any other mode lays out nothing.
        {300, 0, 7, 3, 0, 0, 0, 0, 3},
    };
    for (const Case& c : cases) {
        List& list = Make(c.width, 300, c.style, c.mode);
        for (int32_t i = 0; i < c.items; ++i) list.AddItem(Data(i));
        // The minimum raises the count above the items present: 3 items with a minimum of 10 count
        // as 10. It has to be set before UpdateLayout, because the getters below are compared with
        // the layout of the final count.
        list.SetMinimumCount(c.minimum);
        list.UpdateLayout();
        const std::string what = "width " + std::to_string(c.width) + " mode " + std::to_string(c.mode) + " items " +
                                 std::to_string(c.items);
        EXPECT_EQ(list.GetColumns(), c.columns) << what;
        EXPECT_EQ(list.GetCellWidth(), c.cellWidth) << what;
        EXPECT_EQ(list.GetCellHeight(), c.cellHeight) << what;
        EXPECT_EQ(list.GetCount(), c.count) << what;
        // Detaches this case's view before the next Make puts another one in its place.
        scroll->RemoveFromParent();
    }
}

TEST_F(MaterialListViewTest, TheMessageLineStartsBelowTheCellsOrAtTheTop) {
    for (int32_t items : {0, 3}) {
        List& list = Make(250, 300, 0, List::kModeLargeGrid);
        for (int32_t i = 0; i < items; ++i) list.AddItem(Data(i));
        list.SetMessage(ZTString("Clear"));
        list.UpdateLayout();
        // Measuring the text here keeps the expected rectangle independent of the font's metrics.
        const auto [w, h] = Measure(ZTString("Clear"), 1);
        // Three items in two columns fill two rows, so the cells end at 252 and the line is
        // centred at 278. Without items H is 0 and the centre is at 26.
        const int32_t H = items ? 2 * 126 : 0;
        const int32_t cx = 125, cy = H + 26;
        // The box is the text grown by 7 units on each side. Writing the far edges as `- w / 2 +
        // w` keeps the full size when it is odd: w = 31 gives left 103 and right 148, which is 45
        // = 31 + 14.
        const SRect expected{cx - w / 2 - 7, cy - h / 2 - 7, cx - w / 2 + w + 7, cy + h - h / 2 + 7};
        EXPECT_EQ(Text(list.GetMessageRect()), Text(expected)) << items << " items";
        SSize size{0, 0};
        ZTScrollView::GetContentSize(scroll, size);
        EXPECT_EQ(size.height, expected.bottom + 12) << "the content ends below the line";
        // No notice was set, so its rectangle stays empty even while the message line is shown.
        EXPECT_EQ(Text(list.GetNoticeRect()), "0,0,0,0");
        scroll->RemoveFromParent();
    }
}

TEST_F(MaterialListViewTest, HitTestingAsATableOfEdgeCases) {
    // Before any layout nothing is hit: the cells have no size yet.
    {
        // AddItem alone lays nothing out. UpdateLayout is left out on purpose here, and the point
        // would otherwise lie inside the first cell. A miss is reported as part 0 with index -1.
        List& list = Make(250, 300, 0, 0);
        list.AddItem(Data(1));
        EXPECT_EQ(list.HitTestPart(SPoint{10, 10}), std::make_pair(0, -1));
        scroll->RemoveFromParent();
    }
    // The normal look has two columns of 125 by 126, so x = 130 is in the second column, 251 is
    // past its end at 250, and y = 136 is below the only row. In the detail look the cell is 250
    // by 170 and just a centred box counts. Ninety percent is 225 by 153, which leaves margins of
    // 12 and 8 after integer division, so (12, 8) is the box's first corner.
    struct Case {
        const char* what;
        uint32_t style;
        int32_t mode, cloudState;
        int32_t x, y;
        int32_t part, index;
    } cases[] = {
        {"normal look, cell corner", 0, List::kModeLargeGrid, 0, 1, 1, List::kPartItem, 0},
        {"normal look, second column", 0, List::kModeLargeGrid, 0, 130, 10, List::kPartItem, 1},
        {"right of the last column", 0, List::kModeLargeGrid, 0, 251, 10, 0, -1},
        {"below the last cell", 0, List::kModeLargeGrid, 0, 130, 126 + 10, 0, -1},
        {"negative point", 0, List::kModeLargeGrid, 0, -1, 10, 0, -1},
        {"detail look, margin of the 80 percent box", List::kStyleDetail, List::kModeLargeGrid, 0, 2, 2, 0, -1},
        {"detail look, inside the box", List::kStyleDetail, List::kModeLargeGrid, 0, 60, 80, List::kPartItem, 0},
        {"detail cards, 90 percent box edge", List::kStyleDetail, List::kModeCards, 0, 12, 8, List::kPartItem, 0},
        {"detail cards, outside the 90 percent box", List::kStyleDetail, List::kModeCards, 0, 5, 5, 0, -1},
        {"check boxes", List::kStyleMultiple | List::kStyleCheckBoxes, List::kModeLargeGrid, 0, 3, 3,
         List::kPartCheckBox, 0},
        {"check boxes need multiple selection", List::kStyleCheckBoxes, List::kModeLargeGrid, 0, 3, 3,
         List::kPartItem, 0},
    };
    for (const Case& c : cases) {
        List& list = Make(250, 400, c.style, c.mode);
        list.AddItem(Data(1));
        list.AddItem(Data(2));
        list.UpdateLayout();
        EXPECT_EQ(list.HitTestPart(SPoint{c.x, c.y}), std::make_pair(c.part, c.index)) << c.what;
        scroll->RemoveFromParent();
    }
}

TEST_F(MaterialListViewTest, TheCloudMarkIsHitOnlyInTheDetailLook) {
    // The same item and the same point are tried in both looks, so the style alone decides the
    // outcome.
    for (uint32_t style : {0u, uint32_t(List::kStyleDetail)}) {
        List& list = Make(250, 400, style, List::kModeLargeGrid);
        SMaterialListItemData d = Data(1);
        d.cloudState = 2;
        list.AddItem(d);
        list.UpdateLayout();
        // The rectangle is not empty in the normal look either. The difference between the looks
        // is therefore made by the hit test and not by the mark's geometry, and a caller cannot
        // tell from this rectangle whether the mark responds.
        const SRect mark = list.GetCloudMarkRect(list.GetCellRect(0));
        ASSERT_TRUE(mark.IsNotEmpty()) << "the package holds the cloud icon";
        const SPoint inside{mark.left + 1, mark.top + 1};
        EXPECT_EQ(list.HitTestPart(inside).first, style ? int32_t(List::kPartCloudMark) : int32_t(List::kPartItem));
        // The mark reports at the press, without waiting for the release, and changes neither the
        // current item nor the selection. In the normal look the same press goes to the item
        // beneath.
        Press(inside.x, inside.y);
        EXPECT_EQ(Notes(), style ? "cloud 1" : "current 1, selection") << "style " << style;
        EXPECT_EQ(list.IsPressed(), style ? 0 : 1) << "a mark click records no press";
        Release(inside.x, inside.y);
        // Drops whatever the release reported, so that the next style starts with an empty record.
        notes.clear();
        scroll->RemoveFromParent();
    }
}

TEST_F(MaterialListViewTest, ItemsEnterByIndexAndLeaveWithTheirNeighboursTakingOver) {
    List& list = Make(250, 400, List::kStyleMultiple, List::kModeLargeGrid);
    list.AddItem(Data(1));
    // Index 7 leaves a gap from 1 to 6. AddItem goes behind the highest index rather than at the
    // number of items, so the next one lands at 8 and not at 2.
    list.SetItemAt(Data(2), 7);
    list.AddItem(Data(3));
    EXPECT_EQ(list.FindItemById(3)->index, 8) << "after indexes 0 and 7";
    list.ClearItems();
    // The indexes are entered as 2, 4, 9, 5, out of order, because the item vector must stay
    // sorted by index however the items arrive.
    list.SetItemAt(Data(2), 2);
    list.SetItemAt(Data(4), 4);
    list.SetItemAt(Data(9), 9);
    list.SetItemAt(Data(5), 5);
    std::vector<int32_t> order;
    for (const auto& item : *list.GetItemVector()) order.push_back(item->index);
    EXPECT_EQ(Ints(order), "2 4 5 9");
    // Refilling an index keeps its selection.
    list.SelectItem(5, 0);
    // The new data has another id, 55 in place of 5, and still comes out selected: the selection
    // belongs to the index, not to the id.
    list.SetItemAt(Data(55, "again"), 5);
    EXPECT_EQ(list.FindItem(5)->id, 55);
    EXPECT_EQ(list.FindItem(5)->selected, 1);

    struct Case {
        const char* what;
        int32_t currentIndex;
        int32_t removedId;
        int32_t newCurrent;
    } cases[] = {{"the middle one", 1, 101, 0}, {"the last one", 2, 102, -1}, {"the first one", 0, 100, 0}};
    for (const Case& c : cases) {
        list.ClearItems();
        Fill(3);
        list.SelectItem(c.currentIndex, 1);
        // RemoveItems takes ids while SelectItem takes indexes. Fill gives index i the id 100 + i,
        // which keeps the two apart in the table.
        list.RemoveItems({c.removedId});
        EXPECT_EQ(list.GetCurrentIndex(), c.newCurrent) << c.what;
        std::vector<int32_t> indexes;
        for (const auto& item : *list.GetItemVector()) indexes.push_back(item->index);
        EXPECT_EQ(Ints(indexes), "0 1") << c.what << ": the items behind move up";
    }
    list.ClearItems();
    list.AddItem(Data(3));
    list.AddItem(Data(5));
    list.AddItem(Data(7));
    std::vector<int32_t> missing;
    // The listed ids come first in the order given, and items not listed follow. So 7 and 3 lead,
    // 5 is kept behind them, and the unknown 99 goes to `missing` without taking a place. Indexes
    // are then numbered anew from 0.
    list.ReorderItems({7, 99, 3}, missing);
    std::vector<int32_t> ids, indexes;
    for (const auto& item : *list.GetItemVector()) {
        ids.push_back(item->id);
        indexes.push_back(item->index);
    }
    EXPECT_EQ(Ints(ids), "7 3 5");
    EXPECT_EQ(Ints(indexes), "0 1 2");
    EXPECT_EQ(Ints(missing), "99");
}

TEST_F(MaterialListViewTest, VisibleCellsAreRequestedOnceAndCancelledWhenTheyScrollAway) {
    // 2 columns of 126-unit rows in a 300-unit view: rows 0 to 2 show.
    List& list = Make(250, 300, 0, List::kModeLargeGrid);
    Fill(10);
    // Ten items are delivered and ninety more cells exist without data. Drawing is what asks for
    // those, so each scroll below needs a DrawCalls before its effect can be seen.
    list.SetMinimumCount(100);
    list.UpdateLayout();
    DrawCalls(list);
    EXPECT_EQ(Notes(), "") << "rows 0 to 2 hold the delivered items 0 to 5";
    // Offset 504 puts row 4 at the top, and the 300-unit view reaches 804, into row 6. That shows
    // cells 8 to 13, of which 8 and 9 are already delivered, leaving 10 to 13 to ask for.
    ZTScrollView::SetScrollPosition(scroll, 0, 126 * 4);
    DrawCalls(list);
    EXPECT_EQ(Notes(), "request [10 11 12 13]") << "rows 4 to 6, from 10 upward";
    DrawCalls(list);
    // Notes() empties the record when read, so each expectation covers just what happened since
    // the previous one. The pending list is what keeps the second draw from asking again.
    EXPECT_EQ(Notes(), "") << "a second draw before delivery asks nothing new";
    EXPECT_EQ(Ints(list.GetPendingIndexes()), "10 11 12 13");
    ZTScrollView::SetScrollPosition(scroll, 0, 126 * 20);
    DrawCalls(list);
    EXPECT_EQ(Notes(), "cancel [10 11 12 13], request [40 41 42 43 44 45]") << "the cancel goes first";
    ZTScrollView::SetScrollPosition(scroll, 0, 126 * 4);
    DrawCalls(list);
    EXPECT_EQ(Notes(), "cancel [40 41 42 43 44 45], request [10 11 12 13]") << "asked again after scrolling back";
    list.SetItemAt(Data(10), 10);
    DrawCalls(list);
    EXPECT_EQ(Ints(list.GetPendingIndexes()), "11 12 13") << "the delivered cell is no longer pending";
    list.SetMinimumCount(100);
    EXPECT_EQ(Ints(list.GetPendingIndexes()), "11 12 13") << "the same count keeps the requests";
    // A changed count drops the pending indexes silently, so a receiver that is still loading them
    // hears nothing. The empty Notes() below also covers the draw after item 10 was delivered,
    // which repeated no request.
    list.SetMinimumCount(90);
    EXPECT_EQ(Ints(list.GetPendingIndexes()), "") << "another count forgets them";
    EXPECT_EQ(Notes(), "") << "without a cancel notification";
}

TEST_F(MaterialListViewTest, ThumbnailsAreAskedAtEveryDrawAndReleasedOffScreen) {
    List& list = Make(250, 300, 0, List::kModeLargeGrid);
    Fill(40);
    list.UpdateLayout();
    DrawCalls(list);
    EXPECT_EQ(thumbnailRequests.size(), 6u) << "the six visible items";
    // A request is recorded as the item's id followed by the wanted width and height.
    EXPECT_EQ(thumbnailRequests[0], "100:96x96");
    EXPECT_EQ(list.GetThumbnailHolderCount(), 6u);
    thumbnailRequests.clear();
    // From here the handler supplies no images. That makes the later count meaningful: after the
    // scroll the newly visible cells hold none, so a count of 0 can come about only if the first
    // six items gave theirs up.
    answerThumbnails = false;
    DrawCalls(list);
    EXPECT_EQ(thumbnailRequests.size(), 6u) << "asked again though the items hold images";
    EXPECT_EQ(list.GetThumbnailHolderCount(), 6u) << "the handler kept the images";
    ZTScrollView::SetScrollPosition(scroll, 0, 126 * 10);
    DrawCalls(list);
    EXPECT_EQ(list.GetThumbnailHolderCount(), 0u) << "the cells scrolled away let theirs go";
    for (int32_t i = 0; i < 6; ++i) EXPECT_FALSE(list.FindItem(i)->thumbnail) << i;
    list.DiscardThumbnails();
    EXPECT_EQ(list.GetThumbnailHolderCount(), 0u);

    // A change of the window's scale lets every image go.
    ZTScrollView::SetScrollPosition(scroll, 0, 0);
    // Images must be supplied again, or there would be nothing for the scale change to release.
    answerThumbnails = true;
    DrawCalls(list);
    ASSERT_EQ(list.GetThumbnailHolderCount(), 6u);
    // The event is sent to the scroll view and not to the list, so the test fails if the list
    // stops hearing what its container receives.
    ZTEvent scaled(BackingPropertyChangedEvent.Get());
    scroll->DispatchEvent(scaled);
    EXPECT_EQ(list.GetThumbnailHolderCount(), 0u) << "the scale event reaches the list through its scroll view";
}

TEST_F(MaterialListViewTest, AThumbnailRequestIsInDevicePixels) {
    List& list = Make(250, 300, 0, List::kModeLargeGrid);
    list.AddItem(Data(1));
    list.UpdateLayout();
    // The scale is set before the draw because the request is made while drawing: 96 * 1.5 = 144.
    // The layout done before it is not repeated.
    root->scale = 1.5;
    DrawCalls(list);
    ASSERT_FALSE(thumbnailRequests.empty());
    EXPECT_EQ(thumbnailRequests[0], "1:144x144");
}

TEST_F(MaterialListViewTest, TitlesJoinTheNameAndTheSecondName) {
    struct Case {
        const char* name;
        const char* second;
        int32_t first;
        const char* drawn;
    } cases[] = {{"Dots", "60 lpi", 0, "Dots ( 60 lpi )"}, {"Dots", "60 lpi", 1, "60 lpi Dots"}, {"Dots", nullptr, 1, "Dots"}};
    for (const Case& c : cases) {
        List& list = Make(250, 300, 0, List::kModeLargeGrid);
        list.AddItem(Data(1, c.name, c.second, c.first));
        list.UpdateLayout();
        bool found = false;
        // The comparison is a prefix test on each recorded call. The closing quote is part of the
        // prefix, so "Dots" does not match a longer title such as "Dots ( 60 lpi )".
        for (const auto& call : DrawCalls(list))
            if (call.rfind("Fitted '" + std::string(c.drawn) + "'", 0) == 0) found = true;
        EXPECT_TRUE(found) << c.drawn;
        scroll->RemoveFromParent();
    }
}

TEST_F(MaterialListViewTest, PlainControlAndShiftClicksSelect) {
    List& list = Make(500, 400, List::kStyleMultiple, List::kModeSmallGrid);
    Fill(10);
    list.UpdateLayout();
    // A press on one of three selected items keeps them; the release reduces the selection to it.
    for (int32_t i : {1, 2, 3}) list.FindItem(i)->selected = 1;
    const SPoint p = CellCentre(2);
    Press(p.x, p.y);
    EXPECT_EQ(Selected(), "101 102 103");
    // The flags above were set directly on the items and notified nothing, so this is the press
    // alone. All three items are still selected if a move follows before the release.
    EXPECT_EQ(Notes(), "current 102");
    Release(p.x, p.y);
    EXPECT_EQ(Selected(), "102");
    EXPECT_EQ(Notes(), "current 102, selection");
    // Control on the only selected item deselects it and leaves no current item.
    Click(p.x, p.y, List::kControlBit);
    EXPECT_EQ(Selected(), "");
    EXPECT_EQ(list.GetCurrentIndex(), -1);
    notes.clear();
    // Current 2 with 2 to 7 selected by an earlier Shift click on 7: Shift on 5 selects 2 to 5 only.
    list.SelectItem(2, 1);
    // The range runs from the current item, and a Shift click leaves that item where it is. The
    // second click therefore starts again from 2 and drops 106 and 107 instead of adding to the
    // first range.
    const SPoint seven = CellCentre(7);
    Click(seven.x, seven.y, List::kShiftBit);
    EXPECT_EQ(Selected(), "102 103 104 105 106 107");
    const SPoint five = CellCentre(5);
    Click(five.x, five.y, List::kShiftBit);
    EXPECT_EQ(Selected(), "102 103 104 105");
    EXPECT_EQ(list.GetCurrentIndex(), 2);
}

TEST_F(MaterialListViewTest, AShiftRangeOverMissingCellsAsksForThem) {
    List& list = Make(500, 400, List::kStyleMultiple, List::kModeSmallGrid);
    // Indexes 5 and 6 are left out, and the ids follow Fill's pattern of 100 plus the index.
    for (int32_t i : {0, 1, 2, 3, 4, 7, 8, 9}) list.SetItemAt(Data(100 + i), i);
    list.SetMinimumCount(10);
    list.UpdateLayout();
    list.SelectItem(2, 1);
    const SPoint eight = CellCentre(8);
    Press(eight.x, eight.y, List::kShiftBit);
    // The range request comes before the selection is reported. It names just the missing cells
    // between 2 and 8, while the items already present are selected at once.
    EXPECT_EQ(Notes(), "range [5 6], current 108, selection");
    EXPECT_EQ(Selected(), "102 103 104 107 108");
    EXPECT_EQ(list.IsPressed(), 0) << "the press is not recorded";
}

TEST_F(MaterialListViewTest, ARubberBandSelectsWhatItCoversAndReportsOneItem) {
    // The detail look is needed here: its cells have margins where a press meets no item. In the
    // normal look even the corner of a cell belongs to the item.
    List& list = Make(500, 400, List::kStyleDetail | List::kStyleMultiple, List::kModeSmallGrid);
    Fill(12);
    list.UpdateLayout();
    list.FindItem(11)->selected = 1;
    // Empty space between cells 0 and 1, down across the first row's bottom margin.
    const SRect c0 = list.GetCellRect(0);
    const SPoint start{c0.right - 1, c0.top + 1};
    // If this point met an item, the press would select it and no band would start, so the rest of
    // the test would have no meaning.
    ASSERT_EQ(list.HitTestPart(start).first, 0);
    Press(start.x, start.y);
    EXPECT_EQ(list.IsBanding(), 1);
    Mouse(list, MouseMovedEvent, c0.right + 5, c0.top + 20);
    EXPECT_EQ(Selected(), "100 101 111") << "the band meets cells 0 and 1; 11 keeps its flag";
    Mouse(list, MouseMovedEvent, c0.right + 5, c0.top + 2);
    // The pointer returns to the left of cell 0's right edge, so the band no longer reaches cell
    // 1.
    Mouse(list, MouseMovedEvent, c0.right - 2, c0.top + 20);
    EXPECT_EQ(Selected(), "100 111") << "the cell the band left again is deselected";
    // Leaves item 100 as the only selected one before the release. Notes() has not been read since
    // the test began, so the expectation below also shows that the press and the moves of the band
    // notified nothing.
    list.FindItem(11)->selected = 0;
    Release(c0.right - 2, c0.top + 20);
    EXPECT_EQ(Notes(), "current 100, selection");
    EXPECT_EQ(list.GetCurrentIndex(), 0);
}

TEST_F(MaterialListViewTest, DoubleClicksOpenOnlyWithTheStyleAndNoModifier) {
    struct Case {
        uint32_t style;
        int32_t modifiers;
        const char* notes;
    } cases[] = {{List::kStyleOpenByDoubleClick, 0, "open 100"},
                 {List::kStyleOpenByDoubleClick, List::kShiftBit, ""},
                 {0, 0, ""}};
    for (const Case& c : cases) {
        List& list = Make(500, 400, c.style, List::kModeSmallGrid);
        Fill(3);
        list.UpdateLayout();
        const SPoint p = CellCentre(0);
        // The double click is sent alone, without a press before it, so the record holds nothing
        // but its own effect.
        Mouse(list, LeftButtonDoubleClickEvent, p.x, p.y, c.modifiers);
        EXPECT_EQ(Notes(), c.notes) << "style " << c.style << " modifiers " << c.modifiers;
        scroll->RemoveFromParent();
    }
}

TEST_F(MaterialListViewTest, ADragStartsAtFifteenScaledPixelsAndNeedsEntries) {
    List& list = Make(500, 400, List::kStyleDraggable | List::kStyleMultiple, List::kModeSmallGrid);
    Fill(3);
    list.UpdateLayout();
    const SPoint p = CellCentre(1);
    Press(p.x, p.y);
    // Forgets what the press reported, so that only the moves are compared.
    notes.clear();
    Mouse(list, MouseMovedEvent, p.x + 14, p.y);
    EXPECT_EQ(Notes(), "") << "14 pixels start nothing";
    // The distance counts from the point of the press: this move is 1 unit from the last one and
    // still reaches the threshold.
    Mouse(list, MouseMovedEvent, p.x + 15, p.y);
    EXPECT_EQ(Notes(), "drag") << "15 ask for the entries";
    EXPECT_EQ(list.IsPressed(), 1) << "no entries: no drag, the press stays";
    EXPECT_FALSE(list.GetDragWindow());
    Mouse(list, MouseMovedEvent, p.x + 20, p.y);
    EXPECT_EQ(Notes(), "drag") << "every later move asks again";
    Release(p.x + 20, p.y);
}

} // namespace
