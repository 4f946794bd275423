// Reading the screen's pixels: what shows at a point with windows over one another, layered windows left
// out, the desktop between windows and nothing off the monitors; and windows that never take activation.
#include <gtest/gtest.h>

#include "win32compat/gdi/Gdi.h"
#include "win32compat/gdi/GdiText.h"
#include "win32compat/tests/UserTestKit.h"
#include "win32compat/user/LayeredWindows.h"

namespace {

namespace ti = w32c::testinput;

// Gives the tests solid-coloured windows and a way to read the screen at a point. Both helpers
// release each device context they take.
class ScreenPixelTest : public ut::UserTest {
protected:
    // A shown window filled with one colour (through a window context, as painting code does).
    HWND Filled(RECT r, COLORREF color, DWORD exStyle = 0) {
        HWND h = Make(WS_POPUP | WS_VISIBLE, r, nullptr, exStyle);
        HDC dc = GetDC(h);
        // Client coordinates start at zero, so only the size is taken from the screen rectangle:
        // {200, 200, 400, 400} fills 200 by 200.
        RECT client{0, 0, r.right - r.left, r.bottom - r.top};
        HBRUSH brush = CreateSolidBrush(color);
        FillRect(dc, &client, brush);
        DeleteObject(brush);
        ReleaseDC(h, dc);
        return h;
    }
    static COLORREF Screen(int x, int y) {
        // A null window gives the context of the whole screen, so x and y are desktop coordinates
        // and may be negative.
        HDC dc = GetDC(nullptr);
        const COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(nullptr, dc);
        return c;
    }
};

} // namespace

TEST_F(ScreenPixelTest, TheFrontWindowShowsLayeredOnesAreLeftOutAndTheDesktopFillsTheRest) {
    // The second monitor spans x from -800 to -1 and y from 100 to 699, so (-650, 50) lies above
    // it and (-801, 300) to its left.
    ti::SetDesktop("1000x800+0+0@96;800x600-800+100@96");
    Filled(RECT{100, 100, 300, 300}, RGB(200, 0, 0));
    Filled(RECT{200, 200, 400, 400}, RGB(0, 0, 200));
    // Covers the whole first monitor in front of both windows, so if it counted, the points read
    // there would not match.
    HWND layered = Filled(RECT{0, 0, 1000, 800}, RGB(0, 255, 0), WS_EX_LAYERED);
    ASSERT_TRUE(SetLayeredWindowAttributes(layered, 0, 1, LWA_ALPHA));
    Filled(RECT{-700, 200, -600, 300}, RGB(10, 20, 30));
    // The desktop's colour is not assumed: it is sampled where only the layered window lies.
    const COLORREF desktop = Screen(600, 600);
    EXPECT_NE(desktop, CLR_INVALID);
    struct Case {
        int x, y;
        COLORREF expected;
    };
    const Case cases[] = {
        {150, 150, RGB(200, 0, 0)},  {250, 250, RGB(0, 0, 200)}, {399, 399, RGB(0, 0, 200)},
        {400, 400, desktop},         {-650, 250, RGB(10, 20, 30)}, {-650, 50, CLR_INVALID},
        {1000, 10, CLR_INVALID},     {-801, 300, CLR_INVALID},
    };
    // Right and bottom edges are exclusive, so (399, 399) is still blue and (400, 400) is desktop.
    for (const Case& c : cases) EXPECT_EQ(Screen(c.x, c.y), c.expected) << c.x << "," << c.y;
    ti::SetDesktop(nullptr);
}

TEST_F(ScreenPixelTest, AWindowContextReadsItsOwnPixelsAndNothingOutside) {
    HWND h = Filled(RECT{50, 50, 150, 100}, RGB(1, 2, 3));
    HDC dc = GetDC(h);
    EXPECT_EQ(GetPixel(dc, 10, 10), RGB(1, 2, 3));
    // The window is 100 wide, so its last column is 99.
    EXPECT_EQ(GetPixel(dc, 100, 10), CLR_INVALID);
    EXPECT_EQ(GetPixel(dc, -1, 0), CLR_INVALID);
    ReleaseDC(h, dc);
}

TEST_F(ScreenPixelTest, AWindowThatTakesNoActivationIsNotActivatedByShowingOrClicking) {
    HWND active = Shown(RECT{0, 0, 100, 100});
    ASSERT_EQ(GetActiveWindow(), active);
    HWND quiet = Make(WS_POPUP | WS_VISIBLE, RECT{200, 200, 300, 300}, nullptr, WS_EX_NOACTIVATE | WS_EX_TOPMOST);
    ti::Pump();
    EXPECT_EQ(GetActiveWindow(), active) << "created visible";
    // Hiding first makes the next call a real change from hidden to shown.
    ShowWindow(quiet, SW_HIDE);
    ShowWindow(quiet, SW_SHOW);
    ti::Pump();
    EXPECT_EQ(GetActiveWindow(), active) << "shown again";
    // The point is inside the quiet window, which is topmost.
    ti::Click(250, 250);
    ti::Pump();
    EXPECT_EQ(GetActiveWindow(), active) << "clicked";
    // A layered window of the least alpha still takes the mouse.
    HWND layered = Make(WS_POPUP | WS_VISIBLE, RECT{400, 400, 500, 500}, nullptr, WS_EX_LAYERED);
    SetLayeredWindowAttributes(layered, 0, 1, LWA_ALPHA);
    EXPECT_EQ(WindowFromPoint(POINT{450, 450}), layered);
}
