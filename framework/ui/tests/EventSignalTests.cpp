// Event signal maps, handlers posted to the UI thread with their event, and the key-state monitor hooks.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "framework/app/ZTEventPool.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTEventSignal.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTKeyStateMonitor.h"
#include "framework/app/ZTKeyboardEventParameter.h"
#include "framework/app/ZTThread.h"
#include "framework/foundation/ZTException.h"
#include "win32compat/Windows.h"

using namespace Zantor;

namespace {

ZTIdentifier SignalTestKind;
ZTIdentifier SignalTestValueKey;

// What the application's hidden window does with a pooled event: the posted handler first, its ordinary
// handling only when that answers 0.
std::vector<std::string> g_delivered;

// Answers 0 for the application message whatever the handler returned; the outcome is read from
// g_delivered instead.
LRESULT CALLBACK ApplicationWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ZTAPPLICATIONEVENT) {
        if (std::shared_ptr<ZTEvent> event = TakeEvent(static_cast<uint32_t>(wParam))) {
            if (!InvokePostedHandler(*event)) g_delivered.push_back("ordinary");
        }
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Gives each test a fresh pool and an application window on the test's own thread. Nothing is
// delivered by itself: a posted event waits until the test calls DeliverOne.
class PostedHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZTIdentifierRegistry::Create();
        CreateEventPool();
        g_delivered.clear();
        WNDCLASSW wc{};
        wc.lpfnWndProc = ApplicationWindowProc;
        wc.lpszClassName = u"PostedHandlerTestWindow";
        RegisterClassW(&wc);
        window = CreateWindowExW(0, u"PostedHandlerTestWindow", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        SetApplicationMessageWindow(window);
    }
    void TearDown() override {
        // Unregistered before the window is destroyed, so no post can aim at a dead window.
        SetApplicationMessageWindow(nullptr);
        DestroyWindow(window);
        UnregisterClassW(u"PostedHandlerTestWindow", nullptr);
        DestroyEventPool();
    }
    // Runs what is queued on this thread; false when nothing was.
    static bool DeliverOne() {
        MSG msg;
        // The filter is open, so this takes whatever message is next for the thread, and a single
        // one per call.
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
        DispatchMessageW(&msg);
        return true;
    }
    HWND window = nullptr;
};

} // namespace

TEST(EventSignalMap, SendsInConnectionOrderAndKeepsOnlyKeysThatWereConnected) {
    ZTIdentifierRegistry::Create();
    ZTEventSignalMap map;
    ZTEvent event(SignalTestKind);
    // A key without handlers answers 0 and must not be added to the map by the lookup.
    EXPECT_EQ(map.Send(7, event), 0u);
    EXPECT_FALSE(map.Contains(7)) << "sending creates no entry";
    std::vector<int> order;
    map.Connect(7, [&](ZTEvent&) -> uint32_t {
        order.push_back(1);
        return 0;
    });
    map.Connect(7, [&](ZTEvent&) -> uint32_t {
        order.push_back(2);
        return 4;
    });
    // The handlers answer 0 and 4. The check asks for a nonzero result and leaves open how the
    // answers are combined.
    EXPECT_NE(map.Send(7, event), 0u);
    map.Connect(7, [&](ZTEvent&) -> uint32_t {
        order.push_back(3);
        return 0;
    });
    map.Send(7, event);
    // The first send adds 1, 2 and the second 1, 2, 3, since the handler connected in between
    // joins at the end.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 1, 2, 3}));
    EXPECT_EQ(map.Send(8, event), 0u);
}

TEST(EventSignalMap, AHandlerDisconnectingItselfLeavesTheOthersOfTheCall) {
    ZTIdentifierRegistry::Create();
    ZTEventSignalMap map;
    std::vector<int> order;
    // Declared ahead of Connect because the handler captures it by reference. It is assigned by
    // the time the handler runs, as that happens no earlier than the first Send.
    boost::signals2::connection self;
    self = map.Connect(1, [&](ZTEvent&) -> uint32_t {
        order.push_back(1);
        self.disconnect();
        return 0;
    });
    map.Connect(1, [&](ZTEvent&) -> uint32_t {
        order.push_back(2);
        return 1;
    });
    ZTEvent event;
    // The first send still reaches the second handler although the first one disconnects in the
    // middle of the call. The second send finds that handler alone, hence the order 1, 2, 2.
    EXPECT_EQ(map.Send(1, event), 1u);
    EXPECT_EQ(map.Send(1, event), 1u);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 2}));
    EXPECT_TRUE(map.Contains(1));
}

TEST_F(PostedHandlerTest, AHandlerPostedFromAnotherThreadRunsOnTheWindowThreadWithACopy) {
    ZTEvent event(SignalTestKind);
    event.SetUnsignedParameter(SignalTestValueKey, 41);
    std::thread::id ranOn;
    uint32_t seen = 0;
    std::thread worker([&] {
        PostEventWithHandler(event, [&](ZTEvent& e) -> uint32_t {
            ranOn = std::this_thread::get_id();
            e.FindUnsignedParameter(SignalTestValueKey, seen);
            g_delivered.push_back("handler");
            return 1;
        });
    });
    worker.join();
    // Changed after posting and before delivery: the handler seeing 41 and not 0 proves that the
    // post took a copy of the event.
    event.SetUnsignedParameter(SignalTestValueKey, 0);
    EXPECT_TRUE(g_delivered.empty());
    ASSERT_TRUE(DeliverOne());
    EXPECT_EQ(g_delivered, std::vector<std::string>{"handler"});
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(seen, 41u);
    // Delivery has taken the event out of the pool, so none is left behind.
    EXPECT_EQ(GetEventPool()->GetCount(), 0u);
}

TEST_F(PostedHandlerTest, ACancelledHandlerLeavesTheEventToTheOrdinaryHandling) {
    int calls = 0;
    auto connection = PostEventWithHandler(ZTEvent(SignalTestKind), [&](ZTEvent&) -> uint32_t {
        ++calls;
        return 1;
    });
    // Disconnecting does not withdraw the message. It is still delivered, but InvokePostedHandler
    // finds no connected handler and answers 0, which leads to the ordinary handling.
    connection.disconnect();
    ASSERT_TRUE(DeliverOne());
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(g_delivered, std::vector<std::string>{"ordinary"});
}

TEST_F(PostedHandlerTest, AHandlerAnsweringZeroAlsoLeavesTheEventToTheOrdinaryHandling) {
    // An answer of 0 cannot be told apart from having no handler, so a handler that wants to keep
    // the event to itself must return nonzero.
    PostEventWithHandler(ZTEvent(SignalTestKind), [](ZTEvent&) -> uint32_t { return 0; });
    ASSERT_TRUE(DeliverOne());
    EXPECT_EQ(g_delivered, std::vector<std::string>{"ordinary"});
}

TEST_F(PostedHandlerTest, WithoutAWindowNothingRunsAndWithoutAPoolItThrows) {
    SetApplicationMessageWindow(nullptr);
    int calls = 0;
    // The post needs a pool entry before it needs a window; with no window the entry must be given
    // back, or the pool would grow with each dropped event.
    PostEventWithHandler(ZTEvent(SignalTestKind), [&](ZTEvent&) -> uint32_t { return uint32_t(++calls); });
    EXPECT_FALSE(DeliverOne());
    EXPECT_EQ(GetEventPool()->GetCount(), 0u) << "the pooled copy is released";
    DestroyEventPool();
    try {
        PostEventWithHandler(ZTEvent(SignalTestKind), [&](ZTEvent&) -> uint32_t { return uint32_t(++calls); });
        FAIL() << "posted without a pool";
    } catch (const ZTException& e) {
        EXPECT_EQ(e.GetCode(), 1);
    }
    // TearDown destroys the pool, so one has to exist again before the test ends.
    CreateEventPool();
    EXPECT_EQ(calls, 0);
}

TEST_F(PostedHandlerTest, AnEventWithoutAHandlerAnswersZero) {
    // This event was never posted, so no handler is attached to it.
    ZTEvent event(SignalTestKind);
    EXPECT_EQ(InvokePostedHandler(event), 0u);
}

namespace {

// Builds the event through the parameter class's own WriteTo, so the monitor reads it back in the
// form it expects. The repeat count is 1 throughout.
ZTEvent KeyEvent(uint32_t kind, int32_t code, int32_t modifiers = 0) {
    ZTKeyboardEventParameter key(kind);
    key.SetKeyCode(code);
    key.SetModifiers(modifiers);
    key.SetRepeat(1);
    ZTEvent event;
    key.WriteTo(event);
    return event;
}

} // namespace

TEST(KeyStateMonitor, WithoutAMonitorNothingIsMonitoredAndEveryKeyPasses) {
    ZTIdentifierRegistry::Create();
    // Clears whatever monitor is set. The helpers must then fall back to not monitored, answer 0
    // and let the key pass; releasing stale keys does nothing.
    SetKeyStateMonitor(nullptr);
    ZTEvent down = KeyEvent(KeyDownEvent, 5);
    EXPECT_FALSE(IsMonitoredKeyEvent(down));
    EXPECT_EQ(MonitorKeyEvent(down), 0u);
    EXPECT_TRUE(MonitorAllowsKey(down));
    MonitorReleaseStaleKeys();
}

TEST(KeyStateMonitor, MarksPressedKeysAndReleasesTheStaleOnes) {
    ZTIdentifierRegistry::Create();
    auto monitor = std::make_shared<ZTKeyStateMonitor>();
    std::vector<std::string> seen;
    for (uint32_t kind : {KeyDownEvent.Get(), KeyUpEvent.Get()}) {
        // The kind is captured by value because the loop variable is gone when the handler runs;
        // the list is captured by reference and outlives the sends below.
        monitor->GetSignals().Connect(kind, [&seen, kind](ZTEvent& e) -> uint32_t {
            const ZTKeyboardEventParameter key(e);
            seen.push_back((kind == KeyDownEvent ? "down " : "up ") + std::to_string(key.GetKeyCode()) + " " +
                           std::to_string(key.GetRepeat()));
            return 1;
        });
    }
    SetKeyStateMonitor(monitor);
    ZTEvent a = KeyEvent(KeyDownEvent, 10);
    ZTEvent b = KeyEvent(KeyDownEvent, 11);
    // A code far above the others. It is sent through the monitor like them, and the exact list
    // compared below shows that no release is made up for it.
    ZTEvent big = KeyEvent(KeyDownEvent, 300);
    EXPECT_TRUE(IsMonitoredKeyEvent(a));
    EXPECT_FALSE(IsMonitoredKeyEvent(ZTEvent(KeyCharacterEvent)));
    EXPECT_EQ(MonitorKeyEvent(a), 1u);
    MonitorKeyEvent(b);
    MonitorKeyEvent(big);
    EXPECT_TRUE(monitor->IsKeyMarked(10));
    EXPECT_TRUE(monitor->IsKeyMarked(11));
    // Both keys are marked as pressed, but the process table now has 10 down and 11 up. A marked
    // key that the table shows as up is stale, so 11 is to be released and 10 is not.
    UpdateProcessKeyTable(10, true);
    UpdateProcessKeyTable(11, false);
    // Drops the entries of the presses, leaving the list to show releases alone.
    seen.clear();
    MonitorReleaseStaleKeys();
    EXPECT_TRUE(seen.empty()) << "the synthesis switch is off";
    monitor->SetSynthesizesReleases(true);
    MonitorReleaseStaleKeys();
    // The made-up release goes through the same signals as a real one, with repeat count 1, and
    // removes the mark of key 11.
    EXPECT_EQ(seen, std::vector<std::string>{"up 11 1"});
    EXPECT_TRUE(monitor->IsKeyMarked(10));
    EXPECT_FALSE(monitor->IsKeyMarked(11));
    // The table outlives this monitor, so key 10 is put back up for the tests that follow.
    UpdateProcessKeyTable(10, false);
    SetKeyStateMonitor(nullptr);
}

TEST(KeyStateMonitor, TheExclusiveSwitchStopsKeysWithoutARealModifier) {
    ZTIdentifierRegistry::Create();
    auto monitor = std::make_shared<ZTKeyStateMonitor>();
    SetKeyStateMonitor(monitor);
    struct Case {
        int32_t modifiers;
        // The expected answers fit a test of bits 1 and 4. Modifier 2 by itself does not count,
        // while 6 passes because it contains 4.
        bool passes;
    } cases[] = {{0, false}, {2, false}, {1, true}, {4, true}, {6, true}};
    for (const Case& c : cases) {
        // With the switch off each case has to pass, so a refusal after switching it on comes from
        // the switch and not from the modifiers alone.
        monitor->SetExclusive(false);
        EXPECT_TRUE(MonitorAllowsKey(KeyEvent(KeyDownEvent, 3, c.modifiers)));
        monitor->SetExclusive(true);
        EXPECT_EQ(MonitorAllowsKey(KeyEvent(KeyDownEvent, 3, c.modifiers)), c.passes) << c.modifiers;
    }
    // The monitor is global state; left in place it would keep filtering keys in later tests.
    SetKeyStateMonitor(nullptr);
}
