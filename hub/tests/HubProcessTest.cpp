// The hub as a user starts it: a real process on a fresh data root, its main window listed, closed by
// the close message or a signal, and a second start handing over to the first.
#include <gtest/gtest.h>

#include <csignal>

#include "hub/tests/HubProcess.h"

namespace {

using hubtest::HubProcess;

TEST(HubProcess, StartsHeadlessShowsItsMainWindowAndQuitsOnClose) {
    HubProcess hub({}, {"DISPLAY="});
    ASSERT_TRUE(hub.Started());
    HWND window = hub.WaitForWindow();
    ASSERT_NE(window, nullptr) << hub.Stderr() << hub.DescribeWindows();
    ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
    EXPECT_EQ(hub.WaitExit(), 0) << hub.Stderr();
    EXPECT_TRUE(hub.GroupEmpty());
    EXPECT_NE(hub.Stderr().find("headless"), std::string::npos) << hub.Stderr();
}

TEST(HubProcess, QuitsOnSignalsAsOnTheCloseBox) {
    for (int signal : {SIGTERM, SIGINT}) {
        HubProcess hub({}, {"DISPLAY="});
        ASSERT_NE(hub.WaitForWindow(), nullptr) << hub.Stderr();
        ASSERT_EQ(kill(hub.Pid(), signal), 0);
        EXPECT_EQ(hub.WaitExit(), 0) << "signal " << signal << ": " << hub.Stderr();
        EXPECT_TRUE(hub.GroupEmpty());
    }
}

TEST(HubProcess, ASecondStartHandsOverAndEndsWithMinusOne) {
    HubProcess first({}, {"DISPLAY="});
    HWND window = first.WaitForWindow();
    ASSERT_NE(window, nullptr) << first.Stderr();
    {
        HubProcess second({"-url", "quilvane:open"}, {"DISPLAY="});
        EXPECT_EQ(second.WaitExit(), 255) << second.Stderr();
    }
    EXPECT_TRUE(IsWindow(window));
    ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
    EXPECT_EQ(first.WaitExit(), 0) << first.Stderr();
}

} // namespace
