// The collection list view inside its scroll view: rows laid out at the scaled row height, presses that
// select and report through the scroll view, hover that follows a held press, removals that move the
// selection, and what a row draws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/ZTEventSender.h"
#include "framework/ui/controls/ZTScrollView.h"
#include "framework/ui/tests/ControlsTestKit.h"
#include "hub/materials/RDMaterialCollectionListView.h"

using namespace Zantor;
using namespace Zantor::Rhodane;

namespace collectionlisttest {

class CollectionList : public controltest::ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        scroll = RDMaterialCollectionListView::Create();
        Place(scroll, SRect{0, 0, 200, 300});
        list = std::dynamic_pointer_cast<RDMaterialCollectionListView>(ZTScrollView::GetContentView(scroll));
        ASSERT_TRUE(list);
        scroll->GetEventSender().Connect([this](ZTEvent& e) -> uint32_t {
            if (e.GetKind() != ControlNotificationEvent) return 0;
            const uint64_t sender = GetSenderId(e);
            if (sender == NotifyCollectionSelectionChanged.Get()) {
                sent.push_back("changed");
            } else if (sender == NotifyCollectionSelected.Get()) {
                int64_t index = -7, open = -7;
                ZTString uuid("-");
                e.GetParameters().GetInt64Value(ParamCollectionIndex, index);
                e.GetParameters().GetStringValue(ParamCollectionUuid, uuid);
                const bool hasOpen = e.GetParameters().GetInt64Value(ParamCollectionOpen, open) != 0;
                sent.push_back("selected " + std::to_string(index) + " '" + testkit::Units(uuid) + "'" +
                               (hasOpen ? " open " + std::to_string(open) : ""));
            } else {
                return 0;
            }
            return 1;
        });
    }
    void TearDown() override {
        list.reset();
        scroll.reset();
        ControlTest::TearDown();
    }
    void Add(int32_t index, const char* name, const char* uuid, int32_t origin = 1) {
        SMaterialCollectionListItemData data;
        data.index = index;
        data.origin = origin;
        data.name = ZTString(name);
        data.uuid = ZTString(uuid);
        list->AddItem(data);
        list->UpdateLayout();
    }
    std::vector<std::string> Take() {
        auto out = sent;
        sent.clear();
        return out;
    }

    std::shared_ptr<ZTView> scroll;
    std::shared_ptr<RDMaterialCollectionListView> list;
    std::vector<std::string> sent;
};

TEST_F(CollectionList, APressSelectsTheRowUnderItAndReportsThroughTheScrollView) {
    Add(0, "A", "u0");
    Add(1, "B", "u1");
    Add(2, "C", "u2");
    ASSERT_EQ(list->GetRowHeight(), 40);
    EXPECT_EQ(ZTScrollView::GetContentHeight(scroll), 120);
    Mouse(*list, LeftButtonDownEvent, 10, 85);
    Mouse(*list, LeftButtonUpEvent, 10, 85);
    EXPECT_EQ(Take(), (std::vector<std::string>{"selected 2 'u2' open 1", "changed"}));
    int32_t index = -1;
    EXPECT_TRUE(list->GetSelection(index));
    EXPECT_EQ(index, 2);
    // Below the rows and right of the content: nothing.
    Mouse(*list, LeftButtonDownEvent, 10, 125);
    Mouse(*list, LeftButtonUpEvent, 10, 125);
    Mouse(*list, LeftButtonDownEvent, list->GetContentWidth() + 1, 5);
    Mouse(*list, LeftButtonUpEvent, list->GetContentWidth() + 1, 5);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(list->GetContentWidth(), list->GetBounds().right - list->GetBounds().left) << "never narrower than the view";
    // The selected row again: reported, but the selection did not change.
    Mouse(*list, LeftButtonDownEvent, 10, 81);
    Mouse(*list, LeftButtonUpEvent, 10, 81);
    EXPECT_EQ(Take(), std::vector<std::string>{"selected 2 'u2' open 1"});
}

TEST_F(CollectionList, HoverFollowsAHeldPressAndAnswersTheRowsReadOnlyFlag) {
    Add(0, "A", "u0");
    Add(1, "B", "u1");
    Add(2, "C", "u2");
    Mouse(*list, MouseMovedEvent, 10, 45);
    EXPECT_EQ(list->GetHoverRow(), 1);
    Mouse(*list, LeftButtonDownEvent, 10, 45);
    Mouse(*list, MouseMovedEvent, 10, 100);
    EXPECT_EQ(list->GetHoverRow(), 1) << "a held press keeps the hover on the pressed row";
    Mouse(*list, LeftButtonUpEvent, 10, 100);
    Mouse(*list, MouseMovedEvent, 10, 100);
    EXPECT_EQ(list->GetHoverRow(), 2);
    int32_t index = -5;
    EXPECT_EQ(list->UpdateHover(SPoint{10, 100}, MouseMovedEvent, index), 0);
    EXPECT_EQ(index, 2);
    Mouse(*list, MouseExitedEvent, 10, 100);
    EXPECT_EQ(list->GetHoverRow(), -1);
    EXPECT_EQ(list->UpdateHover(SPoint{10, 500}, MouseMovedEvent, index), 1);
    EXPECT_EQ(index, -1);
}

TEST_F(CollectionList, RemovingRowsMovesTheSelectionAndTheLastRemovalSendsAnEmptySelection) {
    Add(0, "A", "u0");
    Add(1, "B", "u1");
    Add(2, "C", "");
    list->SetSelection(1, true);
    list->RemoveItems({1});
    EXPECT_EQ(Take(), std::vector<std::string>{"selected 0 'u0'"}) << "to the row before, without the open flag";
    EXPECT_EQ(list->GetSelectedRow(), 0);
    // The first row selected and removed: the position now holds the next row.
    list->RemoveItems({0});
    EXPECT_EQ(Take(), std::vector<std::string>{"selected 2 ''"});
    EXPECT_EQ(list->GetItemCount(), 1);
    list->RemoveItems({2});
    EXPECT_EQ(Take(), std::vector<std::string>{"selected -1 '' open 1"});
    list->RemoveItems({2});
    EXPECT_TRUE(Take().empty()) << "nothing left to remove";
}

TEST_F(CollectionList, RowsGoAfterTheirOriginAndSortByIndexAndSelectByUuid) {
    Add(5, "A", "a", 1);
    Add(3, "B", "b", 2);
    Add(4, "C", "c", 1);
    EXPECT_EQ(list->GetItemAt(0)->index, 5);
    EXPECT_EQ(list->GetItemAt(1)->index, 4) << "after the rows of its origin";
    EXPECT_EQ(list->GetItemAt(2)->index, 3);
    list->SortItems();
    EXPECT_EQ(list->GetItemAt(0)->index, 3);
    list->SelectByUuid(ZTString("c"), true, true);
    EXPECT_EQ(Take(), std::vector<std::string>{"selected 4 'c' open 0"});
    EXPECT_EQ(list->GetSelectedRow(), 1);
    list->SelectByUuid(ZTString("C"), true, true);
    EXPECT_TRUE(Take().empty()) << "uuids compare exactly";
}

TEST_F(CollectionList, TheSelectedAndHoveredRowsAreTintedAndEveryRowFramedWithItsName) {
    Add(0, "First", "u0");
    Add(1, "Second", "u1");
    list->SetSelection(0, true);
    Mouse(*list, MouseMovedEvent, 10, 50);
    const std::string c15 = controltest::Color(controltest::Entry(15)), c6 = controltest::Color(controltest::Entry(6));
    std::vector<std::string> fills;
    for (const auto& call : DrawCalls(*list))
        if (call.rfind("F ", 0) == 0 || call.rfind("Text", 0) == 0 || call.rfind("Frame", 0) == 0) fills.push_back(call);
    const std::string w = std::to_string(list->GetBounds().right), text = std::to_string(list->GetBounds().right - 10);
    ASSERT_GE(fills.size(), 4u);
    EXPECT_EQ(fills[0], "F 0 -1 " + w + " 40 " + c15 + " 96");
    EXPECT_EQ(fills[fills.size() / 2], "F 0 39 " + w + " 80 " + c15 + " 70");
    EXPECT_NE(std::find(fills.begin(), fills.end(), "Text 'Second' 10 39 " + text + " 80 9 1 " + c6 + " 255"), fills.end())
        << ::testing::PrintToString(fills);
}

} // namespace collectionlisttest
