/*
 * Writes script and input into a fresh temporary folder, starts the interpreter with its output
 * joined to a pipe, and gathers bytes until the pipe ends. Input comes from a file, so the parent
 * never has to write and read at once. The call blocks until the child has been waited for, and
 * only then removes the files and the folder.
 */
#pragma once
// Runs Debian's python3 once on a script with the given input on stdin and answers what it printed; an
// empty answer when it cannot run. For benchmarks that time a Python model beside the code.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

inline std::string RunBenchPython(const std::string& scriptText, const std::string& inputText) {
    char dir[] = "/tmp/benchpython-XXXXXX";
    if (!mkdtemp(dir)) return {};
    const std::string script = std::string(dir) + "/model.py", input = std::string(dir) + "/model.in";
    // Each stream is a temporary, closed at the end of its statement, so both files are complete
    // before the child starts.
    std::ofstream(script) << scriptText;
    std::ofstream(input) << inputText;
    std::string text;
    int pipeEnds[2];
    if (pipe(pipeEnds) == 0) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
        std::string arg0 = "/usr/bin/python3", arg1 = script;
        char* const argv[] = {arg0.data(), arg1.data(), nullptr};
        pid_t child = 0;
        const int spawned = posix_spawn(&child, arg0.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        // While the parent held this write end open, the read loop would never see the end of the
        // output.
        close(pipeEnds[1]);
        if (spawned == 0) {
            char buf[65536];
            for (ssize_t n; (n = read(pipeEnds[0], buf, sizeof buf)) != 0;) {
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) break;
                text.append(buf, size_t(n));
            }
            int status = 0;
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
        }
        close(pipeEnds[0]);
    }
    std::remove(script.c_str());
    std::remove(input.c_str());
    rmdir(dir);
    return text;
}
