// The member list of the collection detail inside its scroll view: rows asked for when they become
// visible, thumbnails asked for while rows draw and dropped for rows outside a redraw, the button's press
// and release, removals, and what a row with badges and a button draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/app/ZTApplicationColor.h"
#include "framework/app/ZTCursorTable.h"
#include "framework/app/ZTEventSender.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/platform/PlatformServicesWin.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/ui/controls/ZTScrollView.h"
#include "framework/ui/tests/ControlsTestKit.h"
#include "hub/materials/RDMaterialItemInCollectionView.h"
#include "hub/tests/BrowserTestKit.h"

using namespace Zantor;
using namespace Zantor::Rhodane;

namespace itemincollectiontest {

class ItemInCollection : public controltest::ControlTest {
protected:
    void SetUp() override {
        InstallPlatformServices();
        ControlTest::SetUp();
        auto strings = browsertest::TestHubStrings();
        strings[0x1b000d] = "Group";
        strings[0x1b000e] = "Ok";
        strings[0x1b000f] = "Still";
        strings[0x1b0010] = "Moved";
        strings[0x1b0011] = "Lost";
        strings[0x1b0012] = "Plain";
        strings[0x1b0013] = "Waiting";
        strings[0x1b0016] = "Take out";
        // The link cursor comes from the program's framework package; the texts from packages of the test.
        InstallResourceServices();
        InstallResourceImageServices();
        ZTResourceManager::Create();
        CreateCursorTable();
        CreateApplicationColors();
        browsertest::InstallPackages({}, strings);
        scroll = RDMaterialItemInCollectionView::Create();
        Place(scroll, SRect{0, 0, 400, 300});
        list = std::dynamic_pointer_cast<RDMaterialItemInCollectionView>(ZTScrollView::GetContentView(scroll));
        ASSERT_TRUE(list);
        small = std::make_shared<ZTFont>(texttest::TestFont());
        small->SetSize(small->GetSize() * 0.9);
        scroll->GetEventSender().Connect([this](ZTEvent& e) -> uint32_t {
            if (e.GetKind() != ControlNotificationEvent) return 0;
            const uint64_t sender = GetSenderId(e);
            int64_t id = -1;
            e.GetParameters().GetInt64Value(ParamCollectionItemId, id);
            if (sender == NotifyCollectionItemRowsNeeded.Get()) {
                std::shared_ptr<std::vector<int32_t>> rows;
                e.GetParameters().GetHeapIntVectorValue(ParamCollectionItemRows, rows);
                std::string text = "rows";
                for (int32_t r : rows ? *rows : std::vector<int32_t>{}) text += " " + std::to_string(r);
                sent.push_back(text);
            } else if (sender == NotifyCollectionItemThumbnailRequest.Get()) {
                std::shared_ptr<SMaterialItemInCollectionRequestThumbnail> request;
                e.GetParameters().GetValue(ParamCollectionItemThumbnailRequest, request);
                const bool had = request && request->image;
                thumbnails.push_back(std::to_string(id) + (had ? " kept" : " new"));
                if (request && !request->image && answerImages) {
                    request->image = std::make_shared<SCollectionItemImage>();
                    request->image->image = ZTVOffscreen::Create();
                    request->image->image->InitKind(request->width, request->height, 1, 65);
                }
            } else if (sender == NotifyCollectionItemOpen.Get()) {
                sent.push_back("open " + std::to_string(id));
            } else if (sender == NotifyCollectionItemButton.Get()) {
                sent.push_back("button " + std::to_string(id));
            } else if (sender == NotifyCollectionItemSelected.Get()) {
                sent.push_back("selected " + std::to_string(id));
            } else if (sender == NotifyCollectionItemPressed.Get()) {
                sent.push_back("pressed");
            } else {
                return 0;
            }
            return 1;
        });
    }
    void TearDown() override {
        list.reset();
        scroll.reset();
        DestroyApplicationColors();
        DestroyCursorTable();
        DestroyResourceManager();
        ControlTest::TearDown();
    }
    void Fill(int32_t row, int32_t state = 0, int32_t flag = 0, const char* name = nullptr) {
        SMaterialItemInCollectionItemData data;
        data.itemId = 100 + row;
        data.name = ZTString(name ? name : ("Item " + std::to_string(row)).c_str());
        data.groupPath = ZTString("Shelf");
        data.state = state;
        data.flag = flag;
        list->SetItemAt(data, row);
    }
    std::vector<std::string> Draw(const SRect& area) {
        controltest::ControlContext context;
        ZTDrawEventParameter p(DrawEvent);
        p.SetGraphicContext(std::shared_ptr<ZTGraphicContext>(&context, [](ZTGraphicContext*) {}));
        p.SetUpdateRect(area);
        p.SetDrawFlags(1);
        auto colors = std::make_shared<std::vector<ZTRGBColor>>();
        for (int32_t i = 0; i < 20; ++i) colors->push_back(controltest::Entry(i));
        p.SetColorTable(colors);
        ZTEvent event;
        p.WriteTo(event);
        list->Draw(event);
        return context.calls;
    }
    std::vector<std::string> DrawAll() { return Draw(list->GetBounds()); }
    std::vector<std::string> Take() {
        auto out = sent;
        sent.clear();
        return out;
    }
    SPoint Center(const SRect& r) const { return SPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

    std::shared_ptr<ZTView> scroll;
    std::shared_ptr<RDMaterialItemInCollectionView> list;
    std::shared_ptr<ZTFont> small;
    std::vector<std::string> sent;
    std::vector<std::string> thumbnails;
    bool answerImages = true;
};

TEST_F(ItemInCollection, VisibleRowsWithoutRecordsAreAskedForOnceInOneNotice) {
    list->UpdateLayout();
    EXPECT_EQ(ZTScrollView::GetContentHeight(scroll), 0);
    const auto empty = DrawAll();
    EXPECT_TRUE(Take().empty());
    ASSERT_FALSE(empty.empty());
    EXPECT_EQ(empty[0].rfind("F ", 0), 0u) << "only the background";

    list->SetTotalCount(40);
    list->UpdateLayout();
    ASSERT_EQ(list->GetRowHeight(), 80);
    EXPECT_EQ(ZTScrollView::GetContentHeight(scroll), 40 * 80);
    DrawAll();
    EXPECT_EQ(Take(), (std::vector<std::string>{"rows 0 1 2 3"})) << "rows 0 to 3 meet the 300 high view";
    DrawAll();
    EXPECT_TRUE(Take().empty()) << "pending rows are not asked for twice";
    list->SetTotalCount(40);
    DrawAll();
    EXPECT_TRUE(Take().empty()) << "the same count keeps them pending";
    list->SetTotalCount(41);
    DrawAll();
    EXPECT_EQ(Take(), (std::vector<std::string>{"rows 0 1 2 3"}));

    Fill(1);
    DrawAll();
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(list->GetPendingRows(), (std::vector<int32_t>{0, 2, 3})) << "a drawn record is no longer pending";
}

TEST_F(ItemInCollection, ARedrawOfOneRowDropsTheOtherThumbnails) {
    list->SetTotalCount(3);
    for (int32_t r = 0; r < 3; ++r) Fill(r);
    list->UpdateLayout();
    DrawAll();
    EXPECT_EQ(thumbnails, (std::vector<std::string>{"100 new", "101 new", "102 new"}));
    thumbnails.clear();
    DrawAll();
    EXPECT_EQ(thumbnails, (std::vector<std::string>{"100 kept", "101 kept", "102 kept"}));
    thumbnails.clear();
    Draw(SRect{0, 90, 400, 150});
    EXPECT_EQ(thumbnails, (std::vector<std::string>{"101 kept"}));
    EXPECT_FALSE(list->FindRow(0)->thumbnail);
    EXPECT_FALSE(list->FindRow(2)->thumbnail);
    thumbnails.clear();
    DrawAll();
    EXPECT_EQ(thumbnails, (std::vector<std::string>{"100 new", "101 kept", "102 new"}));
}

TEST_F(ItemInCollection, TheButtonClicksOnlyWhenPressAndReleaseMeetTheSameRowsButton) {
    list->SetTotalCount(6);
    for (int32_t r = 0; r < 6; ++r) Fill(r, 0, 1);
    list->UpdateLayout();
    ZTScrollView::SetScrollPosition(scroll, 0, 160);
    const SPoint scrolled{0, 160};
    auto at = [&](int32_t row, int32_t part) {
        SPoint c = Center(list->PartRect(*list->FindRow(row), part));
        return SPoint{c.x - scrolled.x, c.y - scrolled.y};
    };
    SPoint b3 = at(3, 4), b4 = at(4, 4);
    int32_t row = -1;
    ASSERT_EQ(list->HitTestItem(b3, row), 4);
    ASSERT_EQ(row, 3);
    Mouse(*list, LeftButtonDownEvent, b3.x, b3.y);
    Mouse(*list, LeftButtonUpEvent, b4.x, b4.y);
    EXPECT_EQ(Take(), (std::vector<std::string>{"selected 103", "pressed"})) << "no button click";
    Mouse(*list, LeftButtonDownEvent, b4.x, b4.y);
    Mouse(*list, LeftButtonUpEvent, b4.x, b4.y);
    EXPECT_EQ(Take(), (std::vector<std::string>{"selected 104", "pressed", "button 104"}));

    // A press on the thumbnail opens and leaves no press for the release.
    const SPoint t = at(2, 2);
    Mouse(*list, LeftButtonDownEvent, t.x, t.y);
    EXPECT_FALSE(list->IsPressed());
    Mouse(*list, LeftButtonUpEvent, b4.x, b4.y);
    EXPECT_EQ(Take(), (std::vector<std::string>{"open 102"}));
    EXPECT_EQ(list->HitTestItem(SPoint{-1 - scrolled.x, 10}, row), 0) << "left of the content";
}

TEST_F(ItemInCollection, ARowWithoutTheButtonFlagHasNoButtonPart) {
    list->SetTotalCount(2);
    Fill(0, 0, 0);
    Fill(1, 0, 1);
    list->UpdateLayout();
    const SRect button = list->PartRect(*list->FindRow(1), 4);
    int32_t row = -1;
    const SPoint c = Center(button);
    EXPECT_EQ(list->HitTestItem(SPoint{c.x, c.y - 80}, row), 1);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(list->GetContentWidth(), list->GetBounds().right - list->GetBounds().left);
    scroll->SetFrame(SRect{0, 0, 200, 300});
    EXPECT_EQ(list->GetContentWidth(), 350) << "a row with the button keeps the content 350 wide";
}

TEST_F(ItemInCollection, RemovingARowMovesTheRowsAfterItUp) {
    list->SetTotalCount(4);
    for (int32_t r = 0; r < 4; ++r) Fill(r);
    list->RemoveItems({999});
    EXPECT_EQ(list->GetItemCount(), 4u);
    list->RemoveItems({102});
    ASSERT_EQ(list->GetItemCount(), 3u);
    EXPECT_EQ(list->FindRow(2)->itemId, 103);
    EXPECT_FALSE(list->FindItem(102));
}

// A list painted only where it shows: the rows below and above the update ask for nothing and keep no
// thumbnail, and the name links follow a scroll, a removal and a record that comes late.
TEST_F(ItemInCollection, AScrolledListPaintsOnlyItsVisibleRowsAndItsLinksFollowTheRows) {
    list->SetTotalCount(500);
    for (int32_t r = 0; r < 500; r += 2) Fill(r);
    list->UpdateLayout();
    DrawAll();
    EXPECT_EQ(Take(), (std::vector<std::string>{"rows 1 3"}));
    ASSERT_EQ(ZTScrollView::SetScrollPosition(scroll, 0, 160 * 100), 1u);
    thumbnails.clear();
    DrawAll();
    EXPECT_EQ(Take(), (std::vector<std::string>{"rows 201 203"}));
    EXPECT_EQ(thumbnails, (std::vector<std::string>{"300 new", "302 new"})) << "only rows 200 to 203 show";
    EXPECT_FALSE(list->FindRow(0)->thumbnail) << "row 0 no longer shows";
    EXPECT_TRUE(list->FindRow(200)->thumbnail);
    const auto linkOf = [&](int32_t row) {
        const auto item = list->FindRow(row);
        return item && item->nameView ? item->nameView->GetFrame() : SRect{};
    };
    const auto expected = [&](int32_t row) {
        SRect r = list->PartRect(*list->FindRow(row), 3);
        r.Offset(0, -160 * 100);
        return r;
    };
    EXPECT_EQ(linkOf(200), expected(200));
    list->RemoveItems({200});
    ASSERT_TRUE(list->FindRow(201));
    EXPECT_EQ(list->FindRow(201)->itemId, 302) << "row 202 moved up by the removal of row 100";
    SMaterialItemInCollectionItemData late;
    late.itemId = 900;
    late.name = ZTString("Late");
    list->SetItemAt(late, 200);
    DrawAll();
    EXPECT_EQ(linkOf(199), expected(199));
    EXPECT_EQ(linkOf(200), expected(200));
    EXPECT_EQ(linkOf(201), expected(201));
}

TEST_F(ItemInCollection, AnEmptyNameIsMeasuredAsA) {
    Fill(0, 0, 0, "");
    int32_t w = 0, h = 0;
    texttest::TestFont().MeasureText(ZTString("A"), 0, w, h);
    const auto item = list->FindRow(0);
    EXPECT_EQ(item->nameWidth, w);
    EXPECT_EQ(item->nameHeight, h);
    ASSERT_TRUE(item->nameView);
    EXPECT_EQ(item->nameView->GetFrame().right - item->nameView->GetFrame().left, w);
}

TEST_F(ItemInCollection, BadgesAreWholeStepsOf32AndAtLeast64Wide) {
    // The test face gives every character the same advance; the texts are chosen by their measured widths.
    auto width = [&](const std::string& text) {
        int32_t w = 0, h = 0;
        small->MeasureText(ZTString(text.c_str()), 0, w, h);
        return w;
    };
    auto shortestWider = [&](int32_t limit) {
        std::string text;
        while (width(text) <= limit) text += 'a';
        return text;
    };
    const std::string under = "Ok";
    ASSERT_LT(width(under), 64);
    EXPECT_EQ(list->MeasureBadge(ZTString(under.c_str())), 64);
    const std::string over = shortestWider(64);
    ASSERT_GT(width(over), 64);
    ASSERT_LE(width(over), 96);
    EXPECT_EQ(list->MeasureBadge(ZTString(over.c_str())), 96) << width(over) << " wide";
    std::string whole;
    for (int n = 1; n < 200 && whole.empty(); ++n)
        if (width(std::string(size_t(n), 'a')) % 32 == 0 && width(std::string(size_t(n), 'a')) > 64)
            whole = std::string(size_t(n), 'a');
    ASSERT_FALSE(whole.empty());
    EXPECT_EQ(list->MeasureBadge(ZTString(whole.c_str())), width(whole)) << "a whole number of steps stays";
}

TEST_F(ItemInCollection, StateTwoWithTheButtonDrawsGreenAndBrownBadgesAndTheButton) {
    list->SetTotalCount(1);
    Fill(0, 2, 1);
    list->UpdateLayout();
    const auto calls = DrawAll();
    auto has = [&](const std::string& prefix, const std::string& rgb) {
        return std::any_of(calls.begin(), calls.end(), [&](const std::string& c) {
            return c.rfind(prefix, 0) == 0 && c.find(rgb) != std::string::npos;
        });
    };
    const int32_t left = 10 + 60 + 10, base = 10 + 60;
    const int32_t ok = list->MeasureBadge(ZTString("Ok")), moved = list->MeasureBadge(ZTString("Moved"));
    EXPECT_TRUE(has("F " + std::to_string(left) + " " + std::to_string(base - 18) + " " + std::to_string(left + ok) +
                        " " + std::to_string(base),
                    "61 171 76"))
        << "green badge";
    EXPECT_TRUE(has("F " + std::to_string(left + ok) + " " + std::to_string(base - 18) + " " +
                        std::to_string(left + ok + moved) + " " + std::to_string(base),
                    "115 76 35"))
        << "brown badge right after it";
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("Face", 0) == 0; }))
        << "the button";
    int32_t labelWidth = 0, h = 0;
    small->MeasureText(ZTString("Take out"), 0, labelWidth, h);
    const int32_t buttonLeft = list->GetContentWidth() - 10 - 24;
    const std::string label = "Text '" + testkit::Units(ZTString("Take out")) + "' " +
                              std::to_string(buttonLeft - 2 - labelWidth);
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(label, 0) == 0; }))
        << "the label right-aligned before the button";
    const std::string group = "Text '" + testkit::Units(ZTString("Group : Shelf")) + "' " + std::to_string(left);
    auto line = std::find_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(group, 0) == 0; });
    ASSERT_NE(line, calls.end());
    EXPECT_NE(line->find(" " + std::to_string(buttonLeft - labelWidth - 2) + " "), std::string::npos)
        << "the group line ends before the label: " << *line;
}

TEST_F(ItemInCollection, TheHeldButtonDrawsPressedAndOffTheButtonPlain) {
    list->SetTotalCount(1);
    Fill(0, 0, 1);
    list->UpdateLayout();
    const SPoint b = Center(list->PartRect(*list->FindRow(0), 4));
    Mouse(*list, MouseMovedEvent, b.x, b.y);
    Mouse(*list, LeftButtonDownEvent, b.x, b.y);
    EXPECT_EQ(list->GetHoverPart(), 4);
    auto faces = [&] {
        std::vector<std::string> out;
        for (const auto& c : DrawAll())
            if (c.rfind("Face", 0) == 0) out.push_back(c);
        return out;
    };
    const auto held = faces();
    Mouse(*list, MouseMovedEvent, 5, 5);
    EXPECT_EQ(list->GetHoverPart(), 1);
    const auto off = faces();
    ASSERT_FALSE(held.empty());
    ASSERT_FALSE(off.empty());
    EXPECT_NE(held, off) << "pressed and plain looks differ";
}

} // namespace itemincollectiontest
