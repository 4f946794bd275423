// A signal, the title bar's close or the end of the X server (a logout) while a long material operation
// runs on the hub's UI thread (a rebuild of the material database, a backup of the materials, the restore
// of a backup, the data folder's move, the first start's install of the shared materials): the hub ends
// within seconds, leaves undone what the operation had not finished, and the next start on the same data
// root opens its window. The desktop's close of the operation's progress window and a second start leave
// the operation going on with its window up.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/app/ZTBriefFolder.h"
#include "framework/app/ZTOperationRecord.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/material/MaterialRestoreRun.h"
#include "framework/library/q4t/TarArchive.h"
#include "hub/tests/BrowserTestKit.h"
#include "hub/tests/HubDesktopKit.h"
#include "hub/tests/HubProcess.h"
#include "hub/tests/OpenHoldKit.h"
#include "testkit/CheckerFindings.h"
#include "testkit/CheckerPace.h"
#include "testkit/KillPoints.h"
#include "testkit/KilledStoreCheck.h"
#include "testkit/LibraryChecker.h"
#include "testkit/PackageCatalogChecker.h"
#include "testkit/XTestTyping.h"

namespace {

using hubtest::HubProcess;
using hubtest::OpenHold;
using namespace hubdesktop;
namespace fs = std::filesystem;

// Enough packages that the rebuild runs for seconds behind its progress window.
constexpr int kPackages = 3000;
constexpr int kPackagesPerFolder = 100;
// The packages of the backup whose restore is ended in its rebuild: held in the first hundred, the walk has
// the rest to go.
constexpr int kRestoredPackages = 500;
// Enough that the rebuild's walk outlasts the delay before its progress window would open of itself.
constexpr int kLargeRestoredPackages = 6000;
// The application menu's entries, counted in Down keys from the top.
constexpr int kPreferencesEntry = 1, kRebuildEntry = 3, kBackUpEntry = 7, kRestoreEntry = 8, kResetEntry = 9;
// The Preferences page's change button, disabled until a folder was chosen, and enabled.
constexpr uint32_t kDisabledChange = 0xA9BDD2, kEnabledChange = 0x4A7FB5;
// A signal ends the hub within this, whatever it was doing.
// Limits of the hub's steps, at the pace of the build's checker.
constexpr int kEndLimitMs = testkit::PacedLimitMs(8000);
constexpr int kStepLimitMs = testkit::PacedLimitMs(60000);
constexpr int kShortStepLimitMs = testkit::PacedLimitMs(20000);
// An end asked as the restore's rebuild begins comes within this (the held open let go after 300 ms), with room
// for a loaded machine: the record's step, still before the rebuild's, tells that the walk was stopped.
constexpr int kSoonEndLimitMs = testkit::PacedLimitMs(3000);
// The operations' progress windows show after three seconds of work, and only a shown one lets a close
// reach the operation: each operation is held in an open of one of its files (OpenHold) past that delay,
// however fast the machine runs it. The data folder's move copies a library of files deep in folders.
constexpr int kWindowDelayMs = 3000;
constexpr int kDeepFolders = 80;
constexpr int kDeepFiles = 20000;
constexpr int kDeepFilesPerFolder = 1000;
// The ways of ending the hub besides a signal: the title bar's close of the main window, and the end of the
// X server under it (a logout). And two asks the hub does not end for: the desktop's close of the running
// operation's progress window, and a second start of the program, which hands over to the running hub.
constexpr int kCloseButton = 0, kServerEnds = -1, kProgressClose = -2, kSecondStart = -3;
// How long a look for a window, or for the second start's end, waits before the held operation takes its
// next step.
constexpr int kStepLookMs = 200;
// The steps the held operation takes after the desktop's close of its progress window, each past the
// progress's refresh gate (50 ms): more than the opens of one of its steps.
constexpr int kStepsAfterTheClose = 20;
// Where the operation's steps make more opens than that (the install's copies), the steps themselves are
// counted instead: the close is taken by the first or the second after it.
constexpr int kCountedStepsAfterTheClose = 3;
constexpr int kPastTheRefreshGateMs = 60;
// The shared packages an installer left for the first start to bring in, of which the first are watched.
constexpr int kSharedPackages = 40;
constexpr int kWatchedSharedPackages = 20;
// The test's own scratch space for the packing of the shared packages, apart from the hub's.
constexpr const char* kPackingIdentity = "{8D41C2A7-3E95-4B6F-A0D8-17C5E9B2F365}";
// The archive's owner name, as the hub's backup writes it.
constexpr const char* kArchiveUser = "compress";

std::string Documents() { return testkit::CurrentPrefix() + "/drive_c/Users/root/Documents"; }
std::string HubDocuments() { return Documents() + "/VANDREL/QUILVANE"; }
std::string MaterialFolder() { return HubDocuments() + "/Material"; }

// The first side file of a backup under today's suggested name.
std::string TodaysBackupSide() {
    char name[40];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(name, sizeof name, "MaterialBackup_%Y%m%d.zip.0.saving", &local);
    return Documents() + "/" + name;
}

// The group of packages in the family's common install folder, and one of its packages.
std::string SharedCommon() { return testkit::CurrentPrefix() + "/drive_c/SharedCommon"; }
std::string SharedPackageIn(const std::string& group, int i) {
    return SharedCommon() + "/Material/Install/" + group + "/m" + std::to_string(i);
}
std::string SharedPackage(int i) { return SharedPackageIn("Shared", i); }

// The record of the family's common folder an installer leaves, naming SharedCommon().
void RecordSharedCommon() {
    const std::string registry = testkit::CurrentPrefix() + "/drive_c/ProgramData/VANDREL/Quilvane/InstallPath";
    fs::create_directories(registry);
    const std::u16string path = w32c::ToWindowsPath(SharedCommon());
    // The test's paths are ASCII.
    std::ofstream(registry + "/common.txt", std::ios::binary)
        << "\"CommonPath\"=\"" << std::string(path.begin(), path.end()) << "\";\r\n";
}

// The record a restore killed in its unpacking leaves beside the library.
void LeaveRestoreRecord() {
    Zantor::ZTOperationRecord(browsertest::WinPath(HubDocuments() + "/MaterialRestore.record"),
                              Zantor::kMaterialRestoreKind,
                              Zantor::ZTOperationRecord::Line("step", Zantor::kRestoreStepUnpacking));
}

// The once-per-user update of earlier libraries counts as done.
void SkipTheAliasUpdate() {
    fs::create_directories(HubDocuments() + "/MaterialDB");
    std::ofstream(HubDocuments() + "/MaterialDB/runCopyFileUserAlias.dat").close();
}

// One package written by the catalog code in first.
void MakePackage(const std::string& first) {
    fs::create_directories(first);
    {
        Zantor::ZTCatalogData d;
        ASSERT_TRUE(d.CreateCatalog(browsertest::WinPath(first), Zantor::ZTString("00000000-0000-4000-8000-100000000000"),
                                    0, Zantor::ZTString("Tone"), Zantor::ZTString("1.0.0")));
        auto* group = d.AddGroup(nullptr, Zantor::ZTString("Tone"), Zantor::ZTString("image"), true);
        d.AddItem(group, Zantor::ZTString("Tone"), Zantor::ZTString("image"), true);
        ASSERT_TRUE(d.Save());
    }
}

// Copies of the package in first at each of the other folders.
void CopyPackage(const std::string& first, const std::vector<std::string>& others) {
    for (const auto& dir : others) {
        fs::create_directories(dir);
        fs::copy(first, dir, fs::copy_options::recursive);
    }
}

// One package copied under numbered folders.
void MakeLibrary(int packages) {
    SkipTheAliasUpdate();
    const std::string first = MaterialFolder() + "/p0/m0";
    MakePackage(first);
    std::vector<std::string> others;
    for (int i = 1; i < packages; ++i)
        others.push_back(MaterialFolder() + "/p" + std::to_string(i / kPackagesPerFolder) + "/m" + std::to_string(i));
    CopyPackage(first, others);
}

// The packages of groups waiting in the common folder an installer's record names, beside a library of one
// package: copies of a sample, each with a catalog of its own, so that each is copied in (copies of one
// catalog would come in once, the others found in the catalog already).
struct SSharedGroup {
    const char* name;
    int packages;
};
void MakeLibraryAndSharedGroups(const std::vector<SSharedGroup>& groups) {
    MakeLibrary(1);
    // A sample the build packed as an installer leaves its packages, the first start's to install.
    const std::string sample = fs::path(hubtest::ProgramPath()).parent_path().string() + "/Common/Material/Install/Samples/tone-lines";
    ASSERT_TRUE(fs::is_directory(sample)) << sample;
    std::vector<std::string> shared;
    for (const SSharedGroup& group : groups)
        for (int i = 0; i < group.packages; ++i) shared.push_back(SharedPackageIn(group.name, i));
    CopyPackage(sample, shared);
    // The packed documents are written through scratch folders.
    Zantor::SetUpTemporaryRoot(Zantor::ZTString(kPackingIdentity));
    const auto release = std::shared_ptr<void>(nullptr, [](void*) { Zantor::ReleaseTemporaryRoot(); });
    for (size_t i = 0; i < shared.size(); ++i) {
        Zantor::ZTCatalogData d;
        const Zantor::ZTString path = browsertest::WinPath(shared[i]);
        ASSERT_EQ(d.Open(&path, 1, Zantor::ZTString()), 1) << shared[i];
        char uuid[40];
        std::snprintf(uuid, sizeof uuid, "00000000-0000-4000-8000-2%011d", int(i));
        d.GetCatalogElement()->uuid = Zantor::ZTString(uuid);
        ASSERT_TRUE(d.SavePacked()) << shared[i];
    }
    RecordSharedCommon();
}
// A library of one package, and one group of shared packages.
void MakeLibraryAndSharedInstall() { MakeLibraryAndSharedGroups({{"Shared", kSharedPackages}}); }

// The folder, inside the material folder, of the deep library's file i (of the shallow one's, whose restore
// is held in its flush).
std::string DeepFolder(int i, int depth = kDeepFolders) {
    std::string folder;
    for (int d = 0; d < depth; ++d) folder += "d/";
    return folder + "p" + std::to_string(i / kDeepFilesPerFolder);
}
std::string DeepName(int i, int depth = kDeepFolders) { return DeepFolder(i, depth) + "/f" + std::to_string(i); }

// Empty files made through their folder, so that making them costs the test little, however deep.
void MakeDeepLibrary(int depth = kDeepFolders) {
    SkipTheAliasUpdate();
    int folder = -1;
    for (int i = 0; i < kDeepFiles; ++i) {
        if (i % kDeepFilesPerFolder == 0) {
            if (folder >= 0) close(folder);
            const std::string path = MaterialFolder() + "/" + DeepFolder(i, depth);
            fs::create_directories(path);
            folder = open(path.c_str(), O_DIRECTORY | O_RDONLY | O_CLOEXEC);
            ASSERT_GE(folder, 0) << path;
        }
        const int file = openat(folder, ("f" + std::to_string(i)).c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(file, 0) << DeepName(i, depth);
        close(file);
    }
    close(folder);
}

// A backup of the deep (or shallow) library, written by the archive code the hub's backup writes with.
void WriteDeepBackup(const std::string& path, int depth = kDeepFolders) {
    std::ofstream out(path, std::ios::binary);
    Q4T::TarArchive tar;
    tar.SetNamesUseSlashes(true);
    for (int i = 0; i < kDeepFiles; ++i) {
        std::istringstream empty;
        Q4T::TarArchive::SFile entry;
        entry.name = DeepName(i, depth);
        entry.nameIsUtf8 = true;
        ASSERT_TRUE(tar.AddFile(kArchiveUser, entry, empty, out)) << entry.name;
    }
    ASSERT_TRUE(tar.Finish(out) && out.flush());
}

// A backup of a library of packages, copies of one package under numbered folders r0, r1, ... (none of
// which the library beside it has), written by the archive code the hub's backup writes with; the archive's
// last entry, as the material folder names it.
std::string WriteLibraryBackup(const std::string& path, int packages) {
    const std::string scratch = Documents() + "/PackageSample";
    MakePackage(scratch);
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& e : fs::recursive_directory_iterator(scratch)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        files.emplace_back(fs::relative(e.path(), scratch).string(), std::string(std::istreambuf_iterator<char>(in), {}));
    }
    fs::remove_all(scratch);
    std::ofstream out(path, std::ios::binary);
    Q4T::TarArchive tar;
    tar.SetNamesUseSlashes(true);
    std::string last;
    for (int i = 0; i < packages; ++i) {
        for (const auto& [name, bytes] : files) {
            std::istringstream content(bytes);
            Q4T::TarArchive::SFile entry;
            entry.name = "r" + std::to_string(i / kPackagesPerFolder) + "/m" + std::to_string(i) + "/" + name;
            entry.nameIsUtf8 = true;
            EXPECT_TRUE(tar.AddFile(kArchiveUser, entry, content, out)) << entry.name;
            last = entry.name;
        }
    }
    EXPECT_TRUE(tar.Finish(out) && out.flush());
    return last;
}

// The step the restore's record beside the library names; empty without a record.
std::string RestoreRecordStep() {
    std::unique_ptr<Zantor::ZTOperationRecord> record;
    if (Zantor::ZTOperationRecord::TakeLeft(record, browsertest::WinPath(HubDocuments() + "/MaterialRestore.record"),
                                            Zantor::kMaterialRestoreKind) != Zantor::ZTOperationRecord::Left::kTaken)
        return {};
    return record->GetValue("step");
}

// A library of one package, and a backup of the shallow library beside it; the backup's path.
std::string MakeLibraryAndBackup() {
    MakeLibrary(1);
    const std::string backup = Documents() + "/MaterialBackup.zip";
    WriteDeepBackup(backup, 0);
    return backup;
}

// What a folder holds, name by name (below it as well when deep), with the size of each file.
std::map<std::string, uintmax_t> Contents(const std::string& folder, bool deep) {
    std::map<std::string, uintmax_t> out;
    const auto add = [&](const fs::directory_entry& e) {
        out[fs::relative(e.path(), folder).string()] = e.is_regular_file() ? e.file_size() : 0;
    };
    if (deep)
        for (const auto& e : fs::recursive_directory_iterator(folder)) add(e);
    else
        for (const auto& e : fs::directory_iterator(folder)) add(e);
    return out;
}

// The process's shared pending signals include signal.
bool SignalPending(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("ShdPnd:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

// Once the hub has taken the signal (the display's thread takes the close and the X server's end), lets
// the held operation go on, so that its next step sees the stop.
std::function<void()> ReleaseOnceTaken(HubProcess& hub, int signal, OpenHold& hold) {
    return [&hub, signal, &hold] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (signal > 0 && SignalPending(hub.Pid(), signal) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The thread that took it asks the hub to close in its next steps.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        hold.Release();
    };
}

// An operation asked at asked and held is kept there past the delay of its progress window, which opens,
// and takes a close, in the operation's next step.
void HoldPastTheWindowDelay(std::chrono::steady_clock::time_point asked) {
    std::this_thread::sleep_until(asked + std::chrono::milliseconds(kWindowDelayMs + 1000));
}

class HubOperationSignal : public HubDesktop {
protected:
    // The signal (or kCloseButton, kServerEnds) while the operation's window is up ends the hub in time.
    // afterSignal runs once the signal is sent.
    void EndBySignal(HubProcess& hub, int signal = SIGTERM, unsigned long window = 0,
                     const std::function<void()>& afterSignal = {}) {
        const auto signalled = std::chrono::steady_clock::now();
        if (signal == kCloseButton)
            SendDelete(window);
        else if (signal == kServerEnds)
            EndServer();
        else
            ASSERT_EQ(kill(hub.Pid(), signal), 0);
        if (afterSignal) afterSignal();
        const std::string way = signal == kCloseButton ? "close" : signal == kServerEnds ? "X server's end" : strsignal(signal);
        EXPECT_EQ(hub.WaitExit(kEndLimitMs), 0) << "the " << way << " did not end the hub: " << hub.DescribeWindows()
                                                << hub.Stderr();
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - signalled);
        EXPECT_LT(took.count(), kEndLimitMs);
        // The time from the ask to the end, in the test's report.
        RecordProperty("ask_to_end_ms", int(took.count()));
        EXPECT_FALSE(Crashed(hub.Stderr())) << hub.Stderr();
        if (hub.WaitExit(0) == -1000) {
            kill(hub.Pid(), SIGKILL);
            hub.WaitExit(kEndLimitMs);
        }
    }
    // The row's ask while the operation is held in an open: one that ends the hub, or one the hub does not
    // end for, after which the operation goes on and the next row's ask, a SIGTERM, ends the hub. seen: the
    // windows up before the operation's. stepsDone: the steps the operation has taken, where it counts them.
    void EndWhileHeld(HubProcess& hub, int way, unsigned long window, OpenHold& hold,
                      const std::vector<unsigned long>& seen = {}, const std::function<int()>& stepsDone = {}) {
        if (way == kProgressClose || way == kSecondStart) {
            AskNotEnding(hub, way, window, hold, seen, stepsDone);
            way = SIGTERM;
        }
        EndBySignal(hub, way, window, ReleaseOnceTaken(hub, way, hold));
    }
    // Whether the top-level window upper stands above lower.
    bool StandsOver(unsigned long upper, unsigned long lower) {
        ::Window root = DefaultRootWindow(display_), parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display_, root, &root, &parent, &children, &count)) return false;
        // The server lists the root's children from the bottom of the stack up.
        int upperAt = -1, lowerAt = -1;
        for (unsigned int i = 0; i < count; ++i) {
            if (children[i] == upper) upperAt = int(i);
            if (children[i] == lower) lowerAt = int(i);
        }
        if (children) XFree(children);
        return upperAt > lowerAt && lowerAt >= 0;
    }
    // The progress window of the held operation, which goes on an open at a time until it shows; 0 past the
    // limit.
    unsigned long StepUntilProgressShows(unsigned long window, OpenHold& hold, const std::vector<unsigned long>& seen) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kShortStepLimitMs);
        while (std::chrono::steady_clock::now() < deadline) {
            if (const unsigned long progress = WaitForNewWindow(window, seen, kStepLookMs)) return progress;
            if (!hold.HoldNext(kShortStepLimitMs)) return 0;
        }
        return 0;
    }
    // The desktop's close of the operation's progress window, or a second start, while the operation runs:
    // the close is refused and the second start hands over; the operation goes on with its window up.
    void AskNotEnding(HubProcess& hub, int way, unsigned long window, OpenHold& hold,
                      const std::vector<unsigned long>& seen, const std::function<int()>& stepsDone) {
        const unsigned long progress = StepUntilProgressShows(window, hold, seen);
        ASSERT_NE(progress, 0u) << "the operation's progress window did not show: " << hold.Why() << " "
                                << hub.DescribeWindows();
        const auto viewable = [&] {
            XSync(display_, False);
            XWindowAttributes a{};
            return XGetWindowAttributes(display_, progress, &a) && a.map_state == IsViewable;
        };
        if (way == kProgressClose) {
            SendDelete(progress);
            // Each open held past the progress's refresh gate, the operation takes the close at the first of
            // its next steps that moves the progress on.
            const int atTheClose = stepsDone ? stepsDone() : 0;
            const auto past = [&](int opens) {
                return stepsDone ? stepsDone() >= atTheClose + kCountedStepsAfterTheClose : opens >= kStepsAfterTheClose;
            };
            for (int opens = 0; !past(opens) && viewable(); ++opens) {
                std::this_thread::sleep_for(std::chrono::milliseconds(kPastTheRefreshGateMs));
                ASSERT_TRUE(hold.HoldNext(kShortStepLimitMs)) << "the operation did not go on: " << hold.Why();
            }
        } else {
            HubProcess second({}, HubEnvironment());
            // The hub takes the hand-over between two steps of the operation.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kShortStepLimitMs);
            int ended = -1000;
            while ((ended = second.WaitExit(kStepLookMs)) == -1000 && std::chrono::steady_clock::now() < deadline)
                ASSERT_TRUE(hold.HoldNext(kShortStepLimitMs)) << "the operation did not go on: " << hold.Why();
            EXPECT_EQ(ended, 0) << "the second start did not hand over: " << second.Stderr();
        }
        EXPECT_TRUE(viewable()) << "the progress window went while its operation goes on";
        EXPECT_TRUE(StandsOver(progress, window)) << "the main window covers the progress window of its operation";
        EXPECT_EQ(hub.WaitExit(0), -1000) << "the hub ended: " << hub.Stderr();
    }
    // A next start on the same data root opens its window.
    void NextStartOpensItsWindow() {
        if (!display_) {
            ASSERT_TRUE(StartServer("1600x1000x24"));
        }
        HubProcess next({}, HubEnvironment());
        EXPECT_NE(WaitForMainWindow(next), 0u) << "the next start did not open its window: " << next.Stderr();
        ASSERT_EQ(kill(next.Pid(), SIGTERM), 0);
        EXPECT_EQ(next.WaitExit(kShortStepLimitMs), 0) << next.Stderr();
    }
    // The rebuild's window up, the hub is asked to end.
    void EndTheRebuild(int signal) {
        if (!StartServer("1600x1000x24")) GTEST_SKIP() << "Xvfb is not installed";
        MakeLibrary(kPackages);
        HubProcess hub({}, HubEnvironment());
        const unsigned long window = WaitForMainWindow(hub);
        ASSERT_NE(window, 0u) << hub.Stderr();
        const std::vector<unsigned long> seen = ChooseToolEntry(window, kRebuildEntry);
        ASSERT_NE(WaitForNewWindow(window, seen), 0u) << "the rebuild's question did not show: " << hub.DescribeWindows();
        // Held in its first look at a package; the looks at the packages of the first folder are watched.
        const std::string package = MaterialFolder() + "/p0/m0";
        OpenHold hold;
        for (int i = 0; i < kPackagesPerFolder; ++i)
            ASSERT_TRUE(hold.Watch(MaterialFolder() + "/p0/m" + std::to_string(i), 1000)) << hold.Why();
        Key(XK_Return);
        const auto asked = std::chrono::steady_clock::now();
        ASSERT_TRUE(hold.HoldAfter(package, kStepLimitMs)) << hold.Why() << ": " << hub.DescribeWindows() << hub.Stderr();
        HoldPastTheWindowDelay(asked);
        EndWhileHeld(hub, signal, window, hold);
        NextStartOpensItsWindow();
    }
    // The install at the first start of the packages an installer left in the family's common folder,
    // stopped between two packages: the group it had begun keeps its marker for the next start, which opens
    // its window.
    void EndTheInstall(int signal) {
        if (!StartServer("1600x1000x24")) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_NO_FATAL_FAILURE(MakeLibraryAndSharedInstall());
        // Held in its first look at a shared package, once its notice was answered.
        OpenHold hold;
        for (int i = 0; i < kWatchedSharedPackages; ++i) ASSERT_TRUE(hold.Watch(SharedPackage(i), 1000)) << hold.Why();
        HubProcess hub({}, HubEnvironment());
        const unsigned long window = WaitForMainWindow(hub);
        ASSERT_NE(window, 0u) << hub.Stderr();
        const unsigned long notice = WaitForNewWindow(window, {});
        ASSERT_NE(notice, 0u) << "no notice before the install: " << hub.DescribeWindows();
        Key(XK_Return);
        const auto asked = std::chrono::steady_clock::now();
        ASSERT_TRUE(hold.HoldAfter({}, kStepLimitMs)) << hold.Why() << ": " << hub.DescribeWindows() << hub.Stderr();
        HoldPastTheWindowDelay(asked);
        // A package copied in is one step.
        EndWhileHeld(hub, signal, window, hold, {notice}, [] { return PackagesIn(UserSharedGroup()); });
        EXPECT_TRUE(fs::exists(UserSharedGroup() + "/GroupInstall.pending"))
            << "the group begun is not left for the next start";
        EXPECT_LT(PackagesIn(UserSharedGroup()), kSharedPackages) << "the install was not stopped";
        NextStartFinishesTheInstall();
    }
    // The reset of the materials, which installs the shared packages anew, stopped between two of them: the
    // hub ends in time, and the next start puts the cut reset right and opens its window.
    void EndTheReset(int signal) {
        if (!StartServer("1600x1000x24")) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_NO_FATAL_FAILURE(MakeLibraryAndSharedInstall());
        HubProcess hub({}, HubEnvironment());
        const unsigned long window = WaitForMainWindow(hub);
        ASSERT_NE(window, 0u) << hub.Stderr();
        // The first start's install, answered and run whole.
        ASSERT_NE(WaitForNewWindow(window, {}), 0u) << "no notice before the install: " << hub.DescribeWindows();
        Key(XK_Return);
        ASSERT_TRUE(WaitUntil([] {
            return !fs::exists(UserSharedGroup() + "/GroupInstall.pending") && PackagesIn(UserSharedGroup()) == kSharedPackages;
        }, kStepLimitMs)) << "the first start's install did not end: " << hub.DescribeWindows();
        // Its progress window goes once the lists are read again.
        ASSERT_TRUE(WaitUntil([&] { return TopWindowOtherThan(window) == 0; }, kStepLimitMs))
            << "a window of the install stayed: " << hub.DescribeWindows();
        const auto copies = InstalledCopies();
        ASSERT_EQ(copies.size(), size_t(kSharedPackages));
        const std::vector<unsigned long> seen = ChooseToolEntry(window, kResetEntry);
        const unsigned long question = WaitForNewWindow(window, seen);
        ASSERT_NE(question, 0u) << "the reset's question did not show: " << hub.DescribeWindows();
        // Held in its first look at a shared package.
        OpenHold hold;
        for (int i = 0; i < kWatchedSharedPackages; ++i) ASSERT_TRUE(hold.Watch(SharedPackage(i), 1000)) << hold.Why();
        Key(XK_Return);
        const auto asked = std::chrono::steady_clock::now();
        ASSERT_TRUE(hold.HoldAfter({}, kStepLimitMs)) << hold.Why() << ": " << hub.DescribeWindows() << hub.Stderr();
        HoldPastTheWindowDelay(asked);
        std::vector<unsigned long> before = seen;
        before.push_back(question);
        EndWhileHeld(hub, signal, window, hold, before);
        // Each package the reset put in place is a new copy: a reset that went on to its end replaced them all.
        const auto after = InstalledCopies();
        int replaced = 0;
        for (const auto& [name, copy] : copies) replaced += after.count(name) && after.at(name) != copy ? 1 : 0;
        EXPECT_EQ(after.size(), copies.size()) << "a package was left out of the library";
        EXPECT_LT(replaced, kSharedPackages) << "the reset was not stopped";
        NextStartOpensItsWindow();
    }
    // The installed shared packages, each by its folder's identity.
    static std::map<std::string, ino_t> InstalledCopies() {
        std::map<std::string, ino_t> out;
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(UserSharedGroup(), ignored)) {
            struct stat st{};
            if (entry.is_directory() && stat(entry.path().c_str(), &st) == 0) out[entry.path().filename().string()] = st.st_ino;
        }
        return out;
    }
    // The user's group the shared packages are installed in.
    static std::string UserSharedGroup() { return MaterialFolder() + "/Install/Shared"; }
    static int PackagesIn(const std::string& group) {
        int count = 0;
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(group, ignored)) count += entry.is_directory() ? 1 : 0;
        return count;
    }
    // A next start on the same data root, its notice answered, installs the rest of the group a stopped
    // install left, and opens its window.
    void NextStartFinishesTheInstall() {
        if (!display_) {
            ASSERT_TRUE(StartServer("1600x1000x24"));
        }
        HubProcess next({}, HubEnvironment());
        const unsigned long window = WaitForMainWindow(next);
        ASSERT_NE(window, 0u) << "the next start did not open its window: " << next.Stderr();
        ASSERT_NE(WaitForNewWindow(window, {}), 0u) << "no notice of the install left: " << next.DescribeWindows();
        Key(XK_Return);
        // The marker goes once the group's last package came in.
        EXPECT_TRUE(WaitUntil([] { return !fs::exists(UserSharedGroup() + "/GroupInstall.pending"); }, kStepLimitMs))
            << "the next start did not finish the group: " << next.DescribeWindows();
        EXPECT_EQ(PackagesIn(UserSharedGroup()), kSharedPackages) << "the next start did not install every package";
        ASSERT_EQ(kill(next.Pid(), SIGTERM), 0);
        EXPECT_EQ(next.WaitExit(kShortStepLimitMs), 0) << next.Stderr();
    }
    // The backup stopped midway leaves neither the backup nor its side file in the chosen folder.
    void EndTheBackup(int signal) {
        if (!StartServer("1600x1000x24")) GTEST_SKIP() << "Xvfb is not installed";
        MakeDeepLibrary(0);
        HubProcess hub({}, HubEnvironment());
        const unsigned long window = WaitForMainWindow(hub);
        ASSERT_NE(window, 0u) << hub.Stderr();
        const auto documents = Contents(Documents(), false);
        std::vector<unsigned long> seen = ChooseToolEntry(window, kBackUpEntry);
        const unsigned long chooser = WaitForChooser(window, seen, kShortStepLimitMs);
        ASSERT_NE(chooser, 0u) << "the backup's save chooser did not show: " << hub.DescribeWindows();
        // Held in its first look at the library once its side file beside the suggested name was made.
        OpenHold hold;
        ASSERT_TRUE(hold.Watch(MaterialFolder() + "/" + DeepFolder(0, 0), 1000)) << hold.Why();
        Key(XK_Return);
        const auto asked = std::chrono::steady_clock::now();
        ASSERT_TRUE(hold.HoldAfter(TodaysBackupSide(), kStepLimitMs)) << hold.Why() << ": " << hub.DescribeWindows() << hub.Stderr();
        HoldPastTheWindowDelay(asked);
        EndWhileHeld(hub, signal, window, hold, {chooser});
        EXPECT_EQ(Contents(Documents(), false), documents)
            << "a backup or its side file was left";
        NextStartOpensItsWindow();
    }
    // The restore stopped while it unpacks (while it flushes the unpacked files) ends the hub at once with
    // the library as it was; the unpacked folder it leaves, named by its record, the next start sweeps and
    // tells of, leaving nothing beside the library.
    void EndTheRestore(int signal, bool inTheFlush) {
        if (!StartServer("1600x1000x24")) GTEST_SKIP() << "Xvfb is not installed";
        MakeLibrary(1);
        const std::string backup = Documents() + "/MaterialBackup.zip";
        const int depth = 0;
        WriteDeepBackup(backup, depth);
        HubProcess hub({}, HubEnvironment());
        const unsigned long window = WaitForMainWindow(hub);
        ASSERT_NE(window, 0u) << hub.Stderr();
        // The library and its neighbours as the started hub keeps them.
        const auto library = Contents(MaterialFolder(), true), beside = Contents(HubDocuments(), false);
        ASSERT_TRUE(AskTheRestore(hub, window, backup));
        Key(XK_Return);
        const auto asked = std::chrono::steady_clock::now();
        // Held in the unpacking once its first file is written, or in the flush's first open once the
        // unpacking wrote its last.
        OpenHold hold;
        ASSERT_TRUE(hold.Watch(MaterialFolder() + ".restoring/" + DeepFolder(0, depth), kStepLimitMs)) << hold.Why();
        ASSERT_TRUE(hold.HoldAfter(MaterialFolder() + ".restoring/" + DeepName(inTheFlush ? kDeepFiles - 1 : 0, depth), kStepLimitMs))
            << hold.Why() << ": " << hub.DescribeWindows() << hub.Stderr();
        HoldPastTheWindowDelay(asked);
        EndWhileHeld(hub, signal, window, hold);
        EXPECT_EQ(Contents(MaterialFolder(), true), library) << "the library is not the one from before";
        auto left = Contents(HubDocuments(), false);
        left.erase("Material.restoring");
        left.erase("MaterialRestore.record");
        EXPECT_EQ(left, beside) << "the former library or the archive's store was left beside it";
        // Not deleted file by file as the hub ends: that takes tens of seconds for a large library.
        ASSERT_TRUE(fs::exists(MaterialFolder() + ".restoring")) << "the unpacked folder is the next start's to sweep";
        if (!display_) {
            ASSERT_TRUE(StartServer("1600x1000x24"));
        }
        NextStartTells("the restore undone", {MaterialFolder() + ".restoring", HubDocuments() + "/MaterialRestore.record"}, [&] {
            EXPECT_EQ(Contents(HubDocuments(), false), beside) << "the unpacked folder was not swept";
            const auto after = Contents(MaterialFolder(), true);
            for (const auto& [name, size] : library) EXPECT_EQ(after.count(name), 1u) << name;
        });
    }
    // The restore stopped in the catalog rebuild after its swap ends the hub in time, the rebuild left undone:
    // the record, past the swap, has the next start rebuild the catalog, finish the restore and say so.
    // soon: ended as soon as the walk is held, before the rebuild's progress has been up for its window
    // delay, on a library whose walk outlasts that delay; the end then comes within a second.
    void EndTheRestoresRebuild(int signal, bool soon = false) {
        if (!StartServer("1600x1000x24")) GTEST_SKIP() << "Xvfb is not installed";
        const std::string backup = Documents() + "/MaterialBackup.zip";
        const std::string last = WriteLibraryBackup(backup, soon ? kLargeRestoredPackages : kRestoredPackages);
        if (HasFailure()) return;
        MakeLibrary(1);
        HubProcess hub({}, HubEnvironment());
        const unsigned long window = WaitForMainWindow(hub);
        ASSERT_NE(window, 0u) << hub.Stderr();
        ASSERT_TRUE(AskTheRestore(hub, window, backup));
        Key(XK_Return);
        // The restored packages of the first folder are watched once unpacked (their folders keep the watch
        // through the swap); held in the first open there once the swap has put them in the library's place.
        const std::string unpacked = MaterialFolder() + ".restoring/r0/m";
        OpenHold hold;
        ASSERT_TRUE(hold.Watch(unpacked + "0", kStepLimitMs)) << hold.Why();
        ASSERT_TRUE(hold.HoldAfter(MaterialFolder() + ".restoring/" + last, kStepLimitMs))
            << hold.Why() << ": " << hub.DescribeWindows() << hub.Stderr();
        const bool swapped = fs::exists(MaterialFolder() + "/r0");
        const std::string folders = swapped ? MaterialFolder() + "/r0/m" : unpacked;
        for (int i = 1; i < kPackagesPerFolder; ++i) ASSERT_TRUE(hold.Watch(folders + std::to_string(i), 1000)) << hold.Why();
        if (!swapped) {
            ASSERT_TRUE(hold.HoldNext(kStepLimitMs, MaterialFolder() + "/r0")) << hold.Why() << ": " << hub.DescribeWindows();
        }
        if (soon) {
            const auto asked = std::chrono::steady_clock::now();
            EndWhileHeld(hub, signal, window, hold);
            const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
            EXPECT_LT(took.count(), kSoonEndLimitMs) << "the end soon after the swap waited on the rebuild";
        } else {
            HoldPastTheWindowDelay(std::chrono::steady_clock::now());
            EndWhileHeld(hub, signal, window, hold);
        }
        EXPECT_EQ(RestoreRecordStep(), Zantor::kRestoreStepStored) << "the rebuild was not stopped";
        if (!display_) {
            ASSERT_TRUE(StartServer("1600x1000x24"));
        }
        if (soon) {
            ASSERT_NO_FATAL_FAILURE(EndTheNextStartsRebuild());
        }
        NextStartTells("the restore finished", {MaterialFolder() + ".replaced", HubDocuments() + "/MaterialRestore.record"}, [&] {
            EXPECT_TRUE(fs::exists(MaterialFolder() + "/r0/m0")) << "the restored library is not in place";
            EXPECT_FALSE(fs::exists(MaterialFolder() + "/p0")) << "the former library is in place";
        });
    }
    // The next start's rebuild of the restored library, ended as its walk begins: the hub ends within a
    // second, the record still past the swap for the start after it.
    void EndTheNextStartsRebuild() {
        OpenHold hold;
        for (int i = 0; i < kPackagesPerFolder; ++i)
            ASSERT_TRUE(hold.Watch(MaterialFolder() + "/r0/m" + std::to_string(i), 1000)) << hold.Why();
        HubProcess next({}, HubEnvironment());
        ASSERT_TRUE(hold.HoldAfter({}, kStepLimitMs)) << hold.Why() << ": " << next.Stderr();
        const unsigned long window = WaitForMainWindow(next);
        ASSERT_NE(window, 0u) << next.Stderr();
        const auto asked = std::chrono::steady_clock::now();
        EndWhileHeld(next, SIGTERM, window, hold);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
        EXPECT_LT(took.count(), kSoonEndLimitMs) << "the end during the next start's rebuild waited on it";
        EXPECT_EQ(RestoreRecordStep(), Zantor::kRestoreStepStored) << "the next start's rebuild was not stopped";
    }
    // The restore of backup chosen in the running hub, up to its question; false (with the test's failure)
    // where a step did not come.
    bool AskTheRestore(HubProcess& hub, unsigned long window, const std::string& backup) {
        std::vector<unsigned long> seen = ChooseToolEntry(window, kRestoreEntry);
        const unsigned long chooser = WaitForChooser(window, seen, kShortStepLimitMs);
        if (!chooser) return ADD_FAILURE() << "the restore's open chooser did not show: " << hub.DescribeWindows(), false;
        // The path's first "/" opens the chooser's location entry.
        testkit::TypeText(display_, backup);
        Key(XK_Return);
        seen.push_back(chooser);
        if (!WaitForNewWindow(window, seen))
            return ADD_FAILURE() << "the restore's question did not show: " << hub.DescribeWindows(), false;
        return true;
    }
    // The hub held in an open, killed with a signal no program can take; then let go.
    void KillWhileHeld(HubProcess& hub, OpenHold& hold) {
        ASSERT_EQ(kill(hub.Pid(), SIGKILL), 0);
        EXPECT_EQ(hub.WaitExit(kEndLimitMs), 128 + SIGKILL);
        hold.Release();
    }
    // A next start on the same data root opens its window and tells, over it, of what it put right; check
    // runs once it has.
    // The next start's word of what it put right, once the entries it sweeps are gone: a slow sweep shows its
    // own progress window first, which is not that word.
    void NextStartTells(const char* what, const std::vector<std::string>& swept, const std::function<void()>& check) {
        HubProcess next({}, HubEnvironment());
        const unsigned long again = WaitForMainWindow(next);
        ASSERT_NE(again, 0u) << next.Stderr();
        EXPECT_TRUE(WaitUntil([&] {
            for (const std::string& p : swept)
                if (fs::exists(fs::symlink_status(p))) return false;
            return true;
        }, kStepLimitMs)) << "the next start did not sweep what was left: " << next.DescribeWindows();
        EXPECT_NE(WaitForNewWindow(again, {}), 0u) << "no word of " << what << ": " << next.DescribeWindows();
        check();
        Key(XK_Return);
        ASSERT_EQ(kill(next.Pid(), SIGTERM), 0);
        EXPECT_EQ(next.WaitExit(kShortStepLimitMs), 0) << next.Stderr();
    }
    // Where colour first shows in the window (top row first), within the limit.
    bool FindColour(unsigned long window, uint32_t colour, int& x, int& y, int limitMs = kShortStepLimitMs) {
        return WaitUntil([&] {
            const Geometry g = GeometryOf(window);
            const auto pixels = xvfb::Screenshot(display_, window, g.width, g.height);
            for (size_t i = 0; i < pixels.size(); ++i)
                if ((pixels[i] & 0xFFFFFF) == colour) {
                    x = int(i % size_t(g.width));
                    y = int(i / size_t(g.width));
                    return true;
                }
            return false;
        }, limitMs);
    }
};

// The ways of ending the hub while a long operation runs, each of which every such operation's test runs:
// the title bar's close of the main window, the signals a terminal, a session or a user sends, and the end
// of the X server (a logout). Each ends the hub within kEndLimitMs of the ask (EndBySignal measures it).
// The desktop's close of the progress window and a second start do not end it: the operation goes on with
// its window up (the move's window, whose cancel button is enabled, takes the close as a cancel), and the
// next row's ask ends the hub.
struct SEnding {
    const char* name;
    int way;
};
const SEnding kEndings[] = {{"TheCloseButton", kCloseButton},
                            {"SIGTERM", SIGTERM},
                            {"SIGINT", SIGINT},
                            {"SIGHUP", SIGHUP},
                            {"SIGQUIT", SIGQUIT},
                            {"ALogout", kServerEnds},
                            {"TheDesktopsCloseOfTheProgressWindow", kProgressClose},
                            {"ASecondStart", kSecondStart}};
std::string EndingName(const ::testing::TestParamInfo<SEnding>& info) { return info.param.name; }

// One suite an operation: each runs every ending in a process of its own, beside the others.
class HubEnding : public HubOperationSignal, public ::testing::WithParamInterface<SEnding> {};
class HubRebuildEnding : public HubEnding {};
class HubBackupEnding : public HubEnding {};
class HubRestoreUnpackingEnding : public HubEnding {};
class HubRestoreFlushEnding : public HubEnding {};
class HubRestoreRebuildEnding : public HubEnding {};
class HubInstallEnding : public HubEnding {};
class HubResetEnding : public HubEnding {};

TEST_P(HubRebuildEnding, DuringTheRebuildEndsTheHub) { EndTheRebuild(GetParam().way); }
TEST_P(HubBackupEnding, DuringTheBackupEndsTheHubWithoutABackup) { EndTheBackup(GetParam().way); }
TEST_P(HubRestoreUnpackingEnding, WhileTheRestoreUnpacksEndsTheHubWithTheLibraryAsItWas) { EndTheRestore(GetParam().way, false); }
TEST_P(HubRestoreFlushEnding, WhileTheRestoreFlushesEndsTheHubWithTheLibraryAsItWas) { EndTheRestore(GetParam().way, true); }
TEST_P(HubRestoreRebuildEnding, WhileTheRestoreRebuildsTheCatalogEndsTheHubAndTheNextStartFinishesIt) {
    EndTheRestoresRebuild(GetParam().way);
}
TEST_P(HubResetEnding, DuringTheResetEndsTheHub) { EndTheReset(GetParam().way); }
TEST_P(HubInstallEnding, DuringTheInstallAtTheFirstStartEndsTheHub) { EndTheInstall(GetParam().way); }

INSTANTIATE_TEST_SUITE_P(Endings, HubRebuildEnding, ::testing::ValuesIn(kEndings), EndingName);
INSTANTIATE_TEST_SUITE_P(Endings, HubBackupEnding, ::testing::ValuesIn(kEndings), EndingName);
INSTANTIATE_TEST_SUITE_P(Endings, HubRestoreUnpackingEnding, ::testing::ValuesIn(kEndings), EndingName);
INSTANTIATE_TEST_SUITE_P(Endings, HubRestoreFlushEnding, ::testing::ValuesIn(kEndings), EndingName);
INSTANTIATE_TEST_SUITE_P(Endings, HubRestoreRebuildEnding, ::testing::ValuesIn(kEndings), EndingName);
INSTANTIATE_TEST_SUITE_P(Endings, HubInstallEnding, ::testing::ValuesIn(kEndings), EndingName);
INSTANTIATE_TEST_SUITE_P(Endings, HubResetEnding, ::testing::ValuesIn(kEndings), EndingName);

TEST_F(HubOperationSignal, ASignalAsTheRestoresRebuildBeginsEndsTheHubWithinASecond) {
    EndTheRestoresRebuild(SIGTERM, true);
}

TEST_F(HubOperationSignal, AKillDuringTheBackupLeavesNoSideFileAfterTheNextStart) {
    if (!StartServer("1600x1000x24")) GTEST_SKIP() << "Xvfb is not installed";
    MakeLibrary(1);
    // Files of other programs that look alike stay: another name, a folder, a link.
    fs::create_directories(Documents());
    std::ofstream(Documents() + "/MaterialBackup_2026.zip.0.saving").close();
    fs::create_directories(Documents() + "/MaterialBackup_20260101.zip.1.saving");
    std::ofstream(Documents() + "/elsewhere.bin").close();
    fs::create_symlink(Documents() + "/elsewhere.bin", Documents() + "/MaterialBackup_20260101.zip.2.saving");
    HubProcess hub({}, HubEnvironment());
    const unsigned long window = WaitForMainWindow(hub);
    ASSERT_NE(window, 0u) << hub.Stderr();
    const auto documents = Contents(Documents(), false);
    const std::string side = TodaysBackupSide();
    OpenHold hold;
    ASSERT_TRUE(hold.Watch(MaterialFolder() + "/p0/m0", 1000)) << hold.Why();
    std::vector<unsigned long> seen = ChooseToolEntry(window, kBackUpEntry);
    const unsigned long chooser = WaitForChooser(window, seen, kShortStepLimitMs);
    ASSERT_NE(chooser, 0u) << "the backup's save chooser did not show: " << hub.DescribeWindows();
    Key(XK_Return);
    // Held in its first look at the library once its side file was made.
    ASSERT_TRUE(hold.HoldAfter(side, kStepLimitMs)) << hold.Why() << ": " << hub.DescribeWindows();
    KillWhileHeld(hub, hold);
    ASSERT_TRUE(fs::exists(side)) << "the kill left no side file";
    NextStartTells("the side file removed", {side}, [&] {
        EXPECT_EQ(Contents(Documents(), false), documents) << "the side file is left, or another file went";
    });
}

// A kill no program can take while the restore unpacks leaves the unpacked folder beside the library; the
// next start sweeps it and says so, with the library as it was.
TEST_F(HubOperationSignal, AKillWhileTheRestoreUnpacksLeavesTheLibraryAsItWasAfterTheNextStart) {
    if (!StartServer("1600x1000x24")) GTEST_SKIP() << "Xvfb is not installed";
    const std::string backup = MakeLibraryAndBackup();
    HubProcess hub({}, HubEnvironment());
    const unsigned long window = WaitForMainWindow(hub);
    ASSERT_NE(window, 0u) << hub.Stderr();
    const auto library = Contents(MaterialFolder(), true), beside = Contents(HubDocuments(), false);
    ASSERT_TRUE(AskTheRestore(hub, window, backup));
    Key(XK_Return);
    const std::string unpacked = MaterialFolder() + ".restoring";
    OpenHold hold;
    ASSERT_TRUE(hold.Watch(unpacked + "/" + DeepFolder(0, 0), kStepLimitMs)) << hold.Why();
    ASSERT_TRUE(hold.HoldAfter(unpacked + "/" + DeepName(0, 0), kStepLimitMs)) << hold.Why() << ": " << hub.DescribeWindows();
    KillWhileHeld(hub, hold);
    ASSERT_TRUE(fs::exists(unpacked)) << "the kill left no unpacked folder";
    NextStartTells("the restore undone", {unpacked, HubDocuments() + "/MaterialRestore.record"}, [&] {
        EXPECT_EQ(Contents(MaterialFolder(), true), library) << "the library is not the one from before";
        EXPECT_EQ(Contents(HubDocuments(), false), beside) << "the unpacked folder was left";
    });
}

// A start that finds the unpacked folder of a cut restore shows its window before it sweeps the folder (held
// here in its first look at it), then sweeps it and says so.
TEST_F(HubOperationSignal, AStartThatSweepsALeftRestoreShowsItsWindowFirst) {
    if (!StartServer("1600x1000x24")) GTEST_SKIP() << "Xvfb is not installed";
    MakeLibrary(1);
    const std::string unpacked = MaterialFolder() + ".restoring";
    fs::create_directories(unpacked + "/p0");
    for (int i = 0; i < 100; ++i) std::ofstream(unpacked + "/p0/f" + std::to_string(i)).close();
    LeaveRestoreRecord();
    const auto library = Contents(MaterialFolder(), true);
    OpenHold hold;
    ASSERT_TRUE(hold.Watch(unpacked + "/p0", 1000)) << hold.Why();
    HubProcess hub({}, HubEnvironment());
    // The sweep's opens wait on this process, which answers none until the window is there.
    const unsigned long window = WaitForMainWindow(hub);
    ASSERT_NE(window, 0u) << "no window while the sweep waits: " << hub.Stderr();
    ASSERT_TRUE(hold.HoldAfter(unpacked + "/p0", kShortStepLimitMs)) << hold.Why() << ": " << hub.DescribeWindows();
    hold.Release();
    EXPECT_TRUE(WaitUntil([&] { return !fs::exists(unpacked); }, kShortStepLimitMs)) << "the unpacked folder stays";
    EXPECT_NE(WaitForNewWindow(window, {}), 0u) << "no word of the restore undone: " << hub.DescribeWindows();
    // The library's packages as they were, beside the folders the start makes.
    const auto after = Contents(MaterialFolder(), true);
    for (const auto& [name, size] : library) {
        ASSERT_EQ(after.count(name), 1u) << name;
        EXPECT_EQ(after.at(name), size) << name;
    }
    Key(XK_Return);
    ASSERT_EQ(kill(hub.Pid(), SIGTERM), 0);
    EXPECT_EQ(hub.WaitExit(kShortStepLimitMs), 0) << hub.Stderr();
}

// Where a data folder's move notes its target while it runs, and the marker it keeps in the target.
std::string MoveRecord() { return HubDocuments() + "/DataFolderMove.target"; }
constexpr const char* kMoveMarker = "DataFolderMove.pending";

void WriteMoveRecord(const std::string& target, bool made) {
    const std::u16string path = w32c::ToWindowsPath(target);
    // The test's paths are ASCII.
    std::ofstream(MoveRecord(), std::ios::binary) << (made ? "1\n" : "0\n") << std::string(path.begin(), path.end());
}

// The files and folders under folder, links as links (never followed), with their sizes.
std::map<std::string, uintmax_t> Tree(const std::string& folder) {
    std::map<std::string, uintmax_t> out;
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(folder, ignored); it != fs::recursive_directory_iterator(); ++it) {
        const bool file = it->is_regular_file() && !it->is_symlink();
        out[fs::relative(it->path(), folder).string() + (it->is_symlink() ? "@" : "")] = file ? it->file_size() : 0;
    }
    return out;
}

// A record left beside the library whose target no move's marker vouches for: the start drops the record and
// removes nothing, wherever it points (a link to a marked copy, a file, a folder without the marker, the
// folder the library lives in).
TEST_F(HubOperationSignal, AStartRemovesNothingAMovesRecordPointsAtWithoutItsMarker) {
    if (!StartServer("1600x1000x24")) GTEST_SKIP() << "Xvfb is not installed";
    MakeLibrary(1);
    const std::string chosen = testkit::CurrentPrefix() + "/drive_c/Chosen", target = chosen + "/QUILVANE";
    const std::string elsewhere = testkit::CurrentPrefix() + "/drive_c/Elsewhere";
    const auto makeCopy = [](const std::string& at) {
        fs::create_directories(at + "/Material/p0");
        fs::create_directories(at + "/Document");
        std::ofstream(at + "/Material/p0/kept.bin") << "kept";
    };
    const std::vector<std::pair<const char*, std::function<void()>>> rows = {
        {"a link to a marked copy", [&] {
             makeCopy(elsewhere);
             std::ofstream(elsewhere + "/" + kMoveMarker).close();
             fs::create_directories(chosen);
             fs::create_directory_symlink(elsewhere, target);
         }},
        {"a file", [&] {
             fs::create_directories(chosen);
             std::ofstream(target) << "a file";
         }},
        {"a folder without the marker", [&] { makeCopy(target); }},
        {"a marker that is a link", [&] {
             makeCopy(target);
             std::ofstream(elsewhere + ".bin") << "elsewhere";
             fs::create_symlink(elsewhere + ".bin", target + "/" + kMoveMarker);
         }},
        {"the folder the library lives in", [&] { std::ofstream(HubDocuments() + "/" + kMoveMarker).close(); }},
        {"the library's folder by a climbing path", [&] { std::ofstream(HubDocuments() + "/" + kMoveMarker).close(); }},
    };
    for (const auto& [row, make] : rows) {
        SCOPED_TRACE(row);
        std::error_code ignored;
        fs::remove_all(chosen, ignored);
        fs::remove_all(elsewhere, ignored);
        fs::remove(elsewhere + ".bin", ignored);
        fs::remove(HubDocuments() + "/" + kMoveMarker, ignored);
        make();
        const std::string kind = row;
        const std::string climbing = chosen + "/../Users/root/Documents/VANDREL/QUILVANE";
        WriteMoveRecord(kind == "the folder the library lives in" ? HubDocuments()
                        : kind == "the library's folder by a climbing path" ? climbing : target, true);
        if (kind == "the library's folder by a climbing path") fs::create_directories(chosen);
        const auto state = [&] {
            return std::vector{Tree(chosen), Tree(elsewhere), Tree(MaterialFolder() + "/p0"),
                               std::map<std::string, uintmax_t>{{"marker", fs::exists(HubDocuments() + "/" + kMoveMarker)},
                                                                {"link's file", fs::exists(elsewhere + ".bin")}}};
        };
        const auto before = state();
        HubProcess hub({}, HubEnvironment());
        ASSERT_NE(WaitForMainWindow(hub), 0u) << hub.Stderr();
        EXPECT_TRUE(WaitUntil([] { return !fs::exists(MoveRecord()); }, kShortStepLimitMs)) << "the record stays";
        EXPECT_EQ(state(), before) << "something went";
        ASSERT_EQ(kill(hub.Pid(), SIGTERM), 0);
        EXPECT_EQ(hub.WaitExit(kShortStepLimitMs), 0) << hub.Stderr();
    }
}

// A start whose look through a left restore's unpacked folder takes longer than the progress window's
// delay (held here in the looks at two folders, one inside the other) shows that window before the look
// ends, not only once it removes entries.
TEST_F(HubOperationSignal, AStartThatSweepsALeftRestoreShowsItsProgressWhileItLooksThroughIt) {
    if (!StartServer("1600x1000x24")) GTEST_SKIP() << "Xvfb is not installed";
    MakeLibrary(1);
    const std::string unpacked = MaterialFolder() + ".restoring", outer = unpacked + "/p0", inner = outer + "/p1";
    fs::create_directories(inner);
    for (int i = 0; i < 10; ++i) std::ofstream(inner + "/f" + std::to_string(i)).close();
    LeaveRestoreRecord();
    OpenHold first, second;
    ASSERT_TRUE(first.Watch(outer, 1000, true)) << first.Why();
    ASSERT_TRUE(second.Watch(inner, 1000, true)) << second.Why();
    HubProcess hub({}, HubEnvironment());
    const unsigned long window = WaitForMainWindow(hub);
    ASSERT_NE(window, 0u) << "no window while the sweep waits: " << hub.Stderr();
    ASSERT_TRUE(first.HoldAfter(outer, kShortStepLimitMs)) << first.Why() << ": " << hub.DescribeWindows();
    HoldPastTheWindowDelay(std::chrono::steady_clock::now());
    first.Release();
    ASSERT_TRUE(second.HoldAfter(inner, kShortStepLimitMs)) << second.Why() << ": " << hub.DescribeWindows();
    EXPECT_NE(WaitForNewWindow(window, {}, 5000), 0u)
        << "no progress while the look is held past the delay: " << hub.DescribeWindows();
    second.Release();
    EXPECT_TRUE(WaitUntil([&] { return !fs::exists(unpacked); }, kShortStepLimitMs)) << "the unpacked folder stays";
    ASSERT_EQ(kill(hub.Pid(), SIGTERM), 0);
    EXPECT_EQ(hub.WaitExit(kShortStepLimitMs), 0) << hub.Stderr();
}

// A logout while the restore's question is up, before anything was unpacked, ends the hub as a close does.
TEST_F(HubOperationSignal, ALogoutWhileTheRestoresQuestionIsUpEndsTheHubWithTheLibraryAsItWas) {
    if (!StartServer("1600x1000x24")) GTEST_SKIP() << "Xvfb is not installed";
    const std::string backup = MakeLibraryAndBackup();
    HubProcess hub({}, HubEnvironment());
    const unsigned long window = WaitForMainWindow(hub);
    ASSERT_NE(window, 0u) << hub.Stderr();
    const auto library = Contents(MaterialFolder(), true), beside = Contents(HubDocuments(), false);
    ASSERT_TRUE(AskTheRestore(hub, window, backup));
    EndBySignal(hub, kServerEnds, window);
    EXPECT_EQ(Contents(MaterialFolder(), true), library);
    EXPECT_EQ(Contents(HubDocuments(), false), beside);
    NextStartOpensItsWindow();
}

// The data folder's move in the running hub, from its Preferences page (whose page engine must start here)
// to a chosen folder, and the library it copies.
class HubMoveEnd : public HubOperationSignal {
protected:
    void SetUp() override {
        HubOperationSignal::SetUp();
        if (!StartServer("1600x1000x24")) GTEST_SKIP() << "Xvfb is not installed";
        MakeDeepLibrary();
        chosen_ = testkit::CurrentPrefix() + "/drive_c/Chosen";
        fs::create_directories(chosen_);
        hub_ = std::make_unique<HubProcess>(std::vector<std::string>{}, HubEnvironment({"QV_WEBENGINE_TRACE=1"}));
        window_ = WaitForMainWindow(*hub_);
        ASSERT_NE(window_, 0u) << hub_->Stderr();
        if (!OfflinePageCompleted(*hub_)) GTEST_SKIP() << "the page engine did not start here";
        library_ = Contents(MaterialFolder(), true);
        beside_ = Contents(HubDocuments(), false);
        before_ = TopWindowOtherThan(window_);
    }
    void TearDown() override {
        hub_.reset();
        HubOperationSignal::TearDown();
    }
    // The move asked of the hub, and its copy held in its first read of a file of the library past the delay
    // of its progress window, which opens in the copy's next step; false (with the test's failure) where a
    // step did not come.
    bool StartTheMove(OpenHold& hold) {
        HubProcess& hub = *hub_;
        const unsigned long window = window_;
        std::vector<unsigned long> seen = ChooseToolEntry(window, kPreferencesEntry);
        int x = 0, y = 0;
        if (!FindColour(window, kDisabledChange, x, y)) return ADD_FAILURE() << "the Preferences page did not show", false;
        // "Choose a folder" stands just left of the change button.
        const Geometry g = GeometryOf(window);
        Click(g.x + x - 24, g.y + y + 8);
        const unsigned long chooser = WaitForChooser(window, seen, kShortStepLimitMs);
        if (!chooser) return ADD_FAILURE() << "the folder chooser did not show: " << hub.DescribeWindows(), false;
        testkit::TypeText(display_, chosen_);
        Key(XK_Return);
        if (!FindColour(window, kEnabledChange, x, y))
            return ADD_FAILURE() << "the change button did not come: " << hub.DescribeWindows(), false;
        const std::string first = MaterialFolder() + "/" + DeepFolder(0);
        if (!hold.Watch(first, 1000)) return ADD_FAILURE() << hold.Why(), false;
        Click(g.x + x + 8, g.y + y + 8);
        const auto asked = std::chrono::steady_clock::now();
        if (!hold.HoldAfter(first, kStepLimitMs)) return ADD_FAILURE() << hold.Why() << ": " << hub.DescribeWindows(), false;
        HoldPastTheWindowDelay(asked);
        return true;
    }
    // The library, its neighbours (the stored location among them) and the chosen folder as they were.
    void ExpectNothingMoved() {
        EXPECT_EQ(Contents(MaterialFolder(), true), library_) << "the library is not the one from before";
        EXPECT_EQ(Contents(HubDocuments(), false), beside_);
        EXPECT_EQ(Contents(chosen_, false), (std::map<std::string, uintmax_t>{})) << "a copy was left in the chosen folder";
    }
    // The hub asked to end while the move copies ends; nothing moved.
    void EndTheMove(int signal) {
        if (signal == kProgressClose) return CancelTheMoveByItsWindow();
        OpenHold hold;
        ASSERT_TRUE(StartTheMove(hold));
        EndWhileHeld(*hub_, signal, window_, hold, {before_});
        ExpectNothingMoved();
        NextStartOpensItsWindow();
    }

    // The window manager's close of the move's progress window cancels the move, as its cancel button does:
    // the hub stays and says so, and nothing moved.
    void CancelTheMoveByItsWindow() {
        OpenHold first, last;
        ASSERT_TRUE(StartTheMove(first));
        // The copy goes on to its read of the library's last folder, and is held there with its window up.
        const std::string end = MaterialFolder() + "/" + DeepFolder(kDeepFiles - 1);
        ASSERT_TRUE(last.Watch(end, 1000)) << last.Why();
        first.Release();
        ASSERT_TRUE(last.HoldAfter(end, kStepLimitMs)) << last.Why();
        const unsigned long progress = WaitForNewWindow(window_, {before_});
        ASSERT_NE(progress, 0u) << "the move's window did not show: " << hub_->DescribeWindows();
        SendDelete(progress);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        last.Release();
        EXPECT_NE(WaitForNewWindow(window_, {before_, progress}), 0u) << "no word of the cancelled move: " << hub_->DescribeWindows();
        EXPECT_EQ(hub_->WaitExit(0), -1000) << "the hub ended";
        ExpectNothingMoved();
        EndBySignal(*hub_, SIGTERM, window_);
    }

    std::unique_ptr<HubProcess> hub_;
    unsigned long window_ = 0, before_ = 0;
    std::string chosen_;
    std::map<std::string, uintmax_t> library_, beside_;
};

// A kill no program can take (SIGKILL, or a power loss) during the copy leaves the partial copy in the chosen
// folder; the next start removes it and says so, with the library and the stored location as they were.
TEST_F(HubMoveEnd, AKillDuringTheCopyLeavesNoPartialCopyAfterTheNextStart) {
    OpenHold collecting, copying;
    ASSERT_TRUE(StartTheMove(collecting));
    // The move goes on from its look at the library to the copy, and is held in its first read of a file.
    const std::string first = MaterialFolder() + "/" + DeepFolder(0), copy = chosen_ + "/QUILVANE/Material";
    ASSERT_TRUE(copying.Watch(first, 1000)) << copying.Why();
    collecting.Release();
    ASSERT_TRUE(copying.HoldAfter(copy, kStepLimitMs)) << copying.Why() << ": " << hub_->DescribeWindows();
    KillWhileHeld(*hub_, copying);
    ASSERT_TRUE(fs::exists(copy)) << "the kill left no partial copy";
    NextStartTells("the partial copy removed", {copy}, [&] { ExpectNothingMoved(); });
}

class HubMoveEnding : public HubMoveEnd, public ::testing::WithParamInterface<SEnding> {};

TEST_P(HubMoveEnding, DuringTheCopyEndsTheHubWithoutACopy) { EndTheMove(GetParam().way); }

INSTANTIATE_TEST_SUITE_P(Endings, HubMoveEnding, ::testing::ValuesIn(kEndings), EndingName);

// The notices of the start's install, as the framework's package ships them: the one before the install,
// and those of an install cut short that the next start put right.
constexpr const char* kInstallNotice =
    "Materials installed for every user of this computer will now be added to your materials. This may take a moment.";
constexpr const char* kInstallUndone =
    "The installation of the shared materials was cut short the last time. What it had begun was undone and made again.";
constexpr const char* kInstallFinished =
    "The installation of the shared materials was cut short the last time. What it had begun was finished.";

// The groups an installer left for the install the kill table's rows cut: the rows of the second group reach
// its twelfth package.
const std::vector<SSharedGroup> kCutGroups{{"G0", 2}, {"G1", 12}};

// A start killed in its install of the shared packages at a row of the kill table, or not killed at all, and
// what the next start says it did with what the kill cut: undone, finished, or nothing to say (a kill with
// nothing in hand). Every other row leaves a killed catalog writer's journal beside the catalog too.
struct SInstallCut {
    std::string name;
    const testkit::SSharedInstallKillRow* row;
    const char* told;
    bool journal;
};
const char* ToldAfter(const std::string& step) {
    if (step == "idle") return nullptr;
    // A group folder made, with or without its marker, stays the run's; a copy whole once it was being
    // registered is registered. Any other step is taken back and made again.
    return step == "group" || step == "registering" ? kInstallFinished : kInstallUndone;
}
std::vector<SInstallCut> InstallCuts() {
    std::vector<SInstallCut> out{{"NotCut", nullptr, nullptr, false}};
    for (const testkit::SSharedInstallKillRow& row : testkit::kSharedInstallKillRows) {
        const bool journal = out.size() % 2 == 0;
        std::string name = std::string("KilledAt") + (*row.group ? row.group : "Run");
        for (const char* word = row.step; *word; ++word) {
            if (*word == ' ') continue;
            name += word == row.step || word[-1] == ' ' ? char(std::toupper(*word)) : *word;
        }
        out.push_back({name + "Point" + std::to_string(row.point) + (journal ? "WithAWritersJournal" : ""), &row,
                       ToldAfter(row.step), journal});
    }
    return out;
}
std::string InstallCutName(const ::testing::TestParamInfo<SInstallCut>& info) { return info.param.name; }
void PrintTo(const SInstallCut& cut, std::ostream* out) { *out << cut.name; }

class HubInstallCut : public HubOperationSignal, public ::testing::WithParamInterface<SInstallCut> {
protected:
    static std::string Record() { return HubDocuments() + "/MaterialInstall.record"; }
    static std::string UserGroup(const SSharedGroup& group) { return MaterialFolder() + "/Install/" + group.name; }
    // The catalogs and folders of the hub's library.
    static testkit::LibraryPlaces LibraryStore() {
        return {HubDocuments() + "/MaterialDB/CatalogMaterial.cmdb", browsertest::WinPath(MaterialFolder()),
                browsertest::WinPath(SharedCommon() + "/Material"), HubDocuments() + "/DocumentDB/CatalogDocument.cmdb",
                browsertest::WinPath(HubDocuments() + "/Document")};
    }
    // The preloads of library: in an instrumented build (this program's and the hub's alike) the sanitizer's
    // runtime comes first of all libraries, before the preload, as it demands.
    static std::string AfterTheSanitizersRuntime(const std::string& library) {
        std::ifstream maps("/proc/self/maps");
        for (std::string line; std::getline(maps, line);) {
            const size_t at = line.find('/');
            if (at == std::string::npos) continue;
            const std::string path = line.substr(at), name = fs::path(path).filename().string();
            if (name.rfind("libasan.so", 0) == 0 || name.rfind("libtsan.so", 0) == 0) return path + ":" + library;
        }
        return library;
    }
    // The hub started with the preload that kills it at the row's point (the n-th point of the install's
    // record that finds the row's step on disk, in the row's group), its notice answered, and killed there.
    void KillTheStartAt(const testkit::SSharedInstallKillRow& row) {
        const std::string preload = std::string(std::getenv("QV_TEST_BIN_DIR")) + "/QvRecordStepKill.so";
        ASSERT_TRUE(fs::exists(preload)) << preload;
        HubProcess hub({}, HubEnvironment({"LD_PRELOAD=" + AfterTheSanitizersRuntime(preload), "QV_KILL_RECORD=" + Record(),
                                           std::string("QV_KILL_STEP=") + row.step,
                                           std::string("QV_KILL_GROUP=") + row.group,
                                           "QV_KILL_POINT=" + std::to_string(row.point)}));
        const unsigned long window = WaitForMainWindow(hub);
        ASSERT_NE(window, 0u) << hub.Stderr();
        ASSERT_NE(WaitForNewWindow(window, {}), 0u) << "no notice before the install: " << hub.DescribeWindows();
        Key(XK_Return);
        ASSERT_EQ(hub.WaitExit(kStepLimitMs), 128 + SIGKILL) << "not killed at the row's point: " << hub.Stderr();
        ASSERT_TRUE(fs::exists(Record())) << "the kill left no record";
    }
    // A writer of another process killed in the middle of its unit (its changes already spilled into the
    // file), changing the rows once there are any: the catalog is left with the writer's journal beside it,
    // for the next reader to roll back.
    static void LeaveKilledWritersJournal() {
        const std::string catalog = LibraryStore().materialCatalog;
        sqlite3* db = nullptr;
        bool rows = false;
        if (sqlite3_open_v2(catalog.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* s = nullptr;
            rows = sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_schema WHERE name = 'MaterialModifier'", -1, &s,
                                      nullptr) == SQLITE_OK &&
                   sqlite3_step(s) == SQLITE_ROW;
            sqlite3_finalize(s);
        }
        sqlite3_close(db);
        ASSERT_TRUE(testkit::LeaveKilledWriter(
            catalog, std::string("CREATE TABLE KilledWriter(x); INSERT INTO KilledWriter VALUES (randomblob(100000));") +
                         (rows ? " UPDATE MaterialModifier SET CatalogUuid = CatalogUuid || '-cut';" : "")))
            << catalog;
    }
    // What the kill left, before the next start's recovery: the library whole (its catalogs as a cut writer's
    // journal leaves them once rolled back), but for what the install's record on disk names.
    void ExpectKilledAsRecorded() const {
        const std::string scratch = testkit::CurrentPrefix() + "/rolled-back";
        testkit::LibraryPlaces left = LibraryStore();
        left.materialCatalog = testkit::RolledBackCopy(left.materialCatalog, scratch);
        left.documentCatalog = testkit::RolledBackCopy(left.documentCatalog, scratch);
        EXPECT_EQ(testkit::UnexplainedFindings(
                      testkit::CheckLibrary(left),
                      testkit::RecordedPlaces(testkit::ReadLeftRecord(Record(), "shared material install"),
                                              {"group", "copy", "source"})),
                  "")
            << "what the kill left, before the next start's recovery";
    }
    // The library and every installed package whole.
    void ExpectStoresWhole() const {
        EXPECT_EQ(testkit::JoinedFindings(testkit::CheckLibrary(LibraryStore()), "\n  "), "") << "the library";
        for (const SSharedGroup& group : kCutGroups) {
            std::error_code ignored;
            for (const auto& e : fs::directory_iterator(UserGroup(group), ignored)) {
                if (!e.is_directory()) continue;
                EXPECT_EQ(testkit::JoinedFindings(
                              testkit::CheckPackageCatalog(browsertest::WinPath(e.path().string())), "\n  "),
                          "")
                    << "the installed package " << e.path();
            }
        }
    }
    // Every group installed whole: each package once, no marker, no record.
    static bool EveryGroupInstalled() {
        for (const SSharedGroup& group : kCutGroups)
            if (PackagesIn(UserGroup(group)) != group.packages || fs::exists(UserGroup(group) + "/GroupInstall.pending"))
                return false;
        return !fs::exists(Record());
    }
    static std::string GroupsSeen() {
        std::string out;
        for (const SSharedGroup& group : kCutGroups)
            out += std::string(group.name) + ": " + std::to_string(PackagesIn(UserGroup(group))) +
                   (fs::exists(UserGroup(group) + "/GroupInstall.pending") ? " pending; " : "; ");
        return out + (fs::exists(Record()) ? "a record" : "no record");
    }
    // The notice up whose text is the one expected, by its width beyond the text's: the same margin as the
    // install's own notice. 0 when none came within the limit.
    unsigned long WaitForNotice(unsigned long window, const std::string& text, int margin, std::string& seen) {
        unsigned long found = 0;
        const int width = TextWidth(text);
        WaitUntil([&] {
            found = TopWindowOtherThan(window);
            if (!found) return false;
            const std::string got = std::to_string(GeometryOf(found).width - width) + " ";
            if (seen.find(got) == std::string::npos) seen += got;
            return GeometryOf(found).width - width == margin;
        }, kShortStepLimitMs);
        return found && GeometryOf(found).width - width == margin ? found : 0;
    }
};

// The next start after a kill at the row finds the install's record, puts its step right, installs the rest
// of both groups once its notice was answered, and then says in a notice of its own whether it undid or
// finished what was cut; a start that was not cut, or cut with nothing in hand, says nothing after its
// install. Right after the kill (and a catalog writer killed in its unit, on every other row) the library is
// whole but for what the record names; after the next start it is whole, and so is every package it installed.
// The user's library stays.
TEST_P(HubInstallCut, TheNextStartSaysWhatItPutRight) {
    if (!StartServer("1600x1000x24")) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_NO_FATAL_FAILURE(MakeLibraryAndSharedGroups(kCutGroups));
    const auto library = Contents(MaterialFolder() + "/p0", true);
    const SInstallCut& cut = GetParam();
    if (cut.row) {
        ASSERT_NO_FATAL_FAILURE(KillTheStartAt(*cut.row));
        if (cut.journal) {
            ASSERT_NO_FATAL_FAILURE(LeaveKilledWritersJournal());
        }
        ExpectKilledAsRecorded();
    }
    HubProcess next({}, HubEnvironment());
    const unsigned long window = WaitForMainWindow(next);
    ASSERT_NE(window, 0u) << next.Stderr();
    const unsigned long notice = WaitForNewWindow(window, {});
    ASSERT_NE(notice, 0u) << "no notice before the install: " << next.DescribeWindows();
    const int margin = GeometryOf(notice).width - TextWidth(kInstallNotice);
    Key(XK_Return);
    EXPECT_TRUE(WaitUntil(EveryGroupInstalled, kStepLimitMs))
        << "the start did not install every group whole: " << GroupsSeen() << " " << next.DescribeWindows();
    EXPECT_EQ(Contents(MaterialFolder() + "/p0", true), library) << "the user's library changed";
    if (cut.told) {
        std::string seen;
        EXPECT_NE(WaitForNotice(window, cut.told, margin, seen), 0u)
            << "no notice of \"" << cut.told << "\" (margins seen " << seen << "): " << next.DescribeWindows();
        Key(XK_Return);
    } else {
        // The install's progress window, if it showed, goes before anything else could.
        EXPECT_TRUE(WaitUntil([&] { return TopWindowOtherThan(window) == 0; }, kShortStepLimitMs)) << next.DescribeWindows();
        EXPECT_EQ(WaitForNewWindow(window, {}, kWindowDelayMs), 0u) << "a notice after a clean install";
    }
    ASSERT_EQ(kill(next.Pid(), SIGTERM), 0);
    EXPECT_EQ(next.WaitExit(kShortStepLimitMs), 0) << next.Stderr();
    ExpectStoresWhole();
}

INSTANTIATE_TEST_SUITE_P(KillRows, HubInstallCut, ::testing::ValuesIn(InstallCuts()), InstallCutName);

// The processes started below pid, at any depth.
std::vector<pid_t> Descendants(pid_t pid) {
    std::map<pid_t, pid_t> parents;
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
        std::ifstream stat(e.path() / "stat");
        const std::string text{std::istreambuf_iterator<char>(stat), std::istreambuf_iterator<char>()};
        // The parent follows the state after the name's closing parenthesis.
        const size_t close = text.rfind(')');
        if (close == std::string::npos) continue;
        pid_t parent = 0;
        char state = 0;
        if (std::sscanf(text.c_str() + close + 1, " %c %d", &state, &parent) == 2) parents[std::stoi(name)] = parent;
    }
    std::vector<pid_t> out;
    for (const auto& [child, parent] : parents)
        for (pid_t up = parent; up > 1; up = parents.count(up) ? parents[up] : 0)
            if (up == pid) {
                out.push_back(child);
                break;
            }
    return out;
}

// The preload that kills the hub stays in the hub: the programs it starts (its web engine and the engine's
// own) run without it and without its arming, as they would without the test.
TEST_F(HubInstallCut, TheKillingPreloadStaysInTheHub) {
    if (!StartServer("1600x1000x24")) GTEST_SKIP() << "Xvfb is not installed";
    MakeLibrary(1);
    const std::string preload = std::string(std::getenv("QV_TEST_BIN_DIR")) + "/QvRecordStepKill.so";
    HubProcess hub({}, HubEnvironment({"LD_PRELOAD=" + AfterTheSanitizersRuntime(preload), "QV_KILL_RECORD=" + Record(),
                                       "QV_KILL_STEP=never", "QV_KILL_GROUP=", "QV_KILL_POINT=1"}));
    ASSERT_NE(WaitForMainWindow(hub), 0u) << hub.Stderr();
    std::ifstream maps("/proc/" + std::to_string(hub.Pid()) + "/maps");
    const std::string mapped{std::istreambuf_iterator<char>(maps), std::istreambuf_iterator<char>()};
    EXPECT_NE(mapped.find("QvRecordStepKill.so"), std::string::npos) << "the hub runs without the preload";
    ASSERT_TRUE(WaitUntil([&] { return !Descendants(hub.Pid()).empty(); }, kStepLimitMs)) << "the hub started nothing";
    for (const pid_t child : Descendants(hub.Pid())) {
        std::ifstream in("/proc/" + std::to_string(child) + "/environ", std::ios::binary);
        const std::string environment{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::ifstream comm("/proc/" + std::to_string(child) + "/comm");
        std::string name;
        std::getline(comm, name);
        EXPECT_EQ(environment.find("QvRecordStepKill.so"), std::string::npos) << name << " carries the preload";
        EXPECT_EQ(environment.find("QV_KILL_"), std::string::npos) << name << " carries its arming";
    }
    ASSERT_EQ(kill(hub.Pid(), SIGTERM), 0);
    EXPECT_EQ(hub.WaitExit(kShortStepLimitMs), 0) << hub.Stderr();
}

} // namespace
