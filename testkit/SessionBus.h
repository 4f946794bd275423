#pragma once
// A private session bus for tests: dbus-daemon started with the session configuration on an address of
// its own, ended with the object. Programs started with Environment() talk to it as to a desktop's bus.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "testkit/QuietSpawn.h"

namespace testkit {

class SessionBus {
public:
    static constexpr const char* kProgram = "/usr/bin/dbus-daemon";
    static constexpr int kStartLimitMs = 10000;

    static bool Available() { return access(kProgram, X_OK) == 0; }

    // False when the daemon cannot be started or names no address within the limit.
    bool Start() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return false;
        pid_ = QuietSpawn({kProgram, "--session", "--nofork", "--nopidfile", "--print-address=3"},
                          SpawnOptions{nullptr, fds[1], 3, false});
        close(fds[1]);
        if (pid_ < 0) {
            close(fds[0]);
            return false;
        }
        // The address comes as one line once the bus accepts clients; an end of file means it failed.
        std::string line;
        for (;;) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, kStartLimitMs) <= 0) break;
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            line += c;
        }
        close(fds[0]);
        address_ = line;
        return !address_.empty();
    }
    ~SessionBus() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& Address() const { return address_; }
    // The environment entry that points programs at this bus.
    std::string Environment() const { return "DBUS_SESSION_BUS_ADDRESS=" + address_; }

private:
    pid_t pid_ = -1;
    std::string address_;
};

} // namespace testkit
