/*
 * Serves time from the system clocks or from a manually moved counter, with one flag choosing the
 * source at each call. The shared state is atomic, so reading the time takes no lock. Switching
 * the source or moving the counter then calls the registered hook, on the calling thread.
 */
#include "win32compat/kernel/Clock.h"

#include <atomic>
#include <ctime>
#include <thread>

namespace w32c::clock {
namespace {
std::atomic<bool> gTest{false};
std::atomic<uint64_t> gTestNowMs{0};
std::atomic<uint64_t> gTestStartMs{0};
std::atomic<int64_t> gTestRealStartMs{0};
std::atomic<AdvanceHook> gHook{nullptr};

uint64_t SystemMonotonicNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

int64_t SystemRealMs() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}
} // namespace

uint64_t MonotonicMs() { return gTest.load() ? gTestNowMs.load() : SystemMonotonicNs() / 1000000ull; }

uint64_t MonotonicNs() { return gTest.load() ? gTestNowMs.load() * 1000000ull : SystemMonotonicNs(); }

int64_t RealTimeMs() {
    if (!gTest.load()) return SystemRealMs();
    // Wall time follows the same counter: with a real start of 5000, advancing by 250 reads 5250.
    return gTestRealStartMs.load() + int64_t(gTestNowMs.load() - gTestStartMs.load());
}

void EnableTestClock(uint64_t startMs, int64_t realStartMs) {
    gTestNowMs = startMs;
    gTestStartMs = startMs;
    gTestRealStartMs = realStartMs < 0 ? SystemRealMs() : realStartMs;
    // Set last, so a thread that sees the test clock go on also finds its starting values.
    gTest = true;
    if (auto h = gHook.load()) h();
}

void DisableTestClock() {
    gTest = false;
    if (auto h = gHook.load()) h();
}

bool IsTestClock() { return gTest.load(); }

void Advance(uint64_t ms) {
    gTestNowMs.fetch_add(ms);
    // Loaded once into h, so a hook removed meanwhile cannot turn null between the check and the
    // call.
    if (auto h = gHook.load()) h();
}

void SleepMs(uint64_t ms) {
    if (gTest.load()) {
        Advance(ms);
        // No real time passes here; yielding gives threads woken by the hook a chance to run.
        std::this_thread::yield();
        return;
    }
    if (ms == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

AdvanceHook SetAdvanceHook(AdvanceHook hook) { return gHook.exchange(hook); }

} // namespace w32c::clock
