#pragma once
// The process-wide manager of the file plug-ins and the image-project function table's manager. The manager finds the
// plug-in libraries (".qfpi", any case) below its search folder, keeps those that initialised, in load order, and finds
// one by a file extension. A module is one loaded plug-in: its entry point, its identifier, its file kinds with their
// filters and records, and the calls that drive it through the parameter block of ZTFilePlugInBlock.h.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/document/canvas/ZTPlugInServices.h"
#include "framework/document/items/ZTFilePlugInBlock.h"
#include "framework/foundation/ZTCriticalSection.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTString.h"
#include "framework/foundation/ZTUuid.h"

namespace Zantor {

class ZTCanvas;
class ZTModule;

class ZTFilePlugInModule {
public:
    ZTFilePlugInModule();
    // Only the library: throws ZTException code 1 when it cannot be loaded (only libraries below the program folder,
    // named by absolute path, load).
    explicit ZTFilePlugInModule(const ZTString& path);
    virtual ~ZTFilePlugInModule();
    ZTFilePlugInModule(const ZTFilePlugInModule&) = delete;
    ZTFilePlugInModule& operator=(const ZTFilePlugInModule&) = delete;

    // Loads and initialises the plug-in: 0, the plug-in's own non-zero answer, or 2 when the library does not load,
    // lacks the entry point or a step fails.
    int32_t Load(const ZTString& path);
    // The first kind, in kind order, one of whose filter's extensions equals ext (case folded).
    bool FindFileKind(const ZTString& ext, int32_t& kind) const;
    void Terminate();
    void BeginFileKind(int32_t kind);
    void EndFileKind(int32_t kind);
    // The plug-in's answer (0 success). The plug-in works in a folder of its own inside the temporary folder, removed
    // after the call; its result text, when it gives one, replaces text.
    int32_t Convert(int32_t kind, const ZTString& sourcePath, const std::shared_ptr<ZTCanvas>& canvas, ZTString& text);
    // Zeroes the block and fills the fixed slots.
    void FillParameterBlock(SFilePlugInParameterBlock& block) const;
    // Deletes the files of the work folder when it lies inside callFolder, exists and is no link; the folder itself too
    // when it held no folder. Links are never followed or removed.
    static void CleanUpWorkFolder(const ZTString& workFolder, const ZTString& callFolder);

    // Null when the library does not export the name; the address dies with the module.
    void* FindEntry(const ZTString& name) const;
    const ZTString& GetPath() const { return m_path; }
    const std::shared_ptr<ZTUuid>& GetIdentifier() const { return m_identifier; }
    uint32_t GetKeptValue() const { return m_keptValue; }
    int32_t GetKindCount() const { return m_kindCount; }
    const ZTPlugInFileFilterList& GetFileFilters() const { return m_fileFilters; }
    const std::shared_ptr<ZTData>& GetKindRecords() const { return m_kindRecords; }
    const ZTString& GetTemporaryFolder() const { return m_temporaryFolder; }

private:
    int32_t Call(int32_t selector, SFilePlugInParameterBlock& block) const;

    FZTFilePlugInEntryPoint m_entryPoint = nullptr;
    std::shared_ptr<ZTModule> m_library;
    std::shared_ptr<ZTUuid> m_identifier;
    uint32_t m_keptValue = 0;
    int32_t m_kindCount = 0;
    ZTPlugInFileFilterList m_fileFilters;
    std::shared_ptr<ZTData> m_kindRecords;
    ZTString m_path;
    ZTString m_temporaryFolder;
    // The folder of the call in progress, handed to the plug-in in every block it fills.
    mutable ZTString m_callFolder;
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
    // Loads every plug-in library below the folder, folders first in the order listed; links are not followed. A
    // failure in one folder ends that folder's scan only.
    void ScanFolder(const ZTString& folder);
    // The library of that file name in the search folder (not initialised as a plug-in), kept after the modules loaded
    // before it; null when it cannot be loaded or the name is not a plain file name.
    std::shared_ptr<ZTFilePlugInModule> LoadModule(const ZTString& fileName);
    // Terminates every module, in order, and lets it go.
    void TerminateAll();

private:
    std::vector<std::shared_ptr<ZTFilePlugInModule>> m_modules;
    ZTString m_searchFolder;
    ZTCriticalSection m_lock;
};

// A second call does nothing; the search folder is scanned when it exists.
void CreateFilePlugInManager(const ZTString& searchFolder, const ZTString& secondFolder);
// Nothing without a manager.
void DestroyFilePlugInManager();
// Null without a manager.
ZTFilePlugInManager* GetFilePlugInManager();
// 0 without a manager.
int32_t GetFilePlugInModuleCount();
// Null without a manager or past the count.
std::shared_ptr<ZTFilePlugInModule> GetFilePlugInModule(int32_t index);
// The first module, in load order, that knows the extension, with its kind; null when none.
std::shared_ptr<ZTFilePlugInModule> FindFilePlugInModule(const ZTString& ext, int32_t& kind);
// Null without a manager.
ZTCriticalSection* GetFilePlugInLock();

class ZTImageProjectParameterProvider {
public:
    virtual ~ZTImageProjectParameterProvider();
    // Fills entries of the table's provider slots.
    virtual void FillFunctionTable(SImageProjectFunctions& table) = 0;
};

class ZTImageProjectParameterManager {
public:
    virtual ~ZTImageProjectParameterManager();
    const std::vector<std::shared_ptr<ZTImageProjectParameterProvider>>& GetProviders() const { return m_providers; }
    void AddProvider(const std::shared_ptr<ZTImageProjectParameterProvider>& provider);
    void FillFunctionTable(SImageProjectFunctions& table) const;

private:
    std::vector<std::shared_ptr<ZTImageProjectParameterProvider>> m_providers;
};

// Creates the manager once (empty).
void CreateImageProjectParameterManager();
void DestroyImageProjectParameterManager();
// Null without a manager.
ZTImageProjectParameterManager* GetImageProjectParameterManager();
// Built on the first call (the providers of the manager then existing fill it) and kept.
const SImageProjectFunctions* GetImageProjectFunctionTable();

// A temporary page file a plug-in attached to the canvas it filled (canvas parameter 30 holds the list).
struct STempPageFileDataForPlugIn {
    ZTString path;
    ZTString name;
    int32_t value = 0;
};
using ZTTempPageFileList = std::vector<std::shared_ptr<STempPageFileDataForPlugIn>>;
inline constexpr uint32_t kCanvasTempPageFiles = 30;
// The canvas's list; null when it has none.
std::shared_ptr<ZTTempPageFileList> GetTempPageFiles(const std::shared_ptr<ZTCanvas>& canvas);
void AddTempPageFileData(void* canvasHandle, const char16_t* pathUnits, int32_t pathUnitCount, int32_t value,
                         const char16_t* nameUnits, int32_t nameUnitCount);

} // namespace Zantor
