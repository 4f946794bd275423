#pragma once
// A run-time library, loaded while the object lives, and its entry points by name.
#include "framework/foundation/ZTString.h"
#include "win32compat/kernel/Types.h"

namespace Zantor {

namespace Legacy {
struct SLegacyModule;
}

class ZTModule {
public:
    // Throws ZTException code 1 when the library cannot be loaded; only libraries of the program folder,
    // named by absolute path, load.
    explicit ZTModule(const ZTString& path);
    ZTModule(const ZTModule&) = delete;
    ZTModule& operator=(const ZTModule&) = delete;
    virtual ~ZTModule();

    // Null when the library does not export the name. Addresses die with the module.
    FARPROC FindExport(const ZTString& name) const;
    const ZTString& GetPath() const noexcept { return m_path; }

private:
    Legacy::SLegacyModule* m_module;
    ZTString m_path;
};

} // namespace Zantor
