#pragma once
// The application's message window as the platform layer would make it, on the test's thread: it takes
// each WM_ZTAPPLICATIONEVENT ticket out of the pool, delivers job reports, notes the job thread's end and
// keeps every other event for the test; with runPostedHandlers it runs the handler of an event posted
// with one, as the application's window does, and keeps only events without one.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/app/ZTEventPool.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTJobThread.h"
#include "framework/app/ZTThread.h"
#include "win32compat/kernel/Clock.h"
#include "win32compat/Windows.h"

namespace apptest {

class TestMessageWindow {
public:
    TestMessageWindow() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &TestMessageWindow::Proc;
        wc.lpszClassName = kClass;
        RegisterClassW(&wc);
        m_window = CreateWindowExW(0, kClass, u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        Current() = this;
        Zantor::SetApplicationMessageWindow(m_window);
    }
    ~TestMessageWindow() {
        Zantor::SetApplicationMessageWindow(nullptr);
        DestroyWindow(m_window);
        UnregisterClassW(kClass, nullptr);
        Current() = nullptr;
    }
    TestMessageWindow(const TestMessageWindow&) = delete;
    TestMessageWindow& operator=(const TestMessageWindow&) = delete;

    HWND Get() const { return m_window; }

    static constexpr uint64_t kPumpLimitMs = 30000;
    // The test clock moves only when a test moves it: a wait that no wake-up ends would never see its
    // limit. However the clock stands, it fails after this much real time (or its own limit, if longer).
    static constexpr uint64_t kRealTimeLimitMs = 90000;

    // Handles this thread's messages, sent ones included, until the predicate holds; it is asked again
    // after each wake-up, so whatever a test waits for must arrive as a message. A wait that passes the
    // limit on the stand-in's clock, or the real-time bound, fails the test, naming what it waited for,
    // and answers false.
    bool PumpUntil(const std::function<bool()>& done, const char* awaited, uint64_t limitMs = kPumpLimitMs) {
        const uint64_t realLimitMs = std::max(limitMs, kRealTimeLimitMs);
        RealTimeAlarm alarm(realLimitMs);
        const uint64_t start = w32c::clock::MonotonicMs();
        MSG message;
        for (;;) {
            while (!alarm.Rang() && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
            // Before the predicate: the alarm's own wake-up must not give it the turn a lost message took.
            if (alarm.Rang()) {
                ADD_FAILURE() << "waited " << realLimitMs << " ms of real time in vain for " << awaited << " ("
                              << w32c::clock::MonotonicMs() - start
                              << " ms on the stand-in's clock): no message came that brought it";
                return false;
            }
            if (done()) return true;
            const uint64_t spent = w32c::clock::MonotonicMs() - start;
            if (spent >= limitMs) {
                ADD_FAILURE() << "waited " << limitMs << " ms in vain for " << awaited;
                return false;
            }
            const HANDLE ring = alarm.Handle();
            MsgWaitForMultipleObjects(1, &ring, FALSE, DWORD(limitMs - spent), QS_ALLINPUT);
        }
    }

    std::vector<std::shared_ptr<Zantor::ZTEvent>> received;  // events of other kinds, in arrival order
    bool runPostedHandlers = false;
    bool jobThreadEnded = false;
    // Tickets that were no longer in the pool.
    int missing = 0;

private:
    static constexpr const char16_t* kClass = u"ZTThreadTestMessageWindow";

    // An event set once a span of real time has passed, unless the alarm is gone first.
    class RealTimeAlarm {
    public:
        explicit RealTimeAlarm(uint64_t ms)
            : m_event(CreateEventW(nullptr, TRUE, FALSE, nullptr)), m_thread([this, ms] {
                  std::unique_lock<std::mutex> hold(m_lock);
                  if (m_wake.wait_for(hold, std::chrono::milliseconds(ms), [this] { return m_stop; })) return;
                  m_rang.store(true);
                  SetEvent(m_event);
              }) {}
        ~RealTimeAlarm() {
            {
                std::lock_guard<std::mutex> hold(m_lock);
                m_stop = true;
            }
            m_wake.notify_all();
            m_thread.join();
            CloseHandle(m_event);
        }
        RealTimeAlarm(const RealTimeAlarm&) = delete;
        RealTimeAlarm& operator=(const RealTimeAlarm&) = delete;

        bool Rang() const { return m_rang.load(); }
        HANDLE Handle() const { return m_event; }

    private:
        std::mutex m_lock;
        std::condition_variable m_wake;
        bool m_stop = false;
        std::atomic<bool> m_rang{false};
        HANDLE m_event;
        std::thread m_thread;
    };

    static TestMessageWindow*& Current() {
        static TestMessageWindow* current = nullptr;
        return current;
    }

    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        TestMessageWindow* self = Current();
        if (message != WM_ZTAPPLICATIONEVENT || !self) return DefWindowProcW(hwnd, message, wParam, lParam);
        std::shared_ptr<Zantor::ZTEvent> event = Zantor::TakeEvent(uint32_t(wParam));
        if (!event) {
            ++self->missing;
            return 0;
        }
        if (event->GetKind() == Zantor::JobReportEvent.Get())
            Zantor::DeliverJobReport(*event);
        else if (event->GetKind() == Zantor::JobThreadEndedEvent.Get())
            self->jobThreadEnded = true;
        else if (!self->runPostedHandlers || !Zantor::InvokePostedHandler(*event))
            self->received.push_back(std::move(event));
        return 0;
    }

    HWND m_window = nullptr;
};

} // namespace apptest
