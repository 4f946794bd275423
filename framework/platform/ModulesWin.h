#pragma once
// Run-time libraries behind the framework's module object: loading by path, export lookup, release.
#include "framework/foundation/ZTString.h"
#include "win32compat/kernel/Modules.h"

namespace Zantor::Legacy {

// The loaded library's handle; null while nothing is loaded.
struct SLegacyModule {
    HMODULE handle = nullptr;
};

// Throws ZTException code 1 when the library cannot be loaded (only libraries of the program folder,
// named by absolute path, can be).
SLegacyModule* LoadModule(const ZTString& path);
// Null for a null module, an empty handle or a missing export; the name is looked up by its UTF-8 bytes.
FARPROC FindModuleExport(const SLegacyModule* module, const ZTString& name);
void FreeModule(SLegacyModule* module);

} // namespace Zantor::Legacy
