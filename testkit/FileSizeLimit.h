#pragma once
// Runs a piece of a test in a forked child whose files cannot grow past a given size, as on a disk that
// fills up; a write past it fails with EFBIG instead of raising SIGXFSZ.
#include <csignal>
#include <cstdint>
#include <functional>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testkit {

// body's answer (0..125); 126 when the child did not finish within timeoutMs, 127 when it died.
inline int RunWithFileSizeLimit(uint64_t limitBytes, const std::function<int()>& body, int timeoutMs = 30000) {
    const pid_t child = fork();
    if (child < 0) return 127;
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{limitBytes, limitBytes};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
        int answer = 127;
        try {
            answer = body();
        } catch (...) {
        }
        _exit(answer);
    }
    // The child's process descriptor becomes readable when it ends.
    const int pidFd = int(syscall(SYS_pidfd_open, child, 0));
    pollfd ended{pidFd, POLLIN, 0};
    const bool finished = pidFd >= 0 && poll(&ended, 1, timeoutMs) == 1;
    if (pidFd >= 0) close(pidFd);
    if (!finished) kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    if (!finished) return 126;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 127;
}

} // namespace testkit
