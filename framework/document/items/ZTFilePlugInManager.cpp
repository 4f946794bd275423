#include "framework/document/items/ZTFilePlugInManager.h"

#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <unordered_map>

#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTWrapLayer.h"
#include "framework/document/items/ZTMixedFontFunctions.h"
#include "framework/document/render/ZTOffscreenPlugIn.h"
#include "framework/foundation/PlugInStreamTables.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/platform/ZTModule.h"

namespace Zantor {

namespace {

ZTFilePlugInManager* g_filePlugIns = nullptr;
ZTImageProjectParameterManager* g_imageProject = nullptr;

// A plug-in hands texts back in memory the host gave it: the host knows each buffer's size, so a count the plug-in
// reports is read only as far as the buffer goes, and only buffers of its own are freed.
struct SHostBuffers {
    std::mutex lock;
    std::unordered_map<const char16_t*, intptr_t> units;
};

SHostBuffers& HostBuffers() {
    static SHostBuffers* buffers = new SHostBuffers;
    return *buffers;
}

constexpr intptr_t kMaxPlugInTextUnits = intptr_t(1) << 24;

char16_t* AllocateHostUnits(intptr_t unitCount) {
    if (unitCount < 0 || unitCount > kMaxPlugInTextUnits) return nullptr;
    auto* units = new (std::nothrow) char16_t[size_t(unitCount) + 1]();
    if (!units) return nullptr;
    SHostBuffers& b = HostBuffers();
    std::lock_guard<std::mutex> g(b.lock);
    b.units[units] = unitCount;
    return units;
}

// The text of a buffer the plug-in returned, and the buffer freed; empty for memory the host did not give.
ZTString TakeHostText(char16_t* units, intptr_t count) {
    if (!units) return ZTString();
    intptr_t size = -1;
    {
        SHostBuffers& b = HostBuffers();
        std::lock_guard<std::mutex> g(b.lock);
        const auto at = b.units.find(units);
        if (at == b.units.end()) return ZTString();
        size = at->second;
        b.units.erase(at);
    }
    ZTString text;
    if (count > 0) text = ZTString(std::u16string_view(units, size_t(std::min(count, size))));
    delete[] units;
    return text;
}

std::u16string Terminated(const ZTString& text) { return std::u16string(text.GetView()); }

bool IsPlugInFileName(const ZTString& path) { return HasExtension(path, ZTString("qfpi")); }

} // namespace

ZTFilePlugInModule::ZTFilePlugInModule() = default;

ZTFilePlugInModule::ZTFilePlugInModule(const ZTString& path)
    : m_library(std::make_shared<ZTModule>(path)), m_path(path) {}

ZTFilePlugInModule::~ZTFilePlugInModule() = default;

void* ZTFilePlugInModule::FindEntry(const ZTString& name) const {
    return m_library ? reinterpret_cast<void*>(m_library->FindExport(name)) : nullptr;
}

int32_t ZTFilePlugInModule::Call(int32_t selector, SFilePlugInParameterBlock& block) const {
    return m_entryPoint ? m_entryPoint(selector, &block) : 2;
}

void ZTFilePlugInModule::FillParameterBlock(SFilePlugInParameterBlock& block) const {
    std::memset(&block, 0, sizeof block);
    block.blockSize = sizeof block;
    block.offscreenTable = GetOffscreenFunctionsForPlugIn();
    block.layerTable = GetLayerFunctionsForPlugIn();
    block.canvasTable = GetCanvasFunctionsForPlugIn();
    block.importStreamTable = GetImportStreamTable();
    block.exportStreamTable = GetExportStreamTable();
    block.fileKindTable = GetServiceFunctionsForPlugIn();
    block.lock = GetFilePlugInLock();
    block.kindRecords = m_kindRecords ? m_kindRecords->GetWritableBytes() : nullptr;
    block.modulePath = m_path.GetBuffer();
    block.mixedFontTable = GetMixedFontFunctions();
    block.imageProjectTable = GetImageProjectParameterManager() ? GetImageProjectFunctionTable() : nullptr;
    block.temporaryFolder = IsEmpty(m_callFolder) ? m_temporaryFolder.GetBuffer() : m_callFolder.GetBuffer();
    block.AllocateUnits = &AllocateHostUnits;
}

int32_t ZTFilePlugInModule::Load(const ZTString& path) {
    bool initialised = false;
    // A plug-in refused once it has initialised is told to end before its library is let go.
    const auto refuse = [&] {
        if (initialised) {
            try {
                Terminate();
            } catch (...) {
                // A plug-in that fails to end is unloaded all the same.
            }
        }
        return 2;
    };
    try {
        m_path = path;
        m_library = std::make_shared<ZTModule>(path);
        m_entryPoint =
            reinterpret_cast<FZTFilePlugInEntryPoint>(m_library->FindExport(ZTString(kFilePlugInEntryPointName)));
        if (!m_entryPoint) return 2;
        GetSpecialFolderPath(m_temporaryFolder, kSpecialFolderTemporary);
        SFilePlugInParameterBlock block;
        FillParameterBlock(block);
        block.fileFilters = &m_fileFilters;
        if (const int32_t answer = Call(kFilePlugInInitialise, block)) return answer;
        initialised = true;
        m_keptValue = uint32_t(block.keptValue);
        m_kindCount =
            int32_t(std::max<intptr_t>(0, std::min<intptr_t>(block.kindCount, std::numeric_limits<int32_t>::max())));
        m_identifier = std::make_shared<ZTUuid>(block.identifier, 16);
        const intptr_t recordSize = block.recordSize;
        if (recordSize == 0) return 0;
        // Both numbers are the plug-in's: a buffer they cannot describe is refused before it is made.
        if (recordSize < 0 || int64_t(recordSize) * m_kindCount > std::numeric_limits<int32_t>::max()) return refuse();
        m_kindRecords = std::make_shared<ZTData>();
        uint8_t* bytes = m_kindRecords->SetSize(int32_t(recordSize * m_kindCount));
        if (bytes) std::memset(bytes, 0, size_t(recordSize) * size_t(m_kindCount));
        for (int32_t i = 0; i < m_kindCount; ++i) {
            FillParameterBlock(block);
            block.kindIndex = i;
            Call(kFilePlugInDescribeKind, block);
        }
        return 0;
    } catch (...) {
        // A library that does not load, or a plug-in that fails while it initialises, is not kept.
        return refuse();
    }
}

bool ZTFilePlugInModule::FindFileKind(const ZTString& ext, int32_t& kind) const {
    const int32_t kinds = std::min<int32_t>(m_kindCount, int32_t(m_fileFilters.size()));
    for (int32_t i = 0; i < kinds; ++i) {
        const auto& filter = m_fileFilters[size_t(i)];
        if (!filter) continue;
        for (const auto& candidate : filter->extensions) {
            if (candidate && ZTString::Compare(*candidate, ext, kStringFoldCase) == 0) {
                kind = i;
                return true;
            }
        }
    }
    return false;
}

void ZTFilePlugInModule::Terminate() {
    SFilePlugInParameterBlock block;
    FillParameterBlock(block);
    Call(kFilePlugInTerminate, block);
}

void ZTFilePlugInModule::BeginFileKind(int32_t kind) {
    SFilePlugInParameterBlock block;
    FillParameterBlock(block);
    block.kindIndex = kind;
    Call(kFilePlugInBeginKind, block);
}

void ZTFilePlugInModule::EndFileKind(int32_t kind) {
    SFilePlugInParameterBlock block;
    FillParameterBlock(block);
    block.kindIndex = kind;
    Call(kFilePlugInEndKind, block);
}

int32_t ZTFilePlugInModule::Convert(int32_t kind, const ZTString& sourcePath, const std::shared_ptr<ZTCanvas>& canvas,
                                    ZTString& text) {
    // The plug-in gets a folder of its own in the shared temporary folder, which also holds the open documents' files:
    // only there may its work folder be cleaned up.
    ZTString title, callFolder;
    GetFileTitle(title, m_path);
    if (!IsSingleFileName(title)) title = ZTString("qfpi");
    MakeUniqueName(callFolder, m_temporaryFolder, title);
    CreateFolder(callFolder);
    SFilePlugInParameterBlock block;
    struct SCallScope {
        ZTFilePlugInModule& module;
        SFilePlugInParameterBlock& block;
        ZTString folder;
        ZTWrapCanvas* wrapper = nullptr;
        ~SCallScope() {
            if (wrapper) ReleaseWrapper(wrapper);
            TakeHostText(block.resultText, 0);
            TakeHostText(block.workFolder, 0);
            module.m_callFolder = ZTString();
            try {
                ZTCatalogData::DeleteFolderTree(folder);
            } catch (const ZTException&) {
                // A file the plug-in still holds open stays behind in the temporary folder.
            }
        }
    } scope{*this, block, callFolder};
    m_callFolder = callFolder;
    FillParameterBlock(block);
    block.kindIndex = kind;
    const std::u16string source = Terminated(sourcePath);
    block.sourcePath = source.c_str();
    scope.wrapper = new ZTWrapCanvas(canvas);
    block.canvas = scope.wrapper;
    const int32_t answer = Call(kFilePlugInConvert, block);
    if (block.resultText) {
        text = TakeHostText(block.resultText, block.resultUnits);
        block.resultText = nullptr;
    }
    if (block.workFolder) {
        const ZTString workFolder = TakeHostText(block.workFolder, block.workFolderUnits);
        block.workFolder = nullptr;
        CleanUpWorkFolder(workFolder, callFolder);
    }
    return answer;
}

void ZTFilePlugInModule::CleanUpWorkFolder(const ZTString& workFolder, const ZTString& callFolder) {
    if (IsEmpty(workFolder) || IsEmpty(callFolder)) return;
    if (!ResolvesToSamePath(workFolder, callFolder) && !IsPathInside(workFolder, callFolder)) return;
    if (!PassesNoLinkBelow(workFolder, callFolder) && !ResolvesToSamePath(workFolder, callFolder)) return;
    try {
        if (!PathExists(workFolder) || IsLinkPath(workFolder) || !IsFolder(workFolder)) return;
        bool heldFolder = false;
        ZTString entry;
        ZTFilePathEnumerator entries(workFolder);
        while (entries.Next(entry)) {
            if (IsLinkPath(entry)) continue;
            if (IsFolder(entry)) {
                heldFolder = true;
                continue;
            }
            DeleteFile(entry);
        }
        if (!heldFolder && !ResolvesToSamePath(workFolder, callFolder)) RemoveFolder(workFolder);
    } catch (const ZTException&) {
        // What could not be deleted goes with the call's folder, or stays in the temporary folder.
    }
}

ZTFilePlugInManager::~ZTFilePlugInManager() = default;

void ZTFilePlugInManager::ScanFolder(const ZTString& folder) {
    try {
        if (!PathExists(folder) || IsLinkPath(folder) || !IsFolder(folder)) return;
        ZTString entry;
        ZTFilePathEnumerator entries(folder);
        while (entries.Next(entry)) {
            if (IsLinkPath(entry)) continue;
            if (IsFolder(entry)) {
                ScanFolder(entry);
                continue;
            }
            if (!IsPlugInFileName(entry)) continue;
            auto module = std::make_shared<ZTFilePlugInModule>();
            if (module->Load(entry) == 0) m_modules.push_back(std::move(module));
        }
    } catch (const ZTException&) {
        // A folder that cannot be listed ends its own scan; the folders above go on.
    }
}

std::shared_ptr<ZTFilePlugInModule> ZTFilePlugInManager::LoadModule(const ZTString& fileName) {
    if (!IsSingleFileName(fileName)) return nullptr;
    ZTString path = m_searchFolder;
    AppendPath(path, fileName);
    std::shared_ptr<ZTFilePlugInModule> module;
    try {
        module = std::make_shared<ZTFilePlugInModule>(path);
    } catch (const ZTException&) {
        return nullptr;
    }
    m_modules.push_back(module);
    return module;
}

void ZTFilePlugInManager::TerminateAll() {
    auto modules = std::move(m_modules);
    m_modules.clear();
    for (auto& module : modules) {
        try {
            module->Terminate();
        } catch (...) {
            // A plug-in that fails to end is unloaded all the same.
        }
        module.reset();
    }
}

ZTImageProjectParameterProvider::~ZTImageProjectParameterProvider() = default;
ZTImageProjectParameterManager::~ZTImageProjectParameterManager() = default;

void ZTImageProjectParameterManager::AddProvider(const std::shared_ptr<ZTImageProjectParameterProvider>& provider) {
    if (provider) m_providers.push_back(provider);
}

void ZTImageProjectParameterManager::FillFunctionTable(SImageProjectFunctions& table) const {
    for (const auto& provider : m_providers) provider->FillFunctionTable(table);
}

void CreateFilePlugInManager(const ZTString& searchFolder, const ZTString&) {
    if (g_filePlugIns) return;
    g_filePlugIns = new ZTFilePlugInManager(searchFolder);
    g_filePlugIns->ScanFolder(searchFolder);
}

void DestroyFilePlugInManager() {
    if (!g_filePlugIns) return;
    g_filePlugIns->TerminateAll();
    delete g_filePlugIns;
    g_filePlugIns = nullptr;
}

ZTFilePlugInManager* GetFilePlugInManager() { return g_filePlugIns; }

int32_t GetFilePlugInModuleCount() { return g_filePlugIns ? int32_t(g_filePlugIns->GetModules().size()) : 0; }

std::shared_ptr<ZTFilePlugInModule> GetFilePlugInModule(int32_t index) {
    if (index < 0 || index >= GetFilePlugInModuleCount()) return nullptr;
    return g_filePlugIns->GetModules()[size_t(index)];
}

std::shared_ptr<ZTFilePlugInModule> FindFilePlugInModule(const ZTString& ext, int32_t& kind) {
    if (!g_filePlugIns) return nullptr;
    for (const auto& module : g_filePlugIns->GetModules())
        if (module->FindFileKind(ext, kind)) return module;
    return nullptr;
}

ZTCriticalSection* GetFilePlugInLock() { return g_filePlugIns ? &g_filePlugIns->GetLock() : nullptr; }

void CreateImageProjectParameterManager() {
    if (!g_imageProject) g_imageProject = new ZTImageProjectParameterManager;
}

void DestroyImageProjectParameterManager() {
    delete g_imageProject;
    g_imageProject = nullptr;
}

ZTImageProjectParameterManager* GetImageProjectParameterManager() { return g_imageProject; }

const SImageProjectFunctions* GetImageProjectFunctionTable() {
    static const SImageProjectFunctions table = [] {
        SImageProjectFunctions t{};
        t.tableSize = sizeof t;
        t.AddTempPageFileData = &AddTempPageFileData;
        if (g_imageProject) g_imageProject->FillFunctionTable(t);
        return t;
    }();
    return &table;
}

std::shared_ptr<ZTTempPageFileList> GetTempPageFiles(const std::shared_ptr<ZTCanvas>& canvas) {
    std::shared_ptr<ZTTempPageFileList> list;
    if (canvas) canvas->GetParameter(kCanvasTempPageFiles, list);
    return list;
}

void AddTempPageFileData(void* canvasHandle, const char16_t* pathUnits, int32_t pathUnitCount, int32_t value,
                         const char16_t* nameUnits, int32_t nameUnitCount) {
    // No exception goes back into the plug-in.
    try {
        if (!canvasHandle || !ZTPlugInHandle::IsLive(canvasHandle)) return;
        auto* wrapper = dynamic_cast<ZTWrapCanvas*>(static_cast<ZTPlugInHandle*>(canvasHandle));
        if (!wrapper || !wrapper->GetCanvas()) return;
        const auto& canvas = wrapper->GetCanvas();
        auto list = GetTempPageFiles(canvas);
        if (!list) {
            list = std::make_shared<ZTTempPageFileList>();
            canvas->SetParameter(kCanvasTempPageFiles, list);
        }
        auto record = std::make_shared<STempPageFileDataForPlugIn>();
        if (pathUnits && pathUnitCount > 0)
            record->path = ZTString(std::u16string_view(pathUnits, size_t(pathUnitCount)));
        if (nameUnits && nameUnitCount > 0)
            record->name = ZTString(std::u16string_view(nameUnits, size_t(nameUnitCount)));
        record->value = value;
        list->push_back(std::move(record));
    } catch (...) {
        // The record is lost; the plug-in's call goes on.
    }
}

} // namespace Zantor
