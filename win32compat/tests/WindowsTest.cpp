#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "win32compat/kernel/Threads.h"

#include "win32compat/tests/UserTestKit.h"

namespace {

using ut::Event;
using ut::Messages;

class WindowClassTest : public ut::UserTest {};
class WindowCreateTest : public ut::UserTest {};
class WindowTreeTest : public ut::UserTest {};
class WindowPosTest : public ut::UserTest {};
class WindowLifecycleTest : public ut::UserTest {};

LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

TEST_F(WindowClassTest, RegisterUnregisterAndLookUp) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = PlainProc;
    wc.cbClsExtra = 8;
    wc.cbWndExtra = 4;
    wc.lpszClassName = u"QvClassA";
    ATOM atom = RegisterClassExW(&wc);
    ASSERT_GE(atom, 0xC000);
    SetLastError(0);
    EXPECT_EQ(RegisterClassExW(&wc), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_ALREADY_EXISTS));

    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    EXPECT_EQ(GetClassInfoExW(nullptr, u"qvclassa", &info), atom);  // names are case-blind
    EXPECT_EQ(info.style, UINT(CS_DBLCLKS));
    EXPECT_EQ(info.lpfnWndProc, &PlainProc);
    EXPECT_EQ(info.cbWndExtra, 4);

    HWND h = Make(WS_POPUP, {0, 0, 10, 10}, nullptr, 0, u"QvClassA");
    ASSERT_TRUE(h);
    EXPECT_EQ(GetClassLongPtrW(h, GCW_ATOM), atom);
    WCHAR name[32];
    EXPECT_EQ(GetClassNameW(h, name, 32), 8);
    EXPECT_EQ(std::u16string(name), u"QvClassA");
    // A window created by atom finds the same class.
    HWND byAtom = Make(WS_POPUP, {0, 0, 10, 10}, nullptr, 0, MAKEINTATOM(atom));
    EXPECT_TRUE(byAtom);

    SetLastError(0);
    EXPECT_FALSE(UnregisterClassW(u"QvClassA", nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_HAS_WINDOWS));
    DestroyWindow(h);
    DestroyWindow(byAtom);
    EXPECT_TRUE(UnregisterClassW(u"QvClassA", nullptr));
    SetLastError(0);
    EXPECT_FALSE(GetClassInfoExW(nullptr, u"QvClassA", &info));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_DOES_NOT_EXIST));
    SetLastError(0);
    EXPECT_FALSE(CreateWindowExW(0, u"QvClassA", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CANNOT_FIND_WND_CLASS));
}

TEST_F(WindowClassTest, ClassLongsKeepHandlesAndExtraBytes) {
    HWND h = Make(WS_POPUP, {0, 0, 10, 10});
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW), wait = LoadCursorW(nullptr, IDC_WAIT);
    EXPECT_EQ(reinterpret_cast<HCURSOR>(GetClassLongPtrW(h, GCLP_HCURSOR)), arrow);
    // The 32-bit form carries a cursor handle intact.
    EXPECT_EQ(SetClassLongW(h, GCL_HCURSOR, LONG(reinterpret_cast<uintptr_t>(wait))), DWORD(reinterpret_cast<uintptr_t>(arrow)));
    EXPECT_EQ(reinterpret_cast<HCURSOR>(GetClassLongPtrW(h, GCLP_HCURSOR)), wait);
    EXPECT_EQ(SetClassLongPtrW(h, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(arrow)), reinterpret_cast<ULONG_PTR>(wait));
    EXPECT_EQ(GetClassLongW(h, GCL_STYLE), DWORD(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW));
    SetLastError(0);
    EXPECT_EQ(GetClassLongPtrW(h, 0), 0u);  // the test class has no extra bytes
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_INDEX));
}

TEST_F(WindowCreateTest, CreationMessagesComeInWindowsOrder) {
    int param = 42;
    void* seenParam = nullptr;
    std::u16string seenName;
    ut::CurrentHandler() = [&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        if (m == WM_CREATE) {
            auto* cs = reinterpret_cast<CREATESTRUCTW*>(l);
            seenParam = cs->lpCreateParams;
            seenName = cs->lpszName;
        }
        return std::nullopt;
    };
    HWND h = CreateWindowExW(0, ut::kClass, u"Title", WS_OVERLAPPEDWINDOW, 100, 100, 400, 300, nullptr, nullptr,
                             nullptr, &param);
    ASSERT_TRUE(h);
    made_.push_back(h);
    EXPECT_EQ(Messages(h), (std::vector<UINT>{WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE}));
    EXPECT_EQ(seenParam, &param);
    EXPECT_EQ(seenName, u"Title");
    WCHAR text[16];
    EXPECT_EQ(GetWindowTextW(h, text, 16), 5);
    EXPECT_EQ(std::u16string(text), u"Title");
    EXPECT_FALSE(IsWindowVisible(h));

    // The client area is what AdjustWindowRectEx leaves of the frame.
    RECT wr, cr;
    GetWindowRect(h, &wr);
    GetClientRect(h, &cr);
    POINT origin{0, 0};
    ClientToScreen(h, &origin);
    RECT adjusted{origin.x, origin.y, origin.x + cr.right, origin.y + cr.bottom};
    AdjustWindowRectEx(&adjusted, DWORD(GetWindowLongW(h, GWL_STYLE)), FALSE, DWORD(GetWindowLongW(h, GWL_EXSTYLE)));
    EXPECT_TRUE(EqualRect(&adjusted, &wr));
    EXPECT_EQ(wr.left, 100);
    EXPECT_EQ(wr.right - wr.left, 400);
    auto size = ut::Last(h, WM_SIZE);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->wParam, WPARAM(SIZE_RESTORED));
    EXPECT_EQ(LOWORD(size->lParam), cr.right);
    EXPECT_EQ(HIWORD(size->lParam), cr.bottom);
}

TEST_F(WindowCreateTest, CreationFailsWhenTheProcedureRefuses) {
    struct Case {
        UINT refuse;
        LRESULT answer;
        std::vector<UINT> expected;
    } cases[] = {
        {WM_NCCREATE, FALSE, {WM_NCCREATE, WM_NCDESTROY}},
        {WM_CREATE, -1, {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}},
    };
    for (auto& c : cases) {
        ut::ClearLog();
        ut::CurrentHandler() = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (m == c.refuse) return c.answer;
            return std::nullopt;
        };
        HWND h = CreateWindowExW(0, ut::kClass, u"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(h, nullptr);
        auto ev = ut::Events();
        ASSERT_FALSE(ev.empty());
        EXPECT_FALSE(IsWindow(ev.front().hwnd));
        EXPECT_EQ(Messages(), c.expected) << "refusing " << c.refuse;
    }
    // The class counts no window that failed.
    ut::CurrentHandler() = nullptr;
    EXPECT_TRUE(UnregisterClassW(ut::kPlainClass, nullptr));
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ut::RecordingProc;
    wc.lpszClassName = ut::kPlainClass;
    RegisterClassExW(&wc);
}

TEST_F(WindowCreateTest, VisibleCreationShowsActivatesAndFocuses) {
    HWND h = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {50, 50, 450, 350});
    ASSERT_TRUE(h);
    EXPECT_TRUE(IsWindowVisible(h));
    EXPECT_EQ(GetActiveWindow(), h);
    EXPECT_EQ(GetForegroundWindow(), h);
    EXPECT_EQ(GetFocus(), h);
    auto seq = Messages(h, {WM_GETMINMAXINFO, WM_NCCALCSIZE, WM_SIZE, WM_MOVE, WM_ERASEBKGND, WM_PAINT, WM_SETCURSOR,
                            WM_NCHITTEST, WM_GETTEXT});
    EXPECT_EQ(seq, (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SHOWWINDOW, WM_WINDOWPOSCHANGING,
                                      WM_WINDOWPOSCHANGED, WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS}));
    auto show = ut::Last(h, WM_SHOWWINDOW);
    EXPECT_EQ(show->wParam, WPARAM(TRUE));
    auto act = ut::Last(h, WM_ACTIVATE);
    EXPECT_EQ(LOWORD(act->wParam), WA_ACTIVE);
}

TEST_F(WindowTreeTest, ChildrenKeepCreationOrderAndDieInWindowsOrder) {
    HWND p = Make(WS_OVERLAPPEDWINDOW, {0, 0, 400, 400});
    HWND c1 = Make(WS_CHILD | WS_VISIBLE, {0, 0, 100, 100}, p, 0, ut::kClass, u"", reinterpret_cast<HMENU>(11));
    HWND c2 = Make(WS_CHILD | WS_VISIBLE, {100, 0, 200, 100}, p, 0, ut::kClass, u"", reinterpret_cast<HMENU>(12));
    HWND g = Make(WS_CHILD | WS_VISIBLE, {0, 0, 10, 10}, c1);
    ASSERT_TRUE(p && c1 && c2 && g);
    // Each creation is told up the chain of parents, with the new child's id and handle.
    std::vector<std::pair<WPARAM, LPARAM>> notes;
    for (auto& e : ut::Events())
        if (e.hwnd == p && e.msg == WM_PARENTNOTIFY) notes.emplace_back(e.wParam, e.lParam);
    std::vector<std::pair<WPARAM, LPARAM>> expectedNotes{{MAKEWPARAM(WM_CREATE, 11), LPARAM(c1)},
                                                         {MAKEWPARAM(WM_CREATE, 12), LPARAM(c2)},
                                                         {MAKEWPARAM(WM_CREATE, 0), LPARAM(g)}};
    EXPECT_EQ(notes, expectedNotes);

    EXPECT_EQ(GetWindow(p, GW_CHILD), c1);
    EXPECT_EQ(GetWindow(c1, GW_HWNDNEXT), c2);
    EXPECT_EQ(GetWindow(c2, GW_HWNDPREV), c1);
    EXPECT_EQ(GetParent(c1), p);
    EXPECT_EQ(GetParent(p), nullptr);
    EXPECT_EQ(GetAncestor(g, GA_ROOT), p);
    EXPECT_EQ(GetAncestor(g, GA_PARENT), c1);
    EXPECT_EQ(GetAncestor(p, GA_PARENT), GetDesktopWindow());
    EXPECT_TRUE(IsChild(p, g));
    EXPECT_FALSE(IsChild(c2, g));
    EXPECT_EQ(GetDlgItem(p, 12), c2);
    EXPECT_EQ(GetDlgCtrlID(c1), 11);
    EXPECT_FALSE(IsWindowVisible(c1));  // its parent is hidden

    ut::ClearLog();
    EXPECT_TRUE(DestroyWindow(p));
    auto destroys = ut::Trace({WM_DESTROY, WM_NCDESTROY});
    std::vector<std::pair<HWND, UINT>> expected{{p, WM_DESTROY},    {c1, WM_DESTROY},    {g, WM_DESTROY},
                                                {c2, WM_DESTROY},   {g, WM_NCDESTROY},   {c1, WM_NCDESTROY},
                                                {c2, WM_NCDESTROY}, {p, WM_NCDESTROY}};
    EXPECT_EQ(destroys, expected);
    for (HWND h : {p, c1, c2, g}) EXPECT_FALSE(IsWindow(h));
}

TEST_F(WindowTreeTest, OwnedWindowsStayAboveTheirOwnerAndDieFirst) {
    HWND owner = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 300, 300});
    HWND owned = Make(WS_POPUP | WS_VISIBLE, {10, 10, 100, 100}, owner);
    HWND other = Make(WS_POPUP | WS_VISIBLE, {20, 20, 120, 120});
    EXPECT_EQ(GetWindow(owned, GW_OWNER), owner);
    EXPECT_EQ(GetParent(owned), owner);  // a popup's parent is its owner
    EXPECT_EQ(reinterpret_cast<HWND>(GetWindowLongPtrW(owned, GWLP_HWNDPARENT)), owner);
    EXPECT_EQ(GetTopWindow(nullptr), other);

    SetWindowPos(owner, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetTopWindow(nullptr), owned);
    EXPECT_EQ(GetWindow(owned, GW_HWNDNEXT), owner);
    EXPECT_EQ(GetWindow(owner, GW_HWNDNEXT), other);

    ut::ClearLog();
    DestroyWindow(owner);
    auto order = ut::Trace({WM_DESTROY});
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0].first, owned);
    EXPECT_EQ(order[1].first, owner);
    EXPECT_FALSE(IsWindow(owned));
    EXPECT_TRUE(IsWindow(other));
}

TEST_F(WindowTreeTest, DestroyingAnotherThreadsWindowIsRefused) {
    HWND h = Make(WS_POPUP, {0, 0, 10, 10});
    BOOL ok = TRUE;
    DWORD err = 0;
    std::thread t([&] {
        ok = DestroyWindow(h);
        err = GetLastError();
    });
    t.join();
    EXPECT_FALSE(ok);
    EXPECT_EQ(err, DWORD(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(IsWindow(h));
}

LRESULT CALLBACK SubclassProc(HWND h, UINT m, WPARAM w, LPARAM l);
WNDPROC gOriginal = nullptr;
LRESULT CALLBACK SubclassProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_USER + 5) return 1234;
    return CallWindowProcW(gOriginal, h, m, w, l);
}

TEST_F(WindowTreeTest, WindowLongsStylesAndSubclassing) {
    HWND h = Make(WS_POPUP, {0, 0, 10, 10});
    EXPECT_EQ(SetWindowLongPtrW(h, GWLP_USERDATA, 0x1122334455667788LL), 0);
    EXPECT_EQ(GetWindowLongPtrW(h, GWLP_USERDATA), 0x1122334455667788LL);
    EXPECT_EQ(SetWindowLongPtrW(h, 8, -5), 0);  // extra bytes of the window (16 in the test class)
    EXPECT_EQ(GetWindowLongPtrW(h, 8), -5);
    SetLastError(0);
    EXPECT_EQ(GetWindowLongPtrW(h, 9), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_INDEX));

    ut::ClearLog();
    DWORD style = DWORD(GetWindowLongW(h, GWL_STYLE));
    SetWindowLongW(h, GWL_STYLE, LONG(style | WS_THICKFRAME));
    EXPECT_EQ(Messages(h), (std::vector<UINT>{WM_STYLECHANGING, WM_STYLECHANGED}));
    EXPECT_TRUE(GetWindowLongW(h, GWL_STYLE) & WS_THICKFRAME);

    gOriginal = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassProc)));
    EXPECT_EQ(gOriginal, &ut::RecordingProc);
    ut::ClearLog();
    EXPECT_EQ(SendMessageW(h, WM_USER + 5, 0, 0), 1234);
    EXPECT_EQ(SendMessageW(h, WM_USER + 6, 0, 0), 0);
    EXPECT_EQ(Messages(h), (std::vector<UINT>{WM_USER + 6}));
}

TEST_F(WindowTreeTest, PropertiesByNameAndAtom) {
    HWND h = Make(WS_POPUP, {0, 0, 10, 10});
    int a = 1, b = 2;
    EXPECT_TRUE(SetPropW(h, u"{5D0A-record}", &a));
    EXPECT_EQ(GetPropW(h, u"{5d0a-RECORD}"), &a);  // names are case-blind
    EXPECT_TRUE(SetPropW(h, MAKEINTATOM(0x1234), &b));
    EXPECT_EQ(GetPropW(h, MAKEINTATOM(0x1234)), &b);
    EXPECT_EQ(GetPropW(h, u"other"), nullptr);
    EXPECT_EQ(RemovePropW(h, u"{5D0A-record}"), &a);
    EXPECT_EQ(GetPropW(h, u"{5D0A-record}"), nullptr);
    EXPECT_EQ(RemovePropW(h, u"{5D0A-record}"), nullptr);
}

TEST_F(WindowTreeTest, TextIsCutToTheBuffer) {
    HWND h = Make(WS_POPUP, {0, 0, 10, 10});
    EXPECT_TRUE(SetWindowTextW(h, u"Quilvane"));
    EXPECT_EQ(GetWindowTextLengthW(h), 8);
    WCHAR small[4] = {u'x', u'x', u'x', u'x'};
    EXPECT_EQ(GetWindowTextW(h, small, 4), 3);
    EXPECT_EQ(std::u16string(small), u"Qui");
    EXPECT_EQ(GetWindowTextW(h, small, 0), 0);
}

TEST_F(WindowTreeTest, FindWindowByClassTitleAndParent) {
    HWND a = Make(WS_POPUP, {0, 0, 10, 10}, nullptr, 0, ut::kClass, u"Main Window");
    HWND b = Make(WS_POPUP, {0, 0, 10, 10}, nullptr, 0, ut::kPlainClass, u"Other");
    HWND child = Make(WS_CHILD, {0, 0, 5, 5}, a, 0, ut::kPlainClass, u"Kid");
    HWND msgOnly = Make(0, {0, 0, 0, 0}, HWND_MESSAGE, 0, ut::kPlainClass, u"Hidden");
    EXPECT_EQ(FindWindowW(ut::kClass, nullptr), a);
    EXPECT_EQ(FindWindowW(nullptr, u"main WINDOW"), a);
    EXPECT_EQ(FindWindowW(ut::kPlainClass, nullptr), b);  // top-level windows only
    EXPECT_EQ(FindWindowW(nullptr, u"Hidden"), nullptr);
    EXPECT_EQ(FindWindowExW(HWND_MESSAGE, nullptr, nullptr, u"Hidden"), msgOnly);
    EXPECT_EQ(FindWindowExW(a, nullptr, ut::kPlainClass, nullptr), child);
    EXPECT_EQ(FindWindowExW(nullptr, a, ut::kClass, nullptr), nullptr);
    EXPECT_EQ(FindWindowW(u"NoSuchClass", nullptr), nullptr);
}

TEST_F(WindowTreeTest, MessageOnlyWindowsTakeMessagesButAreNeverShown) {
    HWND m = Make(0, {0, 0, 0, 0}, HWND_MESSAGE);
    ASSERT_TRUE(m);
    EXPECT_NE(GetAncestor(m, GA_PARENT), GetDesktopWindow());
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) EXPECT_NE(h, m);
    ShowWindow(m, SW_SHOW);
    EXPECT_FALSE(IsWindowVisible(m));
    ut::ClearLog();
    EXPECT_TRUE(PostMessageW(m, WM_USER + 1, 7, 8));
    w32c::testinput::Pump();
    auto e = ut::Last(m, WM_USER + 1);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->wParam, 7u);
}

TEST_F(WindowPosTest, ShowCommandsChangeStateSizeAndPlacement) {
    HWND h = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 100, 500, 400});
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int frame = GetSystemMetrics(SM_CXSIZEFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER);

    ut::ClearLog();
    ShowWindow(h, SW_MAXIMIZE);
    EXPECT_TRUE(IsZoomed(h));
    RECT r;
    GetWindowRect(h, &r);
    EXPECT_EQ(r.left, work.left - frame);
    EXPECT_EQ(r.right, work.right + frame);
    EXPECT_EQ(r.bottom, work.bottom + frame);
    EXPECT_EQ(ut::Last(h, WM_SIZE)->wParam, WPARAM(SIZE_MAXIMIZED));
    EXPECT_EQ(Messages(h, {WM_NCCALCSIZE, WM_MOVE, WM_SIZE, WM_ERASEBKGND, WM_PAINT, WM_NCPAINT}).front(),
              UINT(WM_GETMINMAXINFO));

    ShowWindow(h, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(h));
    EXPECT_FALSE(IsZoomed(h));
    EXPECT_EQ(ut::Last(h, WM_SIZE)->wParam, WPARAM(SIZE_MINIMIZED));
    GetWindowRect(h, &r);
    EXPECT_EQ(r.left, -32000);
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    GetWindowPlacement(h, &wp);
    EXPECT_EQ(wp.showCmd, UINT(SW_SHOWMINIMIZED));
    EXPECT_EQ(wp.flags, UINT(WPF_RESTORETOMAXIMIZED));
    EXPECT_EQ(wp.rcNormalPosition.left, 100);
    EXPECT_EQ(wp.rcNormalPosition.bottom, 400);

    ShowWindow(h, SW_RESTORE);  // back to maximised, where it was before
    EXPECT_TRUE(IsZoomed(h));
    ShowWindow(h, SW_RESTORE);
    EXPECT_FALSE(IsZoomed(h));
    GetWindowRect(h, &r);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.bottom, 400);
    EXPECT_EQ(ut::Last(h, WM_SIZE)->wParam, WPARAM(SIZE_RESTORED));

    ut::ClearLog();
    EXPECT_TRUE(ShowWindow(h, SW_HIDE));  // was visible
    EXPECT_FALSE(ShowWindow(h, SW_HIDE));
    auto sw = ut::Last(h, WM_SHOWWINDOW);
    EXPECT_EQ(sw->wParam, WPARAM(FALSE));
    EXPECT_FALSE(IsWindowVisible(h));
}

TEST_F(WindowPosTest, SetWindowPosSendsOnlyWhatChanged) {
    HWND h = Make(WS_POPUP | WS_VISIBLE, {10, 10, 110, 110});
    ut::ClearLog();
    SetWindowPos(h, nullptr, 20, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(Messages(h), (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE}));
    EXPECT_TRUE(ut::Last(h, WM_WINDOWPOSCHANGED)->lParam);
    EXPECT_EQ(LOWORD(ut::Last(h, WM_MOVE)->lParam), 20);

    ut::ClearLog();
    MoveWindow(h, 20, 30, 200, 150, FALSE);
    EXPECT_EQ(Messages(h), (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_SIZE}));
    RECT cr;
    GetClientRect(h, &cr);
    EXPECT_EQ(cr.right, 200);
    EXPECT_EQ(cr.bottom, 150);

    // What the window answers to WM_WINDOWPOSCHANGING is what happens.
    ut::CurrentHandler() = [](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        if (m == WM_WINDOWPOSCHANGING) reinterpret_cast<WINDOWPOS*>(l)->cx = 77;
        return std::nullopt;
    };
    SetWindowPos(h, nullptr, 0, 0, 300, 300, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT wr;
    GetWindowRect(h, &wr);
    EXPECT_EQ(wr.right - wr.left, 77);
    EXPECT_EQ(wr.bottom - wr.top, 300);
}

TEST_F(WindowPosTest, ZOrderKeepsTopmostWindowsInFront) {
    HWND a = Make(WS_POPUP | WS_VISIBLE, {0, 0, 10, 10});
    HWND b = Make(WS_POPUP | WS_VISIBLE, {0, 0, 10, 10});
    HWND c = Make(WS_POPUP | WS_VISIBLE, {0, 0, 10, 10});
    EXPECT_EQ(GetTopWindow(nullptr), c);
    SetWindowPos(a, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_TRUE(GetWindowLongW(a, GWL_EXSTYLE) & WS_EX_TOPMOST);
    SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(GetTopWindow(nullptr), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
    SetWindowPos(b, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), nullptr);
    SetWindowPos(a, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_FALSE(GetWindowLongW(a, GWL_EXSTYLE) & WS_EX_TOPMOST);
    SetWindowPos(b, a, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);  // right below a
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
}

TEST_F(WindowPosTest, CoordinatesMapThroughFramesAndParents) {
    HWND p = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 200, 500, 600});
    HWND c = Make(WS_CHILD | WS_VISIBLE, {10, 20, 60, 70}, p);
    POINT origin{0, 0};
    ClientToScreen(p, &origin);
    const int frame = GetSystemMetrics(SM_CXSIZEFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER);
    EXPECT_EQ(origin.x, 100 + frame);
    EXPECT_EQ(origin.y, 200 + frame + GetSystemMetrics(SM_CYCAPTION));
    POINT pt{5, 5};
    ClientToScreen(c, &pt);
    EXPECT_EQ(pt.x, origin.x + 15);
    EXPECT_EQ(pt.y, origin.y + 25);
    ScreenToClient(p, &pt);
    EXPECT_EQ(pt.x, 15);
    POINT pts[2] = {{0, 0}, {1, 1}};
    int packed = MapWindowPoints(c, p, pts, 2);
    EXPECT_EQ(pts[1].x, 11);
    EXPECT_EQ(LOWORD(packed), 10);
    EXPECT_EQ(HIWORD(packed), 20);

    POINT inChild{origin.x + 12, origin.y + 22};
    EXPECT_EQ(WindowFromPoint(inChild), c);
    EXPECT_EQ(ChildWindowFromPointEx(p, POINT{12, 22}, CWP_ALL), c);
    ShowWindow(c, SW_HIDE);
    EXPECT_EQ(ChildWindowFromPointEx(p, POINT{12, 22}, CWP_SKIPINVISIBLE), p);
    EXPECT_EQ(ChildWindowFromPointEx(p, POINT{-1, 22}, CWP_ALL), nullptr);
    ShowWindow(c, SW_SHOW);
    // A child that answers HTTRANSPARENT lets the point through to its parent.
    ut::CurrentHandler() = [c](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (h == c && m == WM_NCHITTEST) return HTTRANSPARENT;
        return std::nullopt;
    };
    EXPECT_EQ(WindowFromPoint(inChild), p);
    EXPECT_EQ(WindowFromPoint(POINT{99, 199}), nullptr);
}

TEST_F(WindowPosTest, AdjustWindowRectExFollowsTheMetrics) {
    const int sizing = GetSystemMetrics(SM_CXSIZEFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER);
    const int fixed = GetSystemMetrics(SM_CXFIXEDFRAME), caption = GetSystemMetrics(SM_CYCAPTION);
    const int edge = GetSystemMetrics(SM_CXEDGE), menu = GetSystemMetrics(SM_CYMENU);
    struct Case {
        DWORD style, ex;
        BOOL menu;
        RECT expected;  // growth left, top, right, bottom
    } cases[] = {
        {WS_POPUP, 0, FALSE, {0, 0, 0, 0}},
        {WS_OVERLAPPEDWINDOW, 0, FALSE, {sizing, sizing + caption, sizing, sizing}},
        {WS_CAPTION | WS_SYSMENU, 0, FALSE, {fixed, fixed + caption, fixed, fixed}},
        {WS_POPUP | WS_BORDER, WS_EX_CLIENTEDGE, FALSE, {1 + edge, 1 + edge, 1 + edge, 1 + edge}},
        {WS_OVERLAPPEDWINDOW, 0, TRUE, {sizing, sizing + caption + menu, sizing, sizing}},
    };
    EXPECT_EQ(sizing, 8);
    EXPECT_EQ(caption, 23);
    for (auto& c : cases) {
        RECT r{100, 100, 200, 200};
        EXPECT_TRUE(AdjustWindowRectEx(&r, c.style, c.menu, c.ex));
        EXPECT_EQ(100 - r.left, c.expected.left) << std::hex << c.style;
        EXPECT_EQ(100 - r.top, c.expected.top) << std::hex << c.style;
        EXPECT_EQ(r.right - 200, c.expected.right) << std::hex << c.style;
        EXPECT_EQ(r.bottom - 200, c.expected.bottom) << std::hex << c.style;
    }
}

TEST_F(WindowPosTest, DefaultHitTestFindsFrameCaptionAndButtons) {
    HWND h = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 100, 500, 400});
    auto hit = [&](int x, int y) { return SendMessageW(h, WM_NCHITTEST, 0, MAKELPARAM(x, y)); };
    EXPECT_EQ(hit(300, 250), HTCLIENT);
    EXPECT_EQ(hit(250, 115), HTCAPTION);
    EXPECT_EQ(hit(101, 250), HTLEFT);
    EXPECT_EQ(hit(498, 250), HTRIGHT);
    EXPECT_EQ(hit(101, 101), HTTOPLEFT);
    EXPECT_EQ(hit(498, 398), HTBOTTOMRIGHT);
    EXPECT_EQ(hit(300, 398), HTBOTTOM);
    EXPECT_EQ(hit(480, 115), HTCLOSE);
    EXPECT_EQ(hit(440, 115), HTMAXBUTTON);
    EXPECT_EQ(hit(400, 115), HTMINBUTTON);
    EXPECT_EQ(hit(112, 115), HTSYSMENU);
    EXPECT_EQ(hit(600, 115), HTNOWHERE);
    ShowWindow(h, SW_MINIMIZE);
    EXPECT_EQ(SendMessageW(h, WM_NCHITTEST, 0, MAKELPARAM(-31990, -31990)), HTCAPTION);
}

TEST_F(WindowPosTest, EnableWindowTellsTheWindowAndDropsTheFocus) {
    HWND p = Make(WS_POPUP | WS_VISIBLE, {0, 0, 100, 100});
    HWND c = Make(WS_CHILD | WS_VISIBLE, {0, 0, 50, 50}, p);
    SetFocus(c);
    EXPECT_EQ(GetFocus(), c);
    ut::ClearLog();
    EXPECT_FALSE(EnableWindow(p, FALSE));  // it was enabled
    EXPECT_FALSE(IsWindowEnabled(p));
    EXPECT_EQ(GetFocus(), nullptr);
    auto e = ut::Last(p, WM_ENABLE);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->wParam, WPARAM(FALSE));
    EXPECT_EQ(ut::Count(c, WM_KILLFOCUS), 1);
    EXPECT_EQ(SetFocus(c), nullptr);  // refused inside a disabled window
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_TRUE(EnableWindow(p, TRUE));  // it was disabled
    EXPECT_EQ(ut::Last(p, WM_ENABLE)->wParam, WPARAM(TRUE));
    ut::ClearLog();
    EXPECT_FALSE(EnableWindow(p, TRUE));  // already enabled: nothing to tell
    EXPECT_EQ(ut::Count(p, WM_ENABLE), 0);
}

TEST_F(WindowPosTest, SystemCommandsMinimiseMaximiseAndClose) {
    HWND h = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 300, 200});
    SendMessageW(h, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_TRUE(IsZoomed(h));
    SendMessageW(h, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(IsZoomed(h));
    SendMessageW(h, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(IsIconic(h));
    SendMessageW(h, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(IsIconic(h));

    // A window that refuses WM_CLOSE stays; one that leaves it to the system is destroyed.
    ut::CurrentHandler() = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_CLOSE) return 0;
        return std::nullopt;
    };
    SendMessageW(h, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(IsWindow(h));
    ut::CurrentHandler() = nullptr;
    ut::ClearLog();
    SendMessageW(h, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(IsWindow(h));
    auto seq = ut::Trace({WM_CLOSE, WM_DESTROY, WM_NCDESTROY});
    EXPECT_EQ(seq.size(), 3u);
}

TEST_F(WindowLifecycleTest, AnApplicationLoopRunsFromCreationToQuit) {
    namespace ti = w32c::testinput;
    static std::atomic<bool> painted;
    painted = false;
    ut::CurrentHandler() = [](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_PAINT) painted = true;
        if (m == WM_USER + 1) return LRESULT(w * 10);
        if (m == WM_DESTROY) PostQuitMessage(3);
        return std::nullopt;
    };
    HWND h = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 100, 500, 400});
    ASSERT_TRUE(h);
    ASSERT_EQ(GetActiveWindow(), h);
    POINT inside{200, 200};
    ti::Click(inside.x, inside.y);
    ti::Type(u"ok");
    // Another thread talks to the window while the loop runs, then closes it with Alt+F4.
    std::promise<LRESULT> answer;
    std::thread other([&] {
        answer.set_value(SendMessageW(h, WM_USER + 1, 5, 0));
        PostMessageW(h, WM_USER + 2, 0, 0);
        // The paint comes only once the queue runs empty; close only after it.
        while (!painted) std::this_thread::yield();
        ti::KeyDown(VK_MENU);
        ti::Key(VK_F4);
        ti::KeyUp(VK_MENU);
    });
    MSG m;
    BOOL r;
    while ((r = GetMessageW(&m, nullptr, 0, 0)) > 0) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    other.join();
    EXPECT_EQ(r, FALSE);
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_EQ(answer.get_future().get(), 50);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_GE(ut::Count(h, WM_PAINT), 1);
    EXPECT_EQ(ut::Count(h, WM_LBUTTONDOWN), 1);
    EXPECT_EQ(ut::Count(h, WM_USER + 2), 1);
    std::u16string typed;
    for (auto& e : ut::Events())
        if (e.hwnd == h && e.msg == WM_CHAR) typed += char16_t(e.wParam);
    EXPECT_EQ(typed, u"ok");
    auto order = ut::Trace({WM_USER + 1, WM_USER + 2, WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY, WM_NCDESTROY});
    std::vector<std::pair<HWND, UINT>> expected{{h, WM_USER + 1}, {h, WM_USER + 2}, {h, WM_SYSCOMMAND},
                                                {h, WM_CLOSE},    {h, WM_DESTROY},  {h, WM_NCDESTROY}};
    EXPECT_EQ(order, expected);
}

} // namespace
