// Page function calls through the bridge library (a command over the engine's socket, the engine's
// asynchronous call, the reply back) against the same calls made inside the engine program one after
// another, which is the least any bridge can cost. 1,000 calls per iteration on both sides.
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench/BenchRatioReporter.h"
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

// Notifications: navigations go on; a finished load is noted.
void Host(HWND, int32_t, char16_t** answer, const char16_t* text, int32_t length, Allocator allocator) {
    const std::u16string line(text, size_t(length));
    if (line.rfind(u"didComplete", 0) == 0) g_loaded = true;
    if (answer && allocator) allocator(answer, 0);
}

struct Engine {
    testkit::TempPrefix prefix;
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
        const std::string page = prefix.Path() + "/page.html";
        std::ofstream(page) << "<!DOCTYPE html><script>function echo(a) { return a; }</script>";
        char self[4096] = {};
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        std::string folder(self, n > 0 ? size_t(n) : 0);
        folder = folder.substr(0, folder.rfind('/'));
        library = dlopen((folder + "/WKBridge.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) return;
        auto usable = reinterpret_cast<int32_t (*)()>(dlsym(library, "BridgeUsable"));
        auto create = reinterpret_cast<CreateBoardFn>(dlsym(library, "CreateBoard"));
        tell = reinterpret_cast<TellBoardFn>(dlsym(library, "TellBoard"));
        destroy = reinterpret_cast<DestroyStringFn>(dlsym(library, "DestroyString"));
        inner = reinterpret_cast<InnerCallsFn>(dlsym(library, "qvwebbridge_inner_calls"));
        if (!usable || !create || !tell || !destroy || !inner || usable() != 1) return;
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
        Tell(u"jump \"file://" + std::u16string(page.begin(), page.end()) + u"\" X-QUIL-AUTH-TOKEN:none 100");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!g_loaded && std::chrono::steady_clock::now() < deadline) {
            MSG m;
            while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
            poll(nullptr, 0, 5);
        }
        ready = g_loaded && Tell(kCall) == u"page function argument";
    }

    std::u16string Tell(const std::u16string& command) {
        int32_t ok = 0, length = 0;
        char16_t* text = nullptr;
        tell(&ok, parent, 1, &text, &length, command.c_str());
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

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv, {{"BM_CallsThroughTheBridge/real_time", "BM_CallsInsideTheEngine/manual_time"}});
}
