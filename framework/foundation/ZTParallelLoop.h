#pragma once
// The process's one pool of worker threads and the blocking parallel loop over it. The calling thread
// runs indexes of its own loop, and while it waits for the rest it runs indexes of any other pending
// loop, so a loop started inside a task (a layer render inside a canvas render) cannot deadlock.
#include <cstdint>
#include <functional>

namespace Zantor {

class ZTParallelLoop {
public:
    // Calls body(i) once for every i in [0, count) and returns when all calls have ended. The first
    // exception thrown by a call is rethrown here once every call has ended; the others are dropped.
    static void For(int32_t count, const std::function<void(int32_t)>& body);

    // Threads that run loops, the calling thread included: the setting QUILVANE_WORKERS, else the
    // machine's hardware threads; at least 1 (1 runs everything on the calling thread).
    static int32_t GetWorkerCount();
    // Replaces the setting for this process (0 goes back to it); the pool is rebuilt at the next loop.
    // Must not be called while a loop runs.
    static void SetWorkerCount(int32_t count);
};

} // namespace Zantor
