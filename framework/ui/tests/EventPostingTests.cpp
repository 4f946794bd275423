/*
 * Posts an event together with a handler from a worker thread and checks that the handler runs
 * when the window's thread dispatches the message, not before. The window procedure takes the
 * event out of the pool by the id in wParam and passes it to InvokePostedHandler; the handler
 * leaves its thread, text and call count in globals for the test to compare. Registry, pool and
 * application window have to be in place before anything is posted.
 */
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "framework/app/ZTEventPool.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTThread.h"
#include "framework/ui/ZTEventPosting.h"
#include "win32compat/Windows.h"

using namespace Zantor;

namespace {

ZTIdentifier PostedKind;
ZTIdentifier TextKey;

std::thread::id g_handledOn;
ZTString g_text;
int g_calls = 0;

uint32_t Handler(ZTEvent& event) {
    ++g_calls;
    g_handledOn = std::this_thread::get_id();
    event.GetParameters().GetStringValue(TextKey, g_text);
    return 7;
}

LRESULT CALLBACK MessageWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ZTAPPLICATIONEVENT) {
        // An id the pool no longer knows gives no event, and the message then answers 0.
        if (std::shared_ptr<ZTEvent> event = TakeEvent(static_cast<uint32_t>(wParam))) return InvokePostedHandler(*event);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

} // namespace

TEST(EventPosting, HandlerRunsOnTheWindowThreadWithTheEventsValues) {
    ZTIdentifierRegistry::Create();
    CreateEventPool();
    WNDCLASSW wc{};
    wc.lpfnWndProc = MessageWindowProc;
    wc.lpszClassName = u"EventPostingTestWindow";
    RegisterClassW(&wc);
    // A message-only window belongs to the thread that creates it, so posted messages wait in this
    // thread's queue until the test fetches them.
    HWND window = CreateWindowExW(0, u"EventPostingTestWindow", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    SetApplicationMessageWindow(window);

    ZTEvent event(PostedKind);
    event.GetParameters().SetStringValue(TextKey, ZTString("hello"));
    std::thread worker([&] { PostEventToHandler(event, Handler); });
    // Joined first, so a call count of 0 proves that the post had finished without running the
    // handler.
    worker.join();
    EXPECT_EQ(g_calls, 0) << "nothing runs on the posting thread";
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(DispatchMessageW(&msg), 1);  // any nonzero handler result reads 1
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(g_handledOn, std::this_thread::get_id());
    EXPECT_EQ(g_text.GetView(), u"hello");
    EXPECT_EQ(GetEventPool()->GetCount(), 0u);

    SetApplicationMessageWindow(nullptr);
    PostEventWithHandler(event, Handler);  // no window: dropped
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(g_calls, 1);
    DestroyWindow(window);
    UnregisterClassW(u"EventPostingTestWindow", nullptr);
    DestroyEventPool();
}
