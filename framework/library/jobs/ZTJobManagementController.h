#pragma once
// The owner of the hub's background work: the job list, the common rules of adding a job, the scheduler
// that starts at most one job at a time in a fixed order of passes, the launch of a job's phases on the
// job thread, the row buttons of the job list, the progress report and pulse, and the clean-up of what
// finished jobs leave. There is one controller in the process; the job kinds reach it through
// GetInstance and fill the starter table with their starters. The controller lives on the UI thread; the
// operations that job bodies call from their threads say so.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTTimer.h"
#include "framework/foundation/ZTCriticalSection.h"
#include "framework/foundation/ZTString.h"
#include "framework/library/jobs/ZTJobManagementModel.h"
#include "framework/net/ZTNetworkHTTPRequest.h"
#include "framework/ui/view/ZTController.h"

namespace Zantor {

class ZTDocumentManageModel;
class ZTJobInfo;
class ZTJobManagementController;
class ZTMaterialManageModel;
class ZTView;

// Sent by the controller.
extern ZTIdentifier JobListChangedEvent;
extern ZTIdentifier JobEndedEvent;     // JobTitleKey, JobEventCodeKey, JobCompletedKey, JobKindKey
extern ZTIdentifier JobProgressEvent;  // JobCountKey, JobDoneKey, JobTotalKey, JobIndeterminateKey, JobFailedKey
// SignInAccountKey, SignInPasswordKey and SignInNotSavedKey, filled by the handler.
extern ZTIdentifier SignInRequestEvent;
// Sent by the job list view when a row's button is released over itself: JobRowIndexKey.
extern ZTIdentifier JobPauseButtonEvent;
extern ZTIdentifier JobStopButtonEvent;
extern ZTIdentifier JobPulseTimerId;

extern ZTIdentifier JobTitleKey;          // ZTString
extern ZTIdentifier JobEventCodeKey;      // int32_t
extern ZTIdentifier JobCompletedKey;      // int32_t
extern ZTIdentifier JobKindKey;           // int32_t
extern ZTIdentifier JobCountKey;          // int32_t
extern ZTIdentifier JobDoneKey;           // uint64_t
extern ZTIdentifier JobTotalKey;          // uint64_t
extern ZTIdentifier JobIndeterminateKey;  // uint32_t
extern ZTIdentifier JobFailedKey;         // uint32_t
extern ZTIdentifier JobRowIndexKey;       // int32_t
extern ZTIdentifier SignInAccountKey;     // ZTString
extern ZTIdentifier SignInPasswordKey;    // ZTString
extern ZTIdentifier SignInNotSavedKey;    // uint32_t: 1 when the user chose not to keep the login

// The event codes of JobEndedEvent.
enum : int32_t {
    kJobEventStopped = -1,
    kJobEventMaterial = 0,
    kJobEventMaterialUpload = 1,
    kJobEventDownload = 2,
    kJobEventCloudUpload = 3,
    kJobEventPrintOrder = 4,
    kJobEventEnvBackup = 5,
};

// A kind's starters: the first phase by list position, the later phase (or the resume of a paused job)
// by job id. Each answers whether it launched; a kind without starters stays waiting.
struct SJobKindStarters {
    std::function<bool(ZTJobManagementController&, int32_t index)> first;
    std::function<bool(ZTJobManagementController&, uint64_t jobId)> later;
};
// The one table of the process, filled by each kind at start-up (and by tests). Kinds 0 to 13.
void SetJobKindStarters(int32_t kind, SJobKindStarters starters);
SJobKindStarters GetJobKindStarters(int32_t kind);
void ClearJobKindStarters();
// A record the scheduler never starts (AddLocalDownloadRecord, AddLocalUploadRecord).
bool IsLocalJobRecord(const ZTJobInfo& job);

// A body runs on the job's own thread, a completion on the UI thread with the finished job's event (its
// result is that of ZTJob::GetResultCode: 1 returned, 3 never ran or stopped at quit, 4 failed). Both
// get the job's record bound at the launch. Progress reports never reach a completion.
using JobBody = std::function<void(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job)>;
using JobCompletion = std::function<void(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job)>;

struct SLaunchJobArgs {
    JobBody body;
    ZTEvent argument;
    JobCompletion completion;
    // The completion is not called once its owner is gone.
    std::weak_ptr<void> completionOwner;
    std::shared_ptr<ZTJobInfo> job;
    int32_t priorityClass = 2;
};
// Any thread. Answers the framework job's id; ZTException code 1 without a job thread.
uint64_t LaunchJob(const SLaunchJobArgs& args);

// Called with every controller made, before Create returns: the program connects its answers to the
// questions job bodies send (digests, stored values) there.
void SetJobControllerCreatedHook(std::function<void(ZTJobManagementController&)> hook);

class ZTJobManagementController : public ZTControllerT<ZTJobManagementModel, ZTController> {
public:
    static std::shared_ptr<ZTJobManagementController> Create();
    // Any thread: the controller of the process, if it lives.
    static std::shared_ptr<ZTJobManagementController> GetInstance();
    ~ZTJobManagementController() override;

    std::shared_ptr<ZTView> CreateView() override;
    void OnViewCreated(const std::shared_ptr<ZTView>& view) override;

    void SetMaterialManageModel(const std::shared_ptr<ZTMaterialManageModel>& model) { m_materialModel = model; }
    const std::shared_ptr<ZTMaterialManageModel>& GetMaterialManageModel() const { return m_materialModel; }
    void SetDocumentManageModel(const std::shared_ptr<ZTDocumentManageModel>& model) { m_documentModel = model; }
    const std::shared_ptr<ZTDocumentManageModel>& GetDocumentManageModel() const { return m_documentModel; }
    ZTCriticalSection& GetJobLock() { return m_jobLock; }
    // The job list view inside the controller's scroll view; empty before the view exists.
    std::shared_ptr<ZTView> GetListView();

    // Notifications.
    void NotifyJobsChanged();
    void PostJobEvent(const ZTString& title, int32_t code, int32_t completed, int32_t kind);
    void NotifyProgress();

    // Queries (under the job lock; false without model or view).
    bool IsAnyJobRunning();
    // A job waiting for its turn or running; the local records, which never start, do not count.
    bool IsAnyJobWaitingOrRunning();
    bool IsNonCloudJobRunning();
    bool IsCloudTransferRunning();
    bool HasPausedCloudJob();
    bool HasPausedOtherJob();
    bool CanAddJobFor(const ZTString& path, const ZTString& id);
    bool CanAddFileJob(const ZTString& url);
    bool CanAddPrintJob(const ZTString& path);
    // A running job whose record names the folder as the one it works on, and so holds its "runningjob" marker.
    bool IsJobWorkingIn(const ZTString& folder);

    // Mass requests.
    void PauseCloudJobs(bool continueAfter);
    void StopCloudJobs();

    // Clean-up and removal.
    void CleanupJobFiles(uint64_t jobId);
    void CleanupPausedJobFiles();
    void ClearJobData(uint64_t jobId);
    void RemoveFinishedJobs();
    void RemoveCompletedJob(uint64_t jobId);

    // The common rules of adding: `fill` puts the kind record into the fresh record, `refuses` (may be
    // empty) drops it again, answering `refusedAnswer`. With notifyChanged the list-changed event follows
    // the append.
    bool AddJobRecord(int32_t kind, const std::function<void(ZTJobInfo&)>& fill,
                      const std::function<bool(ZTJobInfo&)>& refuses, bool refusedAnswer, bool notifyChanged);
    // AddJobRecord for a kind that refuses nothing; an exception answers false.
    bool AddPlainJobRecord(int32_t kind, const std::function<void(ZTJobInfo&)>& fill);

    // The cloud downloads: kind 6 for a target key, else kind 7. A kind-6 job for a key that an unfinished
    // kind-6 job already has is not added; the answer is 1 all the same.
    bool AddCloudDownloadJob(const ZTString& targetKey, const ZTString& followUp, const ZTString& followUpArgument,
                             int32_t noPlaceholder, int32_t force, int32_t keepMode);
    bool HasCloudDownloadJobFor(const ZTString& key);
    // The same kind record as a local record: no duplicate test, marked local, never started (the job
    // list shows that the local side was looked at).
    bool AddLocalDownloadRecord(const ZTString& targetKey, const ZTString& followUp, const ZTString& followUpArgument,
                                int32_t noPlaceholder, int32_t force);

    // A kind-5 record marked local, as AddLocalDownloadRecord.
    bool AddLocalUploadRecord();
    // The preparation run of the job at the index; a pass (or the resume of a paused job) by id.
    bool StartCloudDownloadJobAt(int32_t index);
    bool StartCloudDownloadJob(uint64_t jobId);

    // The cloud uploads: kind 4 for one package's catalog identifier, else kind 5. A kind-4 job for a key
    // that an unfinished kind-4 job already has (compared unit by unit) is not added; the answer is true
    // all the same. False without model or view.
    bool AddCloudUploadJob(const ZTString& key, int32_t templatesOnly);
    bool HasPendingCloudUploadJob(const ZTString& key);
    // The preparation of the job at the index; a pass (or the resume of a paused job) by id.
    bool StartCloudUploadJobAt(int32_t index);
    bool StartCloudUploadPass(uint64_t jobId);

    // The environment backup (kind 9): refused while a window of the family's applications is alive. The
    // first phase by list position, the upload phase by id.
    bool AddEnvironmentBackupJob();
    bool StartEnvironmentBackupJob(int32_t index);
    bool StartEnvironmentBackupUpload(uint64_t jobId);

    // The preinstalled materials: kind 12 for a content id, else kind 13; a second request adds a second
    // job. The check run by list position; an item run (or the resume of a paused job) by id.
    bool AddPreinstallDownloadJob(const ZTString& contentId, const ZTString& text2, const ZTString& text3,
                                  int32_t fillMode, int32_t reinstallMode);
    bool StartPreinstallCheckJob(int32_t index);
    bool StartPreinstallDownloadJob(uint64_t jobId);
    // The completions: 1 while the job goes on or ended normally, 0 when it failed.
    int32_t OnPreinstallCheckJobEnd(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job);
    int32_t OnPreinstallDownloadJobEnd(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job);

    // The file job: a kind-0 job holding a file record.
    bool AddFileJob(const ZTString& destinationPath, const ZTString& sourceUrl, int32_t extractArchive,
                    int32_t openFolder);
    bool StartFileDownload(uint64_t jobId);
    bool StartFileExtraction(uint64_t jobId);
    // A paused file job goes on where it stopped: a finished download goes on to its extraction.
    bool ResumeFileJob(uint64_t jobId);

    // The print order (kind 3).
    bool AddPrintOrderJob(const ZTString& packageFolder, const ZTString& title, const ZTString& token);
    bool StartPrintOrderJob(int32_t index);

    // The material download (kind 0) and upload (kind 1).
    bool AddMaterialUploadJob(const ZTString& folder, const ZTString& title, const ZTString& token,
                              const ZTString& contentId, const ZTString& folderName, const ZTString& userId,
                              const ZTString& updateItem, const ZTString& uploadField,
                              const std::vector<std::shared_ptr<ZTString>>& fieldNames,
                              const std::vector<std::shared_ptr<ZTString>>& fieldValues,
                              const ZTHTTPFilePartMap& fileParts);
    bool StartMaterialUploadJob(int32_t index);
    bool AddMaterialDownloadJob(const ZTString& folder, int32_t updateFlag, const ZTString& token,
                                const ZTString& userId, const ZTString& contentId, const ZTString& storedText,
                                const ZTString& folderName, const ZTString& selection, const ZTString& updateNumber,
                                int32_t storedNumber, int32_t storedNumber2, int32_t updatePackageFlag,
                                int32_t storedNumber3);
    bool StartMaterialDownloadJob(int32_t index);
    bool ResumeMaterialDownloadJob(uint64_t jobId);
    bool StartMaterialFileDownloadStep(uint64_t jobId);
    bool StartMaterialInstallStep(uint64_t jobId);

    // The installed material check (kind 11): the list phase by list position, one item pass (or the
    // resume of a paused job) by id. A second check job is not refused.
    bool AddInstalledCheckJob();
    bool StartInstalledCheckJob(int32_t index);
    bool ContinueInstalledCheckJob(uint64_t jobId);

    // The fanzine upload (kind 2). The caller's texts travel with the job to the upload call only.
    bool AddFanzineUploadJob(const ZTString& folder, const ZTString& displayName, const ZTString& text1,
                             const ZTString& text2, const ZTString& text3,
                             const std::vector<std::shared_ptr<ZTString>>& texts1,
                             const std::vector<std::shared_ptr<ZTString>>& texts2, const ZTHTTPFilePartMap& formFields);
    bool StartFanzineUploadJob(int32_t index);
    // The completion: 1 while the job goes on or ended well, 0 when it failed or was cancelled.
    int32_t OnFanzineUploadJobEvent(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job);

    // Starts at most one job.
    void Dispatch();
    // The starter contract for the kinds: launches a phase of the job at the list position (its job id
    // reset first) or of the job with the id, stores the new id and, unless it is negative, sets the
    // running state. A launch that throws leaves the job Failed and answers false.
    bool StartPhaseAt(int32_t index, int32_t runningState, const JobBody& body, const JobCompletion& completion);
    bool StartPhaseOf(uint64_t jobId, int32_t runningState, const JobBody& body, const JobCompletion& completion);

    // Any thread: the progress pulse of one job, +3 every 500 ms.
    void ScheduleProgressUpdate(uint64_t jobId);
    void CancelProgressUpdate();
    static uint64_t GetPulseJobId();

    // Job threads: signing in for a group of web calls.
    bool EnsureSignedIn(ZTString& token, ZTString& userId);
    bool SignInAgain(ZTString& token);
    // Any thread: the event goes to the controller's listeners on the UI thread, and the call returns
    // when they answered it there, with their answer written into `event`. On the UI thread a plain
    // send. A quit, or the UI going away, while a job thread waits ends the wait with 0.
    uint32_t SendToUIThread(ZTEvent& event);

    // The row buttons and the pulse timer.
    uint32_t OnJobListNotification(ZTEvent& event);

private:
    ZTJobManagementController();
    bool HaveModelAndView(std::shared_ptr<ZTJobManagementModel>& model);
    bool AnyJob(const std::function<bool(const ZTJobInfo&)>& test);
    // Every record in list order, without the job lock.
    void EachJob(const std::function<void(ZTJobInfo&)>& visit);
    bool StartFirstPhase(int32_t kind, int32_t index);
    bool StartLaterPhase(int32_t kind, uint64_t jobId);
    bool StartPhase(const std::shared_ptr<ZTJobInfo>& job, int32_t runningState, const JobBody& body,
                    const JobCompletion& completion);
    void RelayoutAndRedraw();
    void ArmPulse();
    void DisarmPulse();
    // Now on the UI thread, else posted there; nothing once the controller is gone.
    void OnUIThread(void (ZTJobManagementController::*member)());
    void OnPauseButton(int32_t index, const std::shared_ptr<ZTJobInfo>& job);
    void OnStopButton(int32_t index, const std::shared_ptr<ZTJobInfo>& job);
    void ShowBusyAlert();
    bool IsUIThread() const;

    std::shared_ptr<ZTMaterialManageModel> m_materialModel;
    std::shared_ptr<ZTDocumentManageModel> m_documentModel;
    ZTCriticalSection m_jobLock;
    std::atomic<int32_t> m_pulseArmed{0};
    ZTTimer m_pulseTimer;
    uint32_t m_uiThreadId = 0;
};

// The callbacks of a job's web-service transfers, on its thread, with the job's record held weakly.
// Code 5 starts a transfer of value2 units, code 6 reports value1 done; false stops the transfer.
bool OnJobTransferProgress(int32_t code, int64_t value1, int64_t value2, const std::weak_ptr<ZTJobInfo>& job);
bool ShouldJobTransferContinue(int32_t code, const std::weak_ptr<ZTJobInfo>& job);
// ShouldJobTransferContinue as a transfer's progress callback.
ZTHTTPProgressFunction JobTransferCallback(const std::weak_ptr<ZTJobInfo>& job);
// The stop test of every request a phase of the job makes (listings and counts too): 0 at any step once
// the job is being stopped or cancelled, or is gone. The phases of the cloud synchronisations run under it.
ZTHTTPProgressFunction JobStopCallback(const std::weak_ptr<ZTJobInfo>& job);
// The same for a job found by its id through the controller of the process.
bool OnJobTransferProgress(int32_t code, int64_t value1, int64_t value2, uint64_t jobId);
bool ShouldJobTransferContinue(int32_t code, uint64_t jobId);

} // namespace Zantor
