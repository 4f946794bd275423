// The real page engine behind the bridge, in a window on a private X server: a local page drawn at the
// board's place, a click on it reaching the hub as a page call, page calls read as the protocol reads
// them, and page function arguments and results passed through unchanged.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hub/browser/RDDetailPageCommands.h"
#include "hub/browser/RDPageBridge.h"
#include "hub/browser/RDPageCommandParameters.h"
#include "hub/tests/HubWebViewTestKit.h"
#include "hub/tests/WebEngineTestKit.h"
#include "testkit/ScriptedModal.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;
using namespace Zantor::Rhodane;

namespace enginetest {

namespace {

std::string Joined(const std::vector<std::string>& list) {
    std::string out;
    for (size_t i = 0; i < list.size(); ++i) out += (i ? "|" : "") + (list[i] == kPageCommandNameKey ? std::string("K") : list[i]);
    return out;
}

constexpr const char* kBlockPage = R"(<!DOCTYPE html><html><head><meta charset="utf-8">
<style>html,body{margin:0;background:#fff}#block{position:absolute;left:40px;top:30px;width:120px;height:80px;background:#d02010}
#button{position:absolute;left:200px;top:150px;width:100px;height:60px;background:#1030c0}</style></head>
<body><div id="block"></div><div id="button" onclick="location.href='callzel://clicked/at/'+event.clientX"></div></body></html>)";

// A real path as a file address writes it: bytes other than letters, digits, "/", "-", "_", "." and "~"
// percent-encoded (the engine tests' data root holds a space, "#", "%" and Japanese letters).
std::string Escaped(const std::string& path) {
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += char(c);
        } else {
            char b[4];
            std::snprintf(b, sizeof b, "%%%02X", c);
            out += b;
        }
    }
    return out;
}

} // namespace

class EngineBoards : public EngineTest {};

TEST_F(EngineBoards, ALocalPageIsDrawnAtTheBoardsPlaceAndAClickOnItReachesTheHub) {
    WritePage("block.html", kBlockPage);
    ASSERT_TRUE(Open(PageUrl("block.html")));
    EXPECT_EQ(loaded_.back(), PageUrl("block.html")) << "the hub's own form of the address comes back";
    HWND board = browser_->GetBoardWindow();
    const uint32_t red = 0xD02010, blue = 0x1030C0;
    w32c::testsurface::Capture shot;
    ASSERT_TRUE(WaitUntil([&] {
        shot = w32c::testsurface::CaptureClient(board);
        return shot.width >= 300 && (shot.At(100, 70) & 0xFFFFFF) == red && (shot.At(250, 180) & 0xFFFFFF) == blue;
    })) << "the page never showed in the board";
    EXPECT_EQ(shot.At(10, 10) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(shot.At(41, 31) & 0xFFFFFF, red);
    EXPECT_EQ(shot.At(38, 31) & 0xFFFFFF, 0xFFFFFFu);

    // The same pixels on the X server, in the window that shows the board's top-level window.
    w32c::testsurface::SyncDisplay();
    const unsigned long x = w32c::testsurface::DisplayWindowOf(window_->GetPlatformWindow()->handle);
    ASSERT_NE(x, 0ul);
    Display* display = XOpenDisplay(server_->Name().c_str());
    ASSERT_NE(display, nullptr);
    // The X window shows the whole top-level window.
    POINT origin{0, 0};
    ClientToScreen(board, &origin);
    RECT outer{};
    GetWindowRect(GetAncestor(board, GA_ROOT), &outer);
    origin.x -= outer.left;
    origin.y -= outer.top;
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(WaitUntil([&] {
        w32c::testsurface::SyncDisplay();
        pixels = xvfb::Screenshot(display, x, 400, 300);
        return pixels.size() == 400u * 300u && pixels[size_t(origin.y + 70) * 400 + size_t(origin.x + 100)] == red;
    })) << "the X server never showed the page";
    XCloseDisplay(display);

    // A click on the page's button, injected at the platform layer.
    POINT at{250, 180};
    ClientToScreen(board, &at);
    w32c::testinput::Click(at.x, at.y);
    ASSERT_TRUE(WaitUntil([&] { return !calls_.empty(); })) << "the click never reached the hub";
    EXPECT_EQ(Joined(calls_[0]), "K|clicked|at|250");
}

constexpr const char* kScriptPage = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><script>
var urls = ['callzel://openUrl/url/a%20b/view/browser', 'callzel://refresh', 'callzel://cmd/a/1/',
  'callzel://set/v/' + encodeURIComponent('\u65e5\u672c\u8a9e \u30c6\u30ad\u30b9\u30c8'),
  'callzel://put/k/' + encodeURIComponent('a/b?c#d&e=f') + '/k2/', 'callzel://cmd//x//', 'callzel://'];
function go(i) { location.href = urls[Number(i)]; return 'going'; }
function first(a) { return a; }
function json() { return JSON.stringify(Array.prototype.slice.call(arguments)); }
function count() { return arguments.length; }
function list() { return ['a', 'b"c', 'd,e', 2, true, null]; }
function half() { return 1.5; }
function yes() { return true; }
function nothing() {}
function lone() { return 'a\uD800b'; }
function loneItems() { return ['\uDC00', 'x\uD83D']; }
async function later(a) { await new Promise(function (r) { setTimeout(r, 5); }); return 'late ' + a; }
</script></head><body></body></html>)";

// What the page's user activation says inside a function the hub calls, and in the page's own click.
constexpr const char* kActivationPage = R"page(<!DOCTYPE html><html><head><meta charset="utf-8">
<style>html,body{margin:0}#button{position:absolute;left:40px;top:30px;width:120px;height:80px;background:#d02010}</style>
<script>
var clicks = [];
function state() { return navigator.userActivation.isActive + ' ' + navigator.userActivation.hasBeenActive; }
function clicked() { return clicks.join(' '); }
</script></head><body><div id="button" onclick="clicks.push(state())"></div></body></html>)page";

TEST_F(EngineBoards, AFunctionTheHubCallsHasNoUserActivationAndTheUsersClickHasOne) {
    WritePage("activation.html", kActivationPage);
    ASSERT_TRUE(Open(PageUrl("activation.html")));
    EXPECT_EQ(Call("state"), "false false") << "the hub's call gave the page an activation";
    POINT at{100, 70};
    ClientToScreen(browser_->GetBoardWindow(), &at);
    w32c::testinput::Click(at.x, at.y);
    EXPECT_TRUE(WaitUntil([&] { return !Call("clicked").empty(); })) << "the click never reached the page";
    EXPECT_EQ(Call("clicked"), "true true") << "the user's click had no activation";
}

// A page's console line goes to the hub whole, a half of a surrogate pair in it as U+FFFD.
TEST_F(EngineBoards, APagesConsoleLineKeepsItsTextPastAHalfOfASurrogatePair) {
    std::vector<std::string> lines;
    auto listening = container_->GetEventSender().Connect([&](ZTEvent& e) -> uint32_t {
        if (e.GetKind() != ControlNotificationEvent || GetSenderId(e) != NotifyConsoleMessage.Get()) return 0;
        ZTString text;
        e.GetParameters().GetStringValue(ParamConsoleText, text);
        lines.push_back(U(text));
        return 0;
    });
    WritePage("console.html", "<!DOCTYPE html><script>function warn() { console.warn('a\\uD800b', 'c'); return 'warned'; }</script>");
    ASSERT_TRUE(Open(PageUrl("console.html")));
    EXPECT_EQ(Call("warn"), "warned");
    EXPECT_TRUE(WaitUntil([&] { return !lines.empty(); })) << "the console line never came";
    EXPECT_EQ(lines, std::vector<std::string>{"warning a\uFFFDb c"});
    listening.disconnect();
}

// The engine's end is heard: it leaves when its socket closes, with its own exit status (a thread checker's
// code fails the suite), and the next use starts it again.
TEST_F(EngineBoards, TheEngineEndsWithItsStatusAndStartsAgainAtNextUse) {
    const auto end = w32c::ProcAs<int32_t (*)()>((*module_)->FindExport(ZTString("qvwebbridge_end_engine")));
    ASSERT_NE(end, nullptr);
    const int status = end();
    ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(end(), -1) << "no engine ran since";
    const auto usable = w32c::ProcAs<int32_t (*)()>((*module_)->FindExport(ZTString("BridgeUsable")));
    ASSERT_NE(usable, nullptr);
    EXPECT_EQ(usable(), 1) << "the engine starts again at next use";
    const int again = end();
    ASSERT_TRUE(WIFEXITED(again)) << "wait status " << again;
    EXPECT_EQ(WEXITSTATUS(again), 0);
}

// The bridge does not wait for the engine to open its display: an engine that cannot open one is heard
// ending before it could serve, and is not started again at every use, until the engine is ended on
// purpose.
TEST_F(EngineBoards, AnEngineThatCannotOpenItsDisplayIsNotStartedAgain) {
    const auto end = w32c::ProcAs<int32_t (*)()>((*module_)->FindExport(ZTString("qvwebbridge_end_engine")));
    const auto usable = w32c::ProcAs<int32_t (*)()>((*module_)->FindExport(ZTString("BridgeUsable")));
    ASSERT_TRUE(end && usable);
    end();
    const std::string display = std::getenv("DISPLAY");
    setenv("DISPLAY", ":4711", 1);
    EXPECT_EQ(usable(), 1) << "the engine is started without waiting for it";
    EXPECT_TRUE(WaitUntil([&] { return usable() == 0; }, 20000)) << "the engine's end was not heard";
    EXPECT_EQ(EnginePid(), -1) << "an engine was started again";
    const int status = end();
    setenv("DISPLAY", display.c_str(), 1);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "wait status " << status;
    EXPECT_EQ(usable(), 1) << "the engine starts again once ended on purpose";
    WritePage("again.html", "<!DOCTYPE html><p>again</p>");
    EXPECT_TRUE(Open(PageUrl("again.html"))) << "no page showed in the engine started again";
}

TEST_F(EngineBoards, PageCallsArriveAsTheProtocolReadsThemAndPageFunctionsPassTextsUnchanged) {
    WritePage("script.html", kScriptPage);
    ASSERT_TRUE(Open(PageUrl("script.html")));
    // Each page call as the page's script makes it; the hub gets the segments as they stand, escaped
    // non-ASCII characters shown as characters.
    const std::vector<std::string> expected = {
        "K|openUrl|url|a%20b|view|browser",
        "K|refresh",
        "K|cmd|a|1|",
        "K|set|v|\u65e5\u672c\u8a9e%20\u30c6\u30ad\u30b9\u30c8",
        "K|put|k|a%2Fb%3Fc%23d%26e%3Df|k2|",
        "K|cmd||x||",
        "K|",
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(Call("go", {std::to_string(i)}), "going");
        ASSERT_TRUE(WaitUntil([&] { return calls_.size() > i; })) << "page call " << i << " never came";
        EXPECT_EQ(Joined(calls_[i]), expected[i]) << i;
    }

    // Arguments travel as data: quotes, backslashes, spaces, line breaks, U+2028 and Japanese come back
    // exactly, one by one and as the script's own JSON of all of them (Python's JSON as the oracle).
    const std::vector<std::string> texts = {"plain", "", "a b", "\"quoted\"", "back\\slash\\", "two\nlines\r\n",
                                            "sep\u2028ara\u2029tor", "\u65e5\u672c\u8a9e", "'); alert(1); ('",
                                            "${x}`", "tab\there", "\xF0\x9F\x98\x80 smile"};
    for (const auto& t : texts) EXPECT_EQ(Call("first", {t}), t);
    std::string hex;
    for (const auto& t : texts) {
        hex += hex.empty() ? "" : " ";
        hex += t.empty() ? "-" : "";
        for (unsigned char c : t) {
            char b[3];
            std::snprintf(b, sizeof b, "%02x", c);
            hex += b;
        }
    }
    const auto oracle = testkit::RunPython(
        "import sys, json\n"
        "for line in sys.stdin:\n"
        "    items = ['' if w == '-' else bytes.fromhex(w).decode() for w in line.split()]\n"
        "    sys.stdout.buffer.write(json.dumps(items, ensure_ascii=False, separators=(',', ':')).encode() + b'\\n')\n",
        {hex});
    ASSERT_EQ(oracle.size(), 1u);
    EXPECT_EQ(Call("json", texts), oracle[0]);
    EXPECT_EQ(Call("count"), "0") << "a call without arguments passes none";

    // Results: lists as quoted comma lists, numbers and booleans as their script text, nothing as empty,
    // a promise by its value, a missing function as empty; a half of a surrogate pair as U+FFFD, the
    // rest of the text kept.
    EXPECT_EQ(Call("list"), "\"a\",\"b\"\"c\",\"d,e\",\"2\",\"true\",\"\"");
    EXPECT_EQ(Call("half"), "1.5");
    EXPECT_EQ(Call("yes"), "true");
    EXPECT_EQ(Call("nothing"), "");
    EXPECT_EQ(Call("lone"), "a\uFFFDb");
    EXPECT_EQ(Call("loneItems"), "\"\uFFFD\",\"x\uFFFD\"");
    EXPECT_EQ(Call("later", {"x"}), "late x");
    EXPECT_EQ(Call("noSuchFunction", {"x"}), "");
}

constexpr const char* kThumbPage = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><script>
var results = {};
function load(id, src) {
  var i = new Image();
  i.onload = function () { results[id] = i.naturalWidth + 'x' + i.naturalHeight; };
  i.onerror = function () { results[id] = 'refused'; };
  i.src = src;
  return 'started';
}
function result(id) { return results[id] || ''; }
</script></head><body></body></html>)";

TEST_F(EngineBoards, PagesLoadImagesByDrivePathOnlyInsideTheDataRootAndTheProgramFolder) {
    WritePage("thumbs.html", kThumbPage);
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='7' height='5'><rect width='7' height='5'/></svg>";
    browsertest::WriteText(pages_ + "/thumb.svg", svg);
    std::string outside = "/tmp/qvoutside-XXXXXX";
    ASSERT_TRUE(mkdtemp(outside.data()));
    browsertest::WriteText(outside + "/outside.svg", svg);
    ASSERT_TRUE(Open(PageUrl("thumbs.html")));
    const std::string drive = U(WinPath(pages_ + "/thumb.svg"));  // C:\pages\thumb.svg
    std::string slashed = drive;
    for (char& c : slashed)
        if (c == '\\') c = '/';
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"file://" + drive, "7x5"},
        {"file://" + slashed + "?v=2", "7x5"},
        {"file:///" + slashed, "7x5"},
        {"file://" + Escaped(pages_) + "/thumb.svg", "7x5"},
        {"file://" + outside + "/outside.svg", "refused"},
        {"file://Z:" + outside + "/outside.svg", "refused"},
        {"file://C:/pages/missing.svg", "refused"},
    };
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(Call("load", {std::to_string(i), cases[i].first}), "started");
    for (size_t i = 0; i < cases.size(); ++i) {
        std::string got;
        EXPECT_TRUE(WaitUntil([&] { return !(got = Call("result", {std::to_string(i)})).empty(); })) << cases[i].first;
        EXPECT_EQ(got, cases[i].second) << cases[i].first;
    }
    testkit::RemoveTree(outside);
}

// The mount points of a process, as its mount table lists them (octal escapes decoded).
std::vector<std::string> MountPoints(pid_t pid) {
    std::vector<std::string> out;
    std::ifstream in("/proc/" + std::to_string(pid) + "/mountinfo");
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point;
        if (!(fields >> id >> parent >> device >> root >> point)) continue;
        std::string decoded;
        for (size_t i = 0; i < point.size(); ++i) {
            if (point[i] == '\\' && i + 3 < point.size()) {
                decoded += char(std::stoi(point.substr(i + 1, 3), nullptr, 8));
                i += 3;
            } else {
                decoded += point[i];
            }
        }
        out.push_back(decoded);
    }
    return out;
}

// A page process reads no file of the library: its sandbox mounts nothing of drive C, while a local page
// still shows a picture from there.
TEST_F(EngineBoards, ThePageSandboxHoldsNothingOfDriveC) {
    if (std::getenv("QUILVANE_WEB_SANDBOX")) GTEST_SKIP() << "the engine's sandbox cannot start here";
    WritePage("thumbs.html", kThumbPage);
    browsertest::WriteText(pages_ + "/thumb.svg",
                           "<svg xmlns='http://www.w3.org/2000/svg' width='7' height='5'><rect width='7' height='5'/></svg>");
    ASSERT_TRUE(Open(PageUrl("thumbs.html")));
    EXPECT_EQ(Call("load", {"0", "file://" + U(WinPath(pages_ + "/thumb.svg"))}), "started");
    std::string got;
    EXPECT_TRUE(WaitUntil([&] { return !(got = Call("result", {"0"})).empty(); }));
    EXPECT_EQ(got, "7x5");
    const std::vector<pid_t> pages = WebProcessesBelow(EnginePid());
    ASSERT_FALSE(pages.empty()) << "no web process runs";
    const std::string root = testkit::CurrentPrefix() + "/drive_c";
    for (pid_t pid : pages) {
        const std::vector<std::string> points = MountPoints(pid);
        EXPECT_FALSE(points.empty()) << "the mount table of " << pid << " cannot be read";
        for (const std::string& point : points)
            EXPECT_FALSE(point.rfind(root, 0) == 0 && (point.size() == root.size() || point[root.size()] == '/'))
                << "the page process mounts " << point;
    }
}

TEST_F(EngineBoards, TheInstalledPagesRunTheSharedScriptAndTheirButtonsCallTheHub) {
    // The pages as installed beside the program, opened through their drive path as start-up names them.
    const char* bin = std::getenv("QV_TEST_BIN_DIR");
    ASSERT_TRUE(bin);
    const std::string html = std::string(bin) + "/Settings/Quilvane2/1.0.9/HTML";
    SetNamedString(Rhodane::InstallHtmlFolderId, WinPath(html));
    for (const char* page : {"online.html", "loading.html"}) {
        const std::string url = "file://" + U(WinPath(html + "/" + page));
        ASSERT_TRUE(Open(url)) << page;
        EXPECT_EQ(loaded_.back(), url);
        EXPECT_EQ(Call("pageState"), "{\"initialized\":false,\"signedIn\":false,\"installed\":false}") << page;
        NotifyPageInitializeComplete(container_);
        EXPECT_EQ(Call("pageState"), "{\"initialized\":true,\"signedIn\":false,\"installed\":false}") << page;
    }
    // The pages' policy allows no script but their files: not even an evaluated text runs.
    EXPECT_EQ(Call("eval", {"'ran'"}), "");

    // The retry button of the offline page, clicked where it shows: the page's last thing drawn, so the
    // lowest row of the board that differs from the page's background runs through its lower edge.
    const std::string offline = "file://" + U(WinPath(html + "/offline.html"));
    ASSERT_TRUE(Open(offline));
    HWND board = browser_->GetBoardWindow();
    const auto retryPlace = [&] {
        const auto shot = w32c::testsurface::CaptureClient(board);
        POINT at{-1, -1};
        if (shot.width < 100 || (shot.At(2, 2) & 0xFFFFFF) != 0xF2F2F2) return at;
        for (int y = shot.height - 1; y > 0 && at.y < 0; --y) {
            int left = -1, right = -1;
            for (int x = 0; x < shot.width; ++x)
                if ((shot.At(x, y) & 0xFFFFFF) != 0xF2F2F2) {
                    if (left < 0) left = x;
                    right = x;
                }
            if (left >= 0) at = POINT{(left + right) / 2, y - 6};
        }
        return at;
    };
    // Looked for in the page as it is drawn now, and clicked once.
    POINT seen{-1, -1};
    ASSERT_TRUE(WaitUntil([&] { return ShowFreshFrame() && (seen = retryPlace()).y > 0; })) << "the offline page never showed";
    ClientToScreen(board, &seen);
    w32c::testinput::Click(seen.x, seen.y);
    ASSERT_TRUE(WaitUntil([&] { return !calls_.empty(); }));
    ASSERT_FALSE(calls_.empty()) << "the retry button never called the hub";
    EXPECT_EQ(Joined(calls_[0]), "K|refresh");

    // The shared script on a page of the test: segments encoded, calls made at once arriving in order.
    SetNamedString(Rhodane::InstallHtmlFolderId, WinPath(pages_));
    WritePage("shared.html", "<!DOCTYPE html><script src='file://" + html + "/qvpage.js'></script>");
    ASSERT_TRUE(Open(PageUrl("shared.html")));
    calls_.clear();
    EXPECT_EQ(Call("eval", {"Quilvane.call('find', {q: '\u7d20\u6750 a/b', n: 2}); Quilvane.call('refresh'); 'sent'"}), "sent");
    ASSERT_TRUE(WaitUntil([&] { return calls_.size() >= 2; }));
    EXPECT_EQ(Joined(calls_[0]), "K|find|q|\u7d20\u6750%20a%2Fb|n|2");
    EXPECT_EQ(Joined(calls_[1]), "K|refresh");
}

constexpr const char* kDetailPage = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><script>
var pulled = 0;
function getSelectUuids(i) { ++pulled; return 'u' + i + ','; }
function getCatalogList(i) { return i == 0 ? 'c%41,' : 'd%zz'; }
function send(url) { pulled = 0; location.href = url; return 'sent'; }
function count() { return pulled; }
</script></head><body></body></html>)";

TEST_F(EngineBoards, TheDetailPagesPullCommandsCallThePageWhileItsCallIsUnanswered) {
    SetPageCallback(container_, Z("viewCatalogItem"), &HandleViewCatalogItem);
    std::vector<std::string> notified;
    container_->GetEventSender().Connect([&](ZTEvent& e) -> uint32_t {
        if (e.GetKind() != ControlNotificationEvent || GetSenderId(e) != NotifyViewCatalogItem.Get()) return 0;
        ZTString select, list;
        e.GetParameters().GetStringValue(ParamSelectUuids, select);
        e.GetParameters().GetStringValue(ParamCatalogList, list);
        notified.push_back(U(select) + " " + U(list));
        return 1;
    });
    WritePage("detail.html", kDetailPage);
    ASSERT_TRUE(Open(PageUrl("detail.html")));
    struct Row {
        const char* count;
        std::string select;
        int pulled;
    };
    // The last count is above what the pull once stopped at without a word.
    for (const Row& r : std::vector<Row>{{"3", "u0,u1,u2,", 3}, {"2.9", "u0,u1,", 2}, {"12000", "", 12000}}) {
        const size_t before = notified.size();
        EXPECT_EQ(Call("send", {std::string("callzel://viewCatalogItem/contentid/9/uuid/U/cnt/") + r.count +
                                "/template/T/clcnt/2"}),
                  "sent");
        ASSERT_TRUE(WaitUntil([&] { return notified.size() > before; }, 120000)) << r.count;
        if (!r.select.empty()) {
            EXPECT_EQ(notified.back(), r.select + " cA,d%zz") << r.count;
        }
        EXPECT_EQ(std::stoi(Call("count")), r.pulled) << r.count;
    }
}

// A refused pull (a negative count) is told through the running engine's own command path, the page
// answering the box's wait, and hands nothing on; the page answers again after it.
TEST_F(EngineBoards, ARefusedDetailPagePullIsToldThroughTheEnginesCommandPath) {
    SetPageCallback(container_, Z("viewCatalogItem"), &HandleViewCatalogItem);
    size_t notified = 0;
    container_->GetEventSender().Connect([&](ZTEvent& e) -> uint32_t {
        if (e.GetKind() != ControlNotificationEvent || GetSenderId(e) != NotifyViewCatalogItem.Get()) return 0;
        ++notified;
        return 1;
    });
    WritePage("detail.html", kDetailPage);
    ASSERT_TRUE(Open(PageUrl("detail.html")));
    hubwebviewtest::AlertBoxes alerts;
    std::vector<std::string> told;
    testkit::ScriptedModal script;
    script.Then([&](Legacy::SPlatformWindow* record) {
        told.push_back(hubwebviewtest::AlertBoxes::Text(record));
        Legacy::EndModalLoop(record, 1);
    });
    EXPECT_EQ(Call("send", {"callzel://viewCatalogItem/contentid/9/uuid/U/cnt/-1/template/T/clcnt/2"}), "sent");
    ASSERT_TRUE(WaitUntil([&] { return !told.empty(); })) << "the refusal was never told";
    EXPECT_EQ(told, std::vector<std::string>{"alert-pull-refused"});
    EXPECT_EQ(notified, 0u);
    EXPECT_EQ(Call("count"), "0");
}

// A sandboxed frame of the hub's own page tries a page call as it loads; the page makes its own once
// everything has loaded. Only the page's call reaches the hub: the frame's "about:srcdoc" address is
// refused, so the frame never runs.
TEST_F(EngineBoards, ASandboxedFrameInsideAnAdmittedPageDispatchesNothing) {
    WritePage("framed.html",
              "<!DOCTYPE html><iframe sandbox='allow-scripts' srcdoc=\"<script>location.href='callzel://frame/1'</script>\">"
              "</iframe><script>onload = function () { setTimeout(function () { location.href = 'callzel://main/1'; }, 50); };"
              "</script>");
    ASSERT_TRUE(Open(PageUrl("framed.html")));
    auto fromPage = [&] {
        for (const auto& c : calls_)
            if (c.size() > 1 && c[1] == "main") return true;
        return false;
    };
    ASSERT_TRUE(WaitUntil(fromPage)) << "the page's own call never came";
    ASSERT_EQ(calls_.size(), 1u) << "a frame's call reached the hub: " << Joined(calls_.front());
    EXPECT_EQ(Joined(calls_[0]), "K|main|1");
}

namespace {

// The address a board's view has committed, as the engine answers "origin".
std::string BoardCommittedAddress(const std::shared_ptr<ZTView>& view) {
    ZTString answer;
    view->SendBoardCommand(answer, Z("origin"));
    return U(answer);
}

// Whether a board's committed address ends with the page's name.
bool BoardShows(const std::shared_ptr<ZTView>& view, const std::string& name) {
    const std::string at = BoardCommittedAddress(view);
    return at.size() >= name.size() && at.compare(at.size() - name.size(), name.size(), name) == 0;
}

} // namespace

// A container's loading board and its page board live in one web process: the loading board asks for
// its page board's process before its first page. Both pages are local files of one folder, between
// which the web engine never changes processes.
TEST_F(EngineBoards, AContainersLoadingBoardSharesItsPageBoardsWebProcess) {
    // The suite's own container leaves: only the new container's boards are in the window.
    container_->RemoveFromParent();
    Pump();
    WritePage("loading.html", "<!DOCTYPE html><p>loading</p>");
    WritePage("shared.html", "<!DOCTYPE html><p>page</p>");
    SetLoadingPagePath(WinPath(pages_ + "/loading.html"));
    auto container = CreateWebViewContainer();
    container->SetFrame(SRect{0, 0, 400, 300});
    OpenLocalFileInWebView(container, WinPath(pages_ + "/shared.html"));
    window_->AddSubview(container);
    Pump();
    std::weak_ptr<ZTView> browser, loading;
    GetViewLinkedView(browser, container, PropBrowserView);
    GetViewLinkedView(loading, container, PropLoadingView);
    ASSERT_TRUE(browser.lock() && browser.lock()->GetBoardWindow() && loading.lock() && loading.lock()->GetBoardWindow());
    ASSERT_TRUE(WaitUntil([&] { return BoardShows(browser.lock(), "shared.html") && BoardShows(loading.lock(), "loading.html"); }))
        << "the page board shows " << BoardCommittedAddress(browser.lock()) << ", the loading board "
        << BoardCommittedAddress(loading.lock());
    const pid_t engine = EnginePid();
    ASSERT_GT(engine, 0);
    EXPECT_EQ(WebProcessesBelow(engine).size(), 1u) << "the two boards of one container have a web process each";
    container->RemoveFromParent();
}

// A container put in its window before it has a page: its loading board asks for the page board's web
// process, and is sent its loading page, before the page board has a process. It joins that process, and
// loads its page, once the page board's first page is asked for (joined earlier, the page board's first
// load was at times cancelled under load, with nobody told).
TEST_F(EngineBoards, ALoadingBoardThatCameBeforeItsPagesFirstLoadJoinsItsWebProcessAfterIt) {
    // A first page shown: the seed view the engine starts with is gone, as after the hub's first page.
    WritePage("first.html", "<!DOCTYPE html><p>first</p>");
    ASSERT_TRUE(Open(PageUrl("first.html")));
    container_->RemoveFromParent();
    Pump();
    WritePage("loading.html", "<!DOCTYPE html><p>loading</p>");
    WritePage("later.html", "<!DOCTYPE html><p>page</p>");
    SetLoadingPagePath(WinPath(pages_ + "/loading.html"));
    auto container = CreateWebViewContainer();
    container->SetFrame(SRect{0, 0, 400, 300});
    window_->AddSubview(container);
    Pump();
    std::weak_ptr<ZTView> browser, loading;
    GetViewLinkedView(browser, container, PropBrowserView);
    GetViewLinkedView(loading, container, PropLoadingView);
    ASSERT_TRUE(browser.lock() && browser.lock()->GetBoardWindow() && loading.lock() && loading.lock()->GetBoardWindow());
    // The engine has read the loading board's requests (one socket, in order): it holds its page meanwhile.
    ASSERT_EQ(BoardCommittedAddress(loading.lock()), "");
    ASSERT_EQ(BoardCommittedAddress(browser.lock()), "");
    OpenLocalFileInWebView(container, WinPath(pages_ + "/later.html"));
    ASSERT_TRUE(WaitUntil([&] { return BoardShows(browser.lock(), "later.html") && BoardShows(loading.lock(), "loading.html"); }))
        << "the page board shows " << BoardCommittedAddress(browser.lock()) << ", the loading board "
        << BoardCommittedAddress(loading.lock());
    const pid_t engine = EnginePid();
    ASSERT_GT(engine, 0);
    EXPECT_EQ(WebProcessesBelow(engine).size(), 1u) << "the loading board did not join its page board's web process";
    container->RemoveFromParent();
}

// The engine starts a web process for a seed view as soon as it runs, before any board: the hub's first
// page then loads in that process instead of waiting for one of its own.
TEST_F(EngineBoards, TheEnginesFirstWebProcessRunsBeforeAnyBoardAndTheFirstPageLoadsInIt) {
    container_->RemoveFromParent();
    Pump();
    const auto end = w32c::ProcAs<int32_t (*)()>((*module_)->FindExport(ZTString("qvwebbridge_end_engine")));
    const auto usable = w32c::ProcAs<int32_t (*)()>((*module_)->FindExport(ZTString("BridgeUsable")));
    ASSERT_TRUE(end && usable);
    end();
    ASSERT_EQ(usable(), 1);
    std::vector<pid_t> seeded;
    ASSERT_TRUE(WaitUntil([&] {
        const pid_t engine = EnginePid();
        return engine > 0 && !(seeded = WebProcessesBelow(engine)).empty();
    })) << "no web process runs before the first board";
    ASSERT_EQ(seeded.size(), 1u);
    WritePage("first.html", "<!DOCTYPE html><p>first</p>");
    auto container = CreateWebViewContainer();
    container->SetFrame(SRect{0, 0, 400, 300});
    window_->AddSubview(container);
    OpenLocalFileInWebView(container, WinPath(pages_ + "/first.html"));
    std::weak_ptr<ZTView> browser;
    GetViewLinkedView(browser, container, PropBrowserView);
    ASSERT_TRUE(WaitUntil([&] { return browser.lock() && BoardShows(browser.lock(), "first.html"); }));
    EXPECT_EQ(WebProcessesBelow(EnginePid()), seeded) << "the first page did not load in the seed's web process";
    container->RemoveFromParent();
}

// Whatever the engine's processes put on the display, a window list shows none of them by name: the
// engine's and its web processes' helper windows are nameless.
TEST_F(EngineBoards, TheEnginesProcessesLeaveNoNamedWindowOnTheDisplay) {
    WritePage("plain.html", "<!DOCTYPE html><p>plain</p>");
    ASSERT_TRUE(Open(PageUrl("plain.html")));
    ASSERT_FALSE(WebProcessesBelow(EnginePid()).empty()) << "no web process runs";
    Display* display = XOpenDisplay(server_->Name().c_str());
    ASSERT_NE(display, nullptr);
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    ::Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned int count = 0;
    ASSERT_TRUE(XQueryTree(display, root, &root, &parent, &children, &count));
    std::vector<std::string> named;
    for (unsigned int i = 0; i < count; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
            named.push_back(name);
            XFree(name);
        }
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, children[i], netName, 0, 1024, False, AnyPropertyType, &type, &format, &items,
                               &after, &data) == Success && data) {
            named.push_back(std::string(reinterpret_cast<char*>(data), items));
            XFree(data);
        }
    }
    if (children) XFree(children);
    XCloseDisplay(display);
    for (const std::string& name : named) {
        EXPECT_EQ(name.find("WebKit"), std::string::npos) << "a window named " << name;
        EXPECT_EQ(name.find("qvwebengine"), std::string::npos) << "a window named " << name;
    }
}

} // namespace enginetest
