/*
 * Drives the timer list by hand on a test clock: a test moves the time with Advance, runs a tick,
 * and compares the recorded firings with what was due. The clock stands still in between, so the
 * expected times are exact. Recorder makes handlers that append to the fixture's firings, whose
 * order is the order of firing; handlers that stop or restart timers, throw or destroy the list
 * are written out in their tests. A timer takes part only if the list existed when it was started.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTPeriodicTick.h"
#include "framework/app/ZTTimer.h"
#include "framework/app/ZTTimerEventParameter.h"
#include "win32compat/kernel/Clock.h"
#include "win32compat/kernel/Time.h"

using namespace Zantor;

namespace {

ZTIdentifier OtherKind;

// One handler call. Recorder fills all four fields with times counted from kStart; the handlers
// written out in the tests leave start and interval at 0, so only their targets are compared.
struct Firing {
    uintptr_t target;
    int64_t current;  // milliseconds
    int64_t start;
    int64_t interval;
    bool operator==(const Firing&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Firing& f) {
    return out << "{" << f.target << ", " << f.current << ", " << f.start << ", " << f.interval << "}";
}

// The argument's type picks the unit: an int64_t counts milliseconds and a double counts seconds,
// so Ms(10) is 10 ms while ZTTimeSecond(10.0) would be 10 s.
ZTTimeSecond Ms(int64_t ms) { return ZTTimeSecond(ms); }

class TimerTest : public ::testing::Test {
protected:
    // Not 0, so that a time left unset stands out: it would be recorded as -1000000.
    static constexpr uint64_t kStart = 1000000;

    void SetUp() override {
        ZTIdentifierRegistry::Create();
        // The test clock is on before the list is made and goes off after the list is destroyed,
        // so the list never sees the time jump between clocks.
        w32c::clock::EnableTestClock(kStart);
        CreateTimerList();
    }
    void TearDown() override {
        DestroyTimerList();
        w32c::clock::DisableTestClock();
    }

    // Milliseconds since the test started.
    static int64_t Now() { return int64_t(w32c::clock::MonotonicMs() - kStart); }
    static void Advance(uint64_t ms) { w32c::clock::Advance(ms); }
    static void Tick() {
        ZTEvent unused;
        // The answer is 1 even when nothing was due, and also when a handler destroyed the list
        // during the tick.
        EXPECT_EQ(OnTimerTick(unused), 1u);
    }

    // A handler that notes each firing, in test milliseconds.
    TimerHandler Recorder(uintptr_t tag = 0) {
        // A tag of 0 records the payload's own target; another tag replaces it, to tell apart
        // handlers that share a target. The tag is captured by value because the handler runs long
        // after this call has returned.
        return [this, tag](ZTEvent& event) {
            ZTTimerEventParameter payload(event);
            EXPECT_EQ(payload.GetKind(), TimerEvent.Get());
            firings.push_back({tag ? tag : payload.GetTarget(),
                               payload.GetCurrentTime().GetMilliseconds() - int64_t(kStart),
                               payload.GetStartTime().GetMilliseconds() - int64_t(kStart),
                               payload.GetInterval().GetMilliseconds()});
            return 0u;
        };
    }

    std::vector<uintptr_t> FiredTargets() const {
        std::vector<uintptr_t> out;
        for (const Firing& f : firings) out.push_back(f.target);
        return out;
    }

    std::vector<Firing> firings;
};

TEST_F(TimerTest, PayloadCarriesTargetTickTimeStartAndInterval) {
    ZTTimer timer;
    Advance(3);
    timer.Start(3000, Ms(10), Recorder());
    // Started at 3 with an interval of 10, the timer is due at 13: the tick at 12 does nothing and
    // the one at 13 fires.
    Advance(9);
    Tick();
    EXPECT_TRUE(firings.empty());
    Advance(1);
    Tick();
    EXPECT_EQ(firings, (std::vector<Firing>{{3000, 13, 3, 10}}));
}

TEST_F(TimerTest, RestartKeepsThePlaceAndResetsTheTimes) {
    ZTTimer timer;
    timer.Start(1, Ms(10), Recorder(100));
    timer.Start(2, Ms(10), Recorder());
    Advance(5);
    // The restart at 5 moves target 1's due time from 10 to 25, so the tick at 10 fires target 2
    // alone.
    timer.Start(1, Ms(20), Recorder(101));  // new handler, interval and start time
    EXPECT_EQ(timer.GetTargets(), (std::vector<uintptr_t>{1, 2}));
    Advance(5);
    Tick();
    EXPECT_EQ(FiredTargets(), (std::vector<uintptr_t>{2}));
    // At 25 both are due, target 2 since 20. Place in the list decides the order, not the due
    // time.
    Advance(15);
    Tick();
    ASSERT_EQ(firings.size(), 3u);
    EXPECT_EQ(firings[1], (Firing{101, 25, 5, 20}));  // first in the list, so first to fire
    EXPECT_EQ(firings[2].target, 2u);
}

TEST_F(TimerTest, SameTargetOnTwoTimersIsTwoEntries) {
    // Held by pointer so that it can be destroyed in the middle of the test while the other timer
    // goes on.
    auto a = std::make_unique<ZTTimer>();
    ZTTimer b;
    a->Start(7, Ms(10), Recorder(1));
    b.Start(7, Ms(10), Recorder(2));
    Advance(10);
    Tick();
    EXPECT_EQ(FiredTargets(), (std::vector<uintptr_t>{1, 2}));
    a->Stop(7);
    Advance(10);
    Tick();
    EXPECT_EQ(FiredTargets(), (std::vector<uintptr_t>{1, 2, 2}));
    a.reset();
    Advance(10);
    Tick();
    // Two firings at 10, then one each at 20 and 30 from the timer that is left.
    EXPECT_EQ(firings.size(), 4u);
}

TEST_F(TimerTest, StoppingAnUnknownOrStoppedTargetChangesNothing) {
    ZTTimer timer;
    timer.Stop(5);
    timer.Start(1, Ms(10), Recorder());
    timer.Stop(5);
    timer.Stop(1);
    timer.Stop(1);
    EXPECT_TRUE(timer.GetTargets().empty());
    // Stopping the last target also ends the platform's tick.
    EXPECT_FALSE(IsPeriodicTickRunning());
    Advance(10);
    Tick();
    EXPECT_TRUE(firings.empty());
}

TEST_F(TimerTest, ZeroIntervalFiresEveryTickButNotTheTickItStartedIn) {
    ZTTimer timer;
    timer.Start(1, Ms(5), [&](ZTEvent&) {
        firings.push_back({1, Now(), 0, 0});
        // Started at 5 with interval 0, target 2 is due at once, yet it has to wait for the next
        // tick. Firing it in the same tick could keep that tick from ending when a handler
        // restarts such a timer.
        timer.Start(2, Ms(0), Recorder());
        return 0u;
    });
    Advance(5);
    Tick();
    EXPECT_EQ(FiredTargets(), (std::vector<uintptr_t>{1}));
    Tick();  // the clock has not moved
    EXPECT_EQ(FiredTargets(), (std::vector<uintptr_t>{1, 2}));
    Advance(1);
    Tick();
    EXPECT_EQ(FiredTargets(), (std::vector<uintptr_t>{1, 2, 2}));
}

TEST_F(TimerTest, LateTickFiresOnceAndTheNextFiringIsOneIntervalLater) {
    ZTTimer timer;
    timer.Start(1, Ms(10), Recorder());
    // Three intervals have passed by 35, but the timer fires once. The next firing counts from
    // this tick, so it is due at 45 and not at 40.
    Advance(35);
    Tick();
    EXPECT_EQ(firings.size(), 1u);
    Advance(9);
    Tick();
    EXPECT_EQ(firings.size(), 1u);
    Advance(1);
    Tick();
    ASSERT_EQ(firings.size(), 2u);
    EXPECT_EQ(firings[1].current, 45);
}

TEST_F(TimerTest, HandlersStoppingTimersDuringATick) {
    ZTTimer timer;
    // All three timers are due at 10. The handler runs while the tick is under way, so its stops
    // affect timers already chosen for that tick.
    timer.Start(1, Ms(10), [&](ZTEvent&) {
        firings.push_back({1, Now(), 0, 0});
        timer.Stop(1);  // its own: finishes normally
        timer.Stop(2);  // a later one of this tick: does not fire
        return 0u;
    });
    timer.Start(2, Ms(10), Recorder());
    timer.Start(3, Ms(10), Recorder());
    Advance(10);
    Tick();
    EXPECT_EQ(FiredTargets(), (std::vector<uintptr_t>{1, 3}));
    Advance(10);
    Tick();
    EXPECT_EQ(FiredTargets(), (std::vector<uintptr_t>{1, 3, 3}));
}

TEST_F(TimerTest, RestartedAfterSelectionFiresWithItsNewTimes) {
    ZTTimer timer;
    timer.Start(1, Ms(10), [&](ZTEvent&) {
        firings.push_back({1, Now(), 0, 0});
        timer.Start(2, Ms(30), Recorder());
        return 0u;
    });
    timer.Start(2, Ms(10), Recorder());
    Advance(10);
    Tick();
    ASSERT_EQ(firings.size(), 2u);
    // Target 2 was already chosen when it was restarted at 10. It still fires in this tick, but
    // reports the new start 10 and the new interval 30.
    EXPECT_EQ(firings[1], (Firing{2, 10, 10, 30}));
    // Otherwise the first handler would run again at the next tick and restart target 2, moving
    // its due time.
    timer.Stop(1);
    Advance(29);
    Tick();
    EXPECT_EQ(firings.size(), 2u);
    // The clock is now at 40, which is the restart at 10 plus the interval of 30.
    Advance(1);
    Tick();
    EXPECT_EQ(firings.size(), 3u);
}

TEST_F(TimerTest, ThrowingHandlerLeavesTheRestForTheNextTick) {
    ZTTimer timer;
    bool fail = true;
    timer.Start(1, Ms(10), [&](ZTEvent&) -> uint32_t {
        firings.push_back({1, Now(), 0, 0});
        if (fail) throw std::runtime_error("handler failed");
        return 0;
    });
    timer.Start(2, Ms(10), Recorder());
    Advance(10);
    ZTEvent unused;
    // The exception passes out through OnTimerTick. Target 1 counts as fired at 10 all the same,
    // so it is next due at 20, while target 2 has not had its turn.
    EXPECT_THROW(OnTimerTick(unused), std::runtime_error);
    EXPECT_EQ(FiredTargets(), (std::vector<uintptr_t>{1}));
    fail = false;
    Tick();  // same time: the failed one already fired at this time, the other is still due
    EXPECT_EQ(FiredTargets(), (std::vector<uintptr_t>{1, 2}));
}

TEST_F(TimerTest, HandlerEndingTheListStopsTheTick) {
    ZTTimer timer;
    timer.Start(1, Ms(10), [&](ZTEvent&) {
        firings.push_back({1, Now(), 0, 0});
        // The list goes away while its own tick is running, so the tick must not touch it
        // afterwards. TearDown destroys it a second time, which has to be harmless.
        DestroyTimerList();
        return 0u;
    });
    timer.Start(2, Ms(10), Recorder());
    Advance(10);
    Tick();
    EXPECT_EQ(FiredTargets(), (std::vector<uintptr_t>{1}));
    EXPECT_FALSE(IsPeriodicTickRunning());
}

TEST_F(TimerTest, PlatformTickRunsExactlyWhileTimersExist) {
    EXPECT_FALSE(IsPeriodicTickRunning());
    {
        ZTTimer timer;
        for (uintptr_t target = 1; target <= 3; ++target) timer.Start(target, Ms(10), Recorder());
        EXPECT_TRUE(IsPeriodicTickRunning());
        EXPECT_EQ(GetPeriodicTickInterval().GetMilliseconds(), 1);
        // The installed tick handler is the timer list's.
        Advance(10);
        ZTEvent tick;
        // Calls the installed handler and not Tick, to prove that the platform's tick is connected
        // to this list.
        EXPECT_EQ(GetPeriodicTickHandler()(tick), 1u);
        EXPECT_EQ(FiredTargets(), (std::vector<uintptr_t>{1, 2, 3}));
    }
    // The timer's destructor took out all three targets, which stops the tick.
    EXPECT_FALSE(IsPeriodicTickRunning());
    Advance(10);
    Tick();
    EXPECT_EQ(firings.size(), 3u);

    ZTTimer timer;
    timer.Start(1, Ms(10), Recorder());
    // The list goes first here, and the timer is destroyed after it at the end of the test.
    DestroyTimerList();
    EXPECT_FALSE(IsPeriodicTickRunning());
}

TEST_F(TimerTest, WithoutListTargetsAreKeptButNothingFires) {
    DestroyTimerList();
    {
        ZTTimer timer;
        timer.Start(1, Ms(10), Recorder());
        EXPECT_EQ(timer.GetTargets(), (std::vector<uintptr_t>{1}));
        EXPECT_FALSE(IsPeriodicTickRunning());
        // A new list does not pick up a target started before it existed: the timer still names
        // the target, but no tick will fire it.
        CreateTimerList();
        Advance(10);
        Tick();
        EXPECT_TRUE(firings.empty());
    }  // destroying it later is harmless
    Tick();
    EXPECT_TRUE(firings.empty());
}

// The platform's millisecond tick is 32 bits and wraps about every 49.7 days; due times are kept on the
// 64-bit clock, so timers go on firing across the wrap.
TEST_F(TimerTest, TimersKeepFiringAcrossTheThirtyTwoBitWrap) {
    // This is 256 ms below the wrap at 2^32, so the sixth step of 50 ms, at 300, passes it.
    w32c::clock::EnableTestClock(0xFFFFFF00ull);
    CreateTimerList();
    int count = 0;
    ZTTimer timer;
    timer.Start(1, Ms(100), [&](ZTEvent& event) {
        ++count;
        ZTTimerEventParameter payload(event);
        // The firing numbered count cannot come before the start plus count intervals; a due time
        // cut to 32 bits would break this at the wrap.
        EXPECT_GE(payload.GetCurrentTime().GetMilliseconds(), int64_t(0xFFFFFF00ull) + 100 * count);
        return 0u;
    });
    const DWORD before = timeGetTime();
    for (int step = 0; step < 20; ++step) {
        Advance(50);
        Tick();
    }
    EXPECT_LT(timeGetTime(), before);  // the 32-bit tick did wrap
    // 20 steps of 50 ms make 1000 ms, which is ten intervals of 100.
    EXPECT_EQ(count, 10);
}

TEST(TimerEventParameterTest, KindAndRecordRules) {
    ZTIdentifierRegistry::Create();
    // A kind that is not the timer's is not stored; the parameter's kind becomes 0.
    ZTTimerEventParameter foreign(OtherKind.Get());
    EXPECT_EQ(foreign.GetKind(), 0u);
    EXPECT_TRUE(ZTTimerEventParameter::IsTimerEvent(TimerEvent));
    EXPECT_FALSE(ZTTimerEventParameter::IsTimerEvent(0));
    EXPECT_FALSE(ZTTimerEventParameter::IsTimerEvent(OtherKind));

    ZTTimerEventParameter written(TimerEvent.Get());
    written.SetTarget(42);
    written.SetCurrentTime(ZTTimeSecond(int64_t(5)));
    written.SetStartTime(ZTTimeSecond(int64_t(2)));
    written.SetInterval(ZTTimeSecond(int64_t(3)));
    ZTEvent event;
    written.WriteTo(event);
    EXPECT_EQ(event.GetKind(), TimerEvent.Get());
    ZTTimerEventParameter read(event);
    EXPECT_EQ(read.GetKind(), TimerEvent.Get());
    EXPECT_EQ(read.GetTarget(), 42u);
    EXPECT_EQ(read.GetCurrentTime().GetMilliseconds(), 5);
    EXPECT_EQ(read.GetStartTime().GetMilliseconds(), 2);
    EXPECT_EQ(read.GetInterval().GetMilliseconds(), 3);

    // From another kind: defaults when constructed, only the kind reset when read into.
    ZTEvent other(OtherKind.Get());
    ZTTimerEventParameter fresh(other);
    EXPECT_EQ(fresh.GetKind(), 0u);
    EXPECT_EQ(fresh.GetTarget(), 0u);
    EXPECT_EQ(fresh.GetCurrentTime().GetNanoseconds(), 0);
    // Unlike the constructor above, reading into a filled parameter keeps the target and times
    // from before, so a caller has to check the kind first.
    read.ReadFrom(other);
    EXPECT_EQ(read.GetKind(), 0u);
    EXPECT_EQ(read.GetTarget(), 42u);
    EXPECT_EQ(read.GetInterval().GetMilliseconds(), 3);

    // A timer event without a record takes the kind and keeps the values.
    ZTEvent bare(TimerEvent.Get());
    read.ReadFrom(bare);
    EXPECT_EQ(read.GetKind(), TimerEvent.Get());
    EXPECT_EQ(read.GetTarget(), 42u);

    // Setting a foreign kind is ignored and the old kind stays, whereas ReadFrom with a foreign
    // event resets it to 0.
    read.SetKind(OtherKind);
    EXPECT_EQ(read.GetKind(), TimerEvent.Get());
}

} // namespace
