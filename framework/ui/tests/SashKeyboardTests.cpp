// The root view's keyboard side in a real window: focus changes, Tab and arrow navigation, access keys,
// default and cancel buttons, Alt+F4, keys swallowed under a capture, input-method starts and view timers.
#include <gtest/gtest.h>

#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTInputMethodEventParameter.h"
#include "framework/app/ZTKeyStateMonitor.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/tests/SashTestKit.h"

using namespace Zantor;
using sashtest::Join;
using sashtest::Key;
using sashtest::Probe;

namespace {

constexpr int32_t kAlt = 1, kShift = 2;
constexpr int32_t kF4 = 40, kReturn = 93, kTab = 94, kEsc = 98, kLeft = 119, kRight = 120, kDown = 122;
constexpr int32_t kLetterS = 19, kLetterX = 24;

class SashKeyboard : public sashtest::SashTest {
protected:
    // By default the views take only plain keys (class 6): Return, Esc, Tab and arrows are left to the root.
    std::shared_ptr<Probe> Focusable(const std::string& name, int32_t x, uint32_t focus = 0x20) {
        auto view = Probe::Make(name, SRect{x, 10, x + 40, 30}, 3, log);
        view->SetFocusAcceptance(focus);
        view->answer = 0;
        return view;
    }
    std::string FocusName(const std::shared_ptr<ZTWindow>& window) {
        auto focus = std::dynamic_pointer_cast<Probe>(window->GetFrameView()->GetFocusView());
        return focus ? focus->name : "none";
    }
    // Records the commands that reach the content view, enabled.
    boost::signals2::scoped_connection RecordCommands(const std::shared_ptr<ZTWindow>& window, uint32_t command,
                                                      const std::string& name) {
        return window->GetContentView()->ConnectCommandHandler(
            [this, name](ZTEvent& e) -> uint32_t {
                ZTCommandEventParameter c(e);
                if (e.GetKind() == CommandQueryEvent) {
                    c.SetEnabled(1);
                    c.WriteTo(e);
                } else {
                    log.push_back("run " + name);
                }
                return 1;
            },
            command);
    }
};

ZTIdentifier TestDefaultCommand;
ZTIdentifier TestCancelCommand;

std::shared_ptr<ZTView> Button(int32_t role, uint32_t command, int32_t x) {
    std::shared_ptr<ZTView> button = ZTPushButton::Create();
    button->SetFrame(SRect{x, 100, x + 60, 120});
    SetPushButtonRole(button, role);
    SetPushButtonCommand(button, command);
    button->SetVisible(true);
    button->SetEnabled(true);
    return button;
}

} // namespace

TEST_F(SashKeyboard, FocusChangesTellBothViewsAndRedrawThemUnderKeyboardNavigation) {
    auto window = Open(0x4);
    auto content = window->GetContentView();
    auto f1 = Focusable("F1", 10), f2 = Focusable("F2", 60);
    content->AddSubview(f1);
    content->AddSubview(f2);
    EXPECT_TRUE(f1->SetFocus());
    EXPECT_EQ(Join(log), "F1 gained; F1 redraw");
    log.clear();
    EXPECT_TRUE(f2->SetFocus());
    EXPECT_EQ(Join(log), "F1 lost-focus; F1 redraw; F2 gained; F2 redraw");
    // Setting the focus view again sends nothing; a view that takes no focus leaves it.
    log.clear();
    EXPECT_TRUE(f2->SetFocus());
    auto none = Focusable("N", 110, 0);
    content->AddSubview(none);
    EXPECT_TRUE(none->SetFocus());
    EXPECT_EQ(Join(log), "");
    EXPECT_EQ(FocusName(window), "F2");
    f2->GetRootView()->KillFocusView(f2.get());
    EXPECT_EQ(Join(log), "F2 lost-focus; F2 redraw");
    EXPECT_EQ(FocusName(window), "none");
    // Without keyboard navigation there is no redraw; with a fixed focus nothing changes.
    auto plain = Open(0);
    auto p = Focusable("P", 10);
    plain->GetContentView()->AddSubview(p);
    log.clear();
    EXPECT_TRUE(p->SetFocus());
    EXPECT_EQ(Join(log), "P gained");
    auto fixed = Open(0x100);
    auto q = Focusable("Q", 10);
    fixed->GetContentView()->AddSubview(q);
    log.clear();
    q->SetFocus();
    EXPECT_EQ(Join(log), "");
    EXPECT_EQ(FocusName(fixed), "none");
}

TEST_F(SashKeyboard, TabAndArrowsMoveTheFocusAndHidingTheFocusViewMovesItOn) {
    auto window = Open(0x4);
    auto content = window->GetContentView();
    auto f1 = Focusable("F1", 10), f2 = Focusable("F2", 60), f3 = Focusable("F3", 110);
    for (const auto& f : {f1, f2, f3}) content->AddSubview(f);
    struct Row {
        int32_t key, modifiers;
        const char* focus;
    } rows[] = {
        {kTab, 0, "F1"},  {kTab, 0, "F2"},  {kTab, kShift, "F1"}, {kTab, kShift, "F3"}, {kTab, 0, "F1"},
        {kLeft, 0, "F3"}, {kDown, 0, "F1"}, {kRight, 0, "F2"},
    };
    for (const Row& row : rows) {
        Send(window, Key(KeyDownEvent, row.key, row.modifiers));
        EXPECT_EQ(FocusName(window), row.focus) << row.key << " " << row.modifiers;
    }
    log.clear();
    Send(window, Key(KeyDownEvent, kTab));
    EXPECT_EQ(Join(log), "F2 lost-focus; F2 redraw; F3 gained; F3 redraw; F3 arrived");
    // A focus view that takes Tab keeps it: a view's own handling answers every key it accepts.
    f3->SetFocusAcceptance(0x24);
    log.clear();
    EXPECT_EQ(Send(window, Key(KeyDownEvent, kTab)), 1u);
    EXPECT_EQ(Join(log), "F3 keydown");
    f3->SetFocusAcceptance(0x20);
    // Hiding the last view of the Tab order moves the focus to the first; hiding another to the next.
    f3->SetVisible(false);
    EXPECT_EQ(FocusName(window), "F1");
    f1->SetEnabled(false);
    EXPECT_EQ(FocusName(window), "F2");
    // Without keyboard navigation Tab moves nothing.
    auto plain = Open(0);
    auto p1 = Focusable("P1", 10), p2 = Focusable("P2", 60);
    plain->GetContentView()->AddSubview(p1);
    plain->GetContentView()->AddSubview(p2);
    p1->SetFocus();
    EXPECT_EQ(Send(plain, Key(KeyDownEvent, kTab)), 0u);
    EXPECT_EQ(FocusName(plain), "P1");
}

TEST_F(SashKeyboard, AccessKeysCycleThroughSharedLettersAndActivateASingleOne) {
    auto window = Open(0);
    auto content = window->GetContentView();
    auto k1 = Focusable("K1", 10), k2 = Focusable("K2", 60), k3 = Focusable("K3", 110);
    k1->SetStyle('s');
    k2->SetStyle('S');
    k3->SetStyle('X');
    for (const auto& k : {k1, k2, k3}) content->AddSubview(k);
    EXPECT_EQ(Send(window, Key(KeyDownEvent, kLetterS, kAlt)), 1u);
    EXPECT_EQ(FocusName(window), "K1");
    Send(window, Key(KeyDownEvent, kLetterS, kAlt));
    EXPECT_EQ(FocusName(window), "K2");
    Send(window, Key(KeyDownEvent, kLetterS, kAlt));
    EXPECT_EQ(FocusName(window), "K1");
    log.clear();
    EXPECT_EQ(Send(window, Key(KeyDownEvent, kLetterX, kAlt)), 1u);
    EXPECT_EQ(log.front(), "K3 take");
    EXPECT_EQ(FocusName(window), "K3");
    // Without Alt the letter goes to the focus view, unless the window takes access keys without Alt.
    log.clear();
    Send(window, Key(KeyDownEvent, kLetterS));
    EXPECT_EQ(Join(log), "K3 keydown");
    auto bare = Open(0x200);
    auto b1 = Focusable("B1", 10);
    b1->SetStyle('S');
    bare->GetContentView()->AddSubview(b1);
    log.clear();
    EXPECT_EQ(Send(bare, Key(KeyDownEvent, kLetterS)), 1u);
    EXPECT_EQ(Join(log), "B1 take; B1 gained");
}

TEST_F(SashKeyboard, ReturnAndEscPressTheDefaultAndCancelButtonsWhenTheFocusViewLeavesThem) {
    auto window = Open(0x2);
    auto content = window->GetContentView();
    auto edit = Focusable("E", 10, 0x3F);
    edit->answer = 1;
    auto field = Focusable("F", 60);
    auto ok = Button(2, TestDefaultCommand, 10);
    auto cancel = Button(3, TestCancelCommand, 80);
    for (const auto& v : {std::shared_ptr<ZTView>(edit), std::shared_ptr<ZTView>(field), ok, cancel})
        content->AddSubview(v);
    auto a = RecordCommands(window, TestDefaultCommand, "default");
    auto b = RecordCommands(window, TestCancelCommand, "cancel-button");
    std::vector<uint32_t> windowCommands;
    boost::signals2::scoped_connection w = window->GetEventSender().ConnectKind(
        [&](ZTEvent& e) -> uint32_t { return windowCommands.push_back(ZTCommandEventParameter(e).GetCommand()), 0; },
        CommandQueryEvent);
    edit->SetFocus();
    log.clear();
    Send(window, Key(KeyDownEvent, kReturn));
    EXPECT_EQ(Join(log), "E keydown");
    field->SetFocus();
    struct Row {
        int32_t key, repeat;
        const char* expected;
    } rows[] = {
        {kReturn, 1, "run default"},
        {76, 1, "run default"},
        {kReturn, 2, ""},
        {kEsc, 1, "run cancel-button"},
    };
    for (const Row& row : rows) {
        log.clear();
        Send(window, Key(KeyDownEvent, row.key, 0, row.repeat));
        EXPECT_EQ(Join(log), row.expected) << row.key << " " << row.repeat;
    }
    // A hidden default button ends the handling: nothing is sent, not even the window's "ok".
    ok->SetVisible(false);
    log.clear();
    Send(window, Key(KeyDownEvent, kReturn));
    EXPECT_EQ(Join(log), "");
    EXPECT_TRUE(windowCommands.empty());
    // Without a cancel button, Esc under dialog keys sends "cancel" to the window.
    cancel->RemoveFromParent();
    Send(window, Key(KeyDownEvent, kEsc));
    ASSERT_EQ(windowCommands.size(), 1u);
    EXPECT_EQ(windowCommands[0], CancelCommand.Get());
}

TEST_F(SashKeyboard, AltF4PressesAVisibleCloseButtonElseIsLeftToThePlatform) {
    auto window = Open(0);
    auto close = Button(1, WindowCloseCommand, 10);
    window->GetContentView()->AddSubview(close);
    auto c = RecordCommands(window, WindowCloseCommand, "close");
    EXPECT_EQ(Send(window, Key(KeyDownEvent, kF4, kAlt)), 1u);
    EXPECT_EQ(Join(log), "run close");
    close->SetEnabled(false);
    log.clear();
    EXPECT_EQ(Send(window, Key(KeyDownEvent, kF4, kAlt)), 0u);
    EXPECT_EQ(Join(log), "");
    // The root keeps Alt+F4, and under its options Return, Esc, Tab and arrows, from menu shortcuts.
    auto dialog = Open(0x6);
    struct Row {
        uint32_t options;
        int32_t key, modifiers;
        bool allowed;
    } rows[] = {
        {0, kF4, kAlt, false},   {0, kF4, kAlt | kShift, true}, {0, kReturn, 0, true}, {0x2, kReturn, 0, false},
        {0x2, 76, 0, false},     {0x2, kEsc, 0, false},        {0x2, kReturn, kShift, true}, {0x4, kTab, 0, false},
        {0x4, kTab, kShift, true}, {0x4, kDown, 0, false},     {0x2, kTab, 0, true},   {0x4, kLetterS, 0, true},
    };
    for (const Row& row : rows) {
        auto w = Open(row.options);
        ZTEvent key = Key(KeyDownEvent, row.key, row.modifiers);
        EXPECT_EQ(w->GetFrameView()->AllowsFocusNavigation(key), row.allowed) << row.options << " " << row.key;
    }
    ZTEvent timer(TimerEvent);
    EXPECT_TRUE(dialog->GetFrameView()->AllowsFocusNavigation(timer));
}

TEST_F(SashKeyboard, KeysAndCompositionStartsAreHeldBackWhileAnotherViewCaptures) {
    auto window = Open(0);
    auto content = window->GetContentView();
    auto f = Focusable("F", 10);
    auto slider = Probe::Make("S", SRect{60, 10, 100, 30}, 3, log);
    content->AddSubview(f);
    content->AddSubview(slider);
    f->SetFocus();
    ASSERT_TRUE(slider->SetMouseCapture());
    log.clear();
    EXPECT_EQ(Send(window, Key(KeyDownEvent, kLetterS)), 1u);
    EXPECT_EQ(Send(window, Key(KeyUpEvent, kLetterS)), 1u);
    EXPECT_EQ(Join(log), "");
    ZTInputMethodEventParameter start(AcceptsTextInputEvent);
    start.SetResult(1);
    ZTEvent event;
    start.WriteTo(event);
    window->GetFrameView()->DispatchEvent(event);
    EXPECT_EQ(ZTInputMethodEventParameter(event).GetResult(), 0);
    slider->ReleaseMouseCapture();
    Send(window, Key(KeyDownEvent, kLetterS));
    EXPECT_EQ(Join(log), "F keydown");
}

TEST_F(SashKeyboard, ViewTimersFireByTheTestClockAndThePlatformTimerStopsWithTheLast) {
    auto window = Open(0);
    auto root = window->GetFrameView();
    auto v = Probe::Make("V", SRect{10, 10, 50, 50}, 3, log);
    auto u = Probe::Make("U", SRect{60, 10, 100, 50}, 3, log);
    window->GetContentView()->AddSubview(v);
    window->GetContentView()->AddSubview(u);
    ASSERT_TRUE(v->SetTimer(7, ZTTimeSecond(int64_t(20))));
    EXPECT_TRUE(window->IsTimerRunning());
    // The same id again keeps one record with the new interval.
    ASSERT_TRUE(v->SetTimer(7, ZTTimeSecond(int64_t(10))));
    ASSERT_TRUE(u->SetTimer(8, ZTTimeSecond(int64_t(30))));
    EXPECT_EQ(root->GetViewTimerCount(), 2u);
    w32c::clock::Advance(12);
    Pump();
    EXPECT_EQ(Join(log), "V timer 7");
    log.clear();
    w32c::clock::Advance(20);
    Pump();
    EXPECT_EQ(Join(log), "V timer 7; U timer 8");
    v->KillTimer(7);
    EXPECT_TRUE(window->IsTimerRunning());
    u->KillTimer(8);
    EXPECT_EQ(root->GetViewTimerCount(), 0u);
    EXPECT_FALSE(window->IsTimerRunning());
    // The root takes no timer of its own.
    EXPECT_FALSE(root->StartViewTimer(root.get(), 1, ZTTimeSecond(int64_t(5))));
}

// The due times are compared on a clock that does not wrap: a timer started just before the 32-bit
// tick count wraps keeps firing after it.
TEST_F(SashKeyboard, ViewTimersKeepFiringAcrossTheTickCountsWrap) {
    w32c::clock::EnableTestClock(uint64_t(0x100000000) - 15);
    auto window = Open(0);
    auto v = Probe::Make("V", SRect{10, 10, 50, 50}, 3, log);
    window->GetContentView()->AddSubview(v);
    ASSERT_TRUE(v->SetTimer(7, ZTTimeSecond(int64_t(10))));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        w32c::clock::Advance(11);
        Pump();
        EXPECT_EQ(Join(log), "V timer 7");
        log.clear();
    }
    v->KillTimer(7);
}

TEST_F(SashKeyboard, ARecordWhoseViewWentIsDroppedSoThatThePlatformTimerStops) {
    auto window = Open(0);
    auto root = window->GetFrameView();
    auto gone = Probe::Make("G", SRect{10, 10, 50, 50}, 3, log);
    ASSERT_TRUE(root->StartViewTimer(gone.get(), 3, ZTTimeSecond(int64_t(5))));
    EXPECT_TRUE(window->IsTimerRunning());
    gone.reset();
    w32c::clock::Advance(12);
    Pump();
    EXPECT_EQ(Join(log), "");
    EXPECT_EQ(root->GetViewTimerCount(), 0u);
    EXPECT_FALSE(window->IsTimerRunning());
}

// A view timer whose handler closes its window and drops the last reference to it, as a nested loop
// started by the timer may: the window and its root stay until the timer notification ends, then go.
TEST_F(SashKeyboard, AWindowClosedByAViewTimerLivesUntilTheNotificationEnds) {
    auto window = ZTWindow::Create(SWindowDescription{1, 0x1, 1, 0});
    window->SetFrame(SRect{100, 100, 400, 300});
    window->Show(true);
    Pump();
    const std::weak_ptr<ZTWindow> weakWindow = window;
    const std::weak_ptr<ZTView> weakRoot = window->GetFrameView();
    auto v = Probe::Make("V", SRect{10, 10, 50, 50}, 3, log);
    auto u = Probe::Make("U", SRect{60, 10, 100, 50}, 3, log);
    v->answer = 0;
    window->GetContentView()->AddSubview(v);
    window->GetContentView()->AddSubview(u);
    ASSERT_TRUE(v->SetTimer(1, ZTTimeSecond(int64_t(10))));
    ASSERT_TRUE(u->SetTimer(2, ZTTimeSecond(int64_t(10))));
    int closes = 0;
    bool aliveInHandler = false;
    boost::signals2::scoped_connection closing = v->GetEventSender().ConnectKind(
        [&](ZTEvent&) -> uint32_t {
            if (!window) return 0;
            ++closes;
            window->Close();
            window.reset();
            aliveInHandler = !weakWindow.expired() && !weakRoot.expired();
            return 1;
        },
        TimerEvent);
    w32c::clock::Advance(12);
    Pump();
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(aliveInHandler) << "the window went while its own timer notification ran";
    EXPECT_TRUE(weakWindow.expired());
    EXPECT_TRUE(weakRoot.expired());
}
