#pragma once
// A fork while another thread holds a process-wide lock: the holder lets go only once the fork has begun and
// then waits for that lock (a fork that takes it first) or is over (one that does not), so that a child forked
// under the held lock is made whichever way. The child runs its body under a limit: one that hangs on the lock
// copied held ends by the limit's signal.
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

namespace testkit {

namespace forkheld {

// A fork's first and last steps in the parent, told by handlers of the kit's own: a fork runs the first before
// the handlers registered earlier and the last after them.
inline std::atomic<bool> gBegun{false}, gOver{false};

// How long the holder waits for the fork, and the child for its body.
constexpr auto kHoldLimit = std::chrono::seconds(20);
constexpr unsigned kChildLimitSeconds = 20;

// The thread tid waits in the kernel (for a lock, say).
inline bool IsWaiting(pid_t tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'S';
}

struct SHolder {
    pid_t forker = 0;
    std::atomic<bool> held{false}, returned{false};
    bool timedOut = false;
};

inline void HoldUntilForked(void* context) {
    auto& h = *static_cast<SHolder*>(context);
    h.held = true;
    const auto limit = std::chrono::steady_clock::now() + kHoldLimit;
    while (!(gBegun && (gOver || IsWaiting(h.forker)))) {
        if (std::chrono::steady_clock::now() > limit) {
            h.timedOut = true;
            return;
        }
        std::this_thread::yield();
    }
}

} // namespace forkheld

// The lock's holder for tests: runs whileHeld(context) holding it.
using LockHolder = void (*)(void (*whileHeld)(void* context), void* context);

// Forks while another thread holds the lock hold takes, and runs body in the child (its exit status: 0 for
// done). "" when the child ended done within its limit, else what went wrong.
inline std::string ForkWhileHeld(LockHolder hold, const std::function<int()>& body) {
    using namespace forkheld;
    static const int handlers = pthread_atfork([] { gBegun = true; }, [] { gOver = true; }, nullptr);
    if (handlers != 0) return "no fork handlers";
    gBegun = gOver = false;
    // Shared with the holding thread, which a hold that neither holds nor returns leaves behind.
    const auto holder = std::make_shared<SHolder>();
    holder->forker = pid_t(syscall(SYS_gettid));
    std::thread holding([hold, holder] {
        hold(HoldUntilForked, holder.get());
        holder->returned = true;
    });
    const auto limit = std::chrono::steady_clock::now() + kHoldLimit;
    while (!holder->held && !holder->returned && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
    if (!holder->held) {
        if (!holder->returned) {
            holding.detach();
            return "the lock was neither held nor let go within its limit";
        }
        holding.join();
        return "the lock was never held";
    }
    const pid_t child = fork();
    if (child == 0) {
        alarm(kChildLimitSeconds);
        _exit(body());
    }
    holding.join();
    if (child < 0) return "no fork";
    int status = 0;
    if (waitpid(child, &status, 0) != child) return "the child was not waited for";
    if (holder->timedOut) return "the fork neither waited for the lock nor ended";
    if (WIFSIGNALED(status))
        return "the child hung, ended by its limit of " + std::to_string(kChildLimitSeconds) + " s (signal " +
               std::to_string(WTERMSIG(status)) + ")";
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the child's body failed (status " + std::to_string(WEXITSTATUS(status)) + ")";
    return {};
}

} // namespace testkit
