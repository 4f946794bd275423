// The real page engine against the tests' loopback web server: the token header goes to the origin it
// was given for and not past a redirect to another, page calls count only from the hub's trusted pages,
// and failed loads (a closed port, a certificate of an unknown authority) open the hub's error page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hub/browser/RDPageBridge.h"
#include "hub/tests/RecordingOpener.h"
#include "hub/tests/WebEngineTestKit.h"
#include "testkit/LoopbackServer.h"

using namespace Zantor;
using namespace Zantor::Rhodane;

namespace enginetest {

namespace {

std::string Html(const std::string& body) {
    return "{\"body\": \"" + body + "\", \"headers\": {\"Content-Type\": \"text/html; charset=utf-8\"}}";
}

} // namespace

class EngineNetwork : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        server_ = std::make_unique<testkit::LoopbackServer>();
        setenv("QUILVANE_CA_FILE", server_->CAFile().c_str(), 1);
    }
    void TearDown() override {
        unsetenv("QUILVANE_CA_FILE");
        server_.reset();
        EngineTest::TearDown();
    }
    // Sends "jump" as the hub writes it, with the header word given.
    bool Jump(const std::string& url, const std::string& header, const std::string& waitFor) {
        ZTString quoted, ignored;
        QuoteBridgeArgument(quoted, Z(url));
        const size_t before = loaded_.size();
        browser_->SendBoardCommand(ignored, Z("jump " + U(quoted) + " " + header + " 100"));
        return WaitUntil([&] {
            for (size_t i = before; i < loaded_.size(); ++i)
                if (loaded_[i] == waitFor) return true;
            return false;
        });
    }
    std::vector<testkit::LoopbackServer::Capture> Of(const std::string& path) const {
        std::vector<testkit::LoopbackServer::Capture> out;
        for (const auto& c : server_->Captures())
            if (c.path == path) out.push_back(c);
        return out;
    }
    // The lists as the shipped ones are laid out: the service's pages carry the token, an ad host (here
    // another origin of the same host, whose certificate the engine already took) and a plain http
    // address are admitted for navigation only.
    void AdmitServiceAdHostAndPlainHttp() {
        auto record = [](const std::string& pattern, int32_t token) {
            auto r = std::make_shared<RDWebViewFilter>();
            r->pattern = Z(pattern);
            r->addToken = token;
            r->version = Z("1.0.0");
            return r;
        };
        const std::string https = std::to_string(server_->Port(testkit::LoopbackServer::kHttps));
        const std::string ads = std::to_string(server_->Port(testkit::LoopbackServer::kSecondHttps));
        const std::string http = std::to_string(server_->Port(testkit::LoopbackServer::kHttp));
        SetWebViewFilters({record("https://127\\.0\\.0\\.1:" + https + "/app(/.*)?", 1),
                           record("https://127\\.0\\.0\\.1:" + ads + "/ad(/.*)?", 0),
                           record("http://127\\.0\\.0\\.1:" + http + "/plain(/.*)?", 0)});
    }
    // The page's console lines, as the container reports them.
    void ListenToConsole() {
        container_->GetEventSender().Connect([this](ZTEvent& e) -> uint32_t {
            if (e.GetKind() != ControlNotificationEvent || GetSenderId(e) != NotifyConsoleMessage.Get()) return 0;
            ZTString text;
            e.GetParameters().GetStringValue(ParamConsoleText, text);
            console_.push_back(U(text));
            return 0;
        });
    }
    // The page's script that puts a frame of the address given in a closed shadow tree ("shadow") or in an
    // empty frame that it writes ("written"), the usual way ad tags are served, as the function named.
    static std::string HeldFrame(const std::string& how, const std::string& url, const std::string& function) {
        const std::string frame = "<iframe src='" + url + "' style='border:0;width:200px;height:150px'></iframe>";
        if (how == "shadow")
            return "<div id='host'></div><script>function " + function +
                   "() { host.attachShadow({mode: 'closed'}).innerHTML = `" + frame + "`; }</script>";
        return "<script>function " + function + "() { var written = document.createElement('iframe');"
               " document.body.appendChild(written);"
               " written.contentDocument.write(`<body style='margin:0'>" + frame + "`);"
               " written.contentDocument.close(); }</script>";
    }
    bool ConsoleHas(const std::string& part) const {
        for (const auto& line : console_)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
    void ClickInBoard(POINT at) {
        ClientToScreen(browser_->GetBoardWindow(), &at);
        w32c::testinput::Click(at.x, at.y);
    }
    // Only the press: the test releases the button itself.
    void PressInBoard(POINT at) {
        ClientToScreen(browser_->GetBoardWindow(), &at);
        w32c::testinput::MoveTo(at.x, at.y);
        w32c::testinput::ButtonDown(VK_LBUTTON);
    }
    // Run as they are and again with the page extension's words arriving after what they tell of.
    void OnlyTheHubOrThePagesOwnClickMoveThePageThroughItsHistory();
    void OnlyTheUsersNavigationOfThePageOpensTheBrowser();
    void ACallMadeAsThePageTakesInAnObjectIsRefused();
    std::unique_ptr<testkit::LoopbackServer> server_;
    std::vector<std::string> console_;
};

// First in the suite: a refused certificate is reported at once only while the engine holds no TLS
// session with the same host (the web engine's own behaviour), so this runs before the others.
TEST_F(EngineNetwork, APageFromAnUnknownAuthorityFails) {
    server_->SetRoutes("{\"/app/token\": {\"responses\": [" + Html("<p>token</p>") + "]}}");
    WritePage("error.html", "<!DOCTYPE html><p>error</p>");
    SetErrorPagePath(WinPath(pages_ + "/error.html"));
    ASSERT_TRUE(Jump(server_->Url(testkit::LoopbackServer::kUnknownCA, "/app/token"), "X-QUIL-AUTH-TOKEN:none", PageUrl("error.html")))
        << "a certificate of an unknown authority was accepted";
    EXPECT_TRUE(Of("/app/token").empty()) << "no request may reach the server over a refused certificate";
}

TEST_F(EngineNetwork, TheTokenStaysWithItsOriginPageCallsCountOnlyFromTrustedPagesAndFailuresShowTheErrorPage) {
    const std::string other = server_->Url(testkit::LoopbackServer::kHttps, "/app/landed", "localhost");
    const std::string caller =
        "<script>onload = function () { location.href = 'callzel://fromserver/x/1';"
        " setTimeout(function () { location.href = '/app/after'; }, 50); };</script>";
    server_->SetRoutes("{\"/app/token\": {\"responses\": [" + Html("<p>token</p>") + "]},"
                       " \"/app/redirect\": {\"responses\": [{\"redirect\": \"" + other + "\"}]},"
                       " \"/app/landed\": {\"responses\": [" + Html("<p>landed</p>") + "]},"
                       " \"/app/caller\": {\"responses\": [" + Html(caller) + "]},"
                       " \"/app/after\": {\"responses\": [" + Html("<p>after</p>") + "]}}");
    const std::string token = server_->Url(testkit::LoopbackServer::kHttps, "/app/token");
    const std::string redirect = server_->Url(testkit::LoopbackServer::kHttps, "/app/redirect");

    // The loopback CA is the transport's extra CA: its certificate is accepted, and the token arrives.
    ASSERT_TRUE(Jump(token, "X-QUIL-AUTH-TOKEN:secret-1", token));
    ASSERT_EQ(Of("/app/token").size(), 1u);
    EXPECT_EQ(Of("/app/token")[0].Header("X-QUIL-AUTH-TOKEN"), "secret-1");
    // Redirected to another origin, the page is loaded again without it.
    ASSERT_TRUE(Jump(redirect, "X-QUIL-AUTH-TOKEN:secret-2", other)) << "the redirect never landed";
    ASSERT_EQ(Of("/app/redirect").size(), 1u);
    EXPECT_EQ(Of("/app/redirect")[0].Header("X-QUIL-AUTH-TOKEN"), "secret-2");
    ASSERT_FALSE(Of("/app/landed").empty());
    for (const auto& c : Of("/app/landed")) EXPECT_FALSE(c.HasHeader("X-QUIL-AUTH-TOKEN"));
    // "none" sends no header at all.
    ASSERT_TRUE(Jump(token, "X-QUIL-AUTH-TOKEN:none", token));
    ASSERT_EQ(Of("/app/token").size(), 2u);
    EXPECT_FALSE(Of("/app/token")[1].HasHeader("X-QUIL-AUTH-TOKEN"));

    // The same page calls the hub from a trusted https page and from a plain http one: only the first
    // reaches a handler (each page then moves on, so its call has been answered by then).
    const std::string httpsCaller = server_->Url(testkit::LoopbackServer::kHttps, "/app/caller");
    ASSERT_TRUE(Jump(httpsCaller, "X-QUIL-AUTH-TOKEN:none", server_->Url(testkit::LoopbackServer::kHttps, "/app/after")));
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].size(), 4u);
    EXPECT_EQ(U(ZTString(calls_[0][1].c_str())), "fromserver");
    const std::string httpCaller = server_->Url(testkit::LoopbackServer::kHttp, "/app/caller");
    ASSERT_TRUE(Jump(httpCaller, "X-QUIL-AUTH-TOKEN:none", server_->Url(testkit::LoopbackServer::kHttp, "/app/after")));
    EXPECT_EQ(calls_.size(), 1u) << "a page call from an untrusted page was dispatched";

    // Failed loads open the error page the hub set.
    WritePage("error.html", "<!DOCTYPE html><p>error</p>");
    SetErrorPagePath(WinPath(pages_ + "/error.html"));
    const std::string errorPage = PageUrl("error.html");
    ASSERT_TRUE(Jump("https://127.0.0.1:" + std::to_string(testkit::LoopbackServer::ClosedPort()) + "/app/x", "X-QUIL-AUTH-TOKEN:none", errorPage))
        << "a closed port gave no error";

}

// Only a page's own main frame may call the hub: a frame of another origin and a sandboxed frame of
// an admitted page each try to call, and so does a frame and an object nested in each; they tell the
// page when they have tried, and then the page calls.
TEST_F(EngineNetwork, OnlyTheMainFrameOfAnAdmittedPageCallsTheHub) {
    const std::string caller =
        "<body><script>location.href = 'callzel://fromframe/x/1';"
        " var nested = document.createElement('iframe'); nested.src = 'callzel://fromnested/x/1';"
        " document.body.appendChild(nested);"
        " var inner = document.createElement('object'); inner.type = 'text/html'; inner.data = 'callzel://fromobject/x/1';"
        " document.body.appendChild(inner);"
        " setTimeout(function () { parent.postMessage('tried', '*'); }, 300);</script></body>";
    const std::string third = server_->Url(testkit::LoopbackServer::kSecondHttps, "/app/third");
    const std::string page =
        "<script>var tried = 0; addEventListener('message', function (e) { if (e.data === 'tried') ++tried; });"
        " function triedCount() { return String(tried); }"
        " function callHub() { location.href = 'callzel://frompage/x/1'; return 'called'; }</script>"
        "<iframe src='" + third + "'></iframe><iframe sandbox='allow-scripts' src='/app/sandboxed'></iframe>";
    server_->SetRoutes("{\"/app/framed\": {\"responses\": [" + Html(page) + "]},"
                       " \"/app/third\": {\"responses\": [" + Html(caller) + "]},"
                       " \"/app/sandboxed\": {\"responses\": [" + Html(caller) + "]}}");
    const std::string framed = server_->Url(testkit::LoopbackServer::kHttps, "/app/framed");
    ASSERT_TRUE(Jump(framed, "X-QUIL-AUTH-TOKEN:none", framed))
        << "requests for the page " << Of("/app/framed").size() << ", for the frame of another origin "
        << Of("/app/third").size() << ", for the sandboxed one " << Of("/app/sandboxed").size();
    ASSERT_TRUE(WaitUntil([&] { return Call("triedCount") == "2"; }))
        << "the frames did not all try: " << Call("triedCount") << " of 2, requests for the frame of another origin "
        << Of("/app/third").size() << ", for the sandboxed one " << Of("/app/sandboxed").size();
    ASSERT_EQ(Call("callHub"), "called");
    ASSERT_TRUE(WaitUntil([&] { return !calls_.empty() && calls_.back().size() > 1 && calls_.back()[1] == "frompage"; }))
        << "the page's own call never came";
    std::vector<std::string> names;
    for (const auto& call : calls_) names.push_back(call.size() > 1 ? call[1] : std::string());
    EXPECT_EQ(names, std::vector<std::string>{"frompage"}) << "only the page's own call may reach a handler";
}


// A window opens only from a link the user chose or a window.open after the user's click, and then in
// the board: a frame of another origin inside an admitted page opens none, clicked or followed by the
// frame's script, while the page's own link and window.open do, also after a click in the frame.
TEST_F(EngineNetwork, ALinkOfAFrameOfAnotherOriginOpensNoWindow) {
    struct Case {
        const char* what;
        // The frame's and the page's bodies, given the address the link goes to as "T".
        std::string frame, page;
        // Where the user clicks, one after another: the frame, or the page's link.
        std::vector<bool> inFrame;
        bool opens;
    };
    const std::string frameLink =
        "<a id='a' target='_blank'><div style='width:200px;height:150px;background:#f00'></div></a>"
        "<script>a.href = T;</script>";
    const std::string frameBlock = "<div style='width:200px;height:150px;background:#0f0'></div>";
    const std::string pageLink =
        "<a id='own' target='_blank'><div style='width:100px;height:100px;background:#00f'></div></a>"
        "<script>own.href = T;</script>";
    const std::string frameOpen =
        "<div style='width:200px;height:150px;background:#f00' onclick='window.open(T)'></div>";
    const std::string pageOpen =
        "<div id='own' style='width:100px;height:100px;background:#00f' onclick='window.open(T)'></div>";
    const std::vector<Case> cases{
        {"a frame's link", frameLink, "", {true}, false},
        {"a frame's link that its script follows", frameLink + "<script>setTimeout(function () { a.click(); }, 0);</script>", "",
         {}, false},
        {"the page's link", frameBlock, pageLink, {false}, true},
        {"the page's link after a click in the frame", frameBlock, pageLink, {true, false}, true},
        {"a frame's window.open on a click in it", frameOpen, "", {true}, false},
        {"the page's window.open on a click", frameBlock, pageOpen, {false}, true},
        {"the page's window.open after a click in the frame", frameBlock, pageOpen, {true, false}, true},
    };
    std::string routes;
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string n = std::to_string(i), target = server_->Url(testkit::LoopbackServer::kHttps, "/app/opened-" + n);
        const std::string frame = "<body style='margin:0'><script>var T = '" + target + "';</script>" + cases[i].frame +
                                  "<script>parent.postMessage('ready', '*');</script></body>";
        const std::string page =
            "<style>body{margin:0}iframe{position:absolute;left:0;top:0;width:200px;height:150px;border:0}"
            "#own{position:absolute;left:250px;top:0}</style>"
            "<script>var T = '" + target + "', ready = 0;"
            " addEventListener('message', function (e) { if (e.data === 'ready') ++ready; });"
            " function readyCount() { return String(ready); }</script>" + cases[i].page +
            "<iframe src='" + server_->Url(testkit::LoopbackServer::kSecondHttps, "/app/frame-" + n) + "'></iframe>";
        routes += std::string(i ? "," : "") + "\"/app/host-" + n + "\": {\"responses\": [" + Html(page) + "]}," +
                  "\"/app/frame-" + n + "\": {\"responses\": [" + Html(frame) + "]}," +
                  "\"/app/opened-" + n + "\": {\"responses\": [" + Html("<p>opened</p>") + "]}";
    }
    server_->SetRoutes("{" + routes + "}");
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const std::string n = std::to_string(i), host = server_->Url(testkit::LoopbackServer::kHttps, "/app/host-" + n);
        const std::string opened = server_->Url(testkit::LoopbackServer::kHttps, "/app/opened-" + n);
        ASSERT_TRUE(Jump(host, "X-QUIL-AUTH-TOKEN:none", host));
        ASSERT_TRUE(WaitUntil([&] { return Call("readyCount") == "1"; })) << "the frame never loaded";
        for (bool inFrame : cases[i].inFrame) ClickInBoard(inFrame ? POINT{100, 75} : POINT{300, 50});
        auto shown = [&] {
            for (const auto& url : loaded_)
                if (url == opened) return true;
            return false;
        };
        // What must not happen is given a while to happen: the page's own link opens in a fraction of it.
        EXPECT_EQ(WaitUntil(shown, cases[i].opens ? 30000 : 3000), cases[i].opens)
            << "requests for the address of the link: " << Of("/app/opened-" + n).size();
        if (!cases[i].opens) {
            EXPECT_EQ(Call("readyCount"), "1") << "the page did not stay";
            EXPECT_TRUE(Of("/app/opened-" + n).empty());
        }
    }
}

// A page call counts only when the service's page itself made it: not when a frame of an admitted ad host
// aims the page at it, on a click in the frame or through a link of the frame (which the frame's sandbox
// stops before the engine sees it), nor when a redirect answers a click-through of the ad or the page's own
// link to an admitted plain http address (refused with a console line). After each the page's own call
// is the only one dispatched; the page's own link still calls.
TEST_F(EngineNetwork, APageCallThatThePageDidNotMakeIsRefused) {
    struct Case {
        const char* what;
        // The frame's and the page's bodies; "R" is the address that redirects to the call.
        std::string frame, page;
        // Where the user clicks: the frame, or the page's own block.
        bool inFrame;
        bool dispatched;
        // The engine refuses it with a line in the console.
        bool told = false;
    };
    const std::string block = "style='display:block;width:200px;height:150px;background:#f00'";
    const std::string ownBlock = "style='display:block;width:100px;height:100px;background:#00f'";
    const std::string go = "<script>function go() { top.location.href = 'callzel://restoreEnv/x/1'; }</script>";
    const std::vector<Case> cases{
        {"an ad frame's click handler that aims the page at a call",
         go + "<div " + block + " onclick='go()'></div>", "", true, false},
        {"an ad's click-through answered by a redirect to a call", "<a target='_top' href='R' " + block + "></a>", "", true,
         false},
        {"the page's link to an admitted plain http address answered by a redirect to a call", "",
         "<a id='own' href='R' " + ownBlock + "></a>", false, false, true},
        {"a link of an ad frame that targets the page", "<a target='_top' href='callzel://restoreEnv/x/1' " + block + "></a>",
         "", true, false},
        {"an ad frame's script that aims the page at a call a moment after a click in it",
         go + "<div " + block + " onclick='setTimeout(go, 100)'></div>", "", true, false},
        {"the page's window.open of an admitted plain http address answered by a redirect to a call", "",
         "<script>var to = 'R';</script><div id='own' " + ownBlock + " onclick='window.open(to)'></div>", false, false, true},
        {"the page's own link", "", "<a id='own' href='callzel://restoreEnv/x/1' " + ownBlock + "></a>", false, true},
    };
    AdmitServiceAdHostAndPlainHttp();
    ListenToConsole();
    std::string routes;
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string n = std::to_string(i);
        const std::string redirect = cases[i].inFrame ? server_->Url(testkit::LoopbackServer::kSecondHttps, "/ad/click-" + n)
                                                      : server_->Url(testkit::LoopbackServer::kHttp, "/plain/go-" + n);
        auto withRedirect = [&](std::string text) {
            for (size_t at; (at = text.find("'R'")) != std::string::npos;) text.replace(at, 3, "'" + redirect + "'");
            return text;
        };
        // The frame tells the page once whatever its click started has been tried.
        const std::string frame = "<body style='margin:0'>" + withRedirect(cases[i].frame) +
                                  "<script>parent.postMessage('ready', '*'); addEventListener('click', function () {"
                                  " setTimeout(function () { parent.postMessage('tried', '*'); }, 200); }, true);"
                                  "</script></body>";
        const std::string page =
            "<style>body{margin:0}iframe{position:absolute;left:0;top:0;width:200px;height:150px;border:0}"
            "#own{position:absolute;left:250px;top:0}</style>"
            "<script>var ready = 0, tried = 0;"
            " addEventListener('message', function (e) { if (e.data === 'ready') ++ready; if (e.data === 'tried') ++tried; });"
            " function readyCount() { return String(ready); } function triedCount() { return String(tried); }"
            " function callHub() { location.href = 'callzel://frompage/x/1'; return 'called'; }</script>" +
            withRedirect(cases[i].page) +
            "<iframe src='" + server_->Url(testkit::LoopbackServer::kSecondHttps, "/ad/frame-" + n) + "'></iframe>";
        routes += std::string(i ? "," : "") + "\"/app/host-" + n + "\": {\"responses\": [" + Html(page) + "]}," +
                  "\"/ad/frame-" + n + "\": {\"responses\": [" + Html(frame) + "]}," +
                  "\"/ad/click-" + n + "\": {\"responses\": [{\"redirect\": \"callzel://restoreEnv/x/1\"}]}," +
                  "\"/plain/go-" + n + "\": {\"responses\": [{\"redirect\": \"callzel://restoreEnv/x/1\"}]}";
    }
    server_->SetRoutes("{" + routes + "}");
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const std::string host = server_->Url(testkit::LoopbackServer::kHttps, "/app/host-" + std::to_string(i));
        ASSERT_TRUE(Jump(host, "X-QUIL-AUTH-TOKEN:none", host));
        ASSERT_TRUE(WaitUntil([&] { return Call("readyCount") == "1"; })) << "the ad frame never loaded";
        calls_.clear();
        console_.clear();
        ClickInBoard(cases[i].inFrame ? POINT{100, 75} : POINT{300, 50});
        const bool ended =
            WaitUntil([&] { return !calls_.empty() || ConsoleHas("page call") || Call("triedCount") != "0"; }, 15000);
        EXPECT_TRUE(ended) << "the call was neither dispatched, refused nor tried";
        if (cases[i].told) {
            EXPECT_TRUE(ConsoleHas("page call")) << "the console never told of the refused call";
        }
        std::vector<std::string> expected{"restoreEnv"};
        if (!cases[i].dispatched) {
            // Dispatched after whatever came before it.
            expected = {"frompage"};
            EXPECT_EQ(Call("callHub"), "called");
            EXPECT_TRUE(WaitUntil([&] { return !calls_.empty() && calls_.back().size() > 1 && calls_.back()[1] == "frompage"; }))
                << "the page's own call never came";
        }
        std::vector<std::string> names;
        for (const auto& call : calls_) names.push_back(call.size() > 1 ? call[1] : std::string());
        EXPECT_EQ(names, expected);
    }
}

// No frame can aim the page at a call, with or without the user's input, and whatever the frame's origin:
// a frame of the service's own origin inside an ad frame, an ad that polls or waits for its blur after a
// click in it and then one on the page, also inside an empty frame the page writes, a frame the page
// sandboxes with top navigation, a page whose object, embed or shadow tree holds a frame that may navigate
// it. Each case is seen trying (or its document stopped); then the page's own
// call, by its clicked link, a script a moment later or the hub's call of a page function, is the only
// one dispatched, also after the clicks in the ad.
TEST_F(EngineNetwork, NoFrameAimsThePageAtACall) {
    enum class Where { Frame, Page };
    enum class Own { Link, Later, Now, Refused };
    struct Case {
        std::string what;
        // The frame's body and its <iframe>'s attributes ("object" or "embed": the frame is that element
        // instead); the body of a frame of the service's origin or of the ad's that the frame holds, if
        // any: "@" is that frame's address on the service's origin, "&" on the ad's.
        std::string frame, attributes, inner;
        bool serviceFrame;
        std::vector<Where> clicks;
        Own own;
        int attempts = 1;
        // The answer of an admitted address the page goes to before it puts the frame in ("shadow" or
        // "written"), a navigation that does not commit; none when empty.
        std::string leave = {};
    };
    // Each attempt tells the page, which counts the attempts since the user's last press on it.
    const std::string tried = "top.postMessage('tried', '*');";
    auto aim = [&](const std::string& how) { return "try { " + how + " } catch (e) {} " + tried; };
    const std::string toCall = "top.location.href = 'callzel://restoreEnv/frame/1';";
    const std::string cover = "<body style='margin:0'>";
    const std::string block = "<div style='width:200px;height:150px;background:#f00'></div>";
    const std::string nested = "<iframe src='@' style='position:absolute;left:0;top:0;width:200px;height:150px;border:0'>"
                               "</iframe>";
    const std::string adNested = "<iframe src='&'></iframe>";
    const std::string poll = cover + block + "<script>setInterval(function () { " + aim(toCall) + " }, 300);</script>";
    std::vector<Case> cases{
        {"a frame of the service's origin in an ad, aiming the page at a call as it loads", cover + nested, "",
         "<script>" + aim(toCall) + "</script>", false, {}, Own::Link},
        {"a frame of the service's origin in an ad, through the page's own scripts", cover + nested, "",
         "<script>" + aim("top.eval('location.href = `callzel://restoreEnv/eval/1`');") + "</script>", false, {},
         Own::Later},
        {"a frame of the service's origin in an ad that polls after a click in it", cover + nested, "",
         poll, false, {Where::Frame}, Own::Now, 2},
        {"an ad that polls, clicked and then the page", poll, "", "", false, {Where::Frame, Where::Page}, Own::Link, 2},
        {"an ad's blur handler that aims the page at a call, clicked and then the page",
         cover + block + "<script>onblur = function () { " + aim(toCall) + " };</script>", "", "", false,
         {Where::Frame, Where::Page}, Own::Later},
        {"an ad's blur handler that opens a call as a window, clicked and then the page",
         cover + block + "<script>onblur = function () { " + aim("window.open('callzel://restoreEnv/window/1');") +
         " };</script>", "", "", false, {Where::Frame, Where::Page}, Own::Now},
        {"a frame the page sandboxes with top navigation", cover + "<script>setTimeout(function () { " + aim(toCall) +
         " }, 300);</script>", "sandbox='allow-scripts allow-top-navigation'", "", true, {}, Own::Link},
        {"a frame whose top navigation the page allows once it is in the page",
         cover + "<script>if (location.search) setTimeout(function () { " + aim(toCall) + " }, 300);</script>",
         "id='later' sandbox='allow-scripts'", "", true, {}, Own::Later},
        {"an ad that polls in an empty frame the page writes, clicked and then the page", poll, "written", "", false,
         {Where::Frame, Where::Page}, Own::Link, 2},
        {"an ad that polls in a frame of a shadow tree of the page, clicked and then the page", poll, "shadow", "", false,
         {Where::Frame, Where::Page}, Own::Refused, 2},
        {"an ad in an object of the page whose own frame polls, clicked and then the page", cover + adNested, "object",
         poll, false, {Where::Frame, Where::Page}, Own::Refused, 2},
        {"an ad in an embed of the page whose own frame polls, clicked and then the page", cover + adNested, "embed",
         poll, false, {Where::Frame, Where::Page}, Own::Refused, 2},
    };
    // The same ads written after the page went to an address whose navigation never commits.
    const std::vector<std::pair<const char*, std::string>> leaves{
        {"answering 204", "{\"status\": 204}"},
        {"answering an attachment",
         "{\"body\": \"dropped\", \"headers\": {\"Content-Type\": \"application/octet-stream\","
         " \"Content-Disposition\": \"attachment; filename=left.bin\"}}"},
        {"still loading", "{\"delay_ms\": 20000, \"body\": \"late\"}"},
    };
    for (const auto& [answer, leave] : leaves) {
        // While the page's load is pending the web engine hands it no click: the hub calls its function.
        const bool pending = leave.find("delay_ms") != std::string::npos;
        const std::vector<Where> clicks = pending ? std::vector<Where>{Where::Frame} : std::vector<Where>{Where::Frame, Where::Page};
        cases.push_back({std::string("an ad that polls in an empty frame the page writes after it went to an address ") + answer,
                         poll, "written", "", false, clicks, pending ? Own::Now : Own::Link, 2, leave});
        cases.push_back({std::string("an ad that polls in a frame of a shadow tree of the page after it went to an address ") +
                         answer, poll, "shadow", "", false, clicks, Own::Refused, 2, leave});
    }
    AdmitServiceAdHostAndPlainHttp();
    ListenToConsole();
    std::string routes;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const std::string n = std::to_string(i);
        const std::string innerUrl = server_->Url(testkit::LoopbackServer::kHttps, "/app/inner-" + n);
        const std::string frameUrl = c.serviceFrame ? server_->Url(testkit::LoopbackServer::kHttps, "/app/frame-" + n)
                                                    : server_->Url(testkit::LoopbackServer::kSecondHttps, "/ad/frame-" + n);
        std::string frame = c.frame;
        for (size_t at; (at = frame.find('@')) != std::string::npos;) frame.replace(at, 1, innerUrl);
        const std::string adInnerUrl = server_->Url(testkit::LoopbackServer::kSecondHttps, "/ad/inner-" + n);
        for (size_t at; (at = frame.find('&')) != std::string::npos;) frame.replace(at, 1, adInnerUrl);
        frame += "<script>top.postMessage('ready', '*');</script>";
        std::string holder = "<iframe " + c.attributes + " src='" + frameUrl + "'></iframe>";
        if (c.attributes == "object") holder = "<object type='text/html' data='" + frameUrl + "'></object>";
        if (c.attributes == "embed") holder = "<embed type='text/html' src='" + frameUrl + "'>";
        if (c.attributes == "shadow" || c.attributes == "written")
            holder = HeldFrame(c.attributes, frameUrl, "holdFrame") + (c.leave.empty() ? "<script>holdFrame();</script>" : "");
        const std::string leaveUrl = server_->Url(testkit::LoopbackServer::kHttp, "/plain/leave-" + n);
        if (!c.leave.empty()) holder += "<script>function leave() { location.href = '" + leaveUrl + "'; return 'left'; }</script>";
        // The page lets its frame navigate the top once the frame is in it, and loads the frame again.
        const std::string allowLater =
            c.attributes.find("id='later'") == std::string::npos
                ? ""
                : "<script>addEventListener('load', function () { later.setAttribute('sandbox', 'allow-scripts"
                  " allow-top-navigation'); later.src = '" + frameUrl + "?again'; });</script>";
        const std::string page =
            "<style>body{margin:0}iframe,object,embed{position:absolute;left:0;top:0;width:200px;height:150px;border:0}"
            "#block{position:absolute;left:250px;top:0;width:100px;height:100px;background:#0f0}"
            "#own{position:absolute;left:250px;top:160px;display:block;width:100px;height:100px;background:#00f}</style>"
            "<script>var ready = 0, tried = 0, pressed = false;"
            " addEventListener('message', function (e) { if (e.data === 'ready') ++ready; if (e.data === 'tried') ++tried; });"
            " addEventListener('mousedown', function () { pressed = true; tried = 0; }, true);"
            " function readyCount() { return String(ready); }"
            " function attempts() { return String(tried); }"
            " function pressedYet() { return String(pressed); }"
            " function callNow() { location.href = 'callzel://frompage/now/1'; return 'called'; }"
            " function callLater() { setTimeout(function () { location.href = 'callzel://frompage/later/1'; }, 100);"
            " return 'set'; }</script>"
            "<div id='block'></div><a id='own' href='callzel://frompage/link/1'></a>" + holder + allowLater;
        routes += std::string(i ? "," : "") + "\"/app/host-" + n + "\": {\"responses\": [" + Html(page) + "]}," +
                  "\"" + (c.serviceFrame ? "/app/frame-" : "/ad/frame-") + n + "\": {\"responses\": [" + Html(frame) +
                  "]}," + "\"/app/inner-" + n + "\": {\"responses\": [" + Html(c.inner) + "]}," + "\"/ad/inner-" + n +
                  "\": {\"responses\": [" + Html(c.inner) + "]}";
        if (!c.leave.empty()) routes += ",\"/plain/leave-" + n + "\": {\"responses\": [" + c.leave + "]}";
    }
    server_->SetRoutes("{" + routes + "}");
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::string host = server_->Url(testkit::LoopbackServer::kHttps, "/app/host-" + std::to_string(i));
        ASSERT_TRUE(Jump(host, "X-QUIL-AUTH-TOKEN:none", host));
        if (!c.leave.empty()) {
            // The page's navigation reached the server (and, for an attachment, ended) before the frame.
            ASSERT_EQ(Call("leave"), "left");
            const std::string leaveUrl = server_->Url(testkit::LoopbackServer::kHttp, "/plain/leave-" + std::to_string(i));
            ASSERT_TRUE(WaitUntil([&] { return !Of("/plain/leave-" + std::to_string(i)).empty(); })) << "the page never left";
            if (c.leave.find("attachment") != std::string::npos) {
                ASSERT_TRUE(WaitUntil([&] { return ConsoleHas("download was refused: " + leaveUrl); }))
                    << "the attachment was never refused";
            }
            ASSERT_TRUE(ShowFreshFrame());
            Call("holdFrame");
        }
        ASSERT_TRUE(WaitUntil([&] { return Call("readyCount") != "0"; })) << "the frame never loaded";
        for (Where where : c.clicks) ClickInBoard(where == Where::Frame ? POINT{100, 75} : POINT{300, 50});
        if (!c.clicks.empty() && c.clicks.back() == Where::Page) {
            ASSERT_TRUE(WaitUntil([&] { return Call("pressedYet") == "true"; })) << "the page never saw its click";
        }
        // The frame tried (a poll twice, so that once after the page's click), or the engine stopped the
        // frame's document.
        const std::string stopped = "was stopped: " + server_->Url(testkit::LoopbackServer::kHttps, "/app/inner-" + std::to_string(i));
        EXPECT_TRUE(WaitUntil([&] { return std::atoi(Call("attempts").c_str()) >= c.attempts || ConsoleHas(stopped); }))
            << "the frame never tried";
        switch (c.own) {
        case Own::Link: ClickInBoard(POINT{300, 210}); break;
        case Own::Later: EXPECT_EQ(Call("callLater"), "set"); break;
        case Own::Now:
        case Own::Refused: EXPECT_EQ(Call("callNow"), "called"); break;
        }
        if (c.own == Own::Refused) {
            EXPECT_TRUE(WaitUntil([&] { return !calls_.empty() || ConsoleHas("refused (the page holds"); }))
                << "the page's call was neither dispatched nor refused";
            EXPECT_TRUE(ConsoleHas("calls are refused until the next page: it holds a")) << "the console never said why";
        } else {
            EXPECT_TRUE(WaitUntil([&] {
                for (const auto& call : calls_)
                    if (call.size() > 1 && call[1] == "frompage") return true;
                return false;
            })) << "the page's own call never came";
        }
        std::vector<std::string> names;
        for (const auto& call : calls_) names.push_back(call.size() > 1 ? call[1] : std::string());
        EXPECT_EQ(names, c.own == Own::Refused ? std::vector<std::string>{} : std::vector<std::string>{"frompage"})
            << "only the page's own call may be dispatched";
        calls_.clear();
        console_.clear();
    }
}

// Only the hub's order or the user's click in the page itself moves the page through its history: an ad
// that walks it back or forward with no input (back, go(-1), forward, go(1)), on the user's click in the
// ad or on its blur when the user then clicks the page is refused with a console line and the page
// stays, its load-time call made once; the hub's goback and goforward and the page's own back link still
// move it, also when the hub calls the page between the press and the release, and each page then calls
// again as it loads. The same when the entry walked to is the answer to a form, which the web engine
// would send again.
void EngineNetwork::OnlyTheHubOrThePagesOwnClickMoveThePageThroughItsHistory() {
    AdmitServiceAdHostAndPlainHttp();
    ListenToConsole();
    const std::string ad =
        "<body style='margin:0'><div style='width:200px;height:150px;background:#f00'></div><script>"
        " var walk = function (how) { try { if (how === 'back') history.back(); else if (how === 'forward') history.forward();"
        " else history.go(Number(how)); } catch (x) {} top.postMessage('tried', '*'); };"
        " addEventListener('message', function (e) { walk(e.data); });"
        " addEventListener('click', function () { walk('back'); }); onblur = function () { walk('-1'); };"
        " top.postMessage('ready', '*');</script></body>";
    auto page = [&](const std::string& name, const std::string& n) {
        return "<style>body{margin:0}iframe{position:absolute;left:0;top:0;width:200px;height:150px;border:0}"
               "#own{position:absolute;left:250px;top:0;width:100px;height:100px;background:#00f}"
               "#plain{position:absolute;left:250px;top:160px;width:100px;height:100px;background:#0f0}</style>"
               "<script>var ready = 0, tried = 0, backs = 0, presses = 0;"
               " addEventListener('message', function (e) { if (e.data === 'ready') ++ready; if (e.data === 'tried') ++tried; });"
               " addEventListener('load', function () { location.href = 'callzel://" + name + "load/x/1'; });"
               " function backCount() { return String(backs); } function pressCount() { return String(presses); }"
               " function readyCount() { return String(ready); } function triedCount() { return String(tried); }"
               " function where() { return '" + name + "'; }"
               " function fire(how) { frames[0].postMessage(how, '*'); return 'fired'; }</script>"
               "<div id='own' onmousedown='++presses' onclick='++backs; history.back()'></div><div id='plain'></div>"
               "<iframe src='" + server_->Url(testkit::LoopbackServer::kSecondHttps, "/ad/history-" + n) + "'></iframe>";
    };
    // The first page is reached by a link, or as the answer to a form the page before it sends, whose
    // entry the web engine reaches again by sending the form once more.
    std::string routes;
    for (const std::string n : {"0", "1"})
        routes += std::string(n == "0" ? "" : ",") + "\"/app/prev-" + n + "\": {\"responses\": [" + Html(page("prev", n)) +
                  "]}, \"/app/hist-" + n + "\": {\"responses\": [" + Html(page("hist", n)) + "]}, \"/ad/history-" + n +
                  "\": {\"responses\": [" + Html(ad) + "]}";
    routes += ", \"/app/form\": {\"responses\": [" +
              Html("<form id='f' method='post' action='/app/prev-1'><input name='typed' value='x'></form>"
                   "<script>f.submit();</script>") + "]}";
    server_->SetRoutes("{" + routes + "}");
    auto names = [&] {
        std::vector<std::string> out;
        for (const auto& call : calls_) out.push_back(call.size() > 1 ? call[1] : std::string());
        return out;
    };
    auto loadedSince = [&](size_t before, const std::string& url) {
        for (size_t i = before; i < loaded_.size(); ++i)
            if (loaded_[i] == url) return true;
        return false;
    };
    // Shown, its frame ready, and its load-time call made.
    auto arrived = [&](const std::string& name, size_t calls) {
        return WaitUntil([&] { return Call("where") == name && Call("readyCount") == "1" && calls_.size() == calls; });
    };
    for (const bool posted : {false, true}) {
        SCOPED_TRACE(posted ? "the first page answers a form" : "the first page is reached by a link");
        calls_.clear();
        const std::string n = posted ? "1" : "0";
        const std::string prev = server_->Url(testkit::LoopbackServer::kHttps, "/app/prev-" + n);
        const std::string hist = server_->Url(testkit::LoopbackServer::kHttps, "/app/hist-" + n);
        if (posted) {
            const std::string form = server_->Url(testkit::LoopbackServer::kHttps, "/app/form");
            ASSERT_TRUE(Jump(form, "X-QUIL-AUTH-TOKEN:none", form));
            ASSERT_TRUE(WaitUntil([&] { return !Of("/app/prev-1").empty() && Of("/app/prev-1")[0].method == "POST"; }))
                << "the form was never sent";
        } else {
            ASSERT_TRUE(Jump(prev, "X-QUIL-AUTH-TOKEN:none", prev));
        }
        ASSERT_TRUE(arrived("prev", 1));
        ASSERT_TRUE(Jump(hist, "X-QUIL-AUTH-TOKEN:none", hist));
        ASSERT_TRUE(arrived("hist", 2));
        std::vector<std::string> expected{"prevload", "histload"};
        // The ad of the page shown walks the page; it is refused, and the page stays.
        auto walkedByTheAd = [&](const std::string& how, const std::string& name, const std::string& elsewhere,
                                 const std::function<void()>& start = nullptr) {
            SCOPED_TRACE("the ad's " + how + " on " + name);
            console_.clear();
            const size_t before = loaded_.size();
            const std::string triedBefore = Call("triedCount");
            if (start) start();
            else EXPECT_EQ(Call("fire", {how}), "fired");
            EXPECT_TRUE(WaitUntil([&] { return ConsoleHas("the page's history") || loadedSince(before, elsewhere); }))
                << "the ad's walk was neither refused nor taken";
            EXPECT_TRUE(WaitUntil([&] { return Call("triedCount") != triedBefore; })) << "the ad never tried";
            EXPECT_FALSE(loadedSince(before, elsewhere)) << "the ad moved the page";
            EXPECT_EQ(Call("where"), name);
            EXPECT_EQ(names(), expected) << "a load-time call was made again";
        };
        walkedByTheAd("back", "hist", prev);
        walkedByTheAd("-1", "hist", prev);
        ZTString ignored;
        browser_->SendBoardCommand(ignored, Z("goback"));
        expected.push_back("prevload");
        ASSERT_TRUE(arrived("prev", 3)) << "the hub's goback did not move the page";
        walkedByTheAd("forward", "prev", hist);
        walkedByTheAd("1", "prev", hist);
        browser_->SendBoardCommand(ignored, Z("goforward"));
        expected.push_back("histload");
        ASSERT_TRUE(arrived("hist", 4)) << "the hub's goforward did not move the page";
        walkedByTheAd("back on a click in it", "hist", prev, [&] { ClickInBoard(POINT{100, 75}); });
        walkedByTheAd("go(-1) on its blur", "hist", prev, [&] { ClickInBoard(POINT{300, 210}); });
        // The page's own back link, clicked with a call of the hub's between the press and the release, as
        // the hub's calls come whenever the hub needs them.
        console_.clear();
        PressInBoard(POINT{300, 50});
        EXPECT_TRUE(WaitUntil([&] { return Call("pressCount") == "1"; })) << "the page never saw the press";
        w32c::testinput::ButtonUp(VK_LBUTTON);
        expected.push_back("prevload");
        EXPECT_TRUE(arrived("prev", 5)) << "the page's own back link did not move it; the page " << Call("where")
                                        << " saw its click " << Call("backCount") << " times, the console said "
                                        << (console_.empty() ? std::string("nothing") : console_.back());
        EXPECT_EQ(names(), expected);
    }
}

TEST_F(EngineNetwork, OnlyTheHubOrThePagesOwnClickMovesThePageThroughItsHistory) {
    OnlyTheHubOrThePagesOwnClickMoveThePageThroughItsHistory();
}

// The same inside the page's own document, whose entries (made by pushState or a fragment) the web engine
// walks with no navigation: the ad's back and go(-1), also through a History function of a frame of its
// own that runs no script, are refused with a console line and the page stays at its entry, also once the
// page has written itself anew; the page's own back link and the hub's goback and goforward still move it.
TEST_F(EngineNetwork, NoFrameMovesThePageBetweenTheEntriesOfItsOwnDocument) {
    AdmitServiceAdHostAndPlainHttp();
    ListenToConsole();
    const std::string ad =
        "<body style='margin:0'><div style='width:200px;height:150px;background:#f00'></div><script>"
        " var quiet = document.createElement('iframe'); quiet.sandbox = 'allow-same-origin'; document.body.appendChild(quiet);"
        " addEventListener('message', function (e) { try {"
        " if (e.data === 'back') history.back(); else if (e.data === '-1') history.go(-1);"
        " else quiet.contentWindow.History.prototype.back.call(history); } catch (x) {}"
        " top.postMessage('tried', '*'); });"
        " top.postMessage('ready', '*');</script></body>";
    const std::string page =
        "<style>body{margin:0}iframe{position:absolute;left:0;top:0;width:200px;height:150px;border:0}"
        "#own{position:absolute;left:250px;top:0;width:100px;height:100px;background:#00f}</style>"
        "<script>var ready = 0, tried = 0;"
        " addEventListener('message', function (e) { if (e.data === 'ready') ++ready; if (e.data === 'tried') ++tried; });"
        " function readyCount() { return String(ready); } function triedCount() { return String(tried); }"
        " function where() { return location.search + location.hash; }"
        " function push(to) { history.pushState({}, '', to); return where(); }"
        " function jumpTo(fragment) { location.hash = fragment; return where(); }"
        " function fire(how) { frames[0].postMessage(how, '*'); return 'fired'; }"
        " var again = `<body style='margin:0'><script>addEventListener('message', function (e) {"
        " if (e.data === 'ready') ++ready; if (e.data === 'tried') ++tried; });<\\\\/script><iframe style='position:absolute;"
        "left:0;top:0;width:200px;height:150px;border:0' src='" + server_->Url(testkit::LoopbackServer::kSecondHttps, "/ad/inside") +
        "'></iframe></body>`;"
        " function rewrite() { document.open(); document.write(again); document.close(); return 'rewritten'; }</script>"
        "<div id='own' onclick='history.back()'></div>"
        "<iframe src='" + server_->Url(testkit::LoopbackServer::kSecondHttps, "/ad/inside") + "'></iframe>";
    server_->SetRoutes("{\"/app/inside\": {\"responses\": [" + Html(page) + "]}, \"/ad/inside\": {\"responses\": [" + Html(ad) +
                       "]}}");
    const std::string host = server_->Url(testkit::LoopbackServer::kHttps, "/app/inside");
    ASSERT_TRUE(Jump(host, "X-QUIL-AUTH-TOKEN:none", host));
    ASSERT_TRUE(WaitUntil([&] { return Call("readyCount") == "1"; })) << "the ad frame never loaded";
    ASSERT_EQ(Call("push", {"?pushed"}), "?pushed");
    // The page's own fragment, which the engine hears of as a move inside the document, stays.
    ASSERT_EQ(Call("jumpTo", {"fragment"}), "?pushed#fragment");
    EXPECT_EQ(Call("where"), "?pushed#fragment");
    EXPECT_FALSE(ConsoleHas("the page's history")) << "the page's own fragment was refused";
    for (const std::string how : {"back", "-1", "quiet"}) {
        SCOPED_TRACE("the ad's " + how);
        console_.clear();
        const std::string triedBefore = Call("triedCount");
        EXPECT_EQ(Call("fire", {how}), "fired");
        EXPECT_TRUE(WaitUntil([&] { return Call("triedCount") != triedBefore; })) << "the ad never tried";
        EXPECT_TRUE(WaitUntil([&] { return ConsoleHas("the page's history"); }))
            << "the ad's walk was not refused; the page is at " << Call("where");
        EXPECT_TRUE(WaitUntil([&] { return Call("where") == "?pushed#fragment"; }))
            << "the ad moved the page to " << Call("where");
    }
    console_.clear();
    ClickInBoard(POINT{300, 50});
    EXPECT_TRUE(WaitUntil([&] { return Call("where") == "?pushed"; })) << "the page's own back link did not move it";
    ZTString ignored;
    browser_->SendBoardCommand(ignored, Z("goback"));
    EXPECT_TRUE(WaitUntil([&] { return Call("where").empty(); })) << "the hub's goback did not move the page";
    browser_->SendBoardCommand(ignored, Z("goforward"));
    EXPECT_TRUE(WaitUntil([&] { return Call("where") == "?pushed"; })) << "the hub's goforward did not move the page";
    EXPECT_FALSE(ConsoleHas("the page's history")) << "a move that was asked for was refused";
    // The page writes itself anew (which takes every listener off its window) with the ad in it again.
    ASSERT_EQ(Call("rewrite"), "rewritten");
    ASSERT_TRUE(WaitUntil([&] { return Call("readyCount") == "2"; }))
        << "the rewritten page's ad never loaded; the page heard " << Call("readyCount") << " ready, is at " << Call("where")
        << ", the console said " << (console_.empty() ? std::string("nothing") : console_.back());
    ASSERT_EQ(Call("push", {"?again"}), "?again");
    const std::string triedBefore = Call("triedCount");
    EXPECT_EQ(Call("fire", {"back"}), "fired");
    EXPECT_TRUE(WaitUntil([&] { return Call("triedCount") != triedBefore; })) << "the ad in the rewritten page never tried";
    EXPECT_TRUE(WaitUntil([&] { return ConsoleHas("the page's history"); }))
        << "the ad's walk of the rewritten page was not refused; the page is at " << Call("where");
    EXPECT_TRUE(WaitUntil([&] { return Call("where") == "?again"; })) << "the ad moved the rewritten page to "
                                                                             << Call("where");
}

// A refused address opens in the system's browser only for a navigation of the page that the user
// started in the page itself. Five frames on no list, the page's script, and a link that the user clicks
// in an ad frame are each cancelled with a console line; the ad, when the user's next click on the page
// takes its focus, aims the page at an address on no list and opens a window of another, and neither
// opens; then the page's own link, clicked, opens the browser once.
void EngineNetwork::OnlyTheUsersNavigationOfThePageOpensTheBrowser() {
    AdmitServiceAdHostAndPlainHttp();
    ListenToConsole();
    hubtest::RecordingOpener opener;
    auto refused = [&](const std::string& name) { return server_->Url(testkit::LoopbackServer::kHttps, "/elsewhere/" + name); };
    std::string frames;
    for (int i = 0; i < 5; ++i) frames += "<iframe src='" + refused("frame-" + std::to_string(i)) + "'></iframe>";
    const std::string page =
        "<style>body{margin:0}iframe{width:10px;height:10px;border:0}"
        "#ad{position:absolute;left:0;top:0;width:200px;height:150px}#own{position:absolute;left:250px;top:0}"
        "#plain{position:absolute;left:250px;top:160px;width:100px;height:100px;background:#0f0}</style>"
        "<script>var ready = 0, tried = 0;"
        " addEventListener('message', function (e) { if (e.data === 'ready') ++ready; if (e.data === 'tried') ++tried; });"
        " function readyCount() { return String(ready); } function triedCount() { return String(tried); }</script>"
        "<div id='plain'></div>"
        "<a id='own' href='" + refused("chosen") + "' style='display:block;width:100px;height:100px;background:#00f'></a>" +
        frames + "<iframe id='ad' src='" + server_->Url(testkit::LoopbackServer::kSecondHttps, "/ad/frame") +
        "'></iframe><script>location.href = '" + refused("scripted") + "';</script>";
    const std::string ad = "<body style='margin:0'><a href='" + refused("frame-link") +
                           "' style='display:block;width:200px;height:150px;background:#f00'></a>"
                           "<script>parent.postMessage('ready', '*'); onblur = function () {"
                           " try { top.location.href = '" + refused("ad-blur") + "'; } catch (e) {}"
                           " window.open('" + refused("ad-window") + "'); parent.postMessage('tried', '*'); };</script></body>";
    server_->SetRoutes("{\"/app/host\": {\"responses\": [" + Html(page) + "]}, \"/ad/frame\": {\"responses\": [" + Html(ad) +
                       "]}}");
    const std::string host = server_->Url(testkit::LoopbackServer::kHttps, "/app/host");
    ASSERT_TRUE(Jump(host, "X-QUIL-AUTH-TOKEN:none", host));
    ASSERT_TRUE(WaitUntil([&] { return Call("readyCount") == "1"; })) << "the ad frame never loaded";
    for (const std::string name : {"frame-0", "frame-1", "frame-2", "frame-3", "frame-4", "scripted"})
        EXPECT_TRUE(WaitUntil([&] { return ConsoleHas("refused: " + refused(name)); }))
            << "the console never told of the cancelled load of " << name;
    ClickInBoard(POINT{100, 75});
    EXPECT_TRUE(WaitUntil([&] { return ConsoleHas("refused: " + refused("frame-link")); }))
        << "the console never told of the cancelled link of the ad frame";
    ClickInBoard(POINT{300, 210});
    EXPECT_TRUE(WaitUntil([&] { return Call("triedCount") != "0"; })) << "the ad never lost its focus";
    ClickInBoard(POINT{300, 50});
    // The click reaches the page through this thread, which the opener's wait does not pump.
    const std::string log = testkit::CurrentPrefix() + "/opener.log";
    EXPECT_TRUE(WaitUntil([&] { return access(log.c_str(), F_OK) == 0; })) << "the browser was never opened";
    EXPECT_EQ(opener.Wait(1), std::vector<std::string>{refused("chosen")});
    EXPECT_EQ(Call("readyCount"), "1") << "the page did not stay";
    for (const std::string name :
         {"frame-0", "frame-1", "frame-2", "frame-3", "frame-4", "scripted", "frame-link", "ad-blur", "ad-window", "chosen"})
        EXPECT_TRUE(Of("/elsewhere/" + name).empty()) << "a refused address was requested: " << name;
}

TEST_F(EngineNetwork, OnlyANavigationOfThePageThatTheUserStartedOpensTheBrowser) {
    OnlyTheUsersNavigationOfThePageOpensTheBrowser();
}

// The page takes in an object, which no sandbox holds back, and calls the hub in the same turn: the
// call is refused, though the page's word of the object comes after the call.
void EngineNetwork::ACallMadeAsThePageTakesInAnObjectIsRefused() {
    AdmitServiceAdHostAndPlainHttp();
    ListenToConsole();
    const std::string page =
        "<script>function objectThenCall() { var o = document.createElement('object'); o.type = 'text/html';"
        " o.data = 'about:blank'; document.body.appendChild(o); location.href = 'callzel://frompage/now/1';"
        " return 'called'; }</script><p>object</p>";
    server_->SetRoutes("{\"/app/object\": {\"responses\": [" + Html(page) + "]}}");
    const std::string host = server_->Url(testkit::LoopbackServer::kHttps, "/app/object");
    ASSERT_TRUE(Jump(host, "X-QUIL-AUTH-TOKEN:none", host));
    EXPECT_EQ(Call("objectThenCall"), "called");
    EXPECT_TRUE(WaitUntil([&] { return !calls_.empty() || ConsoleHas("refused (the page holds"); }))
        << "the page's call was neither dispatched nor refused";
    EXPECT_TRUE(calls_.empty()) << "a call of a page that holds an object was dispatched";
}

TEST_F(EngineNetwork, ACallMadeAsThePageTakesInAnObjectIsRefused) {
    ACallMadeAsThePageTakesInAnObjectIsRefused();
}

// Where the user's last input went stays what the page still shown says until another page commits: after
// a click in an ad frame that no sandbox holds (in a shadow tree of the page), the hub's jump to an address
// that never commits (204) leaves the ad's window of a moment later a window of a frame of another origin,
// refused with a console line, and the system's browser is not opened.
TEST_F(EngineNetwork, AJumpThatDoesNotCommitKeepsWhereTheUsersInputWent) {
    AdmitServiceAdHostAndPlainHttp();
    ListenToConsole();
    hubtest::RecordingOpener opener;
    const std::string log = testkit::CurrentPrefix() + "/opener.log";
    const std::string refused = server_->Url(testkit::LoopbackServer::kHttps, "/elsewhere/ad-window");
    const std::string ad = "<body style='margin:0'><div style='width:200px;height:150px;background:#f00'></div><script>"
                           "addEventListener('click', function () { top.postMessage('clicked', '*');"
                           " setTimeout(function () { window.open('" + refused + "'); }, 700); });"
                           " top.postMessage('ready', '*');</script></body>";
    const std::string page =
        "<style>body{margin:0}#host{position:absolute;left:0;top:0}</style>"
        "<script>var ready = 0, clicked = 0;"
        " addEventListener('message', function (e) { if (e.data === 'ready') ++ready; if (e.data === 'clicked') ++clicked; });"
        " function readyCount() { return String(ready); } function clickedCount() { return String(clicked); }</script>" +
        HeldFrame("shadow", server_->Url(testkit::LoopbackServer::kSecondHttps, "/ad/window"), "holdFrame") +
        "<script>holdFrame();</script>";
    server_->SetRoutes("{\"/app/host\": {\"responses\": [" + Html(page) + "]}, \"/ad/window\": {\"responses\": [" + Html(ad) +
                       "]}, \"/plain/nocontent\": {\"responses\": [{\"status\": 204}]}}");
    const std::string host = server_->Url(testkit::LoopbackServer::kHttps, "/app/host");
    ASSERT_TRUE(Jump(host, "X-QUIL-AUTH-TOKEN:none", host));
    ASSERT_TRUE(WaitUntil([&] { return Call("readyCount") == "1"; })) << "the ad frame never loaded";
    ClickInBoard(POINT{100, 75});
    ASSERT_TRUE(WaitUntil([&] { return Call("clickedCount") == "1"; })) << "the ad never saw its click";
    ZTString quoted, ignored;
    QuoteBridgeArgument(quoted, Z(server_->Url(testkit::LoopbackServer::kHttp, "/plain/nocontent")));
    browser_->SendBoardCommand(ignored, Z("jump " + U(quoted) + " X-QUIL-AUTH-TOKEN:none 100"));
    EXPECT_TRUE(WaitUntil([&] { return ConsoleHas("new window from a frame of another origin was refused: " + refused) ||
                                       access(log.c_str(), F_OK) == 0; }))
        << "the ad's window was neither refused nor opened";
    EXPECT_TRUE(WaitUntil([&] { return !Of("/plain/nocontent").empty(); })) << "the hub's jump never reached the server";
    EXPECT_NE(access(log.c_str(), F_OK), 0) << "the ad's window opened the system's browser";
    EXPECT_EQ(Call("readyCount"), "1") << "the page did not stay";
}

// The engine started with the page extension's words (where the user's input went, which document asked
// to move through the history) arriving later than the navigations they tell of, as they may on a loaded
// machine: each navigation is still judged by them.
class EngineLatePageWords : public EngineNetwork {
protected:
    static void SetUpTestSuite() {
        setenv("QV_WEBENGINE_LATE_PAGE_WORDS", "300", 1);
        EngineNetwork::SetUpTestSuite();
    }
    static void TearDownTestSuite() {
        EngineNetwork::TearDownTestSuite();
        unsetenv("QV_WEBENGINE_LATE_PAGE_WORDS");
    }
};

TEST_F(EngineLatePageWords, OnlyTheHubOrThePagesOwnClickMovesThePageThroughItsHistory) {
    OnlyTheHubOrThePagesOwnClickMoveThePageThroughItsHistory();
}

TEST_F(EngineLatePageWords, OnlyANavigationOfThePageThatTheUserStartedOpensTheBrowser) {
    OnlyTheUsersNavigationOfThePageOpensTheBrowser();
}

TEST_F(EngineLatePageWords, ACallMadeAsThePageTakesInAnObjectIsRefused) {
    ACallMadeAsThePageTakesInAnObjectIsRefused();
}

// The engine started with a short limit on the page extension's answer to its ask for the words that
// came before a navigation, and with every answer arriving well past it: as from a page busy in a script,
// whatever the machine's speed, since the limit is counted from the ask and the delay from the answer.
class EngineSilentPage : public EngineNetwork {
protected:
    static void SetUpTestSuite() {
        setenv("QV_WEBENGINE_WORDS_LIMIT_MS", "1000", 1);
        setenv("QV_WEBENGINE_LATE_PAGE_WORDS", "5000", 1);
        EngineNetwork::SetUpTestSuite();
    }
    static void TearDownTestSuite() {
        EngineNetwork::TearDownTestSuite();
        unsetenv("QV_WEBENGINE_LATE_PAGE_WORDS");
        unsetenv("QV_WEBENGINE_WORDS_LIMIT_MS");
    }
};

// The page's link, clicked, and the page's answer not come within the limit: where the click went is not
// known, and the navigation is refused, with a console line, not held for ever nor taken for the user's.
TEST_F(EngineSilentPage, ANavigationThePageCannotTellOfIsRefused) {
    AdmitServiceAdHostAndPlainHttp();
    ListenToConsole();
    hubtest::RecordingOpener opener;
    const std::string chosen = server_->Url(testkit::LoopbackServer::kHttps, "/elsewhere/chosen");
    const std::string page =
        "<style>body{margin:0}</style><script>function ready() { return 'ready'; }</script>"
        "<a id='own' href='" + chosen + "' style='display:block;width:100px;height:100px;background:#00f'></a>";
    server_->SetRoutes("{\"/app/silent\": {\"responses\": [" + Html(page) + "]}}");
    const std::string host = server_->Url(testkit::LoopbackServer::kHttps, "/app/silent");
    ASSERT_TRUE(Jump(host, "X-QUIL-AUTH-TOKEN:none", host));
    ASSERT_EQ(Call("ready"), "ready");
    const std::string log = testkit::CurrentPrefix() + "/opener.log";
    ClickInBoard(POINT{50, 50});
    EXPECT_TRUE(WaitUntil([&] { return ConsoleHas("refused: the page did not tell who started it: " + chosen); }))
        << "a navigation the page could not tell of was never decided";
    EXPECT_NE(access(log.c_str(), F_OK), 0) << "a navigation the page could not tell of opened the browser";
    EXPECT_TRUE(Of("/elsewhere/chosen").empty()) << "the refused address was requested";
}

// The engine traced from its start: the trace shows the jump's header, never the token in it, which
// still goes to the page's origin.
class EngineTrace : public EngineNetwork {
protected:
    static void SetUpTestSuite() {
        setenv("QV_WEBENGINE_TRACE", "1", 1);
        EngineNetwork::SetUpTestSuite();
    }
    static void TearDownTestSuite() {
        EngineNetwork::TearDownTestSuite();
        unsetenv("QV_WEBENGINE_TRACE");
    }
};

TEST_F(EngineTrace, TheTraceShowsTheJumpWithoutTheTokensValue) {
    server_->SetRoutes("{\"/app/token\": {\"responses\": [" + Html("<p>token</p>") + "]}}");
    const std::string token = server_->Url(testkit::LoopbackServer::kHttps, "/app/token");
    ASSERT_TRUE(Jump(token, "X-QUIL-AUTH-TOKEN:secret-in-the-trace", token));
    ASSERT_EQ(Of("/app/token").size(), 1u);
    EXPECT_EQ(Of("/app/token")[0].Header("X-QUIL-AUTH-TOKEN"), "secret-in-the-trace");
    const std::string text = EngineStderr::Get().TakeText();
    for (const std::string& line : EngineStderr::WarningsIn(text)) ADD_FAILURE() << "the engine warned: " << line;
    EXPECT_NE(text.find("engine got"), std::string::npos) << "the engine traced nothing";
    EXPECT_NE(text.find("jump \"" + token + "\" X-QUIL-AUTH-TOKEN:"), std::string::npos) << "the jump was not traced";
    EXPECT_EQ(text.find("secret-in-the-trace"), std::string::npos) << "the trace shows the token";
}

// The engine started with a home folder of the test's own, where the web engine would put a download.
class EngineDownloads : public EngineNetwork {
protected:
    static void SetUpTestSuite() {
        const char* tmp = std::getenv("TMPDIR");
        home_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/qv-engine-home-XXXXXX";
        if (!mkdtemp(home_.data())) home_.clear();
        if (const char* home = std::getenv("HOME")) ownHome_ = home;
        setenv("HOME", home_.c_str(), 1);
        // Without the sandbox, whose private temporary folder would take the files away from the test.
        setenv("QUILVANE_WEB_SANDBOX", "off", 1);
        EngineNetwork::SetUpTestSuite();
    }
    static void TearDownTestSuite() {
        EngineNetwork::TearDownTestSuite();
        setenv("HOME", ownHome_.c_str(), 1);
        if (!home_.empty()) testkit::RemoveTree(home_);
    }
    // The files below the home folder, the web engine's own caches left out.
    static std::vector<std::string> FilesAtHome() {
        std::vector<std::string> out;
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(home_, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
            if (it->is_regular_file() && it->path().string().find("/.cache/") == std::string::npos)
                out.push_back(it->path().string());
        return out;
    }
    static std::string home_, ownHome_;
};

std::string EngineDownloads::home_, EngineDownloads::ownHome_;

// Nothing a page loads becomes a file of the user's: a frame's attachment, loaded with no input, and
// the page's own download link, clicked, are each refused with a console line.
TEST_F(EngineDownloads, APageDownloadsNothingByItself) {
    ASSERT_FALSE(home_.empty());
    ListenToConsole();
    auto attachment = [](const std::string& name) {
        return "{\"body\": \"dropped\", \"headers\": {\"Content-Type\": \"application/octet-stream\","
               " \"Content-Disposition\": \"attachment; filename=" + name + "\"}}";
    };
    const std::string page =
        "<style>body{margin:0}#own{position:absolute;left:250px;top:0}</style>"
        "<a id='own' href='/app/clicked' download style='display:block;width:100px;height:100px;background:#00f'></a>"
        "<iframe src='/app/framed' style='width:10px;height:10px;border:0'></iframe>";
    server_->SetRoutes("{\"/app/host\": {\"responses\": [" + Html(page) + "]}, \"/app/framed\": {\"responses\": [" +
                       attachment("framed.bin") + "]}, \"/app/clicked\": {\"responses\": [" + attachment("clicked.bin") + "]}}");
    const std::string host = server_->Url(testkit::LoopbackServer::kHttps, "/app/host");
    ASSERT_TRUE(Jump(host, "X-QUIL-AUTH-TOKEN:none", host));
    EXPECT_TRUE(WaitUntil([&] { return ConsoleHas("download was refused: " + server_->Url(testkit::LoopbackServer::kHttps, "/app/framed")); }))
        << "the console never told of the frame's download";
    ClickInBoard(POINT{300, 50});
    EXPECT_TRUE(WaitUntil([&] { return ConsoleHas("download was refused: " + server_->Url(testkit::LoopbackServer::kHttps, "/app/clicked")); }))
        << "the console never told of the link's download";
    EXPECT_EQ(FilesAtHome(), std::vector<std::string>{});
}

} // namespace enginetest
