// The dispatcher's cloud branches: a project's or a material's synchronisation from its index page, the
// switch of a project's synchronisation, the cloud setting page's notices, and the pages' update
// buttons (an install through the updater, or a plain download into the Downloads folder). Update
// addresses are taken only from a trusted page and only as https addresses on the service's list.
#include "framework/app/ZTEvent.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/PackageFileOperations.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/settings/ZTPreference.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "hub/browser/RDCloudSettingCommands.h"
#include "hub/browser/RDPageCommandParameters.h"
#include "hub/browser/RDWebViewFilter.h"
#include "hub/documents/RDProjectIndexPage.h"
#include "hub/infoarea/RDInfoAreaCommands.h"
#include "hub/infoarea/RDInfoAreaConfig.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDServiceState.h"

namespace Zantor::Rhodane {

namespace {

// An update comes only from an https address on the service's list.
bool IsServiceUpdateAddress(const ZTString& url) {
    const std::u16string_view text = url.GetView();
    return ZTString::IsEqual(ZTString(text.substr(0, 8)), ZTString("https://"), kStringFoldCase) &&
           RDWebViewFilter::IsUrlAllowed(url);
}

constexpr uint32_t kPageSyncQuestion = 0x160059, kSyncNotAllowedAlert = 0x1600B8, kCloudSyncOffAlert = 0x1600AE,
                   kDownloadQuestion = 0x16002D, kDownloadFailedAlert = 0x16002C,
                   kDownloadRunningAlert = 0x16002B;
constexpr const char* kPageSyncKey = "cloudsyncrunconfirmation";

void Tell(uint32_t id, int32_t icon) {
    if (id != 0) ShowResourceAlert(id, kAlertOk, icon, 0, GetHubModule());
}

uint32_t InstallAlert(int32_t answer) {
    switch (answer) {
    case 0: return 0x16001C;
    case 2:
    case 3: return 0x16001D;
    case 4: return 0x16001E;
    default: return 0;
    }
}

bool Text(ZTString& out, const ZTEvent& event, const ZTIdentifier& key) {
    return event.GetParameters().GetStringValue(key, out);
}

bool IsInInstallFolder(const ZTString& path) { return IsInMaterialInstallFolder(path) || IsInMaterialInstall2Folder(path); }

} // namespace

uint32_t RDInfoAreaController::SyncPageItem(bool material) {
    if (!AskGuardedQuestion(kPageSyncKey, kPageSyncQuestion, kAlertYesNo, kAlertResultYes)) return 0;
    const auto config = LoadAreaConfig();
    if (!config) return 1;
    const bool installed = material && IsInInstallFolder(workPath);
    if (!(material ? config->useCloudSyncMaterial || installed : config->useCloudSync)) {
        Tell(kSyncNotAllowedAlert, 2);
        return 1;
    }
    if (QueueCloudDownload(workPath, workCatalog, jobListController) != 1 || installed) return 0;
    if (QueueCloudUpload(workPath, workCatalog, jobListController) == 2) return 0;
    pageMode = 0;
    ResetWorkContext();
    ClearPageWorkFolder();
    ShowPageKind(material ? kPageMaterials : kPageDocuments);
    return 0;
}

uint32_t RDInfoAreaController::SwitchProjectCloudSync(ZTEvent& event) {
    const ZTString path = workPath;
    const auto answer = [&] {
        event.GetParameters().SetUnsignedValue(CloudSyncResultKey, HasCloudSyncMarker(path) ? 1u : 0u);
    };
    const auto config = LoadAreaConfig();
    if (!config) {
        answer();
        return 0;
    }
    if (!config->useCloudSync) {
        Tell(kCloudSyncOffAlert, 2);
        answer();
        return 0;
    }
    uint32_t request = 0;
    if (!event.GetParameters().GetUIntValue(CloudSyncRequestKey, request)) return 0;
    int32_t outcome = 0;
    const int32_t ran = SwitchDocumentCloudSync(path, workCatalog, request != 0, outcome);
    answer();
    return uint32_t(ran);
}

uint32_t RDInfoAreaController::RunUpdateCommand(ZTEvent& event) {
    ZTString url, app, version;
    // A command without its three texts is ignored; it is answered as handled so that the area's own view,
    // which binds the command too, does not take it a second time.
    if (!Text(url, event, ParamUpdateUrl) || !Text(app, event, ParamApp) || !Text(version, event, ParamVersion)) return 1;
    const bool trusted = IsCallingPageTrusted(event);
    if (app.GetView().empty()) {
        if ((ShowResourceAlert(kDownloadQuestion, kAlertOkCancel, 3, 0, GetHubModule()) & 0xFF) != kAlertResultOk)
            return 1;
        const int32_t answer = trusted && IsServiceUpdateAddress(url) ? DownloadToDownloadsFolder(url) : 0;
        Tell(answer == 0 ? kDownloadFailedAlert : answer == 3 ? kDownloadRunningAlert : 0, 1);
        return 1;
    }
    // An untrusted page's address is refused as a failed download would be.
    Tell(InstallAlert(trusted ? DownloadAndRunInstaller(url, version, app) : 2), 1);
    return 1;
}

bool RDInfoAreaController::HandleCloudCommand(uint32_t id, ZTEvent& event, uint32_t& result) {
    result = 0;
    if (id == kCmdProjectSyncCloudData || id == kCmdMaterialIndexSyncCloudData) {
        result = SyncPageItem(id == kCmdMaterialIndexSyncCloudData);
        return true;
    }
    if (id == kCmdProjectGoCloudDownloadUser || id == kCmdMaterialIndexGoCloudDownloadUser) {
        result = 1;
        return true;
    }
    if (id == kCmdCloudSync) {
        result = SwitchProjectCloudSync(event);
        return true;
    }
    if (id == kCmdCloudSyncSettingChanged) {
        if (!IsModuleSwitchOn()) return true;
        PostEvent(ZTEvent(CloudChangedEvent));
        if (const auto jobs = GetJobManagementController()) {
            jobs->AddCloudDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0, 0);
            jobs->AddCloudUploadJob(ZTString(), 0);
        }
        return true;
    }
    if (id == kCmdCloudAutoSettingChanged) {
        PostEvent(ZTEvent(CloudChangedEvent));
        RunSettingsBackup(0, 0);
        return true;
    }
    if (id == kCmdQueryCloudSettingChange) {
        SetReplyFlagParameter(event, uint32_t(ConfirmCloudSyncRun()));
        return true;
    }
    if (id == kCmdCloudSettingApplied) {
        // The material window's lists read again from the catalog.
        if (materialController) ReloadMaterialFeatureList();
        return true;
    }
    if (id == kCmdUpdateApplication) {
        result = RunUpdateCommand(event);
        return true;
    }
    return false;
}

} // namespace Zantor::Rhodane
