// Signing out from the information area against the loopback service, and the main window's notices to
// the page: what reaches the service, the store and the page.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "framework/net/ServerConfiguration.h"
#include "framework/net/SignInState.h"
#include "hub/services/RDSavedLogin.h"
#include "hub/tests/HubWebViewTestKit.h"
#include "hub/tests/InfoAreaTestKit.h"
#include "testkit/LoopbackServer.h"
#include "testkit/SqliteTool.h"

using namespace Zantor;
using namespace Zantor::Rhodane;

namespace infoareatest {
namespace {

class InfoAreaSignOut : public InfoAreaTest {
protected:
    void SetUp() override {
        InfoAreaTest::SetUp();
        server_.emplace();
        setenv("QUILVANE_CA_FILE", server_->CAFile().c_str(), 1);
        browsertest::InstallPackages({{kSignOutAddressId, server_->Url(testkit::LoopbackServer::kHttps, "/signout")}},
                                     browsertest::TestHubStrings());
        ResetSignInState();
        SetUILocale(Z("en-us"));
        store_.emplace();
    }
    void TearDown() override {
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
            at += 7;
            out.push_back(record.substr(at, record.find('"', at) - at));
        }
        bridge_.ClearRecord();
        return out;
    }
    std::string StoredPassword() {
        store_.reset();
        store_.emplace();
        return testkit::Sqlite3(store_->File(), "SELECT Password FROM Login;\n");
    }

    std::optional<testkit::LoopbackServer> server_;
    std::optional<hubwebviewtest::ConfigStore> store_;
};

// The saved password, the kept token and the session's token go whatever the service answers: kept
// offline, they would sign the next start in again. The page is told by reason code (or on an admitted
// page) and the signed-out notice is sent in every case.
TEST_F(InfoAreaSignOut, ASignOutForgetsTheSecretsLocallyWhateverTheServiceAnswers) {
    auto c = Controller();
    c->ReplacePageView(c->GetView());
    ASSERT_GT(PageBoard(), 0);
    int signedOut = 0;
    boost::signals2::scoped_connection heard = c->GetEventSender().ConnectKind(
        [&signedOut](ZTEvent&) -> uint32_t {
            ++signedOut;
            return 0;
        },
        SignedOutEvent.Get());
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
        EXPECT_EQ(PageCalls(), k.pageTold ? std::vector<std::string>{"afterLogout"} : std::vector<std::string>{});
    }
    int posted = 0;
    for (const auto& capture : server_->Captures()) posted += capture.path == "/signout" ? 1 : 0;
    EXPECT_EQ(posted, posts) << "the service is asked every time";
}

TEST_F(InfoAreaSignOut, TheStartPageHearsOfServerAndCountsOnlyInItsStates) {
    auto c = Controller();
    c->ReplacePageView(c->GetView());
    ASSERT_GT(PageBoard(), 0);
    bridge_.ClearRecord();
    c->SendServerAndCounts(3, 1);
    EXPECT_EQ(PageCalls(), (std::vector<std::string>{"setServer", "setCountInfo"}));
    c->SendServerAndCounts(3, 0);
    EXPECT_EQ(PageCalls(), std::vector<std::string>{"setCountInfo"});
    c->SendServerAndCounts(5, 1);
    EXPECT_TRUE(PageCalls().empty());
    c->NotifyModal(1);
    c->NotifyModal(0);
    EXPECT_EQ(PageCalls(), (std::vector<std::string>{"inModal", "outModal"}));
}

} // namespace
} // namespace infoareatest
