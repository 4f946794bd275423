#include "framework/document/items/ZTFilePlugInManager.h"

#include "framework/foundation/ZTFilePath.h"
#include "framework/platform/ZTModule.h"

namespace Zantor {

namespace {

ZTFilePlugInManager* g_filePlugIns = nullptr;
ZTImageProjectParameterManager* g_imageProject = nullptr;

} // namespace

ZTFilePlugInModule::ZTFilePlugInModule(const ZTString& path) : m_module(std::make_unique<ZTModule>(path)) {}
ZTFilePlugInModule::~ZTFilePlugInModule() = default;

void* ZTFilePlugInModule::FindEntry(const ZTString& name) const {
    return reinterpret_cast<void*>(m_module->FindExport(name));
}

const ZTString& ZTFilePlugInModule::GetPath() const { return m_module->GetPath(); }

ZTFilePlugInManager::~ZTFilePlugInManager() = default;

std::shared_ptr<ZTFilePlugInModule> ZTFilePlugInManager::LoadModule(const ZTString& fileName) {
    if (!IsSingleFileName(fileName)) return nullptr;
    std::u16string path(m_searchFolder.GetView());
    if (!path.empty() && path.back() != u'\\') path += u'\\';
    path += fileName.GetView();
    std::shared_ptr<ZTFilePlugInModule> module;
    try {
        module = std::make_shared<ZTFilePlugInModule>(ZTString(path));
    } catch (...) {
        return nullptr;
    }
    m_lock.Enter();
    m_modules.push_back(module);
    m_lock.Leave();
    return module;
}

ZTImageProjectParameterProvider::~ZTImageProjectParameterProvider() = default;
ZTImageProjectParameterManager::~ZTImageProjectParameterManager() = default;

void CreateFilePlugInManager(const ZTString& searchFolder, const ZTString&) {
    if (!g_filePlugIns) g_filePlugIns = new ZTFilePlugInManager(searchFolder);
}

void DestroyFilePlugInManager() {
    delete g_filePlugIns;
    g_filePlugIns = nullptr;
}

ZTFilePlugInManager* GetFilePlugInManager() { return g_filePlugIns; }

int32_t GetFilePlugInModuleCount() { return g_filePlugIns ? int32_t(g_filePlugIns->GetModules().size()) : 0; }

void CreateImageProjectParameterManager() {
    if (!g_imageProject) g_imageProject = new ZTImageProjectParameterManager;
}

void DestroyImageProjectParameterManager() {
    delete g_imageProject;
    g_imageProject = nullptr;
}

ZTImageProjectParameterManager* GetImageProjectParameterManager() { return g_imageProject; }

} // namespace Zantor
