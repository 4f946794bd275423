/*
 * Feeds a script its input from a file and collects the answers through a pipe, in one blocking
 * call to RunPython. Hex and FromHex turn bytes into text and back, so that binary values fit the
 * line-based exchange. A failure to start or finish the interpreter is reported as a non-fatal
 * test failure and gives an empty vector, so a caller must check the number of answers before
 * indexing them.
 */
#pragma once
// Runs the machine's python3 as an independent oracle: the script reads lines on stdin and writes one
// answer line for each.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testkit/TempPrefix.h"

namespace testkit {

inline std::vector<std::string> RunPython(const std::string& script, const std::vector<std::string>& lines) {
    const std::string dir = testkit::CurrentPrefix();
    const std::string scriptPath = dir + "/oracle.py", inputPath = dir + "/oracle.in";
    // The temporary stream closes at the end of this statement and the block below closes the
    // other, so both files are fully written before the child opens them.
    std::ofstream(scriptPath) << script;
    {
        std::ofstream in(inputPath);
        for (const auto& l : lines) in << l << '\n';
    }
    // Debian's interpreter carries the python3-* modules the oracles import; another on the PATH may not.
    static const char* const kPython = "/usr/bin/python3";
    std::vector<std::string> out;
    if (access(kPython, X_OK) != 0) {
        ADD_FAILURE() << kPython << " is missing (scripts/install-deps installs it)";
        return out;
    }
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        ADD_FAILURE() << "cannot make a pipe for python3";
        return out;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inputPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    std::string arg0 = kPython, arg1 = scriptPath;
    char* const argv[] = {arg0.data(), arg1.data(), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, kPython, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its own write end: while it is open, read never returns 0 and the loop
    // below would hang after the child exits.
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        ADD_FAILURE() << "cannot run " << kPython;
        return out;
    }
    std::string text;
    char buf[65536];
    for (ssize_t n; (n = read(pipeEnds[0], buf, sizeof buf)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        text.append(buf, size_t(n));
    }
    close(pipeEnds[0]);
    int status = 0;
    // Waiting comes after the pipe is drained, since a child with more output than the pipe holds
    // would block in its write and never exit.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << "python3 failed on " << scriptPath;
        return {};
    }
    std::istringstream s(text);
    for (std::string l; std::getline(s, l);) out.push_back(l);
    return out;
}

inline std::string Hex(const void* data, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string h;
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) {
        h += digits[p[i] >> 4];
        h += digits[p[i] & 15];
    }
    return h;
}

inline std::vector<unsigned char> FromHex(const std::string& h) {
    std::vector<unsigned char> b;
    // A last odd digit is dropped ("abc" gives the single byte ab), and std::stoi throws on a pair
    // such as "zz".
    for (size_t i = 0; i + 1 < h.size(); i += 2) b.push_back((unsigned char)std::stoi(h.substr(i, 2), nullptr, 16));
    return b;
}

} // namespace testkit
