#include "framework/settings/ZTApplicationSettings.h"

#include "framework/app/ZTNamedString.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/platform/ProcessLaunchWin.h"
#include "framework/settings/ZTAppRegistry.h"
#include "framework/ui/controls/ZTInitializeLaunchFileCopy.h"

namespace Zantor {

namespace {

const char* const kMakerFallbacks[] = {"VANDREL_EN", "VANDREL_FR", "VANDREL_ES", "VANDREL_KO", "VANDREL_TC"};

const char* PreferredMakerFolder(int32_t language) {
    switch (language) {
    case 3: return "VANDREL_EN";
    case 5: return "VANDREL_TC";
    case 6: return "VANDREL_FR";
    case 7: return "VANDREL_ES";
    case 8: return "VANDREL_KO";
    default: return nullptr;
    }
}

bool IsFolderAt(const ZTString& path) {
    try {
        return PathExists(path) && IsFolder(path);
    } catch (const ZTException&) {
        return false;
    }
}

void AppendPair(std::vector<std::shared_ptr<ZTString>>& destinations, std::vector<std::shared_ptr<ZTString>>& sources,
                const ZTString& destination, const ZTString& source) {
    destinations.push_back(std::make_shared<ZTString>(destination));
    sources.push_back(std::make_shared<ZTString>(source));
}

// Every entry of source\name except the excluded one, paired with dataFolder\name\entry.
void ListSubFolder(std::vector<std::shared_ptr<ZTString>>& destinations, std::vector<std::shared_ptr<ZTString>>& sources,
                   const ZTString& dataFolder, const ZTString& commonFolder, const ZTString& name,
                   const ZTString& excluded) {
    ZTString from = commonFolder, to = dataFolder;
    AppendPath(from, name);
    AppendPath(to, name);
    if (!IsFolderAt(from)) return;
    ZTFilePathEnumerator entries(from);
    for (ZTString path; entries.Next(path);) {
        ZTString entry;
        GetFileName(entry, path);
        if (IsSamePathText(entry, excluded)) continue;
        ZTString destination = to;
        AppendPath(destination, entry);
        AppendPair(destinations, sources, destination, path);
    }
}

// The module's process runs to its end with the one line as its argument; nothing is reported.
void LaunchUsageModule(const ZTString& line) {
    try {
        ZTString module, folder, title;
        if (!GetModulePath(module, AggregateModuleAppId())) return;
        GetParentPath(folder, module);
        GetFileTitle(title, module);
        LaunchApplication(folder, title, {std::make_shared<ZTString>(line)}, 0);
    } catch (...) {
    }
}

} // namespace

bool FindMakerFolderName(ZTString& out) {
    ZTString documents;
    GetSpecialFolderPath(documents, kSpecialFolderDocumentsAlias);
    auto exists = [&](const char* name) {
        ZTString path = documents;
        AppendPath(path, ZTString(name));
        return IsFolderAt(path);
    };
    if (const char* preferred = PreferredMakerFolder(GetUILanguage()); preferred && exists(preferred)) {
        out = ZTString(preferred);
        return true;
    }
    for (const char* name : kMakerFallbacks) {
        if (exists(name)) {
            out = ZTString(name);
            return true;
        }
    }
    return false;
}

bool FindFamilyCommonFolder(ZTString& out) {
    ZTString maker;
    if (!FindMakerFolderName(maker)) return false;
    ZTString path;
    GetSpecialFolderPath(path, kSpecialFolderDocumentsAlias);
    AppendPath(path, maker);
    AppendPath(path, ZTString("QuilvaneCommon"));
    if (!IsFolderAt(path)) return false;
    out = path;
    return true;
}

bool NeedsCommonFolderImport() {
    ZTString catalog;
    GetNamedString(MaterialDBFolder.Get(), catalog);
    AppendPath(catalog, ZTString("CatalogMaterial.cmdb"));
    bool present = true;
    try {
        present = PathExists(catalog) && GetFileSizeOfPath(catalog) > 0;
    } catch (const ZTFileException&) {
        present = true;
    }
    ZTString common;
    return !present && FindFamilyCommonFolder(common);
}

void ListCommonFolderImport(std::vector<std::shared_ptr<ZTString>>& destinations,
                            std::vector<std::shared_ptr<ZTString>>& sources, const ZTString& dataFolder,
                            const ZTString& commonFolder) {
    const ZTString material("Material"), materialDB("MaterialDB");
    ZTFilePathEnumerator entries(commonFolder);
    for (ZTString path; entries.Next(path);) {
        ZTString name;
        GetFileName(name, path);
        if (IsSamePathText(name, ZTString("PrintCoInfo"))) continue;
        if (IsSamePathText(name, material)) {
            ListSubFolder(destinations, sources, dataFolder, commonFolder, name, ZTString("Install"));
        } else if (IsSamePathText(name, materialDB)) {
            ListSubFolder(destinations, sources, dataFolder, commonFolder, name, ZTString("CatalogMaterial.cmdb"));
        } else {
            ZTString destination = dataFolder;
            AppendPath(destination, name);
            AppendPair(destinations, sources, destination, path);
        }
    }
}

void ImportFromFamilyCommonFolder() {
    ZTString dataFolder, commonFolder;
    GetNamedString(DefaultDataFolder.Get(), dataFolder);
    if (!FindFamilyCommonFolder(commonFolder)) return;
    std::vector<std::shared_ptr<ZTString>> destinations, sources;
    ListCommonFolderImport(destinations, sources, dataFolder, commonFolder);
    CopyPathsWithProgress(destinations, sources);
}

void SendUsageReport(const ZTString& an, const ZTString& av, const ZTString& t, const ZTString& cd,
                     const ZTString& cd1, const ZTString& cd2, const ZTString& cd4) {
    try {
        ZTString line;
        ZTString::Format(line, ZTString("t=%s/an=%s/av=%s/cd=%s/cd1=%s/cd2=%s/cd4=%s/cd5=%s/cd6=%d"), t, an, av, cd,
                         cd1, cd2, cd4, ZTString("32"), GetSystemUILanguage());
        LaunchUsageModule(line);
    } catch (...) {
    }
}

void SendUsageParameters(const std::vector<std::shared_ptr<ZTString>>& keys,
                         const std::vector<std::shared_ptr<ZTString>>& values) {
    if (keys.size() != values.size()) return;
    try {
        ZTString line;
        for (size_t i = 0; i < keys.size(); ++i) {
            if (!keys[i] || !values[i]) continue;
            ZTString pair;
            ZTString::Format(pair, ZTString("%s=%s"), *keys[i], *values[i]);
            line.Append(pair);
            if (i + 1 != keys.size()) line.Append(ZTString("/"));
        }
        LaunchUsageModule(line);
    } catch (...) {
    }
}

} // namespace Zantor
