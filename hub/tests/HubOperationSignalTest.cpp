// A signal while a long material operation runs on the hub's UI thread (a rebuild of the material
// database): the hub ends within seconds, and the next start on the same data root opens its window.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/library/catalog/ZTCatalogData.h"
#include "hub/tests/BrowserTestKit.h"
#include "hub/tests/HubDesktopKit.h"
#include "hub/tests/HubProcess.h"

namespace {

using hubtest::HubProcess;
using namespace hubdesktop;
namespace fs = std::filesystem;

// Enough packages that the rebuild runs for seconds behind its progress window.
constexpr int kPackages = 3000;
constexpr int kPackagesPerFolder = 100;
// The login bar's application menu and its entries, counted in Down keys from the top.
constexpr int kToolMenuFromRight = 8 + 2 + 24;
constexpr int kRebuildEntry = 3;
// A signal ends the hub within this, whatever it was doing.
constexpr int kEndLimitMs = 8000;

std::string HubDocuments() { return testkit::CurrentPrefix() + "/drive_c/Users/root/Documents/VANDREL/QUILVANE"; }

// One package written by the catalog code, copied under numbered folders. The once-per-user update of
// earlier libraries counts as done.
void MakeLibrary() {
    fs::create_directories(HubDocuments() + "/MaterialDB");
    std::ofstream(HubDocuments() + "/MaterialDB/runCopyFileUserAlias.dat").close();
    const std::string root = HubDocuments() + "/Material";
    const std::string first = root + "/p0/m0";
    fs::create_directories(first);
    {
        Zantor::ZTCatalogData d;
        ASSERT_TRUE(d.CreateCatalog(browsertest::WinPath(first), Zantor::ZTString("00000000-0000-4000-8000-100000000000"),
                                    0, Zantor::ZTString("Tone"), Zantor::ZTString("1.0.0")));
        auto* group = d.AddGroup(nullptr, Zantor::ZTString("Tone"), Zantor::ZTString("image"), true);
        d.AddItem(group, Zantor::ZTString("Tone"), Zantor::ZTString("image"), true);
        ASSERT_TRUE(d.Save());
    }
    for (int i = 1; i < kPackages; ++i) {
        const std::string dir = root + "/p" + std::to_string(i / kPackagesPerFolder) + "/m" + std::to_string(i);
        fs::create_directories(dir);
        for (const auto& entry : fs::directory_iterator(first))
            fs::copy_file(entry.path(), dir + "/" + entry.path().filename().string());
    }
}

class HubOperationSignal : public HubDesktop {
protected:
    // The application menu's entry chosen with the keys; the button is clicked again until the hub, still
    // starting, takes the click. Answers the windows up before and the menu, which later looks pass over.
    std::vector<unsigned long> ChooseToolEntry(unsigned long window, int downs) {
        const Geometry g = GeometryOf(window);
        const unsigned long before = TopWindowOtherThan(window);
        bool shown = false;
        for (int attempt = 0; attempt < 10 && !shown; ++attempt) {
            Click(g.x + g.width - kToolMenuFromRight, g.y + kSignInY);
            shown = WaitUntil([&] { return TopWindowOtherThan(window) != before; }, 3000);
        }
        EXPECT_TRUE(shown) << "no application menu";
        const unsigned long menu = TopWindowOtherThan(window);
        for (int i = 0; i < downs; ++i) Key(XK_Down);
        Key(XK_Return);
        return {before, menu};
    }
    // Waits for a window other than the main one and those listed; 0 past the limit.
    unsigned long WaitForNewWindow(unsigned long window, const std::vector<unsigned long>& seen, int limitMs = 20000) {
        unsigned long found = 0;
        WaitUntil([&] {
            found = TopWindowOtherThan(window);
            for (unsigned long s : seen)
                if (found == s) found = 0;
            return found != 0;
        }, limitMs);
        return found;
    }
    // The signal while the operation's window is up ends the hub in time; a next start opens its window.
    void SignalEndsTheHub(HubProcess& hub) {
        const auto signalled = std::chrono::steady_clock::now();
        ASSERT_EQ(kill(hub.Pid(), SIGTERM), 0);
        EXPECT_EQ(hub.WaitExit(kEndLimitMs), 0) << "the signal did not end the hub: " << hub.DescribeWindows();
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - signalled);
        EXPECT_LT(took.count(), kEndLimitMs);
        EXPECT_FALSE(Crashed(hub.Stderr())) << hub.Stderr();
        if (hub.WaitExit(0) == -1000) {
            kill(hub.Pid(), SIGKILL);
            hub.WaitExit(kEndLimitMs);
        }
        HubProcess next({}, HubEnvironment());
        EXPECT_NE(WaitForMainWindow(next), 0u) << "the next start did not open its window: " << next.Stderr();
        ASSERT_EQ(kill(next.Pid(), SIGTERM), 0);
        EXPECT_EQ(next.WaitExit(20000), 0) << next.Stderr();
    }
    // The alert's default button and the operation's progress window after it.
    unsigned long ConfirmThenProgress(unsigned long window, std::vector<unsigned long> seen) {
        const unsigned long question = WaitForNewWindow(window, seen);
        if (!question) return 0;
        Key(XK_Return);
        seen.push_back(question);
        return WaitForNewWindow(window, seen);
    }
};

TEST_F(HubOperationSignal, ASignalDuringTheRebuildEndsTheHub) {
    if (!StartServer("1600x1000x24")) GTEST_SKIP() << "Xvfb is not installed";
    MakeLibrary();
    HubProcess hub({}, HubEnvironment());
    const unsigned long window = WaitForMainWindow(hub);
    ASSERT_NE(window, 0u) << hub.Stderr();
    ASSERT_NE(ConfirmThenProgress(window, ChooseToolEntry(window, kRebuildEntry)), 0u)
        << "the rebuild's window did not show: " << hub.DescribeWindows() << hub.Stderr();
    SignalEndsTheHub(hub);
}

} // namespace
