// The web view container in a real window with the scriptable bridge: pending addresses opened on
// attach, the loading view, the navigation bar and its buttons, history state, edit commands and the
// container's own commands, the error page, and views that are gone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/ZTCommandDispatcher.h"
#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/ui/text/ZTTextInput.h"
#include "hub/browser/RDMainPageCommands.h"
#include "hub/browser/RDPageBridge.h"
#include "hub/browser/RDPageCallbacks.h"
#include "hub/browser/RDWebViewContainerView.h"
#include "hub/browser/RDWebViewFilter.h"
#include "hub/tests/BrowserTestKit.h"

using namespace Zantor;
using namespace Zantor::Rhodane;

namespace webviewtest {

using browsertest::U;
using browsertest::WinPath;
using browsertest::Z;

// Builds expected text with the hub's own quoting, for addresses made from the test's page folder.
// A check that uses it can't catch a change in the quoting itself; the spelled-out agent line in
// the first test does that.
std::string Quoted(const std::string& text) {
    ZTString out;
    QuoteBridgeArgument(out, Z(text));
    return U(out);
}

class WebViewContainer : public browsertest::WebViewTest {
protected:
    // The lines the bridge was told for one board, without its number.
    std::vector<std::string> Told(int32_t board) const {
        // Matches the number together with the space after it, and only at the start of a line.
        // For board 3 and the record "3 goback\n13 redraw\n" the prefix is "3 ", so the result is
        // just "goback"; the line of board 13 starts with another character and is passed over.
        std::vector<std::string> lines;
        const std::string prefix = std::to_string(board) + " ";
        std::string record = bridge_.Record();
        for (size_t at = 0; at < record.size();) {
            const size_t end = record.find('\n', at);
            // For a last line without a newline, end is npos; the huge count is cut to what is
            // left, and the step below then ends the loop.
            const std::string line = record.substr(at, end - at);
            if (line.rfind(prefix, 0) == 0) lines.push_back(line.substr(prefix.size()));
            at = end == std::string::npos ? record.size() : end + 1;
        }
        return lines;
    }

    // Sends a command through the view's own event path. The parameters are copied into the event,
    // so a handler's answer to a query has to be read back from the event after the dispatch; p
    // still holds what was asked. The return value is what the dispatch says about handling.
    uint32_t Command(const std::shared_ptr<ZTView>& target, uint32_t kind, uint32_t command, int32_t* enabled = nullptr) {
        ZTCommandEventParameter p(kind);
        p.SetCommand(command);
        ZTEvent event(kind);
        p.WriteTo(event);
        const uint32_t handled = target->DispatchEvent(event);
        if (enabled) *enabled = ZTCommandEventParameter(event).GetEnabled();
        return handled;
    }
};

TEST_F(WebViewContainer, AnAddressOpenedBeforeTheAttachIsOpenedOnceWithTheLoadingViewThenHiddenByTheLoad) {
    auto c = CreateWebViewContainer();
    c->SetFrame(SRect{0, 0, 600, 400});
    OpenUrlInWebView(c, Z("https://ask.quilvane.invalid/q/1"));
    // Replaces the first address instead of queueing behind it: the jump expected below is for q/2
    // alone.
    OpenUrlInWebView(c, Z("https://ask.quilvane.invalid/q/2"));
    EXPECT_EQ(bridge_.Record(), "") << "nothing is sent before the board exists";
    std::vector<std::string> seen;
    // Keeps the two kinds of load notice apart by sender and stores the address each one carries.
    // It writes to seen by reference, so seen has to outlive the container's use of the listener.
    auto listen = [&](ZTEvent& e) -> uint32_t {
        if (e.GetKind() != ControlNotificationEvent) return 0;
        ZTString url;
        e.GetParameters().GetStringValue(ParamPageUrl, url);
        if (GetSenderId(e) == NotifyPageLoaded.Get()) seen.push_back("page " + U(url));
        if (GetSenderId(e) == NotifyLocalPageLoaded.Get()) seen.push_back("local " + U(url));
        return 0;
    };
    // Connected before the attach, so that no notice from the first load can be missed.
    c->GetEventSender().Connect(listen);
    window_->AddSubview(c);
    Pump();
    auto browser = BrowserOf(c), loading = LoadingOf(c);
    const int32_t board = BoardOf(browser);
    // The agent has to reach the board ahead of the first address. In the literal, the doubled
    // backslash is one backslash in the record, put before the space in the agent's name.
    EXPECT_EQ(Told(board), (std::vector<std::string>{"agent \"Agent/1\\ test\"",
                                                      "jump \"https://ask.quilvane.invalid/q/2\" X-QUIL-AUTH-TOKEN:none 100"}));
    EXPECT_TRUE(loading->IsVisible());
    EXPECT_FALSE(browser->IsVisible());
    // The load notice is what swaps the two views; until it comes the browser stays hidden behind
    // the loading view.
    EXPECT_EQ(bridge_.Notify(board, "didComplete https://ask.quilvane.invalid/q/2"), "");
    EXPECT_TRUE(browser->IsVisible());
    EXPECT_FALSE(loading->IsVisible());
    // A local page (spaces and all) after a load from the page folder.
    EXPECT_EQ(bridge_.Notify(board, "didComplete file://C:/My Pages/index.html"), "");
    EXPECT_EQ(seen, (std::vector<std::string>{"page https://ask.quilvane.invalid/q/2", "local file://C:/My Pages/index.html"}));
    // A second attach without a newer request opens the kept address again.
    c->RemoveFromParent();
    EXPECT_EQ(IsBridgeReady(browser), 0u);
    bridge_.ClearRecord();
    window_->AddSubview(c);
    Pump();
    // The board number is read again, so the check doesn't rely on the browser keeping its number
    // across attaches. The address is q/2 although the local page was the last one reported
    // loaded: what is kept is the address asked for, not the one shown.
    EXPECT_EQ(Told(BoardOf(browser)),
              std::vector<std::string>{"jump \"https://ask.quilvane.invalid/q/2\" X-QUIL-AUTH-TOKEN:none 100"})
        << "the agent goes before the first jump only";
}

TEST_F(WebViewContainer, AFileAddressShowsNoLoadingViewAndTheLoadingViewLoadsItsOwnPage) {
    const std::string loadingPage = pages_ + "/loading.html";
    browsertest::WriteText(loadingPage, "<html></html>");
    // Set before the attach, because the loading board jumps to its page during it.
    SetLoadingPagePath(WinPath(loadingPage));
    auto c = CreateWebViewContainer();
    OpenLocalFileInWebView(c, WinPath(pages_ + "/start.html"));
    window_->AddSubview(c);
    Pump();
    auto browser = BrowserOf(c), loading = LoadingOf(c);
    // No load notice has been sent yet, so the browser is visible from the start here and not
    // through the swap that a web address goes through.
    EXPECT_TRUE(browser->IsVisible());
    EXPECT_FALSE(loading->IsVisible());
    const std::vector<std::string> told = Told(BoardOf(browser));
    // Stops the test before the index below could run past the end. The two lines are the agent
    // and the jump.
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1], "jump " + Quoted("file://" + U(WinPath(pages_ + "/start.html"))) + " X-QUIL-AUTH-TOKEN:none 100");
    EXPECT_EQ(IsBridgeReady(loading), 1u);
    // The loading board first asks for its page board's web process, then loads its page.
    ASSERT_EQ(Told(BoardOf(loading)).size(), 3u);
    // Ties the loading board to the browser's by number, so the browser's board must already exist
    // when the loading board is set up. The line between this one and the jump is left unchecked.
    EXPECT_EQ(Told(BoardOf(loading))[0], "relate " + std::to_string(BoardOf(browser)));
    EXPECT_EQ(Told(BoardOf(loading))[2], "jump " + Quoted("file://" + U(WinPath(loadingPage))) + " X-QUIL-AUTH-TOKEN:none 100");
    // Opened while ready: the browser is told at once, still without the loading view.
    bridge_.ClearRecord();
    OpenLocalFileInWebView(c, WinPath(pages_ + "/second.html"));
    // One line means a jump alone: the agent isn't repeated for a board that already has it.
    EXPECT_EQ(Told(BoardOf(browser)).size(), 1u);
    EXPECT_FALSE(loading->IsVisible());
}

TEST_F(WebViewContainer, TheNavigationBarFollowsAllowedNavigationsAndTheHistoryState) {
    ScreenFactor h, v;
    GetScreenScale(h, v);
    ASSERT_EQ(v, ScreenFactor(1)) << "the lengths below are those of scale 1";
    auto c = Attached();
    auto browser = BrowserOf(c);
    const int32_t board = BoardOf(browser);
    EXPECT_EQ(bridge_.Notify(board, "canGoBack true"), "");
    // The button is looked up by id, so null means it was never made, not that it is disabled.
    EXPECT_EQ(c->FindViewById(BackButtonId), nullptr) << "a hidden bar ignores the history state";
    EXPECT_EQ(bridge_.Notify(board, "willNavigate https://ask.quilvane.invalid/q"), "");
    ASSERT_TRUE(c->IsNavigationBarShown());
    EXPECT_TRUE(IsWebViewNavigationBarShown(c));
    EXPECT_EQ(bridge_.Notify(board, "willNavigate https://sta2-ask.quilvane.invalid/q"), "");
    ZTViewList children;
    c->GetSubviews(children);
    // Two page views and three buttons make five; a second set of buttons would give eight.
    EXPECT_EQ(children.size(), 5u) << "showing twice makes one set of buttons";
    // Frames are left, top, right, bottom. Each button is 32 wide and 24 high; back ends at 40 and
    // forward starts at 42, while reload stands 6 after forward's end at 74. With 2 above and 2
    // below, the bar is 28 high.
    const std::vector<std::pair<const ZTIdentifier*, SRect>> buttons = {
        {&BackButtonId, SRect{8, 2, 40, 26}}, {&ForwardButtonId, SRect{42, 2, 74, 26}}, {&ReloadButtonId, SRect{80, 2, 112, 26}}};
    for (const auto& [id, frame] : buttons) {
        auto button = c->FindViewById(*id);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->GetFrame(), frame);
        EXPECT_TRUE(button->IsEnabled());
    }
    // The browser gives up the 28 of the bar at its top and keeps its bottom edge, which leaves it
    // 372 high.
    EXPECT_EQ(browser->GetFrame(), (SRect{0, 28, 600, 400}));
    // The state word is understood in capitals too, unlike the answers to edit command queries in
    // the next test.
    EXPECT_EQ(bridge_.Notify(board, "canGoBack FALSE"), "");
    EXPECT_FALSE(c->FindViewById(BackButtonId)->IsEnabled());
    EXPECT_EQ(bridge_.Notify(board, "canGoForward TRUE"), "");
    EXPECT_TRUE(c->FindViewById(ForwardButtonId)->IsEnabled());
    // An allowed address without the bar takes it away and gives the browser the whole container.
    EXPECT_EQ(bridge_.Notify(board, "willNavigate https://www.quilvane.invalid/app/x"), "");
    EXPECT_FALSE(c->IsNavigationBarShown());
    // The buttons are taken out of the container, not merely hidden, so a pointer to one must not
    // be kept across navigations.
    for (const auto& entry : buttons) EXPECT_EQ(c->FindViewById(*entry.first), nullptr);
    EXPECT_EQ(browser->GetFrame(), (SRect{0, 0, 600, 400}));
    EXPECT_FALSE(IsWebViewNavigationBarShown(browser));
    // The container's own commands go to the browser.
    int32_t enabled = 0;
    EXPECT_EQ(Command(c, CommandQueryEvent, CommandGoBack, &enabled), 1u);
    // Enabled even though the last history report was canGoBack FALSE: that report governs the
    // button, not the answer to this query.
    EXPECT_EQ(enabled, 1);
    bridge_.ClearRecord();
    EXPECT_EQ(Command(c, CommandExecuteEvent, CommandGoBack), 1u);
    EXPECT_EQ(Command(c, CommandExecuteEvent, CommandGoForward), 1u);
    EXPECT_EQ(Command(c, CommandExecuteEvent, CommandRedraw), 1u);
    EXPECT_EQ(Told(board), (std::vector<std::string>{"goback", "goforward", "redraw"}));
}

TEST_F(WebViewContainer, EditCommandsAreAskedAndSentInTheBrowsersWords) {
    auto c = Attached();
    auto browser = BrowserOf(c);
    const int32_t board = BoardOf(browser);
    std::shared_ptr<ZTCommandDispatcher> dispatcher;
    // The edit commands are reached through a dispatcher kept in the browser's vault, not through
    // the view's own events.
    ASSERT_TRUE(browser->GetVault().GetTyped(PropCommandDispatcher, dispatcher));
    bridge_.Answer("commandstate copy", "true");
    bridge_.Answer("commandstate paste", "True");
    bridge_.ClearRecord();
    // Returns the enabled value after the dispatch, read from the event that the handler wrote to.
    auto ask = [&](uint32_t command) {
        ZTCommandEventParameter p(CommandQueryEvent);
        p.SetCommand(command);
        ZTEvent event(CommandQueryEvent);
        p.WriteTo(event);
        dispatcher->Dispatch(event, 0);
        return ZTCommandEventParameter(event).GetEnabled();
    };
    EXPECT_EQ(ask(CopyCommand), 1);
    EXPECT_EQ(ask(PasteCommand), 0) << "only the exact word true enables";
    // No answer was set for delete, and a state without an answer counts as disabled.
    EXPECT_EQ(ask(EditDeleteCommand), 0);
    for (const ZTIdentifier* command : {&UndoCommand, &RedoCommand, &CutCommand, &CopyCommand, &PasteCommand,
                                        &EditDeleteCommand, &SelectAllCommand}) {
        ZTCommandEventParameter p(CommandExecuteEvent);
        p.SetCommand(*command);
        ZTEvent event(CommandExecuteEvent);
        p.WriteTo(event);
        EXPECT_EQ(dispatcher->Dispatch(event, 0), 1) << command->Get();
    }
    // The three queries come first, then one line for each executed command. Executing doesn't ask
    // for the state beforehand: paste is sent although its query was just refused.
    EXPECT_EQ(Told(board), (std::vector<std::string>{"commandstate copy", "commandstate paste", "commandstate delete",
                                                      "command undo", "command redo", "command cut", "command copy",
                                                      "command paste", "command delete", "command selectAll"}));
    // A hidden browser is not asked.
    bridge_.ClearRecord();
    // The bridge would still answer true for copy, so the 0 below comes from the browser being
    // hidden.
    browser->SetVisible(false);
    EXPECT_EQ(ask(CopyCommand), 0);
    EXPECT_EQ(Told(board), std::vector<std::string>{});
}

TEST_F(WebViewContainer, TheErrorPageOpensOnlyWhenItIsAFile) {
    auto c = Attached();
    const int32_t board = BoardOf(BrowserOf(c));
    // An existing path isn't enough: the folder is there, yet the answer stays empty and the
    // failed navigation isn't cancelled.
    SetErrorPagePath(WinPath(pages_));
    EXPECT_EQ(bridge_.Notify(board, "errorNavigate x"), "") << "a folder";
    SetErrorPagePath(WinPath(pages_ + "/missing.html"));
    EXPECT_EQ(bridge_.Notify(board, "errorNavigate x"), "");
    browsertest::WriteText(pages_ + "/error.html", "<html></html>");
    SetErrorPagePath(WinPath(pages_ + "/error.html"));
    bridge_.ClearRecord();
    // With a real file the hub answers "cancel" and sends the board to the error page itself.
    EXPECT_EQ(bridge_.Notify(board, "errorNavigate x"), "cancel");
    EXPECT_EQ(Told(board).back(), "jump " + Quoted("file://" + U(WinPath(pages_ + "/error.html"))) + " X-QUIL-AUTH-TOKEN:none 100");
}

TEST_F(WebViewContainer, TryAgainOnTheErrorPageOpensTheAddressThatFailed) {
    auto c = Attached();
    const int32_t board = BoardOf(BrowserOf(c));
    browsertest::WriteText(pages_ + "/error.html", "<html></html>");
    SetErrorPagePath(WinPath(pages_ + "/error.html"));
    // Everything after the first word is the address, so the space in it must survive until the
    // retry.
    EXPECT_EQ(bridge_.Notify(board, "errorNavigate https://ask.quilvane.invalid/a b"), "cancel");
    PageCallParameters retry;
    BuildPageCallParameters(retry, Z("refresh"));
    // Drops the jump to the error page, so that the last line read below can only come from the
    // retry.
    bridge_.ClearRecord();
    EXPECT_EQ(OnRetryPage(c, retry), 1u);
    ASSERT_FALSE(Told(board).empty());
    // Compares just the start of the line, up to the end of the quoted address.
    EXPECT_EQ(Told(board).back().rfind("jump " + Quoted("https://ask.quilvane.invalid/a b"), 0), 0u) << Told(board).back();
    // Once the hub opened it, the failure is forgotten: the next retry asks the service instead.
    bridge_.ClearRecord();
    EXPECT_EQ(OnRetryPage(c, retry), 1u);
    for (const std::string& told : Told(board)) EXPECT_EQ(told.rfind("jump ", 0), std::string::npos) << told;
}

TEST_F(WebViewContainer, ViewsThatAreGoneDoNothing) {
    auto c = Attached();
    // Weak pointers, so that the test doesn't itself keep the views alive.
    std::weak_ptr<ZTView> browser = BrowserOf(c), loading = LoadingOf(c);
    std::shared_ptr<ZTCommandDispatcher> dispatcher;
    // The dispatcher is held strongly and outlives its browser, so its handler gets called below
    // with the view gone.
    BrowserOf(c)->GetVault().GetTyped(PropCommandDispatcher, dispatcher);
    c->RemoveFromParent();
    c.reset();
    Pump();
    // If a view were still alive, the calls below would say nothing about views that are gone.
    ASSERT_TRUE(browser.expired());
    ASSERT_TRUE(loading.expired());
    bridge_.ClearRecord();
    ZTEvent event(BoardMessageEvent);
    EXPECT_EQ(RDWebViewContainerView::HandleBridgeNotification(event, browser), 0u);
    EXPECT_EQ(OnLoadingViewEvent(event, loading), 0u);
    EXPECT_EQ(OnContainerVisibilityChanged(event, browser), 0u);
    ZTCommandEventParameter p(CommandExecuteEvent);
    p.SetCommand(CopyCommand);
    ZTEvent execute(CommandExecuteEvent);
    p.WriteTo(execute);
    // The same command gives 1 while the browser lives.
    EXPECT_EQ(dispatcher->Dispatch(execute, 0), 0);
    GoBackInWebView(nullptr);
    OpenUrlInWebView(nullptr, Z("https://ask.quilvane.invalid/"));
    NavigateWebView(nullptr, Z("https://ask.quilvane.invalid/"));
    ShowLoadingView(nullptr);
    // Reads the whole record, not one board's lines, so a message to any board would show.
    EXPECT_EQ(bridge_.Record(), "");
}

TEST_F(WebViewContainer, WithoutAUsableLibraryNothingIsToldAndTheBridgeCountsAsAbsent) {
    EXPECT_TRUE(IsBrowserBridgeLoaded());
    ReleaseWebViewGlobals();
    EXPECT_FALSE(IsBrowserBridgeLoaded());
    // Makes the test library report itself unusable, so the next load finds the file and must
    // still count it as absent. The load after that has no file at all.
    bridge_.Get<void (*)(int32_t)>("qvbridge_set_usable")(0);
    LoadBrowserBridgeFrom(browsertest::ProgramFolderFile(u"QvTestBridge.dll"), Z("agent"), 0);
    EXPECT_FALSE(IsBrowserBridgeLoaded());
    LoadBrowserBridgeFrom(browsertest::ProgramFolderFile(u"NoSuchBridge.dll"), Z("agent"), 0);
    EXPECT_FALSE(IsBrowserBridgeLoaded());
    // The zoom text is made whether or not the library loaded.
    ZTString zoom;
    GetBrowserZoomText(zoom);
    EXPECT_EQ(U(zoom), "100");
}

} // namespace webviewtest
