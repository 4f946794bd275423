#pragma once
// The common record of one background job in the job list. Job bodies write their own record from their
// job thread while the UI thread draws and decides on it: the state is an atomic word changed only by
// compare-and-swap from the value read, the counters are atomic 64-bit words, and the texts sit behind a
// small lock of the record and are read as copies. The kind records stay plain data: a body and its
// completion never run at the same time.
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>

#include "framework/foundation/ZTString.h"

namespace Zantor {

struct ZTCloudDownloadJobInfo;
struct ZTCloudUploadJobInfo;
struct ZTEnvBackupUploadJobInfo;
struct ZTFileJobInfo;
struct ZTMaterialJobInfo;
struct ZTPrintJobInfo;

// Kind codes; 8 and 10 are reserved and never made.
enum : int32_t {
    kJobMaterial = 0,
    kJobMaterialUpload = 1,
    kJobFanzineUpload = 2,
    kJobPrintOrder = 3,
    kJobCloudUploadOne = 4,
    kJobCloudUploadAll = 5,
    kJobCloudDownloadOne = 6,
    kJobCloudDownloadAll = 7,
    kJobEnvBackup = 9,
    kJobPreinstallListing = 11,
    kJobPreinstallOne = 12,
    kJobPreinstallAll = 13,
    kJobKindCount = 14,
};

// State codes.
enum : int32_t {
    kJobWaiting = 0,
    kJobDownloading = 1,
    kJobProcessing = 2,
    kJobExtracting = 3,
    kJobPreparing = 4,
    kJobUploading = 5,
    kJobPausing = 6,
    kJobPausingThenNext = 7,
    kJobPaused = 8,
    kJobCancelling = 9,
    kJobStopping = 10,
    kJobCancelled = 11,
    kJobFailed = 12,
    kJobCompleted = 13,
};

// {1, 2, 4, 5, 6, 7, 9, 10}: while any job is in it no other job starts.
bool IsRunningJobState(int32_t state) noexcept;
// {11, 12, 13}.
bool IsFinishedJobState(int32_t state) noexcept;

class ZTJobInfo {
public:
    ZTJobInfo();
    ~ZTJobInfo();
    ZTJobInfo(const ZTJobInfo&) = delete;
    ZTJobInfo& operator=(const ZTJobInfo&) = delete;

    // Empties every kind record and text and sets every number to 0.
    void Reset();

    // Kind records; a job holds the one of its kind.
    std::shared_ptr<ZTMaterialJobInfo> material;
    std::shared_ptr<ZTFileJobInfo> file;
    std::shared_ptr<ZTPrintJobInfo> print;
    std::shared_ptr<ZTCloudUploadJobInfo> upload;
    std::shared_ptr<ZTCloudDownloadJobInfo> download;
    std::shared_ptr<ZTEnvBackupUploadJobInfo> backup;

    // The framework job that runs the current phase.
    uint64_t GetJobId() const noexcept { return m_jobId.load(std::memory_order_acquire); }
    void SetJobId(uint64_t id) noexcept { m_jobId.store(id, std::memory_order_release); }

    int32_t GetKind() const noexcept { return m_kind.load(std::memory_order_acquire); }
    void SetKind(int32_t kind) noexcept { m_kind.store(kind, std::memory_order_release); }

    int32_t GetState() const noexcept { return m_state.load(std::memory_order_acquire); }
    // Replaces the state only while it still is `expected`; false, with expected updated to the state
    // met, when it changed meanwhile.
    bool ChangeState(int32_t& expected, int32_t desired) noexcept;
    // From the state read now to `desired`; for the UI thread's own decisions and the add operations.
    void SetState(int32_t state) noexcept { m_state.store(state, std::memory_order_release); }
    // A pause or cancel request: saved state := the state replaced, as one step against the body's own
    // changes. False, nothing changed, when the state met is not one of `from` (a bit per state code).
    bool RequestState(uint32_t from, int32_t desired) noexcept;

    int32_t GetSavedState() const noexcept { return m_savedState.load(std::memory_order_acquire); }
    void SetSavedState(int32_t state) noexcept { m_savedState.store(state, std::memory_order_release); }

    uint64_t GetProgressTotal() const noexcept { return m_progressTotal.load(std::memory_order_acquire); }
    uint64_t GetProgressDone() const noexcept { return m_progressDone.load(std::memory_order_acquire); }
    uint64_t GetStepTotal() const noexcept { return m_stepTotal.load(std::memory_order_acquire); }
    uint64_t GetStepDone() const noexcept { return m_stepDone.load(std::memory_order_acquire); }
    void SetProgressTotal(uint64_t n) noexcept { m_progressTotal.store(n, std::memory_order_release); }
    void SetProgressDone(uint64_t n) noexcept { m_progressDone.store(n, std::memory_order_release); }
    void AddProgressDone(uint64_t n) noexcept { m_progressDone.fetch_add(n, std::memory_order_acq_rel); }
    void SetStepTotal(uint64_t n) noexcept { m_stepTotal.store(n, std::memory_order_release); }
    void SetStepDone(uint64_t n) noexcept { m_stepDone.store(n, std::memory_order_release); }

    // Texts, as copies.
    ZTString GetTitle() const;
    void SetTitle(const ZTString& text);
    ZTString GetErrorText() const;
    void SetErrorText(const ZTString& text);
    ZTString GetNoticeText() const;
    void SetNoticeText(const ZTString& text);
    ZTString GetStepLabel() const;
    void SetStepLabel(const ZTString& text);
    // The signed-in user's account-service id.
    ZTString GetArgumentText() const;
    void SetArgumentText(const ZTString& text);

    // UI thread only: the pressed looks of the row's two buttons.
    int32_t pauseButtonDown = 0;
    int32_t stopButtonDown = 0;
    // "UseCloudSyncMaterial", "UseCloudSync" and "UseCloudSyncPrefBackup" as read when the job started.
    int32_t configSnapshot[3] = {0, 0, 0};
    std::atomic<int32_t> ended{0};

private:
    std::atomic<uint64_t> m_jobId{0};
    std::atomic<int32_t> m_kind{0};
    std::atomic<int32_t> m_state{0};
    std::atomic<int32_t> m_savedState{0};
    std::atomic<uint64_t> m_progressTotal{0};
    std::atomic<uint64_t> m_progressDone{0};
    std::atomic<uint64_t> m_stepTotal{0};
    std::atomic<uint64_t> m_stepDone{0};
    mutable std::mutex m_textLock;
    ZTString m_title;
    ZTString m_errorText;
    ZTString m_noticeText;
    ZTString m_stepLabel;
    ZTString m_argumentText;
};

// A bit per state code, for RequestState.
constexpr uint32_t JobStates(std::initializer_list<int32_t> states) {
    uint32_t bits = 0;
    for (int32_t s : states) bits |= 1u << s;
    return bits;
}

} // namespace Zantor
