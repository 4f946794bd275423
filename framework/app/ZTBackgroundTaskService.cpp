/*
 * Queues work with its completion and event, runs it on worker threads and posts the completion as
 * an event handler. PostBackgroundCall starts threads on demand and each runs WorkerLoop until the
 * service stops. g_serviceLock guards the service pointer and the count of ends, while the
 * service's own lock guards its queue, limit and counters; no function here holds both at once.
 * DestroyBackgroundTaskService detaches the service first, then joins its workers and cuts off
 * undelivered completions.
 */
#include "framework/app/ZTBackgroundTaskService.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTEventSignal.h"
#include "framework/app/ZTIdentifier.h"

namespace Zantor {

namespace {

ZTIdentifier BackgroundTaskFailedKey;

struct STask {
    BackgroundWork work;
    BackgroundCompletion completion;
    ZTEvent event;
};

struct SService {
    std::mutex lock;
    std::condition_variable wake;
    std::deque<STask> queue;
    std::vector<std::thread> workers;
    std::vector<boost::signals2::connection> deliveries;
    int32_t limit = 1;
    // Counts works being executed, not threads: after the limit drops there may be more threads
    // than may run work.
    int32_t running = 0;
    // Counts only workers that have reached their wait. A thread just started is not in it yet, so
    // two posts in quick succession can start two threads.
    int32_t idle = 0;
    // Set under the lock; read without it by the service's works.
    std::atomic<bool> stopping{false};
};

// The service whose worker the calling thread is, if any; kept alive by the worker's loop.
thread_local const SService* t_workerOf = nullptr;

std::mutex g_serviceLock;
std::shared_ptr<SService> g_service;
// The ends under way, which another end waits for (under g_serviceLock).
int32_t g_ending = 0;
std::condition_variable g_ended;

std::shared_ptr<SService> Service() {
    std::lock_guard<std::mutex> hold(g_serviceLock);
    return g_service;
}

void WorkerLoop(std::shared_ptr<SService> s) {
    t_workerOf = s.get();
    std::unique_lock<std::mutex> hold(s->lock);
    for (;;) {
        ++s->idle;
        // Stopping wins over queued work. With the limit lowered from 4 to 2 while four works run,
        // no new one starts until running has fallen to 1.
        s->wake.wait(hold, [&] { return s->stopping || (!s->queue.empty() && s->running < s->limit); });
        --s->idle;
        if (s->stopping) return;
        STask task = std::move(s->queue.front());
        s->queue.pop_front();
        ++s->running;
        // Work and posting run without the lock, so other threads can post and other workers can
        // take tasks meanwhile.
        hold.unlock();
        try {
            if (task.work) task.work(task.event);
        } catch (...) {
            task.event.SetUnsignedParameter(BackgroundTaskFailedKey, 1);
        }
        boost::signals2::connection delivery;
        if (task.completion) {
            try {
                // Copies of the handler share this one completion object instead of each copying
                // its captured state.
                auto completion = std::make_shared<BackgroundCompletion>(std::move(task.completion));
                delivery = PostEventWithHandler(task.event, [completion](ZTEvent& e) { return (*completion)(e); });
            } catch (...) {
            }
        }
        hold.lock();
        // A default connection is not connected, so nothing is kept when there was no completion
        // or posting it threw.
        if (delivery.connected()) s->deliveries.push_back(delivery);
        --s->running;
        s->wake.notify_all();
    }
}

} // namespace

void CreateBackgroundTaskService() {
    std::lock_guard<std::mutex> hold(g_serviceLock);
    if (g_service) return;
    g_service = std::make_shared<SService>();
    g_service->limit = std::max(1, int32_t(std::thread::hardware_concurrency()));
}

void DestroyBackgroundTaskService() {
    std::shared_ptr<SService> s;
    {
        std::unique_lock<std::mutex> hold(g_serviceLock);
        // Taking the pointer out under the lock makes later posts return 0 and lets just one
        // caller run this end.
        s = std::move(g_service);
        if (!s) {
            // An end that another runs still waits for its works, unless the caller is one of them.
            if (!t_workerOf) g_ended.wait(hold, [] { return g_ending == 0; });
            return;
        }
        ++g_ending;
    }
    // The destructor lowers the count on every way out of the function, exceptions included, so
    // callers waiting on g_ended are released.
    struct SEnded {
        ~SEnded() {
            {
                std::lock_guard<std::mutex> hold(g_serviceLock);
                --g_ending;
            }
            g_ended.notify_all();
        }
    } ended;
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> hold(s->lock);
        s->stopping = true;
        s->queue.clear();
        // The threads are joined from a local list after the lock is released, because a worker
        // needs that lock to finish its loop.
        workers = std::move(s->workers);
    }
    s->wake.notify_all();
    for (auto& w : workers) w.join();
    // No lock is needed here: the workers are joined, and PostBackgroundCall returns before it
    // touches the list once stopping is set.
    for (auto& c : s->deliveries) c.disconnect();
}

bool HasBackgroundTaskService() noexcept {
    std::lock_guard<std::mutex> hold(g_serviceLock);
    return g_service != nullptr;
}

void SetBackgroundTaskLimit(int32_t count) {
    if (auto s = Service()) {
        std::lock_guard<std::mutex> hold(s->lock);
        // Zero and negative counts become 1. A raised limit wakes waiting workers, but further
        // threads start only with later posts.
        s->limit = std::max(1, count);
        s->wake.notify_all();
    }
}

int32_t GetBackgroundTaskLimit() {
    auto s = Service();
    if (!s) return 0;
    std::lock_guard<std::mutex> hold(s->lock);
    return s->limit;
}

bool IsBackgroundTaskStopping() noexcept {
    return t_workerOf && t_workerOf->stopping.load(std::memory_order_relaxed);
}

bool IsBackgroundTaskFailed(const ZTEvent& event) {
    uint32_t failed = 0;
    return event.FindUnsignedParameter(BackgroundTaskFailedKey, failed) && failed != 0;
}

int32_t PostBackgroundCall(BackgroundWork work, BackgroundCompletion completion, const ZTEvent& event) {
    auto s = Service();
    if (!s) return 0;
    std::lock_guard<std::mutex> hold(s->lock);
    if (s->stopping) return 0;
    s->queue.push_back(STask{std::move(work), std::move(completion), event});
    // A worker more while the limit allows one and none waits.
    if (s->idle == 0 && int32_t(s->workers.size()) < s->limit) s->workers.emplace_back(WorkerLoop, s);
    s->wake.notify_all();
    // Delivered completions need not be kept.
    std::erase_if(s->deliveries, [](const boost::signals2::connection& c) { return !c.connected(); });
    return 1;
}

} // namespace Zantor
