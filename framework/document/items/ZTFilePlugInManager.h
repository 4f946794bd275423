#pragma once
// The process-wide manager of the file plug-ins and the image-project function table's manager. The
// manager keeps its search folder and its modules in load order; the loading of plug-in libraries is
// not part of this build, so it holds none.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/ZTCriticalSection.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTFilePlugInModule {
public:
    virtual ~ZTFilePlugInModule();
};

class ZTFilePlugInManager {
public:
    explicit ZTFilePlugInManager(const ZTString& searchFolder) : m_searchFolder(searchFolder) {}
    virtual ~ZTFilePlugInManager();
    ZTFilePlugInManager(const ZTFilePlugInManager&) = delete;
    ZTFilePlugInManager& operator=(const ZTFilePlugInManager&) = delete;

    const ZTString& GetSearchFolder() const { return m_searchFolder; }
    const std::vector<std::shared_ptr<ZTFilePlugInModule>>& GetModules() const { return m_modules; }
    ZTCriticalSection& GetLock() { return m_lock; }

private:
    std::vector<std::shared_ptr<ZTFilePlugInModule>> m_modules;
    ZTString m_searchFolder;
    ZTCriticalSection m_lock;
};

// A second call does nothing.
void CreateFilePlugInManager(const ZTString& searchFolder, const ZTString& secondFolder);
// Nothing without a manager.
void DestroyFilePlugInManager();
// Null without a manager.
ZTFilePlugInManager* GetFilePlugInManager();
// 0 without a manager.
int32_t GetFilePlugInModuleCount();

class ZTImageProjectParameterProvider {
public:
    virtual ~ZTImageProjectParameterProvider();
};

class ZTImageProjectParameterManager {
public:
    virtual ~ZTImageProjectParameterManager();
    const std::vector<std::shared_ptr<ZTImageProjectParameterProvider>>& GetProviders() const { return m_providers; }

private:
    std::vector<std::shared_ptr<ZTImageProjectParameterProvider>> m_providers;
};

// Creates the manager once (empty).
void CreateImageProjectParameterManager();
void DestroyImageProjectParameterManager();
// Null without a manager.
ZTImageProjectParameterManager* GetImageProjectParameterManager();

} // namespace Zantor
