// The login bar in a real window of the stand-in, driven by input injected at the platform layer: the
// sign-in button asks for a sign-in, a click on the cloud bar shows page 6, the user menu's choices, and
// the software-risk button while offline shows the time-out notice. Then the time-out notice and the wait
// dialog on their own, and the software-risk dialog.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/app/ZTTimer.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/net/SignInState.h"
#include "framework/platform/PlacementHooksWin.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/controls/ZTStaticText.h"
#include "framework/ui/tests/TextInputTestKit.h"
#include "framework/ui/tests/ViewFactoriesTestKit.h"
#include "framework/ui/tests/WindowTestKit.h"
#include "framework/ui/window/ZTWindow.h"
#include "framework/ui/window/ZTSash.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/tests/PostedEventsKit.h"
#include "hub/browser/RDSignIn.h"
#include "hub/mainwindow/RDCloudBarView.h"
#include "hub/mainwindow/RDLoginArea.h"
#include "hub/mainwindow/RDMenuList.h"
#include "hub/mainwindow/RDMainViewController.h"
#include "hub/services/RDApplicationGrayout.h"
#include "hub/services/RDCatalogNameDialog.h"
#include "framework/ui/controls/ZTEditBox.h"
#include "hub/services/RDLoginState.h"
#include "hub/services/RDServiceState.h"
#include "hub/mainwindow/RDMenuArea.h"
#include "hub/services/RDTimeoutNotice.h"
#include "hub/mainwindow/RDSoftwareRiskDialog.h"
#include "hub/services/RDSoftwareRisks.h"
#include "framework/ui/controls/ZTScrollView.h"
#include "framework/app/ZTCommandDispatcher.h"
#include "framework/app/ZTCommandEventParameter.h"
#include "framework/graphics/ZTMenu.h"
#include "framework/ui/controls/ZTMenuButton.h"
#include "hub/mainwindow/RDBadgeButtons.h"
#include "testkit/ScriptedModal.h"
#include "hub/services/RDHubModule.h"
#include "hub/tests/HubWebViewTestKit.h"
#include "hub/tests/RecordingOpener.h"
#include "testkit/TempPrefix.h"

using namespace Zantor;
using namespace Zantor::Rhodane;
namespace ti = w32c::testinput;
using hubtest::RecordingOpener;

namespace {

std::string Utf8(const ZTString& s) { return texttest::Utf8(s); }

// Fixture for the tests of the main view and for those of the single dialogs, which reach it
// through aliases so that their suites carry their own names. Nothing is opened by SetUp. A test
// that needs the login bar calls OpenMainView first, and until then controller, login and info are
// null.
class LoginAreaWindow : public wintest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ti::SetDesktop("1600x1000@96");
        // The desktop is set before the scale is reset and the resolution read, so that both start
        // from 1600 by 1000 at 96 and not from what an earlier test left behind.
        ResetScreenScaleForTesting();
        InitializeScreenResolution();
        factories.emplace();
        InstallResourceImageServices();
        texttest::EnsureTestFace();
        SetFont(FontIdInterface, texttest::TestFont());
        // Hooks that keep nothing: those that would fill a reference return false and leave it
        // alone, those that are handed a value return 1 and drop it. No window placement passes
        // from one test to another through them.
        Legacy::InstallPlacementHooks([](const ZTString&) { return false; }, [](const ZTString&) {},
                                      [](const ZTString&, const SRect&) { return 1; },
                                      [](const ZTString&, SRect&) { return false; },
                                      [](const ZTString&, int32_t) { return 1; },
                                      [](const ZTString&, int32_t&) { return false; });
        // Login and sign-in state live outside the fixture, so they are cleared here and again in
        // TearDown. A test that signs in must not leave the next one with the signed-in row.
        ResetLoginStateForTesting();
        ResetSignInState();
        SetUILocale(ZTString("en-us"));
        CreateApplicationGrayout();
        // The user closes the sign-in dialog without signing in.
        SetLoginDialogRunnerForTesting([this](ZTString&, ZTString&, int32_t&, uint32_t&, uint32_t) {
            ++loginDialogs;
            return 2;
        });
    }
    void TearDown() override {
        // The runner captures this fixture, so it is taken out before anything else goes.
        SetLoginDialogRunnerForTesting(nullptr);
        DestroyApplicationGrayout();
        // Only tests that called OpenMainView have a controller. The window's content view holds
        // the main view as a subview, so the view is detached before its controller is released.
        if (controller) controller->GetView()->RemoveFromParent();
        controller.reset();
        ResetLoginStateForTesting();
        ResetSignInState();
        Legacy::RemovePlacementHooks();
        WindowTest::TearDown();
        // Released after the base fixture's TearDown, not in the reverse order of SetUp, so the
        // factories are still there while that teardown runs.
        factories.reset();
        ResetScreenScaleForTesting();
    }

    // The main window's view in a window of its own.
    void OpenMainView() {
        // 1200 by 600, wholly inside the 1600 by 1000 desktop, so the screen points computed for
        // injected clicks lie on the desktop.
        window = Shown(1, 0x1, 1, 0, SRect{100, 100, 1300, 700});
        controller = CreateMainViewController();
        auto view = controller->GetView();
        view->SetFrame(window->GetContentView()->GetBounds());
        view->SetResizeFlags(15);
        view->SetVisible(true);
        window->GetContentView()->AddSubview(view);
        Pump();
        // Both pointers are borrowed from the main view's controller and are valid only as long as
        // it lives. TearDown releases it, so nothing may use them afterwards.
        login = controller->GetLoginAreaController().get();
        info = controller->GetInfoAreaController().get();
    }

    // Clicks the centre of a view through the platform layer: bounds of 10..90 by 0..36 give the
    // point (50, 18), which is then converted to the screen. If the click opens a modal window,
    // its script step must be queued beforehand, because the modal run happens inside the last
    // Pump. A failed assertion leaves this helper only, and the calling test goes on.
    void ClickOn(const std::shared_ptr<ZTView>& view) {
        ASSERT_TRUE(view && view->IsEffectivelyVisible());
        const SRect b = view->GetBounds();
        SPoint at{0, 0};
        ASSERT_TRUE(view->ConvertPointToScreen(at, SPoint{(b.left + b.right) / 2, (b.top + b.bottom) / 2}));
        ti::MoveTo(at.x, at.y);
        // The move is worked off on its own, so the view has seen the pointer arrive before the
        // button goes down.
        Pump();
        ti::Click(at.x, at.y);
        Pump();
    }

    // A count of the events of one kind the login area's controller sends.
    int32_t& Count(const ZTIdentifier& kind) {
        // Each count has its own allocation, so the reference returned stays valid when a later
        // call makes the vector grow. login must be set, so OpenMainView comes first.
        auto& n = counts.emplace_back(std::make_unique<int32_t>(0));
        int32_t* p = n.get();
        connections.emplace_back(login->GetEventSender().ConnectKind(
            [p](ZTEvent&) -> uint32_t {
                ++*p;
                return 0;
            },
            kind.Get()));
        return *p;
    }

    // The time-out notice's title read, then its button to the service's notice page clicked.
    static void AskForTheNoticePage(testkit::ScriptedModal& script, std::string& title) {
        // The step only runs once the notice is up, so the caller's title must outlive the command
        // that opens the notice and is read after that command returns.
        script.Then([&title](Legacy::SPlatformWindow* record) {
            auto notice = ZTWindow::FromPlatformWindow(record);
            ASSERT_TRUE(notice);
            title = Utf8(notice->GetTitle());
            // This is the button that makes ShowTimeoutNotice answer 2, the answer that leads on
            // to the notice page.
            auto button = notice->FindViewById(0xF0003);
            ASSERT_TRUE(button);
            const SRect b = button->GetBounds();
            SPoint at{0, 0};
            button->ConvertPointToScreen(at, SPoint{(b.left + b.right) / 2, (b.top + b.bottom) / 2});
            // The click is only injected here. The modal run handles it after the step returns,
            // and that ends the notice.
            ti::Click(at.x, at.y);
        });
    }

    // Optional, so that SetUp and TearDown decide when the factories exist, rather than the
    // construction of the fixture.
    std::optional<factorytest::ViewFactories> factories;
    std::shared_ptr<ZTWindow> window;
    std::shared_ptr<RDMainViewController> controller;
    RDLoginAreaController* login = nullptr;
    RDInfoAreaController* info = nullptr;
    std::vector<std::unique_ptr<int32_t>> counts;
    // Declared after counts and therefore destroyed before them, so no handler stays connected to
    // a count that is gone.
    std::vector<boost::signals2::scoped_connection> connections;
    int loginDialogs = 0;
};

// Follows one request through its stages: the button sends the login area's event, the main view's
// controller runs the sign-in dialog and tells the information area. The dialog is answered with
// 2, a cancel, so the model must still say signed out.
TEST_F(LoginAreaWindow, TheSignInButtonAsksForASignInAndTheCloudBarShowsPageSix) {
    OpenMainView();
    int32_t& requests = Count(SignInRequestedEvent);
    hubtest::PostedEvents posted;
    int32_t loginChanges = 0;
    boost::signals2::scoped_connection heard = info->GetEventSender().ConnectKind(
        [&loginChanges](ZTEvent&) -> uint32_t {
            ++loginChanges;
            return 0;
        },
        kEventLoginChanged.Get());
    // The state was reset in SetUp, so the signed-out row is the one on show.
    const SLoginAreaRow& out = login->GetSignedOutRow();
    ASSERT_TRUE(out.row->IsVisible());
    ClickOn(out.accountButton);
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(loginDialogs, 1) << "the sign-in dialog did not open";
    EXPECT_EQ(loginChanges, 1) << "the main window's controller passes the request on to the area's login";
    EXPECT_EQ(login->GetTypedModel()->signedIn, 0) << "a request changes no state";
    ClickOn(out.cloudBar);
    // The page is checked in the area that shows it and in the main controller that tracks the
    // current one, since the two have to agree.
    EXPECT_EQ(info->GetShownPage(), 6);
    EXPECT_EQ(controller->GetCurrentPage(), 6);
    // A press that leaves the bar before the release is no click.
    const SRect b = out.cloudBar->GetBounds();
    // One point lies 5 units inside the bar's top left corner, the other 40 below its bottom edge
    // in the same column.
    SPoint inside{0, 0}, away{0, 0};
    out.cloudBar->ConvertPointToScreen(inside, SPoint{b.left + 5, b.top + 5});
    out.cloudBar->ConvertPointToScreen(away, SPoint{b.left + 5, b.bottom + 40});
    // Page 6 is still shown from the click before. Moving to page 3 first makes a wrongly accepted
    // click visible, as it would bring 6 back.
    controller->SelectPage(3);
    ti::MoveTo(inside.x, inside.y);
    ti::ButtonDown();
    Pump();
    ti::MoveTo(away.x, away.y);
    ti::ButtonUp();
    Pump();
    EXPECT_EQ(info->GetShownPage(), 3);
}

TEST_F(LoginAreaWindow, TheUserMenuChoicesOpenPagesAndSignOut) {
    OpenMainView();
    // The prefetched state has to be set before RestoreLoginAreaState, which brings up the
    // signed-in row from it. Its first field, 1, marks the user as signed in.
    SetPrefetchedLoginState(SPrefetchedLoginState{1, ZTString("20"), ZTString("10"), ZTString("hana"), ZTString(), ZTString()});
    controller->RestoreLoginAreaState();
    Pump();
    const SLoginAreaRow& in = login->GetSignedInRow();
    ASSERT_TRUE(in.row->IsVisible());
    int32_t& signOuts = Count(SignOutRequestedEvent);
    RecordingOpener opener;
    testkit::ScriptedModal script;
    // Entries are counted from 1: with nothing selected at first, choose(3) sends Down three times
    // and Return on the third entry. The keys are queued as a script step before the click because
    // the menu runs modally.
    auto choose = [&](int entry) {
        script.Then([entry](Legacy::SPlatformWindow*) {
            for (int i = 0; i < entry; ++i) ti::Key(VK_DOWN);
            ti::Key(VK_RETURN);
        });
        ClickOn(in.accountButton);
    };
    // No choice: nothing.
    script.Then([](Legacy::SPlatformWindow*) { ti::Key(VK_ESCAPE); });
    // Escape closes the menu without a choice, so neither a sign-out nor an address may follow.
    ClickOn(in.accountButton);
    EXPECT_EQ(signOuts, 0);
    EXPECT_EQ(Utf8(info->GetOpenedAddress()), "");
    // The third entry opens inside the information area and not in the browser, which is why the
    // opener's list below starts with the page of the first entry.
    choose(3);
    EXPECT_EQ(Utf8(info->GetOpenedAddress()), "https://service.quilvane.invalid/en-us/profile");
    choose(4);
    // The sign-out is seen twice, as the event of the login area and as the count kept by the
    // information area, so the path between them is covered too.
    EXPECT_EQ(signOuts, 1);
    EXPECT_EQ(info->GetSignOutCount(), 1);
    // The sign-out ends the session here even without the service: the signed-in row goes. Signed in
    // again for the other choices.
    Pump();
    EXPECT_FALSE(in.row->IsVisible());
    SetPrefetchedLoginState(SPrefetchedLoginState{1, ZTString("20"), ZTString("10"), ZTString("hana"), ZTString(), ZTString()});
    controller->RestoreLoginAreaState();
    Pump();
    ASSERT_TRUE(in.row->IsVisible());
    choose(1);
    EXPECT_EQ(opener.Wait(1), (std::vector<std::string>{"https://service.quilvane.invalid/mypage"}));
    // The user information page, then a refresh that finds no valid token.
    choose(2);
    // The list holds the addresses opened so far, but not in the order of opening: the user page
    // was opened second and stands first. Both entries here follow alphabetical order.
    EXPECT_EQ(opener.Wait(1), (std::vector<std::string>{"https://service.quilvane.invalid/en-us/user",
                                                        "https://service.quilvane.invalid/mypage"}));
    EXPECT_FALSE(in.row->IsVisible());
}

TEST_F(LoginAreaWindow, TheRiskButtonWhileOfflineShowsTheTimeoutNoticeAndItsPageOpens) {
    OpenMainView();
    // The risk button has to be visible before ClickOn accepts it, and this call brings it up. No
    // risk data has been stored, so there is nothing to ask the user about.
    login->ShowSoftwareRiskNotice(ZTString());
    Pump();
    int32_t& answers = Count(SoftwareRiskAnswerEvent);
    // Offline is a state outside the fixture, so the test that sets it also sets it back at its
    // end.
    SetOffline(1);
    RecordingOpener opener;
    testkit::ScriptedModal script;
    std::string title;
    AskForTheNoticePage(script, title);
    // The notice runs and is answered within this click, so title is filled when it returns.
    ClickOn(login->GetSignedOutRow().riskButton);
    EXPECT_EQ(title, "Connection");
    EXPECT_EQ(opener.Wait(1), (std::vector<std::string>{"https://www.quilvane.invalid/support/notice"}));
    EXPECT_EQ(answers, 0) << "no risk information to ask about";
    SetOffline(0);
}

TEST_F(LoginAreaWindow, TheSignInButtonWhileOfflineSaysTheServiceCannotBeReachedInsteadOfSigningIn) {
    OpenMainView();
    int32_t& requests = Count(SignInRequestedEvent);
    SetOffline(1);
    RecordingOpener opener;
    testkit::ScriptedModal script;
    std::string title;
    AskForTheNoticePage(script, title);
    ClickOn(login->GetSignedOutRow().accountButton);
    EXPECT_EQ(title, "Connection") << "the time-out notice";
    EXPECT_EQ(requests, 0) << "no sign-in that can only fail";
    EXPECT_EQ(opener.Wait(1), (std::vector<std::string>{"https://www.quilvane.invalid/support/notice"}));
    SetOffline(0);
    // The same button once more, now online. A total of one request and one dialog also shows that
    // the offline click started neither.
    ClickOn(login->GetSignedOutRow().accountButton);
    EXPECT_EQ(requests, 1) << "online the button asks for a sign-in again";
    EXPECT_EQ(loginDialogs, 1);
}

// Without a desktop browser (no opener) the notice page the time-out notice offers is asked of the
// information area instead of being dropped.
TEST_F(LoginAreaWindow, WithoutADesktopBrowserTheNoticePageGoesToTheInformationArea) {
    OpenMainView();
    // This event is how the login area hands a page to the information area. Counting it shows the
    // page was passed on although no browser took it.
    int32_t& pages = Count(OpenServicePageEvent);
    SetOffline(1);
    testkit::ScriptedModal script;
    std::string title;
    AskForTheNoticePage(script, title);
    ClickOn(login->GetSignedOutRow().accountButton);
    EXPECT_EQ(title, "Connection");
    EXPECT_EQ(pages, 1) << "the notice page was dropped";
    SetOffline(0);
}

// Return in the menu area's search field while offline: the time-out notice says why nothing opens, and
// offers the notice page.
TEST_F(LoginAreaWindow, ASearchOfTheSiteWhileOfflineShowsTheTimeoutNotice) {
    OpenMainView();
    SetOffline(1);
    RecordingOpener opener;
    testkit::ScriptedModal script;
    std::string title;
    AskForTheNoticePage(script, title);
    // The search is called directly, without the field. It returns once the notice has been
    // answered, so the title can be read right after it.
    SearchServiceSite(ZTString("tone"));
    EXPECT_EQ(title, "Connection");
    EXPECT_EQ(opener.Wait(1), (std::vector<std::string>{"https://www.quilvane.invalid/support/notice"}))
        << "the notice page, not the search";
    SetOffline(0);
}

TEST_F(LoginAreaWindow, AChosenMenuEntryShowsItsPageAndTheWebComicEntryOpensItsPromotionInTheBrowser) {
    OpenMainView();
    RecordingOpener opener;
    // Sends the notification in the name of the menu area's view with the entry's number in the
    // event, so the main controller takes the same path as for a real choice.
    const auto choose = [&](uint32_t entry) {
        ZTEvent chosen;
        chosen.GetParameters().SetUnsignedValue(MenuEntryKindKey, entry);
        controller->GetMenuAreaView()->NotifyWith(MenuEntrySelectedNotification, chosen);
        Pump();
    };
    // Pairs of menu entry and the page expected for it, for example entry 5 and page 17. Entry 7
    // is missing because it goes to the browser. The last pair leaves page 21 on show, which the
    // check after entry 7 relies on.
    const struct {
        uint32_t entry;
        int32_t page;
    } entries[] = {{1, 13}, {5, 17}, {8, 18}, {9, 19}, {10, 20}, {11, 21}};
    for (const auto& e : entries) {
        choose(e.entry);
        EXPECT_EQ(info->GetShownPage(), e.page) << "entry " << e.entry;
    }
    choose(7);
    EXPECT_EQ(opener.Wait(1), (std::vector<std::string>{"https://www.quilvane.invalid/promotion/web-comic"}));
    EXPECT_EQ(info->GetShownPage(), 21) << "the promotion leaves the area as it was";
}

// Without a desktop browser the Store entry's page is shown in the information area instead of nothing.
TEST_F(LoginAreaWindow, WithoutADesktopBrowserTheStoreEntryShowsItsPageInTheInformationArea) {
    OpenMainView();
    // Starts from a numbered page so that the change can be seen: afterwards the area reports -1,
    // as it shows an address and not a page, and the controller reports 0 for no current page.
    controller->SelectPage(21);
    ZTEvent chosen;
    chosen.GetParameters().SetUnsignedValue(MenuEntryKindKey, 7u);
    controller->GetMenuAreaView()->NotifyWith(MenuEntrySelectedNotification, chosen);
    Pump();
    EXPECT_EQ(info->GetShownPage(), -1) << "the area opened the promotion's address";
    EXPECT_EQ(controller->GetCurrentPage(), 0) << "no page stays marked";
}

TEST_F(LoginAreaWindow, ThePointButtonsOpenTheirPagesWithTheShell) {
    OpenMainView();
    SetPrefetchedLoginState(SPrefetchedLoginState{1, ZTString("20"), ZTString("10"), ZTString("hana"), ZTString(), ZTString()});
    controller->RestoreLoginAreaState();
    Pump();
    // The point buttons are in the signed-in row, so the user has to be signed in before they can
    // be clicked.
    const SLoginAreaRow& in = login->GetSignedInRow();
    ASSERT_TRUE(in.row->IsVisible());
    RecordingOpener opener;
    ClickOn(in.gildoButton);
    EXPECT_EQ(opener.Wait(1), (std::vector<std::string>{"https://service.quilvane.invalid/gildo"}));
    ClickOn(in.goldButton);
    // Each button adds its own address, so the second check sees both.
    EXPECT_EQ(opener.Wait(1), (std::vector<std::string>{"https://service.quilvane.invalid/gildo",
                                                        "https://service.quilvane.invalid/gold"}));
}

// The captions of a menu in order, "-" for a separator, ">" before an entry with a submenu.
std::vector<std::string> Captions(const std::shared_ptr<ZTMenu>& menu) {
    // A missing menu gives an empty list, so the comparison in the test fails with a readable
    // message instead of a null access.
    std::vector<std::string> out;
    if (!menu) return out;
    // Only the top level is listed: an entry with a submenu appears once, such as ">Guides", and
    // the entries below it are not counted.
    for (const auto& item : menu->GetItems())
        out.push_back(item->GetSeparator() ? "-" : (item->GetSubmenu() ? ">" : "") + Utf8(item->GetCaption()));
    return out;
}

TEST_F(LoginAreaWindow, TheApplicationAndInformationMenusCarryTheirEntries) {
    OpenMainView();
    // Both rows are checked although only one is visible at a time, since each has its own buttons
    // with menus of their own.
    for (const SLoginAreaRow* r : {&login->GetSignedOutRow(), &login->GetSignedInRow()}) {
        // The tools menu, a separator, then the cloud entries.
        const auto tools = Captions(GetMenuButtonMenu(r->menuButton1));
        // Entries 0 to 16 come from the first menu, 17 is the separator and 18 to 25 are the
        // second: 17 + 1 + 8 = 26. The size is asserted first because the checks below index up to
        // 25.
        ASSERT_EQ(tools.size(), 26u);
        EXPECT_EQ(tools[0], "Preferences...");
        EXPECT_EQ(tools[12], ">Convert earlier materials");
        EXPECT_EQ(tools[16], "Kindle Previewer settings");
        EXPECT_EQ(tools[17], "-") << "between the two menus";
        EXPECT_EQ(tools[18], "Back up the environment to the cloud");
        EXPECT_EQ(tools[25], "Quit");
        // The help menu without its update entry.
        EXPECT_EQ(Captions(GetMenuButtonMenu(r->menuButton2)),
                  (std::vector<std::string>{"Quick manual", "Making a catalog", "Finding materials", ">Guides", "Support", "-",
                                            "About Quilvane"}));
        EXPECT_EQ(Captions(r->infoMenuButton->GetMenu()),
                  (std::vector<std::string>{"News", "Messages", "-", "Vandrel news", "Your news"}));
    }
    // Each entry's command is the application's named command.
    const auto tools = GetMenuButtonMenu(login->GetSignedOutRow().menuButton1);
    // The identifier is made from the name in the same way as the application's commands are, so a
    // menu entry with a wrong or missing command is found here by its name.
    for (const char* name : {"filepreferencesetting", "filematerialconvert3d", "filecloudreset", "applicationquit"})
        EXPECT_TRUE(tools->FindItemByCommand(ZTIdentifier(nullptr, name, 1).Get())) << name;
    const auto help = GetMenuButtonMenu(login->GetSignedOutRow().menuButton2);
    for (const char* name : {"helpsupport", "helpPrintguid", "applicationversion"})
        EXPECT_TRUE(help->FindItemByCommand(ZTIdentifier(nullptr, name, 1).Get())) << name;
    // The marks of the visible row's information menu.
    SetNotificationState(0, 3);
    // Carries the notification state into the menu and the button. The 3 set above shows as a star
    // on Messages and as a mark of 1 on the button, not as a number.
    login->ShowNotificationMarks();
    EXPECT_EQ(Captions(login->GetSignedOutRow().infoMenuButton->GetMenu()),
              (std::vector<std::string>{"News", "Messages *", "-", "Vandrel news", "Your news"}));
    EXPECT_EQ(login->GetSignedOutRow().infoMenuButton->GetMark(), 1);
    // Put back by hand, so later tests start without marks.
    SetNotificationState(0, 0);
}

TEST_F(LoginAreaWindow, AHelpMenuChoiceReachesTheApplicationsCommands) {
    OpenMainView();
    // A dispatcher local to the test, with a handler for the support command alone. Both have to
    // exist before the menu is opened, because the command's state is asked for as well as its
    // execution.
    ZTCommandDispatcher dispatcher(0, 0, 0);
    const uint32_t support = ZTIdentifier(nullptr, "helpsupport", 1).Get();
    int executed = 0;
    auto connection = dispatcher.Connect(
        [&](ZTEvent& e) -> uint32_t {
            ZTCommandEventParameter command(e);
            // A command is first queried and only then executed. The answer is set in a local
            // parameter object and has to be written back to the event, or the entry would not
            // count as enabled. Queries are kept out of the count.
            if (e.GetKind() == CommandQueryEvent) {
                command.SetEnabled(1);
                command.WriteTo(e);
            } else {
                ++executed;
            }
            return 1;
        },
        support);
    ClickOn(login->GetSignedOutRow().menuButton2);
    // This menu needs no script step: it is still open when ClickOn returns, and the keys follow.
    // Five times Down passes Quick manual, Making a catalog, Finding materials and Guides and
    // stops on Support, before the separator.
    for (int i = 0; i < 5; ++i) ti::Key(VK_DOWN);
    ti::Key(VK_RETURN);
    Pump();
    EXPECT_EQ(executed, 1) << "the fifth entry, Support";
}

// ---- the notice and the wait dialog alone ----

// A click injected on a button of the modal window.
void ClickButton(Legacy::SPlatformWindow* record, uint32_t id) {
    // Finds the button by its id in the running modal window and injects a click on its centre.
    // Nothing is pumped here, so a step that needs the effect before it ends calls Pump itself.
    auto window = ZTWindow::FromPlatformWindow(record);
    ASSERT_TRUE(window);
    auto button = window->FindViewById(id);
    ASSERT_TRUE(button) << std::hex << id;
    const SRect b = button->GetBounds();
    SPoint at{0, 0};
    button->ConvertPointToScreen(at, SPoint{(b.left + b.right) / 2, (b.top + b.bottom) / 2});
    ti::Click(at.x, at.y);
}

using TimeoutNotice = LoginAreaWindow;

// Covers every answer the test's name lists: 1 for the close box and for OK, 2 for the button to
// the notice page and 3 when the notice cannot be built.
TEST_F(TimeoutNotice, TheCloseBoxAndOkGiveOneWebmoveTwoAndAMissingLayoutThree) {
    testkit::ScriptedModal script;
    script.Then([](Legacy::SPlatformWindow* record) {
        ZTWindow::FromPlatformWindow(record)->GetFrameView()->SendCommand(WindowCloseCommand, 0);
    });
    EXPECT_EQ(ShowTimeoutNotice(), 1);
    script.Then([](Legacy::SPlatformWindow* record) { ClickButton(record, 0xF0004); });
    EXPECT_EQ(ShowTimeoutNotice(), 1);
    uint32_t enabled = 0;
    int32_t waiting = 0;
    // The wait state and the command's state exist only while the notice runs, so they are copied
    // inside the step and checked after it. Both start at 0, so a step that never ran would fail
    // the checks.
    script.Then([&](Legacy::SPlatformWindow* record) {
        waiting = IsWaiting();
        auto notice = ZTWindow::FromPlatformWindow(record);
        auto button = notice->FindViewById(0xF0003);
        enabled = button->IsCommandEnabled(GetPushButtonCommand(button));
        ClickButton(record, 0xF0003);
    });
    EXPECT_EQ(ShowTimeoutNotice(), 2);
    EXPECT_EQ(enabled, 1u) << "the notice enables its command";
    EXPECT_EQ(waiting, 1) << "inside a wait scope";
    EXPECT_EQ(IsWaiting(), 0);
    // Without the hub's package there is no layout.
    DestroyResourceManager();
    // No script step is queued for this call, because without a layout the answer comes back with
    // no modal run.
    EXPECT_EQ(ShowTimeoutNotice(), 3);
    // This test took the resource manager away, so it puts one back before it ends.
    ZTResourceManager::Create();
}

// A timer procedure gets no pointer of the caller's, so the controller that should send the close
// event is passed to it through this global.
ZTController* g_waitOwner = nullptr;

// The information area's 1.0 s timer as the platform's: its tick reports that the awaited job ended.
void CALLBACK ReportJobEnded(HWND, UINT, UINT_PTR timer, DWORD) {
    // Platform timers repeat until they are killed. Killing it first makes this a single report.
    KillTimer(nullptr, timer);
    ZTEvent close(WaitDialogCloseEvent);
    if (g_waitOwner) g_waitOwner->SendEvent(close);
}

TEST_F(TimeoutNotice, TheWaitDialogClosesAtTheTickAfterItsJobEndedAndKeepsItsSize) {
    auto owner = std::make_shared<ZTController>();
    ZTController::CompleteCreation(owner);
    g_waitOwner = owner.get();
    RDWaitDialogBox box;
    // The box listens to this controller, so a close event the controller sends reaches the
    // running dialog. This stands for the information area, which sends it in the application.
    box.WatchController(owner);
    testkit::ScriptedModal script;
    SRect content{0, 0, 0, 0};
    int32_t waiting = 0;
    script.Then([&](Legacy::SPlatformWindow* record) {
        auto dialog = ZTWindow::FromPlatformWindow(record);
        ASSERT_TRUE(dialog);
        if (auto view = dialog->FindViewById(0x110002)) content = view->GetFrame();
        waiting = IsWaiting();
        // The job ends now; the timer reports it at its next tick, 1.0 s on.
        SetTimer(nullptr, 0, 1000, &ReportJobEnded);
        // The test's clock is moved by hand, so no real second passes. The timer is set before the
        // clock moves, otherwise it would not yet be due.
        w32c::clock::Advance(1000);
    });
    EXPECT_EQ(box.Run(ZTString()), 0);
    EXPECT_EQ(waiting, 1);
    EXPECT_EQ(content.right - content.left, 320);
    EXPECT_EQ(content.bottom - content.top, 120);
    // Without a dialog the close event is ignored.
    ZTEvent late(WaitDialogCloseEvent);
    // An event that comes after the dialog has closed is reported as not handled and does nothing.
    EXPECT_EQ(box.OnEvent(late), 0u);
    // A message replaces the layout's text; the window keeps its centre.
    std::string shown;
    SRect before{0, 0, 0, 0}, after{0, 0, 0, 0};
    script.Then([&](Legacy::SPlatformWindow* record) {
        auto dialog = ZTWindow::FromPlatformWindow(record);
        ASSERT_TRUE(dialog);
        ZTString text;
        if (auto view = std::dynamic_pointer_cast<ZTStaticText>(dialog->FindViewById(0x110003)))
            text = view->GetText();
        shown = Utf8(text);
        after = dialog->GetFrame();
        SetTimer(nullptr, 0, 1000, &ReportJobEnded);
        w32c::clock::Advance(1000);
    });
    // One line of 120 wide letters, far more than the 320 units of the layout's content can take,
    // so the window has to grow.
    const std::string message(120, 'W');
    EXPECT_EQ(box.Run(ZTString(message.c_str())), 0);
    EXPECT_EQ(shown, message);
    // The size without a message is taken last, in a third run of the same box. That also shows
    // that the growth for the long message does not carry over to the next run.
    script.Then([&](Legacy::SPlatformWindow* record) {
        before = ZTWindow::FromPlatformWindow(record)->GetFrame();
        SetTimer(nullptr, 0, 1000, &ReportJobEnded);
        w32c::clock::Advance(1000);
    });
    EXPECT_EQ(box.Run(ZTString()), 0);
    EXPECT_GT(after.right - after.left, before.right - before.left) << "grown for the long line";
    // The sum of left and right is twice the centre, which avoids halving. Frames of 100..420 and
    // 60..461 give 520 and 521: one is 320 wide and the other 401, and the difference of 1 is half
    // a unit of shift, left by rounding.
    EXPECT_LE(std::abs((after.left + after.right) - (before.left + before.right)), 1) << "centred";
    // The controller goes with this test, so the global must not keep pointing at it.
    g_waitOwner = nullptr;
}

// ---- the catalog name dialog ----

using CatalogNameDialog = LoginAreaWindow;

// The name goes in as the proposal and comes back as the answer, so the second run starts from the
// "Inks" of the first.
TEST_F(CatalogNameDialog, TheProposedNameIsSelectedTypingReplacesItAndFortyCharactersAreTheMost) {
    testkit::ScriptedModal script;
    std::string shown, title;
    script.Then([&](Legacy::SPlatformWindow* record) {
        auto dialog = ZTWindow::FromPlatformWindow(record);
        ASSERT_TRUE(dialog);
        title = Utf8(dialog->GetTitle());
        ZTString text;
        GetEditBoxText(dialog->FindViewById(0x30003), text);
        shown = Utf8(text);
        // Typing replaces the selected proposal.
        ti::Type(u"Inks");
        // The letters were injected before this click, so they are in the field by the time the
        // button is handled.
        ClickButton(record, 0x30004);
    });
    ZTString name("Catalog 1");
    EXPECT_EQ(AskCatalogName(name), 1);
    EXPECT_EQ(shown, "Catalog 1");
    EXPECT_EQ(title, "New catalog");
    EXPECT_EQ(Utf8(name), "Inks");
    script.Then([&](Legacy::SPlatformWindow* record) {
        // Of the 45 letters the field takes 40 and drops the last five. The result holds nothing
        // of "Inks", so the proposal was selected in this run too.
        ti::Type(std::u16string(45, u'a'));
        ClickButton(record, 0x30004);
    });
    EXPECT_EQ(AskCatalogName(name), 1);
    EXPECT_EQ(Utf8(name), std::string(40, 'a'));
}

TEST_F(CatalogNameDialog, TheCloseBoxAnswersTwoAndLeavesTheName) {
    testkit::ScriptedModal script;
    script.Then([](Legacy::SPlatformWindow* record) {
        ti::Type(u"other");
        ZTWindow::FromPlatformWindow(record)->GetFrameView()->SendCommand(WindowCloseCommand, 0);
    });
    ZTString name("Catalog 2");
    // With answer 2 the typed text is not handed back, and the caller's string stays as it went
    // in.
    EXPECT_EQ(AskCatalogName(name), 2);
    EXPECT_EQ(Utf8(name), "Catalog 2");
}

// ---- the software-risk dialog ----

using SoftwareRiskDialog = LoginAreaWindow;

// Each risk made here has id 7, so a test that stores several gives the others ids of their own.
SSoftwareRisk Risk(int32_t level, const char* software, const char* url) {
    SSoftwareRisk r;
    r.riskId = 7;
    r.riskLevel = level;
    r.software = ZTString(software);
    r.message = ZTString("Saving may fail with this version.");
    r.url = ZTString(url);
    return r;
}

// What the dialog showed, read while it runs.
struct SShownRisk {
    // A text stays empty when its control is not found, so a missing control fails the comparison
    // in the test.
    std::string title, heading, message, advice;
    bool link = false;
};

// Copies the texts out while the dialog runs, since the window is gone once the call that shows it
// returns. It returns a value, so it cannot use a fatal assertion and leaves by itself after a
// failed check.
SShownRisk ReadRiskDialog(Legacy::SPlatformWindow* record) {
    SShownRisk shown;
    auto dialog = ZTWindow::FromPlatformWindow(record);
    EXPECT_TRUE(dialog);
    if (!dialog) return shown;
    shown.title = Utf8(dialog->GetTitle());
    ZTString text;
    if (GetStaticText(dialog->FindViewById(0xE0002), text)) shown.heading = Utf8(text);
    // The message is an edit box inside a scroll view, so it is reached through the scroll view's
    // content and not by an id of its own.
    if (auto scroll = dialog->FindViewById(0xE0007))
        if (GetEditBoxText(ZTScrollView::GetContentView(scroll), text)) shown.message = Utf8(text);
    if (GetStaticText(dialog->FindViewById(0xE0005), text)) shown.advice = Utf8(text);
    auto link = dialog->FindViewById(0xE0003);
    // A link that exists but is hidden counts as no link, which is the case for a risk without an
    // address.
    shown.link = link && link->IsEffectivelyVisible();
    return shown;
}

TEST_F(SoftwareRiskDialog, ALinkOpensItsAddressAndLeavesTheDialogOpenUntilOk) {
    RecordingOpener opener;
    testkit::ScriptedModal script;
    SShownRisk shown;
    bool stillOpen = false;
    script.Then([&](Legacy::SPlatformWindow* record) {
        shown = ReadRiskDialog(record);
        ClickButton(record, 0xE0003);
        // The click on the link has to be worked off before the state is read, otherwise the
        // dialog would look open whatever the link does.
        Pump();
        stillOpen = ZTWindow::FromPlatformWindow(record) != nullptr && ZTWindow::FromPlatformWindow(record)->IsVisible();
        ClickButton(record, 0xE000C);
    });
    EXPECT_EQ(ShowSoftwareRiskDialog(Risk(1, "Quilvane", "https://www.quilvane.invalid/risk/7")), 1);
    // No step is left over, so the dialog really ran and the answer of 1 came from OK.
    EXPECT_TRUE(testkit::ModalScript().empty());
    EXPECT_EQ(shown.title, "Known problem");
    EXPECT_EQ(shown.heading, "A problem is known with the version of the software installed on this computer.");
    EXPECT_EQ(shown.message, "Saving may fail with this version.");
    // The advice depends on the software's name: the hub's own gets this text, while "velmora" in
    // the next test gets the one about starting the application anyway.
    EXPECT_EQ(shown.advice, "Update Quilvane to a version without this problem.") << "the hub's own advice, case folded";
    EXPECT_TRUE(shown.link);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(opener.Wait(1), (std::vector<std::string>{"https://www.quilvane.invalid/risk/7"}));
}

TEST_F(SoftwareRiskDialog, WithoutAnAddressNoLinkAndTheCloseBoxDeclines) {
    testkit::ScriptedModal script;
    SShownRisk shown;
    script.Then([&](Legacy::SPlatformWindow* record) {
        shown = ReadRiskDialog(record);
        ZTWindow::FromPlatformWindow(record)->GetFrameView()->SendCommand(WindowCloseCommand, 0);
    });
    // Closing answers 0, the refusal. The cases below that show no dialog answer 1, the same as
    // OK, so a risk that cannot be shown holds nothing back.
    EXPECT_EQ(ShowSoftwareRiskDialog(Risk(3, "velmora", "")), 0);
    EXPECT_FALSE(shown.link);
    EXPECT_EQ(shown.advice, "Update the application before you use it. Press OK to start it anyway.");
    // Level 0 is never shown (a modal run would find no script), nor is anything without the layout.
    EXPECT_EQ(ShowSoftwareRiskDialog(Risk(0, "velmora", "https://x.invalid/")), 1);
    DestroyResourceManager();
    EXPECT_EQ(ShowSoftwareRiskDialog(Risk(2, "velmora", "")), 1);
    ZTResourceManager::Create();
    // Other notifications are not the dialog's.
    ZTEvent other(ControlNotificationEvent);
    // A return of 0 leaves the event to other handlers.
    EXPECT_EQ(OnSoftwareRiskClick(other), 0u);
}

TEST_F(LoginAreaWindow, TheRiskButtonShowsEachOfTheHubsWarningsInTurn) {
    OpenMainView();
    login->ShowSoftwareRiskNotice(ZTString());
    Pump();
    // Four risks of which two may appear. The one with level 0 is left out for its level and
    // "velmora" for its name, while "quilvane" and "QUILVANE" both count as the hub.
    auto first = std::make_shared<SSoftwareRisk>(Risk(1, "quilvane", ""));
    auto silent = std::make_shared<SSoftwareRisk>(Risk(0, "quilvane", ""));
    silent->riskId = 8;
    auto second = std::make_shared<SSoftwareRisk>(Risk(2, "QUILVANE", ""));
    second->riskId = 9;
    second->message = ZTString("Second problem.");
    auto sibling = std::make_shared<SSoftwareRisk>(Risk(2, "velmora", ""));
    sibling->riskId = 10;
    SaveSoftwareRisks({first, silent, second, sibling}, ZTString("2026-01-01"));
    testkit::ScriptedModal script;
    std::vector<std::string> messages;
    // Two steps for two dialogs. Each is closed and not confirmed, so the test also shows that a
    // refusal of the first does not keep the second from appearing.
    for (int i = 0; i < 2; ++i)
        script.Then([&](Legacy::SPlatformWindow* record) {
            messages.push_back(ReadRiskDialog(record).message);
            ZTWindow::FromPlatformWindow(record)->GetFrameView()->SendCommand(WindowCloseCommand, 0);
        });
    ClickOn(login->GetSignedOutRow().riskButton);
    EXPECT_TRUE(testkit::ModalScript().empty());
    EXPECT_EQ(messages, (std::vector<std::string>{"Saving may fail with this version.", "Second problem."}));
    // The stored risks outlast the main view, so they are removed here for the tests that expect
    // none.
    ResetStoredSoftwareRisks();
}

} // namespace

namespace {

// Without a program that opens web pages each command of the main view that opens one in the desktop's
// browser, and the software-risk dialog's link, says so instead of nothing happening.
TEST_F(LoginAreaWindow, WithoutADesktopBrowserTheCommandsThatOpenWebPagesSaySo) {
    OpenMainView();
    hubwebviewtest::AlertBoxes boxes;
    // Points the opener at a path under the test's own prefix, replacing a value set before, so
    // starting a browser fails. The variable is removed again at the end.
    setenv("QUILVANE_OPENER", (testkit::CurrentPrefix() + "/no-opener").c_str(), 1);
    const std::string expected = Utf8(GetHubModuleText(0x100DA));
    // The row object stays the same through every sign-in below, so one reference serves all the
    // commands.
    const SLoginAreaRow& in = login->GetSignedInRow();
    using Modal = std::function<void(Legacy::SPlatformWindow*)>;
    // Builds a step that picks the given entry of the user menu, counted from 1 as in the test of
    // its choices.
    const auto menuEntry = [](int entry) -> Modal {
        return [entry](Legacy::SPlatformWindow*) {
            for (int i = 0; i < entry; ++i) ti::Key(VK_DOWN);
            ti::Key(VK_RETURN);
        };
    };
    const Modal riskLink = [this](Legacy::SPlatformWindow* record) {
        ClickButton(record, 0xE0003);
        // Works off the click on the link while the risk dialog is still open. OK is only clicked
        // after that, to end the dialog.
        Pump();
        ClickButton(record, 0xE000C);
    };
    // One row for each command. Commands that open no window of their own before the page leave
    // the step null, and none is queued for them.
    const struct {
        const char* command;
        Modal first;  // the modal window the command opens before the page, if any
        std::function<void()> run;
    } commands[] = {
        {"the gildo points", nullptr, [&] { ClickOn(in.gildoButton); }},
        {"the gold points", nullptr, [&] { ClickOn(in.goldButton); }},
        {"the user menu's own page", menuEntry(1), [&] { ClickOn(in.accountButton); }},
        {"the user menu's user information", menuEntry(2), [&] { ClickOn(in.accountButton); }},
        {"a search of the site", nullptr, [&] { SearchServiceSite(ZTString("tone")); }},
        {"the software-risk dialog's link", riskLink,
         [&] { ShowSoftwareRiskDialog(Risk(1, "Quilvane", "https://www.quilvane.invalid/risk/7")); }},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.command);
        // Signed in afresh for each command, because the user information entry ends the session
        // when its refresh finds no valid token, and the rows after it would find the signed-in
        // row hidden.
        SetPrefetchedLoginState(
            SPrefetchedLoginState{1, ZTString("20"), ZTString("10"), ZTString("hana"), ZTString(), ZTString()});
        controller->RestoreLoginAreaState();
        Pump();
        ASSERT_TRUE(in.row->IsVisible());
        testkit::ScriptedModal script;
        // Steps are used up in the order they were added, so the command's own window comes before
        // the alert.
        if (c.first) script.Then(c.first);
        std::vector<std::string> alerts;
        script.Then([&](Legacy::SPlatformWindow* record) {
            alerts.push_back(hubwebviewtest::AlertBoxes::Text(record));
            ti::Key(VK_RETURN);
        });
        c.run();
        Pump();
        // Exactly one alert: none would mean a silent failure, and two would mean the same failure
        // was reported twice.
        EXPECT_EQ(alerts.size(), 1u) << "the command said nothing";
        // The size check above does not stop the test, so the first alert is only read when there
        // is one. The text is searched for and not compared, as the box may hold more than this
        // sentence.
        if (!alerts.empty()) {
            EXPECT_NE(alerts[0].find(expected), std::string::npos) << alerts[0];
        }
    }
    unsetenv("QUILVANE_OPENER");
}

} // namespace
