// The locks every fork takes before it and frees after it, met by forks the lock's own holder makes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "testkit/ForkWhileHeld.h"
#include "win32compat/kernel/ForkSafeMutex.h"

namespace {

constexpr unsigned kLimitSeconds = 20;

w32c::ForkSafeMutex gSectionLock;

// body run in a child of its own under a limit: "" when it ended with 0, else how it ended.
template <typename Body>
std::string InChildUnderLimit(Body body) {
    const pid_t child = fork();
    if (child == 0) {
        alarm(kLimitSeconds);
        _exit(body());
    }
    if (child < 0) return "no fork";
    int status = 0;
    if (waitpid(child, &status, 0) != child) return "not waited for";
    if (WIFSIGNALED(status)) return "hung, ended by its limit (signal " + std::to_string(WTERMSIG(status)) + ")";
    return WEXITSTATUS(status) == 0 ? "" : "failed with " + std::to_string(WEXITSTATUS(status));
}

} // namespace

// A fork from inside a section holding the lock goes on; its child holds the lock as the forking thread did,
// ends that section and can take it again; the parent ends its section as well.
TEST(ForkSafeMutex, AForkFromInsideItsSectionGoesOnAndTheChildEndsTheSection) {
    w32c::ForkSafeMutex& lock = gSectionLock;
    EXPECT_EQ(InChildUnderLimit([&] {
                  lock.lock();
                  const pid_t inner = fork();
                  if (inner == 0) {
                      lock.unlock();
                      if (!lock.try_lock()) _exit(3);
                      lock.unlock();
                      _exit(0);
                  }
                  if (inner < 0) return 4;
                  int status = 0;
                  const bool ended = waitpid(inner, &status, 0) == inner && WIFEXITED(status);
                  lock.unlock();
                  if (!lock.try_lock()) return 5;
                  lock.unlock();
                  return ended ? WEXITSTATUS(status) : 6;
              }),
              "");
}

// A holder that never holds (its lock refused it, say) fails the kit's fork within its limit, never waiting
// for good.
TEST(ForkSafeMutex, TheKitsForkTellsAHolderThatNeverHeld) {
    EXPECT_EQ(testkit::ForkWhileHeld([](void (*)(void*), void*) {}, [] { return 0; }), "the lock was never held");
}
