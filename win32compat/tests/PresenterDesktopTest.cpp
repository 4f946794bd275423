// The presenter as a citizen of an X11 desktop: its windows name their program, process and icon, follow
// what other programs do to them (moves, resizes, destruction), and the desktop is the server's screen.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "testkit/StandardErrorCapture.h"
#include "testkit/TempPrefix.h"
#include "testkit/XvfbServer.h"
#include "win32compat/gdi/Gdi.h"
#include "win32compat/testing/TestSurface.h"
#include "win32compat/tests/UserTestKit.h"
#include "win32compat/user/Icons.h"

#include <X11/Xatom.h>

namespace {

namespace ts = w32c::testsurface;
namespace ti = w32c::testinput;

class PresenterDesktopTest : public ut::UserTest {
protected:
    void SetUp() override {
        ut::UserTest::SetUp();
        const std::string program = xvfb::FindProgram();
        if (program.empty()) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(server_.Start(program, "1280x800x24"));
        viewer_ = XOpenDisplay(server_.Name().c_str());
        ASSERT_NE(viewer_, nullptr);
        ASSERT_TRUE(ts::ConnectDisplay(server_.Name().c_str()));
    }
    void TearDown() override {
        ts::DisconnectDisplay();
        if (viewer_) XCloseDisplay(viewer_);
        ut::UserTest::TearDown();
    }

    // A shown window with pixels, and its X11 window.
    unsigned long Present(HWND h) { return ts::PresentFilled(h, 0xFFFFFF); }

    // What the server sent reaches the windows' queues and is dispatched.
    void Deliver() {
        XSync(viewer_, False);
        ts::SyncDisplay();
        ti::Pump();
    }

    std::vector<unsigned long> Cardinals(unsigned long window, const char* name) {
        return xvfb::Cardinals(viewer_, window, name);
    }

    xvfb::Server server_;
    Display* viewer_ = nullptr;
};

TEST_F(PresenterDesktopTest, TheWindowNamesItsProgramItsProcessAndItsIcon) {
    // A 2 x 2 icon: opaque red, green, blue, and one pixel the mask keeps transparent.
    BITMAPINFO bi{};
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, -2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP color = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(color, nullptr);
    const uint32_t pixels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF808080};
    std::memcpy(bits, pixels, sizeof pixels);
    const uint16_t maskRows[2] = {0x0000, 0x0040};  // row 1, pixel 1 kept from the screen
    HBITMAP mask = CreateBitmap(2, 2, 1, 1, maskRows);
    ICONINFO info{TRUE, 0, 0, mask, color};
    HICON icon = CreateIconIndirect(&info);
    ASSERT_NE(icon, nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hIcon = icon;
    wc.lpszClassName = u"QvIconed";
    ASSERT_NE(RegisterClassExW(&wc), 0);
    HWND h = Make(WS_POPUP | WS_VISIBLE, {10, 10, 110, 90}, nullptr, 0, u"QvIconed", u"Iconed");
    ASSERT_NE(h, nullptr);
    const unsigned long xw = Present(h);
    ASSERT_NE(xw, 0u);

    XClassHint hint{};
    ASSERT_TRUE(XGetClassHint(viewer_, xw, &hint));
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const std::string program = std::string(self).substr(std::string(self).rfind('/') + 1);
    EXPECT_EQ(std::string(hint.res_name), program);
    EXPECT_EQ(std::string(hint.res_class), program);
    XFree(hint.res_name);
    XFree(hint.res_class);
    EXPECT_EQ(Cardinals(xw, "_NET_WM_PID"), std::vector<unsigned long>{static_cast<unsigned long>(getpid())});
    EXPECT_EQ(Cardinals(xw, "_NET_WM_ICON"),
              (std::vector<unsigned long>{2, 2, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x00808080}));

    DestroyWindow(h);
    UnregisterClassW(u"QvIconed", nullptr);
    DestroyIcon(icon);
    DeleteObject(color);
    DeleteObject(mask);
}

TEST_F(PresenterDesktopTest, AWindowDestroyedByAnotherProgramIsClosedAndNeverDestroyedAgain) {
    HWND h = Shown({20, 20, 220, 170});
    const unsigned long xw = Present(h);
    ASSERT_NE(xw, 0u);
    XDestroyWindow(viewer_, xw);
    Deliver();
    // The close request a window gets from its close box; the recording procedure lets DefWindowProcW
    // carry it out, so the window is gone.
    bool closeAsked = false;
    for (const auto& e : ut::Events())
        if (e.hwnd == h && e.msg == WM_SYSCOMMAND && (e.wParam & 0xFFF0) == SC_CLOSE) closeAsked = true;
    EXPECT_TRUE(closeAsked);
    EXPECT_FALSE(IsWindow(h));
    // Had the presenter destroyed the gone X window, Xlib's handler would have ended this process here.
    ts::SyncDisplay();
    EXPECT_EQ(ts::DisplayWindowOf(h), 0u);
}

TEST_F(PresenterDesktopTest, AMoveAndResizeFromAnotherProgramReachesTheWindowsSizeHandling) {
    HWND h = Shown({30, 40, 330, 240});
    const unsigned long xw = Present(h);
    ASSERT_NE(xw, 0u);
    ut::ClearLog();
    XMoveResizeWindow(viewer_, xw, 100, 50, 640, 480);
    Deliver();
    RECT r{};
    GetWindowRect(h, &r);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 50);
    EXPECT_EQ(r.right - r.left, 640);
    EXPECT_EQ(r.bottom - r.top, 480);
    auto size = ut::Last(h, WM_SIZE);
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(LOWORD(size->lParam), 640);
    EXPECT_EQ(HIWORD(size->lParam), 480);
    // The window's own next move is not undone by the notice of the one before.
    ASSERT_TRUE(SetWindowPos(h, nullptr, 10, 10, 200, 100, SWP_NOZORDER | SWP_NOACTIVATE));
    ASSERT_TRUE(SetWindowPos(h, nullptr, 20, 30, 300, 150, SWP_NOZORDER | SWP_NOACTIVATE));
    Present(h);
    Deliver();
    GetWindowRect(h, &r);
    EXPECT_EQ(r.left, 20);
    EXPECT_EQ(r.right - r.left, 300);
    XWindowAttributes a{};
    ASSERT_TRUE(XGetWindowAttributes(viewer_, xw, &a));
    EXPECT_EQ(a.width, 300);
    EXPECT_EQ(a.height, 150);
}

TEST_F(PresenterDesktopTest, WithoutASettingTheDesktopIsTheServersScreenAndWorkArea) {
    setenv("DISPLAY", server_.Name().c_str(), 1);
    struct Restore {
        ~Restore() {
            unsetenv("DISPLAY");
            ti::SetDesktop(nullptr);
        }
    } restore;
    const auto workArea = [] {
        RECT work{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        return work;
    };
    ti::SetDesktop(nullptr);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 800);
    const RECT whole{0, 0, 1280, 800}, first = workArea();
    EXPECT_TRUE(EqualRect(&whole, &first));
    // A desktop's panel leaves the top 32 and bottom 48 pixels out.
    const long area[4] = {0, 32, 1280, 720};
    XChangeProperty(viewer_, DefaultRootWindow(viewer_), XInternAtom(viewer_, "_NET_WORKAREA", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(area), 4);
    XSync(viewer_, False);
    ti::SetDesktop(nullptr);
    RECT panel{0, 32, 1280, 752};
    const RECT got = workArea();
    EXPECT_TRUE(EqualRect(&panel, &got)) << got.left << "," << got.top << "," << got.right << "," << got.bottom;
    // A property of fewer than four values, or of another format, is no work area: the screen is, and
    // nothing past the values given is read.
    const struct {
        int format;
        int values;
    } shorter[] = {{32, 2}, {32, 0}, {16, 4}};
    const short halves[4] = {0, 32, 1280, 720};
    for (const auto& c : shorter) {
        XChangeProperty(viewer_, DefaultRootWindow(viewer_), XInternAtom(viewer_, "_NET_WORKAREA", False),
                        XA_CARDINAL, c.format, PropModeReplace,
                        c.format == 32 ? reinterpret_cast<const unsigned char*>(area)
                                       : reinterpret_cast<const unsigned char*>(halves),
                        c.values);
        XSync(viewer_, False);
        ti::SetDesktop(nullptr);
        const RECT screen = workArea();
        EXPECT_TRUE(EqualRect(&whole, &screen)) << c.format << "/" << c.values << ": " << screen.left << ","
                                                << screen.top << "," << screen.right << "," << screen.bottom;
    }
    // The setting still decides where it is given.
    ti::SetDesktop("1920x1080@96");
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
}

// A window manager puts each client window into a frame of its own, so that the windows are no siblings
// any more: an owned window shown over its framed owner is stacked without an X error, the manager asked
// to put the owner below it.
TEST_F(PresenterDesktopTest, AWindowInAManagersFrameIsStackedThroughTheManager) {
    HWND owner = Shown({40, 40, 440, 340});
    const unsigned long ownerWindow = Present(owner);
    ASSERT_NE(ownerWindow, 0u);
    const int screen = DefaultScreen(viewer_);
    const ::Window root = RootWindow(viewer_, screen);
    const ::Window frame = XCreateSimpleWindow(viewer_, root, 30, 20, 420, 330, 0, 0, 0);
    XMapWindow(viewer_, frame);
    XReparentWindow(viewer_, ownerWindow, frame, 10, 20);
    XSelectInput(viewer_, root, SubstructureNotifyMask);
    Deliver();
    const std::string log = testkit::StandardErrorOf(testkit::CurrentPrefix() + "/presenter-stderr.txt", [&] {
        HWND owned = Make(WS_POPUP | WS_VISIBLE, {100, 100, 300, 200}, owner);
        ti::Pump();
        ASSERT_NE(Present(owned), 0u);
        Deliver();
    });
    EXPECT_EQ(log.find("X error"), std::string::npos) << log;
    bool asked = false;
    XSync(viewer_, False);
    while (XPending(viewer_)) {
        XEvent e;
        XNextEvent(viewer_, &e);
        if (e.type == ConfigureRequest && e.xconfigurerequest.window == ownerWindow &&
            e.xconfigurerequest.detail == Below && e.xconfigurerequest.send_event)
            asked = true;
    }
    EXPECT_TRUE(asked) << "the manager was not asked to stack the owner below its window";
    // The manager gives the window back as it ends.
    XReparentWindow(viewer_, ownerWindow, root, 40, 40);
    XDestroyWindow(viewer_, frame);
    XSync(viewer_, False);
}

} // namespace
