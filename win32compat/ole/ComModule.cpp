/*
 * Keeps one process-wide module state behind a class without fields, so every instance works on
 * the same data. Init stores the type-library id and marks the module started, AddTermFunc queues
 * callbacks, and Term clears the mark and runs the queue. The live-object count is atomic and
 * changes without the mutex.
 */
#include "win32compat/ole/ComModule.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace ATL {
namespace {

struct ModuleState {
    std::mutex lock;
    bool initialized = false;
    GUID typeLibrary{};
    std::vector<std::pair<CComModule::TermFunc, DWORD_PTR>> terms;
    std::atomic<LONG> live{0};
};

// Allocated once and never deleted, so it stays usable while static objects are destroyed at exit.
ModuleState& S() {
    static auto* s = new ModuleState;
    return *s;
}

} // namespace

HRESULT CComModule::Init(const GUID* typeLibrary) {
    ModuleState& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    s.typeLibrary = typeLibrary ? *typeLibrary : GUID{};
    s.initialized = true;
    return S_OK;
}

void CComModule::Term() {
    ModuleState& s = S();
    std::vector<std::pair<TermFunc, DWORD_PTR>> terms;
    {
        std::lock_guard<std::mutex> g(s.lock);
        if (!s.initialized) return;
        s.initialized = false;
        // Taken out under the lock but run after it is released, so a termination function may
        // call AddTermFunc or IsInitialized without deadlock.
        terms.swap(s.terms);
    }
    for (auto it = terms.rbegin(); it != terms.rend(); ++it) it->first(it->second);
}

HRESULT CComModule::AddTermFunc(TermFunc func, DWORD_PTR data) {
    if (!func) return E_INVALIDARG;
    ModuleState& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    s.terms.emplace_back(func, data);
    return S_OK;
}

LONG CComModule::Lock() { return ++S().live; }
LONG CComModule::Unlock() { return --S().live; }
LONG CComModule::GetLockCount() const { return S().live.load(); }

const GUID& CComModule::GetTypeLibraryId() const { return S().typeLibrary; }

bool CComModule::IsInitialized() const {
    ModuleState& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    return s.initialized;
}

CComModule& ProcessModule() {
    static CComModule module;
    return module;
}

} // namespace ATL
