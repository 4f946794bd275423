// Cloud placeholders: a package folder holding "cloud_husk.dat" and no content is offered for download
// before the area uses it; the cloud-installed materials' commands and the material download links queue
// their jobs. The transfers are the job list's.
#include "framework/foundation/ZTClock.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/PackageFileOperations.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "framework/ui/view/ZTView.h"
#include "hub/browser/RDSignIn.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDServiceState.h"

namespace Zantor::Rhodane {

namespace {

constexpr const char* kPlaceholderMarker = "cloud_husk.dat";
constexpr uint32_t kInstallMaterialQuestion = 0x16009A;
constexpr uint32_t kMaterialQuestion = 0x160099;
constexpr uint32_t kMaterialChoiceQuestion = 0x16009B;
constexpr uint32_t kDocumentQuestion = 0x16009C;
constexpr uint32_t kCloudSyncOffAlert = 0x1600B8;
constexpr uint32_t kDownloadAllQuestion = 0x1600A9;
constexpr uint32_t kInitAllQuestion = 0x1600AA;
// Links within this long of the last one taken are ignored.
constexpr int64_t kLinkInterval = 1000;
// The material page's code event.
constexpr int32_t kMaterialPageCode = 5;

uint32_t Ask(uint32_t id) {
    try {
        return ShowResourceAlert(id, kAlertYesNo, 3, 0, GetHubModule()) & 0xFF;
    } catch (const ZTException&) {
        return 0;  // no package: not agreed
    }
}

void Tell(uint32_t id, int32_t icon) {
    try {
        ShowResourceAlert(id, kAlertOk, icon, 0, GetHubModule());
    } catch (const ZTException&) {
        // no package: nothing to show
    }
}

bool IsPlaceholder(const ZTString& folder) {
    ZTString marker = folder;
    AppendPath(marker, ZTString(kPlaceholderMarker));
    return PathExists(marker) && !IsFolder(marker);
}

// A module switch that cannot be read (no hub package) counts as off.
bool ModuleSwitchOn() {
    try {
        return IsModuleSwitchOn();
    } catch (const ZTException&) {
        return false;
    }
}

std::shared_ptr<SAppConfig> LoadConfig() {
    std::shared_ptr<SAppConfig> config;
    try {
        LoadAppConfig(config);
    } catch (const ZTException&) {
        config.reset();
    }
    return config;
}

// A placeholder in "Install2", or in "Install" whose catalog names a cloud content.
bool IsCloudInstalled(const ZTString& folder) {
    if (IsInMaterialInstall2Folder(folder)) return true;
    if (!IsInMaterialInstallFolder(folder)) return false;
    ZTCatalogData catalog;
    SCatalogInfo info;
    ZTString path = folder;
    return catalog.Open(&path, 1, ZTString()) == 1 && InitCatalogInfo(info) &&
           catalog.ReadCatalogInfo(info, ZTString()) && info.contentId != 0;
}

} // namespace

int32_t RDInfoAreaController::EnsureMaterialDownloaded(const ZTString& folder, int32_t choice) {
    if (!IsPlaceholder(folder)) return 1;
    const auto config = LoadConfig();
    if (!config) return 0;
    ZTString name;
    GetFileName(name, folder);
    if (IsCloudInstalled(folder)) {
        if (Ask(kInstallMaterialQuestion) == kAlertResultYes)
            if (auto jobs = GetJobManagementController()) jobs->AddPreinstallDownloadJob(name, ZTString(), ZTString(), 1, 0);
        return 0;
    }
    if (!IsModuleSwitchOn()) return 1;
    if (!config->useCloudSyncMaterial) {
        Tell(kCloudSyncOffAlert, 2);
        return 0;
    }
    if (Ask(choice ? kMaterialChoiceQuestion : kMaterialQuestion) != kAlertResultYes) return 0;
    ZTString token, shownPage;
    int32_t pageShown = 0;
    if (EnsureLoggedIn(token, shownPage, pageShown) == 0 || pageShown != 0) return 0;
    if (auto jobs = GetJobManagementController()) jobs->AddCloudDownloadJob(name, ZTString(), ZTString(), 1, 0, 0);
    return 0;
}

int32_t RDInfoAreaController::EnsureDocumentDownloaded(const ZTString& folder, const ZTString& followUp,
                                                       const ZTString& argument) {
    if (!IsPlaceholder(folder) || !ModuleSwitchOn()) return 1;
    const auto config = LoadConfig();
    if (!config) return 0;
    if (!config->useCloudSync) {
        Tell(kCloudSyncOffAlert, 2);
        return 0;
    }
    if (Ask(kDocumentQuestion) != kAlertResultYes) return 0;
    ZTString token, shownPage;
    int32_t pageShown = 0;
    if (EnsureLoggedIn(token, shownPage, pageShown) == 0 || pageShown != 0) return 0;
    ZTString name;
    GetFileName(name, folder);
    if (auto jobs = GetJobManagementController()) jobs->AddCloudDownloadJob(name, followUp, argument, 1, 0, 0);
    return 0;
}

void RDInfoAreaController::DownloadAllCloudInstallMaterials() {
    const auto jobs = GetJobManagementController();
    if (!jobs || TellWhenServiceUnreachable() || Ask(kDownloadAllQuestion) != kAlertResultYes) return;
    jobs->AddPreinstallDownloadJob(ZTString(), ZTString(), ZTString(), 1, 0);
}

void RDInfoAreaController::InitCloudInstallMaterials() {
    const auto jobs = GetJobManagementController();
    if (!jobs || TellWhenServiceUnreachable() || Ask(kInitAllQuestion) != kAlertResultYes) return;
    jobs->AddPreinstallDownloadJob(ZTString(), ZTString(), ZTString(), 0, 1);
}

void RDInfoAreaController::HandleMaterialDownloadLink(const std::vector<std::pair<ZTString, ZTString>>& parts) {
    // The throttle is per part: each part of a link is one material download request, and no more than
    // one a second is taken, however many parts a page puts in its links.
    static const struct {
        int32_t result;
        uint32_t alert;
    } kAlerts[] = {{0, 0x160018}, {3, 0x160015}, {4, 0x160016}, {6, 0x160002}, {7, 0x160003}};
    for (const auto& [contentId, catalogUuid] : parts) {
        const int64_t now = GetMonotonicMilliseconds();
        if (m_lastDownloadLinkTick != 0 && now - m_lastDownloadLinkTick < kLinkInterval) continue;
        m_lastDownloadLinkTick = now;
        const int32_t result = AddCloudContentMaterial(contentId, ZTString("0"), catalogUuid, ZTString(), 0, 0);
        for (const auto& entry : kAlerts)
            if (entry.result == result) Tell(entry.alert, 1);
    }
}

void RDInfoAreaController::OpenMaterialUploadList() {
    PostCodeEvent2(kMaterialPageCode);
    const auto view = materialController ? materialController->GetView() : nullptr;
    if (view && view->IsEffectivelyVisible()) ReloadMaterialFeatureList();
}

} // namespace Zantor::Rhodane
