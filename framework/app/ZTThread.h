#pragma once
// Worker threads: a body run on a platform thread of its own, with a message queue through which any
// thread can post it events. Events cross threads only as copies parked in the event pool; the
// messages below carry their tickets.
#include <cstdint>
#include <functional>
#include <memory>

#include "framework/app/ZTEvent.h"
#include "framework/foundation/ZTCriticalSection.h"
#include "win32compat/kernel/Types.h"

struct HWND__;
typedef HWND__* HWND;

// A ticket for a worker thread's own queue (a thread message) or for a window; a ticket for the
// application's message window on the UI thread. The platform layer spells them the same way.
#ifndef WM_ZTWINDOWEVENT
#define WM_ZTWINDOWEVENT 0x8001
#endif
#ifndef WM_ZTAPPLICATIONEVENT
#define WM_ZTAPPLICATIONEVENT 0x8002
#endif

namespace Zantor {

class ZTTimeSecond;
struct ZTThreadRecord;

class ZTThread {
public:
    using Body = std::function<void()>;
    ZTThread();
    // Waits for the body to return (it is never asked to); a thread still at its gate ends unrun.
    virtual ~ZTThread();
    ZTThread(const ZTThread&) = delete;
    ZTThread& operator=(const ZTThread&) = delete;

    // Runs the body on a new thread; with withMessageQueue the thread's queue exists before this returns, so
    // nothing posted right after is lost. ZTException code 2 for an empty body, a second start or a
    // platform failure.
    void Start(Body body, int32_t withMessageQueue);
    // 1 lowest, 2 below normal, 3 normal, 4 above normal, 5 highest; other values mean normal.
    void SetPriority(int32_t priority);
    int32_t GetPriority() const noexcept { return m_priority; }
    // Any thread: queues a copy for the body. Dropped before the start and once the body has returned.
    void Post(const ZTEvent& event);
    // Waits until the platform thread has ended; at once without one.
    void Join();

    // On the worker thread itself: the next event posted to it (blocking), or null when none is queued.
    static std::shared_ptr<ZTEvent> WaitEvent();
    static std::shared_ptr<ZTEvent> PeekEvent();
    // Suspends the calling thread for the duration in milliseconds, rounded away from zero.
    static void Sleep(const ZTTimeSecond& duration);

protected:
    // Waits for the platform thread's end and frees it; derived classes call it before their own
    // members go, so that a body that still returns through them finds them alive.
    void StopPlatformThread();

private:
    static void ThreadProc(ZTThreadRecord* record, void* thread);

    ZTThreadRecord* m_platformThread = nullptr;  // the platform's record of the thread
    Body m_body;
    int32_t m_priority = 3;
    int32_t m_stopping = 0;
    ZTCriticalSection m_lock;
};

// Any thread: hands a copy of the event to the UI thread. With wait, returns 1 after the UI thread has
// handled it; otherwise queues it and returns 1. 0, with the copy freed, when there is no application
// message window or the platform refuses the message.
int32_t PostEventToApplication(const ZTEvent& event, int32_t wait);

// The window on the UI thread whose procedure takes WM_ZTAPPLICATIONEVENT tickets out of the pool; the
// platform layer sets it when it creates that window and clears it (null) before destroying it.
void SetApplicationMessageWindow(HWND window);
HWND GetApplicationMessageWindow();

} // namespace Zantor
