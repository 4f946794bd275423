#pragma once
// Kernel objects behind HANDLE values, and the one wait core that every waitable object shares.
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "win32compat/kernel/Errors.h"
#include "win32compat/kernel/Types.h"

#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_ABANDONED_0 0x00000080u
#define WAIT_IO_COMPLETION 0x000000C0u
#define WAIT_FAILED 0xFFFFFFFFu
#define MAXIMUM_WAIT_OBJECTS 64

namespace w32c {

enum class WaitState { NotSignaled, Signaled, Abandoned };

class KernelObject {
public:
    virtual ~KernelObject() = default;
    virtual bool Waitable() const { return false; }
    // Called with KernelLock() held. With consume, a signalled object is also taken (an automatic event
    // resets, a mutex becomes owned by the calling thread, a semaphore count drops).
    virtual WaitState Poll(bool /*consume*/) { return WaitState::NotSignaled; }
    // True for objects whose state another process changes without telling us: waits poll them.
    virtual bool ChangedFromOutside() const { return false; }
};

// Guards the wait state of every in-process kernel object.
std::mutex& KernelLock();
// Wakes every waiter to look again; call after changing an object's state (the lock may be held).
void SignalChanged();

HANDLE NewHandle(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> ObjectOf(HANDLE h);
template <class T>
std::shared_ptr<T> ObjectAs(HANDLE h) {
    return std::dynamic_pointer_cast<T>(ObjectOf(h));
}
// Resolves pseudo handles (the current thread, the current process); installed by their owners.
void SetPseudoHandleResolver(std::function<std::shared_ptr<KernelObject>(HANDLE)> resolver);
// Tests: runs whileHeld(context) holding the lock of the handle table.
void HoldHandleTableForTests(void (*whileHeld)(void* context), void* context);

// The wait core. Answers the index of the object that ended the wait (WAIT_OBJECT_0 + i, or
// WAIT_ABANDONED_0 + i), WAIT_TIMEOUT, or WAIT_IO_COMPLETION + 0 when extraReady answered true first.
// Timeouts run on the stand-in's clock, so that a test clock drives them.
DWORD WaitObjects(const std::vector<std::shared_ptr<KernelObject>>& objects, bool waitAll, DWORD timeoutMs,
                  const std::function<bool()>& extraReady = {});

} // namespace w32c

BOOL CloseHandle(HANDLE h);
BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, LPHANDLE target,
                     DWORD access, BOOL inherit, DWORD options);
DWORD WaitForSingleObject(HANDLE h, DWORD timeoutMs);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs);
#define DUPLICATE_CLOSE_SOURCE 0x00000001
#define DUPLICATE_SAME_ACCESS 0x00000002
