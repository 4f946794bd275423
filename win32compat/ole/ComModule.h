#pragma once
// The process's COM object module: the type-library id of its objects, the count of live objects and
// the functions run when the module ends.
#include "win32compat/kernel/Types.h"

namespace ATL {

class CComModule {
public:
    typedef void(CALLBACK* TermFunc)(DWORD_PTR data);

    HRESULT Init(const GUID* typeLibrary);
    // Runs the termination functions, newest first, and forgets them.
    void Term();
    HRESULT AddTermFunc(TermFunc func, DWORD_PTR data);
    // Live objects.
    LONG Lock();
    LONG Unlock();
    LONG GetLockCount() const;
    const GUID& GetTypeLibraryId() const;
    bool IsInitialized() const;
};

// The one module of the process.
CComModule& ProcessModule();

} // namespace ATL
