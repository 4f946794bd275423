#pragma once
// The stand-in's clock. Normally the monotonic and real-time clocks of the system; in tests a test clock
// that only moves when the test advances it (or when code under test sleeps), so that timers, retries
// and waits never depend on the wall clock.
#include <cstdint>

namespace w32c::clock {

// Milliseconds of a monotonic clock (never wraps in 64 bits).
uint64_t MonotonicMs();
// Nanoseconds of the monotonic clock, for fine intervals.
uint64_t MonotonicNs();
// Milliseconds since 1970-01-01 UTC.
int64_t RealTimeMs();

// Turns the test clock on: the monotonic clock reads startMs, the real-time clock realStartMs
// (-1 keeps the real time of now as the starting wall time).
void EnableTestClock(uint64_t startMs = 1000000, int64_t realStartMs = -1);
void DisableTestClock();
bool IsTestClock();
// Moves the test clock forward and wakes every timed wait so that it can see its deadline.
void Advance(uint64_t ms);
// Sleep: advances the test clock by ms, or sleeps on the system clock.
void SleepMs(uint64_t ms);

// Called by the clock whenever test time moves (the wait core registers itself here). Answers the hook
// it replaces, so that a test's own hook can call it and put it back.
using AdvanceHook = void (*)();
AdvanceHook SetAdvanceHook(AdvanceHook hook);

} // namespace w32c::clock
