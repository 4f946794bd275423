// The hub's ways out as a user meets them on a desktop: closes from outside while a modal window is up,
// the stacking of modal windows over their owner.
#include <gtest/gtest.h>

#include <signal.h>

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

// The login bar's help menu button from the window's right edge, and its last entry, About.
constexpr int kHelpMenuFromRight = 8 + 2 + 24 + 50;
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
        EXPECT_EQ(hub.WaitExit(20000), 0) << "the close was lost: " << hub.DescribeWindows() << hub.Stderr();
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

} // namespace
