/*
 * Drives the clipboard inside one process, between two processes, and against the X selection on a
 * private Xvfb server. The second process runs a window: a thread reads text commands and posts
 * them to it, Execute carries them out, and answers and clipboard notices go back as lines. Tests
 * must take these lines in the order they are sent or pass over the notices, since a line left
 * unread would be taken for the next answer. Windows of the test process report to a recorder
 * reached through a global pointer. The desktop tests put the display setting in place before they
 * start the child.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <memory>
#include <optional>

#include "win32compat/user/Clipboard.h"
#include <string>
#include <thread>
#include <vector>

#include "testkit/ChildProcess.h"
#include "testkit/PythonOracle.h"
#include "win32compat/Windows.h"
#include "win32compat/gdi/GdiObjects.h"
#include "win32compat/kernel/Clock.h"
#include "win32compat/kernel/RunFolder.h"
#include "win32compat/kernel/Utf.h"
#include "win32compat/testing/TestSettings.h"
#include "testkit/XvfbServer.h"
#include "testkit/SelectionPeer.h"

// Passed to posix_spawnp, so that started programs get this process's environment, the display
// among it.
extern char** environ;

namespace {

const WCHAR kOwnerClass[] = u"QvClipboardOwner";
// Carries a heap-allocated command string in lParam; the window procedure that receives it frees
// it.
constexpr UINT kCommand = WM_APP + 1;
// A private-range format: the clipboard does not free its handles.
constexpr UINT kPrivateRange = CF_PRIVATEFIRST + 1;
// Promised but never rendered by WM_RENDERALLFORMATS.
constexpr UINT kLeftOver = CF_PRIVATEFIRST + 5;

// The same name gives the same number in both processes, but the number is known only at run time.
// That is why the child writes 0 for this format in its render lines.
UINT RegisteredFormat() { return RegisterClipboardFormatW(u"QvClipboardTest:Private"); }

// Makes a movable block of exactly the given size. A successful SetClipboardData hands it to the
// clipboard, except for private-range formats; after a failed one the caller still has to free it.
HGLOBAL Block(const void* bytes, size_t size) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(h), bytes, size);
    GlobalUnlock(h);
    return h;
}

// The terminating zero is counted in: "abc" gives (3 + 1) * 2 = 8 bytes.
HGLOBAL TextBlock(const std::u16string& text) { return Block(text.c_str(), (text.size() + 1) * 2); }
// No terminator is added, so "private" makes a block of 7 bytes.
HGLOBAL BytesBlock(const std::string& text) { return Block(text.data(), text.size()); }

std::string BytesOf(HANDLE h) {
    if (!h) return "<none>";
    const auto* p = static_cast<const char*>(GlobalLock(HGLOBAL(h)));
    // The length comes from the block and not from a terminator, so what BytesBlock wrote comes
    // back whole.
    std::string s(p, GlobalSize(HGLOBAL(h)));
    GlobalUnlock(HGLOBAL(h));
    return s;
}

std::u16string TextOf(HANDLE h) {
    if (!h) return u"<none>";
    // Reads up to the terminating zero, so the block must hold one, as those of TextBlock do.
    std::u16string s(static_cast<const char16_t*>(GlobalLock(HGLOBAL(h))));
    GlobalUnlock(HGLOBAL(h));
    return s;
}

HBITMAP TwoByTwo() {
    auto bitmap = std::make_shared<w32c::Bitmap>(2, 2, true, w32c::PixelFormat{});
    uint8_t* bits = static_cast<uint8_t*>(bitmap->Bits());
    // Byte i holds i * 10, at most 150, so each position has its own value; a reader in another
    // process checks byte 13 for 130.
    for (int i = 0; i < 16; ++i) bits[i] = uint8_t(i * 10);
    return HBITMAP(w32c::NewGdiObject(bitmap));
}

// Lines of the given count, each of 21 UTF-8 bytes: a number and kana, so that pieces split characters.
std::string BigText(size_t lines) {
    std::string text;
    text.reserve(lines * 21);
    char number[16];
    for (size_t i = 0; i < lines; ++i) {
        // Seven digits and a space make 8 bytes, four kana of 3 bytes make 12 and the line end 1,
        // together 21. The remainder keeps the number at seven digits.
        std::snprintf(number, sizeof number, "%07zu ", i % 10000000);
        text += number;
        text += "かなカナ\n";
    }
    return text;
}

// Size and FNV-1a hash of bytes.
std::string SumOf(const std::string& bytes) {
    uint64_t h = 14695981039346656037ull;
    // The product wraps modulo 2^64, as the hash is defined.
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    // Texts of many megabytes are compared by this short line, so the child need not send them
    // back whole.
    return std::to_string(bytes.size()) + " " + std::to_string(h);
}

// ---- The owner in a second process ----------------------------------------------------------------

void Execute(HWND hwnd, const std::string& line) {
    if (line.rfind("put ", 0) == 0) {
        OpenClipboard(hwnd);
        // Emptying makes the window that opened the clipboard its owner, and the sets below need
        // an owner.
        EmptyClipboard();
        SetClipboardData(CF_UNICODETEXT, TextBlock(w32c::Utf8ToUtf16(line.substr(4))));
        SetClipboardData(CF_BITMAP, TwoByTwo());
        // Null data is a promise: the bytes are asked for with WM_RENDERFORMAT when somebody reads
        // the format. Text and bitmap above are handed over at once and need no rendering.
        SetClipboardData(RegisteredFormat(), nullptr);
        SetClipboardData(kPrivateRange, nullptr);
        SetClipboardData(kLeftOver, nullptr);
        CloseClipboard();
        testkit::ChildSend("put");
    } else if (line == "hold") {
        // The clipboard stays open after the answer, until "release" arrives. Both commands run on
        // the window's thread, which matters because an open clipboard belongs to the thread that
        // opened it.
        testkit::ChildSend(OpenClipboard(hwnd) ? "held" : "not held");
    } else if (line == "release") {
        testkit::ChildSend(CloseClipboard() ? "released" : "not released");
    } else if (line == "viewer") {
        // The new viewer gets a WM_DRAWCLIPBOARD during this call, so "draw clipboard" reaches the
        // test before "viewing".
        SetClipboardViewer(hwnd);
        testkit::ChildSend("viewing");
    } else if (line.rfind("copy ", 0) == 0) {
        const std::string what = line.substr(5);
        OpenClipboard(hwnd);
        // A word that matches no branch below, such as "nothing", leaves the clipboard emptied and
        // owned by this window.
        EmptyClipboard();
        if (what == "kind") SetClipboardData(RegisteredFormat(), BytesBlock("kind"));
        else if (what == "image") SetClipboardData(CF_BITMAP, TwoByTwo());
        else if (what == "promised") SetClipboardData(CF_UNICODETEXT, nullptr);
        else if (what.rfind("big ", 0) == 0)
            SetClipboardData(CF_UNICODETEXT, TextBlock(w32c::Utf8ToUtf16(BigText(std::stoul(what.substr(4))))));
        CloseClipboard();
        testkit::ChildSend("copied");
    } else if (line == "formats") {
        std::string formats = "formats";
        if (OpenClipboard(hwnd)) {
            // Zero starts the enumeration and also ends it. Unicode text followed by a bitmap
            // answers "formats 13 2", an empty clipboard the bare word "formats".
            for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) formats += " " + std::to_string(f);
            CloseClipboard();
        }
        testkit::ChildSend(formats);
    } else if (line == "read" || line == "readsum") {
        std::u16string text = u"<cannot open>";
        if (OpenClipboard(hwnd)) {
            text = TextOf(GetClipboardData(CF_UNICODETEXT));
            CloseClipboard();
        }
        // A promise of this window is rendered inside the read above, so its "render" line goes
        // out before this answer.
        testkit::ChildSend((line == "read" ? "text " : "sum ") +
                           (line == "read" ? w32c::Utf16ToUtf8(text) : SumOf(w32c::Utf16ToUtf8(text))));
    } else if (line == "quit") {
        // No answer is sent from here. Destroying the window first lets it render its promises,
        // then WM_DESTROY ends the message loop, and only after that does the child say "gone".
        DestroyWindow(hwnd);
    }
}

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case kCommand: {
        // Takes over the string that the reading thread allocated, so it is freed once the command
        // is done.
        std::unique_ptr<std::string> line(reinterpret_cast<std::string*>(lParam));
        Execute(hwnd, *line);
        return 0;
    }
    case WM_RENDERFORMAT:
        // The reader has the clipboard open while it waits for the data, so the owner sets the
        // format without opening it.
        if (wParam == CF_UNICODETEXT) SetClipboardData(CF_UNICODETEXT, TextBlock(u"promised text"));
        else
            SetClipboardData(UINT(wParam),
                             BytesBlock("rendered " + std::to_string(wParam == RegisteredFormat() ? 0 : wParam)));
        // The registered format is written as 0, any other by its own number, so the test can name
        // the line it expects.
        testkit::ChildSend("render " + std::to_string(wParam == RegisteredFormat() ? 0 : wParam));
        return 0;
    case WM_RENDERALLFORMATS:
        // The window is going away and no reader holds the clipboard open for it, so here the
        // owner opens and closes it itself.
        if (OpenClipboard(hwnd)) {
            // Only the registered format is rendered; a promise such as kLeftOver stays without
            // data and must vanish with the window.
            SetClipboardData(RegisteredFormat(), BytesBlock("all"));
            CloseClipboard();
        }
        testkit::ChildSend("render all");
        return 0;
    case WM_DESTROYCLIPBOARD: testkit::ChildSend("destroy clipboard"); return 0;
    case WM_DRAWCLIPBOARD: testkit::ChildSend("draw clipboard"); return 0;
    // Makes GetMessageW return 0, which ends the child's message loop.
    case WM_DESTROY: PostQuitMessage(0); return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

QV_CHILD_MAIN(ClipboardOwnerChild) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = kOwnerClass;
    // Exit codes 2 and 3 tell a failed class registration from a failed window creation.
    if (!RegisterClassExW(&wc)) return 2;
    HWND hwnd = CreateWindowExW(0, kOwnerClass, u"owner", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                nullptr, nullptr);
    if (!hwnd) return 3;
    // Reading a command blocks, so it has a thread of its own. The window's thread stays in its
    // message loop and can render for other processes while no command comes.
    std::thread([hwnd] {
        for (;;) {
            std::string line = testkit::ChildReceive();
            // An empty line counts as "quit", so the child ends instead of looping on empty reads.
            if (line.empty()) line = "quit";
            // The clock is driven from here: the window's thread may be waiting on it.
            if (line == "testclock") {
                w32c::clock::EnableTestClock();
                testkit::ChildSend("clock");
                continue;
            }
            // Sends no answer, so the next line a test sees belongs to the command that was
            // waiting on the clock. The space in the prefix keeps "advance-told" from matching
            // here.
            if (line.rfind("advance ", 0) == 0) {
                w32c::clock::Advance(std::stoull(line.substr(8)));
                continue;
            }
            // The prefix is 13 characters long. The answer goes out after the clock has moved, so
            // a test can tie its next step to that moment.
            if (line.rfind("advance-told ", 0) == 0) {
                w32c::clock::Advance(std::stoull(line.substr(13)));
                testkit::ChildSend("advanced");
                continue;
            }
            // Posting does not wait for the window, so commands queue up in order while an earlier
            // one is still running. Ownership of the string goes along with the message.
            PostMessageW(hwnd, kCommand, 0, reinterpret_cast<LPARAM>(new std::string(line)));
            if (line == "quit") return;
        }
    }).detach();
    // Sent after the window exists; tests wait for this line before their first command.
    testkit::ChildSend("ready");
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
    // Follows everything the window sent while it was destroyed, "render all" included.
    testkit::ChildSend("gone");
    return 0;
}

// ---- In this process --------------------------------------------------------------------------------

struct Recorder {
    HWND hwnd = nullptr;
    // Holds the clipboard messages in order of arrival, for all windows of the fixture together.
    std::vector<UINT> messages;
    // Runs inside the window procedure, after the message is recorded, so it can render a promise
    // while the reader waits.
    std::function<void(HWND, UINT, WPARAM)> onMessage;
};
// A window procedure is a plain function and cannot carry the fixture along, so it finds the
// recorder here. While this is null, clipboard messages get the default handling.
Recorder* g_recorder = nullptr;

LRESULT CALLBACK RecorderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (g_recorder && (msg == WM_RENDERFORMAT || msg == WM_RENDERALLFORMATS || msg == WM_DESTROYCLIPBOARD ||
                       msg == WM_DRAWCLIPBOARD)) {
        g_recorder->messages.push_back(msg);
        if (g_recorder->onMessage) g_recorder->onMessage(hwnd, msg, wParam);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = RecorderProc;
        wc.lpszClassName = u"QvClipboardRecorder";
        RegisterClassExW(&wc);
        g_recorder = &recorder;
    }
    void TearDown() override {
        // Cleared before the windows go, so messages sent during their destruction neither reach a
        // test's callback nor get recorded.
        g_recorder = nullptr;
        // The windows must go before the class, which cannot be unregistered while a window of it
        // exists.
        for (HWND h : windows) DestroyWindow(h);
        UnregisterClassW(u"QvClipboardRecorder", nullptr);
    }
    HWND NewWindow() {
        HWND h = CreateWindowExW(0, u"QvClipboardRecorder", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                 nullptr);
        // Remembered for TearDown; a test that destroys a window itself has to take it out of this
        // list.
        windows.push_back(h);
        return h;
    }
    // Replaces the whole contents with one format and makes the given window the owner. A failed
    // assertion leaves only this helper, not the test that called it.
    static void Put(HWND owner, UINT format, HANDLE data) {
        ASSERT_TRUE(OpenClipboard(owner));
        ASSERT_TRUE(EmptyClipboard());
        SetClipboardData(format, data);
        ASSERT_TRUE(CloseClipboard());
    }
    Recorder recorder;
    std::vector<HWND> windows;
};

TEST_F(ClipboardTest, FormatsComeBackInTheOrderTheyWereSet) {
    HWND w = NewWindow();
    ASSERT_TRUE(OpenClipboard(w));
    ASSERT_TRUE(EmptyClipboard());
    const UINT registered = RegisteredFormat();
    // The order 8, a registered number from 0xC000 up, 13, 1 is sorted neither way, so an
    // enumeration that sorted the formats would fail.
    for (UINT f : {UINT(CF_DIB), registered, UINT(CF_UNICODETEXT), UINT(CF_TEXT)})
        SetClipboardData(f, f == CF_UNICODETEXT ? TextBlock(u"x") : BytesBlock("bytes"));
    std::vector<UINT> seen;
    for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) seen.push_back(f);
    EXPECT_EQ(seen, (std::vector<UINT>{CF_DIB, registered, CF_UNICODETEXT, CF_TEXT}));
    // The closing 0 comes with no error, which tells the end of the list from a failure.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    // Setting a format again replaces it in place.
    SetClipboardData(CF_DIB, BytesBlock("again"));
    EXPECT_EQ(EnumClipboardFormats(0), UINT(CF_DIB));
    EXPECT_EQ(BytesOf(GetClipboardData(CF_DIB)), "again");
    // Still four, since setting CF_DIB again added no second entry.
    EXPECT_EQ(CountClipboardFormats(), 4);
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(EnumClipboardFormats(0), 0u) << "not open";
    // Availability and the owner can be asked for without opening the clipboard.
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_HDROP));
    EXPECT_EQ(GetClipboardOwner(), w);
}

TEST_F(ClipboardTest, AnIndexNoWriterMakesReadsAsAnEmptyClipboard) {
    // Index files in the shared form, written by an outside tool: the one a writer makes and shapes none does.
    const char* const script = R"(import struct, sys
for line in sys.stdin:
    path, entries = line.split()
    rows = [tuple(int(v) for v in e.split(':')) for e in entries.split(',')]
    body = b''.join(struct.pack('=IIQ', f, t, n) for f, t, n in rows)
    open(path, 'wb').write(struct.pack('=IIIIQQQ', 0x32424351, 7, 0, len(rows), 0, 0, 0) + body)
    print('ok', flush=True)
)";
    // format:kind:size, kinds 0 promise, 1 block, 2 bitmap, 3 the desktop's text.
    const std::vector<std::pair<std::string, int>> cases = {
        {"1:1:5,8:1:5", 2},          // as written
        {"1:1:5,8:1:5,1:1:5", 0},    // a format twice: enumeration would go round
        {"0:1:5", 0},                // format 0
        {"1:9:5", 0},                // an unknown kind
        {"1:3:0", 0},                // the desktop's text under another format
    };
    const std::string dir = w32c::RunFolder() + "/clipboard";
    ASSERT_TRUE(std::filesystem::create_directories(dir) || std::filesystem::is_directory(dir));
    std::vector<std::string> lines;
    for (size_t i = 0; i < cases.size(); ++i) lines.push_back(dir + "/case-" + std::to_string(i) + " " + cases[i].first);
    // The script prints "ok" after writing each file, so all index files are there when this
    // returns.
    ASSERT_EQ(testkit::RunPython(script, lines), std::vector<std::string>(cases.size(), "ok"));
    for (UINT f : {UINT(CF_TEXT), UINT(CF_DIB)}) {
        // These files hold the data the entries speak of: "bytes" is 5 long, the size given for
        // formats 1 and 8, and the 7 in the names is the second number the script packs into the
        // header.
        std::ofstream(dir + "/d7-" + std::to_string(f), std::ios::binary) << "bytes";
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        // Renaming puts a finished file in place of the last case's index in one step.
        std::filesystem::rename(dir + "/case-" + std::to_string(i), dir + "/index");
        ASSERT_TRUE(OpenClipboard(nullptr)) << cases[i].first;
        int seen = 0;
        // Stops after five, so an enumeration that went round on a repeated format would fail the
        // count instead of hanging the test.
        for (UINT f = EnumClipboardFormats(0); f && seen <= 4; f = EnumClipboardFormats(f)) ++seen;
        EXPECT_EQ(seen, cases[i].second) << cases[i].first;
        EXPECT_EQ(CountClipboardFormats(), cases[i].second) << cases[i].first;
        const HANDLE text = GetClipboardData(CF_TEXT);
        // One bad entry spoils the whole index: in the second case the first two entries match
        // those of the good one, yet no text may come back.
        EXPECT_EQ(text != nullptr, cases[i].second > 0) << cases[i].first;
        if (text) {
            EXPECT_EQ(BytesOf(text), "bytes");
        }
        ASSERT_TRUE(CloseClipboard());
    }
}

TEST_F(ClipboardTest, RegisteredFormatsAreSharedAtomsFrom0xC000) {
    const UINT a = RegisterClipboardFormatW(u"QvClipboardTest:Named");
    EXPECT_GE(a, 0xC000u);
    // Names are compared without regard to case, as atoms are.
    EXPECT_EQ(RegisterClipboardFormatW(u"qvclipboardtest:named"), a);
    EXPECT_NE(RegisterClipboardFormatW(u"QvClipboardTest:Other"), a);
    WCHAR name[64] = {};
    // The length leaves out the terminator: "QvClipboardTest:Named" has 21 characters. The
    // spelling registered first is the one that comes back.
    EXPECT_EQ(GetClipboardFormatNameW(a, name, 64), 21);
    EXPECT_EQ(std::u16string(name), u"QvClipboardTest:Named");
    EXPECT_EQ(GetClipboardFormatNameW(CF_TEXT, name, 64), 0) << "standard formats have no name";
    EXPECT_EQ(RegisterClipboardFormatW(u""), 0u);
}

TEST_F(ClipboardTest, OnlyTheOpeningOwnerSetsData) {
    HWND w = NewWindow();
    EXPECT_EQ(SetClipboardData(CF_TEXT, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(1418)) << "not open";
    // Opened without a window, emptying leaves no owner and nothing can be set.
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    HGLOBAL h = BytesBlock("x");
    EXPECT_EQ(SetClipboardData(CF_TEXT, h), nullptr);
    // A refused set leaves the block with the caller, so the test frees it itself.
    GlobalFree(h);
    EXPECT_TRUE(CloseClipboard());
    // The clipboard is closed already, so a second close fails.
    EXPECT_FALSE(CloseClipboard());
    EXPECT_EQ(GetClipboardOwner(), nullptr);
    // Another thread of the process cannot open it while it is open here.
    ASSERT_TRUE(OpenClipboard(w));
    // Starts as TRUE, so only a refused open in the other thread can make the check below pass.
    BOOL other = TRUE;
    std::thread([&] { other = OpenClipboard(nullptr); }).join();
    EXPECT_FALSE(other);
    EXPECT_EQ(GetOpenClipboardWindow(), w);
    EXPECT_TRUE(CloseClipboard());
}

TEST_F(ClipboardTest, HandedOverHandlesBelongToTheClipboardButPrivateOnes) {
    HWND w = NewWindow();
    HGLOBAL text = TextBlock(u"abc");
    HGLOBAL own = BytesBlock("private");
    ASSERT_TRUE(OpenClipboard(w));
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, text), text);
    EXPECT_EQ(SetClipboardData(kPrivateRange, own), own);
    // A reader of this process gets the handle that was set.
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), text);
    ASSERT_TRUE(CloseClipboard());
    // Three letters and the terminator, 8 bytes: closing the clipboard does not free what it
    // holds.
    EXPECT_EQ(GlobalSize(text), 4u * 2);

    // Drops what the first emptying may have recorded, so that only the notice for the second one
    // counts.
    recorder.messages.clear();
    Put(w, CF_TEXT, BytesBlock("new"));
    // The window owns both the old and the new contents and is still told once that the old ones
    // go.
    EXPECT_EQ(recorder.messages, (std::vector<UINT>{WM_DESTROYCLIPBOARD}));
    // GlobalSize gives 0 for a handle that has been freed.
    EXPECT_EQ(GlobalSize(text), 0u) << "freed with the old contents";
    EXPECT_EQ(GlobalSize(own), 7u) << "a private-range block stays the program's";
    // The clipboard never frees a private-range block, so its program has to.
    GlobalFree(own);
}

// A WM_DESTROYCLIPBOARD that any program of the user can send frees nothing of the contents that stand,
// and nothing a reader of this process holds while it has the clipboard open.
TEST_F(ClipboardTest, AForgedDestroyNoticeFreesNothingThatStands) {
    HWND w = NewWindow();
    HGLOBAL text = TextBlock(u"abc");
    Put(w, CF_UNICODETEXT, text);
    // Delivers the notice by hand while nobody has emptied the clipboard, so the contents it
    // speaks of still stand.
    w32c::clipboard::DeliverRemote(w, WM_DESTROYCLIPBOARD, 0);
    EXPECT_EQ(GlobalSize(text), 4u * 2) << "the contents still stand";
    ASSERT_TRUE(OpenClipboard(w));
    HANDLE read = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(read, nullptr);
    // The same notice again, now with the clipboard open and a handle in a reader's hands.
    w32c::clipboard::DeliverRemote(w, WM_DESTROYCLIPBOARD, 0);
    EXPECT_EQ(GlobalSize(read), 4u * 2) << "held by a reader while the clipboard is open";
    ASSERT_TRUE(CloseClipboard());
    // Emptying for real is what releases the old text.
    Put(w, CF_TEXT, BytesBlock("new"));
    EXPECT_EQ(GlobalSize(text), 0u) << "freed with the old contents";
}

TEST_F(ClipboardTest, APromiseIsRenderedByItsOwnerWhenRead) {
    HWND owner = NewWindow();
    recorder.onMessage = [](HWND, UINT msg, WPARAM format) {
        // Sets the data without opening the clipboard, which the reader below already has open.
        if (msg == WM_RENDERFORMAT) SetClipboardData(UINT(format), BytesBlock("late"));
    };
    ASSERT_TRUE(OpenClipboard(owner));
    ASSERT_TRUE(EmptyClipboard());
    // A promise returns null just as a failure does, so the last error tells them apart. It starts
    // as 5 to show that success resets it.
    SetLastError(5);
    EXPECT_EQ(SetClipboardData(CF_DIB, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    ASSERT_TRUE(CloseClipboard());
    // A promise counts as available before anything is rendered.
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));

    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(BytesOf(GetClipboardData(CF_DIB)), "late");
    // The second read finds the rendered bytes, so the owner gets no second request.
    EXPECT_EQ(BytesOf(GetClipboardData(CF_DIB)), "late");
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(recorder.messages, (std::vector<UINT>{WM_RENDERFORMAT})) << "rendered once";
}

TEST_F(ClipboardTest, TheOwnerRendersItsPromisesBeforeItGoesAndTheRestVanishes) {
    HWND owner = NewWindow();
    recorder.onMessage = [](HWND hwnd, UINT msg, WPARAM) {
        if (msg != WM_RENDERALLFORMATS) return;
        // A failed assertion here leaves only the callback; the checks after DestroyWindow then
        // show the missing data.
        ASSERT_TRUE(OpenClipboard(hwnd));
        SetClipboardData(CF_DIB, BytesBlock("all"));
        CloseClipboard();
    };
    ASSERT_TRUE(OpenClipboard(owner));
    ASSERT_TRUE(EmptyClipboard());
    SetClipboardData(CF_DIB, nullptr);
    SetClipboardData(CF_TEXT, nullptr);
    ASSERT_TRUE(CloseClipboard());
    DestroyWindow(owner);
    // The window is gone already, so TearDown must not destroy it again.
    windows.clear();
    EXPECT_EQ(recorder.messages, (std::vector<UINT>{WM_RENDERALLFORMATS}));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    // This promise was not kept while the window could still render, so the format goes with its
    // owner.
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(GetClipboardOwner(), nullptr);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(BytesOf(GetClipboardData(CF_DIB)), "all");
    ASSERT_TRUE(CloseClipboard());
}

// ---- Two processes ------------------------------------------------------------------------------------

class ClipboardProcessTest : public ClipboardTest {
protected:
    void SetUp() override {
        ClipboardTest::SetUp();
        ASSERT_EQ(child.Expect(), "ready");
    }
    // Started when the fixture is built, before SetUp runs; SetUp then only has to wait for
    // "ready".
    testkit::ChildProcess child{"ClipboardOwnerChild"};
};

TEST_F(ClipboardProcessTest, TextPutByOneProcessIsReadByTheOtherAndPromisesAreRendered) {
    child.Send("put héllo 漢字");
    ASSERT_EQ(child.Expect(), "put");
    HWND owner = GetClipboardOwner();
    DWORD pid = 0;
    GetWindowThreadProcessId(owner, &pid);
    // The owner handle belongs to a window of the other process.
    EXPECT_EQ(pid, DWORD(child.Pid()));

    {
        // Sizes above the setting's cap are refused to readers.
        w32c::testsettings::ScopedSetting cap("QUILVANE_CLIPBOARD_LIMIT", "16");
        ASSERT_TRUE(OpenClipboard(nullptr));
        EXPECT_EQ(GetClipboardData(CF_BITMAP), nullptr);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
        // Eight characters and the terminator make 9 * 2 = 18 bytes, over the cap of 16. The cap
        // ends with this block, and the same text is read in full below.
        EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr) << "18 bytes";
        ASSERT_TRUE(CloseClipboard());
    }
    ASSERT_TRUE(OpenClipboard(nullptr));
    std::vector<UINT> seen;
    for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) seen.push_back(f);
    EXPECT_EQ(seen, (std::vector<UINT>{CF_UNICODETEXT, CF_BITMAP, RegisteredFormat(), kPrivateRange, kLeftOver}));
    EXPECT_EQ(TextOf(GetClipboardData(CF_UNICODETEXT)), u"héllo 漢字");
    HANDLE bitmap = GetClipboardData(CF_BITMAP);
    auto read = w32c::GdiObjectAs<w32c::Bitmap>(HGDIOBJ(bitmap));
    ASSERT_TRUE(read);
    // TwoByTwo wrote 13 * 10 here, so the pixels crossed to this process unchanged.
    EXPECT_EQ(static_cast<uint8_t*>(read->Bits())[13], 130);
    // The read waits for the other process to render, so that process must be handling messages.
    // Its "render 0" line is sent meanwhile and has to be taken next.
    EXPECT_EQ(BytesOf(GetClipboardData(RegisteredFormat())), "rendered 0");
    EXPECT_EQ(child.Expect(), "render 0");
    EXPECT_EQ(BytesOf(GetClipboardData(kPrivateRange)), "rendered " + std::to_string(kPrivateRange));
    EXPECT_EQ(child.Expect(), "render " + std::to_string(kPrivateRange));
    EXPECT_EQ(GetClipboardData(CF_BITMAP), bitmap) << "one handle per reader while the contents stand";
    ASSERT_TRUE(CloseClipboard());
}

TEST_F(ClipboardProcessTest, TheReaderTakingTheClipboardReleasesTheWritersItems) {
    child.Send("put first");
    ASSERT_EQ(child.Expect(), "put");
    // Put empties the clipboard, and that sends the child's window, the owner until now, its
    // notice.
    Put(NewWindow(), CF_UNICODETEXT, TextBlock(u"second"));
    EXPECT_EQ(child.Expect(), "destroy clipboard");
    child.Send("read");
    EXPECT_EQ(child.Expect(), "text second");
}

TEST_F(ClipboardProcessTest, DestroyingTheOwnersWindowRendersThePromisesItFixes) {
    child.Send("put x");
    ASSERT_EQ(child.Expect(), "put");
    child.Send("quit");
    // The window renders before it is destroyed, so this line must come ahead of "gone".
    EXPECT_EQ(child.Expect(), "render all");
    EXPECT_EQ(child.Expect(), "gone");
    EXPECT_EQ(child.Wait(), 0);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(BytesOf(GetClipboardData(RegisteredFormat())), "all");
    EXPECT_EQ(GetClipboardData(kLeftOver), nullptr);
    // The text was handed over when it was set, so it does not depend on rendering.
    EXPECT_EQ(TextOf(GetClipboardData(CF_UNICODETEXT)), u"x");
    ASSERT_TRUE(CloseClipboard());
    EXPECT_FALSE(IsClipboardFormatAvailable(kLeftOver));
}

TEST_F(ClipboardProcessTest, AKilledOwnersPromisesReadAsNone) {
    child.Send("put x");
    ASSERT_EQ(child.Expect(), "put");
    // Killed, the child gets no WM_RENDERALLFORMATS, so its promises stay without data.
    child.Kill();
    child.Wait();
    ASSERT_TRUE(OpenClipboard(nullptr));
    // With the owner dead nobody can render, so the read gives null.
    EXPECT_EQ(GetClipboardData(RegisteredFormat()), nullptr);
    EXPECT_EQ(GetClipboardData(kPrivateRange), nullptr);
    EXPECT_EQ(TextOf(GetClipboardData(CF_UNICODETEXT)), u"x") << "the bytes outlive their writer";
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(GetClipboardOwner(), nullptr);
}

TEST_F(ClipboardProcessTest, ASecondOpenerWaitsForTheFirstToClose) {
    child.Send("hold");
    ASSERT_EQ(child.Expect(), "held");
    // The child answered "held" and keeps the clipboard open, so this attempt is refused.
    EXPECT_FALSE(OpenClipboard(nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    child.Send("release");
    ASSERT_EQ(child.Expect(), "released");
    EXPECT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(CloseClipboard());
    // An opener that dies frees the clipboard with it.
    child.Send("hold");
    ASSERT_EQ(child.Expect(), "held");
    // The child dies while it holds the clipboard open, without ever closing it.
    child.Kill();
    child.Wait();
    EXPECT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(CloseClipboard());
}

TEST_F(ClipboardProcessTest, ViewersOfOtherProcessesHearOfEveryChange) {
    child.Send("viewer");
    EXPECT_EQ(child.Expect(), "draw clipboard");
    EXPECT_EQ(child.Expect(), "viewing");
    // Emptying, setting and closing are one change for the viewer, which answers with a single
    // line.
    Put(NewWindow(), CF_TEXT, BytesBlock("x"));
    EXPECT_EQ(child.Expect(), "draw clipboard");
}

// ---- The desktop's selection ----------------------------------------------------------------------------

// Runs a program with the given input; its output, or nullopt when it did not end in time.
std::optional<std::string> RunProgram(const std::vector<std::string>& args, const std::string& input, bool wait = true) {
    // Index 0 is the reading end and 1 the writing end of each pipe: the program reads from in[0]
    // and writes to out[1].
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // Without this the program would hold a writing end of its own input and never see that input
    // end.
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv;
    std::vector<std::string> copy = args;
    // The arguments must be writable and outlive the call, so they point into the copy; the null
    // pushed after the loop ends the list.
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The program has its own copies of these ends. If this process kept out[1] open, the read
    // below would never see the output end.
    close(in[0]);
    close(out[1]);
    if (rc != 0) return std::nullopt;
    // A pipe may take only part of the input at a time, so writing goes on from where it stopped,
    // and again after a signal.
    for (size_t done = 0; done < input.size();) {
        const ssize_t n = write(in[1], input.data() + done, input.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    // Tells the program that its input is complete.
    close(in[1]);
    std::string text;
    // Without waiting, the program is left running and the result is an empty text. The tests use
    // this for xclip, which has to live on as owner of the selection.
    if (wait) {
        pollfd p{out[0], POLLIN, 0};
        std::vector<char> buf(1 << 16);
        // Each wait for more output lasts at most 20 seconds; a read of 0 bytes means the program
        // has closed its end.
        while (poll(&p, 1, 20000) > 0) {
            ssize_t n = read(out[0], buf.data(), buf.size());
            if (n <= 0) break;
            text.append(buf.data(), size_t(n));
        }
        int status = 0;
        // Gives the program up to 2000 * 10 ms, 20 seconds, to end after its output did.
        for (int i = 0; i < 2000 && waitpid(pid, &status, WNOHANG) == 0; ++i) usleep(10000);
    }
    close(out[0]);
    return text;
}

TEST(ClipboardSelectionTest, TextTravelsToAndFromOtherDesktopPrograms) {
    const std::string xvfb = xvfb::FindProgram();
    if (xvfb.empty() || access("/usr/bin/xclip", X_OK) != 0) GTEST_SKIP() << "needs Xvfb and xclip";
    xvfb::Server server;
    ASSERT_TRUE(server.Start(xvfb));
    w32c::testsettings::ScopedSetting display("DISPLAY", server.Name().c_str());
    // Keeps the server up between the short-lived clients.
    Display* keep = XOpenDisplay(server.Name().c_str());
    ASSERT_NE(keep, nullptr);
    testkit::ChildProcess child("ClipboardOwnerChild");
    ASSERT_EQ(child.Expect(), "ready");

    child.Send("put Grüße, 日本");
    ASSERT_EQ(child.Expect(), "put");
    // The child answers this request itself, as the owner of the selection.
    auto pasted = RunProgram({"xclip", "-selection", "clipboard", "-o", "-t", "UTF8_STRING"}, "");
    ASSERT_TRUE(pasted);
    EXPECT_EQ(*pasted, "Grüße, 日本");

    // xclip serves one paste, then ends; its claim is seen through the server, round trip by round trip.
    const Atom clipboard = XInternAtom(keep, "CLIPBOARD", False);
    // The child's claim before xclip starts; any other owner seen later must be xclip.
    const Window ours = XGetSelectionOwner(keep, clipboard);
    ASSERT_NE(ours, Window(None));
    RunProgram({"xclip", "-selection", "clipboard", "-i", "-t", "UTF8_STRING", "-loops", "1", "-quiet"}, "¡Olé! かな", false);
    bool claimed = false;
    for (int i = 0; i < 200000 && !claimed; ++i) {
        XSync(keep, False);
        const Window owner = XGetSelectionOwner(keep, clipboard);
        claimed = owner != ours && owner != None;
    }
    ASSERT_TRUE(claimed) << "xclip never took the selection";
    child.Send("read");
    // The notice that the family's contents gave way comes from the display thread, the text from the
    // read: either may come first.
    std::vector<std::string> answers{child.Expect(), child.Expect()};
    // Sorted, "destroy clipboard" always comes before "text", whichever arrived first.
    std::sort(answers.begin(), answers.end());
    EXPECT_EQ(answers, (std::vector<std::string>{"destroy clipboard", "text ¡Olé! かな"}))
        << "the family's contents give way to the desktop's text";
    // Read again, the same text is not taken in a second time.
    child.Send("read");
    // xclip was to serve one paste only, so this answer comes from what the first read took in.
    EXPECT_EQ(child.Expect(), "text ¡Olé! かな");
    child.Send("quit");
    child.Wait();
    XCloseDisplay(keep);
}

// The server gives a program the window id of one that ended. A copy by the later program, made before a
// family program started, is a new copy there all the same: a new process reads the later text.
TEST(ClipboardSelectionTest, ACopyUnderAWindowIdThatCameBackIsReadByANewProcess) {
    const std::string xvfb = xvfb::FindProgram();
    if (xvfb.empty()) GTEST_SKIP() << "needs Xvfb";
    xvfb::Server server;
    ASSERT_TRUE(server.Start(xvfb));
    w32c::testsettings::ScopedSetting display("DISPLAY", server.Name().c_str());
    Display* keep = XOpenDisplay(server.Name().c_str());
    ASSERT_NE(keep, nullptr);
    // Passes over the notices the child's window gets and returns the first text line.
    const auto readText = [](testkit::ChildProcess& reader) {
        reader.Send("read");
        for (;;) {
            const std::string line = reader.Expect();
            if (line.rfind("text ", 0) == 0) return line;
        }
    };
    // Held in an optional so that it can be ended in the middle of the test, before the next peer
    // connects.
    std::optional<selectionpeer::Peer> first(std::in_place, server.Name());
    ASSERT_TRUE(first->Ready());
    ASSERT_TRUE(first->Claim("first"));
    const Window window = first->WindowId();
    {
        testkit::ChildProcess reader("ClipboardOwnerChild");
        ASSERT_EQ(reader.Expect(), "ready");
        // The first copy is taken in under this window id, which gives a later process something
        // stale to mistake for the new text.
        EXPECT_EQ(readText(reader), "text first");
        // Ends the first program's connection, which gives its window id back to the server.
        first.reset();
        selectionpeer::Peer second(server.Name());
        ASSERT_TRUE(second.Ready());
        // The test means something only if the ids are equal, so it stops here when they are not.
        ASSERT_EQ(second.WindowId(), window) << "the server gave the next program another window id";
        ASSERT_TRUE(second.Claim("second"));
        reader.Send("quit");
        reader.Wait();
        testkit::ChildProcess later("ClipboardOwnerChild");
        ASSERT_EQ(later.Expect(), "ready");
        EXPECT_EQ(readText(later), "text second") << "never the older copy of the same window id";
        EXPECT_EQ(readText(later), "text second");
        // Each kind is asked for once although the later process read twice, and the earlier
        // reader asked for nothing.
        EXPECT_EQ(second.Asked(), (std::vector<std::string>{"TARGETS", "UTF8_STRING"}))
            << "the claim is taken in once by the process";
        later.Send("quit");
        later.Wait();
    }
    XCloseDisplay(keep);
}

// ---- The desktop's selection, against the family's programs in a second process -------------------------

class ClipboardDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string program = xvfb::FindProgram();
        if (program.empty() || access("/usr/bin/xclip", X_OK) != 0) GTEST_SKIP() << "needs Xvfb and xclip";
        ASSERT_TRUE(server.Start(program));
        // Set before the child is started below, so that the child works with this server.
        display.emplace("DISPLAY", server.Name().c_str());
        keep = XOpenDisplay(server.Name().c_str());
        ASSERT_NE(keep, nullptr);
        clipboard = XInternAtom(keep, "CLIPBOARD", False);
        child.emplace("ClipboardOwnerChild");
        ASSERT_EQ(child->Expect(), "ready");
    }
    void TearDown() override {
        // TearDown also runs after a skipped or failed SetUp, when neither the child nor the
        // connection need exist.
        if (child) {
            child->Send("quit");
            child->Wait();
        }
        if (keep) XCloseDisplay(keep);
    }
    // The child's next answer; the notices its window gets meanwhile come in any order and are passed over.
    std::string Answer() {
        for (;;) {
            std::string line = child->Expect();
            // A read of the child's own promise sends "render 13" and then "text promised text";
            // only the second is the answer.
            const bool notice = line == "destroy clipboard" || line == "draw clipboard" || line.rfind("render ", 0) == 0;
            if (!notice) return line;
        }
    }
    Window Owner() {
        XSync(keep, False);
        return XGetSelectionOwner(keep, clipboard);
    }
    // Waits, round trip by round trip, for an owner other than the given one.
    bool WaitForOwnerOtherThan(Window old) {
        // Measured in real time, which goes on even when the child runs on its test clock.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until) {
            const Window owner = Owner();
            if (owner != None && owner != old) return true;
        }
        return false;
    }
    // Members are destroyed in reverse order, so the child goes before the display setting, and
    // both go before the server.
    xvfb::Server server;
    std::optional<w32c::testsettings::ScopedSetting> display;
    Display* keep = nullptr;
    Atom clipboard = 0;
    std::optional<testkit::ChildProcess> child;
};

TEST_F(ClipboardDesktopTest, AFamilyCopyWithoutTextOutlivesTheDesktopsOlderText) {
    struct Case {
        // The word sent after "copy ", followed by the lines expected for "formats" and for
        // "read".
        const char* copy;
        std::string formats;
        const char* text;
    };
    const Case cases[] = {
        {"kind", "formats " + std::to_string(RegisteredFormat()), "text <none>"},
        {"image", "formats 2", "text <none>"},
        {"promised", "formats 13", "text promised text"},
        {"nothing", "formats", "text <none>"},
    };
    // xclip holds the older text of the first case; it ends when the family takes the selection, and the
    // test's own desktop program holds it for the others.
    ASSERT_TRUE(RunProgram({"xclip", "-selection", "clipboard", "-i", "-t", "UTF8_STRING", "-quiet"}, "older", false));
    ASSERT_TRUE(WaitForOwnerOtherThan(None)) << "xclip never took the selection";
    selectionpeer::Peer peer(server.Name());
    ASSERT_TRUE(peer.Ready());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.copy);
        // The first case finds xclip's text on the selection; for each later one the peer has to
        // claim it again.
        if (&c != cases) {
            ASSERT_TRUE(peer.Claim("older"));
        }
        child->Send(std::string("copy ") + c.copy);
        ASSERT_EQ(Answer(), "copied");
        child->Send("formats");
        // Older desktop text that still counted would show here as an extra 13.
        EXPECT_EQ(Answer(), c.formats);
        child->Send("read");
        EXPECT_EQ(Answer(), c.text);
    }
}

TEST_F(ClipboardDesktopTest, TextBeyondTheRequestSizeCrossesBothWays) {
    child->Send("put older");
    ASSERT_EQ(Answer(), "put");
    // Remembered so that the wait below can tell xclip's claim from the child's.
    const Window family = Owner();
    // About 5 and 20 MiB; the server takes requests of 16 MiB at most.
    const std::string in = BigText(250000);
    ASSERT_TRUE(RunProgram({"xclip", "-selection", "clipboard", "-i", "-t", "UTF8_STRING", "-quiet"}, in, false));
    ASSERT_TRUE(WaitForOwnerOtherThan(family)) << "xclip never took the selection";
    child->Send("readsum");
    // The text goes from UTF-8 to UTF-16 and back on its way, so a character broken between two
    // pieces would change the sum.
    EXPECT_EQ(Answer(), "sum " + SumOf(in)) << "from the desktop";

    // At 21 bytes a line this makes 21,000,000 bytes, more than one request can carry.
    const size_t lines = 1000000;
    child->Send("copy big " + std::to_string(lines));
    ASSERT_EQ(Answer(), "copied");
    const auto out = RunProgram({"xclip", "-selection", "clipboard", "-o", "-t", "UTF8_STRING"}, "");
    ASSERT_TRUE(out);
    EXPECT_EQ(SumOf(*out), SumOf(BigText(lines))) << "to the desktop";
}

TEST_F(ClipboardDesktopTest, AFailedTransferGivesNoTextNeverTheOlderOne) {
    // On the test clock a minute passes at once, so the limits are reached without real waiting.
    child->Send("testclock");
    ASSERT_EQ(Answer(), "clock");
    selectionpeer::Peer peer(server.Name());
    ASSERT_TRUE(peer.Ready());
    for (auto answer : {selectionpeer::Answer::Refuse, selectionpeer::Answer::StallIncr}) {
        SCOPED_TRACE(answer == selectionpeer::Answer::Refuse ? "refused" : "stalled");
        // Done anew for each case, so there is always an older text that could wrongly come back.
        child->Send("put older");
        ASSERT_EQ(Answer(), "put");
        ASSERT_TRUE(peer.Claim("newer", answer));
        child->Send("read");
        if (answer == selectionpeer::Answer::StallIncr) {
            // The clock may move only once the transfer has begun, or the time would pass before
            // the wait it should end.
            ASSERT_TRUE(peer.WaitStalled()) << "the transfer never began";
            child->Send("advance 60000");
        }
        EXPECT_EQ(Answer(), "text <none>");
    }
}

// An owner that sends one byte a piece, each just within the time allowed for a piece, does not hold a
// paste past the time allowed for the whole exchange: no text then, never a part or the older one.
TEST_F(ClipboardDesktopTest, AnOwnerThatTricklesIsGivenUpWhenTheWholeExchangeTakesTooLong) {
    child->Send("testclock");
    ASSERT_EQ(Answer(), "clock");
    child->Send("put older");
    ASSERT_EQ(Answer(), "put");
    selectionpeer::Peer peer(server.Name());
    ASSERT_TRUE(peer.Ready());
    const std::string text(40, 'x');
    ASSERT_TRUE(peer.Claim(text, selectionpeer::Answer::Trickle));
    child->Send("read");
    std::string answer;
    int released = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Returns true with a line when the child answered, true with an empty line when the peer
    // wants to send a piece not yet released, and false when the real time is up.
    const auto next = [&](std::string& line) {
        while (std::chrono::steady_clock::now() < until)
            if (child->Receive(line, 20)) {
                const bool notice = line == "destroy clipboard" || line == "draw clipboard" || line.rfind("render ", 0) == 0;
                if (!notice) return true;
            } else if (peer.PiecesWanted() > released) {
                line.clear();
                return true;
            }
        return false;
    };
    for (std::string line; answer.empty() && next(line);) {
        if (!line.empty()) {
            answer = line;
            break;
        }
        // 1.9 s of the child's clock before each piece, within the limit of a piece, told done before it goes.
        child->Send("advance-told 1900");
        // An empty line here is the same piece still waiting, since it is not released yet, so it
        // is passed over until the child answers.
        while (next(line) && line.empty()) {
        }
        // Any other line is the answer to the read: the child gave the exchange up while the clock
        // moved.
        if (line != "advanced") {
            answer = line;
            break;
        }
        // Released only after the clock has moved, so each piece arrives 1.9 s of that clock after
        // the one before.
        peer.ReleasePiece();
        ++released;
    }
    EXPECT_EQ(answer, "text <none>");
    // Five steps make 9.5 s and the sixth 11.4 s, so 7 leaves a little room. All 41 pieces would
    // take 77.9 s.
    EXPECT_LE(released, 7) << "given up after about 10 s of the clock, not after all " << text.size() + 1 << " pieces";
}

TEST_F(ClipboardDesktopTest, TheDesktopsOwnerIsAskedOncePerChangeAndForItsKindsOnlyByAFormatsQuery) {
    child->Send("put older");
    ASSERT_EQ(Answer(), "put");
    selectionpeer::Peer peer(server.Name());
    ASSERT_TRUE(peer.Ready());
    ASSERT_TRUE(peer.Claim("first"));
    for (int i = 0; i < 2; ++i) {
        child->Send("formats");
        EXPECT_EQ(Answer(), "formats 13");
    }
    // Two queries led to one request, and the text itself was not fetched merely to list the
    // formats.
    EXPECT_EQ(peer.Asked(), (std::vector<std::string>{"TARGETS"}));
    for (int i = 0; i < 2; ++i) {
        child->Send("read");
        EXPECT_EQ(Answer(), "text first");
    }
    // The read asks only for the text, as the kinds are known from the queries before.
    EXPECT_EQ(peer.Asked(), (std::vector<std::string>{"TARGETS", "UTF8_STRING"}));
    // A new copy by the same window is a new change.
    ASSERT_TRUE(peer.Claim("second"));
    child->Send("read");
    EXPECT_EQ(Answer(), "text second");
    // The new claim makes what was remembered worthless, so both requests are made again.
    EXPECT_EQ(peer.Asked(), (std::vector<std::string>{"TARGETS", "UTF8_STRING", "TARGETS", "UTF8_STRING"}));
}

TEST_F(ClipboardDesktopTest, AnOwnerThatNeverAnswersIsWaitedForOncePerChange) {
    child->Send("testclock");
    ASSERT_EQ(Answer(), "clock");
    child->Send("put older");
    ASSERT_EQ(Answer(), "put");
    selectionpeer::Peer peer(server.Name());
    ASSERT_TRUE(peer.Ready());
    ASSERT_TRUE(peer.Claim("never given", selectionpeer::Answer::Silent));
    child->Send("formats");
    // Without this wait the clock could move before the child began to wait, and nothing would
    // then end that wait.
    ASSERT_TRUE(peer.WaitAsked(1)) << "the owner was never asked";
    child->Send("advance 60000");
    EXPECT_EQ(Answer(), "formats") << "nothing came: no text, never the older one";
    child->Send("formats");
    // Answered without moving the clock again, so the failed request is remembered and not
    // repeated.
    EXPECT_EQ(Answer(), "formats");
    EXPECT_EQ(peer.Asked(), (std::vector<std::string>{"TARGETS"}));
}

} // namespace
