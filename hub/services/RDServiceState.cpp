#include "hub/services/RDServiceState.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

#include "framework/foundation/ZTStringFormatParameter.h"
#include "hub/services/RDActivityCounters.h"
#include "framework/db/ZTDBVariant.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTMemory.h"
#include "framework/foundation/ZTResource.h"
#include "framework/net/ServerConfiguration.h"
#include "framework/net/SignInState.h"
#include "framework/raster/ZTSwapCompressedMemoryAllocator.h"
#include "framework/raster/ZTSwapFile.h"
#include "framework/document/render/ZTRendererSettings.h"
#include "framework/settings/ZTPreference.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "hub/services/RDContentRequests.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDModuleSettings.h"
#include "hub/services/RDUserFolders.h"

namespace Zantor::Rhodane {

namespace {

// The shared values are the UI thread's; the flags are atomics all the same, since the start-up tasks
// run on workers.
std::atomic<int32_t> g_infoPageShown{0};
std::atomic<int32_t> g_riskCheckRun{0};
std::atomic<int32_t> g_materialCatalogNew{0};
std::atomic<int32_t> g_cloudPreinstallMode{0};

std::mutex g_textsLock;
ZTString g_cloudPreinRevision, g_faceTitle, g_facePartList, g_startUrl, g_bootUrl;

ZTString Copy(const ZTString& value) {
    std::lock_guard<std::mutex> hold(g_textsLock);
    return value;
}

void Replace(ZTString& value, const ZTString& text) {
    std::lock_guard<std::mutex> hold(g_textsLock);
    value = text;
}

bool FetchPageUrl(ZTString& out, ZTString& cache, const char* addressTemplate, const char* root) {
    ZTString cached = Copy(cache);
    if (cached.GetLength() != 0) {
        out = cached;
        return true;
    }
    ZTString address, found;
    if (!FormatServiceURL(address, ZTString(addressTemplate))) return false;
    if (!FetchURLFromXML(found, address, root, 0) || found.GetLength() == 0) return false;
    Replace(cache, found);
    out = found;
    return true;
}

} // namespace

bool IsModuleSwitchOn() { return RDModuleSettings::GetModuleSwitch() != 0; }
bool IsSecondModuleSwitchOn() { return RDModuleSettings::GetSecondModuleSwitch() != 0; }

void GetCheckIntervals(int32_t& risk, int32_t& updates, int32_t& third, int32_t& notification) {
    risk = GetRiskPollInterval();
    updates = GetUpdatesPollInterval();
    third = 1800;
    notification = 300;
}

void ApplyServiceLanguage() {
    ZTString locale, language;
    RDModuleSettings::GetLocaleText(locale);
    RDModuleSettings::GetLanguageCodeText(language);
    SetUILocale(locale);
    SetLanguageCode(language);
}

void BuildServiceUrl(ZTString& out, uint32_t id) {
    ZTString addressTemplate, locale;
    try {
        GetResourceString(addressTemplate, id, GetHubModule());
    } catch (...) {
        addressTemplate.Clear();
    }
    GetUILocale(locale);
    out.Clear();
    if (addressTemplate.GetLength() != 0) ZTString::Format(out, addressTemplate, locale);
}

bool GetServerWhiteListUrl(ZTString& out) {
    ZTString address;
    if (!FormatServiceURL(address, ZTString("%s/%s/serverWhiteList2.xml"))) return false;
    out = address;
    return true;
}

bool GetStartPageUrl(ZTString& out) { return FetchPageUrl(out, g_startUrl, "%s/%s/startUrl.xml", "start"); }
bool GetBootPageUrl(ZTString& out) { return FetchPageUrl(out, g_bootUrl, "%s/%s/bootUrl.xml", "boot"); }

uint64_t ComputeSwapMemoryLimit(int32_t percent, uint64_t totalPhysical, uint64_t totalVirtual) {
    percent = std::clamp(percent, 10, 100);
    const uint64_t physical = std::max<uint64_t>(totalPhysical, 268435456ull);
    const uint64_t base = std::min(physical, totalVirtual) * 80 / 100;
    return base * uint64_t(percent) / 100;
}

uint64_t GetSwapMemoryLimit(ZTPreference& store) {
    int32_t percent = 90;
    try {
        if (!store.GetValue(ZTString("Performance"), ZTString("VramLimitPercent"), ZTDBRecvVariant(&percent)))
            percent = 90;
    } catch (...) {
        percent = 90;
    }
    SMemoryStatus status;
    GetMemoryStatus(status);
    return ComputeSwapMemoryLimit(percent, status.totalPhysical, status.totalVirtual);
}

bool SetUpSwapMemory() {
    std::shared_ptr<ZTPreference> store;
    try {
        store = OpenManagedPreferenceAt(PreferenceFolderId, ZTString("Config.sqlite"));
    } catch (...) {
        return false;
    }
    if (!store) return false;
    const uint64_t limit = GetSwapMemoryLimit(*store);
    ZTString volume;
    try {
        if (!store->GetValue(ZTString("Performance"), ZTString("SwapfileVolume"), ZTDBRecvVariant(&volume))) volume.Clear();
    } catch (...) {
        volume.Clear();
    }
    auto folders = std::make_shared<std::vector<ZTString>>();
    if (volume.GetLength() != 0 && PathExists(volume)) {
        folders->push_back(volume);
    } else {
        ZTString drive;
        GetSpecialFolderPath(drive, kSpecialFolderSystemDrive);
        folders->push_back(drive);
    }
    try {
        RemoveStaleSwapFiles(folders, ZTString(kHubModuleGuid));
    } catch (...) {
    }
    bool ready = false;
    try {
        ready = Zantor::SetUpSwapMemory(GetSwapMemory(), int64_t(limit), folders, int64_t(67108864), int64_t(2147483648),
                                        ZTString(kHubModuleGuid), GetRendererTaskCount(), 1);
    } catch (...) {
        ready = false;
    }
    if (!ready) {
        ZTString text;
        try {
            GetResourceString(text, 0x150001, GetHubModule());
        } catch (...) {
        }
        ZTData bytes;
        StringToUTF8(bytes, text);
        std::fprintf(stderr, "%.*s\n", int(bytes.GetSize()), reinterpret_cast<const char*>(bytes.GetBytes()));
        // Without a display an alert could not be answered.
        if (const char* display = std::getenv("DISPLAY"); display && *display) {
            try {
                ShowResourceAlert(0x150001, 1, 5, 0, GetHubModule());
            } catch (...) {
            }
        }
        return false;
    }
    SetRendererCoreCount(std::max<int32_t>(1, int32_t(std::thread::hardware_concurrency())));
    return true;
}

void GetCloudPreinRevision(ZTString& out) { out = Copy(g_cloudPreinRevision); }
void SetCloudPreinRevision(const ZTString& text) { Replace(g_cloudPreinRevision, text); }
namespace {
std::mutex g_loginLock;
std::optional<SPrefetchedLoginState> g_login;
} // namespace

void SetPrefetchedLoginState(const SPrefetchedLoginState& state) {
    SPrefetchedLoginState copy;
    copy.signedIn = state.signedIn;
    copy.firstPoints = Copy(state.firstPoints);
    copy.secondPoints = Copy(state.secondPoints);
    copy.handle = Copy(state.handle);
    copy.capacity = Copy(state.capacity);
    copy.use = Copy(state.use);
    std::lock_guard<std::mutex> hold(g_loginLock);
    g_login = std::move(copy);
}

bool GetPrefetchedLoginState(SPrefetchedLoginState& out) {
    std::lock_guard<std::mutex> hold(g_loginLock);
    if (!g_login) return false;
    out.signedIn = g_login->signedIn;
    out.firstPoints = Copy(g_login->firstPoints);
    out.secondPoints = Copy(g_login->secondPoints);
    out.handle = Copy(g_login->handle);
    out.capacity = Copy(g_login->capacity);
    out.use = Copy(g_login->use);
    return true;
}

void ClearPrefetchedLoginState() {
    std::lock_guard<std::mutex> hold(g_loginLock);
    g_login.reset();
}

bool RequestPointBalances(ZTString& first, ZTString& second) {
    ZTString token;
    GetAuthToken(token);
    return RequestPointBalances(first, second, token) != 0;
}

void SetSiblingNoticeFlags(int32_t velmora, int32_t brisel, int32_t ostrane, int32_t gulvane) {
    SetSiblingUpdateFlags(velmora, brisel, ostrane, gulvane);
}

void GetSiblingNoticeFlags(int32_t& velmora, int32_t& brisel, int32_t& ostrane, int32_t& gulvane) {
    GetSiblingUpdateFlagCounts(velmora, brisel, ostrane, gulvane);
}

void SetSiblingUpdateCount(int32_t count) { SetSoftwareUpdateCount(count); }
int32_t GetSiblingUpdateCount() { return GetSoftwareUpdateCount(); }
int32_t HasRiskCheckRun() { return g_riskCheckRun; }
void SetRiskCheckRun(int32_t flag) { g_riskCheckRun = flag != 0 ? 1 : 0; }

bool IsInfoPageShown() { return g_infoPageShown.load() != 0; }
void SetInfoPageShown() { g_infoPageShown.store(1); }
bool IsMaterialCatalogNew() { return g_materialCatalogNew.load() != 0; }
void SetMaterialCatalogNew(int32_t flag) { g_materialCatalogNew.store(flag); }
bool IsCloudPreinstallMode() { return g_cloudPreinstallMode.load() != 0; }
void SetCloudPreinstallMode(int32_t flag) { g_cloudPreinstallMode.store(flag); }
void GetFaceTitle(ZTString& out) { out = Copy(g_faceTitle); }
void SetFaceTitle(const ZTString& text) { Replace(g_faceTitle, text); }
void GetFacePartList(ZTString& out) { out = Copy(g_facePartList); }

void SetFacePartList(const std::vector<ZTString>& parts) {
    ZTString joined;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) joined.Append(ZTString(","));
        joined.Append(parts[i]);
    }
    Replace(g_facePartList, joined);
}

} // namespace Zantor::Rhodane
