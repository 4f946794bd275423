#include "framework/library/jobs/MaterialJobs.h"

#include "framework/app/ZTJob.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/jobs/InstalledCheckJob.h"
#include "framework/library/jobs/ZTFileJobInfo.h"
#include "framework/library/jobs/ZTJobInfo.h"
#include "framework/library/jobs/ZTPrintJobInfo.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/library/jobs/ZTMaterialJobInfo.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

ZTIdentifier CatalogOfCatalogsUpdatedEvent;
ZTIdentifier CatalogOfCatalogsAddedEvent;
ZTIdentifier DownloadFolderTagsCreatedEvent;
ZTIdentifier CatalogOfCatalogsInstalledEvent;
ZTIdentifier CatalogOfCatalogsNewEvent;
ZTIdentifier CatalogOfCatalogsUploadedEvent;
ZTIdentifier CatalogOfCatalogsReplacedEvent;
ZTIdentifier kPrintOrderFinishedEvent;
ZTIdentifier MaterialJobCatalogKey;
ZTIdentifier MaterialJobContentIdKey;
ZTIdentifier MaterialJobTitleKey;

void InstallMaterialJobStarters() {
    SetJobKindStarters(kJobMaterial,
                       {[](ZTJobManagementController& c, int32_t index) { return c.StartMaterialDownloadJob(index); },
                        [](ZTJobManagementController& c, uint64_t id) { return c.ResumeMaterialDownloadJob(id); }});
    SetJobKindStarters(kJobMaterialUpload,
                       {[](ZTJobManagementController& c, int32_t index) { return c.StartMaterialUploadJob(index); },
                        nullptr});
    SetJobKindStarters(kJobFanzineUpload,
                       {[](ZTJobManagementController& c, int32_t index) { return c.StartFanzineUploadJob(index); },
                        nullptr});
    SetJobKindStarters(kJobPrintOrder,
                       {[](ZTJobManagementController& c, int32_t index) { return c.StartPrintOrderJob(index); },
                        nullptr});
    InstallInstalledCheckStarters();
}

namespace materialjobs {

std::shared_ptr<ZTJobManagementController> Controller() { return ZTJobManagementController::GetInstance(); }

std::shared_ptr<ZTMaterialManager> MaterialManager(ZTJobManagementController& c) {
    const auto& model = c.GetMaterialManageModel();
    return model ? model->GetManager() : nullptr;
}

namespace {

// The folder a new download made, with all that came into it, once the download failed before any of it was
// registered: to the recycle bin, deleted where the bin refuses it.
void DropFailedNewPackage(ZTMaterialJobInfo& m) {
    if (!m.madeFolder || m.updateFlag || m.updatePackageFlag || !m.addedModels.empty()) return;
    m.madeFolder = 0;
    m.catalog.reset();
    if (!PathExists(m.packageFolder) || !IsFolder(m.packageFolder) || IsLinkPath(m.packageFolder)) return;
    try {
        RecycleFolder(m.packageFolder);
        return;
    } catch (const ZTException&) {
        // Deleted below instead.
    }
    try {
        ZTCatalogData::DeleteFolderTree(m.packageFolder);
    } catch (const ZTException&) {
        // What cannot go stays, the files the catalog named deleted by the job's cleanup as before.
    }
}

} // namespace

void EndFailed(ZTJobManagementController& c, ZTJobInfo& job, ZTEvent& event, int32_t code, bool cleanup) {
    if (job.material) DropFailedNewPackage(*job.material);
    job.SetState(kJobFailed);
    job.ended.store(1);
    c.PostJobEvent(job.GetTitle(), code, 0, job.GetKind());
    c.NotifyProgress();
    if (cleanup) c.CleanupJobFiles(job.GetJobId());
    c.ClearJobData(job.GetJobId());
    ZTJob::SetResultCode(event, 4);
    InvalidateView(c.GetListView());
    c.Dispatch();
}

void EndCancelled(ZTJobManagementController& c, ZTJobInfo& job, ZTEvent& event, bool cleanup) {
    job.ended.store(1);
    if (cleanup) c.CleanupJobFiles(job.GetJobId());
    c.ClearJobData(job.GetJobId());
    ZTJob::SetResultCode(event, 3);
    InvalidateView(c.GetListView());
    c.NotifyProgress();
    c.PostJobEvent(ZTString(), kJobEventStopped, 0, job.GetKind());
    // The jobs waiting behind a cancelled one would otherwise wait for the next add.
    c.Dispatch();
}

void EndCompleted(ZTJobManagementController& c, ZTJobInfo& job, int32_t code) {
    job.SetState(kJobCompleted);
    job.ended.store(1);
    c.PostJobEvent(job.GetTitle(), code, 1, job.GetKind());
    c.ClearJobData(job.GetJobId());
    InvalidateView(c.GetListView());
    c.Dispatch();
    c.NotifyProgress();
}

bool BeginCompletion(ZTJobManagementController& c, const std::shared_ptr<ZTJobInfo>& job, ZTEvent& event, bool cleanup) {
    if (!c.GetTypedModel() || !c.GetView()) {
        ZTJob::SetResultCode(event, 4);
        c.Dispatch();
        c.NotifyProgress();
        return false;
    }
    if (job && c.GetTypedModel()->FindJob(job->GetJobId())) return true;
    if (job) {
        if (cleanup) c.CleanupJobFiles(job->GetJobId());
        c.ClearJobData(job->GetJobId());
    }
    ZTJob::SetResultCode(event, 4);
    InvalidateView(c.GetListView());
    c.Dispatch();
    return false;
}

bool HasMaterialRecord(const ZTJobInfo& job) { return job.material != nullptr; }
bool HasFileRecord(const ZTJobInfo& job) { return job.file != nullptr; }
bool HasPrintRecord(const ZTJobInfo& job) { return job.print != nullptr; }

bool BeginBody(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job, bool (*hasRecord)(const ZTJobInfo&),
               bool needManager) {
    const auto c = Controller();
    if (ZTJob::IsCancelRequested() || !c || !c->GetTypedModel() || !c->GetView() || !job ||
        (needManager && !MaterialManager(*c))) {
        ZTJob::SetResultCode(event, 4);
        return false;
    }
    if (hasRecord(*job)) return true;
    FailBody(event, *job);
    return false;
}

void FailBody(ZTEvent& event, ZTJobInfo& job) {
    job.SetState(kJobFailed);
    ZTJob::SetResultCode(event, 4);
}

void EndFailedTransfer(ZTEvent& event, ZTJobInfo& job) {
    const int32_t state = job.GetState();
    if (state == kJobPaused || state == kJobCancelled)
        ZTJob::SetResultCode(event, 3);
    else
        FailBody(event, job);
}

bool EndIfHeld(ZTJobManagementController& c, ZTJobInfo& job, ZTEvent& event) {
    const int32_t state = job.GetState();
    if (state == kJobCancelled) {
        EndCancelled(c, job, event, true);
        return true;
    }
    if (state != kJobPaused) return false;
    ZTJob::SetResultCode(event, 3);
    InvalidateView(c.GetListView());
    c.NotifyProgress();
    return true;
}

void ResetForStart(ZTJobInfo& job, int32_t state) {
    job.SetJobId(0);
    job.SetState(state);
    job.SetSavedState(state);
    job.SetProgressTotal(0);
    job.SetProgressDone(0);
    job.SetStepTotal(0);
    job.SetStepDone(0);
}

bool SetRunningState(ZTJobInfo& job, int32_t state) {
    int32_t seen = job.GetState();
    while (seen != kJobPaused && seen != kJobCancelled && seen != kJobFailed) {
        if (job.ChangeState(seen, state)) return true;
    }
    return false;
}

} // namespace materialjobs

} // namespace Zantor
