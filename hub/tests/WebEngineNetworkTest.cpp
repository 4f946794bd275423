// The real page engine against the tests' loopback web server: the token header goes to the origin it
// was given for and not past a redirect to another, page calls count only from the hub's trusted pages,
// and failed loads (a closed port, a certificate of an unknown authority) open the hub's error page.
#include <gtest/gtest.h>

#include <filesystem>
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
    bool ConsoleHas(const std::string& part) const {
        for (const auto& line : console_)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
    void ClickInBoard(POINT at) {
        ClientToScreen(browser_->GetBoardWindow(), &at);
        w32c::testinput::Click(at.x, at.y);
    }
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
// frame's script, and its page's console says so, while the page's own link and window.open do, also
// after a click in the frame.
TEST_F(EngineNetwork, ALinkOfAFrameOfAnotherOriginOpensNoWindow) {
    struct Case {
        const char* what;
        // The frame's and the page's bodies, given the address the link goes to as "T".
        std::string frame, page;
        // Where the user clicks, one after another: the frame, or the page's link.
        std::vector<bool> inFrame;
        bool opens;
        // A refusal the console tells of (the web engine itself opens nothing for a script alone).
        bool told = false;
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
        {"a frame's link", frameLink, "", {true}, false, true},
        {"a frame's link that its script follows", frameLink + "<script>setTimeout(function () { a.click(); }, 0);</script>", "",
         {}, false},
        {"the page's link", frameBlock, pageLink, {false}, true},
        {"the page's link after a click in the frame", frameBlock, pageLink, {true, false}, true},
        {"a frame's window.open on a click in it", frameOpen, "", {true}, false, true},
        {"the page's window.open on a click", frameBlock, pageOpen, {false}, true},
        {"the page's window.open after a click in the frame", frameBlock, pageOpen, {true, false}, true},
    };
    ListenToConsole();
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
        auto told = [&] { return ConsoleHas("refused: " + opened); };
        if (cases[i].told) {
            EXPECT_TRUE(WaitUntil(told)) << "the console never told of the refused window";
            EXPECT_FALSE(shown());
        } else {
            // What must not happen is given a while to happen: the page's own link opens in a fraction of it.
            EXPECT_EQ(WaitUntil(shown, cases[i].opens ? 30000 : 3000), cases[i].opens)
                << "requests for the address of the link: " << Of("/app/opened-" + n).size();
        }
        if (!cases[i].opens) {
            EXPECT_EQ(Call("readyCount"), "1") << "the page did not stay";
            EXPECT_TRUE(Of("/app/opened-" + n).empty());
        }
    }
}

// A page call counts only when the service's page itself made it: not when a frame of an admitted ad host
// aims the page at it, on a click in the frame or through a link of the frame, nor when a redirect
// answers a click-through of the ad or the page's own link to an admitted plain http address. Each is
// refused with a console line; the page's own link still calls.
TEST_F(EngineNetwork, APageCallThatThePageDidNotMakeIsRefused) {
    struct Case {
        const char* what;
        // The frame's and the page's bodies; "R" is the address that redirects to the call.
        std::string frame, page;
        // Where the user clicks: the frame, or the page's own block.
        bool inFrame;
        bool dispatched;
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
         "<a id='own' href='R' " + ownBlock + "></a>", false, false},
        {"a link of an ad frame that targets the page", "<a target='_top' href='callzel://restoreEnv/x/1' " + block + "></a>",
         "", true, false},
        {"an ad frame's script that aims the page at a call a moment after a click in it",
         go + "<div " + block + " onclick='setTimeout(go, 100)'></div>", "", true, false},
        {"the page's window.open of an admitted plain http address answered by a redirect to a call", "",
         "<script>var to = 'R';</script><div id='own' " + ownBlock + " onclick='window.open(to)'></div>", false, false},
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
        const std::string frame = "<body style='margin:0'>" + withRedirect(cases[i].frame) +
                                  "<script>parent.postMessage('ready', '*');</script></body>";
        const std::string page =
            "<style>body{margin:0}iframe{position:absolute;left:0;top:0;width:200px;height:150px;border:0}"
            "#own{position:absolute;left:250px;top:0}</style>"
            "<script>var ready = 0; addEventListener('message', function (e) { if (e.data === 'ready') ++ready; });"
            " function readyCount() { return String(ready); }</script>" + withRedirect(cases[i].page) +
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
        const bool ended = WaitUntil([&] { return !calls_.empty() || ConsoleHas("page call"); }, 15000);
        EXPECT_TRUE(ended) << "the call was neither dispatched nor refused";
        EXPECT_EQ(!calls_.empty(), cases[i].dispatched) << "calls dispatched: " << calls_.size();
        if (!cases[i].dispatched) {
            EXPECT_TRUE(ConsoleHas("page call")) << "the console never told of the refused call";
        }
    }
}

// A refused address opens in the system's browser only for a navigation of the page that the user
// started in the page itself. Five frames on no list, the page's script, and a link that the user clicks
// in an ad frame are each cancelled with a console line; then the page's own link, clicked, opens the
// browser once.
TEST_F(EngineNetwork, OnlyANavigationOfThePageThatTheUserStartedOpensTheBrowser) {
    AdmitServiceAdHostAndPlainHttp();
    ListenToConsole();
    hubtest::RecordingOpener opener;
    auto refused = [&](const std::string& name) { return server_->Url(testkit::LoopbackServer::kHttps, "/elsewhere/" + name); };
    std::string frames;
    for (int i = 0; i < 5; ++i) frames += "<iframe src='" + refused("frame-" + std::to_string(i)) + "'></iframe>";
    const std::string page =
        "<style>body{margin:0}iframe{width:10px;height:10px;border:0}"
        "#ad{position:absolute;left:0;top:0;width:200px;height:150px}#own{position:absolute;left:250px;top:0}</style>"
        "<script>var ready = 0; addEventListener('message', function (e) { if (e.data === 'ready') ++ready; });"
        " function readyCount() { return String(ready); }</script>"
        "<a id='own' href='" + refused("chosen") + "' style='display:block;width:100px;height:100px;background:#00f'></a>" +
        frames + "<iframe id='ad' src='" + server_->Url(testkit::LoopbackServer::kSecondHttps, "/ad/frame") +
        "'></iframe><script>location.href = '" + refused("scripted") + "';</script>";
    const std::string ad = "<body style='margin:0'><a href='" + refused("frame-link") +
                           "' style='display:block;width:200px;height:150px;background:#f00'></a>"
                           "<script>parent.postMessage('ready', '*');</script></body>";
    server_->SetRoutes("{\"/app/host\": {\"responses\": [" + Html(page) + "]}, \"/ad/frame\": {\"responses\": [" + Html(ad) +
                       "]}}");
    const std::string host = server_->Url(testkit::LoopbackServer::kHttps, "/app/host");
    ASSERT_TRUE(Jump(host, "X-QUIL-AUTH-TOKEN:none", host));
    ASSERT_TRUE(WaitUntil([&] { return Call("readyCount") == "1"; })) << "the ad frame never loaded";
    for (const std::string name : {"frame-0", "frame-1", "frame-2", "frame-3", "frame-4", "scripted"})
        EXPECT_TRUE(WaitUntil([&] { return ConsoleHas("refused: " + refused(name)); }, 10000))
            << "the console never told of the cancelled load of " << name;
    ClickInBoard(POINT{100, 75});
    EXPECT_TRUE(WaitUntil([&] { return ConsoleHas("refused: " + refused("frame-link")); }, 10000))
        << "the console never told of the cancelled link of the ad frame";
    ClickInBoard(POINT{300, 50});
    // The click reaches the page through this thread, which the opener's wait does not pump.
    const std::string log = testkit::CurrentPrefix() + "/opener.log";
    EXPECT_TRUE(WaitUntil([&] { return access(log.c_str(), F_OK) == 0; })) << "the browser was never opened";
    EXPECT_EQ(opener.Wait(1), std::vector<std::string>{refused("chosen")});
    EXPECT_EQ(Call("readyCount"), "1") << "the page did not stay";
    for (const std::string name : {"frame-0", "frame-1", "frame-2", "frame-3", "frame-4", "scripted", "frame-link", "chosen"})
        EXPECT_TRUE(Of("/elsewhere/" + name).empty()) << "a refused address was requested: " << name;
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
    EXPECT_TRUE(WaitUntil([&] { return ConsoleHas("download was refused: " + server_->Url(testkit::LoopbackServer::kHttps, "/app/framed")); }, 10000))
        << "the console never told of the frame's download";
    ClickInBoard(POINT{300, 50});
    EXPECT_TRUE(WaitUntil([&] { return ConsoleHas("download was refused: " + server_->Url(testkit::LoopbackServer::kHttps, "/app/clicked")); }, 10000))
        << "the console never told of the link's download";
    EXPECT_EQ(FilesAtHome(), std::vector<std::string>{});
}

} // namespace enginetest
