// The screen colour picker on the headless desktop: windows of known colours under the pointer, clicks,
// keys and switching away injected at the platform layer while the picker's own loop runs.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTModalMode.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/graphics/text/ZTGdiplus.h"
#include "framework/platform/PlatformServicesWin.h"
#include "framework/platform/ScreenColorPickerWin.h"
#include "framework/platform/WindowTableWin.h"
#include "testkit/ScriptedModal.h"
#include "testkit/SolidWindow.h"
#include "win32compat/Windows.h"
#include "win32compat/testing/TestInput.h"

using namespace Zantor;
using namespace Zantor::Legacy;
namespace ti = w32c::testinput;

namespace {

// Ends a picking that the injected input failed to end, so that a fault fails instead of hanging.
void CALLBACK Watchdog(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    ADD_FAILURE() << "the picking did not end by itself";
    if (HWND picker = FindWindowW(ScreenColorPickerClassName(0).GetBuffer(), nullptr))
        SendMessageW(picker, WM_CLOSE, 0, 0);
}

std::string Rgb(const ZTRGBColor& c) {
    return std::to_string(c.GetRed8()) + "," + std::to_string(c.GetGreen8()) + "," + std::to_string(c.GetBlue8());
}

RECT RectOf(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return r;
}

std::string Text(const RECT& r) {
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
           std::to_string(r.bottom);
}

class ScreenColorPicker : public ::testing::Test {
protected:
    void SetUp() override {
        ti::SetDesktop("1600x1000@96");
        ti::Reset();
        ZTIdentifierRegistry::Create();
        InstallPlatformServices();
        StartGdiplus();
        CreateModalModeManager();
        settings.caption = ZTString("Pick");
        settings.infoFormat = ZTString("R=%3d G=%3d B=%3d");
    }
    void TearDown() override {
        SetMainWindowHandle(nullptr);
        DestroyModalModeManager();
        ShutdownGdiplus();
        ZTIdentifierRegistry::Destroy();
        ti::SetDesktop(nullptr);
    }
    HWND Swatch(int left, int top, int right, int bottom, COLORREF color) {
        return swatches.Make(left, top, right, bottom, color);
    }
    static HWND Picker() { return FindWindowW(ScreenColorPickerClassName(0).GetBuffer(), nullptr); }
    static HWND Info() { return FindWindowW(ScreenColorPickerClassName(1).GetBuffer(), nullptr); }
    // Runs the picker with the action injected as its loop starts; the colour or "none".
    std::string Run(const std::function<void()>& action, bool minimize = false) {
        testkit::ScriptedModal script;
        UINT_PTR watchdog = 0;
        script.Then([action, &watchdog](SPlatformWindow* record) {
            EXPECT_EQ(record, nullptr);
            watchdog = SetTimer(nullptr, 0, 5000, &Watchdog);
            action();
        });
        ZTRGBColor out(uint8_t(1), uint8_t(2), uint8_t(3));
        const bool picked = RunScreenColorPicker(out, settings, minimize);
        KillTimer(nullptr, watchdog);
        EXPECT_FALSE(Picker()) << "the picker window is gone";
        EXPECT_FALSE(Info()) << "the info window is gone";
        if (!picked) {
            EXPECT_EQ(Rgb(out), "1,2,3") << "no colour leaves the caller's colour";
            return "none";
        }
        return Rgb(out);
    }

    SScreenColorPickerSettings settings;
    testkit::SolidWindows swatches;
};

} // namespace

TEST_F(ScreenColorPicker, AClickTakesWhatTheScreenShowsUnderThePointer) {
    Swatch(100, 100, 300, 300, RGB(200, 20, 10));
    Swatch(200, 200, 400, 400, RGB(10, 30, 220));
    struct Case {
        int x, y;
        const char* color;
    };
    const Case cases[] = {{150, 150, "200,20,10"}, {250, 250, "10,30,220"}, {390, 390, "10,30,220"},
                          {700, 700, "58,110,165"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        std::string active;
        EXPECT_EQ(Run([&] {
                      EXPECT_EQ(GetActiveWindow(), Picker()) << "the info window never takes activation";
                      EXPECT_EQ(Text(RectOf(Picker())), "0 0 1600 1000");
                      ti::MoveTo(c.x, c.y);
                      ti::Pump();
                      ti::Click(c.x, c.y);
                  }),
                  c.color);
    }
}

TEST_F(ScreenColorPicker, ARightClickAKeyOrSwitchingAwayCancels) {
    HWND other = Swatch(100, 100, 300, 300, RGB(200, 20, 10));
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"right click", [] { ti::Click(150, 150, VK_RBUTTON); }},
        {"escape", [] { ti::Key(VK_ESCAPE); }},
        {"a letter", [] { ti::Key('A'); }},
        {"another window", [other] { SetActiveWindow(other); }},
    };
    for (const auto& [name, action] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Run(action), "none");
    }
}

TEST_F(ScreenColorPicker, EveryMonitorIsCoveredAndOffThemNothingIsTaken) {
    ti::SetDesktop("1000x800+0+0@96;800x600-800+100@96");
    Swatch(-600, 200, -200, 400, RGB(0, 160, 80));
    EXPECT_EQ(Run([] {
                  EXPECT_EQ(Text(RectOf(Picker())), "-800 0 1000 800");
                  ti::Click(-400, 300);
              }),
              "0,160,80");
    // Above the left monitor, inside the picker window: an unreadable pixel closes without a colour.
    EXPECT_EQ(Run([] { ti::Click(-400, 50); }), "none");
}

TEST_F(ScreenColorPicker, TheInfoWindowJumpsAtTheMonitorsEdgesAndShowsTheColour) {
    Swatch(0, 0, 1600, 1000, RGB(240, 0, 0));
    std::vector<std::string> places;
    uint32_t middle = 0, captionBand = 0, valueBand = 0;
    EXPECT_EQ(Run([&] {
                  for (POINT p : {POINT{100, 100}, POINT{1590, 100}, POINT{100, 990}, POINT{1590, 990}}) {
                      ti::MoveTo(p.x, p.y);
                      ti::Pump();
                      places.push_back(Text(RectOf(Info())));
                  }
                  ti::Key(VK_ESCAPE);
              }),
              "none");
    EXPECT_EQ(places, (std::vector<std::string>{"120 120 270 190", "1420 120 1570 190", "120 900 270 970",
                                                "1420 900 1570 970"}));
    ZTLegacyScreenColorPickerInfoWindow info(150, 70, ZTString("Pick"), settings.infoFormat);
    ASSERT_TRUE(info.Create());
    info.MoveTo(10, 10, ZTRGBColor(uint8_t(240), uint8_t(0), uint8_t(0)), false);
    middle = info.PixelAt(75, 35);
    captionBand = info.PixelAt(149, 1);
    valueBand = info.PixelAt(149, 68);
    EXPECT_EQ(middle, 0xFFF00000u);
    EXPECT_EQ(captionBand, 0xFF000000u);
    EXPECT_EQ(valueBand, 0xFF000000u);
    bool lit = false;
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 60; ++x) lit = lit || (info.PixelAt(x, y) & 0xFF) > 128;
    EXPECT_TRUE(lit) << "the caption is drawn in white";
}

TEST_F(ScreenColorPicker, AQuitEndsThePickingAndIsPostedAgain) {
    EXPECT_EQ(Run([] { PostQuitMessage(7); }), "none");
    MSG m{};
    ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(m.wParam, WPARAM(7));
}

TEST_F(ScreenColorPicker, TheMainWindowIsMinimisedWhilePickingAndRestored) {
    HWND main = swatches.Make(50, 50, 450, 350, RGB(1, 1, 1), WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    SetMainWindowHandle(main);
    for (bool maximized : {false, true}) {
        SCOPED_TRACE(maximized ? "maximised" : "normal");
        ShowWindow(main, maximized ? SW_MAXIMIZE : SW_RESTORE);
        bool iconic = false;
        EXPECT_EQ(Run(
                      [&] {
                          iconic = IsIconic(main);
                          ti::Key(VK_ESCAPE);
                      },
                      true),
                  "none");
        EXPECT_TRUE(iconic);
        EXPECT_FALSE(IsIconic(main));
        EXPECT_EQ(bool(IsZoomed(main)), maximized);
    }
}
