// The installed material check: its list phase and item passes, their completions on the UI thread, and
// the controller's members that add and launch them.
#include "framework/library/jobs/InstalledCheckJob.h"

#include "framework/app/ZTJob.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/CatalogCloudInfo.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/jobs/InstalledMaterialEnumerations.h"
#include "framework/library/jobs/JobFunctions.h"
#include "framework/library/jobs/MaterialJobs.h"
#include "framework/library/jobs/PreinstallDownloadJob.h"
#include "framework/library/jobs/ZTCloudUploadJobInfo.h"
#include "framework/library/jobs/ZTJobInfo.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/ZTMaterialEnumerator.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModifier.h"
#include "framework/net/CloudContentListing.h"
#include "framework/net/HTTPSendServices.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

using namespace materialjobs;

ZTIdentifier InstalledCheckRevisionEvent;

namespace {

constexpr int32_t kStopResult = 4;
constexpr int32_t kForbidden = 403;
constexpr int32_t kUnavailable = 503;
constexpr int32_t kHostNotResolved = 1001;
constexpr int32_t kReplyUnreadable = 9000;
constexpr int32_t kTransferFailed = -1;

bool IsHeldState(int32_t state) {
    return state == kJobPausing || state == kJobPausingThenNext || state == kJobCancelling || state == kJobStopping;
}

// The job of a body's event, once its id is stored; with its working record.
std::shared_ptr<ZTJobInfo> ListedJob(ZTJobManagementController& c, ZTEvent& event) {
    const std::shared_ptr<ZTJobInfo> job = c.GetTypedModel()->WaitForJob(ZTJob::GetJobId(event));
    return job && job->upload ? job : nullptr;
}

// What a body needs; false, result 4, when any of it is missing or a cancel came first.
bool BeginCheckBody(ZTEvent& event, std::shared_ptr<ZTJobManagementController>& c,
                    std::shared_ptr<ZTMaterialManager>& manager, std::shared_ptr<ZTJobInfo>& job) {
    c = Controller();
    if (!ZTJob::IsCancelRequested() && c && c->GetTypedModel() && c->GetView()) {
        manager = MaterialManager(*c);
        if (manager) job = ListedJob(*c, event);
    }
    if (job) return true;
    ZTJob::SetResultCode(event, kStopResult);
    return false;
}

// The running state, unless a pause or cancel request came meanwhile.
bool EnterRunning(ZTJobInfo& job) {
    for (int32_t seen = job.GetState();;) {
        if (IsHeldState(seen)) return false;
        if (job.ChangeState(seen, kJobUploading)) return true;
    }
}

void ListPhase(ZTEvent& event, ZTJobManagementController& c, const std::shared_ptr<ZTMaterialManager>& manager,
               ZTJobInfo& job) {
    ZTCloudUploadJobInfo& rec = *job.upload;
    EnterRunning(job);
    ZTString message;
    int64_t total = 0;
    // Without the list's head, or a head without its count, the revision and the count are unknown:
    // nothing may be judged missing.
    bool counted = false;
    if (FetchStaticListInfo(message, total, rec.Revision, &counted) != 1 || !counted) {
        job.SetErrorText(message);
        ZTJob::SetResultCode(event, kStopResult);
        return;
    }
    ZTEvent query(InstalledCheckRevisionEvent.Get());
    c.SendToUIThread(query);
    ZTString stored;
    query.GetParameters().GetStringValue(PreinstallRevisionKey, stored);
    if (!IsEmpty(stored) && ZTString::IsEqual(stored, rec.Revision)) {
        rec.RevisionChanged = 0;
        return;
    }
    CountInstalledMaterials(manager, job);
    PrepareInstalledEnumerations(manager, job);
    rec.PermittedContents.clear();
    if (!IsListPathSegment(rec.Revision)) {
        ZTJob::SetResultCode(event, kStopResult);
        return;
    }
    const int32_t listed = FetchStaticContentList(message, rec.PermittedContents, rec.Revision, ZTString(), 0, total != 0);
    if (listed != 1) job.SetErrorText(message);
    // A list shorter or longer than its head announced would make present contents look withdrawn.
    if (listed != 1 || int64_t(rec.PermittedContents.size()) != total) {
        ZTJob::SetResultCode(event, kStopResult);
        return;
    }
    // A list that permits nothing is taken for a service fault, never as the withdrawal of everything.
    if (total == 0) rec.RevisionChanged = 0;
    rec.RemovedThisRun = 0;
}

// One run takes away at most half of the materials it counted; a later run goes on with the rest.
bool MayRemoveAnother(const ZTJobInfo& job, const ZTCloudUploadJobInfo& rec) {
    return (rec.RemovedThisRun + 1) * 2 <= int64_t(job.GetProgressTotal());
}

// The next material of the searches in order, each only once those before it are exhausted.
std::shared_ptr<ZTMaterialModifier> TakeNext(ZTCloudUploadJobInfo& rec, const ZTMaterialManager& manager) {
    for (int32_t slot = 0; slot < 3; ++slot) {
        if (rec.EnumerationDone()[slot] != 0) continue;
        const auto& enumerator = rec.Enumerations()[slot];
        auto record = std::make_shared<ZTMaterialModifier>(manager.GetMetadataFlag());
        const CatalogLookup lookup = enumerator ? enumerator->NextOrUnread(*record, true) : CatalogLookup::kNone;
        if (lookup == CatalogLookup::kFound) {
            rec.FromSecond = slot == 1;
            rec.FromThird = slot == 2;
            if (rec.FromThird) rec.ThirdRecord = record;
            return record;
        }
        // The rest of a search that could not be read is not judged this run.
        if (lookup == CatalogLookup::kUnread) rec.MaterialsLeft = 1;
        rec.EnumerationDone()[slot] = 1;
    }
    return nullptr;
}

bool IsPermitted(const ZTCloudUploadJobInfo& rec, const ZTString& contentId) {
    for (const SCloudContentInfo& content : rec.PermittedContents)
        if (ZTString::IsEqual(content.contentId, contentId)) return true;
    return false;
}

void ItemPass(ZTEvent& event, ZTJobInfo& job, const ZTMaterialManager& manager) {
    ZTCloudUploadJobInfo& rec = *job.upload;
    if (!EnterRunning(job)) return;
    rec.FromSecond = 0;
    rec.FromThird = 0;
    rec.RemoveCurrent = 0;
    job.SetStepTotal(0);
    job.SetStepDone(0);
    rec.FolderPath().Clear();
    const std::shared_ptr<ZTMaterialModifier> record = TakeNext(rec, manager);
    if (record) {
        ZTString stored, base;
        record->GetPath(stored);
        GetMaterialFolder(base);
        ResolveRelativePath(rec.FolderPath(), stored, base);
    }
    job.SetProgressDone(std::min(job.GetProgressDone() + 1, job.GetProgressTotal()));
    if (!record) return;
    const ZTString& folder = rec.FolderPath();
    if (PathExists(folder)) {
        if (CheckUuidMarker(folder) || CheckRunningEditMarker(folder)) return;
        ZTCatalogData data;
        if (data.Open(&folder, 1, ZTString()) != 1) return;
        SCatalogCloudInfo cloud;
        data.ReadCloudInfoWithFiles(cloud);
        if (!IsPermitted(rec, cloud.contentId)) rec.RemoveCurrent = 1;
        return;
    }
    if (!rec.FromThird) return;
    ZTString name;
    GetFileName(name, folder);
    // A name that could leave the list folder is not asked for: the material stays.
    if (!IsListPathSegment(name) || !IsListPathSegment(rec.Revision)) return;
    ZTString message;
    std::vector<SCloudContentInfo> entries;
    const int32_t listed = FetchStaticContentList(message, entries, rec.Revision, name, 0, false);
    if ((listed == 1 || listed == kForbidden) && entries.empty()) rec.RemoveCurrent = 1;
    if (listed == kTransferFailed || listed == kHostNotResolved || listed == kReplyUnreadable || listed == kUnavailable ||
        listed == kReplyTooLargeResult) {
        job.SetErrorText(message);
        ZTJob::SetResultCode(event, kStopResult);
    }
}

// The package of the pass and its rows go; a package that cannot be read is left for a later check. False
// when the removal did not go through (the catalog refused its unit): the package and its rows stay.
bool RemoveCurrent(ZTMaterialManager& manager, ZTCloudUploadJobInfo& rec) {
    if (rec.FromThird) return !rec.ThirdRecord || manager.RemoveMaterialRows(*rec.ThirdRecord, 1);
    const ZTString& folder = rec.FolderPath();
    if (!PathExists(folder)) return true;
    ZTCatalogData data;
    SCatalogInfo info;
    if (data.Open(&folder, 1, ZTString()) != 1 || InitCatalogInfo(info) != 1 || data.ReadCatalogInfo(info, ZTString()) != 1)
        return true;
    return manager.RemoveMaterialFolder(folder, info.uuid ? *info.uuid : ZTString(), 1, 1);
}

// The state a held job ends its pass in: paused for a pause request, cancelled for a cancel request.
int32_t SettleHeldState(ZTJobInfo& job) {
    for (int32_t seen = job.GetState();;) {
        int32_t next = seen;
        if (seen == kJobPausing || seen == kJobPausingThenNext) next = kJobPaused;
        if (seen == kJobCancelling || seen == kJobStopping) next = kJobCancelled;
        if (next == seen || job.ChangeState(seen, next)) return next;
    }
}

bool AllExhausted(ZTCloudUploadJobInfo& rec) {
    for (int32_t slot = 0; slot < kInstalledDoneFlags; ++slot)
        if (rec.EnumerationDone()[slot] != 1) return false;
    return true;
}

// The completions' first checks; false once the completion has ended there.
bool FindCompletedJob(ZTEvent& event, std::shared_ptr<ZTJobManagementController>& c, std::shared_ptr<ZTJobInfo>& job) {
    c = Controller();
    if (!c) return false;
    const std::shared_ptr<ZTJobManagementModel> model = c->GetTypedModel();
    if (!model) {
        ZTJob::SetResultCode(event, kStopResult);
        c->Dispatch();
        return false;
    }
    job = model->FindJob(ZTJob::GetJobId(event));
    if (!job || !job->upload) {
        ZTJob::SetResultCode(event, ZTJob::kResultCancelled);
        c->Dispatch();
        c->NotifyProgress();
        return false;
    }
    if (c->GetView() && MaterialManager(*c)) return true;
    job->SetState(kJobFailed);
    job->ended.store(1);
    ZTJob::SetResultCode(event, kStopResult);
    c->Dispatch();
    return false;
}

} // namespace

bool IsListPathSegment(const ZTString& text) {
    const std::u16string_view view = text.GetView();
    if (view.empty() || view == u"." || view == u"..") return false;
    return view.find_first_of(u"/\\?") == std::u16string_view::npos;
}

void InstallInstalledCheckStarters() {
    SetJobKindStarters(kJobPreinstallListing,
                       {[](ZTJobManagementController& c, int32_t index) { return c.StartInstalledCheckJob(index); },
                        [](ZTJobManagementController& c, uint64_t id) { return c.ContinueInstalledCheckJob(id); }});
}

bool ZTJobManagementController::AddInstalledCheckJob() {
    try {
        return AddPlainJobRecord(kJobPreinstallListing, [](ZTJobInfo& job) {
            job.upload = std::make_shared<ZTCloudUploadJobInfo>();
            job.upload->RevisionChanged = 1;
        });
    } catch (...) {
        // The job list reports nothing of a job it could not add.
        return false;
    }
}

bool ZTJobManagementController::StartInstalledCheckJob(int32_t index) {
    if (!GetView()) return false;
    return StartPhaseAt(index, kJobUploading, InstalledCheckListJobBody,
                        [](ZTEvent& e, const std::shared_ptr<ZTJobInfo>& j) { InstalledCheckListJobDone(e, j); });
}

bool ZTJobManagementController::ContinueInstalledCheckJob(uint64_t jobId) {
    if (!GetView() || !GetTypedModel() || !GetTypedModel()->FindJob(jobId)) return false;
    return StartPhaseOf(jobId, -1, InstalledCheckItemJobBody,
                        [](ZTEvent& e, const std::shared_ptr<ZTJobInfo>& j) { InstalledCheckItemJobDone(e, j); });
}

void InstalledCheckListJobBody(ZTEvent& event, const std::shared_ptr<ZTJobInfo>&) {
    std::shared_ptr<ZTJobManagementController> c;
    std::shared_ptr<ZTMaterialManager> manager;
    std::shared_ptr<ZTJobInfo> job;
    if (!BeginCheckBody(event, c, manager, job)) return;
    try {
        ListPhase(event, *c, manager, *job);
    } catch (...) {
        // Reported as the job's failure by the completion.
        ZTJob::SetResultCode(event, kStopResult);
    }
}

int32_t InstalledCheckListJobDone(ZTEvent& event, const std::shared_ptr<ZTJobInfo>&) {
    std::shared_ptr<ZTJobManagementController> c;
    std::shared_ptr<ZTJobInfo> job;
    if (!FindCompletedJob(event, c, job)) return 0;
    if (ZTJob::GetResultCode(event) != ZTJob::kResultFinished) {
        EndFailed(*c, *job, event, kJobEventCloudUpload, true);
        return 0;
    }
    ZTJob::SetResultCode(event, ZTJob::kResultFinished);
    InvalidateView(c->GetListView());
    try {
        if (job->upload->RevisionChanged == 0) {
            job->SetState(kJobCompleted);
            job->ended.store(1);
            c->NotifyProgress();
            c->ClearJobData(job->GetJobId());
            InvalidateView(c->GetListView());
            c->Dispatch();
            return 1;
        }
        if (c->ContinueInstalledCheckJob(job->GetJobId())) return 0;
    } catch (...) {
        // Ends the job as failed below.
    }
    EndFailed(*c, *job, event, kJobEventCloudUpload, true);
    return 0;
}

void InstalledCheckItemJobBody(ZTEvent& event, const std::shared_ptr<ZTJobInfo>&) {
    std::shared_ptr<ZTJobManagementController> c;
    std::shared_ptr<ZTMaterialManager> manager;
    std::shared_ptr<ZTJobInfo> job;
    if (!BeginCheckBody(event, c, manager, job)) return;
    try {
        ItemPass(event, *job, *manager);
    } catch (...) {
        // Reported as the job's failure by the completion.
        ZTJob::SetResultCode(event, kStopResult);
    }
}

int32_t InstalledCheckItemJobDone(ZTEvent& event, const std::shared_ptr<ZTJobInfo>&) {
    std::shared_ptr<ZTJobManagementController> c;
    std::shared_ptr<ZTJobInfo> job;
    if (!FindCompletedJob(event, c, job)) return 0;
    ZTCloudUploadJobInfo& rec = *job->upload;
    if (ZTJob::GetResultCode(event) != ZTJob::kResultFinished) {
        EndFailed(*c, *job, event, kJobEventCloudUpload, true);
        return 0;
    }
    ZTJob::SetResultCode(event, ZTJob::kResultFinished);
    const std::shared_ptr<ZTMaterialManager> manager = MaterialManager(*c);
    if (rec.RemoveCurrent && MayRemoveAnother(*job, rec)) {
        // One material that cannot be removed does not stop the check; the check ends failed, and a later
        // one tries again.
        try {
            ++rec.RemovedThisRun;
            if (!RemoveCurrent(*manager, rec)) rec.MaterialsLeft = 1;
        } catch (...) {
            rec.MaterialsLeft = 1;
        }
    }
    const uint64_t id = job->GetJobId();
    const int32_t state = job->GetState();
    if (state == kJobCancelling || state == kJobStopping) {
        c->CleanupJobFiles(id);
        c->ClearJobData(id);
    } else if (state != kJobPausing && state != kJobPausingThenNext) {
        if (!AllExhausted(rec)) {
            ClearRunningJobMarker(rec.FolderPath());
            if (c->ContinueInstalledCheckJob(id)) {
                // The list shows each pass counted.
                c->NotifyProgress();
                InvalidateView(c->GetListView());
                return 1;
            }
            EndFailed(*c, *job, event, kJobEventCloudUpload, true);
            return 0;
        }
        job->SetState(rec.MaterialsLeft ? kJobFailed : kJobCompleted);
        c->ClearJobData(id);
    }
    ClearRunningJobMarker(rec.FolderPath());
    const int32_t settled = SettleHeldState(*job);
    if (IsFinishedJobState(settled)) job->ended.store(1);
    c->NotifyProgress();
    if (state != kJobPausing && state != kJobCancelling && state != kJobStopping) c->Dispatch();
    if (settled == kJobPaused || settled == kJobCancelled)
        c->PostJobEvent(ZTString(), kJobEventStopped, 0, job->GetKind());
    else
        c->PostJobEvent(job->GetTitle(), kJobEventCloudUpload, settled == kJobCompleted ? 1 : 0, job->GetKind());
    InvalidateView(c->GetListView());
    return 1;
}

} // namespace Zantor
