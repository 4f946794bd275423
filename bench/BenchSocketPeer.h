#pragma once
// Second processes of a benchmark program, killed at exit, and the plain anchor of cross-process
// transfers: a peer on a Unix socket pair that reads each size-prefixed message whole and answers its size.
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

inline std::vector<pid_t>& BenchChildren() {
    static std::vector<pid_t> v;
    return v;
}

inline void KillBenchChildren() {
    for (pid_t p : BenchChildren()) {
        kill(p, SIGKILL);
        waitpid(p, nullptr, 0);
    }
}

// Remembers a forked child, to be killed when the program ends.
inline void KeepBenchChild(pid_t pid) {
    // The list is made before the exit hook is registered, so that it still exists when the hook runs.
    std::vector<pid_t>& children = BenchChildren();
    static const bool registered = (std::atexit(KillBenchChildren), true);
    (void)registered;
    children.push_back(pid);
}

// The socket to the echoing peer, made on first use.
inline int SocketSizeEcho() {
    static int fd = [] {
        int sv[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return -1;
        pid_t pid = fork();
        if (pid == 0) {
            close(sv[0]);
            std::vector<char> buf(1 << 20);
            for (;;) {
                uint32_t size;
                if (recv(sv[1], &size, sizeof size, MSG_WAITALL) != sizeof size) _exit(0);
                if (size > buf.size() || recv(sv[1], buf.data(), size, MSG_WAITALL) != ssize_t(size)) _exit(0);
                if (send(sv[1], &size, sizeof size, 0) != sizeof size) _exit(0);
            }
        }
        close(sv[1]);
        KeepBenchChild(pid);
        return sv[0];
    }();
    return fd;
}
