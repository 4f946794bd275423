// Message queues: posting, sending within and across threads, retrieval in Windows' order, timers,
// hooks and the message waits.
#include "win32compat/user/MessageQueue.h"

#include <fcntl.h>
#include <poll.h>
#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <unordered_map>

#include "win32compat/kernel/Clock.h"
#include "win32compat/user/Input.h"
#include "win32compat/user/RemoteWindows.h"
#include "win32compat/kernel/Threads.h"
#include "win32compat/kernel/Utf.h"
#include "win32compat/user/Window.h"

namespace w32c {
namespace {

constexpr size_t kPostQuota = 10000;
constexpr uint64_t kHungMs = 5000;
// How often a wait on the test clock looks at the time again.
constexpr uint64_t kTestClockPollMs = 5;
// How often a sender that watches a descriptor instead of being woken looks at its message.
constexpr uint64_t kWatchSliceMs = 1000;

struct Hook {
    HHOOK handle;
    int id;
    HOOKPROC proc;
    DWORD tid;  // 0: every thread
};

struct Registry {
    std::unordered_map<DWORD, std::shared_ptr<MessageQueue>> queues;
    std::vector<Hook> hooks;  // newest first
    uintptr_t nextHook = 0x50010;
    UINT_PTR nextThreadTimer = 0x7FFE;
};

Registry& Reg() {
    static auto* r = new Registry;  // lives until exit: threads may end after static destructors
    return *r;
}

// Queues woken while this thread holds UserLock, woken for real when it lets go. The state is plain
// data, so that a wake during the thread's own teardown (after the list is gone) still works.
thread_local int tPendingState = 0;  // 0 not made, 1 in use, 2 gone

struct PendingWakes {
    std::vector<std::shared_ptr<MessageQueue>> queues;
    PendingWakes() { tPendingState = 1; }
    ~PendingWakes() { tPendingState = 2; }
};

PendingWakes& Pending() {
    thread_local PendingWakes p;
    return p;
}

void FutexWakeAll(std::atomic<uint32_t>& word) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

void WakeSleepers(MessageQueue& q) {
    if (!q.sleepers.load()) return;
    const int fd = q.wakeWrite.load();
    const char byte = 1;
    if (fd < 0)
        FutexWakeAll(q.wakeSeq);
    else if (write(fd, &byte, 1) < 0) {
        // A full pipe already wakes the sleeper.
    }
}

// Ends a thread's queue when the thread ends: waiting senders are released, windows and hooks go.
struct QueueHolder {
    std::shared_ptr<MessageQueue> q;
    ~QueueHolder() {
        if (!q) return;
        UserGuard lk(UserLock());
        q->alive = false;
        auto& r = Reg();
        auto it = r.queues.find(q->tid);
        if (it != r.queues.end() && it->second == q) r.queues.erase(it);
        for (auto& sm : q->incoming) {
            sm->done = true;
            if (sm->sender) WakeQueueLocked(*sm->sender, 0);
        }
        q->incoming.clear();
        r.hooks.erase(std::remove_if(r.hooks.begin(), r.hooks.end(), [&](const Hook& h) { return h.tid == q->tid; }),
                      r.hooks.end());
        DropWindowsOfQueueLocked(q.get());
        ClearActiveForQueueLocked(q.get());
    }
};

thread_local QueueHolder tHolder;

bool HwndMatches(HWND filter, HWND h) {
    if (!filter) return true;
    if (filter == reinterpret_cast<HWND>(-1)) return h == nullptr;
    if (h == filter) return true;
    Window* f = FindWindowLocked(filter);
    Window* w = FindWindowLocked(h);
    return f && w && IsDescendantOf(w, f);
}

bool RangeMatches(UINT min, UINT max, UINT m) { return (min == 0 && max == 0) || (m >= min && m <= max); }

bool IsHungLocked(const MessageQueue& q) {
    return !q.waitingForInput && clock::MonotonicMs() - q.lastLookMs > kHungMs;
}

Timer* DueTimerLocked(MessageQueue& q, HWND filter) {
    uint64_t now = clock::MonotonicMs();
    Timer* best = nullptr;
    for (auto& t : q.timers) {
        if (t.due > now || !HwndMatches(filter, t.hwnd)) continue;
        if (!best || t.due < best->due) best = &t;
    }
    return best;
}

// Bits of what the queue holds now, for GetQueueStatus and the waits.
DWORD CurrentBitsLocked(MessageQueue& q) {
    DWORD bits = InputBitsLocked(q);
    if (!q.posted.empty() || q.quit) bits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
    if (!q.incoming.empty()) bits |= QS_SENDMESSAGE;
    if (DueTimerLocked(q, nullptr)) bits |= QS_TIMER;
    if (FindPaintWindowLocked(q, nullptr)) bits |= QS_PAINT;
    return bits;
}

// The pipe a queue's thread sleeps on: a write to a pipe lets the woken thread run on the waker's
// processor when the waker is about to sleep itself (a futex wake does not), and on a busy machine that
// hand-off is most of the time of a message passed between threads. -1 when none can be made; the
// thread then sleeps on the futex.
int WakePipeOf(MessageQueue& q) {
    int fd = q.wakeRead.load(std::memory_order_relaxed);
    if (fd >= 0) return fd;
    static std::once_flag forkHook;
    // A child of fork shares the pipes with its parent, where it could take the parent's wakes.
    std::call_once(forkHook, [] {
        pthread_atfork(nullptr, nullptr, [] {
            for (auto& [tid, other] : Reg().queues) {
                if (other->wakeRead.load() < 0) continue;
                close(other->wakeRead.exchange(-1));
                close(other->wakeWrite.exchange(-1));
            }
        });
    });
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
    q.wakeWrite.store(fds[1]);
    q.wakeRead.store(fds[0]);
    return fds[0];
}

// Sleeps with the lock released until the queue is woken or timeoutMs passes (0: no limit), or until
// watchFd (-1: none) turns readable; answers whether it did. Only a thread with a wake pipe watches.
bool SleepOnQueue(UserGuard& lk, MessageQueue& q, uint64_t timeoutMs, int watchFd = -1) {
    const uint32_t seen = q.wakeSeq.load();
    lk.unlock();
    const int fd = WakePipeOf(q);
    bool watched = false;
    // Counted before the last look, so a waker either sees a sleeper or this look sees its bump.
    q.sleepers.fetch_add(1);
    if (q.wakeSeq.load() == seen) {
        if (fd >= 0) {
            pollfd pfd[2] = {{fd, POLLIN, 0}, {watchFd, POLLIN, 0}};
            poll(pfd, watchFd >= 0 ? 2 : 1, timeoutMs ? int(std::min<uint64_t>(timeoutMs, INT_MAX)) : -1);
            watched = watchFd >= 0 && pfd[1].revents != 0;
            char drain[64];
            if (pfd[0].revents)
                while (read(fd, drain, sizeof drain) == ssize_t(sizeof drain)) {
                }
        } else {
            timespec ts{time_t(timeoutMs / 1000), long(timeoutMs % 1000) * 1000000};
            syscall(SYS_futex, reinterpret_cast<uint32_t*>(&q.wakeSeq), FUTEX_WAIT_PRIVATE, seen,
                    timeoutMs ? &ts : nullptr, nullptr, 0);
        }
    }
    q.sleepers.fetch_sub(1);
    lk.lock();
    return watched;
}

// Waits on the queue until woken, the next timer is due, or a deadline (clock ms; 0 = none), or watchFd
// turns readable (answers whether it did).
bool WaitOnQueueLocked(UserGuard& lk, MessageQueue& q, uint64_t deadlineMs, int watchFd = -1) {
    if (clock::IsTestClock()) return SleepOnQueue(lk, q, kTestClockPollMs, watchFd);
    // Timers already due wait for a retrieval that takes them; only future ones set the deadline.
    const uint64_t now0 = clock::MonotonicMs();
    uint64_t until = deadlineMs;
    for (auto& t : q.timers)
        if (t.due > now0 && (!until || t.due < until)) until = t.due;
    if (!until) return SleepOnQueue(lk, q, 0, watchFd);
    uint64_t now = clock::MonotonicMs();
    if (until <= now) return false;
    return SleepOnQueue(lk, q, until - now, watchFd);
}

// Records the answer of a sent message whose sender still waits (lock held). With a sink, the answer
// is the sink's to pass on (returned, for HandOver); otherwise the sender is woken now.
std::shared_ptr<ReplySink> ClaimAnswerLocked(SentMessage& sm, LRESULT result) {
    sm.result = result;
    sm.replied = true;
    if (sm.sink && sm.sender) {
        sm.handedOver = true;
        return sm.sink;
    }
    if (sm.sender) WakeQueueLocked(*sm.sender, 0);
    return nullptr;
}

// Gives a claimed answer to its sink first, so the caller hears without waiting for the sender's thread,
// then wakes the sender (lock not held).
void HandOver(const std::shared_ptr<SentMessage>& sm, ReplySink& sink, LRESULT result) {
    sink.Deliver(result);
    UserGuard lk(UserLock());
    // A sender watching the sink's descriptor goes on when that turns readable.
    if (sm->sender && !sm->senderWatches) WakeQueueLocked(*sm->sender, 0);
}

// Handles one message sent to this thread from another.
void DeliverSent(const std::shared_ptr<SentMessage>& sm) {
    WNDPROC proc = nullptr;
    {
        UserGuard lk(UserLock());
        MessageQueue* q = CurrentQueueLocked(true);
        q->receiving.push_back(sm);
        sm->started = true;
        if (Window* w = FindWindowLocked(sm->hwnd)) proc = w->proc;
    }
    struct Finish {
        const std::shared_ptr<SentMessage>& sm;
        LRESULT result = 0;
        ~Finish() {
            std::shared_ptr<ReplySink> deliver, release;
            {
                UserGuard lk(UserLock());
                MessageQueue* q = CurrentQueueLocked(true);
                auto& rs = q->receiving;
                auto it = std::find(rs.rbegin(), rs.rend(), sm);
                if (it != rs.rend()) rs.erase(std::next(it).base());
                sm->done = true;
                if (!sm->replied)
                    deliver = ClaimAnswerLocked(*sm, result);
                else if (sm->sender)
                    WakeQueueLocked(*sm->sender, 0);
                // The procedure is finished with the data the sink keeps alive.
                release = std::move(sm->sink);
            }
            if (deliver) HandOver(sm, *deliver, result);
        }
    } finish{sm};
    if (proc) finish.result = proc(sm->hwnd, sm->msg, sm->wParam, sm->lParam);
}

// Handles the messages sent to this thread that were waiting when it began; answers whether there were
// any. Those that come meanwhile wait for the next look, so that senders who never stop cannot keep the
// thread from its posted messages.
bool DeliverPendingSent(UserGuard& lk, MessageQueue& q) {
    size_t waiting = q.incoming.size();
    const bool any = waiting != 0;
    while (waiting-- > 0 && !q.incoming.empty()) {
        auto sm = q.incoming.front();
        q.incoming.pop_front();
        lk.unlock();
        DeliverSent(sm);
        lk.lock();
    }
    return any;
}

// Sends to a window of another thread and waits for the answer, handling what is sent to this thread
// meanwhile (unless SMTO_BLOCK), so that two threads sending to each other both get through.
LRESULT SendAcross(UserGuard& lk, const std::shared_ptr<MessageQueue>& receiver, HWND hwnd, UINT msg, WPARAM wParam,
                   LPARAM lParam, UINT flags, UINT timeoutMs, bool& ok, std::shared_ptr<ReplySink> sink = nullptr,
                   bool* handedOver = nullptr) {
    ok = false;
    auto me = CurrentQueueRefLocked(true);
    if (!receiver->alive) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if ((flags & SMTO_ABORTIFHUNG) && IsHungLocked(*receiver)) {
        SetLastError(ERROR_TIMEOUT);
        return 0;
    }
    auto sm = std::make_shared<SentMessage>();
    sm->hwnd = hwnd;
    sm->msg = msg;
    sm->wParam = wParam;
    sm->lParam = lParam;
    sm->sender = me;
    sm->sink = std::move(sink);
    int watchFd = sm->sink && WakePipeOf(*me) >= 0 ? sm->sink->watchFd : -1;
    sm->senderWatches = watchFd >= 0;
    receiver->incoming.push_back(sm);
    WakeQueueLocked(*receiver, QS_SENDMESSAGE);
    const uint64_t start = clock::MonotonicMs();
    for (;;) {
        if (sm->replied || sm->done) break;
        if (!(flags & SMTO_BLOCK) && !me->incoming.empty()) {
            DeliverPendingSent(lk, *me);
            continue;
        }
        bool timedOut = timeoutMs != INFINITE && clock::MonotonicMs() - start >= timeoutMs;
        bool hung = (flags & SMTO_ABORTIFHUNG) && !sm->started && IsHungLocked(*receiver);
        if (timedOut || hung) {
            // A message nobody has started is withdrawn, so its parameters are never read after we return.
            auto& in = receiver->incoming;
            in.erase(std::remove(in.begin(), in.end(), sm), in.end());
            sm->sender = nullptr;
            SetLastError(ERROR_TIMEOUT);
            return 0;
        }
        uint64_t deadline = timeoutMs == INFINITE ? 0 : start + timeoutMs;
        if (flags & SMTO_ABORTIFHUNG) {
            uint64_t check = clock::MonotonicMs() + 100;
            if (!deadline || check < deadline) deadline = check;
        }
        if (watchFd >= 0) {
            // Not woken once the sink has the answer: the descriptor is looked at now and then besides.
            uint64_t check = clock::MonotonicMs() + kWatchSliceMs;
            if (!deadline || check < deadline) deadline = check;
        }
        if (WaitOnQueueLocked(lk, *me, deadline, watchFd) && !sm->replied && !sm->done) {
            // Readable before an answer (the caller left or spoke out of turn): from now on only a wake.
            watchFd = -1;
            sm->senderWatches = false;
        }
    }
    if (!sm->replied) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);  // the receiving thread ended first
        return 0;
    }
    ok = true;
    if (handedOver) *handedOver = sm->handedOver;
    return sm->result;
}

LRESULT CallProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

// One look at the queue in Windows' order: sent messages, posted messages, WM_QUIT, input, WM_PAINT,
// WM_TIMER. The first three kinds of message are always looked at before the synthesised ones, so a
// window never gets WM_PAINT or WM_TIMER while anything else waits.
bool PeekCore(MSG* out, HWND hwnd, UINT min, UINT max, UINT flags, bool wait) {
    const bool remove = flags & PM_REMOVE;
    UINT mask = flags >> 16;
    if (!mask) mask = QS_ALLINPUT | QS_ALLPOSTMESSAGE;
    std::shared_ptr<MessageQueue> keep;
    UserGuard lk(UserLock());
    keep = CurrentQueueRefLocked(true);
    MessageQueue& q = *keep;
    for (;;) {
        q.lastLookMs = clock::MonotonicMs();
        if (mask & QS_SENDMESSAGE) DeliverPendingSent(lk, q);
        q.newBits = 0;
        bool found = false;
        if (mask & QS_POSTMESSAGE) {
            for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
                if (!HwndMatches(hwnd, it->hwnd) || !RangeMatches(min, max, it->message)) continue;
                *out = *it;
                if (remove) q.posted.erase(it);
                found = true;
                break;
            }
            if (!found && q.quit) {
                *out = MSG{nullptr, WM_QUIT, WPARAM(LONG_PTR(q.quitCode)), 0, MessageTimeNow(), CursorPosLocked(), 0};
                if (remove) q.quit = false;
                found = true;
            }
        }
        if (!found && (mask & QS_INPUT)) {
            InputTake r = TakeInputLocked(lk, q, hwnd, min, max, remove, out);
            if (r == InputTake::Retry) continue;
            found = r == InputTake::Found;
        }
        if (!found && (mask & QS_PAINT) && RangeMatches(min, max, WM_PAINT)) {
            if (Window* w = FindPaintWindowLocked(q, hwnd)) {
                *out = MSG{w->hwnd, WM_PAINT, 0, 0, MessageTimeNow(), CursorPosLocked(), 0};
                found = true;
            }
        }
        if (!found && (mask & QS_TIMER) && RangeMatches(min, max, WM_TIMER)) {
            if (Timer* t = DueTimerLocked(q, hwnd)) {
                *out = MSG{t->hwnd, WM_TIMER, t->id, reinterpret_cast<LPARAM>(t->proc), MessageTimeNow(),
                           CursorPosLocked(), 0};
                // Timers coalesce: one WM_TIMER however late, then the next period starts from now.
                if (remove) t->due = clock::MonotonicMs() + t->elapse;
                found = true;
            }
        }
        if (found) {
            if (remove) q.last = *out;
            lk.unlock();
            if (HasHooks(WH_GETMESSAGE)) CallHooks(WH_GETMESSAGE, HC_ACTION, remove ? PM_REMOVE : PM_NOREMOVE,
                                                   reinterpret_cast<LPARAM>(out));
            return true;
        }
        if (!wait) return false;
        // Sends that came while the last ones were handled were woken for already: they go now.
        if ((mask & QS_SENDMESSAGE) && !q.incoming.empty()) continue;
        q.waitingForInput = true;
        WaitOnQueueLocked(lk, q, 0);
        q.waitingForInput = false;
    }
}

bool ValidFilterWindow(HWND hwnd) {
    if (!hwnd || hwnd == reinterpret_cast<HWND>(-1)) return true;
    UserGuard lk(UserLock());
    return FindWindowLocked(hwnd) != nullptr;
}

} // namespace

MessageQueue::~MessageQueue() {
    if (wakeRead.load() < 0) return;
    close(wakeRead.load());
    close(wakeWrite.load());
}

DWORD CurrentThreadIdForUser() { return GetCurrentThreadId(); }

MessageQueue* CurrentQueueLocked(bool create) { return CurrentQueueRefLocked(create).get(); }

std::shared_ptr<MessageQueue> CurrentQueueRefLocked(bool create) {
    if (!tHolder.q && create) {
        auto q = std::make_shared<MessageQueue>();
        q->tid = CurrentThreadIdForUser();
        q->lastLookMs = clock::MonotonicMs();
        Reg().queues[q->tid] = q;
        tHolder.q = q;
    }
    return tHolder.q;
}

std::shared_ptr<MessageQueue> QueueOfThreadLocked(DWORD tid) {
    auto& r = Reg();
    auto it = r.queues.find(tid);
    return it == r.queues.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<MessageQueue>> AllQueuesLocked() {
    std::vector<std::shared_ptr<MessageQueue>> out;
    for (auto& [tid, q] : Reg().queues) out.push_back(q);
    return out;
}

void WakeQueueLocked(MessageQueue& q, DWORD bits) {
    q.newBits |= bits;
    q.wakeSeq.fetch_add(1);
    if (q.kernelWaiters) SignalChanged();
    // Only a sleeper needs the kernel; a thread about to sleep sees the bump.
    if (!q.sleepers.load()) return;
    if (tPendingState == 2)
        WakeSleepers(q);
    else
        Pending().queues.push_back(q.shared_from_this());
}

void UserGuard::unlock() {
    const GoneWindows gone = &m_ == &UserLock() ? TakeGoneWindowsLocked() : GoneWindows{};
    m_.unlock();
    owns_ = false;
    for (HWND w : gone.windows)
        for (auto* listener : gone.listeners) listener(w);
    if (tPendingState != 1) return;
    auto& pending = Pending().queues;
    if (pending.empty()) return;
    for (auto& q : pending) WakeSleepers(*q);
    pending.clear();
}

void PostLocked(MessageQueue& q, const MSG& msg) {
    q.posted.push_back(msg);
    WakeQueueLocked(q, QS_POSTMESSAGE | QS_ALLPOSTMESSAGE);
}

LRESULT SendInternal(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    UserGuard lk(UserLock());
    Window* w = FindWindowLocked(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (w->queue->tid == CurrentThreadIdForUser()) {
        WNDPROC proc = w->proc;
        lk.unlock();
        return CallProc(proc, hwnd, msg, wParam, lParam);
    }
    bool ok;
    auto receiver = w->queue;
    return SendAcross(lk, receiver, hwnd, msg, wParam, lParam, SMTO_NORMAL, INFINITE, ok);
}

bool WaitReadableServingSent(int fd, uint64_t deadlineMs) {
    UserGuard lk(UserLock());
    auto me = CurrentQueueRefLocked(false);
    if (me && WakePipeOf(*me) < 0) me = nullptr;
    for (;;) {
        if (me && !me->incoming.empty()) {
            DeliverPendingSent(lk, *me);
            continue;
        }
        const uint64_t now = clock::MonotonicMs();
        if (deadlineMs && now >= deadlineMs) return false;
        const uint64_t slice = clock::IsTestClock() ? kTestClockPollMs : deadlineMs ? deadlineMs - now : 0;
        if (me) {
            // Only the queue's own wakes and the descriptor end the sleep; timers wait for the caller's loop.
            if (SleepOnQueue(lk, *me, slice, fd)) return true;
            continue;
        }
        lk.unlock();
        pollfd pfd{fd, POLLIN, 0};
        const int ready = poll(&pfd, 1, slice ? int(std::min<uint64_t>(slice, INT_MAX)) : -1);
        lk.lock();
        if (ready > 0) return true;
    }
}

LRESULT SendToLocalWindow(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                          std::shared_ptr<ReplySink> sink, PDWORD_PTR result, bool& handedOver) {
    handedOver = false;
    UserGuard lk(UserLock());
    Window* w = FindWindowLocked(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LRESULT r = 0;
    if (w->queue->tid == CurrentThreadIdForUser()) {
        WNDPROC proc = w->proc;
        lk.unlock();
        r = CallProc(proc, hwnd, msg, wParam, lParam);
    } else {
        bool ok;
        auto receiver = w->queue;
        r = SendAcross(lk, receiver, hwnd, msg, wParam, lParam, flags, timeoutMs, ok, std::move(sink), &handedOver);
        if (!ok) return 0;
    }
    if (result) *result = DWORD_PTR(r);
    return 1;
}

void SendOrNotify(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { SendNotifyMessageW(hwnd, msg, wParam, lParam); }

void ForgetWindowInQueueLocked(MessageQueue& q, HWND hwnd) {
    q.posted.erase(std::remove_if(q.posted.begin(), q.posted.end(), [&](const MSG& m) { return m.hwnd == hwnd; }),
                   q.posted.end());
    q.timers.erase(std::remove_if(q.timers.begin(), q.timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
                   q.timers.end());
    if (q.focus == hwnd) q.focus = nullptr;
    if (q.capture == hwnd) q.capture = nullptr;
    if (q.trackHwnd == hwnd) q.trackHwnd = nullptr;
    if (q.lastClickHwnd == hwnd) q.lastClickHwnd = nullptr;
}

bool HasHooks(int idHook) {
    UserGuard lk(UserLock());
    DWORD tid = CurrentThreadIdForUser();
    for (auto& h : Reg().hooks)
        if (h.id == idHook && (h.tid == 0 || h.tid == tid)) return true;
    return false;
}

LRESULT CallHooks(int idHook, int code, WPARAM wParam, LPARAM lParam) {
    HOOKPROC proc = nullptr;
    {
        UserGuard lk(UserLock());
        DWORD tid = CurrentThreadIdForUser();
        for (auto& h : Reg().hooks)
            if (h.id == idHook && (h.tid == 0 || h.tid == tid)) {
                proc = h.proc;
                break;
            }
    }
    return proc ? proc(code, wParam, lParam) : 0;
}

} // namespace w32c

using namespace w32c;

BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (!msg) {
        SetLastError(ERROR_NOACCESS);
        return -1;
    }
    if (!ValidFilterWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    PeekCore(msg, hwnd, filterMin, filterMax, PM_REMOVE, true);
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (!msg) return FailWith(ERROR_NOACCESS);
    if (!ValidFilterWindow(hwnd)) return FailWith(ERROR_INVALID_WINDOW_HANDLE);
    return PeekCore(msg, hwnd, filterMin, filterMax, removeFlags, false);
}

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (IsRemoteHandle(hwnd)) return RemotePostMessage(hwnd, msg, wParam, lParam, false);
    if (!hwnd) return PostThreadMessageW(CurrentThreadIdForUser(), msg, wParam, lParam);
    UserGuard lk(UserLock());
    if (hwnd == HWND_BROADCAST) {
        for (Window* w : TopLevelWindowsLocked())
            if (w->queue->posted.size() < kPostQuota)
                PostLocked(*w->queue, MSG{w->hwnd, msg, wParam, lParam, MessageTimeNow(), CursorPosLocked(), 0});
        return TRUE;
    }
    Window* w = FindWindowLocked(hwnd);
    if (!w) return FailWith(ERROR_INVALID_WINDOW_HANDLE);
    if (w->queue->posted.size() >= kPostQuota) return FailWith(ERROR_NOT_ENOUGH_QUOTA);
    PostLocked(*w->queue, MSG{hwnd, msg, wParam, lParam, MessageTimeNow(), CursorPosLocked(), 0});
    return TRUE;
}

BOOL PostThreadMessageW(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
    UserGuard lk(UserLock());
    if (threadId == CurrentThreadIdForUser()) CurrentQueueLocked(true);
    auto q = QueueOfThreadLocked(threadId);
    if (!q || !q->alive) return FailWith(ERROR_INVALID_THREAD_ID);
    if (q->posted.size() >= kPostQuota) return FailWith(ERROR_NOT_ENOUGH_QUOTA);
    PostLocked(*q, MSG{nullptr, msg, wParam, lParam, MessageTimeNow(), CursorPosLocked(), 0});
    return TRUE;
}

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return SendInternal(hwnd, msg, wParam, lParam); }

LRESULT SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                            PDWORD_PTR result) {
    if (IsRemoteHandle(hwnd)) return RemoteSendMessageTimeout(hwnd, msg, wParam, lParam, flags, timeoutMs, result);
    bool handedOver;
    return SendToLocalWindow(hwnd, msg, wParam, lParam, flags, timeoutMs, nullptr, result, handedOver);
}

BOOL SendNotifyMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (IsRemoteHandle(hwnd)) return RemotePostMessage(hwnd, msg, wParam, lParam, true);
    UserGuard lk(UserLock());
    Window* w = FindWindowLocked(hwnd);
    if (!w) return FailWith(ERROR_INVALID_WINDOW_HANDLE);
    if (w->queue->tid == CurrentThreadIdForUser()) {
        WNDPROC proc = w->proc;
        lk.unlock();
        CallProc(proc, hwnd, msg, wParam, lParam);
        return TRUE;
    }
    auto sm = std::make_shared<SentMessage>();
    sm->hwnd = hwnd;
    sm->msg = msg;
    sm->wParam = wParam;
    sm->lParam = lParam;
    w->queue->incoming.push_back(sm);
    WakeQueueLocked(*w->queue, QS_SENDMESSAGE);
    return TRUE;
}

BOOL ReplyMessage(LRESULT result) {
    std::shared_ptr<SentMessage> sm;
    std::shared_ptr<ReplySink> deliver;
    {
        UserGuard lk(UserLock());
        MessageQueue* q = CurrentQueueLocked(false);
        if (!q || q->receiving.empty()) return FALSE;
        sm = q->receiving.back();
        if (!sm->sender || sm->replied) return FALSE;
        deliver = ClaimAnswerLocked(*sm, result);
    }
    if (deliver) HandOver(sm, *deliver, result);
    return TRUE;
}

BOOL InSendMessage() {
    UserGuard lk(UserLock());
    MessageQueue* q = CurrentQueueLocked(false);
    return q && !q->receiving.empty();
}

DWORD InSendMessageEx(LPVOID) {
    UserGuard lk(UserLock());
    MessageQueue* q = CurrentQueueLocked(false);
    if (!q || q->receiving.empty()) return ISMEX_NOSEND;
    auto& sm = q->receiving.back();
    DWORD r = sm->sender ? ISMEX_SEND : ISMEX_NOTIFY;
    if (sm->replied) r |= ISMEX_REPLIED;
    return r;
}

void PostQuitMessage(int exitCode) {
    UserGuard lk(UserLock());
    MessageQueue* q = CurrentQueueLocked(true);
    q->quit = true;
    q->quitCode = exitCode;
    WakeQueueLocked(*q, QS_POSTMESSAGE | QS_ALLPOSTMESSAGE);
}

namespace w32c {
namespace {
// Below WM_USER and unused by the system: no program's procedure ever sees it.
constexpr UINT kPlaceFromDisplayMessage = 0x03F7;

WPARAM PackPair(LONG a, LONG b) { return WPARAM(uint32_t(a)) | WPARAM(uint32_t(b)) << 32; }
LONG LowOf(uint64_t v) { return LONG(int32_t(uint32_t(v))); }
LONG HighOf(uint64_t v) { return LONG(int32_t(uint32_t(v >> 32))); }
} // namespace

void PostPlaceFromDisplay(HWND hwnd, const RECT& rect) {
    PostMessageW(hwnd, kPlaceFromDisplayMessage, PackPair(rect.left, rect.top),
                 LPARAM(PackPair(rect.right - rect.left, rect.bottom - rect.top)));
}
} // namespace w32c

LRESULT DispatchMessageW(const MSG* msg) {
    if (!msg) return 0;
    if (msg->message == w32c::kPlaceFromDisplayMessage) {
        const auto size = uint64_t(msg->lParam);
        SetWindowPos(msg->hwnd, nullptr, w32c::LowOf(msg->wParam), w32c::HighOf(msg->wParam), w32c::LowOf(size),
                     w32c::HighOf(size), SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    if (msg->message == WM_TIMER && msg->lParam) {
        // Only the procedure of a live timer is called, never an address that arrived in a message.
        TIMERPROC proc = nullptr;
        {
            UserGuard lk(UserLock());
            MessageQueue* q = CurrentQueueLocked(true);
            for (auto& t : q->timers)
                if (t.hwnd == msg->hwnd && t.id == msg->wParam &&
                    reinterpret_cast<LPARAM>(t.proc) == msg->lParam)
                    proc = t.proc;
        }
        if (proc) proc(msg->hwnd, WM_TIMER, msg->wParam, MessageTimeNow());
        return 0;
    }
    if (!msg->hwnd) return 0;
    WNDPROC proc;
    {
        UserGuard lk(UserLock());
        Window* w = FindWindowLocked(msg->hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        if (w->queue->tid != CurrentThreadIdForUser()) {
            SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
            return 0;
        }
        proc = w->proc;
    }
    return CallProc(proc, msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL WaitMessage() {
    UserGuard lk(UserLock());
    auto keep = CurrentQueueRefLocked(true);
    MessageQueue& q = *keep;
    for (;;) {
        q.lastLookMs = clock::MonotonicMs();
        DeliverPendingSent(lk, q);
        if ((q.newBits & ~DWORD(QS_SENDMESSAGE)) || DueTimerLocked(q, nullptr)) {
            q.newBits = 0;
            return TRUE;
        }
        if (!q.incoming.empty()) continue;
        q.waitingForInput = true;
        WaitOnQueueLocked(lk, q, 0);
        q.waitingForInput = false;
    }
}

DWORD GetQueueStatus(UINT flags) {
    UserGuard lk(UserLock());
    MessageQueue* q = CurrentQueueLocked(true);
    DWORD now = CurrentBitsLocked(*q) & flags;
    DWORD fresh = (q->newBits | (now & (QS_TIMER | QS_PAINT))) & flags;
    q->newBits &= ~DWORD(flags);
    return MAKELONG(fresh, now);
}

DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD timeoutMs, DWORD wakeMask, DWORD flags) {
    if (count >= MAXIMUM_WAIT_OBJECTS || (count && !handles)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<std::shared_ptr<KernelObject>> objs;
    for (DWORD i = 0; i < count; ++i) {
        auto o = ObjectOf(handles[i]);
        if (!o || !o->Waitable()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        objs.push_back(std::move(o));
    }
    std::shared_ptr<MessageQueue> q;
    {
        UserGuard lk(UserLock());
        q = CurrentQueueRefLocked(true);
        q->kernelWaiters++;
        q->lastLookMs = clock::MonotonicMs();
        q->waitingForInput = true;
    }
    struct Leave {
        std::shared_ptr<MessageQueue>& q;
        ~Leave() {
            UserGuard lk(UserLock());
            q->kernelWaiters--;
            q->waitingForInput = false;
        }
    } leave{q};
    auto inputReady = [&]() {
        UserGuard lk(UserLock());
        DWORD have = (flags & MWMO_INPUTAVAILABLE) ? CurrentBitsLocked(*q)
                                                   : (q->newBits | (CurrentBitsLocked(*q) & (QS_TIMER | QS_PAINT |
                                                                                             QS_SENDMESSAGE)));
        return (have & wakeMask) != 0;
    };
    if (flags & MWMO_WAITALL) {
        const uint64_t start = clock::MonotonicMs();
        DWORD r = count ? WaitObjects(objs, true, timeoutMs) : WAIT_OBJECT_0;
        if (r == WAIT_TIMEOUT || r == WAIT_FAILED) return r;
        DWORD left = INFINITE;
        if (timeoutMs != INFINITE) {
            uint64_t spent = clock::MonotonicMs() - start;
            left = spent >= timeoutMs ? 0 : DWORD(timeoutMs - spent);
        }
        DWORD w = WaitObjects({}, false, left, inputReady);
        return w == WAIT_IO_COMPLETION ? WAIT_OBJECT_0 + count : w;
    }
    DWORD r = WaitObjects(objs, false, timeoutMs, inputReady);
    return r == WAIT_IO_COMPLETION ? WAIT_OBJECT_0 + count : r;
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs, DWORD wakeMask) {
    return MsgWaitForMultipleObjectsEx(count, handles, timeoutMs, wakeMask, waitAll ? MWMO_WAITALL : 0);
}

DWORD GetMessagePos() {
    UserGuard lk(UserLock());
    MessageQueue* q = CurrentQueueLocked(false);
    if (!q) return 0;
    return DWORD(MAKELONG(q->last.pt.x, q->last.pt.y));
}

LONG GetMessageTime() {
    UserGuard lk(UserLock());
    MessageQueue* q = CurrentQueueLocked(false);
    return q ? LONG(q->last.time) : 0;
}

LPARAM GetMessageExtraInfo() {
    UserGuard lk(UserLock());
    MessageQueue* q = CurrentQueueLocked(false);
    return q ? q->lastExtra : 0;
}

UINT RegisterWindowMessageW(LPCWSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    UserGuard lk(UserLock());
    return AddUserAtomLocked(WView(name));
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
    UserGuard lk(UserLock());
    MessageQueue* q = CurrentQueueLocked(true);
    if (hwnd) {
        Window* w = FindWindowLocked(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        if (w->queue.get() != q) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
    }
    elapseMs = std::clamp<UINT>(elapseMs, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    const uint64_t due = clock::MonotonicMs() + elapseMs;
    auto existing = std::find_if(q->timers.begin(), q->timers.end(),
                                 [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (hwnd || (id && existing != q->timers.end())) {
        if (existing != q->timers.end()) {
            existing->elapse = elapseMs;
            existing->proc = proc;
            existing->due = due;
        } else {
            q->timers.push_back(Timer{hwnd, id, elapseMs, proc, due});
        }
        WakeQueueLocked(*q, 0);
        return hwnd ? (id ? id : 1) : id;
    }
    auto& r = Reg();
    UINT_PTR newId;
    do {
        newId = r.nextThreadTimer--;
        if (r.nextThreadTimer < 0x100) r.nextThreadTimer = 0x7FFE;
    } while (std::any_of(q->timers.begin(), q->timers.end(),
                         [&](const Timer& t) { return !t.hwnd && t.id == newId; }));
    q->timers.push_back(Timer{nullptr, newId, elapseMs, proc, due});
    WakeQueueLocked(*q, 0);
    return newId;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    UserGuard lk(UserLock());
    MessageQueue* q = nullptr;
    if (hwnd) {
        Window* w = FindWindowLocked(hwnd);
        if (!w) return FailWith(ERROR_INVALID_WINDOW_HANDLE);
        q = w->queue.get();
    } else {
        q = CurrentQueueLocked(false);
    }
    if (!q) return FailWith(ERROR_INVALID_PARAMETER);
    auto it = std::find_if(q->timers.begin(), q->timers.end(),
                           [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == q->timers.end()) return FailWith(ERROR_INVALID_PARAMETER);
    q->timers.erase(it);
    return TRUE;
}

HHOOK SetWindowsHookExW(int idHook, HOOKPROC proc, HINSTANCE, DWORD threadId) {
    if (idHook != WH_KEYBOARD && idHook != WH_MOUSE && idHook != WH_GETMESSAGE) {
        SetLastError(ERROR_INVALID_HOOK_FILTER);
        return nullptr;
    }
    if (!proc) {
        SetLastError(ERROR_INVALID_FILTER_PROC);
        return nullptr;
    }
    UserGuard lk(UserLock());
    if (threadId == CurrentThreadIdForUser()) CurrentQueueLocked(true);
    if (threadId && !QueueOfThreadLocked(threadId)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto& r = Reg();
    HHOOK h = reinterpret_cast<HHOOK>(r.nextHook);
    r.nextHook += 2;
    r.hooks.insert(r.hooks.begin(), Hook{h, idHook, proc, threadId});
    return h;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
    UserGuard lk(UserLock());
    auto& hs = Reg().hooks;
    auto it = std::find_if(hs.begin(), hs.end(), [&](const Hook& h) { return h.handle == hook; });
    if (it == hs.end()) return FailWith(ERROR_INVALID_HOOK_HANDLE);
    hs.erase(it);
    return TRUE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
    HOOKPROC next = nullptr;
    {
        UserGuard lk(UserLock());
        auto& hs = Reg().hooks;
        auto it = std::find_if(hs.begin(), hs.end(), [&](const Hook& h) { return h.handle == hook; });
        if (it == hs.end()) return 0;
        DWORD tid = CurrentThreadIdForUser();
        int id = it->id;
        for (++it; it != hs.end(); ++it)
            if (it->id == id && (it->tid == 0 || it->tid == tid)) {
                next = it->proc;
                break;
            }
    }
    return next ? next(code, wParam, lParam) : 0;
}
