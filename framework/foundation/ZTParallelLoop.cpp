#include "framework/foundation/ZTParallelLoop.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Zantor {

namespace {

// Above 0 inside a loop's call and on the pool's own threads.
thread_local int32_t t_depth = 0;

struct Loop {
    const std::function<void(int32_t)>* body = nullptr;
    int32_t count = 0;
    int32_t next = 0;   // next unclaimed index (guarded by the pool lock)
    int32_t ended = 0;  // calls that have ended (guarded by the pool lock)
    std::exception_ptr failure;
};

class Pool {
public:
    explicit Pool(int32_t threads) {
        for (int32_t i = 1; i < threads; ++i) m_workers.emplace_back([this] { WorkerMain(); });
    }
    ~Pool() {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_stopping = true;
        }
        m_wake.notify_all();
        for (auto& t : m_workers) t.join();
    }

    void Run(int32_t count, const std::function<void(int32_t)>& body) {
        auto loop = std::make_shared<Loop>();
        loop->body = &body;
        loop->count = count;
        std::unique_lock<std::mutex> lock(m_lock);
        if (!m_workers.empty()) {
            m_pending.push_back(loop);
            m_wake.notify_all();
        }
        // Our own indexes first, then anyone's, until every call of our loop has ended.
        while (loop->ended < loop->count) {
            std::shared_ptr<Loop> work = loop->next < loop->count ? loop : TakePending();
            if (work) {
                RunOne(lock, work);
            } else {
                m_wake.wait(lock);
            }
        }
        // The loop leaves the queue here, so that it and its failure die on this thread rather than in
        // a worker that finds it exhausted later.
        m_pending.erase(std::remove(m_pending.begin(), m_pending.end(), loop), m_pending.end());
        const std::exception_ptr failure = loop->failure;
        lock.unlock();
        if (failure) std::rethrow_exception(failure);
    }

private:
    // The oldest loop with an unclaimed index; exhausted loops leave the queue.
    std::shared_ptr<Loop> TakePending() {
        while (!m_pending.empty()) {
            if (m_pending.front()->next < m_pending.front()->count) return m_pending.front();
            m_pending.pop_front();
        }
        return nullptr;
    }

    // Claims one index of the loop and runs it without the lock.
    void RunOne(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Loop>& work) {
        const int32_t index = work->next++;
        lock.unlock();
        std::exception_ptr failure;
        try {
            (*work->body)(index);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        if (failure && !work->failure) work->failure = failure;
        if (++work->ended == work->count) m_wake.notify_all();
    }

    void WorkerMain();

public:
    void RunWorker() {
        std::unique_lock<std::mutex> lock(m_lock);
        for (;;) {
            if (m_stopping) return;
            if (auto work = TakePending()) {
                RunOne(lock, work);
            } else {
                m_wake.wait(lock);
            }
        }
    }

private:
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<Loop>> m_pending;
    std::vector<std::thread> m_workers;
    bool m_stopping = false;
};

void Pool::WorkerMain() {
    t_depth = 1;
    RunWorker();
}

std::mutex g_poolLock;
std::unique_ptr<Pool> g_pool;
int32_t g_poolThreads = 0;
int32_t g_override = 0;

int32_t SettingWorkerCount() {
    if (const char* text = std::getenv("QUILVANE_WORKERS"); text && *text) {
        int32_t value = 0;
        const char* end = text + std::strlen(text);
        if (auto [p, ec] = std::from_chars(text, end, value); ec == std::errc() && p == end && value > 0)
            return std::min<int32_t>(value, 256);
    }
    return std::max<int32_t>(1, int32_t(std::thread::hardware_concurrency()));
}

Pool& CurrentPool() {
    std::lock_guard<std::mutex> guard(g_poolLock);
    const int32_t wanted = g_override > 0 ? g_override : SettingWorkerCount();
    if (!g_pool || g_poolThreads != wanted) {
        g_pool.reset();
        g_pool = std::make_unique<Pool>(wanted);
        g_poolThreads = wanted;
    }
    return *g_pool;
}

} // namespace

void ZTParallelLoop::For(int32_t count, const std::function<void(int32_t)>& body) {
    if (count <= 0) return;
    // Nested loops reuse the pool as it stands: rebuilding it would join the thread we run on.
    Pool* pool;
    if (t_depth > 0) {
        std::lock_guard<std::mutex> guard(g_poolLock);
        pool = g_pool.get();
    } else {
        pool = &CurrentPool();
    }
    ++t_depth;
    struct Depth {
        ~Depth() { --t_depth; }
    } depth;
    pool->Run(count, body);
}

int32_t ZTParallelLoop::GetWorkerCount() {
    std::lock_guard<std::mutex> guard(g_poolLock);
    return g_override > 0 ? g_override : SettingWorkerCount();
}

void ZTParallelLoop::SetWorkerCount(int32_t count) {
    std::lock_guard<std::mutex> guard(g_poolLock);
    g_override = std::max<int32_t>(0, count);
}

} // namespace Zantor
