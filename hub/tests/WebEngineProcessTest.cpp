// The hub as a process on a real X server with the page engine: the engine program and its helpers
// start with the hub and none is left once the hub ends, by its close button or killed; without a
// display none starts.
#include <exception>
#include <gtest/gtest.h>

#include <dirent.h>
#include <poll.h>
#include <signal.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "hub/tests/HubProcess.h"
#include "hub/tests/WebEngineTestKit.h"
#include "testkit/XvfbServer.h"

namespace {

using hubtest::HubProcess;

// Empty for a process that ended while it was read (its /proc files then fail with ESRCH).
std::string ReadAll(const std::string& path) {
    try {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    } catch (const std::exception&) {
        return {};
    }
}

// The engine's processes of this data root: the program, the web engine's helpers and sandbox, all of
// which carry the data root in their environment.
std::vector<std::string> EngineProcesses() {
    std::vector<std::string> found;
    const std::string mark = "QUILVANE_PREFIX=" + testkit::CurrentPrefix();
    DIR* proc = opendir("/proc");
    if (!proc) return found;
    while (dirent* e = readdir(proc)) {
        if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
        const std::string dir = std::string("/proc/") + e->d_name;
        const std::string command = ReadAll(dir + "/cmdline");
        const std::string program = command.substr(0, command.find('\0'));
        const bool engine = program.find("qvwebengine") != std::string::npos || program.find("WebKit") != std::string::npos ||
                            program.find("bwrap") != std::string::npos || program.find("xdg-dbus-proxy") != std::string::npos;
        if (!engine) continue;
        const std::string environment = ReadAll(dir + "/environ");
        for (size_t at = 0; at < environment.size();) {
            const size_t end = environment.find('\0', at);
            if (environment.compare(at, end - at, mark) == 0) found.push_back(std::string(e->d_name) + " " + program);
            at = end == std::string::npos ? environment.size() : end + 1;
        }
    }
    closedir(proc);
    return found;
}

// Waits (bounded, on the clock of the processes it watches) until the test holds.
template <class Test>
bool Within(int limitMs, Test test) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!test()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        poll(nullptr, 0, 20);
    }
    return true;
}

std::string Listed(const std::vector<std::string>& list) {
    std::string out;
    for (const auto& l : list) out += "[" + l + "] ";
    return out.empty() ? "none" : out;
}

class HubEngine : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string program = xvfb::FindProgram();
        if (program.empty()) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(server_.Start(program, "1920x1080x24"));
        // The server ends with its last client; this one keeps it up between the hubs.
        keeper_ = XOpenDisplay(server_.Name().c_str());
        ASSERT_NE(keeper_, nullptr);
    }
    void TearDown() override {
        if (keeper_) XCloseDisplay(keeper_);
    }
    std::vector<std::string> Environment() const {
        std::vector<std::string> env{"DISPLAY=" + server_.Name()};
        if (!enginetest::SandboxWorks()) env.push_back("QUILVANE_WEB_SANDBOX=off");
        return env;
    }
    xvfb::Server server_;
    Display* keeper_ = nullptr;
};

TEST_F(HubEngine, TheEngineStartsWithTheHubAndNoneIsLeftWhenItEndsClosedOrKilled) {
    {
        HubProcess hub({}, Environment());
        HWND window = hub.WaitForWindow();
        ASSERT_NE(window, nullptr) << hub.Stderr() << hub.DescribeWindows();
        ASSERT_TRUE(Within(30000, [] { return !EngineProcesses().empty(); })) << "no engine started\n" << hub.Stderr();
        ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
        EXPECT_EQ(hub.WaitExit(), 0) << hub.Stderr();
        EXPECT_TRUE(hub.GroupEmpty());
        EXPECT_TRUE(Within(10000, [] { return EngineProcesses().empty(); })) << Listed(EngineProcesses());
    }
    {
        HubProcess hub({}, Environment());
        ASSERT_NE(hub.WaitForWindow(), nullptr) << hub.Stderr() << hub.DescribeWindows();
        ASSERT_TRUE(Within(30000, [] { return !EngineProcesses().empty(); })) << "no engine started\n" << hub.Stderr();
        ASSERT_EQ(kill(hub.Pid(), SIGKILL), 0);
        EXPECT_EQ(hub.WaitExit(), 128 + SIGKILL);
        EXPECT_TRUE(Within(10000, [] { return EngineProcesses().empty(); })) << Listed(EngineProcesses());
    }
    {
        // Without a display the bridge says it cannot serve, and no engine is started.
        HubProcess hub({}, {"DISPLAY="});
        HWND window = hub.WaitForWindow();
        ASSERT_NE(window, nullptr) << hub.Stderr() << hub.DescribeWindows();
        EXPECT_TRUE(EngineProcesses().empty()) << Listed(EngineProcesses());
        ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
        EXPECT_EQ(hub.WaitExit(), 0) << hub.Stderr();
    }
}

// A process that ended: gone, or a zombie its parent has not yet waited for.
bool Ended(const std::string& pid) {
    const std::string stat = ReadAll("/proc/" + pid + "/stat");
    const size_t close = stat.rfind(')');
    return close == std::string::npos || stat.compare(close + 1, 3, " Z ") == 0;
}

// The hub waits on its ending signals in a thread of its own, with them blocked in every other; the
// engine program it starts ends on them as any program does.
TEST_F(HubEngine, TheEngineEndsOnTheSignalsTheHubWaitsOn) {
    HubProcess hub({}, Environment());
    ASSERT_NE(hub.WaitForWindow(), nullptr) << hub.Stderr() << hub.DescribeWindows();
    for (const int signal : {SIGTERM, SIGHUP}) {
        std::string engine;
        ASSERT_TRUE(Within(30000, [&] {
            for (const std::string& p : EngineProcesses())
                if (p.find("qvwebengine") != std::string::npos && !Ended(p.substr(0, p.find(' ')))) engine = p.substr(0, p.find(' '));
            return !engine.empty();
        })) << "no engine started\n" << hub.Stderr();
        ASSERT_EQ(kill(std::stoi(engine), signal), 0);
        EXPECT_TRUE(Within(10000, [&] { return Ended(engine); })) << "the engine did not end on " << strsignal(signal);
        if (!Ended(engine)) kill(std::stoi(engine), SIGKILL);
    }
    ASSERT_EQ(kill(hub.Pid(), SIGTERM), 0);
    EXPECT_EQ(hub.WaitExit(), 0) << hub.Stderr();
}

} // namespace
