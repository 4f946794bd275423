/*
 * Provokes window messages and checks both sides of the window procedure: what the callbacks were
 * told and what Windows got back. The WindowStateTest cases use the kit's fixture: they create
 * windows, may set Answer to play the window's or application's decision, send a message and read
 * the log. SendMessageW runs the procedure before it returns, so its effects can be checked at
 * once, while posted messages and input need Drain. The child control test at the end has no
 * fixture and registers its own window classes around ChildWindowProc.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "framework/foundation/ZTClock.h"
#include "framework/foundation/ZTTimeSecond.h"
#include "framework/platform/PlatformNotificationWin.h"
#include "framework/platform/tests/WindowProcTestKit.h"
#include "framework/platform/CopyDataWin.h"
#include "win32compat/user/CommonControls.h"
#include "win32compat/shell/DroppedFiles.h"
#include "win32compat/user/WindowRegion.h"

using namespace Zantor::Legacy;
using Zantor::SRect;
using wpt::KindsOf;
using wpt::Of;

namespace {

class WindowStateTest : public wpt::WindowProcTest {};

TEST_F(WindowStateTest, ShowActivateMoveAndSizeReachTheWindowAndTheApplication) {
    // Make rather than Shown, which would show the window and wipe the very calls this test
    // counts.
    SPlatformWindow* main = Make(kMainWindowKind);
    SetWindowPos(main->handle, nullptr, 100, 100, 400, 300, SWP_NOZORDER | SWP_NOACTIVATE);
    wpt::Calls().clear();
    ShowWindow(main->handle, SW_SHOW);
    SetForegroundWindow(main->handle);
    Drain();

    // Shown: the window hears it first, then the application learns that the main window is shown.
    auto show = Of(3);
    ASSERT_EQ(show.size(), 1u);
    EXPECT_EQ(show[0].words[0], 2);
    // Compared with the window that is active after the drain instead of a fixed 1, so the check
    // follows whatever activation the desktop granted.
    EXPECT_EQ(show[0].words[1], GetActiveWindow() == main->handle ? 1 : 0);
    EXPECT_EQ(show[0].words[2], 1);
    auto state = Of(106);
    ASSERT_EQ(state.size(), 1u);
    EXPECT_EQ(state[0].words[0], 2);
    EXPECT_EQ(state[0].words[2], 1);

    // The application loses and regains activation; the main window stays shown.
    wpt::Calls().clear();
    // Three messages but two changes: FALSE, FALSE again, then TRUE. The repeated FALSE must add
    // no report, which leaves words[1] reading 0 and then 1.
    SendMessageW(main->handle, WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_FALSE(IsApplicationActive());
    SendMessageW(main->handle, WM_ACTIVATEAPP, FALSE, 0);
    SendMessageW(main->handle, WM_ACTIVATEAPP, TRUE, 0);
    EXPECT_TRUE(IsApplicationActive());
    state = Of(106);
    ASSERT_EQ(state.size(), 2u) << "no report without a change";
    EXPECT_EQ(state[0].words[1], 0);
    EXPECT_EQ(state[1].words[1], 1);
    EXPECT_EQ(state[1].words[2], 1);

    // Activation moving to another window: each hears it with its visibility.
    SPlatformWindow* second = Make(0);
    SetWindowPos(second->handle, nullptr, 500, 100, 200, 200, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(second->handle, SW_SHOWNOACTIVATE);
    // Puts activation back on main, so that the next call moves it from main to second and nothing
    // else is in the log.
    SetForegroundWindow(main->handle);
    wpt::Calls().clear();
    SetForegroundWindow(second->handle);
    // Kept in order of arrival: the comparison also demands that the window losing activation
    // hears it before the one gaining it.
    std::vector<std::pair<SPlatformWindow*, int32_t>> activations;
    for (auto& c : wpt::Calls())
        if (c.slot == 3 && c.n.words[0] == 1) activations.emplace_back(c.record, c.n.words[1]);
    EXPECT_EQ(activations, (std::vector<std::pair<SPlatformWindow*, int32_t>>{{main, 0}, {second, 1}}));

    wpt::Calls().clear();
    // Changes both the position and the size, so one call must give a move (kind 2) followed by a
    // size (kind 4).
    SetWindowPos(main->handle, nullptr, 150, 160, 420, 310, SWP_NOZORDER | SWP_NOACTIVATE);
    auto moves = Of(4);
    ASSERT_EQ(KindsOf(4), (std::vector<int32_t>{2, 4}));
    RECT client;
    GetClientRect(main->handle, &client);
    POINT origin{0, 0};
    ClientToScreen(main->handle, &origin);
    // The position reported is the client area's origin on the screen, not the window's corner,
    // and the size below is the client size.
    EXPECT_EQ(moves[0].words[8], origin.x);
    EXPECT_EQ(moves[0].words[9], origin.y);
    EXPECT_EQ(moves[0].words[1], 1);
    int32_t w = 0, h = 0;
    EXPECT_EQ(GetSize(&moves[1], &w, &h), 1);
    EXPECT_EQ(w, client.right);
    EXPECT_EQ(h, client.bottom);

    // A second top-level window hidden again: no application report, only the window's.
    SPlatformWindow* other = Make(0);
    wpt::Calls().clear();
    ShowWindow(other->handle, SW_SHOWNOACTIVATE);
    ShowWindow(other->handle, SW_HIDE);
    EXPECT_TRUE(Of(106).empty());
    auto otherShows = Of(3);
    ASSERT_EQ(otherShows.size(), 2u);
    // Entry 0 is the show and entry 1 the hide; words[2] carries the visibility.
    EXPECT_EQ(otherShows[1].words[0], 2);
    EXPECT_EQ(otherShows[1].words[2], 0);
}

TEST_F(WindowStateTest, SystemCommandsAskTheWindowFirst) {
    SPlatformWindow* r = Shown(0, {100, 100, 400, 300});
    struct Case {
        // The low four bits of a system command are not part of its name. SC_MOVE | 2 is 0xF012
        // and must be reported as kind 5 with words[2] masked back to 0xF010.
        WPARAM command;
        int32_t kind;
    } cases[] = {{SC_MINIMIZE, 1}, {SC_MAXIMIZE, 2}, {SC_RESTORE, 3}, {SC_CLOSE, 4}, {SC_MOVE | 2, 5}, {SC_SIZE | 8, 6}};
    wpt::Answer() = [](int slot, SPlatformNotification& n) {
        // A 1 in words[1] of slot 2 means the window handled the command. Slot 1, the close
        // question, gets 0, which refuses, so the window lasts through all the cases.
        if (slot == 2 || slot == 1) n.words[1] = slot == 2 ? 1 : 0;
    };
    for (const Case& c : cases) {
        wpt::Calls().clear();
        // The point travels as two 16-bit halves. -5 is packed as 0xFFFB and has to come out
        // sign-extended, not as 65531.
        SendMessageW(r->handle, WM_SYSCOMMAND, c.command, MAKELPARAM(-5, 40));
        auto calls = Of(2);
        ASSERT_EQ(calls.size(), 1u) << c.kind;
        EXPECT_EQ(calls[0].words[0], c.kind);
        EXPECT_EQ(calls[0].words[2], int32_t(c.command & ~WPARAM(0xF)));
        EXPECT_EQ(calls[0].words[3], -5);
        EXPECT_EQ(calls[0].words[4], 40);
    }
    // Handled: nothing happened to the window.
    EXPECT_FALSE(IsIconic(r->handle));
    EXPECT_FALSE(IsZoomed(r->handle));
    EXPECT_TRUE(IsWindow(r->handle));

    // Not handled: the system minimises, and the size report says so.
    wpt::Answer() = nullptr;
    wpt::Calls().clear();
    SendMessageW(r->handle, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(IsIconic(r->handle));
    // Searches the size reports instead of indexing one, as minimising may log other slot 4 calls
    // too. Kind 4 with words[1] at 2 is the minimised state.
    bool sawMinimised = false;
    for (auto& n : Of(4))
        if (n.words[0] == 4 && n.words[1] == 2) sawMinimised = true;
    EXPECT_TRUE(sawMinimised);
    // Other commands never reach the window.
    wpt::Calls().clear();
    SendMessageW(r->handle, WM_SYSCOMMAND, SC_KEYMENU, 0);
    EXPECT_TRUE(Of(2).empty());
}

TEST_F(WindowStateTest, CloseIsRefusedByTheWindowOrByTheApplicationForTheMainWindow) {
    SPlatformWindow* main = Shown(kMainWindowKind, {100, 100, 400, 300});
    HWND h = main->handle;

    wpt::Answer() = [](int slot, SPlatformNotification& n) {
        // Zero in words[1] refuses. The window is asked with kind 1 and hears kind 2 only once the
        // close goes ahead, so a refusal leaves just {1} in the log.
        if (slot == 1) n.words[1] = 0;
    };
    SendMessageW(h, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(h));
    EXPECT_EQ(KindsOf(1), (std::vector<int32_t>{1}));
    EXPECT_TRUE(Of(104).empty()) << "the application is not asked when the window refuses";

    wpt::Calls().clear();
    // Now the window agrees, as its question is left unanswered, and the application refuses. Its
    // question arrives as kind 2 in slot 104.
    wpt::Answer() = [](int slot, SPlatformNotification& n) {
        if (slot == 104) n.words[1] = 0;
    };
    SendMessageW(h, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(h));
    auto quit = Of(104);
    ASSERT_EQ(quit.size(), 1u);
    EXPECT_EQ(quit[0].words[0], 2);

    wpt::Calls().clear();
    wpt::Answer() = nullptr;
    // With no answers set, both sides agree and the whole sequence runs: the window logs 1 then 2,
    // the application 2 then 3.
    SendMessageW(h, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(KindsOf(1), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(KindsOf(104), (std::vector<int32_t>{2, 3}));
    // The record outlives its window: after the close it is still readable and its handle is null.
    EXPECT_EQ(main->handle, nullptr);
    EXPECT_EQ(GetMainWindowHandle(), nullptr);
    MSG m;
    // Closing the main window posts the quit message with exit code 0. PM_REMOVE takes it off the
    // thread's queue, where it would otherwise wait for the next message loop on this thread.
    EXPECT_TRUE(PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(m.wParam, 0u);
}

TEST_F(WindowStateTest, MovingAndSizingRectanglesCanBeChangedByTheWindow) {
    SPlatformWindow* r = Shown(0, {100, 100, 400, 300});
    // The answer changes the rectangle inside the notification. The procedure has to copy it back
    // into the RECT behind lParam, because that is where Windows reads the drag rectangle from.
    // Kind 3 is sizing and kind 1 is moving.
    wpt::Answer() = [](int slot, SPlatformNotification& n) {
        if (slot != 4) return;
        SRect rect;
        if (GetMoveRect(&n, &rect) && n.words[0] == 3) {
            rect.right = rect.left + 200;
            SetMoveRect(&n, rect);
        }
        if (n.words[0] == 1) SetMoveRect(&n, SRect{1, 2, 3, 4});
    };
    RECT sizing{10, 20, 310, 220};
    SendMessageW(r->handle, WM_SIZING, WMSZ_BOTTOMRIGHT, reinterpret_cast<LPARAM>(&sizing));
    // Left stays at 10 and the answer asked for a width of 200, so right goes from 310 to 210.
    EXPECT_EQ(sizing.right, 210);
    auto calls = Of(4);
    ASSERT_EQ(calls.size(), 1u);
    int32_t edge = 0;
    EXPECT_EQ(GetSizingEdge(&calls[0], &edge), 1);
    // Edges use the framework's own codes. WMSZ_BOTTOMRIGHT happens to be 8 on both sides, but
    // WMSZ_LEFT, which is 1 in Windows, is reported as 4 further down.
    EXPECT_EQ(edge, 8);

    RECT moving{10, 20, 310, 220};
    SendMessageW(r->handle, WM_MOVING, 0, reinterpret_cast<LPARAM>(&moving));
    EXPECT_EQ(moving.left, 1);
    EXPECT_EQ(moving.bottom, 4);

    wpt::Answer() = nullptr;
    RECT kept{10, 20, 310, 220};
    SendMessageW(r->handle, WM_SIZING, WMSZ_LEFT, reinterpret_cast<LPARAM>(&kept));
    EXPECT_EQ(kept.right, 310);
    // The log still holds the two earlier drags, so the last entry is the one to look at.
    EXPECT_EQ(Of(4).back().words[kMoveEdge], 4);
}

TEST_F(WindowStateTest, TrackingLimitsComeFromTheRecord) {
    SPlatformWindow* r = Shown(0, {100, 100, 400, 300}, 0, kWindowResizable);
    // The width and height follow the leading 1 in each limit.
    r->minimumTrackSize = {1, 150, 120};
    r->maximumTrackSize = {1, 600, 500};
    MINMAXINFO info{};
    // A seed the procedure must overwrite: if it left the maximum alone, 9999 would still be there
    // instead of 600 and 500.
    info.ptMaxTrackSize = POINT{9999, 9999};
    EXPECT_EQ(SendMessageW(r->handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info)), 0);
    EXPECT_EQ(info.ptMinTrackSize.x, 150);
    EXPECT_EQ(info.ptMinTrackSize.y, 120);
    EXPECT_EQ(info.ptMaxTrackSize.x, 600);
    EXPECT_EQ(info.ptMaxTrackSize.y, 500);
}

TEST_F(WindowStateTest, HitTestAnswersTheWindowsCodeTranslatedBothWays) {
    SPlatformWindow* r = Shown(0, {100, 100, 400, 300});
    struct Case {
        // The framework numbers hit areas its own way, so each answer must be translated to an HT
        // code. A number outside the table, such as 99, falls back to HTNOWHERE, the same result
        // as 14.
        int32_t frameworkAnswer;
        LRESULT windows;
    } cases[] = {{1, HTCLIENT},   {2, HTCAPTION},      {3, HTCLOSE},       {4, HTMAXBUTTON}, {5, HTMINBUTTON},
                 {6, HTTOP},      {7, HTTOPLEFT},      {8, HTTOPRIGHT},    {9, HTLEFT},      {10, HTRIGHT},
                 {11, HTBOTTOM},  {12, HTBOTTOMLEFT},  {13, HTBOTTOMRIGHT}, {14, HTNOWHERE}, {16, HTERROR},
                 {17, HTTRANSPARENT}, {99, HTNOWHERE}};
    int32_t answer = 0;
    // Captures answer by reference, so one lambda serves all the cases. It runs after the kit has
    // copied Windows' own finding into the answer word, and so replaces it.
    wpt::Answer() = [&](int slot, SPlatformNotification& n) {
        if (slot == 5) SetHitAnswer(&n, answer);
    };
    for (const Case& c : cases) {
        answer = c.frameworkAnswer;
        EXPECT_EQ(SendMessageW(r->handle, WM_NCHITTEST, 0, MAKELPARAM(130, 140)), c.windows) << c.frameworkAnswer;
    }
    auto calls = Of(5);
    int32_t x = 0, y = 0, given = 0;
    ASSERT_EQ(GetHitPoint(&calls[0], &x, &y), 1);
    // The message carries screen coordinates and the notification client ones. The window sits at
    // (100, 100) with no frame drawn by the system, so (130, 140) becomes (30, 40).
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);
    GetWord3(&calls[0], &given);
    EXPECT_EQ(given, 1) << "Windows said client";

    // A window transparent to the mouse answers straight from its record; its callback isn't asked
    // at all.
    r->mouseTransparent = 1;
    wpt::Calls().clear();
    EXPECT_EQ(SendMessageW(r->handle, WM_NCHITTEST, 0, MAKELPARAM(130, 140)), HTTRANSPARENT);
    EXPECT_TRUE(Of(5).empty());
}

TEST_F(WindowStateTest, PaintHandsTheUpdateRectangleAndTheRecord) {
    SPlatformWindow* r = Shown(0, {100, 100, 400, 300});
    RECT dirty{10, 20, 50, 60};
    // Shown has already drained the first paint, so only this rectangle is pending and exactly one
    // draw can follow. UpdateWindow sends the paint at once, without the queue.
    InvalidateRect(r->handle, &dirty, FALSE);
    UpdateWindow(r->handle);
    auto draws = Of(6);
    ASSERT_EQ(draws.size(), 1u);
    SRect update{};
    EXPECT_EQ(GetUpdateRect(&draws[0], &update), 1);
    EXPECT_EQ(update.left, 10);
    EXPECT_EQ(update.bottom, 60);
    // The record itself travels in the notification's object field.
    EXPECT_EQ(draws[0].object, r);
    EXPECT_NE(draws[0].dc, nullptr);
    RECT left;
    // No update region may be left after the paint: Windows keeps generating WM_PAINT for as long
    // as one remains.
    EXPECT_FALSE(GetUpdateRect(r->handle, &left, FALSE));
}

TEST_F(WindowStateTest, TimersOfAnyIdReportTheTickTime) {
    SPlatformWindow* r = Shown(0, {100, 100, 400, 300});
    // The timer id doesn't filter anything: both ids must lead to a tick.
    for (WPARAM id : {1u, 77u}) SendMessageW(r->handle, WM_TIMER, id, 0);
    auto ticks = Of(12);
    ASSERT_EQ(ticks.size(), 2u);
    Zantor::ZTTimeSecond t;
    EXPECT_EQ(GetTickTime(&ticks[1], &t), 1);
    EXPECT_EQ(t.GetMilliseconds(), Zantor::GetTickMilliseconds());
}

TEST_F(WindowStateTest, PrivateWordsReachTheCallbacksOnlyAsTickets) {
    SPlatformWindow* main = Shown(kMainWindowKind, {100, 100, 400, 300});
    SPlatformWindow* other = Shown(0, {500, 100, 700, 300});
    struct Case {
        HWND to;
        UINT message;
        WPARAM word;
        bool reported;
    } cases[] = {
        {main->handle, WM_ZTWINDOWEVENT, 5, true},
        {main->handle, WM_ZTWINDOWEVENT, 0, false},
        {main->handle, WM_ZTWINDOWEVENT, WPARAM(1) << 40, false},  // no ticket is that wide
        {main->handle, WM_ZTAPPLICATIONEVENT, 6, true},
        {main->handle, WM_ZTAPPLICATIONEVENT, 0, false},
        {other->handle, WM_ZTAPPLICATIONEVENT, 7, true},  // any framework window hands events on
    };
    for (const Case& c : cases) {
        wpt::EventWords().clear();
        // The result is 0 whether or not the word was passed on, so only EventWords can tell the
        // cases apart.
        EXPECT_EQ(SendMessageW(c.to, c.message, c.word, 0), 0);
        EXPECT_EQ(wpt::EventWords().size(), c.reported ? 1u : 0u) << c.message << " " << c.word;
    }
    // For these messages only the result 0 is checked, not whether a callback ran.
    for (UINT m : {0x8008u, 0x8009u, 0x7FF0u, 0x7FF4u, 0x7FF5u}) EXPECT_EQ(SendMessageW(main->handle, m, 1, 1), 0);
}

TEST_F(WindowStateTest, SystemNoticesReachTheApplication) {
    SPlatformWindow* main = Shown(kMainWindowKind, {100, 100, 400, 300});
    SPlatformWindow* other = Shown(0, {500, 100, 700, 300});
    SendMessageW(main->handle, WM_DISPLAYCHANGE, 32, MAKELPARAM(1920, 1080));
    // Display changes are sent to top-level windows one by one. Only the main window may report
    // them, or the application would hear the same change once per window.
    SendMessageW(other->handle, WM_DISPLAYCHANGE, 32, MAKELPARAM(1920, 1080));
    auto display = Of(110);
    ASSERT_EQ(display.size(), 1u);
    // Width and height come from the halves of lParam, and the 32 in words[3] from wParam.
    EXPECT_EQ(display[0].words[1], 1920);
    EXPECT_EQ(display[0].words[2], 1080);
    EXPECT_EQ(display[0].words[3], 32);
    SendMessageW(main->handle, 0x8007, 1, 0);
    EXPECT_EQ(KindsOf(110), (std::vector<int32_t>{1, 2}));

    SendMessageW(main->handle, WM_DEVICECHANGE, 7, 0);
    SendMessageW(main->handle, WM_DEVICECHANGE, 3, 0);
    SendMessageW(other->handle, WM_DEVICECHANGE, 7, 0);
    // Three messages across two windows must give a single report.
    EXPECT_EQ(KindsOf(111), (std::vector<int32_t>{1}));

    // Every framework window reports the power broadcast.
    for (HWND h : {main->handle, other->handle}) SendMessageW(h, WM_POWERBROADCAST, 4, 0);
    SendMessageW(main->handle, WM_POWERBROADCAST, 7, 0);
    SendMessageW(main->handle, WM_POWERBROADCAST, 10, 0);
    // Four messages give three entries: the two sent in the loop report kind 1 once per window,
    // and of the two after it only one is reported, as kind 2.
    EXPECT_EQ(KindsOf(112), (std::vector<int32_t>{1, 1, 2}));

    EXPECT_EQ(SendMessageW(main->handle, WM_TABLET_QUERYSYSTEMGESTURESTATUS, 0, 0), 0x00010019);

    wpt::Answer() = [](int slot, SPlatformNotification& n) {
        if (slot == 104) n.words[1] = 0;
    };
    // Zero tells Windows that the session should not end. This question reaches the application as
    // kind 1, whereas closing the main window asks with kind 2.
    EXPECT_EQ(SendMessageW(main->handle, WM_QUERYENDSESSION, 0, 0), 0);
    EXPECT_EQ(KindsOf(104), (std::vector<int32_t>{1}));
    // The refusing answer is still in place, so TRUE can only mean that the application wasn't
    // consulted.
    EXPECT_EQ(SendMessageW(other->handle, WM_QUERYENDSESSION, 0, 0), TRUE) << "only the main window asks";
}

TEST_F(WindowStateTest, TooltipTextIsAskedOnceAndShownOnlyWhenItFits) {
    SPlatformWindow* r = Shown(0, {100, 100, 400, 300});
    // Only ids entered here count as tools of the window. Id 5 is entered but gets no text, while
    // 9 is never entered.
    r->tooltipIds[3] = 1;
    r->tooltipIds[4] = 1;
    r->tooltipIds[5] = 1;
    wpt::Answer() = [](int slot, SPlatformNotification& n) {
        if (slot != 13) return;
        int64_t id = 0;
        GetTooltipId(&n, &id);
        if (id == 3) SetTooltipText(&n, Zantor::ZTString(u"Zoom", 4));
        if (id == 4) {
            std::u16string big(1024, u'x');
            SetTooltipText(&n, Zantor::ZTString(big.data(), 1024));
        }
    };
    auto ask = [&](UINT_PTR id, NMTTDISPINFOW& info) {
        // Zeroed on each call, so text left from an earlier question can't pass for a new answer.
        info = NMTTDISPINFOW{};
        info.hdr = NMHDR{nullptr, id, TTN_GETDISPINFOW};
        return SendMessageW(r->handle, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    };
    NMTTDISPINFOW info;
    EXPECT_EQ(ask(3, info), 1);
    ASSERT_NE(info.lpszText, nullptr);
    EXPECT_EQ(std::u16string(info.lpszText), u"Zoom");
    EXPECT_EQ(ask(3, info), 1);
    EXPECT_EQ(Of(13).size(), 1u) << "the text is cached";
    EXPECT_EQ(ask(4, info), 0) << "1,024 units do not fit";
    EXPECT_EQ(ask(5, info), 0) << "no text";
    EXPECT_EQ(ask(9, info), 0) << "not a tool of the window";
    // Ids 3, 4 and 5 were asked about once each. The repeated 3 came from the cache, and 9 was
    // dropped before the callback.
    EXPECT_EQ(Of(13).size(), 3u);

    // The tool id is one word followed by a 0 word; the cursor comes in client coordinates.
    r->tooltipIds[-2] = 1;
    w32c::testinput::MoveTo(130, 145);
    Drain();
    // The same 32 bits as the key -2 entered above. The notification must report the unsigned
    // value 4294967294, not a sign-extended -2.
    ask(UINT_PTR(0xFFFFFFFEu), info);
    auto asked = Of(13).back();
    int64_t id = 0;
    double x = 0, y = 0;
    EXPECT_EQ(GetTooltipId(&asked, &id), 1);
    EXPECT_EQ(id, int64_t(0xFFFFFFFEu));
    EXPECT_EQ(GetTooltipPoint(&asked, &x, &y), 1);
    // The cursor at (130, 145) less the client origin (100, 100).
    EXPECT_EQ(x, 30.0);
    EXPECT_EQ(y, 45.0);
}

TEST_F(WindowStateTest, MouseActivationOfKind5AndTitledWindows) {
    SPlatformWindow* plain = Shown(0, {100, 100, 300, 300});
    SPlatformWindow* titled = Shown(kTitledWindowKind, {400, 100, 600, 300});
    // The low half of lParam is the hit code and the high half the mouse message that caused the
    // question.
    const LPARAM clientMove = MAKELPARAM(HTCLIENT, WM_MOUSEMOVE);
    const LPARAM clientOther = MAKELPARAM(HTCLIENT, 0);
    EXPECT_EQ(SendMessageW(plain->handle, WM_MOUSEACTIVATE, 0, MAKELPARAM(HTNOWHERE, 0)), MA_NOACTIVATE);
    EXPECT_EQ(SendMessageW(plain->handle, WM_MOUSEACTIVATE, 0, clientMove), MA_ACTIVATE);
    // A titled window takes the activation but swallows the mouse message, so the click that
    // activates it doesn't also act on its content.
    EXPECT_EQ(SendMessageW(titled->handle, WM_MOUSEACTIVATE, 0, clientMove), MA_ACTIVATEANDEAT);

    // The count may already include other windows, so it is compared with its value before this
    // one.
    const int32_t before = GetKind5WindowCount();
    SPlatformWindow* five = Shown(kKind5, {100, 400, 300, 500});
    EXPECT_EQ(GetKind5WindowCount(), before + 1);
    // While a kind 5 window exists, other windows refuse activation unless the cause is
    // WM_MOUSEMOVE; the kind 5 window itself accepts. Before it existed, nothing stood in the way
    // of plain.
    EXPECT_EQ(SendMessageW(plain->handle, WM_MOUSEACTIVATE, 0, clientOther), MA_NOACTIVATE);
    EXPECT_EQ(SendMessageW(plain->handle, WM_MOUSEACTIVATE, 0, clientMove), MA_ACTIVATE);
    EXPECT_EQ(SendMessageW(five->handle, WM_MOUSEACTIVATE, 0, clientOther), MA_ACTIVATE);
    DestroyWindow(five->handle);
    EXPECT_EQ(GetKind5WindowCount(), before);
}

} // namespace

namespace {

TEST_F(WindowStateTest, AWindowDrawingItsOwnFrameIsCutToItsRectangleOrTheWorkArea) {
    SPlatformWindow* own = Shown(0, {100, 100, 400, 300});
    SetWindowPos(own->handle, nullptr, 0, 0, 320, 240, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT box{};
    ASSERT_NE(GetWindowRgnBox(own->handle, &box), 0);
    // Region coordinates start at the window's corner, not the screen's, so right and bottom equal
    // the new width and height.
    EXPECT_EQ(box.right, 320);
    EXPECT_EQ(box.bottom, 240);

    ShowWindow(own->handle, SW_MAXIMIZE);
    RECT frame{};
    GetWindowRect(own->handle, &frame);
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    GetMonitorInfoW(MonitorFromWindow(own->handle, MONITOR_DEFAULTTONEAREST), &mi);
    ASSERT_NE(GetWindowRgnBox(own->handle, &box), 0);
    // A maximised frame can reach past the work area. If the work area began at 0 and the frame at
    // -8, the region would have to begin at 8 to cut off the overhang.
    EXPECT_EQ(box.left, mi.rcWork.left - frame.left);
    EXPECT_EQ(box.bottom, mi.rcWork.bottom - frame.top);

    SPlatformWindow* framed = Shown(0, {100, 100, 400, 300}, 0, 0x01);
    // GetWindowRgnBox returns 0 when a window has no region.
    EXPECT_EQ(GetWindowRgnBox(framed->handle, &box), 0) << "the system frame needs no region";
}

} // namespace

namespace {

TEST_F(WindowStateTest, AMinimisedLevel2WindowHandsActivationOnOnce) {
    SPlatformWindow* main = Shown(kMainWindowKind, {0, 0, 800, 600});
    SPlatformWindow* a = Shown(0, {100, 100, 300, 300}, 2);
    SPlatformWindow* b = Shown(0, {150, 150, 350, 350}, 2);
    ASSERT_EQ(GetActiveWindow(), b->handle);
    // Puts a on top without activating it, so b is still the active window when it is minimised.
    SetWindowPos(a->handle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The hand-on deactivates the minimised window again; that must not start another hand-on.
    ShowWindow(b->handle, SW_MINIMIZE);
    Drain();
    HWND active = GetActiveWindow();
    EXPECT_TRUE(active == a->handle || active == main->handle);
    int deactivations = 0;
    for (auto& c : wpt::Calls())
        if (c.slot == 3 && c.record == b && c.n.words[0] == 1 && c.n.words[1] == 0) ++deactivations;
    // One deactivation comes from the minimise, and a second is allowed when the hand-on
    // deactivates b again. A third would mean that the hand-on had set itself off.
    EXPECT_GE(deactivations, 1);
    EXPECT_LE(deactivations, 2);
}

TEST_F(WindowStateTest, ADestroyedNoticeTargetIsForgottenQuietly) {
    Shown(kMainWindowKind, {0, 0, 800, 600});
    SPlatformWindow* r = Shown(0, {100, 100, 300, 300});
    PostApplicationNotice(r);
    // The notice is posted, so the target is only known after the queue has been worked through.
    Drain();
    ASSERT_EQ(GetApplicationNoticeTarget(), r->handle);
    DestroyWindow(r->handle);
    EXPECT_EQ(GetApplicationNoticeTarget(), nullptr);
    MSG m;
    // Destroying the target must not queue another notice. PM_NOREMOVE only looks, so the queue
    // stays as it was.
    EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_ZTNOTICE, WM_ZTNOTICE, PM_NOREMOVE));
}

} // namespace

namespace {

// Static, because the handler below captures nothing and needs somewhere to put the text.
std::vector<std::u16string>& CopiedTexts() {
    static std::vector<std::u16string> v;
    return v;
}

TEST_F(WindowStateTest, CopiedTextsReachTheHandlerOnlyThroughTheMainWindow) {
    SPlatformWindow* main = Shown(kMainWindowKind, {0, 0, 800, 600});
    SPlatformWindow* other = Shown(0, {100, 100, 300, 300});
    CopiedTexts().clear();
    SetCopyDataHandler([](const Zantor::ZTString& text) {
        CopiedTexts().emplace_back(text.GetView());
        return true;
    });
    const char bytes[] = "caf\xc3\xa9";
    // The length counts bytes without the terminator: three letters plus the two UTF-8 bytes of é
    // make 5, and the handler receives 4 UTF-16 units.
    COPYDATASTRUCT cds{77, 5, const_cast<char*>(bytes)};
    EXPECT_EQ(SendMessageW(main->handle, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), 1);
    EXPECT_EQ(SendMessageW(other->handle, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), 0);
    // The handler isn't part of the fixture, so the test has to remove it itself or it would still
    // be set in later tests.
    SetCopyDataHandler(nullptr);
    EXPECT_EQ(CopiedTexts(), (std::vector<std::u16string>{u"café"}));
}

bool g_deleted = false;

TEST_F(WindowStateTest, SessionEndClosesTheMainWindowAndEndsTheApplicationAtOnce) {
    // Ending the session unregisters the application and calls its deleteApplication, so a record
    // of its own is used here and the fixture's app_ is left alone.
    auto* app = new SPlatformApplication;
    app->applicationId = app_.applicationId;
    app->callbacks.quit = wpt::RecordApp<4>;
    app->callbacks.deleteApplication = [](SPlatformApplication*) { g_deleted = true; };
    g_deleted = false;
    SetPlatformApplication(app);
    SPlatformWindow* main = Shown(kMainWindowKind, {0, 0, 800, 600});
    HWND h = main->handle;
    // Everything checked below must have happened by the time this returns; there is no Drain, as
    // the process may get no more time once the session ends.
    SendMessageW(h, WM_ENDSESSION, TRUE, 0);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_TRUE(g_deleted);
    EXPECT_EQ(GetPlatformApplication(), nullptr);
    EXPECT_EQ(KindsOf(104), (std::vector<int32_t>{2, 3}));
}

} // namespace

namespace {

std::vector<std::u16string>& DroppedNames() {
    static std::vector<std::u16string> v;
    return v;
}
POINT g_dropPoint{};

TEST_F(WindowStateTest, FilesDroppedOnTheMainWindowReachTheApplicationAndTheDropIsFinished) {
    DroppedNames().clear();
    app_.callbacks.openArguments = [](SPlatformApplication*, SPlatformNotification* n) {
        int32_t count = 0;
        // A failing ASSERT returns from the function it stands in, here only the callback, and the
        // test body goes on.
        ASSERT_TRUE(GetDroppedFileCount(n, count));
        for (int32_t i = 0; i < count; ++i) {
            Zantor::ZTString path;
            if (GetDroppedFile(n, i, path)) DroppedNames().emplace_back(path.GetView());
        }
        g_dropPoint = POINT{n->words[4], n->words[5]};
    };
    SPlatformWindow* main = Shown(kMainWindowKind, {100, 50, 800, 600});
    SPlatformWindow* other = Shown(0, {100, 100, 300, 300});
    DragAcceptFiles(main->handle, TRUE);
    DragAcceptFiles(other->handle, TRUE);
    // Taken beforehand so that the later comparison shows that this drop was released, whatever
    // was open already.
    const int open = w32c::testdrop::OpenDrops();
    ASSERT_TRUE(w32c::testdrop::DropFiles(main->handle, {u"C:\\a.txt", u"C:\\b c.txt"}, POINT{10, 20}));
    Drain();
    EXPECT_EQ(DroppedNames(), (std::vector<std::u16string>{u"C:\\a.txt", u"C:\\b c.txt"}));
    // The drop is made in client coordinates, but the application is told the screen position, so
    // the expected point has to be converted.
    POINT expected{10, 20};
    ClientToScreen(main->handle, &expected);
    EXPECT_EQ(g_dropPoint.x, expected.x);
    EXPECT_EQ(g_dropPoint.y, expected.y);
    EXPECT_EQ(w32c::testdrop::OpenDrops(), open) << "finished";

    DroppedNames().clear();
    // This window accepts drops as well, so the files do arrive; it is the window procedure that
    // keeps them from the application.
    ASSERT_TRUE(w32c::testdrop::DropFiles(other->handle, {u"C:\\x"}, POINT{1, 1}));
    Drain();
    EXPECT_TRUE(DroppedNames().empty()) << "only the main window takes dropped files";
    app_.callbacks.openArguments = nullptr;
}

TEST_F(WindowStateTest, AShowCallbackThatThrowsLeavesNoVisibilityOverrideBehind) {
    SPlatformWindow* r = Shown(0, {100, 100, 400, 300});
    // The return type must be spelled out: a body that only throws would be deduced as void and
    // wouldn't fit the callback.
    r->callbacks.showActivate = [](SPlatformWindow*, SPlatformNotification*) -> int { throw 1; };
    // Sends only the message and never hides the window. The count in the record must return to 0
    // even though the callback throws, or the next activation could report the window as hidden.
    SendMessageW(r->handle, WM_SHOWWINDOW, FALSE, 0);
    EXPECT_EQ(r->visibilityOverrideCount, 0);
    r->callbacks.showActivate = wpt::Record<3>;
    SendMessageW(r->handle, WM_ACTIVATE, WA_ACTIVE, 0);
    auto activate = Of(3);
    // Just one entry, because the throwing callback replaced the recording one and logged nothing.
    ASSERT_EQ(activate.size(), 1u);
    EXPECT_EQ(activate[0].words[2], 1) << "the window is still visible";
}

TEST_F(WindowStateTest, AWindowDrawingItsOwnFrameAnswersForItsNonClientArea) {
    SPlatformWindow* own = Shown(0, {100, 100, 400, 300});
    SPlatformWindow* framed = Shown(0, {500, 100, 800, 300}, 0, 0x01 | kWindowCaption | kWindowResizable);
    // The answers keep Windows from drawing a frame: 0 for the non-client paint and the background
    // erase. The 1 for WM_NCACTIVATE lets the change of activation go ahead.
    struct Case {
        UINT message;
        WPARAM wParam;
        LRESULT ownAnswer;
    } cases[] = {{WM_NCPAINT, 1, 0}, {WM_NCACTIVATE, FALSE, 1}, {WM_ERASEBKGND, 0, 0}};
    for (const Case& c : cases) EXPECT_EQ(SendMessageW(own->handle, c.message, c.wParam, 0), c.ownAnswer) << c.message;

    // The client area is the whole window unless the system draws the frame.
    for (WPARAM calc : {WPARAM(0), WPARAM(1)}) {
        NCCALCSIZE_PARAMS params{};
        params.rgrc[0] = RECT{100, 100, 400, 300};
        // With wParam 0, lParam points to a single RECT; otherwise it points to the parameter
        // block. rgrc[0] is the rectangle in question in both forms, so one check serves both.
        LPARAM lParam = calc ? reinterpret_cast<LPARAM>(&params) : reinterpret_cast<LPARAM>(&params.rgrc[0]);
        EXPECT_EQ(SendMessageW(own->handle, WM_NCCALCSIZE, calc, lParam), 0);
        const RECT whole{100, 100, 400, 300};
        EXPECT_TRUE(EqualRect(&params.rgrc[0], &whole)) << calc;
    }
    NCCALCSIZE_PARAMS params{};
    params.rgrc[0] = RECT{500, 100, 800, 300};
    SendMessageW(framed->handle, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
    EXPECT_GT(params.rgrc[0].top, 100) << "the system keeps room for its caption";

    // Maximised, it fills the work area less its last row; offered less than that, it is restored.
    ShowWindow(own->handle, SW_MAXIMIZE);
    Drain();
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(own->handle, MONITOR_DEFAULTTONEAREST), &mi));
    // The procedure writes its result into rgrc[0], so the rectangle has to be filled again before
    // the next send.
    params.rgrc[0] = mi.rcMonitor;
    EXPECT_EQ(SendMessageW(own->handle, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params)), 0);
    RECT expected = mi.rcWork;
    expected.bottom -= 1;
    EXPECT_TRUE(EqualRect(&params.rgrc[0], &expected));
    params.rgrc[0] = RECT{mi.rcWork.left, mi.rcWork.top, mi.rcWork.left + 100, mi.rcWork.top + 100};
    SendMessageW(own->handle, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
    EXPECT_FALSE(IsZoomed(own->handle));
}

TEST_F(WindowStateTest, TheSizeMoveLoopIsReportedAndItsFailuresStayInside) {
    SPlatformWindow* r = Shown(0, {100, 100, 400, 300});
    SendMessageW(r->handle, WM_ENTERSIZEMOVE, 0, 0);
    SendMessageW(r->handle, WM_EXITSIZEMOVE, 0, 0);
    auto loop = Of(4);
    ASSERT_EQ(loop.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        // Entering the loop is kind 5 and leaving it kind 6.
        EXPECT_EQ(loop[i].words[0], int32_t(5 + i));
        EXPECT_EQ(loop[i].words[kMoveShowState], 1);
    }
    r->callbacks.moveSize = [](SPlatformWindow*, SPlatformNotification*) -> int { throw 1; };
    // An exception must not get out of a window procedure, as system code may lie between it and
    // the sender. The message is answered with 0 as if the callback had returned.
    EXPECT_EQ(SendMessageW(r->handle, WM_ENTERSIZEMOVE, 0, 0), 0);
    EXPECT_EQ(SendMessageW(r->handle, WM_EXITSIZEMOVE, 0, 0), 0);
}

TEST_F(WindowStateTest, TheClipboardChainIsKeptAndPassedOnByViewersOnly) {
    SPlatformWindow* a = Shown(0, {100, 100, 300, 300});
    SPlatformWindow* b = Shown(0, {400, 100, 600, 300});
    SPlatformWindow* c = Shown(0, {100, 400, 300, 600});
    // Membership is written straight into the records, so the chain is a, then b, with nothing
    // after b. c is left out on purpose.
    a->clipboardViewerJoined = b->clipboardViewerJoined = 1;
    a->nextClipboardViewer = b->handle;

    // The change goes down the chain before each viewer tells the application.
    SendMessageW(a->handle, WM_DRAWCLIPBOARD, 0, 0);
    // One message to a gives two reports: a passes it on to b, and both are viewers.
    EXPECT_EQ(KindsOf(109), (std::vector<int32_t>{2, 2}));
    wpt::Calls().clear();
    SendMessageW(c->handle, WM_DRAWCLIPBOARD, 0, 0);
    EXPECT_TRUE(KindsOf(109).empty()) << "not a viewer";

    // The next viewer leaves: its own next one takes its place.
    SendMessageW(a->handle, WM_CHANGECBCHAIN, reinterpret_cast<WPARAM>(b->handle), reinterpret_cast<LPARAM>(c->handle));
    EXPECT_EQ(a->nextClipboardViewer, c->handle);
    // Sent to c, which hasn't joined, so a's link must stay as it is.
    SendMessageW(c->handle, WM_CHANGECBCHAIN, reinterpret_cast<WPARAM>(a->handle), 0);
    EXPECT_EQ(a->nextClipboardViewer, c->handle) << "only viewers follow the chain";
}

TEST_F(WindowStateTest, LosingTheCaptureReportsTheCursorAndTheButtonsHeld) {
    SPlatformWindow* r = Shown(0, {100, 100, 400, 300});
    w32c::testinput::MoveTo(130, 140);
    Drain();
    wpt::Calls().clear();
    SendMessageW(r->handle, WM_CAPTURECHANGED, 0, 0);
    std::vector<SPlatformNotification> lost;
    // Moving the cursor can leave other mouse calls around, so only kind 14, the lost capture, is
    // picked out.
    for (auto& n : Of(7))
        if (n.words[0] == 14) lost.push_back(n);
    ASSERT_EQ(lost.size(), 1u);
    // The message has no position of its own. The cursor at (130, 140) is converted to client
    // coordinates, giving (30, 40), and words[3] is 0 with no button held.
    EXPECT_EQ(lost[0].words[1], 30);
    EXPECT_EQ(lost[0].words[2], 40);
    EXPECT_EQ(lost[0].words[3], 0);
    EXPECT_EQ(lost[0].words[15], 15);
    // The same y as words[2], stored a second time as a floating-point number.
    EXPECT_EQ(lost[0].Real(28), 40.0);
}

TEST_F(WindowStateTest, AWindowPutAboveTheNextLevelGoesBackBelowItsAnchor) {
    Shown(kMainWindowKind, {0, 0, 800, 600});
    SPlatformWindow* low = Shown(0, {100, 100, 300, 300}, 1);
    SPlatformWindow* high = Shown(0, {400, 100, 600, 300}, 2);
    HWND anchor = GetLevelAnchor(2);
    ASSERT_NE(anchor, nullptr);
    // A window of a foreign class, which belongs to no level.
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"QvStateStranger";
    RegisterClassExW(&wc);
    HWND stranger =
        CreateWindowExW(0, u"QvStateStranger", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(stranger, nullptr);
    // low has level 1 and must stay below the anchor of level 2. It is moved when placed after the
    // stranger or at the top (null). It stays when the order didn't change (SWP_NOZORDER) or when
    // it was placed after the anchor or another level 2 window.
    struct Case {
        HWND after;
        UINT flags;
        bool moved;
    } cases[] = {{stranger, 0, true},           {stranger, SWP_NOZORDER, false}, {anchor, 0, false},
                 {high->handle, 0, false},      {nullptr, 0, true}};
    for (const Case& c : cases) {
        // Start from somewhere else than right below the anchor.
        SetWindowPos(low->handle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOSENDCHANGING);
        const HWND before = GetWindow(low->handle, GW_HWNDPREV);
        WINDOWPOS pos{low->handle, c.after, 0, 0, 0, 0, c.flags | SWP_NOMOVE | SWP_NOSIZE};
        // The message is made up and moves nothing by itself, so any change in the order comes
        // from the procedure's reaction to it.
        SendMessageW(low->handle, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
        // GW_HWNDPREV is the window directly above: the anchor if low was put back, otherwise the
        // same neighbour as before.
        EXPECT_EQ(GetWindow(low->handle, GW_HWNDPREV), c.moved ? anchor : before)
            << static_cast<const void*>(c.after) << " " << c.flags;
    }
    DestroyWindow(stranger);
}

} // namespace

namespace {

// Static storage, since the draw callback below has no captures and can't reach locals of the
// test.
std::vector<SPlatformNotification>& ChildPaints() {
    static std::vector<SPlatformNotification> v;
    return v;
}

} // namespace

// A plain child control paints through its record's draw callback with its id, and a paint that throws
// still ends.
TEST(ChildWindowProcTest, PaintReachesTheDrawCallbackWithTheControlId) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"QvChildPaintParent";
    ASSERT_NE(RegisterClassExW(&wc), 0);
    wc.lpfnWndProc = ChildWindowProc;
    wc.lpszClassName = u"QvChildPaintControl";
    ASSERT_NE(RegisterClassExW(&wc), 0);
    HWND parent = CreateWindowExW(0, u"QvChildPaintParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    // Handed to the control as its creation parameter and used by it for as long as it exists, so
    // it must outlive the control, which is destroyed before the test returns.
    SPlatformWindow record;
    // Static so that the lambda can read it without a capture.
    static bool throwing = false;
    record.callbacks.draw = [](SPlatformWindow*, SPlatformNotification* n) {
        // Stored before the throw, so the failing round is counted like the good one.
        ChildPaints().push_back(*n);
        if (throwing) throw std::runtime_error("draw failed");
        return 1;
    };
    HWND control = CreateWindowExW(0, u"QvChildPaintControl", u"", WS_CHILD | WS_VISIBLE, 10, 10, 50, 40, parent,
                                   reinterpret_cast<HMENU>(uintptr_t(42)), nullptr, &record);
    ASSERT_NE(control, nullptr);
    // The control lets the mouse through, so that the window underneath it is hit instead.
    EXPECT_EQ(SendMessageW(control, WM_NCHITTEST, 0, MAKELPARAM(20, 20)), LRESULT(HTTRANSPARENT));
    UpdateWindow(control);  // the first, whole-window paint

    for (bool fails : {false, true}) {
        ChildPaints().clear();
        throwing = fails;
        RECT dirty{5, 6, 25, 30};
        InvalidateRect(control, &dirty, FALSE);
        UpdateWindow(control);
        ASSERT_EQ(ChildPaints().size(), 1u);
        const SPlatformNotification& n = ChildPaints()[0];
        EXPECT_EQ(n.words[0], 2);
        EXPECT_NE(n.dc, nullptr);
        // Words 3 to 6 hold left, top, right and bottom of the invalidated rectangle.
        EXPECT_EQ(n.words[3], 5);
        EXPECT_EQ(n.words[4], 6);
        EXPECT_EQ(n.words[5], 25);
        EXPECT_EQ(n.words[6], 30);
        // Starts at a value that isn't the id, so a getter that writes nothing can't pass the
        // check.
        int32_t id = -1;
        EXPECT_EQ(GetDrawWord18(&n, &id), 1);
        EXPECT_EQ(id, 42);
        // The paint ended: nothing is left to paint.
        EXPECT_FALSE(GetUpdateRect(control, nullptr, FALSE));
    }
    throwing = false;
    // Windows go before their classes, because UnregisterClassW fails while a window of the class
    // still exists.
    DestroyWindow(control);
    DestroyWindow(parent);
    UnregisterClassW(u"QvChildPaintControl", nullptr);
    UnregisterClassW(u"QvChildPaintParent", nullptr);
}
