// The background task service: works on worker threads within the limit, completions on the UI thread
// with the event the work filled, a throwing work still completed but marked failed, and the end of the
// service.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "framework/app/ZTBackgroundTaskService.h"
#include "framework/app/ZTEventPool.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTThread.h"
#include "win32compat/Windows.h"

using namespace Zantor;

namespace {

ZTIdentifier TaskKind;
ZTIdentifier TaskValueKey;

LRESULT CALLBACK MessageWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ZTAPPLICATIONEVENT) {
        if (std::shared_ptr<ZTEvent> event = TakeEvent(static_cast<uint32_t>(wParam))) InvokePostedHandler(*event);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

class BackgroundTasks : public ::testing::Test {
protected:
    void SetUp() override {
        ZTIdentifierRegistry::Create();
        CreateEventPool();
        WNDCLASSW wc{};
        wc.lpfnWndProc = MessageWindowProc;
        wc.lpszClassName = u"BackgroundTasksWindow";
        RegisterClassW(&wc);
        window = CreateWindowExW(0, u"BackgroundTasksWindow", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        SetApplicationMessageWindow(window);
        CreateBackgroundTaskService();
    }
    void TearDown() override {
        DestroyBackgroundTaskService();
        SetApplicationMessageWindow(nullptr);
        DestroyWindow(window);
        UnregisterClassW(u"BackgroundTasksWindow", nullptr);
        DestroyEventPool();
    }

    // Delivers posted completions on this thread until done() holds; false after the limit.
    template <class Done>
    bool PumpUntil(Done done, int limitMs = 30000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            MSG msg;
            if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
            else MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
        return true;
    }

    HWND window = nullptr;
};

TEST_F(BackgroundTasks, WorksRunWithinTheLimitAndCompleteOnTheUIThreadInOrder) {
    EXPECT_TRUE(HasBackgroundTaskService());
    SetBackgroundTaskLimit(1);
    EXPECT_EQ(GetBackgroundTaskLimit(), 1);
    const std::thread::id ui = std::this_thread::get_id();
    std::atomic<int> running{0}, most{0};
    std::vector<uint32_t> completed;
    std::vector<bool> onUI, failed;
    for (uint32_t i = 1; i <= 4; ++i) {
        ZTEvent event(TaskKind);
        auto work = [&, i](ZTEvent& e) {
            const int now = ++running;
            int seen = most.load();
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            EXPECT_NE(std::this_thread::get_id(), ui);
            e.SetUnsignedParameter(TaskValueKey, i * 10);
            if (i == 3) {
                --running;
                throw std::runtime_error("a failing work");
            }
            --running;
        };
        auto completion = [&](ZTEvent& e) -> uint32_t {
            uint32_t v = 0;
            e.FindUnsignedParameter(TaskValueKey, v);
            completed.push_back(v);
            onUI.push_back(std::this_thread::get_id() == ui);
            failed.push_back(IsBackgroundTaskFailed(e));
            return 1;
        };
        EXPECT_EQ(PostBackgroundCall(work, completion, event), 1);
    }
    ASSERT_TRUE(PumpUntil([&] { return completed.size() == 4; }));
    EXPECT_EQ(completed, std::vector<uint32_t>({10, 20, 30, 40}));
    EXPECT_EQ(onUI, std::vector<bool>(4, true));
    EXPECT_EQ(failed, std::vector<bool>({false, false, true, false}));
    EXPECT_EQ(most.load(), 1);
}

TEST_F(BackgroundTasks, WithoutTheServiceNothingIsPostedAndAnEndedServiceDeliversNothing) {
    std::atomic<bool> release{false}, started{false};
    int completions = 0;
    ZTEvent event(TaskKind);
    ASSERT_EQ(PostBackgroundCall(
                  [&](ZTEvent&) {
                      started = true;
                      while (!release) std::this_thread::yield();
                  },
                  [&](ZTEvent&) -> uint32_t { return ++completions, 1u; }, event),
              1);
    ASSERT_TRUE(PumpUntil([&] { return started.load(); }));
    std::thread releaser([&] { release = true; });
    DestroyBackgroundTaskService();  // waits for the running work
    releaser.join();
    EXPECT_FALSE(HasBackgroundTaskService());
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(PostBackgroundCall(nullptr, nullptr, event), 0);
}

// A work learns that the service is being destroyed and may end early, so that the end does not wait for
// all it would still do; no other thread is told, not even one the work starts meanwhile.
TEST_F(BackgroundTasks, AWorkLearnsThatTheServiceEndsAndNoOtherThreadDoes) {
    std::atomic<bool> started{false}, stoppingBefore{true}, toldToStop{false}, childTold{true};
    ASSERT_EQ(PostBackgroundCall(
                  [&](ZTEvent&) {
                      stoppingBefore = IsBackgroundTaskStopping();
                      started = true;
                      // Bounded: a work that is never told ends after the limit.
                      const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                      while (!IsBackgroundTaskStopping() && std::chrono::steady_clock::now() < limit)
                          std::this_thread::sleep_for(std::chrono::milliseconds(5));
                      toldToStop = IsBackgroundTaskStopping();
                      std::thread child([&] { childTold = IsBackgroundTaskStopping(); });
                      child.join();
                  },
                  nullptr, ZTEvent(TaskKind)),
              1);
    ASSERT_TRUE(PumpUntil([&] { return started.load(); }));
    EXPECT_FALSE(stoppingBefore.load());
    bool elsewhere = true;
    std::thread other([&] { elsewhere = IsBackgroundTaskStopping(); });
    other.join();
    EXPECT_FALSE(elsewhere);
    const auto stopping = std::chrono::steady_clock::now();
    DestroyBackgroundTaskService();
    EXPECT_TRUE(toldToStop.load());
    EXPECT_FALSE(childTold.load());
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(10));
}

} // namespace

namespace {

// An end asked for while another runs returns only when the works have ended, as the first does: its
// caller may free what they use.
TEST_F(BackgroundTasks, AnEndAskedForDuringAnotherWaitsForTheWorksToo) {
    std::atomic<bool> started{false}, ended{false};
    ASSERT_EQ(PostBackgroundCall(
                  [&](ZTEvent&) {
                      started = true;
                      // A work that does not ask whether the service ends.
                      std::this_thread::sleep_for(std::chrono::milliseconds(800));
                      ended = true;
                  },
                  nullptr, ZTEvent(TaskKind)),
              1);
    ASSERT_TRUE(PumpUntil([&] { return started.load(); }));
    std::thread first([] { DestroyBackgroundTaskService(); });
    while (HasBackgroundTaskService()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    DestroyBackgroundTaskService();
    const bool endedWhenSecondReturned = ended.load();
    first.join();
    EXPECT_TRUE(endedWhenSecondReturned) << "the second end returned while a work still ran";
}

} // namespace
