#pragma once
// The job list: the job records in the order they were added. Decisions over several records are made
// under the controller's job lock; each operation here also holds the list's own small lock, since job
// bodies and transfer callbacks look records up from their threads while the UI thread adds and removes.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "framework/ui/view/ZTController.h"

namespace Zantor {

class ZTJobInfo;

class ZTJobManagementModel : public ZTModel {
public:
    static std::shared_ptr<ZTJobManagementModel> Create();
    ~ZTJobManagementModel() override;

    int32_t GetCount() const;
    // Empty at or beyond the count.
    std::shared_ptr<ZTJobInfo> GetJobAt(int32_t index) const;
    // The first record with the id.
    std::shared_ptr<ZTJobInfo> FindJob(uint64_t jobId) const;
    // FindJob, looked up six times with 10, 50, 100, 200 and 400 ms between the looks; on a job's thread
    // the wait also ends when the job was cancelled.
    std::shared_ptr<ZTJobInfo> WaitForJob(uint64_t jobId) const;
    void AddJob(const std::shared_ptr<ZTJobInfo>& job);
    // Nothing at or beyond the count.
    void RemoveJobAt(int32_t index);

private:
    mutable std::mutex m_lock;
    std::vector<std::shared_ptr<ZTJobInfo>> m_jobs;
};

// The empty model of the job panel.
class ZTJobManagementBaseModel : public ZTModel {
public:
    static std::shared_ptr<ZTJobManagementBaseModel> Create();
    ~ZTJobManagementBaseModel() override;
};

} // namespace Zantor
