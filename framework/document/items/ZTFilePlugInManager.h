#pragma once
// The process-wide manager of the file plug-ins and the image-project function table's manager. The
// manager keeps its search folder and its modules in load order. A module is a plug-in library of the
// program folder; the host hands each call the plug-in tables and a handle of the canvas at hand
// (ZTFilePlugInHost.h).
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/ZTCriticalSection.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTModule;

class ZTFilePlugInModule {
public:
    // Throws ZTException code 1 when the library cannot be loaded (only libraries of the program folder,
    // named by absolute path, load).
    explicit ZTFilePlugInModule(const ZTString& path);
    virtual ~ZTFilePlugInModule();
    ZTFilePlugInModule(const ZTFilePlugInModule&) = delete;
    ZTFilePlugInModule& operator=(const ZTFilePlugInModule&) = delete;

    // Null when the library does not export the name; the address dies with the module.
    void* FindEntry(const ZTString& name) const;
    const ZTString& GetPath() const;

private:
    std::unique_ptr<ZTModule> m_module;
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
    // The library of that file name in the search folder, kept after the modules loaded before it; null
    // when it cannot be loaded or the name is not a plain file name.
    std::shared_ptr<ZTFilePlugInModule> LoadModule(const ZTString& fileName);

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
