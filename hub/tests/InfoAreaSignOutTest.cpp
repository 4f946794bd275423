// Signing out from the information area against the loopback service, and the main window's notices to
// the page: what reaches the service, the store and the page.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "framework/net/ServerConfiguration.h"
#include "framework/net/SignInState.h"
#include "framework/library/material/SAppConfig.h"
#include "hub/services/RDContentRequests.h"
#include "hub/services/RDLoginState.h"
#include "hub/services/RDSavedLogin.h"
#include "hub/services/RDServiceState.h"
#include "hub/tests/HubWebViewTestKit.h"
#include "framework/app/ZTCommandEventParameter.h"
#include "hub/mainwindow/RDMainViewController.h"
#include "hub/tests/InfoAreaTestKit.h"
#include "testkit/LoopbackServer.h"
#include "testkit/SqliteTool.h"

using namespace Zantor;
using namespace Zantor::Rhodane;

namespace infoareatest {
namespace {

// Runs the hub's controllers against an https loopback server and checks each action from up to
// three sides: the requests the server captured, the saved login and tokens read back, and the
// calls recorded by the page bridge. SetUp starts the server first, because the certificate file
// and the installed addresses come from it, and TearDown takes things down in reverse. The sign-in
// state lives outside the controller, so it is reset around each test and again for each start-up
// case. Captures and the bridge record both pile up, so tests clear the record, count from a
// baseline or compare totals at the end.
class InfoAreaSignOut : public InfoAreaTest {
protected:
    void SetUp() override {
        InfoAreaTest::SetUp();
        server_.emplace();
        // The 1 replaces a value already in the environment; TearDown removes the variable again.
        setenv("QUILVANE_CA_FILE", server_->CAFile().c_str(), 1);
        // The program looks the sign-out address up by its id in the installed package, so this
        // entry is what leads a sign-out to /signout on the loopback server.
        browsertest::InstallPackages({{kSignOutAddressId, server_->Url(testkit::LoopbackServer::kHttps, "/signout")}},
                                     browsertest::TestHubStrings());
        ResetSignInState();
        SetUILocale(Z("en-us"));
        store_.emplace();
    }
    void TearDown() override {
        // The store and the sign-in state go while the base fixture is still up; the base is taken
        // down last because SetUp started it first.
        store_.reset();
        ResetSignInState();
        unsetenv("QUILVANE_CA_FILE");
        server_.reset();
        InfoAreaTest::TearDown();
    }
    // What the page was told since the last look: the names of the page functions called.
    std::vector<std::string> PageCalls() {
        std::vector<std::string> out;
        const std::string record = bridge_.Record();
        for (size_t at = 0; (at = record.find(" call \"", at)) != std::string::npos;) {
            // Seven is the length of the searched text: a space, the word call, a space and the
            // opening quote. From an entry with call "setServer" the position then stands on the
            // s, and the text up to the next quote, setServer, is taken. The next search goes on
            // from there, so names come out in the order they were called.
            at += 7;
            out.push_back(record.substr(at, record.find('"', at) - at));
        }
        // Emptying the record makes each look report only newer calls; a second look with nothing
        // in between gives an empty list.
        bridge_.ClearRecord();
        return out;
    }
    std::string StoredPassword() {
        // The store object is closed and opened anew before the query. The query's output keeps
        // its line end, so a row with an empty password reads as a lone "\n", which is what the
        // tests compare with.
        store_.reset();
        store_.emplace();
        return testkit::Sqlite3(store_->File(), "SELECT Password FROM Login;\n");
    }

    // Held as optionals so that SetUp and TearDown decide when the server and the store begin and
    // end, in the order they need.
    std::optional<testkit::LoopbackServer> server_;
    std::optional<hubwebviewtest::ConfigStore> store_;
};

// The saved password, the kept token and the session's token go whatever the service answers: kept
// offline, they would sign the next start in again. The page is told by reason code (or on an admitted
// page) and the signed-out notice is sent in every case.
TEST_F(InfoAreaSignOut, ASignOutForgetsTheSecretsLocallyWhateverTheServiceAnswers) {
    auto c = Controller();
    c->ReplacePageView(c->GetView());
    // Without a page no page function could be called, and the cases that expect a notice would
    // fail for the wrong reason.
    ASSERT_GT(PageBoard(), 0);
    int signedOut = 0;
    // The handler refers to the counter, so the connection is declared after it and is cut before
    // the counter goes out of scope.
    boost::signals2::scoped_connection heard = c->GetEventSender().ConnectKind(
        [&signedOut](ZTEvent&) -> uint32_t {
            ++signedOut;
            return 0;
        },
        SignedOutEvent.Get());
    // Reasons 1 and 2 each appear with a dropped and with an answered request, and the page's
    // notice follows the reason both times: told for 2, not told for 1.
    const struct {
        const char* service;
        int32_t reason;
        int32_t noticeAll;
        bool pageTold;
    } cases[] = {
        {"drop", 2, 0, true},  {"drop", 1, 0, false}, {"ok", 1, 0, false}, {"ok", 2, 0, true},
        {"ok", 3, 0, true},    {"status500", 9, 0, true}, {"ok", 17, 0, true}, {"ok", 18, 0, false},
        {"drop", 8, 1, true},  {"ok", 4, 0, false},
    };
    int posts = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.service) + " reason " + std::to_string(k.reason));
        const std::string reply = std::string(k.service) == "drop"        ? R"({"drop": true})"
                                  : std::string(k.service) == "status500" ? R"({"status": 500})"
                                                                          : R"({"status": 200, "json": "{}"})";
        server_->SetRoutes(R"({"/signout": {"responses": [)" + reply + "]}}");
        // The sign-out of the case before emptied all of these, so they are filled again each
        // time; otherwise the checks for emptiness below would pass without anything having been
        // forgotten.
        ASSERT_TRUE(StoreSavedLogin(Z("reader"), Z("secret"), true));
        ASSERT_TRUE(StoreSessionToken(Z("kept-token")));
        ASSERT_NE(StoredPassword(), "\n") << "a password is kept before";
        SetAuthToken(Z("tok-1"));
        c->SetNoticeAllOnSignOut(k.noticeAll);
        bridge_.ClearRecord();
        const int before = signedOut;
        c->SignOut(k.reason);
        ++posts;
        EXPECT_EQ(signedOut, before + 1) << "the signed-out notice";
        EXPECT_EQ(StoredPassword(), "\n") << "the saved password is gone";
        ZTString token;
        LoadSessionToken(token);
        EXPECT_EQ(U(token), "") << "the kept token is gone";
        GetAuthToken(token);
        EXPECT_EQ(U(token), "") << "the session's token is gone";
        ZTString password;
        GetSignInPassword(password);
        EXPECT_EQ(U(password), "");
        // The whole list is compared, so an extra page call fails the case as much as a missing
        // one.
        EXPECT_EQ(PageCalls(), k.pageTold ? std::vector<std::string>{"afterLogout"} : std::vector<std::string>{});
    }
    int posted = 0;
    // Dropped requests count as well: ten cases, three of them dropped, must leave ten captures
    // for this path.
    for (const auto& capture : server_->Captures()) posted += capture.path == "/signout" ? 1 : 0;
    EXPECT_EQ(posted, posts) << "the service is asked every time";
}

// The sign-in at start: the kept token when the service renews it, else the saved login; then the login
// area's texts with the balances and the storage figures, or the signed-out flag when the balances fail.
TEST_F(InfoAreaSignOut, TheSignInAtStartTakesTheKeptTokenOrTheSavedLogin) {
    const auto url = [this](const char* path) { return server_->Url(testkit::LoopbackServer::kHttps, path); };
    auto strings = InfoAreaHubStrings(true, "https://127.0.0.1:1");
    // The two places take the service base and the locale: with the base document's /svc and en-us
    // this gives /svc/en-us/getPoint.xml, the path routed below.
    strings[0x220015] = "%s/%s/getPoint.xml";
    browsertest::InstallPackages({{kSignInAddressId, url("/login")},
                                  {kTokenAddressId, url("/token")},
                                  {kSignOutAddressId, url("/signout")},
                                  {kWebAPIBaseAddressId, url("/api/")},
                                  {kServiceBaseDocumentAddressId, url("/base/%s.xml")}},
                                 strings);
    const std::string account = R"({"auth_token": "tok-9", "expires_in": 3600, "account_info":
        {"quil_user_id": 42, "orn_user_id": 7, "quil_user_handle": "hana"}})";
    const std::string base = "<?xml version=\"1.0\"?><base><url>" + url("/svc") + "</url></base>";
    const std::string points = R"(<?xml version="1.0"?><r errno="0"><gold>120</gold><gp>3400</gp></r>)";
    const std::string storage = R"(<?xml version="1.0"?><r errno="0"><maxCapacity>2048</maxCapacity>)"
                                R"(<useCapacity>42</useCapacity></r>)";
    // Wraps a text as a JSON string for the route table. Quotes and backslashes are escaped, and a
    // line break, which JSON does not allow inside a string, becomes a space; in the account text
    // it falls between two members, where a space changes nothing.
    const auto json = [](const std::string& text) {
        std::string out = "\"";
        for (char ch : text) {
            if (ch == '"' || ch == '\\') out += '\\';
            out += ch == '\n' ? ' ' : ch;
        }
        return out + "\"";
    };
    // The last answer is 1 just where the saved login was accepted. With a refused token the login
    // is still asked once and gives 1, 1, 1; a renewed token gives 1, 2, 0 and hands over no
    // texts.
    const struct {
        const char* name;
        uint32_t cloudSync;
        const char* keptToken;
        const char* token;   // "ok" renews it, "refused" does not
        const char* saved;   // "password", "no password" or "none"
        const char* login;   // "ok" or "refused"
        const char* points;  // "ok" or "fail"
        int32_t result, lastAnswer, logins;
        const char* texts;   // flag|first|second|handle|capacity|use, "" when none were handed
    } cases[] = {
        {"cloud sync off", 0, "tok-1", "ok", "password", "ok", "ok", 0, 2, 0, ""},
        {"kept token renewed", 1, "tok-1", "ok", "password", "ok", "ok", 1, 2, 0, ""},
        {"saved login", 1, "", "ok", "password", "ok", "ok", 1, 1, 1, "1|120|3400|hana|2048|42"},
        {"refused token, saved login", 1, "tok-1", "refused", "password", "ok", "ok", 1, 1, 1,
         "1|120|3400|hana|2048|42"},
        {"saved without password", 1, "", "ok", "no password", "ok", "ok", 0, 2, 0, ""},
        {"nothing saved", 1, "", "ok", "none", "ok", "ok", 0, 2, 0, ""},
        {"sign-in refused", 1, "", "ok", "password", "refused", "ok", 0, 2, 1, ""},
        {"balances fail", 1, "", "ok", "password", "ok", "fail", 1, 1, 1, "0|||hana||"},
    };
    auto c = Controller();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // One controller serves all the cases, so what an earlier case left in the sign-in state,
        // the login texts and the balance cache is cleared before the next one.
        ResetSignInState();
        SetUILocale(Z("en-us"));
        ResetLoginStateForTesting();
        ResetPointBalanceCache();
        std::shared_ptr<SAppConfig> config;
        LoadAppConfig(config);
        ASSERT_TRUE(config);
        // Only this setting is changed in the loaded configuration before it is written back.
        config->useCloudSync = k.cloudSync;
        WriteAppConfig(config);
        const std::string saved = k.saved;
        if (saved == "none") {
            ASSERT_TRUE(StoreSavedLogin(ZTString(), ZTString(), true));
        } else {
            ASSERT_TRUE(StoreSavedLogin(Z("reader"), Z("secret"), saved == "password"));
            // With the name and password emptied in memory, the sign-in has to find them in the
            // store.
            SetSignInAccountName(ZTString());
            SetSignInPassword(ZTString());
        }
        const std::string tokenReply = std::string(k.token) == "ok" ? "{\"json\": " + json(account) + "}"
                                                                     : R"({"status": 401, "json": "{}"})";
        const std::string loginReply = std::string(k.login) == "ok" ? "{\"json\": " + json(account) + "}"
                                                                     : R"({"status": 401, "json": "{}"})";
        const std::string pointReply =
            std::string(k.points) == "ok" ? "{\"xml\": " + json(points) + "}" : R"({"status": 500})";
        // The storage route answers in every case, so the blank capacity and use in the last case
        // do not come from a failed storage request.
        server_->SetRoutes("{\"/token\": {\"responses\": [" + tokenReply + "]}, \"/login\": {\"responses\": [" +
                           loginReply + "]}, \"/base/en-us.xml\": {\"responses\": [{\"xml\": " + json(base) +
                           "}]}, \"/svc/en-us/getPoint.xml\": {\"responses\": [" + pointReply +
                           "]}, \"/api/storage\": {\"responses\": [{\"xml\": " + json(storage) + "}]}}");
        SetAuthToken(Z(k.keptToken));
        // Captures from earlier cases are still in the list, so the logins of this case are the
        // difference between two counts.
        const size_t loginsBefore = [&] {
            size_t n = 0;
            for (const auto& capture : server_->Captures()) n += capture.path == "/login";
            return n;
        }();
        // No case expects 7, so a sign-in that left the field untouched would show, even with
        // cloud sync off.
        c->startLoginResult = 7;
        EXPECT_EQ(c->AutoSignIn(), k.result);
        EXPECT_EQ(c->startLoginResult, k.lastAnswer);
        size_t logins = 0;
        for (const auto& capture : server_->Captures()) logins += capture.path == "/login";
        EXPECT_EQ(logins - loginsBefore, size_t(k.logins));
        SPrefetchedLoginState texts;
        // Stays empty when no texts were handed over, which differs from handed texts with blank
        // figures, "0|||hana||".
        std::string shown;
        if (GetPrefetchedLoginState(texts))
            shown = std::to_string(texts.signedIn) + "|" + U(texts.firstPoints) + "|" + U(texts.secondPoints) + "|" +
                    U(texts.handle) + "|" + U(texts.capacity) + "|" + U(texts.use);
        EXPECT_EQ(shown, k.texts);
    }
}

TEST_F(InfoAreaSignOut, TheStartPageHearsOfServerAndCountsOnlyInItsStates) {
    auto c = Controller();
    c->ReplacePageView(c->GetView());
    ASSERT_GT(PageBoard(), 0);
    bridge_.ClearRecord();
    // The second argument decides whether setServer goes ahead of setCountInfo; with 5 as the
    // first argument neither is sent, even when the second is 1.
    c->SendServerAndCounts(3, 1);
    EXPECT_EQ(PageCalls(), (std::vector<std::string>{"setServer", "setCountInfo"}));
    c->SendServerAndCounts(3, 0);
    EXPECT_EQ(PageCalls(), std::vector<std::string>{"setCountInfo"});
    c->SendServerAndCounts(5, 1);
    EXPECT_TRUE(PageCalls().empty());
    c->NotifyModal(1);
    c->NotifyModal(0);
    EXPECT_EQ(PageCalls(), (std::vector<std::string>{"inModal", "outModal"}));
    // The main window's modal state reaches the page the same way.
    c->SetPageModal(1);
    // Besides telling the page, SetPageModal keeps the value for IsPageModal to read back.
    EXPECT_EQ(c->IsPageModal(), 1);
    c->SetPageModal(0);
    EXPECT_EQ(c->IsPageModal(), 0);
    EXPECT_EQ(PageCalls(), (std::vector<std::string>{"inModal", "outModal"}));
}

// The login bar's back and forward buttons move the information area's page browser.
TEST_F(InfoAreaSignOut, TheMainWindowsBackAndForwardCommandsMoveThePageBrowser) {
    auto main = CreateMainViewController();
    auto view = main->GetView();
    ASSERT_TRUE(view);
    // The view gets a size, is shown and joins the window, and pending messages are run, before
    // the page view is required to exist.
    view->SetFrame(SRect{0, 0, 1000, 700});
    view->SetVisible(true);
    window_->AddSubview(view);
    Pump();
    ASSERT_TRUE(main->GetInfoAreaController()->GetPageView());
    bridge_.ClearRecord();
    // Searches the raw record for the word after a space, since PageCalls picks out only entries
    // of the form call "name".
    const auto told = [&](const char* word) { return bridge_.Record().find(std::string(" ") + word) != std::string::npos; };
    for (const auto& [command, word] : {std::pair{&BackCommand, "goback"}, std::pair{&ForwardCommand, "goforward"}}) {
        SCOPED_TRACE(word);
        // The command travels as a parameter written into an event, and the event is handed
        // straight to the main controller, without a click on a button.
        ZTCommandEventParameter p(CommandExecuteEvent);
        p.SetCommand(command->Get());
        ZTEvent event;
        p.WriteTo(event);
        EXPECT_EQ(main->HandleAreaEvent(event), 1u);
        EXPECT_TRUE(told(word)) << bridge_.Record();
        // Leaves the next command a record of its own, so a failure message shows only what that
        // command did.
        bridge_.ClearRecord();
    }
}

} // namespace
} // namespace infoareatest
