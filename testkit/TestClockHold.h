#pragma once

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "win32compat/kernel/Clock.h"

namespace testkit {

// Holds one thread's moves of the test clock until released. A lock wait that polls on the test clock
// advances it, so on a busy machine its limit could pass before the side it waits for has answered.
// One hold at a time; the clock's own hook keeps running.
class TestClockHold {
public:
    TestClockHold() {
        Release() = m_promise.get_future().share();
        Previous() = w32c::clock::SetAdvanceHook(&Hook);
    }
    ~TestClockHold() {
        Let();
        w32c::clock::SetAdvanceHook(Previous());
        Held() = std::thread::id();
    }
    TestClockHold(const TestClockHold&) = delete;
    TestClockHold& operator=(const TestClockHold&) = delete;

    // The calling thread's clock moves wait (at most 30 s) until Let.
    void HoldThisThread() { Held() = std::this_thread::get_id(); }
    void StopHolding() { Held() = std::thread::id(); }
    void Let() {
        if (!m_let.exchange(true)) m_promise.set_value();
    }

private:
    static void Hook() {
        if (const auto previous = Previous()) previous();
        if (std::this_thread::get_id() == Held().load()) Release().wait_for(std::chrono::seconds(30));
    }
    static std::atomic<std::thread::id>& Held() {
        static std::atomic<std::thread::id> held{};
        return held;
    }
    static std::shared_future<void>& Release() {
        static std::shared_future<void> release;
        return release;
    }
    static w32c::clock::AdvanceHook& Previous() {
        static w32c::clock::AdvanceHook previous = nullptr;
        return previous;
    }

    std::promise<void> m_promise;
    std::atomic<bool> m_let{false};
};

} // namespace testkit
