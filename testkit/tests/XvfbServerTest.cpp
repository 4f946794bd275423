// The screenshot helper against a window whose size or mapping changed after the caller read it.
#include <gtest/gtest.h>

#include <poll.h>

#include "testkit/XvfbServer.h"

namespace {

// Waits, at most two seconds of server silence, for the window's MapNotify.
bool WaitMapped(Display* display, Window window) {
    for (int i = 0; i < 20; ++i) {
        while (XPending(display) > 0) {
            XEvent e;
            XNextEvent(display, &e);
            if (e.type == MapNotify && e.xmap.window == window) return true;
        }
        pollfd p{ConnectionNumber(display), POLLIN, 0};
        poll(&p, 1, 100);
    }
    return false;
}

TEST(XvfbScreenshot, AStaleSizeOrAVanishedWindowIsAnAnswerNotAnXError) {
    const std::string program = xvfb::FindProgram();
    if (program.empty()) GTEST_SKIP() << "no Xvfb";
    xvfb::Server server;
    ASSERT_TRUE(server.Start(program, "320x240x24"));
    Display* display = XOpenDisplay(server.Name().c_str());
    ASSERT_NE(display, nullptr);
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 100, 80, 0, 0, 0xFF0000);
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    ASSERT_TRUE(WaitMapped(display, window));

    const auto full = xvfb::Screenshot(display, window, 100, 80);
    ASSERT_EQ(full.size(), 100u * 80u);
    EXPECT_EQ(full[79 * 100 + 99], 0xFF0000u);

    // Smaller now: the part the window still has, black beyond it.
    XResizeWindow(display, window, 50, 40);
    XSync(display, False);
    const auto stale = xvfb::Screenshot(display, window, 100, 80);
    ASSERT_EQ(stale.size(), 100u * 80u);
    EXPECT_EQ(stale[39 * 100 + 49], 0xFF0000u);
    EXPECT_EQ(stale[79 * 100 + 99], 0u);

    XUnmapWindow(display, window);
    XSync(display, False);
    EXPECT_TRUE(xvfb::Screenshot(display, window, 50, 40).empty());
    XDestroyWindow(display, window);
    XSync(display, False);
    EXPECT_TRUE(xvfb::Screenshot(display, window, 50, 40).empty());
    XCloseDisplay(display);
}

} // namespace
