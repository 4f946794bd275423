// The document window's view tree at the screen scales 1 and 1.5: every pane, button, tree, tag view and
// the list where its pane's bounds put it, edges kept through a resize of the window, the split
// containers' positions before and after the start, and the display modes' frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/app/ZTEvent.h"
#include "framework/foundation/ZTResource.h"
#include "framework/graphics/ZTMenu.h"
#include "framework/library/lists/ListResources.h"
#include "framework/library/tags/ZTSplitViewContainer.h"
#include "hub/documents/RDProjectPages.h"
#include "hub/services/RDFlatButton.h"
#include "hub/services/RDHubModule.h"
#include "hub/tests/DocumentWindowTestKit.h"

namespace documentwindowtest {
namespace {

std::string R(const SRect& r) {
    return "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + "}";
}

class DocumentWindowLayout : public DocumentWindowTest, public ::testing::WithParamInterface<int32_t> {
protected:
    DocumentWindowLayout() : DocumentWindowTest(GetParam()) {}

    // Each view's frame beside the frame its pane's bounds give it.
    struct Row {
        std::string name, got, wanted;
    };
    std::vector<Row> Table() {
        const SRect f = feature->GetFolderPane()->GetBounds();
        const SRect t = feature->GetTagPane()->GetBounds();
        const SRect l = feature->GetListPane()->GetBounds();
        const int32_t b = S(24), g = S(2), step = b + g;
        const SRect first{f.left + g, f.bottom - g - b, f.left + g + b, f.bottom - g};
        auto shifted = [](SRect r, int32_t dx) { return SRect{r.left + dx, r.top, r.right + dx, r.bottom}; };
        const SRect row{l.right - S(12) - b, l.top, l.right - S(12), l.top + b};
        const SRect icon = shifted(row, -step);
        const int32_t i = icon.left - g;
        const SRect del{l.left + g, l.bottom - g - b, l.left + g + b, l.bottom - g};
        const SRect bar{t.left, t.top + S(8), t.right - S(4), t.top + S(8) + b};
        return {
            {"folder new", R(feature->GetFolderNewButton()->GetFrame()), R(first)},
            {"folder second", R(feature->GetFolderSecondButton()->GetFrame()), R(shifted(first, step))},
            {"folder third", R(feature->GetFolderThirdButton()->GetFrame()), R(shifted(first, 2 * step))},
            {"tree", R(feature->GetFolderTagTree()->GetFrame()), R(SRect{f.left, f.top, f.right, first.top - g})},
            {"tag bar", R(feature->GetSearchBox()->GetFrame()), R(bar)},
            {"tag cloud", R(feature->GetTagCloud()->GetFrame()), R(SRect{t.left, bar.bottom + S(8), t.right, t.bottom})},
            {"row view", R(feature->GetRowViewButton()->GetFrame()), R(row)},
            {"icon view", R(feature->GetIconViewButton()->GetFrame()), R(icon)},
            {"sort", R(feature->GetSortButton()->GetFrame()), R(SRect{i - S(12) - S(154), l.top, i - S(12), l.top + b})},
            {"delete", R(feature->GetDeleteButton()->GetFrame()), R(del)},
            {"open", R(feature->GetOpenButton()->GetFrame()), R(shifted(del, step))},
            {"list", R(feature->GetDocumentListView()->GetFrame()),
             R(SRect{l.left, l.top + b + S(5), l.right, del.top - g})},
        };
    }
    void ExpectTable(const char* when) {
        for (const Row& row : Table()) EXPECT_EQ(row.got, row.wanted) << when << ": " << row.name;
    }
};

TEST_P(DocumentWindowLayout, EveryViewSitsWhereItsPanesBoundsPutItAndKeepsItsEdgesThroughAResize) {
    MakeWindow(1000, 700);
    ASSERT_TRUE(feature);
    // The panes fill their split containers, which fill the window.
    EXPECT_EQ(R(feature->GetRootSplit()->GetFrame()), R(SRect{0, 0, 1000, 700}));
    EXPECT_EQ(feature->GetRootSplitterPosition(), S(210));
    EXPECT_EQ(feature->GetListSplitterPosition(), S(100));
    // The container keeps a divider position at least half its divider beyond a pane's minimum size.
    EXPECT_EQ(feature->GetRightSplitterPosition(), std::max(S(95), GetSplitMinimum(feature->GetRightSplit())));
    EXPECT_TRUE(IsSplitVertical(feature->GetListSplit()));
    EXPECT_TRUE(IsSplitVertical(feature->GetRightSplit()));
    EXPECT_FALSE(IsSplitVertical(feature->GetRootSplit()));
    EXPECT_GT(feature->GetFolderPane()->GetBounds().right, 0);
    EXPECT_GT(feature->GetListPane()->GetBounds().bottom, S(100));
    EXPECT_FALSE(feature->GetPagePane()->IsVisible());
    ExpectTable("built");
    controller->GetView()->SetFrame(SRect{0, 0, 1400, 900});
    EXPECT_EQ(R(feature->GetRootSplit()->GetFrame()), R(SRect{0, 0, 1400, 900}));
    ExpectTable("resized");
    controller->GetView()->SetFrame(SRect{0, 0, 820, 560});
    ExpectTable("shrunk");
}

TEST_P(DocumentWindowLayout, TheModesSwapThePanesAndBrowsingGivesTheListTheSpaceBetweenTheButtons) {
    MakeWindow(1000, 700);
    const auto list = feature->GetDocumentListView();
    for (int32_t mode : {1, 2, 3, 4}) {
        SCOPED_TRACE(mode);
        feature->SetListMode(mode);
        EXPECT_EQ(feature->GetListMode(), mode);
        EXPECT_TRUE(feature->GetPagePane()->IsVisible());
        EXPECT_FALSE(feature->GetFolderPane()->IsVisible());
        EXPECT_FALSE(feature->GetTagPane()->IsVisible());
        for (const auto& button : {feature->GetIconViewButton(), feature->GetRowViewButton(),
                                   feature->GetDeleteButton(), feature->GetOpenButton()})
            EXPECT_FALSE(button->IsVisible());
        EXPECT_TRUE(feature->GetSortButton()->IsVisible());
        EXPECT_EQ(R(list->GetFrame()), R(feature->GetListPane()->GetBounds()));
    }
    feature->SetListMode(0);
    EXPECT_EQ(feature->GetListMode(), 0);
    EXPECT_FALSE(feature->GetPagePane()->IsVisible());
    EXPECT_TRUE(feature->GetFolderPane()->IsVisible());
    EXPECT_TRUE(feature->GetOpenButton()->IsVisible());
    SRect wanted = feature->GetListPane()->GetBounds();
    wanted.top = feature->GetIconViewButton()->GetFrame().bottom + S(2);
    wanted.bottom = feature->GetDeleteButton()->GetFrame().top - S(2);
    EXPECT_EQ(R(list->GetFrame()), R(wanted)) << "Y(2) gaps, not the Y(5) of the first layout";
    EXPECT_NE(wanted.top, feature->GetListPane()->GetBounds().top + S(24) + S(5));
}

INSTANTIATE_TEST_SUITE_P(Scales, DocumentWindowLayout, ::testing::Values(96, 144),
                         [](const auto& info) { return info.param == 96 ? "Scale1" : "Scale1_5"; });

using DocumentWindowSplitters = DocumentWindowTest;

TEST_F(DocumentWindowSplitters, GettersAnswerZeroBeforeTheWindowAndTheAutomaticMiddleBeforeTheStart) {
    const auto alone = RDDocumentFeatureController::Create();
    EXPECT_EQ(alone->GetRootSplitterPosition(), 0);
    EXPECT_EQ(alone->GetListSplitterPosition(), 0);
    EXPECT_EQ(alone->GetRightSplitterPosition(), 0);
    alone->SetRootSplitterPosition(300);
    alone->ResetSplitterPositions();
    EXPECT_EQ(alone->GetRootSplitterPosition(), 0) << "a setter without its container does nothing";
    alone->GetView()->SetFrame(SRect{0, 0, 900, 600});
    // A split container that holds its two panes keeps the middle as its automatic position.
    EXPECT_EQ(alone->GetRootSplitterPosition(), 450);
    EXPECT_GT(alone->GetListSplitterPosition(), 0) << "the middle it had when its panes first got a size";
    alone->Start();
    EXPECT_EQ(alone->GetRootSplitterPosition(), 210);
    EXPECT_EQ(alone->GetListSplitterPosition(), 100);
    alone->SetListSplitterPosition(140);
    EXPECT_EQ(alone->GetListSplitterPosition(), 140);
    // Display modes through a weak pointer: another class or a controller that is gone answers 0.
    std::weak_ptr<ZTController> weak = alone;
    EXPECT_EQ(SetDocumentDisplayMode(weak, 2), 1);
    EXPECT_EQ(GetDocumentDisplayMode(weak), 2);
    const auto other = RDDocumentController::Create();
    EXPECT_EQ(SetDocumentDisplayMode(std::weak_ptr<ZTController>(other), 2), 0);
    EXPECT_EQ(GetDocumentDisplayMode(std::weak_ptr<ZTController>(other)), 0);
    std::weak_ptr<ZTController> gone;
    {
        const auto brief = RDDocumentFeatureController::Create();
        gone = brief;
    }
    EXPECT_EQ(SetDocumentDisplayMode(gone, 1), 0);
}

TEST_F(DocumentWindowSplitters, TheSearchLeavesTheExcludedKindsOutNewestCreatedFirst) {
    MakeWindow();
    ZTDocumentSetAttribute attribute;
    feature->PrepareAttribute(attribute, nullptr);
    std::string kinds;
    ASSERT_TRUE(attribute.GetExcludedKinds());
    for (const auto& kind : *attribute.GetExcludedKinds()) kinds += U8(*kind) + " ";
    EXPECT_EQ(kinds, "briselwork gulvanework gulvanecharacter gulvanebg gulvaneobject ");
    EXPECT_EQ(attribute.GetSortKey(), 2);
    EXPECT_EQ(attribute.GetSortOrder(), 2);
}

TEST_F(DocumentWindowSplitters, ThePageBackClimbsFromTheWindowOnceAndACallWithoutANameSendsNothing) {
    MakeWindow();
    int backs = 0;
    auto parent = ZTView::Create();
    parent->AddSubview(controller->GetView());
    auto connection = parent->ConnectSenderHandler(
        [&](ZTEvent& e) -> uint32_t {
            ++backs;
            EXPECT_EQ(GetSenderView(e), feature->GetView()) << "sent from the window's own view";
            return 1;
        },
        ProjectBackId.Get());
    // The page pane holds the page view when the hub's web view can be made; the route itself starts at
    // any view under the window.
    const auto from = feature->GetPagePane();
    auto handler = from->ConnectSenderHandler(
        [&](ZTEvent& e) { return feature->OnPageBack(e); }, ProjectBackId.Get());
    EXPECT_EQ(OnDocumentPageBack(from, PageCallParameters{}), 0u);
    EXPECT_EQ(backs, 0);
    PageCallParameters call{std::make_shared<const ZTString>(kPageCommandNameKey),
                            std::make_shared<const ZTString>("backProject")};
    EXPECT_EQ(OnDocumentPageBack(from, call), 1u);
    EXPECT_EQ(backs, 1);
    connection.disconnect();
    handler.disconnect();
}

} // namespace
} // namespace documentwindowtest

namespace documentwindowtest {
namespace {

TEST_F(DocumentWindowSplitters, TheButtonsPicturesAndTextsAreInTheProgramsPackages) {
    for (uint32_t id : {0x11000Cu, 0x11000Du, 0x11000Eu, 0x11000Fu, 0x110010u}) {
        const ZTPiece piece = GetListPiece(id);
        EXPECT_GT(piece.GetWidth(), 0) << std::hex << id;
        EXPECT_GT(piece.GetHeight(), 0) << std::hex << id;
    }
    for (uint32_t id : {0x1E0001u, 0x1E0002u, 0x1E0003u, 0x140001u, 0x140002u, 0x140003u, 0x140004u, 0x4001Eu, 0x40020u})
        EXPECT_GT(GetHubModuleText(id).GetLength(), 0) << std::hex << id;
    std::shared_ptr<ZTMenu> menu;
    GetResourceMenu(menu, 0x4001C, GetHubModule());
    ASSERT_TRUE(menu);
    ASSERT_TRUE(menu->FindItemById(0x4001D));
    EXPECT_EQ(menu->FindItemById(0x4001D)->GetCommand(),
              ZTIdentifier("5E2A9C47-1B83-4D6F-9A20-C7E4B38F15D2", "documentlistsorttitle", 1).Get());
    ASSERT_TRUE(menu->FindItemById(0x4001F));
    EXPECT_EQ(menu->FindItemById(0x4001F)->GetCommand(),
              ZTIdentifier("5E2A9C47-1B83-4D6F-9A20-C7E4B38F15D2", "documentlistupdatedatedesc", 1).Get());
}

} // namespace
} // namespace documentwindowtest
