// Each X display connection of the program is used by one thread alone: a program that draws, shows
// and uses the desktop's clipboard from its own thread makes no Xlib call on a connection off the
// thread that owns it.
#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "testkit/ChildProcess.h"
#include "win32compat/Windows.h"
#include "win32compat/kernel/Utf.h"
#include "win32compat/testing/TestSettings.h"
#include "win32compat/testing/TestSurface.h"
#include "win32compat/user/DisplayOwner.h"
#include "testkit/XvfbServer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

namespace owner = w32c::displayowner;
namespace ts = w32c::testsurface;

constexpr int kLimitMs = 20000;
constexpr uint32_t kWorkAfterLoss = 50;
constexpr int kLossRounds = 12;

TEST(DisplayOwnerTest, OnlyCallsOffTheOwningThreadAreCounted) {
    const std::string program = xvfb::FindProgram();
    if (program.empty()) GTEST_SKIP() << "Xvfb is not installed";
    xvfb::Server server;
    ASSERT_TRUE(server.Start(program));
    XInitThreads();
    Display* dpy = nullptr;
    uint64_t ownCalls = 0;
    std::thread([&] {
        dpy = XOpenDisplay(server.Name().c_str());
        owner::Claim(dpy);
        const uint64_t before = owner::StrayCalls();
        XSync(dpy, False);
        XInternAtom(dpy, "WM_NAME", False);
        ownCalls = owner::StrayCalls() - before;
    }).join();
    ASSERT_NE(dpy, nullptr);
    EXPECT_EQ(ownCalls, 0u);
    const uint64_t before = owner::StrayCalls();
    XSync(dpy, False);
    EXPECT_GE(owner::StrayCalls() - before, 1u) << "a call from another thread";
    // Released, the connection is counted no more.
    owner::Release(dpy);
    const uint64_t released = owner::StrayCalls();
    XSync(dpy, False);
    EXPECT_EQ(owner::StrayCalls(), released);
    XCloseDisplay(dpy);
}

// ---- The program, in a process of its own: the clipboard's connection lasts as long as it ------------

HGLOBAL TextBlock(const std::u16string& text) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * 2);
    std::memcpy(GlobalLock(h), text.c_str(), (text.size() + 1) * 2);
    GlobalUnlock(h);
    return h;
}

// Draws, is shown, moves, reads the desktop's clipboard and puts text on it, all from its main thread;
// answers what it read, whether its window showed, and the calls made off a connection's thread.
QV_CHILD_MAIN(DisplayOwnerChild) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"QvOwned";
    if (!RegisterClassExW(&wc)) return 2;
    HWND h = CreateWindowExW(0, u"QvOwned", u"Owned", WS_POPUP | WS_VISIBLE, 20, 20, 160, 120, nullptr, nullptr,
                             nullptr, nullptr);
    if (!h) return 3;
    for (uint32_t i = 0; i < 20; ++i) ts::FillWindow(h, 0x102030 * i);
    ts::SyncDisplay();
    const bool shown = ts::DisplayWindowOf(h) != 0;
    SetWindowPos(h, nullptr, 40, 50, 200, 100, SWP_NOZORDER | SWP_NOACTIVATE);
    ts::FillWindow(h, 0x00FF00);
    ts::SyncDisplay();
    std::u16string read;
    if (OpenClipboard(h)) {
        if (HANDLE text = GetClipboardData(CF_UNICODETEXT)) {
            read = static_cast<const char16_t*>(GlobalLock(HGLOBAL(text)));
            GlobalUnlock(HGLOBAL(text));
        }
        EmptyClipboard();
        SetClipboardData(CF_UNICODETEXT, TextBlock(u"ours 日本"));
        CloseClipboard();
    }
    ts::SyncDisplay();
    testkit::ChildSend("read " + w32c::Utf16ToUtf8(read) + (shown ? " shown" : " hidden") +
                       " stray " + std::to_string(owner::StrayCalls()));
    // Ends when told, after the test saw our claim of the selection.
    testkit::ChildReceive();
    DestroyWindow(h);
    return 0;
}

// Owns CLIPBOARD on a connection of its own and serves its text as UTF8_STRING until it ends.
class ForeignOwner {
public:
    ForeignOwner(const std::string& display, const std::string& text) : text_(text) {
        dpy_ = XOpenDisplay(display.c_str());
        if (!dpy_) return;
        window_ = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 1, 1, 0, 0, 0);
        clipboard_ = XInternAtom(dpy_, "CLIPBOARD", False);
        XSetSelectionOwner(dpy_, clipboard_, window_, CurrentTime);
        XSync(dpy_, False);
        thread_ = std::thread([this] { Serve(); });
    }
    ~ForeignOwner() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (dpy_) XCloseDisplay(dpy_);
    }
    bool Owns() { return dpy_ && XGetSelectionOwner(dpy_, clipboard_) == window_; }
    Atom Clipboard() const { return clipboard_; }
    Window Ours() const { return window_; }

private:
    void Serve() {
        const Atom utf8 = XInternAtom(dpy_, "UTF8_STRING", False);
        while (!stop_) {
            while (XPending(dpy_)) {
                XEvent e;
                XNextEvent(dpy_, &e);
                if (e.type != SelectionRequest) continue;
                const XSelectionRequestEvent& r = e.xselectionrequest;
                XSelectionEvent reply{SelectionNotify, 0, True, dpy_, r.requestor, r.selection, r.target, None, r.time};
                if (r.target == utf8) {
                    XChangeProperty(dpy_, r.requestor, r.property, utf8, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(text_.data()), int(text_.size()));
                    reply.property = r.property;
                }
                XSendEvent(dpy_, r.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
                XFlush(dpy_);
            }
            pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
            poll(&p, 1, 50);
        }
    }

    std::string text_;
    Display* dpy_ = nullptr;
    Window window_ = 0;
    Atom clipboard_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
};

TEST(DisplayOwnerTest, AProgramThatDrawsAndUsesTheClipboardCallsXlibOnlyOnEachConnectionsThread) {
    const std::string program = xvfb::FindProgram();
    if (program.empty()) GTEST_SKIP() << "Xvfb is not installed";
    xvfb::Server server;
    ASSERT_TRUE(server.Start(program));
    w32c::testsettings::ScopedSetting display("DISPLAY", server.Name().c_str());
    XInitThreads();
    {
        ForeignOwner foreign(server.Name(), "from the desktop ¡Olé! かな");
        ASSERT_TRUE(foreign.Owns());
        testkit::ChildProcess child("DisplayOwnerChild");
        EXPECT_EQ(child.Expect(kLimitMs), "read from the desktop ¡Olé! かな shown stray 0");
        // The program's text took the selection from the foreign owner.
        bool taken = false;
        for (auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLimitMs);
             !taken && std::chrono::steady_clock::now() < until;)
            if (!(taken = !foreign.Owns())) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(taken) << "the program never claimed the selection";
        child.Send("quit");
        EXPECT_EQ(child.Wait(), 0);
    }
}

// Draws and holds the clipboard, and goes on drawing, moving and putting text on it while its server goes
// away and after; ends as a program does, closing its connections.
QV_CHILD_MAIN(LostServerChild) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"QvLost";
    if (!RegisterClassExW(&wc)) return 2;
    HWND h = CreateWindowExW(0, u"QvLost", u"Lost", WS_POPUP | WS_VISIBLE, 20, 20, 160, 120, nullptr, nullptr,
                             nullptr, nullptr);
    if (!h) return 3;
    auto work = [h](uint32_t i) {
        ts::FillWindow(h, 0x102030 * i);
        SetWindowPos(h, nullptr, 20 + int(i % 7), 20, 160 + int(i % 5), 120, SWP_NOZORDER | SWP_NOACTIVATE);
        if (OpenClipboard(h)) {
            EmptyClipboard();
            SetClipboardData(CF_UNICODETEXT, TextBlock(u"ours " + std::u16string(1, char16_t(u'a' + i % 26))));
            CloseClipboard();
        }
        if (OpenClipboard(h)) {
            GetClipboardData(CF_UNICODETEXT);
            CloseClipboard();
        }
        HWND other = CreateWindowExW(0, u"QvLost", u"Other", WS_POPUP | WS_VISIBLE, 5, 5, 30 + int(i % 9), 30,
                                     nullptr, nullptr, nullptr, nullptr);
        ts::FillWindow(other, 0x00FF00);
        ShowWindow(h, i % 2 ? SW_HIDE : SW_SHOWNA);
        ts::SyncDisplay();
        DestroyWindow(other);
        ts::SyncDisplay();
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    };
    for (uint32_t i = 0; i < 5; ++i) work(i);  // ends shown
    testkit::ChildSend(ts::DisplayWindowOf(h) != 0 ? "shown" : "hidden");
    // The server goes while we draw: the loss is met at whichever call is under way, often in the middle
    // of a run of calls. Then on for a while without a server.
    uint32_t i = 0;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLimitMs);
         ts::DisplayConnected() && std::chrono::steady_clock::now() < until;)
        work(i++);
    if (ts::DisplayConnected()) return 4;
    for (uint32_t after = 0; after < kWorkAfterLoss; ++after) work(i++);
    testkit::ChildSend("still here stray " + std::to_string(owner::StrayCalls()) + " after loss " +
                       std::to_string(owner::CallsAfterLoss()));
    DestroyWindow(h);
    return 0;
}

// The server goes while a program draws and owns the clipboard: the program keeps running, makes no call
// off a connection's thread, and ends cleanly with its connections' locks whole.
TEST(DisplayOwnerTest, AProgramWhoseServerWentAwayKeepsRunningAndEndsCleanly) {
    const std::string program = xvfb::FindProgram();
    if (program.empty()) GTEST_SKIP() << "Xvfb is not installed";
    // Where the loss is met differs from one run to the next: several runs cover the runs of calls.
    for (int round = 0; round < kLossRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        xvfb::Server server;
        ASSERT_TRUE(server.Start(program));
        w32c::testsettings::ScopedSetting display("DISPLAY", server.Name().c_str());
        testkit::ChildProcess child("LostServerChild");
        ASSERT_EQ(child.Expect(kLimitMs), "shown");
        server.Stop();
        EXPECT_EQ(child.Expect(kLimitMs), "still here stray 0 after loss 0");
        EXPECT_EQ(child.Wait(), 0);
    }
}

} // namespace
