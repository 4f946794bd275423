// Links handed to a hub that is still starting: the first start on a fresh data root shows its
// installation notice, and every link later starts hand over meanwhile is opened once the notice is
// answered and the start-up ends.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

#include "hub/tests/HubDesktopKit.h"
#include "hub/tests/HubProcess.h"
#include "hub/tests/RecordingOpener.h"

namespace {

using hubtest::HubProcess;
using namespace hubdesktop;

class HubStartLinks : public HubDesktop {
protected:
    // count later starts each hand over a link while the first start's notice is up.
    void HandOverWhileTheNoticeIsUp(int count) {
        if (!StartServer("1600x1000x24")) GTEST_SKIP() << "Xvfb is not installed";
        // Jumps to hosts the hub's pages do not admit go to the desktop's browser, one opener each.
        hubtest::RecordingOpener opener;
        HubProcess hub({}, HubEnvironment(), hubtest::SharedMaterials::kShipped);
        const unsigned long window = WaitForMainWindow(hub);
        ASSERT_NE(window, 0u) << hub.Stderr();
        ASSERT_TRUE(WaitUntil([&] { return TopWindowOtherThan(window) != 0; }, 30000)) << "no notice";
        std::vector<std::string> links;
        for (int i = 0; i < count; ++i) {
            const std::string host = "other" + std::to_string(i) + ".invalid/quil_zel/x";
            links.push_back("https://" + host);
            HubProcess later({"-url", "quilvanes://" + host}, {"DISPLAY="});
            EXPECT_EQ(later.WaitExit(), 0) << later.Stderr();
        }
        bool answered = false;
        for (int attempt = 0; attempt < 20 && !answered; ++attempt) {
            Key(XK_Return);
            answered = WaitUntil([&] { return TopWindowOtherThan(window) == 0; }, 1000);
        }
        ASSERT_TRUE(answered) << "the installation notice stays";
        EXPECT_EQ(opener.Wait(count), links) << hub.Stderr();
        ASSERT_EQ(kill(hub.Pid(), SIGTERM), 0);
        EXPECT_EQ(hub.WaitExit(20000), 0) << hub.Stderr();
    }
};

TEST_F(HubStartLinks, TwoLinksHandedOverWhileTheStartsNoticeIsUpAreBothOpened) { HandOverWhileTheNoticeIsUp(2); }

TEST_F(HubStartLinks, ThreeLinksHandedOverWhileTheStartsNoticeIsUpAreAllOpened) { HandOverWhileTheNoticeIsUp(3); }

} // namespace
