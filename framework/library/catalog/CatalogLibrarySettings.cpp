#include "framework/library/catalog/CatalogLibrarySettings.h"

#include <mutex>

#include "framework/foundation/ZTXmlText.h"

namespace Zantor {

namespace {

std::string& ContainerKey() {
    static std::string key = "D29B37F5A1C04de8B6E5134A9F07C2B1";
    return key;
}

// Written at start-up before job threads run; the lock keeps tests that change them race-free.
struct SCatalogSettings {
    std::mutex lock;
    ZTString currentVersion{"1.0.0"};
    ZTString toolName;
    ZTString toolCompany;
    ZTString toolVersion;
    ZTString templates[2];
    int32_t jobHost = 0;
    int32_t cloudMode = 0;
};

SCatalogSettings& Settings() {
    static SCatalogSettings settings;
    return settings;
}

ZTString Read(const ZTString& field) {
    std::lock_guard<std::mutex> hold(Settings().lock);
    return field;
}

void Write(ZTString& field, const ZTString& value) {
    std::lock_guard<std::mutex> hold(Settings().lock);
    field = value;
}

} // namespace

void SetCatalogContainerKey(const std::string& key) { ContainerKey() = key; }

std::string GetCatalogContainerKey() { return ContainerKey(); }

bool InitializeCatalogLibrary(const ZTString& firstTemplate, const ZTString& secondTemplate) {
    if (!InitializeXml()) return false;
    SCatalogSettings& s = Settings();
    std::lock_guard<std::mutex> hold(s.lock);
    s.currentVersion = ZTString("2.0.0");
    s.templates[0] = firstTemplate;
    s.templates[1] = secondTemplate;
    return true;
}

void TerminateCatalogLibrary() {}

void SetCurrentCatalogVersion(const ZTString& version) { Write(Settings().currentVersion, version); }
ZTString GetCurrentCatalogVersion() { return Read(Settings().currentVersion); }
void SetCatalogToolName(const ZTString& text) { Write(Settings().toolName, text); }
void SetCatalogToolCompany(const ZTString& text) { Write(Settings().toolCompany, text); }
void SetCatalogToolVersion(const ZTString& text) { Write(Settings().toolVersion, text); }
ZTString GetCatalogToolName() { return Read(Settings().toolName); }
ZTString GetCatalogToolCompany() { return Read(Settings().toolCompany); }
ZTString GetCatalogToolVersion() { return Read(Settings().toolVersion); }

ZTString GetCatalogThumbnailTemplate(int32_t index) {
    if (index < 0 || index > 1) return ZTString();
    return Read(Settings().templates[index]);
}

void SetJobHostProcess(int32_t flag) {
    std::lock_guard<std::mutex> hold(Settings().lock);
    Settings().jobHost = flag;
}

int32_t GetJobHostProcess() {
    std::lock_guard<std::mutex> hold(Settings().lock);
    return Settings().jobHost;
}

void SetCatalogCloudMode(int32_t flag) {
    std::lock_guard<std::mutex> hold(Settings().lock);
    Settings().cloudMode = flag;
}

int32_t GetCatalogCloudMode() {
    std::lock_guard<std::mutex> hold(Settings().lock);
    return Settings().cloudMode;
}

} // namespace Zantor
