// The information area's timer start on the test clock: the bound member receives the timer's events for
// its target, a later start of the same target replaces the earlier one (interval and member), other
// targets run on their own, and nothing is called once the controller is gone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/ZTTimer.h"
#include "framework/app/ZTTimerEventParameter.h"
#include "hub/tests/InfoAreaTestKit.h"
#include "win32compat/kernel/Clock.h"

namespace {

using namespace infoareatest;

// Records which member each timer event reached, with the target the event carried.
class TimerProbe : public RDInfoAreaController {
public:
    // The probe holds only a reference: the list belongs to the fixture, so it must outlive the
    // probe and can still be read once the probe is destroyed.
    explicit TimerProbe(std::vector<std::string>& heard) : heard_(heard) {}
    // Neither override calls the base class, so an event leaves only its record here and none of
    // the controller's own handling runs.
    uint32_t OnTimer(ZTEvent& event) override { return Record("timer", event); }
    uint32_t HandleCommand(ZTEvent& event) override { return Record("command", event); }

private:
    // An entry is the member's label and the event's target, so target 4001 reaching OnTimer reads
    // "timer:4001".
    uint32_t Record(const char* member, ZTEvent& event) {
        heard_.push_back(std::string(member) + ":" + std::to_string(ZTTimerEventParameter(event).GetTarget()));
        return 1;
    }
    std::vector<std::string>& heard_;
};

class InfoAreaTimerStart : public InfoAreaTest {
protected:
    void SetUp() override {
        InfoAreaTest::SetUp();
        CreateTimerList();
    }
    void TearDown() override {
        // Reverse order of SetUp: the timer list goes before the base fixture takes down what it
        // was built on.
        DestroyTimerList();
        InfoAreaTest::TearDown();
    }
    // The fixture keeps no pointer of its own to the probe, so the caller's is the one that
    // decides when it dies. The last two tests depend on that.
    std::shared_ptr<TimerProbe> Probe() {
        auto probe = std::make_shared<TimerProbe>(heard_);
        ZTController::CompleteCreation(probe);
        return probe;
    }
    // The clock moved on, then the periodic tick: what the tick delivered.
    std::vector<std::string> Tick(int64_t milliseconds) {
        // Cleared first, so the returned copy holds what this one tick delivered and nothing from
        // earlier ticks.
        heard_.clear();
        w32c::clock::Advance(milliseconds);
        ZTEvent tick;
        OnTimerTick(tick);
        return heard_;
    }
    std::vector<std::string> heard_;
};

using Heard = std::vector<std::string>;

TEST_F(InfoAreaTimerStart, TheBoundMemberReceivesItsTargetsEventsAtTheInterval) {
    auto probe = Probe();
    ZTTimer timer;
    // The member pointers name the base class, but a call through a pointer to a virtual member
    // still reaches the probe's override.
    StartInfoAreaTimer(timer, ZTTimeSecond(1.0), *probe, &RDInfoAreaController::OnTimer, kJobsFinishedTimerTarget);
    StartInfoAreaTimer(timer, ZTTimeSecond(5.0), *probe, &RDInfoAreaController::HandleCommand,
                       kSuspendJobsTimerTarget);
    EXPECT_EQ(timer.GetTargets(), (std::vector<uintptr_t>{kJobsFinishedTimerTarget, kSuspendJobsTimerTarget}));
    EXPECT_EQ(Tick(999), Heard{});
    EXPECT_EQ(Tick(1), Heard{"timer:4001"});
    for (int second = 2; second <= 4; ++second) EXPECT_EQ(Tick(1000), Heard{"timer:4001"}) << second;
    EXPECT_EQ(Tick(999), Heard{});
    // The ticks add up to 999 + 1 + 3 x 1000 + 999 + 1 = 5000 ms, where both intervals fall due:
    // one tick delivers both events, in the order of the targets.
    EXPECT_EQ(Tick(1), (Heard{"timer:4001", "command:4002"}));
}

TEST_F(InfoAreaTimerStart, ALaterStartOfTheSameTargetReplacesTheEarlierOne) {
    auto probe = Probe();
    ZTTimer timer;
    StartInfoAreaTimer(timer, ZTTimeSecond(1.0), *probe, &RDInfoAreaController::OnTimer, 7);
    EXPECT_EQ(Tick(600), Heard{});
    // Restarted 600 ms into the first interval. 400 ms later the old timer would have been due;
    // 400 + 2599 = 2999 ms is still short of the new three seconds, and one more millisecond
    // completes them.
    StartInfoAreaTimer(timer, ZTTimeSecond(3.0), *probe, &RDInfoAreaController::HandleCommand, 7);
    EXPECT_EQ(timer.GetTargets(), std::vector<uintptr_t>{7}) << "one entry for the target";
    EXPECT_EQ(Tick(400), Heard{}) << "the earlier interval no longer runs";
    EXPECT_EQ(Tick(2599), Heard{}) << "the new interval counts from the restart";
    EXPECT_EQ(Tick(1), Heard{"command:7"}) << "and calls the new member only";
    timer.Stop(7);
    EXPECT_EQ(Tick(3000), Heard{});
}

TEST_F(InfoAreaTimerStart, NothingIsCalledOnceTheControllerIsGone) {
    // Declared outside the block, so the timer outlives the controller and its entry is not ended
    // by the timer's own destruction.
    ZTTimer timer;
    {
        auto probe = Probe();
        StartInfoAreaTimer(timer, ZTTimeSecond(1.0), *probe, &RDInfoAreaController::OnTimer, 9);
        EXPECT_EQ(Tick(1000), Heard{"timer:9"});
    }
    EXPECT_EQ(Tick(1000), Heard{});
    EXPECT_EQ(Tick(5000), Heard{});
}

TEST_F(InfoAreaTimerStart, TheControllersOwnTimerEndsWithIt) {
    // A weak pointer watches the controller without keeping it alive.
    std::weak_ptr<ZTController> gone;
    {
        auto probe = Probe();
        gone = probe;
        StartInfoAreaTimer(probe->timer, ZTTimeSecond(1.0), *probe, &RDInfoAreaController::OnTimer, 3);
        EXPECT_EQ(Tick(1000), Heard{"timer:3"});
    }
    // The timer is a member of the controller it calls. Were the start to hold the controller
    // strongly, the two would keep each other alive and this would fail.
    ASSERT_TRUE(gone.expired());
    EXPECT_EQ(Tick(1000), Heard{});
}

} // namespace
