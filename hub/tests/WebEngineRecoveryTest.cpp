// The real page engine when a page or the engine misbehaves: a page function that never answers, an
// answer too large to carry, and an engine killed while idle, while a call waits or before its hello.
// The hub stays responsive, every board whose page was begun hears that it failed, the next page shows,
// and a view made at once after the engine died shows its page in the engine started anew.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "hub/browser/RDDetailPageCommands.h"
#include "hub/tests/HubWebViewTestKit.h"
#include "hub/tests/WebEngineTestKit.h"
#include "testkit/LoopbackServer.h"
#include "testkit/ScriptedModal.h"
#include "win32compat/testing/TestSettings.h"

using namespace Zantor;
using namespace Zantor::Rhodane;

namespace enginetest {

namespace {

// Whether the loopback server has seen a request for this path; waits at most limitMs.
bool SeenWithin(const testkit::LoopbackServer& server, const std::string& path, int limitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
        for (const auto& c : server.Captures())
            if (c.path == path) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        poll(nullptr, 0, 20);
    }
}

size_t CountSeen(const testkit::LoopbackServer& server, const std::string& prefix) {
    size_t n = 0;
    for (const auto& c : server.Captures())
        if (c.path.compare(0, prefix.size(), prefix) == 0) ++n;
    return n;
}

std::string HangPage(const testkit::LoopbackServer& server) {
    return R"(<!DOCTYPE html><html><head><meta charset="utf-8"><script>
var base = ')" + server.Url(testkit::LoopbackServer::kHttp, "") + R"(';
var kept = [];
function hang(i) { new Image().src = base + '/hanging/' + i; var p = new Promise(function () {}); kept.push(p); return p; }
function fails() { throw new Error('no'); }
function empty() { return ''; }
function yes() { return true; }
function long(n) { return 'x'.repeat(Number(n)); }
function sparse() { var a = []; a.length = 2147483647; return a; }
function items(n) { var a = []; for (var i = 0; i < Number(n); ++i) a.push('i'); return a; }
</script></head><body>hang</body></html>)";
}

constexpr const char* kNextPage = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><script>
function who() { return 'next'; }
</script></head><body>next</body></html>)";

constexpr const char* kErrorPage = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><script>
function who() { return 'error'; }
</script></head><body>error</body></html>)";

// The bridge's reply limit, set where the test's verdict is what the engine answers or the test's own
// kill ends the call: long past what a loaded machine takes, and still a limit on a call that never ends.
constexpr const char* kReplyLimitSetting = "QV_WEBENGINE_REPLY_LIMIT_MS";
constexpr const char* kPatientReplyLimitMs = "120000";

} // namespace

class EngineRecovery : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        WritePage("next.html", kNextPage);
        WritePage("error.html", kErrorPage);
        SetErrorPagePath(WinPath(pages_ + "/error.html"));
    }

    bool CallAnswered(const std::string& function, std::string& result, const std::vector<std::string>& arguments = {}) {
        std::vector<std::shared_ptr<ZTString>> args;
        for (const auto& a : arguments) args.push_back(std::make_shared<ZTString>(Z(a)));
        ZTString text;
        const bool answered = CallPageFunction(container_, text, Z(function), args);
        result = U(text);
        return answered;
    }

    // After the engine ended: the board shows the error page, and the next page opened shows and answers.
    void ExpectRecovered() {
        const std::string error = PageUrl("error.html");
        EXPECT_TRUE(WaitUntil([&] { return !loaded_.empty() && loaded_.back() == error; }))
            << "the board was never told that its page failed";
        ASSERT_TRUE(Open(PageUrl("next.html"))) << "the next page never showed";
        EXPECT_EQ(loaded_.back(), PageUrl("next.html"));
        EXPECT_EQ(Call("who"), "next");
        EXPECT_GT(EnginePid(), 0);
    }
};

TEST_F(EngineRecovery, APullStopsAtTheFirstCallThePageNeverAnswersAndTheEngineStartsAgain) {
    testkit::LoopbackServer server;
    WritePage("hang.html", HangPage(server));
    ASSERT_TRUE(Open(PageUrl("hang.html")));
    std::string result;
    EXPECT_TRUE(CallAnswered("empty", result)) << "an empty answer is an answer";
    EXPECT_EQ(result, "");
    EXPECT_FALSE(CallAnswered("fails", result)) << "a function that throws gives no answer";
    const pid_t before = EnginePid();
    ASSERT_GT(before, 0);

    ZTString pulled;
    {
        // What a page that stopped answering gave is no whole list: refused and told.
        hubwebviewtest::AlertBoxes alerts;
        testkit::ScriptedModal script;
        script.Then([](Legacy::SPlatformWindow* record) { Legacy::EndModalLoop(record, 1); });
        EXPECT_FALSE(PullPageTexts(pulled, container_, "hang", 3)) << "a part of the list was taken as the whole";
    }
    EXPECT_EQ(U(pulled), "");
    ASSERT_TRUE(SeenWithin(server, "/hanging/0", 10000));
    EXPECT_EQ(CountSeen(server, "/hanging/"), 1u) << "the pull went on after its first call timed out";
    ExpectRecovered();
    EXPECT_NE(EnginePid(), before) << "the hung engine was not replaced";
}

TEST_F(EngineRecovery, AnswersOverTheLimitsComeBackEmptyAndTheEngineKeepsServing) {
    // Only the size limits decide: a large answer on a loaded machine is not a hung engine.
    w32c::testsettings::ScopedSetting patient(kReplyLimitSetting, kPatientReplyLimitMs);
    testkit::LoopbackServer server;
    WritePage("hang.html", HangPage(server));
    ASSERT_TRUE(Open(PageUrl("hang.html")));
    const pid_t engine = EnginePid();
    struct Row {
        const char* function;
        const char* argument;
        size_t length;
    };
    // Texts by their length, lists by their count (10,000 items of "i" come back as quoted items).
    const std::vector<Row> rows = {{"long", "1048576", 1048576},      {"long", "20000000", 0},
                                   {"sparse", "", 0},                {"items", "10000", 10000 * 4 - 1},
                                   {"items", "10001", 0}};
    for (const Row& r : rows) {
        std::string result;
        EXPECT_TRUE(CallAnswered(r.function, result, {r.argument})) << r.function << " " << r.argument;
        EXPECT_EQ(result.size(), r.length) << r.function << " " << r.argument;
        EXPECT_EQ(Call("yes"), "true") << "the engine stopped serving after " << r.function << " " << r.argument;
    }
    EXPECT_EQ(EnginePid(), engine) << "the engine was restarted";
}

// A page that has changed what the call's answer is made of (its lists' items, its String) gives an
// answer that cannot be read as text: no answer, and its web process keeps serving.
constexpr const char* kTamperingPage = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><script>
function yes() { return true; }
var throwing = function () { return {toString: function () { throw new Error('unreadable'); }}; };
// Every list's first item, read by anyone until clean(), is the value made.
function firstItem(make) {
  Object.defineProperty(Array.prototype, '0', {configurable: true, get: make, set: function () {}});
  return ['a'];
}
function itemThrows() { return firstItem(throwing); }
function itemSymbol() { return firstItem(function () { return Symbol('s'); }); }
function itemMade() { return firstItem(function () { return 'made'; }); }
var original = String;
function textThrows() { String = throwing; return 'a'; }
function clean() { delete Array.prototype[0]; String = original; }
</script></head><body>tampering</body></html>)";

TEST_F(EngineRecovery, AnAnswerThePageMadeUnreadableIsNoAnswerAndThePageKeepsServing) {
    WritePage("tampering.html", kTamperingPage);
    ASSERT_TRUE(Open(PageUrl("tampering.html")));
    const pid_t engine = EnginePid();
    const size_t shown = loaded_.size();
    struct Row {
        const char* function;
        bool answered;
        const char* result;
    };
    // The first shows that the page's getter is what the answer is read through.
    for (const Row& r : {Row{"itemMade", true, "\"made\""}, Row{"itemThrows", false, ""}, Row{"itemSymbol", false, ""},
                         Row{"textThrows", false, ""}}) {
        std::string result;
        EXPECT_EQ(CallAnswered(r.function, result), r.answered) << r.function;
        EXPECT_EQ(result, r.result) << r.function;
        Call("clean");
        EXPECT_EQ(Call("yes"), "true") << "the page stopped serving after " << r.function;
    }
    EXPECT_EQ(loaded_.size(), shown) << "the page was shown again";
    EXPECT_EQ(EnginePid(), engine) << "the engine was restarted";
}

TEST_F(EngineRecovery, AnEngineKilledWhileIdleIsStartedAgainForTheNextPage) {
    ASSERT_TRUE(Open(PageUrl("next.html")));
    const pid_t engine = EnginePid();
    ASSERT_GT(engine, 0);
    ASSERT_EQ(kill(engine, SIGKILL), 0);
    ExpectRecovered();
    EXPECT_NE(EnginePid(), engine);
}

// An engine that dies after every page it completes is started again at once only a few times a minute;
// past that the next command starts one.
TEST_F(EngineRecovery, AnEngineThatDiesAfterEveryPageIsNotStartedAgainForEver) {
    ASSERT_TRUE(Open(PageUrl("next.html")));
    const std::string error = PageUrl("error.html");
    int restarts = 0;
    for (int round = 0; round < 6; ++round) {
        const pid_t engine = EnginePid();
        ASSERT_GT(engine, 0);
        const size_t shown = loaded_.size();
        ASSERT_EQ(kill(engine, SIGKILL), 0);
        // Started again by itself, it completes the error page of the page that failed with it.
        const bool again = WaitUntil([&] {
            return loaded_.size() > shown && loaded_.back() == error && EnginePid() > 0 && EnginePid() != engine;
        }, 10000);
        if (!again) break;
        ++restarts;
    }
    EXPECT_LE(restarts, 3) << "the engine was started again after each page it completed";
    EXPECT_GE(restarts, 1) << "the engine was never started again by itself";
    // A command still starts one.
    ASSERT_TRUE(Open(PageUrl("next.html"))) << "the next page never showed";
    EXPECT_EQ(Call("who"), "next");
    // Ended on purpose, the engine starts afresh: the next test's engine may be started again at once.
    const auto end = w32c::ProcAs<int32_t (*)()>((*module_)->FindExport(ZTString("qvwebbridge_end_engine")));
    ASSERT_TRUE(end);
    end();
}

TEST_F(EngineRecovery, AnEngineKilledWhileACallWaitsEndsTheCallAndIsStartedAgain) {
    // The kill ends the call, not the bridge's limit on a call that reaches a loaded engine late.
    w32c::testsettings::ScopedSetting patient(kReplyLimitSetting, kPatientReplyLimitMs);
    testkit::LoopbackServer server;
    WritePage("hang.html", HangPage(server));
    ASSERT_TRUE(Open(PageUrl("hang.html")));
    const pid_t engine = EnginePid();
    ASSERT_GT(engine, 0);
    // The engine is killed once the page shows that the call reached it.
    std::atomic<bool> killed{false};
    std::thread killer([&] {
        if (SeenWithin(server, "/hanging/1", 30000)) killed = kill(engine, SIGKILL) == 0;
    });
    std::string result;
    const bool answered = CallAnswered("hang", result, {"1"});
    killer.join();
    ASSERT_TRUE(killed) << "the call never reached the page";
    EXPECT_FALSE(answered) << "a call the page never answered is not an empty answer";
    ExpectRecovered();
}

// A page view made at once after the engine died, before the bridge heard of it, shows its page in the
// engine started anew, without a command of its own to start it: the engine killed just after its start
// (before its hello), while a page call waits, and between two commands.
TEST_F(EngineRecovery, AViewMadeAtOnceAfterTheEngineDiedShowsItsPage) {
    testkit::LoopbackServer server;
    WritePage("hang.html", HangPage(server));
    WritePage("fresh.html", "<!DOCTYPE html><p>fresh</p>");
    const auto end = w32c::ProcAs<int32_t (*)()>((*module_)->FindExport(ZTString("qvwebbridge_end_engine")));
    const auto usable = w32c::ProcAs<int32_t (*)()>((*module_)->FindExport(ZTString("BridgeUsable")));
    ASSERT_TRUE(end && usable);
    const std::string fresh = PageUrl("fresh.html");
    enum class When { BeforeHello, DuringACall, BetweenCommands };
    struct Case {
        When when;
        const char* what;
    };
    int hanging = 0;
    for (const Case& c : {Case{When::BetweenCommands, "between two commands"}, Case{When::DuringACall, "during a page call"},
                          Case{When::BeforeHello, "before its hello"}}) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Open(PageUrl(c.when == When::DuringACall ? "hang.html" : "next.html")));
        pid_t engine = -1;
        if (c.when == When::BeforeHello) {
            end();
            ASSERT_EQ(usable(), 1);
            engine = EnginePid();
            ASSERT_GT(engine, 0);
            ASSERT_EQ(kill(engine, SIGKILL), 0);
        } else if (c.when == When::DuringACall) {
            w32c::testsettings::ScopedSetting patient(kReplyLimitSetting, kPatientReplyLimitMs);
            engine = EnginePid();
            ASSERT_GT(engine, 0);
            const std::string path = "/hanging/" + std::to_string(++hanging);
            std::atomic<bool> killed{false};
            std::thread killer([&] {
                if (SeenWithin(server, path, 30000)) killed = kill(engine, SIGKILL) == 0;
            });
            std::string result;
            EXPECT_FALSE(CallAnswered("hang", result, {std::to_string(hanging)}));
            killer.join();
            ASSERT_TRUE(killed) << "the call never reached the page";
        } else {
            engine = EnginePid();
            ASSERT_GT(engine, 0);
            ASSERT_EQ(kill(engine, SIGKILL), 0);
        }
        // At once: the bridge may not have heard of the end yet.
        auto container = CreateWebViewContainer();
        container->SetFrame(SRect{0, 0, 400, 300});
        std::vector<std::string> loaded;
        container->GetEventSender().Connect([&](ZTEvent& e) -> uint32_t {
            if (e.GetKind() != ControlNotificationEvent) return 0;
            ZTString url;
            e.GetParameters().GetStringValue(ParamPageUrl, url);
            if (GetSenderId(e) == NotifyPageLoaded.Get() || GetSenderId(e) == NotifyLocalPageLoaded.Get())
                loaded.push_back(U(url));
            return 0;
        });
        window_->AddSubview(container);
        OpenUrlInWebView(container, Z(fresh));
        EXPECT_TRUE(WaitUntil([&] { return std::find(loaded.begin(), loaded.end(), fresh) != loaded.end(); }))
            << "the view made after the engine died never showed its page";
        EXPECT_GT(EnginePid(), 0);
        EXPECT_NE(EnginePid(), engine);
        container->RemoveFromParent();
        Pump();
    }
}

} // namespace enginetest
