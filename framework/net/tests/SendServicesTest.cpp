/*
 * Runs the HTTP send functions and the two retry rules, mostly against a loopback server started
 * afresh for each test, and checks results, codes, captured requests and what is left in the
 * caller's data and files. The retry tests run on a test clock, so their waits are compared
 * exactly. The tests of deadlines, time-outs and cancelling use real time, with bounds chosen
 * below the time the reply would need. The last group posts sends as background works and destroys
 * the service while they hang.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "framework/app/ZTBackgroundTaskService.h"
#include "framework/foundation/ZTException.h"
#include "framework/net/HTTPSendServices.h"
#include "framework/net/tests/NetTestKit.h"
#include "testkit/ServiceReplies.h"
#include "win32compat/kernel/Clock.h"
#include "win32compat/kernel/Errors.h"

using namespace Zantor;
using namespace nettest;
using testkit::LoopbackServer;

namespace {

// Builds the inside of a JSON response list: Drops(2, "{}") gives two drop entries followed by {}.
// Each drop ends in a comma, so last must not be empty or the list is no longer valid JSON.
std::string Drops(int n, const std::string& last) {
    std::string list;
    for (int i = 0; i < n; ++i) list += "{\"drop\": true}, ";
    return list + last;
}

// The base fixture starts the server before the test clock is switched on, and the clock is
// switched off again before the base stops the server. Keep the two halves mirrored.
class RetryRules : public LoopbackTest {
protected:
    void SetUp() override {
        LoopbackTest::SetUp();
        w32c::clock::EnableTestClock();
    }
    void TearDown() override {
        w32c::clock::DisableTestClock();
        // Done here rather than in the test that installs a package, so a failed assertion there
        // can't leave its strings to the next test.
        UninstallFrameworkStrings();
        LoopbackTest::TearDown();
    }

    struct SRun {
        // result is what the rule returned: 1 for success, 0 when the tries ran out, or the code
        // itself when the rule ended at once. code is the code reported for the run, and tries
        // counts calls of the send.
        int32_t result = 0, code = 0, tries = 0;
        uint64_t waited = 0;  // on the test clock
        std::string message;
    };
    // One rule-A run of a GET to the path.
    SRun RunRuleA(const std::string& path, const std::vector<int32_t>& alsoRetried = {},
                  const char* listener = LoopbackServer::kHttps) {
        const ZTString url = ZUrl(path, listener);
        ZTData reply;
        ZTString message;
        SRun run;
        const uint64_t start = w32c::clock::MonotonicMs();
        run.result = SendWithRetryRuleA(
            [&](int32_t& c) {
                // Counted in the callback and not taken from the server's captures, so a try that
                // fails before any request arrives is counted too.
                ++run.tries;
                return SendHTTPRequest(url, ZTNetworkHTTPRequest::kGet, ZTString(), {}, nullptr, 10, reply, c);
            },
            message, run.code, alsoRetried);
        run.waited = w32c::clock::MonotonicMs() - start;
        run.message = U(message);
        return run;
    }
};

} // namespace

TEST_F(RetryRules, RuleAFiveFailuresThenSuccessMakeSixTriesAndWait3100ms) {
    server_->SetRoutes("{\"/r\": {\"responses\": [" + Drops(5, "{\"body\": \"fine\"}") + "]}}");
    const SRun run = RunRuleA("/r");
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.code, 200);
    EXPECT_EQ(run.tries, 6);
    EXPECT_EQ(server_->Captures().size(), 6u);
    // Six tries have five waits between them, and 100 + 200 + 400 + 800 + 1600 = 3100.
    EXPECT_EQ(run.waited, 3100u);
}

TEST_F(RetryRules, RuleAGivesUpAfterTheSixthFailureWithoutAFurtherWait) {
    // A seventh entry that does not drop the connection follows the six drops, so one try too many
    // would meet a different answer and change the result as well as the count.
    server_->SetRoutes("{\"/r\": {\"responses\": [" + Drops(6, "{}") + "]}}");
    const SRun run = RunRuleA("/r");
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.code, ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    EXPECT_EQ(run.tries, 6);
    // This equals the total of the run that succeeded on its sixth try. A wait after the last
    // failure would make it larger.
    EXPECT_EQ(run.waited, 3100u);
}

TEST_F(RetryRules, RuleAEndsAtOnceOn503AndOtherCodes) {
    // The package gives the 503 message a known text. The other codes must leave the message
    // empty.
    InstallFrameworkStrings({{kServiceUnavailableMessageId, "The service is not available now."}});
    server_->SetRoutes(R"({"/busy": {"responses": [{"status": 503}]}, "/gone": {"responses": [{"status": 404}]},
                          "/bad": {"responses": [{"status": 502}]}})");
    struct Case {
        std::string path;
        int32_t result;
        std::string message;
    } cases[] = {{"/busy", 503, "The service is not available now."}, {"/gone", 404, ""}, {"/bad", 502, ""}};
    for (const auto& c : cases) {
        const SRun run = RunRuleA(c.path);
        EXPECT_EQ(run.result, c.result) << c.path;
        EXPECT_EQ(run.message, c.message) << c.path;
        EXPECT_EQ(run.tries, 1) << c.path;
        EXPECT_EQ(run.waited, 0u) << c.path;
    }
    // A client that names 502 retries it.
    const SRun retried = RunRuleA("/bad", {502, 504});
    // Being named as retried turns 502 from an immediate result into an ordinary failure, so the
    // outcome is 0 after six tries and not 502. The route lists a single reply, already used once
    // above, so the test relies on the server giving it again.
    EXPECT_EQ(retried.result, 0);
    EXPECT_EQ(retried.tries, 6);
}

TEST_F(RetryRules, BadCertificatesAndCancelsAreNeverRetried) {
    server_->SetRoutes(R"({"/": {"responses": [{}]}})");
    for (const char* listener : {LoopbackServer::kExpired, LoopbackServer::kOtherHost, LoopbackServer::kUnknownCA}) {
        // The extra codes make the rule as willing to retry as a client could ask for, and a
        // certificate failure must still end it on the first try.
        const SRun run = RunRuleA("/", {502, 504, 12029}, listener);
        // Equal values mean that the rule passed the code through. A run that had used up its
        // tries would give 0.
        EXPECT_EQ(run.result, run.code) << listener;
        EXPECT_GE(run.code, 12037) << listener;
        EXPECT_EQ(run.tries, 1) << listener;
    }
    int tries = 0;
    ZTString message;
    int32_t code = 0;
    const ZTString url = ZUrl("/");
    const int32_t result = SendWithRetryRuleA(
        [&](int32_t& c) {
            ++tries;
            ZTData reply;
            // Returning 0 from the progress function cancels the send. It does so in phase 5 and
            // lets the other phases go on, so the one try ends with the cancel code, which the
            // rule hands back unchanged.
            return SendHTTPRequestWithProgress(url, ZTNetworkHTTPRequest::kGet, ZTString(), {}, nullptr, 10, reply, c,
                                               0, [](int32_t phase, int64_t, int64_t, uint64_t) { return phase == 5 ? 0 : 1; });
        },
        message, code);
    EXPECT_EQ(result, ERROR_INTERNET_OPERATION_CANCELLED);
    EXPECT_EQ(tries, 1);
}

TEST_F(RetryRules, RuleBTriesFourTimesUnlessTheCodeIs200Or1000) {
    struct Case {
        // What the successive tries report, with 0 standing for success. In {12019, 0} the first
        // try fails, the rule waits 100 ms, and the second succeeds, which gives true, 2 tries and
        // 100 ms. Four failures have three waits between them: 100 + 200 + 400 = 700.
        std::vector<int32_t> codes;
        bool ok;
        int tries;
        uint64_t waited;
    } cases[] = {
        {{500, 500, 500, 500}, false, 4, 700},
        {{12019, 0}, true, 2, 100},
        {{1000}, false, 1, 0},
        {{200}, false, 1, 0},
    };
    for (const auto& c : cases) {
        int tries = 0;
        const uint64_t start = w32c::clock::MonotonicMs();
        int32_t code = 0;
        const bool ok = SendWithRetryRuleB(
            [&](int32_t& out) {
                // The index stops at the last entry, so a try beyond the script repeats that code
                // instead of reading past the vector. For {1000} an unwanted second try would get
                // 1000 again and show up in the count.
                out = c.codes[size_t(std::min<int>(tries, int(c.codes.size()) - 1))];
                ++tries;
                return out == 0;
            },
            code);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(tries, c.tries);
        EXPECT_EQ(w32c::clock::MonotonicMs() - start, c.waited);
    }
}

using SendOperations = LoopbackTest;

TEST_F(SendOperations, WithoutAnAgentTextNoUserAgentIsSentAndANullListSendsOnlyTheStandardHeaders) {
    server_->SetRoutes(R"({"/p": {"responses": [{"body": "ok"}]}})");
    ZTData reply;
    int32_t code = 0;
    ASSERT_TRUE(SendHTTPRequest(ZUrl("/p"), ZTNetworkHTTPRequest::kPost, Z("a=1"), {}, nullptr, 10, reply, code));
    // The agent text is set once, outside the request, and holds for later sends until it is
    // cleared. The first send above went out while it was still empty.
    SetUserAgent(Z("Agent/2"));
    ZTHTTPHeaderList headers{{Z("X-QUIL-AUTH-TOKEN"), Z("t")}, {Z("X-ZEL-LANG"), Z("en")}};
    ASSERT_TRUE(SendHTTPRequest(ZUrl("/p"), ZTNetworkHTTPRequest::kPost, Z("a=1"), {}, &headers, 10, reply, code));
    ClearUserAgent();
    const auto captures = server_->Captures();
    // Keeps the header names in the order they were captured, leaving out three that the test does
    // not judge. The comparisons below are of whole lists, so an extra, missing or reordered
    // header fails them.
    auto ours = [](const testkit::LoopbackServer::Capture& c) {
        std::vector<std::string> names;
        for (const auto& h : c.headers)
            if (h.first != "Host" && h.first != "Accept" && h.first != "Content-Length") names.push_back(h.first);
        return names;
    };
    EXPECT_EQ(ours(captures[0]), (std::vector<std::string>{"Content-Type", "Proxy-Connection"}));
    EXPECT_EQ(ours(captures[1]),
              (std::vector<std::string>{"Content-Type", "Proxy-Connection", "User-Agent", "X-QUIL-AUTH-TOKEN", "X-ZEL-LANG"}));
    EXPECT_EQ(captures[1].Header("User-Agent"), "Agent/2");
}

TEST_F(SendOperations, AFailedRequestLeavesTheCallersDataAndTheOldFileAsTheyWere) {
    server_->SetRoutes(R"({"/ok": {"responses": [{"body": "new content"}]},
                          "/cut": {"responses": [{"status": 500, "body": "error"}]}})");
    // Filled beforehand, so that a failed send which cleared or overwrote it would be noticed. The
    // 500 reply has a body of its own, \"error\", which must not end up here.
    ZTData reply("before", 6);
    int32_t code = 0;
    EXPECT_FALSE(SendHTTPRequest(ZUrl("/cut"), ZTNetworkHTTPRequest::kGet, ZTString(), {}, nullptr, 10, reply, code));
    EXPECT_EQ(code, 500);
    EXPECT_EQ(U(reply), "before");

    const std::string file = TestFile("reply.txt");
    WriteFile(file, "old content");
    EXPECT_FALSE(SendHTTPRequestToFile(ZUrl("/cut"), ZTNetworkHTTPRequest::kGet, ZTString(), {}, nullptr, 10,
                                       WinPath(file), code, 0, ContinueProgress()));
    // The error reply's body must not replace the file. Only the successful send that follows may
    // do that.
    EXPECT_EQ(ReadFile(file), "old content");
    EXPECT_TRUE(SendHTTPRequestToFile(ZUrl("/ok"), ZTNetworkHTTPRequest::kGet, ZTString(), {}, nullptr, 10,
                                      WinPath(file), code, 0, ContinueProgress()));
    EXPECT_EQ(ReadFile(file), "new content");
    // No sibling is left behind.
    EXPECT_TRUE(SendHTTPFormToFile(ZUrl("/ok"), ZTNetworkHTTPRequest::kPost, List({"a"}), List({"1"}), {}, nullptr,
                                   10, WinPath(TestFile("fresh.txt")), code, 0, ContinueProgress()));
    EXPECT_EQ(ReadFile(TestFile("fresh.txt")), "new content");
    EXPECT_FALSE(SendHTTPRequestToFile(ZUrl("/cut"), ZTNetworkHTTPRequest::kGet, ZTString(), {}, nullptr, 10,
                                       WinPath(TestFile("never.txt")), code, 0, ContinueProgress()));
    struct stat st;
    // stat has to fail: a refused reply must not create a target that was not there before, not
    // even an empty one.
    EXPECT_NE(stat(TestFile("never.txt").c_str(), &st), 0);
}

// Inside a deadline scope a reply that keeps trickling (1 KiB every 0.3 s, 12 s in all) is given up at the
// deadline, although it never stops moving; the old file stays. Outside the scope the same send would wait.
TEST_F(SendOperations, ADeadlineScopeEndsATrickledReplyAtItsDeadline) {
    server_->SetRoutes(R"({"/slow": {"responses": [{"body": ")" + std::string(40 * 1024, 's') +
                       R"(", "slow_body_ms": 300}]}})");
    const std::string file = TestFile("slow.txt");
    WriteFile(file, "old content");
    int32_t code = 0;
    const auto started = std::chrono::steady_clock::now();
    {
        // The scope allows 2 s while the send itself is given a time-out of 10, so an early end
        // can only come from the scope.
        ZTExchangeDeadlineScope deadline(2);
        EXPECT_FALSE(SendHTTPRequestToFile(ZUrl("/slow"), ZTNetworkHTTPRequest::kGet, ZTString(), {}, nullptr, 10,
                                           WinPath(file), code, 0, ContinueProgress()));
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
    // The bound lies below both the send's 10 s time-out and the 12 s the whole reply takes, so
    // neither of them can pass for the deadline.
    EXPECT_LT(seconds.count(), 8) << "two seconds and a margin";
    EXPECT_EQ(code, int32_t(ERROR_INTERNET_TIMEOUT));
    EXPECT_EQ(ReadFile(file), "old content");
}

// A reply into memory on a slow but steady line (300 KiB at 1 KiB every 10 ms, some 3 s) comes whole past its
// two-second time-out; one that trickles 1 KiB a second is given up after about one time-out, as a time-out.
TEST_F(SendOperations, ACappedReplyOnASteadyLineComesWholeAndATrickleTimesOut) {
    server_->SetRoutes(R"({"/steady": {"responses": [{"body_size": 307200, "slow_body_ms": 10}]}, )"
                       R"("/trickle": {"responses": [{"body_size": 20480, "slow_body_ms": 1000}]}})");
    ZTData reply;
    int32_t code = 0;
    EXPECT_TRUE(SendHTTPRequest(ZUrl("/steady"), ZTNetworkHTTPRequest::kGet, ZTString(), {}, nullptr, 2, reply, code))
        << code;
    // The 300 pieces at 10 ms take about 3 s, longer than the time-out of 2, so a limit on the
    // total time would have cut this reply.
    EXPECT_EQ(reply.GetSize(), 307200);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(SendHTTPRequest(ZUrl("/trickle"), ZTNetworkHTTPRequest::kGet, ZTString(), {}, nullptr, 2, reply, code));
    EXPECT_EQ(code, int32_t(ERROR_INTERNET_TIMEOUT));
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
    EXPECT_LT(seconds.count(), 8) << "one time-out and a margin, not the 20 s of the trickle";
}

// Inside a transfer-callback scope every send of the thread asks it at each step, whatever progress it was
// given, and stops at the first 0; a reply already whole is never thrown away by it.
TEST_F(SendOperations, ATransferCallbackScopeStopsEverySendOfTheThread) {
    server_->SetRoutes(R"({"/slow": {"responses": [{"body": ")" + std::string(40 * 1024, 's') +
                       R"(", "slow_body_ms": 300}]}, "/ok": {"responses": [{"body": "fine"}]}})");
    ZTData reply;
    int32_t code = 0;
    int asked = 0;
    {
        // This send is given no progress function, so the scope's callback is the only thing that
        // can stop it. It answers 0 in phase 6, in which received bytes are reported, so the send
        // ends while the body is still arriving.
        const ZTTransferCallbackScope stop([&asked](int32_t phase, int64_t, int64_t, uint64_t) -> int32_t {
            ++asked;
            return phase == 6 ? 0 : 1;
        });
        const auto started = std::chrono::steady_clock::now();
        EXPECT_FALSE(SendHTTPRequest(ZUrl("/slow"), ZTNetworkHTTPRequest::kGet, ZTString(), {}, nullptr, 10, reply, code));
        EXPECT_EQ(code, int32_t(ERROR_INTERNET_OPERATION_CANCELLED));
        EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count(), 6)
            << "at the first piece, not after the twelve seconds of the reply";
    }
    EXPECT_GT(asked, 0);
    {
        // Answers 0 only in phases after 6, when the body has already come, and the send must
        // still succeed.
        const ZTTransferCallbackScope late([](int32_t phase, int64_t, int64_t, uint64_t) -> int32_t { return phase > 6 ? 0 : 1; });
        EXPECT_TRUE(SendHTTPRequest(ZUrl("/ok"), ZTNetworkHTTPRequest::kGet, ZTString(), {}, nullptr, 10, reply, code));
    }
    // Both scopes have ended here. If the first callback were still installed, the next send would
    // raise the count.
    const int before = asked;
    EXPECT_TRUE(SendHTTPRequest(ZUrl("/ok"), ZTNetworkHTTPRequest::kGet, ZTString(), {}, nullptr, 10, reply, code));
    EXPECT_EQ(asked, before) << "outside the scope nothing is asked";
}

// A quit destroys the background task service and waits for its works: a request of one of them that the
// server holds (each stalling answer, and a peer that takes the connection and never speaks) ends within
// about a second with the cancel code, and a request the work sends after it fails at once, unsent.
TEST_F(SendOperations, TheEndOfTheBackgroundTaskServiceCutsTheRequestsOfItsWorks) {
    const auto& stalling = testkit::StallingServiceReplies();
    // Gives each stalling answer a path of its own, /stall0, /stall1 and so on. /after answers
    // normally, so a second request that did get out would succeed and be captured.
    std::string routes = "{";
    for (size_t i = 0; i < stalling.size(); ++i)
        routes += std::string(i ? ", " : "") + "\"/stall" + std::to_string(i) + "\": {\"responses\": [" +
                  stalling[i].response + "]}";
    server_->SetRoutes(routes + ", \"/after\": {\"responses\": [{\"body\": \"sent\"}]}}");
    // The silent peer: a listener whose connections the kernel takes and no one serves.
    struct SSocket {
        int fd;
        // Closes the listener on every way out of the test, including an ASSERT that returns
        // early.
        ~SSocket() {
            if (fd >= 0) close(fd);
        }
    } peer{socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    const int silent = peer.fd;
    ASSERT_GE(silent, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(listen(silent, 4), 0);
    // The port was left at 0 for the kernel to choose, and getsockname writes the chosen one back
    // into address, from which the URL below is built.
    ASSERT_EQ(getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length), 0);
    std::vector<std::pair<std::string, ZTString>> cases;
    for (size_t i = 0; i < stalling.size(); ++i) cases.emplace_back(stalling[i].name, ZUrl("/stall" + std::to_string(i)));
    cases.emplace_back("silent peer", Z("https://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/x"));

    struct SResult {
        int32_t first = 0, second = 0;
        bool secondSent = false;
    };
    std::vector<SResult> results(cases.size());
    std::atomic<size_t> done{0};
    // The works use this frame: the service ends before it does, whatever fails.
    struct SServiceHold {
        SServiceHold() { CreateBackgroundTaskService(); }
        ~SServiceHold() { DestroyBackgroundTaskService(); }
    } hold;
    // One slot for each case, so that all requests can hang at the same time. With fewer, some
    // works would wait in the queue and the loop below would not see all their requests.
    SetBackgroundTaskLimit(int32_t(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i)
        ASSERT_EQ(PostBackgroundCall(
                      [&, i](ZTEvent&) {
                          ZTData reply;
                          // Each work writes only to its own element and the vector is not
                          // resized, so no lock is needed. The results are read after the service
                          // has waited for its works.
                          SResult& r = results[i];
                          SendHTTPRequest(cases[i].second, ZTNetworkHTTPRequest::kGet, ZTString(), {}, nullptr, 10,
                                          reply, r.first);
                          r.secondSent = SendHTTPRequest(ZUrl("/after"), ZTNetworkHTTPRequest::kGet, ZTString(), {},
                                                         nullptr, 10, reply, r.second);
                          ++done;
                      },
                      nullptr, ZTEvent()),
                  1);
    // Every request is out: the server captured the routed ones, the silent peer holds a connection.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // A listening socket polls as readable while a connection waits to be accepted. Nobody accepts
    // it, so it stays readable for the repeated check after the loop.
    pollfd pending{silent, POLLIN, 0};
    // Destroying the service earlier could catch a work before its request was out, and the test
    // would then not show that a request in progress is cut. The loop looks every 20 ms and gives
    // up after 20 s.
    while ((server_->Captures().size() < stalling.size() || poll(&pending, 1, 0) != 1) &&
           std::chrono::steady_clock::now() < deadline)
        poll(nullptr, 0, 20);
    ASSERT_EQ(server_->Captures().size(), stalling.size());
    ASSERT_EQ(poll(&pending, 1, 0), 1) << "no connection reached the silent peer";
    const auto stopping = std::chrono::steady_clock::now();
    // Called here to be timed. The hold's destructor calls it once more when the test is left, by
    // which time the service is already gone.
    DestroyBackgroundTaskService();
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - stopping).count();
    EXPECT_EQ(done.load(), cases.size());
    // Well under the 10 s time-out given to each send, so requests that were merely left to time
    // out would not fit.
    EXPECT_LT(waited, 3.0) << "the end of the service waited for the requests of its works";
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].first);
        EXPECT_EQ(results[i].first, int32_t(ERROR_INTERNET_OPERATION_CANCELLED));
        // The first cancel must not be the end of it: the work goes on to another send, which has
        // to fail with the same code although /after would have answered.
        EXPECT_FALSE(results[i].secondSent);
        EXPECT_EQ(results[i].second, int32_t(ERROR_INTERNET_OPERATION_CANCELLED));
    }
    for (const auto& c : server_->Captures()) EXPECT_NE(c.path, "/after") << "a request went out after the end";
}

// No route is set, and neither the code nor the captures are looked at. What counts is that an
// unusable target is reported as a file exception and not as a false return.
TEST_F(SendOperations, AFolderWhereTheReplyFileShouldBeThrows) {
    mkdir(TestFile("folder").c_str(), 0700);
    int32_t code = 0;
    EXPECT_THROW(SendHTTPRequestToFile(ZUrl("/x"), ZTNetworkHTTPRequest::kGet, ZTString(), {}, nullptr, 10,
                                       WinPath(TestFile("folder")), code, 0, ContinueProgress()),
                 ZTFileException);
}

TEST_F(SendOperations, FilePartsGoInListOrderAndTheFormInNameOrder) {
    server_->SetRoutes(R"({"/f": {"responses": [{"body": "ok"}]}})");
    WriteFile(TestFile("b.txt"), "B");
    WriteFile(TestFile("a.txt"), "A");
    ZTData reply;
    int32_t code = 0;
    // The parts are listed as zz then aa, the reverse of name order, so sorting them would be
    // visible in the body.
    ZTStringList paths{std::make_shared<ZTString>(WinPath(TestFile("b.txt"))),
                       std::make_shared<ZTString>(WinPath(TestFile("a.txt")))};
    ASSERT_TRUE(SendHTTPFileParts(ZUrl("/f"), ZTNetworkHTTPRequest::kPost, Z("t=1"), List({"zz", "aa"}), paths, nullptr,
                                  10, reply, code));
    const std::string body = server_->Captures().at(0).Body();
    EXPECT_LT(body.find("name=\"t\""), body.find("name=\"zz\""));
    EXPECT_LT(body.find("name=\"zz\""), body.find("name=\"aa\""));
    // The same two parts in the same written order, but now in a map keyed by name, so aa goes
    // first.
    ASSERT_TRUE(SendHTTPForm(ZUrl("/f"), ZTNetworkHTTPRequest::kPost, List({"n"}), List({"v"}),
                             {{Z("zz"), *paths[0]}, {Z("aa"), *paths[1]}}, nullptr, 10, reply, code));
    const std::string form = server_->Captures().at(1).Body();
    EXPECT_LT(form.find("name=\"aa\""), form.find("name=\"zz\""));
    EXPECT_EQ(U(reply), "ok");
}

// A name lookup that hangs (a name server that takes the question and never answers) calls no progress
// function of the library; the end of the service still cuts the request within about a second. The
// lookup runs in a child process whose own view of the system's files names such a server.
TEST_F(SendOperations, TheEndOfTheServiceCutsARequestWhoseNameLookupHangs) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the thread checker starts no threads in the child of a process that has some";
#endif
    if (geteuid() != 0) GTEST_SKIP() << "a private view of the resolver's file needs the right to mount";
    const std::string conf = TestFile("resolv.conf");
    // Two attempts of 5 s keep the lookup waiting for about 10 s, far longer than the 2 s the end
    // of the service is allowed below.
    WriteFile(conf, "options timeout:5 attempts:2\nnameserver 127.0.0.2\n");
    // The child gets the changed view of the files, and the test program itself keeps its own.
    // Assertions in the child would not reach the parent's results, so it reports by exit code: 0
    // for passed, 1 for failed, 77 for no suitable setup.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The mounts are made private before the bind mount, otherwise the replaced resolv.conf
        // could spread to the parent's namespace.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(conf.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0)
            _exit(77);
        // The silent name server: its questions wait in the socket, unread.
        const int server = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(53);
        address.sin_addr.s_addr = htonl(0x7f000002);
        if (server < 0 || bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(77);
        // Created after the fork, because only the forking thread lives on in the child and a
        // service started earlier would have lost its threads.
        CreateBackgroundTaskService();
        std::atomic<bool> started{false};
        int32_t code = 0;
        bool sent = true;
        PostBackgroundCall(
            [&](ZTEvent&) {
                started = true;
                ZTData reply;
                sent = SendHTTPRequest(Z("https://lookup-hangs.example/x"), ZTNetworkHTTPRequest::kGet, ZTString(),
                                       {}, nullptr, 10, reply, code);
            },
            nullptr, ZTEvent());
        while (!started) usleep(5000);
        // started is set just before the send is called, so this pause gives the request time to
        // get into the lookup.
        usleep(1500000);
        const auto stopping = std::chrono::steady_clock::now();
        // The call waits for the work, so sent and code, which are plain variables, can be read
        // after it.
        DestroyBackgroundTaskService();
        const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - stopping).count();
        fprintf(stderr, "sent %d, code %d, the end waited %.2f s\n", int(sent), int(code), waited);
        // _exit leaves without running destructors or exit handlers, so the child does not tear
        // down the fixture and server it shares with the parent.
        _exit(!sent && code == int32_t(ERROR_INTERNET_OPERATION_CANCELLED) && waited < 2.0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Checked before the comparison with 0, so a machine that can't make the private view skips
    // the test instead of failing it.
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no private view of the resolver's file could be made";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the end of the service waited for the name lookup, or the request was not cut";
}
