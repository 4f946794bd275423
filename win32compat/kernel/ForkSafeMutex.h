#pragma once
// A process-wide lock that a fork never leaves held in the child: every one is taken before a fork (on the
// forking thread) and freed after it in the parent and the child, so that a child forked while another
// thread held one finds it free; one the forking thread holds stays its own in both. Only for a lock of
// static lifetime, made before main (a first making during a fork leaves the child it half done), under
// which no other lock is taken: the fork takes them all in turn, and a thread that waits for a second lock
// while holding one could deadlock it.
#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace w32c {

class ForkSafeMutex {
public:
    ForkSafeMutex() { Register(this); }
    ForkSafeMutex(const ForkSafeMutex&) = delete;
    ForkSafeMutex& operator=(const ForkSafeMutex&) = delete;

    void lock() {
        m_mutex.lock();
        m_owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }
    bool try_lock() {
        if (!m_mutex.try_lock()) return false;
        m_owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
        return true;
    }
    void unlock() {
        m_owner.store(std::thread::id(), std::memory_order_relaxed);
        m_mutex.unlock();
    }

private:
    // Enough for the process-wide locks of the stand-in and the framework; one more is a build's mistake.
    static constexpr int kMostLocks = 32;
    struct STable {
        std::mutex registering;  // held across a fork too: no lock joins the table meanwhile
        ForkSafeMutex* locks[kMostLocks] = {};
        // The locks the forking thread held itself: left to its sections, in both processes.
        bool ownHeld[kMostLocks] = {};
        int count = 0;
    };
    static STable& Table() {
        static auto* table = new STable;  // lives until exit: a fork may come after static destructors
        return *table;
    }
    static void TakeAllBeforeFork() {
        STable& table = Table();
        table.registering.lock();
        for (int i = 0; i < table.count; ++i) {
            ForkSafeMutex& lock = *table.locks[i];
            // Only this thread sets its own id: another holder's never reads as this one's.
            table.ownHeld[i] = lock.m_owner.load(std::memory_order_relaxed) == std::this_thread::get_id();
            if (!table.ownHeld[i]) lock.m_mutex.lock();
        }
    }
    static void FreeAllAfterFork() {
        STable& table = Table();
        for (int i = table.count; i-- > 0;)
            if (!table.ownHeld[i]) table.locks[i]->m_mutex.unlock();
        table.registering.unlock();
    }
    static void Register(ForkSafeMutex* lock) {
        static const int handlers = pthread_atfork(TakeAllBeforeFork, FreeAllAfterFork, FreeAllAfterFork);
        STable& table = Table();
        std::lock_guard<std::mutex> hold(table.registering);
        if (handlers != 0 || table.count == kMostLocks) {
            std::fprintf(stderr, "ForkSafeMutex: %s\n", handlers != 0 ? "no fork handlers" : "more locks than its table holds");
            std::abort();
        }
        table.locks[table.count++] = lock;
    }

    std::mutex m_mutex;
    std::atomic<std::thread::id> m_owner{};
};

} // namespace w32c
