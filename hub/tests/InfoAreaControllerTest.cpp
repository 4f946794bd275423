// The information-area controller in a real window with the scriptable bridge: page commands injected
// as "callzel" navigations reach its dispatcher, page views are replaced, the page kinds open their
// addresses, the navigation commands keep to the hub's pages and allowed addresses, the plug-in pages,
// and the cloud-sync timer's interval.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTTimer.h"
#include "framework/app/ZTTimerEventParameter.h"
#include "framework/graphics/ZTIconKindTable.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/ui/tests/TextInputTestKit.h"
#include "framework/library/material/CatalogCloudUpdateList.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/library/jobs/ZTCloudDownloadJobInfo.h"
#include "framework/library/jobs/ZTCloudUploadJobInfo.h"
#include "framework/library/jobs/ZTJobInfo.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/library/jobs/ui/ZTJobManagementBaseController.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "framework/settings/tests/SettingsTestKit.h"
#include "hub/documents/RDDocumentManagerModel.h"
#include "hub/materials/RDMaterialManagerModel.h"
#include "win32compat/kernel/Paths.h"
#include "framework/net/SignInState.h"
#include "hub/services/RDApplicationGrayout.h"
#include "hub/services/RDSavedLogin.h"
#include "framework/settings/ZTProcessWindowRegistry.h"
#include "hub/browser/RDSignIn.h"
#include "hub/browser/RDWebDialog.h"
#include "hub/tests/HubWebViewTestKit.h"
#include "hub/tests/InfoAreaTestKit.h"
#include "testkit/LoopbackServer.h"
#include "testkit/ScriptedModal.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/Clock.h"

using namespace Zantor;
using namespace Zantor::Rhodane;

namespace infoareatest {
namespace {

constexpr const char* kBase = "https://127.0.0.1:8443";

// Base fixture for the page tests and, through InfoAreaTimer, for the job and timer tests. The
// window, the bridge and the page folder come from InfoAreaTest. Tests install the package strings
// first, then make the controller, then talk to it either through the bridge, as a page would, or
// by calling it directly.
class InfoAreaController : public InfoAreaTest {
protected:
    // The locale is fixed because it becomes part of the expected addresses: "/app/en-us/p9" or
    // "/app/en-us/plugin/" would differ under another language of the machine.
    void SetUp() override {
        InfoAreaTest::SetUp();
        SetUILocale(Z("en-us"));
    }
    // The sign-in state belongs to the process, not to the controller. A token or account left by
    // one test would let the next one sign in without its dialog, so it is cleared before the base
    // takes the rest down.
    void TearDown() override {
        ResetSignInState();
        InfoAreaTest::TearDown();
    }
    // Replaces the installed packages with the hub strings alone, with the first map left empty.
    // The flag is the module switch that several page kinds depend on.
    void UseStrings(bool moduleSwitch) { browsertest::InstallPackages({}, InfoAreaHubStrings(moduleSwitch, kBase)); }

    // Injects a page call from one of the hub's own pages.
    std::string Call(int32_t board, const std::string& path) {
        // Returns the bridge's answer to the navigation; "cancel" means that the address was taken
        // as a command and the web view must not go there. The last argument is the page that
        // asks, and it matters: the same call sent with a foreign page address is not served, as
        // the openUrl test shows.
        return bridge_.Notify(board, "willNavigate callzel://" + path, PageUrl("start.html").c_str());
    }

    // Counts the direct children of the area's view that are page views, found by their dynamic
    // type. Page views nested deeper would not be counted.
    size_t PageViewCount() const {
        ZTViewList children;
        controller_->GetView()->GetSubviews(children);
        size_t n = 0;
        for (const auto& child : children) n += std::dynamic_pointer_cast<RDWebViewContainerView>(child) ? 1 : 0;
        return n;
    }
};

// Each command is sent once as a navigation, and the ids the dispatcher received are compared as a
// whole list at the end. That one comparison catches a lost command, a wrong id, a changed order
// and a command delivered twice.
TEST_F(InfoAreaController, EveryMainPageCommandReachesTheDispatcherOnceWithItsId) {
    UseStrings(true);
    auto c = Controller();
    // A fresh controller has no page view, and without one there is no board to send the commands
    // from.
    c->ReplacePageView(c->GetView());
    const int32_t board = PageBoard();
    ASSERT_GT(board, 0);
    std::vector<uint32_t> expected;
    for (const SPageCommand& command : MainPageCommands()) {
        std::string path = command.name;
        // The preview tool's page and the start page that "backAddition" shows take the place of this page
        // view; their tests open them on their own.
        if (path == "viewKindlePreviewtool" || path == "backAddition") continue;
        // Parameters follow the command name as key and value segments, so this path reads as the
        // command "setActiveMenu" with "menu" set to "none".
        if (path == "setActiveMenu") path += "/menu/none";
        EXPECT_EQ(Call(board, path), "cancel") << path;
        // The update command is handled where it arrives, so the area's own view never hears it a second
        // time.
        expected.push_back(command.id->Get());
    }
    EXPECT_EQ(c->received, expected);
}

// Replacing a page view has to do two things: take the old one out of the area's view, so that
// just one is left there, and cut its commands off from the dispatcher. The second is checked by
// sending a command straight from the old view, without the bridge.
TEST_F(InfoAreaController, ASecondPageViewReplacesTheFirstAndTheOldOnesCommandsNoLongerArrive) {
    UseStrings(true);
    auto c = Controller();
    c->ReplacePageView(c->GetView());
    PageBoard();
    // Held here, the old view lives on detached: its commands still reach nobody.
    auto firstView = c->GetPageView();
    c->ReplacePageView(c->GetView());
    const int32_t second = PageBoard();
    ASSERT_GT(second, 0);
    EXPECT_NE(c->GetPageView(), firstView);
    EXPECT_EQ(PageViewCount(), 1u);
    EXPECT_FALSE(c->GetPageView()->IsVisible()) << "hidden until a page is loaded into it";
    // The event carries a valid page code, so the silence that follows comes from the cut
    // connection and not from a command that lacks its parameter.
    ZTEvent direct;
    SetPageCodeParameter(direct, 3);
    firstView->NotifyWith(kCmdGoStartPage.Get(), direct);
    EXPECT_TRUE(c->received.empty());
    // The same command through the new view's board does arrive, and it is the single entry in the
    // list, which also shows that the old view's attempt left nothing behind.
    EXPECT_EQ(Call(second, "goStartPage"), "cancel");
    EXPECT_EQ(c->received, std::vector<uint32_t>{kCmdGoStartPage.Get()});
}

// HandleCommand answers 1 when it served the command and 0 when it did not. The same command id
// and page code are tried under different event kinds, so the kind alone decides the result.
TEST_F(InfoAreaController, OnlyNotificationsAreServedAndTheCloseModalCommandAnswersZero) {
    UseStrings(true);
    auto c = Controller();
    // Query and execute events are filled in completely, with command, sender id and page code, so
    // nothing but their kind can be the reason for the answer 0.
    for (const ZTIdentifier* kind : {&CommandQueryEvent, &CommandExecuteEvent}) {
        ZTCommandEventParameter query(kind->Get());
        query.SetCommand(kCmdGoStartPage.Get());
        ZTEvent event;
        query.WriteTo(event);
        SetSenderId(event, kCmdGoStartPage.Get());
        SetPageCodeParameter(event, 3);
        EXPECT_EQ(c->HandleCommand(event), 0u);
    }
    ZTEvent close(ControlNotificationEvent);
    SetSenderId(close, kCmdCloseModalView.Get());
    EXPECT_EQ(c->HandleCommand(close), 0u);
    ZTEvent none(ControlNotificationEvent);
    EXPECT_EQ(c->HandleCommand(none), 0u) << "no sender id";
    // The counterpart to the loop above: the same sender and page code in a notification event are
    // served and give 1. Without it the zeros could also come from a dispatcher that serves
    // nothing.
    ZTEvent start(ControlNotificationEvent);
    SetSenderId(start, kCmdGoStartPage.Get());
    SetPageCodeParameter(start, 3);
    EXPECT_EQ(c->HandleCommand(start), 1u);
    EXPECT_EQ(c->GetPageView(), nullptr) << "nothing of the above made a page view";
}

// One row per kind: the address the page view is told to open ("" none, "local:" a page of the page
// folder, "service:" an address on the test's service base), whether a fresh page view is made, and
// whether the module switch is needed. The test's framework package names no store address: kind 13 shows
// the offline notice.
constexpr const char* kKindCases = R"([
    {"kind": 1, "address": "local:online.html", "fresh": true, "switch": false},
    {"kind": 2, "address": "local:offline.html", "fresh": true, "switch": false},
    {"kind": 3, "address": "local:offline.html", "fresh": true, "switch": false},
    {"kind": 4, "address": "", "fresh": false, "switch": false},
    {"kind": 5, "address": "", "fresh": false, "switch": false},
    {"kind": 6, "address": "local:start_cloud_index.html", "fresh": true, "switch": true},
    {"kind": 7, "address": "local:cloud_setting.html", "fresh": true, "switch": true},
    {"kind": 8, "address": "service:/app/unchanged", "fresh": true, "switch": true},
    {"kind": 9, "address": "service:/app/en-us/p9", "fresh": true, "switch": true},
    {"kind": 10, "address": "local:start_velmora_index.html", "fresh": true, "switch": true},
    {"kind": 11, "address": "local:start_brisel_index.html", "fresh": true, "switch": true},
    {"kind": 12, "address": "local:start_ostrane_index.html", "fresh": true, "switch": true},
    {"kind": 13, "address": "local:offline.html", "fresh": true, "switch": false},
    {"kind": 14, "address": "", "fresh": true, "switch": true},
    {"kind": 15, "address": "service:/app/en-us/p15", "fresh": true, "switch": true},
    {"kind": 16, "address": "service:/app/en-us/p16", "fresh": true, "switch": false},
    {"kind": 17, "address": "service:/app/en-us/p17", "fresh": true, "switch": false},
    {"kind": 18, "address": "local:start_kindle_index.html", "fresh": true, "switch": true},
    {"kind": 19, "address": "local:start_epub_index.html", "fresh": true, "switch": true},
    {"kind": 20, "address": "local:start_fanzine_index.html", "fresh": true, "switch": true},
    {"kind": 21, "address": "local:start_pixiv_index.html", "fresh": true, "switch": true},
    {"kind": 22, "address": "", "fresh": false, "switch": false}
])";

// Runs the 22 rows twice, with the module switch on and off, on one controller per pass. The page
// view left by one row is the starting point of the next, so each row compares with the view it
// found instead of expecting none.
TEST_F(InfoAreaController, EachPageKindOpensItsAddressOrNothingByTheModuleSwitch) {
    const std::vector<CaseRow> rows = CaseTable(kKindCases);
    ASSERT_EQ(rows.size(), 22u);
    for (bool moduleSwitch : {true, false}) {
        UseStrings(moduleSwitch);
        auto c = Controller();
        for (const CaseRow& row : rows) {
            const int32_t kind = std::stoi(row.at("kind"));
            SCOPED_TRACE("kind " + row.at("kind") + (moduleSwitch ? " switch on" : " switch off"));
            // Seven is a marker that differs from the 0 a shown page writes. If it is still there
            // afterwards, the call did not touch the mode.
            c->pageMode = 7;
            auto before = c->GetPageView();
            bridge_.ClearRecord();
            EXPECT_EQ(c->ShowPageKind(kind), 1);
            Pump();
            // A kind shows a page when its row makes a fresh view and the switch does not stand in
            // the way. Kind 6 needs the switch: it shows its page in the first pass and nothing in
            // the second. Kind 13 does not need it and shows the offline notice in both.
            const bool shows = row.at("fresh") == "true" && (moduleSwitch || row.at("switch") == "false");
            std::string address = row.at("address");
            // The prefix is cut off and the rest completed: "local:" has 6 characters and leaves a
            // file name for LocalPageUrl, "service:" has 8 and leaves a path that starts with a
            // slash, ready to follow the base.
            if (address.rfind("local:", 0) == 0) address = LocalPageUrl(address.substr(6));
            if (address.rfind("service:", 0) == 0) address = kBase + address.substr(8);
            // Kind 14 is the odd case: with the switch on it makes a fresh, visible page view, yet
            // no address is opened, so the list of jumps stays empty although a page counts as
            // shown.
            EXPECT_EQ(Jumps(), shows && !address.empty() ? std::vector<std::string>{address} : std::vector<std::string>{});
            if (shows) {
                EXPECT_NE(c->GetPageView(), before);
                ASSERT_TRUE(c->GetPageView());
                EXPECT_TRUE(c->GetPageView()->IsVisible());
                EXPECT_EQ(c->GetPageMode(), 0);
                EXPECT_EQ(address.find('\\'), std::string::npos);
            } else {
                EXPECT_EQ(c->GetPageView(), before) << "no web view is touched";
                // Kinds 4 and 5 open no web page but still set the mode to 0. Kind 22, and the
                // kinds held back by the switch, leave the marker 7 in place.
                const bool windowKind = kind == 4 || kind == 5;
                EXPECT_EQ(c->GetPageMode(), windowKind ? 0 : 7);
            }
        }
        // The fixture gives up its controller before the loop installs the strings with the other
        // switch value, and the second pass then asks for a controller under those strings.
        controller_.reset();
    }
}

// The page view is kept when it is visible, has its navigation bar shown and the next address is
// on the show-bar list, so moving from q/1 to q/2 stays in one view. The service address that
// follows is allowed but not on that list, and it gets a fresh view.
TEST_F(InfoAreaController, AnAddressOnTheShowBarListReusesAVisiblePageViewWithItsBar) {
    UseStrings(true);
    auto c = Controller();
    c->ShowPage(-1, Z("https://ask.quilvane.invalid/q/1"));
    Pump();
    auto first = c->GetPageView();
    ASSERT_TRUE(first && first->IsVisible());
    first->SetNavigationBarShown(true);
    c->ShowPage(-1, Z("https://ask.quilvane.invalid/q/2"));
    EXPECT_EQ(c->GetPageView(), first);
    c->ShowPage(-1, Z("https://127.0.0.1:8443/app/x"));
    EXPECT_NE(c->GetPageView(), first) << "not on the show-bar list";
}

// Follows one command the whole way: navigation, dispatcher, branch, new page view. The file name
// is written in capitals on purpose, as the start page has to be recognised whatever its letter
// case.
TEST_F(InfoAreaController, ACallzelCommandReachesItsBranchAndSwitchesThePage) {
    UseStrings(true);
    auto c = Controller();
    c->ShowPage(-1, Z("https://ask.quilvane.invalid/q/1"));
    const int32_t board = PageBoard();
    auto before = c->GetPageView();
    bridge_.ClearRecord();
    EXPECT_EQ(Call(board, "goLocalHtml/html/START_INDEX.HTML"), "cancel");
    Pump();
    EXPECT_EQ(c->received, std::vector<uint32_t>{kCmdGoLocalHtml.Get()});
    EXPECT_EQ(c->GetShownPage(), kPageStart);
    EXPECT_NE(c->GetPageView(), before);
    EXPECT_EQ(Jumps(), std::vector<std::string>{LocalPageUrl("offline.html")}) << "the start page while offline";
}

// The names are refused for their form, so most of the files behind them are really created:
// without x.htm or a/b.html on disk, a refusal could just mean that the file was not found. For
// "missing.html" absence is the reason, since its form is fine.
TEST_F(InfoAreaController, LocalPagesOpenOnlyBareNamesThatLieInThePageFolder) {
    UseStrings(true);
    browsertest::WriteText(pages_ + "/x.html", "<html></html>");
    browsertest::WriteText(pages_ + "/x.htm", "<html></html>");
    mkdir((pages_ + "/a").c_str(), 0700);
    browsertest::WriteText(pages_ + "/a/b.html", "<html></html>");
    browsertest::WriteText(testkit::CurrentPrefix() + "/drive_c/x.html", "<html></html>");
    auto c = Controller();
    c->ShowPage(-1, Z("https://ask.quilvane.invalid/q/1"));
    // Separators are tried plain and percent-encoded, because "%2F" turns into a slash only after
    // the path has been split into segments. The last name ends in an encoded zero character,
    // which could otherwise cut the name short to the existing x.html.
    for (const char* name : {"..%2Fx.html", "../x.html", "a/b.html", "a%2Fb.html", "x.htm", "missing.html", "x.html%00"}) {
        const int32_t board = PageBoard();
        auto before = c->GetPageView();
        bridge_.ClearRecord();
        Call(board, std::string("goLocalHtml/html/") + name);
        Pump();
        EXPECT_EQ(c->GetPageView(), before) << name;
        EXPECT_TRUE(Jumps().empty()) << name;
    }
    // The bare name of an existing file opens, so the refusals above are not caused by the command
    // failing altogether. The board is fetched again so that the call goes to the current view.
    const int32_t board = PageBoard();
    bridge_.ClearRecord();
    Call(board, "goLocalHtml/html/x.html");
    Pump();
    EXPECT_EQ(Jumps(), std::vector<std::string>{LocalPageUrl("x.html")});
    EXPECT_TRUE(c->GetPageView()->IsVisible());
}

// Without a program that opens web pages, a page's link to the system's browser says so.
TEST_F(InfoAreaController, WithoutADesktopBrowserAPagesLinkToTheBrowserSaysSo) {
    // The message is replaced by a known text before the strings are installed, so the alert can
    // be recognised by its content and not just by the fact that a box appeared.
    auto strings = InfoAreaHubStrings(true, kBase);
    strings[0x100DA] = "No program opens web pages.";
    browsertest::InstallPackages({}, strings);
    hubwebviewtest::AlertBoxes boxes;
    // Names a program path at which this test creates nothing, so starting the opener has to fail.
    // The variable belongs to the process and is removed again below, or later tests would inherit
    // it.
    setenv("QUILVANE_OPENER", (testkit::CurrentPrefix() + "/no-opener").c_str(), 1);
    auto c = Controller();
    c->ShowPage(-1, Z("https://ask.quilvane.invalid/q/1"));
    const int32_t board = PageBoard();
    std::vector<std::string> alerts;
    {
        // The answer must be scripted before the command is sent: the alert runs its own modal
        // loop inside the call, and this step reads its text and ends the loop. Without it the
        // call would wait for a user.
        testkit::ScriptedModal script;
        script.Then([&](Legacy::SPlatformWindow* record) {
            alerts.push_back(hubwebviewtest::AlertBoxes::Text(record));
            Legacy::EndModalLoop(record, 1);
        });
        Call(board, "openUrl/url/https%3A%2F%2F127.0.0.1%3A8443%2Fapp%2Fok/view/browser");
        Pump();
    }
    unsetenv("QUILVANE_OPENER");
    ASSERT_EQ(alerts.size(), 1u) << "the link said nothing";
    EXPECT_NE(alerts[0].find("No program opens web pages."), std::string::npos) << alerts[0];
}

TEST_F(InfoAreaController, OpenUrlGoesToTheSystemsBrowserOnlyForAllowedWebAddresses) {
    UseStrings(true);
    const std::string dir = testkit::CurrentPrefix();
    // Stands in for the system's browser: the script appends the address it is given to a file,
    // one line per start. Appending matters, because a second start would show up as a second line
    // and not overwrite the first.
    browsertest::WriteText(dir + "/opener.sh", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + dir + "/opened.txt'\n");
    chmod((dir + "/opener.sh").c_str(), 0700);
    setenv("QUILVANE_OPENER", (dir + "/opener.sh").c_str(), 1);
    auto c = Controller();
    c->ShowPage(-1, Z("https://ask.quilvane.invalid/q/1"));
    const int32_t board = PageBoard();
    auto view = c->GetPageView();
    // Four addresses that must not leave the hub: a file, the hub's own scheme, a host that is not
    // allowed, and an allowed host whose path decodes to "a b" with a space in it.
    for (const char* url : {"file%3A%2F%2FC%3A%2Fx.html", "quilvane%3A%2F%2FPlugInNotFound%2Cx",
                            "https%3A%2F%2Fother.invalid%2Fp", "https%3A%2F%2F127.0.0.1%3A8443%2Fapp%2Fa%20b"})
        Call(board, std::string("openUrl/url/") + url + "/view/browser");
    Call(board, "openUrl/url/https%3A%2F%2F127.0.0.1%3A8443%2Fapp%2Fok/view/browser");
    // A page that is not the hub's own never reaches the shell, even with an allowed address.
    bridge_.Notify(board, "willNavigate callzel://openUrl/url/https%3A%2F%2F127.0.0.1%3A8443%2Fapp%2Fother/view/browser",
                   "https://other.invalid/");
    std::string opened;
    // The opener is a separate process and may write after the call has returned, so the file is
    // polled for its first full line, 1000 times 10 ms or about ten seconds at most. When nothing
    // arrives, the comparison below fails with an empty text.
    for (int i = 0; i < 1000 && opened.find('\n') == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        opened = browsertest::ReadText(dir + "/opened.txt");
    }
    unsetenv("QUILVANE_OPENER");
    // The whole file is compared, not searched: a refused address sent earlier and written before
    // the allowed one would make the text longer.
    EXPECT_EQ(opened, "https://127.0.0.1:8443/app/ok\n");
    EXPECT_EQ(c->GetPageView(), view) << "the page view is left as it was";
    EXPECT_EQ(U(c->GetPendingPageUrl()), "https://127.0.0.1:8443/app/ok");
    // Without "view=browser" the address opens inside the hub, in the same page view.
    bridge_.ClearRecord();
    Call(board, "openUrl/url/https%3A%2F%2F127.0.0.1%3A8443%2Fapp%2Finside");
    EXPECT_EQ(c->GetPageView(), view);
    EXPECT_EQ(Jumps(), std::vector<std::string>{"https://127.0.0.1:8443/app/inside"});
    EXPECT_EQ(c->GetOpenUrlInPageView(), 0) << "the flag goes back to 0 once used";
}

// Checks which event each command ends in and with which code. The events are posted and not sent,
// so they are counted after the queue has been pumped.
TEST_F(InfoAreaController, MenuAndStartPageCommandsPostTheirCodesToTheMainWindow) {
    UseStrings(true);
    auto c = Controller();
    EventCounter heard(*c, {&MarkPageEvent, &SelectPageEvent});
    c->ReplacePageView(c->GetView());
    const int32_t board = PageBoard();
    Call(board, "setActiveMenu/menu/license");
    Call(board, "setActiveMenu/menu/myUpload");
    Call(board, "goStartPage");
    Pump();
    // Three calls give two events: the license menu marks page 14 and the start page command
    // selects page 3, while "myUpload" posts neither of the two kinds listened for.
    EXPECT_EQ(heard.heard, (std::vector<std::pair<uint32_t, int32_t>>{{MarkPageEvent.Get(), 14}, {SelectPageEvent.Get(), 3}}));
}

// Three commands carry an address, each under a parameter key of its own, and each has to check
// it. A refused address leaves the view as it is; an allowed one under the same key opens in a
// fresh view, which shows that the key was the right one.
TEST_F(InfoAreaController, PageAddressesThatTheListRefusesAreNotOpened) {
    UseStrings(true);
    auto c = Controller();
    c->ReplacePageView(c->GetView());
    auto view = c->GetPageView();
    for (const ZTIdentifier* id : {&kCmdGoCloudEnv, &kCmdCloudSettingLogin, &kCmdJumpToUrl}) {
        ZTEvent event;
        const ZTIdentifier& key = id == &kCmdGoCloudEnv ? ParamOpenUrl : id == &kCmdCloudSettingLogin ? ParamLoginUrl : ParamJumpUrl;
        event.GetParameters().SetStringValue(key, Z("https://other.invalid/x"));
        view->NotifyWith(id->Get(), event);
        EXPECT_EQ(c->GetPageView(), view);
        ZTEvent allowed;
        allowed.GetParameters().SetStringValue(key, Z("https://127.0.0.1:8443/app/env"));
        bridge_.ClearRecord();
        view->NotifyWith(id->Get(), allowed);
        Pump();
        EXPECT_NE(c->GetPageView(), view);
        EXPECT_EQ(Jumps(), std::vector<std::string>{"https://127.0.0.1:8443/app/env"});
        // The opening replaced the page view, and a replaced view no longer reaches the
        // controller. The next command must therefore be sent from the new one.
        view = c->GetPageView();
    }
}

// The cloud settings page's Back goes to the local cloud page; a file outside the page folders stays shut.
TEST_F(InfoAreaController, TheCloudEnvironmentCommandOpensALocalPageOfThePageFolderOnly) {
    UseStrings(true);
    auto c = Controller();
    c->ReplacePageView(c->GetView());
    const std::string outside = "file://" + U(browsertest::WinPath(testkit::CurrentPrefix() + "/drive_c/x.html"));
    const struct {
        std::string address;
        bool opened;
    } cases[] = {{LocalPageUrl("start_cloud_index.html"), true}, {outside, false}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.address);
        auto view = c->GetPageView();
        ZTEvent event;
        // A local page travels under the same parameter as a service address, so this command has
        // to tell the two apart by the address itself.
        event.GetParameters().SetStringValue(ParamOpenUrl, Z(row.address));
        bridge_.ClearRecord();
        view->NotifyWith(kCmdGoCloudEnv.Get(), event);
        Pump();
        EXPECT_EQ(Jumps(), row.opened ? std::vector<std::string>{row.address} : std::vector<std::string>{});
        EXPECT_EQ(c->GetPageView() != view, row.opened);
    }
}

// Offline a service address given to the area (the notice page the connection notice offers) shows the
// offline notice instead of a page that stays loading; local pages open as ever.
TEST_F(InfoAreaController, OfflineAServiceAddressShowsTheOfflineNotice) {
    UseStrings(true);
    browsertest::WriteText(pages_ + "/x.html", "<html></html>");
    auto c = Controller();
    // The offline flag outlives the controller, so its value is kept here and put back at the end
    // for the tests that follow.
    const int32_t wasOffline = IsOffline();
    SetOffline(1);
    // Each row is the address asked for and the address that must really be opened. The second one
    // is on the show-bar list, and that gives it no exception; the local page is the row that
    // passes unchanged.
    const struct {
        std::string address, shown;
    } cases[] = {{"https://www.quilvane.invalid/support/notice", LocalPageUrl("offline.html")},
                 {"https://ask.quilvane.invalid/q/1", LocalPageUrl("offline.html")},
                 {LocalPageUrl("x.html"), LocalPageUrl("x.html")}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.address);
        bridge_.ClearRecord();
        c->OpenAddress(Z(row.address));
        Pump();
        EXPECT_EQ(Jumps(), std::vector<std::string>{row.shown});
        ASSERT_TRUE(c->GetPageView());
        EXPECT_TRUE(c->GetPageView()->IsVisible());
    }
    SetOffline(wasOffline);
}

// Every finished load here records its address, but just the hub's own local page posts the
// page-loaded event. The web address comes first, so the count of 0 is read before the local load
// raises it to 1.
TEST_F(InfoAreaController, PageLoadsRecordTheAddressAndALocalLoadPostsThePageLoadedEvent) {
    UseStrings(true);
    auto c = Controller();
    EventCounter heard(*c, {&kEventPageLoaded, &kEventLoginChanged});
    c->ShowPage(-1, Z("https://ask.quilvane.invalid/q/1"));
    const int32_t board = PageBoard();
    EXPECT_EQ(bridge_.Notify(board, "didComplete https://ask.quilvane.invalid/q/1"), "");
    Pump();
    EXPECT_EQ(U(c->GetPendingPageUrl()), "https://ask.quilvane.invalid/q/1");
    EXPECT_EQ(heard.Count(kEventPageLoaded), 0);
    EXPECT_EQ(bridge_.Notify(board, "didComplete " + PageUrl("start.html")), "");
    Pump();
    EXPECT_EQ(U(c->GetPendingPageUrl()), PageUrl("start.html"));
    EXPECT_EQ(heard.Count(kEventPageLoaded), 1);
    // The page's report that a login is complete needs no parameters, and it is passed on to the
    // main window as a login change.
    ZTEvent completed;
    c->GetPageView()->NotifyWith(kCmdLoginCompleted.Get(), completed);
    Pump();
    EXPECT_EQ(heard.Count(kEventLoginChanged), 1);
}

// The plug-in link commands: code, identifier and series; whether an alert shows, the page ("plugin:" and
// "series:" the two service pages, "" none).
constexpr const char* kPlugInCases = R"([
    {"code": "-205", "id": "x.y.z", "series": "", "alert": true, "page": "series:x.y"},
    {"code": "-205", "id": "single", "series": "", "alert": true, "page": "series:"},
    {"code": "-101", "id": "x.y.z", "series": "", "alert": false, "page": "plugin:x.y.z"},
    {"code": "7", "id": "x.y.z", "series": "", "alert": true, "page": "plugin:x.y.z"},
    {"code": "7", "id": "x.y.z", "series": "s.t", "alert": true, "page": "series:s.t"},
    {"code": "-101", "id": "a/../b", "series": "", "alert": false, "page": ""},
    {"code": "-101", "id": "a..b", "series": "", "alert": false, "page": ""},
    {"code": "-205", "id": "x.y/z", "series": "", "alert": true, "page": "series:x"},
    {"code": "-101", "id": "x.y/z", "series": "", "alert": false, "page": ""}
])";

// The code decides alert and page. -205 always leads to a series: a missing one is derived by
// cutting the identifier at its last dot, so "x.y.z" gives "x.y" and "single" gives an empty one.
// -101 shows no alert. With code 7 a given series wins over the plug-in page. An identifier with a
// slash or an empty part opens nothing.
TEST_F(InfoAreaController, PlugInErrorsShowTheirAlertAndThePluginOrSeriesPage) {
    UseStrings(true);
    const std::string plugin = std::string(kBase) + "/app/en-us/plugin/", series = std::string(kBase) + "/app/en-us/series/";
    const std::vector<CaseRow> rows = CaseTable(kPlugInCases);
    ASSERT_EQ(rows.size(), 9u);
    PrepareAlertBoxes();
    auto c = Controller();
    testkit::ScriptedModal script;
    for (const CaseRow& row : rows) {
        SCOPED_TRACE(row.at("code") + " " + row.at("id") + " " + row.at("series"));
        const bool alert = row.at("alert") == "true";
        std::string page = row.at("page");
        // Both markers are 7 characters long, so the rest is the identifier. "series:" with
        // nothing behind it becomes the series address with an empty end, which still counts as a
        // page to open.
        if (page.rfind("plugin:", 0) == 0) page = plugin + page.substr(7);
        if (page.rfind("series:", 0) == 0) page = series + page.substr(7);
        int alerts = 0;
        // A step is scripted just for the rows that expect an alert. A leftover step would answer
        // the box of a later row and blur the count there.
        if (alert)
            script.Then([&alerts](Legacy::SPlatformWindow* record) {
                ++alerts;
                Legacy::EndModalLoop(record, 1);
            });
        auto before = c->GetPageView();
        bridge_.ClearRecord();
        c->HandlePlugInError(Z(row.at("code")), Z(row.at("id")), Z(row.at("series")));
        Pump();
        EXPECT_EQ(alerts, alert ? 1 : 0);
        // Rows without a page must leave the area alone: same page view, no jump. The row of code
        // -205 with "x.y/z" is not one of them, as cutting at the last dot removes the slash too
        // and leaves the valid series "x".
        if (page.empty()) {
            EXPECT_EQ(c->GetPageView(), before);
            EXPECT_TRUE(Jumps().empty());
        } else {
            EXPECT_EQ(Jumps(), std::vector<std::string>{page});
            EXPECT_TRUE(c->GetPageView()->IsVisible());
        }
    }
    bridge_.ClearRecord();
    c->ShowPlugInPage(Z("p.q"));
    Pump();
    EXPECT_EQ(Jumps(), std::vector<std::string>{plugin + "p.q"});
    bridge_.ClearRecord();
    c->OpenPlugInStore();
    Pump();
    EXPECT_EQ(Jumps(), std::vector<std::string>{std::string(kBase) + "/app/en-us/plugin-store"});
    EXPECT_TRUE(c->GetPageView()->IsVisible());
    // The fixture's controller is let go first, then the icon table and the font manager that the
    // alert boxes needed are destroyed.
    controller_.reset();
    DestroyIconKindTable();
    DeleteFontManager();
}

// One flag gives two opposite layouts: true shows the given child and hides its siblings, false
// hides it and shows them. Both directions are run on the same pair of views, so the second call
// also has to undo the first.
TEST_F(InfoAreaController, ShowOnlyViewShowsOneChildOrHidesItAndShowsTheOthers) {
    UseStrings(true);
    auto c = Controller();
    auto a = ZTView::Create(), b = ZTView::Create();
    c->GetView()->AddSubview(a);
    c->GetView()->AddSubview(b);
    c->ShowOnlyView(a, true);
    EXPECT_TRUE(a->IsVisible());
    EXPECT_FALSE(b->IsVisible());
    c->ShowOnlyView(a, false);
    EXPECT_FALSE(a->IsVisible());
    EXPECT_TRUE(b->IsVisible());
}

// Two parts: the work context is filled and emptied again, and then Login is tried with two page
// codes. Code 12 calls the page's own "afterLogin" function, code 5 would open the recorded
// address instead.
TEST_F(InfoAreaController, ResettingTheWorkContextEmptiesItAndLoginWithAPageCodeCallsAfterLogin) {
    UseStrings(false);
    auto c = Controller();
    c->workPath = Z("C:\\pkg");
    c->workUuid = Z("u-1");
    c->workList.push_back(std::make_shared<ZTString>(Z("a")));
    c->ResetWorkContext();
    EXPECT_FALSE(c->workCatalog);
    EXPECT_FALSE(c->workItem);
    EXPECT_EQ(c->workPath.GetLength(), 0);
    EXPECT_EQ(c->workUuid.GetLength(), 0);
    EXPECT_TRUE(c->workList.empty());
    // Nobody to sign in: the page is refreshed all the same, and the login change is posted.
    EventCounter heard(*c, {&kEventLoginChanged});
    c->ShowPage(-1, Z("https://ask.quilvane.invalid/q/1"));
    const int32_t board = PageBoard();
    // The scripted bridge is given an answer for the page function before Login calls it. The
    // record is cleared afterwards so that it holds just what the login causes.
    bridge_.Answer("afterLogin", "");
    bridge_.ClearRecord();
    c->Login(12);
    Pump();
    // The record names the board that was called, so the search proves that the script ran in the
    // current page view and not merely somewhere.
    EXPECT_NE(bridge_.Record().find(std::to_string(board) + " call \"afterLogin\""), std::string::npos) << bridge_.Record();
    EXPECT_EQ(heard.Count(kEventLoginChanged), 1);
    // Page code 5 with a refused recorded address leaves the page as it was.
    bridge_.ClearRecord();
    c->Login(5);
    Pump();
    EXPECT_TRUE(Jumps().empty());
    EXPECT_EQ(bridge_.Record().find("afterLogin"), std::string::npos);
}

// EnsureLoggedIn is called three times: no token and a cancelled dialog, no token and an accepted
// dialog, and a held token. The return value, the dialog count, the posted events and the requests
// seen by the server together tell which way each call took.
TEST_F(InfoAreaController, SignInFromTheAreaRefreshesAHeldTokenAndSignsInOnlyWhenNoneIsHeld) {
    testkit::LoopbackServer server("loopback_http_server.py");
    // The loopback server speaks HTTPS with its own certificate, so the client has to be given the
    // matching authority file before the first request.
    setenv("QUILVANE_CA_FILE", server.CAFile().c_str(), 1);
    browsertest::InstallPackages({{kSignInAddressId, server.Url(testkit::LoopbackServer::kHttps, "/login")},
                                  {kTokenAddressId, server.Url(testkit::LoopbackServer::kHttps, "/token")}},
                                 InfoAreaHubStrings(false, kBase));
    // The raw string keeps its backslashes, because this text is placed inside a JSON string of
    // the route table and its quotes must still be escaped there. The server then sends it out as
    // plain JSON.
    const std::string reply = R"({\"auth_token\": \"tok-1\", \"expires_in\": 3600, )"
                              R"(\"account_info\": {\"quil_user_id\": 42, \"quil_user_handle\": \"hana\"}})";
    // Both routes give the same token, so the token's text cannot tell a refresh from a sign-in.
    // The count of requested paths at the end does that.
    server.SetRoutes("{\"/login\": {\"responses\": [{\"json\": \"" + reply + "\"}]}, \"/token\": {\"responses\": "
                     "[{\"json\": \"" + reply + "\"}]}}");
    auto c = Controller();
    EventCounter heard(*c, {&kEventLoginChanged});
    // The sign-in dialog: cancelled first, then filled in and accepted.
    int dialogs = 0;
    bool accept = false;
    // Takes the place of the dialog. Returning 2 is a cancel, and returning 1 accepts the account
    // and password written through the references.
    SetLoginDialogRunnerForTesting([&](ZTString& id, ZTString& password, int32_t&, uint32_t&, uint32_t) {
        ++dialogs;
        if (!accept) return 2;
        id = Z("hana");
        password = Z("secret");
        return 1;
    });
    ZTString token, page;
    // Starts at 7 so that the 0 read after the call is known to have been written by it, even
    // though the sign-in was cancelled.
    int32_t jump = 7;
    EXPECT_EQ(c->EnsureLoggedIn(token, page, jump), 0) << "no token and the dialog cancelled";
    EXPECT_EQ(jump, 0);
    EXPECT_EQ(dialogs, 1);
    Pump();
    EXPECT_EQ(heard.Count(kEventLoginChanged), 0) << "a cancelled dialog posts nothing";
    accept = true;
    EXPECT_EQ(c->EnsureLoggedIn(token, page, jump), 1);
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(U(token), "tok-1");
    EXPECT_EQ(jump, 0);
    EXPECT_EQ(page.GetLength(), 0);
    Pump();
    EXPECT_EQ(heard.Count(kEventLoginChanged), 1) << "one sign-in, one login change";
    // Now held: refreshed, with no sign-in and nothing posted.
    token.Clear();
    EXPECT_EQ(c->EnsureLoggedIn(token, page, jump), 1);
    EXPECT_EQ(U(token), "tok-1");
    Pump();
    EXPECT_EQ(heard.Count(kEventLoginChanged), 1);
    int logins = 0, refreshes = 0;
    // Three calls leave one request for "/login" and one for "/token": the cancelled dialog sent
    // nothing, the accepted one signed in, and the held token was renewed.
    for (const auto& capture : server.Captures()) {
        logins += capture.path == "/login" ? 1 : 0;
        refreshes += capture.path == "/token" ? 1 : 0;
    }
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(refreshes, 1) << "the held token's time was reset, so it is renewed";
    EXPECT_EQ(dialogs, 2) << "a held token shows no dialog";
    unsetenv("QUILVANE_CA_FILE");
}

// The refused address is sent first, without a scripted step, and has to come back with 0. The
// allowed one then blocks in the dialog's modal loop until the scripted step closes it.
TEST_F(InfoAreaController, TheModalViewOpensOnlyAllowedAddresses) {
    UseStrings(true);
    auto c = Controller();
    c->ReplacePageView(c->GetView());
    auto view = c->GetPageView();
    // The grayout is created before the first modal view is asked for and destroyed after the last
    // one has closed.
    CreateApplicationGrayout();
    testkit::ScriptedModal script;
    ZTEvent refused;
    refused.GetParameters().SetStringValue(ParamModalUrl, Z("https://other.invalid/m"));
    EXPECT_EQ(view->NotifyWith(kCmdModalView.Get(), refused), 0u);
    // The allowed page opens in the web dialog, and its own "closeModalView" closes it.
    int loops = 0;
    bool dialogShown = false;
    script.Then([&](Legacy::SPlatformWindow* record) {
        ++loops;
        const auto dialog = GetWebDialogView();
        dialogShown = dialog != nullptr;
        // If the page opened elsewhere, there is no dialog to send the close command to. The loop
        // is ended directly, so the test fails on its flag and does not hang.
        if (!dialog) {
            Legacy::EndModalLoop(record, 0);
            return;
        }
        ZTEvent close;
        // Closes the dialog the way its page would, by the command from its own view. NotifyWith
        // on the dialog ends the modal loop, so the outer call returns.
        dialog->NotifyWith(kCmdCloseModalView.Get(), close);
    });
    ZTEvent allowed;
    allowed.GetParameters().SetStringValue(ParamModalUrl, Z("https://127.0.0.1:8443/app/modal"));
    view->NotifyWith(kCmdModalView.Get(), allowed);
    EXPECT_EQ(loops, 1);
    EXPECT_TRUE(dialogShown) << "the page opened elsewhere than in the web dialog";
    EXPECT_FALSE(GetWebDialogView()) << "the dialog stayed open";
    EXPECT_EQ(c->GetPageView(), view) << "the area's page stays";
    DestroyApplicationGrayout();
}

// The controller with its model on a data root of its own (catalogs, configuration store, the update
// list), for the job list and the cloud-sync timer.
class InfoAreaTimer : public InfoAreaController {
protected:
    // The order matters. The program path and the preference manager come before the user folders,
    // the folders before the process locks, and the catalog paths are asked for once the folders
    // are known. The timer list exists before a test makes its controller, which registers its
    // timer there.
    void SetUp() override {
        InfoAreaController::SetUp();
        UseStrings(true);
        sources_ = std::make_unique<settingstest::WithDatabaseSources>();
        ResetUserFolderStateForTests();
        const std::string root = testkit::CurrentPrefix();
        std::filesystem::create_directories(root + "/apps/Quilvane");
        SetProgramFilePathForTests(ZTString(std::u16string_view(w32c::ToWindowsPath(root + "/apps/Quilvane/quilvane.exe"))));
        CreatePreferenceManager();
        InitUserFolders(ZTString("QuilvaneData"), ZTString("VANDREL"), 1, 1);
        // The shared folder an earlier test prepared went with its data root: this test's is made afresh.
        ForgetInterProcessFolderForTests();
        RegisterProcessLocks(ZTString("VANDREL"));
        RDMaterialManagerModel::Reset();
        RDDocumentManagerModel::Reset();
        ZTString common, material, catalog, folderTags, documents, documentCatalog, documentTags;
        GetMaterialCatalogPaths(common, material, catalog, folderTags);
        GetDocumentCatalogPaths(documents, documentCatalog, documentTags);
        // Creates the folders that will hold the two catalog files, with missing parents included.
        // The stored paths are Windows paths, so each one is translated before the file system is
        // asked.
        for (const ZTString* path : {&catalog, &documentCatalog})
            std::filesystem::create_directories(std::filesystem::path(w32c::ToUnixPath(path->GetView(), true)).parent_path());
        CreateTimerList();
    }
    // Undoes SetUp from the last step to the first: the controller goes before its model, both
    // before the timer list, and the database sources stay until the stores are closed.
    void TearDown() override {
        controller_.reset();
        model_.reset();
        DestroyTimerList();
        RDMaterialManagerModel::Reset();
        RDDocumentManagerModel::Reset();
        ReleaseProcessLocks();
        DestroyPreferenceManager();
        SetProgramFilePathForTests(ZTString());
        ResetUserFolderStateForTests();
        sources_.reset();
        InfoAreaController::TearDown();
    }

    // Loads the stored record first and changes two fields, so the other settings survive the
    // write. The period is in minutes. Tests call it before they make the controller, whose timer
    // takes its interval from this record.
    void Configure(uint32_t sync, int32_t period) {
        auto record = std::make_shared<SAppConfig>();
        LoadAppConfig(record);
        record->useCloudSync = sync;
        record->cloudSyncTermMin = period;
        WriteAppConfig(record);
    }

    // The download jobs' catalogs, in list order.
    std::vector<std::string> DownloadJobs() const {
        // Gives an empty list when there is no job controller or no model. Jobs without a download
        // part are passed over, so the result can be shorter than the job list.
        std::vector<std::string> out;
        auto jobs = controller_->GetJobManagementController();
        if (!jobs) return out;
        auto model = jobs->GetTypedModel();
        for (int32_t i = 0; model && i < model->GetCount(); ++i)
            if (auto job = model->GetJobAt(i); job && job->download) out.push_back(U(job->download->target));
        return out;
    }

    // Every job, as "down:" or "up:" and its catalog, in list order.
    std::vector<std::string> CloudJobs() const {
        // Looks at both parts of each job and names uploads by their key and downloads by their
        // target, so one comparison covers the kinds, the catalogs and their order.
        std::vector<std::string> out;
        auto jobs = controller_->GetJobManagementController();
        auto model = jobs ? jobs->GetTypedModel() : nullptr;
        for (int32_t i = 0; model && i < model->GetCount(); ++i) {
            const auto job = model->GetJobAt(i);
            if (job && job->download) out.push_back("down:" + U(job->download->target));
            if (job && job->upload) out.push_back("up:" + U(job->upload->key));
        }
        return out;
    }

    // Reads the stored update list, not the controller's state, so it shows what would be left for
    // the next pass. A null entry is kept as an empty text and does not shift the others.
    static std::vector<std::string> PendingEntries() {
        std::vector<std::shared_ptr<ZTString>> entries;
        ReadCatalogCloudUpdateList(entries, false);
        std::vector<std::string> out;
        for (const auto& e : entries) out.push_back(e ? U(*e) : "");
        return out;
    }

    // The service's sign-in on the server, which signs in the account the user types ("hana").
    static void SignInService(testkit::LoopbackServer& server) {
        // Reinstalls the packages with the server's sign-in and token addresses, so it replaces
        // the strings from SetUp. The account and password are kept in the process, which lets a
        // cloud pass sign in without a dialog. The caller removes the environment variable when it
        // is done.
        setenv("QUILVANE_CA_FILE", server.CAFile().c_str(), 1);
        browsertest::InstallPackages({{kSignInAddressId, server.Url(testkit::LoopbackServer::kHttps, "/login")},
                                      {kTokenAddressId, server.Url(testkit::LoopbackServer::kHttps, "/token")}},
                                     InfoAreaHubStrings(true, kBase));
        server.SetRoutes(R"({"/login": {"responses": [{"json": "{\"auth_token\": \"tok-9\", \"expires_in\": 3600, )"
                         R"(\"account_info\": {\"quil_user_id\": 42, \"quil_user_handle\": \"hana\"}}"}]}})");
        SetSignInAccountName(Z("hana"));
        SetSignInPassword(Z("secret"));
    }

    // Runs one cloud pass at once by handing OnTimer the event that the timer would send, with no
    // clock involved. It returns 0 when sync is off and 1 when the pass ran, even if the sign-in
    // failed and no job was added.
    uint32_t FireCloudTimer() {
        ZTEvent event;
        ZTTimerEventParameter parameter(TimerEvent.Get());
        parameter.SetTarget(kCloudSyncTimerTarget);
        parameter.WriteTo(event);
        return controller_->OnTimer(event);
    }

    std::unique_ptr<settingstest::WithDatabaseSources> sources_;
};

// Ten minutes are 600,000 ms. The clock is moved by hand: at 599,999 ms a tick must not fire, one
// millisecond later it must. This pins the interval exactly, where a real wait could only bound
// it.
TEST_F(InfoAreaTimer, APeriodOfTenMinutesFiresTheCloudTimerEverySixHundredSeconds) {
    Configure(1, 10);
    auto c = ControllerWithModel();
    ASSERT_TRUE(c->GetJobListController());
    ASSERT_TRUE(c->GetJobManagementController());
    EXPECT_EQ(c->timer.GetTargets(), std::vector<uintptr_t>{kCloudSyncTimerTarget});
    ZTEvent tick;
    w32c::clock::Advance(599999);
    OnTimerTick(tick);
    EXPECT_TRUE(c->fired.empty());
    w32c::clock::Advance(1);
    OnTimerTick(tick);
    EXPECT_EQ(c->fired, std::vector<uintptr_t>{kCloudSyncTimerTarget});
}

// A stored period that is no usable number of minutes (none, negative, or so long that the interval
// wraps) runs the pass every default thirty minutes, never on every tick.
TEST_F(InfoAreaTimer, AnUnusableStoredPeriodRunsTheCloudPassEveryThirtyMinutes) {
    // Each value gets a controller of its own, because the stored period has to be in place before
    // the timer is started.
    for (const int32_t stored : {0, -5, 153722868, std::numeric_limits<int32_t>::max()}) {
        Configure(1, stored);
        auto c = ControllerWithModel();
        ZTEvent tick;
        w32c::clock::Advance(1);
        OnTimerTick(tick);
        w32c::clock::Advance(60000);
        OnTimerTick(tick);
        EXPECT_TRUE(c->fired.empty()) << stored << " fired within the first minute";
        // The three steps add up to exactly thirty minutes: 1 + 60,000 + 1,739,999 = 1,800,000 ms.
        // One single firing is expected by then, so neither of the two earlier ticks may have
        // fired.
        w32c::clock::Advance(30 * 60000 - 60001);
        OnTimerTick(tick);
        EXPECT_EQ(c->fired, std::vector<uintptr_t>{kCloudSyncTimerTarget}) << stored;
        // The window is kept for the whole loop, so the old view is taken out of it before the
        // next controller is made.
        c->GetView()->RemoveFromParent();
        controller_.reset();
    }
}

// The service refusing the kept password: each refused sign-in doubles the passes that try none.
TEST_F(InfoAreaTimer, ARefusedSignInIsTriedAgainOnlyAfterGrowingPauses) {
    testkit::LoopbackServer server("loopback_http_server.py");
    SignInService(server);
    // Keeps the addresses and the account from SignInService but lets the server answer each
    // sign-in with 401.
    server.SetRoutes(R"({"/login": {"responses": [{"status": 401, "body": "{}"}]}})");
    Configure(1, 30);
    AddToCatalogCloudUpdateList(Z("cat-1"), false);
    auto c = ControllerWithModel();
    const auto logins = [&] {
        int count = 0;
        for (const auto& capture : server.Captures()) count += capture.path == "/login" ? 1 : 0;
        return count;
    };
    // Holds the total of sign-in requests after each pass. The tries are passes 1, 3 and 7, with 1
    // and then 3 silent passes between them, so the gap from one try to the next grows from 2 to 4
    // passes.
    std::vector<int> seen;
    for (int pass = 0; pass < 8; ++pass) {
        FireCloudTimer();
        seen.push_back(logins());
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 1, 2, 2, 2, 2, 3, 3})) << "passes 1, 3 and 7 sign in";
    EXPECT_TRUE(DownloadJobs().empty());
    EXPECT_EQ(PendingEntries(), std::vector<std::string>{"cat-1"});
    // Once the service takes the password again, the pass after the pause (passes 8 to 14) signs in and
    // queues the jobs.
    SignInService(server);
    // These are passes 9 to 14, as the loop above ended with pass 8. The pause after the third
    // refusal lasts 7 passes, 8 to 14, so the count stays at 3 and pass 15 is the next to sign in.
    for (int pass = 8; pass < 14; ++pass) FireCloudTimer();
    EXPECT_EQ(logins(), 3);
    FireCloudTimer();
    Pump();
    EXPECT_EQ(logins(), 4);
    EXPECT_EQ(CloudJobs(), (std::vector<std::string>{"down:cat-1", "up:cat-1"}));
    unsetenv("QUILVANE_CA_FILE");
}

// The entry is written while sync is on, and sync is turned off afterwards, so the list is not
// empty when the timer fires. The pass then has to leave it alone: no job, and the entry still
// waiting.
TEST_F(InfoAreaTimer, WithSyncOffTheTimerAddsNoJobAndKeepsTheList) {
    Configure(1, 30);
    AddToCatalogCloudUpdateList(Z("cat-1"), false);
    Configure(0, 30);
    auto c = ControllerWithModel();
    EXPECT_EQ(FireCloudTimer(), 0u);
    EXPECT_TRUE(DownloadJobs().empty());
    EXPECT_EQ(PendingEntries(), std::vector<std::string>{"cat-1"});
}

// The pass runs, so the answer is 1, but it cannot sign in. Entries must not be taken off the list
// before their jobs are queued, or the changes to those catalogs would be forgotten.
TEST_F(InfoAreaTimer, ARefusedSignInAddsNoJobAndKeepsEveryEntry) {
    Configure(1, 30);
    AddToCatalogCloudUpdateList(Z("cat-1"), false);
    AddToCatalogCloudUpdateList(Z("cat-2"), false);
    ASSERT_EQ(PendingEntries(), (std::vector<std::string>{"cat-1", "cat-2"}));
    auto c = ControllerWithModel();
    EventCounter heard(*c, {&kEventLoginChanged});
    // No token and no account to sign in with.
    EXPECT_EQ(FireCloudTimer(), 1u);
    Pump();
    EXPECT_TRUE(DownloadJobs().empty());
    EXPECT_EQ(PendingEntries(), (std::vector<std::string>{"cat-1", "cat-2"})) << "the entries wait for the next pass";
    EXPECT_EQ(heard.Count(kEventLoginChanged), 0);
}

// The whole good path: one sign-in, then for each entry in list order a download followed by an
// upload, then an emptied list and one login change. A second pass with a repeated and a new entry
// checks what is not done twice.
TEST_F(InfoAreaTimer, ASignInOnTheServiceLetsTwoEntriesQueueTheirDownloadsInEntryOrder) {
    testkit::LoopbackServer server("loopback_http_server.py");
    SignInService(server);
    Configure(1, 30);
    AddToCatalogCloudUpdateList(Z("cat-1"), false);
    AddToCatalogCloudUpdateList(Z("cat-2"), false);
    auto c = ControllerWithModel();
    EventCounter heard(*c, {&kEventLoginChanged});
    EXPECT_EQ(FireCloudTimer(), 1u);
    Pump();
    EXPECT_EQ(CloudJobs(), (std::vector<std::string>{"down:cat-1", "up:cat-1", "down:cat-2", "up:cat-2"}))
        << "each entry's edits go up after its download";
    EXPECT_TRUE(PendingEntries().empty()) << "entries leave the list once their jobs are in";
    EXPECT_EQ(heard.Count(kEventLoginChanged), 1);
    ZTString token;
    GetAuthToken(token);
    EXPECT_EQ(U(token), "tok-9");
    // A fresh token needs no second sign-in, and a catalog with an unfinished download gets no second one.
    AddToCatalogCloudUpdateList(Z("cat-2"), false);
    AddToCatalogCloudUpdateList(Z("cat-3"), false);
    EXPECT_EQ(FireCloudTimer(), 1u);
    Pump();
    // The list had cat-2 and cat-3 again, but cat-2 still has its unfinished download from the
    // first pass, so just cat-3 is added behind the two older ones.
    EXPECT_EQ(DownloadJobs(), (std::vector<std::string>{"cat-1", "cat-2", "cat-3"}));
    EXPECT_EQ(heard.Count(kEventLoginChanged), 1);
    int logins = 0;
    for (const auto& capture : server.Captures()) logins += capture.path == "/login" ? 1 : 0;
    EXPECT_EQ(logins, 1);
    unsetenv("QUILVANE_CA_FILE");
}

// The login button signs in through the dialog even while the process remembers an account, then
// queues the whole cloud's download and upload and, when no password is kept, the settings backup.
TEST_F(InfoAreaTimer, TheLoginButtonSignsInThroughTheDialogAndQueuesTheCloudJobs) {
    testkit::LoopbackServer server("loopback_http_server.py");
    SignInService(server);
    auto record = std::make_shared<SAppConfig>();
    LoadAppConfig(record);
    record->useCloudSync = 1;
    record->useCloudSyncPrefBackup = 1;
    WriteAppConfig(record);
    auto c = ControllerWithModel();
    const auto jobs = c->GetJobManagementController();
    ASSERT_TRUE(jobs);
    // Reads the kinds of the queued jobs in order and removes each one as it goes, always taking
    // the first. The list is empty afterwards, so the next call shows just what was queued since.
    const auto kinds = [&] {
        std::string out;
        const auto model = jobs->GetTypedModel();
        while (model && model->GetCount() > 0) {
            out += (out.empty() ? "" : ",") + std::to_string(model->GetJobAt(0)->GetKind());
            model->RemoveJobAt(0);
        }
        return out;
    };
    CreateProcessWindowRegistry(ZTString("{6C0F1D2E-7A43-4B85-9E16-3D2B5A8C9F70}"));
    // The saved login lives in the same preference folder as the configuration.
    ZTString preferences;
    GetNamedString(PreferenceFolder.Get(), preferences);
    SetNamedString(PreferenceFolderId, preferences);
    // The password kept: the start's daily backup covers the settings.
    ASSERT_TRUE(StoreSavedLogin(Z("hana"), Z("secret"), true));
    // An account and password are already kept in the process, yet the dialog has to open: the
    // button lets the user choose the account.
    c->Login(3);
    EXPECT_EQ(loginDialogs_, 1) << "the sign-in dialog did not open";
    EXPECT_EQ(kinds(), "7,5") << "the whole cloud's download and upload";
    // No password kept: this sign-in also backs the settings up.
    ASSERT_TRUE(StoreSavedLogin(Z("hana"), Z("secret"), false));
    c->Login(3);
    EXPECT_EQ(loginDialogs_, 2);
    // The same download and upload as before, with one more job of kind 9, the settings backup,
    // placed ahead of them.
    EXPECT_EQ(kinds(), "9,7,5");
    int logins = 0;
    for (const auto& capture : server.Captures()) logins += capture.path == "/login" ? 1 : 0;
    // One request per press of the button. The token from the first sign-in does not spare the
    // second one, unlike in a timer pass.
    EXPECT_EQ(logins, 2);
    DestroyProcessWindowRegistry();
    unsetenv("QUILVANE_CA_FILE");
}

} // namespace
} // namespace infoareatest
