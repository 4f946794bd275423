#include "hub/materials/RDControllerJobs.h"

#include "framework/app/ZTJob.h"
#include "framework/app/ZTJobThread.h"

namespace Zantor::Rhodane {

uint64_t PostJob(JobBody body, JobCompletion completion, const ZTEvent& event, int32_t kind) {
    auto done = std::make_shared<JobCompletion>(std::move(completion));
    ZTJobThread::Receiver receiver([done](ZTEvent& report) -> uint32_t {
        if (ZTJob::GetResultCode(report) == ZTJob::kResultProgress) return 0;
        if (*done) (*done)(report);
        return 1;
    });
    return ZTJobThread::AddJobDetached(std::move(body), event, receiver, kind);
}

void CancelJob(uint64_t id) noexcept {
    try {
        ZTJobThread::RequestCancel(id);
    } catch (...) {
    }
}

bool IsJobCancelRequested() {
    // The query consumes the request it finds; what was seen once stays seen.
    const bool now = ZTJob::IsCancelRequested();
    return now || ZTJob::IsCancelSeen();
}

} // namespace Zantor::Rhodane
