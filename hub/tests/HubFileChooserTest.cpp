// The hub's file chooser as a user meets it: opened from the application menu, a path typed into it after
// Ctrl+L and Return, on a private Xvfb with input through the X server.
#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <string>
#include <vector>

#include "hub/tests/HubDesktopKit.h"
#include "hub/tests/HubProcess.h"
#include "testkit/XTestTyping.h"

namespace {

using hubtest::HubProcess;
using namespace hubdesktop;

// The application menu's entry "Restore the material backup", in Down keys from the top.
constexpr int kRestoreEntry = 8;
constexpr int kWindowLimitMs = 20000;

class HubFileChooser : public HubDesktop {};

TEST_F(HubFileChooser, APathTypedAfterCtrlLInTheRestoreChooserIsTakenWithoutAToolkitComplaint) {
    if (!StartServer("1600x1000x24")) GTEST_SKIP() << "Xvfb is not installed";
    const std::string archive = testkit::CurrentPrefix() + "/typed-backup.zip";
    std::ofstream(archive) << "not read before the question";
    // Without a session bus the toolkit's settings would complain on stderr: they stay in memory.
    HubProcess hub({}, HubEnvironment({"GSETTINGS_BACKEND=memory", "NO_AT_BRIDGE=1",
                                       "XDG_RUNTIME_DIR=" + testkit::CurrentPrefix() + "/gtk"}));
    const unsigned long window = WaitForMainWindow(hub);
    ASSERT_NE(window, 0u) << hub.Stderr();
    const unsigned long menu = OpenMenu(window, kApplicationMenuFromRight);
    ASSERT_NE(menu, 0u) << "no application menu";
    for (int i = 0; i < kRestoreEntry; ++i) Key(XK_Down);
    Key(XK_Return);
    const unsigned long chooser = WaitForNewWindow(window, {menu}, kWindowLimitMs);
    ASSERT_NE(chooser, 0u) << "the restore's open chooser did not show";
    const size_t before = hub.Stderr().size();
    const Geometry c = GeometryOf(chooser);
    XTestFakeMotionEvent(display_, -1, c.x + c.width / 2, c.y + c.height / 2, 0);
    testkit::PressKey(display_, XK_l, XK_Control_L, kPressDelayMs);
    // As fast as the server takes the keys: the keys that follow Ctrl+L reach the new location entry before
    // the toolkit has realized it. The hand-paced typing is the chooser's own tests'.
    testkit::TypeText(display_, archive);
    Key(XK_Return);
    // The chooser answered the path: the hub asks whether to replace the materials with the backup's (not
    // a message of the chooser's own about what was typed).
    EXPECT_TRUE(WaitUntil([&] {
        const unsigned long question = TopWindowOtherThan(window);
        char* title = nullptr;
        const bool asked = question != 0 && question != chooser && question != menu &&
                           XFetchName(display_, question, &title) && title && std::string(title) == "Quilvane";
        if (title) XFree(title);
        return asked;
    }, kWindowLimitMs)) << "the chooser did not take the typed path: " << hub.DescribeWindows();
    const std::string log = hub.Stderr().substr(before);
    for (const char* complaint : {"CRITICAL", "WARNING", "Gtk-"})
        EXPECT_EQ(log.find(complaint), std::string::npos) << log;
    ASSERT_EQ(kill(hub.Pid(), SIGTERM), 0);
    EXPECT_EQ(hub.WaitExit(kWindowLimitMs), 0) << hub.DescribeWindows();
}

} // namespace
