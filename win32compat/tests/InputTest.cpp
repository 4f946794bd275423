/*
 * Feeds simulated mouse, keyboard and activation input to windows and checks the logged messages,
 * their parameters and the state they leave. The ti functions queue input and a window sees it
 * once the thread pumps, so a test queues, pumps and then reads the log through ut::Trace,
 * ut::Last, ut::Count or Messages. Positions are given in screen pixels. A handler in
 * ut::CurrentHandler either answers a message or returns nullopt to let default handling run.
 * Tests that install hooks or change the class cursor or mouse settings put them back at their
 * end.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "win32compat/kernel/Threads.h"
#include "win32compat/tests/UserTestKit.h"

namespace {

namespace ti = w32c::testinput;
using ut::Messages;
using Pair = std::pair<HWND, UINT>;

// The three fixtures add nothing to the base; they just group the tests by name.
class InputMouseTest : public ut::UserTest {};
class InputKeyTest : public ut::UserTest {};
class InputActivationTest : public ut::UserTest {};

TEST_F(InputMouseTest, ClickOnAnInactiveWindowActivatesItBeforeTheButtonMessage) {
    HWND a = Shown({0, 0, 200, 200});
    HWND b = Shown({300, 0, 500, 200});
    ASSERT_EQ(GetActiveWindow(), b);
    ti::Click(50, 60);
    ti::Pump();
    auto trace = ut::Trace({WM_NCHITTEST, WM_MOUSEACTIVATE, WM_NCACTIVATE, WM_ACTIVATE, WM_KILLFOCUS, WM_SETFOCUS,
                            WM_SETCURSOR, WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP});
    // A click is a move, a press and a release, and each of the three starts with its own hit
    // test. The activation messages sit between the hit test and the WM_SETCURSOR of the press:
    // first b is told it loses, then a that it gains, and the focus moves last.
    std::vector<Pair> expected{{a, WM_NCHITTEST},   {a, WM_SETCURSOR},    {a, WM_MOUSEMOVE},   {a, WM_NCHITTEST},
                               {a, WM_MOUSEACTIVATE}, {b, WM_NCACTIVATE}, {b, WM_ACTIVATE},    {a, WM_NCACTIVATE},
                               {a, WM_ACTIVATE},    {b, WM_KILLFOCUS},    {a, WM_SETFOCUS},    {a, WM_SETCURSOR},
                               {a, WM_LBUTTONDOWN}, {a, WM_NCHITTEST},    {a, WM_SETCURSOR},   {a, WM_LBUTTONUP}};
    EXPECT_EQ(trace, expected);
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_EQ(GetFocus(), a);
    auto ma = ut::Last(a, WM_MOUSEACTIVATE);
    EXPECT_EQ(reinterpret_cast<HWND>(ma->wParam), a);
    // The low word is the hit-test code and the high word the mouse message that caused the
    // question.
    EXPECT_EQ(ma->lParam, MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
    auto act = ut::Last(a, WM_ACTIVATE);
    EXPECT_EQ(LOWORD(act->wParam), WA_CLICKACTIVE);
    EXPECT_EQ(reinterpret_cast<HWND>(act->lParam), b);
    auto down = ut::Last(a, WM_LBUTTONDOWN);
    EXPECT_EQ(down->wParam, WPARAM(MK_LBUTTON));
    // The window starts at the screen origin, so its client coordinates equal the screen position
    // clicked.
    EXPECT_EQ(down->lParam, MAKELPARAM(50, 60));
    // The flags describe the buttons after the event, so the press reports MK_LBUTTON and the
    // release reports none.
    EXPECT_EQ(ut::Last(a, WM_LBUTTONUP)->wParam, 0u);
    EXPECT_EQ(ut::Last(a, WM_SETCURSOR)->lParam, MAKELPARAM(HTCLIENT, WM_LBUTTONUP));
}

TEST_F(InputMouseTest, MouseActivateAnswersDecideActivationAndEating) {
    // The two booleans are independent: one tells whether the window becomes active, the other
    // whether it still gets the press that asked.
    struct Case {
        LRESULT answer;
        bool activates;
        bool delivered;
    } cases[] = {{MA_ACTIVATE, true, true},
                 {MA_ACTIVATEANDEAT, true, false},
                 {MA_NOACTIVATE, false, true},
                 {MA_NOACTIVATEANDEAT, false, false}};
    for (auto& c : cases) {
        HWND a = Shown({0, 0, 100, 100});
        // Shown last, so b is the active window when the click lands on a.
        HWND b = Shown({200, 0, 300, 100});
        ut::CurrentHandler() = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (h == a && m == WM_MOUSEACTIVATE) return c.answer;
            return std::nullopt;
        };
        ti::Click(10, 10);
        ti::Pump();
        EXPECT_EQ(GetActiveWindow(), c.activates ? a : b) << c.answer;
        EXPECT_EQ(ut::Count(a, WM_LBUTTONDOWN), c.delivered ? 1 : 0) << c.answer;
        // Eating covers the press alone; the release arrives for all four answers.
        EXPECT_EQ(ut::Count(a, WM_LBUTTONUP), 1) << c.answer;
        ut::CurrentHandler() = nullptr;
        DestroyWindow(a);
        DestroyWindow(b);
    }
}

TEST_F(InputMouseTest, DoubleClicksNeedTheClassStyleTheTimeAndTheDistance) {
    // The limits are inclusive: 500 ms still pairs the clicks and 501 does not; 2 pixels sideways
    // still pairs them and 3 does not. The last row meets both limits but uses a class without
    // double clicks.
    struct Case {
        const WCHAR* cls;
        uint64_t delayMs;
        int dx;
        int doubles;
    } cases[] = {{ut::kClass, 100, 0, 1},      {ut::kClass, 500, 0, 1}, {ut::kClass, 501, 0, 0},
                 {ut::kClass, 100, 2, 1},      {ut::kClass, 100, 3, 0}, {ut::kPlainClass, 100, 0, 0}};
    for (auto& c : cases) {
        HWND h = Make(WS_POPUP | WS_VISIBLE, {0, 0, 100, 100}, nullptr, 0, c.cls);
        ti::Pump();
        ut::ClearLog();
        ti::Click(20, 20);
        // Moves the simulated clock forward, so the exact limit can be tested without sleeping.
        w32c::clock::Advance(c.delayMs);
        ti::Click(20 + c.dx, 20);
        ti::Pump();
        EXPECT_EQ(ut::Count(h, WM_LBUTTONDBLCLK), c.doubles) << c.delayMs << " " << c.dx;
        // The second press is either a double click or an ordinary press, so the two counts add up
        // to 2.
        EXPECT_EQ(ut::Count(h, WM_LBUTTONDOWN), 2 - c.doubles) << c.delayMs << " " << c.dx;
        DestroyWindow(h);
    }
    // A third click starts over.
    HWND h = Shown({0, 0, 100, 100});
    for (int i = 0; i < 3; ++i) ti::Click(20, 20);
    ti::Pump();
    // The list given to Messages names what to leave out, so the presses remain. The third press
    // pairs with nothing, because the double click used up the first two.
    EXPECT_EQ(Messages(h, {WM_NCHITTEST, WM_SETCURSOR, WM_MOUSEMOVE, WM_LBUTTONUP}),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN}));
}

TEST_F(InputMouseTest, TheCaptureWindowGetsTheMouseEverywhere) {
    HWND a = Shown({0, 0, 100, 100});
    HWND b = Shown({200, 0, 300, 100});
    EXPECT_EQ(SetCapture(a), nullptr);
    EXPECT_EQ(GetCapture(), a);
    ti::MoveTo(250, 50);
    ti::ButtonDown(VK_RBUTTON);
    ti::Pump();
    // The pointer is over b, yet a gets the move. With capture set there is no hit test and no
    // WM_SETCURSOR for it either.
    EXPECT_EQ(ut::Count(b, WM_MOUSEMOVE), 0);
    EXPECT_EQ(ut::Count(a, WM_NCHITTEST), 0);
    EXPECT_EQ(ut::Count(a, WM_SETCURSOR), 0);
    auto move = ut::Last(a, WM_MOUSEMOVE);
    ASSERT_TRUE(move);
    // Relative to a, whose client area is 100 wide; a captured position may lie outside the
    // window.
    EXPECT_EQ(move->lParam, MAKELPARAM(250, 50));
    EXPECT_EQ(ut::Last(a, WM_RBUTTONDOWN)->wParam, WPARAM(MK_RBUTTON));

    // SetCapture returns the previous holder, and that window is told with the new holder in
    // lParam. A plain release, below, reports null instead.
    EXPECT_EQ(SetCapture(b), a);
    auto changed = ut::Last(a, WM_CAPTURECHANGED);
    ASSERT_TRUE(changed);
    EXPECT_EQ(reinterpret_cast<HWND>(changed->lParam), b);
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(ut::Last(b, WM_CAPTURECHANGED)->lParam, 0);
    EXPECT_EQ(GetCapture(), nullptr);
    ti::ButtonUp(VK_RBUTTON);
    ti::Pump();
    EXPECT_EQ(ut::Count(b, WM_RBUTTONUP), 1);  // over b again, without capture
}

TEST_F(InputMouseTest, APopupShownDuringAPressTakesTheCaptureAndGetsTheDragAndTheRelease) {
    HWND a = Shown({0, 0, 100, 100});
    HWND popup = nullptr;
    ut::CurrentHandler() = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        // The check on popup keeps a second press from building another window.
        if (h == a && m == WM_LBUTTONDOWN && !popup) {
            popup = Make(WS_POPUP, {0, 100, 100, 300});
            // Shown without activation, so it is the capture, not activation, that brings the
            // popup the rest of the drag.
            ShowWindow(popup, SW_SHOWNOACTIVATE);
            SetCapture(popup);
            return 0;
        }
        return std::nullopt;
    };
    ti::MoveTo(50, 50);
    ti::ButtonDown();
    ti::Pump();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(GetCapture(), popup);
    ut::ClearLog();
    ti::MoveTo(60, 180);
    // The first move is read before the next is queued, so the popup's two moves are counted one
    // by one.
    ti::Pump();
    ti::MoveTo(300, 400);
    ti::ButtonUp();
    ti::Pump();
    EXPECT_EQ(ut::Count(a, WM_MOUSEMOVE), 0);
    EXPECT_EQ(ut::Count(a, WM_LBUTTONUP), 0);
    EXPECT_EQ(ut::Count(popup, WM_MOUSEMOVE), 2);
    auto up = ut::Last(popup, WM_LBUTTONUP);
    ASSERT_TRUE(up);
    // The popup's top is at 100, so screen y 400 becomes 300, below its height of 200; x 300 stays
    // as it is.
    EXPECT_EQ(up->lParam, MAKELPARAM(300, 300)) << "in the popup's client coordinates, outside it";
    ut::CurrentHandler() = nullptr;
}

TEST_F(InputMouseTest, CaptionDragMovesAndBorderDragSizes) {
    HWND h = Shown({100, 100, 500, 400}, WS_OVERLAPPEDWINDOW);
    ti::MoveTo(300, 110);
    ti::ButtonDown();
    ti::MoveTo(350, 130);
    ti::ButtonUp();
    // The move and the release are queued before this pump because the drag runs as a loop inside
    // the handling of the press and takes its input from the queue.
    ti::Pump();
    RECT r;
    GetWindowRect(h, &r);
    // The drag went from 300, 110 to 350, 130, so the window shifts by 50 and 20 and keeps its
    // width of 400.
    EXPECT_EQ(r.left, 150);
    EXPECT_EQ(r.top, 120);
    EXPECT_EQ(r.right - r.left, 400);
    auto down = ut::Last(h, WM_NCLBUTTONDOWN);
    ASSERT_TRUE(down);
    EXPECT_EQ(down->wParam, WPARAM(HTCAPTION));
    EXPECT_EQ(down->lParam, MAKELPARAM(300, 110));
    // The low bits of the command carry the hit-test code that started the move.
    EXPECT_EQ(ut::Last(h, WM_SYSCOMMAND)->wParam, WPARAM(SC_MOVE + HTCAPTION));
    auto loop = ut::Trace({WM_ENTERSIZEMOVE, WM_MOVING, WM_EXITSIZEMOVE});
    EXPECT_EQ(loop, (std::vector<Pair>{{h, WM_ENTERSIZEMOVE}, {h, WM_MOVING}, {h, WM_EXITSIZEMOVE}}));
    EXPECT_EQ(GetCapture(), nullptr);

    ut::ClearLog();
    // After the move the window spans x 150 to 550, so 548 lies just inside its right edge.
    // Dragging by 50 widens it from 400 to 450 while the left side stays.
    ti::MoveTo(548, 250);  // the right sizing border
    ti::ButtonDown();
    ti::MoveTo(598, 250);
    ti::ButtonUp();
    ti::Pump();
    GetWindowRect(h, &r);
    EXPECT_EQ(r.left, 150);
    EXPECT_EQ(r.right - r.left, 450);
    auto sizing = ut::Last(h, WM_SIZING);
    ASSERT_TRUE(sizing);
    EXPECT_EQ(sizing->wParam, WPARAM(WMSZ_RIGHT));
}

TEST_F(InputMouseTest, TransparentChildrenAndDisabledWindowsPassTheMouseOn) {
    HWND p = Shown({0, 0, 200, 200});
    HWND c = Make(WS_CHILD | WS_VISIBLE, {10, 10, 60, 60}, p);
    ut::CurrentHandler() = [c](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        // Says that the child is transparent to the mouse, so the search goes on to the window
        // beneath, here the parent.
        if (h == c && m == WM_NCHITTEST) return HTTRANSPARENT;
        return std::nullopt;
    };
    ti::Click(20, 20);
    ti::Pump();
    EXPECT_EQ(ut::Count(c, WM_LBUTTONDOWN), 0);
    ASSERT_EQ(ut::Count(p, WM_LBUTTONDOWN), 1);
    EXPECT_EQ(ut::Last(p, WM_LBUTTONDOWN)->lParam, MAKELPARAM(20, 20));

    ut::CurrentHandler() = nullptr;
    EnableWindow(p, FALSE);
    ut::ClearLog();
    ti::Click(100, 100);
    ti::Pump();
    EXPECT_EQ(ut::Count(p, WM_LBUTTONDOWN), 0);
    auto sc = ut::Last(p, WM_SETCURSOR);
    ASSERT_TRUE(sc);
    // A disabled window gets no press, but it still gets WM_SETCURSOR with HTERROR. That code is
    // negative and LOWORD is unsigned, hence the cast to SHORT.
    EXPECT_EQ(SHORT(LOWORD(sc->lParam)), HTERROR);
}

TEST_F(InputMouseTest, WheelGoesToTheFocusWithScreenCoordinates) {
    HWND a = Shown({0, 0, 100, 100});
    HWND child = Make(WS_CHILD | WS_VISIBLE, {0, 0, 50, 50}, a);
    HWND b = Shown({200, 0, 300, 100});
    // Showing b took the focus; this brings it back to a's child, so the pointer and the focus are
    // in different windows.
    SetFocus(child);
    ti::MoveTo(250, 50);  // over b
    ti::Pump();
    ut::ClearLog();
    ti::Wheel(-120);
    ti::Pump();
    EXPECT_EQ(ut::Count(b, WM_MOUSEWHEEL), 0);
    auto w = ut::Last(child, WM_MOUSEWHEEL);
    ASSERT_TRUE(w);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(w->wParam), -120);
    // Wheel positions stay in screen coordinates; 250, 50 lies over b and outside the child that
    // gets the message.
    EXPECT_EQ(GET_X_LPARAM(w->lParam), 250);
    EXPECT_EQ(GET_Y_LPARAM(w->lParam), 50);
    EXPECT_EQ(ut::Count(a, WM_MOUSEWHEEL), 1);  // the child's default procedure hands it up
    ti::HorizontalWheel(40);
    ti::Pump();
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(ut::Last(child, WM_MOUSEHWHEEL)->wParam), 40);
}

TEST_F(InputMouseTest, MouseLeaveIsPostedWhenTheCursorLeaves) {
    HWND h = Shown({0, 0, 100, 100});
    ti::MoveTo(50, 50);
    ti::Pump();
    TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, h, HOVER_DEFAULT};
    ASSERT_TRUE(TrackMouseEvent(&t));
    // A query fills the structure with the request in force; q is set up afresh for the second
    // query because the first one overwrote it.
    TRACKMOUSEEVENT q{sizeof q, TME_QUERY, nullptr, 0};
    TrackMouseEvent(&q);
    EXPECT_EQ(q.dwFlags, DWORD(TME_LEAVE));
    EXPECT_EQ(q.hwndTrack, h);
    ti::MoveTo(60, 60);
    ti::Pump();
    // Moving within the window does not count as leaving and keeps the request alive.
    EXPECT_EQ(ut::Count(h, WM_MOUSELEAVE), 0);
    ti::MoveTo(150, 50);
    ti::Pump();
    EXPECT_EQ(ut::Count(h, WM_MOUSELEAVE), 1);
    q = TRACKMOUSEEVENT{sizeof q, TME_QUERY, nullptr, 0};
    TrackMouseEvent(&q);
    // One leave message uses up the request, so a window that wants another must ask again.
    EXPECT_EQ(q.dwFlags, 0u);
    // Asking while the cursor is already outside answers at once.
    ASSERT_TRUE(TrackMouseEvent(&t));
    ti::Pump();
    EXPECT_EQ(ut::Count(h, WM_MOUSELEAVE), 2);
}

TEST_F(InputMouseTest, SendInputMovesTheCursorAndThePointerFollows) {
    HWND h = Shown({0, 0, 100, 100});
    ti::MoveTo(50, 50);
    ti::Pump();
    ut::ClearLog();
    // The mouse nudge: no acceleration, lowest speed, one pixel there and back.
    int accel[3], saved[3];
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETMOUSE, 0, saved, 0));
    int speed = 0;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETMOUSESPEED, 0, &speed, 0));
    EXPECT_EQ(speed, 10);
    accel[0] = accel[1] = accel[2] = 0;
    EXPECT_TRUE(SystemParametersInfoW(SPI_SETMOUSE, 0, accel, SPIF_SENDCHANGE));
    // This setting takes the number itself in place of a pointer, so 1 is cast and not stored
    // anywhere.
    EXPECT_TRUE(SystemParametersInfoW(SPI_SETMOUSESPEED, 0, reinterpret_cast<PVOID>(1), SPIF_SENDCHANGE));
    INPUT in[2]{};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dx = 1;
    in[1].mi.dx = -1;
    in[0].mi.dwFlags = in[1].mi.dwFlags = MOUSEEVENTF_MOVE;
    EXPECT_EQ(SendInput(2, in, sizeof(INPUT)), 2u);
    POINT pt;
    GetCursorPos(&pt);
    // The two steps of +1 and -1 cancel out, so the cursor ends where it began, but the window
    // still sees a move.
    EXPECT_EQ(pt.x, 50);
    EXPECT_EQ(pt.y, 50);
    ti::Pump();
    ASSERT_GE(ut::Count(h, WM_MOUSEMOVE), 1);
    EXPECT_EQ(ut::Last(h, WM_MOUSEMOVE)->lParam, MAKELPARAM(50, 50));
    EXPECT_TRUE(SystemParametersInfoW(SPI_SETMOUSE, 0, saved, SPIF_SENDCHANGE));
    EXPECT_TRUE(SystemParametersInfoW(SPI_SETMOUSESPEED, 0, reinterpret_cast<PVOID>(10), SPIF_SENDCHANGE));
    // The speed runs from 1 to 20, so 21 is refused; a wrong structure size below makes SendInput
    // inject nothing.
    EXPECT_FALSE(SystemParametersInfoW(SPI_SETMOUSESPEED, 0, reinterpret_cast<PVOID>(21), 0));
    EXPECT_EQ(SendInput(1, in, sizeof(INPUT) - 1), 0u);

    INPUT abs{};
    abs.type = INPUT_MOUSE;
    // Absolute positions run over a range of 65536 whatever the screen size: 32768 is half of
    // 1920, giving 960, and 16384 is a quarter of 1080, giving 270.
    abs.mi.dx = 32768;
    abs.mi.dy = 16384;
    abs.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTDOWN;
    SendInput(1, &abs, sizeof abs);
    GetCursorPos(&pt);
    EXPECT_EQ(pt.x, 960);
    EXPECT_EQ(pt.y, 270);
    // The asynchronous key state changes with the injection itself, so no pump is needed before
    // this check.
    EXPECT_LT(GetAsyncKeyState(VK_LBUTTON), 0);
    EXPECT_TRUE(SetCursorPos(-50, 5000));  // kept on the desktop
    GetCursorPos(&pt);
    EXPECT_EQ(pt.x, 0);
    EXPECT_EQ(pt.y, 1079);
}

TEST_F(InputMouseTest, TheDefaultProcedureSetsTheClassAndFrameCursors) {
    HWND h = Shown({100, 100, 500, 400}, WS_OVERLAPPEDWINDOW);
    HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
    // The cursor belongs to the class and not to this one window, so the arrow is set again at the
    // end for later windows of the class.
    SetClassLongPtrW(h, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(wait));
    ti::MoveTo(300, 250);
    ti::Pump();
    EXPECT_EQ(GetCursor(), wait);
    // One pixel inside the left edge at 100 is the sizing border, so the frame's cursor replaces
    // the class cursor.
    ti::MoveTo(101, 250);
    ti::Pump();
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_SIZEWE));
    EXPECT_EQ(ut::Last(h, WM_NCMOUSEMOVE)->wParam, WPARAM(HTLEFT));
    SetClassLongPtrW(h, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(LoadCursorW(nullptr, IDC_ARROW)));
}

TEST_F(InputMouseTest, MouseHooksSeeTheWindowAndHitTest) {
    // The hook is a plain function pointer and cannot capture, so what it shares with the test is
    // static and must be cleared on entry.
    static std::vector<std::tuple<WPARAM, HWND, UINT, int>> seen;
    seen.clear();
    static HHOOK hook = nullptr;
    hook = SetWindowsHookExW(
        WH_MOUSE,
        [](int code, WPARAM w, LPARAM l) -> LRESULT {
            auto* m = reinterpret_cast<MOUSEHOOKSTRUCTEX*>(l);
            seen.emplace_back(w, m->hwnd, m->wHitTestCode, code);
            // A nonzero answer drops the message before the window sees it; the release is passed
            // on, so the window gets WM_RBUTTONUP alone.
            if (w == WM_RBUTTONDOWN) return 1;  // swallowed
            return CallNextHookEx(hook, code, w, l);
        },
        nullptr, GetCurrentThreadId());
    ASSERT_TRUE(hook);
    HWND h = Shown({0, 0, 100, 100});
    ti::MoveTo(10, 10);
    ti::ButtonDown(VK_RBUTTON);
    ti::ButtonUp(VK_RBUTTON);
    MSG m;
    // Looking without removing runs the hook with HC_NOREMOVE; reading the same move in the pump
    // runs it again with HC_ACTION, which gives the first two entries.
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));
    ti::Pump();
    UnhookWindowsHookEx(hook);
    EXPECT_EQ(ut::Count(h, WM_RBUTTONDOWN), 0);
    EXPECT_EQ(ut::Count(h, WM_RBUTTONUP), 1);
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen[0], std::make_tuple(WPARAM(WM_MOUSEMOVE), h, UINT(HTCLIENT), HC_NOREMOVE));
    EXPECT_EQ(seen[1], std::make_tuple(WPARAM(WM_MOUSEMOVE), h, UINT(HTCLIENT), HC_ACTION));
    EXPECT_EQ(seen[2], std::make_tuple(WPARAM(WM_RBUTTONDOWN), h, UINT(HTCLIENT), HC_ACTION));
}

TEST_F(InputKeyTest, KeysGoToTheFocusWithWindowsKeyData) {
    HWND p = Shown({0, 0, 100, 100});
    HWND c = Make(WS_CHILD | WS_VISIBLE, {0, 0, 50, 50}, p);
    SetFocus(c);
    ut::ClearLog();
    ti::KeyDown('A');
    ti::KeyDown('A');  // auto-repeat
    ti::KeyUp('A');
    ti::KeyDown(VK_LSHIFT);
    ti::Key('B');
    ti::KeyUp(VK_LSHIFT);
    ti::Pump();
    // The cast to DWORD drops the sign extension that a 64-bit lParam has when its top bit is set,
    // as it is for releases.
    std::vector<std::tuple<UINT, WPARAM, LPARAM>> got;
    for (auto& e : ut::Events())
        if (e.hwnd == c && (e.msg == WM_KEYDOWN || e.msg == WM_KEYUP || e.msg == WM_CHAR))
            got.emplace_back(e.msg, e.wParam, LPARAM(DWORD(e.lParam)));
    // The low word is the repeat count and the third byte the scan code, 0x1E for A. Bit 30 says
    // the key was already down, which marks the repeat as 0x401E0001, and bit 31 is added on
    // release: 0xC01E0001. Left Shift arrives as the plain VK_SHIFT.
    std::vector<std::tuple<UINT, WPARAM, LPARAM>> expected{
        {WM_KEYDOWN, 'A', 0x001E0001},     {WM_CHAR, 'a', 0x001E0001}, {WM_KEYDOWN, 'A', 0x401E0001},
        {WM_CHAR, 'a', 0x401E0001},        {WM_KEYUP, 'A', LPARAM(0xC01E0001)}, {WM_KEYDOWN, VK_SHIFT, 0x002A0001},
        {WM_KEYDOWN, 'B', 0x00300001},     {WM_CHAR, 'B', 0x00300001}, {WM_KEYUP, 'B', LPARAM(0xC0300001)},
        {WM_KEYUP, VK_SHIFT, LPARAM(0xC02A0001)}};
    EXPECT_EQ(got, expected);
    EXPECT_EQ(ut::Count(p, WM_KEYDOWN), 0);
}

TEST_F(InputKeyTest, AltMakesSystemKeysUnlessCtrlIsHeld) {
    HWND h = Shown({0, 0, 100, 100});
    // Alt's own release is a system message only if no other key came between. With Ctrl held as
    // well, the keys are ordinary and X yields no character. F10 counts as a system key without
    // Alt, and Ctrl+C yields character 3.
    struct Case {
        std::vector<std::pair<BYTE, bool>> keys;  // key, down
        std::vector<std::pair<UINT, WPARAM>> expected;
    } cases[] = {
        {{{VK_MENU, true}, {VK_MENU, false}}, {{WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYUP, VK_MENU}}},
        {{{VK_MENU, true}, {'X', true}, {'X', false}, {VK_MENU, false}},
         {{WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYDOWN, 'X'}, {WM_SYSCHAR, 'x'}, {WM_SYSKEYUP, 'X'}, {WM_KEYUP, VK_MENU}}},
        {{{VK_CONTROL, true}, {VK_RMENU, true}, {'X', true}, {'X', false}, {VK_RMENU, false}, {VK_CONTROL, false}},
         {{WM_KEYDOWN, VK_CONTROL},
          {WM_KEYDOWN, VK_MENU},
          {WM_KEYDOWN, 'X'},
          {WM_KEYUP, 'X'},
          {WM_KEYUP, VK_MENU},
          {WM_KEYUP, VK_CONTROL}}},
        {{{VK_F10, true}, {VK_F10, false}}, {{WM_SYSKEYDOWN, VK_F10}, {WM_SYSKEYUP, VK_F10}}},
        {{{VK_CONTROL, true}, {'C', true}, {'C', false}, {VK_CONTROL, false}},
         {{WM_KEYDOWN, VK_CONTROL}, {WM_KEYDOWN, 'C'}, {WM_CHAR, 3}, {WM_KEYUP, 'C'}, {WM_KEYUP, VK_CONTROL}}},
    };
    for (auto& c : cases) {
        ut::ClearLog();
        for (auto [k, down] : c.keys) (down ? ti::KeyDown : ti::KeyUp)(k);
        ti::Pump();
        std::vector<std::pair<UINT, WPARAM>> got;
        for (auto& e : ut::Events())
            if (e.hwnd == h && e.msg >= WM_KEYFIRST && e.msg <= WM_KEYLAST) got.emplace_back(e.msg, e.wParam);
        EXPECT_EQ(got, c.expected) << c.keys.size() << " keys starting with " << int(c.keys[0].first);
    }
    ut::ClearLog();
    ti::KeyDown(VK_MENU);
    ti::KeyDown('X');
    ti::Pump();
    auto x = ut::Last(h, WM_SYSKEYDOWN);
    // 0x2D is the scan code of X, and 0x20000000 is the context bit.
    EXPECT_EQ(DWORD(x->lParam), 0x202D0001u);  // Alt held: the context bit
    ti::KeyUp('X');
    ti::KeyUp(VK_MENU);
    ti::Pump();
    // Alt is already up when its own release is reported, so the context bit is clear. 0x38 is its
    // scan code and the top two bits mark a release.
    EXPECT_EQ(DWORD(ut::Last(h, WM_KEYUP)->lParam), 0xC0380001u);
}

TEST_F(InputKeyTest, RightHandModifiersAreExtendedKeys) {
    HWND h = Shown({0, 0, 100, 100});
    ti::Key(VK_RCONTROL);
    ti::Key(VK_RMENU);
    ti::Key(VK_RSHIFT);
    ti::Key(VK_LEFT);
    ti::Pump();
    std::vector<std::pair<WPARAM, DWORD>> downs;
    for (auto& e : ut::Events())
        if (e.hwnd == h && (e.msg == WM_KEYDOWN || e.msg == WM_SYSKEYDOWN)) downs.emplace_back(e.wParam, DWORD(e.lParam));
    // Bit 24, 0x01000000, marks an extended key. Right Ctrl and right Alt share their scan codes
    // with the left ones and need it; right Shift has its own code, 0x36, and goes without. Right
    // Alt also carries the context bit: 0x21380001.
    std::vector<std::pair<WPARAM, DWORD>> expected{
        {VK_CONTROL, 0x011D0001}, {VK_MENU, 0x21380001}, {VK_SHIFT, 0x00360001}, {VK_LEFT, 0x014B0001}};
    EXPECT_EQ(downs, expected);
    // The prefix 0xE0 plays the part of the extended bit; 0x1D without it is the left Ctrl key.
    EXPECT_EQ(MapVirtualKeyW(0xE01D, MAPVK_VSC_TO_VK_EX), UINT(VK_RCONTROL));
    EXPECT_EQ(MapVirtualKeyW(0x36, MAPVK_VSC_TO_VK_EX), UINT(VK_RSHIFT));
}

TEST_F(InputKeyTest, KeyStateChangesAsTheThreadReadsTheKeys) {
    Shown({0, 0, 100, 100});
    static std::vector<std::pair<int, bool>> hookSaw;  // code, right Shift down as the hook saw it
    hookSaw.clear();
    static HHOOK hook = nullptr;
    hook = SetWindowsHookExW(
        WH_KEYBOARD,
        [](int code, WPARAM w, LPARAM l) -> LRESULT {
            // Records the state as seen from inside the hook, to fix whether it changes before or
            // after the hook runs.
            if (w == VK_SHIFT) hookSaw.emplace_back(code, GetKeyState(VK_RSHIFT) < 0);
            return CallNextHookEx(hook, code, w, l);
        },
        nullptr, GetCurrentThreadId());
    ti::KeyDown(VK_RSHIFT);
    // Two states are kept: the asynchronous one follows the input at once, the thread's own one
    // follows when the thread takes the message from its queue.
    EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0);
    EXPECT_LT(GetAsyncKeyState(VK_RSHIFT), 0);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);  // not read yet
    MSG m;
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.wParam, WPARAM(VK_SHIFT));
    // Looking at the key without removing it leaves the thread's state as it was.
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    EXPECT_LT(GetKeyState(VK_RSHIFT), 0);
    EXPECT_GE(GetKeyState(VK_LSHIFT), 0);
    BYTE keys[256];
    GetKeyboardState(keys);
    EXPECT_EQ(keys[VK_SHIFT] & 0x80, 0x80);
    EXPECT_EQ(keys[VK_LSHIFT] & 0x80, 0);
    ti::KeyUp(VK_RSHIFT);
    ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    EXPECT_GE(GetKeyState(VK_RSHIFT), 0);
    UnhookWindowsHookEx(hook);
    // One look and two reads. On a read the state is already updated when the hook runs: the press
    // shows the key down, and the release shows it up again.
    std::vector<std::pair<int, bool>> expected{{HC_NOREMOVE, false}, {HC_ACTION, true}, {HC_ACTION, false}};
    EXPECT_EQ(hookSaw, expected);

    // Caps Lock toggles, and the translation follows it.
    ti::Key(VK_CAPITAL);
    ti::Key('Q');
    ti::Pump();
    // The low bit of the state is the toggle, apart from the high bit that means held down. The
    // second press below turns it off again.
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);
    EXPECT_EQ(ut::Last(GetFocus(), WM_CHAR)->wParam, WPARAM('Q'));
    ti::Key(VK_CAPITAL);
    ti::Pump();
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 0);
}

TEST_F(InputKeyTest, KeyboardHooksMayDiscardKeys) {
    HWND h = Shown({0, 0, 100, 100});
    static HHOOK hook = nullptr;
    hook = SetWindowsHookExW(
        WH_KEYBOARD,
        [](int code, WPARAM w, LPARAM l) -> LRESULT {
            // Drops both the press and the release of Q. As the press never reaches the window, no
            // character is made from it either.
            if (w == 'Q') return 1;
            return CallNextHookEx(hook, code, w, l);
        },
        nullptr, 0);
    ti::Key('Q');
    ti::Key('W');
    ti::Pump();
    UnhookWindowsHookEx(hook);
    // WM_KEYUP is left out of the list, so what remains is the single W press and its character.
    EXPECT_EQ(Messages(h, {WM_KEYUP}), (std::vector<UINT>{WM_KEYDOWN, WM_CHAR}));
    EXPECT_EQ(ut::Last(h, WM_CHAR)->wParam, WPARAM('w'));
}

TEST_F(InputKeyTest, AltF4ClosesTheWindowThroughTheSystemCommand) {
    HWND h = Shown({0, 0, 300, 200}, WS_OVERLAPPEDWINDOW);
    ti::KeyDown(VK_MENU);
    ti::Key(VK_F4);
    ti::KeyUp(VK_MENU);
    ti::Pump();
    EXPECT_FALSE(IsWindow(h));
    // The key becomes a system command, the command a close and the close a destroy, each exactly
    // once. The log can still be asked about the window after it is gone.
    auto sc = ut::Trace({WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY});
    ASSERT_EQ(sc.size(), 3u);
    EXPECT_EQ(ut::Last(h, WM_SYSCOMMAND)->wParam, WPARAM(SC_CLOSE));
}

TEST_F(InputKeyTest, TypedTextArrivesAsCharacters) {
    HWND h = Shown({0, 0, 100, 100});
    // The last two characters have no key in the US layout, yet they arrive as WM_CHAR like the
    // others.
    ti::Type(u"Hi!\u00e9\u3042");
    ti::Pump();
    std::u16string text;
    for (auto& e : ut::Events())
        if (e.hwnd == h && e.msg == WM_CHAR) text += char16_t(e.wParam);
    EXPECT_EQ(text, u"Hi!\u00e9\u3042");
}

TEST_F(InputKeyTest, TheUsLayoutMapsKeysScanCodesAndCharacters) {
    // The EX forms keep more detail: 0xE0 in front of extended scan codes, and left or right for
    // modifiers. The plain form turns 0x2A into VK_SHIFT, the EX form into VK_LSHIFT. A key
    // without a character maps to 0.
    struct Case {
        UINT code, type, expected;
    } cases[] = {
        {'A', MAPVK_VK_TO_VSC, 0x1E},          {VK_SHIFT, MAPVK_VK_TO_VSC, 0x2A},
        {VK_RSHIFT, MAPVK_VK_TO_VSC, 0x36},    {VK_RCONTROL, MAPVK_VK_TO_VSC_EX, 0xE01D},
        {VK_LEFT, MAPVK_VK_TO_VSC_EX, 0xE04B}, {0x1E, MAPVK_VSC_TO_VK, 'A'},
        {0x2A, MAPVK_VSC_TO_VK, VK_SHIFT},     {0x2A, MAPVK_VSC_TO_VK_EX, VK_LSHIFT},
        {0x1D, MAPVK_VSC_TO_VK_EX, VK_LCONTROL}, {0xE038, MAPVK_VSC_TO_VK_EX, VK_RMENU},
        {'A', MAPVK_VK_TO_CHAR, 'A'},          {VK_OEM_1, MAPVK_VK_TO_CHAR, ';'},
        {VK_SPACE, MAPVK_VK_TO_CHAR, ' '},     {VK_F1, MAPVK_VK_TO_CHAR, 0},
    };
    for (auto& c : cases) EXPECT_EQ(MapVirtualKeyW(c.code, c.type), c.expected) << std::hex << c.code << " " << c.type;
    EXPECT_EQ(VkKeyScanW(u'a'), SHORT('A'));
    // The low byte is the key and 0x100 means Shift is needed; a character the layout cannot type
    // gives -1.
    EXPECT_EQ(VkKeyScanW(u'A'), SHORT(0x100 | 'A'));
    EXPECT_EQ(VkKeyScanW(u'?'), SHORT(0x100 | VK_OEM_2));
    EXPECT_EQ(VkKeyScanW(u'7'), SHORT('7'));
    EXPECT_EQ(VkKeyScanW(0x3042), SHORT(-1));
}

TEST_F(InputActivationTest, SwitchingWindowsOfOneThreadInWindowsOrder) {
    HWND a = Shown({0, 0, 100, 100});
    HWND b = Shown({200, 0, 300, 100});
    EXPECT_EQ(SetActiveWindow(a), b);
    // WM_ACTIVATEAPP is watched although it is not expected: both windows belong to one thread, so
    // the application stays active.
    auto trace = ut::Trace({WM_NCACTIVATE, WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS, WM_SETFOCUS});
    std::vector<Pair> expected{{b, WM_NCACTIVATE}, {b, WM_ACTIVATE},  {a, WM_NCACTIVATE},
                               {a, WM_ACTIVATE},   {b, WM_KILLFOCUS}, {a, WM_SETFOCUS}};
    EXPECT_EQ(trace, expected);
    EXPECT_EQ(ut::Last(b, WM_NCACTIVATE)->wParam, WPARAM(FALSE));
    EXPECT_EQ(LOWORD(ut::Last(b, WM_ACTIVATE)->wParam), WA_INACTIVE);
    EXPECT_EQ(reinterpret_cast<HWND>(ut::Last(b, WM_ACTIVATE)->lParam), a);
    EXPECT_EQ(reinterpret_cast<HWND>(ut::Last(b, WM_KILLFOCUS)->wParam), a);
    EXPECT_EQ(reinterpret_cast<HWND>(ut::Last(a, WM_SETFOCUS)->wParam), b);
    EXPECT_EQ(GetTopWindow(nullptr), a);

    // Focusing a child of the other window activates that window first.
    HWND child = Make(WS_CHILD | WS_VISIBLE, {0, 0, 10, 10}, b);
    ut::ClearLog();
    // Four focus messages result, because activating b first gives b itself the focus, which then
    // moves on to the child. The return value is the holder before the call, a.
    EXPECT_EQ(SetFocus(child), a);
    EXPECT_EQ(GetActiveWindow(), b);
    EXPECT_EQ(GetFocus(), child);
    auto focus = ut::Trace({WM_KILLFOCUS, WM_SETFOCUS});
    std::vector<Pair> expectedFocus{{a, WM_KILLFOCUS}, {b, WM_SETFOCUS}, {b, WM_KILLFOCUS}, {child, WM_SETFOCUS}};
    EXPECT_EQ(focus, expectedFocus);
}

TEST_F(InputActivationTest, HidingMinimisingAndDestroyingHandActivationOn) {
    HWND a = Shown({0, 0, 100, 100});
    HWND b = Shown({200, 0, 300, 100});
    ShowWindow(b, SW_HIDE);
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_EQ(GetFocus(), a);
    ShowWindow(b, SW_SHOW);
    EXPECT_EQ(GetActiveWindow(), b);

    ut::ClearLog();
    ShowWindow(b, SW_MINIMIZE);
    // A minimised window gives up activation just as a hidden one does.
    EXPECT_EQ(GetActiveWindow(), a);
    auto deact = ut::Last(b, WM_ACTIVATE);
    ASSERT_TRUE(deact);
    EXPECT_EQ(LOWORD(deact->wParam), WA_INACTIVE);
    EXPECT_EQ(HIWORD(deact->wParam), 1);  // deactivated while minimised

    ut::ClearLog();
    // The window b still exists, but it is minimised and so cannot take over.
    DestroyWindow(a);  // nothing left that can be active: the application is deactivated
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    auto app = ut::Last(b, WM_ACTIVATEAPP);
    ASSERT_TRUE(app);
    EXPECT_EQ(app->wParam, WPARAM(FALSE));
    // Restoring makes b active again, and the application hears that it is back.
    ShowWindow(b, SW_RESTORE);
    EXPECT_EQ(GetActiveWindow(), b);
    EXPECT_EQ(ut::Last(b, WM_ACTIVATEAPP)->wParam, WPARAM(TRUE));
}

TEST_F(InputActivationTest, ActivationAcrossThreadsTellsBothApplications) {
    HWND mine = Shown({0, 0, 100, 100});
    std::promise<HWND> made;
    std::promise<void> done;
    auto finished = done.get_future();
    std::atomic<DWORD> otherTid{0};
    std::thread t([&] {
        otherTid = GetCurrentThreadId();
        HWND h = CreateWindowExW(0, ut::kClass, u"", WS_POPUP | WS_VISIBLE, 200, 0, 100, 100, nullptr, nullptr, nullptr,
                                 nullptr);
        made.set_value(h);
        MSG m;
        // Keeps handling messages until the test says it is finished; the SendMessageW call
        // further down needs this thread to answer before it can return.
        while (finished.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
            std::this_thread::yield();
        }
        // A window can be destroyed only by the thread that created it, so this stays inside the
        // thread.
        DestroyWindow(h);
    });
    // Waits until the other window is created and visible, so the foreground checks do not race
    // with it.
    HWND theirs = made.get_future().get();
    EXPECT_EQ(GetForegroundWindow(), theirs);  // shown on its own thread, it took the foreground
    EXPECT_EQ(GetActiveWindow(), nullptr);     // this thread is in the background now
    ut::ClearLog();
    EXPECT_TRUE(SetForegroundWindow(mine));
    EXPECT_EQ(GetActiveWindow(), mine);
    EXPECT_EQ(GetFocus(), mine);
    auto app = ut::Last(mine, WM_ACTIVATEAPP);
    ASSERT_TRUE(app);
    EXPECT_EQ(app->wParam, WPARAM(TRUE));
    // Both sides get WM_ACTIVATEAPP, and lParam names the other side's thread.
    EXPECT_EQ(DWORD(app->lParam), otherTid.load());
    // The other thread hears of it in its own time, through its queue.
    SendMessageW(theirs, WM_NULL, 0, 0);
    // The message sent just before returns once the other thread has handled it, so by now the
    // deactivation is in the log.
    auto theirApp = ut::Last(theirs, WM_ACTIVATEAPP);
    ASSERT_TRUE(theirApp);
    EXPECT_EQ(theirApp->wParam, WPARAM(FALSE));
    // Ends the other thread's loop; without it the join would wait forever.
    done.set_value();
    t.join();
}

} // namespace
