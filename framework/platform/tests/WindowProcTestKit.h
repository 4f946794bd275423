/*
 * Logs what the window procedure under test passes to its callbacks. A message reaches a callback,
 * Record or RecordApp lets Answer edit the notification, then a copy goes into Calls, which tests
 * read back through Of and KindsOf. The three stores are statics that outlive a test, so SetUp
 * empties them. A test clears Calls again before a step whose calls it wants to count.
 */
#pragma once
// Framework windows whose callbacks record every notification they receive (a copy per call) and answer
// what the test set, plus an application record that does the same for its slots.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "framework/platform/MessageLoopWin.h"
#include "framework/platform/PlatformFrameworkWin.h"
#include "framework/platform/PlatformWindowWin.h"
#include "framework/platform/SPlatformApplication.h"
#include "framework/platform/SPlatformNotification.h"
#include "framework/platform/WindowProcWin.h"
#include "framework/platform/WindowTableWin.h"
#include "framework/platform/tests/FrameworkTeardown.h"
#include "win32compat/kernel/Clock.h"
#include "win32compat/testing/TestInput.h"
#include "win32compat/Windows.h"

namespace wpt {

using namespace Zantor::Legacy;

// Slots of the window table by number; application slots are 100 + their number.
struct Call {
    // RecordApp<4>, for example, logs as 104, so it can't be mixed up with window slot 4.
    int slot;
    // Null for application calls.
    SPlatformWindow* record;
    // Copied after Answer has run, so it holds the test's edits as well as the incoming words.
    SPlatformNotification n;
};

inline std::vector<Call>& Calls() {
    static std::vector<Call> v;
    return v;
}
// Called before a window or application callback returns, to write answers.
inline std::function<void(int slot, SPlatformNotification&)>& Answer() {
    // Empty means no answer. Callers test it first, because calling an empty std::function throws.
    static std::function<void(int, SPlatformNotification&)> f;
    return f;
}
// Window events and thread events share this list; an entry doesn't tell which callback wrote it.
inline std::vector<uint32_t>& EventWords() {
    static std::vector<uint32_t> v;
    return v;
}

// The slot is a template argument, so the function needs no captured state to know its number.
template <int Slot>
int Record(SPlatformWindow* r, SPlatformNotification* n) {
    if (Answer()) Answer()(Slot, *n);
    Calls().push_back({Slot, r, *n});
    return 1;
}

template <int Slot>
void RecordApp(SPlatformApplication*, SPlatformNotification* n) {
    if (Answer()) Answer()(100 + Slot, *n);
    Calls().push_back({100 + Slot, nullptr, *n});
}

// The calls of one slot, in order.
inline std::vector<SPlatformNotification> Of(int slot) {
    std::vector<SPlatformNotification> out;
    for (auto& c : Calls())
        if (c.slot == slot) out.push_back(c.n);
    return out;
}
// Word 0 is the kind: one call that both moves and resizes a window reads {2, 4} for slot 4.
inline std::vector<int32_t> KindsOf(int slot) {
    std::vector<int32_t> out;
    for (auto& c : Calls())
        if (c.slot == slot) out.push_back(c.n.words[0]);
    return out;
}

inline SPlatformWindowCallbacks AllCallbacks() {
    SPlatformWindowCallbacks c{};
    c.created = [](SPlatformWindow*) { return 1; };
    c.close = Record<1>;
    c.systemCommand = Record<2>;
    c.showActivate = Record<3>;
    c.moveSize = Record<4>;
    // A view answers what Windows found unless the test says otherwise.
    c.hitTest = [](SPlatformWindow* r, SPlatformNotification* n) {
        // Set before Record runs, so that Answer can still overwrite word 4.
        n->words[4] = n->words[3];
        return Record<5>(r, n);
    };
    c.draw = Record<6>;
    c.mouse = Record<7>;
    c.keyboard = Record<9>;
    c.inputMethod = Record<10>;
    c.gesture = Record<11>;
    c.timer = Record<12>;
    c.tooltipText = Record<13>;
    c.windowEvent = [](SPlatformWindow*, uint32_t word) {
        EventWords().push_back(word);
        return 1;
    };
    return c;
}

class WindowProcTest : public ::testing::Test {
protected:
    void SetUp() override {
        w32c::testinput::SetDesktop(nullptr);
        w32c::testinput::Reset();
        w32c::clock::EnableTestClock();
        Calls().clear();
        EventWords().clear();
        Answer() = nullptr;
        ResetInputState();
        // 38 is the 36 characters of the GUID plus two braces, without the terminator.
        app_.applicationId = Zantor::ZTString(u"{6d0e2c1a-3b4f-4e5a-9c8d-7f6e5d4c3b2a}", 38);
        app_.callbacks.quit = RecordApp<4>;
        app_.callbacks.state = RecordApp<6>;
        app_.callbacks.clipboard = RecordApp<9>;
        app_.callbacks.display = RecordApp<10>;
        app_.callbacks.device = RecordApp<11>;
        app_.callbacks.power = RecordApp<12>;
        app_.callbacks.threadEvent = [](SPlatformApplication*, uint32_t word) { EventWords().push_back(word); };
        SetPlatformApplication(&app_);
        callbacks_ = AllCallbacks();
    }

    void TearDown() override {
        // Must come first: the lambda may hold references to locals of the finished test, and
        // taking windows down can still run callbacks.
        Answer() = nullptr;
        pt::TakeDownFramework(made_);
        SetPlatformApplication(nullptr);
        w32c::testinput::Reset();
        w32c::clock::DisableTestClock();
    }

    // The record stays in made_ even if the test destroys the window itself.
    SPlatformWindow* Make(int32_t kind, int32_t level = 0, uint32_t flags = 0) {
        SPlatformWindow* r = CreatePlatformWindow(callbacks_, level, flags, kind, 0, nullptr, nullptr);
        made_.push_back(r);
        return r;
    }

    // Placed, shown, active and focused, with nothing recorded yet.
    SPlatformWindow* Shown(int32_t kind, RECT at, int32_t level = 0, uint32_t flags = 0) {
        SPlatformWindow* r = Make(kind, level, flags);
        // Takes width and height: {100, 100, 400, 300} gives a window of 300 by 200.
        SetWindowPos(r->handle, nullptr, at.left, at.top, at.right - at.left, at.bottom - at.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        ShowWindow(r->handle, SW_SHOW);
        SetForegroundWindow(r->handle);
        SetFocus(r->handle);
        // Delivers posted messages before the clear; otherwise they would be logged in the test's
        // first step.
        Drain();
        // Wipes the calls of all windows, not just this one.
        Calls().clear();
        return r;
    }

    void Drain() { DrainPendingMessages(&app_); }

    SPlatformApplication app_;
    SPlatformWindowCallbacks callbacks_{};
    std::vector<SPlatformWindow*> made_;
};

} // namespace wpt
