// The cloud requests that come from outside the area (the menu's whole-cloud download, the sibling
// applications' upload and download links), the question before the cloud settings change, and the
// check whether the hub may quit while jobs run. Links act only on what the catalogs know: an upload on
// the folder of a registered package, a download on a uuid-shaped text.
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/document/ZTDocumentManageModel.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/document/ZTDocumentModel.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/library/material/CatalogCloudUpdateList.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/library/material/ZTMaterialEnumerator.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/material/ZTMaterialModifier.h"
#include "framework/library/material/ZTMaterialSetAttribute.h"
#include "framework/settings/ZTPreference.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "hub/infoarea/RDInfoAreaConfig.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDServiceState.h"
#include "hub/services/RDTimeoutNotice.h"

namespace Zantor::Rhodane {

namespace {

// Each entry point here works as a chain of gates, where the first one that fails ends the call
// before a job is queued. The gates run from cheap to intrusive: job controller, module switch and
// settings first, then questions to the user, and the sign-in last. What passes goes to the shared
// job controller, which does the transfers later, so a return from these methods says nothing
// about a finished transfer. QueryQuit uses the same pieces in reverse, asking about or stopping
// what the controller still holds, and can queue the pending updates instead of letting the hub
// close.
constexpr uint32_t kSyncAllQuestion = 0x1600A8, kCloudSyncOffAlert = 0x1600AE, kMaterialSyncOffAlert = 0x1600B8,
                   kSettingChangeQuestion = 0x1600B4, kOtherJobRunningAlert = 0x16005A,
                   kPausedJobsQuestion = 0x16005B, kRunningCloudJobsQuestion = 0x160056,
                   kPausedCloudJobsQuestion = 0x160057, kPendingUpdatesQuestion = 0x160058;
// These preferences hold whether the question is still asked: nonzero asks, 0 skips it and counts
// as agreement.
constexpr const char* kRunningCloudJobsKey = "runningcloudsyncjobconfirmation";
constexpr const char* kPausedCloudJobsKey = "pausecloudsyncjobconfirmation";
constexpr const char* kSettingChangeKey = "runcloudsyncconfirmation";
// The material catalog's entry kind of a cloud placeholder's row.
constexpr int32_t kPlaceholderEntryKind = 403;

// The answer sits in the low byte and the check box state is a separate flag, so callers mask with
// 0xFF before comparing.
uint32_t Alert(uint32_t id, int32_t buttons, int32_t icon, uint32_t options) {
    return ShowResourceAlert(id, buttons, icon, options, GetHubModule());
}

// 8-4-4-4-12 hexadecimal digits, as every catalog uuid is written.
bool IsUuidText(const ZTString& text) {
    const std::u16string_view v = text.GetView();
    // 32 digits and 4 hyphens make 36 characters, so a uuid in braces (38) is refused.
    if (v.size() != 36) return false;
    for (size_t i = 0; i < v.size(); ++i) {
        const char16_t c = v[i];
        // Hyphen positions follow from the group lengths: 8, then 8+1+4 = 13, 18 and 23.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-') return false;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) {
            return false;
        }
    }
    return true;
}

} // namespace

// Returns 1 to go on and 0 to stop. The accepted answer is passed in because the button sets
// differ: Yes for the quit questions, OK for the settings one.
int32_t RDInfoAreaController::AskGuardedQuestion(const char* preferenceKey, uint32_t id, int32_t buttons,
                                                 uint32_t accepted) {
    const ZTString key(preferenceKey);
    if (ReadAppPreferenceUInt(key) == 0) return 1;
    const uint32_t answer = Alert(id, buttons, 3, kAlertOptionCheckBox);
    // A refusal returns before the preference is written. A ticked box stored with a refusal would
    // make every later call return 1 unasked, turning the "no" into a standing "yes".
    if ((answer & 0xFF) != accepted) return 0;
    WriteAppPreferenceInt(key, (answer & kAlertResultChecked) ? 0 : 1);
    return 1;
}

bool RDInfoAreaController::SignedInForJobs() {
    ZTString token, page;
    int32_t jump = 0;
    // A sign-in that led to a page jump does not count, even when the call itself returns 1.
    return EnsureLoggedIn(token, page, jump) == 1 && jump == 0;
}

// True when no transfer is left running after the stop request, or when the wait dialog ended with
// 0. The second case does not prove that the transfers ended, so the caller checks again.
bool RDInfoAreaController::StopCloudJobsAndWait(ZTJobManagementController& jobs) {
    jobs.StopCloudJobs();
    if (!jobs.IsCloudTransferRunning()) return true;
    // Both timers must be started before Run, which holds this method until the dialog ends; their
    // ticks reach OnTimer meanwhile, told apart by target.
    StartInfoAreaTimer(timer, ZTTimeSecond(1.0), *this, &RDInfoAreaController::OnTimer, kJobsFinishedTimerTarget);
    StartInfoAreaTimer(timer, ZTTimeSecond(5.0), *this, &RDInfoAreaController::OnTimer, kSuspendJobsTimerTarget);
    RDWaitDialogBox wait;
    wait.WatchController(GetSelf());
    const bool waited = wait.Run(ZTString()) == 0;
    // Stopped whatever the dialog returned, so that no tick for this wait arrives after it.
    timer.Stop(kJobsFinishedTimerTarget);
    timer.Stop(kSuspendJobsTimerTarget);
    return waited;
}

void RDInfoAreaController::SyncAllCloudData() {
    const auto jobs = GetJobManagementController();
    if (!IsModuleSwitchOn() || !jobs) return;
    const auto config = LoadAreaConfig();
    if (!config) return;
    if (!config->useCloudSync) {
        Alert(kCloudSyncOffAlert, kAlertOk, 2, 0);
        return;
    }
    if ((Alert(kSyncAllQuestion, kAlertYesNo, 3, 0) & 0xFF) != kAlertResultYes || !SignedInForJobs()) return;
    // An empty name stands for the whole cloud rather than one item.
    jobs->AddCloudDownloadJob(ZTString(), ZTString(), ZTString(), 1, 0, 0);
    jobs->AddCloudUploadJob(ZTString(), 0);
    // The full download and upload cover the pending entries too, so the list is dropped, but only
    // once both jobs are queued. A declined question or sign-in leaves it intact.
    DeleteCatalogCloudUpdateList();
}

// Reading a record from the folder is not enough: the catalog must also hold a matching row.
// Documents are tried first, then materials.
bool RDInfoAreaController::IsRegisteredPackageFolder(const ZTString& path) const {
    if (IsEmpty(path) || !PathExists(path)) return false;
    try {
        if (const auto documents = GetDocumentManageModel())
            if (const auto manager = documents->GetManager())
                if (const auto model = manager->ReadFolderRecord(path, ZTString()))
                    if (manager->ReadModifier(*model)) return true;
        if (const auto materials = GetMaterialManageModel())
            if (const auto manager = materials->GetManager())
                if (const auto model = manager->ReadFolderRecord(path, ZTString()))
                    if (manager->FindStoredRecord(*model)) return true;
    } catch (const ZTException&) {
        return false;  // a catalog that cannot be read registers nothing
    }
    return false;
}

void RDInfoAreaController::SyncCloudItem(const ZTString& itemPath) {
    const auto jobs = GetJobManagementController();
    if (!IsModuleSwitchOn() || !jobs) return;
    const auto config = LoadAreaConfig();
    // Unlike the menu command, a link that fails here ends silently, with no alert.
    if (!config || !config->useCloudSync || !IsRegisteredPackageFolder(itemPath)) return;
    if (!SignedInForJobs()) return;
    // Running cloud jobs are paused before the requested item is queued.
    jobs->PauseCloudJobs(true);
    jobs->AddCloudDownloadJob(itemPath, ZTString(), ZTString(), 0, 0, 0);
    jobs->AddCloudUploadJob(itemPath, 0);
}

void RDInfoAreaController::DownloadCloudItem(const ZTString& catalogUuid, int32_t askFlag) {
    const auto jobs = GetJobManagementController();
    const auto materials = GetMaterialManageModel();
    const auto manager = materials ? materials->GetManager() : nullptr;
    if (!jobs || !manager || !IsUuidText(catalogUuid)) return;
    try {
        ZTMaterialSetAttribute attribute;
        attribute.SetCatalogUuid(&catalogUuid);
        attribute.SetMaterialAlias(kPlaceholderEntryKind);
        ZTMaterialEnumerator enumerator(manager);
        enumerator.SetAttribute(attribute);
        ZTMaterialModifier record(1);
        // One placeholder row is enough: the catalog already knows this content, so the download
        // is queued without the settings and sign-in checks below.
        if (enumerator.Next(record, true)) {
            jobs->PauseCloudJobs(true);
            jobs->AddCloudDownloadJob(catalogUuid, ZTString(), ZTString(), 1, 0, 0);
            return;
        }
        const auto config = LoadAreaConfig();
        if (!IsModuleSwitchOn() || !config) return;
        // The material setting matters only with askFlag set. With cloud sync on and material sync
        // off, askFlag 0 goes on to the sign-in, while askFlag 1 ends at the alert.
        if (!config->useCloudSync || (askFlag != 0 && !config->useCloudSyncMaterial)) {
            Alert(kMaterialSyncOffAlert, kAlertOk, 2, 0);
            return;
        }
        if (!SignedInForJobs()) return;
        jobs->PauseCloudJobs(true);
        jobs->AddCloudDownloadJob(catalogUuid, ZTString(), ZTString(), 1, 0, 0);
    } catch (const ZTException&) {
        // A catalog that cannot be searched queues nothing, and the link has nobody to tell.
    }
}

int32_t RDInfoAreaController::ConfirmCloudSyncRun() {
    return AskGuardedQuestion(kSettingChangeKey, kSettingChangeQuestion, kAlertOkCancel, kAlertResultOk);
}

// Returns 1 when the hub may quit and 0 when it must stay open.
int32_t RDInfoAreaController::QueryQuit() {
    const auto jobs = GetJobManagementController();
    if (!jobs) return 1;
    const auto config = LoadAreaConfig();
    if (!config) return 1;
    if (jobs->IsNonCloudJobRunning()) {
        Alert(kOtherJobRunningAlert, kAlertOk, 2, 0);
        return 0;
    }
    if (jobs->HasPausedOtherJob()) {
        if ((Alert(kPausedJobsQuestion, kAlertYesNo, 3, 0) & 0xFF) == kAlertResultNo) return 0;
        jobs->CleanupPausedJobFiles();
    }
    if (jobs->IsCloudTransferRunning()) {
        if (!AskGuardedQuestion(kRunningCloudJobsKey, kRunningCloudJobsQuestion, kAlertYesNo, kAlertResultYes)) return 0;
        // The transfer state is read again because a completed wait alone does not show that the
        // transfers stopped.
        if (!StopCloudJobsAndWait(*jobs) || jobs->IsCloudTransferRunning()) return 0;
    }
    // Checked after the stop above, so it sees the state the stop left behind.
    if (jobs->HasPausedCloudJob() &&
        !AskGuardedQuestion(kPausedCloudJobsKey, kPausedCloudJobsQuestion, kAlertYesNo, kAlertResultYes))
        return 0;
    if (!IsModuleSwitchOn() || !config->useCloudSync || !HasCatalogCloudUpdateList()) return 1;
    // Cancel keeps the hub open, No quits with the updates still listed, and Yes keeps it open
    // even if the sign-in then fails and nothing is queued.
    const uint32_t answer = Alert(kPendingUpdatesQuestion, kAlertYesNoCancel, 3, 0) & 0xFF;
    if (answer == kAlertResultCancel) return 0;
    if (answer != kAlertResultYes) return 1;
    if (SignedInForJobs() && LoadAreaConfig()) {
        std::vector<std::shared_ptr<ZTString>> entries;
        ReadCatalogCloudUpdateList(entries, false);
        for (const auto& entry : entries) {
            // An empty entry must be skipped, since an empty name would queue a download of the
            // whole cloud. A list of two names and one blank gives four jobs.
            if (!entry || IsEmpty(*entry)) continue;
            jobs->AddCloudDownloadJob(*entry, ZTString(), ZTString(), 0, 0, 0);
            jobs->AddCloudUploadJob(*entry, 0);
        }
    }
    // The hub stays open to run them.
    return 0;
}

} // namespace Zantor::Rhodane
