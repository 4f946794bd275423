#include "win32compat/user/DisplayOwner.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>

#include <X11/Xlibint.h>

namespace w32c::displayowner {
namespace {

// Every request takes the connection's lock through these pointers first: a wrapper around the lock
// sees each call and the thread that makes it.
struct Entry {
    std::atomic<Display*> dpy{nullptr};
    std::thread::id owner;
    void (*lock)(Display*) = nullptr;
};

constexpr int kEntries = 8;
Entry g_entries[kEntries];
std::mutex g_claims;
std::atomic<uint64_t> g_stray{0};
std::atomic<uint64_t> g_afterLoss{0};
thread_local bool t_relocking = false;  // our own re-take of the lock after a loss is no call

void Watch(Display* dpy) {
    for (Entry& e : g_entries) {
        if (e.dpy.load(std::memory_order_acquire) != dpy) continue;
        if (std::this_thread::get_id() != e.owner) g_stray.fetch_add(1, std::memory_order_relaxed);
        if (!t_relocking && (dpy->flags & XlibDisplayIOError)) g_afterLoss.fetch_add(1, std::memory_order_relaxed);
        e.lock(dpy);
        return;
    }
}

// Xlib's own handler exits the process; returning leaves the connection marked lost. The library of this
// build gives the connection's lock back before the handlers run and does not take it again when the exit
// handler returns, while the call that met the error gives it back once more on its way out: the lock is
// taken again here, so that the connection's lock stays whole for the close that follows.
void KeepTheProcess([[maybe_unused]] Display* dpy, void*) {
#if defined(QV_XLIB_IO_ERROR_RELEASES_LOCK)
    if (dpy->lock_fns && dpy->lock_fns->lock_display) {
        t_relocking = true;
        dpy->lock_fns->lock_display(dpy);
        t_relocking = false;
    }
#endif
}

std::mutex g_ioErrors;
XIOErrorHandler g_previousIOError = nullptr;

int OnIOError(Display* dpy) {
    if (dpy->exit_handler == KeepTheProcess) {
        std::fprintf(stderr, "display: the X server connection was lost\n");
        return 0;
    }
    return g_previousIOError ? g_previousIOError(dpy) : 0;
}

// A write to a server that went away raises SIGPIPE, whose default ends the process before Xlib sees the
// loss. A handler the program set itself stays.
void SurviveBrokenPipes() {
    struct sigaction current {};
    if (sigaction(SIGPIPE, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) return;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

} // namespace

void TakeIOErrors() {
    std::lock_guard<std::mutex> g(g_ioErrors);
    if (XIOErrorHandler previous = XSetIOErrorHandler(OnIOError); previous != OnIOError) g_previousIOError = previous;
}

void SurviveLoss(Display* dpy) {
    if (!dpy) return;
    XSetIOErrorExitHandler(dpy, KeepTheProcess, nullptr);
    TakeIOErrors();
    SurviveBrokenPipes();
}

void Claim(Display* dpy) {
    SurviveLoss(dpy);
    if (!dpy || !dpy->lock_fns || !dpy->lock_fns->lock_display) return;
    std::lock_guard<std::mutex> g(g_claims);
    for (Entry& e : g_entries) {
        if (e.dpy.load() != nullptr) continue;
        e.owner = std::this_thread::get_id();
        e.lock = dpy->lock_fns->lock_display;
        e.dpy.store(dpy, std::memory_order_release);
        dpy->lock_fns->lock_display = Watch;
        return;
    }
}

void Release(Display* dpy) {
    std::lock_guard<std::mutex> g(g_claims);
    for (Entry& e : g_entries) {
        if (e.dpy.load() != dpy) continue;
        dpy->lock_fns->lock_display = e.lock;
        e.dpy.store(nullptr, std::memory_order_release);
    }
}

bool Lost(Display* dpy) { return dpy && (dpy->flags & XlibDisplayIOError); }

uint64_t StrayCalls() { return g_stray.load(); }

uint64_t CallsAfterLoss() { return g_afterLoss.load(); }

} // namespace w32c::displayowner
