#include "framework/app/ZTThread.h"

#include <atomic>

#include "framework/app/ZTEventPool.h"
#include "framework/app/ZTThreadRecord.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTTimeSecond.h"
#include "win32compat/kernel/Handles.h"
#include "win32compat/kernel/Time.h"
#include "win32compat/Windows.h"

namespace Zantor {

namespace {

std::atomic<HWND> gApplicationWindow{nullptr};

const HWND kThreadMessagesOnly = reinterpret_cast<HWND>(-1);

std::shared_ptr<ZTEvent> TakeTicket(WPARAM word) { return TakeEvent(uint32_t(word)); }

} // namespace

ZTThread::ZTThread() = default;

ZTThread::~ZTThread() { StopPlatformThread(); }

void ZTThread::StopPlatformThread() {
    ZTThreadRecord* record;
    {
        ZTAutoCriticalSection hold(m_lock);
        record = m_platformThread;
    }
    if (!record) return;
    StopThreadRecord(record);
    ZTAutoCriticalSection hold(m_lock);
    m_platformThread = nullptr;
}

void ZTThread::Start(Body body, int32_t withMessageQueue) {
    if (!body) throw ZTException(2, "", 0, "");
    {
        ZTAutoCriticalSection hold(m_lock);
        // A second start would lose the first thread.
        if (m_platformThread) throw ZTException(2, "", 0, "");
    }
    Body(std::move(body)).swap(m_body);
    ZTThreadRecord* record = StartThreadRecord(&ZTThread::ThreadProc, withMessageQueue, this);
    if (!record) throw ZTException(2, "", 0, "");
    {
        ZTAutoCriticalSection hold(m_lock);
        m_platformThread = record;
    }
    SetThreadRecordPriority(record, m_priority);
    ReleaseThreadRecord(record);
}

void ZTThread::SetPriority(int32_t priority) {
    ZTAutoCriticalSection hold(m_lock);
    m_priority = priority;
    if (m_platformThread && !m_stopping) SetThreadRecordPriority(m_platformThread, priority);
}

void ZTThread::ThreadProc(ZTThreadRecord*, void* thread) {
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
