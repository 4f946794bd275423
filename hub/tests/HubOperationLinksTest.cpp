// A link a second start hands over while a long library operation runs (the rebuild of the material
// database, the restore of a backup, each held in its opens) waits for the operation's end: the second start
// exits at once, and the link is opened only once the operation has ended.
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
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/q4t/TarArchive.h"
#include "hub/tests/BrowserTestKit.h"
#include "hub/tests/HubDesktopKit.h"
#include "hub/tests/HubProcess.h"
#include "hub/tests/RecordingOpener.h"
#include "testkit/CheckerPace.h"
#include "testkit/XTestTyping.h"

namespace {

using hubtest::HubProcess;
using namespace hubdesktop;
namespace fs = std::filesystem;

constexpr int kPackages = 100;
// Enough files in the backup that the restore's unpacking takes more steps than the test holds.
constexpr int kBackupFiles = 2000;
constexpr int kRebuildEntry = 3, kRestoreEntry = 8;
constexpr int kStepLimitMs = testkit::PacedLimitMs(20000);
// The operation's window, and with it the serving of the queue between its steps, comes after three
// seconds of work.
constexpr int kWindowDelayMs = 3000 + 1000;
constexpr int kStepLookMs = 200;
constexpr int kStepsServingTheQueue = 10;
constexpr int kPastTheRefreshGateMs = 60;

std::string Documents() { return testkit::CurrentPrefix() + "/drive_c/Users/root/Documents"; }
std::string MaterialFolder() { return Documents() + "/VANDREL/QUILVANE/Material"; }
std::string Package(int i) { return MaterialFolder() + "/p0/m" + std::to_string(i); }

// Opens in the watched folders wait for this process: the first is held, the others let go.
class OpenGate {
public:
    ~OpenGate() {
        Let();
        if (fd_ >= 0) close(fd_);
    }
    // Once the folder is there; false past the limit.
    bool Watch(const std::string& folder, int limitMs) {
        if (fd_ < 0) fd_ = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC | FAN_NONBLOCK, O_RDONLY | O_CLOEXEC);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (fd_ >= 0 && fanotify_mark(fd_, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD, AT_FDCWD, folder.c_str()) != 0)
            if (errno != ENOENT || std::chrono::steady_clock::now() >= deadline) return false;
        return fd_ >= 0;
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

// One package, copied count times.
void MakeLibrary(int count) {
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
    for (int i = 1; i < count; ++i) fs::copy(Package(0), Package(i), fs::copy_options::recursive);
}

// A backup of empty files in one folder, written by the archive code the hub's backup writes with.
void WriteBackup(const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    Q4T::TarArchive tar;
    tar.SetNamesUseSlashes(true);
    for (int i = 0; i < kBackupFiles; ++i) {
        std::istringstream empty;
        Q4T::TarArchive::SFile entry;
        entry.name = "p0/f" + std::to_string(i);
        entry.nameIsUtf8 = true;
        ASSERT_TRUE(tar.AddFile("compress", entry, empty, out)) << entry.name;
    }
    ASSERT_TRUE(tar.Finish(out) && out.flush());
}

class HubOperationLinks : public HubDesktop {
protected:
    void SetUp() override {
        HubDesktop::SetUp();
        if (!StartServer("1600x1000x24")) GTEST_SKIP() << "Xvfb is not installed";
    }
    // The hub ends before its server does.
    void TearDown() override {
        hub_.reset();
        opener_.reset();
        HubDesktop::TearDown();
    }
    // Starts the hub, its links opened by a recording opener, and chooses the tool menu's entry: seen is
    // the hub's windows before the entry's own.
    void StartAndChoose(int entry, std::vector<unsigned long>& seen) {
        opener_.emplace();
        hub_.emplace(std::vector<std::string>{}, HubEnvironment());
        window_ = WaitForMainWindow(*hub_);
        ASSERT_NE(window_, 0u) << hub_->Stderr();
        seen = ChooseToolEntry(window_, entry);
    }
    // The operation asked at asked and held in gate goes on an open at a time until its window shows; a
    // second start hands a link over, and the operation takes more steps, each serving the queue, with the
    // link not opened. Answers the operation's window, or 0 with the test's failure.
    unsigned long HandOverWhileHeld(const std::vector<unsigned long>& seen, OpenGate& gate,
                                    std::chrono::steady_clock::time_point asked, const std::string& host) {
        std::this_thread::sleep_until(asked + std::chrono::milliseconds(kWindowDelayMs));
        unsigned long progress = 0;
        while (!progress && std::chrono::steady_clock::now() < asked + std::chrono::milliseconds(kStepLimitMs)) {
            progress = WaitForNewWindow(window_, seen, kStepLookMs);
            if (!progress && !gate.Next(kStepLimitMs)) return ADD_FAILURE() << "the operation did not go on", 0;
        }
        if (!progress) return ADD_FAILURE() << "the operation's window did not show: " << hub_->DescribeWindows(), 0;
        // The hub takes the hand-over between two steps of the operation.
        HubProcess second({"-url", "quilvanes://" + host}, {"DISPLAY="});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStepLimitMs);
        int ended = -1000;
        while ((ended = second.WaitExit(kStepLookMs)) == -1000 && std::chrono::steady_clock::now() < deadline)
            if (!gate.Next(kStepLimitMs)) return ADD_FAILURE() << "the operation did not go on", 0;
        EXPECT_EQ(ended, 0) << "the second start did not hand over: " << second.Stderr();
        // Steps held past the progress's refresh gate, each of which serves the queue.
        for (int i = 0; i < kStepsServingTheQueue; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kPastTheRefreshGateMs));
            if (!gate.Next(kStepLimitMs)) return ADD_FAILURE() << "the operation did not go on", 0;
        }
        EXPECT_FALSE(fs::exists(OpenerLog())) << "the link was opened while the operation ran";
        return progress;
    }
    static std::string OpenerLog() { return testkit::CurrentPrefix() + "/opener.log"; }
    void EndTheHub() {
        ASSERT_EQ(kill(hub_->Pid(), SIGTERM), 0);
        EXPECT_EQ(hub_->WaitExit(kStepLimitMs), 0) << hub_->Stderr();
    }

    std::optional<hubtest::RecordingOpener> opener_;
    std::optional<HubProcess> hub_;
    unsigned long window_ = 0;
};

TEST_F(HubOperationLinks, ALinkHandedOverDuringTheRebuildIsOpenedOnceItEnded) {
    ASSERT_NO_FATAL_FAILURE(MakeLibrary(kPackages));
    std::vector<unsigned long> seen;
    ASSERT_NO_FATAL_FAILURE(StartAndChoose(kRebuildEntry, seen));
    ASSERT_NE(WaitForNewWindow(window_, seen), 0u) << "the rebuild's question did not show: " << hub_->DescribeWindows();
    OpenGate gate;
    for (int i = 0; i < kPackages; ++i) ASSERT_TRUE(gate.Watch(Package(i), kStepLimitMs)) << std::strerror(errno);
    Key(XK_Return);
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(gate.Next(kStepLimitMs)) << "the rebuild did not start: " << hub_->DescribeWindows();
    const std::string host = "other.invalid/quil_zel/rebuild";
    const unsigned long progress = HandOverWhileHeld(seen, gate, asked, host);
    ASSERT_NE(progress, 0u);
    gate.Open();
    // The rest of the rebuild serves the queue too, up to its word that it is done, which is the
    // operation's last step.
    seen.push_back(progress);
    ASSERT_NE(WaitForNewWindow(window_, seen, kStepLimitMs), 0u) << "no word of the rebuild: " << hub_->DescribeWindows();
    EXPECT_FALSE(fs::exists(OpenerLog())) << "the link was opened while the rebuild ran";
    Key(XK_Return);
    EXPECT_EQ(opener_->Wait(1), std::vector<std::string>{"https://" + host}) << hub_->Stderr();
    EndTheHub();
}

TEST_F(HubOperationLinks, ALinkHandedOverDuringTheRestoreIsOpenedOnceItEnded) {
    ASSERT_NO_FATAL_FAILURE(MakeLibrary(1));
    const std::string backup = Documents() + "/MaterialBackup.zip";
    ASSERT_NO_FATAL_FAILURE(WriteBackup(backup));
    std::vector<unsigned long> seen;
    ASSERT_NO_FATAL_FAILURE(StartAndChoose(kRestoreEntry, seen));
    const unsigned long chooser = WaitForChooser(window_, seen, kStepLimitMs);
    ASSERT_NE(chooser, 0u) << "the restore's open chooser did not show: " << hub_->DescribeWindows();
    // The path's first "/" opens the chooser's location entry.
    testkit::TypeText(display_, backup);
    Key(XK_Return);
    seen.push_back(chooser);
    const unsigned long question = WaitForNewWindow(window_, seen);
    ASSERT_NE(question, 0u) << "the restore's question did not show: " << hub_->DescribeWindows();
    seen.push_back(question);
    Key(XK_Return);
    const auto asked = std::chrono::steady_clock::now();
    OpenGate gate;
    ASSERT_TRUE(gate.Watch(MaterialFolder() + ".restoring/p0", kStepLimitMs)) << std::strerror(errno);
    ASSERT_TRUE(gate.Next(kStepLimitMs)) << "the unpacking did not start: " << hub_->DescribeWindows();
    const std::string host = "other.invalid/quil_zel/restore";
    ASSERT_NE(HandOverWhileHeld(seen, gate, asked, host), 0u);
    gate.Open();
    // Once the restore has ended, with the unpacked library in place.
    EXPECT_EQ(opener_->Wait(1), std::vector<std::string>{"https://" + host}) << hub_->Stderr();
    EXPECT_TRUE(fs::exists(MaterialFolder() + "/p0/f" + std::to_string(kBackupFiles - 1))) << "the link was opened before the swap";
    EndTheHub();
}

} // namespace
