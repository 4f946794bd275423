/*
 * Drives the platform window layer with simulated input and a test clock, and checks ownership,
 * activation, modal loops, input hooks and destruction. The fixture registers an application,
 * creates window records through Make and remembers them in made_, which teardown passes to the
 * framework's take-down. Input and posted events take effect only when messages are pumped, so
 * tests drain the queue or run a modal loop before they look at results. The default event handler
 * writes to one static list that SetUp empties. A test that frees a record itself must first take
 * it out of made_.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTNamedString.h"
#include "framework/app/ZTThread.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/platform/MessageLoopWin.h"
#include "framework/platform/PlatformFrameworkWin.h"
#include "framework/platform/PlatformWindowWin.h"
#include "framework/platform/SPlatformApplication.h"
#include "framework/platform/WindowTableWin.h"
#include "framework/platform/tests/FrameworkTeardown.h"
#include "win32compat/kernel/Clock.h"
#include "win32compat/testing/TestInput.h"
#include "win32compat/Windows.h"

using namespace Zantor::Legacy;
namespace ti = w32c::testinput;

namespace {

// SetUp passes the length as a literal 38: 36 characters of identifier and two braces. The same
// text is expected as the class name of the main window.
constexpr const char16_t* kAppId = u"{0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d}";

// The handlers are lambdas without captures, so they can reach the events only through static
// storage. The list outlives a single test, which is why SetUp empties it.
std::vector<std::pair<SPlatformWindow*, uint32_t>>& WindowEvents() {
    static std::vector<std::pair<SPlatformWindow*, uint32_t>> v;
    return v;
}

// Order matters at both ends: the application is registered before a test can create a window, and
// at the end the windows go while it is still registered.
class PlatformWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ti::SetDesktop(nullptr);
        ti::Reset();
        w32c::clock::EnableTestClock();
        app_.applicationId = Zantor::ZTString(kAppId, 38);
        SetPlatformApplication(&app_);
        WindowEvents().clear();
        callbacks_.windowEvent = [](SPlatformWindow* r, uint32_t word) {
            WindowEvents().emplace_back(r, word);
            // Words from 1000 up double as modal results: posting 5 is merely recorded, posting
            // 1001 is recorded and also ends the loop of that window with 1001.
            if (word >= 1000) EndModalLoop(r, word);
            return 1;
        };
    }

    void TearDown() override {
        pt::TakeDownFramework(made_);
        SetPlatformApplication(nullptr);
        ti::Reset();
        w32c::clock::DisableTestClock();
    }

    // The record enters made_ only after creation has returned, so a throwing creation leaves the
    // list as it was. Kind comes first here but follows level and flags in CreatePlatformWindow.
    SPlatformWindow* Make(int32_t kind, int32_t level = 0, uint32_t flags = 0, SPlatformWindow* parent = nullptr) {
        SPlatformWindow* r = CreatePlatformWindow(callbacks_, level, flags, kind, 0, parent, nullptr);
        made_.push_back(r);
        return r;
    }

    // The rectangle holds edges, while SetWindowPos wants a size: {100, 100, 500, 400} gives 400
    // by 300 pixels at (100, 100). Draining at the end lets the messages caused by showing be
    // handled before the test goes on.
    void Show(SPlatformWindow* r, RECT at) {
        SetWindowPos(r->handle, nullptr, at.left, at.top, at.right - at.left, at.bottom - at.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        ShowWindow(r->handle, SW_SHOW);
        DrainPendingMessages(&app_);
    }

    void Drain() { DrainPendingMessages(&app_); }

    SPlatformApplication app_;
    SPlatformWindowCallbacks callbacks_{};
    std::vector<SPlatformWindow*> made_;
};

HWND OwnerOf(HWND h) { return reinterpret_cast<HWND>(GetWindowLongPtrW(h, GWLP_HWNDPARENT)); }

} // namespace

// The application names its user-data root once the framework has started: the start-up gives the
// foundation the named-string table to keep it in.
TEST_F(PlatformWindowTest, StartUpLetsTheApplicationSetItsUserDataRoot) {
    Zantor::ZTIdentifierRegistry::Create();
    StartPlatformFramework();
    // The names go from the inside out: the second argument becomes the folder directly under
    // Documents, the first one the folder within it.
    Zantor::SetUserDataRoot(Zantor::ZTString("Hub"), Zantor::ZTString("Quilvane"));
    Zantor::ZTString stored, expected;
    Zantor::GetNamedString(Zantor::UserDataRootIdentifier.Get(), stored);
    Zantor::GetSpecialFolderPath(expected, Zantor::kSpecialFolderDocuments);
    Zantor::AppendPath(expected, Zantor::ZTString("Quilvane"));
    Zantor::AppendPath(expected, Zantor::ZTString("Hub"));
    EXPECT_EQ(std::u16string(stored.GetView()), std::u16string(expected.GetView()));
    StopPlatformFramework();
}

TEST_F(PlatformWindowTest, MainWindowLifeFromCreationToDestruction) {
    SPlatformWindow* main = Make(kMainWindowKind);
    ASSERT_TRUE(HasWindowHandle(main));
    EXPECT_EQ(GetMainWindowHandle(), main->handle);
    EXPECT_EQ(GetMainWindow(), main);
    // Threads hand their events to the application through the main window.
    EXPECT_EQ(Zantor::GetApplicationMessageWindow(), main->handle);
    EXPECT_TRUE(IsFrameworkWindow(main->handle));
    WCHAR name[64] = {};
    GetClassNameW(main->handle, name, 64);
    EXPECT_EQ(std::u16string(name), kAppId);
    EXPECT_EQ(GetWindowTextLengthW(main->handle), 0);  // no version resource, no title

    // The anchors chain from the main window, invisible to everyone.
    HWND owner = main->handle;
    // Level 0 is skipped since the main window itself heads the chain. Moving owner along checks
    // that each further anchor is owned by the anchor one level below it.
    for (int level = 1; level < kWindowLevelCount; ++level) {
        HWND a = GetLevelAnchor(level);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(OwnerOf(a), owner) << level;
        EXPECT_FALSE(IsFrameworkWindow(a));
        owner = a;
    }

    Show(main, {100, 100, 500, 400});
    ti::Click(200, 200);
    Drain();
    EXPECT_TRUE(IsApplicationActive());
    EXPECT_EQ(GetActiveWindow(), main->handle);
    POINT p{300, 300};
    EXPECT_EQ(WindowFromScreenPoint(p), main);
    EXPECT_EQ(WindowFromScreenPoint(POINT{5, 5}), nullptr);

    // Painting leaves nothing to update.
    InvalidateRect(main->handle, nullptr, FALSE);
    UpdateWindow(main->handle);
    RECT r;
    EXPECT_FALSE(GetUpdateRect(main->handle, &r, FALSE));

    // Window events from another thread arrive on the UI thread, in order.
    std::thread worker([main] {
        for (uint32_t w : {7u, 8u}) EXPECT_TRUE(PostWindowEvent(main, w));
    });
    // Joining before draining puts both events in the queue first, so the check depends on no
    // timing. The list needs no lock, since the handler runs on the draining thread.
    worker.join();
    Drain();
    ASSERT_EQ(WindowEvents().size(), 2u);
    EXPECT_EQ(WindowEvents()[0], std::make_pair(main, 7u));
    EXPECT_EQ(WindowEvents()[1], std::make_pair(main, 8u));

    HWND h = main->handle;
    made_.clear();
    FreePlatformWindow(main);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(GetMainWindowHandle(), nullptr);
    EXPECT_EQ(Zantor::GetApplicationMessageWindow(), nullptr);
}

TEST_F(PlatformWindowTest, SecondMainWindowThrowsAndLeavesFirstAlone) {
    SPlatformWindow* main = Make(kMainWindowKind);
    try {
        Make(kMainWindowKind);
        FAIL() << "no exception";
    } catch (const Zantor::ZTException& e) {
        EXPECT_EQ(e.GetCode(), 1);
    }
    EXPECT_EQ(made_.size(), 1u);
    EXPECT_EQ(GetMainWindowHandle(), main->handle);
    EXPECT_TRUE(IsWindow(main->handle));
}

TEST_F(PlatformWindowTest, ParentChecks) {
    Make(kMainWindowKind);
    SPlatformWindow* a = Make(3, 1);
    SPlatformWindow* child = Make(3, 1, 0, a);
    EXPECT_EQ(GetChildOf(a), child);
    EXPECT_EQ(GetParentOf(child), a);
    EXPECT_EQ(OwnerOf(child->handle), a->handle);
    // Turns the outcome into a number: the code of the exception, or 0 if creation went through.
    // Both refusals below give 2, whereas a second main window gives 1.
    auto codeOf = [&](int32_t kind, int32_t level, SPlatformWindow* parent) {
        try {
            CreatePlatformWindow(callbacks_, level, 0, kind, 0, parent, nullptr);
        } catch (const Zantor::ZTException& e) {
            return static_cast<int>(e.GetCode());
        }
        return 0;
    };
    EXPECT_EQ(codeOf(3, 1, a), 2);      // has a child already
    EXPECT_EQ(codeOf(3, 2, child), 2);  // other level
    EXPECT_EQ(GetChildOf(child), nullptr);
}

TEST_F(PlatformWindowTest, StylesAndClasses) {
    struct Case {
        int32_t kind;
        uint32_t flags;
        DWORD style;
        DWORD extended;
    };
    const Case cases[] = {
        {3, 0x20, WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX, 0},
        {2, 0x02 | 0x04, WS_OVERLAPPED | WS_THICKFRAME | WS_CAPTION, 0},
        {7, 0x04 | 0x40, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MAXIMIZEBOX, WS_EX_APPWINDOW},
        {3, 0x80 | 0x10, WS_POPUP | WS_SYSMENU, WS_EX_LAYERED},
    };
    for (auto& c : cases) {
        DWORD style = 0, extended = 0;
        ComputeWindowStyles(c.kind, style, extended, c.flags);
        EXPECT_EQ(style, c.style) << c.kind << " " << c.flags;
        EXPECT_EQ(extended, c.extended) << c.kind << " " << c.flags;
    }
    Make(kMainWindowKind);
    // A drop shadow is a class style, not a window style, so it has to be read from the class
    // registered under the window's class name.
    auto classOf = [](SPlatformWindow* r) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        WCHAR name[128] = {};
        GetClassNameW(r->handle, name, 128);
        GetClassInfoExW(nullptr, name, &wc);
        return wc.style;
    };
    EXPECT_EQ(classOf(Make(3, 1, 0x20)) & CS_DROPSHADOW, static_cast<UINT>(CS_DROPSHADOW));
    EXPECT_EQ(classOf(Make(3, 1, 0x80)) & CS_DROPSHADOW, 0u);
    EXPECT_EQ(classOf(Make(3, 1, 0x200)) & CS_DROPSHADOW, 0u);
    EXPECT_EQ(classOf(Make(7, 1)) & CS_DROPSHADOW, 0u);
}

TEST_F(PlatformWindowTest, LevelAnchorsFollowTheWindowOfTheirLevel) {
    Make(kMainWindowKind);
    SPlatformWindow* one = Make(3, 1);
    EXPECT_EQ(OwnerOf(one->handle), GetLevelAnchor(1));
    // Creation brought the level forward: the next level's anchor is owned by the new window.
    EXPECT_EQ(OwnerOf(GetLevelAnchor(2)), one->handle);
    SPlatformWindow* modal = Make(3, 1, 0, one);
    EXPECT_EQ(OwnerOf(GetLevelAnchor(2)), modal->handle);
    // Windows destroys owned windows together with their owner, so an anchor must be able to leave
    // a framework window. Releasing through one moves it back to the level 1 anchor even though
    // modal, its child, held it.
    ReleaseLevelAnchor(one);
    EXPECT_EQ(OwnerOf(GetLevelAnchor(2)), GetLevelAnchor(1));
    // The anchor goes to the end of the parent chain: asked for one, it lands on its modal child.
    BringLevelForward(one);
    EXPECT_EQ(OwnerOf(GetLevelAnchor(2)), modal->handle);

    SPlatformWindow* top = Make(3, 6);
    HWND before = OwnerOf(GetLevelAnchor(6));
    BringLevelForward(top);
    ReleaseLevelAnchor(top);
    EXPECT_EQ(OwnerOf(GetLevelAnchor(6)), before);
    BringLevelForward(nullptr);
    ReleaseLevelAnchor(nullptr);
}

TEST_F(PlatformWindowTest, ClosingActiveModalChildActivatesParent) {
    SPlatformWindow* main = Make(kMainWindowKind);
    Show(main, {0, 0, 800, 600});
    SPlatformWindow* a = Make(3, 1);
    Show(a, {100, 100, 400, 400});
    SPlatformWindow* b = Make(3, 1, 0, a);
    Show(b, {150, 150, 300, 300});
    ti::Click(200, 200);
    Drain();
    ASSERT_TRUE(IsApplicationActive());
    ASSERT_EQ(GetActiveWindow(), b->handle);
    // Destroying removes the window but keeps the record, so b can stay in made_, unlike after
    // FreePlatformWindow.
    DestroyPlatformWindow(b, true);
    Drain();
    EXPECT_EQ(GetActiveWindow(), a->handle);
    EXPECT_EQ(GetChildOf(a), nullptr);

    // Without a parent the next visible framework window below takes over.
    DestroyPlatformWindow(a, true);
    Drain();
    EXPECT_EQ(GetActiveWindow(), main->handle);
}

TEST_F(PlatformWindowTest, ModalLoopEndsOnceWithFirstResult) {
    SPlatformWindow* main = Make(kMainWindowKind);
    Show(main, {0, 0, 800, 600});
    SPlatformWindow* dialog = Make(3, 1);
    // The events wait in the queue until the loop runs. It records 5, takes 1001 as its result,
    // and keeps that result whether 1002 is handled inside the loop or by the later Drain.
    PostWindowEvent(dialog, 5);
    PostWindowEvent(dialog, 1001);
    PostWindowEvent(dialog, 1002);
    EXPECT_FALSE(IsInModalLoop(dialog));
    EXPECT_EQ(RunModalLoop(dialog), 1001);
    EXPECT_FALSE(IsInModalLoop(dialog));
    Drain();
    EXPECT_EQ(WindowEvents().size(), 3u);
    EXPECT_EQ(RunModalLoop(nullptr), 0);
}

TEST_F(PlatformWindowTest, NestedModalLoopIsRefusedAndQuitEndsBothLoops) {
    SPlatformWindow* main = Make(kMainWindowKind);
    SPlatformWindow* dialog = Make(3, 1);
    static intptr_t nested = -1;
    // The static is initialised once per process, so it is set again for repeated runs. As -1 is
    // not the answer expected from the refused loop, the check for 0 also proves that the handler
    // ran.
    nested = -1;
    callbacks_.windowEvent = [](SPlatformWindow* r, uint32_t word) {
        if (word == 1) {
            nested = RunModalLoop(r);  // already running one
            PostQuitMessage(6);
        }
        return 1;
    };
    dialog->callbacks = callbacks_;
    PostWindowEvent(dialog, 1);
    // The quit ends the dialog's loop with 0 and is passed on to the outer loop, which returns 2
    // for it. The exit code reads 0 although the quit was posted with 6.
    EXPECT_EQ(RunModalLoop(dialog), 0);
    EXPECT_EQ(nested, 0);
    int stop = 0;
    EXPECT_EQ(RunMessageLoop(&app_, &stop, 0, nullptr, nullptr), 2);
    EXPECT_EQ(Zantor::GetExitCode(), 0);  // the modal loop passed the quit on
    (void)main;
}

// A throw that ends a modal loop is said on the error stream; the record lets go of the loop, the dialog
// answers 0 and its next loop runs as usual.
TEST_F(PlatformWindowTest, AThrowEndingAModalLoopIsSaidAndTheNextLoopRuns) {
    Make(kMainWindowKind);
    SPlatformWindow* dialog = Make(3, 1);
    // The action belongs to no particular record and stays set until replaced. It has to be
    // cleared before the second RunModalLoop, which would otherwise throw again.
    SetModalLoopStartAction([](SPlatformWindow*) { throw Zantor::ZTException(2, __FILE__, __LINE__, "scripted failure"); });
    testing::internal::CaptureStderr();
    const intptr_t answer = RunModalLoop(dialog);
    const std::string said = testing::internal::GetCapturedStderr();
    SetModalLoopStartAction(nullptr);
    EXPECT_EQ(answer, 0);
    EXPECT_FALSE(IsInModalLoop(dialog));
    EXPECT_NE(said.find("modal loop ended by an uncaught exception"), std::string::npos) << said;
    EXPECT_NE(said.find("scripted failure"), std::string::npos) << said;
    PostWindowEvent(dialog, 1001);
    EXPECT_EQ(RunModalLoop(dialog), 1001);
}

TEST_F(PlatformWindowTest, DestroyingWindowEndsItsModalLoopAndRefusesPosts) {
    Make(kMainWindowKind);
    SPlatformWindow* dialog = Make(3, 1);
    callbacks_.windowEvent = [](SPlatformWindow* r, uint32_t) {
        DestroyPlatformWindow(r, true);
        // The post is refused at once, within the handler that destroyed the window, though the
        // record can still be read. With no result given, the loop answers 0.
        EXPECT_FALSE(PostWindowEvent(r, 3));
        return 1;
    };
    dialog->callbacks = callbacks_;
    PostWindowEvent(dialog, 1);
    EXPECT_EQ(RunModalLoop(dialog), 0);
    EXPECT_FALSE(HasWindowHandle(dialog));
}

TEST_F(PlatformWindowTest, KeyboardHookKeepsSideEntries) {
    SPlatformWindow* main = Make(kMainWindowKind);
    Show(main, {0, 0, 800, 600});
    ti::Click(100, 100);
    Drain();
    ti::KeyDown(VK_RSHIFT);
    Drain();
    // 0x80 is the high bit that marks a key as held. Pressing the right Shift sets its own entry
    // and the general Shift entry but not the left one; the release must clear both.
    EXPECT_EQ(GetHookedKeyState(VK_SHIFT), 0x80);
    EXPECT_EQ(GetHookedKeyState(VK_RSHIFT), 0x80);
    EXPECT_EQ(GetHookedKeyState(VK_LSHIFT), 0);
    ti::KeyUp(VK_RSHIFT);
    Drain();
    EXPECT_EQ(GetHookedKeyState(VK_SHIFT), 0);
    EXPECT_EQ(GetHookedKeyState(VK_RSHIFT), 0);
    EXPECT_EQ(GetHookedKeyState(VK_LSHIFT), 0);

    ti::MoveTo(120, 130);
    ti::ButtonDown(VK_RBUTTON);
    Drain();
    EXPECT_EQ(GetHookedMouseButtons(), 2u);
    EXPECT_EQ(GetHookedMousePosition().x, 120);
    ti::ButtonUp(VK_RBUTTON);
    Drain();
    EXPECT_EQ(GetHookedMouseButtons(), 0u);
    const std::pair<int, uint32_t> extra[] = {{VK_MBUTTON, 4u}, {VK_XBUTTON1, 8u}, {VK_XBUTTON2, 16u}};
    for (auto [button, bit] : extra) {
        ti::ButtonDown(button);
        Drain();
        EXPECT_EQ(GetHookedMouseButtons(), bit) << button;
        ti::ButtonUp(button);
        Drain();
        EXPECT_EQ(GetHookedMouseButtons(), 0u) << button;
    }
}

TEST_F(PlatformWindowTest, ScreenPointOverChildFindsItsFrameworkWindow) {
    SPlatformWindow* main = Make(kMainWindowKind);
    Show(main, {0, 0, 800, 600});
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"QvPlainChild";
    ASSERT_NE(RegisterClassExW(&wc), 0);
    HWND child = CreateWindowExW(0, u"QvPlainChild", u"", WS_CHILD | WS_VISIBLE, 10, 10, 100, 100, main->handle,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    POINT p{50, 50};
    // The child covers 10 to 110 in client coordinates, so (50, 50) lies on it; both lookups want
    // screen coordinates. The plain child has no record, and the search has to climb to its
    // framework window.
    ClientToScreen(main->handle, &p);
    EXPECT_EQ(WindowFromPoint(p), child);
    EXPECT_EQ(WindowFromScreenPoint(p), main);
    DestroyWindow(child);
    UnregisterClassW(u"QvPlainChild", nullptr);
}

TEST_F(PlatformWindowTest, NoticeGoesToWindowOrMainWindow) {
    SPlatformWindow* main = Make(kMainWindowKind);
    SPlatformWindow* other = Make(3, 1);
    PostApplicationNotice(other);
    EXPECT_EQ(GetApplicationNoticeTarget(), other->handle);
    // With null the message goes to the main window, yet the stored target becomes null. In both
    // cases lParam carries the handle of the window that receives it.
    PostApplicationNotice(nullptr);
    EXPECT_EQ(GetApplicationNoticeTarget(), nullptr);
    std::vector<std::pair<HWND, LPARAM>> got;
    MSG m;
    while (PeekMessageW(&m, nullptr, WM_ZTNOTICE, WM_ZTNOTICE, PM_REMOVE)) got.emplace_back(m.hwnd, m.lParam);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], std::make_pair(other->handle, reinterpret_cast<LPARAM>(other->handle)));
    EXPECT_EQ(got[1], std::make_pair(main->handle, reinterpret_cast<LPARAM>(main->handle)));
}

TEST_F(PlatformWindowTest, TopmostWindowOfLevelAndActivationOnlyWhileActive) {
    SPlatformWindow* main = Make(kMainWindowKind);
    Show(main, {0, 0, 800, 600});
    SPlatformWindow* low = Make(3, 1);
    Show(low, {10, 10, 200, 200});
    SPlatformWindow* high = Make(3, 1);
    Show(high, {20, 20, 220, 220});
    SPlatformWindow* hidden = Make(3, 1);  // never shown
    // low and high share level 1, and high was shown last, so it answers for both. A hidden window
    // gets itself back even with visible ones on its level.
    EXPECT_EQ(FindTopmostWindowOfLevel(low), high);
    EXPECT_EQ(FindTopmostWindowOfLevel(high), high);
    EXPECT_EQ(FindTopmostWindowOfLevel(hidden), hidden);

    ti::Click(400, 400);
    Drain();
    ASSERT_TRUE(IsApplicationActive());
    ASSERT_EQ(GetActiveWindow(), main->handle);
    // Only the framework's flag changes; Windows still has main active. While the flag is off,
    // ActivateWindow refuses with null, and once it is on it returns the window that was active
    // before.
    SetApplicationActive(false);  // as after WM_ACTIVATEAPP with false
    EXPECT_EQ(ActivateWindow(low), nullptr);
    EXPECT_EQ(GetActiveWindow(), main->handle);
    SetApplicationActive(true);
    EXPECT_EQ(ActivateWindow(low), main->handle);
    EXPECT_EQ(GetActiveWindow(), low->handle);
    EXPECT_EQ(OwnerOf(GetLevelAnchor(2)), low->handle);
}

TEST_F(PlatformWindowTest, NullRecordsAreTolerated) {
    EXPECT_FALSE(HasWindowHandle(nullptr));
    EXPECT_EQ(GetLevelOf(nullptr), 0);
    EXPECT_EQ(GetKindOf(nullptr), 0);
    EXPECT_EQ(ActivateWindow(nullptr), nullptr);
    EXPECT_FALSE(PostWindowEvent(nullptr, 1));
    DestroyPlatformWindow(nullptr, true);
    DetachWindow(nullptr, true);
    EndModalLoop(nullptr, 3);
    FreePlatformWindow(nullptr);
    EXPECT_EQ(GetMainWindow(), nullptr);
}

TEST_F(PlatformWindowTest, DetachingActiveMainWindowHandsNothingOn) {
    SPlatformWindow* main = Make(kMainWindowKind);
    SPlatformWindow* free = Make(3, 0);
    Show(free, {850, 100, 1000, 300});
    Show(main, {0, 0, 800, 600});
    ti::Click(100, 100);
    Drain();
    ASSERT_EQ(GetActiveWindow(), main->handle);
    // Detaching leaves the window itself in place: main keeps activation now and can even receive
    // it again at the end, when free is detached.
    DetachWindow(main, true);
    Drain();
    EXPECT_EQ(GetActiveWindow(), main->handle);
    // The same for the other window hands activation to the next one below it.
    ti::Click(900, 200);
    Drain();
    ASSERT_EQ(GetActiveWindow(), free->handle);
    DetachWindow(free, true);
    Drain();
    EXPECT_EQ(GetActiveWindow(), main->handle);
}

TEST_F(PlatformWindowTest, WindowFreedInsideItsModalLoopEndsTheLoopSafely) {
    Make(kMainWindowKind);
    SPlatformWindow* dialog = Make(3, 1);
    made_.pop_back();  // freed by its own handler
    callbacks_.windowEvent = [](SPlatformWindow* r, uint32_t word) {
        if (word == 1001) EndModalLoop(r, word);  // a result already given does not keep the record alive
        FreePlatformWindow(r);
        return 1;
    };
    // Word 1 frees the record without a result and gives 0; word 1001 stores a result first, which
    // must survive the record. The second dialog is taken out of made_ too, since its handler
    // frees it.
    for (uint32_t word : {1u, 1001u}) {
        SPlatformWindow* r = word == 1 ? dialog : Make(3, 1);
        if (word != 1) made_.pop_back();
        r->callbacks = callbacks_;
        ASSERT_TRUE(PostWindowEvent(r, word));
        EXPECT_EQ(RunModalLoop(r), word == 1 ? 0 : 1001) << word;
    }
}
