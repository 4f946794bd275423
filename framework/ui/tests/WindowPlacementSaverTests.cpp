// The placement saver over an in-memory placement store: what it stores at a close and how it puts a
// window back, shifted so it stays grabbable.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "framework/app/ZTSystemInfo.h"
#include "framework/platform/PlacementHooksWin.h"
#include "framework/ui/controls/ZTWindowPlacementSaver.h"
#include "framework/ui/tests/ViewTestKit.h"
#include "framework/ui/tests/WindowTestKit.h"
#include "framework/ui/window/ZTWindowTitleBar.h"
#include "testkit/HostileStoredRectangles.h"
#include "win32compat/testing/TestSettings.h"

using namespace Zantor;

namespace {

// Replaces the placement store with two maps that the hooks read and write. Tests seed the maps
// before Create and look at them again after Close.
class PlacementSaver : public wintest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // Clears any hooks already in place, so that the installation below starts from none and
        // its result of 1 speaks for these alone.
        Legacy::RemovePlacementHooks();
        // The hooks are, in order: exists, erase, write rectangle, read rectangle, write state,
        // read state. Exists and erase look only at the rectangles, so a key with nothing but a
        // state counts as absent. The writers assign and then return 1 through the comma operator.
        ASSERT_EQ(Legacy::InstallPlacementHooks(
                      [this](const ZTString& k) { return rects.count(Key(k)) > 0; },
                      [this](const ZTString& k) { rects.erase(Key(k)); },
                      [this](const ZTString& k, const SRect& r) { return rects[Key(k)] = r, int32_t(1); },
                      [this](const ZTString& k, SRect& r) {
                          // Uses find because operator[] would insert an empty rectangle, after
                          // which the exists hook would report the key as stored. A missing key
                          // returns false and leaves the output untouched.
                          auto it = rects.find(Key(k));
                          if (it == rects.end()) return false;
                          r = it->second;
                          return true;
                      },
                      [this](const ZTString& k, int32_t s) { return states[Key(k)] = s, int32_t(1); },
                      [this](const ZTString& k, int32_t& s) {
                          auto it = states.find(Key(k));
                          if (it == states.end()) return false;
                          s = it->second;
                          return true;
                      }),
                  1);
    }
    void TearDown() override {
        // The hooks capture this fixture, so they are removed first, before the base teardown and
        // before the maps are destroyed.
        Legacy::RemovePlacementHooks();
        WindowTest::TearDown();
    }
    // Narrows each UTF-16 unit to one char, which keeps keys distinct only as long as they are
    // plain ASCII, as the ones used here are.
    static std::string Key(const ZTString& k) { return std::string(k.GetView().begin(), k.GetView().end()); }
    // The monitor is chosen by a small rectangle near the origin, so this describes the one that
    // covers 10,10 to 20,20.
    SMonitorInfo WorkArea() const {
        SMonitorInfo m;
        GetMonitorRects(m, SRect{10, 10, 20, 20});
        return m;
    }
    std::map<std::string, SRect> rects;
    std::map<std::string, int32_t> states;
};

} // namespace

TEST_F(PlacementSaver, AClosedWindowsPlaceAndStateAreStoredUnderItsKey) {
    auto window = Shown(1, 0x16, kWindowKindOrdinary, 0, SRect{100, 120, 400, 320});
    // The returned pointer is dropped at once and the close still stores, so the saver must not
    // depend on its creator to keep it alive.
    ZTWindowPlacementSaver::Create(window, ZTString("editor"), 0);
    EXPECT_EQ(window->Close(), 1);
    // Stops the test if nothing was stored; the operator[] below would otherwise create an empty
    // entry and hide that.
    ASSERT_EQ(rects.count("editor"), 1u);
    EXPECT_EQ(rects["editor"], (SRect{100, 120, 400, 320}));
    EXPECT_EQ(states.count("editor"), 1u);
    // Only the maximised bit is pinned; the other bits of the stored state are left open.
    EXPECT_EQ(states["editor"] & ZTWindowPlacementSaver::kStateMaximized, 0);
    EXPECT_THROW(ZTWindowPlacementSaver::Create(nullptr, ZTString("x"), 0), ZTException);
}

TEST_F(PlacementSaver, AStoredPlaceIsRestoredOnceAndKeptReachable) {
    const SMonitorInfo m = WorkArea();
    const SRect& w = m.workArea;
    struct Case {
        const char* name;
        uint32_t style;
        SRect stored;
        int32_t keepInside;
        SRect expected;
    };
    // The width of window that must stay within the work area, 100 units scaled like the rest of
    // the interface.
    const int32_t grip = ScaleX(100);
    // Each window starts 300 by 200. A place far to the left is moved until its right edge is grip
    // inside the area, so its left edge is w.left + grip - 300. One above the area is moved down
    // to w.top. The fixed-size window takes the stored corner but ignores the stored 100 by 30.
    // With keepInside a window 40 too far left moves right by 40, though its 260 visible units
    // would be enough without it.
    const std::vector<Case> cases = {
        {"inside", 0x16, SRect{w.left + 50, w.top + 60, w.left + 350, w.top + 260}, 0,
         SRect{w.left + 50, w.top + 60, w.left + 350, w.top + 260}},
        {"fixed size keeps its size", 0x14, SRect{w.left + 50, w.top + 60, w.left + 150, w.top + 90}, 0,
         SRect{w.left + 50, w.top + 60, w.left + 350, w.top + 260}},
        {"left of the work area", 0x16, SRect{w.left - 1000, w.top + 10, w.left - 700, w.top + 210}, 0,
         SRect{w.left + grip - 300, w.top + 10, w.left + grip, w.top + 210}},
        {"above the work area", 0x16, SRect{w.left + 10, w.top - 500, w.left + 310, w.top - 300}, 0,
         SRect{w.left + 10, w.top, w.left + 310, w.top + 200}},
        {"kept inside", 0x16, SRect{w.left - 40, w.top + 10, w.left + 260, w.top + 210}, 1,
         SRect{w.left, w.top + 10, w.left + 300, w.top + 210}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, since the close at the end of the previous pass stores that
        // window's place under the same key.
        rects["pane"] = c.stored;
        auto window = Shown(1, c.style, kWindowKindOrdinary, 0, SRect{200, 200, 500, 400});
        auto saver = ZTWindowPlacementSaver::Create(window, ZTString("pane"), c.keepInside);
        EXPECT_TRUE(saver->IsRestored());
        SRect restored;
        window->GetRestoreFrame(restored);
        EXPECT_EQ(restored, c.expected);
        // Another rectangle is put in the store so that a second restore, if it were applied,
        // would visibly move the window.
        rects["pane"] = SRect{0, 0, 10, 10};
        saver->Restore();
        window->GetRestoreFrame(restored);
        EXPECT_EQ(restored, c.expected) << "applied once only";
        window->Close();
    }
}

TEST_F(PlacementSaver, AnEmptyKeyNeverRestoresAndAMaximisedStateMaximises) {
    // The store does hold an entry for the empty key, so the window staying put shows that the key
    // itself is turned down, not that a lookup failed.
    rects[""] = SRect{10, 10, 50, 50};
    auto plain = Shown(1, 0x16, kWindowKindOrdinary, 0, SRect{200, 200, 500, 400});
    auto saver = ZTWindowPlacementSaver::Create(plain, ZTString(), 0);
    EXPECT_FALSE(saver->IsRestored());
    EXPECT_EQ(plain->GetFrame(), (SRect{200, 200, 500, 400}));
    plain->Close();

    // WorkArea returns by value; binding a reference to its member keeps the whole temporary alive
    // until the end of the test.
    const SRect& w = WorkArea().workArea;
    rects["big"] = SRect{w.left + 20, w.top + 30, w.left + 320, w.top + 230};
    states["big"] = ZTWindowPlacementSaver::kStateVisible | ZTWindowPlacementSaver::kStateMaximized;
    auto window = Shown(1, 0x76, kWindowKindOrdinary, 0, SRect{200, 200, 500, 400});
    ZTWindowPlacementSaver::Create(window, ZTString("big"), 0);
    Pump();
    EXPECT_TRUE(window->IsMaximized());
    window->Restore();
    Pump();
    // The window is still open, so the entry is the seeded rectangle and has not yet been
    // overwritten by a close.
    EXPECT_EQ(window->GetFrame(), rects["big"]) << "un-maximising returns to the stored place";
    window->Close();
}

TEST_F(PlacementSaver, PlacesFromAnotherDesktopLandOnTheNearestMonitor) {
    // Two monitors side by side: the first covers x from 0 to 1920, the second is 1280 wide and
    // starts at 1920. It has to be in force before any monitor or window is asked for below.
    w32c::testsettings::ScopedDesktop desktop("1920x1080+0+0@96;1280x1024+1920+0@96");
    SMonitorInfo second;
    // This rectangle lies wholly on the second monitor, so its work area is the one returned.
    GetMonitorRects(second, SRect{2000, 100, 2100, 200});
    const SRect& w = second.workArea;
    ASSERT_EQ(w.left, 1920) << "the second monitor answers for its own rectangles";
    const int32_t grip = ScaleX(100);
    // The grab strip is the title bar of these windows.
    int32_t grab = 0;
    {
        auto probe = Shown(1, 0x16, kWindowKindOrdinary, 0, SRect{200, 200, 500, 400});
        const auto bar = probe->GetTitleBarView();
        ASSERT_TRUE(bar);
        SRect onScreen;
        ASSERT_TRUE(bar->ConvertRectToScreen(onScreen, bar->GetBounds()));
        grab = onScreen.bottom - probe->GetFrame().top;
        probe->Close();
    }
    struct Case {
        const char* name;
        uint32_t style;
        SRect stored;
        int32_t keepInside;
        // Zero stands for no stored state at all: the loop then leaves the key out of the map.
        int32_t state;
        SRect expected;
        bool maximized, minimized;
    };
    // Past the right, the left edge goes to w.right - grip; below, the top goes to w.bottom - grab
    // so the whole title bar stays visible. A width of 1400 cannot fit in 1280, so keeping it
    // inside aligns the left edge and lets the right one stick out. The fixed-size window ignores
    // the stored 20 by 10 and is 300 by 200 from 2100,150, giving 2400,350. With both state bits
    // set, the maximised one decides.
    const std::vector<Case> cases = {
        {"inside the second", 0x16, SRect{2000, 100, 2300, 300}, 0, 0, SRect{2000, 100, 2300, 300}, false, false},
        {"right of every monitor", 0x16, SRect{5000, 100, 5300, 300}, 0, 0,
         SRect{w.right - grip, 100, w.right - grip + 300, 300}, false, false},
        {"below the second", 0x16, SRect{2800, 1200, 3100, 1400}, 0, 0,
         SRect{2800, w.bottom - grab, 3100, w.bottom - grab + 200}, false, false},
        {"kept inside, wider than the area", 0x16, SRect{1900, 10, 1900 + 1400, 210}, 1, 0,
         SRect{w.left, 10, w.left + 1400, 210}, false, false},
        {"fixed size at the stored place", 0x14, SRect{2100, 150, 2120, 160}, 0, 0, SRect{2100, 150, 2400, 350},
         false, false},
        {"minimised", 0x76, SRect{2000, 100, 2300, 300}, 0, ZTWindowPlacementSaver::kStateMinimized,
         SRect{2000, 100, 2300, 300}, false, true},
        {"maximised wins over minimised", 0x76, SRect{2000, 100, 2300, 300}, 0,
         ZTWindowPlacementSaver::kStateMaximized | ZTWindowPlacementSaver::kStateMinimized, SRect{2000, 100, 2300, 300},
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rects["tool"] = c.stored;
        // The previous pass stored a state when its window closed, so it is removed before this
        // case sets its own.
        states.erase("tool");
        if (c.state) states["tool"] = c.state;
        auto window = Shown(1, c.style, kWindowKindOrdinary, 0, SRect{200, 200, 500, 400});
        ZTWindowPlacementSaver::Create(window, ZTString("tool"), c.keepInside);
        Pump();
        SRect restored;
        // The restore frame is compared because the current frame of a maximised or minimised
        // window is not its stored place.
        window->GetRestoreFrame(restored);
        EXPECT_EQ(restored, c.expected);
        EXPECT_EQ(window->IsMaximized(), c.maximized);
        EXPECT_EQ(window->IsMinimized(), c.minimized);
        window->Close();
        // What a close stores is the restored rectangle and the state it ended in.
        EXPECT_EQ(rects["tool"], c.expected);
        // The mask keeps the two show-state bits, 1 for minimised and 2 for maximised, and ignores
        // whatever else was stored. When both were seeded, only 2 may come back.
        EXPECT_EQ(states["tool"] & 3, (c.maximized ? 2 : 0) | (c.minimized ? 1 : 0));
    }
}

TEST_F(PlacementSaver, EveryHostileStoredRectangleLeavesTheWindowReachableByItsGrabStrip) {
    const SRect w = WorkArea().workArea;
    // 64-bit, so that it can be compared with widths and overlaps that are computed in 64 bits
    // below.
    const int64_t grip = ScaleX(100);
    const SRect own{200, 200, 500, 400};
    for (const auto& h : testkit::HostileStoredRectangles()) {
        for (const uint32_t style : {0x16u, 0x14u}) {
            for (const int32_t keepInside : {0, 1}) {
                SCOPED_TRACE(std::string(h.name) + (style == 0x16u ? " resizable" : " fixed size") +
                             (keepInside ? " kept inside" : ""));
                // The edges as a 32-bit reader adds them, wrapping.
                rects["hostile"] = SRect{h.x, h.y, int32_t(uint32_t(h.x) + uint32_t(h.width)),
                                         int32_t(uint32_t(h.y) + uint32_t(h.height))};
                auto window = Shown(1, style, kWindowKindOrdinary, 0, own);
                // Measured before the saver moves the window. Without a title bar it stays 0, and
                // the vertical check then only asks that the top is not below the work area.
                int32_t grab = 0;
                if (const auto bar = window->GetTitleBarView()) {
                    SRect onScreen;
                    ASSERT_TRUE(bar->ConvertRectToScreen(onScreen, bar->GetBounds()));
                    grab = onScreen.bottom - window->GetFrame().top;
                }
                ZTWindowPlacementSaver::Create(window, ZTString("hostile"), keepInside);
                SRect r;
                window->GetRestoreFrame(r);
                // Widened before subtracting, since a very negative left edge would overflow a
                // 32-bit difference.
                const int64_t width = int64_t(r.right) - r.left;
                ASSERT_GT(width, 0);
                ASSERT_GT(int64_t(r.bottom) - r.top, 0);
                EXPECT_GE(r.top, w.top);
                EXPECT_LE(int64_t(r.top) + grab, w.bottom);
                // The overlap with the work area must reach grip, or the full width if the window
                // is narrower. With a grip of 100, a 300-wide window needs 100 visible and a
                // 40-wide one needs all 40.
                EXPECT_GE(std::min<int64_t>(r.right, w.right) - std::max<int64_t>(r.left, w.left), std::min(grip, width));
                window->Close();
                // What the close stores back is the reachable place.
                EXPECT_EQ(rects["hostile"], r);
            }
        }
    }
}

TEST_F(PlacementSaver, HostileAndEdgePlacesLeaveTheGrabStripOnAWorkAreaOfMonitorsLeftOfAndAboveThePrimary) {
    const int64_t grip = ScaleX(100);
    const char* const desktops[] = {
        "1920x1080+0+0@96;1280x1024-1280+0@96",     // left
        "1920x1080+0+0@96;1920x1080+0-1080@96",     // above
        "1920x1080+0+0@96;1280x1024-1280-1024@96",  // above and left, touching at a corner only
        "1920x1080+0+0@96;800x600-3000-2000@96",    // far above and left, with a gap
        "1920x1080+0+0@96;1280x1024-1280+56@96;1024x768+1920-768@96",
    };
    for (const char* spec : desktops) {
        // Lives for the whole pass, so the enumeration, the restored windows and the checks all
        // see the same desktop.
        w32c::testsettings::ScopedDesktop desktop(spec);
        std::vector<SRect> areas;
        // Each monitor's work area.
        EnumDisplayMonitors(
            nullptr, nullptr,
            [](HMONITOR m, HDC, LPRECT, LPARAM p) -> BOOL {
                MONITORINFO info{};
                // GetMonitorInfoW needs the size filled in beforehand, as it tells which structure
                // it was given.
                info.cbSize = sizeof info;
                GetMonitorInfoW(m, &info);
                const RECT& w = info.rcWork;
                reinterpret_cast<std::vector<SRect>*>(p)->push_back(SRect{w.left, w.top, w.right, w.bottom});
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&areas));
        ASSERT_GE(areas.size(), 2u) << spec;
        // A copy for each desktop, because the places added below depend on that desktop's
        // monitors.
        std::vector<testkit::HostileStoredRectangle> places(testkit::HostileStoredRectangles());
        for (const SRect& a : areas) {
            // At each monitor's edges, a pixel either side, and sums that come to the plane's end exactly.
            places.push_back({"left of an edge", a.left - 301, a.top + 10, 300, 200});
            places.push_back({"above an edge", a.left + 10, a.top - 201, 300, 200});
            places.push_back({"right of an edge", a.right + 1, a.bottom - 10, 300, 200});
            places.push_back({"below an edge", a.right - 10, a.bottom + 1, 300, 200});
            // Half of the 300 by 200 lies on each side of the corner, in both directions.
            places.push_back({"across a corner", a.left - 150, a.top - 100, 300, 200});
            // A monitor left of or above the primary starts below 0: its width to the end is the plane's whole.
            places.push_back({"to the plane's end", a.left, a.top, a.left >= 0 ? INT32_MAX - a.left : INT32_MAX,
                              a.top >= 0 ? INT32_MAX - a.top : INT32_MAX});
        }
        // Both sums reach INT32_MAX without wrapping, the last values before they would turn
        // negative.
        places.push_back({"ending at the plane's end", INT32_MAX - 300, INT32_MAX - 200, 300, 200});
        // The right edge works out to 0, from -2147483647 plus 2147483647, and the bottom to 199.
        places.push_back({"from the plane's start to its end", INT32_MIN + 1, -1, INT32_MAX, 200});
        for (const auto& h : places) {
            // The 0x100 bit is not a window style here. It only marks the passes with keepInside,
            // and is masked off with 0xFF before the style reaches Shown.
            for (const uint32_t style : {0x16u, 0x14u, 0x16u | 0x100u, 0x14u | 0x100u}) {
                const int32_t keepInside = (style & 0x100u) ? 1 : 0;
                SCOPED_TRACE(std::string(spec) + " " + h.name + " " + std::to_string(h.x) + "," + std::to_string(h.y) +
                             ((style & 0xFFu) == 0x16u ? " resizable" : " fixed size") + (keepInside ? " kept inside" : ""));
                rects["edge"] = SRect{h.x, h.y, int32_t(uint32_t(h.x) + uint32_t(h.width)),
                                      int32_t(uint32_t(h.y) + uint32_t(h.height))};
                auto window = Shown(1, style & 0xFFu, kWindowKindOrdinary, 0, SRect{200, 200, 500, 400});
                int32_t grab = 0;
                if (const auto bar = window->GetTitleBarView()) {
                    SRect onScreen;
                    ASSERT_TRUE(bar->ConvertRectToScreen(onScreen, bar->GetBounds()));
                    grab = onScreen.bottom - window->GetFrame().top;
                }
                ZTWindowPlacementSaver::Create(window, ZTString("edge"), keepInside);
                SRect r;
                window->GetRestoreFrame(r);
                const int64_t width = int64_t(r.right) - r.left;
                ASSERT_GT(width, 0);
                ASSERT_GT(int64_t(r.bottom) - r.top, 0);
                // One monitor has to satisfy all three conditions by itself: the top not above its
                // area, the grab strip not below it, and enough width within it. A strip split
                // between two monitors does not count, while any monitor of the desktop will do.
                bool reachable = false;
                for (const SRect& w : areas)
                    reachable = reachable ||
                                (r.top >= w.top && int64_t(r.top) + grab <= w.bottom &&
                                 std::min<int64_t>(r.right, w.right) - std::max<int64_t>(r.left, w.left) >= std::min(grip, width));
                // The restored rectangle is printed on failure, since the trace above shows only
                // the stored one.
                EXPECT_TRUE(reachable) << viewtest::Rect(r);
                window->Close();
            }
        }
    }
}
