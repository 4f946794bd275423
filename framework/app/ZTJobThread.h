#pragma once
// The one job thread of the process: admits job requests up to a limit, keeps the others waiting in
// arrival order, runs each admitted job on a thread of its own, relays cancel requests and, at quit,
// cancels everything and ends. Reports reach the requester on the UI thread through a reply signal that
// belongs to the one job.
#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "framework/app/ZTJob.h"
#include "framework/app/ZTSignalCombiner.h"
#include "framework/foundation/ZTCriticalSection.h"

namespace Zantor {

class ZTJobThread {
public:
    using ReplySignal = boost::signals2::signal<uint32_t(ZTEvent&), ZTSignalCombinerLast<uint32_t>>;
    using Receiver = ReplySignal::slot_type;

    // Creates the job thread and starts it, unless it exists.
    static void Create();
    static bool Exists();
    // Nothing without a job thread.
    static void SetMaxRunning(int32_t count);
    // Any thread. Queues a copy of the request with a new reply signal that the receiver is connected
    // to; answers the job id (1, 2, ...). Run classes: 1 low, 2 normal, 3 starts at once even beyond the
    // limit, 4 lowest and not counted. ZTException code 1 without a job thread.
    static uint64_t AddJob(boost::signals2::connection& connection, JobFunction function, const ZTEvent& request,
                           const Receiver& receiver, int32_t runClass);
    static uint64_t AddJobDetached(JobFunction function, const ZTEvent& request, const Receiver& receiver,
                                   int32_t runClass);
    // ZTException code 1 without a job thread.
    static void RequestCancel(uint64_t id);
    static void RequestQuit();
    // After the job thread reported its end: waits for its thread and frees it.
    static void Destroy();

    // Sets the report kind and the result and hands the event to the UI thread; an event without a
    // reply signal is not reported.
    static void Report(ZTEvent& event, int64_t result, int32_t wait);

private:
    ZTJobThread();
    ~ZTJobThread();
    ZTJobThread(const ZTJobThread&) = delete;
    ZTJobThread& operator=(const ZTJobThread&) = delete;

    uint64_t Enqueue(ZTEvent& request, JobFunction function, int32_t runClass);
    void Run();
    void StartJob(const std::shared_ptr<ZTEvent>& request);
    void RunJob(ZTEvent& event);
    void StartFirstWaiting();
    int64_t GetAdmissionCount() const;

    ZTCriticalSection m_lock;  // the id counter only
    uint64_t m_idCounter = 0;
    std::atomic<int32_t> m_maxRunning{1};
    std::vector<uint64_t> m_uncountedIds;
    int32_t m_quitting = 0;
    std::shared_ptr<ZTThread> m_thread;
    std::map<uint64_t, std::shared_ptr<ZTJob>> m_running;
    std::map<uint64_t, std::shared_ptr<ZTJob>> m_stopping;
    std::list<std::shared_ptr<ZTEvent>> m_waiting;
};

// On the UI thread, for every event of the job report kind: emits a copy without the control, run
// class, job function and reply signal parameters on the job's reply signal.
void DeliverJobReport(const ZTEvent& event);

} // namespace Zantor
