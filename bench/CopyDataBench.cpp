// WM_COPYDATA round trips to a window of another process, against a bare Unix-socket ping-pong of the
// same payload between two processes.
#include "BenchRatioReporter.h"
#include "BenchSocketPeer.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "win32compat/Windows.h"

namespace {

// Measures a message round trip between processes by having a forked child answer with the byte
// count it received. Receiver() starts that child once and finds its window by class and title,
// and the socket benchmark exchanges the same sizes with an echo peer. main pairs the two by
// payload size.
LRESULT CALLBACK SinkProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_COPYDATA) return LRESULT(reinterpret_cast<const COPYDATASTRUCT*>(l)->cbData);
    return DefWindowProcW(h, m, w, l);
}

// Has to run before the fork, so that parent and child inherit the same prefix. An existing value
// is kept.
void EnsurePrefix() {
    if (getenv("QUILVANE_PREFIX")) return;
    static char dir[] = "/tmp/qv-copydata-XXXXXX";
    if (mkdtemp(dir)) setenv("QUILVANE_PREFIX", dir, 1);
}

// A second process with one top-level window that answers WM_COPYDATA with the size it got.
HWND Receiver() {
    // The lambda runs once and its result is kept, even a null one, so after a failed search later
    // runs skip without forking again.
    static HWND hwnd = [] {
        EnsurePrefix();
        pid_t pid = fork();
        if (pid == 0) {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = SinkProc;
            wc.lpszClassName = u"QvBenchSink";
            RegisterClassExW(&wc);
            CreateWindowExW(0, u"QvBenchSink", u"Sink", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                            nullptr);
            MSG m;
            while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
            // _exit leaves out the exit handlers and stdio buffers inherited from the parent,
            // which would otherwise run or be flushed twice.
            _exit(0);
        }
        KeepBenchChild(pid);
        // The child needs time to create its window, so the parent polls up to 500 times at 10 ms,
        // about five seconds.
        for (int i = 0; i < 500; ++i) {
            if (HWND h = FindWindowW(u"QvBenchSink", u"Sink")) return h;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return HWND(nullptr);
    }();
    return hwnd;
}

void BM_CopyDataRoundTrip(benchmark::State& state) {
    HWND hwnd = Receiver();
    if (!hwnd) {
        state.SkipWithError("receiver not found");
        return;
    }
    std::string payload(size_t(state.range(0)), 'x');
    // Holds a pointer into payload, which must therefore outlive the loop and stay unchanged.
    COPYDATASTRUCT cds{1, DWORD(payload.size()), payload.data()};
    for (auto _ : state) {
        DWORD_PTR answer = 0;
        // The return value tells only whether the send succeeded within 5000 ms; the window's own
        // reply arrives in answer.
        if (!SendMessageTimeoutW(hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, 5000, &answer)) {
            state.SkipWithError("send failed");
            return;
        }
        benchmark::DoNotOptimize(answer);
    }
    // Counts the payload once per round trip, as the socket benchmark does, so the two rates
    // compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_CopyDataRoundTrip)->Arg(64)->Arg(64 << 10)->Arg(1 << 20);

void BM_SocketPingPong(benchmark::State& state) {
    int fd = SocketSizeEcho();
    std::string payload(size_t(state.range(0)), 'x');
    uint32_t size = uint32_t(payload.size());
    for (auto _ : state) {
        uint32_t answer = 0;
        // Each exchange is a 4-byte size, the payload, then a 4-byte answer: 68 bytes out and 4
        // back for a payload of 64. A short send counts as failure, and MSG_WAITALL waits for the
        // whole answer.
        if (send(fd, &size, sizeof size, 0) != sizeof size || send(fd, payload.data(), size, 0) != ssize_t(size) ||
            recv(fd, &answer, sizeof answer, MSG_WAITALL) != sizeof answer) {
            state.SkipWithError("echo failed");
            return;
        }
        benchmark::DoNotOptimize(answer);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_SocketPingPong)->Arg(64)->Arg(64 << 10)->Arg(1 << 20);

} // namespace

// Names carry the evaluated argument, so 64 << 10 appears as 65536 and 1 << 20 as 1048576.
// Changing a size above means changing it here too.
int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_CopyDataRoundTrip/64", "BM_SocketPingPong/64"},
                                    {"BM_CopyDataRoundTrip/65536", "BM_SocketPingPong/65536"},
                                    {"BM_CopyDataRoundTrip/1048576", "BM_SocketPingPong/1048576"}});
}
