#pragma once
// Timers: an object owns one ZTTimer and starts timers on it, each under a target value of its own
// choosing; the timing lives in one process-wide list serviced by the application's periodic tick. All
// of it runs on the UI thread. Times are 64-bit monotonic, so due times survive the 32-bit tick wrap.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/app/ZTEvent.h"
#include "framework/foundation/ZTTimeSecond.h"

namespace Zantor {

class ZTTimer;

using TimerHandler = std::function<uint32_t(ZTEvent&)>;

// One entry of the timer list, identified by (owner, target).
struct STimerInfo {
    ZTTimer* owner = nullptr;
    uintptr_t target = 0;
    // Shared so that a handler that stops its own timer keeps running.
    std::shared_ptr<const TimerHandler> handler;
    ZTTimeSecond startTime;
    ZTTimeSecond lastFiringTime;
    ZTTimeSecond interval;
};

class ZTTimer {
public:
    ZTTimer();
    // Stops every timer of this object.
    virtual ~ZTTimer();
    ZTTimer(const ZTTimer&) = delete;
    ZTTimer& operator=(const ZTTimer&) = delete;

    // Starts, or restarts from now with the new interval and handler, the timer of a target.
    void Start(uintptr_t target, const ZTTimeSecond& interval, TimerHandler handler);
    // An unknown target changes nothing.
    void Stop(uintptr_t target);

    // Targets in the order they were first started.
    const std::vector<uintptr_t>& GetTargets() const noexcept { return m_targets; }

private:
    std::vector<uintptr_t> m_targets;
};

// The framework's start-up creates the list (again: an empty one); its end destroys it. Without a list
// registrations are ignored.
void CreateTimerList();
void DestroyTimerList();

void RegisterTimer(ZTTimer* owner, uintptr_t target, const ZTTimeSecond& interval, TimerHandler handler);
void UnregisterTimer(ZTTimer* owner, uintptr_t target);

// The handler of the periodic tick: fires every due entry once; ignores its argument and answers 1.
uint32_t OnTimerTick(ZTEvent& event);

} // namespace Zantor
