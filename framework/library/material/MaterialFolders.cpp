#include "framework/library/material/MaterialFolders.h"

#include <atomic>
#include <initializer_list>
#include <mutex>

#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTMath.h"
#include "framework/foundation/ZTString.h"
#include "framework/foundation/ZTStringFormatParameter.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/net/CloudFeature.h"
#include "framework/settings/ZTAppRegistry.h"

namespace Zantor {

ZTIdentifier CommonMaterialFolder;
ZTIdentifier CommonInstallFolder;
ZTIdentifier CommonInstallDeleteFolder;
ZTIdentifier PrintCoInfoFolder;
ZTIdentifier DocumentDBFolder;
ZTIdentifier PreferenceFolder;
ZTIdentifier MaterialFolder;
ZTIdentifier MaterialInstallFolder;
ZTIdentifier MaterialInstall2Folder;
ZTIdentifier MaterialInstallDeleteFolder;
ZTIdentifier MaterialAliasFolder;
ZTIdentifier MaterialUpdateFolder;
ZTIdentifier MaterialUpdateCatalogFolder;
ZTIdentifier DocumentFolder;
ZTIdentifier DocumentUpdateFolder;
ZTIdentifier ModuleFolder;

namespace {

std::atomic<int32_t> g_writerFlag{0};
std::atomic<bool> g_folderFailure{false};
std::mutex g_namesLock;
ZTString g_familyFolderName;
ZTString g_defaultDataFolder;
ZTString g_programFileForTests;

ZTString Joined(const ZTString& base, std::initializer_list<const char*> components) {
    ZTString path = base;
    for (const char* c : components) AppendPath(path, ZTString(c));
    return path;
}

ZTString FamilyFolderName() {
    std::lock_guard<std::mutex> hold(g_namesLock);
    return g_familyFolderName;
}

ZTString DefaultDataFolderPath() {
    std::lock_guard<std::mutex> hold(g_namesLock);
    return g_defaultDataFolder;
}

void CreateWhenMissing(const ZTString& path) {
    if (!PathExists(path)) CreateFolderTree(path);
}

void CreateAndRegister(ZTIdentifier& key, const ZTString& path) {
    CreateWhenMissing(path);
    SetNamedString(key.Get(), path);
}

ZTString Registered(ZTIdentifier& key) {
    ZTString out;
    GetNamedString(key.Get(), out);
    return out;
}

// What a "CommonFolder.txt" in the given folder points at, provided that is a folder.
bool CommonFolderFrom(ZTString& out, const ZTString& folder) {
    const ZTString file = Joined(folder, {"CommonFolder.txt"});
    if (!PathExists(file) || IsFolder(file)) return false;
    ReadUTF8File(out, file);
    return PathExists(out) && IsFolder(out);
}

} // namespace

int32_t GetConfigWriterFlag() noexcept { return g_writerFlag.load(); }
void SetConfigWriterFlag(int32_t flag) noexcept { g_writerFlag.store(flag); }
bool HasDataFolderFailure() noexcept { return g_folderFailure.load(); }
void GetFamilyFolderName(ZTString& out) { out = FamilyFolderName(); }

void SetProgramFilePathForTests(const ZTString& path) {
    std::lock_guard<std::mutex> hold(g_namesLock);
    g_programFileForTests = path;
}

void ResetUserFolderStateForTests() {
    g_writerFlag.store(0);
    g_folderFailure.store(false);
    SetCloudFeatureOn(false);
    std::lock_guard<std::mutex> hold(g_namesLock);
    g_familyFolderName.Clear();
    g_defaultDataFolder.Clear();
}

void ResolveCommonDataFolder(ZTString& out, const ZTString& name) {
    ZTString program;
    {
        std::lock_guard<std::mutex> hold(g_namesLock);
        program = g_programFileForTests;
    }
    if (program.GetLength() == 0) GetSpecialFolderPath(program, kSpecialFolderProgramFile);
    const ZTString family = FamilyFolderName();
    ZTString programFolder, above, common;
    GetParentPath(programFolder, program);
    GetParentPath(above, programFolder);
    for (const ZTString* folder : {&above, &programFolder})
        if (CommonFolderFrom(common, *folder)) {
            out = common;
            AppendPath(out, family);
            AppendPath(out, name);
            return;
        }
    GetSpecialFolderPath(out, kSpecialFolderDocuments);
    AppendPath(out, family);
    AppendPath(out, name);
}

void InitUserFolders(const ZTString& dataFolderName, const ZTString& familyFolderName, int32_t writerFlag,
                     int32_t cloudFlag) {
    g_writerFlag.store(writerFlag);
    SetCloudFeatureOn((cloudFlag & 1) != 0);
    {
        std::lock_guard<std::mutex> hold(g_namesLock);
        g_familyFolderName = familyFolderName;
    }
    CreateNamedStrings();

    ZTString common;
    bool known = false;
    try {
        known = GetCommonMaterialFolder(common);
    } catch (const ZTException&) {
        // No application registry: no common folder either.
    }
    if (!known) common.Clear();
    SetNamedString(CommonMaterialFolder.Get(), common);

    ZTString dataFolder;
    ResolveCommonDataFolder(dataFolder, dataFolderName);
    {
        std::lock_guard<std::mutex> hold(g_namesLock);
        g_defaultDataFolder = dataFolder;
    }
    const bool hasCommon = common.GetLength() > 0;
    SetNamedString(CommonInstallFolder.Get(), hasCommon ? Joined(common, {"Install"}) : ZTString());
    SetNamedString(CommonInstallDeleteFolder.Get(), hasCommon ? Joined(common, {"Install", "Delete"}) : ZTString());

    CreateAndRegister(DefaultDataFolder, dataFolder);
    CreateAndRegister(PrintCoInfoFolder, Joined(dataFolder, {"PrintCoInfo"}));
    RegisterDatabaseFolders();
    CreateAndRegister(PreferenceFolder, Joined(dataFolder, {"Preference"}));
    SeedAppConfigDefaults(std::make_shared<SAppConfig>());
    RegisterDataFolders();

    ZTString module;
    GetSpecialFolderPath(module, kSpecialFolderDocuments);
    AppendPath(module, familyFolderName);
    AppendPath(module, ZTString("QuilvaneModule"));
    CreateAndRegister(ModuleFolder, module);
    SeedGlobalRandom();
}

void RegisterDatabaseFolders() {
    const ZTString dataFolder = DefaultDataFolderPath();
    CreateAndRegister(MaterialDBFolder, Joined(dataFolder, {"MaterialDB"}));
    CreateAndRegister(DocumentDBFolder, Joined(dataFolder, {"DocumentDB"}));
}

void RegisterDataFolders() {
    ZTString dataFolder = DefaultDataFolderPath();
    std::shared_ptr<SAppConfig> config;
    LoadAppConfig(config);
    if (config && config->dataFolderPath.GetLength() > 0) dataFolder = config->dataFolderPath;
    RegisterFoldersUnder(dataFolder);
}

void RegisterFoldersUnder(const ZTString& dataFolder) {
    const struct {
        ZTIdentifier& key;
        std::initializer_list<const char*> components;
    } keys[] = {
        {MaterialFolder, {"Material"}},
        {MaterialInstallFolder, {"Material", "Install"}},
        {MaterialInstall2Folder, {"Material", "Install2"}},
        {MaterialInstallDeleteFolder, {"Material", "Install", "Delete"}},
        {MaterialAliasFolder, {"Material", "Alias"}},
        {MaterialUpdateFolder, {"Material", "Update"}},
        {MaterialUpdateCatalogFolder, {"Material", "UpdateCatalog"}},
        {DocumentFolder, {"Document"}},
        {DocumentUpdateFolder, {"Document", "Update"}},
    };
    for (const auto& k : keys) {
        try {
            CreateAndRegister(k.key, Joined(dataFolder, k.components));
        } catch (const ZTException&) {
            g_folderFailure.store(true);
            SetNamedString(k.key.Get(), ZTString());
        }
    }
}

void RefreshDataFoldersAfterMigration() {
    const int32_t saved = g_writerFlag.exchange(1);
    try {
        RegisterDataFolders();
        std::shared_ptr<SAppConfig> config;
        LoadAppConfig(config);
        if (config) WriteAppConfig(config);
    } catch (...) {
        g_writerFlag.store(saved);
        throw;
    }
    g_writerFlag.store(saved);
}

void GetMaterialFolder(ZTString& out) { GetNamedString(MaterialFolder.Get(), out); }
void GetMaterialAliasFolder(ZTString& out) { GetNamedString(MaterialAliasFolder.Get(), out); }
void GetMaterialInstallFolder(ZTString& out) { GetNamedString(MaterialInstallFolder.Get(), out); }
void GetMaterialInstall2Folder(ZTString& out) { GetNamedString(MaterialInstall2Folder.Get(), out); }

void GetMaterialCatalogPaths(ZTString& commonFolder, ZTString& materialFolder, ZTString& catalogPath,
                             ZTString& folderTagPath) {
    commonFolder = Registered(CommonMaterialFolder);
    materialFolder = Registered(MaterialFolder);
    const ZTString db = Registered(MaterialDBFolder);
    catalogPath = Joined(db, {"CatalogMaterial.cmdb"});
    folderTagPath = Joined(db, {"MaterialFolderTag.mfta"});
}

void GetDocumentCatalogPaths(ZTString& documentFolder, ZTString& catalogPath, ZTString& folderTagPath) {
    documentFolder = Registered(DocumentFolder);
    const ZTString db = Registered(DocumentDBFolder);
    catalogPath = Joined(db, {"CatalogDocument.cmdb"});
    folderTagPath = Joined(db, {"DocumentFolderTag.mfta"});
}

} // namespace Zantor
