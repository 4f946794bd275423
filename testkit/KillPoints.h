#pragma once
// The table of kill points of an operation that changes the library in steps: the operation calls
// KillPoint() at each of its points (through a step hook of its own), and RunKilledAtPoint runs it in a
// forked child killed (SIGKILL, as a crash or a power cut ends the hub) at its n-th point. A table test runs
// the operation once to count its points, then kills it at every one of them in turn, each time starting
// the recovery and the next operation in the parent and checking that the library is whole.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace testkit {

inline int& KillPointsLeft() {
    static int left = 0;
    return left;
}
inline int& KillPointsPassed() {
    static int passed = 0;
    return passed;
}

// One point of the operation: the child armed for it dies here.
inline void KillPoint() {
    ++KillPointsPassed();
    if (KillPointsLeft() > 0 && --KillPointsLeft() == 0) raise(SIGKILL);
}

// The number of points a whole run of body passed (n 0: none is killed), or -1 when the child was killed
// at its n-th point. prepare runs first in the child (to take its own lock files, say). At most 250 points.
inline int RunKilledAtPoint(int n, const std::function<void()>& prepare, const std::function<void()>& body) {
    const pid_t child = fork();
    if (child < 0) return -2;
    if (child == 0) {
        if (prepare) prepare();
        KillPointsLeft() = n;
        KillPointsPassed() = 0;
        try {
            body();
        } catch (...) {
            // An operation that fails ends as it would in the hub; what it left is the recovery's.
        }
        _exit(KillPointsPassed() > 250 ? 251 : KillPointsPassed());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -2;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

// The safe save's points, in the order a save passes them: its side file written and flushed (by the
// writer's caller), then its commit just before and just after the move over the target.
inline const std::vector<std::string>& SafeSavePoints() {
    static const std::vector<std::string> points = {"written", "flushed", "moving", "moved"};
    return points;
}

} // namespace testkit

namespace testkit {

// The rows of the start's shared install: a child is killed while its record holds the step named (in the
// group named, when one is), at the n-th point that finds it there: an odd n just after the step was written,
// before it was taken; an even n once it was taken, before the next step is written. Run over two groups of
// twelve packages, every other row with a killed catalog writer's journal left beside the catalog.
struct SSharedInstallKillRow {
    const char* group;
    const char* step;
    int point;
};

inline const SSharedInstallKillRow kSharedInstallKillRows[] = {
    {"G0", "making group", 1}, {"G0", "making group", 2}, {"G0", "group", 1},         {"G0", "group", 2},
    {"G0", "making", 1},       {"G0", "making", 2},       {"G0", "copying", 1},       {"G0", "copying", 2},
    {"G0", "registering", 1},  {"G0", "registering", 2},  {"", "idle", 3},            {"G1", "making group", 1},
    {"G1", "making group", 2}, {"G1", "group", 1},        {"G1", "group", 2},         {"G1", "copying", 11},
    {"G1", "copying", 12},     {"G1", "registering", 23}, {"G1", "registering", 24},
};

} // namespace testkit

#include <fcntl.h>

#include <filesystem>
#include <system_error>

namespace testkit {

// A forked child shares the parent's open file descriptions, and with them its lock files' locks: each file
// under folder (the run folder's Unix path) is opened anew at the same descriptor, so that the child's locks
// die with it as another process's would. Pass it as RunKilledAtPoint's prepare.
inline void OwnLockFiles(const std::string& folder) {
    const std::string prefix = folder + "/";
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(e.path(), error).string();
        // Sockets and folders there hold no lock.
        if (error || target.rfind(prefix, 0) != 0 || !std::filesystem::is_regular_file(target, error)) continue;
        const int fd = std::stoi(e.path().filename().string());
        const int fresh = open(target.c_str(), O_RDWR | O_CLOEXEC);
        if (fresh < 0) _exit(125);
        dup2(fresh, fd);
        close(fresh);
    }
}

} // namespace testkit
