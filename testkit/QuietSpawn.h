#pragma once
// Starts a helper program of the tests (a display server, a bus, an input method) from an argument vector,
// its output to /dev/null unless a pipe takes it, optionally with one pipe end as a numbered descriptor and in a process group
// of its own. The process id, or -1.
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace testkit {

struct SpawnOptions {
    const std::vector<std::string>* env = nullptr;  // null: the test's environment
    int passFd = -1;                                // given to the program as descriptor passAs
    int passAs = -1;
    bool ownGroup = false;
};

inline pid_t QuietSpawn(const std::vector<std::string>& args, const SpawnOptions& options = {}) {
    std::vector<std::string> a = args, e = options.env ? *options.env : std::vector<std::string>{};
    std::vector<char*> av, ev;
    for (auto& s : a) av.push_back(s.data());
    av.push_back(nullptr);
    for (auto& s : e) ev.push_back(s.data());
    ev.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    if (options.ownGroup) {
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attr, 0);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.passFd >= 0 && options.passAs >= 0) posix_spawn_file_actions_adddup2(&actions, options.passFd, options.passAs);
    for (int quiet : {1, 2})
        if (quiet != options.passAs) posix_spawn_file_actions_addopen(&actions, quiet, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, av[0], &actions, &attr, av.data(), options.env ? ev.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return rc == 0 ? pid : -1;
}

} // namespace testkit
