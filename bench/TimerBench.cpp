// The periodic tick with 100 running timers, on the test clock: one tick per millisecond with some
// timers due, and the common case of a tick before the next due time.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTTimer.h"
#include "win32compat/kernel/Clock.h"

using namespace Zantor;

namespace {

struct TimerSet {
    explicit TimerSet(int64_t intervalBase) {
        ZTIdentifierRegistry::Create();
        w32c::clock::EnableTestClock(1000000);
        CreateTimerList();
        for (uintptr_t target = 1; target <= 100; ++target)
            timer.Start(target, ZTTimeSecond(intervalBase + int64_t(target % 50)), [this](ZTEvent&) {
                ++fired;
                return 0u;
            });
    }
    ~TimerSet() {
        for (uintptr_t target = 1; target <= 100; ++target) timer.Stop(target);
        DestroyTimerList();
        w32c::clock::DisableTestClock();
    }
    ZTTimer timer;
    int64_t fired = 0;
};

// Intervals of 1 to 50 ms: each millisecond's tick fires the timers that are due.
void OneMillisecondTick(benchmark::State& state) {
    TimerSet set(1);
    ZTEvent tick;
    for (auto _ : state) {
        w32c::clock::Advance(1);
        OnTimerTick(tick);
    }
    state.counters["fired/tick"] = benchmark::Counter(double(set.fired) / double(state.iterations()));
}
BENCHMARK(OneMillisecondTick);

// Nothing due: the tick returns after comparing the time with the next due time.
void TickBeforeNextDue(benchmark::State& state) {
    TimerSet set(1000);
    ZTEvent tick;
    for (auto _ : state) benchmark::DoNotOptimize(OnTimerTick(tick));
}
BENCHMARK(TickBeforeNextDue);

} // namespace
