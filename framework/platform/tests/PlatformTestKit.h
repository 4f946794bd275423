/*
 * Collects what windows and callbacks receive so a test can compare it afterwards. The logs, the
 * handler and the consume setting are function-local statics, because the window procedure and the
 * callbacks have no pointer back to the fixture. SetUp empties them, registers the class and
 * installs the application record; a test then makes windows with Shown, runs the queue through
 * Drain or RunUntilQueued and reads the logs. The mutex covers the message log inside Proc and
 * CountOf, while the other shared state is used without it.
 */
#pragma once
// A headless desktop, a recording window class and a platform application record whose callbacks log
// what they receive, for the platform layer's tests.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <vector>

#include "framework/platform/MessageLoopWin.h"
#include "framework/platform/SPlatformApplication.h"
#include "framework/platform/WindowTableWin.h"
#include "win32compat/kernel/Clock.h"
#include "win32compat/testing/TestInput.h"
#include "win32compat/Windows.h"

namespace pt {

struct Logged {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
};

// Not recursive: a caller that holds it must not call CountOf or send a message that reaches Proc
// on the same thread.
inline std::mutex& Lock() {
    static std::mutex m;
    return m;
}
inline std::vector<Logged>& Messages() {
    static std::vector<Logged> v;
    return v;
}
inline std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)>& Handler() {
    static std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)> h;
    return h;
}
inline int CountOf(UINT msg) {
    std::lock_guard<std::mutex> g(Lock());
    int n = 0;
    for (auto& m : Messages()) n += m.msg == msg;
    return n;
}

inline LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    {
        // The lock ends with this block, before the handler and DefWindowProcW run, since both can
        // send further messages that enter Proc again on this thread.
        std::lock_guard<std::mutex> g(Lock());
        Messages().push_back({hwnd, msg, wParam});
    }
    LRESULT r = 0;
    // A handler that returns true ends the message with r as the result, 0 unless it set one.
    // After false, r is dropped and the default procedure answers.
    if (Handler() && Handler()(hwnd, msg, wParam, lParam, r)) return r;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

inline std::vector<Zantor::Legacy::SKeyRecord>& Keys() {
    static std::vector<Zantor::Legacy::SKeyRecord> v;
    return v;
}
inline std::vector<Zantor::Legacy::SAltKeyNotification>& AltReports() {
    static std::vector<Zantor::Legacy::SAltKeyNotification> v;
    return v;
}
// Key messages the keyboard callback consumes, by kind and character (0 consumes nothing).
inline int& ConsumeChar() {
    static int c = 0;
    return c;
}

inline constexpr const WCHAR* kTestClass = u"QvPlatformTest";

class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        w32c::testinput::SetDesktop(nullptr);
        w32c::testinput::Reset();
        w32c::clock::EnableTestClock();
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = Proc;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kTestClass;
        ASSERT_NE(RegisterClassExW(&wc), 0);
        Messages().clear();
        Keys().clear();
        AltReports().clear();
        ConsumeChar() = 0;
        Handler() = nullptr;
        app_.callbacks.keyboard = [](Zantor::Legacy::SPlatformApplication*, Zantor::Legacy::SKeyRecord* k) {
            // The copy is taken before the answer is set, so the log shows the record as it
            // arrived.
            Keys().push_back(*k);
            if (ConsumeChar() && k->kind == 3 && k->charCode == ConsumeChar()) k->answer = 1;
        };
        app_.callbacks.altKey = [](Zantor::Legacy::SPlatformApplication*,
                                   Zantor::Legacy::SAltKeyNotification* n) { AltReports().push_back(*n); };
        Zantor::Legacy::SetPlatformApplication(&app_);
    }

    void TearDown() override {
        Handler() = nullptr;
        Zantor::Legacy::SetPlatformApplication(nullptr);
        Zantor::Legacy::SetMainWindowHandle(nullptr);
        // Newest first, so an owned window goes before its owner. IsWindow skips windows the test
        // has already destroyed.
        for (auto it = made_.rbegin(); it != made_.rend(); ++it)
            if (IsWindow(*it)) DestroyWindow(*it);
        MSG m;
        // Emptying the queue also removes a leftover WM_QUIT, which would end the loop of the next
        // test at once.
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
        UnregisterClassW(kTestClass, nullptr);
        w32c::testinput::Reset();
        w32c::clock::DisableTestClock();
    }

    // A shown, active popup at r.
    HWND Shown(RECT r) {
        HWND h = CreateWindowExW(0, kTestClass, u"", WS_POPUP | WS_VISIBLE, r.left, r.top, r.right - r.left,
                                 r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
        if (h) made_.push_back(h);
        SetForegroundWindow(h);
        SetFocus(h);
        w32c::testinput::Pump();
        // Creation and activation messages are dropped here, so counts in a test start from a
        // shown window.
        Messages().clear();
        return h;
    }

    // Runs the application's loop over what is posted now; input waits behind a quit.
    int RunUntilQueued(int code = 0) {
        PostQuitMessage(code);
        return Zantor::Legacy::RunMessageLoop(&app_, &stop_, 0, nullptr, nullptr);
    }

    // Handles everything queued, input included, the way the loop does.
    void Drain() { ASSERT_EQ(Zantor::Legacy::DrainPendingMessages(&app_), 1); }

    Zantor::Legacy::SPlatformApplication app_;
    int stop_ = 0;
    std::vector<HWND> made_;
};

} // namespace pt
