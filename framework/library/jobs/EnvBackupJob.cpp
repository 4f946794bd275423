#include "framework/library/jobs/EnvBackupJob.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "framework/app/ZTJob.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTClock.h"
#include "framework/foundation/ZTConversion.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/jobs/JobFunctions.h"
#include "framework/library/jobs/ZTEnvBackupUploadJobInfo.h"
#include "framework/library/jobs/ZTJobInfo.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/net/CloudContentListing.h"
#include "framework/net/ContentUploads.h"
#include "framework/net/SignInState.h"
#include "framework/settings/ZTAppRegistry.h"
#include "framework/settings/ZTProcessWindowRegistry.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

ZTIdentifier kEnvBackupMachineIdEvent;
ZTIdentifier kEnvBackupSettingsFilesEvent;
ZTIdentifier kEnvBackupPlacementFilesEvent;
ZTIdentifier kEnvBackupFinishedEvent;
ZTIdentifier kEnvBackupTextParam;
ZTIdentifier kEnvBackupAppIndexParam;
ZTIdentifier kEnvBackupPathListParam;
ZTIdentifier kEnvBackupRootFolderParam;

namespace {

constexpr uint32_t kSignInFailedText = 0x33002D;
constexpr uint32_t kFamilyRunningText = 0x330039;
constexpr uint32_t kNoApplicationDataText = 0x330035;
constexpr uint32_t kUploadFailedText = 0x330036;
// Backups kept on the service, the new one included; only this many of the listing are looked at.
constexpr int32_t kKeptBackups = 30;
constexpr int32_t kListedBackups = 100;

// A backup's date as the service writes it ("YYYY/MM/DD hh:mm:ss", zero-padded, so that the texts sort
// as the dates do): its update, else its creation.
const ZTString& BackupDate(const SCloudContentInfo& backup) {
    return IsEmpty(backup.updatedAt) ? backup.createdAt : backup.updatedAt;
}
// The walk covers the drawing, the animation and the modelling application.
constexpr int32_t kBackupApplications = 3;
constexpr const char* kVersionTags[kBackupApplications] = {"VM=%s", "BR=%s", "OT=%s"};

bool IsStopState(int32_t s) { return s == kJobCancelling || s == kJobStopping; }

std::shared_ptr<ZTJobManagementController> Controller() { return ZTJobManagementController::GetInstance(); }

bool FamilyRunning() {
    try {
        return IsAnyFamilyWindowAlive();
    } catch (const std::exception&) {
        // A process without the family's window registry has no family to ask.
        return false;
    }
}

bool HaveManagers(ZTJobManagementController& c) {
    return c.GetMaterialManageModel() && c.GetDocumentManageModel() && c.GetView();
}

ZTString AppIdOf(int32_t index) {
    switch (index) {
    case 0:
        return VelmoraAppId();
    case 1:
        return BriselAppId();
    default:
        return OstraneAppId();
    }
}

// The listener's files of one application, named relative to base (the root's parent, or the root).
// False when a cancel was asked for meanwhile.
bool CollectFiles(ZTJobManagementController& c, ZTJobInfo& job, ZTIdentifier& question, int32_t index,
                  bool relativeToParent, ZTStringList& names, ZTStringList& paths, bool& any) {
    ZTStringList list;
    ZTEvent ask(question.Get());
    ask.GetParameters().SetIntValue(kEnvBackupAppIndexParam, index);
    ask.SetPathListPointer(kEnvBackupPathListParam, &list);
    c.SendToUIThread(ask);
    ZTString root;
    ask.GetParameters().GetStringValue(kEnvBackupRootFolderParam, root);
    any = !list.empty();
    ZTString base = root;
    if (relativeToParent) GetParentPath(base, root);
    for (const auto& path : list) {
        if (IsStopState(job.GetState())) return false;
        if (!path) continue;
        ZTString relative, name;
        try {
            MakeRelativePath(relative, *path, base);
        } catch (const std::exception&) {
            // A path without a root cannot be named inside the backup.
            continue;
        }
        LocalPathToSlash(name, relative);
        names.push_back(std::make_shared<ZTString>(name));
        paths.push_back(std::make_shared<ZTString>(*path));
    }
    return true;
}

void PrepareRun(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job) {
    auto fail = [&] { ZTJob::SetResultCode(event, 4); };
    if (ZTJob::IsCancelRequested()) return fail();
    auto controller = Controller();
    if (!controller || !HaveManagers(*controller) || !job) return fail();
    if (!job->backup) {
        job->SetState(kJobFailed);
        return fail();
    }
    job->SetState(kJobUploading);
    controller->ScheduleProgressUpdate(job->GetJobId());
    ZTString userId;
    if (!controller->EnsureSignedIn(job->backup->authToken, userId)) {
        job->SetState(kJobFailed);
        job->SetNoticeText(GetFrameworkModuleText(kSignInFailedText));
        return fail();
    }
    job->SetArgumentText(userId);
    std::shared_ptr<SAppConfig> config;
    LoadAppConfig(config);
    if (!config) return fail();
    job->configSnapshot[0] = config->useCloudSyncMaterial;
    job->configSnapshot[1] = config->useCloudSync;
    job->configSnapshot[2] = config->useCloudSyncPrefBackup;
}

void UploadRun(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job) {
    auto fail = [&] { ZTJob::SetResultCode(event, 4); };
    auto controller = Controller();
    if (ZTJob::IsCancelRequested() || !controller || !HaveManagers(*controller) || !job || !job->backup) return fail();
    job->SetState(kJobUploading);
    controller->ScheduleProgressUpdate(job->GetJobId());
    // The family may have started since the job was added: its settings files are not read while it runs.
    if (FamilyRunning()) {
        job->SetNoticeText(GetFrameworkModuleText(kFamilyRunningText));
        return fail();
    }
    const ZTString platform("win");
    ZTString computer;
    GetComputerName(computer);
    ZTEvent idQuestion(kEnvBackupMachineIdEvent.Get());
    controller->SendToUIThread(idQuestion);
    ZTString machine;
    idQuestion.GetParameters().GetStringValue(kEnvBackupTextParam, machine);
    SDateTime now;
    GetLocalDateTime(now);
    char text[64];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d", now.year, now.month, now.day, now.hour, now.minute);
    const ZTString backupName(text);
    ZTString versions;
    ZTStringList names, paths;
    for (int32_t index = 0; index < kBackupApplications; ++index) {
        bool any = false;
        if (!CollectFiles(*controller, *job, kEnvBackupSettingsFilesEvent, index, true, names, paths, any)) return;
        if (!any) continue;
        bool placed = false;
        if (!CollectFiles(*controller, *job, kEnvBackupPlacementFilesEvent, index, false, names, paths, placed)) return;
        std::vector<std::shared_ptr<ZTString>> installed;
        GetInstalledApps(installed);
        const ZTString id = AppIdOf(index);
        ZTString version;
        for (const auto& app : installed) {
            ZTString found;
            if (app && ZTString::IsEqual(*app, id, kStringFoldCase) && GetAppVersion(found, *app)) version = found;
        }
        if (IsEmpty(version)) continue;
        const std::string tagged = [&] {
            std::string v;
            for (char16_t u : version.GetView()) v += u < 0x80 ? char(u) : '?';
            char tag[128];
            std::snprintf(tag, sizeof tag, kVersionTags[index], v.c_str());
            return std::string(tag);
        }();
        if (!IsEmpty(versions)) versions.Append(ZTString(","));
        versions.Append(ZTString(tagged.c_str()));
    }
    if (IsEmpty(versions)) {
        job->SetNoticeText(GetFrameworkModuleText(kNoApplicationDataText));
        return fail();
    }
    ZTString token, message;
    GetAuthToken(token);
    std::vector<SCloudContentInfo> backups;
    const int32_t listed = FetchContentList(message, backups, token, ZTString(), ZTString("environment"), ZTString(), 0,
                                            kListedBackups, 1, true, false);
    job->SetErrorText(message);
    if (listed != 1) return fail();
    const int32_t sent = UploadEnvironmentBackup(message, names, paths, token, backupName, platform, versions, computer,
                                                 machine, job->GetJobId(), JobTransferCallback(job));
    job->SetErrorText(message);
    if (sent != 1) {
        if (IsStopState(job->GetState())) return;
        if (sent != -1 && sent != 9000 && sent != 503) job->SetNoticeText(GetFrameworkModuleText(kUploadFailedText));
        return fail();
    }
    // Only the environment backups are pruned, newest first by their own dates: a service that ignored
    // the type filter or the sort must not cost the user other contents or the latest backups.
    std::vector<SCloudContentInfo> own;
    for (auto& b : backups)
        if (ZTString::IsEqual(b.contentType, ZTString("environment"))) own.push_back(std::move(b));
    std::stable_sort(own.begin(), own.end(), [](const SCloudContentInfo& a, const SCloudContentInfo& b) {
        return BackupDate(a).GetView() > BackupDate(b).GetView();
    });
    const int32_t n = int32_t(own.size());
    if (n + 1 <= kKeptBackups || IsStopState(job->GetState())) return;
    // The oldest first, from the end of the sorted list.
    for (int32_t i = n - 1; i >= kKeptBackups - 1; --i) {
        ZTString ignored;
        DeleteCloudContent(ignored, own[size_t(i)].contentId, ZTString(), token, false);
    }
}

void FailEnded(ZTJobManagementController& c, ZTJobInfo& job, ZTEvent& event, const ZTString& title) {
    job.ended.store(1);
    job.SetState(kJobFailed);
    c.CancelProgressUpdate();
    c.PostJobEvent(title, kJobEventEnvBackup, 0, job.GetKind());
    c.NotifyProgress();
    c.CleanupJobFiles(job.GetJobId());
    c.ClearJobData(job.GetJobId());
    ZTJob::SetResultCode(event, 4);
    InvalidateView(c.GetListView());
    c.Dispatch();
}

} // namespace

bool ZTJobManagementController::AddEnvironmentBackupJob() {
    try {
        if (FamilyRunning()) return false;
        return AddJobRecord(
            kJobEnvBackup, [](ZTJobInfo& job) { job.backup = std::make_shared<ZTEnvBackupUploadJobInfo>(); }, nullptr,
            false, false);
    } catch (const std::exception&) {
        // Nothing was added.
        return false;
    }
}

bool ZTJobManagementController::StartEnvironmentBackupJob(int32_t index) {
    return StartPhaseAt(
        index, kJobUploading,
        [](ZTEvent& e, const std::shared_ptr<ZTJobInfo>& j) { EnvironmentBackupPrepareBody(e, j); },
        [](ZTEvent& e, const std::shared_ptr<ZTJobInfo>& j) { EnvironmentBackupPrepareDone(e, j); });
}

bool ZTJobManagementController::StartEnvironmentBackupUpload(uint64_t jobId) {
    return StartPhaseOf(
        jobId, -1, [](ZTEvent& e, const std::shared_ptr<ZTJobInfo>& j) { EnvironmentBackupJobBody(e, j); },
        [](ZTEvent& e, const std::shared_ptr<ZTJobInfo>& j) { EnvironmentBackupJobDone(e, j); });
}

void InstallEnvBackupStarters() {
    SetJobKindStarters(kJobEnvBackup,
                       {[](ZTJobManagementController& c, int32_t index) { return c.StartEnvironmentBackupJob(index); },
                        [](ZTJobManagementController& c, uint64_t id) { return c.StartEnvironmentBackupUpload(id); }});
}

void EnvironmentBackupPrepareBody(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job) {
    try {
        PrepareRun(event, job);
    } catch (const std::exception&) {
        if (job) job->SetState(kJobFailed);
        ZTJob::SetResultCode(event, 4);
    }
}

int32_t EnvironmentBackupPrepareDone(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job) {
    auto controller = Controller();
    if (!controller) return 0;
    if (!job) {
        ZTJob::SetResultCode(event, 3);
        InvalidateView(controller->GetListView());
        controller->Dispatch();
        controller->NotifyProgress();
        return 0;
    }
    if (ZTJob::GetResultCode(event) != ZTJob::kResultFinished) {
        FailEnded(*controller, *job, event, job->GetTitle());
        return 0;
    }
    ZTJob::SetResultCode(event, 1);
    InvalidateView(controller->GetListView());
    controller->CancelProgressUpdate();
    if (controller->StartEnvironmentBackupUpload(job->GetJobId())) return 1;
    FailEnded(*controller, *job, event, job->GetTitle());
    return 0;
}

void EnvironmentBackupJobBody(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job) {
    try {
        UploadRun(event, job);
    } catch (const std::exception&) {
        ZTJob::SetResultCode(event, 4);
    }
}

int32_t EnvironmentBackupJobDone(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job) {
    auto controller = Controller();
    if (!controller) return 0;
    if (!job) {
        ZTJob::SetResultCode(event, 3);
        controller->Dispatch();
        controller->NotifyProgress();
        return 0;
    }
    if (!HaveManagers(*controller)) {
        job->SetState(kJobFailed);
        ZTJob::SetResultCode(event, 4);
        controller->Dispatch();
        return 0;
    }
    if (ZTJob::GetResultCode(event) != ZTJob::kResultFinished) {
        FailEnded(*controller, *job, event, job->GetTitle());
        return 0;
    }
    try {
        ZTJob::SetResultCode(event, 1);
        int32_t seen = job->GetState();
        for (;;) {
            const int32_t next = IsStopState(seen) ? kJobCancelled : kJobCompleted;
            if (job->ChangeState(seen, next)) break;
        }
        job->ended.store(1);
        controller->NotifyProgress();
        if (job->GetState() == kJobCompleted) {
            controller->Dispatch();
            controller->PostJobEvent(ZTString(), kJobEventEnvBackup, 1, job->GetKind());
            ZTEvent finished(kEnvBackupFinishedEvent.Get());
            controller->SendEvent(finished);
        } else {
            controller->Dispatch();
        }
        controller->CancelProgressUpdate();
        InvalidateView(controller->GetListView());
    } catch (const std::exception&) {
        FailEnded(*controller, *job, event, ZTString());
    }
    return 1;
}

} // namespace Zantor
