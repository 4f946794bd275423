/*
 * Runs real worker threads through their life: started at a gate, fed events, released, told to
 * stop, joined and freed. An event travels as a ticket: StoreEvent puts it in the pool,
 * PostThreadEvent posts the number, and Receive trades it back with TakeEvent. The fixture creates
 * the pool before each test and destroys it afterwards, so a thread has to be stopped before its
 * test returns. Results gather in a Worker on the test's stack, which has to outlive the thread
 * for the same reason.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "framework/app/ZTEventPool.h"
#include "framework/platform/MessageLoopWin.h"
#include "framework/platform/PlatformThreadWin.h"
#include "win32compat/kernel/Threads.h"
#include "win32compat/Windows.h"

using namespace Zantor::Legacy;

namespace {

struct Worker {
    // Atomic because the test reads it while the thread may be running. The plain fields are read
    // after the thread has been joined or stopped.
    std::atomic<int> ran{0};
    std::vector<uint32_t> kinds;
    int priorityAtStart = -100;
    BOOL lastWait = 99;
};

constexpr uint32_t kStopKind = 999;

// Takes events until one of the stop kind; each word is a pool ticket.
void Receive(SPlatformThread*, void* data) {
    auto* w = static_cast<Worker*>(data);
    // Sampled before the first wait, so it shows a priority that was set while the thread stood at
    // the gate.
    w->priorityAtStart = GetThreadPriority(GetCurrentThread());
    ++w->ran;
    uint32_t word = 0;
    BOOL r;
    // Compared with zero rather than tested for truth, so that a negative result ends the loop as
    // well as the 0 of a quit.
    while ((r = WaitThreadEvent(&word)) > 0) {
        auto e = Zantor::TakeEvent(word);
        // Leaving here keeps r at 1, so a lastWait of 1 tells a stop event from a quit, which
        // would leave 0.
        if (e && e->GetKind() == kStopKind) break;
        // A ticket the pool does not know is logged as 0, which makes the comparison of kinds fail
        // visibly.
        w->kinds.push_back(e ? e->GetKind() : 0);
    }
    w->lastWait = r;
}

class PlatformThreadTest : public ::testing::Test {
protected:
    void SetUp() override { Zantor::CreateEventPool(); }
    void TearDown() override { Zantor::DestroyEventPool(); }
};

void TellStop(SPlatformThread* t) { ASSERT_NE(PostThreadEvent(t, Zantor::StoreEvent(Zantor::ZTEvent(kStopKind))), 0); }

} // namespace

TEST_F(PlatformThreadTest, PostRightAfterStartIsReceivedAfterGateOpens) {
    Worker w;
    SPlatformThread* t = StartThread(Receive, 1, &w);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->userData, &w);
    for (uint32_t kind : {21u, 22u, 23u}) EXPECT_NE(PostThreadEvent(t, Zantor::StoreEvent(Zantor::ZTEvent(kind))), 0);
    EXPECT_EQ(w.ran.load(), 0);  // still at the gate
    SetThreadPriorityLevel(t, 5);
    EXPECT_TRUE(ReleaseThread(t));
    EXPECT_TRUE(ReleaseThread(t));  // a second opening is harmless
    TellStop(t);
    JoinThread(t);
    EXPECT_EQ(w.ran.load(), 1);
    EXPECT_EQ(w.kinds, (std::vector<uint32_t>{21, 22, 23}));
    EXPECT_EQ(w.lastWait, 1);
    EXPECT_EQ(w.priorityAtStart, THREAD_PRIORITY_HIGHEST);
    // Each posted event, the stop event included, was taken by the worker, so no ticket is left in
    // the pool.
    EXPECT_EQ(Zantor::GetEventPool()->GetCount(), 0u);
    StopThread(t);
}

TEST_F(PlatformThreadTest, StopBeforeReleaseNeverRunsFunction) {
    Worker w;
    SPlatformThread* t = StartThread(Receive, 1, &w);
    ASSERT_NE(t, nullptr);
    // Stopping has to end a thread that still waits at its gate, without letting it into Receive.
    StopThread(t);
    EXPECT_EQ(w.ran.load(), 0);
}

TEST_F(PlatformThreadTest, PriorityKinds) {
    const std::pair<int, int> cases[] = {{1, THREAD_PRIORITY_LOWEST},      {2, THREAD_PRIORITY_BELOW_NORMAL},
                                         {3, THREAD_PRIORITY_NORMAL},      {0, THREAD_PRIORITY_NORMAL},
                                         {4, THREAD_PRIORITY_ABOVE_NORMAL}, {5, THREAD_PRIORITY_HIGHEST},
                                         {9, THREAD_PRIORITY_NORMAL}};
    Worker w;
    SPlatformThread* t = StartThread(Receive, 1, &w);
    ASSERT_NE(t, nullptr);
    for (auto [kind, priority] : cases) {
        // The subtraction gives 4 for kind 5 and 5 for the others. Each case therefore starts from
        // a priority other than the expected one, and a call that changes nothing fails.
        SetThreadPriorityLevel(t, 5 - (kind == 5));  // move away first
        SetThreadPriorityLevel(t, kind);
        EXPECT_EQ(GetThreadPriority(t->thread), priority) << kind;
    }
    SetThreadPriorityLevel(nullptr, 1);
    ReleaseThread(t);
    TellStop(t);
    StopThread(t);
}

TEST_F(PlatformThreadTest, WorkersStopInOrder) {
    constexpr int kCount = 4;
    Worker workers[kCount];
    SPlatformThread* threads[kCount];
    for (int i = 0; i < kCount; ++i) {
        threads[i] = StartThread(Receive, 1, &workers[i]);
        ASSERT_NE(threads[i], nullptr);
        ReleaseThread(threads[i]);
    }
    for (int i = 0; i < kCount; ++i)
        PostThreadEvent(threads[i], Zantor::StoreEvent(Zantor::ZTEvent(static_cast<uint32_t>(100 + i))));
    // Stopped from last to first: on the first pass worker 3 ends while the zero waits on 0, 1 and
    // 2 time out.
    for (int i = kCount - 1; i >= 0; --i) {
        TellStop(threads[i]);
        JoinThread(threads[i]);
        // Starts at 1, so a call that fails to fill it in cannot pass for exit code 0.
        DWORD code = 1;
        GetExitCodeThread(threads[i]->thread, &code);
        EXPECT_EQ(code, 0u);
        // The workers not yet told still run.
        for (int j = 0; j < i; ++j) EXPECT_EQ(WaitForSingleObject(threads[j]->thread, 0), static_cast<DWORD>(WAIT_TIMEOUT));
        StopThread(threads[i]);
    }
    for (int i = 0; i < kCount; ++i) EXPECT_EQ(workers[i].kinds, (std::vector<uint32_t>{static_cast<uint32_t>(100 + i)}));
}

TEST_F(PlatformThreadTest, PeekWithNothingQueuedLeavesWordAlone) {
    uint32_t word = 77;
    EXPECT_EQ(PeekThreadEvent(&word), 0);
    EXPECT_EQ(word, 77u);
    // Window messages are not thread events.
    PostThreadMessageW(GetCurrentThreadId(), WM_USER, 5, 0);
    EXPECT_EQ(PeekThreadEvent(&word), 0);
    PostThreadMessageW(GetCurrentThreadId(), WM_ZTWINDOWEVENT, 6, 0);
    EXPECT_EQ(PeekThreadEvent(&word), 1);
    EXPECT_EQ(word, 6u);
    PostThreadMessageW(GetCurrentThreadId(), WM_ZTWINDOWEVENT, 8, 0);
    EXPECT_EQ(WaitThreadEvent(&word), 1);
    EXPECT_EQ(word, 8u);
    PostQuitMessage(3);
    EXPECT_EQ(WaitThreadEvent(&word), 0);
    EXPECT_EQ(word, 8u);
    MSG m;
    // The tests share this thread's queue, so nothing may stay behind for the next one.
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
}

TEST_F(PlatformThreadTest, NullRecordsAreTolerated) {
    EXPECT_FALSE(ReleaseThread(nullptr));
    EXPECT_EQ(PostThreadEvent(nullptr, 1), 0);
    JoinThread(nullptr);
    StopThread(nullptr);
}

TEST_F(PlatformThreadTest, PostToThreadWithoutQueueFails) {
    Worker w;
    // The 0 is what differs from the other tests, where 1 lets a post succeed before the gate
    // opens.
    SPlatformThread* t = StartThread(Receive, 0, &w);
    ASSERT_NE(t, nullptr);
    // Still at the gate, the thread has made no queue: the caller keeps its event.
    const uint32_t ticket = Zantor::StoreEvent(Zantor::ZTEvent(41));
    EXPECT_EQ(PostThreadEvent(t, ticket), 0);
    // Getting the event back shows that the failed post did not use up the ticket, and taking it
    // brings the pool count to 0.
    EXPECT_NE(Zantor::TakeEvent(ticket), nullptr);
    StopThread(t);
    EXPECT_EQ(w.ran.load(), 0);
    EXPECT_EQ(Zantor::GetEventPool()->GetCount(), 0u);
}
