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

TEST_F(InfoAreaSignOut, AConfirmedSignOutForgetsTheSavedPasswordAndTellsThePage) {
    auto c = Controller();
    c->ReplacePageView(c->GetView());
    ASSERT_GT(PageBoard(), 0);
    ASSERT_TRUE(StoreSavedLogin(Z("reader"), Z("secret"), true));
    ASSERT_NE(StoredPassword(), "\n") << "a password is kept before";
    int signedOut = 0;
    boost::signals2::scoped_connection heard = c->GetEventSender().ConnectKind(
        [&signedOut](ZTEvent&) -> uint32_t {
            ++signedOut;
            return 0;
        },
        SignedOutEvent.Get());
    // The service refuses: nothing changes.
    server_->SetRoutes(R"({"/signout": {"responses": [{"drop": true}]}})");
    SetAuthToken(Z("tok-1"));
    bridge_.ClearRecord();
    c->SignOut(2);
    EXPECT_EQ(signedOut, 0);
    EXPECT_NE(StoredPassword(), "\n");
    EXPECT_TRUE(PageCalls().empty());
    // Confirmed, for the user's own choice on a page no list admits: the page is not told.
    server_->SetRoutes(R"({"/signout": {"responses": [{"status": 200, "json": "{}"}]}})");
    SetAuthToken(Z("tok-1"));
    c->SignOut(1);
    EXPECT_EQ(signedOut, 1);
    EXPECT_EQ(StoredPassword(), "\n") << "the saved password is gone";
    EXPECT_TRUE(PageCalls().empty());
    // A sign-out the service asked for (reason 2) always tells the page.
    SetAuthToken(Z("tok-2"));
    c->SignOut(2);
    EXPECT_EQ(signedOut, 2);
    EXPECT_EQ(PageCalls(), std::vector<std::string>{"afterLogout"});
    int posted = 0;
    for (const auto& capture : server_->Captures()) posted += capture.path == "/signout" ? 1 : 0;
    EXPECT_EQ(posted, 3);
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
