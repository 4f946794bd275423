#include "framework/document/items/ZTFilePlugInManager.h"

namespace Zantor {

namespace {

ZTFilePlugInManager* g_filePlugIns = nullptr;
ZTImageProjectParameterManager* g_imageProject = nullptr;

} // namespace

ZTFilePlugInModule::~ZTFilePlugInModule() = default;
ZTFilePlugInManager::~ZTFilePlugInManager() = default;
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
