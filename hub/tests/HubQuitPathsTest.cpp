// The hub's ways out as a user meets them on a desktop: closes from outside while a modal window is up,
// the stacking of modal windows over their owner.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <string>

#include "hub/tests/HubDesktopKit.h"
#include "hub/tests/HubProcess.h"

namespace {

using hubtest::HubProcess;
using namespace hubdesktop;
namespace fs = std::filesystem;

// The folder of the first shipped sample, as it is installed.
constexpr const char* kFirstSample = "brush-soft-round";

class HubQuitPaths : public HubDesktop {};

// The help menu's last entry, About.
constexpr int kAboutEntry = 6;

TEST_F(HubQuitPaths, ACloseFromOutsideWhileTheAboutBoxIsUpIsCarriedOut) {
    if (!StartServer("1600x1000x24")) GTEST_SKIP() << "Xvfb is not installed";
    // A signal after a refused click on the close button, and the desktop's delete request.
    for (bool bySignal : {true, false}) {
        SCOPED_TRACE(bySignal ? "SIGTERM" : "WM_DELETE_WINDOW");
        HubProcess hub({}, HubEnvironment());
        const unsigned long window = WaitForMainWindow(hub);
        ASSERT_NE(window, 0u) << hub.Stderr();
        const Geometry g = GeometryOf(window);
        unsigned long about = 0;
        Click(g.x + g.width - kHelpMenuFromRight, g.y + kSignInY);
        ASSERT_TRUE(WaitUntil([&] { return TopWindowOtherThan(window) != 0; }, 20000)) << "no help menu";
        const unsigned long menu = TopWindowOtherThan(window);
        for (int i = 0; i < kAboutEntry; ++i) Key(XK_Down);
        Key(XK_Return);
        ASSERT_TRUE(WaitUntil([&] {
            about = TopWindowOtherThan(window);
            return about != 0 && about != menu;
        }, 20000)) << "the About box did not show";
        Click(g.x + g.width - kCloseFromRight, g.y + kCaptionY);
        EXPECT_EQ(hub.WaitExit(500), -1000) << "the close button acted through the About box";
        if (bySignal) ASSERT_EQ(kill(hub.Pid(), SIGTERM), 0);
        else SendDelete(window);
        EXPECT_EQ(hub.WaitExit(20000), 0) << "the close was lost: " << hub.DescribeWindows();
        EXPECT_FALSE(Crashed(hub.Stderr())) << hub.Stderr();
    }
}

// The first start's notice stands above the main window, for the desktop (transient for it) and in the
// stacking order, also after another program raised the main window and the user clicked it.
TEST_F(HubQuitPaths, TheFirstStartNoticeStaysAboveTheMainWindow) {
    if (!StartServer("1600x1000x24")) GTEST_SKIP() << "Xvfb is not installed";
    HubProcess hub({}, HubEnvironment(), hubtest::SharedMaterials::kShipped);
    const unsigned long window = WaitForMainWindow(hub);
    ASSERT_NE(window, 0u) << hub.Stderr();
    unsigned long notice = 0;
    ASSERT_TRUE(WaitUntil([&] { return (notice = TopWindowOtherThan(window)) != 0; }, 30000)) << "no notice";
    ::Window owner = 0;
    EXPECT_TRUE(WaitUntil([&] { return XGetTransientForHint(display_, notice, &owner) && owner == window; }, 10000))
        << "the notice is not transient for the main window";
    EXPECT_TRUE(WaitUntil([&] { return TopWindowOtherThan(0) == notice; }, 10000)) << "the notice lies under the main window";
    XRaiseWindow(display_, window);
    XSync(display_, False);
    const Geometry g = GeometryOf(window);
    Click(g.x + kMenuX, g.y + g.height - 100);
    EXPECT_TRUE(WaitUntil([&] { return TopWindowOtherThan(0) == notice; }, 10000))
        << "a click on the main window left the notice under it";
    // A signal while the notice is up ends the hub before any sample was copied: the next start adds them.
    ASSERT_EQ(kill(hub.Pid(), SIGTERM), 0);
    EXPECT_EQ(hub.WaitExit(20000), 0) << hub.Stderr();
    std::vector<std::string> copied;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(testkit::CurrentPrefix() + "/drive_c", error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error))
        if (it->path().filename() == kFirstSample) copied.push_back(it->path().string());
    EXPECT_EQ(copied, std::vector<std::string>{}) << "the closing hub went on installing the samples";
}

// On a screen much larger than the main window the first start's notice still stands on the main window,
// centred across it and below its title bar, not in the screen's upper third over that title bar.
TEST_F(HubQuitPaths, OnALargeScreenTheFirstStartNoticeStandsOnTheMainWindow) {
    if (!StartServer("3840x2160x24")) GTEST_SKIP() << "Xvfb is not installed";
    HubProcess hub({}, HubEnvironment(), hubtest::SharedMaterials::kShipped);
    const unsigned long window = WaitForMainWindow(hub);
    ASSERT_NE(window, 0u) << hub.Stderr();
    unsigned long notice = 0;
    ASSERT_TRUE(WaitUntil([&] { return (notice = TopWindowOtherThan(window)) != 0; }, 30000)) << "no notice";
    const Geometry main = GeometryOf(window), shown = GeometryOf(notice);
    EXPECT_LE(std::abs((shown.x + shown.width / 2) - (main.x + main.width / 2)), 1)
        << "the notice is not centred across the main window";
    EXPECT_GT(shown.y, main.y + 2 * kCaptionY) << "the notice covers the main window's title bar";
    EXPECT_LE(shown.y + shown.height, main.y + main.height) << "the notice is not on the main window";
    ASSERT_EQ(kill(hub.Pid(), SIGTERM), 0);
    EXPECT_EQ(hub.WaitExit(20000), 0) << hub.Stderr();
}

// The help menu's entries that open a page with the desktop's browser: on a desktop without one each
// says so in a notice, which closes again, instead of doing nothing.
TEST_F(HubQuitPaths, WithoutADesktopBrowserTheHelpMenusPagesSaySo) {
    if (!StartServer("1600x1000x24")) GTEST_SKIP() << "Xvfb is not installed";
    // No program on this desktop opens web pages.
    HubProcess hub({}, HubEnvironment({"QUILVANE_OPENER=/nonexistent/opener"}));
    const unsigned long window = WaitForMainWindow(hub);
    ASSERT_NE(window, 0u) << hub.Stderr();
    const Geometry g = GeometryOf(window);
    const struct {
        const char* entry;
        std::vector<KeySym> keys;
    } entries[] = {
        {"Finding materials", {XK_Down, XK_Down, XK_Down, XK_Return}},
        {"Guides, Fanzines", {XK_Down, XK_Down, XK_Down, XK_Down, XK_Right, XK_Return}},
    };
    for (const auto& e : entries) {
        SCOPED_TRACE(e.entry);
        Click(g.x + g.width - kHelpMenuFromRight, g.y + kSignInY);
        ASSERT_TRUE(WaitUntil([&] { return TopWindowOtherThan(window) != 0; }, 20000)) << "no help menu";
        for (KeySym k : e.keys) Key(k);
        unsigned long notice = 0;
        EXPECT_TRUE(WaitUntil([&] {
            notice = TopWindowOtherThan(window);
            char* title = nullptr;
            const bool titled = notice && XFetchName(display_, notice, &title) && title && std::string(title) == "Quilvane";
            if (title) XFree(title);
            return titled && GeometryOf(notice).height > 60;
        }, 20000)) << "the entry did nothing";
        if (notice) SendDelete(notice);
        EXPECT_TRUE(WaitUntil([&] { return TopWindowOtherThan(window) == 0; }, 20000)) << "the notice stayed";
    }
    SendDelete(window);
    EXPECT_EQ(hub.WaitExit(), 0) << hub.Stderr();
}

// The cloud bar's button in the login bar, the Cloud settings button of the cloud page and the page's first
// switch, in the hub's first window.
constexpr int kCloudBarX = 745;
constexpr int kCloudSettingsX = 308, kCloudSettingsY = 235;
constexpr int kFirstSwitchX = 248, kFirstSwitchY = 173;
// From the switch's centre, which its tick mark covers, to its face.
constexpr int kSwitchEdge = 4;

// A logout sends a signal and does not answer questions: the first signal may ask about the page's
// unsaved change, a second one while the question is up ends the hub.
TEST_F(HubQuitPaths, ASecondSignalWhileTheLeaveQuestionIsUpEndsTheHub) {
    if (!StartServer("1600x1000x24")) GTEST_SKIP() << "Xvfb is not installed";
    HubProcess hub({}, HubEnvironment({"QV_WEBENGINE_TRACE=1"}));
    const unsigned long window = WaitForMainWindow(hub);
    ASSERT_NE(window, 0u) << hub.Stderr();
    const auto completed = [&](const char* page) {
        const auto pages = CompletedPages(hub.Stderr());
        return std::find(pages.begin(), pages.end(), page) != pages.end();
    };
    if (!WaitUntil([&] { return completed("offline.html"); }, 60000)) GTEST_SKIP() << "the page engine did not start here";
    const Geometry g = GeometryOf(window);
    bool shown = false;
    for (int attempt = 0; attempt < 10 && !shown; ++attempt) {
        Click(g.x + kCloudBarX, g.y + kSignInY);
        shown = WaitUntil([&] { return completed("start_cloud_index.html"); }, 3000);
    }
    ASSERT_TRUE(shown) << "the cloud bar did not show the cloud page";
    Click(g.x + kCloudSettingsX, g.y + kCloudSettingsY);
    ASSERT_TRUE(WaitUntil([&] { return completed("cloud_setting.html"); }, 20000)) << "no cloud settings page";
    ASSERT_TRUE(WaitUntil([&] { return hub.Stderr().find("call \"setCloudSetting\"") != std::string::npos; }, 20000))
        << "the page was not given its switches";
    // The page takes clicks once it has laid out its switches: a ticked switch is drawn blue.
    const auto ticked = [&] {
        const uint32_t p = Pixel(window, kFirstSwitchX - kSwitchEdge, kFirstSwitchY - kSwitchEdge);
        return (p & 0xFF) > 0xC0 && ((p >> 16) & 0xFF) < 0x80;
    };
    for (int attempt = 0; attempt < 10 && !ticked(); ++attempt) {
        Click(g.x + kFirstSwitchX, g.y + kFirstSwitchY);
        WaitUntil(ticked, 2000);
    }
    ASSERT_TRUE(ticked()) << "the switch did not take the click";
    ASSERT_EQ(kill(hub.Pid(), SIGTERM), 0);
    unsigned long question = 0;
    WaitUntil([&] { return (question = TopWindowOtherThan(window)) != 0 || hub.WaitExit(0) != -1000; }, 20000);
    ASSERT_NE(question, 0u) << "no question about the changed switch; the hub " << hub.DescribeWindows();
    ASSERT_EQ(kill(hub.Pid(), SIGTERM), 0);
    EXPECT_EQ(hub.WaitExit(20000), 0) << "the second signal did not end the hub: " << hub.DescribeWindows();
    EXPECT_FALSE(Crashed(hub.Stderr())) << hub.Stderr();
}

// The application menu's entry "Back up materials".
constexpr int kBackUpEntry = 7;

TEST_F(HubQuitPaths, ASignalWhileAFileChooserIsUpEndsTheHub) {
    if (!StartServer("1600x1000x24")) GTEST_SKIP() << "Xvfb is not installed";
    HubProcess hub({}, HubEnvironment());
    const unsigned long window = WaitForMainWindow(hub);
    ASSERT_NE(window, 0u) << hub.Stderr();
    const unsigned long menu = OpenMenu(window, kApplicationMenuFromRight);
    ASSERT_NE(menu, 0u) << "no application menu";
    for (int i = 0; i < kBackUpEntry; ++i) Key(XK_Down);
    Key(XK_Return);
    ASSERT_NE(WaitForNewWindow(window, {menu}), 0u) << "the backup's save chooser did not show";
    ASSERT_EQ(kill(hub.Pid(), SIGTERM), 0);
    EXPECT_EQ(hub.WaitExit(20000), 0) << "the signal was lost under the chooser: " << hub.DescribeWindows() << hub.Stderr();
    EXPECT_FALSE(Crashed(hub.Stderr())) << hub.Stderr();
}

} // namespace
