#include "framework/app/ZTJobThread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "framework/foundation/ZTException.h"
#include "win32compat/Windows.h"

namespace Zantor {
namespace {

std::atomic<ZTJobThread*> gJobThread{nullptr};

// A report that the sender waits for. It travels posted, behind the reports posted before it; the one
// copy parked in the event pool holds the latch, which opens when that copy is freed after its handling.
ZTIdentifier JobHandledLatchKey;

struct HandledState {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
};

struct HandledLatch {
    explicit HandledLatch(std::shared_ptr<HandledState> s) : state(std::move(s)) {}
    ~HandledLatch() {
        {
            std::lock_guard<std::mutex> hold(state->mutex);
            state->done = true;
        }
        state->changed.notify_all();
    }
    std::shared_ptr<HandledState> state;
};

// Until the report was handled, or the application window that would handle it is gone.
void WaitUntilHandled(HandledState& state) {
    std::unique_lock<std::mutex> hold(state.mutex);
    while (!state.done) {
        if (state.changed.wait_for(hold, std::chrono::milliseconds(100), [&] { return state.done; })) break;
        const HWND window = GetApplicationMessageWindow();
        if (!window || !IsWindow(window)) break;
    }
}

ZTJobThread* RequireJobThread() {
    ZTJobThread* self = gJobThread.load(std::memory_order_acquire);
    if (!self) throw ZTException(1, "", 0, "");
    return self;
}

int64_t ReadInt(const ZTEvent& event, uint32_t key, int64_t absent) {
    int64_t value = absent;
    event.GetParameters().GetInt64Value(key, value);
    return value;
}

std::shared_ptr<ZTJobThread::ReplySignal> ReadReplySignal(const ZTEvent& event) {
    std::shared_ptr<ZTJobThread::ReplySignal> reply;
    event.GetParameters().GetValue(JobReplySignalKey, reply);
    return reply;
}

ZTEvent ControlEvent(int64_t control) {
    ZTEvent event;
    ZTJob::SetControlCode(event, control);
    return event;
}

} // namespace

ZTJobThread::ZTJobThread() = default;

ZTJobThread::~ZTJobThread() = default;

void ZTJobThread::Create() {
    if (gJobThread.load(std::memory_order_acquire)) return;
    auto* self = new ZTJobThread;
    try {
        self->m_thread = std::make_shared<ZTThread>();
        self->m_thread->Start([self] { self->Run(); }, 1);
    } catch (...) {
        delete self;
        throw;
    }
    gJobThread.store(self, std::memory_order_release);
}

bool ZTJobThread::Exists() { return gJobThread.load(std::memory_order_acquire) != nullptr; }

void ZTJobThread::SetMaxRunning(int32_t count) {
    if (ZTJobThread* self = gJobThread.load(std::memory_order_acquire)) self->m_maxRunning.store(count);
}

uint64_t ZTJobThread::AddJob(boost::signals2::connection& connection, JobFunction function, const ZTEvent& request,
                             const Receiver& receiver, int32_t runClass) {
    ZTJobThread* self = RequireJobThread();
    auto reply = std::make_shared<ReplySignal>();
    connection = reply->connect(receiver, boost::signals2::at_back);
    ZTEvent copy(request);
    copy.GetParameters().SetValue(JobReplySignalKey, reply);
    return self->Enqueue(copy, std::move(function), runClass);
}

uint64_t ZTJobThread::AddJobDetached(JobFunction function, const ZTEvent& request, const Receiver& receiver,
                                     int32_t runClass) {
    boost::signals2::connection connection;
    return AddJob(connection, std::move(function), request, receiver, runClass);
}

void ZTJobThread::RequestCancel(uint64_t id) {
    ZTEvent event = ControlEvent(3);
    ZTJob::SetJobId(event, id);
    RequireJobThread()->m_thread->Post(event);
}

void ZTJobThread::RequestQuit() { RequireJobThread()->m_thread->Post(ControlEvent(4)); }

void ZTJobThread::Destroy() {
    ZTJobThread* self = gJobThread.load(std::memory_order_acquire);
    if (!self) return;
    self->m_thread->Join();
    gJobThread.store(nullptr, std::memory_order_release);
    delete self;
}

uint64_t ZTJobThread::Enqueue(ZTEvent& request, JobFunction function, int32_t runClass) {
    ZTAutoCriticalSection hold(m_lock);
    const uint64_t id = ++m_idCounter;
    ZTJob::SetJobId(request, id);
    ZTJob::SetControlCode(request, 1);
    ZTJob::SetRunClass(request, runClass);
    request.GetParameters().SetValue(JobFunctionKey, std::move(function));
    // Posted under the lock, so that requests arrive in the order of their ids.
    m_thread->Post(request);
    return id;
}

void ZTJobThread::Report(ZTEvent& event, int64_t result, int32_t wait) {
    if (!ReadReplySignal(event)) return;
    event.SetKind(JobReportEvent);
    ZTJob::SetResultCode(event, result);
    if (!wait) {
        PostEventToApplication(event, 0);
        return;
    }
    // Sent, it would overtake the progress reports still queued; posted, it comes after them.
    auto state = std::make_shared<HandledState>();
    bool posted = false;
    {
        ZTEvent copy(event);
        copy.GetParameters().SetValue(JobHandledLatchKey, std::make_shared<HandledLatch>(state));
        posted = PostEventToApplication(copy, 0) != 0;
    }
    if (posted) WaitUntilHandled(*state);
}

int64_t ZTJobThread::GetAdmissionCount() const { return int64_t(m_running.size()) - int64_t(m_uncountedIds.size()); }

void ZTJobThread::StartFirstWaiting() {
    if (m_waiting.empty()) return;
    std::shared_ptr<ZTEvent> request = m_waiting.front();
    m_waiting.pop_front();
    StartJob(request);
}

void ZTJobThread::Run() {
    // Quitting waits for this event, so it is posted however the loop ends, a throw included.
    struct EndNotice {
        ~EndNotice() {
            try {
                PostEventToApplication(ZTEvent(JobThreadEndedEvent), 0);
            } catch (...) {
            }
        }
    } endNotice;
    while (!m_quitting || !m_running.empty() || !m_stopping.empty()) {
        const std::shared_ptr<ZTEvent> event = ZTThread::WaitEvent();
        if (!event) continue;
        int64_t control = 0;
        if (!event->GetParameters().GetInt64Value(JobControlKey, control)) continue;
        switch (control) {
        case 4: {
            m_quitting = 1;
            for (auto& [id, job] : m_running) {
                job->Post(ControlEvent(3));
                m_stopping.emplace(id, std::move(job));
            }
            m_running.clear();
            for (const std::shared_ptr<ZTEvent>& request : m_waiting) Report(*request, ZTJob::kResultCancelled, 0);
            m_waiting.clear();
            break;
        }
        case 1: {
            if (m_quitting) {
                Report(*event, ZTJob::kResultCancelled, 0);
                break;
            }
            const int64_t runClass = ReadInt(*event, JobRunClassKey, 2);
            if (GetAdmissionCount() < m_maxRunning.load() || runClass == 3 || runClass == 4)
                StartJob(event);
            else
                m_waiting.push_back(event);
            break;
        }
        case 2: {
            const uint64_t id = uint64_t(ReadInt(*event, JobIdKey, 0));
            if (id == 0) break;
            m_uncountedIds.erase(std::remove(m_uncountedIds.begin(), m_uncountedIds.end(), id), m_uncountedIds.end());
            auto running = m_running.find(id);
            if (running != m_running.end()) {
                // Destroying the job waits for its thread, which has nothing left to do but end.
                m_running.erase(running);
                StartFirstWaiting();
            } else {
                m_stopping.erase(id);
            }
            break;
        }
        case 3: {
            const uint64_t id = uint64_t(ReadInt(*event, JobIdKey, 0));
            if (id == 0) break;
            auto running = m_running.find(id);
            if (running != m_running.end()) {
                running->second->Post(ControlEvent(3));
                m_stopping.emplace(id, std::move(running->second));
                m_running.erase(running);
                StartFirstWaiting();
                break;
            }
            auto waiting = std::find_if(m_waiting.begin(), m_waiting.end(), [id](const std::shared_ptr<ZTEvent>& r) {
                return uint64_t(ReadInt(*r, JobIdKey, 0)) == id;
            });
            if (waiting != m_waiting.end()) {
                Report(**waiting, ZTJob::kResultCancelled, 0);
                m_waiting.erase(waiting);
            }
            break;
        }
        default:
            break;
        }
    }
}

void ZTJobThread::StartJob(const std::shared_ptr<ZTEvent>& request) {
    const uint64_t id = uint64_t(ReadInt(*request, JobIdKey, 0));
    if (id == 0) return;
    const int64_t runClass = ReadInt(*request, JobRunClassKey, 2);
    auto job = std::make_shared<ZTJob>();
    m_running.emplace(id, job);
    int32_t priority = 3;
    if (runClass == 1) priority = 2;
    if (runClass == 3) priority = 4;
    if (runClass == 4) {
        priority = 1;
        m_uncountedIds.push_back(id);
    }
    job->SetPriority(priority);
    try {
        job->Start([this](ZTEvent& event) { RunJob(event); }, *request);
    } catch (const ZTException&) {
        // No thread could be had: the request ends as one that never ran.
        m_running.erase(id);
        m_uncountedIds.erase(std::remove(m_uncountedIds.begin(), m_uncountedIds.end(), id), m_uncountedIds.end());
        Report(*request, ZTJob::kResultCancelled, 0);
    }
}

void ZTJobThread::RunJob(ZTEvent& event) {
    const uint64_t id = ZTJob::GetJobId(event);
    const std::shared_ptr<ReplySignal> reply = ReadReplySignal(event);
    JobFunction function;
    bool threw = false;
    if (event.GetParameters().GetValue(JobFunctionKey, function)) {
        event.EraseParameter(JobControlKey);
        event.EraseParameter(JobRunClassKey);
        event.EraseParameter(JobFunctionKey);
        try {
            function(event);
        } catch (...) {
            // The job still reports, with what it stored, but never as finished.
            threw = true;
        }
    }
    if (id != 0) ZTJob::SetJobId(event, id);
    if (reply) event.GetParameters().SetValue(JobReplySignalKey, reply);
    int64_t result = ReadInt(event, JobResultKey, threw ? ZTJob::kResultFailed : ZTJob::kResultFinished);
    if (threw && result == ZTJob::kResultFinished) result = ZTJob::kResultFailed;
    // Waits until the UI thread has handled the final report.
    Report(event, result, 1);
    ZTJob::SetControlCode(event, 2);
    m_thread->Post(event);
}

void DeliverJobReport(const ZTEvent& event) {
    const std::shared_ptr<ZTJobThread::ReplySignal> reply = ReadReplySignal(event);
    if (!reply) return;
    ZTEvent copy(event);
    copy.EraseParameter(JobControlKey);
    copy.EraseParameter(JobRunClassKey);
    copy.EraseParameter(JobFunctionKey);
    copy.EraseParameter(JobReplySignalKey);
    copy.EraseParameter(JobHandledLatchKey);
    if (reply->num_slots() > 0) (*reply)(copy);
}

} // namespace Zantor
