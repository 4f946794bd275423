#pragma once
// A manual-reset event that a thread or a job waits at until the test opens it. Every wait has a limit on
// the stand-in's clock; a gate that stays shut fails the test with a message instead of hanging it.
#include <gtest/gtest.h>

#include <cstdint>

#include "framework/app/ZTJob.h"
#include "win32compat/kernel/Clock.h"
#include "win32compat/kernel/Handles.h"
#include "win32compat/kernel/NamedObjects.h"
#include "win32compat/Windows.h"

namespace apptest {

class Gate {
public:
    static constexpr uint64_t kLimitMs = 30000;

    Gate() : m_handle(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~Gate() { CloseHandle(m_handle); }
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;

    void Open() { SetEvent(m_handle); }
    void Wait() {
        if (WaitForSingleObject(m_handle, DWORD(kLimitMs)) != WAIT_OBJECT_0)
            ADD_FAILURE() << "a gate stayed shut for " << kLimitMs << " ms";
    }
    // On a job's thread: true when a cancel request came first.
    bool WaitOrCancel() {
        const uint64_t start = w32c::clock::MonotonicMs();
        for (;;) {
            if (Zantor::ZTJob::IsCancelRequested()) return true;
            const uint64_t spent = w32c::clock::MonotonicMs() - start;
            if (spent >= kLimitMs) {
                ADD_FAILURE() << "a job's gate stayed shut and no cancel came for " << kLimitMs << " ms";
                return false;
            }
            if (MsgWaitForMultipleObjects(1, &m_handle, FALSE, DWORD(kLimitMs - spent), QS_POSTMESSAGE) ==
                WAIT_OBJECT_0)
                return false;
        }
    }

private:
    HANDLE m_handle;
};

} // namespace apptest
