/*
 * Drives the message loops and the key pre-translation with simulated input and posted messages,
 * then checks the answers and what the callbacks recorded. Input enters through the ti calls or as
 * hand-built MSG records; Drain or one of the loops carries it to the window, keyboard and Alt
 * callbacks, whose records are read back through pt. The loops answer 1 when the stop flag ended
 * them and 2 on a quit; a drain answers 1 once the queue is empty, 2 on a quit and 4 when a close
 * is waiting. The fixture's app_ and stop_ are the application and stop flag used throughout.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <thread>

#include "framework/app/ZTEventPool.h"
#include "framework/app/ZTModalMode.h"
#include "framework/app/ZTThread.h"
#include "framework/platform/tests/PlatformTestKit.h"

using namespace Zantor::Legacy;
namespace ti = w32c::testinput;

namespace {

class MessageLoopTest : public pt::PlatformTest {};

// Reduces the records to their kinds, so that one assertion checks both the order and the number
// of reports.
std::vector<int> KindsOf(const std::vector<SKeyRecord>& keys) {
    std::vector<int> out;
    for (auto& k : keys) out.push_back(k.kind);
    return out;
}

// Nothing is queued: the message goes straight to PreTranslateKeyMessage, so a test can pick the
// lParam bits itself. Bits 0 to 15 hold the repeat count, bit 30 is set when the key was down
// before, bit 31 on a release.
MSG KeyMessage(UINT msg, WPARAM vk, LPARAM lParam) {
    MSG m{};
    m.message = msg;
    m.wParam = vk;
    m.lParam = lParam;
    return m;
}

} // namespace

TEST_F(MessageLoopTest, LoopEndsOnQuitWithItsExitCode) {
    HWND w = Shown({10, 10, 110, 110});
    // A posted message is served before the quit, so it must reach the window once although the
    // loop ends in the same run.
    PostMessageW(w, WM_USER + 5, 1, 0);
    EXPECT_EQ(RunUntilQueued(42), 2);
    EXPECT_EQ(Zantor::GetExitCode(), 42);
    EXPECT_EQ(pt::CountOf(WM_USER + 5), 1);
}

TEST_F(MessageLoopTest, StopFlagEndsLoopBeforeFetching) {
    Shown({10, 10, 110, 110});
    PostQuitMessage(9);
    int stop = 1;
    // The flag is set before the call, so the loop must answer 1 without taking a message. Had it
    // fetched first, the quit would be gone and the next loop would have nothing to end it.
    EXPECT_EQ(RunMessageLoop(&app_, &stop, 0, nullptr, nullptr), 1);
    // The quit is still queued for the next loop.
    EXPECT_EQ(RunModalMessageLoop(&app_, &stop_, 0), 2);
    EXPECT_EQ(Zantor::GetExitCode(), 9);
}

TEST_F(MessageLoopTest, FilterConsumesMessages) {
    HWND w = Shown({10, 10, 110, 110});
    PostMessageW(w, WM_USER + 1, 0, 0);
    PostMessageW(w, WM_USER + 2, 0, 0);
    PostQuitMessage(0);
    int seen = 0;
    // A non-zero answer takes the message out of the loop before the window sees it. The lambda
    // captures nothing, as it has to convert to a plain function pointer; the counter travels
    // through data instead.
    auto filter = [](MSG* m, void* data) -> int {
        if (m->message != WM_USER + 1) return 0;
        ++*static_cast<int*>(data);
        return 1;
    };
    EXPECT_EQ(RunMessageLoop(&app_, &stop_, 0, filter, &seen), 2);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(pt::CountOf(WM_USER + 1), 0);
    EXPECT_EQ(pt::CountOf(WM_USER + 2), 1);
}

TEST_F(MessageLoopTest, DrainHandlesQueuedMessagesOnly) {
    HWND w = Shown({10, 10, 110, 110});
    PostMessageW(w, WM_USER + 3, 0, 0);
    // 1 says that the queue ran empty without a quit, unlike the 2 expected below.
    EXPECT_EQ(DrainPendingMessages(&app_), 1);
    EXPECT_EQ(pt::CountOf(WM_USER + 3), 1);
    PostQuitMessage(4);
    EXPECT_EQ(DrainPendingMessages(&app_), 2);
    EXPECT_EQ(Zantor::GetExitCode(), 4);
    // The quit stays for the outer loop, exit code and all.
    MSG m{};
    // Other messages may come ahead of the quit; they are taken and dropped until it shows or the
    // queue is empty.
    bool quit = false;
    while (!quit && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) quit = m.message == WM_QUIT;
    ASSERT_TRUE(quit) << "the drain swallowed the quit";
    EXPECT_EQ(m.wParam, 4u);
}

// A close asked while an operation pumps the queue inside a message of the outer loop: the operation's
// pump neither delivers the close nor goes on as if nothing were asked, and the outer loop carries the
// close out once the operation returned.
TEST_F(MessageLoopTest, ACloseDuringAnOperationIsCarriedOutByTheOuterLoop) {
    HWND w = Shown({10, 10, 110, 110});
    SetMainWindowHandle(w);
    constexpr UINT kOperation = WM_USER + 7;
    std::vector<std::string> seen;
    pt::Handler() = [&](HWND, UINT msg, WPARAM, LPARAM, LRESULT&) {
        // This runs inside a dispatch of RunMessageLoop, so the drain below is a nested pump. It
        // must answer 4 and leave WM_CLOSE undelivered, or "close" would be recorded ahead of
        // "drain 4".
        if (msg == kOperation) {
            CloseMainWindowAtOuterLoop(GetCurrentThreadId());
            const int answer = DrainPendingMessages(&app_);
            seen.push_back("drain " + std::to_string(answer));
            seen.push_back(answer == 4 ? "stopped" : "went on");
            return true;
        }
        if (msg == WM_CLOSE) {
            seen.push_back("close");
            // The stop flag stays 0 in this test, so this quit is what lets RunMessageLoop return,
            // with 2.
            PostQuitMessage(3);
            return true;
        }
        return false;
    };
    PostMessageW(w, kOperation, 0, 0);
    EXPECT_EQ(RunMessageLoop(&app_, &stop_, 0, nullptr, nullptr), 2);
    EXPECT_EQ(seen, (std::vector<std::string>{"drain 4", "stopped", "close"}));
    // Carrying out the close also clears the request; otherwise later modal loops would go on
    // ending at once.
    EXPECT_FALSE(AreModalLoopsEnding());
    SetMainWindowHandle(nullptr);
}

// A close left waiting when the framework stops (its main window gone with it) is forgotten: it ends no later
// modal loop and sends the next main window nothing.
TEST_F(MessageLoopTest, AForgottenCloseEndsNoModalLoopAndSendsTheNextMainWindowNothing) {
    // The request is made before this test has a window and still counts at once. The ASSERT below
    // proves that there is something to forget.
    CloseMainWindowAtOuterLoop(GetCurrentThreadId());
    ASSERT_TRUE(AreModalLoopsEnding());
    ForgetCloseAtOuterLoop();
    EXPECT_FALSE(AreModalLoopsEnding());
    HWND w = Shown({10, 10, 110, 110});
    SetMainWindowHandle(w);
    bool closed = false;
    pt::Handler() = [&](HWND, UINT msg, WPARAM, LPARAM, LRESULT&) {
        if (msg == WM_CLOSE) closed = true;
        return false;
    };
    // The loop serves what is waiting before it ends on the quit, so a close still remembered
    // would have its chance to show up in closed.
    PostQuitMessage(0);
    EXPECT_EQ(RunMessageLoop(&app_, &stop_, 0, nullptr, nullptr), 2);
    EXPECT_FALSE(closed);
    SetMainWindowHandle(nullptr);
}

TEST_F(MessageLoopTest, KeysAndCharactersReachKeyboardCallback) {
    Shown({10, 10, 110, 110});
    ti::Key('A');
    Drain();
    // Key down, character, key up. The character stands in the middle because translating the key
    // down queues WM_CHAR ahead of the release.
    EXPECT_EQ(KindsOf(pt::Keys()), (std::vector<int>{1, 3, 2}));
    // Without Shift the 'A' key gives a small letter. The code is known only in the character
    // record; the key down reports 0.
    EXPECT_EQ(pt::Keys()[1].charCode, 'a');
    EXPECT_EQ(pt::Keys()[0].charCode, 0);
    EXPECT_EQ(pt::Keys()[0].repeatCount, 1);
    EXPECT_EQ(pt::Keys()[2].transition, 1);
    EXPECT_EQ(pt::CountOf(WM_CHAR), 1);
}

TEST_F(MessageLoopTest, ConsumedCharacterNeverReachesWindow) {
    Shown({10, 10, 110, 110});
    // The keyboard callback now claims the character 'b'. Its key down is not claimed, so the
    // window still gets two WM_KEYDOWN but a single WM_CHAR, the one for 'a'.
    pt::ConsumeChar() = 'b';
    ti::Type(u"ab");
    Drain();
    EXPECT_EQ(pt::CountOf(WM_CHAR), 1);
    EXPECT_EQ(pt::CountOf(WM_KEYDOWN), 2);
}

TEST_F(MessageLoopTest, ShiftReportsSideAndModifierBits) {
    Shown({10, 10, 110, 110});
    ti::KeyDown(VK_RSHIFT);
    ti::Key('X');
    ti::KeyUp(VK_RSHIFT);
    Drain();
    ASSERT_GE(pt::Keys().size(), 3u);
    // Windows sends VK_SHIFT in wParam for either Shift key, so the side has to be worked out
    // before the record is filled.
    EXPECT_EQ(pt::Keys()[0].keyCode, kKeyCodeRightShift);
    // Bit 2 of modifiers stands for Shift. It is set while X goes down and already clear in the
    // last record, the release of Shift itself.
    EXPECT_EQ(pt::Keys()[1].modifiers & 2, 2);
    EXPECT_EQ(pt::Keys().back().modifiers & 2, 0);
}

TEST_F(MessageLoopTest, MessagesOutsideKeyRangeAndDeadCharactersAreNotReported) {
    struct Case {
        UINT msg;
        bool reported;
    };
    // The rows probe both ends of the key range and the dead characters, which lie inside it but
    // are still left out. WM_SYSKEYDOWN shows that the Alt variants count as keys.
    const Case cases[] = {{WM_KEYDOWN - 1, false}, {WM_DEADCHAR, false}, {WM_SYSDEADCHAR, false},
                          {WM_UNICHAR, false},     {WM_UNICHAR + 1, false}, {WM_CHAR, true},
                          {WM_SYSKEYDOWN, true}};
    for (auto& c : cases) {
        pt::Keys().clear();
        MSG m = KeyMessage(c.msg, 'Q', 1);
        // The answer is 0 for reported and unreported messages alike: reporting a key does not
        // consume it.
        EXPECT_EQ(PreTranslateKeyMessage(&m), 0) << c.msg;
        EXPECT_EQ(pt::Keys().size(), c.reported ? 1u : 0u) << c.msg;
    }
}

TEST_F(MessageLoopTest, NothingIsConsumedWithoutKeyboardCallback) {
    // The callback claims a key by writing 1 into the record's answer, and that becomes the result
    // of PreTranslateKeyMessage.
    app_.callbacks.keyboard = [](SPlatformApplication*, SKeyRecord* k) { k->answer = 1; };
    MSG m = KeyMessage(WM_KEYDOWN, 'Q', 1);
    EXPECT_EQ(PreTranslateKeyMessage(&m), 1);
    app_.callbacks.keyboard = nullptr;
    EXPECT_EQ(PreTranslateKeyMessage(&m), 0);
    // PreTranslateKeyMessage gets no application argument and depends on the one set here. The
    // callback is put back next, so the missing application is the only reason left for the 0.
    SetPlatformApplication(nullptr);
    app_.callbacks.keyboard = [](SPlatformApplication*, SKeyRecord* k) { k->answer = 1; };
    EXPECT_EQ(PreTranslateKeyMessage(&m), 0);
}

TEST_F(MessageLoopTest, RepeatCountOfRepeatedKeyDownBecomesTwo) {
    // Bit 30 marks the key as already down, which turns the count of 1 in the low word into 2.
    MSG down = KeyMessage(WM_KEYDOWN, 'Q', 1 | (1 << 30));
    PreTranslateKeyMessage(&down);
    // A release has bit 30 set as well, since the key was down before it. Bit 31 tells the two
    // apart, and the count stays 1.
    MSG up = KeyMessage(WM_KEYUP, 'Q', 1 | (1 << 30) | (1u << 31));
    PreTranslateKeyMessage(&up);
    ASSERT_EQ(pt::Keys().size(), 2u);
    EXPECT_EQ(pt::Keys()[0].repeatCount, 2);
    EXPECT_EQ(pt::Keys()[0].previousState, 1);
    EXPECT_EQ(pt::Keys()[1].repeatCount, 1);
}

TEST_F(MessageLoopTest, AltAloneArmsAndDisarms) {
    Shown({10, 10, 110, 110});
    ti::KeyDown(VK_MENU);
    Drain();
    ASSERT_EQ(pt::AltReports().size(), 1u);
    // Kind 1 reports that Alt is armed, kind 2 that it no longer is; held tells separately whether
    // the key is down.
    EXPECT_EQ(pt::AltReports()[0].kind, 1);
    EXPECT_EQ(pt::AltReports()[0].held, 1);
    EXPECT_EQ(GetAltArmed(&app_), 1);
    ti::KeyUp(VK_MENU);
    Drain();
    ASSERT_EQ(pt::AltReports().size(), 2u);
    EXPECT_EQ(pt::AltReports()[1].kind, 2);
    EXPECT_EQ(pt::AltReports()[1].held, 0);
    EXPECT_EQ(GetAltArmed(&app_), 0);
}

TEST_F(MessageLoopTest, AltWithCtrlOrMouseButtonNeverArms) {
    HWND w = Shown({10, 10, 110, 110});
    // Ctrl has to be down before Alt, because arming is decided when Alt goes down. Alt then
    // counts as held but not as armed.
    ti::KeyDown(VK_CONTROL);
    ti::KeyDown(VK_MENU);
    Drain();
    EXPECT_EQ(app_.altHeld, 1);
    EXPECT_EQ(app_.altArmed, 0);
    for (auto& r : pt::AltReports()) EXPECT_NE(r.kind, 1);
    ti::KeyUp(VK_MENU);
    ti::KeyUp(VK_CONTROL);
    Drain();
    EXPECT_EQ(app_.altHeld, 0);

    pt::AltReports().clear();
    RECT r;
    GetWindowRect(w, &r);
    // The pointer is put 5 pixels inside the window first, so that the button goes down over it.
    ti::MoveTo(r.left + 5, r.top + 5);
    ti::ButtonDown();
    ti::KeyDown(VK_MENU);
    Drain();
    EXPECT_EQ(app_.altArmed, 0);
    EXPECT_EQ(app_.altHeld, 1);
    for (auto& a : pt::AltReports()) EXPECT_NE(a.kind, 1);
    ti::KeyUp(VK_MENU);
    ti::ButtonUp();
    Drain();
}

// Of the four calls only the first and the third report: the pair goes from 1/1 to 1/0. The 5
// counts as 1 and so changes nothing, and ClearAltArmed disarms without a report.
TEST_F(MessageLoopTest, SetAltStateReportsOnlyChanges) {
    SetAltState(1, &app_, 1);
    SetAltState(5, &app_, 1);  // same truth values
    SetAltState(1, &app_, 0);
    ClearAltArmed(&app_);
    ASSERT_EQ(pt::AltReports().size(), 2u);
    EXPECT_EQ(pt::AltReports()[1].kind, 1);
    EXPECT_EQ(pt::AltReports()[1].held, 0);
    EXPECT_EQ(pt::AltReports().size(), 2u);
    EXPECT_EQ(GetAltArmed(&app_), 0);
    // A null application is accepted: setting has no visible effect and asking gives 0.
    SetAltState(1, nullptr, 1);
    EXPECT_EQ(GetAltArmed(nullptr), 0);
}

TEST_F(MessageLoopTest, HeldShiftNudgesMouseOnceEachWay) {
    HWND w = Shown({0, 0, 300, 300});
    ti::MoveTo(100, 100);
    Drain();
    const int before = pt::CountOf(WM_MOUSEMOVE);
    // The first press has bit 30 clear and the second has it set, as the keyboard sends them when
    // Shift is held down.
    MSG down1 = KeyMessage(WM_KEYDOWN, VK_SHIFT, 1);
    MSG down2 = KeyMessage(WM_KEYDOWN, VK_SHIFT, 1 | (1 << 30));
    MSG up = KeyMessage(WM_KEYUP, VK_SHIFT, 1 | (1 << 30) | (1u << 31));
    PreTranslateKeyMessage(&down1);
    PreTranslateKeyMessage(&down2);
    Drain();
    const int afterDown = pt::CountOf(WM_MOUSEMOVE);
    EXPECT_GT(afterDown, before);
    // A further repeat must add no movement; one nudge covers the whole time the key is held.
    PreTranslateKeyMessage(&down2);
    Drain();
    EXPECT_EQ(pt::CountOf(WM_MOUSEMOVE), afterDown);
    // Letting go nudges once more, so the window gets a mouse move after each change of Shift.
    PreTranslateKeyMessage(&up);
    Drain();
    EXPECT_GT(pt::CountOf(WM_MOUSEMOVE), afterDown);
    POINT p;
    // A nudge must leave the pointer where it was, however many moves it took.
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 100);
    EXPECT_EQ(p.y, 100);
    // The mouse settings come back as they were.
    int speed = 0;
    SystemParametersInfoW(SPI_GETMOUSESPEED, 0, &speed, 0);
    EXPECT_EQ(speed, 10);
    (void)w;
}

TEST_F(MessageLoopTest, CrossThreadEventsAreHandledOnUiThread) {
    HWND w = Shown({10, 10, 110, 110});
    SetMainWindowHandle(w);
    // The pool has to exist before the worker stores its first event.
    Zantor::CreateEventPool();
    std::vector<uint32_t> kinds;
    std::thread::id handledOn;
    pt::Handler() = [&](HWND, UINT msg, WPARAM wParam, LPARAM, LRESULT&) {
        if (msg != WM_ZTAPPLICATIONEVENT || !wParam) return false;
        handledOn = std::this_thread::get_id();
        // wParam carries the number that StoreEvent gave out, not a pointer. Taking the event
        // removes it from the pool, which is why the count is 0 at the end; an unknown number
        // would be recorded as kind 0.
        auto e = Zantor::TakeEvent(static_cast<uint32_t>(wParam));
        kinds.push_back(e ? e->GetKind() : 0);
        if (kinds.size() == 3) {
            stop_ = 1;
            // The last event may come as a send, served inside GetMessageW: a post wakes the loop to see the flag.
            PostMessageW(w, WM_NULL, 0, 0);
        }
        return true;
    };
    std::thread worker([] {
        EXPECT_NE(PostApplicationEvent(Zantor::StoreEvent(Zantor::ZTEvent(11)), false), 0);
        EXPECT_NE(PostApplicationEvent(Zantor::StoreEvent(Zantor::ZTEvent(12)), false), 0);
        // Blocks until the UI thread has handled it.
        EXPECT_EQ(PostApplicationEvent(Zantor::StoreEvent(Zantor::ZTEvent(13)), true), 1);
    });
    EXPECT_EQ(RunMessageLoop(&app_, &stop_, 0, nullptr, nullptr), 1);
    // Joined only after the loop: the worker's third call waits for this thread, so joining before
    // the loop runs would block both for good.
    worker.join();
    // A send is served before posts that wait in the queue.
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<uint32_t>{11, 12, 13}));
    EXPECT_EQ(handledOn, std::this_thread::get_id());
    EXPECT_EQ(Zantor::GetEventPool()->GetCount(), 0u);
    Zantor::DestroyEventPool();
}

TEST_F(MessageLoopTest, PostingWithoutMainWindowFails) {
    // With no window to receive the event, both forms answer 0 at once; the waiting form must not
    // block.
    EXPECT_EQ(PostApplicationEvent(5, false), 0);
    EXPECT_EQ(PostApplicationEvent(5, true), 0);
}

TEST_F(MessageLoopTest, DrainApplicationEventsHandsOnlyApplicationEvents) {
    HWND w = Shown({10, 10, 110, 110});
    SetMainWindowHandle(w);
    int stop = 0;
    std::vector<WPARAM> words;
    pt::Handler() = [&](HWND, UINT msg, WPARAM wParam, LPARAM, LRESULT&) {
        if (msg != WM_ZTAPPLICATIONEVENT) return false;
        words.push_back(wParam);
        // The flag is looked at after each event, so event 4 stays queued behind event 3. WM_USER
        // + 9 was posted first and is still passed over, as only application events are taken.
        if (wParam == 3) stop = 1;
        return true;
    };
    PostMessageW(w, WM_USER + 9, 0, 0);
    PostApplicationEvent(1, false);
    PostApplicationEvent(3, false);
    PostApplicationEvent(4, false);
    DrainApplicationEvents(&stop);
    EXPECT_EQ(words, (std::vector<WPARAM>{1, 3}));
    EXPECT_EQ(pt::CountOf(WM_USER + 9), 0);
    // The rest stays queued for the main loop.
    RunUntilQueued();
    EXPECT_EQ(pt::CountOf(WM_USER + 9), 1);
    EXPECT_EQ(words.back(), 4u);
}

TEST_F(MessageLoopTest, AltPressThatRepeatsOrComesInModalModeNeverArms) {
    // Repeat count 1, scan code 0x38 and bit 29, which says that Alt is down: 0x20380001. The
    // second case swaps the low word and gives 0x20380003.
    const LPARAM plainAlt = 1 | (0x38 << 16) | (1 << 29);
    struct Case {
        const char* name;
        LPARAM lParam;
        bool modal;
    };
    const Case cases[] = {{"repeated", plainAlt | (1 << 30), false},
                          {"repeat count 3", (plainAlt & ~0xFFFF) | 3, false},
                          {"modal mode", plainAlt, true}};
    // Creates a registry only where none exists and later destroys only that one, so one set up
    // elsewhere is left alone.
    const bool ownRegistry = !Zantor::ZTIdentifierRegistry::GetInstance();
    if (ownRegistry) Zantor::ZTIdentifierRegistry::Create();  // the modal mode announces itself by identifier
    for (auto& c : cases) {
        pt::AltReports().clear();
        if (c.modal) Zantor::CreateModalModeManager();
        {
            // Declared in an inner block so that the mode ends before DestroyModalModeManager
            // removes the manager it belongs to.
            std::unique_ptr<Zantor::ZTModalMode> mode;
            if (c.modal) mode = std::make_unique<Zantor::ZTModalMode>(0, 5u);
            MSG down = KeyMessage(WM_SYSKEYDOWN, VK_MENU, c.lParam);
            PreTranslateKeyMessage(&down);
            EXPECT_EQ(app_.altHeld, 1) << c.name;
            EXPECT_EQ(app_.altArmed, 0) << c.name;
            for (auto& r : pt::AltReports()) EXPECT_NE(r.kind, 1) << c.name;
            // The release clears altHeld even in modal mode, so each case starts with Alt up.
            MSG up = KeyMessage(WM_SYSKEYUP, VK_MENU, plainAlt | (1 << 30) | (1u << 31));
            PreTranslateKeyMessage(&up);
            EXPECT_EQ(app_.altHeld, 0) << c.name;
        }
        if (c.modal) Zantor::DestroyModalModeManager();
    }
    if (ownRegistry) Zantor::ZTIdentifierRegistry::Destroy();
    // The same press alone arms.
    pt::AltReports().clear();
    // The counter-check: the same bits do arm once the repeat and the modal mode are gone, so
    // those were what prevented it above.
    MSG down = KeyMessage(WM_SYSKEYDOWN, VK_MENU, plainAlt);
    PreTranslateKeyMessage(&down);
    EXPECT_EQ(app_.altArmed, 1);
    ASSERT_EQ(pt::AltReports().size(), 1u);
    EXPECT_EQ(pt::AltReports()[0].kind, 1);
    MSG up = KeyMessage(WM_SYSKEYUP, VK_MENU, plainAlt | (1 << 30) | (1u << 31));
    PreTranslateKeyMessage(&up);
}

TEST_F(MessageLoopTest, WorkerEventsReachTheApplicationThroughTheMainWindow) {
    HWND w = Shown({10, 10, 110, 110});
    Zantor::CreateEventPool();
    std::vector<uint32_t> kinds;
    pt::Handler() = [&](HWND, UINT msg, WPARAM wParam, LPARAM, LRESULT&) {
        if (msg != WM_ZTAPPLICATIONEVENT) return false;
        auto e = Zantor::TakeEvent(static_cast<uint32_t>(wParam));
        kinds.push_back(e ? e->GetKind() : 0);
        return true;
    };
    SetMainWindowHandle(w);
    std::thread worker([] { EXPECT_EQ(Zantor::PostEventToApplication(Zantor::ZTEvent(31), 0), 1); });
    // Joining before Drain works only because this call does not wait for the event to be handled.
    worker.join();
    Drain();
    EXPECT_EQ(kinds, (std::vector<uint32_t>{31}));
    // Without a main window the event is taken back.
    SetMainWindowHandle(nullptr);
    EXPECT_EQ(Zantor::PostEventToApplication(Zantor::ZTEvent(32), 0), 0);
    // An event that was stored but could not be sent would show up here as a count of 1.
    EXPECT_EQ(Zantor::GetEventPool()->GetCount(), 0u);
    Zantor::DestroyEventPool();
}

TEST_F(MessageLoopTest, NoNudgeWhenTheSystemWillNotTellThePointerSpeed) {
    Shown({0, 0, 300, 300});
    ti::MoveTo(100, 100);
    Drain();
    const int before = pt::CountOf(WM_MOUSEMOVE);
    int mouse[3] = {};
    SystemParametersInfoW(SPI_GETMOUSE, 0, mouse, 0);
    // While the speed cannot be read there is no value to put back later, so NudgeMouse must give
    // up before it moves the pointer or changes a setting.
    ti::RefuseMouseSpeed(true);
    NudgeMouse();
    ti::RefuseMouseSpeed(false);
    Drain();
    EXPECT_EQ(pt::CountOf(WM_MOUSEMOVE), before);
    // Nothing was changed either.
    int after[3] = {};
    SystemParametersInfoW(SPI_GETMOUSE, 0, after, 0);
    EXPECT_TRUE(std::equal(mouse, mouse + 3, after));
    // The same call does move the pointer once the speed can be read again, so the refusal was the
    // only obstacle.
    NudgeMouse();
    Drain();
    EXPECT_GT(pt::CountOf(WM_MOUSEMOVE), before);
}

TEST_F(MessageLoopTest, QuitEndsTheWaitForApplicationEvents) {
    HWND w = Shown({10, 10, 110, 110});
    SetMainWindowHandle(w);
    std::vector<WPARAM> words;
    pt::Handler() = [&](HWND, UINT msg, WPARAM wParam, LPARAM, LRESULT&) {
        if (msg != WM_ZTAPPLICATIONEVENT) return false;
        words.push_back(wParam);
        return true;
    };
    int stop = 0;
    PostApplicationEvent(1, false);
    PostQuitMessage(5);
    // No handler sets stop here, so the quit alone ends the wait, after event 1 has been handed
    // over. The flag stays 0, and the caller learns of the quit from the queue.
    DrainApplicationEvents(&stop);
    EXPECT_EQ(words, (std::vector<WPARAM>{1}));
    EXPECT_EQ(stop, 0);
    // The quit is left for the main loop, exit code and all.
    MSG m{};
    bool quit = false;
    while (!quit && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) quit = m.message == WM_QUIT;
    ASSERT_TRUE(quit) << "the wait for application events swallowed the quit";
    EXPECT_EQ(m.wParam, 5u);
}
