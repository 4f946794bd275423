// Window geometry on the stand-in's desktop: conversions, centring and the upper third on one and two
// monitors, snapping of interactive resizes and moves (sent as the platform's sizing and moving
// messages), the Control key, attached windows following their owner, and folding.
#include <gtest/gtest.h>

#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/ui/tests/WindowTestKit.h"
#include "framework/ui/window/ZTSash.h"
#include "framework/ui/window/ZTWindowTitleBar.h"

using namespace Zantor;
namespace ti = w32c::testinput;

namespace {

class WindowGeometry : public wintest::WindowTest {};

SRect Native(const std::shared_ptr<ZTWindow>& window) {
    RECT r{};
    GetWindowRect(window->GetPlatformWindow()->handle, &r);
    return SRect{r.left, r.top, r.right, r.bottom};
}

// Sends the platform's sizing (edge given) or moving message with a proposed rectangle; the answer.
SRect Propose(const std::shared_ptr<ZTWindow>& window, UINT message, WPARAM edge, SRect proposed) {
    RECT r{proposed.left, proposed.top, proposed.right, proposed.bottom};
    SendMessageW(window->GetPlatformWindow()->handle, message, edge, reinterpret_cast<LPARAM>(&r));
    return SRect{r.left, r.top, r.right, r.bottom};
}

} // namespace

TEST_F(WindowGeometry, WithoutPlatformWindowPointsConvertByTheFrameOrigin) {
    auto window = Make(1, 0x16, 1, 0);
    window->SetFrame(SRect{30, 40, 330, 240});
    SPoint screen, client;
    EXPECT_EQ(window->ClientToScreen(screen, SPoint{5, 6}), 1);
    EXPECT_EQ(screen, (SPoint{35, 46}));
    EXPECT_EQ(window->ScreenToClient(client, screen), 1);
    EXPECT_EQ(client, (SPoint{5, 6}));
    EXPECT_EQ(window->GetClientRect(), (SRect{0, 0, 300, 200}));
    EXPECT_EQ(window->GetFrameView()->GetFrame(), (SRect{0, 0, 300, 200}));
    window->Show(true);
    Pump();
    SPointD screenD;
    EXPECT_EQ(window->ClientToScreen(screenD, SPointD{0.5, 1.5}), 1);
    EXPECT_EQ(screenD, (SPointD{30.5, 41.5}));
}

TEST_F(WindowGeometry, AnUnchangedFrameMovesNothing) {
    auto window = Shown(1, 0x16, 1, 0, SRect{30, 40, 330, 240});
    int moves = 0;
    boost::signals2::scoped_connection c = window->GetEventSender().ConnectKind(
        ZTEventSlot([&](ZTEvent&) -> uint32_t { return ++moves, 0; }), WindowFrameChangedEvent);
    window->SetFrame(SRect{30, 40, 330, 240});
    Pump();
    EXPECT_EQ(moves, 0);
    window->MoveTo(SPoint{60, 40});
    Pump();
    EXPECT_GE(moves, 1);
    EXPECT_EQ(Native(window), (SRect{60, 40, 360, 240}));
    EXPECT_EQ(window->GetFrame(), Native(window));
}

TEST_F(WindowGeometry, CentringAndTheUpperThirdOnTheMainWindowsMonitor) {
    struct Case {
        const char* desktop;
        SRect mainFrame;
        SPoint centred;
        SPoint upperThird;
    };
    for (const Case& c : {Case{"1001x741@96", SRect{0, 0, 400, 300}, {350, 250}, {350, 167}},
                          Case{"1001x741@96;1001x701+1001+0@96", SRect{1100, 50, 1500, 350}, {1351, 250}, {1351, 167}}}) {
        SCOPED_TRACE(c.desktop);
        ti::SetDesktop(c.desktop);
        auto main = Shown(1, 0x76, 2, 0x100, c.mainFrame);
        auto window = Make(4, 0x14, 1, 0);
        window->SetFrame(SRect{0, 0, 300, 200});
        window->CenterOnMonitor();
        EXPECT_EQ(window->GetFrame(), (SRect{c.centred.x, c.centred.y, c.centred.x + 300, c.centred.y + 200}));
        window->PlaceInUpperThird();
        EXPECT_EQ(window->GetFrame(),
                  (SRect{c.upperThird.x, c.upperThird.y, c.upperThird.x + 300, c.upperThird.y + 200}));
        // The main window itself goes to the primary monitor.
        main->CenterOnMonitor();
        EXPECT_EQ(main->GetFrame().left, (1001 - 400) / 2);
        // A frame wider than the work area starts at its left edge.
        window->SetFrame(SRect{0, 0, 1200, 100});
        window->KeepOnMonitor();
        EXPECT_EQ(window->GetFrame().left, 0);
        Legacy::DestroyPlatformWindow(main->GetPlatformWindow(), false);
        DropQuit();
        Pump();
    }
}

// A notice stands on the shown main window, centred across it and in its upper third, whatever the
// screen's size; with the main window hidden it goes to the upper third of the work area.
TEST_F(WindowGeometry, ANoticeStandsOnTheShownMainWindow) {
    ti::SetDesktop("3840x2160@96");
    auto main = Shown(1, 0x76, 2, 0x100, SRect{1408, 696, 2432, 1464});
    auto notice = Make(4, 0x14, 1, 0);
    notice->SetFrame(SRect{0, 0, 751, 109});
    notice->PlaceOnMainWindow();
    EXPECT_EQ(notice->GetFrame(), (SRect{1544, 915, 1544 + 751, 915 + 109}));
    main->Show(false);
    notice->PlaceInUpperThird();
    const SRect third = notice->GetFrame();
    notice->SetFrame(SRect{0, 0, 751, 109});
    notice->PlaceOnMainWindow();
    EXPECT_EQ(notice->GetFrame(), third) << "without the main window shown";
    Legacy::DestroyPlatformWindow(main->GetPlatformWindow(), false);
    DropQuit();
    Pump();
}

TEST_F(WindowGeometry, ResizingSnapsEdgesWithinEightPixelsUnlessControlIsHeld) {
    ti::SetDesktop("1600x1000@96");
    auto other = Shown(1, 0x16, 1, 0, SRect{100, 100, 300, 400});
    auto window = Shown(1, 0x6, 1, 0x800, SRect{320, 150, 620, 350});
    struct Case {
        const char* name;
        int32_t left;
        bool control;
        int32_t expected;
    };
    for (const Case& c : {Case{"6 px", 306, false, 300}, Case{"9 px", 309, false, 309}, Case{"-6 px", 294, false, 300},
                          Case{"6 px with Control", 306, true, 306}}) {
        SCOPED_TRACE(c.name);
        if (c.control) {
            ti::KeyDown(VK_CONTROL);
            Pump();
        }
        const SRect answer = Propose(window, WM_SIZING, WMSZ_LEFT, SRect{c.left, 150, 620, 350});
        if (c.control) {
            ti::KeyUp(VK_CONTROL);
            Pump();
        }
        EXPECT_EQ(answer, (SRect{c.expected, 150, 620, 350}));
    }
    // The right edge snaps onto the work area's right edge; the bottom onto the other window's top.
    EXPECT_EQ(Propose(window, WM_SIZING, WMSZ_RIGHT, SRect{320, 150, 1595, 350}).right, 1600);
    ASSERT_TRUE(other);
}

TEST_F(WindowGeometry, MovingDoesNotSnapButKeepsTheTitleBarOnItsMonitor) {
    ti::SetDesktop("1600x1000@96");
    auto other = Shown(1, 0x16, 1, 0, SRect{100, 100, 300, 400});
    auto window = Shown(1, 0x6, 1, 0x800, SRect{320, 150, 620, 350});
    ASSERT_TRUE(window->GetTitleBarView());
    EXPECT_EQ(Propose(window, WM_MOVING, 0, SRect{304, 150, 604, 350}), (SRect{304, 150, 604, 350}));
    EXPECT_EQ(Propose(window, WM_MOVING, 0, SRect{320, -40, 620, 160}), (SRect{320, 0, 620, 200}));
    ti::KeyDown(VK_CONTROL);
    Pump();
    EXPECT_EQ(Propose(window, WM_MOVING, 0, SRect{320, -40, 620, 160}), (SRect{320, -40, 620, 160}));
    ti::KeyUp(VK_CONTROL);
    Pump();
    ASSERT_TRUE(other);
}

TEST_F(WindowGeometry, AttachedWindowsKeepTheirOffsetWhenTheOwnerMoves) {
    auto owner = Shown(1, 0x16, 1, 0, SRect{100, 100, 400, 300});
    auto attached = Make(1, 0, 4, 0x1);
    attached->CreateAsMenu(owner);
    attached->SetFrame(SRect{150, 160, 250, 260});
    attached->Show(true);
    Pump();
    ASSERT_EQ(owner->GetAttachedWindow(), attached);
    // Moving: the attached window goes with the proposed rectangle at once.
    Propose(owner, WM_MOVING, 0, SRect{200, 120, 500, 320});
    EXPECT_EQ(Native(attached), (SRect{250, 180, 350, 280}));
    // Moved: it follows the owner's new place, keeping the offset from before.
    owner->SetFrame(SRect{300, 150, 600, 350});
    Pump();
    EXPECT_EQ(Native(attached), (SRect{350, 210, 450, 310}));
    // Its own move changes the offset.
    attached->SetFrame(SRect{310, 150, 410, 250});
    Pump();
    owner->SetFrame(SRect{0, 0, 300, 200});
    Pump();
    EXPECT_EQ(Native(attached), (SRect{10, 0, 110, 100}));
}

TEST_F(WindowGeometry, FoldingKeepsTheTitleBarAndBordersAndRestoresTheHeight) {
    auto window = Shown(1, 0x6, 1, 0x400, SRect{100, 100, 400, 400});
    const int32_t folded = window->GetTitleBarHeight() + window->GetBorderHeight();
    EXPECT_EQ(folded, ScaleY(24) + ScaleY(5));
    window->Minimize();
    Pump();
    EXPECT_TRUE(window->IsFolded());
    EXPECT_TRUE(window->IsMinimized());
    EXPECT_FALSE(IsIconic(window->GetPlatformWindow()->handle));
    EXPECT_EQ(Native(window), (SRect{100, 100, 400, 100 + folded}));
    window->SetMinimumSize(120, 200);
    EXPECT_EQ(window->GetPlatformWindow()->minimumTrackSize.height, folded);
    SRect restore;
    window->GetRestoreFrame(restore);
    EXPECT_EQ(restore, (SRect{100, 100, 400, 400}));
    window->Restore();
    Pump();
    EXPECT_FALSE(window->IsFolded());
    EXPECT_EQ(Native(window), (SRect{100, 100, 400, 400}));
    EXPECT_EQ(window->GetPlatformWindow()->minimumTrackSize.height, 200);
    // Without the option the window is iconised, and maximising reaches the platform.
    auto plain = Shown(1, 0x76, 1, 0, SRect{100, 100, 400, 400});
    plain->Maximize();
    Pump();
    EXPECT_TRUE(IsZoomed(plain->GetPlatformWindow()->handle));
    EXPECT_EQ(plain->GetFrameMode(), 3);
    plain->Restore();
    Pump();
    EXPECT_EQ(plain->GetFrameMode(), 1);
    plain->Minimize();
    Pump();
    EXPECT_TRUE(IsIconic(plain->GetPlatformWindow()->handle));
}
