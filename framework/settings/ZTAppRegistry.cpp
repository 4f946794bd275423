#include "framework/settings/ZTAppRegistry.h"

#include <algorithm>
#include <climits>

#include <boost/rational.hpp>

#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFilePath.h"

namespace Zantor {

namespace {

std::unique_ptr<ZTAppRegistry> g_appRegistry;

ZTAppRegistry& AppRegistry() {
    if (!g_appRegistry) throw ZTException(1, "", 0, "");
    g_appRegistry->Load();
    return *g_appRegistry;
}

const ZTString* FindPair(const ZTAppRegistryPairs& pairs, const char16_t* key) {
    auto it = pairs.find(key);
    return it == pairs.end() ? nullptr : &it->second;
}

bool IsRegistryFolder(const ZTString& path) {
    try {
        return PathExists(path) && IsFolder(path);
    } catch (const ZTException&) {
        return false;
    }
}

// The integer part of a decimal text; false when it is no number.
bool ParseRegistryInteger(int64_t& out, const ZTString& text) {
    ZTRational value;
    if (!ParseDecimal(value, text)) return false;
    out = value.numerator() / value.denominator();
    return true;
}

bool ReadRegistryFile(ZTData& out, const ZTString& path) {
    try {
        ZTFileHandle file(path, ZTFileHandle::kOpenExisting, ZTFileHandle::kRead, 0);
        const uint64_t size = file.GetSize();
        if (size > uint64_t(INT32_MAX)) return false;
        uint8_t* bytes = out.SetSize(int32_t(size));
        return size == 0 || file.Read(bytes, int32_t(size)) == int32_t(size);
    } catch (const ZTException&) {
        return false;
    }
}

} // namespace

bool ParseAppRegistryFile(ZTAppRegistryPairs& pairs, const uint8_t* bytes, size_t size) {
    size_t i = 0;
    if (size > 0 && bytes[0] == 0xEF) {
        if (size < 3 || bytes[1] != 0xBB || bytes[2] != 0xBF) return false;
        i = 3;
    }
    ZTData key, value;
    bool inQuotes = false, inValue = false;
    for (; i < size; ++i) {
        const uint8_t b = bytes[i];
        if (inQuotes) {
            if (b == '"') inQuotes = false;
            else (inValue ? value : key).Append(&b, 1);
            continue;
        }
        switch (b) {
        case '\r':
        case '\n':
            break;
        case '"':
            inQuotes = true;
            break;
        case '=':
            if (inValue) return false;
            inValue = true;
            break;
        case ';': {
            if (!inValue) return false;
            ZTString k, v;
            try {
                UTF8ToString(k, key);
                UTF8ToString(v, value);
            } catch (const ZTException&) {
                return false;
            }
            pairs.emplace(std::u16string(k.GetView()), v);
            key.Clear();
            value.Clear();
            inValue = false;
            break;
        }
        default:
            (inValue ? value : key).Append(&b, 1);
        }
    }
    return true;
}

ZTAppRegistry::ZTAppRegistry(const ZTString& folderText) : m_folderText(folderText) {}

void ZTAppRegistry::Load() {
    if (m_loaded) return;
    m_loaded = true;
    m_commonPath.Clear();
    m_apps.clear();
    ZTString relative, base, folder;
    ColonsToBackslashes(relative, m_folderText);
    GetSpecialFolderPath(base, kSpecialFolderCommonAppData);
    try {
        ResolveRelativePath(folder, relative, base);
    } catch (const ZTException&) {
        return;
    }
    if (!IsRegistryFolder(folder)) return;
    try {
        ZTFilePathEnumerator entries(folder);
        for (ZTString path; entries.Next(path);) AddFile(path);
    } catch (const ZTException&) {
    }
}

void ZTAppRegistry::AddFile(const ZTString& path) {
    if (IsRegistryFolder(path)) return;
    ZTData bytes;
    if (!ReadRegistryFile(bytes, path)) return;
    ZTAppRegistryPairs pairs;
    if (!ParseAppRegistryFile(pairs, bytes.GetBytes(), size_t(bytes.GetSize()))) return;
    ZTString title;
    GetFileTitle(title, path);
    if (IsSamePathText(title, ZTString("common"))) {
        if (const ZTString* common = FindPair(pairs, u"CommonPath"); common && IsRegistryFolder(*common))
            m_commonPath = *common;
        return;
    }
    const std::u16string id(title.GetView());
    const ZTString* appPath = FindPair(pairs, u"AppPath15");
    const int32_t path15 = appPath ? 1 : 0;
    if (!appPath) appPath = FindPair(pairs, u"AppPath");
    if (appPath && PathExists(*appPath) && !m_apps.count(id)) {
        SAppEntry entry;
        entry.id = title;
        entry.path = *appPath;
        if (const ZTString* name = FindPair(pairs, u"AppName")) entry.name = *name;
        int64_t sort = INT_MAX;
        if (const ZTString* text = FindPair(pairs, u"Sort"); !text || !ParseRegistryInteger(sort, *text)) sort = INT_MAX;
        entry.sort = int32_t(std::clamp<int64_t>(sort, INT_MIN, INT_MAX));
        entry.path15 = path15;
        if (const ZTString* language = FindPair(pairs, u"Language")) entry.language = *language;
        m_apps.emplace(id, std::move(entry));
    }
    const ZTString* modulePath = FindPair(pairs, u"ModulePath15");
    const int32_t module15 = modulePath ? 1 : 0;
    if (!modulePath) modulePath = FindPair(pairs, u"ModulePath");
    if (modulePath && PathExists(*modulePath) && !m_modules.count(id))
        m_modules.emplace(id, SModuleEntry{title, *modulePath, module15});
}

void ZTAppRegistry::GetApps(std::vector<std::shared_ptr<ZTString>>& out) {
    Load();
    std::vector<std::pair<int32_t, const ZTString*>> order;
    for (const auto& [id, entry] : m_apps) order.emplace_back(entry.sort, &entry.id);
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& item : order) out.push_back(std::make_shared<ZTString>(*item.second));
}

bool ZTAppRegistry::GetAppPath(ZTString& out, const ZTString& appId) {
    Load();
    auto it = m_apps.find(std::u16string(appId.GetView()));
    if (it == m_apps.end()) return false;
    out = it->second.path;
    return true;
}

bool ZTAppRegistry::GetAppPath15Flag(int32_t& out, const ZTString& appId) {
    Load();
    auto it = m_apps.find(std::u16string(appId.GetView()));
    out = it == m_apps.end() ? 0 : it->second.path15;
    return it != m_apps.end();
}

bool ZTAppRegistry::GetAppLanguage(ZTString& out, const ZTString& appId) {
    Load();
    auto it = m_apps.find(std::u16string(appId.GetView()));
    if (it == m_apps.end() || it->second.language.GetLength() == 0) return false;
    out = it->second.language;
    return true;
}

bool ZTAppRegistry::GetAppVersion(ZTString& out, const ZTString& appId) {
    ZTString path;
    if (!GetAppPath(path, appId)) return false;
    return GetFileProductVersion(out, path);
}

bool ZTAppRegistry::GetModulePath(ZTString& out, const ZTString& appId) {
    Load();
    auto it = m_modules.find(std::u16string(appId.GetView()));
    if (it == m_modules.end()) return false;
    out = it->second.path;
    return true;
}

bool ZTAppRegistry::GetCommonMaterialFolder(ZTString& out) {
    Load();
    if (m_commonPath.GetLength() != 0) {
        ZTString folder = m_commonPath;
        AppendPath(folder, ZTString("Material"));
        if (IsRegistryFolder(folder)) {
            out = folder;
            return true;
        }
    }
    out.Clear();
    return false;
}

ZTString QuilvaneAppId() { return ZTString("quilvane15"); }
ZTString VelmoraAppId() { return ZTString("velmora15"); }
ZTString VelmoraRcAppId() { return ZTString("velmorarc15"); }
ZTString BriselAppId() { return ZTString("brisel15"); }
ZTString GulvaneAppId() { return ZTString("gulvane15"); }
ZTString OstraneAppId() { return ZTString("ostrane15"); }
ZTString AggregateModuleAppId() { return ZTString("aggregatemdul15"); }

void CreateAppRegistry(const ZTString& folderText) {
    if (!g_appRegistry) g_appRegistry = std::make_unique<ZTAppRegistry>(folderText);
}

void DestroyAppRegistry() { g_appRegistry.reset(); }

void GetInstalledApps(std::vector<std::shared_ptr<ZTString>>& out) { AppRegistry().GetApps(out); }
bool GetAppPath(ZTString& out, const ZTString& appId) { return AppRegistry().GetAppPath(out, appId); }
bool GetAppPath15Flag(int32_t& out, const ZTString& appId) { return AppRegistry().GetAppPath15Flag(out, appId); }
bool GetAppLanguage(ZTString& out, const ZTString& appId) { return AppRegistry().GetAppLanguage(out, appId); }
bool GetAppVersion(ZTString& out, const ZTString& appId) { return AppRegistry().GetAppVersion(out, appId); }
bool GetModulePath(ZTString& out, const ZTString& appId) { return AppRegistry().GetModulePath(out, appId); }
bool GetCommonMaterialFolder(ZTString& out) { return AppRegistry().GetCommonMaterialFolder(out); }

bool IsAppVersionAtLeast(const ZTString& appId, const ZTString& minimumVersion) {
    ZTString path, installed;
    if (!GetAppPath(path, appId) || !GetAppVersion(installed, appId) || !PathExists(path)) return false;
    if (minimumVersion.GetLength() == 0) return true;
    ZTStringList have, need;
    const ZTString dot(".");
    ZTString::Split(have, installed, dot);
    ZTString::Split(need, minimumVersion, dot);
    // A version with fewer parts is read with zeros for the missing ones, so 1.5 is below 1.5.2.
    const ZTString zero("0");
    const size_t n = std::max(have.size(), need.size());
    for (size_t i = 0; i < n; ++i) {
        const ZTString& a = i < have.size() && have[i] ? *have[i] : zero;
        const ZTString& b = i < need.size() && need[i] ? *need[i] : zero;
        int64_t x = 0, y = 0;
        if (ParseRegistryInteger(x, a) && ParseRegistryInteger(y, b)) {
            if (x != y) return x > y;
        } else if (!ZTString::IsEqual(a, b, kStringFoldCase)) {
            return false;
        }
    }
    return true;
}

} // namespace Zantor
