#pragma once
// One background job: a job function run with its request event on a thread of its own. Inside the
// function the job polls for a cancel request, reports progress and stores its result code.
#include <cstdint>
#include <functional>

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTThread.h"

namespace Zantor {

// Every report handed to the UI thread, and the one event that tells it the job thread has ended.
extern ZTIdentifier JobReportEvent;
extern ZTIdentifier JobThreadEndedEvent;

// Parameters of requests and reports; integers are signed 64-bit values.
extern ZTIdentifier JobControlKey;      // 1 start request, 2 job finished, 3 cancel, 4 quit
extern ZTIdentifier JobRunClassKey;     // 1 to 4; absent means 2
extern ZTIdentifier JobFunctionKey;     // JobFunction
extern ZTIdentifier JobReplySignalKey;  // std::shared_ptr<ZTJobThread::ReplySignal>
extern ZTIdentifier JobIdKey;
extern ZTIdentifier JobResultKey;

using JobFunction = std::function<void(ZTEvent&)>;

class ZTJob : public ZTThread {
public:
    // Result codes of reports.
    static constexpr int32_t kResultFinished = 1;
    static constexpr int32_t kResultProgress = 2;
    static constexpr int32_t kResultCancelled = 3;
    // A job function that threw and stored no code, or the finished code.
    static constexpr int32_t kResultFailed = 4;

    ZTJob();
    ~ZTJob() override;

    // Keeps the function and the request, then starts the thread (with its queue) that calls one with
    // the other.
    void Start(JobFunction function, const ZTEvent& request);

    // 0 when absent.
    static uint64_t GetJobId(const ZTEvent& event);
    // The low 32 bits of the result; 0 when absent.
    static int32_t GetResultCode(const ZTEvent& event);

    // Inside a job function. Takes the job's queued events up to the first cancel request, which it
    // consumes: a later call answers false unless another one came.
    static bool IsCancelRequested();
    // Inside a job function: true once any cancel request was seen on this job's thread, by this query
    // or by IsCancelRequested, and from then on. False on a thread that runs no job.
    static bool IsCancelSeen();
    // Hands a copy (it must carry the job's reply signal) to the UI thread with result 2, without
    // waiting. ZTException code 1 without a job thread.
    static void ReportProgress(const ZTEvent& event);
    static void SetResultCode(ZTEvent& event, int64_t code);

    static void SetControlCode(ZTEvent& event, int64_t code);
    static void SetRunClass(ZTEvent& event, int64_t runClass);
    static void SetJobId(ZTEvent& event, uint64_t id);

private:
    void Run();

    JobFunction m_function;
    ZTEvent m_event;
};

} // namespace Zantor
