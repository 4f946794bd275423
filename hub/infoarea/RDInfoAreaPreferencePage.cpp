// The common-settings page: the refusals before it opens, the family applications too old for the
// common settings, and what the page is told of the data folder.
#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTString.h"
#include "framework/library/catalog/CatalogVersions.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/settings/ZTAppRegistry.h"
#include "hub/browser/RDWebViewContainerView.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/materials/RDLocalPageExchange.h"
#include "hub/materials/RDMaterialLocationPage.h"
#include "hub/services/RDSiblingApplications.h"
#include "hub/services/RDUserFolders.h"

namespace Zantor::Rhodane {

namespace {

constexpr uint32_t kDataFolderMovedAlert = 0x1600BA;
constexpr uint32_t kSiblingRunningAlert = 0x1600C1;
constexpr uint32_t kJobActiveAlert = 0x1600C0;
constexpr int32_t kPageOpenedCode = 0;
// An early build of the 3D modelling sibling reported four parts, which the version compare cannot read.
constexpr const char* kOldestModellerVersion = "1.0.0.0";
constexpr const char* kModellerWord = "ostrane";

// The minimum version of a registry identifier that is exactly one of the product words.
const SSiblingApplication* FindByProductWord(const ZTString& id) {
    for (const SSiblingApplication& sibling : GetSiblingApplications())
        if (ZTString::IsEqual(id, ZTString(sibling.productWord), kStringFoldCase)) return &sibling;
    return nullptr;
}

bool IsOlder(const SSiblingApplication& sibling, const ZTString& version) {
    if (ZTString::IsEqual(ZTString(sibling.productWord), ZTString(kModellerWord), kStringFoldCase) &&
        ZTString::IsEqual(version, ZTString(kOldestModellerVersion), kStringFoldCase))
        return true;
    // A text that is not three numbers cannot be compared and so is never older.
    if (!PackCatalogVersion(version)) return false;
    return CompareCatalogVersions(version, ZTString(sibling.minimumCommonSettingsVersion)) < 0;
}

} // namespace

bool RDInfoAreaController::IsAnySiblingRunning() { return IsAnySiblingApplicationRunning(); }

bool RDInfoAreaController::IsAnySiblingTooOld() {
    std::vector<std::shared_ptr<ZTString>> ids;
    GetInstalledApps(ids);
    for (const auto& id : ids) {
        if (!id) continue;
        const SSiblingApplication* sibling = FindByProductWord(*id);
        if (!sibling) continue;
        ZTString version;
        if (!GetAppVersion(version, *id) || version.GetLength() == 0) continue;
        if (IsOlder(*sibling, version)) return true;
    }
    return false;
}

void RDInfoAreaController::OpenPreferenceSettingPage() {
    currentConfig.reset();
    editedConfig.reset();
    LoadAppConfig(currentConfig);
    if (!currentConfig) return;
    LoadAppConfig(editedConfig);
    if (!editedConfig) return;
    if (dataFolderMoveCount >= 1) return ShowHubAlert(kDataFolderMovedAlert);
    if (IsAnySiblingRunning()) return ShowHubAlert(kSiblingRunningAlert);
    if (const auto jobs = GetJobManagementController(); jobs && jobs->IsAnyJobWaitingOrRunning())
        return ShowHubAlert(kJobActiveAlert);

    ZTString dataRoot;
    try {
        GetNamedString(DefaultDataFolder.Get(), dataRoot);
    } catch (const ZTException&) {
        // Without a registered root the stored path stays as it is.
    }
    if (currentConfig->dataFolderPath.GetLength() == 0) {
        currentConfig->dataFolderPath = dataRoot;
        editedConfig->dataFolderPath = dataRoot;
    }
    bool old = false;
    try {
        old = IsAnySiblingTooOld();
    } catch (const ZTException&) {
        // Without the application registry no sibling takes part in the check.
    }

    ZTString path;
    try {
        GetLocalHtmlPath(path, ZTString("common_setting.html"));
    } catch (const ZTException&) {
        // Without the page folders there is no page to show.
        return;
    }
    // The page takes the shown one's place as any page does: that page's leave question first, and its
    // work ends with it.
    if (!ConfirmLeavePage(0)) return;
    LeaveWork();
    ReplacePageView(GetView());
    if (!pageView) return;
    OpenLocalPageFile(path);
    RegisterMaterialLocationPage(pageView);
    const ZTString& folder = currentConfig->dataFolderPath;
    CallLocalPage(pageView, "setLocationPath", {ShownLocationPath(folder), ZTString(), ZTString(old ? "0" : "1")});
    CallLocalPage(pageView, "set", {ZTString(old ? "1" : "0")});
    // Kept for the page's own request once it has loaded.
    SetMaterialLocationPath(pageView, folder, ZTString(), old ? 1 : 0);
    SetMaterialLocationFlag(pageView, old ? 1 : 0);
    ShowOnlyView(pageView, true);
    PostCodeEvent(kPageOpenedCode);
}

} // namespace Zantor::Rhodane
