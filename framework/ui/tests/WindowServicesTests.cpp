// Window services on the stand-in's windows: title texts, the window commands, the modal loop ended by a
// scripted "ok", the capture count behind the modal-loop notice, timers, events posted from several
// threads and to dying windows, and hosted panels served by a handler.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "framework/app/ZTCloseEventParameter.h"
#include "framework/app/ZTCommandDispatcher.h"
#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTTimerEventParameter.h"
#include "framework/graphics/text/ZTFrameworkTexts.h"
#include "framework/platform/PlatformWindowOpsWin.h"
#include "framework/platform/ZTModule.h"
#include "framework/platform/tests/LibraryTestKit.h"
#include "win32compat/kernel/Modules.h"
#include "framework/ui/tests/WindowTestKit.h"
#include "framework/ui/window/ZTSash.h"
#include "framework/ui/window/ZTWindowTitleBar.h"
#include "testkit/ScriptedModal.h"

using namespace Zantor;

namespace {

// Calls the services of a window directly or by events and checks the return values, the events
// raised and the state left in the platform record. Commands and posted events travel through the
// window's event sender, while panel calls go to whatever the registry holds for the panel's key.
// Posted events are delivered by pumping on the test's thread, so the counters and lists that the
// slots fill need no lock. The modal loop notifier spans each test, and the capture test listens
// to it.
class WindowServices : public wintest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        CreateModalLoopNotifier();
    }
    // The notifier goes last, the reverse of the setup, so it still exists for anything the base
    // class raises while it tears down.
    void TearDown() override {
        WindowTest::TearDown();
        DestroyModalLoopNotifier();
    }
};

// Neither identifier is given a value here. One serves as an event kind and the other as a
// parameter key, and both convert to plain numbers where they are used.
ZTIdentifier TestPostedEvent;
ZTIdentifier TestPostedKey;

// Builds a query or an execute event, depending on the kind. The parameter object is only a
// helper: WriteTo puts its content into the event, which is then returned by value.
ZTEvent Command(uint32_t kind, uint32_t id) {
    ZTCommandEventParameter command(kind);
    command.SetCommand(id);
    ZTEvent event;
    command.WriteTo(event);
    return event;
}

// Copies element by element without converting any encoding, which is enough for the ASCII texts
// compared in these tests.
std::string Text(const ZTString& s) { return std::string(s.GetView().begin(), s.GetView().end()); }

} // namespace

TEST_F(WindowServices, TitleBarsShowTheApplicationNameForMainAndDocumentWindows) {
    struct Case {
        int32_t kind;
        const char* title;
        const char* name;
        const char* shown;
    };
    // Kinds 2 and 7 join title and application name with a dash, but only if both are present: an
    // empty title leaves "Quilvane" and an empty name leaves "Sketch". Kind 1 ignores the name.
    for (const Case& c : {Case{2, "Sketch", "Quilvane", "Sketch - Quilvane"}, Case{2, "", "Quilvane", "Quilvane"},
                          Case{7, "Sketch", "", "Sketch"}, Case{7, "Sketch", "Quilvane", "Sketch - Quilvane"},
                          Case{1, "Sketch", "Quilvane", "Sketch"}}) {
        SCOPED_TRACE(std::string(c.title) + "/" + c.name);
        // The name is set before the window is made, so the window finds it in place when its
        // title text is put together.
        SetFrameworkText(ApplicationNameTextId, ZTString(c.name));
        auto window = Make(1, 0x16, c.kind, 0);
        int changes = 0;
        boost::signals2::scoped_connection counted = window->GetEventSender().ConnectKind(
            ZTEventSlot([&](ZTEvent&) -> uint32_t { return ++changes, 0; }), WindowTitleChangedEvent);
        window->SetTitle(ZTString(c.title));
        window->SetTitle(ZTString(c.title));
        EXPECT_EQ(changes, 2) << "the event goes out even for an unchanged title";
        ASSERT_TRUE(window->GetTitleBarView());
        EXPECT_EQ(Text(window->GetTitleBarView()->GetTitle()), c.shown);
    }
}

TEST_F(WindowServices, WindowCommandsAreAnsweredByTheStyleAndAnswersNeedAModalLoop) {
    auto window = Shown(1, 0x16, 1, 0);
    struct Case {
        uint32_t id;
        int32_t enabled;
    };
    for (const Case& c : {Case{WindowCloseCommand, 1}, Case{WindowMinimizeCommand, 0}, Case{WindowMaximizeCommand, 0},
                          Case{OkCommand, 1}, Case{NoCommand, 1}}) {
        ZTEvent query = Command(CommandQueryEvent, c.id);
        EXPECT_EQ(window->SendEvent(query), 1u);
        // The window writes its answer into the event it was sent, so the same object is read
        // back. OkCommand and NoCommand are reported as enabled here even though no modal loop is
        // running.
        EXPECT_EQ(ZTCommandEventParameter(query).GetEnabled(), c.enabled);
    }
    ZTEvent other = Command(CommandQueryEvent, TestPostedEvent);
    // TestPostedEvent stands in as a command id the window does not know. The 0 means not handled,
    // unlike a known command that is handled but disabled.
    EXPECT_EQ(window->SendEvent(other), 0u);
    ZTEvent ok = Command(CommandExecuteEvent, OkCommand);
    EXPECT_EQ(window->SendEvent(ok), 0u) << "no modal loop to end";
    ZTEvent maximize = Command(CommandExecuteEvent, WindowMaximizeCommand);
    // Executing works although the query for the same command answered 0, so the two paths are
    // independent. Sent a second time, the same event restores the window: the command is a
    // toggle.
    EXPECT_EQ(window->SendEvent(maximize), 1u);
    Pump();
    EXPECT_TRUE(IsZoomed(window->GetPlatformWindow()->handle));
    EXPECT_EQ(window->SendEvent(maximize), 1u);
    Pump();
    EXPECT_FALSE(IsZoomed(window->GetPlatformWindow()->handle));
    ZTEvent close = Command(CommandExecuteEvent, WindowCloseCommand);
    EXPECT_EQ(window->SendEvent(close), 1u);
    // Checked without pumping: the close command has removed the platform window by the time
    // SendEvent returns.
    EXPECT_FALSE(window->HasPlatformWindow());
}

TEST_F(WindowServices, AScriptedOkEndsTheModalLoopWithItsIdentifier) {
    testkit::ScriptedModal script;
    auto dialog = Shown(5, 0x14, 3, 6);
    // "ok" goes through the window's own path: a posted command the nested loop delivers.
    script.Then([](Legacy::SPlatformWindow* record) {
        ZTWindow::FromPlatformWindow(record)->PostEvent(Command(CommandExecuteEvent, OkCommand));
    });
    // The loop's result is the identifier of the command that ended it, widened to a pointer-sized
    // integer.
    EXPECT_EQ(dialog->RunModal(), static_cast<intptr_t>(OkCommand.Get()));
    EXPECT_EQ(dialog->GetPostedCount(), 0u);
    // The first end counts; a window without platform window runs no loop.
    script.Then([](Legacy::SPlatformWindow* record) {
        auto window = ZTWindow::FromPlatformWindow(record);
        window->EndModal(5);
        window->EndModal(6);
    });
    // Both calls come from one step, before the loop can react. The result 5 shows that the later
    // 6 does not overwrite it.
    EXPECT_EQ(dialog->RunModal(), 5);
    auto unshown = Make(5, 0x14, 3, 6);
    // No step is scripted for this window, so the call has to return 0 at once instead of waiting
    // for an end.
    EXPECT_EQ(unshown->RunModal(), 0);
}

TEST_F(WindowServices, TwoCapturesAndTwoLossesRaiseTheModalLoopOnce) {
    auto window = Shown(1, 0x16, 1, 0);
    int began = 0, ended = 0;
    boost::signals2::scoped_connection a =
        ConnectModalLoopEvent(ZTEventSlot([&](ZTEvent&) -> uint32_t { return ++began, 0; }), ModalLoopBeganEvent);
    boost::signals2::scoped_connection b =
        ConnectModalLoopEvent(ZTEventSlot([&](ZTEvent&) -> uint32_t { return ++ended, 0; }), ModalLoopEndedEvent);
    EXPECT_EQ(window->SetMouseCapture(), 1);
    // The second capture raises the count from 1 to 2. The began event belongs to the step from 0
    // to 1, so it is not raised again.
    EXPECT_EQ(window->SetMouseCapture(), 1);
    EXPECT_EQ(GetCapture(), window->GetPlatformWindow()->handle);
    EXPECT_EQ(window->GetCaptureCount(), 2);
    EXPECT_EQ(began, 1);
    window->ReleaseMouseCapture();
    Pump();
    EXPECT_EQ(window->GetCaptureCount(), 1);
    EXPECT_EQ(ended, 0);
    // Plays the second loss by hand: the message the system sends when the capture goes elsewhere
    // takes the count from 1 to 0, and only that step raises the ended event.
    SendMessageW(window->GetPlatformWindow()->handle, WM_CAPTURECHANGED, 0, 0);
    EXPECT_EQ(window->GetCaptureCount(), 0);
    EXPECT_EQ(began, 1);
    EXPECT_EQ(ended, 1);
    // A capture asked for before the platform window exists is taken on creation.
    auto later = Make(1, 0x16, 1, 0);
    EXPECT_EQ(later->SetMouseCapture(), 1);
    later->Show(true);
    Pump();
    EXPECT_TRUE(later->HasMouseCapture());
    // The counter runs on from the first window, so 2 means one new beginning, raised when the
    // deferred capture was taken.
    EXPECT_EQ(began, 2);
}

TEST_F(WindowServices, AHandlerTimerKeepsThePlatformTimerWhenTheViewTimerStops) {
    auto window = Shown(1, 0x16, 1, 0);
    int handled = 0, viewTicks = 0;
    boost::signals2::scoped_connection c = window->GetFrameView()->GetEventSender().ConnectKind(
        ZTEventSlot([&](ZTEvent&) -> uint32_t { return ++viewTicks, 0; }), TimerEvent);
    EXPECT_EQ(window->StartTimer(ZTTimeSecond(int64_t(5))), 1);
    EXPECT_TRUE(window->IsTimerRunning());
    EXPECT_EQ(window->StartHandlerTimer(ZTTimeSecond(int64_t(5)), [&](ZTEvent&) -> uint32_t { return ++handled, 1; }), 1);
    // Both timers share one platform timer. Stopping the view's part must leave it running as long
    // as the handler still needs it.
    window->StopTimer();
    EXPECT_FALSE(window->IsTimerRunning());
    EXPECT_TRUE(window->GetPlatformWindow()->timerRunning);
    w32c::clock::Advance(12);
    Pump();
    EXPECT_GE(handled, 1);
    // The view timer was stopped before the clock moved, so a count here would mean that the
    // handler's ticks also reach the root view.
    EXPECT_EQ(viewTicks, 0);
    window->StopHandlerTimer();
    EXPECT_FALSE(window->GetPlatformWindow()->timerRunning);
}

TEST_F(WindowServices, EventsPostedFromEightThreadsArriveOnceAndLeaveNothingListed) {
    auto window = Shown(1, 0x16, 1, 0);
    constexpr int kThreads = 8, kEach = 50;
    // One slot per event, 400 in all. Event i of thread t has the number t * 50 + i, so event 7 of
    // thread 3 lands in slot 157 and a lost or doubled event can be named.
    std::vector<int> seen(kThreads * kEach, 0);
    boost::signals2::scoped_connection c = window->GetEventSender().ConnectKind(
        ZTEventSlot([&](ZTEvent& event) -> uint32_t {
            uint32_t n = 0;
            // The number is used as an index only after the parameter was found and lies within
            // the vector.
            if (event.FindUnsignedParameter(TestPostedKey, n) && n < seen.size()) ++seen[n];
            return 1;
        }),
        TestPostedEvent);
    // Plain copies made before the threads start, so the threads read constants and leave the
    // identifier objects alone.
    const uint32_t kind = TestPostedEvent, key = TestPostedKey;
    std::atomic<int> posted{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop goes on changing t while earlier
        // threads are running.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                ZTEvent event(kind);
                event.SetUnsignedParameter(key, uint32_t(t * kEach + i));
                posted += window->PostEvent(event);
            }
        });
    }
    // Delivery runs while the threads still post: an id must be listed before its event can arrive.
    auto delivered = [&] {
        int n = 0;
        for (int v : seen) n += v;
        return n;
    };
    // The round limit ends the test with a failure instead of a hang if an event is lost.
    for (int round = 0; round < 100000 && delivered() < kThreads * kEach; ++round) Pump();
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(posted.load(), kThreads * kEach);
    // Pumps once more after the join, so that a second delivery of an event would still show up as
    // a 2 in its slot. The sum used above cannot tell one lost and one doubled event from a
    // correct run.
    Pump();
    for (size_t n = 0; n < seen.size(); ++n) EXPECT_EQ(seen[n], 1) << n;
    EXPECT_EQ(window->GetPostedCount(), 0u);
    EXPECT_EQ(GetEventPool()->GetCount(), 0u);
}

TEST_F(WindowServices, PostsToADyingOrDeadWindowAreReleased) {
    auto window = Shown(1, 0x16, 1, 0);
    // Undelivered posts are released with the window's destruction.
    EXPECT_EQ(window->PostEvent(ZTEvent(TestPostedEvent)), 1);
    EXPECT_EQ(window->PostEvent(ZTEvent(TestPostedEvent)), 1);
    // Nothing has been pumped yet, so both events are still held in the pool when the window is
    // closed.
    EXPECT_EQ(GetEventPool()->GetCount(), 2u);
    int delivered = 0;
    boost::signals2::scoped_connection c = window->GetEventSender().ConnectKind(
        ZTEventSlot([&](ZTEvent&) -> uint32_t { return ++delivered, 1; }), TestPostedEvent);
    // A post during the destruction is refused and released at once.
    boost::signals2::scoped_connection d = window->GetEventSender().ConnectKind(
        ZTEventSlot([&](ZTEvent&) -> uint32_t {
            // This slot runs inside Close. A refused post must not leave its event in the pool,
            // which the count of 0 after the close confirms.
            EXPECT_EQ(window->PostEvent(ZTEvent(TestPostedEvent)), 0);
            return 0;
        }),
        ClosedEvent);
    EXPECT_EQ(window->Close(), 1);
    EXPECT_EQ(window->GetPostedCount(), 0u);
    EXPECT_EQ(GetEventPool()->GetCount(), 0u);
    // The ids still queued for the dead window are not taken again: another's event may hold one now.
    auto other = Shown(1, 0x16, 1, 0);
    EXPECT_EQ(other->PostEvent(ZTEvent(TestPostedEvent)), 1);
    // Delivers what is left in the queue, stale ids included. The pool ends up empty because the
    // other window's own event is taken, while the closed window's slot stays at 0.
    Pump();
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(window->PostEvent(ZTEvent(TestPostedEvent)), 0);
    EXPECT_EQ(GetEventPool()->GetCount(), 0u);
}

TEST_F(WindowServices, PanelsServedByAHandlerAnswerValuesAndFunctions) {
    auto window = Shown(1, 0x16, 1, 0);
    std::vector<uint32_t> kinds;
    // The handler serves three functions for key 9 and records the order in which they arrive. It
    // answers through the result text, so the panel value 42 is read from the text "42".
    ZTWindowRegistry::RegisterPanelHandler(
        9,
        [&](ZTWindowCustomBoardFunctionParameter& p) -> int32_t {
            kinds.push_back(p.GetFunction());
            EXPECT_EQ(p.GetWindow(), window->GetPlatformWindow());
            EXPECT_EQ(p.GetBoardId(), 9u);
            if (p.GetFunction() == BoardCreateFunction) p.SetResultText(ZTString("42"));
            if (p.GetFunction() == BoardTellFunction) p.SetResultText(ZTString(("echo:" + Text(p.GetArgumentText())).c_str()));
            if (p.GetFunction() == BoardAttachFunction) {
                EXPECT_EQ(p.GetValue(), 77);
            }
            return 1;
        },
        false);
    EXPECT_EQ(window->GetPanelValue(9), 42);
    ZTString out;
    EXPECT_EQ(window->CallPanelFunction(3, 9, out, ZTString("ping")), 1);
    EXPECT_EQ(Text(out), "echo:ping");
    // Nothing is registered for key 10, so the call answers 0 and the handler for 9 is not asked.
    EXPECT_EQ(window->CallPanelFunction(3, 10, out, ZTString("ping")), 0);
    auto view = ZTView::Create();
    view->SetIdentifier(77);
    view->SetBoardId(9);
    window->AddSubview(view);
    // The view is looked up by its identifier, and the same 77 reaches the handler as the value of
    // the attach call.
    window->AttachPanelView(77);
    // Attached to the window, the view asked its root for its board: a second create.
    ASSERT_EQ(kinds.size(), 4u);
    EXPECT_EQ(kinds[2], BoardCreateFunction.Get());
    EXPECT_EQ(kinds[3], BoardAttachFunction.Get());
    // A key without handler or module gets a plain board of the platform.
    const int32_t plain = window->GetPanelValue(11);
    EXPECT_GT(plain, 0);
    EXPECT_NE(Legacy::GetChild(window->GetPlatformWindow(), plain), nullptr);
}

TEST_F(WindowServices, PanelsOfALibraryModuleAreMadeAndToldThroughThePlatform) {
    auto module = std::make_shared<ZTModule>(pt::InProgramFolder(u"QvTestBoard.dll"));
    auto script = w32c::ProcAs<void (*)(int32_t, const char16_t*, int32_t)>(module->FindExport(ZTString("qvboard_script_tell")));
    auto reset = w32c::ProcAs<void (*)()>(module->FindExport(ZTString("qvboard_reset")));
    // Both exports are called through raw pointers, so a failed lookup has to stop the test here.
    ASSERT_NE(script, nullptr);
    ASSERT_NE(reset, nullptr);
    // The library keeps its scripted answers between calls, so they are cleared before use and
    // again at the end.
    reset();
    auto window = Shown(1, 0x16, 1, 0);
    // A module registered for the key replaces the handler registered before it.
    ZTWindowRegistry::RegisterPanelHandler(5, [](ZTWindowCustomBoardFunctionParameter&) -> int32_t { return 0; }, true);
    ZTWindowRegistry::RegisterPanelModule(5, module);
    const int32_t id = window->GetPanelValue(5);
    // Asserted because the lines below use 1 directly as the index into the record's boards.
    ASSERT_EQ(id, 1);
    EXPECT_EQ(window->GetPlatformWindow()->boards[1].isPlugInBoard, 1);
    script(1, u"pong", 4);
    ZTString out;
    EXPECT_EQ(window->CallPanelFunction(id, 5, out, ZTString("ping")), 1);
    EXPECT_EQ(Text(out), "pong");
    // A blocked window does not enable its panels' items.
    window->EnablePanelItem(id, false);
    EXPECT_EQ(window->GetPlatformWindow()->boards[1].enabled, 0);
    auto dialog = Shown(5, 0x14, 3, 6);
    window->EnablePanelItem(id, true);
    // The dialog on level 5 blocks this level 1 window, so the request has no effect and the board
    // keeps the 0 set before. It is made again once the dialog is closed.
    EXPECT_EQ(window->GetPlatformWindow()->boards[1].enabled, 0);
    EXPECT_EQ(dialog->Close(), 1);
    window->EnablePanelItem(id, true);
    EXPECT_EQ(window->GetPlatformWindow()->boards[1].enabled, 1);
    // The window and its library board go before the final reset, so the library is not cleared
    // under a board still in use.
    Legacy::DestroyPlatformWindow(window->GetPlatformWindow(), false);
    Pump();
    reset();
}

TEST_F(WindowServices, InvalidRectanglesKeepNoneInsideAnother) {
    auto window = Make(1, 0x16, 1, 0);
    window->SetFrame(SRect{0, 0, 1000, 800});
    // Laying the parts out for the new size asked for the whole client area.
    const std::vector<SRect> whole{{0, 0, 1000, 800}};
    EXPECT_EQ(window->GetInvalidRects(), whole);
    // The cases in turn: inside the client area, wholly outside it, zero width, partly outside and
    // equal to the whole. The fourth is cut to 900, 700, 1000, 800, which the listed rectangle
    // already covers, so the list keeps one entry throughout.
    for (const SRect& r : {SRect{700, 10, 750, 50}, SRect{1200, 900, 1300, 1000}, SRect{705, 5, 705, 50},
                           SRect{900, 700, 1100, 900}, SRect{0, 0, 1000, 800}}) {
        window->Invalidate(r);
        EXPECT_EQ(window->GetInvalidRects(), whole);
    }
    // A destroyed window drops its list and takes no more.
    window->Show(true);
    Pump();
    EXPECT_EQ(window->Close(), 1);
    EXPECT_EQ(window->GetInvalidRects().size(), 0u);
    // The rectangle is neither empty nor outside the former client area, so only the missing
    // platform window can be the reason it is not listed.
    window->Invalidate(SRect{1, 1, 2, 2});
    EXPECT_EQ(window->GetInvalidRects().size(), 0u);
}
