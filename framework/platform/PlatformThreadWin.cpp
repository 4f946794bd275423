#include "framework/platform/PlatformThreadWin.h"

#include "framework/foundation/ZTTimeSecond.h"
#include "framework/platform/MessageLoopWin.h"
#include "win32compat/NamedObjects.h"
#include "win32compat/Threads.h"
#include "win32compat/Time.h"

namespace Zantor::Legacy {

namespace {

unsigned WINAPI ThreadEntry(void* parameter) {
    auto* record = static_cast<SPlatformThread*>(parameter);
    if (!record || !record->function.load()) return 0;
    if (record->queueFlag) {
        MSG m;
        PeekMessageW(&m, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    }
    SetEvent(record->readyEvent);
    WaitForSingleObject(record->gateEvent, INFINITE);
    if (auto function = record->function.load()) function(record, record->userData);
    return 0;
}

void Release(SPlatformThread* record) {
    if (record->thread) CloseHandle(record->thread);
    if (record->readyEvent) CloseHandle(record->readyEvent);
    if (record->gateEvent) CloseHandle(record->gateEvent);
    delete record;
}

} // namespace

SPlatformThread* StartThread(PlatformThreadFunction function, int32_t queueFlag, void* userData) {
    auto* record = new SPlatformThread;
    record->userData = userData;
    record->function.store(function);
    record->queueFlag = queueFlag;
    record->readyEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    record->gateEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!record->readyEvent || !record->gateEvent) {
        Release(record);
        return nullptr;
    }
    unsigned id = 0;
    record->thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, ThreadEntry, record, 0, &id));
    if (!record->thread) {
        Release(record);
        return nullptr;
    }
    record->threadId = id;
    // Without a function the thread ends at once and never reports ready.
    if (function) WaitForSingleObject(record->readyEvent, INFINITE);
    return record;
}

bool ReleaseThread(SPlatformThread* record) {
    if (!record || !record->gateEvent) return false;
    if (WaitForSingleObject(record->gateEvent, 0) != WAIT_OBJECT_0) SetEvent(record->gateEvent);
    return true;
}

void SetPlatformThreadPriority(SPlatformThread* record, int32_t kind) {
    if (!record || !record->thread) return;
    int priority;
    switch (kind) {
    case 1: priority = THREAD_PRIORITY_LOWEST; break;
    case 2: priority = THREAD_PRIORITY_BELOW_NORMAL; break;
    case 4: priority = THREAD_PRIORITY_ABOVE_NORMAL; break;
    case 5: priority = THREAD_PRIORITY_HIGHEST; break;
    default: priority = THREAD_PRIORITY_NORMAL; break;
    }
    SetThreadPriority(record->thread, priority);
}

void JoinThread(SPlatformThread* record) {
    if (record && record->thread) WaitForSingleObject(record->thread, INFINITE);
}

void StopThread(SPlatformThread* record) {
    if (!record) return;
    if (record->thread && WaitForSingleObject(record->thread, 0) == WAIT_TIMEOUT) {
        if (WaitForSingleObject(record->gateEvent, 0) != WAIT_OBJECT_0) {
            record->function.store(nullptr);
            SetEvent(record->gateEvent);
        }
        WaitForSingleObject(record->thread, INFINITE);
    }
    Release(record);
}

BOOL PostThreadEvent(SPlatformThread* record, uint32_t word) {
    if (!record || !record->thread) return FALSE;
    return PostThreadMessageW(record->threadId, WM_ZTWINDOWEVENT, word, 0);
}

BOOL WaitThreadEvent(uint32_t* word) {
    MSG m{};
    BOOL r = GetMessageW(&m, reinterpret_cast<HWND>(-1), WM_ZTWINDOWEVENT, WM_ZTWINDOWEVENT);
    if (r > 0 && word) *word = static_cast<uint32_t>(m.wParam);
    return r;
}

int PeekThreadEvent(uint32_t* word) {
    MSG m{};
    if (!PeekMessageW(&m, reinterpret_cast<HWND>(-1), WM_ZTWINDOWEVENT, WM_ZTWINDOWEVENT, PM_REMOVE)) return 0;
    if (word) *word = static_cast<uint32_t>(m.wParam);
    return 1;
}

int PostEventToApplication(uint32_t word, bool synchronous) { return PostApplicationEvent(word, synchronous); }

void SleepFor(const ZTTimeSecond& time) {
    int64_t ms = time.GetMilliseconds();
    Sleep(ms <= 0 ? 0 : static_cast<DWORD>(ms));
}

} // namespace Zantor::Legacy
