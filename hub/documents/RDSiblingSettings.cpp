#include "hub/documents/RDSiblingSettings.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "framework/app/ZTNamedString.h"
#include "framework/db/ZTDBVariant.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/settings/ZTPreference.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDUserFolders.h"
#include "win32compat/Windows.h"

namespace Zantor::Rhodane {

namespace {

// Bit i: the kind takes part for sibling i.
struct SSettingKind {
    const char* name;
    uint32_t members;
    uint32_t platformBound;
};

constexpr uint32_t kPaint = 1, kAnimation = 2, kModel = 4;

const SSettingKind kKinds[] = {
    {"Tool", kPaint | kModel, 0},
    {"BrushPreset", kPaint | kModel, 0},
    {"BrushSize", kPaint | kModel, 0},
    {"ColorSet", kPaint | kModel, 0},
    {"GradationSet", kPaint | kModel, 0},
    {"SizeSet", kPaint | kModel, kPaint},
    {"LayerProperty", kPaint | kModel, 0},
    {"Preference", kPaint | kAnimation | kModel, 0},
    {"Shortcut", kPaint | kAnimation | kModel, 0},
    {"ToolBar", kPaint | kAnimation | kModel, 0},
    {"JoyPad", kPaint | kAnimation | kModel, 0},
    {"QuickMenu", kPaint | kAnimation | kModel, 0},
    {"WorkSpace", kPaint | kModel, 0},
    {"Action", kPaint | kModel, kPaint},
    {"FontCollection", kPaint | kModel, kPaint},
    {"MixedFont", kPaint | kModel, kPaint},
    {"CanvasView", kPaint | kAnimation | kModel, 0},
    {"TimeLineSetting", kPaint | kAnimation, 0},
    {"CanvasPreset", kAnimation, 0},
    {"DocumentPreset", kAnimation, kAnimation},
};

struct SSibling {
    const char* folder;
    const char* version;
    const ZTIdentifier* settings;
};

const SSibling kSiblings[] = {
    {"Velmora", "1.5.0", &VelmoraSettingsFolderId},
    {"Brisel", "1.5.0", &BriselSettingsFolderId},
    {"Ostrane", "1.0.0", &OstraneSettingsFolderId},
};

constexpr uint32_t kMakerFolderName = 0x10086;
const char* const kOtherCategory = "Other";
const char* const kLastKey = "LastSettingsDateTime";
const char* const kLastOfDayKey = "LastOneDaySettingsDateTime";

std::atomic<bool> g_newDay{false};

bool IsSibling(int32_t index) { return index >= 0 && index <= 2; }

const SSettingKind* FindKind(const ZTString& kind) {
    for (const SSettingKind& k : kKinds)
        if (ZTString::IsEqual(kind, ZTString(k.name))) return &k;
    return nullptr;
}

std::shared_ptr<ZTPreference> OpenConfig() {
    try {
        return OpenManagedPreferenceAt(PreferenceFolderId.Get(), ZTString("Config.sqlite"));
    } catch (...) {
        return nullptr;
    }
}

std::string Utf8(const ZTString& text) {
    ZTData bytes;
    StringToUTF8(bytes, text);
    return std::string(reinterpret_cast<const char*>(bytes.GetBytes()), size_t(bytes.GetSize()));
}

bool IsNamed(const ZTString& path, const char* name) {
    ZTString last;
    GetFileName(last, path);
    return ZTString::IsEqual(last, ZTString(name));
}

void Push(RDPathList& list, const ZTString& path) { list.push_back(std::make_shared<ZTString>(path)); }

} // namespace

bool IsBackedUpSettingKind(const ZTString& kind, int32_t index) {
    if (!IsSibling(index)) return false;
    const SSettingKind* k = FindKind(kind);
    return k && (k->members & (1u << index)) != 0;
}

bool CanRestoreSettingKind(const ZTString& kind, const ZTString& runningPlatform, const ZTString& backupPlatform,
                           int32_t index) {
    if (!IsSibling(index)) return false;
    const SSettingKind* k = FindKind(kind);
    if (k && (k->platformBound & (1u << index)) != 0) return ZTString::IsEqual(runningPlatform, backupPlatform);
    return IsBackedUpSettingKind(kind, index);
}

void MapPreferenceFileForPlatform(ZTString& path, const ZTString& kind, const ZTString& platform, int32_t index) {
    if (!IsSibling(index) || !ZTString::IsEqual(kind, ZTString("Preference"))) return;
    ZTString folder;
    try {
        GetParentPath(folder, path);
    } catch (...) {
        folder.Clear();
    }
    AppendPath(folder, ZTString(ZTString::IsEqual(platform, ZTString("win")) ? "Config_.sqlite" : "Config_m.sqlite"));
    path = folder;
}

void GetSiblingSettingsRoot(ZTString& out) {
    out.Clear();
    GetSpecialFolderPath(out, kSpecialFolderRoamingAppData);
    AppendPath(out, GetHubModuleText(kMakerFolderName));
}

void GetSiblingAppDataFolder(ZTString& out, int32_t index) {
    if (!IsSibling(index)) return;
    GetSiblingSettingsRoot(out);
    AppendPath(out, ZTString(kSiblings[index].folder));
    AppendPath(out, ZTString(kSiblings[index].version));
}

void GetSiblingPlacementFolder(ZTString& out, int32_t index) {
    if (!IsSibling(index)) return;
    GetSiblingAppDataFolder(out, index);
    AppendPath(out, ZTString("Placement"));
}

void GetSiblingCacheFolder(ZTString& out, int32_t index) {
    if (!IsSibling(index)) return;
    GetSiblingAppDataFolder(out, index);
    AppendPath(out, ZTString("CacheData"));
}

void CollectFiles(RDPathList& list, const ZTString& folder) {
    if (!PathExists(folder)) return;
    ZTFilePathEnumerator entries(folder);
    ZTString entry;
    while (entries.Next(entry)) {
        // A link may lead back up the tree: the walk would never end.
        if (entries.IsEntryLink()) continue;
        if (entries.IsEntryFolder()) {
            CollectFiles(list, entry);
        } else if (!IsFileHidden(entry)) {
            Push(list, entry);
        }
    }
}

void CollectSiblingSettingFiles(RDPathList& list, ZTString& folder, int32_t index) {
    if (!IsSibling(index)) return;
    try {
        GetNamedString(kSiblings[index].settings->Get(), folder);
        if (!PathExists(folder)) return;
        ZTFilePathEnumerator entries(folder);
        ZTString entry, name;
        while (entries.Next(entry)) {
            if (entries.IsEntryLink() || !IsFolder(entry)) continue;
            GetFileName(name, entry);
            if (!IsBackedUpSettingKind(name, index)) continue;
            if (IsNamed(entry, "Preference")) {
                AppendPath(entry, ZTString("Config.sqlite"));
                Push(list, entry);
            } else {
                CollectFiles(list, entry);
            }
        }
    } catch (...) {
    }
}

void CollectSiblingPlacementFiles(RDPathList& list, int32_t index) {
    if (!IsSibling(index)) return;
    try {
        ZTString folder;
        GetSiblingPlacementFolder(folder, index);
        CollectFiles(list, folder);
    } catch (...) {
    }
}

bool IsNewSettingsBackupDay() {
    auto store = OpenConfig();
    if (!store) return false;
    ZTString stored;
    try {
        if (!store->GetValue(ZTString(kOtherCategory), ZTString(kLastOfDayKey), ZTDBRecvVariant(&stored))) stored.Clear();
    } catch (...) {
        stored.Clear();
    }
    int year = 0, month = 0, day = 0;
    bool earlier = stored.GetLength() == 0;
    if (!earlier) {
        SYSTEMTIME now{};
        GetLocalTime(&now);
        // A text that does not read as a date counts as no backup yet.
        if (std::sscanf(Utf8(stored).c_str(), "%d/%d/%d", &year, &month, &day) != 3) earlier = true;
        // Any other day is a new one: a day ahead (the clock set back since) would stop the backups until then.
        else earlier = year * 10000 + month * 100 + day != now.wYear * 10000 + now.wMonth * 100 + now.wDay;
    }
    if (earlier) g_newDay = true;
    return earlier;
}

void RecordSettingsBackupTime() {
    auto store = OpenConfig();
    if (!store) return;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char text[64];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", now.wYear, now.wMonth, now.wDay, now.wHour,
                  now.wMinute, now.wSecond);
    const ZTString stamp(text);
    try {
        store->SetValue(ZTString(kOtherCategory), ZTString(kLastKey), ZTDBVariant(stamp));
        if (g_newDay) store->SetValue(ZTString(kOtherCategory), ZTString(kLastOfDayKey), ZTDBVariant(stamp));
    } catch (...) {
        return;
    }
    g_newDay = false;
}

void ResetSettingsBackupDayForTests() { g_newDay = false; }

} // namespace Zantor::Rhodane
