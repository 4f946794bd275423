/*
 * Keeps a mutex-guarded vector of shared job records, reached by position or by id. Each call
 * locks on its own, so a count or index can be stale by the next call, while a returned record
 * stays alive after its removal from the list.
 */
#include "framework/library/jobs/ZTJobManagementModel.h"

#include "framework/app/ZTJob.h"
#include "framework/app/ZTThread.h"
#include "framework/foundation/ZTTimeSecond.h"
#include "framework/library/jobs/ZTJobInfo.h"

namespace Zantor {

std::shared_ptr<ZTJobManagementModel> ZTJobManagementModel::Create() {
    auto model = std::make_shared<ZTJobManagementModel>();
    ZTModel::CompleteCreation(model);
    return model;
}

ZTJobManagementModel::~ZTJobManagementModel() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_jobs.clear();
}

int32_t ZTJobManagementModel::GetCount() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return int32_t(m_jobs.size());
}

std::shared_ptr<ZTJobInfo> ZTJobManagementModel::GetJobAt(int32_t index) const {
    std::lock_guard<std::mutex> hold(m_lock);
    if (index < 0 || size_t(index) >= m_jobs.size()) return nullptr;
    return m_jobs[size_t(index)];
}

std::shared_ptr<ZTJobInfo> ZTJobManagementModel::FindJob(uint64_t jobId) const {
    std::lock_guard<std::mutex> hold(m_lock);
    // AddJob checks neither null nor duplicate ids, so null entries are skipped here and the
    // earliest added match wins.
    for (const auto& job : m_jobs)
        if (job && job->GetJobId() == jobId) return job;
    return nullptr;
}

// The lock is held only inside FindJob, never across a pause, so AddJob can get in between looks.
// An id that never appears costs 760 ms of pauses.
std::shared_ptr<ZTJobInfo> ZTJobManagementModel::WaitForJob(uint64_t jobId) const {
    static constexpr int64_t kPauses[] = {10, 50, 100, 200, 400};
    for (int look = 0;; ++look) {
        if (auto job = FindJob(jobId)) return job;
        // Tested before the pause, which keeps look within 0 to 4 when it indexes kPauses.
        if (look == 5 || ZTJob::IsCancelSeen()) return nullptr;
        ZTThread::Sleep(ZTTimeSecond(kPauses[look]));
    }
}

void ZTJobManagementModel::AddJob(const std::shared_ptr<ZTJobInfo>& job) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_jobs.push_back(job);
}

void ZTJobManagementModel::RemoveJobAt(int32_t index) {
    std::shared_ptr<ZTJobInfo> removed;
    std::lock_guard<std::mutex> hold(m_lock);
    if (index < 0 || size_t(index) >= m_jobs.size()) return;
    // Freed after the lock is left (declared before the holder).
    removed = m_jobs[size_t(index)];
    // Later records move down one: after removing index 1 of 3, the old index 2 is at 1.
    m_jobs.erase(m_jobs.begin() + index);
}

std::shared_ptr<ZTJobManagementBaseModel> ZTJobManagementBaseModel::Create() {
    auto model = std::make_shared<ZTJobManagementBaseModel>();
    ZTModel::CompleteCreation(model);
    return model;
}

ZTJobManagementBaseModel::~ZTJobManagementBaseModel() = default;

} // namespace Zantor
