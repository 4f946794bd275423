/*
 * Records the messages that reach a test's windows, so a test can check which came and in what
 * order. Both window classes registered by the fixture use one procedure, which logs a message and
 * then takes the handler's answer or falls back to DefWindowProcW. The query functions work on a
 * copy of the log, so messages may keep arriving while a test looks at the result. Log and handler
 * belong to the whole process, so set-up empties both before a test begins.
 */
#pragma once
// Test helpers for the window manager: a window class whose procedure records every message (and can be
// told to answer some of them itself), and a fixture that cleans windows, classes and input up again.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "win32compat/kernel/Clock.h"
#include "win32compat/testing/TestInput.h"
#include "win32compat/user/WinUser.h"

namespace ut {

struct Event {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

using Handler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

inline std::mutex& LogLock() {
    static std::mutex m;
    return m;
}
inline std::vector<Event>& Log() {
    static std::vector<Event> v;
    return v;
}
inline Handler& CurrentHandler() {
    static Handler h;
    return h;
}

inline LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Handler h;
    {
        // The handler is copied under the lock and run after it is released. A handler that sends
        // a message re-enters this procedure on the same thread, and a std::mutex must not be
        // locked twice there.
        std::lock_guard<std::mutex> g(LogLock());
        Log().push_back({hwnd, msg, wParam, lParam});
        h = CurrentHandler();
    }
    if (h) {
        // An empty optional means "not handled", so a handler can answer 0 and still keep
        // DefWindowProcW from running.
        if (auto r = h(hwnd, msg, wParam, lParam)) return *r;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

inline void ClearLog() {
    std::lock_guard<std::mutex> g(LogLock());
    Log().clear();
}

inline std::vector<Event> Events() {
    std::lock_guard<std::mutex> g(LogLock());
    return Log();
}

// The messages one window received (all windows for null), with the ones in skip left out.
inline std::vector<UINT> Messages(HWND hwnd = nullptr, std::vector<UINT> skip = {}) {
    std::vector<UINT> out;
    for (auto& e : Events())
        if ((!hwnd || e.hwnd == hwnd) && std::find(skip.begin(), skip.end(), e.msg) == skip.end()) out.push_back(e.msg);
    return out;
}

// (window, message) pairs in order, only for the messages named.
inline std::vector<std::pair<HWND, UINT>> Trace(std::vector<UINT> only) {
    std::vector<std::pair<HWND, UINT>> out;
    for (auto& e : Events())
        if (std::find(only.begin(), only.end(), e.msg) != only.end()) out.emplace_back(e.hwnd, e.msg);
    return out;
}

inline std::optional<Event> Last(HWND hwnd, UINT msg) {
    auto ev = Events();
    // Searches from the end for the newest match. Null is no wildcard for the window here, unlike
    // in Count.
    for (auto it = ev.rbegin(); it != ev.rend(); ++it)
        if (it->hwnd == hwnd && it->msg == msg) return *it;
    return std::nullopt;
}

inline int Count(HWND hwnd, UINT msg) {
    int n = 0;
    for (auto& e : Events())
        if ((!hwnd || e.hwnd == hwnd) && e.msg == msg) ++n;
    return n;
}

inline constexpr const WCHAR* kClass = u"QvRecording";
inline constexpr const WCHAR* kPlainClass = u"QvRecordingNoDbl";

class UserTest : public ::testing::Test {
protected:
    void SetUp() override {
        w32c::testinput::SetDesktop(nullptr);
        w32c::testinput::Reset();
        w32c::clock::EnableTestClock();
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = RecordingProc;
        wc.cbWndExtra = 16;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kClass;
        ASSERT_NE(RegisterClassExW(&wc), 0);
        // Without CS_DBLCLKS, the second of two quick clicks arrives as a plain button-down
        // message.
        wc.style = 0;
        wc.lpszClassName = kPlainClass;
        ASSERT_NE(RegisterClassExW(&wc), 0);
        ClearLog();
        CurrentHandler() = nullptr;
    }

    void TearDown() override {
        // Destroying windows still sends messages, and a handler may refer to locals of the test
        // body that are gone by now.
        CurrentHandler() = nullptr;
        // Newest first, so children go before parents made earlier; IsWindow skips those already
        // destroyed.
        for (auto it = made_.rbegin(); it != made_.rend(); ++it)
            if (IsWindow(*it)) DestroyWindow(*it);
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
        UnregisterClassW(kClass, nullptr);
        UnregisterClassW(kPlainClass, nullptr);
        w32c::testinput::Reset();
        w32c::clock::DisableTestClock();
    }

    HWND Make(DWORD style, RECT r, HWND parent = nullptr, DWORD exStyle = 0, const WCHAR* cls = kClass,
              const WCHAR* title = u"", HMENU menu = nullptr) {
        // Edges become sizes here: {40, 30, 104, 78} gives a window of 64 by 48.
        HWND h = CreateWindowExW(exStyle, cls, title, style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                                 menu, nullptr, nullptr);
        if (h) made_.push_back(h);
        return h;
    }

    // A shown, active top-level popup at r with nothing logged yet.
    HWND Shown(RECT r, DWORD style = WS_POPUP) {
        HWND h = Make(style | WS_VISIBLE, r);
        w32c::testinput::Pump();
        ClearLog();
        return h;
    }

    std::vector<HWND> made_;
};

} // namespace ut
