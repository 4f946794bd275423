#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "framework/app/ZTEventPool.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTEventSignal.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTThread.h"
#include "win32compat/Windows.h"

using namespace Zantor;

namespace {

ZTIdentifier PostedKind;
ZTIdentifier ValueKey;

std::vector<uint32_t> g_replies;

// The application's message window, as the platform layer's would be: it takes each ticket out of the
// pool and calls the reply the sender stored in the event.
LRESULT CALLBACK MessageWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ZTAPPLICATIONEVENT) {
        if (std::shared_ptr<ZTEvent> event = TakeEvent(static_cast<uint32_t>(wParam))) g_replies.push_back(InvokePostedHandler(*event));
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

class PostedEventTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZTIdentifierRegistry::Create();
        CreateEventPool();
        g_replies.clear();
        WNDCLASSW wc{};
        wc.lpfnWndProc = MessageWindowProc;
        wc.lpszClassName = u"PostedEventTestWindow";
        RegisterClassW(&wc);
        window = CreateWindowExW(0, u"PostedEventTestWindow", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        SetApplicationMessageWindow(window);
    }
    void TearDown() override {
        SetApplicationMessageWindow(nullptr);
        DestroyWindow(window);
        UnregisterClassW(u"PostedEventTestWindow", nullptr);
        DestroyEventPool();
    }

    // Posts from a worker thread, then delivers on this (the window's) thread.
    static void PostFromWorkerAndDeliver(ZTEventSender* sender, ZTEvent event, std::unique_ptr<ZTEventSender>* destroyBeforeDelivery) {
        std::thread worker([sender, &event] { sender->PostEvent(event); });
        worker.join();
        if (destroyBeforeDelivery) destroyBeforeDelivery->reset();
        MSG msg;
        ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
        DispatchMessageW(&msg);
    }

    HWND window = nullptr;
};

TEST_F(PostedEventTest, WorkerPostReachesHandlersOnTheWindowThread) {
    auto sender = std::make_unique<ZTEventSender>();
    std::thread::id handledOn;
    uint32_t value = 0;
    sender->ConnectKind(
        [&](ZTEvent& event) {
            handledOn = std::this_thread::get_id();
            event.FindUnsignedParameter(ValueKey, value);
            return 1u;
        },
        PostedKind);
    ZTEvent event(PostedKind);
    event.SetUnsignedParameter(ValueKey, 42);
    PostFromWorkerAndDeliver(sender.get(), event, nullptr);
    EXPECT_EQ(handledOn, std::this_thread::get_id());
    EXPECT_EQ(value, 42u);
    EXPECT_EQ(g_replies, (std::vector<uint32_t>{1}));
    EXPECT_EQ(GetEventPool()->GetCount(), 0u);
}

TEST_F(PostedEventTest, SenderDestroyedBeforeDeliveryIsNotCalled) {
    auto sender = std::make_unique<ZTEventSender>();
    int calls = 0;
    sender->Connect([&](ZTEvent&) {
        ++calls;
        return 1u;
    });
    ZTEventSender* raw = sender.get();
    PostFromWorkerAndDeliver(raw, ZTEvent(PostedKind), &sender);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(g_replies, (std::vector<uint32_t>{0}));
}

TEST_F(PostedEventTest, PostWithoutMessageWindowIsDropped) {
    SetApplicationMessageWindow(nullptr);
    ZTEventSender sender;
    sender.PostEvent(ZTEvent(PostedKind));
    EXPECT_EQ(GetEventPool()->GetCount(), 0u);
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

} // namespace
