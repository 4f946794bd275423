/*
 * Tests the request class in two stages: first the multipart body is prepared and read in chunks
 * without a network, then whole requests go to a loopback server over http and https. The usual
 * order is to construct, set the method, call Prepare, add headers and body, then send; Prepare
 * comes after the method because the headers it adds depend on it. The Send helper gathers the
 * outcome, code and reply in one value, and a recorder can note the progress phases or cancel at
 * one of them. Many tests also look at what the server captured, since a refused request must
 * often leave no trace there.
 */
#include <gtest/gtest.h>

#include <optional>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <thread>
#include <vector>

#include "framework/foundation/ZTDataStream.h"
#include "framework/net/HTTPSendServices.h"
#include "framework/net/ZTNetworkHTTPRequest.h"
#include "framework/net/tests/NetTestKit.h"
#include "testkit/PythonOracle.h"
#include "win32compat/kernel/Errors.h"

using namespace Zantor;
using namespace nettest;
using testkit::LoopbackServer;

namespace {

// Expected bodies are built from the class's own constant, so a changed boundary does not break
// them.
const std::string kBoundary = ZTNetworkHTTPRequest::kBoundary;

// Reads a prepared body the way a transport would, until a chunk comes back with 0 bytes, which
// marks the end. PrepareMultipartBody has to be called before each reading.
std::string ReadWholeBody(ZTNetworkHTTPRequest& r, int64_t capacity) {
    std::string body;
    std::vector<char> buffer(static_cast<size_t>(capacity));
    // The bound ends the loop if a reader never reports its end. With a capacity of 1 it still
    // allows a body of almost a million bytes.
    for (int guard = 0; guard < 1000000; ++guard) {
        int64_t filled = 0;
        EXPECT_TRUE(r.ReadBodyChunk(buffer.data(), capacity, filled));
        if (filled == 0) break;
        body.append(buffer.data(), size_t(filled));
    }
    return body;
}

struct SProgressCall {
    int32_t phase;
    int64_t done, total;
};

// Records every progress call; cancels at the given phase (0: never).
struct SRecorder {
    std::vector<SProgressCall> calls;
    int32_t cancelAt = 0;
    ZTHTTPProgressFunction Function() {
        // The function holds this recorder's address, so the recorder must outlive the request it
        // is given to.
        return [this](int32_t phase, int64_t done, int64_t total, uint64_t user) -> int32_t {
            // All eight bytes differ, so a user value cut to 32 bits or with its halves swapped on
            // the way is noticed.
            EXPECT_EQ(user, 0x1122334455667788ull);
            calls.push_back({phase, done, total});
            // Returning 0 asks for a cancel and 1 goes on. Phase 0 is not reported in the recorded
            // sequences, so the default cancelAt matches none.
            return phase == cancelAt ? 0 : 1;
        };
    }
    // Gives the order of the phases without their repeats: calls in phases 1, 2, 3, 3, 3, 4 become
    // 1, 2, 3, 4. Phases 3 and 6 may be reported many times, depending on the size of the data.
    std::vector<int32_t> Phases() const {
        std::vector<int32_t> p;
        for (const auto& c : calls)
            if (p.empty() || p.back() != c.phase) p.push_back(c.phase);
        return p;
    }
};

struct SResult {
    bool ok = false;
    int32_t code = 0;
    std::string reply;
};

// The user value here has to match the one the recorder expects. Without a recorder of the
// caller's, a local one still checks it in each progress call.
SResult Send(ZTNetworkHTTPRequest& r, int32_t timeout = 10, SRecorder* recorder = nullptr) {
    SRecorder local;
    SRecorder& rec = recorder ? *recorder : local;
    auto stream = std::make_shared<ZTDataStream>();
    SResult out;
    out.ok = ZTNetworkHTTPRequest::Send(r, stream, timeout, out.code, 0x1122334455667788ull, rec.Function());
    // Copied whether or not the request succeeded, so that tests can check what a failed or
    // cancelled one left in the stream.
    out.reply.assign(reinterpret_cast<const char*>(stream->GetBytes()), size_t(stream->GetSize()));
    return out;
}

// Python's email parser reads a captured multipart body: one line per part, "name|filename|value".
std::vector<std::string> ParseMultipart(const std::string& contentType, const std::string& bodyPath) {
    // The body alone does not name its boundary, so the script puts the captured Content-Type in
    // front before parsing. Type and path arrive as the first two input lines. A text field has no
    // file name and prints None there.
    const std::string script = R"PY(
import sys, email, email.policy
ctype, path = sys.stdin.read().split("\n")[:2]
raw = b"Content-Type: " + ctype.encode() + b"\r\n\r\n" + open(path, "rb").read()
msg = email.message_from_bytes(raw, policy=email.policy.HTTP)
print("parts %d" % len(list(msg.iter_parts())))
for part in msg.iter_parts():
    print("%s|%s|%s" % (part.get_param("name", header="content-disposition"), part.get_filename(),
                        part.get_payload(decode=True).decode("utf-8")))
)PY";
    return testkit::RunPython(script, {contentType, bodyPath});
}

} // namespace

// ---- the multipart body, read without a network ----

TEST(MultipartBody, WithoutFieldsOrFilesIsTheClosingDelimiterAlone) {
    ZTNetworkHTTPRequest r(Z("https://127.0.0.1/"));
    r.SetMethod(ZTNetworkHTTPRequest::kPost);
    int64_t length = 0;
    ASSERT_TRUE(r.PrepareMultipartBody(length));
    // Eight characters more than the boundary: a line break and two dashes before it, two dashes
    // and a line break after it.
    const std::string expected = "\r\n--" + kBoundary + "--\r\n";
    EXPECT_EQ(length, int64_t(expected.size()));
    EXPECT_EQ(ReadWholeBody(r, 4096), expected);
}

// The announced length is worked out before any byte is read, so it has to agree with what the
// reader then yields, however the reading is cut.
TEST(MultipartBody, ChunksOfAnySizeGiveTheSameBytesAsTheAnnouncedLength) {
    WriteFile(TestFile("one.bin"), std::string(3000, 'x') + "end");
    WriteFile(TestFile("two.bin"), "");
    ZTNetworkHTTPRequest r(Z("https://127.0.0.1/"));
    r.SetMethod(ZTNetworkHTTPRequest::kPost);
    // Body text and file parts are given together, so the reader has to pass from text fields to
    // files within one body.
    r.SetBodyText(Z("a=1&b=2"));
    r.SetFileParts(List({"f1", "f2"}), {std::make_shared<ZTString>(WinPath(TestFile("one.bin"))),
                                        std::make_shared<ZTString>(WinPath(TestFile("two.bin")))});
    int64_t length = 0;
    ASSERT_TRUE(r.PrepareMultipartBody(length));
    const std::string whole = ReadWholeBody(r, 1 << 20);
    EXPECT_EQ(int64_t(whole.size()), length);
    // A capacity of 1 puts a chunk border between any two bytes; 3003 is exactly the size of the
    // first file, so a chunk can be filled by file data to the last byte.
    for (int64_t capacity : {1, 7, 64, 1023, 3003}) {
        // Preparing again sets the reader back to the start; without it the second reading would
        // go on from the end.
        ASSERT_TRUE(r.PrepareMultipartBody(length));
        EXPECT_EQ(ReadWholeBody(r, capacity), whole) << "capacity " << capacity;
    }
}

// The length goes out before the file's bytes, so a file changed in between must not alter the
// body's size. Bytes added later are left out; bytes that are missing have to make the read fail.
TEST(MultipartBody, AFileChangedAfterItWasMeasuredGivesItsAnnouncedLengthOrFails) {
    const std::string path = TestFile("changing.bin");
    ZTNetworkHTTPRequest r(Z("https://127.0.0.1/"));
    r.SetMethod(ZTNetworkHTTPRequest::kPost);
    r.SetFileParts(List({"f"}), {std::make_shared<ZTString>(WinPath(path))});
    int64_t length = 0;
    std::vector<char> buffer(1 << 16);
    // ReadWholeBody expects each read to succeed. Here a failed read is an outcome to look at, so
    // it is handed back through the flag.
    const auto readAll = [&](bool& failed) {
        std::string body;
        failed = false;
        for (int guard = 0; guard < 100; ++guard) {
            int64_t filled = 0;
            if (!r.ReadBodyChunk(buffer.data(), int64_t(buffer.size()), filled)) {
                failed = true;
                break;
            }
            if (filled == 0) break;
            body.append(buffer.data(), size_t(filled));
        }
        return body;
    };
    bool failed = false;
    WriteFile(path, std::string(1000, 'a'));
    ASSERT_TRUE(r.PrepareMultipartBody(length));
    WriteFile(path, std::string(1000, 'a') + std::string(500, 'b'));  // grown
    const std::string grown = readAll(failed);
    EXPECT_FALSE(failed);
    EXPECT_EQ(int64_t(grown.size()), length);
    // The file grows from 1000 bytes of a to those and 500 of b. Reading stops at the measured
    // 1000, so an a followed by a b would mean that new data got in.
    EXPECT_EQ(grown.find("ab"), std::string::npos);

    WriteFile(path, std::string(1000, 'a'));
    ASSERT_TRUE(r.PrepareMultipartBody(length));
    // 1000 bytes were counted and 400 are left: the reader runs 600 short and has to report a
    // failure instead of an early end.
    WriteFile(path, std::string(400, 'a'));  // shrunk
    readAll(failed);
    EXPECT_TRUE(failed) << "a body shorter than its announced length";

    WriteFile(path, std::string(1000, 'a'));
    ASSERT_TRUE(r.PrepareMultipartBody(length));
    std::remove(path.c_str());  // gone
    readAll(failed);
    EXPECT_TRUE(failed) << "a body without a part its length counts";
}

TEST(MultipartBody, PartNamesCannotBreakOutOfTheirQuotes) {
    WriteFile(TestFile("q.bin"), "data");
    ZTNetworkHTTPRequest r(Z("https://127.0.0.1/"));
    r.SetMethod(ZTNetworkHTTPRequest::kPost);
    // Unescaped, this name would close its quotes, end the header line and add a header of its
    // own.
    r.SetTextParts(List({"x\"\r\nInjected: 1"}), List({"v"}));
    ZTHTTPFilePartMap files{{Z("f\"ile\n"), WinPath(TestFile("q.bin"))}};
    r.SetFilePartMap(files);
    int64_t length = 0;
    ASSERT_TRUE(r.PrepareMultipartBody(length));
    const std::string body = ReadWholeBody(r, 4096);
    // The quote becomes %22, the carriage return %0D and the line feed %0A; the colon and the
    // space stay as they are. The file name sent is the last component of the path, not the path.
    EXPECT_NE(body.find("name=\"x%22%0D%0AInjected: 1\""), std::string::npos) << body;
    EXPECT_NE(body.find("name=\"f%22ile%0A\"; filename=\"q.bin\""), std::string::npos) << body;
    EXPECT_EQ(body.find("\r\nInjected"), std::string::npos);
}

TEST(MultipartBody, OnlyPostBuildsABody) {
    for (int32_t method : {ZTNetworkHTTPRequest::kGet, ZTNetworkHTTPRequest::kPut, ZTNetworkHTTPRequest::kDelete}) {
        ZTNetworkHTTPRequest r(Z("https://127.0.0.1/"));
        r.SetMethod(method);
        ZTData data;
        // Starts at a value no body can have. The return value is what counts here: it must be
        // false for these methods.
        int64_t length = -1;
        EXPECT_FALSE(r.BuildTextParts(data)) << method;
        EXPECT_FALSE(r.PrepareMultipartBody(length)) << method;
        // The closing boundary does not depend on the method; the two checks above do.
        EXPECT_TRUE(r.BuildClosingBoundary(data)) << method;
    }
}

TEST(MultipartBody, PrepareAddsTheMethodsHeadersFirst) {
    ZTNetworkHTTPRequest get(Z("https://127.0.0.1/"));
    // Prepare runs before AddHeader, which is why its own header comes first in the text. Headers
    // are joined by line breaks, with none after the last.
    get.Prepare();
    get.AddHeader(Z("A"), Z("1"));
    ZTString text;
    ASSERT_TRUE(get.BuildHeaderText(text));
    EXPECT_EQ(U(text), "Proxy-Connection: Keep-Alive\r\nA: 1");
    ZTNetworkHTTPRequest post(Z("https://127.0.0.1/"));
    post.SetMethod(ZTNetworkHTTPRequest::kPost);
    post.Prepare();
    // The string is used again for the second request, so it is emptied to hold that one's headers
    // alone.
    text.Clear();
    ASSERT_TRUE(post.BuildHeaderText(text));
    // A POST gets the content type in front of the header a GET has too, and it names the boundary
    // used in the body.
    EXPECT_EQ(U(text), "Content-Type: multipart/form-data; boundary=" + kBoundary + "\r\nProxy-Connection: Keep-Alive");
}

// ---- requests on the loopback server ----

using RequestOnLoopback = LoopbackTest;

TEST_F(RequestOnLoopback, CapturedMultipartBodiesParseIntoTheRightFieldsAndFiles) {
    server_->SetRoutes(R"({"/form": {"responses": [{"body": "ok"}]}})");
    WriteFile(TestFile("present.txt"), "file content");
    // The text is split at each ampersand and then at the first equals sign: "a=1&b&c=x=y" gives a
    // with 1 and c with x=y, while b has no equals sign and is dropped. The file that does not
    // exist is left out without failing the request.
    struct Case {
        const char* bodyText;
        bool withFiles;
        std::vector<std::string> parts;
    } cases[] = {
        {"a=1&b&c=x=y", false, {"parts 2", "a|None|1", "c|None|x=y"}},
        {"", false, {"parts 0"}},
        {"k=v", true, {"parts 2", "k|None|v", "present|present.txt|file content"}},
    };
    for (const auto& c : cases) {
        ZTNetworkHTTPRequest r(ZUrl("/form"));
        r.SetMethod(ZTNetworkHTTPRequest::kPost);
        r.Prepare();
        r.SetBodyText(Z(c.bodyText));
        if (c.withFiles)
            r.SetFilePartMap({{Z("missing"), WinPath(TestFile("absent.txt"))},
                              {Z("present"), WinPath(TestFile("present.txt"))}});
        const SResult result = Send(r);
        ASSERT_TRUE(result.ok) << result.code;
        const auto capture = server_->Captures().back();
        // The header must state what was really received; a wrong length would leave the server
        // waiting or cut the body.
        EXPECT_EQ(capture.Header("Content-Length"), std::to_string(capture.length));
        EXPECT_EQ(ParseMultipart(capture.Header("Content-Type"), capture.bodyPath), c.parts) << c.bodyText;
    }
    // The closing delimiter alone.
    EXPECT_EQ(server_->Captures()[1].Body(), "\r\n--" + kBoundary + "--\r\n");
}

TEST_F(RequestOnLoopback, AnInMemoryReplyOverItsLimitFailsAndKeepsNothing) {
    // The default for in-memory replies. It is tried at its exact value, which passes, and one
    // byte above, which fails.
    const int64_t listing = kListingReplyLimit;
    server_->SetRoutes("{\"/small\": {\"responses\": [{\"body_size\": 1024}]},"
                       " \"/picture\": {\"responses\": [{\"body_size\": 4096}]},"
                       " \"/streamed\": {\"responses\": [{\"body_size\": 4096, \"no_length\": true}]},"
                       " \"/listing\": {\"responses\": [{\"body_size\": " + std::to_string(listing) + "}]},"
                       " \"/huge\": {\"responses\": [{\"body_size\": " + std::to_string(listing + 1) + "}]}}");
    struct Case {
        const char* path;
        int64_t limit;  // 0: the default
        bool ok;
    };
    for (const Case& c : {Case{"/small", 1024, true}, Case{"/picture", 1024, false}, Case{"/streamed", 1024, false},
                          Case{"/listing", 0, true}, Case{"/huge", 0, false}}) {
        // The lowered limit is set only for the rows that name one, and it ends with the round, so
        // the last two rows run under the default.
        std::optional<ZTReplyLimitScope> scope;
        if (c.limit) scope.emplace(c.limit);
        ZTData reply;
        int32_t code = 0;
        const bool ok = SendHTTPRequest(ZUrl(c.path), ZTNetworkHTTPRequest::kGet, ZTString(), {}, nullptr, 30, reply, code);
        EXPECT_EQ(ok, c.ok) << c.path << " " << code;
        if (!c.ok) {
            // Even bytes taken in before the limit was noticed, as for the reply without a length,
            // must not be handed on.
            EXPECT_EQ(reply.GetSize(), 0) << c.path;
            EXPECT_EQ(code, kReplyTooLargeResult) << c.path << ": told as too large, by its length or its bytes";
        }
    }
}

TEST_F(RequestOnLoopback, GetSendsItsBodyTextAsDataWithoutContentTypeAndHeadersInOrder) {
    server_->SetRoutes(R"({"/get": {"responses": [{"body": "reply text"}]}})");
    SetUserAgent(Z("QvAgent/1.0"));
    ZTNetworkHTTPRequest r(ZUrl("/get"));
    r.Prepare();
    r.AddHeader(Z("User-Agent"), Z("QvAgent/1.0"));
    r.AddHeader(Z("X-First"), Z("1"));
    // An empty value is still a header: the server must see the name with nothing after it.
    r.AddHeader(Z("X-Second"), Z(""));
    r.SetBodyText(Z("ui_locales=ja"));
    SRecorder rec;
    const SResult result = Send(r, 10, &rec);
    // Cleared before the first ASSERT, which would leave the test at once and let the agent text
    // pass on to later tests.
    ClearUserAgent();
    ASSERT_TRUE(result.ok) << result.code;
    EXPECT_EQ(result.code, 200);
    EXPECT_EQ(result.reply, "reply text");
    const auto c = server_->Captures().at(0);
    EXPECT_EQ(c.method, "GET");
    // For a GET the body text goes out as it is, without any multipart framing, and so without a
    // content type.
    EXPECT_EQ(c.Body(), "ui_locales=ja");
    EXPECT_FALSE(c.HasHeader("Content-Type"));
    EXPECT_FALSE(c.HasHeader("Expect"));
    // The transport may add headers of its own, so only the four set here are compared, with their
    // order.
    std::vector<std::string> ours;
    for (const auto& [k, v] : c.headers)
        if (k == "Proxy-Connection" || k == "User-Agent" || k == "X-First" || k == "X-Second") ours.push_back(k + "=" + v);
    EXPECT_EQ(ours, (std::vector<std::string>{"Proxy-Connection=Keep-Alive", "User-Agent=QvAgent/1.0", "X-First=1", "X-Second="}));
    // Phase 3 is missing because it reports the slices of a POST body; the POST test below has it.
    EXPECT_EQ(rec.Phases(), (std::vector<int32_t>{1, 2, 4, 5, 6, 7, 8}));
    EXPECT_EQ(rec.calls[4].total, 10);  // phase 5 with the Content-Length
}

TEST_F(RequestOnLoopback, PostReportsEverySliceAndTheBodyLength) {
    server_->SetRoutes(R"({"/up": {"responses": [{"echo_sha256": true}]}})");
    WriteFile(TestFile("f.bin"), std::string(5000, 'z'));
    ZTNetworkHTTPRequest r(ZUrl("/up"));
    r.SetMethod(ZTNetworkHTTPRequest::kPost);
    r.Prepare();
    r.SetFilePartMap({{Z("f"), WinPath(TestFile("f.bin"))}});
    SRecorder rec;
    const SResult result = Send(r, 10, &rec);
    ASSERT_TRUE(result.ok) << result.code;
    EXPECT_EQ(rec.Phases(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    // The second call is phase 2, which tells the length of the whole body, framing included. It
    // is more than the file's 5000 bytes.
    const int64_t length = rec.calls[1].total;
    EXPECT_EQ(server_->Captures().at(0).length, length);
    int64_t last = 0;
    for (const auto& c : rec.calls) {
        if (c.phase != 3) continue;
        // No report may cover more than 1024 bytes, so 5000 bytes of file need at least five. The
        // last one has to end at the announced length.
        EXPECT_LE(c.done - last, 1024);
        EXPECT_EQ(c.total, length);
        last = c.done;
    }
    EXPECT_EQ(last, length);
}

TEST_F(RequestOnLoopback, AFileThatShrinksWhileItIsSentFailsTheRequest) {
    server_->SetRoutes(R"({"/up": {"responses": [{"echo_sha256": true}, {"echo_sha256": true}]}})");
    const std::string path = TestFile("shrinks.bin");
    // The file holds 5000 bytes when it is measured. With 2000 left the request has to fail; with
    // 9000 it has to go through and send only what was announced.
    for (const size_t after : {size_t(2000), size_t(9000)}) {
        SCOPED_TRACE(after);
        WriteFile(path, std::string(5000, 'z'));
        ZTNetworkHTTPRequest r(ZUrl("/up"));
        r.SetMethod(ZTNetworkHTTPRequest::kPost);
        r.Prepare();
        r.SetFilePartMap({{Z("f"), WinPath(path)}});
        int64_t announced = 0;
        // Measured when the body is prepared; changed before its first byte goes out.
        ZTHTTPProgressFunction change = [&](int32_t phase, int64_t, int64_t total, uint64_t) -> int32_t {
            // Phase 2 comes once the length is known and before the body leaves, so the file
            // changes between being measured and being read.
            if (phase == 2) {
                announced = total;
                WriteFile(path, std::string(after, 'z'));
            }
            return 1;
        };
        auto stream = std::make_shared<ZTDataStream>();
        int32_t code = 0;
        const bool ok = ZTNetworkHTTPRequest::Send(r, stream, 10, code, 0, change);
        if (after < 5000) {
            EXPECT_FALSE(ok);
            // The length was already announced, so the body cannot simply end early; the missing
            // bytes are reported as a read fault.
            EXPECT_EQ(code, ERROR_READ_FAULT);
        } else {
            ASSERT_TRUE(ok) << code;
            ASSERT_FALSE(server_->Captures().empty());
            EXPECT_EQ(server_->Captures().back().length, announced);
        }
    }
}

TEST_F(RequestOnLoopback, AURLHoldingANulIsRefused) {
    server_->SetRoutes(R"({"/h": {"responses": [{}]}})");
    ZTString url = ZUrl("/h");
    // The count of 11 covers the null and the ten characters after it; read as a terminated string
    // the addition would be empty. A reader that stops at the null would ask for /h, while the
    // string holds more.
    url.Append(ZTString(u"\0.elsewhere", 11));
    ZTNetworkHTTPRequest r(url);
    const SResult result = Send(r);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.code, ERROR_INTERNET_INVALID_URL);
    EXPECT_TRUE(server_->Captures().empty());
}

TEST_F(RequestOnLoopback, StatusesOtherThan200FailUnlessAcceptedForAPostOnThisThread) {
    server_->SetRoutes(R"({"/e": {"responses": [{"status": 500, "body": "error reply"}]}})");
    {
        ZTNetworkHTTPRequest r(ZUrl("/e"));
        r.Prepare();
        const SResult result = Send(r);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.code, 500);
        // The server did send "error reply", but a reply with a refused status is not handed on.
        EXPECT_EQ(result.reply, "");
    }
    // The list belongs to this thread, so the accepted status must show only in the POST further
    // down, not in the other thread's.
    AddAcceptedErrorStatus(500);
    // Another thread's list is its own: its POST still fails.
    SResult other;
    std::thread([&] {
        ZTNetworkHTTPRequest r(ZUrl("/e"));
        r.SetMethod(ZTNetworkHTTPRequest::kPost);
        r.Prepare();
        other = Send(r);
    }).join();
    EXPECT_FALSE(other.ok);
    EXPECT_EQ(other.code, 500);
    ZTNetworkHTTPRequest post(ZUrl("/e"));
    post.SetMethod(ZTNetworkHTTPRequest::kPost);
    post.Prepare();
    const SResult accepted = Send(post);
    EXPECT_TRUE(accepted.ok);
    // An accepted status counts as success but is not turned into 200: callers still see the 500
    // along with the reply's text.
    EXPECT_EQ(accepted.code, 500);
    EXPECT_EQ(accepted.reply, "error reply");
    // A GET takes no accepted status.
    ZTNetworkHTTPRequest get(ZUrl("/e"));
    get.Prepare();
    EXPECT_FALSE(Send(get).ok);
}

// A connection is never shared between threads that run at once: each keeps its own between its
// requests, and another thread opens its own.
TEST_F(RequestOnLoopback, EachThreadKeepsItsOwnConnection) {
    server_->SetRoutes(R"({"/c": {"responses": [{"body": "ok"}]}})");
    for (const char* listener : {LoopbackServer::kHttp, LoopbackServer::kHttps}) {
        // Captures go on counting over both listeners, so each round looks only at the three
        // requests after this point.
        const size_t first = server_->Captures().size();
        auto get = [&] {
            ZTNetworkHTTPRequest r(ZUrl("/c", listener));
            r.Prepare();
            return Send(r).ok;
        };
        // The other thread's request comes while the first thread's connection lies idle between two.
        bool ok[3] = {};
        // The two signals force the order: thread one asks, this thread asks, thread one asks
        // again. Without them the requests could overlap, or the second could come before there is
        // an idle connection to take.
        std::promise<void> firstDone, otherDone;
        std::future<void> firstDoneSeen = firstDone.get_future(), otherDoneSeen = otherDone.get_future();
        std::thread one([&] {
            ok[0] = get();
            firstDone.set_value();
            // The wait has an end, so a lost signal shows as a failed check and not as a hanging
            // test.
            if (otherDoneSeen.wait_for(std::chrono::seconds(60)) == std::future_status::ready) ok[2] = get();
        });
        const bool firstSeen = firstDoneSeen.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        if (firstSeen) ok[1] = get();
        // Signalled even when the first request was not seen to end, or the other thread would
        // wait its full minute before it could be joined.
        otherDone.set_value();
        // Joined before the first ASSERT: leaving the test with a thread that can still be joined
        // would end the whole program.
        one.join();
        ASSERT_TRUE(firstSeen) << listener << ": the first thread's request never ended";
        ASSERT_TRUE(ok[0] && ok[1] && ok[2]) << listener;
        const auto captures = server_->Captures();
        ASSERT_EQ(captures.size(), first + 3) << listener;
        // The client's port tells connections apart: equal ports in the first and third request
        // mean that the connection was kept, and a different one in the second that it was not
        // shared.
        const int a = captures[first].peerPort, b = captures[first + 1].peerPort, c = captures[first + 2].peerPort;
        EXPECT_NE(a, 0) << listener;
        EXPECT_NE(b, a) << listener << ": the second thread took the first thread's connection";
        EXPECT_EQ(c, a) << listener << ": the first thread did not keep its connection";
    }
}

TEST_F(RequestOnLoopback, AReplyWithoutContentLengthIsReadToItsEnd) {
    server_->SetRoutes(R"({"/n": {"responses": [{"body_size": 70000, "no_length": true}]}})");
    ZTNetworkHTTPRequest r(ZUrl("/n"));
    r.Prepare();
    SRecorder rec;
    const SResult result = Send(r, 10, &rec);
    ASSERT_TRUE(result.ok) << result.code;
    ASSERT_EQ(result.reply.size(), 70000u);
    // The pattern repeats every 251 bytes, which does not divide the usual chunk sizes. A lost
    // chunk of 1024 bytes would shift it by 20 and fail at the first byte after the gap.
    for (size_t i = 0; i < result.reply.size(); ++i) ASSERT_EQ(uint8_t(result.reply[i]), i % 251) << i;
    for (const auto& c : rec.calls) {
        if (c.phase == 5 || c.phase == 6) {
            // Without a Content-Length the total is unknown and reported as 0, so a progress
            // display must not divide by it.
            EXPECT_EQ(c.total, 0);
        }
        if (c.phase == 6) {
            EXPECT_LE(c.done, 70000);
        }
    }
    EXPECT_EQ(rec.calls.back().phase, 8);
}

TEST_F(RequestOnLoopback, ACancelEndsWith12017) {
    server_->SetRoutes(R"({"/c": {"responses": [{"body_size": 100000}]}})");
    // The phases after the request has gone out. A cancel in any of them has to end with the same
    // code, even in phase 7, when the data has been read.
    for (int32_t phase : {5, 6, 7}) {
        ZTNetworkHTTPRequest r(ZUrl("/c"));
        r.Prepare();
        SRecorder rec;
        rec.cancelAt = phase;
        const SResult result = Send(r, 10, &rec);
        EXPECT_FALSE(result.ok) << phase;
        EXPECT_EQ(result.code, ERROR_INTERNET_OPERATION_CANCELLED) << phase;
        if (phase == 6) {
            // A cancel amid the reading may leave part of the reply in the stream, but not all of
            // it; callers must go by the result, not by the stream.
            EXPECT_LT(result.reply.size(), 100000u);
        }
    }
    ZTNetworkHTTPRequest post(ZUrl("/c"));
    post.SetMethod(ZTNetworkHTTPRequest::kPost);
    post.Prepare();
    post.SetBodyText(Z("a=1"));
    // The phases around sending the body. They need a POST with some text, since a GET does not
    // report phase 3.
    for (int32_t phase : {2, 3, 4}) {
        ZTNetworkHTTPRequest r(ZUrl("/c"));
        r.SetMethod(ZTNetworkHTTPRequest::kPost);
        r.Prepare();
        r.SetBodyText(Z("a=1"));
        SRecorder rec;
        rec.cancelAt = phase;
        const SResult result = Send(r, 10, &rec);
        EXPECT_FALSE(result.ok) << phase;
        EXPECT_EQ(result.code, ERROR_INTERNET_OPERATION_CANCELLED) << phase;
    }
}

TEST_F(RequestOnLoopback, HeadersWithLineBreaksAreRefusedBeforeAnythingIsSent) {
    server_->SetRoutes(R"({"/h": {"responses": [{}]}})");
    // A pair of line breaks, a lone line feed and a lone carriage return: each has to be refused
    // by itself, as some receivers take either one for the end of a header.
    for (const char* value : {"a\r\nInjected: 1", "a\nb", "a\rb"}) {
        ZTNetworkHTTPRequest r(ZUrl("/h"));
        r.Prepare();
        r.AddHeader(Z("X-Value"), Z(value));
        const SResult result = Send(r);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.code, ERROR_INVALID_PARAMETER);
    }
    ZTNetworkHTTPRequest nul(ZUrl("/h"));
    // The length of 3 is given so that the null and the b after it belong to the value.
    nul.AddHeader(Z("X-Value"), ZTString(u"a\0b", 3));
    EXPECT_EQ(Send(nul).code, ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(server_->Captures().empty());
}

// A time-out of 0 or below is the transport's default, never no limit: a server that does not answer
// ends the call. Seconds run as 10 ms here, so the default is 600 ms against an answer after 3 s.
TEST_F(RequestOnLoopback, ATimeoutOfZeroOrBelowIsTheDefaultLimit) {
    server_->SetRoutes(R"({"/late": {"responses": [{"delay_ms": 3000, "body": "late"}]}})");
    // The call counts in seconds; each lasts 10 ms from here on, so the two time-outs take little
    // over a second together.
    SetHTTPTimeoutScaleForTests(10);
    for (int32_t timeout : {0, -1}) {
        ZTNetworkHTTPRequest r(ZUrl("/late"));
        r.Prepare();
        const SResult result = Send(r, timeout);
        EXPECT_FALSE(result.ok) << timeout;
        EXPECT_EQ(result.code, ERROR_INTERNET_TIMEOUT) << timeout;
    }
    // Back to real seconds. The scale is a setting of the process and would shorten the time-outs
    // of the tests that follow.
    SetHTTPTimeoutScaleForTests(1000);
}

TEST_F(RequestOnLoopback, RedirectsAreFollowedButNeverFromHttpsToHttp) {
    // The targets differ only in the scheme: /from leads to /to on the same https listener, /down
    // to the same path over plain http.
    server_->SetRoutes("{\"/from\": {\"responses\": [{\"redirect\": \"/to\"}]}, \"/to\": {\"responses\": [{\"body\": \"arrived\"}]},"
                       " \"/down\": {\"responses\": [{\"redirect\": \"" + Url("/to", LoopbackServer::kHttp) + "\"}]}}");
    ZTNetworkHTTPRequest r(ZUrl("/from"));
    r.Prepare();
    const SResult followed = Send(r);
    EXPECT_TRUE(followed.ok) << followed.code;
    EXPECT_EQ(followed.reply, "arrived");

    ZTNetworkHTTPRequest down(ZUrl("/down"));
    down.Prepare();
    down.AddHeader(Z(kAuthTokenHeaderName), Z("secret-token"));
    const SResult refused = Send(down);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.code, ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR);
    // The refusal has to come before the redirect is followed; no request, with or without the
    // token, may reach the http listener.
    for (const auto& c : server_->Captures()) EXPECT_EQ(c.listener, "https") << c.path;
}

// Whoever adds the token header, it never goes to a plain http address; the "none" placeholder may.
TEST_F(RequestOnLoopback, ATokenHeaderIsNeverSentToAPlainHttpAddress) {
    server_->SetRoutes(R"({"/plain": {"responses": [{"body": "ok"}]}})");
    const std::string plain = Url("/plain", LoopbackServer::kHttp);
    ZTNetworkHTTPRequest r{ZTString(plain.c_str())};
    r.Prepare();
    r.AddHeader(Z(kAuthTokenHeaderName), Z("secret-token"));
    const SResult refused = Send(r);
    EXPECT_FALSE(refused.ok);
    // A failing result is not enough: a request sent first and reported as failed later would
    // already have given the token away.
    EXPECT_TRUE(server_->Captures().empty()) << "the token reached a plain http address";
    ZTNetworkHTTPRequest none{ZTString(plain.c_str())};
    none.Prepare();
    none.AddHeader(Z(kAuthTokenHeaderName), Z("none"));
    EXPECT_TRUE(Send(none).ok);
}

TEST_F(RequestOnLoopback, TheTokenHeaderIsDroppedWhenARedirectLeadsToAnotherHost) {
    // Another name for the same server, so the target does answer. What counts as another host is
    // the name in the address, not the machine behind it.
    const std::string elsewhere = server_->Url(LoopbackServer::kHttps, "/to", "localhost");
    server_->SetRoutes("{\"/same\": {\"responses\": [{\"redirect\": \"/to\"}]}, \"/to\": {\"responses\": [{}]},"
                       " \"/away\": {\"responses\": [{\"redirect\": \"" + elsewhere + "\", \"status\": 307}]}}");
    for (const char* path : {"/same", "/away"}) {
        ZTNetworkHTTPRequest r(ZUrl(path));
        r.Prepare();
        r.AddHeader(Z(kAuthTokenHeaderName), Z("secret-token"));
        r.AddHeader(Z("X-ZEL-LANG"), Z("ja"));
        EXPECT_TRUE(Send(r).ok) << path;
    }
    const auto captures = server_->Captures();
    // Two requests for each path, the first address and its target: /same is 0 and 1, /away is 2
    // and 3. The lines below index by this order, so the count has to hold first.
    ASSERT_EQ(captures.size(), 4u);
    EXPECT_EQ(captures[1].Header(kAuthTokenHeaderName), "secret-token");  // same host
    EXPECT_EQ(captures[3].Header("Host"), "localhost:" + std::to_string(server_->Port(LoopbackServer::kHttps)));
    EXPECT_FALSE(captures[3].HasHeader(kAuthTokenHeaderName));
    // Only the token stays behind; the other headers go along to the new host.
    EXPECT_EQ(captures[3].Header("X-ZEL-LANG"), "ja");
}

TEST_F(RequestOnLoopback, ASecretBodyIsNeverResentToAnotherHost) {
    const std::string elsewhere = server_->Url(LoopbackServer::kHttps, "/to", "localhost");
    server_->SetRoutes("{\"/to\": {\"responses\": [{}]},"
                       " \"/same\": {\"responses\": [{\"redirect\": \"/to\", \"status\": 307}]},"
                       " \"/keep\": {\"responses\": [{\"redirect\": \"" + elsewhere + "\", \"status\": 308}]},"
                       " \"/away\": {\"responses\": [{\"redirect\": \"" + elsewhere + "\", \"status\": 307}]},"
                       " \"/other\": {\"responses\": [{\"redirect\": \"" + elsewhere + "\", \"status\": 303}]}}");
    // Each row tells whether the body is marked secret, whether the request succeeds, and by which
    // method the target was reached.
    const struct {
        const char* path;
        bool secret;
        bool ok;
        const char* arrivedAs;  // the method the redirect target saw; empty when it saw nothing
    } cases[] = {
        {"/same", true, true, "POST"},   // the same host may have it again
        {"/away", true, false, ""},      // 307 to another host would resend the password
        {"/keep", true, false, ""},      // so would 308
        {"/other", true, false, ""},     // 303 would turn the POST into a GET that does none of it
        {"/away", false, true, "POST"},  // a body without a secret follows as before
    };
    for (const auto& c : cases) {
        // Captures of earlier rows stay in the list, so the search for /to starts behind them;
        // otherwise the first row's arrival would be found again in the refused ones.
        const size_t before = server_->Captures().size();
        ZTNetworkHTTPRequest r(ZUrl(c.path));
        r.SetMethod(ZTNetworkHTTPRequest::kPost);
        r.Prepare();
        r.SetBodyText(Z("quil_login_password=pw"));
        // The caller marks the body; its text is not searched. Both /away rows send the same text,
        // and only the marked one is refused.
        r.SetBodyCarriesSecret(c.secret);
        const SResult result = Send(r);
        EXPECT_EQ(result.ok, c.ok) << c.path << " " << c.secret;
        if (!c.ok) {
            EXPECT_EQ(result.code, ERROR_HTTP_REDIRECT_FAILED) << c.path;
        }
        // Stays empty unless /to was reached, which is how the refused rows prove that nothing
        // arrived.
        std::string arrived;
        const auto captures = server_->Captures();
        for (size_t i = before; i < captures.size(); ++i)
            if (captures[i].path == "/to") arrived = captures[i].method;
        EXPECT_EQ(arrived, c.arrivedAs) << c.path << " " << c.secret;
    }
}

// A thread's requests share one kept handle; a request sent from inside another's progress report must not
// take it from under the running one.
TEST_F(RequestOnLoopback, ARequestSentFromAProgressReportRunsBesideTheOuterOne) {
    server_->SetRoutes(R"({"/outer": {"responses": [{"body": "outer"}]}, "/inner": {"responses": [{"body": "inner"}]}})");
    SResult inner;
    // Phase 5 may be reported more than once; the flag keeps it to one inner request, and it also
    // tells that the inner one was sent at all.
    bool nested = false;
    ZTNetworkHTTPRequest outer(ZUrl("/outer"));
    outer.Prepare();
    auto stream = std::make_shared<ZTDataStream>();
    int32_t code = 0;
    const bool ok = ZTNetworkHTTPRequest::Send(outer, stream, 10, code, 0, [&](int32_t phase, int64_t, int64_t, uint64_t) {
        if (phase == 5 && !nested) {
            nested = true;
            ZTNetworkHTTPRequest r(ZUrl("/inner"));
            r.Prepare();
            inner = Send(r);
        }
        return int32_t(1);
    });
    EXPECT_TRUE(ok) << code;
    // The outer reply must be whole and must hold nothing of the inner one, though the inner
    // request ran between its start and its end.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream->GetBytes()), size_t(stream->GetSize())), "outer");
    ASSERT_TRUE(nested);
    EXPECT_TRUE(inner.ok) << inner.code;
    EXPECT_EQ(inner.reply, "inner");
    // And the kept handle still serves the next request.
    ZTNetworkHTTPRequest again(ZUrl("/inner"));
    again.Prepare();
    EXPECT_EQ(Send(again).reply, "inner");
}

TEST_F(RequestOnLoopback, EachBadCertificateIsRefusedWithItsCode) {
    server_->SetRoutes(R"({"/": {"responses": [{}]}})");
    // Each listener shows a certificate with one defect, and each defect has its own code: out of
    // date, made out to another host, or from an unknown issuer.
    const struct {
        const char* listener;
        int32_t code;
    } cases[] = {{LoopbackServer::kExpired, ERROR_INTERNET_SEC_CERT_DATE_INVALID},
                 {LoopbackServer::kOtherHost, ERROR_INTERNET_SEC_CERT_CN_INVALID},
                 {LoopbackServer::kUnknownCA, ERROR_INTERNET_INVALID_CA}};
    for (const auto& c : cases) {
        // Both methods are tried because some transport codes are changed for a POST, as the
        // time-out is in the next test; the certificate codes must not be.
        for (int32_t method : {ZTNetworkHTTPRequest::kGet, ZTNetworkHTTPRequest::kPost}) {
            ZTNetworkHTTPRequest r(ZUrl("/", c.listener));
            r.SetMethod(method);
            r.Prepare();
            const SResult result = Send(r);
            EXPECT_FALSE(result.ok) << c.listener;
            EXPECT_EQ(result.code, c.code) << c.listener << " method " << method;
        }
    }
    // Without the setting the test CA is unknown too.
    unsetenv("QUILVANE_CA_FILE");
    ZTNetworkHTTPRequest r(ZUrl("/"));
    EXPECT_EQ(Send(r).code, ERROR_INTERNET_INVALID_CA);
    // The check fails while the connection is being set up, so not even a request line may have
    // reached the server.
    EXPECT_TRUE(server_->Captures().empty());
}

TEST_F(RequestOnLoopback, TransportFailuresMapToTheCodesCallersTest) {
    server_->SetRoutes(R"({"/drop": {"responses": [{"drop": true}]}, "/slow": {"responses": [{"delay_ms": 4000}]}})");
    struct Case {
        std::string url;
        int32_t method;
        int32_t timeout;
        int32_t code;
    };
    // The same failure can give a POST another code: a time-out is 1000 and an unknown host name
    // 1001, where a GET keeps the transport's own codes. A dropped connection is the same for
    // both. The slow answer takes 4 s against a time-out of 1 s.
    const Case cases[] = {
        {Url("/drop"), ZTNetworkHTTPRequest::kGet, 10, ERROR_INTERNET_INCORRECT_HANDLE_STATE},
        {Url("/drop"), ZTNetworkHTTPRequest::kPost, 10, ERROR_INTERNET_INCORRECT_HANDLE_STATE},
        {Url("/slow"), ZTNetworkHTTPRequest::kGet, 1, ERROR_INTERNET_TIMEOUT},
        {Url("/slow"), ZTNetworkHTTPRequest::kPost, 1, 1000},
        {"http://nonexistent.invalid/", ZTNetworkHTTPRequest::kGet, 10, ERROR_INTERNET_NAME_NOT_RESOLVED},
        {"http://nonexistent.invalid/", ZTNetworkHTTPRequest::kPost, 10, 1001},
        {"ftp://127.0.0.1/", ZTNetworkHTTPRequest::kGet, 10, ERROR_INTERNET_UNRECOGNIZED_SCHEME},
        {"not a url", ZTNetworkHTTPRequest::kGet, 10, ERROR_INTERNET_INVALID_URL},
    };
    for (const auto& c : cases) {
        ZTNetworkHTTPRequest r(Z(c.url));
        r.SetMethod(c.method);
        r.Prepare();
        const SResult result = Send(r, c.timeout);
        EXPECT_FALSE(result.ok) << c.url;
        EXPECT_EQ(result.code, c.code) << c.url << " method " << c.method;
    }
}

TEST_F(RequestOnLoopback, ARefusedConnectionIs12029) {
    // The port of a listener that is gone.
    const int port = server_->Port(LoopbackServer::kHttp);
    // Taking the server down frees its port, so nothing listens there and the connection is
    // refused at once. The port has to be read before this.
    server_.reset();
    ZTNetworkHTTPRequest r(Z("http://127.0.0.1:" + std::to_string(port) + "/"));
    const SResult result = Send(r);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.code, ERROR_INTERNET_CANNOT_CONNECT);
    // The fixture keeps its server in this pointer, so a new one takes the place of the one
    // removed and it is not left null.
    server_ = std::make_unique<LoopbackServer>();
}

// Outside text that holds the boundary would end its part and add parts of its own: the request fails
// before anything is sent for a text field, and before the file's bytes leave for a file part, wherever
// its boundary lies across the chunks. A value holding all but the boundary's last unit is sent as it is.
TEST_F(RequestOnLoopback, AFormValueOrFileHoldingTheBoundaryIsRefused) {
    server_->SetRoutes(R"({"/form": {"responses": [{"body": "ok"}]}, "/near": {"responses": [{"body": "ok"}]}})");
    // A full delimiter with a header of its own: let through, it would end the field or file and
    // add a part named content_type.
    const std::string line = "\r\n--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"content_type\"\r\n\r\nx";
    // A row uses the body text, a text part or a file; the others are left empty or at -1 so that
    // each way in is tested alone.
    struct SCase {
        const char* name;
        std::string bodyText, textValue;
        int64_t fileAt; // where the file holds the line, -1 for no file
    } cases[] = {
        {"body text", "name=a" + line + "&key=k", "", -1},
        {"text part", "", "a" + line, -1},
        {"bare boundary in a text part", "", kBoundary, -1},
        {"file start", "", "", 0},
        {"file across chunks", "", "", ZTNetworkHTTPRequest::kChunkSize - 20},
        {"file end", "", "", 2 * int64_t(ZTNetworkHTTPRequest::kChunkSize) - 80},
    };
    // First: an aborted upload's capture comes late and hides those after it.
    ZTNetworkHTTPRequest near(ZUrl("/near"));
    near.SetMethod(ZTNetworkHTTPRequest::kPost);
    near.Prepare();
    // One unit short of the boundary. A check that looked only for the dashes or for a part of the
    // boundary would refuse this harmless value.
    const std::string almost = "--" + kBoundary.substr(0, kBoundary.size() - 1);
    near.SetTextParts(List({"a", "b"}), List({almost.c_str(), "2"}));
    ASSERT_TRUE(Send(near).ok);
    testkit::LoopbackServer::Capture capture;
    // Looked up by path, not by position, and the parser then has to find exactly two parts: the
    // near match must not have split the first.
    for (const auto& c : server_->Captures())
        if (c.path == "/near") capture = c;
    EXPECT_EQ(ParseMultipart(capture.Header("Content-Type"), capture.bodyPath),
              (std::vector<std::string>{"parts 2", "a|None|" + almost, "b|None|2"}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = server_->Captures().size();
        ZTNetworkHTTPRequest r(ZUrl("/form"));
        r.SetMethod(ZTNetworkHTTPRequest::kPost);
        r.Prepare();
        if (!c.bodyText.empty()) r.SetBodyText(Z(c.bodyText.c_str()));
        if (!c.textValue.empty()) r.SetTextParts(List({"name"}), List({c.textValue.c_str()}));
        if (c.fileAt >= 0) {
            // Two chunks of filler with the line written over them. It starts at the first byte,
            // 20 bytes before the first chunk ends so that it lies across the border, or 80 bytes
            // before the end of the filler.
            std::string bytes(2 * size_t(ZTNetworkHTTPRequest::kChunkSize), 'a');
            bytes.replace(size_t(c.fileAt), line.size(), line);
            WriteFile(TestFile("held.bin"), bytes);
            r.SetFilePartMap({{Z("file"), WinPath(TestFile("held.bin"))}});
        }
        const SResult result = Send(r);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.code, ERROR_INVALID_PARAMETER);
        // Only text fields are checked before sending. A file is searched as it is read, when the
        // request may already be under way, so its rows do not count captures.
        if (c.fileAt < 0) {
            EXPECT_EQ(server_->Captures().size(), before) << "a refused body was sent";
        }
    }
}
