// The window registry: blocking by modal dialogs, menus and popups with the boards' enabled states the
// platform keeps, the key window after platform activation, focus events when the application is
// (de)activated, modal modes, the handler tables and the hooks the registry installs.
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/app/ZTCommandDispatcher.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTKeyboardEventParameter.h"
#include "framework/app/ZTModalMode.h"
#include "framework/app/ZTPeriodicTick.h"
#include "framework/app/ZTWindowHooks.h"
#include "framework/graphics/ZTMenu.h"
#include "framework/platform/WindowTableWin.h"
#include "framework/ui/controls/ZTMenuBar.h"
#include "framework/ui/tests/WindowTestKit.h"
#include "framework/ui/window/ZTSash.h"

using namespace Zantor;
namespace ti = w32c::testinput;

namespace {

// Shows windows of chosen level, kind and options, then compares what the windows and the registry
// answer with the flag kept in the platform record, so a state that is computed but not passed on
// to the platform fails as well. Activation comes from simulated clicks, and pumping delivers the
// queued messages before results that depend on them are read. The registry is shared, so a window
// left over from one round of a loop would count in the next; the loops therefore destroy their
// windows before they go round again.
class WindowRegistry : public wintest::WindowTest {
protected:
    // Activates a window as a click on it does.
    void Activate(const std::shared_ptr<ZTWindow>& window) {
        const SRect frame = window->GetFrame();
        // The point lies 40 units inside the frame's top left corner, so the frame must be larger
        // than that and no other window may cover the point. A frame starting at 600, 600 is
        // clicked at 640, 640.
        ti::Click(frame.left + 40, frame.top + 40);
        Pump();
    }
    static bool BoardsDisabled(const std::shared_ptr<ZTWindow>& window) {
        // Reads the record directly, so the window must still have its platform window when this
        // is called.
        return window->GetPlatformWindow()->boardsDisabled != 0;
    }
};

// Counts the keyboard focus events a window's root view receives.
struct FocusLog {
    int gained = 0;
    int lost = 0;
    boost::signals2::scoped_connection a, b;
    explicit FocusLog(const std::shared_ptr<ZTWindow>& window) {
        auto& sender = window->GetFrameView()->GetEventSender();
        a = sender.ConnectKind(ZTEventSlot([this](ZTEvent&) -> uint32_t { return ++gained, 0; }), KeyboardFocusGainedEvent);
        b = sender.ConnectKind(ZTEventSlot([this](ZTEvent&) -> uint32_t { return ++lost, 0; }), KeyboardFocusLostEvent);
    }
};

} // namespace

TEST_F(WindowRegistry, AModalDialogBlocksLowerLevelsAndItsLevelsWindowsItDoesNotOwn) {
    struct Case {
        const char* name;
        int32_t level;
        bool blocked;
    };
    auto dialog = Shown(5, 0x14, 3, 6, SRect{300, 300, 500, 400});
    std::vector<std::pair<Case, std::shared_ptr<ZTWindow>>> windows;
    // Level 5 is the boundary: a window on the dialog's own level is blocked because the dialog
    // does not own it. Level 6 lies above the dialog and stays free.
    for (const Case& c : {Case{"level 4", 4, true}, Case{"level 5", 5, true}, Case{"level 6", 6, false}})
        windows.emplace_back(c, Shown(c.level, 0x16, 1, 0, SRect{10, 10, 200, 200}));
    // A menu window of the dialog is owned by it: not blocked, and the dialog has an open menu.
    auto menu = Make(5, 0, 4, 0);
    // Ownership is set before the menu is shown. The menu shares level 5 with the dialog, so
    // without an owner it would fall under the same rule as the level 5 window above.
    menu->CreateAsMenu(dialog);
    menu->Show(true);
    Pump();
    ZTWindowRegistry::UpdateEnabledStates();
    for (const auto& [c, window] : windows) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(window->IsBlockedByModalDialog(), c.blocked);
        EXPECT_EQ(BoardsDisabled(window), c.blocked);
    }
    EXPECT_FALSE(menu->IsBlockedByModalDialog());
    EXPECT_FALSE(BoardsDisabled(menu));
    EXPECT_FALSE(dialog->IsBlockedByModalDialog());
    EXPECT_TRUE(dialog->HasOpenMenu());
    // Index 1 is the level 5 window. An open menu on the same level counts for its owner and not
    // for a neighbour.
    EXPECT_FALSE(windows[1].second->HasOpenMenu());
    // A dialog of its own level over it blocks the first dialog too; its end unblocks again.
    auto nested = Shown(5, 0x14, 3, 6, SRect{320, 320, 520, 420});
    // The nested dialog is shown without naming an owner and gets the open menu, which makes the
    // chain nested, menu, first dialog. Ownership in that direction does not spare the first
    // dialog.
    EXPECT_EQ(nested->GetOwner(), menu);
    EXPECT_TRUE(dialog->IsBlockedByModalDialog()) << "the new dialog is not among the first one's owners";
    EXPECT_FALSE(nested->IsBlockedByModalDialog());
    // The inner dialog is closed first. The loop below expects free windows only after both have
    // ended, since either one alone would still block levels 4 and 5.
    EXPECT_EQ(nested->Close(), 1);
    EXPECT_EQ(dialog->Close(), 1);
    for (const auto& [c, window] : windows) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(window->IsBlockedByModalDialog());
        EXPECT_FALSE(BoardsDisabled(window));
    }
}

TEST_F(WindowRegistry, APopupBlocksAllButThePopupsOfItsChainThroughOption0x20) {
    // The first popup carries 0x20 in both rounds and only the second one varies. It is thus the
    // newer popup's option that decides whether its owner stays usable: with 0x20 the first popup
    // is free, with 0 it is blocked.
    for (uint32_t options : {0x20u, 0u}) {
        SCOPED_TRACE(options);
        auto ordinary = Shown(1, 0x16, 1, 0, SRect{10, 10, 200, 200});
        auto first = Make(6, 0, 5, 0x20);
        first->SetFrame(SRect{300, 300, 400, 400});
        first->Show(true);
        auto second = Make(6, 0, 5, options);
        second->SetFrame(SRect{400, 300, 500, 400});
        // The popup is made but not yet shown, so that its owner is known by the time showing it
        // updates the blocking.
        second->CreateAsPopup(first);
        second->Show(true);
        Pump();
        EXPECT_EQ(second->GetOwner(), first);
        EXPECT_TRUE(ordinary->IsBlockedByPopup());
        EXPECT_TRUE(BoardsDisabled(ordinary));
        EXPECT_FALSE(second->IsBlockedByPopup());
        EXPECT_EQ(first->IsBlockedByPopup(), options == 0);
        EXPECT_EQ(BoardsDisabled(first), options == 0);
        EXPECT_TRUE(first->HasActiveLook()) << "popups are always drawn active";
        EXPECT_NE(first->GetCommandDispatcher(), nullptr);
        // The key window is the end of the newest popup's chain.
        EXPECT_EQ(ZTWindowRegistry::Get()->GetStoredKeyWindow(), second);
        // Only the owner is destroyed by name. That the ordinary window is free afterwards shows
        // the second popup has stopped blocking too.
        Legacy::DestroyPlatformWindow(first->GetPlatformWindow(), false);
        Pump();
        EXPECT_FALSE(ordinary->IsBlockedByPopup());
        EXPECT_FALSE(BoardsDisabled(ordinary));
        Legacy::DestroyPlatformWindow(ordinary->GetPlatformWindow(), false);
        Pump();
    }
}

// A window blocked by an in-place popup cancels it at once (a press there is then its own); a popup of a
// chain is left to its own outside-click rule.
TEST_F(WindowRegistry, ABlockedWindowCancelsAnInPlacePopupButNotAChain) {
    for (uint32_t options : {2u, 0x20u}) {
        SCOPED_TRACE(options);
        auto ordinary = Shown(1, 0x16, 1, 0, SRect{10, 10, 200, 200});
        auto popup = Make(6, 0, 5, options);
        popup->SetFrame(SRect{300, 300, 400, 400});
        popup->Show(true);
        Pump();
        // Without this precondition the check after the cancel would pass for option 2 even if the
        // popup had never blocked anything.
        ASSERT_TRUE(ordinary->IsBlockedByPopup());
        ordinary->CancelBlockingPopups();
        Pump();
        // Option 2 is the in-place popup, gone after the cancel, so false is expected. Option 0x20
        // is the chain, which still blocks, so true is expected.
        EXPECT_EQ(ordinary->IsBlockedByPopup(), options == 0x20u);
        // A cancelled popup may have no platform window left, while the chain's popup still has
        // one that must go before the next round.
        if (popup->GetPlatformWindow()) Legacy::DestroyPlatformWindow(popup->GetPlatformWindow(), false);
        Legacy::DestroyPlatformWindow(ordinary->GetPlatformWindow(), false);
        Pump();
    }
}

TEST_F(WindowRegistry, TheKeyWindowFollowsPlatformActivationExceptForNeverKeyWindows) {
    struct Case {
        const char* name;
        int32_t kind;
        uint32_t options;
        bool becomesKey;
    };
    // The frame lies well clear of the windows at 50 to 250 made below, so the clicks at 640, 640
    // and 90, 90 each reach the intended window.
    auto base = Shown(1, 0x16, 1, 0, SRect{600, 600, 800, 800});
    Activate(base);
    ASSERT_EQ(ZTWindowRegistry::Get()->GetStoredKeyWindow(), base);
    for (const Case& c : {Case{"ordinary", 1, 0, true}, Case{"document", 7, 0, true}, Case{"floating", 6, 0, true},
                          Case{"never key", 1, 0x100, false}, Case{"document never key", 7, 0x100, false}}) {
        SCOPED_TRACE(c.name);
        // Puts the key back on the base window at the start of each round, because the never-key
        // cases expect to find exactly that window still stored.
        Activate(base);
        auto window = Shown(1, 0x16, c.kind, c.options, SRect{50, 50, 250, 250});
        Activate(window);
        EXPECT_EQ(ZTWindowRegistry::GetFocusedWindow(), window);
        EXPECT_EQ(ZTWindowRegistry::Get()->GetLastActivated(), window);
        // Focus and last activation move to the clicked window in all five cases. Only the stored
        // key differs: with option 0x100 it remains with the base window.
        EXPECT_EQ(ZTWindowRegistry::Get()->GetStoredKeyWindow(), c.becomesKey ? window : base);
        EXPECT_EQ(window->IsKeyWindow(), c.becomesKey);
        if (c.kind == 7) {
            // The document list follows activation and not the key, so a document window with
            // option 0x100 also comes to the front.
            EXPECT_EQ(ZTWindowRegistry::Get()->GetDocumentWindows().front(), window->GetPlatformWindow());
        }
        Legacy::DestroyPlatformWindow(window->GetPlatformWindow(), false);
        Pump();
    }
    // A modal dialog takes the key from every candidate.
    auto dialog = Shown(5, 0x14, 3, 6, SRect{300, 300, 500, 400});
    // The dialog was shown but not clicked, so showing it is enough to move the key away from the
    // base window.
    EXPECT_EQ(ZTWindowRegistry::Get()->GetStoredKeyWindow(), dialog);
    EXPECT_TRUE(dialog->HasActiveLook());
    EXPECT_FALSE(base->HasActiveLook());
}

TEST_F(WindowRegistry, DeactivatingTheApplicationTakesTheFocusFromTheKeyWindowAndGivesItBack) {
    auto window = Shown(1, 0x16, 1, 0, SRect{50, 50, 250, 250});
    Activate(window);
    ASSERT_TRUE(window->IsKeyWindow());
    // Attached after the activation, so the focus gained by the click is not counted and both
    // counters start at 0.
    FocusLog log(window);
    ZTWindowRegistry::SetApplicationActive(false);
    EXPECT_EQ(log.lost, 1);
    EXPECT_EQ(log.gained, 0);
    ZTWindowRegistry::SetApplicationActive(false);
    EXPECT_EQ(log.lost, 1) << "an unchanged state does nothing";
    ZTWindowRegistry::SetApplicationActive(true);
    EXPECT_EQ(log.gained, 1);
    EXPECT_EQ(log.lost, 1);
}

TEST_F(WindowRegistry, AModalModeBlocksEveryWindowAndLetsTheMainWindowStandInForTheKey) {
    auto main = Shown(1, 0x76, 2, 0x100, SRect{0, 0, 600, 400});
    auto other = Shown(4, 0x16, 1, 0x100, SRect{50, 50, 250, 250});
    ZTWindowRegistry::Get()->SetLastActivated(nullptr);
    {
        // The mode lasts as long as this object, so the inner braces decide when it ends. The
        // checks after them rely on the destructor having run.
        ZTModalMode mode(0, 7);
        EXPECT_TRUE(ZTWindowRegistry::IsModalMode());
        EXPECT_TRUE(BoardsDisabled(main));
        EXPECT_TRUE(BoardsDisabled(other));
        EXPECT_EQ(ZTWindowRegistry::GetKeyWindow(), main);
        EXPECT_EQ(ZTWindowRegistry::IsQuiet(), 0);
    }
    EXPECT_FALSE(ZTWindowRegistry::IsModalMode());
    EXPECT_FALSE(BoardsDisabled(main));
    EXPECT_FALSE(BoardsDisabled(other));
    EXPECT_EQ(ZTWindowRegistry::IsQuiet(), 1);
    // The main window is still shown, yet it no longer stands in: the fallback holds during the
    // mode only.
    EXPECT_EQ(ZTWindowRegistry::GetKeyWindow(), nullptr);
    DropQuit();
}

TEST_F(WindowRegistry, APanelModuleReplacesAHandlerOfItsKey) {
    auto* registry = ZTWindowRegistry::Get();
    ZTWindowRegistry::RegisterPanelHandler(4, [](ZTWindowCustomBoardFunctionParameter&) { return 1; }, true);
    ASSERT_NE(registry->FindPanelHandler(4), nullptr);
    // The last argument of the registration, true, comes back as drawable 1.
    EXPECT_EQ(registry->FindPanelHandler(4)->drawable, 1);
    ZTWindowRegistry::RegisterPanelModule(4, nullptr);
    EXPECT_EQ(registry->FindPanelHandler(4), nullptr);
    // The module passed in is null, but its entry is still found. The lookup tells that the key is
    // registered, not that a module is loaded.
    EXPECT_NE(registry->FindPanelModule(4), nullptr);
    int called = 0;
    ZTWindowRegistry::RegisterNotificationHandler(3, [&](uint32_t key, Legacy::SPlatformWindow* record) {
        EXPECT_EQ(key, 3u);
        EXPECT_EQ(record, nullptr);
        ++called;
    });
    ZTWindowRegistry::NotifyQuit();
    EXPECT_EQ(called, 1);
}

TEST_F(WindowRegistry, TheHooksOfLowerFoldersReachTheWindows) {
    // The application menu reaches the main window as its menu bar, with the second menu kept.
    auto menu = std::make_shared<ZTMenu>();
    auto second = std::make_shared<ZTMenu>();
    // The menus are set before any main window exists, so they have to be stored and handed over
    // when one is shown further down.
    SetWindowMenus(menu, second);
    int keyOne = 0;
    Legacy::SPlatformWindow* told = nullptr;
    // Registered from below the window layer, through the forwarder the registry installed.
    RegisterWindowHook(1, [&](uint32_t key, Legacy::SPlatformWindow* record) {
        EXPECT_EQ(key, 1u);
        told = record;
        ++keyOne;
    });
    RegisterGraphicContextFactory(2, [](Legacy::SPlatformWindow*, uint32_t) { return nullptr; });
    EXPECT_NE(ZTWindowRegistry::Get()->FindSurfaceFactory(2), nullptr);
    // The periodic tick stored before the main window starts with it, as its handler timer.
    int ticks = 0;
    EXPECT_EQ(StartPeriodicTick(ZTTimeSecond(int64_t(10)), [&](ZTEvent&) -> uint32_t { return ++ticks, 1; }), 1u);
    auto main = Shown(1, 0x76, 2, 0x100, SRect{0, 0, 600, 400});
    EXPECT_EQ(keyOne, 1);
    EXPECT_EQ(told, main->GetPlatformWindow());
    ASSERT_TRUE(main->GetMenuBarView());
    EXPECT_EQ(GetMenuBarMenu(main->GetMenuBarView()), menu);
    EXPECT_EQ(main->GetSecondMenu(), second);
    EXPECT_TRUE(main->IsMenuShown());
    EXPECT_TRUE(main->GetPlatformWindow()->timerRunning);
    // Moving the clock by 25 passes the interval of 10 twice, but timer messages can merge, so the
    // check asks for at least one tick.
    w32c::clock::Advance(25);
    Pump();
    EXPECT_GE(ticks, 1);
    StopPeriodicTick();
    // No other timer runs on this window, so stopping the tick also stops the platform timer.
    EXPECT_FALSE(main->GetPlatformWindow()->timerRunning);
    // Busy while a framework window holds the capture.
    EXPECT_FALSE(IsFrameworkBusy());
    EXPECT_EQ(main->SetMouseCapture(), 1);
    EXPECT_TRUE(IsFrameworkBusy());
    main->ReleaseMouseCapture();
    Pump();
    EXPECT_FALSE(IsFrameworkBusy());
    // A window going is told with its record while the record is still whole.
    std::vector<Legacy::SPlatformWindow*> gone;
    RegisterWindowHook(4, [&](uint32_t key, Legacy::SPlatformWindow* record) {
        EXPECT_EQ(key, 4u);
        EXPECT_TRUE(Legacy::HasWindowHandle(record));
        gone.push_back(record);
    });
    auto ordinary = Shown(1, 0x16, 1, 0, SRect{10, 10, 200, 100});
    Legacy::SPlatformWindow* record = ordinary->GetPlatformWindow();
    Legacy::DestroyPlatformWindow(record, false);
    Pump();
    // Taken off while the vector still exists. The main window is still up, and its later end
    // would otherwise call a hook that refers to a local of this test.
    RegisterWindowHook(4, nullptr);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0], record);
    DropQuit();
}
