/*
 * Runs a second copy of the current program as a child and exchanges newline-ended text with it
 * over two pipes. Registrations fill a map from names to functions; the constructor starts the
 * same binary with an entry name as first argument, and RunChildIfRequested in the new process
 * looks that name up in its own map. The parent's Receive cuts lines out of a buffer that outlives
 * the call, and Expect turns its failures into exceptions. The child's status can be collected
 * from the kernel only once, so Expect and Wait share it through reaped_ and status_.
 */
#include "testkit/ChildProcess.h"

#include <cerrno>
#include <fcntl.h>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <iostream>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testkit {
namespace {

// The map is built on the first call, so registrations made during static initialization in other
// source files find it ready in whatever order they run.
std::map<std::string, ChildMain>& Registry() {
    static std::map<std::string, ChildMain> r;
    return r;
}

std::string SelfPath() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) throw std::runtime_error("cannot read /proc/self/exe");
    // readlink writes no terminating zero, so the length it returned bounds the text.
    return std::string(buf, n);
}

constexpr const char* kChildFlag = "--qv-child=";
// How long a child whose output ended is given to end too, for its status in the failure.
constexpr int kEndLookTries = 100, kEndLookStepUs = 20000;

} // namespace

ChildRegistration::ChildRegistration(const char* name, ChildMain main) { Registry()[name] = std::move(main); }

ChildProcess::ChildProcess(const std::string& entry, const std::vector<std::string>& args) : entry_(entry) {
    int in[2], out[2];
    // Close-on-exec keeps the child from inheriting the parent's ends; holding the write end of
    // its own input, it would never see end of stream. The dup2 copies at 0 and 1 lack the flag
    // and survive.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    std::string self = SelfPath();
    std::vector<std::string> argv{self, std::string(kChildFlag) + entry};
    argv.insert(argv.end(), args.begin(), args.end());
    // These pointers lead into the strings of argv, which must stay unchanged until the spawn
    // returns.
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    int rc = posix_spawn(&pid_, self.c_str(), &fa, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // While the parent held out[1] open, reading fromChild_ could never report end of stream.
    close(in[0]);
    close(out[1]);
    if (rc != 0) {
        // A throwing constructor runs no destructor, so the remaining ends are closed here.
        close(in[1]);
        close(out[0]);
        throw std::runtime_error(std::string("posix_spawn failed: ") + strerror(rc));
    }
    toChild_ = in[1];
    fromChild_ = out[0];
}

ChildProcess::~ChildProcess() {
    if (!reaped_) {
        Kill();
        Wait();
    }
    if (toChild_ >= 0) close(toChild_);
    if (fromChild_ >= 0) close(fromChild_);
}

void ChildProcess::Send(const std::string& line) {
    std::string s = line + "\n";
    const char* p = s.data();
    size_t left = s.size();
    while (left) {
        ssize_t n = write(toChild_, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("write to child failed");
        }
        p += n;
        left -= n;
    }
}

bool ChildProcess::Receive(std::string& line, int timeoutMs) {
    for (;;) {
        // One read can bring several lines: from "a\nb\nc" this call returns "a", the next "b"
        // without polling, and "c" stays until its newline arrives.
        auto nl = buffer_.find('\n');
        if (nl != std::string::npos) {
            line = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            return true;
        }
        pollfd pfd{fromChild_, POLLIN, 0};
        int r = poll(&pfd, 1, timeoutMs);
        if (r == 0) return false;
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        char buf[4096];
        ssize_t n = read(fromChild_, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Lets Expect tell a closed output from a time-out, as both return false.
            ended_ = true;
            return false;
        }
        buffer_.append(buf, n);
    }
}

std::string ChildProcess::Expect(int timeoutMs) {
    std::string line;
    if (Receive(line, timeoutMs)) return line;
    const std::string who = "child " + entry_ + " (pid " + std::to_string(pid_) + ")";
    if (!ended_) throw std::runtime_error(who + " did not answer within " + std::to_string(timeoutMs) + " ms");
    // Its end says why it stopped answering: a crash, an exit code of its own or a kill.
    for (int tries = 0; tries < kEndLookTries && !reaped_; ++tries) {
        int st = 0;
        // WNOHANG keeps a child that closed its output but runs on from blocking the test; the
        // tries add up to about 2 s.
        if (waitpid(pid_, &st, WNOHANG) == pid_) {
            reaped_ = true;
            status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        } else {
            usleep(kEndLookStepUs);
        }
    }
    throw std::runtime_error(who + " ended its output without answering" +
                             (reaped_ ? ", exit status " + std::to_string(status_) : std::string()));
}

void ChildProcess::Kill() {
    // Once reaped, the pid may belong to another process, so no signal is sent.
    if (!reaped_ && pid_ > 0) kill(pid_, SIGKILL);
}

int ChildProcess::Wait() {
    if (reaped_) return status_;
    int st = 0;
    while (waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
    // Exit code 3 gives 3; death by SIGKILL, signal 9, gives 137.
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return status_;
}

std::string ChildReceive() {
    std::string line;
    if (!std::getline(std::cin, line)) return {};
    return line;
}

// The flush matters: output to a pipe is otherwise held back while the parent waits for the line.
void ChildSend(const std::string& line) { std::cout << line << std::endl; }

bool RunChildIfRequested(int argc, char** argv, int& exitCode) {
    if (argc < 2 || std::strncmp(argv[1], kChildFlag, std::strlen(kChildFlag)) != 0) return false;
    std::string name = argv[1] + std::strlen(kChildFlag);
    auto it = Registry().find(name);
    if (it == Registry().end()) {
        std::cerr << "no child entry " << name << "\n";
        exitCode = 2;
        // An unknown name still answers true, since this process was started as a child.
        return true;
    }
    std::vector<std::string> args(argv + 2, argv + argc);
    exitCode = it->second(args);
    return true;
}

bool StopProcess(int pid) {
    if (kill(pid, SIGSTOP) != 0) return false;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    // Each thread stops on its own when it takes the signal: the main thread shown stopped leaves the others
    // running for a while, so every thread is looked at.
    auto stopped = [](const std::string& statPath) {
        std::ifstream stat(statPath);
        const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // The state follows the command name, which ends at the last ')'.
        const size_t end = text.rfind(')');
        // In "7 (a) b) T 1" the last ')' is followed by a space, then the state 'T'; 't' is a stop
        // under tracing.
        return end != std::string::npos && end + 2 < text.size() && (text[end + 2] == 'T' || text[end + 2] == 't');
    };
    for (int i = 0; i < 1000; ++i) {
        // Starts false so that a task folder that cannot be opened does not count as stopped.
        bool all = false;
        if (DIR* d = opendir(tasks.c_str())) {
            all = true;
            while (dirent* e = readdir(d))
                if (e->d_name[0] != '.' && !stopped(tasks + "/" + e->d_name + "/stat")) all = false;
            closedir(d);
        }
        if (all) return true;
        usleep(10000);
    }
    return false;
}

} // namespace testkit
