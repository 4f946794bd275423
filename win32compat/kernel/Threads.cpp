/*
 * Runs Win32-style threads on detached pthreads and answers questions about them through
 * reference-counted objects that handles and the running thread share. StartThread builds the
 * object and passes it with the body to Trampoline, which waits at the suspend gate, runs the body
 * and calls Finish to publish the exit code and wake waiters. Threads begun elsewhere get their
 * object from Self when their pseudo handle is first resolved. Two locks divide the state:
 * KernelLock covers ended and exitCode, while each object's gateLock covers its suspendCount.
 */
#include "win32compat/kernel/Threads.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cxxabi.h>
#include <exception>
#include <functional>
#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include "win32compat/kernel/Handles.h"

namespace w32c {
namespace {

class ThreadObject : public KernelObject {
public:
    explicit ThreadObject(DWORD threadId) : id(threadId) {}
    bool Waitable() const override { return true; }
    // The argument is ignored because a wait consumes nothing: ended is never cleared, so a
    // finished thread stays signalled for later waits too.
    WaitState Poll(bool) override { return ended ? WaitState::Signaled : WaitState::NotSignaled; }

    const DWORD id;
    std::atomic<int> priority{THREAD_PRIORITY_NORMAL};
    // Under KernelLock().
    bool ended = false;
    // A body that itself returns 259 reads the same here as a running thread; only ended tells the
    // two apart.
    DWORD exitCode = STILL_ACTIVE;
    // A suspended thread waits here before its body runs.
    std::mutex gateLock;
    std::condition_variable gate;
    DWORD suspendCount = 0;
};

// The current process seen through its pseudo handle: waitable, and never signalled while anyone can wait.
class SelfProcess : public KernelObject {
public:
    bool Waitable() const override { return true; }
};

const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(intptr_t(-1));
const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(intptr_t(-2));

// Windows-like ids: multiples of four, well above 0.
std::atomic<DWORD> gNextId{0x400};
// 0 means no id yet. Trampoline fills it before the body runs, so GetCurrentThreadId inside the
// thread agrees with the id its creator received.
thread_local DWORD tId = 0;

// Only the first call counts; later ones leave the exit code alone. Both fields change in one hold
// of KernelLock, before the signal, so a woken waiter finds the code in place.
void Finish(ThreadObject& t, DWORD code) {
    std::lock_guard<std::mutex> g(KernelLock());
    if (t.ended) return;
    t.ended = true;
    t.exitCode = code;
    SignalChanged();
}

// The calling thread's object. Threads started elsewhere (the main thread, std::thread) get one on first
// use, which ends with exit code 0 when the thread does.
struct SelfHolder {
    std::shared_ptr<ThreadObject> object;
    bool startedHere = false;
    // Runs as the thread exits. Threads from StartThread are skipped because Trampoline reports
    // their real exit code.
    ~SelfHolder() {
        if (object && !startedHere) Finish(*object, 0);
    }
};
thread_local SelfHolder tSelf;

std::shared_ptr<ThreadObject> Self() {
    if (!tSelf.object) tSelf.object = std::make_shared<ThreadObject>(GetCurrentThreadId());
    return tSelf.object;
}

std::shared_ptr<KernelObject> ResolvePseudo(HANDLE h) {
    if (h == kCurrentThread) return Self();
    if (h == kCurrentProcess) {
        // Allocated once and never freed, so the object stays usable while static destructors run.
        static auto* self = new std::shared_ptr<KernelObject>(std::make_shared<SelfProcess>());
        return *self;
    }
    return nullptr;
}

void InstallResolver() {
    static const bool installed = [] {
        SetPseudoHandleResolver(&ResolvePseudo);
        return true;
    }();
    (void)installed;
}

// Registers the resolver during static initialisation. GetCurrentThread and GetCurrentProcess
// repeat the call because another source file's initialisers may run before this one; the static
// in InstallResolver makes repeats harmless.
struct ResolverInstaller {
    ResolverInstaller() { InstallResolver(); }
} gResolverInstaller;

// Heap parcel for the new thread. Trampoline owns it once pthread_create succeeds; otherwise
// StartThread deletes it.
struct Start {
    std::shared_ptr<ThreadObject> object;
    std::function<DWORD()> body;
};

void* Trampoline(void* p) {
    std::unique_ptr<Start> start(static_cast<Start*>(p));
    // A separate reference, because start is released before Finish needs the object.
    auto object = start->object;
    tId = object->id;
    tSelf.object = object;
    tSelf.startedHere = true;
    {
        std::unique_lock<std::mutex> lk(object->gateLock);
        // The predicate lets an unsuspended thread straight through, and also covers a
        // ResumeThread that came before this wait began.
        object->gate.wait(lk, [&] { return object->suspendCount == 0; });
    }
    // The catch blocks that only print leave this value in place, so it becomes the exit code.
    DWORD code = kUncaughtException;
    try {
        code = start->body();
    } catch (abi::__forced_unwind&) {
        // pthread_exit or cancellation: the unwinding must go on.
        Finish(*object, 0);
        // Rethrowing skips the Finish at the end, hence the call just above. glibc aborts the
        // process if a forced unwind is swallowed.
        throw;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "thread %u ended by an uncaught exception: %s\n", unsigned(object->id), e.what());
    } catch (...) {
        std::fprintf(stderr, "thread %u ended by an uncaught exception\n", unsigned(object->id));
    }
    start.reset();  // the body's captures go before anyone sees the thread ended
    Finish(*object, code);
    return nullptr;
}

// Answers the new thread's handle, or null with errno-style rc set.
HANDLE StartThread(std::function<DWORD()> body, SIZE_T stackSize, bool suspended, DWORD* threadId, int& rc) {
    auto object = std::make_shared<ThreadObject>(gNextId.fetch_add(4));
    object->suspendCount = suspended ? 1 : 0;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // Nobody joins these threads; their end is observed through the object instead.
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    if (stackSize) {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        size_t size = stackSize < size_t(PTHREAD_STACK_MIN) ? size_t(PTHREAD_STACK_MIN) : stackSize;
        // Rounds up to whole pages, which some systems require. With 4096-byte pages and a minimum
        // of 16384, a request for 20000 gives 24095 / 4096 = 5 pages, or 20480 bytes. A request of
        // 0 keeps the default size.
        size = (size + page - 1) / page * page;
        pthread_attr_setstacksize(&attr, size);
    }
    auto* start = new Start{object, std::move(body)};
    pthread_t t;
    rc = pthread_create(&t, &attr, &Trampoline, start);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete start;
        return nullptr;
    }
    // The thread may already have finished by now; the local reference keeps the object valid.
    if (threadId) *threadId = object->id;
    return NewHandle(object);
}

DWORD ErrorOfThreadStart(int rc) { return rc == EINVAL ? ERROR_INVALID_PARAMETER : ERROR_NOT_ENOUGH_MEMORY; }

} // namespace
} // namespace w32c

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD flags, LPDWORD threadId) {
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    int rc = 0;
    // Only CREATE_SUSPENDED is read from flags; other bits have no effect. The caller's threadId
    // is written only when the thread starts.
    HANDLE h = w32c::StartThread([start, parameter] { return start(parameter); }, stackSize,
                                 (flags & CREATE_SUSPENDED) != 0, threadId, rc);
    if (!h) SetLastError(w32c::ErrorOfThreadStart(rc));
    return h;
}

uintptr_t _beginthreadex(void*, unsigned stackSize, unsigned(WINAPI* start)(void*), void* parameter, unsigned flags,
                         unsigned* threadId) {
    if (!start) {
        errno = EINVAL;
        return 0;
    }
    int rc = 0;
    DWORD id = 0;
    HANDLE h = w32c::StartThread([start, parameter] { return DWORD(start(parameter)); }, stackSize,
                                 (flags & CREATE_SUSPENDED) != 0, &id, rc);
    if (!h) {
        // pthread_create returns its error number rather than setting errno, so it is copied over
        // here.
        errno = rc;
        return 0;
    }
    if (threadId) *threadId = id;
    return reinterpret_cast<uintptr_t>(h);
}

DWORD ResumeThread(HANDLE thread) {
    auto t = w32c::ObjectAs<w32c::ThreadObject>(thread);
    if (!t) {
        SetLastError(ERROR_INVALID_HANDLE);
        return DWORD(-1);
    }
    std::lock_guard<std::mutex> g(t->gateLock);
    const DWORD before = t->suspendCount;
    // Suspended threads start at 1, so the first call answers 1 and opens the gate, and further
    // calls answer 0. The count never drops below 0, which would wrap the DWORD.
    if (before > 0 && --t->suspendCount == 0) t->gate.notify_all();
    return before;
}

DWORD GetCurrentThreadId() {
    if (w32c::tId == 0) w32c::tId = w32c::gNextId.fetch_add(4);
    return w32c::tId;
}

DWORD GetCurrentProcessId() { return DWORD(getpid()); }

HANDLE GetCurrentThread() {
    w32c::InstallResolver();
    return w32c::kCurrentThread;
}

HANDLE GetCurrentProcess() {
    w32c::InstallResolver();
    return w32c::kCurrentProcess;
}

BOOL SetThreadPriority(HANDLE thread, int priority) {
    // Only these seven values pass; -3, for example, is refused. This test precedes the handle
    // lookup, so a bad priority is the error reported when both arguments are bad.
    switch (priority) {
    case THREAD_PRIORITY_IDLE:
    case THREAD_PRIORITY_LOWEST:
    case THREAD_PRIORITY_BELOW_NORMAL:
    case THREAD_PRIORITY_NORMAL:
    case THREAD_PRIORITY_ABOVE_NORMAL:
    case THREAD_PRIORITY_HIGHEST:
    case THREAD_PRIORITY_TIME_CRITICAL: break;
    default: return w32c::FailWith(ERROR_INVALID_PARAMETER);
    }
    auto t = w32c::ObjectAs<w32c::ThreadObject>(thread);
    if (!t) return w32c::FailWith(ERROR_INVALID_HANDLE);
    t->priority = priority;
    return TRUE;
}

int GetThreadPriority(HANDLE thread) {
    auto t = w32c::ObjectAs<w32c::ThreadObject>(thread);
    if (!t) {
        SetLastError(ERROR_INVALID_HANDLE);
        return THREAD_PRIORITY_ERROR_RETURN;
    }
    return t->priority;
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
    auto t = w32c::ObjectAs<w32c::ThreadObject>(thread);
    if (!t) return w32c::FailWith(ERROR_INVALID_HANDLE);
    if (!exitCode) return w32c::FailWith(ERROR_INVALID_PARAMETER);
    // The same lock as in Finish, so the code read is either STILL_ACTIVE or the final one.
    std::lock_guard<std::mutex> g(w32c::KernelLock());
    *exitCode = t->exitCode;
    return TRUE;
}
