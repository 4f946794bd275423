// The stand-in's clock readings beside the system calls under them.
#include <benchmark/benchmark.h>

#include <ctime>

#include "win32compat/kernel/Time.h"

namespace {

// Times three Windows-style clock calls, each followed by the POSIX call or calls that give the
// same kind of reading: monotonic, wall clock, and local time in parts. Results go through
// DoNotOptimize so that the compiler cannot drop the readings.
void TimeGetTime(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(timeGetTime());
}

void ClockGettimeMonotonic(benchmark::State& state) {
    timespec ts;
    for (auto _ : state) {
        clock_gettime(CLOCK_MONOTONIC, &ts);
        benchmark::DoNotOptimize(ts);
    }
}

void GetSystemTimeAsFileTimeCall(benchmark::State& state) {
    FILETIME ft;
    for (auto _ : state) {
        GetSystemTimeAsFileTime(&ft);
        benchmark::DoNotOptimize(ft);
    }
}

void ClockGettimeRealtime(benchmark::State& state) {
    timespec ts;
    for (auto _ : state) {
        clock_gettime(CLOCK_REALTIME, &ts);
        benchmark::DoNotOptimize(ts);
    }
}

void GetLocalTimeCall(benchmark::State& state) {
    SYSTEMTIME st;
    for (auto _ : state) {
        GetLocalTime(&st);
        benchmark::DoNotOptimize(st);
    }
}

void LocaltimeR(benchmark::State& state) {
    tm parts;
    for (auto _ : state) {
        // The clock is read again in each pass because GetLocalTime also does both steps, reading
        // the time and splitting it into local parts.
        time_t t = time(nullptr);
        benchmark::DoNotOptimize(localtime_r(&t, &parts));
    }
}

} // namespace

BENCHMARK(TimeGetTime);
BENCHMARK(ClockGettimeMonotonic);
BENCHMARK(GetSystemTimeAsFileTimeCall);
BENCHMARK(ClockGettimeRealtime);
BENCHMARK(GetLocalTimeCall);
BENCHMARK(LocaltimeR);
