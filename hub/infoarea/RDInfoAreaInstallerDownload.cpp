// A product's installer fetched into the Downloads folder with a cancellable progress, then handed to the
// family's updater; the hub quits once the updater runs. Only https addresses on the service's token list
// are fetched, so that no page can have the hub run a program from anywhere else.
#include "framework/app/ZTApplicationQuitEventParameter.h"
#include "framework/app/ZTTemporaryFilePath.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/library/material/CatalogCloudUpdateList.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/net/CloudFileDownload.h"
#include "framework/settings/ZTAppRegistry.h"
#include "framework/settings/ZTPreference.h"
#include "framework/settings/ZTProcessWindowRegistry.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "hub/browser/RDWebViewFilter.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDTimeoutNotice.h"
#include "hub/services/RDUpdaterLaunch.h"

namespace Zantor::Rhodane {

namespace {

constexpr uint32_t kOtherJobAlert = 0x16005D;
constexpr uint32_t kCloudSyncQuestion = 0x16005C;
constexpr uint32_t kWaitingDocumentsQuestion = 0x16005E;
constexpr uint32_t kUpdateMessage = 0x160088, kInstallMessage = 0x160089;
constexpr const char* kConfirmationKey = "runningcloudsyncjobzelupdateconfirmation";

struct SProduct {
    const char* word;
    const char* id;
    const char* folder;
};
const SProduct kProducts[] = {{"quilvane", "quilvane15", "Quilvane"},
                              {"velmora", "velmora15", "Velmora"},
                              {"brisel", "brisel15", "Brisel"},
                              {"ostrane", "ostrane15", "Ostrane"},
                              {"gulvane", "gulvane15", "Gulvane"}};

// The one download's state.
struct SInstallerDownload {
    std::shared_ptr<ZTProgress> progress;
    bool cancelled = false;
    bool installed = false;
};
SInstallerDownload& Download() {
    static SInstallerDownload state;
    return state;
}

bool Asked(uint32_t id, uint32_t options, uint32_t& answer) {
    try {
        answer = ShowResourceAlert(id, kAlertYesNo, 3, options, GetHubModule());
    } catch (...) {
        answer = 0;
    }
    return (answer & 0xFF) == kAlertResultYes;
}

} // namespace

int32_t InstallerDownloadProgress(int32_t kind, int64_t first, int64_t second) {
    SInstallerDownload& state = Download();
    switch (kind) {
    case 1:
        if (state.progress) break;
        state.progress = ZTProgress::Create(1, true);
        state.cancelled = false;
        ProgressSetMessage(state.progress, GetHubModuleText(state.installed ? kUpdateMessage : kInstallMessage));
        ProgressUpdate(state.progress);
        break;
    case 5:
        if (state.progress) ProgressSetRange(state.progress, second > 0 ? second : first);
        break;
    case 6:
        if (!state.progress) break;
        ProgressSetPosition(state.progress, first);
        ProgressUpdate(state.progress);
        if (ProgressIsCancelled(state.progress)) {
            state.cancelled = true;
            return 0;
        }
        break;
    case 8: state.progress.reset(); break;
    default: break;
    }
    return 1;
}

int32_t RDInfoAreaController::DownloadAndRunInstaller(const ZTString& url, const ZTString& versionText,
                                                      const ZTString& productWord) {
    if (IsAnyFamilyWindowAlive()) return 4;
    const auto jobs = GetJobManagementController();
    std::shared_ptr<SAppConfig> config;
    try {
        LoadAppConfig(config);
    } catch (const ZTException&) {
        config.reset();
    }
    if (!jobs || !config) return 0;
    int32_t result = 0;
    try {
        if (jobs->IsNonCloudJobRunning()) {
            ShowResourceAlert(kOtherJobAlert, kAlertOk, 2, 0, GetHubModule());
            return 1;
        }
        if (jobs->IsCloudTransferRunning()) {
            if (ReadAppPreferenceUInt(ZTString(kConfirmationKey)) != 0) {
                uint32_t answer = 0;
                if (!Asked(kCloudSyncQuestion, kAlertOptionCheckBox, answer)) return 1;
                WriteAppPreferenceInt(ZTString(kConfirmationKey), (answer & kAlertResultChecked) ? 0 : 1);
            }
            if (!StopCloudJobsAndWait(*jobs)) return 1;  // the user gave the wait up
        }
        uint32_t answer = 0;
        if (config->useCloudSync && HasCatalogCloudUpdateList() && !Asked(kWaitingDocumentsQuestion, 0, answer)) return 1;
        // A page's address reaches the updater only from the service itself.
        if (!ZTString::IsEqual(ZTString(url.GetView().substr(0, 8)), ZTString("https://"), kStringFoldCase) ||
            !RDWebViewFilter::IsUrlAllowed(url))
            return 2;

        ZTString folder, id;
        GetSpecialFolderPath(folder, kSpecialFolderDownloads);
        SInstallerDownload& state = Download();
        state.installed = false;
        for (const SProduct& product : kProducts) {
            if (productWord.GetView() != ZTString(product.word).GetView()) continue;
            id = ZTString(product.id);
            AppendPath(folder, ZTString(product.folder));
            ZTString path;
            state.installed = GetAppPath(path, id) && path.GetLength() != 0 && PathExists(path);
            break;
        }
        if (!PathExists(folder)) CreateFolderTree(folder);
        ZTString target = folder;
        AppendPath(target, ZTString("setup.exe"));
        ZTTemporaryFilePath file(target);
        const int32_t downloaded = DownloadURLToFile(
            file.GetWritePath(), url, 0,
            [](int32_t phase, int64_t done, int64_t total, uint64_t) { return InstallerDownloadProgress(phase, done, total); });
        if (downloaded != 1) {
            state.progress.reset();
            return state.cancelled ? 1 : 2;
        }
        file.Commit();
        if (LaunchUpdater(id, target, versionText, state.installed ? 1 : 0) != 1) return 3;
        result = 1;
        ZTEvent quit(QuitEvent);
        SendEvent(quit);
        return 1;
    } catch (const ZTException&) {
        return result;
    }
}

} // namespace Zantor::Rhodane
