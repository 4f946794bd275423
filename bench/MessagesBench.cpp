// Message round trips through the window manager stand-in: posting within a thread, posting back and
// forth between two threads (beside a bare condition-variable hand-off), and SendMessageW to a window of
// another thread.
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "BenchRatioReporter.h"

#include "win32compat/kernel/Threads.h"
#include "win32compat/Windows.h"

namespace {

// WM_USER is answered with its wParam plus one, so 41 gives 42. The messages sent while a window
// is created or destroyed go to the default procedure.
LRESULT CALLBACK EchoProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_USER) return LRESULT(w + 1);
    return DefWindowProcW(h, m, w, l);
}

const WCHAR* BenchClass() {
    // The static registers the class once per process. Its initialization is thread-safe, which
    // matters because both a worker and the benchmark's thread can get here first.
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = EchoProc;
        wc.lpszClassName = u"QvBenchEcho";
        return RegisterClassExW(&wc) != 0;
    }();
    return registered ? u"QvBenchEcho" : nullptr;
}

// A thread with a message-only window; posted WM_USER + 1 is answered with a post back to the sender.
class Worker {
public:
    // Returns only after the new thread has stored its id and window handle, so both accessors are
    // valid as soon as the object exists.
    explicit Worker(DWORD replyTo) {
        std::promise<void> ready;
        auto f = ready.get_future();
        thread_ = std::thread([this, replyTo, &ready] {
            tid_ = GetCurrentThreadId();
            // The window is created on the worker's own thread because a window's messages are
            // handled by the thread that created it.
            hwnd_ = CreateWindowExW(0, BenchClass(), u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
            ready.set_value();
            MSG m;
            // GetMessageW returns 0 for WM_QUIT and -1 on failure; the comparison ends the loop on
            // both.
            while (GetMessageW(&m, nullptr, 0, 0) > 0) {
                // A message posted to a thread carries no window, so DispatchMessageW would find
                // no procedure for it; it is answered here.
                if (m.message == WM_USER + 1)
                    PostThreadMessageW(replyTo, WM_USER + 2, m.wParam, 0);
                else
                    DispatchMessageW(&m);
            }
            // A window can be destroyed only by the thread that created it.
            DestroyWindow(hwnd_);
        });
        f.wait();
    }
    ~Worker() {
        // WM_QUIT ends the worker's loop; the join then keeps the members alive until the thread
        // has finished with them.
        PostThreadMessageW(tid_, WM_QUIT, 0, 0);
        thread_.join();
    }
    HWND hwnd() const { return hwnd_; }
    DWORD tid() const { return tid_; }

private:
    std::thread thread_;
    DWORD tid_ = 0;
    HWND hwnd_ = nullptr;
};

void BM_PostWithinThread(benchmark::State& state) {
    HWND h = CreateWindowExW(0, BenchClass(), u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    MSG m;
    for (auto _ : state) {
        PostMessageW(h, WM_USER, 1, 0);
        GetMessageW(&m, nullptr, 0, 0);
        // The window procedure returns 2 for the posted wParam of 1.
        benchmark::DoNotOptimize(DispatchMessageW(&m));
    }
    DestroyWindow(h);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PostWithinThread);

void BM_PostRoundTripAcrossThreads(benchmark::State& state) {
    MSG m;
    // Peeking makes this thread's message queue exist before the worker learns its id; a post to a
    // thread without a queue fails.
    PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);
    Worker worker(GetCurrentThreadId());
    for (auto _ : state) {
        PostThreadMessageW(worker.tid(), WM_USER + 1, 7, 0);
        // The filter admits only the worker's reply, so the call blocks until the round trip is
        // complete.
        GetMessageW(&m, nullptr, WM_USER + 2, WM_USER + 2);
        benchmark::DoNotOptimize(m.wParam);
    }
    state.SetItemsProcessed(state.iterations());
}
// Much of a round trip is spent waiting, which this thread's CPU time would leave out. The option
// also appends /real_time to the name used in main.
BENCHMARK(BM_PostRoundTripAcrossThreads)->UseRealTime();

// The anchor of the round trip: a locked queue and a condition variable per thread, nothing else.
struct Mailbox {
    std::mutex lock;
    std::condition_variable cv;
    std::deque<uintptr_t> items;

    void Put(uintptr_t v) {
        {
            std::lock_guard<std::mutex> g(lock);
            items.push_back(v);
        }
        // Notifying after the lock is released lets the woken thread take it at once.
        cv.notify_one();
    }
    uintptr_t Take() {
        std::unique_lock<std::mutex> g(lock);
        // The predicate covers an item put before the wait began as well as spurious wake-ups.
        cv.wait(g, [&] { return !items.empty(); });
        const uintptr_t v = items.front();
        items.pop_front();
        return v;
    }
};

void BM_CondVarRoundTrip(benchmark::State& state) {
    Mailbox toWorker, toMain;
    std::thread worker([&] {
        for (;;) {
            const uintptr_t v = toWorker.Take();
            // Zero is the stop signal, so real items must not be zero; a 7 comes back as 8.
            if (!v) return;
            toMain.Put(v + 1);
        }
    });
    for (auto _ : state) {
        toWorker.Put(7);
        benchmark::DoNotOptimize(toMain.Take());
    }
    // The worker refers to both mailboxes, so it has to be stopped and joined before they go out
    // of scope.
    toWorker.Put(0);
    worker.join();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CondVarRoundTrip)->UseRealTime();

void BM_SendAcrossThreads(benchmark::State& state) {
    Worker worker(GetCurrentThreadId());
    // SendMessageW returns only after the worker's procedure has run, so each iteration is a full
    // round trip that yields 42.
    for (auto _ : state) benchmark::DoNotOptimize(SendMessageW(worker.hwnd(), WM_USER, 41, 0));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendAcrossThreads)->UseRealTime();

void BM_SendWithinThread(benchmark::State& state) {
    HWND h = CreateWindowExW(0, BenchClass(), u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    // Sending to a window of the same thread calls its procedure directly, with no queue or thread
    // switch.
    for (auto _ : state) benchmark::DoNotOptimize(SendMessageW(h, WM_USER, 41, 0));
    DestroyWindow(h);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendWithinThread);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_PostRoundTripAcrossThreads/real_time", "BM_CondVarRoundTrip/real_time"},
                                    {"BM_SendAcrossThreads/real_time", "BM_CondVarRoundTrip/real_time"}});
}
