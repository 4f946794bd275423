#include "framework/app/ZTThread.h"

#include <atomic>
#include <new>

#include "framework/app/ZTEventPool.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTTimeSecond.h"
#include "win32compat/Handles.h"
#include "win32compat/NamedObjects.h"
#include "win32compat/Threads.h"
#include "win32compat/Time.h"
#include "win32compat/Windows.h"

namespace Zantor {

using ThreadFunction = void (*)(ZTThread::PlatformThread*, void*);

// The platform's record of one thread and its start handshake.
struct ZTThread::PlatformThread {
    HANDLE thread = nullptr;
    HANDLE ready = nullptr;  // set by the new thread once its queue exists
    HANDLE gate = nullptr;   // the new thread waits here until the creator has set its priority
    void* userData = nullptr;
    // Cleared when the thread is stopped before its gate opened.
    std::atomic<ThreadFunction> function{nullptr};
    DWORD threadId = 0;
    int32_t queueFlag = 0;
};

namespace {

using PlatformThread = ZTThread::PlatformThread;

std::atomic<HWND> gApplicationWindow{nullptr};

const HWND kThreadMessagesOnly = reinterpret_cast<HWND>(-1);

bool IsSignalled(HANDLE handle) { return WaitForSingleObject(handle, 0) == WAIT_OBJECT_0; }

void FreeRecord(PlatformThread* record) {
    if (record->thread) CloseHandle(record->thread);
    if (record->ready) CloseHandle(record->ready);
    if (record->gate) CloseHandle(record->gate);
    delete record;
}

unsigned WINAPI ThreadEntry(void* parameter) {
    auto* record = static_cast<PlatformThread*>(parameter);
    if (!record || !record->gate) return 0;
    if (record->queueFlag) {
        MSG message;
        PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    }
    SetEvent(record->ready);
    WaitForSingleObject(record->gate, INFINITE);
    if (ThreadFunction function = record->function.load()) function(record, record->userData);
    return 0;
}

PlatformThread* StartThread(ThreadFunction function, int32_t queueFlag, void* userData) {
    auto* record = new (std::nothrow) PlatformThread;
    if (!record) return nullptr;
    record->userData = userData;
    record->function.store(function);
    record->queueFlag = queueFlag;
    record->ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    record->gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!record->ready || !record->gate) {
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
    WaitForSingleObject(record->ready, INFINITE);
    return record;
}

bool ReleaseThread(PlatformThread* record) {
    if (!record || !record->gate) return false;
    if (!IsSignalled(record->gate)) SetEvent(record->gate);
    return true;
}

void SetPlatformThreadPriority(PlatformThread* record, int32_t kind) {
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

void StopThread(PlatformThread* record) {
    if (!record) return;
    if (record->thread && WaitForSingleObject(record->thread, 0) == WAIT_TIMEOUT) {
        if (!IsSignalled(record->gate)) {
            record->function.store(nullptr);
            SetEvent(record->gate);
        }
        WaitForSingleObject(record->thread, INFINITE);
    }
    FreeRecord(record);
}

std::shared_ptr<ZTEvent> TakeTicket(WPARAM word) { return TakeEvent(uint32_t(word)); }

} // namespace

ZTThread::ZTThread() = default;

ZTThread::~ZTThread() { StopPlatformThread(); }

void ZTThread::StopPlatformThread() {
    PlatformThread* record;
    {
        ZTAutoCriticalSection hold(m_lock);
        record = m_platformThread;
    }
    if (!record) return;
    StopThread(record);
    ZTAutoCriticalSection hold(m_lock);
    m_platformThread = nullptr;
}

void ZTThread::Start(Body body, int32_t createQueue) {
    if (!body) throw ZTException(2, "", 0, "");
    {
        ZTAutoCriticalSection hold(m_lock);
        // A second start would lose the first thread.
        if (m_platformThread) throw ZTException(2, "", 0, "");
    }
    Body(std::move(body)).swap(m_body);
    PlatformThread* record = StartThread(&ZTThread::ThreadMain, createQueue, this);
    if (!record) throw ZTException(2, "", 0, "");
    {
        ZTAutoCriticalSection hold(m_lock);
        m_platformThread = record;
    }
    SetPlatformThreadPriority(record, m_priority);
    ReleaseThread(record);
}

void ZTThread::SetPriority(int32_t priority) {
    ZTAutoCriticalSection hold(m_lock);
    m_priority = priority;
    if (m_platformThread && !m_stopping) SetPlatformThreadPriority(m_platformThread, priority);
}

void ZTThread::ThreadMain(PlatformThread*, void* thread) {
    auto* self = static_cast<ZTThread*>(thread);
    if (!self) return;
    try {
        self->m_body();
    } catch (...) {
        // A failing body ends its thread like a returning one; the process goes on.
    }
    ZTAutoCriticalSection hold(self->m_lock);
    self->m_stopping = 1;
    ZTEventPool* pool = GetEventPool();
    MSG message;
    while (PeekMessageW(&message, kThreadMessagesOnly, WM_ZTWINDOWEVENT, WM_ZTWINDOWEVENT, PM_REMOVE)) {
        if (pool) pool->Take(uint32_t(message.wParam));
    }
}

void ZTThread::Post(const ZTEvent& event) {
    ZTAutoCriticalSection hold(m_lock);
    if (m_stopping) return;
    const uint32_t ticket = StoreEvent(event);
    if (!m_platformThread || !PostThreadMessageW(m_platformThread->threadId, WM_ZTWINDOWEVENT, WPARAM(ticket), 0))
        TakeEvent(ticket);
}

void ZTThread::Join() {
    HANDLE thread = nullptr;
    {
        ZTAutoCriticalSection hold(m_lock);
        if (m_platformThread) thread = m_platformThread->thread;
    }
    if (thread) WaitForSingleObject(thread, INFINITE);
}

std::shared_ptr<ZTEvent> ZTThread::WaitEvent() {
    MSG message;
    if (GetMessageW(&message, kThreadMessagesOnly, WM_ZTWINDOWEVENT, WM_ZTWINDOWEVENT) <= 0) return nullptr;
    return TakeTicket(message.wParam);
}

std::shared_ptr<ZTEvent> ZTThread::PeekEvent() {
    MSG message;
    if (!PeekMessageW(&message, kThreadMessagesOnly, WM_ZTWINDOWEVENT, WM_ZTWINDOWEVENT, PM_REMOVE)) return nullptr;
    return TakeTicket(message.wParam);
}

void ZTThread::Sleep(const ZTTimeSecond& duration) {
    const int64_t ms = duration.GetMilliseconds();
    ::Sleep(ms <= 0 ? 0 : DWORD(ms > int64_t(INFINITE - 1) ? INFINITE - 1 : ms));
}

int32_t PostEventToApplication(const ZTEvent& event, int32_t wait) {
    const uint32_t ticket = StoreEvent(event);
    const HWND window = gApplicationWindow.load(std::memory_order_acquire);
    if (!window) {
        TakeEvent(ticket);
        return 0;
    }
    if (wait) {
        SendMessageW(window, WM_ZTAPPLICATIONEVENT, WPARAM(ticket), 0);
        // A copy still parked after the send was never handled: the window was gone or refused it.
        return TakeEvent(ticket) ? 0 : 1;
    }
    if (!PostMessageW(window, WM_ZTAPPLICATIONEVENT, WPARAM(ticket), 0)) {
        TakeEvent(ticket);
        return 0;
    }
    return 1;
}

void SetApplicationMessageWindow(HWND window) { gApplicationWindow.store(window, std::memory_order_release); }

HWND GetApplicationMessageWindow() { return gApplicationWindow.load(std::memory_order_acquire); }

} // namespace Zantor
