#include "win32compat/kernel/Sync.h"

#include <new>
#include <pthread.h>
#include <sched.h>

#include "win32compat/kernel/Threads.h"

namespace {

static_assert(sizeof(pthread_mutex_t) <= sizeof(CRITICAL_SECTION::Lock));
static_assert(alignof(pthread_mutex_t) <= alignof(CRITICAL_SECTION));

pthread_mutex_t* MutexOf(LPCRITICAL_SECTION cs) { return std::launder(reinterpret_cast<pthread_mutex_t*>(cs->Lock)); }

// Other threads read the owner while the owner writes it; only the owner can ever find its own id there.
DWORD Owner(LPCRITICAL_SECTION cs) { return __atomic_load_n(&cs->OwningThread, __ATOMIC_RELAXED); }
void SetOwner(LPCRITICAL_SECTION cs, DWORD id) { __atomic_store_n(&cs->OwningThread, id, __ATOMIC_RELAXED); }

void Take(LPCRITICAL_SECTION cs, DWORD self) {
    SetOwner(cs, self);
    cs->RecursionCount = 1;
}

} // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION cs) { InitializeCriticalSectionAndSpinCount(cs, 0); }

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spinCount) {
    pthread_mutex_init(new (cs->Lock) pthread_mutex_t, nullptr);
    cs->OwningThread = 0;
    cs->RecursionCount = 0;
    cs->SpinCount = spinCount;
    return TRUE;
}

void EnterCriticalSection(LPCRITICAL_SECTION cs) {
    const DWORD self = GetCurrentThreadId();
    if (Owner(cs) == self) {
        ++cs->RecursionCount;
        return;
    }
    pthread_mutex_t* m = MutexOf(cs);
    for (ULONG_PTR i = 0; i < cs->SpinCount; ++i) {
        if (pthread_mutex_trylock(m) == 0) {
            Take(cs, self);
            return;
        }
        YieldProcessor();
    }
    pthread_mutex_lock(m);
    Take(cs, self);
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
    const DWORD self = GetCurrentThreadId();
    if (Owner(cs) == self) {
        ++cs->RecursionCount;
        return TRUE;
    }
    if (pthread_mutex_trylock(MutexOf(cs)) != 0) return FALSE;
    Take(cs, self);
    return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION cs) {
    // A leave by a thread that does not own the section would corrupt it; it is ignored.
    if (Owner(cs) != GetCurrentThreadId() || cs->RecursionCount <= 0) return;
    if (--cs->RecursionCount > 0) return;
    SetOwner(cs, 0);
    pthread_mutex_unlock(MutexOf(cs));
}

void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
    pthread_mutex_destroy(MutexOf(cs));
    cs->OwningThread = 0;
    cs->RecursionCount = 0;
}

BOOL SwitchToThread() {
    sched_yield();
    return TRUE;
}
