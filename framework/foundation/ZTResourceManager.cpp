/*
 * Keeps one global manager that maps module texts to open packages, along with the user agent
 * text. FindResource takes the manager under the global lock and then asks it for the package
 * under the manager's own lock, so a slow file lookup does not hold up the other global calls.
 * Making or destroying the manager raises a generation number, by which caches notice the change.
 */
#include "framework/foundation/ZTResourceManager.h"

#include <atomic>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTResourceServices.h"

namespace Zantor {

namespace {

[[noreturn]] void Throw(int16_t code) { throw ZTException(code, "", 0, ""); }

bool IsExistingFile(const ZTString& path) { return PathExists(path) && !IsFolder(path); }
bool IsExistingFolder(const ZTString& path) { return PathExists(path) && IsFolder(path); }

ZTString Joined(const ZTString& folder, const ZTString& a, const ZTString& b) {
    ZTString path(folder);
    AppendPath(path, a);
    AppendPath(path, b);
    return path;
}

// The lock guards manager and userAgent; generation is atomic so that it can be read without the
// lock.
struct GlobalSlots {
    std::mutex lock;
    std::shared_ptr<ZTResourceManager> manager;
    std::unique_ptr<ZTString> userAgent;
    std::atomic<uint64_t> generation{0};
};

GlobalSlots& Globals() {
    static GlobalSlots slots;
    return slots;
}

} // namespace

ZTResourceManager::ZTResourceManager() = default;

ZTResourceManager::ZTResourceManager(const ZTString& resourceFolder) : m_folder(resourceFolder) {}

ZTResourceManager::~ZTResourceManager() = default;

void ZTResourceManager::Create() {
    GlobalSlots& g = Globals();
    std::lock_guard<std::mutex> hold(g.lock);
    // An existing manager stays as it is: a folder given now is ignored and the generation does
    // not move.
    if (g.manager) return;
    g.manager = std::make_shared<ZTResourceManager>();
    ++g.generation;
}

void ZTResourceManager::Create(const ZTString& resourceFolder) {
    GlobalSlots& g = Globals();
    std::lock_guard<std::mutex> hold(g.lock);
    if (g.manager) return;
    g.manager = std::make_shared<ZTResourceManager>(resourceFolder);
    ++g.generation;
}

void DestroyResourceManager() {
    // Declared before the lock guard and so destroyed after it: if this was the last reference,
    // the manager and its packages are torn down with the lock released.
    std::shared_ptr<ZTResourceManager> dropped;
    GlobalSlots& g = Globals();
    std::lock_guard<std::mutex> hold(g.lock);
    dropped.swap(g.manager);
    if (dropped) ++g.generation;
}

uint64_t GetResourceManagerGeneration() { return Globals().generation.load(); }

// Several changes between two calls give one true. A new stamp starts at 0, so after the first
// Create has raised the generation to 1 it answers true once, then false.
bool ZTResourceCacheStamp::Outdated() {
    const uint64_t now = GetResourceManagerGeneration();
    if (now == m_seen) return false;
    m_seen = now;
    return true;
}

bool ZTResourceManager::FindPackageFile(ZTString& path, const ZTString& folder, const ZTString& name) {
    for (const int32_t code : {ResourceLanguageCode(), int32_t(1)}) {
        ZTString candidate = Joined(folder, ZTString(ResourceLanguageFolder(code)), name);
        if (IsExistingFile(candidate)) {
            path = candidate;
            return true;
        }
    }
    return false;
}

ZTString ZTResourceManager::ResourceFolder() const {
    if (m_folder) return *m_folder;
    ZTString folder;
    GetSpecialFolderPath(folder, kSpecialFolderResource);
    return folder;
}

std::shared_ptr<ZTResource> ZTResourceManager::OpenPackage(const ZTString& module) {
    // Held through the file lookup so that two threads opening one module share its package.
    std::lock_guard<std::mutex> hold(m_lock);
    auto held = m_packages.find(module);
    if (held != m_packages.end()) return held->second;

    const ZTString folder = ResourceFolder();
    // Checked only for modules not yet held, and before the file search, so that a missing folder
    // gives 301 and not 201.
    if (!IsExistingFolder(folder)) Throw(301);
    ZTString path;
    if (!FindPackageFile(path, folder, module)) Throw(201);
    auto package = std::make_shared<ZTResource>(path);
    // Reached only once the package object exists, so a failed attempt leaves no entry and can be
    // repeated.
    m_packages.emplace(module, package);
    return package;
}

std::shared_ptr<ZTResource> ZTResourceManager::FindResource(const ZTString& module) {
    std::shared_ptr<ZTResourceManager> manager;
    {
        GlobalSlots& g = Globals();
        std::lock_guard<std::mutex> hold(g.lock);
        // The copy keeps the manager alive through OpenPackage even if another thread destroys the
        // global one meanwhile.
        manager = g.manager;
    }
    if (!manager) Throw(1);
    return manager->OpenPackage(module);
}

std::shared_ptr<ZTResource> GetFrameworkResource() {
    return ZTResourceManager::FindResource(ZTString(kFrameworkModuleGuid));
}

void SetUserAgent(const ZTString& text) {
    GlobalSlots& g = Globals();
    std::lock_guard<std::mutex> hold(g.lock);
    g.userAgent = std::make_unique<ZTString>(text);
}

void ClearUserAgent() {
    GlobalSlots& g = Globals();
    std::lock_guard<std::mutex> hold(g.lock);
    g.userAgent.reset();
}

bool GetUserAgent(ZTString& out) {
    GlobalSlots& g = Globals();
    std::lock_guard<std::mutex> hold(g.lock);
    if (!g.userAgent) {
        out.Clear();
        return false;
    }
    // Copied under the lock, as SetUserAgent on another thread may replace the stored text.
    out = *g.userAgent;
    return true;
}

} // namespace Zantor
