#pragma once
// The registry of the family's installed applications: a shared folder of small key/value files written
// by the installers, read once per process on the first query.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/foundation/ZTString.h"

namespace Zantor {

// The pairs of one registry file, by key (exact).
using ZTAppRegistryPairs = std::map<std::u16string, ZTString>;

// Parses the bytes of one registry file; false when the file is rejected (pairs then holds nothing
// useful). Pairs not closed by ";" are dropped; the first occurrence of a key wins.
bool ParseAppRegistryFile(ZTAppRegistryPairs& pairs, const uint8_t* bytes, size_t size);

class ZTAppRegistry {
public:
    explicit ZTAppRegistry(const ZTString& folderText);

    void Load();
    void GetApps(std::vector<std::shared_ptr<ZTString>>& out);
    bool GetAppPath(ZTString& out, const ZTString& appId);
    bool GetAppPath15Flag(int32_t& out, const ZTString& appId);
    bool GetAppLanguage(ZTString& out, const ZTString& appId);
    bool GetAppVersion(ZTString& out, const ZTString& appId);
    bool GetModulePath(ZTString& out, const ZTString& appId);
    bool GetCommonMaterialFolder(ZTString& out);

private:
    struct SAppEntry {
        ZTString id;
        ZTString path;
        ZTString name;
        int32_t sort = 0;
        int32_t path15 = 0;
        ZTString language;
    };
    struct SModuleEntry {
        ZTString id;
        ZTString path;
        int32_t module15 = 0;
    };

    void AddFile(const ZTString& path);

    ZTString m_folderText;
    ZTString m_commonPath;
    std::unordered_map<std::u16string, SAppEntry> m_apps;
    std::unordered_map<std::u16string, SModuleEntry> m_modules;
    bool m_loaded = false;
};

ZTString QuilvaneAppId();
ZTString VelmoraAppId();
ZTString VelmoraRcAppId();
ZTString BriselAppId();
ZTString GulvaneAppId();
ZTString OstraneAppId();
ZTString AggregateModuleAppId();

// The process's registry. The queries below throw ZTException 1 while there is none, and load it first.
void CreateAppRegistry(const ZTString& folderText);
void DestroyAppRegistry();
void GetInstalledApps(std::vector<std::shared_ptr<ZTString>>& out);
bool GetAppPath(ZTString& out, const ZTString& appId);
bool GetAppPath15Flag(int32_t& out, const ZTString& appId);
bool GetAppLanguage(ZTString& out, const ZTString& appId);
bool GetAppVersion(ZTString& out, const ZTString& appId);
bool GetModulePath(ZTString& out, const ZTString& appId);
bool GetCommonMaterialFolder(ZTString& out);
// Registered, with a readable version and an existing executable, and that version at least the minimum
// (dot-separated parts, numbers compared as numbers, a missing part as 0).
bool IsAppVersionAtLeast(const ZTString& appId, const ZTString& minimumVersion);

} // namespace Zantor
