// The hub on a real X server: its main window named after its title, the login bar, the divider, the two
// panes as they are drawn with the launch rows and the menu list in the left one, and the close button of
// the display quitting it.
#include <gtest/gtest.h>

#include <algorithm>

#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/app/ZTApplicationColor.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/platform/PlatformServicesWin.h"
#include "framework/ui/app/ZTInterfaceColorScheme.h"
#include "hub/tests/HubProcess.h"
#include "testkit/XvfbServer.h"
#include "win32compat/testing/TestSettings.h"

namespace {

using hubtest::HubProcess;

// The top-level X11 window named name (WM_NAME), or 0.
unsigned long FindNamed(Display* display, const std::string& name) {
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned int count = 0;
    unsigned long found = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        char* text = nullptr;
        if (XFetchName(display, children[i], &text) && text) {
            if (name == text) found = children[i];
            XFree(text);
        }
    }
    if (children) XFree(children);
    return found;
}

std::string Utf8Name(Display* display, unsigned long window) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::string out;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024, False,
                           XInternAtom(display, "UTF8_STRING", False), &type, &format, &items, &after, &data) == Success &&
        data) {
        out.assign(reinterpret_cast<char*>(data), items);
        XFree(data);
    }
    return out;
}

struct Shot {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

Shot Take(Display* display, unsigned long window) {
    XWindowAttributes a{};
    XGetWindowAttributes(display, window, &a);
    Shot s;
    s.width = a.width;
    s.height = a.height;
    s.pixels = xvfb::Screenshot(display, window, a.width, a.height);
    return s;
}

uint32_t Rgb(int r, int g, int b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

int Channel(uint32_t c, int shift) { return int(c >> shift & 0xFF); }

// Black at alpha over the colour, each channel within one step of rounding.
bool IsShadeOf(uint32_t shaded, uint32_t base, int alpha) {
    for (int shift : {0, 8, 16}) {
        const int expected = Channel(base, shift) * (255 - alpha) / 255;
        if (std::abs(Channel(shaded, shift) - expected) > 1) return false;
    }
    return true;
}

class HubDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string program = xvfb::FindProgram();
        if (program.empty()) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(server_.Start(program, "1920x1080x24"));
        display_ = XOpenDisplay(server_.Name().c_str());
        ASSERT_NE(display_, nullptr);
        XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    }
    void TearDown() override {
        if (display_) XCloseDisplay(display_);
    }

    // Waits (bounded) on the server's events until the named window is mapped and test holds for its
    // pixels.
    template <class Test>
    unsigned long WaitFor(const std::string& name, Test test, int limitMs = 60000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (std::chrono::steady_clock::now() < deadline) {
            XSync(display_, False);
            while (XPending(display_)) {
                XEvent e;
                XNextEvent(display_, &e);
            }
            if (unsigned long w = FindNamed(display_, name)) {
                XWindowAttributes a{};
                if (XGetWindowAttributes(display_, w, &a) && a.map_state == IsViewable && test(Take(display_, w))) return w;
            }
            pollfd p{ConnectionNumber(display_), POLLIN, 0};
            poll(&p, 1, 50);
        }
        return 0;
    }

    xvfb::Server server_;
    Display* display_ = nullptr;
};

TEST_F(HubDisplay, ShowsTheLoginBarTheDividerAndBothPanesAndQuitsOnTheCloseButton) {
    // The expected lengths come from the same scale calls the hub makes, with the same menu font.
    w32c::testsettings::ScopedSetting font("QUILVANE_MENU_FONT_SIZE", hubtest::kMenuFontSize);
    w32c::testsettings::ScopedSetting desktop("QUILVANE_DESKTOP", hubtest::kDesktop);
    Zantor::InstallPlatformServices();
    Zantor::ResetScreenScaleForTesting();
    Zantor::SetSystemFontKind(6);
    const int bar = Zantor::ScaleY(36), divider = Zantor::ScaleX(200);
    Zantor::SSize scaledDivider{0, 0};
    Zantor::ScaleSize(scaledDivider, Zantor::SSize{4, 4});
    const int thickness = std::max(scaledDivider.width, scaledDivider.height);
    const int margin = Zantor::ScaleY(9), launchRow = Zantor::ScaleY(44), sideButton = Zantor::ScaleX(44);
    const int heading = Zantor::ScaleY(24), entry = Zantor::ScaleY(47), entryGap = Zantor::ScaleY(1);
    Zantor::ResetScreenScaleForTesting();

    HubProcess hub({}, {"DISPLAY=" + server_.Name()});
    ASSERT_TRUE(hub.Started());
    // The hub sets four colours of the table, then selects the dark control scheme, which rewrites them;
    // the bar (colour 5) and the information pane (colour 1) come out the same.
    Zantor::CreateApplicationColors();
    Zantor::ZTApplicationColor::SetColor(5, Zantor::ZTRGBColor(uint8_t(242), uint8_t(242), uint8_t(242)));
    Zantor::ZTApplicationColor::SetColor(1, Zantor::ZTRGBColor(uint8_t(242), uint8_t(242), uint8_t(242)));
    Zantor::CreateInterfaceColorScheme();
    Zantor::SetInterfaceColorScheme(2, -10);
    const Zantor::ZTRGBColor barColor = Zantor::ZTApplicationColor::GetColor(5);
    const uint32_t face = Rgb(int(barColor.GetRed8()), int(barColor.GetGreen8()), int(barColor.GetBlue8()));
    const Zantor::ZTRGBColor paneColor = Zantor::ZTApplicationColor::GetColor(1);
    ASSERT_EQ(Rgb(int(paneColor.GetRed8()), int(paneColor.GetGreen8()), int(paneColor.GetBlue8())), face);
    Zantor::DestroyInterfaceColorScheme();
    Zantor::DestroyApplicationColors();
    struct Found {
        int top = -1, dividerLeft = -1, dividerRight = -1;
    } found;
    auto painted = [&](const Shot& s) {
        const int y = s.height / 2;
        // The divider: the container draws none, so its background (the face) begins where the menu pane
        // ends, and the divider takes its thickness from there.
        int left = -1, right = -1;
        for (int x = 21; x < s.width; ++x) {
            if (s.At(x, y) == face && s.At(x - 1, y) != face) {
                left = x;
                right = x + thickness;
                break;
            }
        }
        if (left < 0) return false;
            // Painted once the bar's colour shows beside the divider.
        const int column = right + 40;
        for (int row = 0; row < y; ++row)
            if (s.At(column, row) == face) {
                found = {row, left, right};
                return true;
            }
        return false;
    };
    const unsigned long window = WaitFor("Quilvane", painted);
    ASSERT_NE(window, 0ul) << hub.Stderr();
    EXPECT_EQ(Utf8Name(display_, window), "Quilvane");

    const Shot s = Take(display_, window);
    // The bar's top rows are plain colour 5 across the client area (its buttons stand 3 rows lower): the
    // first such row below the title bar gives the bar's top and the client area's left edge.
    const int menuColumn = found.dividerLeft - 40;
    int barTop = -1;
    for (int row = 0; row < s.height && barTop < 0; ++row)
        if (s.At(menuColumn, row) == face) barTop = row;
    ASSERT_GE(barTop, 0);
    int clientLeft = -1;
    for (int x = 0; x < menuColumn && clientLeft < 0; ++x)
        if (s.At(x, barTop) == face) clientLeft = x;
    ASSERT_GE(clientLeft, 0);
    // The divider's centre lies `divider` pixels from the client area's left edge.
    EXPECT_EQ((found.dividerLeft + found.dividerRight) / 2 - clientLeft, divider);
    // Down the gap between the home button and the first tab: exactly `bar` rows of colour 5, then the
    // menu pane.
    const int gapColumn = clientLeft + 2 + 138 + 7;
    int panesTop = barTop;
    while (panesTop < s.height && s.At(gapColumn, panesTop) == face) ++panesTop;
    EXPECT_EQ(panesTop - barTop, bar);
    EXPECT_NE(s.At(gapColumn, panesTop), face);
    // The signed-out row is drawn: the light pictures of the home button near the left edge and of the
    // right-hand buttons in the bar's right half.
    auto lightBetween = [&](int top, int bottom, int from, int to) {
        for (int y = std::max(top, 0); y < std::min(bottom, s.height); ++y)
            for (int x = std::max(from, 0); x < std::min(to, s.width); ++x)
                if (Channel(s.At(x, y), 0) >= 0xD0 && Channel(s.At(x, y), 8) >= 0xD0 && Channel(s.At(x, y), 16) >= 0xD0)
                    return true;
        return false;
    };
    auto lightIn = [&](int from, int to) { return lightBetween(barTop, panesTop, from, to); };
    ASSERT_FALSE(Channel(face, 0) >= 0xD0 && Channel(face, 8) >= 0xD0 && Channel(face, 16) >= 0xD0)
        << "the bar itself is light: the check below would prove nothing";
    EXPECT_TRUE(lightIn(clientLeft, clientLeft + 40));
    EXPECT_TRUE(lightIn(s.width / 2, s.width));
    // The information pane shows its background (colour 1, the bar's colour) until the page engine has
    // drawn the first page there, then the page: never the menu pane's shade. The menu pane is black at 100
    // over the background.
    const int infoColumn = found.dividerRight + 40;
    for (int y = panesTop; y < s.height - 40; y += 37)
        EXPECT_FALSE(IsShadeOf(s.At(infoColumn, y), face, 100)) << y << " " << std::hex << s.At(infoColumn, y);
    const uint32_t menu = s.At(found.dividerLeft - 40, panesTop + 4);
    EXPECT_TRUE(IsShadeOf(menu, face, 100)) << std::hex << menu;
    // Below the margin, three launch rows, each with its white caption and icon left of its side button.
    const int launchTop = panesTop + margin;
    for (int r = 0; r < 3; ++r)
        EXPECT_TRUE(lightBetween(launchTop + r * launchRow, launchTop + (r + 1) * launchRow, clientLeft,
                                 found.dividerLeft - sideButton))
            << "launch row " << r;
    // Then the menu list: a heading, then the first entry's strip in colour 5 (the face) across the pane,
    // where the bare pane shows its shade. The pane's own edge may shift it by a row.
    const int stripColumn = found.dividerLeft - 40;
    int strip = launchTop + 3 * launchRow + heading;
    for (int y = strip - 2; y <= strip + 2; ++y)
        if (s.At(stripColumn, y) == face && s.At(stripColumn, y - 1) != face) strip = y;
    int inStrip = 0;
    while (strip + inStrip < s.height && s.At(stripColumn, strip + inStrip) == face) ++inStrip;
    EXPECT_EQ(inStrip, entry - entryGap) << "the first menu entry's strip, then its one-row gap";
    EXPECT_TRUE(lightBetween(strip, strip + entry, clientLeft, found.dividerLeft)) << "its icon and title";

    // The close button of the display.
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = long(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    XSendEvent(display_, window, False, NoEventMask, &close);
    XFlush(display_);
    EXPECT_EQ(hub.WaitExit(), 0) << hub.Stderr();
    EXPECT_TRUE(hub.GroupEmpty());
}

} // namespace
