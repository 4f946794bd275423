#pragma once
#include <functional>
#include <string>
#include <vector>

namespace testkit {

// A second process of the running test program, started on a named child entry point and talked to
// through its standard input and output, one line at a time. The child inherits QUILVANE_PREFIX.
class ChildProcess {
public:
    explicit ChildProcess(const std::string& entry, const std::vector<std::string>& args = {});
    ~ChildProcess();  // kills the child if it still runs
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void Send(const std::string& line);
    // Next line from the child, without the newline; empty optional text on end of stream.
    bool Receive(std::string& line, int timeoutMs = 30000);
    // Throws on end of stream (naming the child's exit status once it ended) or time-out.
    std::string Expect(int timeoutMs = 30000);
    void Kill();                                // SIGKILL, as a crash would
    int Wait();                                 // exit status (128 + signal when killed)
    int Pid() const { return pid_; }

private:
    std::string entry_;
    int pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
    std::string buffer_;
    bool reaped_ = false;
    bool ended_ = false;
    int status_ = 0;
};

// Stops a process (SIGSTOP) and waits, at most 10 s, until the kernel shows every thread stopped: the signal takes
// effect later than kill returns. False when it did not stop.
bool StopProcess(int pid);

using ChildMain = std::function<int(const std::vector<std::string>& args)>;

// Registers a child entry point; the test main runs it when the program is started as a child.
struct ChildRegistration {
    ChildRegistration(const char* name, ChildMain main);
};

// Inside a child: line I/O with the parent.
std::string ChildReceive();            // empty string on end of stream
void ChildSend(const std::string& line);

// Runs the child entry point named on the command line, if any; returns true with the exit code set.
bool RunChildIfRequested(int argc, char** argv, int& exitCode);

} // namespace testkit

#define QV_CHILD_MAIN(name)                                                                         \
    static int qvChild_##name(const std::vector<std::string>& args);                               \
    static ::testkit::ChildRegistration qvChildReg_##name(#name, qvChild_##name);                   \
    static int qvChild_##name([[maybe_unused]] const std::vector<std::string>& args)
