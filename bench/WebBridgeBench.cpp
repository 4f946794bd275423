// Page function calls through the bridge library (a command over the engine's socket, the page
// extension's call in the page, the reply back) against the same calls made inside the engine program one
// after another, which is the least any bridge can cost. 1,000 calls per iteration on both sides.
// The detail page's largest pull: as many selection calls as a pull may make (each answering a uuid line),
// against the same calls inside the engine; the pull's time is printed against the budget it must keep.
// The first local page: from a stopped engine to the page finished in a hub's web view (its page board and
// its loading board, as a container makes them) against a plain WebKitGTK program started to show the same
// page; and the memory (PSS) of the engine's processes then against the plain program's.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "hub/browser/RDDetailPageCommands.h"
#include "testkit/TempPrefix.h"
#include "win32compat/Windows.h"
// After the stand-in's headers: the X headers define words they use.
#include "testkit/XvfbServer.h"

namespace {

using Allocator = void (*)(char16_t** block, int32_t units);
using HostCallback = void (*)(HWND, int32_t, char16_t**, const char16_t*, int32_t, Allocator);
using CreateBoardFn = int32_t (*)(HWND*, HINSTANCE, HWND, int32_t, HostCallback);
using TellBoardFn = int32_t (*)(int32_t*, HWND, int32_t, char16_t**, int32_t*, const char16_t*);
using DestroyStringFn = void (*)(char16_t*);
using InnerCallsFn = int64_t (*)(HWND, int32_t, const char16_t*, int32_t);

constexpr int kCalls = 1000;
constexpr const char16_t* kCall = u"call \"echo\" \"page\\ function\\ argument\"";

bool g_loaded = false;
std::set<int32_t> g_completedBoards;

// Notifications: navigations go on; a finished load is noted, by board.
void Host(HWND, int32_t id, char16_t** answer, const char16_t* text, int32_t length, Allocator allocator) {
    const std::u16string line(text, size_t(length));
    if (line.rfind(u"didComplete", 0) == 0) {
        g_loaded = true;
        g_completedBoards.insert(id);
    }
    if (answer && allocator) allocator(answer, 0);
}

// The parent of a process, from /proc (0 when it is gone).
pid_t ParentOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(text.substr(close + 2));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    return parent;
}

std::string CommandOf(pid_t pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

std::vector<pid_t> AllProcesses() {
    std::vector<pid_t> out;
    if (DIR* proc = opendir("/proc")) {
        while (const dirent* entry = readdir(proc))
            if (const pid_t pid = pid_t(std::atoi(entry->d_name)); pid > 0) out.push_back(pid);
        closedir(proc);
    }
    return out;
}

// The PSS in KiB of a process and every process below it.
long TreePssKb(pid_t root) {
    const std::vector<pid_t> all = AllProcesses();
    std::set<pid_t> tree{root};
    for (bool grew = true; grew;) {
        grew = false;
        for (pid_t pid : all)
            if (!tree.count(pid) && tree.count(ParentOf(pid))) grew = tree.insert(pid).second;
    }
    long total = 0;
    for (pid_t pid : tree) {
        std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
        std::string key;
        long kb = 0;
        while (rollup >> key)
            if (key == "Pss:" && (rollup >> kb)) {
                total += kb;
                break;
            }
    }
    return total;
}

// This program's child of that name, 0 when there is none.
pid_t ChildNamed(const char* name) {
    for (pid_t pid : AllProcesses())
        if (ParentOf(pid) == getpid() && CommandOf(pid) == name) return pid;
    return 0;
}

long g_enginePssKb = 0, g_anchorPssKb = 0;

struct Engine {
    testkit::TempPrefix prefix;
    std::string page, loading, folder;
    CreateBoardFn create = nullptr;
    int32_t (*endEngine)() = nullptr;
    xvfb::Server server;
    void* library = nullptr;
    TellBoardFn tell = nullptr;
    DestroyStringFn destroy = nullptr;
    InnerCallsFn inner = nullptr;
    HWND parent = nullptr;
    bool ready = false;

    Engine() {
        const std::string program = xvfb::FindProgram();
        if (program.empty() || !server.Start(program)) return;
        setenv("DISPLAY", server.Name().c_str(), 1);
        page = prefix.Path() + "/page.html";
        std::ofstream(page) << "<!DOCTYPE html><script>function echo(a) { return a; }\n"
                               "function getSelectUuids(i) { return '6f1c2d3e-4a5b-4c6d-8e7f-' + i + ',1%0A'; }</script>";
        char self[4096] = {};
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        folder = std::string(self, n > 0 ? size_t(n) : 0);
        folder = folder.substr(0, folder.rfind('/'));
        // The hub's own start page and loading page, as installed.
        const std::string pages = folder + "/Settings/Quilvane2/1.0.9/HTML";
        loading = pages + "/loading.html";
        if (access((pages + "/start_velmora_index.html").c_str(), R_OK) == 0) page = pages + "/start_velmora_index.html";
        library = dlopen((folder + "/WKBridge.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) return;
        auto usable = reinterpret_cast<int32_t (*)()>(dlsym(library, "BridgeUsable"));
        create = reinterpret_cast<CreateBoardFn>(dlsym(library, "CreateBoard"));
        endEngine = reinterpret_cast<int32_t (*)()>(dlsym(library, "qvwebbridge_end_engine"));
        tell = reinterpret_cast<TellBoardFn>(dlsym(library, "TellBoard"));
        destroy = reinterpret_cast<DestroyStringFn>(dlsym(library, "DestroyString"));
        inner = reinterpret_cast<InnerCallsFn>(dlsym(library, "qvwebbridge_inner_calls"));
        if (!usable || !create || !tell || !destroy || !inner || !endEngine || usable() != 1) return;
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = u"QvBenchHost";
        RegisterClassExW(&wc);
        parent = CreateWindowExW(0, u"QvBenchHost", u"bench", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                                 wc.hInstance, nullptr);
        HWND board = nullptr;
        if (!parent || !create(&board, wc.hInstance, parent, 1, &Host) || !board) return;
        MoveWindow(board, 0, 0, 320, 240, TRUE);
        const std::string echo = prefix.Path() + "/page.html";
        Tell(u"jump \"file://" + std::u16string(echo.begin(), echo.end()) + u"\" X-QUIL-AUTH-TOKEN:none 100");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!g_loaded && std::chrono::steady_clock::now() < deadline) {
            MSG m;
            while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
            poll(nullptr, 0, 5);
        }
        ready = g_loaded && Tell(kCall) == u"page function argument";
    }

    static void Pump() {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    }

    std::u16string Tell(const std::u16string& command, int32_t id = 1) {
        int32_t ok = 0, length = 0;
        char16_t* text = nullptr;
        tell(&ok, parent, id, &text, &length, command.c_str());
        std::u16string reply = text ? std::u16string(text, size_t(length)) : std::u16string();
        destroy(text);
        return reply;
    }
};

Engine& TheEngine() {
    static Engine engine;
    return engine;
}

void BM_CallsThroughTheBridge(benchmark::State& state) {
    Engine& e = TheEngine();
    if (!e.ready) {
        state.SkipWithError("the engine did not start (no Xvfb or no display)");
        return;
    }
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i) benchmark::DoNotOptimize(e.Tell(kCall));
}
BENCHMARK(BM_CallsThroughTheBridge)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CallsInsideTheEngine(benchmark::State& state) {
    Engine& e = TheEngine();
    if (!e.ready) {
        state.SkipWithError("the engine did not start (no Xvfb or no display)");
        return;
    }
    for (auto _ : state) {
        const int64_t us = e.inner(e.parent, 1, kCall, kCalls);
        if (us < 0) {
            state.SkipWithError("the engine did not answer");
            return;
        }
        state.SetIterationTime(double(us) / 1e6);
    }
}
BENCHMARK(BM_CallsInsideTheEngine)->Unit(benchmark::kMillisecond)->UseManualTime();

double g_pullSeconds = 0;

// One pull at the limit's count, each call with its own index as the hub writes them.
void BM_PagePullAtTheLimit(benchmark::State& state) {
    Engine& e = TheEngine();
    if (!e.ready) {
        state.SkipWithError("the engine did not start (no Xvfb or no display)");
        return;
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (uint32_t i = 0; i < Zantor::Rhodane::kPagePullLimit; ++i) {
            const std::string index = std::to_string(i);
            benchmark::DoNotOptimize(e.Tell(u"call \"getSelectUuids\" \"" + std::u16string(index.begin(), index.end()) + u"\""));
        }
        g_pullSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
}
BENCHMARK(BM_PagePullAtTheLimit)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_PagePullInsideTheEngine(benchmark::State& state) {
    Engine& e = TheEngine();
    if (!e.ready) {
        state.SkipWithError("the engine did not start (no Xvfb or no display)");
        return;
    }
    // In runs of kCalls: one run of them all would outlast the engine's answer limit.
    for (auto _ : state) {
        int64_t total = 0;
        for (uint32_t done = 0; done < Zantor::Rhodane::kPagePullLimit; done += kCalls) {
            const int64_t us = e.inner(e.parent, 1, u"call \"getSelectUuids\" \"7\"", kCalls);
            if (us < 0) {
                state.SkipWithError("the engine did not answer");
                return;
            }
            total += us;
        }
        state.SetIterationTime(double(total) / 1e6);
    }
}
BENCHMARK(BM_PagePullInsideTheEngine)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

std::u16string JumpTo(const std::string& path) {
    return u"jump \"file://" + std::u16string(path.begin(), path.end()) + u"\" X-QUIL-AUTH-TOKEN:none 100";
}

// From a stopped engine: a container's two boards made, the page and the loading page opened, until the
// page finished. The engine's processes' PSS is read once both pages are in.
void BM_FirstLocalPageThroughTheBridge(benchmark::State& state) {
    Engine& e = TheEngine();
    if (!e.ready) {
        state.SkipWithError("the engine did not start (no Xvfb or no display)");
        return;
    }
    // Only the container's two boards: the call benchmarks' board would be made again in every engine.
    if (HWND calls = GetDlgItem(e.parent, 1)) DestroyWindow(calls);
    int32_t id = 100;
    for (auto _ : state) {
        state.PauseTiming();
        e.endEngine();
        g_completedBoards.clear();
        const int32_t pageId = ++id, loadingId = ++id;
        state.ResumeTiming();
        HWND page = nullptr, loading = nullptr;
        if (!e.create(&page, GetModuleHandleW(nullptr), e.parent, pageId, &Host) ||
            !e.create(&loading, GetModuleHandleW(nullptr), e.parent, loadingId, &Host)) {
            state.SkipWithError("no board");
            return;
        }
        MoveWindow(page, 0, 0, 600, 420, TRUE);
        MoveWindow(loading, 0, 0, 600, 420, TRUE);
        // As the hub's container does: the loading board shares the page board's web process.
        const std::string pageText = std::to_string(pageId);
        e.Tell(u"relate " + std::u16string(pageText.begin(), pageText.end()), loadingId);
        e.Tell(JumpTo(e.loading), loadingId);
        e.Tell(JumpTo(e.page), pageId);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!g_completedBoards.count(pageId) && std::chrono::steady_clock::now() < deadline) {
            Engine::Pump();
            poll(nullptr, 0, 1);
        }
        state.PauseTiming();
        while (!g_completedBoards.count(loadingId) && std::chrono::steady_clock::now() < deadline) {
            Engine::Pump();
            poll(nullptr, 0, 5);
        }
        if (!g_completedBoards.count(pageId)) state.SkipWithError("the page never finished");
        if (const pid_t engine = ChildNamed("qvwebengine")) g_enginePssKb = TreePssKb(engine);
        DestroyWindow(page);
        DestroyWindow(loading);
        Engine::Pump();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstLocalPageThroughTheBridge)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The plain WebKitGTK program started on the same page until it says the page finished; its processes'
// PSS is read then.
void BM_FirstLocalPageInAPlainProgram(benchmark::State& state) {
    Engine& e = TheEngine();
    if (!e.ready) {
        state.SkipWithError("the engine did not start (no Xvfb or no display)");
        return;
    }
    const std::string program = e.folder + "/bench_webpage_anchor";
    const std::string address = "file://" + e.page, folder = e.page.substr(0, e.page.rfind('/'));
    for (auto _ : state) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string path = program, a = address, f = folder;
        char* argv[] = {path.data(), a.data(), f.data(), nullptr};
        pid_t pid = -1;
        const bool spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        std::string said;
        char buffer[64];
        for (pollfd p{out[0], POLLIN, 0}; spawned && said.find("finished") == std::string::npos && poll(&p, 1, 60000) > 0;) {
            const ssize_t n = read(out[0], buffer, sizeof buffer);
            if (n <= 0) break;
            said.append(buffer, size_t(n));
        }
        state.PauseTiming();
        if (said.find("finished") == std::string::npos) state.SkipWithError("the plain program never finished the page");
        else g_anchorPssKb = TreePssKb(pid);
        close(in[1]);
        close(out[0]);
        if (pid > 0) waitpid(pid, nullptr, 0);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstLocalPageInAPlainProgram)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    const int result = RunBenchmarksWithRatios(
        argc, argv,
        {{"BM_CallsThroughTheBridge/real_time", "BM_CallsInsideTheEngine/manual_time"},
         {"BM_PagePullAtTheLimit/iterations:1/real_time", "BM_PagePullInsideTheEngine/iterations:1/manual_time"},
         {"BM_FirstLocalPageThroughTheBridge/iterations:5/real_time", "BM_FirstLocalPageInAPlainProgram/iterations:5/real_time"}});
    if (g_pullSeconds > 0) {
        const double budget = double(std::chrono::seconds(Zantor::Rhodane::kPagePullBudget).count());
        std::printf("a pull of %u calls: %.1f s, %.1fx within its budget of %.0f s\n", Zantor::Rhodane::kPagePullLimit,
                    g_pullSeconds, budget / g_pullSeconds, budget);
    }
    if (g_enginePssKb > 0 && g_anchorPssKb > 0)
        std::printf("memory (PSS) with the first page: engine %ld KiB, plain program %ld KiB, %.2fx\n", g_enginePssKb,
                    g_anchorPssKb, double(g_enginePssKb) / double(g_anchorPssKb));
    return result;
}
