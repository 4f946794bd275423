// Framework start-up and shut-down, and the screen operations of framework windows, checked against the
// stand-in's window state.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "framework/foundation/ZTException.h"
#include "framework/platform/CursorsWin.h"
#include "framework/platform/DropTargetWin.h"
#include "framework/platform/MessageLoopWin.h"
#include "framework/platform/PlatformFrameworkWin.h"
#include "framework/platform/PlatformWindowImeWin.h"
#include "framework/platform/PlatformWindowOpsWin.h"
#include "framework/platform/PlatformWindowWin.h"
#include "framework/platform/SPlatformApplication.h"
#include "framework/platform/SPlatformNotification.h"
#include "framework/platform/WindowTableWin.h"
#include "framework/platform/tests/FrameworkTeardown.h"
#include "win32compat/user/ClipboardViewer.h"
#include "win32compat/kernel/Clock.h"
#include "win32compat/user/CommonControls.h"
#include "win32compat/user/LayeredWindows.h"
#include "win32compat/kernel/Modules.h"
#include "win32compat/ole/Ole.h"
#include "win32compat/shell/Shell.h"
#include "win32compat/gdi/StockObjects.h"
#include "win32compat/testing/TestIme.h"
#include "win32compat/testing/TestInput.h"
#include "win32compat/Windows.h"

using namespace Zantor;
using namespace Zantor::Legacy;
namespace ti = w32c::testinput;

namespace {

constexpr const char16_t* kAppId = u"{6f1d2c3b-4a59-4e8d-9c7b-1a2b3c4d5e6f}";

// Holds a copy of the notification, so a test can read it after the callback has returned.
struct Seen {
    SPlatformWindow* record;
    SPlatformNotification notification;
};

// This log and the ones below are statics behind functions because the callbacks are lambdas
// without captures and cannot reach the fixture.
std::vector<Seen>& MouseSeen() {
    static std::vector<Seen> v;
    return v;
}
std::vector<Seen>& KeysSeen() {
    static std::vector<Seen> v;
    return v;
}
std::vector<Seen>& DropsSeen() {
    static std::vector<Seen> v;
    return v;
}
// What the drop callback writes into word 6 of the notification; SetUp puts it back to 0.
int& DropAnswer() {
    static int a = 0;
    return a;
}

// Messages seen by windows subclassed with Watch, in order.
std::vector<std::pair<HWND, MSG>>& Watched() {
    static std::vector<std::pair<HWND, MSG>> v;
    return v;
}
std::map<HWND, WNDPROC>& Originals() {
    static std::map<HWND, WNDPROC> m;
    return m;
}

LRESULT CALLBACK WatchProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Logged before the original procedure runs, so nested messages follow the one that caused
    // them. Time and point are left zero.
    Watched().push_back({h, MSG{h, msg, wParam, lParam, 0, {}, 0}});
    return CallWindowProcW(Originals()[h], h, msg, wParam, lParam);
}

void Watch(HWND h) {
    // Keeps the replaced procedure so WatchProc can pass messages on. Call it once for a window: a
    // second call would store WatchProc as its own original and recurse without end.
    Originals()[h] = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WatchProc)));
}

// The default of WPARAM(-1) matches whatever wParam was logged. The handle is compared as a plain
// value, so counting still works after the window has been destroyed.
int WatchedCount(HWND h, UINT msg, WPARAM wParam = WPARAM(-1)) {
    int n = 0;
    for (auto& [w, m] : Watched()) n += w == h && m.message == msg && (wParam == WPARAM(-1) || m.wParam == wParam);
    return n;
}

// Gives each test a fresh desktop, a stopped clock and empty logs. Windows made through Make or
// Shown are kept in made_ and taken down at the end; a test that frees one itself has to remove it
// from made_ first.
class WindowOpsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ti::SetDesktop(nullptr);
        ti::Reset();
        w32c::clock::EnableTestClock();
        // The 38 is the length of the text: 36 characters of the identifier and two braces. It has
        // to change together with kAppId.
        app_.applicationId = ZTString(kAppId, 38);
        SetPlatformApplication(&app_);
        MouseSeen().clear();
        KeysSeen().clear();
        DropsSeen().clear();
        Watched().clear();
        Originals().clear();
        DropAnswer() = 0;
        callbacks_.mouse = [](SPlatformWindow* r, SPlatformNotification* n) {
            MouseSeen().push_back({r, *n});
            return 0;
        };
        callbacks_.keyboard = [](SPlatformWindow* r, SPlatformNotification* n) {
            KeysSeen().push_back({r, *n});
            return 0;
        };
        callbacks_.dropTarget = [](SPlatformWindow* r, SPlatformNotification* n) {
            DropsSeen().push_back({r, *n});
            // The answer is written after the copy was logged, so word 6 in DropsSeen is the value
            // that came in, not the answer.
            n->SetWord(6, DropAnswer());
            return 1;
        };
    }

    void TearDown() override {
        // The framework comes down while the application record is still set, as messages sent
        // during the teardown may need it.
        pt::TakeDownFramework(made_);
        SetPlatformApplication(nullptr);
        w32c::shell::ResetTaskBar();
        ti::Reset();
        w32c::clock::DisableTestClock();
    }

    // Takes the kind first, unlike CreatePlatformWindow, which takes level, flags and then kind.
    SPlatformWindow* Make(int32_t kind, int32_t level = 0, uint32_t flags = 0, SPlatformWindow* parent = nullptr) {
        SPlatformWindow* r = CreatePlatformWindow(callbacks_, level, flags, kind, 0, parent, nullptr);
        made_.push_back(r);
        return r;
    }

    // A shown window at the rectangle, clicked active.
    SPlatformWindow* Shown(int32_t kind, RECT at, uint32_t flags = 0, int32_t level = 0) {
        SPlatformWindow* r = Make(kind, level, flags);
        SetFrame(r, SRect{at.left, at.top, at.right, at.bottom});
        Show(r, true);
        // Handles what showing the window put in the queue, so the test starts from a settled
        // state.
        Drain();
        return r;
    }

    void Drain() { DrainPendingMessages(&app_); }

    SPlatformApplication app_;
    SPlatformWindowCallbacks callbacks_{};
    std::vector<SPlatformWindow*> made_;
};

// A plain top-level window of a class of the test's own.
HWND Probe() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"QvOpsProbe";
    // The result is ignored on purpose: when an earlier call has registered the class, this one
    // fails and the window uses the existing class.
    RegisterClassExW(&wc);
    return CreateWindowExW(0, u"QvOpsProbe", u"", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                           nullptr);
}

} // namespace

TEST_F(WindowOpsTest, StartUpRegistersClassesAndTheMainWindowJoinsTheDesktopServices) {
    // The main window is made first, because a floating window on level 1 is owned by the anchor
    // of that level, which belongs to the main window.
    SPlatformWindow* main = Make(kMainWindowKind);
    SPlatformWindow* floating = Make(3, 1, kWindowMinimizeBox);
    SPlatformWindow* layered = Make(3, 1, kWindowLayered);
    ASSERT_TRUE(IsPlatformFrameworkStarted());

    // Every framework class paints nothing by itself and shows the arrow.
    for (SPlatformWindow* r : {main, floating, layered}) {
        EXPECT_EQ(GetClassLongPtrW(r->handle, GCLP_HBRBACKGROUND), reinterpret_cast<ULONG_PTR>(GetStockObject(NULL_BRUSH)));
        EXPECT_EQ(GetClassLongPtrW(r->handle, GCLP_HCURSOR), reinterpret_cast<ULONG_PTR>(LoadCursorW(nullptr, IDC_ARROW)));
    }
    // The shared tooltip control is ready once the framework runs.
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    EXPECT_TRUE(GetClassInfoExW(nullptr, TOOLTIPS_CLASSW, &wc));

    // The main window: first clipboard viewer, an app bar, and the anchors invisible by alpha 0.
    EXPECT_EQ(GetClipboardViewer(), main->handle);
    EXPECT_EQ(main->clipboardViewerJoined, 1);
    // The shell has to know which message to send back, so a callback message of 0 for the
    // floating window means it is no app bar.
    EXPECT_EQ(w32c::shell::AppBarCallbackMessage(main->handle), UINT(WM_ZTAPPBARNOTIFY));
    EXPECT_EQ(w32c::shell::AppBarCallbackMessage(floating->handle), 0u);
    EXPECT_FALSE(floating->clipboardViewerJoined);
    // Counting starts at 1, the first level with an anchor to check here.
    for (int level = 1; level < kWindowLevelCount; ++level) {
        // Alpha and flags start with values that differ from the expected ones, so a call that
        // writes nothing fails the checks.
        BYTE alpha = 1;
        DWORD flags = 0;
        ASSERT_TRUE(GetLayeredWindowAttributes(GetLevelAnchor(level), nullptr, &alpha, &flags)) << level;
        EXPECT_EQ(alpha, 0);
        EXPECT_EQ(flags, DWORD(LWA_ALPHA));
    }
    // Every window registers its own drop target, which the record keeps.
    for (SPlatformWindow* r : {main, floating, layered}) {
        ASSERT_NE(r->dropTarget, nullptr);
        EXPECT_EQ(w32c::ole::RegisteredDropTarget(r->handle), r->dropTarget);
    }
    EXPECT_NE(main->dropTarget, floating->dropTarget);
}

TEST_F(WindowOpsTest, TheWindowClassesCarryTheirStylesAndTheApplicationIcon) {
    HCURSOR icon = LoadCursorW(nullptr, IDC_CROSS);  // any icon handle the entry point may have stored
    SetApplicationIcon(icon);
    SPlatformWindow* main = Make(kMainWindowKind);
    SPlatformWindow* shadowed = Make(3, 1, kWindowMinimizeBox);
    SPlatformWindow* plain = Make(3, 1, kWindowLayered);
    // Cleared before the checks, which shows that the classes hold on to the icon they were given
    // and do not follow the setting. It also leaves none set for the next test.
    SetApplicationIcon(nullptr);
    struct Case {
        HWND window;
        ULONG_PTR style;
        HICON icon;
    };
    // The low bits are the redraw styles, 1 and 2, and 8 for double clicks. The shadowed class
    // adds CS_DROPSHADOW, 0x20000, giving 0x2000B; the anchors have neither double clicks nor an
    // icon.
    const Case cases[] = {{main->handle, 0xB, icon},
                          {shadowed->handle, 0x2000B, icon},
                          {plain->handle, 0xB, icon},
                          {GetLevelAnchor(1), 0x3, nullptr}};
    for (const Case& c : cases) {
        EXPECT_EQ(GetClassLongPtrW(c.window, GCL_STYLE), c.style) << c.style;
        EXPECT_EQ(GetClassLongPtrW(c.window, GCLP_HICON), reinterpret_cast<ULONG_PTR>(c.icon)) << c.style;
    }
}

TEST_F(WindowOpsTest, AMainWindowMadeAfterTheFirstOneWentGetsLiveAnchors) {
    SPlatformWindow* first = Make(kMainWindowKind);
    HWND oldAnchor = GetLevelAnchor(1);
    // The record is freed by hand on the next line, so it has to leave the list or the teardown
    // would free it twice.
    made_.clear();
    FreePlatformWindow(first);
    Drain();
    ASSERT_FALSE(IsWindow(oldAnchor));  // owned by the main window, gone with it

    SPlatformWindow* second = Make(kMainWindowKind);
    // An anchor table that kept the old handles would fail here, since those windows went with the
    // first main window.
    for (int level = 1; level < kWindowLevelCount; ++level) EXPECT_TRUE(IsWindow(GetLevelAnchor(level))) << level;
    EXPECT_EQ(GetWindow(GetLevelAnchor(1), GW_OWNER), second->handle);
    SPlatformWindow* floating = Make(3, 1);
    // A new floating window must be owned by the new anchor, not merely be created.
    EXPECT_EQ(GetWindow(floating->handle, GW_OWNER), GetLevelAnchor(1));
}

TEST_F(WindowOpsTest, AFailedStartLeavesNothingRegisteredAndTheNextCreationTriesAgain) {
    Make(kMainWindowKind);
    SPlatformWindow* plain = Make(3, 1, kWindowLayered);
    WCHAR plainName[128] = {};
    // The class name is read from a live window, then the framework is taken down so the name is
    // free for another registration.
    GetClassNameW(plain->handle, plainName, 128);
    pt::TakeDownFramework(made_);

    // Another module holds the name of the third class, so the start fails after two classes.
    WNDCLASSEXW squatter{};
    squatter.cbSize = sizeof squatter;
    squatter.lpfnWndProc = DefWindowProcW;
    // Registered under the module of the program, and unregistered below with the same module,
    // because a class is found by name and module together.
    squatter.hInstance = GetModuleHandleW(nullptr);
    squatter.lpszClassName = plainName;
    ASSERT_NE(RegisterClassExW(&squatter), 0);
    // Stays 0 when nothing is thrown, so a start that wrongly succeeds fails the check for code 1.
    int code = 0;
    try {
        CreatePlatformWindow(callbacks_, 0, 0, kMainWindowKind, 0, nullptr, nullptr);
    } catch (const ZTException& e) {
        code = e.GetCode();
    }
    EXPECT_EQ(code, 1);
    // A failed start has to undo its half: neither the started flag nor a main window handle may
    // remain, or the next creation would skip the start.
    EXPECT_FALSE(IsPlatformFrameworkStarted());
    EXPECT_EQ(GetMainWindowHandle(), nullptr);
    ASSERT_TRUE(UnregisterClassW(plainName, GetModuleHandleW(nullptr)));

    // Nothing of the failed start stands in the way of the next one.
    SPlatformWindow* main = Make(kMainWindowKind);
    EXPECT_TRUE(IsPlatformFrameworkStarted());
    EXPECT_TRUE(IsFrameworkWindow(main->handle));
    EXPECT_TRUE(IsFrameworkWindow(Make(3, 1, kWindowLayered)->handle));
}

TEST_F(WindowOpsTest, ShutDownUnregistersTheClassesAndRemovesHooksAndTooltip) {
    SPlatformWindow* main = Make(kMainWindowKind);
    SPlatformWindow* floating = Make(3, 1, 0);
    // Names and handles are copied now, since the records and windows they come from are gone by
    // the time they are checked.
    WCHAR names[2][128] = {};
    GetClassNameW(main->handle, names[0], 128);
    GetClassNameW(floating->handle, names[1], 128);
    HWND tooltip = GetTooltipWindow();
    ASSERT_NE(tooltip, nullptr);
    // Asking twice gives the same window: the tooltip control is shared, not made for each caller.
    EXPECT_EQ(GetTooltipWindow(), tooltip);
    const HWND handles[] = {main->handle, floating->handle};
    // Counted before the windows go, so the checks compare differences and do not depend on what
    // else is registered.
    const size_t dropTargets = w32c::ole::RegisteredDropTargetCount();
    const size_t appBars = w32c::shell::AppBarCount();

    // Newest first, so the floating window is freed before the main window that owns its anchor.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) FreePlatformWindow(*it);
    made_.clear();
    // The windows left the desktop services as they went.
    for (HWND h : handles) EXPECT_EQ(w32c::ole::RegisteredDropTarget(h), nullptr);
    // Two windows leave the drop targets, but one leaves the app bars, because the floating window
    // never was one.
    EXPECT_EQ(w32c::ole::RegisteredDropTargetCount(), dropTargets - 2);
    EXPECT_EQ(w32c::shell::AppBarCount(), appBars - 1);
    EXPECT_NE(GetClipboardViewer(), handles[0]);
    // The anchors go before the stop, because a window class cannot be unregistered while a window
    // of it exists. Each table entry is cleared along with its window.
    for (int level = kWindowLevelCount - 1; level >= 1; --level) {
        DestroyWindow(GetLevelAnchor(level));
        SetLevelAnchor(level, nullptr);
    }
    StopPlatformFramework();
    EXPECT_FALSE(IsPlatformFrameworkStarted());
    EXPECT_FALSE(IsWindow(tooltip));
    EXPECT_EQ(GetTooltipWindow(), nullptr);  // not before the next start
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // The lookup has to fail for both names, which shows that the stop unregistered the classes
    // and did not just clear its flag.
    for (auto& name : names) EXPECT_FALSE(GetClassInfoExW(GetModuleHandleW(nullptr), name, &wc));

    // The hooks are gone: keys pressed now leave the table alone.
    HWND probe = Probe();
    // Key input goes to the focus window, so the probe takes the focus to make the press a real
    // one that a remaining hook would see.
    SetForegroundWindow(probe);
    SetFocus(probe);
    ti::KeyDown(VK_LSHIFT);
    ti::Pump();
    EXPECT_EQ(GetHookedKeyState(VK_LSHIFT), 0);
    ti::KeyUp(VK_LSHIFT);
    ti::Pump();
    DestroyWindow(probe);

    // A second start after the stop works like the first.
    SPlatformWindow* again = Make(kMainWindowKind);
    EXPECT_TRUE(IsFrameworkWindow(again->handle));
    EXPECT_NE(GetTooltipWindow(), nullptr);
}

TEST_F(WindowOpsTest, SystemCommandsAndShowStates) {
    SPlatformWindow* main = Make(kMainWindowKind, 0, kWindowCaption | kWindowResizable | kWindowMinimizeBox | kWindowMaximizeBox);
    SPlatformWindow* floating = Make(3, 1, kWindowCaption | kWindowMinimizeBox | kWindowMaximizeBox);
    SetFrame(main, SRect{100, 100, 500, 400});
    SetFrame(floating, SRect{600, 100, 900, 400});
    for (SPlatformWindow* r : {main, floating}) {
        // Watched before the first show, so the paint that comes with it is counted.
        Watch(r->handle);
        EXPECT_TRUE(r->showPending);
        EXPECT_FALSE(IsVisible(r));
        Show(r, true);
        EXPECT_TRUE(IsVisible(r));
        EXPECT_TRUE(IsWindowVisible(r->handle));
        EXPECT_FALSE(r->showPending);
        // This flag is what keeps later shows from painting at once; the count below stays at 1
        // after hiding and showing again.
        EXPECT_TRUE(r->paintedOnce);
        RECT pending;
        EXPECT_FALSE(GetUpdateRect(r->handle, &pending, FALSE));  // painted at once
        EXPECT_EQ(WatchedCount(r->handle, WM_PAINT), 1);
    }
    // Later shows do not paint again by themselves.
    Show(floating, false);
    EXPECT_FALSE(IsWindowVisible(floating->handle));
    Show(floating, true);
    EXPECT_EQ(WatchedCount(floating->handle, WM_PAINT), 1);

    // While WM_SHOWWINDOW is handled, the record's answer wins.
    floating->visibilityOverrideCount = 1;
    floating->visibilityOverrideValue = 0;
    EXPECT_FALSE(IsVisible(floating));
    floating->visibilityOverrideCount = 0;
    EXPECT_TRUE(IsVisible(floating));

    Minimise(floating);
    // The command is counted as well as the state, since the window must get there through
    // WM_SYSCOMMAND, as it would from its own buttons.
    EXPECT_EQ(WatchedCount(floating->handle, WM_SYSCOMMAND, SC_MINIMIZE), 1);
    EXPECT_TRUE(IsMinimised(floating));
    EXPECT_TRUE(IsIconic(floating->handle));
    Restore(floating);
    EXPECT_FALSE(IsMinimised(floating));
    Maximise(floating);
    EXPECT_TRUE(IsMaximised(floating));
    EXPECT_TRUE(IsZoomed(floating->handle));
    Restore(floating);
    EXPECT_FALSE(IsMaximised(floating));
    // One SC_RESTORE came after minimising and one after maximising.
    EXPECT_EQ(WatchedCount(floating->handle, WM_SYSCOMMAND, SC_RESTORE), 2);

    // Activation reads the system's active window.
    ti::Click(GetFrame(main).left + 100, GetFrame(main).top + 100);
    Drain();
    EXPECT_TRUE(IsActive(main));
    EXPECT_FALSE(IsActive(floating));

    Update(main);
    // The handle is saved first, because closing may leave the record without a window to compare
    // with.
    HWND closing = floating->handle;
    Close(floating);
    EXPECT_EQ(WatchedCount(closing, WM_CLOSE), 1);  // sent, not posted
}

TEST_F(WindowOpsTest, InvalidateMarksTheRectangleAndRefreshesPerPixelWindows) {
    SPlatformWindow* plain = Shown(3, {100, 100, 400, 300}, kWindowNoShadow);
    SPlatformWindow* perPixel = Shown(3, {500, 100, 700, 300}, kWindowLayered);
    // Watched after showing, so style changes made during creation do not count.
    Watch(plain->handle);
    Watch(perPixel->handle);

    RECT update;
    // Left and right are both 10, so the rectangle has no width. It must not reach the system,
    // where it could still mark something for painting.
    Invalidate(plain, SRect{10, 10, 10, 50});  // empty
    EXPECT_FALSE(GetUpdateRect(plain->handle, &update, FALSE));
    Invalidate(plain, SRect{10, 20, 30, 40});
    ASSERT_TRUE(GetUpdateRect(plain->handle, &update, FALSE));
    EXPECT_EQ(update.left, 10);
    EXPECT_EQ(update.bottom, 40);
    EXPECT_EQ(WatchedCount(plain->handle, WM_STYLECHANGED), 0);

    Invalidate(perPixel, SRect{0, 0, 5, 5});
    // Two changes mean that the layered style was taken off and put back. The next check makes
    // sure that it ended switched on.
    EXPECT_EQ(WatchedCount(perPixel->handle, WM_STYLECHANGED, WPARAM(GWL_EXSTYLE)), 2);
    EXPECT_TRUE(GetWindowLongW(perPixel->handle, GWL_EXSTYLE) & WS_EX_LAYERED);
}

TEST_F(WindowOpsTest, FrameClientAndPointConversions) {
    SPlatformWindow* floating = Shown(3, {100, 200, 500, 500}, kWindowCaption | kWindowResizable);
    EXPECT_EQ(GetFrame(floating), (SRect{100, 200, 500, 500}));
    SetFrame(floating, SRect{120, 220, 620, 520});
    RECT r;
    GetWindowRect(floating->handle, &r);
    // Read from the system and not from GetFrame, so a setter and a getter with the same error
    // cannot hide each other.
    EXPECT_EQ((SRect{r.left, r.top, r.right, r.bottom}), (SRect{120, 220, 620, 520}));
    SRect client = GetClient(floating);
    EXPECT_EQ(client.left, 0);
    EXPECT_EQ(client.top, 0);

    // The system's frame for the styles of that kind and flags, and back.
    SRect inner{50, 60, 250, 160};
    RECT expected{50, 60, 250, 160};
    // The system computes the expected frame from the styles that the flags stand for, so the test
    // holds no border widths of its own.
    ASSERT_TRUE(AdjustWindowRectEx(&expected, WS_POPUP | WS_CAPTION | WS_THICKFRAME, FALSE, 0));
    SRect frame = FrameFromClient(inner, 3, kWindowCaption | kWindowResizable);
    EXPECT_EQ(frame, (SRect{expected.left, expected.top, expected.right, expected.bottom}));
    // Guards the round trip below, which would also pass if both functions returned their input
    // unchanged.
    EXPECT_NE(frame, inner);
    EXPECT_EQ(ClientFromFrame(frame, 3, kWindowCaption | kWindowResizable), inner);
    SRect plain{10, 10, 50, 50};
    EXPECT_EQ(FrameFromClient(plain, 3, 0), plain);  // a popup without frame
    EXPECT_EQ(ClientFromFrame(plain, 3, 0), plain);

    POINT origin{0, 0};
    ClientToScreen(floating->handle, &origin);
    // The conversion changes the point in place: 5, 7 becomes the client origin plus 5, 7, and the
    // way back must give 5, 7 again.
    SPoint p{5, 7};
    ASSERT_TRUE(ClientToScreenPoint(floating, p));
    EXPECT_EQ(p, (SPoint{origin.x + 5, origin.y + 7}));
    ASSERT_TRUE(ScreenToClientPoint(floating, p));
    EXPECT_EQ(p, (SPoint{5, 7}));
    // The fractions must survive, so a conversion that goes through whole pixels would fail.
    SPointD d{10.5, 20.25};
    ASSERT_TRUE(ClientToScreenPoint(floating, d));
    EXPECT_DOUBLE_EQ(d.x, origin.x + 10.5);
    EXPECT_DOUBLE_EQ(d.y, origin.y + 20.25);
    ASSERT_TRUE(ScreenToClientPoint(floating, d));
    EXPECT_DOUBLE_EQ(d.x, 10.5);
    EXPECT_DOUBLE_EQ(d.y, 20.25);
}

TEST_F(WindowOpsTest, PlacementCountsTheTaskBarOnTheLeftOrTopOnly) {
    SPlatformWindow* floating = Shown(3, {100, 100, 400, 300});
    struct Case {
        UINT edge;
        bool autoHide;
        POINT offset;
    };
    // A visible bar on the left or top moves the origin of the work area by 40; one on the right
    // or bottom, or one that hides itself, does not.
    const Case cases[] = {{ABE_BOTTOM, false, {0, 0}}, {ABE_RIGHT, false, {0, 0}}, {ABE_LEFT, false, {40, 0}},
                          {ABE_TOP, false, {0, 40}},   {ABE_LEFT, true, {0, 0}},   {ABE_TOP, true, {0, 0}}};
    for (const Case& c : cases) {
        w32c::shell::SetTaskBar(c.edge, c.autoHide);
        SetPlacement(floating, SRect{200, 150, 500, 350});
        WINDOWPLACEMENT wp{};
        wp.length = sizeof wp;
        ASSERT_TRUE(GetWindowPlacement(floating->handle, &wp));
        // The system keeps the normal position relative to the work area. With the bar on the
        // left, 200 is stored as 160, and GetPlacement adds the 40 again to return 200.
        EXPECT_EQ(wp.rcNormalPosition.left, 200 - c.offset.x) << c.edge << c.autoHide;
        EXPECT_EQ(wp.rcNormalPosition.top, 150 - c.offset.y) << c.edge << c.autoHide;
        EXPECT_EQ(GetPlacement(floating), (SRect{200, 150, 500, 350})) << c.edge << c.autoHide;
    }
}

TEST_F(WindowOpsTest, TitlesAndOpacity) {
    SPlatformWindow* main = Make(kMainWindowKind);
    SPlatformWindow* document = Make(kTitledWindowKind, 1, kWindowCaption);
    SPlatformWindow* floating = Make(3, 1, 0);
    SPlatformWindow* perPixel = Make(3, 1, kWindowLayered);
    WCHAR text[64];

    // Without a product name a document window shows its text alone; the main window keeps its caption.
    SetTitle(document, ZTString("Sketch 1"));
    GetWindowTextW(document->handle, text, 64);
    EXPECT_EQ(std::u16string(text), u"Sketch 1");
    EXPECT_EQ(std::u16string(document->title.GetView()), u"Sketch 1");
    SetTitle(main, ZTString("ignored"));
    // The caption of the window stays empty while the record takes the new title, so the two are
    // checked apart.
    EXPECT_EQ(GetWindowTextLengthW(main->handle), 0);
    EXPECT_EQ(std::u16string(main->title.GetView()), u"ignored");
    SetWindowSecondText(floating, ZTString("second"));
    EXPECT_EQ(std::u16string(floating->secondText.GetView()), u"second");

    // Reads the style from the window each time, since opacity is allowed to switch it on and off.
    auto layered = [](SPlatformWindow* r) { return (GetWindowLongW(r->handle, GWL_EXSTYLE) & WS_EX_LAYERED) != 0; };
    // Full opacity needs no layering, so the style must not appear here and must go again after
    // the 128 below.
    SetOpacity(floating, ZTChannel(uint8_t(255)));
    EXPECT_FALSE(layered(floating));
    SetOpacity(floating, ZTChannel(uint8_t(128)));
    EXPECT_TRUE(layered(floating));
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(floating->handle, nullptr, &alpha, &flags));
    EXPECT_EQ(alpha, 128);
    EXPECT_EQ(flags, DWORD(LWA_ALPHA));
    SetOpacity(floating, ZTChannel(uint8_t(255)));
    EXPECT_FALSE(layered(floating));
    // Per-pixel windows carry their own alpha.
    SetOpacity(perPixel, ZTChannel(uint8_t(10)));
    // This call fails as long as no constant alpha was set on the window, which shows that the 10
    // was ignored.
    EXPECT_FALSE(GetLayeredWindowAttributes(perPixel->handle, nullptr, &alpha, &flags));
    EXPECT_TRUE(layered(perPixel));
}

TEST_F(WindowOpsTest, CaptureFocusAndTheHooksPicture) {
    SPlatformWindow* main = Shown(kMainWindowKind, {100, 100, 500, 400});
    SPlatformWindow* floating = Shown(3, {600, 100, 800, 300}, 0, 1);
    ASSERT_TRUE(SetWindowCapture(floating));
    EXPECT_TRUE(HasCapture(floating));
    EXPECT_EQ(GetCapture(), floating->handle);
    // The lookup leads from the system's capture handle back to the record.
    EXPECT_EQ(GetCaptureWindow(), floating);
    EXPECT_FALSE(HasCapture(main));
    ReleaseCapture();
    EXPECT_FALSE(HasCapture(floating));

    // The click makes the main window active before the focus is set on it, as the floating window
    // was shown last.
    ti::Click(200, 200);
    Drain();
    ASSERT_TRUE(SetWindowFocus(main));
    EXPECT_TRUE(HasFocus(main));
    EXPECT_EQ(GetFocusWindow(), main);

    ti::MoveTo(150, 170);
    ti::ButtonDown(VK_RBUTTON);
    ti::KeyDown(VK_LSHIFT);
    Drain();
    // The hooks see screen positions, so the expected point is the pointer's place minus the
    // client origin.
    POINT origin{0, 0};
    ClientToScreen(main->handle, &origin);
    SPoint p{};
    ASSERT_TRUE(GetHookedMousePosition(main, p));
    EXPECT_EQ(p, (SPoint{150 - origin.x, 170 - origin.y}));
    // The right button has the value 2 in the mask.
    EXPECT_EQ(GetHookedButtons(main), 2u);
    EXPECT_TRUE(IsKeyDown(main, kKeyCodeLeftShift));
    // The two Shift keys are told apart: pressing the left one must not report the right one.
    EXPECT_FALSE(IsKeyDown(main, kKeyCodeRightShift));
    ti::ButtonUp(VK_RBUTTON);
    ti::KeyUp(VK_LSHIFT);
    Drain();
    EXPECT_EQ(GetHookedButtons(main), 0u);
    EXPECT_FALSE(IsKeyDown(main, kKeyCodeLeftShift));
}

TEST_F(WindowOpsTest, CursorsAndTheBusyCursorNestOnlyAtTheOutermostPair) {
    SPlatformWindow* main = Shown(kMainWindowKind, {100, 100, 500, 400});
    SLegacyCursor* beam = CreateSystemCursor(2);
    SetWindowCursor(main, beam);
    EXPECT_EQ(GetClassLongPtrW(main->handle, GCLP_HCURSOR), reinterpret_cast<ULONG_PTR>(LoadCursorW(nullptr, IDC_IBEAM)));
    // The pointer already shows the new cursor, so setting the class alone would not be enough.
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_IBEAM));

    ti::MoveTo(300, 250);
    Drain();
    // Emptied after the move, so the notification counted below can come only from the busy
    // cursor.
    MouseSeen().clear();
    HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
    BeginBusyCursor();
    EXPECT_EQ(GetCursor(), wait);
    EXPECT_EQ(GetClassLongPtrW(main->handle, GCLP_HCURSOR), reinterpret_cast<ULONG_PTR>(wait));
    BeginBusyCursor();
    // Setting a cursor in the middle of the busy period must not disturb the nesting.
    SetWindowCursor(main, beam);
    EndBusyCursor();  // inner: nothing happens
    EXPECT_TRUE(MouseSeen().empty());
    // Puts the wait cursor into the class by hand, so the outer end starts from a known state
    // whatever the call above did.
    SetClassLongPtrW(main->handle, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(wait));
    EndBusyCursor();
    ASSERT_EQ(MouseSeen().size(), 1u);  // the window is asked for its own cursor again
    const SPlatformNotification& q = MouseSeen()[0].notification;
    POINT client{300, 250};
    ScreenToClient(main->handle, &client);
    // The point is carried twice, as whole numbers in words 1 and 2 and as reals at 26 and 28, and
    // both have to agree with the client position.
    EXPECT_EQ(q.Word(0), 15);
    EXPECT_EQ(q.Word(1), client.x);
    EXPECT_EQ(q.Word(2), client.y);
    EXPECT_EQ(q.Word(15), 1);
    EXPECT_DOUBLE_EQ(q.Real(16), 1.0);
    EXPECT_DOUBLE_EQ(q.Real(26), client.x);
    EXPECT_DOUBLE_EQ(q.Real(28), client.y);
    EXPECT_DOUBLE_EQ(q.Real(30), 1.0);
    EXPECT_EQ(q.Word(21), 90);
    EXPECT_EQ(q.Word(23), 1);

    // A query outside the rectangle reaches the window only while it holds the capture.
    MouseSeen().clear();
    // The pointer is at 300, 250 on the screen, far outside the five by five corner of the client
    // area.
    SendCursorQuery(main, SRect{0, 0, 5, 5});
    EXPECT_TRUE(MouseSeen().empty());
    // With the capture held, the same rectangle and the same pointer do produce a query.
    SetWindowCapture(main);
    SendCursorQuery(main, SRect{0, 0, 5, 5});
    EXPECT_EQ(MouseSeen().size(), 1u);
    ReleaseCapture();
    DestroyCursorRecord(beam);
}

TEST_F(WindowOpsTest, TheWindowTimerRunsOnTheTestClock) {
    SPlatformWindow* floating = Shown(3, {100, 100, 300, 300});
    Watch(floating->handle);
    EXPECT_FALSE(IsTimerRunning(floating));
    ASSERT_TRUE(StartTimer(floating, ZTTimeSecond(int64_t(50))));
    EXPECT_TRUE(IsTimerRunning(floating));
    // 60 passes the interval of 50 once and falls short of 100, so exactly one tick is due.
    w32c::clock::Advance(60);
    Drain();
    EXPECT_EQ(WatchedCount(floating->handle, WM_TIMER, 1), 1);
    // If the old interval had survived the restart, the next step of 60 would bring a second tick;
    // with 500 the count stays at 1.
    ASSERT_TRUE(StartTimer(floating, ZTTimeSecond(int64_t(500))));  // restarts
    w32c::clock::Advance(60);
    Drain();
    EXPECT_EQ(WatchedCount(floating->handle, WM_TIMER, 1), 1);
    StopTimer(floating);
    EXPECT_FALSE(IsTimerRunning(floating));
    // Twice the interval goes by, so a timer that was still running would be noticed.
    w32c::clock::Advance(1000);
    Drain();
    EXPECT_EQ(WatchedCount(floating->handle, WM_TIMER, 1), 1);
}

TEST_F(WindowOpsTest, TooltipsTakeTheLowestFreeIdAndChildControlsAreFound) {
    Make(kMainWindowKind);
    SPlatformWindow* floating = Shown(3, {100, 100, 300, 300});
    for (int expected = 1; expected <= 4; ++expected)
        EXPECT_EQ(AddTooltip(floating, SRect{expected, 0, expected + 10, 10}), expected);
    // Frees an id in the middle: the next tooltip must take 3 and not 5.
    RemoveTooltip(floating, 3);
    RemoveTooltip(floating, 9);  // unknown: nothing
    EXPECT_EQ(AddTooltip(floating, SRect{0, 0, 20, 20}), 3);
    auto tools = w32c::tooltips::ToolsOf(GetTooltipWindow());
    ASSERT_EQ(tools.size(), 4u);
    for (auto& t : tools) {
        // All tools sit in the one shared control, so the owner window is what tells them apart.
        // The text is asked for by callback and not stored.
        EXPECT_EQ(t.hwnd, floating->handle);
        EXPECT_EQ(t.flags, UINT(TTF_SUBCLASS | TTF_TRANSPARENT));
        EXPECT_TRUE(t.callbackText);
    }
    EXPECT_EQ(SendMessageW(GetTooltipWindow(), TTM_GETMAXTIPWIDTH, 0, 0), 2000);
    // The control is owned by the main window, not by the floating window that uses it.
    EXPECT_EQ(GetWindow(GetTooltipWindow(), GW_OWNER), GetMainWindowHandle());
    RemoveAllTooltips(floating);
    EXPECT_TRUE(floating->tooltipIds.empty());
    EXPECT_TRUE(w32c::tooltips::ToolsOf(GetTooltipWindow()).empty());

    HWND control = CreateWindowExW(0, u"QvOpsProbe", u"", WS_CHILD, 0, 0, 10, 10, floating->handle,
                                   reinterpret_cast<HMENU>(uintptr_t(42)), nullptr, nullptr);
    // The class exists only if Probe has run before in this process, which depends on the tests
    // chosen. When the first attempt fails, it is registered and the creation repeated.
    if (!control) {
        Probe();  // registers the class
        control = CreateWindowExW(0, u"QvOpsProbe", u"", WS_CHILD, 0, 0, 10, 10, floating->handle,
                                  reinterpret_cast<HMENU>(uintptr_t(42)), nullptr, nullptr);
    }
    EXPECT_EQ(GetChild(floating, 42), control);
    EXPECT_EQ(GetChild(floating, 43), nullptr);
}

namespace {

// A data object that is one, or (accept false) an object that is none.
class FakeData final : public IDataObject {
public:
    explicit FakeData(bool accept) : accept_(accept) {}
    HRESULT QueryInterface(REFIID riid, void** object) override {
        // IUnknown is answered in both cases, so the refusing object is still a valid COM object
        // and just lacks the data interface.
        if (riid == IID_IUnknown || (accept_ && riid == IID_IDataObject)) {
            *object = static_cast<IDataObject*>(this);
            // A successful query hands out a reference, which the receiver has to release; the
            // tests check this through refs.
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    // Does not delete at 0, because the object lives on the stack of the test.
    ULONG Release() override { return --refs; }
    HRESULT GetData(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
    HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
    // Starts at 1 for the test's own hold, so 2 means that one other holder exists. Public so that
    // tests can read it.
    ULONG refs = 1;

private:
    bool accept_;
};

} // namespace

TEST_F(WindowOpsTest, DropNotificationsMapKeysPointsAndEffects) {
    SPlatformWindow* floating = Shown(3, {100, 100, 300, 300});
    POINT origin{0, 0};
    ClientToScreen(floating->handle, &origin);
    FakeData data(true);
    struct Case {
        int answer;
        DWORD allowed;
        DWORD effect;
    };
    // Answers 1, 2 and 3 mean copy, move and link, and count only if the source allows the effect:
    // 3 with copy alone gives none. Answers 0 and 9 name no effect.
    const Case cases[] = {{1, DROPEFFECT_COPY | DROPEFFECT_MOVE, DROPEFFECT_COPY},
                          {2, DROPEFFECT_COPY | DROPEFFECT_MOVE, DROPEFFECT_MOVE},
                          {3, DROPEFFECT_LINK, DROPEFFECT_LINK},
                          {3, DROPEFFECT_COPY, DROPEFFECT_NONE},
                          {0, 7, DROPEFFECT_NONE},
                          {9, 7, DROPEFFECT_NONE}};
    for (const Case& c : cases) {
        DropsSeen().clear();
        DropAnswer() = c.answer;
        // Goes in as the effects allowed and comes out as the one chosen, so it is set afresh for
        // each case.
        DWORD effect = c.allowed;
        EXPECT_EQ(DeliverDropNotification(floating, 1, &data, MK_LBUTTON | MK_MBUTTON | MK_SHIFT | MK_ALT,
                                          POINT{origin.x + 7, origin.y + 9}, &effect),
                  0);
        EXPECT_EQ(effect, c.effect) << c.answer << " " << c.allowed;
        ASSERT_EQ(DropsSeen().size(), 1u);
        const SPlatformNotification& n = DropsSeen()[0].notification;
        EXPECT_EQ(n.Word(0), 1);
        EXPECT_EQ(n.Word(1), 7);
        EXPECT_EQ(n.Word(2), 9);
        // The system's button flags are translated: left and middle, 1 and 0x10, become 1 and 4
        // here, while Shift and Alt go to word 4.
        EXPECT_EQ(n.Word(3), 1 | 4);
        EXPECT_EQ(n.Word(4), 1 | 2);
        // The allowed effects are passed on as they came, before the answer narrows them.
        EXPECT_EQ(n.Word(5), int32_t(c.allowed));
        EXPECT_EQ(n.object, &data);
    }
    DWORD effect = DROPEFFECT_COPY;
    // A missing record gives 1, while a window without a drop callback gives 0 and sets the effect
    // to none.
    EXPECT_EQ(DeliverDropNotification(nullptr, 1, &data, 0, POINT{0, 0}, &effect), 1);
    floating->callbacks.dropTarget = nullptr;
    EXPECT_EQ(DeliverDropNotification(floating, 1, &data, 0, POINT{0, 0}, &effect), 0);
    EXPECT_EQ(effect, DWORD(DROPEFFECT_NONE));
}

TEST_F(WindowOpsTest, TheRegisteredDropTargetHoldsTheDataFromEnterToDrop) {
    SPlatformWindow* floating = Shown(3, {100, 100, 300, 300});
    IDropTarget* target = w32c::ole::RegisteredDropTarget(floating->handle);
    ASSERT_NE(target, nullptr);
    FakeData data(true);
    FakeData stranger(false);
    DropAnswer() = 1;
    DWORD effect = DROPEFFECT_COPY;
    // No object and an object without the data interface are refused with different codes. Neither
    // call may keep a reference, as the later counts rely on.
    EXPECT_EQ(target->DragEnter(nullptr, 0, POINTL{0, 0}, &effect), E_INVALIDARG);
    EXPECT_EQ(target->DragEnter(&stranger, 0, POINTL{0, 0}, &effect), E_UNEXPECTED);
    ASSERT_EQ(target->DragEnter(&data, MK_LBUTTON, POINTL{150, 150}, &effect), S_OK);
    EXPECT_EQ(effect, DWORD(DROPEFFECT_COPY));
    // One reference belongs to the test and one to the drop target, which needs the object while
    // the drag goes on.
    EXPECT_EQ(data.refs, 2u);
    // The last call wrote its result into this variable, so the allowed effects are set again
    // before each further call.
    effect = DROPEFFECT_COPY;
    target->DragOver(MK_LBUTTON, POINTL{160, 150}, &effect);
    ASSERT_EQ(DropsSeen().size(), 2u);
    EXPECT_EQ(DropsSeen()[1].notification.Word(0), 1);
    // DragOver is given no data object, so the one in the notification comes from what DragEnter
    // kept.
    EXPECT_EQ(DropsSeen()[1].notification.object, &data);
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(target->Drop(&data, 0, POINTL{160, 150}, &effect), S_OK);
    EXPECT_EQ(effect, DWORD(DROPEFFECT_COPY));
    // Word 0 tells the stages apart: 1 for entering and moving, 3 for leaving and 4 for the drop.
    EXPECT_EQ(DropsSeen().back().notification.Word(0), 4);
    EXPECT_EQ(data.refs, 1u);  // let go after the drop

    // Something that is no data object drops nothing.
    DropsSeen().clear();
    effect = DROPEFFECT_COPY;
    // The call succeeds but reports no effect, and the window's callback is not asked.
    EXPECT_EQ(target->Drop(&stranger, 0, POINTL{160, 150}, &effect), S_OK);
    EXPECT_EQ(effect, DWORD(DROPEFFECT_NONE));
    EXPECT_TRUE(DropsSeen().empty());
    target->DragEnter(&data, 0, POINTL{150, 150}, &effect);
    EXPECT_EQ(target->DragLeave(), S_OK);
    EXPECT_EQ(DropsSeen().back().notification.Word(0), 3);
    // Leaving has to release the object just as the drop did, or the count would still be 2.
    EXPECT_EQ(data.refs, 1u);
}

TEST_F(WindowOpsTest, KeysReleasedInsideADialogAreReportedAfterIt) {
    SPlatformWindow* main = Shown(kMainWindowKind, {100, 100, 500, 400});
    ti::Click(200, 200);
    Drain();
    ti::KeyDown(VK_LSHIFT);
    ti::KeyDown(VK_RCONTROL);
    Drain();
    // Records both keys as down, which is what the later comparison starts from.
    SaveKeyState();
    ti::KeyUp(VK_LSHIFT);  // released while the dialog had the keys
    Drain();
    // Cleared after the release was handled, so the log holds just what ReleaseKeysLostInDialog
    // reports.
    KeysSeen().clear();
    ReleaseKeysLostInDialog();
    // The shared Shift entry and the left one, in key order; Ctrl is still down.
    ASSERT_EQ(KeysSeen().size(), 2u);
    EXPECT_EQ(KeysSeen()[0].notification.Word(1), KeyCodeFromVirtualKey(VK_SHIFT));
    EXPECT_EQ(KeysSeen()[1].record, main);
    EXPECT_EQ(KeysSeen()[1].notification.Word(0), 2);
    EXPECT_EQ(KeysSeen()[1].notification.Word(1), kKeyCodeLeftShift);
    EXPECT_EQ(KeysSeen()[1].notification.Word(3), 1);

    KeysSeen().clear();
    uint8_t flags[256] = {};
    // The table is indexed by virtual key and walked upwards, so the right Shift, 0xA1, is
    // reported before the left Alt, 0xA4, whatever order they are set in here.
    flags[VK_RSHIFT] = 1;
    flags[VK_LMENU] = 1;
    SendKeyUps(flags);
    ASSERT_EQ(KeysSeen().size(), 2u);
    EXPECT_EQ(KeysSeen()[0].notification.Word(1), kKeyCodeRightShift);
    EXPECT_EQ(KeysSeen()[1].notification.Word(1), kKeyCodeLeftAlt);
    // Releases the last key, so no pressed key is left behind at the end of the test.
    ti::KeyUp(VK_RCONTROL);
    Drain();
}

TEST_F(WindowOpsTest, OperationsOnMissingWindowsDoNothing) {
    SPlatformWindow bare;  // a record whose window never came or is gone
    // Both ways of having no window are tried: no record at all, and a record whose handle was
    // never set.
    for (SPlatformWindow* r : {static_cast<SPlatformWindow*>(nullptr), &bare}) {
        Close(r);
        Minimise(r);
        Show(r, true);
        Invalidate(r, SRect{0, 0, 10, 10});
        SetFrame(r, SRect{0, 0, 10, 10});
        SetTitle(r, ZTString("x"));
        SetOpacity(r, ZTChannel(uint8_t(3)));
        SetMouseTransparent(r, true);
        EXPECT_FALSE(IsVisible(r));
        EXPECT_FALSE(IsActive(r));
        EXPECT_FALSE(IsMinimised(r));
        EXPECT_EQ(GetFrame(r), (SRect{0, 0, 0, 0}));
        EXPECT_EQ(GetClient(r), (SRect{0, 0, 0, 0}));
        EXPECT_EQ(GetPlacement(r), (SRect{0, 0, 0, 0}));
        SPoint p{1, 2};
        EXPECT_FALSE(ClientToScreenPoint(r, p));
        // A failed conversion must leave the point as it was, since it works in place.
        EXPECT_EQ(p, (SPoint{1, 2}));
        EXPECT_FALSE(SetWindowCapture(r));
        EXPECT_FALSE(SetWindowFocus(r));
        EXPECT_FALSE(StartTimer(r, ZTTimeSecond(int64_t(5))));
        EXPECT_FALSE(IsTimerRunning(r));
        // Ids start at 1, so 0 can mean that no tooltip was added.
        EXPECT_EQ(AddTooltip(r, SRect{0, 0, 5, 5}), 0);
        EXPECT_EQ(GetHookedButtons(r), 0u);
        EXPECT_FALSE(IsKeyDown(r, kKeyCodeLeftShift));
        EXPECT_EQ(GetChild(r, 1), nullptr);
    }
    // The calls in the loop must not store anything either: a record that claimed a setting its
    // window never got would mislead later code.
    EXPECT_EQ(bare.mouseTransparent, 0);
    EXPECT_TRUE(bare.title.GetView().empty());
    // The track sizes need only the record.
    SetMinimumTrackSize(&bare, SSize{100, 80});
    SetMaximumTrackSize(&bare, SSize{900, 700});
    // The flag tells a size that was given from one left at its default, so zero needs no special
    // meaning.
    EXPECT_EQ(bare.minimumTrackSize.given, 1);
    EXPECT_EQ(bare.minimumTrackSize.width, 100);
    EXPECT_EQ(bare.maximumTrackSize.height, 700);
    SetMinimumTrackSize(nullptr, SSize{1, 1});
}

TEST_F(WindowOpsTest, InputMethodOpenModeAndCompletion) {
    // Static so that the callback can read it without a capture. The line below resets it, as a
    // static keeps its value when the test is repeated.
    static int compositionOpen = 0;
    compositionOpen = 0;
    // Set before the window is made, because the callbacks are handed over at creation.
    callbacks_.inputMethod = [](SPlatformWindow*, SPlatformNotification* n) {
        // A notification with 6 in word 0 asks whether a composition is open, and the answer goes
        // into word 1.
        if (n->Word(0) == 6) n->SetWord(1, compositionOpen);
        return 1;
    };
    SPlatformWindow* main = Shown(kMainWindowKind, {100, 100, 500, 400});
    ti::Click(200, 200);
    Drain();
    HIMC context = ImmGetContext(main->handle);
    ASSERT_NE(context, nullptr);

    SetInputMethodOpen(main, false);
    EXPECT_FALSE(IsInputMethodOpen(main));
    // Gives the context a mode and a sentence value that the next calls can be seen to keep or
    // change.
    ImmSetConversionStatus(context, IME_CMODE_KATAKANA, 8);
    SetNativeInputMode(main);  // closed: left alone
    DWORD conversion = 0, sentence = 0;
    ImmGetConversionStatus(context, &conversion, &sentence);
    EXPECT_EQ(conversion, DWORD(IME_CMODE_KATAKANA));
    SetInputMethodOpen(main, true);
    EXPECT_TRUE(IsInputMethodOpen(main));
    EXPECT_TRUE(ImmGetOpenStatus(context));
    SetNativeInputMode(main);
    ImmGetConversionStatus(context, &conversion, &sentence);
    EXPECT_EQ(conversion, DWORD(IME_CMODE_NATIVE | IME_CMODE_FULLSHAPE));
    // The sentence mode is still 8, so switching to native input has to read the present status
    // and replace just the conversion part.
    EXPECT_EQ(sentence, 8u);

    // Completion only when the view says a composition is open.
    w32c::testime::Start(main->handle);
    w32c::testime::Compose(main->handle, {{u"abc", ATTR_INPUT}});
    CompleteComposition(main);
    // Without a buffer the call returns the length of the text. A positive length means that the
    // composition is untouched, because the callback still answers 0.
    EXPECT_GT(ImmGetCompositionStringW(context, GCS_COMPSTR, nullptr, 0), 0);
    compositionOpen = 1;
    CompleteComposition(main);
    EXPECT_LE(ImmGetCompositionStringW(context, GCS_COMPSTR, nullptr, 0), 0);
    // A context taken from a window has to be given back to the same window.
    ImmReleaseContext(main->handle, context);
    Drain();

    SPlatformWindow bare;
    SetInputMethodOpen(&bare, true);
    EXPECT_FALSE(IsInputMethodOpen(&bare));
    CompleteComposition(nullptr);
}

TEST_F(WindowOpsTest, AChildWindowStaysAboveItsParentAndOwnsNothingElse) {
    SPlatformWindow* main = Shown(kMainWindowKind, {100, 100, 700, 600});
    SPlatformWindow* dialog = Shown(3, {150, 150, 450, 400}, kWindowCaption, 1);
    SPlatformWindow* child = Make(3, 1, kWindowCaption, dialog);
    EXPECT_EQ(GetChildOf(dialog), child);
    // A window with a parent is owned by that parent, while the dialog, made without one, is owned
    // by the anchor of its level.
    EXPECT_EQ(GetWindow(child->handle, GW_OWNER), dialog->handle);
    EXPECT_EQ(GetWindow(dialog->handle, GW_OWNER), GetLevelAnchor(1));
    SetFrame(child, SRect{200, 200, 400, 350});
    Show(child, true);
    // The point lies inside the child, the dialog and the main window at once, so the child
    // becomes active only if it is on top.
    ti::Click(300, 300);
    Drain();
    EXPECT_TRUE(IsActive(child));
    // The child lies above its parent, which lies above the main window.
    auto above = [](HWND upper, HWND lower) {
        // Walks upwards from the lower window, and meeting the other one on the way proves that it
        // lies above. Reaching the top without it gives false.
        for (HWND h = GetWindow(lower, GW_HWNDPREV); h; h = GetWindow(h, GW_HWNDPREV))
            if (h == upper) return true;
        return false;
    };
    EXPECT_TRUE(above(child->handle, dialog->handle));
    EXPECT_TRUE(above(dialog->handle, main->handle));
    EXPECT_TRUE(IsWindowEnabled(child->handle));
    SetTitle(child, ZTString("Options"));
    WCHAR text[32];
    GetWindowTextW(child->handle, text, 32);
    EXPECT_EQ(std::u16string(text), u"Options");
    EXPECT_EQ(GetFrame(child), (SRect{200, 200, 400, 350}));
    // Taking the child down hands activation back to its parent.
    HWND childHandle = child->handle;
    // Taken out of the list before it is freed, so the teardown does not free it again.
    made_.erase(std::find(made_.begin(), made_.end(), child));
    FreePlatformWindow(child);
    Drain();
    EXPECT_FALSE(IsWindow(childHandle));
    // The parent must forget its child when the child goes, or it would keep a pointer to a freed
    // record.
    EXPECT_EQ(GetChildOf(dialog), nullptr);
    EXPECT_TRUE(IsActive(dialog));
}
