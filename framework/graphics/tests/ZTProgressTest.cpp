// The progress object on the test clock, with recording hooks and the progress window registry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTEventSignal.h"
#include "framework/app/tests/ProgressWindowScope.h"
#include "framework/app/ZTProgressWindow.h"
#include "framework/foundation/ZTException.h"
#include "framework/graphics/ZTProgress.h"
#include "win32compat/kernel/Clock.h"

using namespace Zantor;

namespace {

// Answers the cancel poll from the n-th poll on.
class ScriptedProgress : public ZTProgress {
public:
    ScriptedProgress(bool cancellable, int cancelAt) : ZTProgress(0, cancellable), m_cancelAt(cancelAt) {}
    // Counts the calls of PollCancel, which lets a test see whether a refresh got as far as the
    // poll.
    int polls = 0;

protected:
    bool PollCancel() override { return ++polls >= m_cancelAt; }

private:
    int m_cancelAt;
};

struct Recorded {
    int begins = 0, ends = 0, drains = 0;
    bool escape = false;
    // The drain's answer: 1 while the operation may go on.
    int drainAnswer = 1;
};
// Global so that the hook lambdas can reach it without captures; SetUp puts it back to its
// defaults for each test.
Recorded g_seen;

class Progress : public ::testing::Test {
protected:
    void SetUp() override {
        // From here on time moves only through Advance, so the delays in the tests are exact and
        // nothing waits.
        w32c::clock::EnableTestClock();
        g_seen = Recorded();
        SProgressHooks hooks;
        hooks.beginWaitCursor = [] { ++g_seen.begins; };
        hooks.endWaitCursor = [] { ++g_seen.ends; };
        hooks.isEscapeDown = [] { return g_seen.escape; };
        // The comma expression counts the call first and then returns the answer the test has set.
        hooks.drainMessages = [] { return ++g_seen.drains, g_seen.drainAnswer; };
        SetProgressHooks(hooks);
        registries = std::make_unique<apptest::ProgressWindowScope>();
    }
    void TearDown() override {
        // The registry scope goes first, while the hooks and the test clock it was created under
        // are still in place.
        registries.reset();
        SetProgressHooks(SProgressHooks());
        w32c::clock::DisableTestClock();
    }
    static void Advance(uint64_t ms) { w32c::clock::Advance(ms); }
    std::unique_ptr<apptest::ProgressWindowScope> registries;
};

} // namespace

TEST_F(Progress, AnOperationWithinASecondShowsNothing) {
    auto p = ZTProgress::Create(1, false);
    Advance(900);
    ProgressSetPosition(p, 1);
    EXPECT_EQ(p->GetState(), ZTProgress::kIdle);
    // Destroying an idle object must not end a wait cursor that never began.
    p.reset();
    EXPECT_EQ(g_seen.begins, 0);
    EXPECT_EQ(g_seen.ends, 0);
}

TEST_F(Progress, InteractiveModeGoesFromCursorToWindow) {
    auto p = ZTProgress::Create(1, true);
    ProgressSetRange(p, 10);
    Advance(500);
    ProgressUpdate(p);
    EXPECT_EQ(p->GetState(), ZTProgress::kIdle);
    Advance(700);
    ProgressUpdate(p);
    EXPECT_EQ(p->GetState(), ZTProgress::kBusy);
    EXPECT_EQ(g_seen.begins, 1);
    // This makes 500 + 700 + 2300 = 3500 ms since creation, enough for the step from the cursor to
    // the window.
    Advance(2300);
    ProgressUpdate(p);
    EXPECT_EQ(p->GetState(), ZTProgress::kWindow);
    EXPECT_EQ(g_seen.ends, 1) << "the cursor ends as the window opens";
    EXPECT_EQ(p->GetWindowId(), ZTProgressWindow::kFirstId);
    // Three updates have run but only the one that reached the window drained messages; idle and
    // busy refreshes do not.
    EXPECT_EQ(g_seen.drains, 1);
    // Cancelling through the window's button.
    ZTProgressWindow::MarkCancelled(p->GetWindowId());
    g_seen.escape = false;
    // 60 ms gets past the 50 ms gate, so the next update really polls and finds the mark left in
    // the registry.
    Advance(60);
    ProgressUpdate(p);
    EXPECT_TRUE(ProgressIsCancelled(p));
    p.reset();
    EXPECT_EQ(g_seen.ends, 1) << "destroyed in state 3: the window closes, the cursor was ended already";
}

TEST_F(Progress, ATimeFirstReportedLateStillGoesThroughTheCursor) {
    auto p = ZTProgress::Create(1, false);
    Advance(5000);
    // One update walks through both transitions, which is why the cursor both begins and ends
    // within it.
    ProgressUpdate(p);
    EXPECT_EQ(p->GetState(), ZTProgress::kWindow) << "both delays have passed by the one refresh";
    EXPECT_EQ(g_seen.begins, 1);
    EXPECT_EQ(g_seen.ends, 1);
}

TEST_F(Progress, CursorModesNeverOpenAWindow) {
    // Mode 2 waits like mode 1 before it shows the cursor but stops there; mode 3 is busy from its
    // creation, before any update.
    auto two = ZTProgress::Create(2, false);
    Advance(10000);
    ProgressUpdate(two);
    EXPECT_EQ(two->GetState(), ZTProgress::kBusy);
    auto three = ZTProgress::Create(3, false);
    EXPECT_EQ(three->GetState(), ZTProgress::kBusy) << "at once";
    Advance(10000);
    ProgressUpdate(three);
    EXPECT_EQ(three->GetState(), ZTProgress::kBusy);
    EXPECT_EQ(g_seen.begins, 2);
    two.reset();
    three.reset();
    EXPECT_EQ(g_seen.ends, 2) << "each wait cursor ended exactly once";
    // Other modes stay idle but still poll Escape when cancellable.
    auto none = ZTProgress::Create(7, true);
    Advance(10000);
    g_seen.escape = true;
    ProgressUpdate(none);
    EXPECT_EQ(none->GetState(), ZTProgress::kIdle);
    EXPECT_TRUE(ProgressIsCancelled(none));
}

TEST_F(Progress, RefreshesReachTheWindowAtMostEvery50ms) {
    auto p = ZTProgress::Create(1, false);
    Advance(3500);
    ProgressUpdate(p);
    ASSERT_EQ(p->GetState(), ZTProgress::kWindow);
    const int drains = g_seen.drains;
    Advance(51);
    ProgressSetPosition(p, 1);
    EXPECT_EQ(g_seen.drains, drains + 1);
    Advance(30);
    ProgressSetPosition(p, 2);
    EXPECT_EQ(g_seen.drains, drains + 1) << "30 ms after the last refresh: gated";
    // 30 + 21 = 51 ms since the last refresh that went through; the gated call in between did not
    // restart the interval.
    Advance(21);
    ProgressUpdate(p);
    EXPECT_EQ(g_seen.drains, drains + 2) << "the held change goes with the next refresh";
}

TEST_F(Progress, SettersStoreOnlyChangesAndAnEmptyPointerIsQuiet) {
    auto p = std::make_shared<ScriptedProgress>(true, 1000);
    ProgressSetKind(p, 1);
    // The kind can go from zero to a value and back to zero, but a second value does not replace
    // the first.
    ProgressSetKind(p, 2);
    EXPECT_EQ(p->GetKind(), 1) << "a change between two non-zero values is ignored";
    ProgressSetKind(p, 0);
    EXPECT_EQ(p->GetKind(), 0);
    ProgressSetMessage(p, ZTString("a"));
    const int polls = p->polls;
    // With the gate open again, an unchanged poll count can only mean that no refresh was tried,
    // not that one was held back.
    Advance(100);
    ProgressSetMessage(p, ZTString("a"));
    // The range is already 0 and the object already cancellable, so neither call is a change.
    ProgressSetRange(p, 0);
    ProgressSetCancellable(p, true);
    EXPECT_EQ(p->polls, polls) << "no refresh without a change";
    ProgressSetMessage(p, ZTString("b"));
    EXPECT_EQ(p->polls, polls + 1);
    EXPECT_TRUE(ZTString::IsEqual(p->GetMessage(), ZTString("b")));

    // With an empty pointer the setters do nothing, and the queries answer 0 or false.
    std::shared_ptr<ZTProgress> none;
    ProgressSetRange(none, 5);
    ProgressSetPosition(none, 5);
    ProgressSetMessage(none, ZTString("x"));
    ProgressSetKind(none, 1);
    ProgressSetCancellable(none, true);
    ProgressUpdate(none);
    EXPECT_FALSE(ProgressIsCancelled(none));
    EXPECT_EQ(ProgressGetRange(none), 0);
    EXPECT_EQ(ProgressGetPosition(none), 0);
}

TEST_F(Progress, ACancelStaysAndCountsOnlyWhenCancellable) {
    // The second poll is the first to say yes. The first update polls without any time having
    // passed, so the gate does not hold back an object's first refresh.
    auto p = std::make_shared<ScriptedProgress>(true, 2);
    ProgressUpdate(p);
    EXPECT_FALSE(ProgressIsCancelled(p));
    Advance(51);
    ProgressUpdate(p);
    EXPECT_TRUE(ProgressIsCancelled(p));
    Advance(51);
    ProgressUpdate(p);
    EXPECT_TRUE(ProgressIsCancelled(p)) << "never withdrawn";
    EXPECT_EQ(p->polls, 2) << "no more polling once requested";
    // This one would say yes at its very first poll, so a count of 0 shows that it is never asked.
    auto fixed = std::make_shared<ScriptedProgress>(false, 1);
    ProgressUpdate(fixed);
    EXPECT_FALSE(ProgressIsCancelled(fixed));
    EXPECT_EQ(fixed->polls, 0);
    // Escape counts only when cancellable.
    g_seen.escape = true;
    auto escaped = ZTProgress::Create(1, true);
    ProgressUpdate(escaped);
    EXPECT_TRUE(ProgressIsCancelled(escaped));
}

// The drain's answer that a quit or a close waits (2 or 4) asks the operation to stop: a cancellable one
// counts it as cancelled, any other learns it from its own question; an error answer (3) does too.
TEST_F(Progress, ADrainThatMeetsACloseAsksTheOperationToStop) {
    for (const bool cancellable : {true, false}) {
        for (const int answer : {2, 3, 4}) {
            SCOPED_TRACE(std::to_string(answer) + (cancellable ? " cancellable" : " not cancellable"));
            // The previous round left a stop answer behind; 1 is needed again so that the first
            // update can show that no stop is requested yet.
            g_seen.drainAnswer = 1;
            auto p = ZTProgress::Create(1, cancellable);
            // Set directly to the window state, because only there does an update drain messages;
            // this saves running through both delays.
            p->SetState(ZTProgress::kWindow);
            Advance(60);
            ProgressUpdate(p);
            EXPECT_FALSE(ProgressIsStopRequested(p));
            g_seen.drainAnswer = answer;
            Advance(60);
            ProgressUpdate(p);
            EXPECT_TRUE(ProgressIsStopRequested(p));
            // The stop request holds in both cases, but it counts as a cancel only for a
            // cancellable object.
            EXPECT_EQ(ProgressIsCancelled(p), cancellable);
        }
    }
    g_seen.drainAnswer = 1;
    EXPECT_FALSE(ProgressIsStopRequested(nullptr));
}

TEST_F(Progress, TheWindowNeedsTheRegistry) {
    ZTProgressWindow::Destroy();
    auto p = ZTProgress::Create(1, false);
    Advance(3500);
    try {
        // Without the registry the window cannot be opened, and the exception leaves through the
        // update that tried to.
        ProgressUpdate(p);
        ADD_FAILURE() << "no exception";
    } catch (const ZTException& e) {
        EXPECT_EQ(e.GetCode(), 1);
    }
    EXPECT_THROW(ConnectProgressWindowEvent(ZTProgressWindow::WindowOpenedKind(), [](ZTEvent&) { return 0u; }),
                 ZTException);
    // Once the registry exists again, the same connection that threw above succeeds.
    ZTProgressWindow::Create();
    EXPECT_TRUE(ConnectProgressWindowEvent(ZTProgressWindow::WindowOpenedKind(), [](ZTEvent&) { return 0u; }).connected());
}
