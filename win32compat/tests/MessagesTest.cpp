/*
 * Exercises message queues, sends between threads, waits, hooks and timers, with real threads
 * running against each other. Windows of a recording class log what reaches them, and a test
 * installs a handler that answers chosen messages and returns nullopt for the rest. Promises and
 * futures fix the order between threads, so that a message is known to be waiting, or a thread
 * known to be busy, before the next step. Time mostly stands still until a test advances it by
 * hand or runs a pusher thread. Handlers run on the thread that owns the window, so values they
 * share with the test are mostly atomics or promises.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <future>
#include <thread>
#include <vector>

#include "win32compat/kernel/NamedObjects.h"
#include "win32compat/kernel/Threads.h"
#include "win32compat/tests/UserTestKit.h"

namespace {

namespace ti = w32c::testinput;
using ut::Messages;

// The fixtures add nothing to the shared one; they only sort the tests into named suites.
class MessageQueueTest : public ut::UserTest {};
class MessageSendTest : public ut::UserTest {};
class MessageWaitTest : public ut::UserTest {};
class TimerTest : public ut::UserTest {};

// A thread with a window of the recording class and a message loop that runs until WM_QUIT.
class UiThread {
public:
    // Returns only after the new thread has stored its id and window, so both can be read later
    // without a lock. The promise may live on this stack because the constructor waits for it.
    UiThread() {
        std::promise<void> ready;
        auto f = ready.get_future();
        thread_ = std::thread([this, &ready] {
            tid_ = GetCurrentThreadId();
            // The window is made on this thread because its messages go to the queue of the thread
            // that created it.
            hwnd_ = CreateWindowExW(0, ut::kClass, u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
            ready.set_value();
            MSG m;
            while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
            // A window can be destroyed only by its own thread, so this happens here after the
            // loop and not in Stop.
            DestroyWindow(hwnd_);
        });
        f.wait();
    }
    ~UiThread() { Stop(); }
    // May be called more than once: after the first join the thread is no longer joinable, so the
    // destructor then does nothing. A handler that is held up must be let go first, or the join
    // waits with it.
    void Stop() {
        if (!thread_.joinable()) return;
        PostThreadMessageW(tid_, WM_QUIT, 0, 0);
        thread_.join();
    }
    HWND hwnd() const { return hwnd_; }
    DWORD tid() const { return tid_; }

private:
    // Started in the constructor body, after the members below have their initial values, so the
    // thread's writes are not overwritten.
    std::thread thread_;
    HWND hwnd_ = nullptr;
    DWORD tid_ = 0;
};

// Moves the test clock on until stopped, so that a wait on it ends.
class ClockPusher {
public:
    // The number of steps depends on stepMs, not on real time: a 1000 ms time-out with steps of
    // 100 ends after about ten of them.
    explicit ClockPusher(uint64_t stepMs) {
        thread_ = std::thread([this, stepMs] {
            while (!stop_) {
                w32c::clock::Advance(stepMs);
                std::this_thread::yield();
            }
        });
    }
    // Joining here means the clock stands still again as soon as the enclosing scope ends.
    ~ClockPusher() {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST_F(MessageQueueTest, QueueIsMadeByTheFirstCallThatNeedsIt) {
    std::promise<DWORD> id;
    std::promise<void> peek, peeked;
    std::atomic<UINT> got{0};
    std::atomic<WPARAM> gotW{0};
    std::thread t([&] {
        id.set_value(GetCurrentThreadId());
        // Holds the thread back before any message call, so the first post is sure to find no
        // queue.
        peek.get_future().wait();
        MSG m;
        // Nothing is expected to match. The call is made for its side effect, the creation of the
        // queue.
        PeekMessageW(&m, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
        peeked.set_value();
        GetMessageW(&m, nullptr, 0, 0);
        got = m.message;
        gotW = m.wParam;
    });
    DWORD tid = id.get_future().get();
    SetLastError(0);
    EXPECT_FALSE(PostThreadMessageW(tid, WM_USER, 1, 2));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_THREAD_ID));
    peek.set_value();
    // Without this wait the post could arrive before the queue exists and be refused.
    peeked.get_future().wait();
    EXPECT_TRUE(PostThreadMessageW(tid, WM_USER, 1, 2));
    t.join();
    EXPECT_EQ(got.load(), UINT(WM_USER));
    EXPECT_EQ(gotW.load(), 1u);
    SetLastError(0);
    EXPECT_FALSE(PostThreadMessageW(tid, WM_USER, 1, 2));  // its queue ended with it
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_THREAD_ID));
}

TEST_F(MessageQueueTest, PostedMessagesKeepOrderAndFiltersPickAmongThem) {
    HWND a = Make(WS_POPUP, {0, 0, 10, 10});
    HWND b = Make(WS_POPUP, {0, 0, 10, 10});
    PostMessageW(a, WM_USER + 1, 1, 0);
    PostMessageW(b, WM_USER + 2, 2, 0);
    PostThreadMessageW(GetCurrentThreadId(), WM_USER + 3, 3, 0);
    PostMessageW(a, WM_USER + 4, 4, 0);
    MSG m;
    // The filter skips the first message, and PM_NOREMOVE leaves the match in place for the later
    // look at window b.
    ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_USER + 2, WM_USER + 3, PM_NOREMOVE));
    EXPECT_EQ(m.message, UINT(WM_USER + 2));
    ASSERT_TRUE(PeekMessageW(&m, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));  // thread messages only
    EXPECT_EQ(m.message, UINT(WM_USER + 3));
    EXPECT_EQ(m.hwnd, nullptr);
    ASSERT_TRUE(PeekMessageW(&m, b, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_USER + 2));
    // Two of the four are gone by now, and the remaining two come out in the order they were
    // posted.
    std::vector<WPARAM> rest;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) rest.push_back(m.wParam);
    EXPECT_EQ(rest, (std::vector<WPARAM>{1, 4}));
    SetLastError(0);
    EXPECT_FALSE(PostMessageW(reinterpret_cast<HWND>(0x7FFF0000), WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    // An invalid window gives -1, which is why message loops test for a result greater than 0 and
    // not just for nonzero.
    EXPECT_EQ(GetMessageW(&m, reinterpret_cast<HWND>(0x7FFF0000), 0, 0), -1);
}

TEST_F(MessageQueueTest, QuitComesAfterPostedMessagesWhateverTheFilter) {
    HWND h = Make(WS_POPUP, {0, 0, 10, 10});
    PostMessageW(h, WM_USER + 1, 0, 0);
    // Quitting is noted beside the queue and not placed in it, so the message posted after this
    // call is still retrieved first.
    PostQuitMessage(7);
    PostMessageW(h, WM_USER + 2, 0, 0);
    MSG m;
    EXPECT_EQ(GetMessageW(&m, nullptr, 0, 0), TRUE);
    EXPECT_EQ(m.message, UINT(WM_USER + 1));
    EXPECT_EQ(GetMessageW(&m, nullptr, 0, 0), TRUE);
    EXPECT_EQ(m.message, UINT(WM_USER + 2));
    // No queued message fits this filter, yet the pending quit is delivered, with FALSE as the
    // result and 7 as the exit code.
    EXPECT_EQ(GetMessageW(&m, h, WM_USER + 100, WM_USER + 200), FALSE);
    EXPECT_EQ(m.message, UINT(WM_QUIT));
    EXPECT_EQ(m.wParam, 7u);
    // The quit is reported once; retrieving it uses it up.
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueueTest, ParametersArePointerSizedEndToEnd) {
    // Both values have the top bit set and differ in their upper and lower halves, so cutting to
    // 32 bits or extending the sign would show.
    const WPARAM w = WPARAM(0xFEDCBA9876543210ull);
    const LPARAM l = LPARAM(0x8123456789ABCDEFull);
    HWND h = Make(WS_POPUP, {0, 0, 10, 10});
    PostMessageW(h, WM_USER + 1, w, l);
    w32c::testinput::Pump();
    auto e = ut::Last(h, WM_USER + 1);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->wParam, w);
    EXPECT_EQ(e->lParam, l);

    UiThread other;
    ut::CurrentHandler() = [&](HWND hw, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
        // The answer mixes both parameters, so one comparison checks their full width on the way
        // there and the result's on the way back.
        if (hw == other.hwnd() && m == WM_USER + 2) return LRESULT(wp ^ WPARAM(lp));
        return std::nullopt;
    };
    EXPECT_EQ(SendMessageW(other.hwnd(), WM_USER + 2, w, l), LRESULT(w ^ WPARAM(l)));
}

TEST_F(MessageSendTest, SendAcrossThreadsWaitsForTheAnswerAndReplyMessageAnswersEarly) {
    UiThread other;
    std::promise<void> resume;
    auto resumed = resume.get_future().share();
    std::atomic<BOOL> inSend{FALSE};
    std::atomic<DWORD> inSendEx{0};
    ut::CurrentHandler() = [&](HWND hw, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (hw != other.hwnd()) return std::nullopt;
        if (m == WM_USER + 1) {
            // Runs on the other thread, inside a send from this one, so it must be true there
            // while the test thread itself sees false.
            inSend = InSendMessage();
            return LRESULT(wp * 2);
        }
        if (m == WM_USER + 2) {
            // Lets the sender go on with 5. The 9 returned later has nobody waiting for it and is
            // dropped.
            ReplyMessage(5);
            inSendEx = InSendMessageEx(nullptr);
            resumed.wait();  // the sender is running again before this returns
            return 9;
        }
        return std::nullopt;
    };
    EXPECT_EQ(SendMessageW(other.hwnd(), WM_USER + 1, 21, 0), 42);
    EXPECT_TRUE(inSend.load());
    EXPECT_FALSE(InSendMessage());
    // The handler is still held by the future when this returns. If the reply did not come early,
    // resume would never be set and the test would hang.
    EXPECT_EQ(SendMessageW(other.hwnd(), WM_USER + 2, 0, 0), 5);
    resume.set_value();
    EXPECT_EQ(SendMessageW(other.hwnd(), WM_USER + 1, 1, 0), 2);  // the thread went on after the early reply
    EXPECT_EQ(inSendEx.load(), DWORD(ISMEX_SEND | ISMEX_REPLIED));
}

TEST_F(MessageSendTest, TwoThreadsSendingToEachOtherAtOnceBothGetThrough) {
    UiThread a, b;
    std::promise<LRESULT> fromA, fromB;
    std::atomic<int> depthSeen{0};
    ut::CurrentHandler() = [&](HWND hw, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        HWND other = hw == a.hwnd() ? b.hwnd() : a.hwnd();
        if (m == WM_USER + 10) {
            // With wp 3 the calls go 3, 2, 1, 0 from thread to thread and the answers come back as
            // 1, 2, 3, 4. Two such chains make eight calls.
            ++depthSeen;
            // Each answer needs a send back to the thread that is itself waiting on a send.
            return wp == 0 ? 1 : SendMessageW(other, WM_USER + 10, wp - 1, 0) + 1;
        }
        if (m == WM_USER + 11) {
            // The post makes each window's own thread start its chain, so both threads are senders
            // and receivers at the same time.
            LRESULT r = SendMessageW(other, WM_USER + 10, 3, 0);
            (hw == a.hwnd() ? fromA : fromB).set_value(r);
            return 0;
        }
        return std::nullopt;
    };
    auto ra = fromA.get_future(), rb = fromB.get_future();
    PostMessageW(a.hwnd(), WM_USER + 11, 0, 0);
    PostMessageW(b.hwnd(), WM_USER + 11, 0, 0);
    // The limit is real time, so a deadlock shows up as a failed wait.
    ASSERT_EQ(ra.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    ASSERT_EQ(rb.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(ra.get(), 4);
    EXPECT_EQ(rb.get(), 4);
    EXPECT_EQ(depthSeen.load(), 8);
}

// A thread sleeps with the lock released; a wake that comes between its last look and its sleep is not
// lost. On the real clock a lost wake would leave the receiver, or a sender waiting for its answer,
// asleep for good.
TEST_F(MessageSendTest, NoWakeIsLostWhileManyThreadsPostAndSend) {
    w32c::clock::DisableTestClock();
    UiThread receiver;
    // Six threads with 600 rounds make 3600 posts and 3600 sends, and both counters must end at
    // exactly that.
    constexpr int kThreads = 6, kRounds = 600;
    std::atomic<int> posted{0}, sent{0};
    std::promise<void> drained;
    ut::CurrentHandler() = [&](HWND hw, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (hw != receiver.hwnd()) return std::nullopt;
        if (m == WM_USER + 20) ++posted;
        if (m == WM_USER + 21) ++sent;
        if (m == WM_USER + 22) drained.set_value();
        return m == WM_USER + 21 ? LRESULT(wp + 1) : 0;
    };
    std::vector<std::future<int>> senders;
    for (int t = 0; t < kThreads; ++t)
        senders.push_back(std::async(std::launch::async, [&] {
            int wrong = 0;
            for (int i = 0; i < kRounds; ++i) {
                PostMessageW(receiver.hwnd(), WM_USER + 20, 0, 0);
                // The answer depends on the round, so a reply handed to the wrong send would be
                // counted.
                if (SendMessageW(receiver.hwnd(), WM_USER + 21, WPARAM(i), 0) != LRESULT(i + 1)) ++wrong;
            }
            return wrong;
        }));
    for (auto& f : senders) {
        ASSERT_EQ(f.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "a sender was never answered";
        EXPECT_EQ(f.get(), 0);
    }
    // Posted messages keep their order, so the last one comes after all the others.
    PostMessageW(receiver.hwnd(), WM_USER + 22, 0, 0);
    // The counters are read only after this marker was handled. Reading them earlier could miss
    // posts still in the queue.
    ASSERT_EQ(drained.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready)
        << "the receiver slept through a post";
    EXPECT_EQ(posted.load(), kThreads * kRounds);
    EXPECT_EQ(sent.load(), kThreads * kRounds);
}

TEST_F(MessageSendTest, TimeoutsGiveUpAndWithdrawTheMessage) {
    UiThread other;
    std::promise<void> release, busy;
    auto released = release.get_future().share();
    ut::CurrentHandler() = [&](HWND hw, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (hw == other.hwnd() && m == WM_USER + 20) {
            busy.set_value();
            released.wait();
            return 0;
        }
        return std::nullopt;
    };
    PostMessageW(other.hwnd(), WM_USER + 20, 0, 0);
    // Waits until the other thread is inside its handler, where it cannot serve any send.
    busy.get_future().wait();

    // An odd starting value, to show that a send which times out leaves the result alone.
    DWORD_PTR result = 99;
    {
        // The clock does not move by itself, so without the pusher the 1000 ms would never pass.
        ClockPusher push(100);
        SetLastError(0);
        EXPECT_EQ(SendMessageTimeoutW(other.hwnd(), WM_USER + 21, 0, 0, SMTO_NORMAL, 1000, &result), 0);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_TIMEOUT));
    }
    EXPECT_EQ(result, 99u);
    // Not looking at its queue for more than five seconds makes the thread hung: no waiting at all.
    w32c::clock::Advance(6000);
    SetLastError(0);
    // No pusher runs here: had the call waited at all, its 100000 ms would never have ended.
    EXPECT_EQ(SendMessageTimeoutW(other.hwnd(), WM_USER + 22, 0, 0, SMTO_ABORTIFHUNG, 100000, &result), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_TIMEOUT));
    EXPECT_TRUE(SendNotifyMessageW(other.hwnd(), WM_USER + 23, 0, 0));  // never waits

    release.set_value();
    // Also works as a barrier: once this is answered, the notification sent before it has been
    // handled, so the counts below are final. The two sends that timed out must not appear.
    EXPECT_EQ(SendMessageTimeoutW(other.hwnd(), WM_USER + 24, 0, 0, SMTO_NORMAL, 100000, &result), 1);
    auto seen = Messages(other.hwnd());
    EXPECT_EQ(std::count(seen.begin(), seen.end(), UINT(WM_USER + 21)), 0);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), UINT(WM_USER + 22)), 0);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), UINT(WM_USER + 23)), 1);
    // Same thread: the procedure is called at once and the time-out does not apply.
    HWND mine = Make(WS_POPUP, {0, 0, 10, 10});
    EXPECT_EQ(SendMessageTimeoutW(mine, WM_USER + 25, 0, 0, SMTO_NORMAL, 0, &result), 1);
}

TEST_F(MessageSendTest, ABlockingSendLeavesSendsToItselfWaiting) {
    UiThread other;
    HWND mine = Make(WS_POPUP, {0, 0, 10, 10});
    // Stays at -1 as long as the nested send has no answer.
    std::atomic<LRESULT> nested{-1};
    ut::CurrentHandler() = [&](HWND hw, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (hw == other.hwnd() && m == WM_USER + 60) {
            nested = SendMessageW(mine, WM_USER + 61, 0, 0);  // back to the sender, which is waiting
            return 1;
        }
        if (hw == mine && m == WM_USER + 61) return 8;
        return std::nullopt;
    };
    DWORD_PTR result = 0;
    // Serving sends while waiting lets the nested send through.
    EXPECT_EQ(SendMessageTimeoutW(other.hwnd(), WM_USER + 60, 0, 0, SMTO_NORMAL, 100000, &result), 1);
    EXPECT_EQ(result, 1u);
    EXPECT_EQ(nested.load(), 8);
    // SMTO_BLOCK does not serve them: the two threads wait on each other until the time-out.
    nested = -1;
    {
        // Ten steps of 200 ms end the blocking send. The nested send has no time-out and stays
        // pending.
        ClockPusher push(200);
        SetLastError(0);
        EXPECT_EQ(SendMessageTimeoutW(other.hwnd(), WM_USER + 60, 0, 0, SMTO_BLOCK, 2000, &result), 0);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_TIMEOUT));
    }
    EXPECT_EQ(nested.load(), -1);
    ti::Pump();  // the nested send is served now, and the other thread finishes
    // The other thread can answer this only after it has left its earlier handler, so nested is
    // set by the time it is read.
    EXPECT_EQ(SendMessageW(other.hwnd(), WM_NULL, 0, 0), 0);
    EXPECT_EQ(nested.load(), 8);
}

TEST_F(MessageSendTest, SentMessagesAreHandledBeforePostedOnes) {
    UiThread other;
    // Drops what creating the window logged, so that the list below can be compared exactly.
    ut::ClearLog();
    std::promise<void> release, busy;
    auto released = release.get_future().share();
    ut::CurrentHandler() = [&](HWND hw, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (hw == other.hwnd() && m == WM_USER + 30) {
            busy.set_value();
            released.wait();
        }
        return std::nullopt;
    };
    PostMessageW(other.hwnd(), WM_USER + 30, 0, 0);
    busy.get_future().wait();
    // Posted before the notification is sent, while the thread is held up, so arrival order alone
    // would put this one first.
    PostMessageW(other.hwnd(), WM_USER + 31, 0, 0);
    SendNotifyMessageW(other.hwnd(), WM_USER + 32, 0, 0);
    release.set_value();
    // WM_QUIT goes in last, so after the join both waiting messages have been handled.
    other.Stop();
    auto seen = Messages(other.hwnd(), {WM_DESTROY, WM_NCDESTROY});
    EXPECT_EQ(seen, (std::vector<UINT>{WM_USER + 30, WM_USER + 32, WM_USER + 31}));
}

// Senders that never stop cannot keep a thread from its posted messages: a look handles the sends that
// were waiting when it began, and those that come meanwhile wait for the next look.
TEST_F(MessageSendTest, SendsThatKeepComingLeaveRoomForPostedMessages) {
    HWND hwnd = Make(WS_POPUP, {0, 0, 10, 10});
    constexpr int kFlood = 1000;
    std::mutex lock;
    std::condition_variable turn;
    // asked and pushed change only under the lock, while handled belongs to the test thread, which
    // owns the window and so runs the handler. asked above pushed means that one more send is due.
    int asked = 0, pushed = 0, handled = 0;
    bool stop = false;
    // Each handled message has its successor sent before it returns, so the queue of sends is never empty.
    std::thread sender([&] {
        std::unique_lock<std::mutex> g(lock);
        while (!stop) {
            turn.wait(g, [&] { return stop || asked > pushed; });
            if (stop) break;
            // The lock is held here, which works only because this kind of send does not wait for
            // an answer. A waiting send would deadlock with a handler that needs the lock in
            // askNext.
            SendNotifyMessageW(hwnd, WM_USER + 40, 0, 0);
            ++pushed;
            turn.notify_all();
        }
    });
    // Comes back only when the requested send is in the queue, so a handler that calls it leaves a
    // successor behind.
    auto askNext = [&] {
        std::unique_lock<std::mutex> g(lock);
        ++asked;
        turn.notify_all();
        turn.wait(g, [&] { return pushed == asked; });
    };
    ut::CurrentHandler() = [&](HWND hw, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (hw != hwnd || m != WM_USER + 40) return std::nullopt;
        // The last message asks for no successor, so the flood is 1000 in all: one asked for below
        // and 999 from here.
        if (++handled < kFlood) askNext();
        return 0;
    };
    PostMessageW(hwnd, WM_USER + 41, 0, 0);
    // Puts the first send in the queue before the first look, so that the posted message has
    // competition from the start.
    askNext();
    MSG msg{};
    ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, UINT(WM_USER + 41));
    EXPECT_LT(handled, kFlood) << "the posted message waited for the whole flood";
    // Each look handles the one send waiting.
    for (int look = 0; look < 2 * kFlood && handled < kFlood; ++look) PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
    EXPECT_EQ(handled, kFlood);
    {
        std::lock_guard<std::mutex> g(lock);
        // Changed under the lock so that the sender cannot check the flag, miss the notification
        // and then sleep for good.
        stop = true;
        turn.notify_all();
    }
    sender.join();
}

TEST_F(MessageSendTest, AThreadThatEndsReleasesItsSendersAndTakesItsWindows) {
    std::promise<HWND> made;
    // The worker watches the queue status, whose high word tells what is waiting, without serving
    // the send. It then ends with the sender still blocked.
    std::thread worker([&] {
        HWND h = CreateWindowExW(0, ut::kClass, u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        made.set_value(h);
        // End without looking at the message that is being sent.
        while (!(HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE)) std::this_thread::yield();
    });
    HWND h = made.get_future().get();
    SetLastError(0);
    // The sender is let go with 0 when the owning thread ends, and the count below shows that the
    // window never saw the message.
    EXPECT_EQ(SendMessageW(h, WM_USER + 40, 0, 0), 0);
    worker.join();
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(ut::Count(h, WM_USER + 40), 0);
}

TEST_F(MessageWaitTest, MsgWaitWakesForObjectsAndForNewInput) {
    // Manual reset, so a satisfied wait leaves the event set until ResetEvent.
    HANDLE ev = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(ev);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 0, QS_ALLINPUT), DWORD(WAIT_TIMEOUT));
    SetEvent(ev);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 0, QS_ALLINPUT), DWORD(WAIT_OBJECT_0));
    ResetEvent(ev);

    HWND h = Make(WS_POPUP, {0, 0, 10, 10});
    PostMessageW(h, WM_USER, 0, 0);
    // The answer for messages is the first value after the handles: with one handle that is
    // WAIT_OBJECT_0 + 1.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 0, QS_POSTMESSAGE), DWORD(WAIT_OBJECT_0 + 1));
    // The same post is waiting, but the mask asks only for keys.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 0, QS_KEY), DWORD(WAIT_TIMEOUT));
    MSG m;
    PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);  // seen: no longer new
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 0, QS_ALLINPUT), DWORD(WAIT_TIMEOUT));
    // This flag counts input that was already seen, so the message that did not end the wait above
    // ends this one.
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, &ev, 0, QS_ALLINPUT, MWMO_INPUTAVAILABLE), DWORD(WAIT_OBJECT_0 + 1));
    PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE);

    // A post from another thread ends an endless wait.
    DWORD me = GetCurrentThreadId();
    // It does not matter whether the post comes before or during the wait, as it is new in both
    // cases.
    std::thread poster([&] { PostThreadMessageW(me, WM_USER + 1, 0, 0); });
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, INFINITE, QS_ALLINPUT), DWORD(WAIT_OBJECT_0 + 1));
    poster.join();
    // With no handles the message answer is WAIT_OBJECT_0 itself. The post is still new, because
    // waiting does not mark it as seen.
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT), DWORD(WAIT_OBJECT_0));
    CloseHandle(ev);
}

TEST_F(MessageWaitTest, QueueStatusTellsNewAndWaitingMessages) {
    HWND h = Make(WS_POPUP, {0, 0, 10, 10});
    // Clears the marks for new messages left from making the window, so that the next call reports
    // only the post.
    GetQueueStatus(QS_ALLINPUT);
    PostMessageW(h, WM_USER, 0, 0);
    DWORD s = GetQueueStatus(QS_POSTMESSAGE | QS_KEY);
    EXPECT_EQ(HIWORD(s), QS_POSTMESSAGE);
    EXPECT_EQ(LOWORD(s), QS_POSTMESSAGE);
    s = GetQueueStatus(QS_POSTMESSAGE);
    EXPECT_EQ(HIWORD(s), QS_POSTMESSAGE);  // still there
    EXPECT_EQ(LOWORD(s), 0);                // but no longer new
}

TEST_F(MessageWaitTest, WaitMessageReturnsWhenSomethingArrives) {
    MSG m;
    // Gives this thread a queue to post to, and marks anything already there as seen, so only the
    // new post can end the wait.
    PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);
    DWORD me = GetCurrentThreadId();
    std::thread poster([&] { PostThreadMessageW(me, WM_USER + 2, 0, 0); });
    EXPECT_TRUE(WaitMessage());
    poster.join();
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_USER + 2));
}

TEST_F(MessageQueueTest, RegisteredMessagesShareOneValuePerName) {
    UINT a = RegisterWindowMessageW(u"Quilvane.Handover");
    EXPECT_GE(a, 0xC000u);
    EXPECT_LE(a, 0xFFFFu);
    // Names are compared without regard to case.
    EXPECT_EQ(RegisterWindowMessageW(u"QUILVANE.HANDOVER"), a);
    EXPECT_NE(RegisterWindowMessageW(u"Quilvane.Other"), a);
    SetLastError(0);
    EXPECT_EQ(RegisterWindowMessageW(u""), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    std::atomic<UINT> fromThread{0};
    // A third spelling from another thread must give the same value, so the names are not kept per
    // thread.
    std::thread t([&] { fromThread = RegisterWindowMessageW(u"quilvane.handover"); });
    t.join();
    EXPECT_EQ(fromThread.load(), a);
}

// The hooks are plain functions and cannot capture, so they share these globals with the test,
// which resets them.
LRESULT gHookCalls = 0;
HHOOK gFirstHook = nullptr;
LRESULT CALLBACK CountingGetMessageHook(int code, WPARAM w, LPARAM l) {
    ++gHookCalls;
    auto* m = reinterpret_cast<MSG*>(l);
    if (m->message == WM_USER + 50) m->wParam = 77;  // the hook may change the message
    return CallNextHookEx(gFirstHook, code, w, l);
}
LRESULT CALLBACK SecondGetMessageHook(int code, WPARAM w, LPARAM l) {
    // Adds 100 where the other hook adds 1, so the total tells which of them ran and how often.
    gHookCalls += 100;
    return CallNextHookEx(nullptr, code, w, l);
}

TEST_F(MessageQueueTest, GetMessageHooksSeeEveryRetrievedMessage) {
    gHookCalls = 0;
    // Installed first and therefore called last. The hook set next is the newest and passes each
    // message on to this one.
    HHOOK second = SetWindowsHookExW(WH_GETMESSAGE, SecondGetMessageHook, nullptr, GetCurrentThreadId());
    gFirstHook = SetWindowsHookExW(WH_GETMESSAGE, CountingGetMessageHook, nullptr, GetCurrentThreadId());
    ASSERT_TRUE(second && gFirstHook);
    PostThreadMessageW(GetCurrentThreadId(), WM_USER + 50, 1, 0);
    MSG m;
    ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
    // Posted with 1; the hook changed it before GetMessageW returned.
    EXPECT_EQ(m.wParam, 77u);
    EXPECT_EQ(gHookCalls, 101);  // the newest hook first, then the chain
    EXPECT_TRUE(UnhookWindowsHookEx(gFirstHook));
    EXPECT_TRUE(UnhookWindowsHookEx(second));
    SetLastError(0);
    EXPECT_FALSE(UnhookWindowsHookEx(second));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HOOK_HANDLE));
}

TEST_F(TimerTest, TimersFireOnTheTestClockAndCoalesce) {
    HWND h = Make(WS_POPUP, {0, 0, 10, 10});
    EXPECT_EQ(SetTimer(h, 5, 100, nullptr), 5u);
    w32c::testinput::Pump();
    EXPECT_EQ(ut::Count(h, WM_TIMER), 0);
    // One millisecond short of the period, so the next Advance(1) hits the due time exactly.
    w32c::clock::Advance(99);
    w32c::testinput::Pump();
    EXPECT_EQ(ut::Count(h, WM_TIMER), 0);
    w32c::clock::Advance(1);
    w32c::testinput::Pump();
    ASSERT_EQ(ut::Count(h, WM_TIMER), 1);
    EXPECT_EQ(ut::Last(h, WM_TIMER)->wParam, 5u);
    w32c::clock::Advance(1000);  // ten periods late: still one message
    w32c::testinput::Pump();
    EXPECT_EQ(ut::Count(h, WM_TIMER), 2);
    w32c::clock::Advance(99);  // the next period counts from the retrieval
    w32c::testinput::Pump();
    EXPECT_EQ(ut::Count(h, WM_TIMER), 2);
    EXPECT_EQ(SetTimer(h, 5, 300, nullptr), 5u);  // replaces the interval
    // This would be due under the old interval of 100 but not under the new one of 300.
    w32c::clock::Advance(200);
    w32c::testinput::Pump();
    EXPECT_EQ(ut::Count(h, WM_TIMER), 2);
    EXPECT_TRUE(KillTimer(h, 5));
    w32c::clock::Advance(1000);
    w32c::testinput::Pump();
    EXPECT_EQ(ut::Count(h, WM_TIMER), 2);
    EXPECT_FALSE(KillTimer(h, 5));
}

TEST_F(TimerTest, PaintAndTimerWaitUntilNothingElseIsQueued) {
    HWND h = Make(WS_POPUP | WS_VISIBLE, {0, 0, 50, 50});
    // Gets the first paint of the new window out of the way, so that only the one asked for below
    // is logged.
    w32c::testinput::Pump();
    ut::ClearLog();
    // The messages are set up in the reverse of the expected order: timer, paint, post, key. Being
    // first in time must not help the timer or the paint.
    SetTimer(h, 1, 10, nullptr);
    w32c::clock::Advance(10);
    InvalidateRect(h, nullptr, FALSE);
    PostMessageW(h, WM_USER + 1, 0, 0);
    w32c::testinput::Key('A');
    w32c::testinput::Pump();
    // The list in the call names messages to leave out, those that come along with the key and the
    // paint.
    EXPECT_EQ(Messages(h, {WM_ERASEBKGND, WM_KEYUP, WM_CHAR}),
              (std::vector<UINT>{WM_USER + 1, WM_KEYDOWN, WM_PAINT, WM_TIMER}));
}

void CALLBACK CountingTimerProc(HWND, UINT, UINT_PTR, DWORD);
std::atomic<int> gTimerProcCalls{0};
UINT_PTR gTimerProcId = 0;
void CALLBACK CountingTimerProc(HWND hwnd, UINT msg, UINT_PTR id, DWORD) {
    // Counts only calls for the first timer, so dispatching both timers below still adds just 1.
    if (!hwnd && msg == WM_TIMER && id == gTimerProcId) ++gTimerProcCalls;
}
// The large step makes even a single unwanted call stand out in the total.
void CALLBACK ForgedTimerProc(HWND, UINT, UINT_PTR, DWORD) { gTimerProcCalls += 1000; }

TEST_F(TimerTest, TimerProceduresRunThroughDispatchOnlyForLiveTimers) {
    gTimerProcCalls = 0;
    // Without a window the id passed in is not used, and a new one is chosen and returned.
    gTimerProcId = SetTimer(nullptr, 0, 50, CountingTimerProc);
    ASSERT_NE(gTimerProcId, 0u);
    UINT_PTR second = SetTimer(nullptr, 0, 50, CountingTimerProc);
    EXPECT_NE(second, gTimerProcId);  // another new thread timer
    w32c::clock::Advance(50);
    MSG m;
    ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_EQ(m.hwnd, nullptr);
    DispatchMessageW(&m);
    // Fetches the other timer's message. Which of the two comes first does not matter, since both
    // are dispatched.
    PeekMessageW(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE);
    DispatchMessageW(&m);
    EXPECT_EQ(gTimerProcCalls.load(), 1);
    // A WM_TIMER that names some other address never has it called.
    PostThreadMessageW(GetCurrentThreadId(), WM_TIMER, gTimerProcId, reinterpret_cast<LPARAM>(&ForgedTimerProc));
    // Both timers have been retrieved and the clock has not moved since, so this can only be the
    // posted message.
    ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    DispatchMessageW(&m);
    EXPECT_EQ(gTimerProcCalls.load(), 1);
    EXPECT_TRUE(KillTimer(nullptr, gTimerProcId));
    EXPECT_TRUE(KillTimer(nullptr, second));

    // A window of another thread cannot carry this thread's timer.
    UiThread other;
    SetLastError(0);
    // Setting a timer is refused for a window that belongs to another thread, even though the
    // handle is valid.
    EXPECT_EQ(SetTimer(other.hwnd(), 1, 10, nullptr), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
}

TEST_F(TimerTest, GetMessageSleepsUntilTheTimerIsDue) {
    HWND h = Make(WS_POPUP, {0, 0, 10, 10});
    SetTimer(h, 9, 5000, nullptr);
    MSG m;
    {
        // Has to run before GetMessageW, which blocks this thread. About twenty steps of 250 ms
        // reach the 5000 ms.
        ClockPusher push(250);
        ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
    }
    EXPECT_EQ(m.message, UINT(WM_TIMER));
    EXPECT_EQ(m.wParam, 9u);
}

} // namespace
