#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "win32compat/user/Desktop.h"
#include "win32compat/tests/UserTestKit.h"

namespace {

namespace ti = w32c::testinput;

class DesktopTest : public ut::UserTest {};
class DesktopComTest : public ::testing::Test {};

TEST_F(DesktopTest, TheDefaultIsOneFullHdMonitorWithATaskBar) {
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 1);
    EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 1920);
    EXPECT_EQ(GetSystemMetrics(SM_XVIRTUALSCREEN), 0);
    RECT work;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    const RECT expectedWork{0, 0, 1920, 1040};
    EXPECT_TRUE(EqualRect(&work, &expectedWork));
    HMONITOR m = MonitorFromPoint(POINT{960, 540}, MONITOR_DEFAULTTONULL);
    ASSERT_TRUE(m);
    MONITORINFOEXW info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetMonitorInfoW(m, &info));
    EXPECT_EQ(info.rcMonitor.right, 1920);
    EXPECT_EQ(info.rcWork.bottom, 1040);
    EXPECT_EQ(info.dwFlags, DWORD(MONITORINFOF_PRIMARY));
    EXPECT_EQ(std::u16string(info.szDevice), u"\\\\.\\DISPLAY1");
    MONITORINFO bad{};
    bad.cbSize = 12;
    EXPECT_FALSE(GetMonitorInfoW(m, &bad));
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(GetDoubleClickTime(), 500u);
    EXPECT_EQ(GetSystemMetrics(SM_CXDOUBLECLK), 4);
    EXPECT_EQ(GetSystemMetrics(SM_CXDRAG), 4);
}

TEST_F(DesktopTest, DesktopSettingsParseOrAreRefused) {
    struct Case {
        const char* spec;
        int monitors;
        size_t primary;
        RECT virtualRect;
        UINT firstDpi;
    } good[] = {
        {"1920x1080@96", 1, 0, {0, 0, 1920, 1080}, 96},
        {"800x600", 1, 0, {0, 0, 800, 600}, 96},
        {"1920x1080+0+0@96;2560x1440+1920+0@144", 2, 0, {0, 0, 4480, 1440}, 96},
        {"1280x1024-1280+0@120; 1920x1080+0+0", 2, 1, {-1280, 0, 1920, 1080}, 120},
        {"1024x768;1024x768", 2, 0, {0, 0, 2048, 768}, 96},
    };
    for (auto& c : good) {
        w32c::DesktopLayout d;
        ASSERT_TRUE(w32c::ParseDesktopSpec(c.spec, d)) << c.spec;
        EXPECT_EQ(int(d.monitors.size()), c.monitors) << c.spec;
        EXPECT_EQ(d.primary, c.primary) << c.spec;
        EXPECT_TRUE(EqualRect(&d.virtualRect, &c.virtualRect)) << c.spec;
        EXPECT_EQ(d.monitors[0].dpi, c.firstDpi) << c.spec;
        const auto& p = d.monitors[d.primary];
        EXPECT_EQ(p.work.bottom, p.rect.bottom - w32c::kTaskBarHeight) << c.spec;
    }
    for (const char* bad : {"", "axb", "1920x", "0x100", "1920x1080@9999", "1920x1080+5", "1920x1080@96x", ";;"}) {
        w32c::DesktopLayout d;
        EXPECT_FALSE(w32c::ParseDesktopSpec(bad, d)) << bad;
    }
    // A malformed setting leaves the default desktop.
    ti::SetDesktop("nonsense");
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 1);
}

BOOL CALLBACK CollectMonitor(HMONITOR m, HDC, LPRECT r, LPARAM data) {
    auto* out = reinterpret_cast<std::vector<std::pair<HMONITOR, RECT>>*>(data);
    out->emplace_back(m, *r);
    return out->size() < 1000;
}
BOOL CALLBACK StopAtFirst(HMONITOR, HDC, LPRECT, LPARAM data) {
    ++*reinterpret_cast<int*>(data);
    return FALSE;
}

TEST_F(DesktopTest, MonitorsOfASecondScreen) {
    HWND h = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 100, 500, 400});
    ti::Pump();
    ut::ClearLog();
    ti::SetDesktop("1920x1080+0+0@96;2560x1440+1920+0@144");
    ti::Pump();
    auto dc = ut::Last(h, WM_DISPLAYCHANGE);
    ASSERT_TRUE(dc);
    EXPECT_EQ(dc->lParam, MAKELPARAM(1920, 1080));
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
    EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 4480);
    EXPECT_EQ(GetSystemMetrics(SM_CYVIRTUALSCREEN), 1440);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);

    HMONITOR first = MonitorFromPoint(POINT{10, 10}, MONITOR_DEFAULTTONULL);
    HMONITOR second = MonitorFromPoint(POINT{2000, 100}, MONITOR_DEFAULTTONULL);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    struct Case {
        POINT pt;
        DWORD flags;
        HMONITOR expected;
    } points[] = {{{5000, 100}, MONITOR_DEFAULTTONULL, nullptr},
                  {{5000, 100}, MONITOR_DEFAULTTONEAREST, second},
                  {{5000, 100}, MONITOR_DEFAULTTOPRIMARY, first},
                  {{1900, 1300}, MONITOR_DEFAULTTONEAREST, second},
                  {{1000, 1200}, MONITOR_DEFAULTTONEAREST, first},
                  {{-10, 10}, MONITOR_DEFAULTTONEAREST, first},
                  {{INT32_MIN, 100}, MONITOR_DEFAULTTONEAREST, first},
                  {{INT32_MAX, 100}, MONITOR_DEFAULTTONEAREST, second},
                  // Corners of the plane: the two squares' sum passes 64 bits.
                  {{INT32_MIN, INT32_MIN}, MONITOR_DEFAULTTONEAREST, first},
                  {{INT32_MAX, INT32_MIN}, MONITOR_DEFAULTTONEAREST, second}};
    for (auto& c : points) EXPECT_EQ(MonitorFromPoint(c.pt, c.flags), c.expected) << c.pt.x << "," << c.pt.y;
    RECT straddle{1800, 100, 2200, 200};
    EXPECT_EQ(MonitorFromRect(&straddle, MONITOR_DEFAULTTONULL), second);
    // Rectangles at the ends of the plane, whose edges' sum leaves 32 bits, go to the monitor nearest them.
    RECT farRight{INT32_MAX - 400, 100, INT32_MAX - 100, 300};
    EXPECT_EQ(MonitorFromRect(&farRight, MONITOR_DEFAULTTONEAREST), second);
    RECT farLeft{INT32_MIN, 100, INT32_MIN + 300, 300};
    EXPECT_EQ(MonitorFromRect(&farLeft, MONITOR_DEFAULTTONEAREST), first);

    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(second, &info);
    EXPECT_EQ(info.rcMonitor.left, 1920);
    EXPECT_TRUE(EqualRect(&info.rcWork, &info.rcMonitor));  // the task bar is on the primary monitor
    EXPECT_EQ(info.dwFlags, 0u);
    UINT dx = 0, dy = 0;
    EXPECT_EQ(GetDpiForMonitor(second, MDT_EFFECTIVE_DPI, &dx, &dy), S_OK);
    EXPECT_EQ(dx, 144u);

    std::vector<std::pair<HMONITOR, RECT>> seen;
    EXPECT_TRUE(EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, reinterpret_cast<LPARAM>(&seen)));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, first);
    EXPECT_EQ(seen[1].second.right, 4480);
    RECT clip{2000, 0, 2100, 100};
    seen.clear();
    EnumDisplayMonitors(nullptr, &clip, CollectMonitor, reinterpret_cast<LPARAM>(&seen));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(EqualRect(&seen[0].second, &clip));
    int calls = 0;
    EXPECT_FALSE(EnumDisplayMonitors(nullptr, nullptr, StopAtFirst, reinterpret_cast<LPARAM>(&calls)));
    EXPECT_EQ(calls, 1);

    // A window on the second monitor maximises into that monitor's work area.
    MoveWindow(h, 2100, 100, 400, 300, TRUE);
    EXPECT_EQ(MonitorFromWindow(h, MONITOR_DEFAULTTONULL), second);
    EXPECT_EQ(GetDpiForWindow(h), 144u);
    ShowWindow(h, SW_MAXIMIZE);
    RECT r;
    GetWindowRect(h, &r);
    const int frame = GetSystemMetrics(SM_CXSIZEFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER);
    EXPECT_EQ(r.left, 1920 - frame);
    EXPECT_EQ(r.right, 4480 + frame);
    EXPECT_EQ(r.bottom, 1440 + frame);
    ShowWindow(h, SW_MINIMIZE);
    EXPECT_EQ(MonitorFromWindow(h, MONITOR_DEFAULTTONULL), second);  // judged by where it would be restored
}

TEST_F(DesktopTest, SystemParametersAnswerWhatTheSystemReads) {
    UINT lines = 0;
    EXPECT_TRUE(SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
    EXPECT_EQ(lines, 3u);
    int mouse[3] = {};
    EXPECT_TRUE(SystemParametersInfoW(SPI_GETMOUSE, 0, mouse, 0));
    EXPECT_EQ(mouse[2], 1);
    SetLastError(0);
    EXPECT_FALSE(SystemParametersInfoW(0x7777, 0, &lines, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_SPI_VALUE));
    EXPECT_FALSE(SystemParametersInfoW(SPI_GETWORKAREA, 0, nullptr, 0));
}

TEST_F(DesktopTest, RefusedMouseSpeedFailsUntilAllowedAgain) {
    ti::RefuseMouseSpeed(true);
    int speed = -1;
    SetLastError(0);
    EXPECT_FALSE(SystemParametersInfoW(SPI_GETMOUSESPEED, 0, &speed, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(speed, -1);
    ti::RefuseMouseSpeed(false);
    EXPECT_TRUE(SystemParametersInfoW(SPI_GETMOUSESPEED, 0, &speed, 0));
    EXPECT_EQ(speed, 10);
}

TEST_F(DesktopTest, StandardCursorsAreSharedAndCounted) {
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    ASSERT_TRUE(arrow);
    EXPECT_EQ(LoadCursorW(nullptr, IDC_ARROW), arrow);
    std::set<HCURSOR> all;
    for (auto id : {IDC_ARROW, IDC_IBEAM, IDC_WAIT, IDC_CROSS, IDC_SIZEWE, IDC_SIZENS, IDC_SIZEALL, IDC_NO, IDC_HAND})
        all.insert(LoadCursorW(nullptr, id));
    EXPECT_EQ(all.size(), 9u);
    EXPECT_EQ(all.count(nullptr), 0u);
    SetLastError(0);
    EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
    HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
    HCURSOR before = SetCursor(wait);
    EXPECT_EQ(GetCursor(), wait);
    EXPECT_EQ(SetCursor(before), wait);
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShowCursor(TRUE), 0);
    EXPECT_TRUE(DestroyCursor(arrow));
    EXPECT_EQ(LoadCursorW(nullptr, IDC_ARROW), arrow);
}

template <class F>
void OnFreshThread(F f) {
    std::thread t(f);
    t.join();
}

TEST_F(DesktopComTest, StartUpAnswersOkFirstAndFalseAgain) {
    OnFreshThread([] {
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
        EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
        EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
        OleUninitialize();
        CoUninitialize();
        CoUninitialize();
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);  // fully shut down: a new start
        CoUninitialize();
    });
    OnFreshThread([] {
        EXPECT_EQ(OleInitialize(nullptr), S_OK);
        EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
        OleUninitialize();
        OleUninitialize();
    });
    OnFreshThread([] {
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        EXPECT_EQ(OleInitialize(nullptr), RPC_E_CHANGED_MODE);
        CoUninitialize();
    });
}

TEST_F(DesktopComTest, NewGuidsAreRandomVersionFour) {
    GUID a, b;
    ASSERT_EQ(CoCreateGuid(&a), S_OK);
    ASSERT_EQ(CoCreateGuid(&b), S_OK);
    EXPECT_FALSE(a == b);
    for (const GUID& g : {a, b}) {
        EXPECT_EQ(g.Data3 >> 12, 4);
        EXPECT_EQ(g.Data4[0] & 0xC0, 0x80);
    }
    EXPECT_EQ(CoCreateGuid(nullptr), E_INVALIDARG);
}

} // namespace
