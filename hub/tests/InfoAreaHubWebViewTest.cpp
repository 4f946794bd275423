// The information area's page view is the hub's web view: its own page commands, not a test table, reach
// the area's dispatcher under the ids the dispatcher serves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/net/SignInState.h"
#include "hub/tests/InfoAreaTestKit.h"

using namespace Zantor;
using namespace Zantor::Rhodane;

namespace infoareatest {
namespace {

class InfoAreaHubWebView : public InfoAreaTest {};

TEST_F(InfoAreaHubWebView, ThePageViewsOwnCommandsReachTheDispatcher) {
    browsertest::InstallPackages({}, InfoAreaHubStrings(true, "https://127.0.0.1:8443"));
    SetUILocale(Z("en-us"));
    auto c = Controller();
    c->ReplacePageView(c->GetView());
    Pump();
    auto page = c->GetPageView();
    ASSERT_TRUE(page);
    const int32_t board = BoardOf(BrowserOf(page));
    ASSERT_GT(board, 0);
    const struct {
        const char* path;
        const ZTIdentifier* id;
    } calls[] = {
        {"goStartPage", &kCmdGoStartPage},
        {"closeModalView", &kCmdCloseModalView},
        {"backDataIndex", &kCmdBackDataIndex},
        {"viewKindleList", &kCmdViewKindleList},
        {"setActiveMenu/menu/Profile", &kCmdSetActiveMenu},
        {"goLocalHtml/html/start.html", &kCmdGoLocalHtml},
    };
    for (const auto& call : calls) {
        c->received.clear();
        EXPECT_EQ(bridge_.Notify(board, std::string("willNavigate callzel://") + call.path, PageUrl("start.html").c_str()),
                  "cancel")
            << call.path;
        Pump();
        EXPECT_NE(std::find(c->received.begin(), c->received.end(), call.id->Get()), c->received.end()) << call.path;
    }
    ResetSignInState();
}

} // namespace
} // namespace infoareatest
