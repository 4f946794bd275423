#pragma once
// The application's message window of a benchmark, on the benchmark's thread: it delivers job reports and
// runs posted handlers as the platform layer does, and a pump that waits for a condition with a limit.
#include <cstdint>
#include <functional>
#include <memory>

#include "framework/app/ZTEventPool.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTJobThread.h"
#include "framework/app/ZTThread.h"
#include "win32compat/Windows.h"
#include "win32compat/kernel/Clock.h"

inline LRESULT CALLBACK BenchMessageWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_ZTAPPLICATIONEVENT) return DefWindowProcW(hwnd, message, wParam, lParam);
    std::shared_ptr<Zantor::ZTEvent> event = Zantor::TakeEvent(uint32_t(wParam));
    if (!event) return 0;
    if (event->GetKind() == Zantor::JobReportEvent.Get()) Zantor::DeliverJobReport(*event);
    else Zantor::InvokePostedHandler(*event);
    return 0;
}

// Made once per program and installed as the application's message window; the event pool must exist.
inline HWND CreateBenchMessageWindow() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &BenchMessageWindowProc;
    wc.lpszClassName = u"BenchMessageWindow";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, wc.lpszClassName, u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    Zantor::SetApplicationMessageWindow(window);
    return window;
}

// Handles this thread's messages until done holds (true) or limitMs have passed (false).
inline bool PumpBenchMessages(const std::function<bool()>& done, uint64_t limitMs) {
    const uint64_t start = w32c::clock::MonotonicMs();
    MSG message;
    for (;;) {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        if (done()) return true;
        const uint64_t spent = w32c::clock::MonotonicMs() - start;
        if (spent >= limitMs) return false;
        // Woken by messages; conditions set by other threads alone are seen within 20 ms.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(limitMs - spent < 20 ? limitMs - spent : 20), QS_ALLINPUT);
    }
}
