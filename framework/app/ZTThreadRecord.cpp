#include "framework/app/ZTThreadRecord.h"

#include <new>

#include "win32compat/kernel/NamedObjects.h"
#include "win32compat/kernel/Threads.h"
#include "win32compat/Windows.h"

namespace Zantor {

namespace {

bool IsSignalled(HANDLE handle) { return WaitForSingleObject(handle, 0) == WAIT_OBJECT_0; }

void FreeRecord(ZTThreadRecord* record) {
    if (record->thread) CloseHandle(record->thread);
    if (record->readyEvent) CloseHandle(record->readyEvent);
    if (record->gateEvent) CloseHandle(record->gateEvent);
    delete record;
}

unsigned WINAPI ThreadEntry(void* parameter) {
    auto* record = static_cast<ZTThreadRecord*>(parameter);
    if (!record || !record->function.load()) return 0;
    if (record->queueFlag) {
        MSG message;
        PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    }
    SetEvent(record->readyEvent);
    WaitForSingleObject(record->gateEvent, INFINITE);
    if (ZTThreadFunction function = record->function.load()) function(record, record->userData);
    return 0;
}

} // namespace

ZTThreadRecord* StartThreadRecord(ZTThreadFunction function, int32_t queueFlag, void* userData) {
    auto* record = new (std::nothrow) ZTThreadRecord;
    if (!record) return nullptr;
    record->userData = userData;
    record->function.store(function);
    record->queueFlag = queueFlag;
    record->readyEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    record->gateEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!record->readyEvent || !record->gateEvent) {
        FreeRecord(record);
        return nullptr;
    }
    unsigned threadId = 0;
    const uintptr_t handle = _beginthreadex(nullptr, 0, ThreadEntry, record, 0, &threadId);
    if (!handle) {
        FreeRecord(record);
        return nullptr;
    }
    record->thread = reinterpret_cast<HANDLE>(handle);
    record->threadId = threadId;
    // Without a function the thread ends at once and never reports ready.
    if (function) WaitForSingleObject(record->readyEvent, INFINITE);
    return record;
}

bool ReleaseThreadRecord(ZTThreadRecord* record) {
    if (!record || !record->gateEvent) return false;
    if (!IsSignalled(record->gateEvent)) SetEvent(record->gateEvent);
    return true;
}

void SetThreadRecordPriority(ZTThreadRecord* record, int32_t kind) {
    if (!record || !record->thread) return;
    int priority = THREAD_PRIORITY_NORMAL;
    switch (kind) {
    case 1: priority = THREAD_PRIORITY_LOWEST; break;
    case 2: priority = THREAD_PRIORITY_BELOW_NORMAL; break;
    case 4: priority = THREAD_PRIORITY_ABOVE_NORMAL; break;
    case 5: priority = THREAD_PRIORITY_HIGHEST; break;
    default: break;
    }
    ::SetThreadPriority(record->thread, priority);
}

void JoinThreadRecord(ZTThreadRecord* record) {
    if (record && record->thread) WaitForSingleObject(record->thread, INFINITE);
}

void StopThreadRecord(ZTThreadRecord* record) {
    if (!record) return;
    if (record->thread && WaitForSingleObject(record->thread, 0) == WAIT_TIMEOUT) {
        if (!IsSignalled(record->gateEvent)) {
            record->function.store(nullptr);
            SetEvent(record->gateEvent);
        }
        WaitForSingleObject(record->thread, INFINITE);
    }
    FreeRecord(record);
}

} // namespace Zantor
