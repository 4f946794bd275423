/*
 * Maps handle values to shared kernel objects and runs every wait through one loop. A wait call
 * first turns its handles into shared pointers under the table's lock, then polls the objects
 * under KernelLock and sleeps on one condition variable between rounds. Closing a handle drops
 * only the table's reference, so a wait under way keeps its objects alive. State changes and the
 * clock's advance hook wake all sleepers, and each looks again for itself.
 */
#include "win32compat/kernel/Handles.h"

#include <chrono>
#include <condition_variable>
#include <unordered_map>

#include "win32compat/kernel/Clock.h"
#include "win32compat/kernel/ForkSafeMutex.h"

namespace w32c {
namespace {

struct Table {
    // Taken by each handle's making and closing: a child forked while another thread held it finds it free.
    ForkSafeMutex lock;
    // Duplicated handles are separate keys that share one object.
    std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> objects;
    // Only counts up, by 4 (0x100, 0x104, ...), so a closed handle's value is not given to a later
    // object.
    uintptr_t next = 0x100;
    std::function<std::shared_ptr<KernelObject>(HANDLE)> pseudo;
};

Table& TheTable() {
    static Table* t = new Table;  // lives until exit: handles may be closed from static destructors
    return *t;
}
// Made before main: every fork takes its lock, and a first making during a fork would leave the child the
// making half done.
[[maybe_unused]] const Table& gTableMade = TheTable();

std::condition_variable_any& Changed() {
    // Never deleted, so a notification from a static destructor still finds it.
    static auto* cv = new std::condition_variable_any;
    return *cv;
}

void WakeAll() { Changed().notify_all(); }

struct HookInstaller {
    HookInstaller() { clock::SetAdvanceHook(&WakeAll); }
} gHookInstaller;

// How often a wait on objects that other processes change looks again.
constexpr auto kOutsidePoll = std::chrono::milliseconds(2);
// How often a wait on the test clock looks again, in case an advance slipped between check and sleep.
constexpr auto kTestClockPoll = std::chrono::milliseconds(5);

} // namespace

std::mutex& KernelLock() {
    static auto* m = new std::mutex;
    return *m;
}

void SignalChanged() { WakeAll(); }

HANDLE NewHandle(std::shared_ptr<KernelObject> object) {
    auto& t = TheTable();
    std::lock_guard<ForkSafeMutex> g(t.lock);
    uintptr_t v = t.next;
    t.next += 4;
    t.objects.emplace(v, std::move(object));
    return reinterpret_cast<HANDLE>(v);
}

std::shared_ptr<KernelObject> ObjectOf(HANDLE h) {
    auto& t = TheTable();
    std::function<std::shared_ptr<KernelObject>(HANDLE)> pseudo;
    {
        std::lock_guard<ForkSafeMutex> g(t.lock);
        auto it = t.objects.find(reinterpret_cast<uintptr_t>(h));
        if (it != t.objects.end()) return it->second;
        // Copied out and called after the lock is released: a resolver that made or looked up a
        // handle would otherwise block on the lock its own thread holds.
        pseudo = t.pseudo;
    }
    return pseudo ? pseudo(h) : nullptr;
}

void SetPseudoHandleResolver(std::function<std::shared_ptr<KernelObject>(HANDLE)> resolver) {
    auto& t = TheTable();
    std::lock_guard<ForkSafeMutex> g(t.lock);
    t.pseudo = std::move(resolver);
}

void HoldHandleTableForTests(void (*whileHeld)(void* context), void* context) {
    std::lock_guard<ForkSafeMutex> g(TheTable().lock);
    whileHeld(context);
}

DWORD WaitObjects(const std::vector<std::shared_ptr<KernelObject>>& objects, bool waitAll, DWORD timeoutMs,
                  const std::function<bool()>& extraReady) {
    bool outside = false;
    // One such object is enough to make the whole wait poll, since no notification will come for
    // it.
    for (auto& o : objects) outside |= o->ChangedFromOutside();
    // Taken before the lock, so time spent waiting for KernelLock counts toward the timeout.
    const uint64_t start = clock::MonotonicMs();
    std::unique_lock<std::mutex> lk(KernelLock());
    for (;;) {
        if (waitAll) {
            // An empty list never counts as all signalled; such a wait ends through extraReady or
            // the timeout.
            bool all = !objects.empty();
            // First looks without consuming, so that nothing is taken while any object is still
            // unsignalled.
            for (auto& o : objects)
                if (o->Poll(false) == WaitState::NotSignaled) { all = false; break; }
            if (all) {
                bool abandoned = false;
                bool taken = true;
                for (auto& o : objects) {
                    WaitState s = o->Poll(true);
                    if (s == WaitState::NotSignaled) taken = false;  // lost a race with another process
                    abandoned |= s == WaitState::Abandoned;
                }
                if (taken) return abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
            }
        } else {
            // The lowest signalled index wins, and the return leaves the objects behind it
            // unconsumed.
            for (size_t i = 0; i < objects.size(); ++i) {
                WaitState s = objects[i]->Poll(true);
                if (s == WaitState::Signaled) return WAIT_OBJECT_0 + DWORD(i);
                if (s == WaitState::Abandoned) return WAIT_ABANDONED_0 + DWORD(i);
            }
        }
        // Comes after the objects, so a signalled object wins over it. The zero timeout is tested
        // later still, so even that wait checks everything once.
        if (extraReady && extraReady()) return WAIT_IO_COMPLETION;
        if (timeoutMs == 0) return WAIT_TIMEOUT;
        std::chrono::milliseconds slice(10000);
        if (timeoutMs != INFINITE) {
            uint64_t now = clock::MonotonicMs();
            uint64_t elapsed = now - start;
            if (elapsed >= timeoutMs) return WAIT_TIMEOUT;
            // With a timeout of 500 and 120 elapsed, sleeps at most 380. On a test clock the
            // remainder is not real time, so the short poll below applies instead.
            if (!clock::IsTestClock()) slice = std::chrono::milliseconds(timeoutMs - elapsed);
        }
        if (clock::IsTestClock()) slice = std::min<std::chrono::milliseconds>(slice, kTestClockPoll);
        if (outside || extraReady) slice = std::min<std::chrono::milliseconds>(slice, kOutsidePoll);
        // Releases KernelLock while asleep, so that others can change object state. A spurious
        // wake only costs another round.
        Changed().wait_for(lk, slice);
    }
}

} // namespace w32c

BOOL CloseHandle(HANDLE h) {
    auto& t = w32c::TheTable();
    std::shared_ptr<w32c::KernelObject> dying;
    {
        std::lock_guard<w32c::ForkSafeMutex> g(t.lock);
        auto it = t.objects.find(reinterpret_cast<uintptr_t>(h));
        if (it == t.objects.end()) return w32c::FailWith(ERROR_INVALID_HANDLE);
        // Moved out so that erasing the entry does not destroy the object here; a destructor that
        // closes another handle would block on this lock.
        dying = std::move(it->second);
        t.objects.erase(it);
    }
    dying.reset();  // the object's destructor runs outside the table lock
    return TRUE;
}

BOOL DuplicateHandle(HANDLE, HANDLE source, HANDLE, LPHANDLE target, DWORD, BOOL, DWORD options) {
    auto obj = w32c::ObjectOf(source);
    if (!obj || !target) return w32c::FailWith(ERROR_INVALID_HANDLE);
    *target = w32c::NewHandle(obj);
    // Closed only after the new handle refers to the object, which therefore survives even if the
    // source was its last handle.
    if (options & DUPLICATE_CLOSE_SOURCE) CloseHandle(source);
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE h, DWORD timeoutMs) { return WaitForMultipleObjects(1, &h, FALSE, timeoutMs); }

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<std::shared_ptr<w32c::KernelObject>> objs;
    // All handles are resolved before the wait starts, so one bad handle fails the call with no
    // object consumed.
    for (DWORD i = 0; i < count; ++i) {
        auto o = w32c::ObjectOf(handles[i]);
        if (!o || !o->Waitable()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        objs.push_back(std::move(o));
    }
    return w32c::WaitObjects(objs, waitAll != FALSE, timeoutMs);
}
