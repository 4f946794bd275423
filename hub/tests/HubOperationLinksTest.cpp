// A link a second start hands over while a long library operation runs (here the rebuild of the material
// database, held in one of its opens) waits for the operation's end: the second start exits at once, and
// the link is opened only once the operation has ended.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "framework/library/catalog/ZTCatalogData.h"
#include "hub/tests/BrowserTestKit.h"
#include "hub/tests/HubDesktopKit.h"
#include "hub/tests/HubProcess.h"
#include "hub/tests/RecordingOpener.h"
#include "testkit/CheckerPace.h"

namespace {

using hubtest::HubProcess;
using namespace hubdesktop;
namespace fs = std::filesystem;

constexpr int kPackages = 100;
constexpr int kRebuildEntry = 3;
constexpr int kStepLimitMs = testkit::PacedLimitMs(20000);
// The operation's window, and with it the serving of the queue between its steps, comes after three
// seconds of work.
constexpr int kWindowDelayMs = 3000 + 1000;
constexpr int kStepLookMs = 200;
constexpr int kStepsServingTheQueue = 10;
constexpr int kPastTheRefreshGateMs = 60;

std::string MaterialFolder() { return testkit::CurrentPrefix() + "/drive_c/Users/root/Documents/VANDREL/QUILVANE/Material"; }
std::string Package(int i) { return MaterialFolder() + "/p0/m" + std::to_string(i); }

// Opens in the watched folders wait for this process: the first is held, the others let go.
class OpenGate {
public:
    ~OpenGate() {
        Let();
        if (fd_ >= 0) close(fd_);
    }
    bool Watch(const std::string& folder) {
        if (fd_ < 0) fd_ = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC | FAN_NONBLOCK, O_RDONLY | O_CLOEXEC);
        return fd_ >= 0 && fanotify_mark(fd_, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD, AT_FDCWD, folder.c_str()) == 0;
    }
    // Lets the held open go on and holds the next one; false past the limit.
    bool Next(int limitMs) {
        Let();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (held_ < 0 && std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 10) <= 0) continue;
            alignas(fanotify_event_metadata) char buffer[4096];
            const ssize_t got = read(fd_, buffer, sizeof buffer);
            auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
            for (ssize_t left = got; got > 0 && FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
                if (event->fd < 0) continue;
                if (held_ < 0) held_ = event->fd;
                else Allow(event->fd);
            }
        }
        return held_ >= 0;
    }
    // Every open goes on from now.
    void Open() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
        held_ = -1;
    }

private:
    void Let() {
        if (held_ >= 0) Allow(held_);
        held_ = -1;
    }
    void Allow(int fd) {
        const fanotify_response allow{fd, FAN_ALLOW};
        EXPECT_EQ(write(fd_, &allow, sizeof allow), ssize_t(sizeof allow)) << std::strerror(errno);
        close(fd);
    }
    int fd_ = -1, held_ = -1;
};

class HubOperationLinks : public HubDesktop {};

TEST_F(HubOperationLinks, ALinkHandedOverDuringTheRebuildIsOpenedOnceItEnded) {
    if (!StartServer("1600x1000x24")) GTEST_SKIP() << "Xvfb is not installed";
    fs::create_directories(MaterialFolder() + "/../MaterialDB");
    {
        Zantor::ZTCatalogData d;
        fs::create_directories(Package(0));
        ASSERT_TRUE(d.CreateCatalog(browsertest::WinPath(Package(0)), Zantor::ZTString("00000000-0000-4000-8000-100000000000"),
                                    0, Zantor::ZTString("Tone"), Zantor::ZTString("1.0.0")));
        auto* group = d.AddGroup(nullptr, Zantor::ZTString("Tone"), Zantor::ZTString("image"), true);
        d.AddItem(group, Zantor::ZTString("Tone"), Zantor::ZTString("image"), true);
        ASSERT_TRUE(d.Save());
    }
    for (int i = 1; i < kPackages; ++i) fs::copy(Package(0), Package(i), fs::copy_options::recursive);
    hubtest::RecordingOpener opener;
    const std::string log = testkit::CurrentPrefix() + "/opener.log";
    HubProcess hub({}, HubEnvironment());
    const unsigned long window = WaitForMainWindow(hub);
    ASSERT_NE(window, 0u) << hub.Stderr();
    const unsigned long before = TopWindowOtherThan(window);
    const unsigned long menu = OpenMenu(window, kApplicationMenuFromRight, before);
    ASSERT_NE(menu, 0u) << "no application menu";
    for (int i = 0; i < kRebuildEntry; ++i) Key(XK_Down);
    Key(XK_Return);
    ASSERT_NE(WaitForNewWindow(window, {before, menu}), 0u) << "the rebuild's question did not show: " << hub.DescribeWindows();
    OpenGate gate;
    for (int i = 0; i < kPackages; ++i) ASSERT_TRUE(gate.Watch(Package(i))) << std::strerror(errno);
    Key(XK_Return);
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(gate.Next(kStepLimitMs)) << "the rebuild did not start: " << hub.DescribeWindows();
    std::this_thread::sleep_until(asked + std::chrono::milliseconds(kWindowDelayMs));
    // The rebuild goes on an open at a time until its window shows.
    unsigned long progress = 0;
    while (!progress && std::chrono::steady_clock::now() < asked + std::chrono::milliseconds(kStepLimitMs)) {
        progress = WaitForNewWindow(window, {before, menu}, kStepLookMs);
        if (!progress) {
            ASSERT_TRUE(gate.Next(kStepLimitMs)) << "the rebuild did not go on";
        }
    }
    ASSERT_NE(progress, 0u) << "the rebuild's window did not show: " << hub.DescribeWindows();
    // The hub takes the hand-over between two steps of the rebuild.
    const std::string host = "other.invalid/quil_zel/x";
    HubProcess second({"-url", "quilvanes://" + host}, {"DISPLAY="});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStepLimitMs);
    int ended = -1000;
    while ((ended = second.WaitExit(kStepLookMs)) == -1000 && std::chrono::steady_clock::now() < deadline)
        ASSERT_TRUE(gate.Next(kStepLimitMs)) << "the rebuild did not go on";
    EXPECT_EQ(ended, 0) << "the second start did not hand over: " << second.Stderr();
    // Steps held past the progress's refresh gate, each of which serves the queue.
    for (int i = 0; i < kStepsServingTheQueue; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kPastTheRefreshGateMs));
        ASSERT_TRUE(gate.Next(kStepLimitMs)) << "the rebuild did not go on";
    }
    gate.Open();
    const unsigned long word = WaitForNewWindow(window, {before, menu, progress}, kStepLimitMs);
    ASSERT_NE(word, 0u) << "no word of the rebuild: " << hub.DescribeWindows();
    EXPECT_FALSE(fs::exists(log)) << "the link was opened while the rebuild ran";
    Key(XK_Return);
    EXPECT_EQ(opener.Wait(1), std::vector<std::string>{"https://" + host}) << hub.Stderr();
    ASSERT_EQ(kill(hub.Pid(), SIGTERM), 0);
    EXPECT_EQ(hub.WaitExit(kStepLimitMs), 0) << hub.Stderr();
}

} // namespace
