// Drop-target registrations of the process, one per window.
#include "win32compat/ole/Ole.h"

#include <map>
#include <mutex>

#include "win32compat/kernel/Threads.h"

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IDropTarget = {0x00000122, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IDataObject = {0x0000010E, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IEnumFORMATETC = {0x00000103, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IDropSource = {0x00000121, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace {

// The map holds a reference on its targets. An entry goes only through RevokeDragDrop; destroying
// the window does not remove it.
struct Registrations {
    std::mutex lock;
    std::map<HWND, IDropTarget*> targets;
};

Registrations& Regs() {
    static auto* r = new Registrations;  // lives until exit: windows may be destroyed with the process's statics
    return *r;
}

} // namespace

HRESULT RegisterDragDrop(HWND hwnd, IDropTarget* target) {
    if (!target) return E_INVALIDARG;
    if (!IsWindow(hwnd) || GetWindowThreadProcessId(hwnd, nullptr) != GetCurrentThreadId())
        return DRAGDROP_E_INVALIDHWND;
    auto& r = Regs();
    {
        std::lock_guard<std::mutex> g(r.lock);
        // The first registration stands: replacing a target takes a RevokeDragDrop first, and the
        // refused one gets no reference.
        if (r.targets.count(hwnd)) return DRAGDROP_E_ALREADYREGISTERED;
        r.targets[hwnd] = target;
    }
    target->AddRef();
    return S_OK;
}

HRESULT RevokeDragDrop(HWND hwnd) {
    IDropTarget* target = nullptr;
    auto& r = Regs();
    {
        std::lock_guard<std::mutex> g(r.lock);
        auto it = r.targets.find(hwnd);
        // The map is searched before the window is checked, so a target can still be revoked after
        // its window is gone. IsWindow only chooses the error when there is no entry.
        if (it == r.targets.end()) return IsWindow(hwnd) ? DRAGDROP_E_NOTREGISTERED : DRAGDROP_E_INVALIDHWND;
        // The map's reference passes to the local pointer, since erasing the entry does not
        // release it.
        target = it->second;
        r.targets.erase(it);
    }
    // Released outside the lock: the target may run anything when its last reference goes.
    target->Release();
    return S_OK;
}

namespace w32c::ole {

// The lock covers the lookup alone. A caller that keeps the pointer while other code runs needs
// its own reference, as DoDragDrop takes, because RevokeDragDrop may give up the last one.
IDropTarget* RegisteredDropTarget(HWND hwnd) {
    auto& r = Regs();
    std::lock_guard<std::mutex> g(r.lock);
    auto it = r.targets.find(hwnd);
    return it == r.targets.end() ? nullptr : it->second;
}

size_t RegisteredDropTargetCount() {
    auto& r = Regs();
    std::lock_guard<std::mutex> g(r.lock);
    return r.targets.size();
}

} // namespace w32c::ole
