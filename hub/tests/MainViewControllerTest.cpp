// The main window's controller: its areas and their frames, page selection and the menu's page numbers,
// the start-page guard on the test clock, the dimmed drawing and the layout events.
#include <gtest/gtest.h>

#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTDescriptionEventParameter.h"
#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTNamedString.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/app/ZTTimer.h"
#include "framework/foundation/ZTDictionary.h"
#include "framework/library/tags/ZTSplitViewContainer.h"
#include "framework/platform/PlatformServicesWin.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/mainwindow/RDLoginArea.h"
#include "hub/browser/RDPageNotifications.h"
#include "hub/mainwindow/RDMainViewController.h"
#include "hub/mainwindow/RDMenuArea.h"
#include "framework/ui/view/ZTVault.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "testkit/RecordingGraphicContext.h"
#include "win32compat/kernel/Clock.h"

using namespace Zantor;
using namespace Zantor::Rhodane;

namespace {

class MainViewController : public ::testing::Test {
protected:
    void SetUp() override {
        ZTIdentifierRegistry::Create();
        InstallPlatformServices();
        w32c::clock::EnableTestClock();
        CreateTimerList();
        // No data root: an earlier test's folder names, kept under identifier numbers this registry
        // hands out anew, would give the areas catalogs.
        ForgetNamedStringsForTests();
        CreateNamedStrings();
        controller = CreateMainViewController();
        view = controller->GetView();
        view->SetFrame(SRect{0, 0, 1024, 768});
    }
    void TearDown() override {
        view.reset();
        controller.reset();
        DestroyTimerList();
        w32c::clock::DisableTestClock();
    }

    uint32_t Command(uint32_t kind, uint32_t command, ZTCommandEventParameter* answer = nullptr) {
        ZTCommandEventParameter p(kind);
        p.SetCommand(command);
        ZTEvent event;
        p.WriteTo(event);
        const uint32_t handled = controller->HandleAreaEvent(event);
        if (answer) *answer = ZTCommandEventParameter(event);
        return handled;
    }

    static void Tick() {
        ZTEvent unused;
        OnTimerTick(unused);
    }

    std::shared_ptr<RDMainViewController> controller;
    std::shared_ptr<ZTView> view;
};

TEST_F(MainViewController, BuildsTheBarAboveTheSplitPanes) {
    const int32_t bar = ScaleY(36);
    EXPECT_EQ(controller->GetLoginAreaView()->GetFrame(), (SRect{0, 0, 1024, bar}));
    const auto& split = controller->GetSplitContainer();
    EXPECT_EQ(split->GetFrame(), (SRect{0, bar, 1024, 768}));
    EXPECT_EQ(GetSplitPosition(split), ScaleX(200));
    const SRect d = split->GetDividerRect();
    EXPECT_EQ(controller->GetMenuAreaView()->GetFrame().right, d.left);
    EXPECT_EQ(controller->GetInfoAreaView()->GetFrame().left, d.right);
    EXPECT_EQ(controller->GetInfoAreaController()->GetShownPage(), 1);
    EXPECT_EQ(controller->GetCurrentPage(), 0);
    // The window grows: the bar and the split follow its width, the split its height.
    view->SetFrame(SRect{0, 0, 1200, 900});
    EXPECT_EQ(controller->GetLoginAreaView()->GetFrame(), (SRect{0, 0, 1200, bar}));
    EXPECT_EQ(split->GetFrame(), (SRect{0, bar, 1200, 900}));
}

// The page whose tab the login area marks in its signed-out row: 4, 5 or 0.
int32_t MarkedTab(const RDLoginAreaController& login) {
    uint32_t on = 0;
    const SLoginAreaRow& row = login.GetSignedOutRow();
    if (row.documentTab && row.documentTab->GetVault().GetUIntValue(SelectedTabProperty, on) && on == 1) return 4;
    if (row.contentTab && row.contentTab->GetVault().GetUIntValue(SelectedTabProperty, on) && on == 1) return 5;
    return 0;
}

TEST_F(MainViewController, MenuKindsAndPagesMapBothWays) {
    const std::pair<uint32_t, int32_t> kinds[] = {{1, 13}, {5, 17}, {6, -1}, {7, -1}, {8, 18}, {11, 21}, {12, -1}, {1000, -1}};
    for (const auto& [kind, page] : kinds) EXPECT_EQ(PageOfMenuKind(kind), page) << kind;
    const std::pair<int32_t, uint32_t> pages[] = {{13, 1}, {17, 5}, {18, 8}, {21, 11}, {12, 1000}, {22, 1000}, {-1, 1000}};
    for (const auto& [page, kind] : pages) EXPECT_EQ(MenuKindOfPage(page), kind) << page;

    controller->SelectPage(15);
    EXPECT_EQ(controller->GetCurrentPage(), 15);
    EXPECT_EQ(controller->GetMenuAreaController()->GetMarkedKind(), 3u);
    EXPECT_EQ(MarkedTab(*controller->GetLoginAreaController()), 0);
    controller->SelectPage(5);
    EXPECT_EQ(MarkedTab(*controller->GetLoginAreaController()), 5);
    EXPECT_EQ(controller->GetMenuAreaController()->GetMarkedKind(), 1000u);
    controller->OpenUrlInInfoArea(ZTString("https://example.org/a"));
    EXPECT_EQ(controller->GetCurrentPage(), 0);
    EXPECT_EQ(MarkedTab(*controller->GetLoginAreaController()), 0);
}

TEST_F(MainViewController, TheStartPageButtonIsGuardedForThreeSeconds) {
    EXPECT_EQ(Command(CommandExecuteEvent, HomePageCommand), 1u);
    EXPECT_EQ(controller->GetCurrentPage(), 3);
    controller->SelectPage(4);
    // A second press within the guard does nothing, but is handled; queries still answer enabled.
    w32c::clock::Advance(2999);
    Tick();
    EXPECT_EQ(Command(CommandExecuteEvent, HomePageCommand), 1u);
    EXPECT_EQ(controller->GetCurrentPage(), 4);
    ZTCommandEventParameter answer;
    EXPECT_EQ(Command(CommandQueryEvent, HomePageCommand, &answer), 1u);
    EXPECT_EQ(answer.GetEnabled(), 1);
    EXPECT_TRUE(controller->IsGuardSet());
    w32c::clock::Advance(1);
    Tick();
    EXPECT_FALSE(controller->IsGuardSet());
    EXPECT_EQ(Command(CommandExecuteEvent, HomePageCommand), 1u);
    EXPECT_EQ(controller->GetCurrentPage(), 3);
    // Other commands of the areas.
    EXPECT_EQ(Command(CommandExecuteEvent, MenuAreaPage11Command), 1u);
    EXPECT_EQ(controller->GetCurrentPage(), 11);
    ZTIdentifier unknown;
    EXPECT_EQ(Command(CommandQueryEvent, unknown), 0u);
}

TEST_F(MainViewController, DimmedDrawingDarkensWhatIsRedrawn) {
    auto draw = [&](const SRect& update) {
        auto context = std::make_shared<testkit::RecordingGraphicContext>();
        ZTDrawEventParameter p(DrawEvent);
        p.SetGraphicContext(context);
        p.SetUpdateRect(update);
        ZTEvent event;
        p.WriteTo(event);
        view->Draw(event);
        return context->calls;
    };
    const std::string dim = "F 10 20 300 400 0 0 0 128";
    auto plain = draw(SRect{10, 20, 300, 400});
    EXPECT_TRUE(plain.empty() || plain.back() != dim);
    controller->SetDimmed(1);
    EXPECT_EQ(IsMainViewDimmed(view), 1u);
    EXPECT_EQ(controller->GetInfoAreaController()->IsPageModal(), 1);
    auto dimmed = draw(SRect{10, 20, 300, 400});
    ASSERT_FALSE(dimmed.empty());
    EXPECT_EQ(dimmed.back(), dim);
    controller->SetDimmed(0);
    auto again = draw(SRect{10, 20, 300, 400});
    EXPECT_TRUE(again.empty() || again.back() != dim);
    EXPECT_EQ(IsMainViewDimmed(std::weak_ptr<ZTView>()), 0u);
}

TEST_F(MainViewController, LayoutEventsSaveRestoreAndResetTheDivider) {
    auto send = [&](uint32_t kind, const ZTDictionary* d) {
        ZTDescriptionEventParameter p(kind);
        if (d) p.SetDictionary(*d);
        ZTEvent event;
        p.WriteTo(event);
        EXPECT_EQ(controller->HandlePlacementEvent(event), 1u);
        ZTDictionary out;
        ZTDescriptionEventParameter(event).GetDictionary(out);
        return out;
    };
    ZTDictionary saved = send(DescriptionCollectEvent, nullptr);
    int64_t position = 0;
    EXPECT_TRUE(saved.GetInt64(position, ZTString("mainviewsplitpos")));
    EXPECT_EQ(position, ScaleX(200));
    ZTDictionary info;
    EXPECT_FALSE(saved.GetDictionary(info, ZTString("dockinfoareaview")));  // the pane does not answer

    ZTDictionary restore;
    restore.SetInt64(ZTString("mainviewsplitpos"), 250);
    send(DescriptionApplyEvent, &restore);
    EXPECT_EQ(GetSplitPosition(controller->GetSplitContainer()), 250);
    ZTDictionary without;
    send(DescriptionApplyEvent, &without);
    EXPECT_EQ(GetSplitPosition(controller->GetSplitContainer()), 250);
    send(DescriptionResetEvent, nullptr);
    EXPECT_EQ(GetSplitPosition(controller->GetSplitContainer()), 200);  // not scaled
}

TEST_F(MainViewController, FreeFormsAnswerZeroForAnotherController) {
    auto other = CreateInfoAreaController();
    EXPECT_EQ(MainControllerSelectPage(other, 4), 0);
    EXPECT_EQ(MainControllerConfirmQuitCloudSync(other), 0);
    EXPECT_EQ(MainControllerSelectPage(controller, 4), 1);
    EXPECT_EQ(controller->GetCurrentPage(), 4);
    EXPECT_EQ(MainControllerConfirmQuitCloudSettings(controller), 1);
}

} // namespace

namespace {

// The buttons of the start pages ("All projects", "Open the materials") and the service's links raise page
// commands inside the information area; the main view selects the page each asks for, as its own tab or
// menu entry would.
TEST_F(MainViewController, PageCommandsRaisedInsideTheInformationAreaSelectTheirPages) {
    const auto marks = [&] {
        return std::vector<int64_t>{controller->GetCurrentPage(), controller->GetInfoAreaController()->GetShownPage(),
                                    MarkedTab(*controller->GetLoginAreaController()),
                                    int64_t(controller->GetMenuAreaController()->GetMarkedKind())};
    };
    const std::pair<const ZTIdentifier*, int32_t> cases[] = {{&SelectMenuDocumentListNotification, 4},
                                                             {&SelectMenuContentListNotification, 5},
                                                             {&SelectMenuMaterialSearchNotification, 13},
                                                             {&SelectMenuLicenseMaterialNotification, 14}};
    for (const auto& [sender, page] : cases) {
        SCOPED_TRACE("page " + std::to_string(page));
        controller->SelectPage(page);
        const std::vector<int64_t> selected = marks();
        ASSERT_EQ(selected[0], page);
        controller->SelectPage(3);
        ZTEvent event;
        controller->GetInfoAreaView()->NotifyWith(sender->Get(), event);
        EXPECT_EQ(marks(), selected);
    }
    // A page command the main view does not serve changes nothing.
    controller->SelectPage(3);
    const std::vector<int64_t> before = marks();
    ZTEvent event;
    controller->GetInfoAreaView()->NotifyWith(SelectMenuUserEditNotification.Get(), event);
    EXPECT_EQ(marks(), before);
}

} // namespace
