#include "framework/platform/ZTModule.h"

#include "framework/platform/ModulesWin.h"

namespace Zantor {

ZTModule::ZTModule(const ZTString& path) : m_module(Legacy::LoadModule(path)), m_path(path) {}

ZTModule::~ZTModule() { Legacy::FreeModule(m_module); }

FARPROC ZTModule::FindExport(const ZTString& name) const { return Legacy::FindModuleExport(m_module, name); }

} // namespace Zantor
