#pragma once
// The process-wide table of open resource packages by module GUID text, and the lookup of a module's
// package file: {program folder}\resource\{language folder}\{GUID text}, falling back to the "other"
// folder. The map is shared by the UI thread and job threads and is locked.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTResource;

// The framework's own module.
inline constexpr const char* kFrameworkModuleGuid = "4464E9FC-976C-43FD-92F4-E5853D309A80";

class ZTResourceManager {
public:
    // Packages are looked up in the program's resource folder.
    ZTResourceManager();
    // Packages are looked up in the given folder instead (tools and tests).
    explicit ZTResourceManager(const ZTString& resourceFolder);
    virtual ~ZTResourceManager();
    ZTResourceManager(const ZTResourceManager&) = delete;
    ZTResourceManager& operator=(const ZTResourceManager&) = delete;

    // The global manager: made when none exists; destroyed by Destroy.
    static void Create();
    // The same with packages looked up in the given folder (tests that bring packages of their own).
    static void Create(const ZTString& resourceFolder);

    // The package of the module, the same object for every call with the same text (compared exactly).
    // A missing resource folder throws ZTException code 301; a package file in neither the language
    // folder nor "other" code 201. The file itself is opened by the first request.
    std::shared_ptr<ZTResource> OpenPackage(const ZTString& module);

    // The package file of the present interface language in the folder, else the one of the "other"
    // language; false (path untouched) when neither is a file.
    static bool FindPackageFile(ZTString& path, const ZTString& resourceFolder, const ZTString& fileName);
    // OpenPackage on the global manager; ZTException code 1 when there is none.
    static std::shared_ptr<ZTResource> FindResource(const ZTString& module);

private:
    struct KeyHash {
        size_t operator()(const ZTString& s) const { return ZTString::Hash(s); }
    };
    struct KeyEqual {
        bool operator()(const ZTString& a, const ZTString& b) const { return ZTString::IsEqual(a, b); }
    };

    ZTString ResourceFolder() const;

    std::optional<ZTString> m_folder;
    std::mutex m_lock;
    std::unordered_map<ZTString, std::shared_ptr<ZTResource>, KeyHash, KeyEqual> m_packages;
};

// Deletes the global manager (the framework's shut-down); nothing when none exists.
void DestroyResourceManager();
// FindResource with the framework's module GUID text.
std::shared_ptr<ZTResource> GetFrameworkResource();

// Moves on whenever a global manager is made or destroyed: the packages it answers may be other ones.
uint64_t GetResourceManagerGeneration();

// Kept beside a cache of package contents (texts, pictures): Outdated answers true once after each
// change of the global manager, when the cache is to be emptied and read again.
class ZTResourceCacheStamp {
public:
    bool Outdated();

private:
    uint64_t m_seen = 0;
};

// The text the HTTP send helpers put into the "User-Agent" header while one is set.
void SetUserAgent(const ZTString& text);
void ClearUserAgent();
// False and out cleared when none is set.
bool GetUserAgent(ZTString& out);

} // namespace Zantor
