// The hub's start: from spawning quilvane to its main window being listed in the window directory,
// headless, on a fresh and on a reused data root, and on an X server of its own, where the hub also
// starts its page engine; the anchor is a framework program with one empty main window. Each run closes
// the window and waits for the process outside the timing.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "win32compat/Windows.h"
// After the stand-in's headers: the X headers define words they use.
#include "testkit/XvfbServer.h"

extern char** environ;

namespace {

std::string ProgramFolder() {
    return std::filesystem::canonical("/proc/self/exe").parent_path().string();
}

std::string FreshRoot() {
    char pattern[] = "/tmp/qv-hubstart-XXXXXX";
    const char* made = mkdtemp(pattern);
    return made ? made : "/tmp";
}

// The X server of the runs on a display, started at first use; empty when none can start.
const std::string& OwnDisplay() {
    static xvfb::Server server;
    static const bool started = !xvfb::FindProgram().empty() && server.Start(xvfb::FindProgram(), "1920x1080x24");
    static const std::string none;
    return started ? server.Name() : none;
}

// Spawns the program on the data root, headless or on the display given, waits until its main window (by
// title, when given) is listed.
pid_t SpawnAndWait(const std::string& program, const char16_t* title, HWND& window, const std::string& display) {
    std::vector<std::string> env{"DISPLAY=" + display, "QUILVANE_DESKTOP=1920x1080@96", "QUILVANE_MENU_FONT_SIZE=9"};
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("DISPLAY=", 0) != 0) env.push_back(*e);
    std::vector<char*> ev;
    for (auto& e : env) ev.push_back(e.data());
    ev.push_back(nullptr);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, ev.data());
    posix_spawn_file_actions_destroy(&actions);
    window = nullptr;
    for (int look = 0; look < 200000 && !window; ++look) {
        for (HWND h = FindWindowExW(nullptr, nullptr, nullptr, title); h; h = FindWindowExW(nullptr, h, nullptr, title)) {
            DWORD owner = 0;
            GetWindowThreadProcessId(h, &owner);
            if (pid_t(owner) == pid && IsWindowVisible(h)) window = h;
        }
        if (!window) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) return -1;
            poll(nullptr, 0, 1);
        }
    }
    return pid;
}

void Close(pid_t pid, HWND window) {
    if (pid <= 0) return;
    if (window) PostMessageW(window, WM_CLOSE, 0, 0);
    const int fd = int(syscall(SYS_pidfd_open, pid, 0));
    pollfd p{fd, POLLIN, 0};
    if (fd < 0 || poll(&p, 1, 30000) <= 0) kill(pid, SIGKILL);
    if (fd >= 0) close(fd);
    waitpid(pid, nullptr, 0);
}

void Run(benchmark::State& state, const char* program, const char16_t* title, bool fresh, bool onDisplay = false) {
    const std::string display = onDisplay ? OwnDisplay() : std::string();
    if (onDisplay && display.empty()) {
        state.SkipWithError("no X server");
        return;
    }
    const std::string root = FreshRoot();
    setenv("QUILVANE_PREFIX", root.c_str(), 1);
    const std::string path = ProgramFolder() + "/" + program;
    int n = 0;
    for (auto _ : state) {
        if (fresh) {
            state.PauseTiming();
            setenv("QUILVANE_PREFIX", (root + "/" + std::to_string(++n)).c_str(), 1);
            state.ResumeTiming();
        }
        HWND window = nullptr;
        const pid_t pid = SpawnAndWait(path, title, window, display);
        state.PauseTiming();
        if (!window) state.SkipWithError("no main window");
        Close(pid, window);
        state.ResumeTiming();
    }
    std::filesystem::remove_all(root);
}

void HubStartFresh(benchmark::State& s) { Run(s, "quilvane", u"Quilvane", true); }
void HubStartReused(benchmark::State& s) { Run(s, "quilvane", u"Quilvane", false); }
void AnchorStartFresh(benchmark::State& s) { Run(s, "bench_hub_anchor", nullptr, true); }
void AnchorStartReused(benchmark::State& s) { Run(s, "bench_hub_anchor", nullptr, false); }
void HubStartOnADisplay(benchmark::State& s) { Run(s, "quilvane", u"Quilvane", false, true); }
void AnchorStartOnADisplay(benchmark::State& s) { Run(s, "bench_hub_anchor", nullptr, false, true); }

BENCHMARK(HubStartFresh)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(AnchorStartFresh)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(HubStartReused)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(AnchorStartReused)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(HubStartOnADisplay)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(AnchorStartOnADisplay)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv, {{"HubStartFresh/iterations:10/real_time", "AnchorStartFresh/iterations:10/real_time"},
                                                {"HubStartReused/iterations:10/real_time", "AnchorStartReused/iterations:10/real_time"},
                                                {"HubStartOnADisplay/iterations:10/real_time", "AnchorStartOnADisplay/iterations:10/real_time"}});
}
