// The job requests of the information area: a package's cloud download and upload steps, the print order
// of the work package, the whole cloud's synchronisation, the settings backup, the leave check and the
// job list window. They only add job records; the job management controller starts them.
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/catalog/PackageFileOperations.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/library/jobs/ui/ZTJobManagementBaseController.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/settings/ZTPreference.h"
#include "framework/settings/ZTProcessWindowRegistry.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "hub/documents/RDSiblingSettings.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/infoarea/RDInfoAreaPageValues.h"
#include "hub/infoarea/RDInfoAreaView.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDSavedLogin.h"
#include "hub/services/RDServiceState.h"
#include "hub/services/RDWaitNotice.h"

namespace Zantor::Rhodane {

namespace {

constexpr uint32_t kFamilyRunningAlert = 0x1600AD;
constexpr uint32_t kBackupQuestion = 0x1600B3;
// Nonzero under this key means the backup question is still asked. A confirmation writes 0 when
// the box is checked and 1 when it is not.
const char* const kBackupConfirmationKey = "runsoftwarebackupconfirmation";

// Answers of the package steps.
enum : int32_t { kStepFailed = 0, kStepDone = 1, kStepNotSignedIn = 2 };
// Answers of the print order besides the job's own.
enum : int32_t { kPrintFailed = 0, kPrintSignInRefused = 1, kPrintNoData = 2, kPrintJobActive = 8, kPrintUploading = 9 };

// Returns null when loading throws, so callers test the pointer before they read a switch.
std::shared_ptr<SAppConfig> LoadConfig() {
    std::shared_ptr<SAppConfig> config;
    try {
        LoadAppConfig(config);
    } catch (const ZTException&) {
        config.reset();  // no configuration reads as every switch off
    }
    return config;
}

bool IsInInstallFolder(const ZTString& path) {
    return IsInMaterialInstallFolder(path) || IsInMaterialInstall2Folder(path);
}

// The package as the job steps need it: the folder exists, its catalog's version is known and it opens.
bool IsUsablePackage(const ZTString& path, const ZTCatalogData& catalog) {
    // The version test uses the caller's catalog; the opening test goes through a second object,
    // so it does not reopen the caller's.
    if (!PathExists(path) || !catalog.IsVersionSupported(ZTString())) return false;
    ZTCatalogData reopened;
    return reopened.Open(&path, 1, ZTString()) == 1;
}

// The sign-in before a job: false when it failed, was cancelled, or showed a page instead.
bool SignedInForJob(RDInfoAreaController& controller, ZTString* tokenOut = nullptr) {
    ZTString token, shownPage;
    int32_t pageShown = 0;
    // A nonzero result alone is not enough: with result 1 and pageShown 1 the answer is still
    // false and tokenOut stays untouched.
    if (controller.EnsureLoggedIn(token, shownPage, pageShown) == 0 || pageShown != 0) return false;
    if (tokenOut) *tokenOut = token;
    return true;
}

std::shared_ptr<ZTJobManagementController> JobsOf(const std::shared_ptr<ZTJobManagementBaseController>& list) {
    return list ? list->GetJobController() : nullptr;
}

} // namespace

// A package in an install folder gets a local record and needs no sign-in; another one gets a
// cloud job, and only while the module switch is on. With the switch off, such a package still
// goes through the sign-in and the tests, then ends as kStepDone with nothing queued.
int32_t RDInfoAreaController::QueueCloudDownload(const ZTString& path, const std::shared_ptr<ZTCatalogData>& catalog,
                                                 const std::shared_ptr<ZTJobManagementBaseController>& jobList) {
    try {
        const bool install = IsInInstallFolder(path);
        if (!install && !SignedInForJob(*this)) return kStepNotSignedIn;
        const auto progress = ZTProgress::Create(3, false);
        // An empty path or a missing catalog leaves nothing to queue, which counts as done; a
        // missing job controller or an unusable package counts as failed. The sign-in comes
        // earlier, so outside the install folders its refusal is answered first.
        if (path.GetLength() == 0 || !catalog) return kStepDone;
        const auto jobs = JobsOf(jobList);
        if (!jobs || !IsUsablePackage(path, *catalog)) return kStepFailed;
        ZTString name;
        // The job gets the last part of the path as its name, not the full path.
        GetFileName(name, path);
        if (install)
            jobs->AddLocalDownloadRecord(name, ZTString(), ZTString(), 1, 0);
        else if (IsModuleSwitchOn())
            jobs->AddCloudDownloadJob(name, ZTString(), ZTString(), 1, 0, 0);
        return kStepDone;
    } catch (const ZTException&) {
        return kStepFailed;
    }
}

int32_t RDInfoAreaController::QueueCloudUpload(const ZTString& path, const std::shared_ptr<ZTCatalogData>& catalog,
                                               const std::shared_ptr<ZTJobManagementBaseController>& jobList) {
    try {
        // Tested before the sign-in, so with the module off the user is not asked to sign in.
        // Unlike the download, the upload makes no exception for the install folders.
        if (!IsModuleSwitchOn()) return kStepDone;
        if (!SignedInForJob(*this)) return kStepNotSignedIn;
        const auto progress = ZTProgress::Create(3, false);
        if (path.GetLength() == 0 || !catalog) return kStepDone;
        const auto jobs = JobsOf(jobList);
        if (!jobs || !IsUsablePackage(path, *catalog)) return kStepFailed;
        ZTString name;
        GetFileName(name, path);
        jobs->AddCloudUploadJob(name, 0);
        return kStepDone;
    } catch (const ZTException&) {
        return kStepFailed;
    }
}

// The tests on the package and on active jobs come before the sign-in, so an order that they
// refuse does not ask the user to log in.
int32_t RDInfoAreaController::OrderPrintOfOpenPackage() {
    RDWaitNotice wait;
    try {
        wait.Open();
        const auto progress = ZTProgress::Create(3, false);
        const auto materials = GetMaterialManageModel();
        const auto jobs = GetJobManagementController();
        if (!workCatalog || !materials || !materials->GetManager() || !jobs) return kPrintFailed;
        // The copy keeps one path for the tests and the job, even if the member changes while the
        // sign-in runs.
        const ZTString path = workPath;
        if (path.GetLength() == 0 || !PathExists(path) || !workCatalog->IsVersionSupported(ZTString()))
            return kPrintFailed;
        if (!jobs->CanAddPrintJob(path)) return kPrintJobActive;
        if (CheckUuidMarker(path)) return kPrintUploading;
        ZTString mainData;
        workCatalog->GetMainDataPath(mainData);
        // The main data must be an existing file; a folder at that path counts as no data.
        if (mainData.GetLength() == 0 || !PathExists(mainData) || IsFolder(mainData)) return kPrintNoData;
        ZTString token;
        if (!SignedInForJob(*this, &token)) return kPrintSignInRefused;
        SCatalogInfo info;
        if (!InitCatalogInfo(info) || !workCatalog->ReadCatalogInfo(info, workUuid)) return kPrintFailed;
        wait.Close();
        return jobs->AddPrintOrderJob(path, PageText(info.name), token) ? 1 : 0;
    } catch (const ZTException&) {
        return kPrintFailed;
    }
}

void RDInfoAreaController::RunCloudSync() {
    try {
        QueueWholeCloudSync();
    } catch (const ZTException&) {
        // the next period tries again
    }
}

// Works in two stages: the local records, for which a saved account is enough, then the cloud
// jobs, which need startLoggedIn. With startLoggedIn 0 and a saved account, the two local records
// are added and the function ends before the cloud jobs. With startLoggedIn 1 and startLoginResult
// 1, the sign-in event and both cloud jobs follow the local records.
void RDInfoAreaController::QueueWholeCloudSync() {
    if (!IsModuleSwitchOn()) return;
    const auto config = LoadConfig();
    if (!config || !config->useCloudSync) return;
    // The local records sign in as they run: without an account ever signed in they could only fail.
    ZTString account, password;
    uint32_t saved = 0;
    // The saved login is read only when startLoggedIn is 0. Otherwise account stays empty, which
    // is why the next line tests both.
    if (startLoggedIn == 0) LoadSavedLogin(account, password, saved);
    if (startLoggedIn == 0 && account.GetLength() == 0) return;
    if (const auto jobs = GetJobManagementController()) {
        jobs->AddLocalDownloadRecord(ZTString(), ZTString(), ZTString(), 0, 0);
        jobs->AddLocalUploadRecord();
    }
    if (startLoggedIn != 0 && (startLoginResult == 1 || startLoginResult == 3)) {
        ZTEvent signedIn(CloudSyncSignInEvent.Get());
        GetEventSender().Send(signedIn);
    }
    // The local records are already queued here, so the result 5 holds back just the cloud jobs.
    if (startLoginResult == 5) return;
    // The controller is fetched and startLoggedIn tested after the event, so a change its handlers
    // make during Send still counts.
    const auto jobs = GetJobManagementController();
    if (startLoggedIn == 0 || !jobs || !config->useCloudSync) return;
    jobs->AddCloudDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0, 0);
    jobs->AddCloudUploadJob(ZTString(), 0);
}

int32_t RDInfoAreaController::RunSettingsBackup(int32_t forced, int32_t quiet) {
    try {
        return QueueSettingsBackup(forced, quiet);
    } catch (const ZTException&) {
        return 0;  // nothing was queued
    }
}

// A nonzero forced skips the day test. A nonzero quiet skips the window test, the question and the
// sign-in, and relies on startLoggedIn alone. The answer 1 means that the backup was queued or
// that the module switch is off.
int32_t RDInfoAreaController::QueueSettingsBackup(int32_t forced, int32_t quiet) {
    if (!IsModuleSwitchOn()) return 1;
    const auto config = LoadConfig();
    if (!config || !config->useCloudSyncPrefBackup) return 0;
    if (forced == 0 && !IsNewSettingsBackupDay()) return 0;
    bool signedIn = startLoggedIn != 0;
    if (quiet == 0) {
        if (IsAnyFamilyWindowAlive()) {
            try {
                ShowResourceAlert(kFamilyRunningAlert, kAlertOk, 1, 0, GetHubModule());
            } catch (const ZTException&) {
                // no package: the refusal stands without its message
            }
            return 0;
        }
        try {
            // A stored 0 skips the question and counts as consent.
            if (ReadAppPreferenceUInt(ZTString(kBackupConfirmationKey)) != 0) {
                const uint32_t answer = ShowResourceAlert(kBackupQuestion, kAlertOkCancel, 3, kAlertOptionCheckBox,
                                                          GetHubModule());
                // The low byte holds the button, and the check box is a flag tested by its own
                // mask. Returning before the write means that a box checked together with Cancel
                // is not stored.
                if ((answer & 0xFF) != kAlertResultOk) return 0;
                WriteAppPreferenceInt(ZTString(kBackupConfirmationKey), (answer & kAlertResultChecked) ? 0 : 1);
            }
        } catch (const ZTException&) {
            return 0;  // no preference store or no package: nothing is confirmed
        }
        // Comes after the question, so a user who declines the backup is not asked to sign in.
        if (!SignedInForJob(*this)) return 0;
        signedIn = true;
    }
    const auto jobs = GetJobManagementController();
    if (!jobs || !signedIn) return 0;
    jobs->AddEnvironmentBackupJob();
    // A quiet run adds the backup job alone. The upload passes 1 where the whole cloud's
    // synchronisation passes 0.
    if (quiet == 0) jobs->AddCloudUploadJob(ZTString(), 1);
    return 1;
}

// Without a job controller, or when the configuration does not load, nothing counts as blocking
// and the answer is 0.
int32_t RDInfoAreaController::HasBlockingJobs() {
    const auto jobs = GetJobManagementController();
    if (!jobs || !LoadConfig()) return 0;
    return jobs->IsNonCloudJobRunning() || jobs->IsCloudTransferRunning() ? 1 : 0;
}

void RDInfoAreaController::ShowJobList() { RunModalViewWindow(jobListView); }

} // namespace Zantor::Rhodane
