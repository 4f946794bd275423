#include "framework/platform/ModulesWin.h"

#include <memory>
#include <string>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"

namespace Zantor::Legacy {

SLegacyModule* LoadModule(const ZTString& path) {
    auto module = std::make_unique<SLegacyModule>();
    std::u16string wide(path.GetView());
    module->handle = LoadLibraryW(wide.c_str());
    if (!module->handle) throw ZTException(1, __FILE__, __LINE__, "the library could not be loaded");
    return module.release();
}

FARPROC FindModuleExport(const SLegacyModule* module, const ZTString& name) {
    if (!module || !module->handle) return nullptr;
    ZTData bytes;
    try {
        StringToUTF8(bytes, name);
    } catch (const ZTException&) {
        return nullptr;  // a broken name names no export
    }
    std::string text(reinterpret_cast<const char*>(bytes.GetBytes()), size_t(bytes.GetSize()));
    return GetProcAddress(module->handle, text.c_str());
}

void FreeModule(SLegacyModule* module) {
    if (!module) return;
    if (module->handle) FreeLibrary(module->handle);
    delete module;
}

} // namespace Zantor::Legacy
