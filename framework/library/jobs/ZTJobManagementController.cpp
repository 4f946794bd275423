#include "framework/library/jobs/ZTJobManagementController.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTEventSignal.h"
#include "framework/app/ZTJob.h"
#include "framework/app/ZTJobThread.h"
#include "framework/app/ZTThread.h"
#include "framework/app/ZTTimerEventParameter.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/document/ZTDocumentEnumerator.h"
#include "framework/library/document/ZTDocumentSetAttribute.h"
#include "framework/library/jobs/JobFunctions.h"
#include "framework/library/jobs/ZTCloudDownloadJobInfo.h"
#include "framework/library/jobs/ZTCloudUploadJobInfo.h"
#include "framework/library/jobs/ZTEnvBackupUploadJobInfo.h"
#include "framework/library/jobs/ZTFileJobInfo.h"
#include "framework/library/jobs/ZTJobInfo.h"
#include "framework/library/jobs/ZTMaterialJobInfo.h"
#include "framework/library/jobs/ZTPackageUpdateStage.h"
#include "framework/library/jobs/ZTPrintJobInfo.h"
#include "framework/library/jobs/ui/ZTJobManagementView.h"
#include "framework/library/material/ZTMaterialEnumerator.h"
#include "framework/library/material/ZTMaterialSetAttribute.h"
#include "framework/net/HTTPSendServices.h"
#include "framework/net/SignInState.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "framework/ui/controls/ZTScrollView.h"
#include "framework/ui/view/ZTView.h"
#include "win32compat/Windows.h"

namespace Zantor {

ZTIdentifier JobListChangedEvent;
ZTIdentifier JobEndedEvent;
ZTIdentifier JobProgressEvent;
ZTIdentifier SignInRequestEvent;
ZTIdentifier JobPauseButtonEvent;
ZTIdentifier JobStopButtonEvent;
ZTIdentifier JobPulseTimerId;
ZTIdentifier JobTitleKey;
ZTIdentifier JobEventCodeKey;
ZTIdentifier JobCompletedKey;
ZTIdentifier JobKindKey;
ZTIdentifier JobCountKey;
ZTIdentifier JobDoneKey;
ZTIdentifier JobTotalKey;
ZTIdentifier JobIndeterminateKey;
ZTIdentifier JobFailedKey;
ZTIdentifier JobRowIndexKey;
ZTIdentifier SignInAccountKey;
ZTIdentifier SignInPasswordKey;
ZTIdentifier SignInNotSavedKey;

namespace {

constexpr uint32_t kBusyAlertText = 0x330034;

std::mutex gStartersLock;
std::array<SJobKindStarters, kJobKindCount> gStarters;

std::mutex gInstanceLock;
std::mutex gCreatedHookLock;
std::function<void(ZTJobManagementController&)> gCreatedHook;
std::weak_ptr<ZTJobManagementController> gInstance;

std::atomic<uint64_t> gPulseJobId{0};

bool InKinds(int32_t kind, std::initializer_list<int32_t> kinds) {
    for (int32_t k : kinds)
        if (k == kind) return true;
    return false;
}

void DeleteIfFile(const ZTString& path) {
    try {
        if (!IsEmpty(path) && PathExists(path) && !IsFolder(path)) DeleteFile(path);
    } catch (...) {
    }
}

void DeleteInFolder(const ZTString& folder, const char* name) {
    ZTString path(folder);
    AppendPath(path, ZTString(name));
    DeleteIfFile(path);
}

int32_t ReadIndex(const ZTEvent& event) {
    int32_t index = -1;
    if (!event.GetParameters().GetIntValue(JobRowIndexKey, index)) index = -1;
    return index;
}

// What a waiting body and the UI-thread handler of its question share.
struct SQuestion {
    explicit SQuestion(const ZTEvent& event) : copy(std::make_shared<ZTEvent>(event)) {
        answered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    ~SQuestion() {
        if (answered) CloseHandle(answered);
    }
    std::shared_ptr<ZTEvent> copy;
    HANDLE answered = nullptr;
    std::atomic<bool> abandoned{false};
    std::atomic<bool> done{false};
    uint32_t result = 0;
};

// Opens the body's wait once the handler's last copy goes, whether or not it ran (a pool torn down).
struct SQuestionLatch {
    explicit SQuestionLatch(std::shared_ptr<SQuestion> q) : question(std::move(q)) {}
    ~SQuestionLatch() { SetEvent(question->answered); }
    std::shared_ptr<SQuestion> question;
};

} // namespace

void SetJobKindStarters(int32_t kind, SJobKindStarters starters) {
    if (kind < 0 || kind >= kJobKindCount) return;
    std::lock_guard<std::mutex> hold(gStartersLock);
    gStarters[size_t(kind)] = std::move(starters);
}

SJobKindStarters GetJobKindStarters(int32_t kind) {
    if (kind < 0 || kind >= kJobKindCount) return {};
    std::lock_guard<std::mutex> hold(gStartersLock);
    return gStarters[size_t(kind)];
}

void ClearJobKindStarters() {
    std::lock_guard<std::mutex> hold(gStartersLock);
    for (auto& s : gStarters) s = SJobKindStarters{};
}

uint64_t LaunchJob(const SLaunchJobArgs& args) {
    const std::shared_ptr<ZTJobInfo> job = args.job;
    const JobBody body = args.body;
    const JobCompletion completion = args.completion;
    JobFunction function = [body, job](ZTEvent& event) {
        if (body) body(event, job);
    };
    ZTJobThread::Receiver receiver([completion, job](ZTEvent& event) -> uint32_t {
        // A progress report may still come after the final one; only the final one ends a phase.
        if (ZTJob::GetResultCode(event) == ZTJob::kResultProgress) return 0;
        if (completion) completion(event, job);
        return 0;
    });
    if (!args.completionOwner.expired()) receiver.track_foreign(args.completionOwner);
    return ZTJobThread::AddJobDetached(std::move(function), args.argument, receiver, args.priorityClass);
}

// ---- Creation ----

ZTJobManagementController::ZTJobManagementController() : m_uiThreadId(GetCurrentThreadId()) {}

std::shared_ptr<ZTJobManagementController> ZTJobManagementController::Create() {
    std::shared_ptr<ZTJobManagementController> controller(
        new ZTJobManagementController, [](ZTJobManagementController* p) {
            if (p->IsUIThread()) {
                delete p;
                return;
            }
            // A job thread let go of the last reference: the controller and its views belong to the UI thread.
            try {
                auto handed = std::make_shared<std::unique_ptr<ZTJobManagementController>>(p);
                PostEventWithHandler(ZTEvent(), [handed](ZTEvent&) -> uint32_t {
                    handed->reset();
                    return 1;
                });
            } catch (...) {
                delete p;
            }
        });
    ZTController::CompleteCreation(controller);
    {
        std::lock_guard<std::mutex> hold(gInstanceLock);
        gInstance = controller;
    }
    std::function<void(ZTJobManagementController&)> hook;
    {
        std::lock_guard<std::mutex> hold(gCreatedHookLock);
        hook = gCreatedHook;
    }
    if (hook) hook(*controller);
    return controller;
}

void SetJobControllerCreatedHook(std::function<void(ZTJobManagementController&)> hook) {
    std::lock_guard<std::mutex> hold(gCreatedHookLock);
    gCreatedHook = std::move(hook);
}

std::shared_ptr<ZTJobManagementController> ZTJobManagementController::GetInstance() {
    std::lock_guard<std::mutex> hold(gInstanceLock);
    return gInstance.lock();
}

ZTJobManagementController::~ZTJobManagementController() {
    {
        std::lock_guard<std::mutex> hold(gInstanceLock);
        if (gInstance.expired()) gInstance.reset();
    }
    m_pulseTimer.Stop(uintptr_t(JobPulseTimerId.Get()));
    m_documentModel.reset();
    m_materialModel.reset();
}

bool ZTJobManagementController::IsUIThread() const { return GetCurrentThreadId() == m_uiThreadId; }

std::shared_ptr<ZTView> ZTJobManagementController::CreateView() { return CreateJobListView(); }

void ZTJobManagementController::OnViewCreated(const std::shared_ptr<ZTView>& view) {
    const std::shared_ptr<ZTView> content = ZTScrollView::GetContentView(view);
    if (!content) return;
    const std::weak_ptr<ZTJobManagementController> self =
        std::static_pointer_cast<ZTJobManagementController>(GetSelf());
    for (uint32_t kind : {JobPauseButtonEvent.Get(), JobStopButtonEvent.Get()}) {
        ZTEventSlot slot([this](ZTEvent& event) -> uint32_t { return OnJobListNotification(event); });
        slot.track_foreign(self);
        content->GetEventSender().ConnectKind(slot, kind);
    }
}

std::shared_ptr<ZTView> ZTJobManagementController::GetListView() {
    return ZTScrollView::GetContentView(GetView());
}

bool ZTJobManagementController::HaveModelAndView(std::shared_ptr<ZTJobManagementModel>& model) {
    model = GetTypedModel();
    return model && GetView();
}

void ZTJobManagementController::RelayoutAndRedraw() {
    const std::shared_ptr<ZTView> list = GetListView();
    RelayoutJobListView(list);
    InvalidateView(list);
}

void ZTJobManagementController::EachJob(const std::function<void(ZTJobInfo&)>& visit) {
    const std::shared_ptr<ZTJobManagementModel> model = GetTypedModel();
    if (!model) return;
    const int32_t n = model->GetCount();
    for (int32_t i = 0; i < n; ++i) {
        const std::shared_ptr<ZTJobInfo> job = model->GetJobAt(i);
        if (!job) break;
        visit(*job);
    }
}

// ---- Notifications ----

void ZTJobManagementController::NotifyJobsChanged() {
    ZTEvent event(JobListChangedEvent);
    SendEvent(event);
}

void ZTJobManagementController::PostJobEvent(const ZTString& title, int32_t code, int32_t completed, int32_t kind) {
    ZTEvent event(JobEndedEvent);
    event.GetParameters().SetStringValue(JobTitleKey, title);
    event.GetParameters().SetIntValue(JobEventCodeKey, code);
    event.GetParameters().SetIntValue(JobCompletedKey, completed);
    event.GetParameters().SetIntValue(JobKindKey, kind);
    SendEvent(event);
}

void ZTJobManagementController::NotifyProgress() {
    if (!GetTypedModel()) return;
    int32_t count = 0;
    uint64_t done = 0, total = 0;
    uint32_t indeterminate = 0, failed = 0;
    EachJob([&](ZTJobInfo& record) {
        ZTJobInfo* job = &record;
        const int32_t state = job->GetState();
        if (state == kJobWaiting || state == kJobPaused) {
            ++count;
        } else if (state == 1 || state == 2 || state == 4 || state == 5) {
            ++count;
            done = job->GetProgressDone();
            total = job->GetProgressTotal();
            if (job->GetKind() != 0 && state == kJobProcessing) indeterminate = 1;
        } else if (state == kJobFailed) {
            failed = 1;
        }
    });
    ZTEvent event(JobProgressEvent);
    event.GetParameters().SetIntValue(JobCountKey, count);
    event.GetParameters().SetValue(JobDoneKey, done);
    event.GetParameters().SetValue(JobTotalKey, total);
    event.GetParameters().SetUnsignedValue(JobIndeterminateKey, indeterminate);
    event.GetParameters().SetUnsignedValue(JobFailedKey, failed);
    SendEvent(event);
}

// ---- Queries ----

bool ZTJobManagementController::AnyJob(const std::function<bool(const ZTJobInfo&)>& test) {
    ZTAutoCriticalSection hold(m_jobLock);
    std::shared_ptr<ZTJobManagementModel> model;
    if (!HaveModelAndView(model)) return false;
    const int32_t n = model->GetCount();
    for (int32_t i = 0; i < n; ++i) {
        const std::shared_ptr<ZTJobInfo> job = model->GetJobAt(i);
        if (!job) break;
        if (test(*job)) return true;
    }
    return false;
}

bool ZTJobManagementController::IsAnyJobRunning() {
    return AnyJob([](const ZTJobInfo& job) { return IsRunningJobState(job.GetState()); });
}

bool ZTJobManagementController::IsAnyJobWaitingOrRunning() {
    return AnyJob([](const ZTJobInfo& job) {
        return !IsLocalJobRecord(job) && (job.GetState() == kJobWaiting || IsRunningJobState(job.GetState()));
    });
}

bool ZTJobManagementController::IsNonCloudJobRunning() {
    return AnyJob([](const ZTJobInfo& job) {
        return !InKinds(job.GetKind(), {4, 5, 6, 7, 8, 10, 11, 12, 13}) && IsRunningJobState(job.GetState());
    });
}

bool ZTJobManagementController::IsCloudTransferRunning() {
    return AnyJob([](const ZTJobInfo& job) {
        return InKinds(job.GetKind(), {4, 5, 6, 7, 9, 10, 11, 12, 13}) && InKinds(job.GetState(), {1, 5, 6, 7, 9, 10});
    });
}

bool ZTJobManagementController::HasPausedCloudJob() {
    return AnyJob([](const ZTJobInfo& job) {
        return InKinds(job.GetKind(), {5, 7, 11, 13}) && job.GetState() == kJobPaused;
    });
}

bool ZTJobManagementController::HasPausedOtherJob() {
    return AnyJob([](const ZTJobInfo& job) {
        return !InKinds(job.GetKind(), {5, 7, 11, 13}) && job.GetState() == kJobPaused;
    });
}

bool ZTJobManagementController::CanAddJobFor(const ZTString& path, const ZTString& id) {
    ZTAutoCriticalSection hold(m_jobLock);
    std::shared_ptr<ZTJobManagementModel> model;
    if (!HaveModelAndView(model)) return false;
    return !AnyJob([&](const ZTJobInfo& job) {
        if (IsFinishedJobState(job.GetState())) return false;
        if (job.material) {
            if (!IsEmpty(path) && ZTString::IsEqual(path, job.material->packageFolder)) return true;
            return !IsEmpty(id) && ZTString::IsEqual(id, job.material->contentId);
        }
        if (job.download) return !IsEmpty(path) && ZTString::IsEqual(path, job.download->currentFolder);
        if (job.upload) return !IsEmpty(path) && ZTString::IsEqual(path, job.upload->currentFolder);
        return false;
    });
}

bool ZTJobManagementController::CanAddFileJob(const ZTString& url) {
    ZTAutoCriticalSection hold(m_jobLock);
    std::shared_ptr<ZTJobManagementModel> model;
    if (!HaveModelAndView(model)) return false;
    return !AnyJob([&](const ZTJobInfo& job) {
        return !IsFinishedJobState(job.GetState()) && job.file && ZTString::IsEqual(url, job.file->sourceUrl);
    });
}

bool ZTJobManagementController::CanAddPrintJob(const ZTString& path) {
    ZTAutoCriticalSection hold(m_jobLock);
    std::shared_ptr<ZTJobManagementModel> model;
    if (!HaveModelAndView(model)) return false;
    if (IsEmpty(path)) return true;
    return !AnyJob([&](const ZTJobInfo& job) {
        return !IsFinishedJobState(job.GetState()) && job.print && ZTString::IsEqual(path, job.print->packageFolder);
    });
}

bool ZTJobManagementController::IsJobWorkingIn(const ZTString& folder) {
    if (IsEmpty(folder)) return false;
    return AnyJob([&](const ZTJobInfo& job) {
        if (!IsRunningJobState(job.GetState())) return false;
        const ZTString* worked = nullptr;
        if (job.material)
            worked = &job.material->packageFolder;
        else if (job.print)
            worked = &job.print->packageFolder;
        else if (job.upload)
            worked = &job.upload->currentFolder;
        else if (job.download)
            worked = &job.download->currentFolder;
        return worked && !IsEmpty(*worked) && ResolvesToSamePath(folder, *worked);
    });
}

// ---- Mass requests ----

void ZTJobManagementController::PauseCloudJobs(bool continueAfter) {
    const uint32_t active = JobStates({1, 2, 3, 4, 5});
    EachJob([&](ZTJobInfo& job) {
        if (InKinds(job.GetKind(), {5, 7, 11, 13}))
            job.RequestState(active, continueAfter ? kJobPausingThenNext : kJobPausing);
        else if (!continueAfter && InKinds(job.GetKind(), {4, 6, 9, 10, 12}))
            job.RequestState(active, kJobCancelling);
    });
}

void ZTJobManagementController::StopCloudJobs() {
    EachJob([](ZTJobInfo& job) {
        if (InKinds(job.GetKind(), {4, 5, 6, 7, 9, 10, 11, 12, 13}))
            job.RequestState(JobStates({1, 2, 3, 4, 5}), kJobStopping);
    });
}

// ---- Clean-up and removal ----

void ZTJobManagementController::CleanupJobFiles(uint64_t jobId) {
    std::shared_ptr<ZTJobManagementModel> model;
    if (!HaveModelAndView(model)) return;
    const std::shared_ptr<ZTJobInfo> job = model->FindJob(jobId);
    if (!job) return;
    if (const auto& m = job->material) {
        if (m->updatePackageFlag) {
            DeleteIfFile(m->archivePath);
            try {
                ZTString temporary;
                GetSpecialFolderPath(temporary, 5);
                if (m->workFolder.GetLength() > 3 && IsPathInside(m->workFolder, temporary) &&
                    PathExists(m->workFolder))
                    RecycleFolder(m->workFolder);
            } catch (...) {
            }
            return;
        }
        if (m->updateFlag || !m->filePaths) return;
        for (const auto& relative : *m->filePaths) {
            if (!relative) continue;
            // The paths come from a downloaded catalog: one that leaves the package folder is not ours.
            try {
                ZTString path;
                ResolveRelativePathInside(path, *relative, m->packageFolder);
                DeleteIfFile(path);
            } catch (...) {
            }
        }
        for (const char* name : {"catalog.xml", "catalog.zip", "info.xml", "info.zip", "catalog.cac"})
            DeleteInFolder(m->packageFolder, name);
        return;
    }
    if (job->file) {
        DeleteIfFile(job->file->destinationPath);
        return;
    }
    if (job->print) return;
    if (const auto& d = job->download) {
        if (d->localCopyFound || !d->downloadedFiles) return;
        for (const auto& path : *d->downloadedFiles)
            if (path) DeleteIfFile(*path);
    }
}

void ZTJobManagementController::CleanupPausedJobFiles() {
    EachJob([this](ZTJobInfo& job) {
        if (job.GetState() == kJobPaused) CleanupJobFiles(job.GetJobId());
    });
}

void ZTJobManagementController::ClearJobData(uint64_t jobId) {
    const std::shared_ptr<ZTJobManagementModel> model = GetTypedModel();
    if (!model) return;
    const std::shared_ptr<ZTJobInfo> job = model->FindJob(jobId);
    if (!job) return;
    if (const auto& m = job->material) {
        ClearRunningJobMarker(m->packageFolder);
        m->authToken.Clear();
        for (ZTString& text : m->callerTexts) text.Clear();
        m->catalog.reset();
        m->previousCatalog.reset();
        m->filePaths.reset();
        m->fileIds.reset();
        m->materialModel.reset();
        m->savedFolderTags.clear();
        m->fileParts.clear();
        m->addedModels.clear();
        m->updatedModels.clear();
        m->changedItems.clear();
        m->packageFolders.clear();
        m->formFieldNames.clear();
        m->formFieldValues.clear();
        m->packageFacts = SCatalogInfo{};
        m->folderFacts = SCatalogInfo{};
        // An update not moved in by now is given up: the stage goes, the package stays as it was.
        m->stage.reset();
        return;
    }
    if (const auto& f = job->file) {
        f->destinationPath.Clear();
        return;
    }
    if (const auto& p = job->print) {
        ClearRunningJobMarker(p->packageFolder);
        p->authToken.Clear();
        return;
    }
    if (const auto& u = job->upload) {
        ClearRunningJobMarker(u->currentFolder);
        u->token.Clear();
        for (auto& e : u->materialEnumerators) e.reset();
        for (auto& a : u->materialAttributes) a.reset();
        for (auto& e : u->documentEnumerators) e.reset();
        for (auto& a : u->documentAttributes) a.reset();
        u->ThirdRecord.reset();
        u->PermittedContents.clear();
        for (auto& listing : u->listings) listing.clear();
        return;
    }
    if (const auto& d = job->download) {
        ClearRunningJobMarker(d->currentFolder);
        d->token.Clear();
        for (auto* list : {&d->newMaterialFolders, &d->newDocumentFolders, &d->updatedMaterialFolders,
                           &d->updatedDocumentFolders, &d->materialConflicts, &d->documentConflicts,
                           &d->itemFolders})
            list->clear();
        d->newMaterialFlags.clear();
        d->newDocumentFlags.clear();
        d->updatedMaterialFlags.clear();
        d->listingPage.clear();
        if (d->itemMap) d->itemMap->clear();
        if (d->downloadedFiles) d->downloadedFiles->clear();
        d->addedMaterials.clear();
        d->changedMaterials.clear();
        d->addedDocuments.clear();
        d->changedDocuments.clear();
        d->models.clear();
        d->currentMaterialModel.reset();
    }
}

void ZTJobManagementController::RemoveFinishedJobs() {
    bool removed = false;
    {
        ZTAutoCriticalSection hold(m_jobLock);
        std::shared_ptr<ZTJobManagementModel> model;
        if (!HaveModelAndView(model)) return;
        for (int32_t i = model->GetCount() - 1; i >= 0; --i) {
            const std::shared_ptr<ZTJobInfo> job = model->GetJobAt(i);
            if (job && IsFinishedJobState(job->GetState())) {
                model->RemoveJobAt(i);
                removed = true;
            }
        }
        if (!removed) return;
        RelayoutAndRedraw();
    }
    NotifyProgress();
}

void ZTJobManagementController::RemoveCompletedJob(uint64_t jobId) {
    {
        ZTAutoCriticalSection hold(m_jobLock);
        std::shared_ptr<ZTJobManagementModel> model;
        if (!HaveModelAndView(model)) return;
        int32_t found = -1;
        for (int32_t i = 0; i < model->GetCount(); ++i) {
            const std::shared_ptr<ZTJobInfo> job = model->GetJobAt(i);
            if (job && job->GetJobId() == jobId) {
                found = i;
                break;
            }
        }
        const std::shared_ptr<ZTJobInfo> job = model->GetJobAt(found);
        if (!job || job->GetState() != kJobCompleted) return;
        model->RemoveJobAt(found);
        RelayoutAndRedraw();
    }
    NotifyProgress();
}

// ---- Adding ----

bool ZTJobManagementController::AddJobRecord(int32_t kind, const std::function<void(ZTJobInfo&)>& fill,
                                             const std::function<bool(ZTJobInfo&)>& refuses, bool refusedAnswer,
                                             bool notifyChanged) {
    ZTAutoCriticalSection hold(m_jobLock);
    std::shared_ptr<ZTJobManagementModel> model;
    if (!HaveModelAndView(model)) return false;
    auto job = std::make_shared<ZTJobInfo>();
    job->Reset();
    if (fill) fill(*job);
    job->pauseButtonDown = 0;
    job->stopButtonDown = 0;
    job->SetJobId(0);
    job->SetKind(kind);
    job->SetState(kJobWaiting);
    job->SetSavedState(0);
    job->SetProgressTotal(0);
    job->SetProgressDone(0);
    job->SetStepTotal(0);
    job->SetStepDone(0);
    job->ended.store(0);
    if (refuses && refuses(*job)) return refusedAnswer;
    model->AddJob(job);
    if (notifyChanged) NotifyJobsChanged();
    RelayoutAndRedraw();
    NotifyProgress();
    Dispatch();
    return true;
}

bool ZTJobManagementController::AddPlainJobRecord(int32_t kind, const std::function<void(ZTJobInfo&)>& fill) {
    try {
        return AddJobRecord(kind, fill, nullptr, false, true);
    } catch (...) {
        return false;
    }
}

// ---- Scheduling and launching ----

bool ZTJobManagementController::StartFirstPhase(int32_t kind, int32_t index) {
    const SJobKindStarters starters = GetJobKindStarters(kind);
    return starters.first && starters.first(*this, index);
}

bool ZTJobManagementController::StartLaterPhase(int32_t kind, uint64_t jobId) {
    const SJobKindStarters starters = GetJobKindStarters(kind);
    return starters.later && starters.later(*this, jobId);
}

void ZTJobManagementController::Dispatch() {
    if (IsAnyJobRunning()) return;
    ZTAutoCriticalSection hold(m_jobLock);
    std::shared_ptr<ZTJobManagementModel> model;
    if (!HaveModelAndView(model)) return;
    const int32_t count = model->GetCount();
    struct SMatch {
        int32_t state;
        int32_t kind;
        bool byId;
    };
    static const std::vector<std::vector<SMatch>> kPasses = {
        {{0, 4, false}, {0, 6, false}, {0, 12, false}},
        {{0, 0, false}, {0, 1, false}, {0, 2, false}, {0, 3, false}},
        {{0, 13, false}, {0, 11, false}, {8, 13, true}, {8, 11, true}},
        {{0, 9, false}},
        {{0, 7, false}, {8, 7, true}},
        {{0, 5, false}, {8, 5, true}},
    };
    for (const auto& pass : kPasses) {
        for (int32_t i = 0; i < count; ++i) {
            const std::shared_ptr<ZTJobInfo> job = model->GetJobAt(i);
            if (!job) return;
            const int32_t state = job->GetState(), kind = job->GetKind();
            for (const SMatch& match : pass) {
                if (match.state != state || match.kind != kind) continue;
                // A kind whose starters have not been built stays waiting.
                if (IsLocalJobRecord(*job)) continue;
                const SJobKindStarters starters = GetJobKindStarters(kind);
                if (match.byId ? !starters.later : !starters.first) continue;
                if (match.byId)
                    starters.later(*this, job->GetJobId());
                else
                    starters.first(*this, i);
                return;
            }
        }
    }
}

namespace {
bool IsCloudSyncKind(int32_t kind) {
    static constexpr int32_t kCloudSyncKinds[] = {kJobCloudUploadOne, kJobCloudUploadAll, kJobCloudDownloadOne,
                                                  kJobCloudDownloadAll};
    return std::find(std::begin(kCloudSyncKinds), std::end(kCloudSyncKinds), kind) != std::end(kCloudSyncKinds);
}
} // namespace

bool ZTJobManagementController::StartPhase(const std::shared_ptr<ZTJobInfo>& job, int32_t runningState,
                                           const JobBody& body, const JobCompletion& completion) {
    try {
        InvalidateView(GetListView());
        SLaunchJobArgs args;
        args.body = body;
        // A stop of a cloud synchronisation reaches every request of its phases within one step of the
        // transfer; the other kinds keep their own stop points. A phase without a body stays one (calling
        // none would throw, and a job that throws has failed).
        if (body && IsCloudSyncKind(job->GetKind())) {
            args.body = [body](ZTEvent& event, const std::shared_ptr<ZTJobInfo>& record) {
                const ZTTransferCallbackScope stopTest(JobStopCallback(record));
                body(event, record);
            };
        }
        args.completion = completion;
        args.completionOwner = GetSelf();
        args.job = job;
        args.priorityClass = 2;
        const uint64_t id = LaunchJob(args);
        job->SetJobId(id);
        if (runningState >= 0) job->SetState(runningState);
        return true;
    } catch (...) {
        job->SetState(kJobFailed);
        return false;
    }
}

bool ZTJobManagementController::StartPhaseAt(int32_t index, int32_t runningState, const JobBody& body,
                                             const JobCompletion& completion) {
    const std::shared_ptr<ZTJobManagementModel> model = GetTypedModel();
    const std::shared_ptr<ZTJobInfo> job = model ? model->GetJobAt(index) : nullptr;
    if (!job) return false;
    job->SetJobId(0);
    return StartPhase(job, runningState, body, completion);
}

bool ZTJobManagementController::StartPhaseOf(uint64_t jobId, int32_t runningState, const JobBody& body,
                                             const JobCompletion& completion) {
    const std::shared_ptr<ZTJobManagementModel> model = GetTypedModel();
    const std::shared_ptr<ZTJobInfo> job = model ? model->FindJob(jobId) : nullptr;
    if (!job) return false;
    return StartPhase(job, runningState, body, completion);
}

// ---- Progress pulse ----

uint64_t ZTJobManagementController::GetPulseJobId() { return gPulseJobId.load(); }

void ZTJobManagementController::ArmPulse() {
    if (!m_pulseArmed.load()) return;
    m_pulseTimer.Start(uintptr_t(JobPulseTimerId.Get()), ZTTimeSecond(int64_t(500)),
                       [this](ZTEvent& event) -> uint32_t { return OnJobListNotification(event); });
}

void ZTJobManagementController::DisarmPulse() {
    if (m_pulseArmed.load()) return;
    m_pulseTimer.Stop(uintptr_t(JobPulseTimerId.Get()));
}

void ZTJobManagementController::OnUIThread(void (ZTJobManagementController::*member)()) {
    if (IsUIThread()) {
        (this->*member)();
        return;
    }
    // The timer list is the UI thread's.
    const std::weak_ptr<ZTJobManagementController> self =
        std::static_pointer_cast<ZTJobManagementController>(GetSelf());
    try {
        PostEventWithHandler(ZTEvent(), [self, member](ZTEvent&) -> uint32_t {
            if (auto c = self.lock()) ((*c).*member)();
            return 1;
        });
    } catch (...) {
    }
}

void ZTJobManagementController::ScheduleProgressUpdate(uint64_t jobId) {
    gPulseJobId.store(jobId);
    if (!m_pulseArmed.exchange(1)) OnUIThread(&ZTJobManagementController::ArmPulse);
}

void ZTJobManagementController::CancelProgressUpdate() {
    if (m_pulseArmed.exchange(0)) OnUIThread(&ZTJobManagementController::DisarmPulse);
}

// ---- Sign-in and questions ----

bool ZTJobManagementController::EnsureSignedIn(ZTString& token, ZTString& userId) {
    GetAuthToken(token);
    if (!RefreshAuthToken(token) && !SignInAgain(token)) return false;
    ZTString handle, id, accountServiceId;
    GetSignedInUser(handle, id, accountServiceId);
    userId = accountServiceId;
    return true;
}

bool ZTJobManagementController::SignInAgain(ZTString& token) {
    ZTEvent request(SignInRequestEvent);
    SendToUIThread(request);
    ZTString account, password;
    request.GetParameters().GetStringValue(SignInAccountKey, account);
    request.GetParameters().GetStringValue(SignInPasswordKey, password);
    // The saved password stays in no event longer than the sign-in needs it.
    request.EraseParameter(SignInPasswordKey);
    const int32_t result = LoginWithPassword(token, account, password);
    password.Clear();
    return result == 1 || result == 3;
}

uint32_t ZTJobManagementController::SendToUIThread(ZTEvent& event) {
    if (IsUIThread()) return SendEvent(event);
    if (ZTJob::IsCancelSeen()) return 0;
    auto question = std::make_shared<SQuestion>(event);
    if (!question->answered) return 0;
    const std::weak_ptr<ZTJobManagementController> self =
        std::static_pointer_cast<ZTJobManagementController>(GetSelf());
    auto latch = std::make_shared<SQuestionLatch>(question);
    boost::signals2::connection connection;
    try {
        connection = PostEventWithHandler(ZTEvent(), [self, question, latch](ZTEvent&) -> uint32_t {
            if (question->abandoned.load()) return 1;
            if (auto controller = self.lock()) question->result = controller->SendEvent(*question->copy);
            question->done.store(true);
            return 1;
        });
    } catch (...) {
        return 0;
    }
    latch.reset();
    // Woken by the answer, or by a message to this thread: the quit's cancel comes as one.
    for (;;) {
        if (ZTJob::IsCancelSeen()) break;
        const DWORD woke = MsgWaitForMultipleObjects(1, &question->answered, FALSE, 100, QS_POSTMESSAGE);
        if (woke == WAIT_OBJECT_0) break;
        const HWND window = GetApplicationMessageWindow();
        if (!window || !IsWindow(window)) break;
    }
    if (!question->done.load()) {
        question->abandoned.store(true);
        connection.disconnect();
        if (!question->done.load()) return 0;
    }
    event = *question->copy;
    return question->result;
}

// ---- Row buttons and the pulse ----

void ZTJobManagementController::ShowBusyAlert() {
    ShowResourceAlert(kBusyAlertText, kAlertOk, 2, 0, GetFrameworkResource());
}

uint32_t ZTJobManagementController::OnJobListNotification(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (kind == JobPauseButtonEvent.Get() || kind == JobStopButtonEvent.Get()) {
        std::shared_ptr<ZTJobManagementModel> model;
        if (!HaveModelAndView(model)) return 1;
        const int32_t index = ReadIndex(event);
        const std::shared_ptr<ZTJobInfo> job = index >= 0 ? model->GetJobAt(index) : nullptr;
        if (!job) return 1;
        if (kind == JobPauseButtonEvent.Get())
            OnPauseButton(index, job);
        else
            OnStopButton(index, job);
        return 1;
    }
    if (ZTTimerEventParameter::IsTimerEvent(kind)) {
        const std::shared_ptr<ZTJobManagementModel> model = GetTypedModel();
        const std::shared_ptr<ZTJobInfo> job = model ? model->FindJob(gPulseJobId.load()) : nullptr;
        if (!job) return 1;
        job->AddProgressDone(3);
        InvalidateView(GetListView());
        NotifyProgress();
        return 0;
    }
    return 0;
}

void ZTJobManagementController::OnPauseButton(int32_t, const std::shared_ptr<ZTJobInfo>& job) {
    const int32_t kind = job->GetKind(), state = job->GetState();
    bool qualifies = false;
    if (kind == 0)
        qualifies = (state == 1 || state == 8) && !(state != 0 && job->GetProgressDone() > job->GetProgressTotal());
    else if (kind == 5 || kind == 11)
        qualifies = state == 5 || state == 8;
    else if (kind == 7 || kind == 13)
        qualifies = state == 1 || state == 8;
    if (!qualifies) return;
    if (state == kJobPaused) {
        if (IsAnyJobRunning()) {
            ShowBusyAlert();
            return;
        }
        StartLaterPhase(kind, job->GetJobId());
        return;
    }
    // From the running states the button qualifies in, as one step: a body changing between them meanwhile
    // cannot lose the request.
    if (kind == 0)
        job->RequestState(JobStates({1}), kJobPaused);
    else
        job->RequestState(kind == 5 || kind == 11 ? JobStates({5}) : JobStates({1}), kJobPausing);
}

void ZTJobManagementController::OnStopButton(int32_t index, const std::shared_ptr<ZTJobInfo>& job) {
    const int32_t kind = job->GetKind(), state = job->GetState();
    if (kind == 3 && state == 4) return;
    if (job->GetProgressDone() >= job->GetProgressTotal() && state != 0 && !InKinds(kind, {3, 4, 5, 6, 7, 9, 10, 11, 12, 13}))
        return;
    if (state == kJobWaiting) {
        if (IsAnyJobRunning()) {
            ShowBusyAlert();
            return;
        }
        StartFirstPhase(kind, index);
        return;
    }
    if (state != 1 && state != 4 && state != 5) return;
    const bool resumable = InKinds(kind, {4, 5, 6, 7, 9, 10, 11, 12, 13});
    // A print order that moved back to preparing meanwhile is not stopped.
    job->RequestState(kind == 3 ? JobStates({5}) : JobStates({1, 4, 5}), resumable ? kJobCancelling : kJobCancelled);
}

// ---- Transfer callbacks ----

bool OnJobTransferProgress(int32_t code, int64_t value1, int64_t value2, const std::weak_ptr<ZTJobInfo>& weak) {
    const std::shared_ptr<ZTJobInfo> job = weak.lock();
    if (!job || ZTJob::IsCancelSeen()) return false;
    const bool mainPair = job->material && job->material->updatePackageFlag;
    if (code == 5) {
        if (mainPair) {
            job->SetProgressTotal(uint64_t(value2));
            job->SetProgressDone(0);
        } else {
            job->SetStepTotal(uint64_t(value2));
            job->SetStepDone(0);
        }
        return true;
    }
    if (code == 6) {
        if (mainPair)
            job->SetProgressDone(uint64_t(value1));
        else
            job->SetStepDone(uint64_t(value1));
        return job->GetState() != kJobCancelled;
    }
    return true;
}

bool ShouldJobTransferContinue(int32_t code, const std::weak_ptr<ZTJobInfo>& weak) {
    const std::shared_ptr<ZTJobInfo> job = weak.lock();
    if (!job || ZTJob::IsCancelSeen()) return false;
    const int32_t state = job->GetState();
    return !(code == 3 && (state == kJobCancelling || state == kJobStopping));
}

namespace {
std::shared_ptr<ZTJobInfo> FindThroughInstance(uint64_t jobId) {
    const std::shared_ptr<ZTJobManagementController> controller = ZTJobManagementController::GetInstance();
    if (!controller) return nullptr;
    const std::shared_ptr<ZTJobManagementModel> model = controller->GetTypedModel();
    return model ? model->FindJob(jobId) : nullptr;
}
} // namespace

bool OnJobTransferProgress(int32_t code, int64_t value1, int64_t value2, uint64_t jobId) {
    return OnJobTransferProgress(code, value1, value2, std::weak_ptr<ZTJobInfo>(FindThroughInstance(jobId)));
}

ZTHTTPProgressFunction JobTransferCallback(const std::weak_ptr<ZTJobInfo>& job) {
    return [job](int32_t code, int64_t, int64_t, uint64_t) -> int32_t { return ShouldJobTransferContinue(code, job) ? 1 : 0; };
}

ZTHTTPProgressFunction JobStopCallback(const std::weak_ptr<ZTJobInfo>& job) {
    // The stop test of a transfer step, asked at whatever step the request is.
    constexpr int32_t kTransferStep = 3;
    return [job](int32_t, int64_t, int64_t, uint64_t) -> int32_t {
        return ShouldJobTransferContinue(kTransferStep, job) ? 1 : 0;
    };
}

bool ShouldJobTransferContinue(int32_t code, uint64_t jobId) {
    return ShouldJobTransferContinue(code, std::weak_ptr<ZTJobInfo>(FindThroughInstance(jobId)));
}

} // namespace Zantor
