/*
 * Checks ZTThread and PostEventToApplication with real threads: the order in which events arrive,
 * what becomes of events that cannot be delivered, and when a priority takes effect. Test events
 * carry a number under SequenceKey, so a receiver can tell which post it got. A posted event stays
 * parked in the pool until it is taken out or freed, which is why an empty pool at the end of a
 * test shows that nothing leaked. A Gate holds a body at a known point while the test posts or
 * changes something, and has to be opened before Join.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "TestGate.h"
#include "TestMessageWindow.h"
#include "framework/app/ZTEventPool.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTThread.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTTimeSecond.h"
#include "win32compat/kernel/Clock.h"
#include "win32compat/kernel/Handles.h"
#include "win32compat/kernel/NamedObjects.h"
#include "win32compat/kernel/Threads.h"

using namespace Zantor;

namespace {

ZTIdentifier ThreadTestKind;
ZTIdentifier DoneKind;
ZTIdentifier SequenceKey;
ZTIdentifier MarkerKey;

// A kind of 0 stands for ThreadTestKind, so only a test that must tell two kinds apart passes one.
ZTEvent Numbered(uint32_t number, uint32_t kind = 0) {
    ZTEvent event(kind ? kind : ThreadTestKind.Get());
    event.SetUnsignedParameter(SequenceKey, number);
    return event;
}

// If the lookup writes nothing the result stays 0, which looks like an event numbered 0. The tests
// that compare single numbers therefore count from 1.
uint32_t NumberOf(const ZTEvent& event) {
    uint32_t number = 0;
    event.FindUnsignedParameter(SequenceKey, number);
    return number;
}

using apptest::Gate;

class ThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZTIdentifierRegistry::Create();
        CreateEventPool();
    }
    // Switching the test clock off here covers a test that turned it on and then failed early.
    // Threads and windows local to a test are gone by now, so the pool outlives them.
    void TearDown() override {
        w32c::clock::DisableTestClock();
        DestroyEventPool();
    }
    // Counts the whole pool, not one thread's queue. The number is exact only while no other
    // thread is posting or taking events.
    size_t Parked() { return GetEventPool()->GetCount(); }
};

TEST_F(ThreadTest, EmptyBodyThrowsCodeTwoAndStartsNothing) {
    ZTThread thread;
    // The exception is caught by hand because its code is checked too, which EXPECT_THROW cannot
    // do.
    try {
        thread.Start(ZTThread::Body(), 1);
        FAIL() << "no exception";
    } catch (const ZTException& e) {
        EXPECT_EQ(e.GetCode(), 2);
    }
    thread.Join();  // no platform thread: returns at once
    thread.Post(Numbered(1));
    EXPECT_EQ(Parked(), 0u);
}

TEST_F(ThreadTest, SecondStartIsRefused) {
    Gate gate;
    ZTThread thread;
    thread.Start([&] { gate.Wait(); }, 1);
    EXPECT_THROW(thread.Start([] {}, 1), ZTException);
    // There is no Join here. The gate is declared before the thread, so it still exists while the
    // thread is destroyed.
    gate.Open();
}

TEST_F(ThreadTest, EventPostedRightAfterStartIsTheFirstOneReceived) {
    std::vector<uint32_t> received;
    ZTThread thread;
    thread.Start(
        [&] {
            // A null event is skipped, so a lost post shows up as a shorter list below and not as
            // a crash.
            for (int i = 0; i < 2; ++i)
                if (auto event = ZTThread::WaitEvent()) received.push_back(NumberOf(*event));
        },
        1);
    // No gate here: the body may not have run yet, so the queue has to accept events as soon as
    // Start returns.
    thread.Post(Numbered(1));
    thread.Post(Numbered(2));
    thread.Join();
    EXPECT_EQ(received, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(Parked(), 0u);
}

TEST_F(ThreadTest, EventPostedBeforeStartIsDropped) {
    ZTThread thread;
    thread.Post(Numbered(1));
    EXPECT_EQ(Parked(), 0u);
    // Starts as true so that a body that never ran fails the test.
    bool sawEvent = true;
    thread.Start([&] { sawEvent = ZTThread::PeekEvent() != nullptr; }, 1);
    thread.Join();
    EXPECT_FALSE(sawEvent);  // and the peek on an empty queue came back at once
}

TEST_F(ThreadTest, EventsQueuedWhileBusyArriveInPostingOrder) {
    Gate gate;
    std::vector<uint32_t> received;
    ZTThread thread;
    thread.Start(
        [&] {
            gate.Wait();
            while (auto event = ZTThread::PeekEvent()) received.push_back(NumberOf(*event));
        },
        1);
    for (uint32_t i = 1; i <= 3; ++i) thread.Post(Numbered(i));
    // Exact only because the body is still held at the gate and has taken nothing.
    EXPECT_EQ(Parked(), 3u);
    gate.Open();
    thread.Join();
    EXPECT_EQ(received, (std::vector<uint32_t>{1, 2, 3}));
}

TEST_F(ThreadTest, EventsLeftWhenTheBodyReturnsAreFreedAndLaterOnesDropped) {
    Gate gate;
    // The marker's use count tells how many copies of the event's parameters are alive, which the
    // pool's count alone would not show.
    auto marker = std::make_shared<int>(0);
    ZTEvent event = Numbered(1);
    event.GetParameters().SetValue(MarkerKey, marker);
    ZTThread thread;
    thread.Start([&] { gate.Wait(); }, 1);
    thread.Post(event);
    thread.Post(event);
    event = ZTEvent();
    // The local event has been replaced by an empty one, so the holders are the marker itself and
    // the two parked events: 1 + 2 = 3.
    EXPECT_EQ(marker.use_count(), 3);
    gate.Open();
    thread.Join();
    EXPECT_EQ(marker.use_count(), 1);
    EXPECT_EQ(Parked(), 0u);
    thread.Post(Numbered(2));
    EXPECT_EQ(Parked(), 0u);
}

// A body that throws ends its thread as if it had returned: the process goes on, the queue is drained
// and the thread takes no more events.
TEST_F(ThreadTest, ThrowingBodyEndsItsThreadCleanly) {
    // Round 0 throws a standard exception and round 1 a ZTException. Both events are queued before
    // the gate opens, so the throw finds them waiting.
    for (int kind = 0; kind < 2; ++kind) {
        Gate gate;
        ZTThread thread;
        thread.Start(
            [&] {
                gate.Wait();
                if (kind == 0) throw std::runtime_error("body failed");
                throw ZTException(1, "", 0, "");
            },
            1);
        thread.Post(Numbered(1));
        thread.Post(Numbered(2));
        gate.Open();
        thread.Join();
        EXPECT_EQ(Parked(), 0u);
        thread.Post(Numbered(3));
        EXPECT_EQ(Parked(), 0u);
    }
}

TEST_F(ThreadTest, PriorityIsInForceBeforeTheBodyRuns) {
    // Levels 1 to 5 map to the platform's priorities from lowest to highest; 0, 6 and 7 lie
    // outside that range and run at normal.
    const struct {
        int32_t level;
        int expected;
    } cases[] = {{0, THREAD_PRIORITY_NORMAL},       {1, THREAD_PRIORITY_LOWEST},       {2, THREAD_PRIORITY_BELOW_NORMAL},
                 {3, THREAD_PRIORITY_NORMAL},       {4, THREAD_PRIORITY_ABOVE_NORMAL}, {5, THREAD_PRIORITY_HIGHEST},
                 {6, THREAD_PRIORITY_NORMAL},       {7, THREAD_PRIORITY_NORMAL}};
    for (const auto& c : cases) {
        // 99 matches no expected value, so a body that never ran is noticed.
        int seen = 99;
        ZTThread thread;
        thread.SetPriority(c.level);
        // The level reads back as it was set even when it is out of range: 7 stays 7 although the
        // thread runs at normal.
        EXPECT_EQ(thread.GetPriority(), c.level);
        thread.Start([&] { seen = GetThreadPriority(GetCurrentThread()); }, 1);
        thread.Join();
        EXPECT_EQ(seen, c.expected) << "level " << c.level;
    }
}

TEST_F(ThreadTest, PriorityChangeReachesARunningThread) {
    Gate gate;
    int seen = 99;
    ZTThread thread;
    thread.Start(
        [&] {
            gate.Wait();
            seen = GetThreadPriority(GetCurrentThread());
        },
        1);
    // The body is held at the gate, so the change is made before it reads its priority.
    thread.SetPriority(5);
    gate.Open();
    thread.Join();
    EXPECT_EQ(seen, THREAD_PRIORITY_HIGHEST);
}

TEST_F(ThreadTest, SleepRoundsUpToWholeMilliseconds) {
    w32c::clock::EnableTestClock(50000);
    const struct {
        double seconds;
        // 0.0015 s is 1.5 ms and becomes 2, and 0.2 ms becomes 1, not 0. Whole values must not
        // grow: 3 stays 3.
        uint64_t ms;
    } cases[] = {{0.0015, 2}, {0.0002, 1}, {0.003, 3}, {0.0, 0}};
    for (const auto& c : cases) {
        const uint64_t before = w32c::clock::MonotonicMs();
        ZTThread::Sleep(ZTTimeSecond(c.seconds));
        EXPECT_EQ(w32c::clock::MonotonicMs() - before, c.ms) << c.seconds;
    }
}

TEST_F(ThreadTest, PostToApplicationWithoutMessageWindowIsFreed) {
    SetApplicationMessageWindow(nullptr);
    auto marker = std::make_shared<int>(0);
    ZTEvent event(ThreadTestKind);
    event.GetParameters().SetValue(MarkerKey, marker);
    // The last argument chooses the way: 0 queues the event and returns, 1 waits until it has been
    // handled. Both answer 0 when there is no window.
    EXPECT_EQ(PostEventToApplication(event, 0), 0);
    EXPECT_EQ(PostEventToApplication(event, 1), 0);
    EXPECT_EQ(Parked(), 0u);
    event = ZTEvent();
    EXPECT_EQ(marker.use_count(), 1);
}

TEST_F(ThreadTest, PostToApplicationRefusedByAGoneWindowIsFreed) {
    HWND stale;
    {
        apptest::TestMessageWindow window;
        stale = window.Get();
    }
    // The window's destructor cleared the application window, so the dead handle has to be set
    // again.
    SetApplicationMessageWindow(stale);
    int32_t posted = -1;
    int32_t sent = -1;
    std::thread worker([&] {
        posted = PostEventToApplication(Numbered(1), 0);
        sent = PostEventToApplication(Numbered(2), 1);
    });
    // This thread handles no messages while it joins, so the waiting hand-over has to give up by
    // itself or the join would never end.
    worker.join();
    SetApplicationMessageWindow(nullptr);
    EXPECT_EQ(posted, 0);
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(Parked(), 0u);
}

TEST_F(ThreadTest, WaitingHandOverReturnsAfterTheUiThreadHandledIt) {
    apptest::TestMessageWindow window;
    std::atomic<int32_t> sentResult{-1};
    std::thread worker([&] {
        sentResult = PostEventToApplication(Numbered(1), 1);
        // Handled before the send returned: the done notice below cannot overtake it.
        PostEventToApplication(Numbered(2, DoneKind), 0);
    });
    // Pump before joining: the worker's first call returns only after this thread has handled its
    // event, so joining first would block both.
    window.PumpUntil([&] { return window.received.size() == 2; }, "both posted events");
    worker.join();
    EXPECT_EQ(sentResult.load(), 1);
    EXPECT_EQ(NumberOf(*window.received[0]), 1u);
    EXPECT_EQ(window.received[1]->GetKind(), DoneKind.Get());
    EXPECT_EQ(Parked(), 0u);
}

// A refused post must leave nothing parked: the queue's quota is full while the body waits.
TEST_F(ThreadTest, RefusedPostsAreTakenBackFromThePool) {
    Gate gate;
    ZTThread thread;
    thread.Start([&] { gate.Wait(); }, 1);
    size_t accepted = 0;
    // The last reading is the number of events the queue took. If refused events stayed parked, it
    // would be 10005.
    for (uint32_t i = 0; i < 10005; ++i) {
        thread.Post(Numbered(i));
        accepted = Parked();
    }
    EXPECT_LT(accepted, 10005u);
    EXPECT_GT(accepted, 0u);
    gate.Open();
    thread.Join();
    EXPECT_EQ(Parked(), 0u);
}

// Eight threads post to one worker at once: each event arrives exactly once, in its poster's order, and
// nothing is left in the pool.
TEST_F(ThreadTest, StressEightPostersToOneWorker) {
    constexpr uint32_t kPosters = 8;
    // The low 16 bits of an event's number hold its place, so this must stay below 65536. Raising
    // the total could also fill the queue's quota; the worker would then wait for events that were
    // dropped.
    constexpr uint32_t kEach = 1000;
    std::vector<uint32_t> nextOf(kPosters, 0);
    int outOfOrder = 0;
    ZTThread worker;
    worker.Start(
        [&] {
            for (uint32_t i = 0; i < kPosters * kEach; ++i) {
                std::shared_ptr<ZTEvent> event = ZTThread::WaitEvent();
                if (!event) {
                    ++outOfOrder;
                    continue;
                }
                const uint32_t number = NumberOf(*event);
                // Poster 3's sixth event has the number 0x30005, which splits into poster 3 and
                // place 5.
                const uint32_t poster = number >> 16;
                // The range test comes first, so a bad number never indexes the vector. Only the
                // worker touches nextOf until Join, so it needs no lock.
                if (poster >= kPosters || (number & 0xFFFF) != nextOf[poster]++) ++outOfOrder;
            }
        },
        1);
    std::vector<std::thread> posters;
    for (uint32_t p = 0; p < kPosters; ++p)
        posters.emplace_back([&, p] {
            for (uint32_t i = 0; i < kEach; ++i) worker.Post(Numbered(p << 16 | i));
        });
    for (auto& poster : posters) poster.join();
    worker.Join();
    EXPECT_EQ(outOfOrder, 0);
    for (uint32_t p = 0; p < kPosters; ++p) EXPECT_EQ(nextOf[p], kEach);
    EXPECT_EQ(Parked(), 0u);
}

// Eight threads hand events to the UI thread at once, most queued, some waiting for their handling.
TEST_F(ThreadTest, StressEightPostersToTheApplication) {
    constexpr uint32_t kPosters = 8;
    constexpr uint32_t kEach = 300;
    apptest::TestMessageWindow window;
    std::atomic<int> refused{0};
    std::vector<std::thread> posters;
    for (uint32_t p = 0; p < kPosters; ++p)
        posters.emplace_back([&, p] {
            // Every tenth event waits for its handling, 30 of each poster's 300.
            for (uint32_t i = 0; i < kEach; ++i)
                if (PostEventToApplication(Numbered(p << 16 | i), i % 10 == 0 ? 1 : 0) != 1) ++refused;
        });
    // Pumping comes before the joins because waiting posters need this thread to go on.
    window.PumpUntil([&] { return window.received.size() == kPosters * kEach; }, "every poster's events");
    for (auto& poster : posters) poster.join();
    EXPECT_EQ(refused.load(), 0);
    EXPECT_EQ(window.missing, 0);
    std::vector<uint32_t> seen(kPosters, 0);
    // Only the counts are compared, not the order: a sent message is handled ahead of posted ones
    // that are still queued.
    for (const auto& event : window.received) ++seen[NumberOf(*event) >> 16];
    for (uint32_t p = 0; p < kPosters; ++p) EXPECT_EQ(seen[p], kEach);
    EXPECT_EQ(Parked(), 0u);
}

} // namespace
