// The installation of the materials an installer put into the common folder for every user: the group
// folders of the common and the user's install folders on disk, the catalog read back with the sqlite3
// tool, the recycle bin of the data root, a sibling holding the installation lock, and the notice answered
// through the real alert box.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sqlite3.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <fstream>
#include <string>
#include <vector>

#include "framework/app/ZTOperationRecord.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/PackageFileOperations.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/material/SharedMaterialInstallation.h"
#include "framework/library/tests/MaterialSetAlertTestKit.h"
#include "framework/library/tests/ReferenceShapeKit.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "testkit/CarriedTrees.h"
#include "testkit/CatalogReferenceShapes.h"
#include "testkit/CheckerFindings.h"
#include "testkit/ChildProcess.h"
#include "testkit/FileSizeLimit.h"
#include "testkit/KillPoints.h"
#include "testkit/KilledStoreCheck.h"
#include "testkit/LibraryChecker.h"
#include "testkit/PackageCatalogChecker.h"
#include "testkit/SiblingStates.h"
#include "testkit/SideNames.h"
#include "testkit/SqliteTool.h"
#include "win32compat/kernel/Clock.h"
#include "win32compat/kernel/DataRoot.h"
#include "win32compat/Windows.h"

using namespace Zantor;
using namespace materialset;

namespace {

namespace fs = std::filesystem;

// Holds a side ("shared" or "exclusive") of the lock named args[0] until its input ends; with a third
// argument "cue" only once it reads "take".
QV_CHILD_MAIN(shared_install_lock_holder) {
    RegisterProcessLocks(ZTString("VANDREL"));
    ZTInterProcessLock lock{ZTString(args.at(0).c_str())};
    if (args.size() > 2 && args[2] == "cue" && testkit::ChildReceive() != "take") return 1;
    testkit::ChildSend(lock.TimedLock(args.at(1) == "shared", ZTTimeSecond(int64_t(1000))) ? "held" : "refused");
    testkit::ChildReceive();
    return 0;
}

// The sides a sibling application holds the catalog's lock with: a writer keeps every read and write
// out, a reader every write.
const char* const kCatalogLockSides[] = {"exclusive", "shared"};

// A tmpfs over a folder (options as mount takes them), unmounted when the guard goes; mounted is false
// where the machine lets no test mount one.
struct TmpfsMount {
    TmpfsMount(const std::string& folder, const char* options)
        : at(folder), mounted(mount("tmpfs", folder.c_str(), "tmpfs", 0, options) == 0) {}
    ~TmpfsMount() {
        if (mounted) umount2(at.c_str(), MNT_DETACH);
    }
    std::string at;
    bool mounted;
};

// The child's lock files its own (see testkit::OwnLockFiles).
void OwnLockFiles() { testkit::OwnLockFiles(w32c::ToUnixPath(GetInterProcessFolder().GetView(), false)); }

// Runs body in a forked child that is killed, as a crash or a power cut would end the hub, once delayMs
// have passed or once due() answers true (asked every millisecond), whichever comes first; true when it
// was killed before it ended.
bool RunKilled(int delayMs, const std::function<bool()>& due, const std::function<void()>& body) {
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        OwnLockFiles();
        try {
            body();
        } catch (...) {
        }
        _exit(0);
    }
    const int pidFd = int(syscall(SYS_pidfd_open, child, 0));
    bool finished = false;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs);
    while (pidFd >= 0 && !finished && std::chrono::steady_clock::now() < limit && !(due && due())) {
        pollfd ended{pidFd, POLLIN, 0};
        finished = poll(&ended, 1, 1) == 1;
    }
    if (pidFd >= 0) close(pidFd);
    if (!finished) kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    return !finished;
}

class SharedInstallTest : public MaterialSetAlertTest {
protected:
    void SetUp() override {
        MaterialSetAlertTest::SetUp();
        commonInstall = common + "/Install";
        commonDelete = commonInstall + "/Delete";
        userInstall = material + "/Install";
        userDelete = userInstall + "/Delete";
        for (const std::string& d : {commonDelete, userDelete}) fs::create_directories(d);
        SetNamedString(CommonInstallFolder.Get(), Win(commonInstall));
        SetNamedString(CommonInstallDeleteFolder.Get(), Win(commonDelete));
        SetNamedString(MaterialInstallFolder.Get(), Win(userInstall));
        SetNamedString(MaterialInstallDeleteFolder.Get(), Win(userDelete));
    }

    // A shared package named after its catalog uuid, with its documents zipped as an installer leaves them.
    void Shared(const std::string& group, const std::string& uuid) {
        const std::string dir = commonInstall + "/" + group + "/" + uuid;
        MakePackage(dir, uuid);
        ZTCatalogData d;
        const ZTString path = Win(dir);
        ASSERT_EQ(d.Open(&path, 1, ZTString()), 1);
        ASSERT_TRUE(d.SavePacked());
    }

    int32_t Install(const std::string& filter = "", std::shared_ptr<ZTProgress> progress = nullptr) {
        SSharedInstallArguments arguments;
        arguments.manager = manager;
        arguments.filter = U16(filter);
        arguments.progress = progress;
        return InstallSharedMaterials(arguments, &reinstallSaid);
    }
    // What the last Install() said of a forced reinstallation cut short.
    int32_t reinstallSaid = -1;

    // "catalog uuid|alias" of every row, in uuid order.
    std::string Rows() {
        const std::string out = testkit::Sqlite3(
            catalog, "SELECT m.CatalogUuid || '|' || c.MaterialAlias FROM MaterialModifier m JOIN CatalogMetaData c "
                     "ON c.ModifierID = m._ZT_ID ORDER BY m.CatalogUuid;\n", true);
        return out.find("no such table") != std::string::npos ? "" : out;
    }

    // A registered copy of a package in the user's install folder, as an earlier run left it.
    void Installed(const std::string& group, const std::string& uuid) {
        const std::string dir = userInstall + "/" + group + "/" + uuid;
        MakePackage(dir, uuid);
        ASSERT_TRUE(manager->AddMaterial(Win(dir), FactsOf(dir), 1, 2, 0, 0, 0, 0, 0));
    }


    // Every file below the user's install folder with a digest of its bytes.
    std::map<std::string, std::string> Files() {
        std::map<std::string, std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(userInstall))
            out[fs::relative(e.path(), userInstall).string()] =
                e.is_regular_file() ? std::to_string(std::hash<std::string>()(Read(e.path().string()))) : "<dir>";
        return out;
    }

    // The entries of a folder, by name.
    static std::vector<std::string> Names(const std::string& folder) {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    // The ways a user's entry stands at a name in a folder: a file, a folder, a link (no archive's entries).
    static std::vector<testkit::SSideNameWay> UsersEntryWays() {
        std::vector<testkit::SSideNameWay> out;
        for (const auto& way : testkit::SideNameWays())
            if (way.way != testkit::ESideNameWay::EntryBefore && way.way != testkit::ESideNameWay::EntryAfter)
                out.push_back(way);
        return out;
    }
    // A user's file, folder or link (to the folder outside) at the path, and the check that it is as it was.
    static void LeaveUsersEntry(testkit::ESideNameWay way, const std::string& at, const std::string& outside) {
        if (way == testkit::ESideNameWay::UserFile) Write(at, "mine");
        if (way == testkit::ESideNameWay::Folder) Write(at + "/mine.txt", "mine");
        if (way == testkit::ESideNameWay::Link) fs::create_directory_symlink(outside, at);
    }
    static void ExpectUsersEntry(testkit::ESideNameWay way, const std::string& at, const std::string& outside) {
        EXPECT_EQ(Read(outside + "/mine.txt"), "outside");
        EXPECT_EQ(Names(outside), std::vector<std::string>{"mine.txt"});
        if (way == testkit::ESideNameWay::UserFile) {
            EXPECT_EQ(Read(at), "mine");
        } else if (way == testkit::ESideNameWay::Folder) {
            EXPECT_EQ(Names(at), std::vector<std::string>{"mine.txt"});
        } else {
            EXPECT_TRUE(fs::is_symlink(at));
        }
    }

    // The forced reinstallation's record and work folder, beside the material folder.
    std::string Record() const { return fs::path(material).parent_path().string() + "/MaterialReinstall.record"; }
    std::string Work() const { return fs::path(material).parent_path().string() + "/MaterialReinstall.work"; }
    // The record a run killed at step leaves, replacing the copy at target (of the row's copy at old); fresh
    // is where the new copy was made.
    void LeaveRecord(const std::string& step, const std::string& target, const std::string& old = "",
                     const std::string& fresh = "") {
        const auto path = [](const std::string& host) {
            return host.empty() ? std::string() : ZTOperationRecord::PathText(Win(host));
        };
        ZTOperationRecord(Win(Record()), "shared material reinstall",
                          ZTOperationRecord::Line("step", step) + ZTOperationRecord::Line("target", path(target)) +
                              ZTOperationRecord::Line("old", path(old.empty() ? target : old)) +
                              ZTOperationRecord::Line("fresh", path(fresh)));
    }

    // The regular run's record, beside the material folder.
    std::string InstallRecord() const { return fs::path(material).parent_path().string() + "/MaterialInstall.record"; }
    // What is not whole in the library now.
    std::vector<std::string> LibraryFindings() const { return testkit::CheckLibrary(LibraryStore()); }
    // What a killed run left, before the next start's recovery: the library whole (its catalog as a cut writer's
    // journal leaves it once rolled back), but for what the run's record on disk names.
    void ExpectKilledAsRecorded(const std::vector<testkit::ExpectedFinding>& recorded = {}) const {
        testkit::LibraryPlaces left = LibraryStore();
        left.materialCatalog = testkit::RolledBackCopy(catalog, root + "/rolled-back");
        EXPECT_EQ(testkit::UnexplainedFindings(testkit::CheckLibrary(left), recorded), "")
            << "what the kill left, before the next start's recovery";
    }
    // The places the records of a killed start or reinstallation name, which the next start puts right, beside
    // what the test left before the run (arranged).
    std::vector<testkit::ExpectedFinding> KilledRunsRecorded(std::vector<testkit::ExpectedFinding> arranged = {}) const {
        std::vector<testkit::ExpectedFinding> recorded = std::move(arranged);
        for (testkit::ExpectedFinding& e : testkit::RecordedPlaces(
                 testkit::ReadLeftRecord(InstallRecord(), "shared material install"), {"group", "copy", "source"}))
            recorded.push_back(std::move(e));
        for (testkit::ExpectedFinding& e : testkit::RecordedPlaces(
                 testkit::ReadLeftRecord(fs::path(material).parent_path().string() + "/MaterialReinstall.record",
                                         "shared material reinstall"),
                 {"target", "old", "fresh", "moved"}))
            recorded.push_back(std::move(e));
        return recorded;
    }
    // The record a regular run killed at step leaves, in group (a folder of the user's install folder), with
    // the copy it was making there.
    void LeaveInstallRecord(const std::string& step, const std::string& group, const std::string& copy = "") {
        const auto path = [](const std::string& host) {
            return host.empty() ? std::string() : ZTOperationRecord::PathText(Win(host));
        };
        ZTOperationRecord(Win(InstallRecord()), "shared material install",
                          ZTOperationRecord::Line("step", step) + ZTOperationRecord::Line("group", path(group)) +
                              ZTOperationRecord::Line("copy", path(copy)) + ZTOperationRecord::Line("source", ""));
    }

    std::string commonInstall, commonDelete, userInstall, userDelete;
};

// A writer of another process killed in the middle of its unit (its changes already spilled into the
// file): the catalog is left with the writer's journal beside it, for the next reader to roll back.
void LeaveKilledWritersJournal(const std::string& catalog) {
    ASSERT_TRUE(testkit::LeaveKilledWriter(catalog, "CREATE TABLE KilledWriter(x); INSERT INTO KilledWriter VALUES "
                                                    "(randomblob(100000)); UPDATE MaterialModifier SET CatalogUuid = "
                                                    "CatalogUuid || '-cut';"));
}

// The row of the kill table the child is armed for, and the record it reads at each point.
struct SInstallKillAt {
    std::string record, group, step;
};
SInstallKillAt* g_installKillAt = nullptr;

// A point of the run's record counts when the record on disk holds the row's step in the row's group.
void InstallStepPoint(std::string_view kind) {
    if (kind != "shared material install" || !g_installKillAt) return;
    std::ifstream in(g_installKillAt->record, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (text.find("\nstep=" + g_installKillAt->step + "\n") == std::string::npos) return;
    if (!g_installKillAt->group.empty() && text.find(g_installKillAt->group + "\ncopy=") == std::string::npos) return;
    testkit::KillPoint();
}

// The table's kill points armed for the test's life.
struct SInstallStepHook {
    SInstallStepHook() { ZTOperationRecord::SetStepHookForTests(InstallStepPoint); }
    ~SInstallStepHook() {
        ZTOperationRecord::SetStepHookForTests(nullptr);
        g_installKillAt = nullptr;
    }
    SInstallStepHook(const SInstallStepHook&) = delete;
    SInstallStepHook& operator=(const SInstallStepHook&) = delete;
};

TEST_F(SharedInstallTest, NewGroupsComeInOnceAndGroupsDifferingInCaseCountAsInstalled) {
    Shared("Tones", "aa01");
    Shared("Tones", "aa02");
    Shared("brushes", "bb01");
    fs::create_directories(userInstall + "/BRUSHES");
    Install();
    EXPECT_EQ(Rows(), "aa01|2\naa02|2\n");
    EXPECT_TRUE(fs::exists(userInstall + "/Tones/aa01/data.bin"));
    EXPECT_TRUE(fs::exists(userInstall + "/Tones/aa02/catalog.zip")) << "the copy is stored packed";
    EXPECT_FALSE(fs::exists(userInstall + "/BRUSHES/bb01")) << "the group counts as installed";
    EXPECT_TRUE(fs::is_directory(userInstall + "/BRUSHES")) << "and is not withdrawn either";
    EXPECT_FALSE(fs::exists(userInstall + "/Delete/Delete")) << "the common delete folder is no group to install";
    EXPECT_TRUE(fs::exists(commonInstall + "/Tones/aa01/data.bin")) << "the source stays";

    const auto before = Files();
    const std::string rows = Rows();
    Install();
    EXPECT_EQ(Files(), before) << "a second run changes nothing";
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(Recycled(), "");
}

TEST_F(SharedInstallTest, AFilterInstallsMatchingGroupsButEveryVanishedGroupIsWithdrawn) {
    Shared("ScreenTones", "aa11");
    Shared("Brushes", "bb11");
    Installed("Gone", "cc11");
    fs::create_directories(userInstall + "/Gone/notapackage");
    ASSERT_EQ(Rows(), "cc11|2\n");
    Install("TONE");
    EXPECT_EQ(Rows(), "aa11|2\ncc11|302\n") << "a withdrawn copy keeps a removed-install row";
    EXPECT_FALSE(fs::exists(userInstall + "/Brushes"));
    EXPECT_FALSE(fs::exists(userInstall + "/Gone/cc11"));
    EXPECT_TRUE(fs::exists(userInstall + "/Gone/notapackage")) << "a folder without a catalog stays, and so does its group";
    EXPECT_EQ(Recycled(), "cc11");

    // Without the stray folder the emptied group folder goes too.
    fs::remove_all(userInstall + "/Gone/notapackage");
    Install("TONE");
    EXPECT_FALSE(fs::exists(userInstall + "/Gone"));
    EXPECT_TRUE(fs::is_directory(userInstall + "/Delete")) << "the user's delete folder is never withdrawn";
}

TEST_F(SharedInstallTest, ABrokenPackageIsLeftOutAndTheGoodOnesAroundItComeIn) {
    Shared("Set", "aa21");
    fs::create_directories(commonInstall + "/Set/aa22");
    Write(commonInstall + "/Set/aa22/catalog.xml", "<not a catalog");
    Shared("Set", "aa23");
    Shared("Later", "bb21");
    Install();
    EXPECT_EQ(Rows(), "aa21|2\naa23|2\nbb21|2\n");
    EXPECT_FALSE(fs::exists(userInstall + "/Set/aa22")) << "no copy of the broken package is left";
    EXPECT_TRUE(fs::exists(userInstall + "/Later/bb21/data.bin")) << "the groups after it are installed as well";
}

// A shared package that lost its information document is left out, its group stays pending, and the
// packages that came in are listed by a search of the whole library.
TEST_F(SharedInstallTest, APackageWithoutItsInformationLeavesTheOthersListed) {
    Shared("Set", "aa71");
    Shared("Set", "aa72");
    fs::remove(commonInstall + "/Set/aa72/info.zip");
    Shared("Set", "aa73");
    Install();
    EXPECT_EQ(Rows(), "aa71|2\naa73|2\n");
    EXPECT_TRUE(fs::exists(userInstall + "/Set/GroupInstall.pending")) << "the group is tried again";
    MakeModel();
    MakeController();
    controller->Restart(nullptr, 0, 0x1);
    PumpUntilIdle("the search of the whole library");
    EXPECT_EQ(model->GetEntryCount(), 2) << EntryNames();
}

// A group whose installation did not bring every package in is not done: the next run copies what failed,
// and leaves what came in as it is.
TEST_F(SharedInstallTest, APackageThatFailedIsInstalledByTheNextRun) {
    Shared("Set", "aa24");
    fs::create_directories(commonInstall + "/Set/aa25");
    Write(commonInstall + "/Set/aa25/catalog.xml", "<cut short");
    Install();
    ASSERT_EQ(Rows(), "aa24|2\n");
    const std::string copied = Read(userInstall + "/Set/aa24/catalog.zip");
    fs::remove_all(commonInstall + "/Set/aa25");
    Shared("Set", "aa25");
    Install();
    EXPECT_EQ(Rows(), "aa24|2\naa25|2\n");
    EXPECT_TRUE(fs::exists(userInstall + "/Set/aa25/data.bin"));
    EXPECT_EQ(Read(userInstall + "/Set/aa24/catalog.zip"), copied) << "what came in is not copied again";
    std::vector<std::string> entries;
    for (const auto& e : fs::directory_iterator(userInstall + "/Set")) entries.push_back(e.path().filename().string());
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"aa24", "aa25"})) << "nothing else stays in the group";
    EXPECT_EQ(Recycled(), "");
}

// Without the common install folder (the program folder moved, a build folder removed) no group counts as
// vanished: the installed copies, their rows and the user's tags on them stay.
TEST_F(SharedInstallTest, AMissingCommonFolderWithdrawsNothing) {
    Installed("Tones", "aa61");
    Installed("Brushes", "bb61");
    const std::string rows = Rows();
    const auto files = Files();
    for (const std::string& common : {std::string("gone"), std::string("")}) {
        SCOPED_TRACE(common);
        SetNamedString(CommonInstallFolder.Get(), common.empty() ? ZTString() : Win(commonInstall + "/" + common));
        Install();
        EXPECT_EQ(Rows(), rows);
        EXPECT_EQ(Files(), files);
        EXPECT_EQ(Recycled(), "");
    }
}

TEST_F(SharedInstallTest, PackagesTheCatalogAlreadyHoldsAreNotCopied) {
    for (const auto& [alias, uuid] : {std::pair{3, "aa31"}, std::pair{403, "aa32"}, std::pair{2, "aa33"}}) {
        const std::string elsewhere = material + "/Install2/Cloud/" + uuid;
        MakePackage(elsewhere, uuid);
        ASSERT_TRUE(manager->AddMaterial(Win(elsewhere), FactsOf(elsewhere), 1, alias, 0, 0, 0, 0, 0));
        Shared("Known", uuid);
    }
    Shared("Known", "aa34");
    Install();
    EXPECT_EQ(Rows(), "aa31|3\naa32|403\naa33|2\naa34|2\n");
    std::vector<std::string> copies;
    for (const auto& e : fs::directory_iterator(userInstall + "/Known")) copies.push_back(e.path().filename().string());
    EXPECT_EQ(copies, std::vector<std::string>{"aa34"});
}

TEST_F(SharedInstallTest, EachDeleteListIsHandledOnceAndOnlyNamesWithDeleteAndTxtCount) {
    Installed("Old", "dd01");
    Installed("Old", "dd02");
    Installed("Old", "dd03");
    fs::create_directories(commonInstall + "/Old");
    // The list's lines, CR LF separated with an empty one and an unknown uuid; the quote reaches the
    // catalog search as a value, never as SQL.
    Write(commonDelete + "/Delete_2016.TXT", "dd01\r\n\r\nffff' OR '1'='1\r\ndd02");
    Write(commonDelete + "/withdraw.txt", "dd03");
    Write(commonDelete + "/Delete_x.dat", "dd03");
    Install();
    EXPECT_EQ(Rows(), "dd01|302\ndd02|302\ndd03|2\n");
    EXPECT_FALSE(fs::exists(userInstall + "/Old/dd01"));
    EXPECT_TRUE(fs::exists(userInstall + "/Old/dd03"));
    EXPECT_EQ(Read(userDelete + "/Delete_2016.TXT"), Read(commonDelete + "/Delete_2016.TXT")) << "marked as done";
    EXPECT_FALSE(fs::exists(userDelete + "/withdraw.txt"));
    EXPECT_FALSE(fs::exists(userDelete + "/Delete_x.dat"));
    EXPECT_EQ(Recycled(), "dd01 dd02");

    // A list already handled is skipped: a package of that uuid installed since stays.
    Installed("Old", "dd01b");
    Write(commonDelete + "/Delete_2016.TXT", "dd01b");
    Install();
    EXPECT_EQ(Rows(), "dd01|302\ndd01b|2\ndd02|302\ndd03|2\n");
}

TEST_F(SharedInstallTest, AfterAMigrationTheGroupsOfTheDefaultDataFolderCountAsInstalled) {
    Shared("Tones", "mm01");
    const std::string earlier = root + "/defaultdata";
    fs::create_directories(earlier + "/Material/Install/TONES");
    SetNamedString(DefaultDataFolder.Get(), Win(earlier));
    auto config = std::make_shared<SAppConfig>();
    config->dataFolderPath = Win(root + "/chosen");
    WriteAppConfig(config);
    SSharedInstallArguments arguments;
    arguments.manager = manager;
    arguments.migrated = 1;
    InstallSharedMaterials(arguments);
    EXPECT_EQ(Rows(), "") << "the group is in the default data folder's install folder";
    EXPECT_FALSE(fs::exists(userInstall + "/Tones"));
    Install();
    EXPECT_EQ(Rows(), "mm01|2\n") << "without the migration the user's own install folder decides";
}

TEST_F(SharedInstallTest, WhileASiblingHoldsTheInstallLockNothingHappens) {
    Shared("Tones", "ee01");
    testkit::ChildProcess sibling("shared_install_lock_holder", {"InstallAliasDBProcessLock", "exclusive"});
    ASSERT_EQ(sibling.Expect(), "held");
    const uint64_t start = w32c::clock::MonotonicMs();
    Install();
    EXPECT_GE(w32c::clock::MonotonicMs() - start, 10000u) << "the run waits ten seconds for the lock";
    EXPECT_EQ(Rows(), "");
    EXPECT_FALSE(fs::exists(userInstall + "/Tones"));
    sibling.Send("end");
    EXPECT_EQ(sibling.Wait(), 0);
    Install();
    EXPECT_EQ(Rows(), "ee01|2\n");
}

TEST_F(SharedInstallTest, WithAProgressTheNoticeIsShownOnlyWhenThereIsWork) {
    const auto quiet = ZTProgress::Create(0, true);
    Install("", quiet);
    EXPECT_TRUE(messages.empty()) << "nothing to do: no notice";
    EXPECT_EQ(quiet->GetTotal(), 0);

    Shared("Tones", "ff01");
    Shared("Tones", "ff02");
    Write(commonDelete + "/Delete_a.txt", "zz");
    Answer(OkCommand);
    const auto progress = ZTProgress::Create(0, true);
    Install("", progress);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("installed for every user"), std::string::npos) << messages[0];
    EXPECT_EQ(progress->GetTotal(), 3) << "two packages and one delete list";
    EXPECT_EQ(progress->GetPosition(), 3);
    EXPECT_FALSE(progress->IsCancellable());
    EXPECT_EQ(Rows(), "ff01|2\nff02|2\n");
}


// A sibling application on the catalog at a start: no installed copy, no file the user put into one, and
// no new copy goes anywhere while the catalog cannot be read or written; the rows stay, and the group is
// finished once the catalog is free.
TEST_F(SharedInstallTest, ASiblingOnTheCatalogAtAStartRecyclesNoCopy) {
    LeaveLibraryNotWhole("the groups are taken away by hand between its rows");
    for (const char* side : kCatalogLockSides) {
        SCOPED_TRACE(side);
        fs::remove_all(commonInstall + "/Tones");
        fs::remove_all(userInstall + "/Tones");
        Shared("Tones", std::string("pg01") + side);
        Shared("Tones", std::string("pg02") + side);
        fs::create_directories(commonInstall + "/Tones/pg03");
        Write(commonInstall + "/Tones/pg03/catalog.xml", "<cut short");
        Install();
        ASSERT_TRUE(fs::exists(userInstall + "/Tones/GroupInstall.pending")) << "the group stays pending";
        Write(userInstall + "/Tones/pg01" + side + "/mine.txt", "the user's own");
        Shared("Tones", std::string("pg04") + side);
        const std::string rows = Rows();
        const auto files = Files();
        {
            testkit::ChildProcess sibling("shared_install_lock_holder", {"ReadDBProcessLock", side});
            ASSERT_EQ(sibling.Expect(), "held");
            Install();
            sibling.Send("end");
            EXPECT_EQ(sibling.Wait(), 0);
        }
        EXPECT_EQ(Files(), files);
        EXPECT_EQ(Rows(), rows);
        EXPECT_EQ(Recycled(), "");
        Install();
        EXPECT_EQ(Read(userInstall + "/Tones/pg01" + side + "/mine.txt"), "the user's own");
        EXPECT_TRUE(fs::exists(userInstall + "/Tones/pg04" + side + "/data.bin")) << "the next start goes on";
        EXPECT_EQ(Recycled(), "");
    }
}

// Under every state of the catalog: while another program writes it, a start changes no installed copy, no
// file the user put into one and no row, and recycles nothing; a killed writer's journal is rolled back
// and the start does its work. The next start finishes in every case.
TEST_F(SharedInstallTest, UnderEveryCatalogStateAStartChangesNothingItCouldNotSee) {
    int n = 0;
    for (const auto& row : testkit::kCatalogStates) {
        SCOPED_TRACE(row.name);
        const std::string tag = std::to_string(++n), kept = "Kept" + tag, added = "New" + tag, gone = "ks" + tag + "g";
        const std::string old = "ks" + tag + "a", fresh = "ks" + tag + "b";
        Shared(kept, old);
        Install();
        Installed("Gone" + tag, gone);
        Shared(added, fresh);
        Write(userInstall + "/" + kept + "/" + old + "/mine.txt", "the user's own");
        const std::string rows = Rows(), recycled = Recycled();
        const auto files = Files();
        const bool seen = row.state != testkit::CatalogState::kHeldByWrite;
        {
            testkit::CatalogStateHold state(row, testkit::MaterialCatalogPlace("VANDREL", catalog));
            Install();
        }
        if (!seen) {
            // The new group waits, marked pending, without a copy.
            auto now = Files();
            EXPECT_EQ(now.erase(added + "/GroupInstall.pending"), 1u);
            now.erase(added);
            EXPECT_EQ(now, files);
            EXPECT_EQ(Rows(), rows);
            EXPECT_EQ(Recycled(), recycled);
            Install();
        }
        EXPECT_EQ(Read(userInstall + "/" + kept + "/" + old + "/mine.txt"), "the user's own");
        EXPECT_TRUE(fs::exists(userInstall + "/" + added + "/" + fresh + "/data.bin"));
        EXPECT_FALSE(fs::exists(userInstall + "/Gone" + tag));
        const std::string after = Rows();
        for (const std::string& line : {old + "|2\n", fresh + "|2\n", gone + "|302\n"})
            EXPECT_NE(after.find(line), std::string::npos) << line << " in " << after;
        EXPECT_NE(Recycled().find(gone), std::string::npos) << "the withdrawn copy went to the recycle bin";
    }
}

// A delete list met by a busy catalog is not marked done: the next start withdraws its packages.
TEST_F(SharedInstallTest, ADeleteListIsDoneOnlyOnceItsPackagesAreWithdrawn) {
    fs::create_directories(commonInstall + "/Old");
    for (const char* side : kCatalogLockSides) {
        SCOPED_TRACE(side);
        const std::string uuid = std::string("dl01") + side, list = std::string("Delete_") + side + ".txt";
        Installed("Old", uuid);
        Write(commonDelete + "/" + list, uuid + "\r\nnot-installed");
        {
            testkit::ChildProcess sibling("shared_install_lock_holder", {"ReadDBProcessLock", side});
            ASSERT_EQ(sibling.Expect(), "held");
            Install();
            sibling.Send("end");
            EXPECT_EQ(sibling.Wait(), 0);
        }
        EXPECT_FALSE(fs::exists(userDelete + "/" + list)) << "not marked done";
        EXPECT_TRUE(fs::exists(userInstall + "/Old/" + uuid + "/data.bin"));
        Install();
        EXPECT_NE(Rows().find(uuid + "|302"), std::string::npos) << Rows();
        EXPECT_FALSE(fs::exists(userInstall + "/Old/" + uuid));
        EXPECT_TRUE(fs::exists(userDelete + "/" + list)) << "done now";
    }
}

// A group folder stands only with its pending marker: when the disk has no inode left for the marker, the
// group is not taken for installed, and a later start brings its packages in.
TEST_F(SharedInstallTest, AGroupWhoseMarkerCannotBeMadeIsInstalledLater) {
    LeaveLibraryNotWhole("the install folder is a volume taken away at the end of the test");
    Shared("Tones", "nm01");
    fs::remove_all(userInstall);
    fs::create_directories(userInstall);
    const TmpfsMount volume(userInstall, "size=1m,nr_inodes=64");
    if (!volume.mounted) GTEST_SKIP() << "a tmpfs cannot be mounted here (needs root)";
    fs::create_directories(userDelete);
    // Every inode but one taken: room for a folder, none for the marker in it.
    std::vector<std::string> fill;
    for (int i = 0; i < 100; ++i) {
        const std::string path = userInstall + "/fill" + std::to_string(i);
        if (!std::ofstream(path)) break;
        fill.push_back(path);
    }
    ASSERT_FALSE(fill.empty());
    fs::remove(fill.back());
    fill.pop_back();
    Install();
    EXPECT_EQ(Rows(), "");
    for (const std::string& path : fill) fs::remove(path);
    Install();
    EXPECT_EQ(Rows(), "nm01|2\n");
    EXPECT_EQ(Names(userInstall + "/Tones"), std::vector<std::string>{"nm01"});
    EXPECT_EQ(Names(userInstall), (std::vector<std::string>{"Delete", "Tones"}));
}

// A start's installation killed at random moments, each killed start followed by the next: the start after
// the last kill installs every group whole, each package once with its row, and leaves no copy without one.
TEST_F(SharedInstallTest, AStartAfterKilledStartsInstallsEveryGroup) {
    constexpr int kGroups = 5, kPerGroup = 8;
    std::vector<std::string> groups, rows;
    for (int g = 0; g < kGroups; ++g) {
        groups.push_back("Group" + std::to_string(g));
        for (int p = 0; p < kPerGroup; ++p) {
            const std::string uuid = "ks" + std::to_string(g) + "-" + std::to_string(p);
            Shared(groups.back(), uuid);
            Write(commonInstall + "/" + groups.back() + "/" + uuid + "/data.bin", std::string(1 << 16, char('a' + p)));
            rows.push_back(uuid);
        }
    }
    // In the catalog's order of the uuids alone.
    std::sort(rows.begin(), rows.end());
    std::string expected;
    for (const auto& row : rows) expected += row + "|2\n";
    // The length of a whole start, measured in a child whose work is then taken away again.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(RunKilled(60000, nullptr, [&] { Install(); }) == false);
    const int whole = std::max(
        2, int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count()));
    fs::remove_all(userInstall);
    fs::create_directories(userDelete);
    ASSERT_EQ(testkit::Sqlite3(catalog, "DELETE FROM CatalogMetaData; DELETE FROM MaterialInterpret; "
                                        "DELETE FROM MaterialModifier;\n"),
              "");
    // Sixteen starts killed: a start that ended before its moment halves the window the next moments are
    // drawn from, so that a loaded machine, whose starts differ from the one measured, still kills as many.
    constexpr int kKills = 16, kMostRounds = 64;
    std::mt19937 random(287);
    int killed = 0, window = whole;
    for (int round = 0; round < kMostRounds && killed < kKills; ++round) {
        if (RunKilled(int(random() % uint32_t(window)), nullptr, [&] { Install(); })) ++killed;
        else window = std::max(1, window / 2);
    }
    EXPECT_EQ(killed, kKills);
    ExpectKilledAsRecorded(KilledRunsRecorded());
    Install();
    EXPECT_EQ(Rows(), expected);
    for (const std::string& group : groups) {
        SCOPED_TRACE(group);
        ASSERT_TRUE(fs::exists(userInstall + "/" + group));
        EXPECT_EQ(Names(userInstall + "/" + group).size(), size_t(kPerGroup)) << "no marker, no copy more";
    }
    auto walked = std::make_shared<ZTStringList>();
    ZTMaterialManager::CollectPackageFolders(Win(userInstall), walked, 1);
    EXPECT_EQ(walked->size(), rows.size());
}

// A start killed at every row of the table (each step of a group folder and of a package copied into it,
// before and after it was taken), every other row with a catalog writer killed too: the next start says
// what it finished or undid, and installs every group whole, each package once with its row, the user's
// own folder and files untouched and no record left.
TEST_F(SharedInstallTest, AStartKilledAtEveryRowOfTheTableIsPutRightByTheNextStart) {
    constexpr int kGroups = 2, kPerGroup = 12;
    std::vector<std::string> uuids;
    for (int g = 0; g < kGroups; ++g)
        for (int p = 0; p < kPerGroup; ++p) {
            uuids.push_back("kt" + std::to_string(g) + "-" + std::to_string(p));
            Shared("G" + std::to_string(g), uuids.back());
        }
    std::sort(uuids.begin(), uuids.end());
    std::string expected;
    for (const auto& uuid : uuids) expected += uuid + "|2\n";
    Write(userInstall + "/Notes/mine.txt", "the user's own");
    const SInstallStepHook hook;
    int row = 0;
    for (const testkit::SSharedInstallKillRow& kill : testkit::kSharedInstallKillRows) {
        const bool journal = row++ % 2 == 1;
        SCOPED_TRACE(std::string("killed at ") + kill.group + " " + kill.step + " " + std::to_string(kill.point) +
                     (journal ? " with a writer's journal" : ""));
        SInstallKillAt at{InstallRecord(), kill.group, kill.step};
        g_installKillAt = &at;
        ASSERT_EQ(testkit::RunKilledAtPoint(kill.point, OwnLockFiles, [&] { Install(); }), -1) << "the row's point";
        g_installKillAt = nullptr;
        if (journal) LeaveKilledWritersJournal(catalog);
        ExpectKilledAsRecorded(KilledRunsRecorded());
        const int32_t said = Install();
        EXPECT_EQ(said == kSharedInstallLeftNothing, std::string(kill.step) == "idle") << said;
        EXPECT_EQ(Rows(), expected);
        for (int g = 0; g < kGroups; ++g) {
            const std::string group = userInstall + "/G" + std::to_string(g);
            SCOPED_TRACE(group);
            ASSERT_TRUE(fs::exists(group));
            EXPECT_EQ(Names(group).size(), size_t(kPerGroup)) << "no marker, no copy more";
        }
        EXPECT_EQ(Read(userInstall + "/Notes/mine.txt"), "the user's own");
        EXPECT_FALSE(fs::exists(InstallRecord()));
        ExpectLibraryWhole("after the next start's recovery");
        EXPECT_EQ(Install(), kSharedInstallLeftNothing);
        for (int g = 0; g < kGroups; ++g) fs::remove_all(userInstall + "/G" + std::to_string(g));
        ASSERT_EQ(testkit::Sqlite3(catalog, "DELETE FROM CatalogMetaData; DELETE FROM MaterialInterpret; "
                                            "DELETE FROM MaterialModifier;\n"),
                  "");
    }
}

// The writes the start refuses from the record's registering step on, as a full disk or a failing one does:
// the step before it, the copy, is on disk then, the one after it never.
int g_copyingSeen = 0;
void RefuseFromTheRegistering(std::string_view kind) {
    if (kind != "shared material install" || !g_installKillAt) return;
    std::ifstream in(g_installKillAt->record, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (text.find("\nstep=copying\n") == std::string::npos || text.find(g_installKillAt->group + "\ncopy=") == std::string::npos)
        return;
    // Seen after the copying step was written, then before the registering step is.
    if (++g_copyingSeen != 2) return;
    const rlimit none{0, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &none);
}

// A start whose record refuses the registering step of a whole copy stops there with the record as it was
// on disk (the copy named, not yet whole by it), and says nothing of what it did not do; the next start
// undoes that copy and installs every package once, the user's files untouched.
TEST_F(SharedInstallTest, ARegisteringStepTheRecordRefusesStopsTheStartAndTheNextPutsItRight) {
    for (const char* uuid : {"rf01", "rf02", "rf03"}) Shared("G0", uuid);
    Write(userInstall + "/Notes/mine.txt", "the user's own");
    const std::string group = userInstall + "/G0";
    SInstallKillAt at{InstallRecord(), "G0", "copying"};
    g_installKillAt = &at;
    g_copyingSeen = 0;
    ZTOperationRecord::SetStepHookForTests(RefuseFromTheRegistering);
    const int said = testkit::RunWithFileSizeLimit(RLIM_INFINITY, [&] {
        OwnLockFiles();
        return int(Install());
    });
    ZTOperationRecord::SetStepHookForTests(nullptr);
    g_installKillAt = nullptr;
    EXPECT_EQ(said, kSharedInstallLeftNothing);
    EXPECT_EQ(Rows(), "") << "no row was written past the refused step";
    EXPECT_TRUE(fs::exists(group + "/GroupInstall.pending"));
    EXPECT_NE(Read(InstallRecord()).find("\nstep=copying\n"), std::string::npos) << "the record on disk names the copy";
    EXPECT_EQ(Install(), kSharedInstallUndone);
    EXPECT_EQ(Rows(), "rf01|2\nrf02|2\nrf03|2\n");
    EXPECT_EQ(Names(group), (std::vector<std::string>{"rf01", "rf02", "rf03"}));
    EXPECT_FALSE(fs::exists(InstallRecord()));
    EXPECT_EQ(Read(userInstall + "/Notes/mine.txt"), "the user's own");
    EXPECT_EQ(Install(), kSharedInstallLeftNothing);
}

// What an earlier start killed while it made a group folder left: the group folder without its marker, named
// by the run's record, or (by a run before the record) an empty work folder; and a user's folder at that
// work name. The next start installs every group whole and keeps the user's files.
TEST_F(SharedInstallTest, AGroupFolderLeftWithoutItsMarkerIsInstalledWholeByTheNextStart) {
    struct SLeft {
        const char* name;
        std::function<void(const std::string& group)> leave;
        int32_t said;
    };
    const std::vector<SLeft> table{
        {"an earlier run's empty work folder",
         [&](const std::string&) { fs::create_directories(userInstall + "/GroupInstall.new"); },
         kSharedInstallLeftNothing},
        {"a user's folder at the work name",
         [&](const std::string&) { Write(userInstall + "/GroupInstall.new/mine.txt", "the user's own"); },
         kSharedInstallLeftNothing},
        {"a group folder the record names",
         [&](const std::string& group) {
             fs::create_directories(group);
             LeaveInstallRecord("group", group);
         },
         kSharedInstallFinished},
        {"the record of a group folder not made yet",
         [&](const std::string& group) { LeaveInstallRecord("group", group); }, kSharedInstallUndone},
    };
    Shared("G0", "gm01");
    Shared("G1", "gm02");
    Shared("G1", "gm03");
    for (const SLeft& left : table) {
        SCOPED_TRACE(left.name);
        left.leave(userInstall + "/G1");
        EXPECT_EQ(Install(), left.said);
        EXPECT_EQ(Rows(), "gm01|2\ngm02|2\ngm03|2\n");
        EXPECT_EQ(Names(userInstall + "/G1"), (std::vector<std::string>{"gm02", "gm03"}));
        EXPECT_FALSE(fs::exists(InstallRecord()));
        if (fs::exists(userInstall + "/GroupInstall.new/mine.txt")) {
            EXPECT_EQ(Read(userInstall + "/GroupInstall.new/mine.txt"), "the user's own");
        }
        fs::remove_all(userInstall + "/GroupInstall.new");
        fs::remove_all(userInstall + "/G0");
        fs::remove_all(userInstall + "/G1");
        ASSERT_EQ(testkit::Sqlite3(catalog, "DELETE FROM CatalogMetaData; DELETE FROM MaterialInterpret; "
                                            "DELETE FROM MaterialModifier;\n"),
                  "");
    }
}

// A start killed once its record named the group folder it was about to make, before it made it, then a
// user's folder at the group's name: empty, or holding a file of the user's. The folder was never the run's:
// the next start says it undid the step, never finishes it; an empty folder gives way to the group, which
// comes in whole, and one with the user's file is left as it is, no marker or copy put into it.
TEST_F(SharedInstallTest, AUsersFolderAtAGroupsNameBeforeTheRunMadeItIsNeverTakenForTheRuns) {
    Shared("G0", "ug01");
    Shared("G0", "ug02");
    const std::string group = userInstall + "/G0";
    const SInstallStepHook hook;
    for (const bool withFile : {false, true}) {
        SCOPED_TRACE(withFile ? "a folder with the user's file" : "an empty folder");
        SInstallKillAt at{InstallRecord(), "G0", "making group"};
        g_installKillAt = &at;
        ASSERT_EQ(testkit::RunKilledAtPoint(1, OwnLockFiles, [&] { Install(); }), -1) << "the row's point";
        g_installKillAt = nullptr;
        ExpectKilledAsRecorded(KilledRunsRecorded());
        ASSERT_FALSE(fs::exists(group)) << "killed before the folder was made";
        fs::create_directories(group);
        if (withFile) Write(group + "/mine.txt", "the user's own");
        EXPECT_EQ(Install(), kSharedInstallUndone);
        if (withFile) {
            EXPECT_EQ(Names(group), std::vector<std::string>{"mine.txt"});
            EXPECT_EQ(Read(group + "/mine.txt"), "the user's own");
            EXPECT_EQ(Rows(), "");
        } else {
            EXPECT_EQ(Names(group), (std::vector<std::string>{"ug01", "ug02"}));
            EXPECT_EQ(Rows(), "ug01|2\nug02|2\n");
        }
        EXPECT_FALSE(fs::exists(InstallRecord()));
        EXPECT_EQ(Install(), kSharedInstallLeftNothing);
        fs::remove_all(group);
        ASSERT_EQ(testkit::Sqlite3(catalog, "DELETE FROM CatalogMetaData; DELETE FROM MaterialInterpret; "
                                            "DELETE FROM MaterialModifier;\n"),
                  "");
    }
}

// A copy a killed start left without a row, as its record names it: a whole one (the record says it was
// being registered) is registered and kept with what the user put into it, one cut part way is recycled and
// made again; a record that names a folder outside the install folder has nothing acted on.
TEST_F(SharedInstallTest, ACopyLeftWithoutARowIsRegisteredOrMadeAgainByTheRecord) {
    Shared("G0", "cr01");
    Shared("G0", "cr02");
    const std::string group = userInstall + "/G0";
    // The group pending, its first package in, the second's copy left.
    fs::create_directories(group);
    Write(group + "/GroupInstall.pending", "");
    Installed("G0", "cr01");
    fs::copy(commonInstall + "/G0/cr02", group + "/cr02", fs::copy_options::recursive);
    Write(group + "/cr02/mine.txt", "kept");
    LeaveInstallRecord("registering", group, group + "/cr02");
    EXPECT_EQ(Install(), kSharedInstallFinished);
    EXPECT_EQ(Rows(), "cr01|2\ncr02|2\n");
    EXPECT_EQ(Read(group + "/cr02/mine.txt"), "kept") << "the whole copy registered where it stands";
    EXPECT_EQ(Recycled(), "");
    EXPECT_EQ(Names(group), (std::vector<std::string>{"cr01", "cr02"}));

    ASSERT_EQ(testkit::Sqlite3(catalog, "DELETE FROM CatalogMetaData WHERE ModifierID IN (SELECT _ZT_ID FROM "
                                        "MaterialModifier WHERE CatalogUuid = 'cr02'); DELETE FROM MaterialInterpret "
                                        "WHERE ModifierID IN (SELECT _ZT_ID FROM MaterialModifier WHERE CatalogUuid = "
                                        "'cr02'); DELETE FROM MaterialModifier WHERE CatalogUuid = 'cr02';\n"), "");
    Write(group + "/GroupInstall.pending", "");
    fs::remove(group + "/cr02/catalog.xml");
    LeaveInstallRecord("copying", group, group + "/cr02");
    EXPECT_EQ(Install(), kSharedInstallUndone);
    EXPECT_EQ(Rows(), "cr01|2\ncr02|2\n");
    EXPECT_TRUE(HasCatalogFile(Win(group + "/cr02"))) << "made again";
    EXPECT_FALSE(fs::exists(group + "/cr02/mine.txt"));
    EXPECT_EQ(Recycled(), "cr02");

    const std::string outside = fs::path(material).parent_path().string() + "/Elsewhere/cr03";
    Write(outside + "/mine.txt", "the user's own");
    LeaveInstallRecord("copying", outside, outside);
    Install();
    EXPECT_EQ(Read(outside + "/mine.txt"), "the user's own");
    EXPECT_FALSE(fs::exists(InstallRecord()));
}

// A copy whose rows were refused is taken away again under the record's word that it is not whole: a
// removal that stops part way (as a kill would stop it; here the copy's catalog files are held by another
// program, the catalog by a sibling) is never registered by the next start as a whole copy, but made again.
struct SHeldInCopy {
    std::string record;
    std::vector<ZTString> files;
    std::vector<HANDLE> held;
};
SHeldInCopy* g_heldInCopy = nullptr;

void HeldInCopyPoint(std::string_view kind) {
    if (kind != "shared material install" || !g_heldInCopy || !g_heldInCopy->held.empty()) return;
    std::ifstream in(g_heldInCopy->record, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (text.find("\nstep=registering\n") == std::string::npos) return;
    for (const ZTString& file : g_heldInCopy->files)
        g_heldInCopy->held.push_back(CreateFileW(ToSystemPath(file), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                 nullptr, OPEN_EXISTING, 0, nullptr));
}

TEST_F(SharedInstallTest, ACopyTakenAwayPartWayIsMadeAgainNotRegistered) {
    // A group in before, so that the catalog has its tables; then a package whose first file in name order
    // comes before its catalog file.
    Shared("Base", "pw00");
    Install();
    const std::string dir = commonInstall + "/G0/pw01";
    {
        fs::create_directories(dir);
        ZTCatalogData d;
        ASSERT_TRUE(d.CreateCatalog(Win(dir), U16("pw01"), 0, U16("Cat pw01"), U16("2.0.2")));
        Q4TCatalogGroup* group = d.AddGroup(nullptr, U16("Group"), U16("material"), false);
        Q4TCatalogItem* item = d.AddItem(group, U16("Item pw01"), U16("tone"), false);
        Write(dir + "/a.bin", "first");
        Write(dir + "/data.bin", "payload");
        ASSERT_EQ(d.AddFileRefs(item, 0, List({".\\a.bin", ".\\data.bin"}), 0), 1);
        ASSERT_TRUE(d.SavePacked());
    }
    const std::string copy = userInstall + "/G0/pw01";
    SHeldInCopy at{InstallRecord(), {}, {}};
    for (const char* name : {"catalog.xml", "catalog.zip", "info.xml", "info.zip"})
        at.files.push_back(Win(copy + "/" + name));
    ZTOperationRecord::SetStepHookForTests(HeldInCopyPoint);
    g_heldInCopy = &at;
    const auto letGo = [&] {
        for (HANDLE held : at.held)
            if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        at.held.clear();
    };
    struct SUnhook {
        std::function<void()> letGo;
        ~SUnhook() {
            ZTOperationRecord::SetStepHookForTests(nullptr);
            g_heldInCopy = nullptr;
            letGo();
        }
    } unhook{letGo};
    {
        testkit::ChildProcess sibling("shared_install_lock_holder", {"ReadDBProcessLock", "shared"});
        ASSERT_EQ(sibling.Expect(), "held");
        Install();
        sibling.Send("end");
        EXPECT_EQ(sibling.Wait(), 0);
    }
    ASSERT_EQ(at.held.size(), at.files.size());
    for (HANDLE held : at.held) ASSERT_NE(held, INVALID_HANDLE_VALUE);
    g_heldInCopy = nullptr;
    letGo();
    ASSERT_FALSE(fs::exists(copy + "/a.bin")) << "the removal began";
    ASSERT_TRUE(fs::exists(copy + "/catalog.xml")) << "and stopped at the held files";
    EXPECT_EQ(Install(), kSharedInstallUndone);
    EXPECT_EQ(Rows(), "pw00|2\npw01|2\n");
    EXPECT_EQ(Read(copy + "/a.bin"), "first") << "the copy registered is whole";
    EXPECT_EQ(Read(copy + "/data.bin"), "payload");
    EXPECT_FALSE(fs::exists(userInstall + "/G0/GroupInstall.pending"));
    EXPECT_FALSE(fs::exists(InstallRecord()));
}

// A user's own file, folder or link at the name of the group folder or copy a killed start's record names,
// spelt as the record spells it or as its case twin: the recovery leaves each as it is, never puts the
// run's marker or a package into it and never takes it away.
TEST_F(SharedInstallTest, AUsersEntryAtANameTheRecordNamesIsLeftAlone) {
    Shared("G0", "un01");
    Shared("G0", "un02");
    Shared("G1", "un03");
    const std::string outside = fs::path(material).parent_path().string() + "/Outside";
    struct SAt {
        const char* what;
        const char* step;
        // The record's group and copy, and the name the user's entry bears.
        std::string group, copy, spelt;
    };
    const std::string g0 = userInstall + "/G0", g1 = userInstall + "/G1";
    const std::vector<SAt> places{
        {"the group folder", "group", g1, "", g1},
        {"the group folder's case twin", "group", g1, "", userInstall + "/g1"},
        {"the copy's case twin", "copying", g0, g0 + "/un02", g0 + "/UN02"},
        {"the whole copy's case twin", "registering", g0, g0 + "/un02", g0 + "/UN02"},
    };
    for (const SAt& place : places)
        for (const auto& way : UsersEntryWays()) {
            SCOPED_TRACE(std::string(way.what) + " at " + place.what);
            fs::remove_all(outside);
            Write(outside + "/mine.txt", "outside");
            // The group of the copy pending, its first package in, as the killed start left it.
            fs::create_directories(userInstall + "/G0");
            Write(userInstall + "/G0/GroupInstall.pending", "");
            Installed("G0", "un01");
            const std::string& at = place.spelt;
            LeaveUsersEntry(way.way, at, outside);
            LeaveInstallRecord(place.step, place.group, place.copy);
            Install();
            EXPECT_FALSE(fs::exists(InstallRecord()));
            ExpectUsersEntry(way.way, at, outside);
            EXPECT_EQ(Recycled(), "");
            fs::remove_all(userInstall + "/G0");
            fs::remove_all(userInstall + "/G1");
            fs::remove_all(userInstall + "/g1");
            fs::remove_all(w32c::DataRoot() + "/recycle");
            ASSERT_EQ(testkit::Sqlite3(catalog, "DELETE FROM CatalogMetaData; DELETE FROM MaterialInterpret; "
                                            "DELETE FROM MaterialModifier;\n"),
                  "");
        }
}

// A user's own file, folder or link in a pending group at a package's name, spelt as the package is or as
// its case twin: left as it is, the package installed beside it under a short name of its own, and the
// group done, so that no later start tries it again.
TEST_F(SharedInstallTest, AUsersEntryAtAPackagesNameIsLeftAndThePackageInstalledBesideIt) {
    Shared("G0", "sn01");
    Shared("G0", "sn02");
    const std::string outside = fs::path(material).parent_path().string() + "/Outside";
    const std::string group = userInstall + "/G0";
    for (const char* spelt : {"sn02", "SN02"})
        for (const auto& way : UsersEntryWays()) {
            SCOPED_TRACE(std::string(way.what) + " at " + spelt);
            fs::remove_all(outside);
            Write(outside + "/mine.txt", "outside");
            // A group an earlier start had begun.
            Write(group + "/GroupInstall.pending", "");
            const std::string at = group + "/" + spelt;
            LeaveUsersEntry(way.way, at, outside);
            // A user's entry at the first short name too: the next one is taken.
            Write(group + "/SharedPackage1", "mine too");
            EXPECT_EQ(Install(), kSharedInstallLeftNothing);
            EXPECT_EQ(Rows(), "sn01|2\nsn02|2\n");
            std::vector<std::string> names{"SharedPackage1", "SharedPackage2", spelt, "sn01"};
            std::sort(names.begin(), names.end());
            EXPECT_EQ(Names(group), names) << "the group is done, its marker gone";
            EXPECT_EQ(Read(group + "/SharedPackage2/data.bin"), "payload");
            EXPECT_EQ(Read(group + "/SharedPackage1"), "mine too");
            ExpectUsersEntry(way.way, at, outside);
            EXPECT_EQ(Recycled(), "");
            // Nothing is left for a later start.
            EXPECT_EQ(Install(), kSharedInstallLeftNothing);
            EXPECT_EQ(Rows(), "sn01|2\nsn02|2\n");
            EXPECT_EQ(Names(group).size(), 4u);
            fs::remove_all(group);
            ASSERT_EQ(testkit::Sqlite3(catalog, "DELETE FROM CatalogMetaData; DELETE FROM MaterialInterpret; "
                                            "DELETE FROM MaterialModifier;\n"),
                  "");
        }
}

// What a user does once while a run is at a step: done when the run's record (of the kind) on disk says it.
struct SWhileAtStep {
    std::string kind, record, step;
    std::function<void()> come;
};
SWhileAtStep g_whileAtStep;
void WhileAtStepPoint(std::string_view kind) {
    if (kind != g_whileAtStep.kind || !g_whileAtStep.come) return;
    std::ifstream in(g_whileAtStep.record, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (text.find("\nstep=" + g_whileAtStep.step + "\n") == std::string::npos) return;
    const auto come = std::move(g_whileAtStep.come);
    g_whileAtStep.come = nullptr;
    come();
}
struct SWhileAtStepHook {
    SWhileAtStepHook(std::string kind, std::string record, std::string step) {
        g_whileAtStep = {std::move(kind), std::move(record), std::move(step), nullptr};
        ZTOperationRecord::SetStepHookForTests(WhileAtStepPoint);
    }
    ~SWhileAtStepHook() {
        ZTOperationRecord::SetStepHookForTests(nullptr);
        g_whileAtStep.come = nullptr;
    }
    SWhileAtStepHook(const SWhileAtStepHook&) = delete;
    SWhileAtStepHook& operator=(const SWhileAtStepHook&) = delete;
};

// A user's own file, folder or link put at the place a start chose for a package's copy (its name, or the
// short name beside the user's entry at it) once the record named it, before the copy's folder stood there:
// while that start runs on, or after it was killed there and before the next start. Not the run's: left as
// it is, and the package installed beside it.
TEST_F(SharedInstallTest, AUsersEntryComingToACopysPlaceBeforeItsFolderIsLeftAlone) {
    Shared("G0", "kc01");
    const std::string outside = fs::path(material).parent_path().string() + "/Outside";
    const std::string group = userInstall + "/G0";
    for (const bool killed : {false, true})
        for (const bool besideUsers : {false, true})
            for (const auto& way : UsersEntryWays()) {
                const std::string place = besideUsers ? "SharedPackage1" : "kc01", at = group + "/" + place;
                SCOPED_TRACE(std::string(way.what) + " at " + place + (killed ? ", the start killed" : ""));
                fs::remove_all(outside);
                Write(outside + "/mine.txt", "outside");
                if (besideUsers) {
                    Write(group + "/GroupInstall.pending", "");
                    Write(group + "/kc01", "mine first");
                }
                if (killed) {
                    const SInstallStepHook hook;
                    SInstallKillAt kill{InstallRecord(), "G0", "making"};
                    g_installKillAt = &kill;
                    ASSERT_EQ(testkit::RunKilledAtPoint(1, OwnLockFiles, [&] { Install(); }), -1);
                    ASSERT_NE(Read(InstallRecord()).find(place + "\n"), std::string::npos) << "the record names it";
                    ASSERT_FALSE(fs::exists(at)) << "killed before the copy's folder was made";
                    LeaveUsersEntry(way.way, at, outside);
                } else {
                    const SWhileAtStepHook hook("shared material install", InstallRecord(), "making");
                    g_whileAtStep.come = [&] { LeaveUsersEntry(way.way, at, outside); };
                    EXPECT_EQ(Install(), kSharedInstallLeftNothing);
                    ASSERT_FALSE(g_whileAtStep.come) << "the start reached the copy's folder";
                    ExpectUsersEntry(way.way, at, outside);
                    EXPECT_EQ(Rows(), "");
                }
                EXPECT_EQ(Install(), killed ? kSharedInstallUndone : kSharedInstallLeftNothing);
                EXPECT_EQ(Rows(), "kc01|2\n");
                EXPECT_EQ(Read(group + "/SharedPackage" + (besideUsers ? "2" : "1") + "/data.bin"), "payload");
                ExpectUsersEntry(way.way, at, outside);
                EXPECT_EQ(Recycled(), "");
                EXPECT_FALSE(fs::exists(InstallRecord()));
                EXPECT_FALSE(fs::exists(group + "/GroupInstall.pending"));
                fs::remove_all(group);
                ASSERT_EQ(testkit::Sqlite3(catalog, "DELETE FROM CatalogMetaData; DELETE FROM MaterialInterpret; "
                                            "DELETE FROM MaterialModifier;\n"),
                  "");
            }
}

// A whole copy the record names, met by a sibling on the catalog: kept where it stands with what the user put
// into it, and the record with it, until a start whose catalog can be written registers it.
TEST_F(SharedInstallTest, ARecordedWholeCopyIsKeptWhileTheCatalogCannotBeWritten) {
    Shared("G0", "cb01");
    Shared("G0", "cb02");
    const std::string group = userInstall + "/G0", copy = group + "/cb02";
    for (const char* side : kCatalogLockSides) {
        SCOPED_TRACE(side);
        fs::create_directories(group);
        Write(group + "/GroupInstall.pending", "");
        Installed("G0", "cb01");
        fs::copy(commonInstall + "/G0/cb02", copy, fs::copy_options::recursive);
        Write(copy + "/mine.txt", "the user's own");
        LeaveInstallRecord("registering", group, copy);
        {
            testkit::ChildProcess sibling("shared_install_lock_holder", {"ReadDBProcessLock", side});
            ASSERT_EQ(sibling.Expect(), "held");
            Install();
            sibling.Send("end");
            EXPECT_EQ(sibling.Wait(), 0);
        }
        EXPECT_EQ(Recycled(), "");
        EXPECT_EQ(Read(copy + "/mine.txt"), "the user's own");
        EXPECT_TRUE(fs::exists(InstallRecord())) << "the record still names the copy";
        EXPECT_EQ(Install(), kSharedInstallFinished);
        EXPECT_EQ(Rows(), "cb01|2\ncb02|2\n");
        EXPECT_EQ(Read(copy + "/mine.txt"), "the user's own");
        EXPECT_FALSE(fs::exists(InstallRecord()));
        fs::remove_all(group);
        fs::remove_all(w32c::DataRoot() + "/recycle");
        ASSERT_EQ(testkit::Sqlite3(catalog, "DELETE FROM CatalogMetaData; DELETE FROM MaterialInterpret; "
                                            "DELETE FROM MaterialModifier;\n"),
                  "");
    }
}

// A user's own file, folder or link at the name of the run's record: never read as a record, never taken
// away or written, and no group is made beside it; once it is gone the next start installs the groups.
TEST_F(SharedInstallTest, AUsersEntryAtTheRecordsNameIsLeftAsTheUsers) {
    Shared("G0", "ur01");
    const std::string outside = fs::path(material).parent_path().string() + "/Outside";
    for (const auto& way : UsersEntryWays()) {
        SCOPED_TRACE(way.what);
        fs::remove_all(outside);
        Write(outside + "/mine.txt", "outside");
        const std::string at = InstallRecord();
        if (way.way == testkit::ESideNameWay::UserFile) {
            Write(at, "step=group\ngroup=" + userInstall + "/G0\n");
        } else if (way.way == testkit::ESideNameWay::Folder) {
            Write(at + "/mine.txt", "mine");
        } else {
            fs::create_directory_symlink(outside, at);
        }
        EXPECT_EQ(Install(), kSharedInstallLeftNothing);
        EXPECT_EQ(Rows(), "");
        EXPECT_FALSE(fs::exists(userInstall + "/G0"));
        EXPECT_EQ(Read(outside + "/mine.txt"), "outside");
        EXPECT_EQ(Names(outside), std::vector<std::string>{"mine.txt"});
        if (way.way == testkit::ESideNameWay::UserFile) {
            EXPECT_EQ(Read(at), "step=group\ngroup=" + userInstall + "/G0\n");
        } else if (way.way == testkit::ESideNameWay::Folder) {
            EXPECT_EQ(Names(at), std::vector<std::string>{"mine.txt"});
        } else {
            EXPECT_TRUE(fs::is_symlink(at));
        }
        fs::remove_all(at);
        EXPECT_EQ(Install(), kSharedInstallLeftNothing);
        EXPECT_EQ(Rows(), "ur01|2\n");
        fs::remove_all(userInstall + "/G0");
        ASSERT_EQ(testkit::Sqlite3(catalog, "DELETE FROM CatalogMetaData; DELETE FROM MaterialInterpret; "
                                            "DELETE FROM MaterialModifier;\n"),
                  "");
    }
}

// Two starts at once after a start killed with a copy in hand: one puts the step right under the lock and
// installs, the other finds nothing left to do; every package once, with its row, and no record stays.
TEST_F(SharedInstallTest, TwoStartsAtOnceAfterAKillPutTheStepRightOnce) {
    for (const char* uuid : {"tw01", "tw02", "tw03"}) Shared("G0", uuid);
    const SInstallStepHook hook;
    SInstallKillAt at{InstallRecord(), "G0", "registering"};
    g_installKillAt = &at;
    ASSERT_EQ(testkit::RunKilledAtPoint(4, OwnLockFiles, [&] { Install(); }), -1);
    g_installKillAt = nullptr;
    ExpectKilledAsRecorded(KilledRunsRecorded());
    ASSERT_TRUE(fs::exists(InstallRecord()));
    std::vector<pid_t> starts;
    for (int i = 0; i < 2; ++i) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            OwnLockFiles();
            Install();
            _exit(0);
        }
        starts.push_back(child);
    }
    for (pid_t child : starts) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(Rows(), "tw01|2\ntw02|2\ntw03|2\n");
    EXPECT_EQ(Names(userInstall + "/G0"), (std::vector<std::string>{"tw01", "tw02", "tw03"}));
    EXPECT_FALSE(fs::exists(InstallRecord()));
    EXPECT_EQ(Recycled(), "");
}

// Groups and packages whose names take all 255 bytes a name may have (85 Japanese characters) are installed
// and reinstalled like any other: no work name grows with theirs.
TEST_F(SharedInstallTest, NamesOfTheLongestLengthInstallAndReinstall) {
    std::string longest;
    for (int i = 0; i < 85; ++i) longest += "\xe7\xb4\xa0";  // U+7D20, three bytes in UTF-8
    ASSERT_EQ(longest.size(), 255u);
    Shared(longest, longest);
    Install();
    EXPECT_EQ(Rows(), longest + "|2\n");
    EXPECT_EQ(Names(userInstall + "/" + longest), std::vector<std::string>{longest});
    Write(commonInstall + "/" + longest + "/" + longest + "/data.bin", "new payload");
    EXPECT_EQ(ZTMaterialManager::ReinstallSharedMaterials(manager, nullptr), 1);
    EXPECT_EQ(Read(userInstall + "/" + longest + "/" + longest + "/data.bin"), "new payload");
    EXPECT_EQ(Recycled(), longest) << "the replaced copy reaches the recycle bin under its own name";
    EXPECT_EQ(Rows(), longest + "|2\n");
}

// A killed reinstallation's parked copy that cannot be moved back (here it lies on a volume of its own)
// stays where it is, named by the run's record, and the start still installs the new groups.
TEST_F(SharedInstallTest, AParkedCopyThatCannotBePutBackHoldsUpNoGroup) {
    LeaveLibraryNotWhole("a copy is taken away by hand behind the catalog");
    Installed("Tones", "pk01");
    const std::string holder = Work() + "/old0";
    fs::create_directories(holder);
    const TmpfsMount volume(holder, "size=1m");
    if (!volume.mounted) GTEST_SKIP() << "a tmpfs cannot be mounted here (needs root)";
    fs::remove_all(userInstall + "/Tones/pk01");
    fs::create_directories(holder + "/pk01");
    Write(holder + "/pk01/mine.txt", "the user's own");
    LeaveRecord("parking", userInstall + "/Tones/pk01");
    fs::create_directories(commonInstall + "/Tones");
    Shared("Fresh", "pk02");
    Install();
    EXPECT_EQ(Read(holder + "/pk01/mine.txt"), "the user's own");
    EXPECT_TRUE(fs::exists(Record())) << "the record still names it";
    EXPECT_TRUE(fs::exists(userInstall + "/Fresh/pk02/data.bin"));
}

// ---- The forced reinstallation ----

class SharedReinstallTest : public SharedInstallTest {};

// A user's own file, folder or link at the name of a package the catalog does not hold, spelt as the package
// is or as its case twin: the forced reinstallation leaves it as it is (nothing parked, nothing recycled) and
// copies the package in beside it under a short name of its own.
TEST_F(SharedReinstallTest, AUsersEntryAtANewPackagesNameIsLeftAndThePackageCopiedBesideIt) {
    Shared("G0", "rn01");
    const std::string outside = fs::path(material).parent_path().string() + "/Outside";
    const std::string group = userInstall + "/G0";
    for (const char* spelt : {"rn01", "RN01"})
        for (const auto& way : UsersEntryWays()) {
            SCOPED_TRACE(std::string(way.what) + " at " + spelt);
            fs::remove_all(outside);
            Write(outside + "/mine.txt", "outside");
            fs::create_directories(group);
            const std::string at = group + "/" + spelt;
            LeaveUsersEntry(way.way, at, outside);
            EXPECT_EQ(ZTMaterialManager::ReinstallSharedMaterials(manager, nullptr), 1);
            EXPECT_EQ(Rows(), "rn01|2\n");
            std::vector<std::string> names{"SharedPackage1", spelt};
            std::sort(names.begin(), names.end());
            EXPECT_EQ(Names(group), names);
            EXPECT_EQ(Read(group + "/SharedPackage1/data.bin"), "payload");
            ExpectUsersEntry(way.way, at, outside);
            EXPECT_EQ(Recycled(), "");
            // Its copy is the row's from now on, replaced at its place.
            EXPECT_EQ(ZTMaterialManager::ReinstallSharedMaterials(manager, nullptr), 1);
            EXPECT_EQ(Names(group), names);
            ExpectUsersEntry(way.way, at, outside);
            fs::remove_all(group);
            fs::remove_all(w32c::DataRoot() + "/recycle");
            ASSERT_EQ(testkit::Sqlite3(catalog, "DELETE FROM CatalogMetaData; DELETE FROM MaterialInterpret; "
                                            "DELETE FROM MaterialModifier;\n"),
                  "");
        }
}

// A user's own file, folder or link put, while the forced reinstallation copies the package, at the free
// place it chose for a package the catalog does not hold, or at the place of a row whose copy the user
// removed: not the run's, so never parked or recycled; the run leaves it as it is, and the next one copies
// the package beside it (moving the row there).
TEST_F(SharedReinstallTest, AUsersEntryComingToTheCopysPlaceWhileItIsCopiedIsLeftAlone) {
    Shared("G0", "rw01");
    const std::string outside = fs::path(material).parent_path().string() + "/Outside";
    const std::string group = userInstall + "/G0", at = group + "/rw01";
    const SWhileAtStepHook hook("shared material reinstall", Record(), "parking");
    for (const bool rowsPlace : {false, true})
        for (const auto& way : UsersEntryWays()) {
            SCOPED_TRACE(std::string(way.what) + (rowsPlace ? " at the place of a row's removed copy" : ""));
            fs::remove_all(outside);
            Write(outside + "/mine.txt", "outside");
            fs::create_directories(group);
            if (rowsPlace) {
                Installed("G0", "rw01");
                fs::remove_all(at);
            }
            g_whileAtStep.come = [&] { LeaveUsersEntry(way.way, at, outside); };
            ZTMaterialManager::ReinstallSharedMaterials(manager, nullptr);
            ASSERT_FALSE(g_whileAtStep.come) << "the run reached the copy's placing";
            ExpectUsersEntry(way.way, at, outside);
            EXPECT_EQ(Recycled(), "");
            EXPECT_FALSE(fs::exists(Work()));
            EXPECT_EQ(ZTMaterialManager::ReinstallSharedMaterials(manager, nullptr), 1);
            EXPECT_EQ(Rows(), "rw01|2\n");
            EXPECT_EQ(Read(group + "/SharedPackage1/data.bin"), "payload");
            ExpectUsersEntry(way.way, at, outside);
            EXPECT_EQ(Recycled(), "");
            fs::remove_all(group);
            fs::remove_all(w32c::DataRoot() + "/recycle");
            ASSERT_EQ(testkit::Sqlite3(catalog, "DELETE FROM CatalogMetaData; DELETE FROM MaterialInterpret; "
                                            "DELETE FROM MaterialModifier;\n"),
                  "");
        }
}

TEST_F(SharedReinstallTest, EveryPackageIsCopiedAgainExceptThoseWithCloudContent) {
    Shared("Tones", "gg01");
    Shared("Tones", "gg02");
    Install();
    ASSERT_EQ(Rows(), "gg01|2\ngg02|2\n");
    // gg02 turned into an install with cloud content; gg03's copy, in a group of its own, was deleted by hand.
    auto cloud = manager->FindOrCreateModel(Win(userInstall + "/Tones/gg02"), ZTString(), 1, 0);
    ASSERT_TRUE(cloud);
    ASSERT_EQ(manager->SetMaterialAlias(*cloud, 3, 1, 0), 1);
    Installed("Moved", "gg03");
    fs::remove_all(userInstall + "/Moved/gg03");
    Shared("Tones", "gg03");
    // gg04 is held as a cloud placeholder elsewhere.
    MakePackage(material + "/Install2/Cloud/gg04", "gg04");
    ASSERT_TRUE(manager->AddMaterial(Win(material + "/Install2/Cloud/gg04"), FactsOf(material + "/Install2/Cloud/gg04"), 1,
                                     403, 0, 0, 0, 0, 0));
    Shared("Tones", "gg04");
    // The shared packages changed since.
    Write(commonInstall + "/Tones/gg01/data.bin", "new payload");
    Write(commonInstall + "/Tones/gg02/data.bin", "new payload");
    Write(commonInstall + "/Tones/gg03/data.bin", "new payload");
    Write(userDelete + "/Delete_1.TXT", "x");
    fs::create_directories(userDelete + "/kept.txt");

    EXPECT_EQ(ZTMaterialManager::ReinstallSharedMaterials(manager, nullptr), 1);
    EXPECT_EQ(Read(userInstall + "/Tones/gg01/data.bin"), "new payload");
    EXPECT_EQ(Read(userInstall + "/Tones/gg02/data.bin"), "payload") << "alias 3 is left alone";
    EXPECT_FALSE(fs::exists(userInstall + "/Tones/gg04")) << "and so is alias 403";
    EXPECT_EQ(Read(userInstall + "/Moved/gg03/data.bin"), "new payload") << "copied again into its row's old group folder";
    EXPECT_FALSE(fs::exists(userInstall + "/Tones/gg03"));
    EXPECT_EQ(Rows(), "gg01|2\ngg02|3\ngg03|2\ngg04|403\n") << "the rows are updated, none added";
    EXPECT_EQ(Recycled(), "gg01") << "the replaced copy went to the recycle bin";
    EXPECT_FALSE(fs::exists(userDelete + "/Delete_1.TXT")) << "the delete lists are forgotten";
    EXPECT_TRUE(fs::is_directory(userDelete + "/kept.txt")) << "a folder is no list";
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(userInstall + "/Tones")) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"gg01", "gg02"})) << "no work folder stays behind";
}

TEST_F(SharedReinstallTest, APackageNewToTheUserIsAddedAndAnEmptyCommonFolderStillForgetsTheLists) {
    EXPECT_EQ(ZTMaterialManager::ReinstallSharedMaterials(nullptr, nullptr), 0);
    Write(userDelete + "/a.txt", "x");
    fs::remove_all(commonInstall);
    EXPECT_EQ(ZTMaterialManager::ReinstallSharedMaterials(manager, nullptr), 1);
    EXPECT_FALSE(fs::exists(userDelete + "/a.txt"));

    Shared("Nested/Deeper", "hh01");
    const auto progress = ZTProgress::Create(0, true);
    EXPECT_EQ(ZTMaterialManager::ReinstallSharedMaterials(manager, progress), 1);
    EXPECT_EQ(Rows(), "hh01|2\n");
    EXPECT_TRUE(fs::exists(userInstall + "/Deeper/hh01/data.bin")) << "the group is the package's parent folder";
    EXPECT_EQ(progress->GetTotal(), 1);
}

TEST_F(SharedReinstallTest, ACopyThatFailsLeavesTheOldCopyInPlaceAndStopsTheRun) {
    Shared("Tones", "jj01");
    Shared("Tones", "jj02");
    Install();
    ASSERT_EQ(Rows(), "jj01|2\njj02|2\n");
    Write(userDelete + "/Delete_1.txt", "x");
    const auto before = Files();
    // Another program holds the shared package's data file without sharing it: the copy is refused.
    Write(commonInstall + "/Tones/jj01/data.bin", "new payload");
    const ZTString held = Win(commonInstall + "/Tones/jj01/data.bin");
    HANDLE holder = CreateFileW(ToSystemPath(held), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    const int32_t result = ZTMaterialManager::ReinstallSharedMaterials(manager, nullptr);
    CloseHandle(holder);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Files(), before) << "the old copy stays whole and no work folder is left";
    EXPECT_EQ(Rows(), "jj01|2\njj02|2\n");
    EXPECT_EQ(Recycled(), "");
    EXPECT_TRUE(fs::exists(userDelete + "/Delete_1.txt")) << "a stopped run forgets no list";
}

// A sibling that takes the catalog's lock part of the way through: the package whose rows cannot be written
// keeps its old copy with the user's files in place, no copy is lost, and a later run finishes.
TEST_F(SharedReinstallTest, ACopyWhoseRowsAreRefusedKeepsTheOldCopy) {
    for (const char* uuid : {"rr01", "rr02", "rr03", "rr04", "rr05", "rr06"}) Shared("Tones", uuid);
    Install();
    Write(userInstall + "/Tones/rr03/mine.txt", "the user's own");
    for (const char* uuid : {"rr01", "rr02", "rr03", "rr04", "rr05", "rr06"})
        Write(commonInstall + "/Tones/" + uuid + "/data.bin", "new payload");
    const std::string rows = Rows();
    testkit::ChildProcess sibling("shared_install_lock_holder", {"ReadDBProcessLock", "shared", "cue"});
    int writes = 0;
    auto cue = manager->ConnectEvent(CatalogWriteBeginEvent.Get(), [&](ZTEvent&) {
        // The run's opening probe, then one write for each package: rr03's is refused.
        if (++writes == 4) {
            sibling.Send("take");
            EXPECT_EQ(sibling.Expect(), "held");
        }
        return 1u;
    });
    EXPECT_EQ(ZTMaterialManager::ReinstallSharedMaterials(manager, nullptr), 0);
    sibling.Send("end");
    EXPECT_EQ(sibling.Wait(), 0);
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(Read(userInstall + "/Tones/rr03/mine.txt"), "the user's own");
    EXPECT_EQ(Read(userInstall + "/Tones/rr03/data.bin"), "payload") << "the old copy is back in place";
    EXPECT_EQ(Read(userInstall + "/Tones/rr02/data.bin"), "new payload");
    for (const auto& e : fs::recursive_directory_iterator(w32c::DataRoot() + "/recycle"))
        EXPECT_NE(e.path().filename(), "mine.txt") << "the user's file is not in the recycle bin: " << e.path();
    EXPECT_EQ(Names(userInstall + "/Tones"), (std::vector<std::string>{"rr01", "rr02", "rr03", "rr04", "rr05", "rr06"}));
    EXPECT_EQ(ZTMaterialManager::ReinstallSharedMaterials(manager, nullptr), 1);
    EXPECT_EQ(Read(userInstall + "/Tones/rr06/data.bin"), "new payload");
}

// Under every state of the catalog: while another program writes it, a reinstallation changes no copy, no
// file the user put into one and no row, and recycles nothing; a killed writer's journal is rolled back
// and the run copies again. The next run finishes in every case.
TEST_F(SharedReinstallTest, UnderEveryCatalogStateAReinstallChangesNothingItCouldNotSee) {
    int n = 0;
    for (const auto& row : testkit::kCatalogStates) {
        SCOPED_TRACE(row.name);
        const std::string group = "Again" + std::to_string(++n), uuid = "kr" + std::to_string(n);
        Shared(group, uuid);
        Install();
        Write(userInstall + "/" + group + "/" + uuid + "/mine.txt", "the user's own");
        Write(commonInstall + "/" + group + "/" + uuid + "/data.bin", "new payload");
        const std::string rows = Rows(), recycled = Recycled();
        const auto files = Files();
        const bool seen = row.state != testkit::CatalogState::kHeldByWrite;
        int32_t result = -1;
        {
            testkit::CatalogStateHold state(row, testkit::MaterialCatalogPlace("VANDREL", catalog));
            result = ZTMaterialManager::ReinstallSharedMaterials(manager, nullptr);
        }
        if (!seen) {
            EXPECT_EQ(result, 2) << "the catalog could not be written";
            EXPECT_EQ(Files(), files);
            EXPECT_EQ(Rows(), rows);
            EXPECT_EQ(Recycled(), recycled);
            result = ZTMaterialManager::ReinstallSharedMaterials(manager, nullptr);
        }
        EXPECT_EQ(result, 1);
        EXPECT_EQ(Read(userInstall + "/" + group + "/" + uuid + "/data.bin"), "new payload");
        EXPECT_EQ(Rows(), rows) << "the rows are updated, none added";
        EXPECT_NE(Recycled().find(uuid), std::string::npos) << "the replaced copy went to the recycle bin";
    }
}

// Killed at random moments, then run whole: every row has its copy and the package walk finds no copy
// more, and no work folder stays.
TEST_F(SharedReinstallTest, AKilledRunLeavesNoCopyBesideThePackagesAfterTheNextRun) {
    std::vector<std::string> uuids;
    for (int i = 0; i < 6; ++i) {
        uuids.push_back("fk10" + std::to_string(i));
        Shared("Set", uuids.back());
        // Large enough that a kill often falls into a copy.
        Write(commonInstall + "/Set/" + uuids.back() + "/data.bin", std::string(1 << 18, char('a' + i)));
    }
    Install();
    for (const std::string& uuid : uuids) Write(userInstall + "/Set/" + uuid + "/mine.txt", "own " + uuid);
    const std::string rows = Rows();
    // The kills fall on the real clock, within the length of a whole run (the test clock stands still).
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(ZTMaterialManager::ReinstallSharedMaterials(manager, nullptr), 1);
    const int whole = std::max(
        2, int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count()));
    std::mt19937 random(268);
    int killed = 0;
    // Every other round is killed the moment the group folder holds more than its packages: inside the
    // replacement of a copy.
    const auto replacing = [&] { return !fs::exists(userInstall + "/Set") || Names(userInstall + "/Set").size() != uuids.size(); };
    for (int round = 0; round < 12; ++round)
        killed += RunKilled(round % 2 ? 2 * whole : int(random() % uint32_t(whole)),
                            round % 2 ? replacing : std::function<bool()>(),
                            [&] { ZTMaterialManager::ReinstallSharedMaterials(manager, nullptr); });
    EXPECT_GT(killed, 0);
    ExpectKilledAsRecorded(KilledRunsRecorded());
    // The next start puts back what the last kill left; a whole run then replaces every copy.
    Install();
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(Names(userInstall + "/Set"), uuids) << "no copy or work folder beside the packages after a start";
    ASSERT_EQ(ZTMaterialManager::ReinstallSharedMaterials(manager, nullptr), 1);
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(Names(userInstall + "/Set"), uuids) << "no copy or work folder beside the packages";
    auto walked = std::make_shared<ZTStringList>();
    ZTMaterialManager::CollectPackageFolders(Win(material), walked, 1);
    EXPECT_EQ(walked->size(), uuids.size());
    for (const std::string& uuid : uuids)
        EXPECT_EQ(Read(userInstall + "/Set/" + uuid + "/data.bin").size(), size_t(1 << 18)) << uuid;
}

// The forced reinstallation killed at every point of its table (before and after each step its record
// names), each time followed by a start's recovery and the next reinstallation: after the start every
// package's place holds one whole copy, the old or the new, with the user's file when it is the old, its
// row, and nothing parked; the next reinstallation then brings the new copies in.
TEST_F(SharedReinstallTest, AReinstallKilledAtEveryPointOfItsTableIsPutRightByTheNextStart) {
    const std::vector<std::string> uuids{"kp01", "kp02", "kp03"};
    for (const std::string& uuid : uuids) Shared("Set", uuid);
    Install();
    const std::string rows = Rows();
    ZTOperationRecord::SetStepHookForTests([](std::string_view) { testkit::KillPoint(); });
    struct SUnhook {
        ~SUnhook() { ZTOperationRecord::SetStepHookForTests(nullptr); }
    } unhook;
    const auto reinstall = [&] { ZTMaterialManager::ReinstallSharedMaterials(manager, nullptr); };
    const auto payloadFor = [&](int round) {
        for (const std::string& uuid : uuids) Write(commonInstall + "/Set/" + uuid + "/data.bin", "v" + std::to_string(round));
        for (const std::string& uuid : uuids) Write(userInstall + "/Set/" + uuid + "/mine.txt", "own " + uuid);
    };
    // The package a killed run's record names in hand: none when there is no record or it is idle.
    const auto inHand = [&]() -> std::string {
        if (!fs::exists(Record())) return "";
        const std::string text = Read(Record());
        if (text.find("\nstep=idle\n") != std::string::npos) return "";
        const size_t at = text.find("\ntarget=");
        if (at == std::string::npos) return "";
        const std::string target = text.substr(at + 8, text.find('\n', at + 1) - at - 8);
        return target.substr(target.find_last_of("\\/") + 1);
    };
    payloadFor(0);
    const int points = testkit::RunKilledAtPoint(0, OwnLockFiles, reinstall);
    ASSERT_GT(points, 8) << "a record written before and after each step";
    std::set<int32_t> toldOutcomes;
    for (int point = 1; point <= points; ++point) {
        SCOPED_TRACE("killed at point " + std::to_string(point));
        const std::string fresh = "v" + std::to_string(point), old = "v" + std::to_string(point - 1);
        payloadFor(point);
        ASSERT_EQ(testkit::RunKilledAtPoint(point, OwnLockFiles, reinstall), -1);
        ExpectKilledAsRecorded(KilledRunsRecorded());
        const std::string uuid = inHand();
        Install();
        // The start says what became of the package in hand: its new copy finished, or its old one back.
        const int32_t expected = uuid.empty() ? kSharedInstallLeftNothing
                                 : Read(userInstall + "/Set/" + uuid + "/data.bin") == fresh ? kSharedInstallFinished
                                                                                               : kSharedInstallUndone;
        EXPECT_EQ(reinstallSaid, expected) << "in hand: " << uuid;
        toldOutcomes.insert(reinstallSaid);
        EXPECT_EQ(Rows(), rows);
        EXPECT_EQ(Names(userInstall + "/Set"), uuids);
        for (const std::string& uuid : uuids) {
            const std::string place = userInstall + "/Set/" + uuid, payload = Read(place + "/data.bin");
            EXPECT_TRUE(payload == fresh || payload == old) << uuid;
            if (payload == old) {
                EXPECT_EQ(Read(place + "/mine.txt"), "own " + uuid) << "the old copy whole";
            }
            EXPECT_TRUE(HasCatalogFile(Win(place))) << uuid;
        }
        EXPECT_FALSE(fs::exists(Work())) << "nothing parked";
        EXPECT_FALSE(fs::exists(Record()));
        int32_t said = -1;
        ASSERT_EQ(ZTMaterialManager::ReinstallSharedMaterials(manager, nullptr, &said), 1);
        EXPECT_EQ(said, kSharedInstallLeftNothing) << "nothing was left to put right";
        for (const std::string& uuid : uuids) EXPECT_EQ(Read(userInstall + "/Set/" + uuid + "/data.bin"), fresh);
        // Every other row killed again, then put right by the reset's own run, which says the same.
        if (point % 2 == 1) continue;
        payloadFor(point);
        ASSERT_EQ(testkit::RunKilledAtPoint(point, OwnLockFiles, reinstall), -1);
        ExpectKilledAsRecorded(KilledRunsRecorded());
        ASSERT_EQ(ZTMaterialManager::ReinstallSharedMaterials(manager, nullptr, &said), 1);
        EXPECT_EQ(said, expected) << "the reset's run";
        EXPECT_EQ(Rows(), rows);
        EXPECT_FALSE(fs::exists(Work()));
        Install();
        EXPECT_EQ(reinstallSaid, kSharedInstallLeftNothing);
    }
    EXPECT_EQ(toldOutcomes, (std::set<int32_t>{kSharedInstallLeftNothing, kSharedInstallUndone, kSharedInstallFinished}))
        << "the table reaches each outcome";
}

// The hook of the kill below: the catalog and the record it looks at, and the uuid of the package whose row
// it waits for.
std::string gKillCatalog, gKillRecord, gKillUuid;

// Kills the run at the first point where its rows already hold the package while its copy is still being
// replaced (parked copies in the work folder): the window between the rows and the record's next step.
void KillOnceTheRowsStand(std::string_view) {
    std::ifstream in(gKillRecord, std::ios::binary);
    const std::string record((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const bool replacing =
        record.find("step=parking") != std::string::npos || record.find("step=registering") != std::string::npos;
    if (!replacing) return;
    const std::string rows = testkit::Sqlite3(
        gKillCatalog, "SELECT count(*) FROM MaterialModifier WHERE CatalogUuid = '" + gKillUuid + "';\n", true);
    if (rows == "1\n") raise(SIGKILL);
}

// A reinstallation killed once the rows of a package new to the user were written, before its record says
// so: the next start keeps the registered copy at its place, whole, and parks nothing; the next run goes
// through.
TEST_F(SharedReinstallTest, ARunKilledAfterTheRowsOfANewPackageKeepsTheRegisteredCopy) {
    Shared("Set", "nr01");
    Install();
    Shared("Set", "nr02");
    Write(commonInstall + "/Set/nr02/data.bin", "new payload");
    gKillCatalog = catalog;
    gKillRecord = Record();
    gKillUuid = "nr02";
    ZTOperationRecord::SetStepHookForTests(KillOnceTheRowsStand);
    const int killed = testkit::RunKilledAtPoint(0, OwnLockFiles, [&] { ZTMaterialManager::ReinstallSharedMaterials(manager, nullptr); });
    ZTOperationRecord::SetStepHookForTests(nullptr);
    ASSERT_EQ(killed, -1) << "the run reached the rows";
    ExpectKilledAsRecorded(KilledRunsRecorded());
    ASSERT_EQ(Rows(), "nr01|2\nnr02|2\n");
    Install();
    EXPECT_EQ(Rows(), "nr01|2\nnr02|2\n");
    EXPECT_EQ(Read(userInstall + "/Set/nr02/data.bin"), "new payload") << "the row's copy stands";
    EXPECT_TRUE(HasCatalogFile(Win(userInstall + "/Set/nr02")));
    EXPECT_EQ(Names(userInstall + "/Set"), (std::vector<std::string>{"nr01", "nr02"}));
    EXPECT_FALSE(fs::exists(Work())) << "nothing parked";
    EXPECT_FALSE(fs::exists(Record()));
    ASSERT_EQ(ZTMaterialManager::ReinstallSharedMaterials(manager, nullptr), 1);
    EXPECT_EQ(Rows(), "nr01|2\nnr02|2\n");
}

// Packages and groups an installer or a user named like work folders are packages and folders like any other:
// no run takes them for its work, deletes them or empties them into their group; without a record of its
// own, no run takes anything for its work.
TEST_F(SharedReinstallTest, PackagesNamedLikeWorkFoldersAreLeftAlone) {
    Shared("Tones", "ww01");
    Shared("Tones", "ww01.reinstall-old");
    Shared("Tones", "ww01.reinstall-new");
    Shared("Tones.install-new", "ww02");
    Install();
    ASSERT_EQ(Rows(), "ww01|2\nww01.reinstall-new|2\nww01.reinstall-old|2\nww02|2\n");
    // A folder named the suffix alone, holding only folders as a work folder did; a user's folder named like
    // a parked copy beside the package; folders at the work's own names, without its record.
    fs::create_directories(userInstall + "/Tones/.reinstall-old/inner");
    fs::create_directories(userInstall + "/Tones/notes.reinstall-old/notes");
    Write(userInstall + "/Tones/notes.reinstall-old/notes/mine.txt", "the user's own");
    fs::create_directories(Work() + "/old0/ww01");
    Write(Work() + "/old0/ww01/mine.txt", "not the run's");
    fs::remove(userInstall + "/Tones.install-new/GroupInstall.pending");
    Write(userInstall + "/Tones/ww01/mine.txt", "the user's own");
    const auto files = Files();
    Install();
    EXPECT_EQ(Files(), files) << "a start changes nothing";
    EXPECT_EQ(ZTMaterialManager::ReinstallSharedMaterials(manager, nullptr), 0) << "the work's own name is taken";
    EXPECT_EQ(Files(), files);
    EXPECT_EQ(Read(Work() + "/old0/ww01/mine.txt"), "not the run's");
    fs::remove_all(Work());
    for (const char* uuid : {"ww01", "ww01.reinstall-old", "ww01.reinstall-new"})
        Write(commonInstall + "/Tones/" + uuid + "/data.bin", "new payload");
    EXPECT_EQ(ZTMaterialManager::ReinstallSharedMaterials(manager, nullptr), 1);
    EXPECT_EQ(Read(userInstall + "/Tones/notes.reinstall-old/notes/mine.txt"), "the user's own");
    EXPECT_EQ(Names(userInstall + "/Tones"), (std::vector<std::string>{".reinstall-old", "notes.reinstall-old", "ww01",
                                                                       "ww01.reinstall-new", "ww01.reinstall-old"}));
    for (const char* name : {"ww01", "ww01.reinstall-new", "ww01.reinstall-old"})
        EXPECT_EQ(Read(userInstall + "/Tones/" + name + "/data.bin"), "new payload") << name;
    EXPECT_EQ(Rows(), "ww01|2\nww01.reinstall-new|2\nww01.reinstall-old|2\nww02|2\n");
    EXPECT_FALSE(fs::exists(Work()));
    EXPECT_FALSE(fs::exists(Record()));
}

// A user's folder at the work folder's name, with a folder where the run makes its new copies, or a link
// there to a folder of the user's: the run takes neither for its own, and no start after it touches them.
TEST_F(SharedReinstallTest, AUsersFolderAtTheWorkNameIsNeverTakenForTheRuns) {
    Shared("Tones", "uw01");
    Install();
    ASSERT_EQ(Rows(), "uw01|2\n");
    Write(commonInstall + "/Tones/uw01/data.bin", "new payload");
    const std::string elsewhere = w32c::DataRoot() + "/elsewhere";
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "a link" : "a folder");
        fs::remove_all(Work());
        fs::remove_all(elsewhere);
        const std::string mine = link ? elsewhere : Work();
        fs::create_directories(mine + "/new/notes");
        Write(mine + "/new/notes/mine.txt", "the user's own");
        if (link) fs::create_directory_symlink(elsewhere, Work());
        const auto files = Files();
        EXPECT_EQ(ZTMaterialManager::ReinstallSharedMaterials(manager, nullptr), 0) << "the work's own name is taken";
        EXPECT_EQ(Files(), files);
        Install();
        EXPECT_EQ(Read(mine + "/new/notes/mine.txt"), "the user's own") << "the next start leaves it too";
        EXPECT_EQ(Files(), files);
        EXPECT_FALSE(fs::exists(Record())) << "a run that made nothing keeps no record";
    }
    fs::remove(Work());
    fs::remove_all(elsewhere);
    EXPECT_EQ(ZTMaterialManager::ReinstallSharedMaterials(manager, nullptr), 1);
    EXPECT_EQ(Read(userInstall + "/Tones/uw01/data.bin"), "new payload");
}

// A file of the user's put into the work folder while a run went on keeps the folder: the run's record, which
// names nothing in hand, goes all the same, so that the next run is refused by that folder alone, named, the
// file kept; once it is moved the run goes through.
TEST_F(SharedReinstallTest, AUsersFileInTheWorkFolderIsNamedAndHoldsNoRecord) {
    Shared("Tones", "uf01");
    Install();
    Write(commonInstall + "/Tones/uf01/data.bin", "new payload");
    LeaveRecord("idle", "");
    Write(Work() + "/mine.txt", "the user's own");
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "the first run after" : "a later run");
        ZTString inTheWay;
        EXPECT_EQ(ZTMaterialManager::ReinstallSharedMaterials(manager, nullptr, nullptr, &inTheWay), 0);
        EXPECT_EQ(w32c::ToUnixPath(inTheWay.GetView(), false), Work());
        EXPECT_FALSE(fs::exists(Record())) << "an idle record names nothing of the folder";
        EXPECT_EQ(Read(Work() + "/mine.txt"), "the user's own");
    }
    fs::remove_all(Work());
    ZTString inTheWay;
    EXPECT_EQ(ZTMaterialManager::ReinstallSharedMaterials(manager, nullptr, nullptr, &inTheWay), 1);
    EXPECT_TRUE(IsEmpty(inTheWay));
    EXPECT_EQ(Read(userInstall + "/Tones/uf01/data.bin"), "new payload");
}

// An empty file at the record's name is a user's (a record is whole once in place): a start leaves it, and
// the run refuses while it stands.
TEST_F(SharedReinstallTest, AnEmptyFileAtTheRecordsNameIsLeftAsTheUsers) {
    Shared("Tones", "ue01");
    Install();
    std::ofstream{Record()};
    fs::create_directories(Work() + "/new");
    Write(Work() + "/new/mine.txt", "the user's own");
    Install();
    EXPECT_TRUE(fs::exists(Record()));
    EXPECT_EQ(ZTMaterialManager::ReinstallSharedMaterials(manager, nullptr), 0);
    Install();
    EXPECT_TRUE(fs::exists(Record()));
    EXPECT_EQ(fs::file_size(Record()), 0u);
    EXPECT_EQ(Read(Work() + "/new/mine.txt"), "the user's own");
}

// Where the record a run made is pinned: a file bound over it at its first step, so that it cannot be deleted.
struct SPinnedRecord {
    std::string record, over;
    bool tried = false, pinned = false;
};
SPinnedRecord* g_pinnedRecord = nullptr;

void PinRecordPoint(std::string_view kind) {
    SPinnedRecord* pin = g_pinnedRecord;
    if (kind != "shared material reinstall" || !pin || pin->tried || !fs::exists(pin->record)) return;
    pin->tried = true;
    pin->pinned = mount(pin->over.c_str(), pin->record.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

// A run whose idle record cannot be deleted at its end (a mount over it): the program lives on, the run
// answers that it finished, and the record stays for the next start, which ends it.
TEST_F(SharedReinstallTest, ARecordThatCannotBeDeletedAtTheEndStaysForTheNextStart) {
    constexpr int kNotPinned = 7, kRunFailed = 8;
    Shared("Tones", "pn01");
    Install();
    Write(commonInstall + "/Tones/pn01/data.bin", "new payload");
    SPinnedRecord pin{Record(), fs::path(material).parent_path().string() + "/pin.txt"};
    Write(pin.over, "");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        OwnLockFiles();
        g_pinnedRecord = &pin;
        ZTOperationRecord::SetStepHookForTests(PinRecordPoint);
        const int32_t result = ZTMaterialManager::ReinstallSharedMaterials(manager, nullptr);
        _exit(!pin.pinned ? kNotPinned : result == 1 ? 0 : kRunFailed);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const bool wasPinned = umount2(Record().c_str(), MNT_DETACH) == 0;
    if (WIFEXITED(status) && WEXITSTATUS(status) == kNotPinned) GTEST_SKIP() << "no mount can be made here (needs root)";
    ASSERT_TRUE(wasPinned);
    ASSERT_TRUE(WIFEXITED(status)) << "the run ended the program by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the run answered that it failed";
    EXPECT_EQ(Read(userInstall + "/Tones/pn01/data.bin"), "new payload");
    ASSERT_TRUE(fs::exists(Record())) << "the record is left for the next start";
    EXPECT_NE(Read(Record()).find("\nstep=idle\n"), std::string::npos);
    EXPECT_EQ(ZTMaterialManager::ReinstallSharedMaterials(manager, nullptr), 1);
    EXPECT_FALSE(fs::exists(Record())) << "the next start ended it";
    EXPECT_FALSE(fs::exists(Work()));
}

// A record cut short, or with its last line cut (the new copy's place only in part), names no step to take:
// the old copy at the package's place, which the new one never reached, is left whole.
TEST_F(SharedReinstallTest, ARecordCutShortIsNeverActedOn) {
    Shared("Tones", "rc01");
    Install();
    const std::string target = userInstall + "/Tones/rc01", fresh = Work() + "/new/rc01";
    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "a whole block" : "a file cut short");
        if (!fs::exists(target)) MakePackage(target, "rc01");
        Write(target + "/mine.txt", "the user's own");
        fs::create_directories(Work() + "/new");
        LeaveRecord("parking", target, target, fresh);
        std::string bytes = Read(Record());
        const size_t end = bytes.find('\0');
        ASSERT_NE(end, std::string::npos);
        if (whole) {
            std::fill(bytes.begin() + std::ptrdiff_t(end - 3), bytes.end(), '\0');
            Write(Record(), bytes);
        } else {
            fs::resize_file(Record(), end - 3);
        }
        Install();
        EXPECT_EQ(Read(target + "/mine.txt"), "the user's own");
        EXPECT_TRUE(fs::exists(Record())) << "left as it is";
        fs::remove(Record());
        fs::remove_all(Work());
    }
}

// What a run killed at each step of a replacement leaves, put right by the next start by the record: before
// the rows the old copy goes back; after them the new, registered copy stays at the package's place and the
// parked one goes to the recycle bin, also when a recycle across disks was cut part way; nothing stays parked.
TEST_F(SharedReinstallTest, AReplacementCutAtEachStepIsUndoneOrFinishedByTheRecord) {
    const struct {
        const char* name;
        const char* step;
        bool parked;        // the old copy lies in the work folder
        bool remnant;       // of it only a remnant is left, without its catalog
        bool freshInPlace;  // the new copy stands at the package's place
        const char* payload;  // what the package's place holds after the start
        int32_t said;         // what the start says of it
    } cases[] = {
        {"while the copy is made", "staging", false, false, false, "payload", kSharedInstallUndone},
        {"with the old copy parked", "parking", true, false, false, "payload", kSharedInstallUndone},
        {"with the new copy in place", "parking", true, false, true, "payload", kSharedInstallUndone},
        {"while the rows are written", "registering", true, false, true, "new payload", kSharedInstallFinished},
        {"after the rows", "registered", true, false, true, "new payload", kSharedInstallFinished},
        {"in the recycle of the parked copy", "registered", true, true, true, "new payload", kSharedInstallFinished},
    };
    Shared("Tones", "cs01");
    Install();
    const std::string target = userInstall + "/Tones/cs01", fresh = Work() + "/new/cs01";
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        fs::remove_all(target);
        MakePackage(target, "cs01");
        Write(target + "/mine.txt", "the user's own");
        fs::create_directories(Work() + "/new");
        fs::copy(commonInstall + "/Tones/cs01", fresh, fs::copy_options::recursive);
        Write(fresh + "/data.bin", "new payload");
        if (k.parked) {
            fs::create_directories(Work() + "/old0");
            fs::rename(target, Work() + "/old0/cs01");
            // A recycle across disks removes the copy file by file once it was copied into the bin.
            if (k.remnant)
                for (const std::string& name : Names(Work() + "/old0/cs01"))
                    if (name != "data.bin") fs::remove_all(Work() + "/old0/cs01/" + name);
        }
        if (k.freshInPlace) fs::rename(fresh, target);
        LeaveRecord(k.step, target, target, fresh);
        fs::remove_all(w32c::DataRoot() + "/recycle");
        Install();
        EXPECT_EQ(reinstallSaid, k.said);
        EXPECT_EQ(Read(target + "/data.bin"), k.payload);
        const bool finished = std::string(k.step) == "registered" || std::string(k.step) == "registering";
        EXPECT_EQ(fs::exists(target + "/mine.txt"), !k.freshInPlace || !finished);
        EXPECT_EQ(Names(userInstall + "/Tones"), std::vector<std::string>{"cs01"});
        EXPECT_FALSE(fs::exists(Work())) << "nothing stays parked";
        EXPECT_FALSE(fs::exists(Record()));
        if (finished && !k.remnant) {
            EXPECT_EQ(Recycled(), "cs01");
        }
        EXPECT_EQ(Rows(), "cs01|2\n");
    }
}

// A start killed while it puts right a replacement cut short, at each point of that recovery, and the next
// start: the recovery taken up again never takes the copy it already put back for the new one; the package's
// place ends with the old copy (undone) or the new, registered one (finished), nothing parked. So too for a
// row moved from its place, which held a user's folder, to a copy beside it.
TEST_F(SharedReinstallTest, ARecoveryKilledAtEveryPointIsPutRightByTheNextStart) {
    const struct {
        const char* name;
        const char* step;
        bool freshInPlace;    // the new copy stands at its place, the old one parked (none when moving)
        bool moving;          // the row's place holds a user's folder, the new copy goes beside it
        const char* payload;  // what the new copy's place holds at the end
    } cases[] = {
        {"with the old copy parked", "parking", false, false, "payload"},
        {"with the new copy in place", "parking", true, false, "payload"},
        {"while the rows are written", "registering", true, false, "new payload"},
        {"after the rows", "registered", true, false, "new payload"},
        {"moving, with the new copy in place", "parking", true, true, ""},
        {"moving, while the rows are written", "registering", true, true, "new payload"},
    };
    Shared("Tones", "rk01");
    Install();
    const std::string place = userInstall + "/Tones/rk01", beside = userInstall + "/Tones/SharedPackage1";
    const std::string fresh = Work() + "/new/rk01";
    const auto path = [](const std::string& host) { return ZTOperationRecord::PathText(Win(host)); };
    const auto paths = [&] { return testkit::Sqlite3(catalog, "SELECT Path FROM MaterialModifier;\n", true); };
    const std::string atPlace = paths();
    const auto leave = [&](const auto& k) {
        for (const std::string& gone : {place, beside, Work(), w32c::DataRoot() + "/recycle"}) fs::remove_all(gone);
        if (fs::exists(Record())) fs::remove(Record());
        MakePackage(place, "rk01");
        Write(place + "/mine.txt", "the user's own");
        fs::create_directories(Work() + "/new");
        fs::copy(commonInstall + "/Tones/rk01", fresh, fs::copy_options::recursive);
        Write(fresh + "/data.bin", "new payload");
        if (k.moving) {
            for (const std::string& name : Names(place))
                if (name != "mine.txt") fs::remove_all(place + "/" + name);
            if (k.freshInPlace) fs::rename(fresh, beside);
            ZTOperationRecord(Win(Record()), "shared material reinstall",
                              ZTOperationRecord::Line("step", k.step) + ZTOperationRecord::Line("target", path(beside)) +
                                  ZTOperationRecord::Line("old", "") + ZTOperationRecord::Line("fresh", path(fresh)) +
                                  ZTOperationRecord::Line("moved", path(place)));
            return;
        }
        fs::create_directories(Work() + "/old0");
        fs::rename(place, Work() + "/old0/rk01");
        if (k.freshInPlace) fs::rename(fresh, place);
        LeaveRecord(k.step, place, place, fresh);
    };
    ZTOperationRecord::SetStepHookForTests([](std::string_view) { testkit::KillPoint(); });
    struct SUnhook {
        ~SUnhook() { ZTOperationRecord::SetStepHookForTests(nullptr); }
    } unhook;
    for (const auto& k : cases) {
        leave(k);
        const int points = testkit::RunKilledAtPoint(0, OwnLockFiles, [&] { Install(); });
        ASSERT_GT(points, 0) << k.name;
        for (int point = 1; point <= points; ++point) {
            SCOPED_TRACE(std::string(k.name) + ", the start killed at point " + std::to_string(point));
            leave(k);
            const auto arranged = testkit::FoundBefore(LibraryFindings(), "the row on the user's folder, as left");
            ASSERT_EQ(testkit::RunKilledAtPoint(point, OwnLockFiles, [&] { Install(); }), -1);
            ExpectKilledAsRecorded(KilledRunsRecorded(arranged));
            Install();
            const bool finished = std::string(k.payload) == "new payload";
            EXPECT_EQ(Read((k.moving ? beside : place) + "/data.bin"), k.payload);
            EXPECT_EQ(Read(place + "/mine.txt"), k.moving || !finished ? "the user's own" : "");
            const std::vector<std::string> names =
                k.moving && finished ? std::vector<std::string>{"SharedPackage1", "rk01"} : std::vector<std::string>{"rk01"};
            EXPECT_EQ(Names(userInstall + "/Tones"), names);
            EXPECT_EQ(paths() == atPlace, !(k.moving && finished)) << paths();
            EXPECT_FALSE(fs::exists(Work())) << "nothing stays parked";
            EXPECT_FALSE(fs::exists(Record()));
            EXPECT_EQ(Rows(), "rk01|2\n");
        }
    }
}

// An idle record names no replacement in hand: a folder of the user's in the work folder, at a parked copy's
// name for the package the record last named (its own copy removed), is never moved to the package's place,
// and the start says nothing of it.
TEST_F(SharedReinstallTest, AnIdleRecordPutsNothingFromTheWorkFolderInPlace) {
    LeaveLibraryNotWhole("the copy is taken away by hand behind the catalog");
    Installed("Tones", "id01");
    const std::string target = userInstall + "/Tones/id01";
    fs::remove_all(target);
    Write(Work() + "/old0/id01/mine.txt", "the user's own");
    LeaveRecord("idle", target);
    Install();
    EXPECT_EQ(reinstallSaid, kSharedInstallLeftNothing);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(Read(Work() + "/old0/id01/mine.txt"), "the user's own");
    EXPECT_EQ(Recycled(), "");
}

// A row's copy whose folder the user named otherwise, beside a folder of the user's bearing the package's
// name: the new copy takes the row's place, so that the row keeps its copy, and the user's folder stays
// where it is; so too after a run killed at any point of its table and the next start.
TEST_F(SharedReinstallTest, ACopyUnderAnotherNameIsReplacedAtItsRowsPlace) {
    const std::string mine = userInstall + "/Tones/mine01", named = userInstall + "/Tones/rn01";
    MakePackage(mine, "rn01");
    ASSERT_TRUE(manager->AddMaterial(Win(mine), FactsOf(mine), 1, 2, 0, 0, 0, 0, 0));
    Write(named + "/notes.txt", "the user's own");
    Shared("Tones", "rn01");
    const auto paths = [&] { return testkit::Sqlite3(catalog, "SELECT Path FROM MaterialModifier;\n", true); };
    const std::string rows = Rows(), placed = paths();
    ZTOperationRecord::SetStepHookForTests([](std::string_view) { testkit::KillPoint(); });
    struct SUnhook {
        ~SUnhook() { ZTOperationRecord::SetStepHookForTests(nullptr); }
    } unhook;
    const auto reinstall = [&] { ZTMaterialManager::ReinstallSharedMaterials(manager, nullptr); };
    const int points = testkit::RunKilledAtPoint(0, OwnLockFiles, reinstall);
    ASSERT_GT(points, 0);
    for (int point = 1; point <= points + 1; ++point) {
        SCOPED_TRACE(point <= points ? "killed at point " + std::to_string(point) : std::string("a whole run"));
        const std::string payload = "v" + std::to_string(point);
        Write(commonInstall + "/Tones/rn01/data.bin", payload);
        if (point <= points) {
            ASSERT_EQ(testkit::RunKilledAtPoint(point, OwnLockFiles, reinstall), -1);
            ExpectKilledAsRecorded(KilledRunsRecorded());
            Install();
        } else {
            ASSERT_EQ(ZTMaterialManager::ReinstallSharedMaterials(manager, nullptr), 1);
            EXPECT_EQ(Read(mine + "/data.bin"), payload);
        }
        EXPECT_EQ(Rows(), rows);
        EXPECT_EQ(paths(), placed);
        EXPECT_TRUE(HasCatalogFile(Win(mine))) << "the row's copy stands at its place";
        EXPECT_EQ(Names(userInstall + "/Tones"), (std::vector<std::string>{"mine01", "rn01"}));
        EXPECT_EQ(Names(named), std::vector<std::string>{"notes.txt"}) << "the user's folder is left";
        EXPECT_FALSE(fs::exists(Work()));
        EXPECT_FALSE(fs::exists(Record()));
    }
}

// A row whose copy the user removed, then put an entry of their own at its place (a file, a folder without a
// catalog, a link): no copy of the package, so not the row's. The forced reinstallation leaves it as it is
// (nothing parked or recycled), copies the package beside it and moves the row to that copy, which the next
// run replaces at its place; so too after a run killed at any point of its table and the next start, which
// says what it did.
TEST_F(SharedReinstallTest, AUsersEntryAtARowsPlaceIsLeftAndTheRowMovedToACopyBesideIt) {
    const std::string outside = fs::path(material).parent_path().string() + "/Outside";
    const std::string group = userInstall + "/Tones", at = group + "/mu01", beside = group + "/SharedPackage1";
    Shared("Tones", "mu01");
    const auto paths = [&] { return testkit::Sqlite3(catalog, "SELECT Path FROM MaterialModifier;\n", true); };
    const auto leave = [&](testkit::ESideNameWay way) {
        fs::remove_all(group);
        fs::remove_all(outside);
        fs::remove_all(w32c::DataRoot() + "/recycle");
        if (!Rows().empty()) {
            ASSERT_EQ(testkit::Sqlite3(catalog, "DELETE FROM CatalogMetaData; DELETE FROM MaterialInterpret; "
                                            "DELETE FROM MaterialModifier;\n"),
                  "");
        }
        Installed("Tones", "mu01");
        fs::remove_all(at);
        Write(outside + "/mine.txt", "outside");
        LeaveUsersEntry(way, at, outside);
    };
    for (const auto& way : UsersEntryWays()) {
        SCOPED_TRACE(way.what);
        leave(way.way);
        const std::string before = paths();
        Write(commonInstall + "/Tones/mu01/data.bin", "new payload");
        EXPECT_EQ(ZTMaterialManager::ReinstallSharedMaterials(manager, nullptr), 1);
        ExpectUsersEntry(way.way, at, outside);
        EXPECT_EQ(Recycled(), "");
        EXPECT_EQ(Names(group), (std::vector<std::string>{"SharedPackage1", "mu01"}));
        EXPECT_EQ(Read(beside + "/data.bin"), "new payload");
        EXPECT_EQ(Rows(), "mu01|2\n");
        const std::string moved = paths();
        EXPECT_NE(moved, before);
        EXPECT_NE(moved.find("SharedPackage1"), std::string::npos) << moved;
        Write(commonInstall + "/Tones/mu01/data.bin", "newer payload");
        EXPECT_EQ(ZTMaterialManager::ReinstallSharedMaterials(manager, nullptr), 1);
        EXPECT_EQ(Read(beside + "/data.bin"), "newer payload") << "the row's copy replaced at its place";
        EXPECT_EQ(paths(), moved);
        EXPECT_EQ(Names(group), (std::vector<std::string>{"SharedPackage1", "mu01"}));
        ExpectUsersEntry(way.way, at, outside);
        EXPECT_EQ(Rows(), "mu01|2\n");
    }

    ZTOperationRecord::SetStepHookForTests([](std::string_view) { testkit::KillPoint(); });
    struct SUnhook {
        ~SUnhook() { ZTOperationRecord::SetStepHookForTests(nullptr); }
    } unhook;
    const auto reinstall = [&] { ZTMaterialManager::ReinstallSharedMaterials(manager, nullptr); };
    leave(testkit::ESideNameWay::Folder);
    const int points = testkit::RunKilledAtPoint(0, OwnLockFiles, reinstall);
    ASSERT_GT(points, 0);
    for (int point = 1; point <= points; ++point) {
        SCOPED_TRACE("killed at point " + std::to_string(point));
        leave(testkit::ESideNameWay::Folder);
        const std::string before = paths();
        const auto arranged = testkit::FoundBefore(LibraryFindings(), "the row on the user's entry, as left");
        ASSERT_EQ(testkit::RunKilledAtPoint(point, OwnLockFiles, reinstall), -1);
        ExpectKilledAsRecorded(KilledRunsRecorded(arranged));
        // A record that is not idle names the package in hand.
        const bool inHand = fs::exists(Record()) && Read(Record()).find("\nstep=idle\n") == std::string::npos;
        Install();
        ExpectUsersEntry(testkit::ESideNameWay::Folder, at, outside);
        EXPECT_EQ(Recycled(), "");
        EXPECT_EQ(Rows(), "mu01|2\n");
        // Finished: the row on the copy beside; undone: the row as it was, no copy beside.
        const bool finished = fs::exists(beside);
        EXPECT_EQ(paths() != before, finished);
        if (finished) {
            EXPECT_TRUE(HasCatalogFile(Win(beside)));
        }
        EXPECT_EQ(reinstallSaid, !inHand   ? kSharedInstallLeftNothing
                                 : finished ? kSharedInstallFinished
                                            : kSharedInstallUndone);
        EXPECT_FALSE(fs::exists(Work()));
        EXPECT_FALSE(fs::exists(Record()));
        ASSERT_EQ(ZTMaterialManager::ReinstallSharedMaterials(manager, nullptr), 1);
        EXPECT_EQ(Names(group), (std::vector<std::string>{"SharedPackage1", "mu01"}));
        EXPECT_NE(paths().find("SharedPackage1"), std::string::npos);
        EXPECT_EQ(Rows(), "mu01|2\n");
    }
}

// A run killed while it wrote the rows, whose new copy's or parked copy's catalog another program holds at
// the next start: an answer that could not be had, not a place without a copy nor a copy without state
// values. The new copy, which the rows may already describe, stays with the parked one and the record; a
// start once the catalog is free finishes the run.
TEST_F(SharedReinstallTest, ACopyWhoseCatalogIsHeldWhileItsRowsAreFinishedIsKept) {
    Shared("Tones", "hc01");
    Install();
    const std::string target = userInstall + "/Tones/hc01", fresh = Work() + "/new/hc01", parked = Work() + "/old0/hc01";
    for (const bool heldNew : {true, false}) {
        SCOPED_TRACE(heldNew ? "the new copy's catalog held" : "the parked copy's catalog held");
        Write(target + "/mine.txt", "the user's own");
        fs::create_directories(Work() + "/new");
        fs::copy(commonInstall + "/Tones/hc01", fresh, fs::copy_options::recursive);
        Write(fresh + "/data.bin", "new payload");
        fs::create_directories(Work() + "/old0");
        fs::rename(target, parked);
        fs::rename(fresh, target);
        LeaveRecord("registering", target, target, fresh);
        fs::remove_all(w32c::DataRoot() + "/recycle");
        const std::string rows = Rows();
        const std::string holder = heldNew ? target : parked;
        std::vector<HANDLE> held;
        for (const std::string& name : Names(holder)) {
            if (name == "data.bin" || name == "mine.txt" || !fs::is_regular_file(holder + "/" + name)) continue;
            const ZTString path = Win(holder + "/" + name);
            held.push_back(CreateFileW(ToSystemPath(path), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
            ASSERT_NE(held.back(), INVALID_HANDLE_VALUE) << name;
        }
        Install();
        for (HANDLE h : held) CloseHandle(h);
        EXPECT_EQ(reinstallSaid, kSharedInstallLeftNothing) << "nothing put right, nothing told";
        EXPECT_EQ(Read(target + "/data.bin"), "new payload") << "the copy the rows may describe stays";
        EXPECT_EQ(Read(parked + "/mine.txt"), "the user's own") << "the parked copy stays, named by the record";
        EXPECT_TRUE(fs::exists(Record()));
        EXPECT_EQ(Rows(), rows);
        Install();
        EXPECT_EQ(reinstallSaid, kSharedInstallFinished);
        EXPECT_EQ(Read(target + "/data.bin"), "new payload");
        EXPECT_FALSE(fs::exists(Work()));
        EXPECT_FALSE(fs::exists(Record()));
        EXPECT_EQ(Recycled(), "hc01");
        EXPECT_EQ(Rows(), "hc01|2\n");
    }
}

// The table of trees host tools leave, inside an installed copy that the forced reinstallation replaces:
// the replaced copy reaches the recycle bin with every file of the tree byte for byte and every link as a
// link, and nothing outside is touched.
TEST_F(SharedReinstallTest, EveryTreeOfTheTableInAReplacedCopyReachesTheBinWhole) {
    Shared("Set", "ct01");
    Install();
    const std::string copy = userInstall + "/Set/ct01", outside = w32c::DataRoot() + "/outside";
    // The table's trees lie below the copy: its "Material" and "Document" roots are folders of the copy.
    const testkit::SLibraryRoots roots{copy + "/m", copy + "/d"};
    const auto entries = [](const std::string& folder) {
        std::map<std::string, std::string> out;
        for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
            const std::string relative = it->path().lexically_relative(folder).string();
            if (it->is_symlink())
                out[relative] = "-> " + fs::read_symlink(it->path()).string();
            else if (it->is_regular_file())
                out[relative] = Read(it->path().string());
        }
        return out;
    };
    int round = 0;
    for (const auto& tree : testkit::CarriedTrees()) {
        SCOPED_TRACE(tree.what);
        testkit::MakeCarriedTree(tree, roots, outside);
        const auto before = entries(copy), outsideBefore = entries(outside);
        Write(commonInstall + "/Set/ct01/data.bin", "payload " + std::to_string(++round));
        fs::remove_all(w32c::DataRoot() + "/recycle");
        ASSERT_EQ(ZTMaterialManager::ReinstallSharedMaterials(manager, nullptr), 1);
        ASSERT_EQ(Recycled(), "ct01");
        for (const auto& slot : fs::directory_iterator(w32c::DataRoot() + "/recycle"))
            EXPECT_EQ(entries((slot.path() / "ct01").string()), before) << "the replaced copy reaches the bin whole";
        EXPECT_EQ(entries(outside), outsideBefore) << "nothing outside is touched";
        EXPECT_EQ(Read(copy + "/data.bin"), "payload " + std::to_string(round));
    }
}

TEST_F(SharedReinstallTest, ACatalogThatCannotBeWrittenAnswersTwo) {
    Shared("Tones", "kk01");
    testkit::ChildProcess sibling("shared_install_lock_holder", {"ReadDBProcessLock", "shared"});
    ASSERT_EQ(sibling.Expect(), "held");
    EXPECT_EQ(ZTMaterialManager::ReinstallSharedMaterials(manager, nullptr), 2);
    EXPECT_FALSE(fs::exists(userInstall + "/Tones"));
    sibling.Send("end");
    EXPECT_EQ(sibling.Wait(), 0);
}

// ---- The reference shapes of the test kit's table in a shared package ----

class SharedInstallShapeTest : public SharedInstallTest,
                               public ::testing::WithParamInterface<testkit::SReferenceShape> {
protected:
    // The shared package "Tones/<uuid>" whose item holds a data reference of the row's shape, stored packed;
    // the out-of-package row's file lies in the common group folder.
    void SharedShaped(const std::string& uuid) {
        const std::string group = commonInstall + "/Tones", dir = group + "/" + uuid;
        MakePackage(dir, uuid);
        ZTCatalogData d;
        const ZTString path = Win(dir);
        ASSERT_EQ(d.Open(&path, 1, ZTString()), 1);
        ZTCatalogElementList items;
        d.CollectItems(items, nullptr);
        ASSERT_EQ(items.size(), 1u);
        packagetest::AddShapedRefBeside(d, items[0], GetParam().shape, items[0], group, dir);
        ASSERT_TRUE(d.SavePacked());
        sourceFindings = testkit::JoinedFindings(testkit::CheckPackageCatalog(path), "\n  ");
    }

    // The copy a run left at dir: registered whole only when what its catalog names is there, nothing
    // written outside the user's install folder's packages, and no fault the shared package did not hold.
    void ExpectCopy(const std::string& dir) {
        EXPECT_FALSE(packagetest::WrittenOutside(userInstall)) << "written outside the package";
        if (!fs::exists(dir + "/catalog.zip") && !fs::exists(dir + "/catalog.xml")) return;
        packagetest::ExpectInstalledWholeOnlyWhenNamedIsThere(dir, GetParam().namesFileThere);
        EXPECT_EQ(testkit::JoinedFindings(testkit::CheckPackageCatalog(Win(dir)), "\n  "), sourceFindings)
            << "the copy holds what the shared package holds, no more";
    }

    std::string sourceFindings;
};

// The regular run copies and registers the package: called downloaded whole only when every file its catalog
// names is there, or left out (not registered) when it cannot be copied.
TEST_P(SharedInstallShapeTest, ACopyIsCalledWholeOnlyWhenWhatItsCatalogNamesIsThere) {
    SharedShaped("sh01");
    Install();
    const std::string copy = userInstall + "/Tones/sh01";
    EXPECT_EQ(Rows() == "sh01|2\n", fs::exists(copy)) << "a row stands exactly for a copy: " << Rows();
    ExpectCopy(copy);
}

// The forced run copies the package again over a whole copy: the row follows what the new copy holds.
TEST_P(SharedInstallShapeTest, AReinstalledCopyIsCalledWholeOnlyWhenWhatItsCatalogNamesIsThere) {
    Shared("Tones", "sh02");
    Install();
    ASSERT_EQ(Rows(), "sh02|2\n");
    fs::remove_all(commonInstall + "/Tones/sh02");
    SharedShaped("sh02");
    const int32_t answer = ZTMaterialManager::ReinstallSharedMaterials(manager, nullptr);
    const std::string copy = userInstall + "/Tones/sh02";
    EXPECT_EQ(Rows(), "sh02|2\n");
    if (answer == 1) {
        ExpectCopy(copy);
    } else {
        EXPECT_EQ(Read(copy + "/data.bin"), "payload") << "a copy that failed leaves the old one";
        packagetest::ExpectInstalledWholeOnlyWhenNamedIsThere(copy, true);
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, SharedInstallShapeTest, ::testing::ValuesIn(testkit::ReferenceShapes()));

} // namespace
