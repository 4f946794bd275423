// The hub web view with the real page engine on a private X server: a user clicks the buttons of a page
// (input injected at the platform layer), and the page commands reach their handlers and send their
// notifications to the controller that listens on the web view; a page name that leaves the page
// folder sends nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hub/browser/RDHubWebView.h"
#include "hub/browser/RDMainPageCommands.h"
#include "hub/tests/HubWebViewTestKit.h"
#include "hub/tests/WebEngineTestKit.h"
#include "win32compat/testing/TestInput.h"

namespace enginetest {

namespace {

// Three buttons side by side: the profile menu, a local page outside the page folder, the system's
// browser.
constexpr const char* kButtonsPage = R"PAGE(<!DOCTYPE html><html><head><meta charset="utf-8">
<style>html,body{margin:0;background:#fff}div{position:absolute;top:100px;width:100px;height:80px}
#menu{left:20px;background:#d02010}#away{left:140px;background:#10a030}#out{left:260px;background:#1030c0}</style>
<script>
function go(path) { location.href = 'callzel://' + path; }
</script></head><body>
<div id="menu" onclick="go('setActiveMenu/menu/profile')"></div>
<div id="away" onclick="go('goLocalHtml/html/' + encodeURIComponent('..\\start_index.html'))"></div>
<div id="out" onclick="go('openUrl/url/' + encodeURIComponent('https://ask.quilvane.invalid/o?a=1') + '/view/browser')"></div>
</body></html>)PAGE";

} // namespace

class EngineHubView : public EngineTest {};

TEST_F(EngineHubView, ClickedButtonsOfAPageReachTheirCommandsAndTheListenerOnTheWebView) {
    // The hub's own web view in place of the fixture's bare one.
    container_->RemoveFromParent();
    auto hub = Rhodane::CreateHubWebView();
    hub->SetFrame(SRect{0, 0, 400, 300});
    window_->AddSubview(hub);
    container_ = hub;
    Pump();
    std::weak_ptr<ZTView> weak;
    GetViewLinkedView(weak, container_, Rhodane::PropBrowserView);
    browser_ = weak.lock();
    ASSERT_TRUE(browser_ && browser_->GetBoardWindow());
    std::vector<std::string> heard;
    boost::signals2::scoped_connection listening = hub->GetEventSender().ConnectKind(
        [&heard](ZTEvent& e) -> uint32_t {
            heard.push_back(hubwebviewtest::Describe(e));
            return 0;
        },
        ControlNotificationEvent);
    auto listen = [this](ZTEvent& e) -> uint32_t {
        ZTString url;
        e.GetParameters().GetStringValue(Rhodane::ParamPageUrl, url);
        if (GetSenderId(e) == Rhodane::NotifyPageLoaded.Get() || GetSenderId(e) == Rhodane::NotifyLocalPageLoaded.Get())
            loaded_.push_back(U(url));
        return 0;
    };
    boost::signals2::scoped_connection loads = hub->GetEventSender().ConnectKind(listen, ControlNotificationEvent);
    WritePage("buttons.html", kButtonsPage);
    ASSERT_TRUE(Open(PageUrl("buttons.html")));
    HWND board = browser_->GetBoardWindow();
    ASSERT_TRUE(WaitUntil([&] {
        const auto shot = w32c::testsurface::CaptureClient(board);
        return shot.width >= 380 && (shot.At(70, 140) & 0xFFFFFF) == 0xD02010 && (shot.At(310, 140) & 0xFFFFFF) == 0x1030C0;
    })) << "the page never showed";
    auto click = [&](int x, int y) {
        POINT at{x, y};
        ClientToScreen(board, &at);
        w32c::testinput::Click(at.x, at.y);
    };
    auto heardWith = [&](const std::string& prefix) {
        return WaitUntil([&] {
            for (const auto& h : heard)
                if (h.rfind(prefix, 0) == 0) return true;
            return false;
        });
    };
    heard.clear();
    click(70, 140);
    ASSERT_TRUE(heardWith("SetActiveMenu")) << "the menu button never reached the hub";
    EXPECT_EQ(heard.back(), "SetActiveMenu code=17");
    // The page folder's way out is refused: nothing is heard, also after the next click's notification.
    click(190, 140);
    click(310, 140);
    ASSERT_TRUE(heardWith("OpenUrl")) << "the browser button never reached the hub";
    std::vector<std::string> commands;
    for (const auto& h : heard)
        if (h.rfind("Page", 0) != 0 && h.rfind("LocalPage", 0) != 0 && h != "?") commands.push_back(h);
    EXPECT_EQ(commands, (std::vector<std::string>{"SetActiveMenu code=17", "OpenUrl page=https://ask.quilvane.invalid/o?a=1 inPage=0"}));
}

// The hub's identity text is no well-formed agent header by itself: pages still get it, inside one.
TEST_F(EngineHubView, PagesSeeTheHubsIdentityInsideAWellFormedAgent) {
    const std::string identity = "Win64/NT 10.0/QUILVANE/2.0.0/0123abcd";
    Rhodane::LoadBrowserBridgeFrom(browsertest::ProgramFolderFile(u"WKBridge.dll"), Z(identity),
                                   Rhodane::EditDeleteCommand);
    WritePage("agent.html", "<!DOCTYPE html><html><head><script>function agent() { return navigator.userAgent; }"
                            "</script></head><body></body></html>");
    ASSERT_TRUE(Open(PageUrl("agent.html")));
    const std::string agent = Call("agent");
    EXPECT_EQ(agent.rfind("Mozilla/5.0 ", 0), 0u) << agent;
    EXPECT_NE(agent.find("(" + identity + ")"), std::string::npos) << agent;
}

} // namespace enginetest
