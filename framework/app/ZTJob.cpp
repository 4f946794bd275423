#include "framework/app/ZTJob.h"

#include "framework/app/ZTJobThread.h"
#include "framework/foundation/ZTException.h"

namespace Zantor {

ZTIdentifier JobReportEvent;
ZTIdentifier JobThreadEndedEvent;
ZTIdentifier JobControlKey;
ZTIdentifier JobRunClassKey;
ZTIdentifier JobFunctionKey;
ZTIdentifier JobReplySignalKey;
ZTIdentifier JobIdKey;
ZTIdentifier JobResultKey;

namespace {
// Each job runs on a thread of its own, so the flags are the job's.
thread_local bool tInJob = false;
thread_local bool tCancelSeen = false;
} // namespace

ZTJob::ZTJob() = default;

// The thread returns through Run and this object's function: it must be gone before they are.
ZTJob::~ZTJob() { StopPlatformThread(); }

void ZTJob::Start(JobFunction function, const ZTEvent& request) {
    m_function = std::move(function);
    m_event = request;
    ZTThread::Start([this] { Run(); }, 1);
}

void ZTJob::Run() {
    tInJob = true;
    tCancelSeen = false;
    if (m_function) m_function(m_event);
}

uint64_t ZTJob::GetJobId(const ZTEvent& event) {
    int64_t id = 0;
    event.GetParameters().GetInt64Value(JobIdKey, id);
    return uint64_t(id);
}

int32_t ZTJob::GetResultCode(const ZTEvent& event) {
    int64_t result = 0;
    event.GetParameters().GetInt64Value(JobResultKey, result);
    return int32_t(uint32_t(uint64_t(result)));
}

bool ZTJob::IsCancelRequested() {
    while (std::shared_ptr<ZTEvent> event = PeekEvent()) {
        int64_t control = 0;
        if (event->GetParameters().GetInt64Value(JobControlKey, control) && control == 3) {
            tCancelSeen = true;
            return true;
        }
    }
    return false;
}

bool ZTJob::IsCancelSeen() {
    if (!tInJob) return false;
    if (tCancelSeen) return true;
    return IsCancelRequested();
}

void ZTJob::ReportProgress(const ZTEvent& event) {
    if (!ZTJobThread::Exists()) throw ZTException(1, "", 0, "");
    ZTEvent copy(event);
    ZTJobThread::Report(copy, kResultProgress, 0);
}

void ZTJob::SetResultCode(ZTEvent& event, int64_t code) { event.GetParameters().SetInt64Value(JobResultKey, code); }

void ZTJob::SetControlCode(ZTEvent& event, int64_t code) { event.GetParameters().SetInt64Value(JobControlKey, code); }

void ZTJob::SetRunClass(ZTEvent& event, int64_t runClass) {
    event.GetParameters().SetInt64Value(JobRunClassKey, runClass);
}

void ZTJob::SetJobId(ZTEvent& event, uint64_t id) { event.GetParameters().SetInt64Value(JobIdKey, int64_t(id)); }

} // namespace Zantor
