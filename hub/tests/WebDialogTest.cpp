// The modal web dialog through the scriptable bridge: its page closes it, closes it and hands the page
// to the owner, passes update requests up and keeps other notifications to itself, a second dialog is
// refused while one is open, and a sign-in from inside shows the next page in a fresh web view.
#include <gtest/gtest.h>

#include "framework/ui/window/ZTWindow.h"
#include "hub/browser/RDPageCommandParameters.h"
#include "hub/browser/RDWebDialog.h"
#include "hub/services/RDApplicationGrayout.h"
#include "hub/tests/HubWebViewTestKit.h"
#include "testkit/LoopbackServer.h"
#include "testkit/ScriptedModal.h"

namespace webdialogtest {

using namespace hubwebviewtest;

class WebDialog : public HubWebView {
protected:
    void SetUp() override {
        HubWebView::SetUp();
        CreateApplicationGrayout();
    }
    void TearDown() override {
        DestroyApplicationGrayout();
        HubWebView::TearDown();
    }

    // The dialog's board, made once its window has drawn.
    int32_t DialogBoard() {
        Pump();
        auto view = GetWebDialogView();
        return view ? BoardOf(BrowserOf(view)) : 0;
    }
    std::string FromDialog(const std::string& path) {
        const int32_t board = DialogBoard();
        EXPECT_GT(board, 0);
        return bridge_.Notify(board, "willNavigate callzel://" + path, PageUrl("start.html").c_str());
    }
};

TEST_F(WebDialog, ItsPageClosesItAndTheCallerGoesOn) {
    testkit::ScriptedModal script;
    std::string shown;
    int32_t waiting = 0;
    script.Then([&](Legacy::SPlatformWindow*) {
        shown = bridge_.Page(DialogBoard());
        waiting = IsWaiting();
        // A second dialog while this one is open: refused at once, without a window.
        ShowWebDialog(Z("https://ask.quilvane.invalid/second"), hub_);
        EXPECT_EQ(FromDialog("downloadMaterial/contentId/5/ptype/p"), "cancel");
        EXPECT_EQ(FromDialog("closeModalView"), "cancel");
    });
    ShowWebDialog(Z("https://ask.quilvane.invalid/app/modal"), hub_);
    EXPECT_EQ(shown, "https://ask.quilvane.invalid/app/modal");
    EXPECT_NE(waiting, 0) << "a wait scope while it runs";
    EXPECT_EQ(IsWaiting(), 0);
    EXPECT_FALSE(GetWebDialogView()) << "the state is empty again";
    EXPECT_EQ(Heard(), "") << "the dialog's notifications stay on its own web view";
}

TEST_F(WebDialog, CloseAndJumpHandsThePageToTheOwnerAndUpdatesGoUpWhileItStaysOpen) {
    testkit::ScriptedModal script;
    bool openAfterUpdate = false;
    script.Then([&](Legacy::SPlatformWindow*) {
        EXPECT_EQ(FromDialog("downloadUpdate/url/https%3A%2F%2Fask.quilvane.invalid%2Fu.exe"), "cancel");
        openAfterUpdate = GetWebDialogView() != nullptr;
        EXPECT_EQ(FromDialog("closeModalAndJump/url/https%3A%2F%2Fask.quilvane.invalid%2Fnext"), "cancel");
    });
    ShowWebDialog(Z("https://ask.quilvane.invalid/app/modal"), hub_);
    EXPECT_TRUE(openAfterUpdate);
    EXPECT_EQ(Heard(), "Update update=https://ask.quilvane.invalid/u.exe app= ver=|CloseModalAndJump jump=https://ask.quilvane.invalid/next");
    // The next request opens a dialog again.
    script.Then([&](Legacy::SPlatformWindow*) { FromDialog("closeModalView"); });
    ShowWebDialog(Z("https://ask.quilvane.invalid/app/again"), hub_);
    EXPECT_FALSE(GetWebDialogView());
}

// A query from the dialog's page, which the area never hears, is answered nothing, not the area's last
// answer for another content.
TEST_F(WebDialog, AQueryFromItsPageGetsNoAnswerOfAnotherQuery) {
    testkit::ScriptedModal script;
    std::string record;
    int32_t board = 0;
    script.Then([&](Legacy::SPlatformWindow*) {
        board = DialogBoard();
        SetPageAnswerText(Z("it-cc"));
        bridge_.ClearRecord();
        EXPECT_EQ(FromDialog("getLocalItem/contentId/5/uuid/U/materialUuid/M/callback/cb"), "cancel");
        record = bridge_.Record();
        FromDialog("closeModalView");
    });
    ShowWebDialog(Z("https://ask.quilvane.invalid/app/modal"), hub_);
    ASSERT_GT(board, 0);
    EXPECT_NE(record.find(std::to_string(board) + " call \"cb\" \"\""), std::string::npos) << record;
    EXPECT_EQ(record.find("it-cc"), std::string::npos) << record;
}

TEST_F(WebDialog, ASignInFromInsideShowsTheNextPageInAFreshWebView) {
    testkit::LoopbackServer server;
    setenv("QUILVANE_CA_FILE", server.CAFile().c_str(), 1);
    browsertest::InstallPackages({{kSignInAddressId, server.Url(testkit::LoopbackServer::kHttps, "/login")}},
                                 browsertest::TestHubStrings());
    server.SetRoutes(R"({"/login": {"responses": [{"json": "{\"auth_token\": \"tok\", \"expires_in\": 3600, \"account_info\": {\"quil_user_id\": 42}}"}]}})");
    SetLoginDialogRunnerForTesting([](ZTString& id, ZTString& password, int32_t& accepted, uint32_t& keep, uint32_t) {
        id = Z("hana");
        password = Z("pw");
        keep = 0;
        accepted = 1;
        return 1;
    });
    testkit::ScriptedModal script;
    std::shared_ptr<RDWebViewContainerView> first, second;
    std::string page, firstParent;
    script.Then([&](Legacy::SPlatformWindow* record) {
        first = GetWebDialogView();
        EXPECT_EQ(FromDialog("showLoginDialog/url/https%3A%2F%2Fask.quilvane.invalid%2Fapp%2Fafter"), "cancel");
        second = GetWebDialogView();
        firstParent = first && first->GetParent() ? "attached" : "removed";
        page = bridge_.Page(DialogBoard());
        EXPECT_EQ(second ? second->GetParent() : nullptr, ZTWindow::FromPlatformWindow(record)->GetContentView());
        FromDialog("closeModalView");
    });
    ShowWebDialog(Z("https://ask.quilvane.invalid/app/modal"), hub_);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(firstParent, "removed");
    EXPECT_EQ(page, "https://ask.quilvane.invalid/app/after");
    EXPECT_EQ(Heard(), "") << "the sign-in's notifications stay in the dialog";
    unsetenv("QUILVANE_CA_FILE");
}

} // namespace webdialogtest
