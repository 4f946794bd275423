#include <gtest/gtest.h>

#include <memory>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "framework/app/ZTTemporaryFilePath.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/tests/FileTestKit.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/kernel/Utf.h"
#include "testkit/ForkWhileHeld.h"
#include "testkit/KillPoints.h"
#include "testkit/KilledStoreCheck.h"
#include "testkit/SideNames.h"

using namespace Zantor;
using filetest::P;
using filetest::U8;
using filetest::Content;
using filetest::Put;

namespace {

class ZTTemporaryFilePathTest : public ::testing::Test {
protected:
    void SetUp() override { CreateFolderTree(P(R"(C:\d)")); }
};

} // namespace

namespace {

mode_t ModeOf(const ZTString& path) {
    struct stat st;
    if (stat(w32c::ToUnixPath(path.GetView(), false).c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

} // namespace

TEST_F(ZTTemporaryFilePathTest, ANewFileAppearsOnlyWhenCommitted) {
    const ZTString target = P(R"(C:\d\new.txt)");
    {
        ZTTemporaryFilePath t(target);
        EXPECT_EQ(U8(t.GetWritePath()), R"(C:\d\new.txt.0.saving)");
        Put(t.GetWritePath(), "half");
        EXPECT_FALSE(PathExists(target));  // a writer that dies here leaves no truncated target
    }
    EXPECT_FALSE(PathExists(target));
    EXPECT_FALSE(PathExists(P(R"(C:\d\new.txt.0.saving)")));
    {
        ZTTemporaryFilePath t(target);
        Put(t.GetWritePath(), "kept");
        t.Commit();
    }
    EXPECT_EQ(Content(target), "kept");
    EXPECT_FALSE(PathExists(P(R"(C:\d\new.txt.0.saving)")));
}

TEST_F(ZTTemporaryFilePathTest, AFailedWriterOfANewFileLeavesTheOtherWritersFile) {
    const ZTString target = P(R"(C:\d\thumb.png)");
    {
        ZTTemporaryFilePath failing(target);
        {
            ZTTemporaryFilePath done(target);
            EXPECT_NE(U8(failing.GetWritePath()), U8(done.GetWritePath()));
            Put(done.GetWritePath(), "whole");
            done.Commit();
        }
        Put(failing.GetWritePath(), "partial");
    }
    EXPECT_EQ(Content(target), "whole");
}

TEST_F(ZTTemporaryFilePathTest, ALateWriterOfANewFileNeverReplacesTheFirst) {
    const ZTString target = P(R"(C:\d\late.txt)");
    ZTTemporaryFilePath first(target), second(target);
    const ZTString side = second.GetWritePath();
    Put(first.GetWritePath(), "first");
    Put(side, "second");
    first.Commit();
    try {
        second.Commit();
        ADD_FAILURE() << "a file that appeared meanwhile was replaced";
    } catch (const ZTException& e) {
        EXPECT_EQ(e.GetCode(), 2);
    }
    EXPECT_EQ(Content(target), "first");
    EXPECT_FALSE(PathExists(side));
}

TEST_F(ZTTemporaryFilePathTest, CommittedFilesKeepTheReplacedModeOrGetAPlainOne) {
    const ZTString target = P(R"(C:\d\shared.txt)");
    Put(target, "old");
    ASSERT_EQ(chmod(w32c::ToUnixPath(target.GetView(), false).c_str(), 0664), 0);
    {
        ZTTemporaryFilePath t(target);
        Put(t.GetWritePath(), "new");
        t.Commit();
    }
    EXPECT_EQ(Content(target), "new");
    EXPECT_EQ(ModeOf(target), 0664u);

    const mode_t mask = umask(022);
    umask(mask);
    const ZTString fresh = P(R"(C:\d\fresh.txt)");
    {
        ZTTemporaryFilePath t(fresh);
        Put(t.GetWritePath(), "x");
        t.Commit();
    }
    EXPECT_EQ(ModeOf(fresh), 0666u & ~mask);
}

TEST_F(ZTTemporaryFilePathTest, NoFolderForTheTargetGivesAnEmptyWritePath) {
    ZTTemporaryFilePath t(P(R"(C:\d\missing\x.txt)"));
    EXPECT_EQ(t.GetWritePath().GetLength(), 0);
    t.Commit();
    EXPECT_FALSE(PathExists(P(R"(C:\d\missing)")));
}

// An empty target or a bare name names no folder either: an empty write path, never an exception.
TEST_F(ZTTemporaryFilePathTest, AnEmptyTargetOrABareNameGivesAnEmptyWritePath) {
    for (const char* target : {"", "x.txt", "sub\\x.txt"}) {
        std::unique_ptr<ZTTemporaryFilePath> t;
        ASSERT_NO_THROW(t = std::make_unique<ZTTemporaryFilePath>(P(target))) << target;
        EXPECT_EQ(t->GetWritePath().GetLength(), 0) << target;
        EXPECT_NO_THROW(t->Commit()) << target;
    }
}

TEST_F(ZTTemporaryFilePathTest, AnExistingFileIsReplacedOnCommitOnly) {
    const ZTString target = P(R"(C:\d\a.txt)");
    Put(target, "old");
    {
        ZTTemporaryFilePath t(target);
        EXPECT_EQ(U8(t.GetWritePath()), R"(C:\d\a.txt.0.saving)");
        Put(t.GetWritePath(), "new");
        EXPECT_EQ(Content(target), "old");
        t.Commit();
        EXPECT_EQ(Content(target), "new");
        EXPECT_FALSE(PathExists(P(R"(C:\d\a.txt.0.saving)")));
        t.Commit();  // a second commit does nothing
        EXPECT_EQ(Content(target), "new");
    }
    EXPECT_EQ(Content(target), "new");
    {
        ZTTemporaryFilePath t(target);
        Put(t.GetWritePath(), "given up");
    }
    EXPECT_EQ(Content(target), "new");
    EXPECT_FALSE(PathExists(P(R"(C:\d\a.txt.0.saving)")));
}

// What other programs do to the target or the side file between the writing and the commit: the commit
// either returns with the new content at the target or throws, and never leaves the content in a side file
// that the next save of the target sweeps away.
TEST_F(ZTTemporaryFilePathTest, ACommitEndsWithTheContentAtTheTargetOrThrows) {
    const ZTString target = P(R"(C:\d\g.txt)");
    const struct {
        const char* what;
        std::function<void(const ZTString& side)> meanwhile;
        bool written;  // else the commit throws
        const char* at;  // the target's content afterwards; null for no file
    } cases[] = {
        {"target removed", [&](const ZTString&) { DeleteFile(target); }, true, "new"},
        {"target removed and another program's file put there",
         [&](const ZTString&) {
             DeleteFile(target);
             Put(target, "theirs");
         },
         true, "new"},
        {"target moved away", [&](const ZTString&) { RenameFile(P(R"(C:\d\moved.txt)"), target); }, true, "new"},
        {"side file removed", [&](const ZTString& side) { DeleteFile(side); }, false, "old"},
        {"side file and target removed",
         [&](const ZTString& side) {
             DeleteFile(side);
             DeleteFile(target);
         },
         false, nullptr},
        {"target removed and a folder made there",
         [&](const ZTString&) {
             DeleteFile(target);
             CreateFolder(target);
         },
         false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (PathExists(target) && IsFolder(target)) RemoveFolder(target);
        if (PathExists(target)) DeleteFile(target);
        Put(target, "old");
        bool threw = false;
        {
            ZTTemporaryFilePath t(target);
            Put(t.GetWritePath(), "new");
            c.meanwhile(t.GetWritePath());
            try {
                t.Commit();
            } catch (const ZTException&) {
                threw = true;
            }
        }
        EXPECT_EQ(threw, !c.written);
        // The next save of the target starts by sweeping the side files no writer holds.
        if (!PathExists(target) || !IsFolder(target)) ZTTemporaryFilePath next(target);
        if (c.at) {
            EXPECT_EQ(Content(target), c.at);
        } else {
            EXPECT_TRUE(!PathExists(target) || IsFolder(target));
        }
        EXPECT_FALSE(PathExists(P(R"(C:\d\g.txt.0.saving)")));
    }
}

TEST_F(ZTTemporaryFilePathTest, AFolderAtTheTargetIsRefused) {
    try {
        ZTTemporaryFilePath t(P(R"(C:\d)"));
        ADD_FAILURE();
    } catch (const ZTFileException& e) {
        EXPECT_EQ(e.GetCode(), 300);
    }
}

TEST_F(ZTTemporaryFilePathTest, AHeldTargetIsNeitherDeletedNorReplaced) {
    const ZTString target = P(R"(C:\d\held.txt)");
    Put(target, "old");
    ZTString written;
    {
        ZTTemporaryFilePath t(target);
        written = t.GetWritePath();
        Put(written, "new");
        ZTFileHandle reader(target, 2, 1, 0);  // shares reading only, so the file cannot go
        try {
            t.Commit();
            ADD_FAILURE();
        } catch (const ZTFileException&) {
            ADD_FAILURE();
        } catch (const ZTException& e) {
            EXPECT_EQ(e.GetCode(), 2);
        }
    }
    EXPECT_EQ(Content(target), "old");
    EXPECT_EQ(Content(written), "new");  // done: the destructor leaves it
}

TEST_F(ZTTemporaryFilePathTest, TheTargetNeverGoesMissingWhileItIsReplaced) {
    const ZTString target = P(R"(C:\d\watched.txt)");
    Put(target, "v0");
    std::atomic<bool> stop{false};
    std::atomic<int> missing{0};
    std::thread watcher([&] {
        while (!stop.load()) {
            if (!PathExists(target)) ++missing;
        }
    });
    for (int i = 1; i <= 60; ++i) {
        ZTTemporaryFilePath t(target);
        Put(t.GetWritePath(), "v" + std::to_string(i));
        t.Commit();
    }
    stop = true;
    watcher.join();
    EXPECT_EQ(missing.load(), 0);
    EXPECT_EQ(Content(target), "v60");
}

TEST_F(ZTTemporaryFilePathTest, SideFileNamesHaveOneRecognisableForm) {
    ZTString name;
    FormatSideFileName(name, ZTString("catalog.xml"), 0x1f);
    EXPECT_EQ(U8(name), "catalog.xml.1f.saving");
    const struct {
        const char* name;
        const char* target;
        bool side;
    } cases[] = {{"catalog.xml.0.saving", "", true},        {"info.zip.1f.saving", "", true},
                 {"info.zip.1f.saving", "info.zip", true},  {"info.zip.1f.saving", "catalog.xml", false},
                 {"info.zip.1f.saving", "zip", false},      {"catalog.xml.saving", "", false},
                 {"catalog.xml.0x.saving", "", false},      {"catalog.xml.1F.saving", "", false},
                 {".0.saving", "", false},                  {"catalog_0", "", false},
                 {"notes.saving.txt", "", false},           {"info.zip.r1f.saving", "", true},
                 {"info.zip.r1f.saving", "info.zip", true}, {"info.zip.rx.saving", "", false},
                 {"~0123456789abcdef.0.saving", "", true}};
    for (const auto& c : cases)
        EXPECT_EQ(IsSideFileName(ZTString(c.name), ZTString(c.target)), c.side) << c.name << " of " << c.target;
}

namespace {

// A save in a process of its own that ends at once once its side file holds bytes, as a killed one would.
void SaveKilledAfterWriting(const ZTString& path, const std::string& bytes) {
    const pid_t child = fork();
    if (child == 0) {
        ZTTemporaryFilePath t(path);
        Put(t.GetWritePath(), bytes);
        _exit(0);  // no destructor runs, as in a killed process
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
}

} // namespace

namespace {

// A whole safe save of bytes to target, passing the kill points of the table: the side file written and
// flushed here, the commit's own through its hook.
void SaveAtKillPoints(const ZTString& target, const std::string& bytes) {
    ZTTemporaryFilePath save(target);
    const std::string side = w32c::ToUnixPath(save.GetWritePath().GetView(), false);
    const int fd = open(side.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) _exit(120);
    testkit::KillPoint();
    if (fsync(fd) != 0) _exit(121);
    testkit::KillPoint();
    close(fd);
    save.Commit();
}

// The names the safe save's kill table runs at: a short one, the longest a folder holds (in ASCII and in
// kana), and one whose path comes to the longest the system takes (4,095 bytes).
struct SKilledSaveName {
    std::string what, name;
    bool deep;
};

std::vector<SKilledSaveName> KilledSaveNames() {
    std::vector<SKilledSaveName> out{{"a short name", "doc.txt", false}};
    for (const auto& row : testkit::TargetNames())
        if (row.holdable && row.onDisk.size() >= 250) out.push_back({row.what, row.onDisk, false});
    out.push_back({"255 bytes at the longest path", std::string(251, 'n') + ".txt", true});
    return out;
}

// A folder under C:\d whose Unix path leaves exactly room for name at the longest path the system takes.
ZTString FolderForTheLongestPath(const std::string& name) {
    std::string unix = w32c::ToUnixPath(P(R"(C:\d)").GetView(), false), windows = R"(C:\d)";
    constexpr size_t kLongestPath = PATH_MAX - 1, kComponent = 200;
    while (unix.size() + 1 + name.size() < kLongestPath) {
        const size_t room = kLongestPath - unix.size() - 1 - name.size();
        // The last component fills what is left; none is shorter than one byte beside its separator.
        const size_t length = room > kComponent + 1 ? kComponent : room - 1;
        const std::string component(std::max<size_t>(length, 1), 'f');
        unix += "/" + component;
        windows += "\\" + component;
    }
    std::filesystem::create_directories(unix);
    return P(windows);
}

} // namespace

// The safe save killed at every point of its table at each of the names above, each time followed by opening
// and saving the document again: after the kill the document is whole, the old content or the new, and every
// side file left is named by its record; the next save sweeps them and writes the document whole.
TEST_F(ZTTemporaryFilePathTest, ASaveKilledAtEveryPointOfItsTableLeavesTheDocumentWhole) {
    ZTTemporaryFilePath::SetStepHookForTests([](const char*) { testkit::KillPoint(); });
    struct SUnhook {
        ~SUnhook() { ZTTemporaryFilePath::SetStepHookForTests(nullptr); }
    } unhook;
    const auto content = [](size_t round) { return std::string(64, char('a' + round % 26)); };
    for (const SKilledSaveName& at : KilledSaveNames()) {
        SCOPED_TRACE(at.what + " (" + std::to_string(at.name.size()) + " bytes)");
        const ZTString folderPath = at.deep ? FolderForTheLongestPath(at.name) : P(R"(C:\d)");
        ZTString target = folderPath;
        AppendPath(target, P(at.name));
        const std::string folder = w32c::ToUnixPath(folderPath.GetView(), false);
        if (at.deep) {
            ASSERT_EQ(folder.size() + 1 + at.name.size(), size_t(PATH_MAX - 1)) << "the target's path";
        }
        Put(target, content(0));
        ASSERT_EQ(testkit::RunKilledAtPoint(0, nullptr, [&] { SaveAtKillPoints(target, content(0)); }),
                  int(testkit::SafeSavePoints().size()));
        for (size_t point = 1; point <= testkit::SafeSavePoints().size(); ++point) {
            SCOPED_TRACE("killed at " + testkit::SafeSavePoints()[point - 1]);
            const std::string old = Content(target), fresh = content(point);
            ASSERT_EQ(testkit::RunKilledAtPoint(int(point), nullptr, [&] { SaveAtKillPoints(target, fresh); }), -1);
            const std::string left = Content(target);
            EXPECT_TRUE(left == old || left == fresh) << left;
            EXPECT_EQ(testkit::UnexplainedBeforeTheSweep(folder, {{at.name, old}}, {{at.name, fresh}}), "")
                << "right after the kill";
            std::set<std::string> names;
            for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
            for (const std::string& name : names) {
                std::string record;
                if (name == at.name || SideFileOfRecord(name, record)) continue;
                const std::string rest = name.substr(0, name.size() - std::string(".saving").size());
                const std::string recordName = rest.substr(0, rest.rfind('.')) + ".r" + rest.substr(rest.rfind('.') + 1) + ".saving";
                EXPECT_TRUE(names.count(recordName)) << name << " is named by no record";
            }
            {
                ZTTemporaryFilePath again(target);
                Put(again.GetWritePath(), fresh);
                again.Commit();
            }
            EXPECT_EQ(Content(target), fresh);
            names.clear();
            for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
            EXPECT_EQ(names, std::set<std::string>{at.name}) << "no side file or record stays";
        }
        std::filesystem::remove_all(w32c::ToUnixPath(P(R"(C:\d)").GetView(), false));
        CreateFolderTree(P(R"(C:\d)"));
    }
}

// A fork while another thread holds the lock of the living writers: the child's save ends within its limit.
TEST_F(ZTTemporaryFilePathTest, AChildForkedWhileAnotherThreadHoldsTheLivingWritersSaves) {
    const ZTString target = P(R"(C:\d\forked.txt)");
    EXPECT_EQ(testkit::ForkWhileHeld(ZTTemporaryFilePath::HoldLivingWritersForTests,
                                     [&] {
                                         ZTTemporaryFilePath save(target);
                                         Put(save.GetWritePath(), "saved");
                                         save.Commit();
                                         return Content(target) == "saved" ? 0 : 1;
                                     }),
              "");
}

// A writer killed before its commit leaves its side file; the next save of the same target removes it,
// while side files of other targets, files of the user and side files of living writers stay.
TEST_F(ZTTemporaryFilePathTest, SideFilesOfKilledWritersGoWhenTheNextSaveStarts) {
    const ZTString target = P(R"(C:\d\doc.txt)"), other = P(R"(C:\d\other.txt)");
    Put(target, "old");
    const auto killedWriter = [](const ZTString& path) { SaveKilledAfterWriting(path, "dead"); };
    killedWriter(target);
    killedWriter(target);  // its own start removed the first one's
    killedWriter(other);
    EXPECT_EQ(Content(P(R"(C:\d\doc.txt.0.saving)")), "dead");
    EXPECT_FALSE(PathExists(P(R"(C:\d\doc.txt.1.saving)")));
    EXPECT_EQ(Content(P(R"(C:\d\other.txt.0.saving)")), "dead");
    Put(P(R"(C:\d\doc_0)"), "mine");
    Put(P(R"(C:\d\doc.txt.saving)"), "mine");
    {
        ZTTemporaryFilePath living(target);
        EXPECT_EQ(U8(living.GetWritePath()), R"(C:\d\doc.txt.0.saving)");
        EXPECT_EQ(Content(living.GetWritePath()), "");
        Put(living.GetWritePath(), "alive");
        {
            ZTTemporaryFilePath second(target);  // a second save of the same file meanwhile
            EXPECT_EQ(U8(second.GetWritePath()), R"(C:\d\doc.txt.1.saving)");
            EXPECT_EQ(Content(living.GetWritePath()), "alive");
        }
        living.Commit();
    }
    EXPECT_EQ(Content(target), "alive");
    EXPECT_EQ(Content(P(R"(C:\d\other.txt.0.saving)")), "dead");
    EXPECT_EQ(Content(P(R"(C:\d\doc_0)")), "mine");
    EXPECT_EQ(Content(P(R"(C:\d\doc.txt.saving)")), "mine");
    {
        ZTTemporaryFilePath living(other);
        Put(living.GetWritePath(), "alive");
        SweepStaleSideFiles(P(R"(C:\d)"));
        EXPECT_EQ(Content(living.GetWritePath()), "alive");
    }
}

namespace {

// What a writer killed at once leaves: its side file at counter n and the record that names it, held by
// no one.
void LeaveKilledSide(const std::string& folder, const std::string& target, uint32_t n, const std::string& bytes) {
    const int at = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(at, 0);
    const std::string stem = SideFileStem(target), side = SideFileName(stem, n);
    const int fd = openat(at, side.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << side;
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    struct stat st;
    ASSERT_EQ(fstat(fd, &st), 0);
    close(fd);
    {
        ZTSideRecord record;
        ASSERT_TRUE(record.Create(at, SideRecordName(stem, n)));
        ASSERT_TRUE(record.NoteSide(st, side));
    }
    close(at);
}

std::string HostFolder() { return w32c::ToUnixPath(P(R"(C:\d)").GetView(), false); }

std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// A save's start looks for its target's side files at the first counters, past a few free ones, without
// reading the folder; a full sweep of the folder finds the rest.
TEST_F(ZTTemporaryFilePathTest, ASavesStartFindsSideFilesAtItsFirstCounters) {
    const ZTString target = P(R"(C:\d\page.txt)");
    LeaveKilledSide(HostFolder(), "page.txt", 3, "stale");
    LeaveKilledSide(HostFolder(), "page.txt", 0x1f, "far");
    {
        ZTTemporaryFilePath t(target);
        EXPECT_EQ(U8(t.GetWritePath()), R"(C:\d\page.txt.0.saving)");
        EXPECT_FALSE(PathExists(P(R"(C:\d\page.txt.3.saving)")));
        EXPECT_FALSE(PathExists(P(R"(C:\d\page.txt.r3.saving)")));
        EXPECT_TRUE(PathExists(P(R"(C:\d\page.txt.1f.saving)"))) << "past eight free counters";
    }
    SweepStaleSideFiles(P(R"(C:\d)"));
    EXPECT_FALSE(PathExists(P(R"(C:\d\page.txt.1f.saving)")));
    EXPECT_EQ(Listing(HostFolder()), std::vector<std::string>{});
}

// A record whose operation was killed before its commit point is undone by the next sweep (the old content
// put back over the file it left), one killed past it is finished (the old content deleted); a file put at
// the target since stands, and a user's file of a kept name stays either way. A commit point that is another
// writer's move of its file into place is past while that very file stands there, and only then.
TEST_F(ZTTemporaryFilePathTest, AKilledOperationIsUndoneBeforeItsCommitPointAndFinishedAfter) {
    const std::string folder = HostFolder();
    enum EWatch { kNoWatch, kNotMoved, kMoved, kMovedThenReplaced, kAnotherMoved };
    const struct {
        const char* what;
        bool committed, replacedSince;
        EWatch watch;
        const char* left;
    } cases[] = {{"killed before its commit point", false, false, kNoWatch, "old"},
                 {"killed past its commit point", true, false, kNoWatch, "new"},
                 {"the target replaced since", false, true, kNoWatch, "since"},
                 {"its commit's file written, not moved", false, false, kNotMoved, "old"},
                 {"its commit's file moved into place", false, false, kMoved, "new"},
                 {"its commit's file moved, then replaced by a third", false, false, kMovedThenReplaced, "old"},
                 {"another writer's file moved there instead", false, false, kAnotherMoved, "old"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Put(P(R"(C:\d\a.png)"), "new");
        Put(P(R"(C:\d\~k.0.saving)"), "old");
        Put(P(R"(C:\d\a.png.0.kept)"), "mine");
        if (c.watch != kNoWatch) {
            Put(P(R"(C:\d\c.xml)"), "catalog before");
            Put(P(R"(C:\d\c.xml.new)"), "catalog after");
        }
        struct stat kept, fresh;
        ASSERT_EQ(lstat((folder + "/~k.0.saving").c_str(), &kept), 0);
        ASSERT_EQ(lstat((folder + "/a.png").c_str(), &fresh), 0);
        const int at = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(at, 0);
        {
            ZTSideRecord record;  // closed as a killed operation's is, its lock gone
            ASSERT_TRUE(record.Create(at, "~k.r0.saving"));
            if (c.watch != kNoWatch) {
                const int written = open((folder + "/c.xml.new").c_str(), O_RDONLY | O_CLOEXEC);
                ASSERT_GE(written, 0);
                EXPECT_TRUE(record.NoteCommitWhenPlaced("c.xml", written));
                close(written);
            }
            ASSERT_TRUE(record.NoteKept(kept, "~k.0.saving", "a.png", fresh));
            if (c.committed) {
                ASSERT_TRUE(record.NoteCommitted());
            }
        }
        close(at);
        if (c.replacedSince) {
            std::filesystem::remove(folder + "/a.png");
            Put(P(R"(C:\d\a.png)"), "since");
        }
        // Each written beside and moved over, as a safe save replaces a file.
        if (c.watch == kMoved || c.watch == kMovedThenReplaced)
            std::filesystem::rename(folder + "/c.xml.new", folder + "/c.xml");
        if (c.watch == kMovedThenReplaced || c.watch == kAnotherMoved) {
            Put(P(R"(C:\d\c.xml.other)"), "catalog of another");
            std::filesystem::rename(folder + "/c.xml.other", folder + "/c.xml");
        }
        SweepStaleSideFiles(P(R"(C:\d)"));
        EXPECT_EQ(Content(P(R"(C:\d\a.png)")), c.left);
        EXPECT_EQ(Content(P(R"(C:\d\a.png.0.kept)")), "mine");
        std::vector<std::string> expected{"a.png", "a.png.0.kept"};
        if (c.watch != kNoWatch) expected.push_back("c.xml");
        if (c.watch == kNotMoved || c.watch == kAnotherMoved) expected.push_back("c.xml.new");
        EXPECT_EQ(Listing(folder), expected);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
}

// An old content kept by an operation that was killed is the user's file still when a program holding it
// open wrote to it since: the next sweep puts it back whole rather than leave it under its side name.
TEST_F(ZTTemporaryFilePathTest, AKeptContentWrittenToAfterAKillIsPutBackWhole) {
    const std::string folder = HostFolder();
    Put(P(R"(C:\d\a.png)"), "old");
    Put(P(R"(C:\d\~k.0.saving)"), "new");
    struct stat kept, fresh;
    ASSERT_EQ(lstat((folder + "/a.png").c_str(), &kept), 0);
    ASSERT_EQ(lstat((folder + "/~k.0.saving").c_str(), &fresh), 0);
    const int at = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(at, 0);
    const int held = open((folder + "/a.png").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(held, 0);
    {
        // Noted before the exchange, as an extraction notes it; killed after it.
        ZTSideRecord record;
        ASSERT_TRUE(record.Create(at, "~k.r0.saving"));
        ASSERT_TRUE(record.NoteKept(kept, "~k.0.saving", "a.png", fresh));
        ASSERT_EQ(renameat2(at, "~k.0.saving", at, "a.png", RENAME_EXCHANGE), 0);
    }
    close(at);
    ASSERT_EQ(write(held, " and more", 9), 9);
    const struct timespec later[2] = {{0, UTIME_OMIT}, {kept.st_mtim.tv_sec + 100, 0}};
    ASSERT_EQ(futimens(held, later), 0);
    close(held);
    SweepStaleSideFiles(P(R"(C:\d)"));
    EXPECT_EQ(Content(P(R"(C:\d\a.png)")), "old and more");
    EXPECT_EQ(Listing(folder), std::vector<std::string>{"a.png"});
}

// A file the user put at a target after a kill stands, also when it was given the inode number the
// operation's new file freed and bears the same last change (a coarse clock, or a copy that keeps times):
// the old content is not put back over it.
TEST_F(ZTTemporaryFilePathTest, AUsersFileOnTheFreedInodeOfTheNewOneStands) {
    const std::string folder = HostFolder();
    Put(P(R"(C:\d\a.png)"), "old");
    Put(P(R"(C:\d\~k.0.saving)"), "new");
    struct stat kept, fresh;
    ASSERT_EQ(lstat((folder + "/a.png").c_str(), &kept), 0);
    ASSERT_EQ(lstat((folder + "/~k.0.saving").c_str(), &fresh), 0);
    const int at = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(at, 0);
    {
        ZTSideRecord record;
        ASSERT_TRUE(record.Create(at, "~k.r0.saving"));
        ASSERT_TRUE(record.NoteKept(kept, "~k.0.saving", "a.png", fresh));
        ASSERT_EQ(renameat2(at, "~k.0.saving", at, "a.png", RENAME_EXCHANGE), 0);
    }
    // The new file deleted and the user's made until it lands on the freed inode (most file systems give
    // a freed number again at once); files made on the way hold the others.
    ASSERT_EQ(unlinkat(at, "a.png", 0), 0);
    bool landed = false;
    std::vector<std::string> others;
    for (int attempt = 0; attempt < 64 && !landed; ++attempt) {
        const int fd = openat(at, "mine.tmp", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        struct stat made;
        ASSERT_EQ(fstat(fd, &made), 0);
        landed = made.st_ino == fresh.st_ino;
        if (landed) {
            ASSERT_EQ(write(fd, "mine", 4), 4);
            const struct timespec same[2] = {{0, UTIME_OMIT}, fresh.st_mtim};
            ASSERT_EQ(futimens(fd, same), 0);
        }
        close(fd);
        others.push_back(landed ? "a.png" : "other" + std::to_string(attempt));
        ASSERT_EQ(renameat(at, "mine.tmp", at, others.back().c_str()), 0);
    }
    for (const std::string& other : others)
        if (other != "a.png") unlinkat(at, other.c_str(), 0);
    close(at);
    if (!landed) GTEST_SKIP() << "this file system gave the freed inode number to none of the new files";
    SweepStaleSideFiles(P(R"(C:\d)"));
    EXPECT_EQ(Content(P(R"(C:\d\a.png)")), "mine");
    EXPECT_EQ(Listing(folder), std::vector<std::string>{"a.png"});
}

namespace {

// A user's file made at name in the folder until one lands on the freed inode number ino (most file systems
// give a freed number again at once); the files made on the way are deleted again. False when none did.
bool LandOnInode(int at, const std::string& name, ino_t ino, const std::string& bytes) {
    std::vector<std::string> others;
    bool landed = false;
    for (int attempt = 0; attempt < 64 && !landed; ++attempt) {
        const int fd = openat(at, "mine.tmp", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) break;
        struct stat made;
        landed = fstat(fd, &made) == 0 && made.st_ino == ino;
        if (landed) landed = write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
        close(fd);
        others.push_back(landed ? name : "other" + std::to_string(attempt));
        if (renameat(at, "mine.tmp", at, others.back().c_str()) != 0) break;
    }
    for (const std::string& other : others)
        if (other != name) unlinkat(at, other.c_str(), 0);
    return landed;
}

} // namespace

// A user's file of a side name that was given the inode number a killed writer's side file freed is none of
// ours: saves and sweeps leave it.
TEST_F(ZTTemporaryFilePathTest, AUsersFileOnTheFreedInodeOfASideFileStays) {
    const std::string folder = HostFolder();
    LeaveKilledSide(folder, "doc.txt", 0, "half");
    struct stat side;
    ASSERT_EQ(lstat((folder + "/doc.txt.0.saving").c_str(), &side), 0);
    ASSERT_EQ(unlink((folder + "/doc.txt.0.saving").c_str()), 0);
    const int at = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(at, 0);
    const bool landed = LandOnInode(at, "doc.txt.0.saving", side.st_ino, "mine");
    close(at);
    if (!landed) GTEST_SKIP() << "this file system gave the freed inode number to none of the new files";
    Put(P(R"(C:\d\doc.txt)"), "old");
    {
        ZTTemporaryFilePath save(P(R"(C:\d\doc.txt)"));
        Put(save.GetWritePath(), "new");
        save.Commit();
    }
    SweepStaleSideFiles(P(R"(C:\d)"));
    EXPECT_EQ(Content(P(R"(C:\d\doc.txt)")), "new");
    EXPECT_EQ(Content(P(R"(C:\d\doc.txt.0.saving)")), "mine");
    EXPECT_EQ(Listing(folder), (std::vector<std::string>{"doc.txt", "doc.txt.0.saving"}));
}

// An operation killed after noting that a side name is to hold an old content, but before the exchange that
// puts it there, leaves the side file with the new content: the next sweep deletes it and leaves the old.
TEST_F(ZTTemporaryFilePathTest, AKillBeforeAnExchangeLeavesNoSideFileAfterTheNextSweep) {
    const std::string folder = HostFolder();
    Put(P(R"(C:\d\a.png)"), "old");
    Put(P(R"(C:\d\~k.0.saving)"), "new");
    struct stat old, side;
    ASSERT_EQ(lstat((folder + "/a.png").c_str(), &old), 0);
    ASSERT_EQ(lstat((folder + "/~k.0.saving").c_str(), &side), 0);
    const int at = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(at, 0);
    {
        ZTSideRecord record;
        ASSERT_TRUE(record.Create(at, "~k.r0.saving"));
        ASSERT_TRUE(record.NoteSide(side, "~k.0.saving"));
        ASSERT_TRUE(record.NoteKept(old, "~k.0.saving", "a.png", side));
    }
    close(at);
    SweepStaleSideFiles(P(R"(C:\d)"));
    EXPECT_EQ(Content(P(R"(C:\d\a.png)")), "old");
    EXPECT_EQ(Listing(folder), std::vector<std::string>{"a.png"});
}

// A side file is ours only by the record of the writer that made it: a user's file, folder or link of any
// side-name form stays through saves of its target and sweeps of its folder.
TEST_F(ZTTemporaryFilePathTest, AUsersFilesOfSideNamesStayThroughSavesAndSweeps) {
    const std::string folder = HostFolder();
    for (const auto& form : testkit::SideNameForms()) {
        for (const auto& way : testkit::SideNameWays()) {
            if (way.way == testkit::ESideNameWay::EntryBefore || way.way == testkit::ESideNameWay::EntryAfter) continue;
            SCOPED_TRACE(std::string(form.what) + " as " + way.what);
            const std::string name = form.form("doc.txt"), at = folder + "/" + name;
            if (way.way == testkit::ESideNameWay::UserFile) Put(P(R"(C:\d\)" + name), "mine");
            if (way.way == testkit::ESideNameWay::Folder) std::filesystem::create_directory(at);
            if (way.way == testkit::ESideNameWay::Link) std::filesystem::create_symlink("elsewhere", at);
            Put(P(R"(C:\d\doc.txt)"), "old");
            {
                ZTTemporaryFilePath save(P(R"(C:\d\doc.txt)"));
                Put(save.GetWritePath(), "new");
                save.Commit();
            }
            SweepStaleSideFiles(P(R"(C:\d)"));
            SweepStaleSideFiles(P(R"(C:\d)"), ZTString("doc.txt"));
            EXPECT_EQ(Content(P(R"(C:\d\doc.txt)")), "new");
            std::vector<std::string> expected{"doc.txt", name};
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(Listing(folder), expected);
            if (way.way == testkit::ESideNameWay::UserFile) {
                EXPECT_EQ(Content(P(R"(C:\d\)" + name)), "mine");
            } else if (way.way == testkit::ESideNameWay::Folder) {
                EXPECT_TRUE(std::filesystem::is_directory(at));
            } else {
                EXPECT_TRUE(std::filesystem::is_symlink(at));
            }
            std::filesystem::remove_all(folder);
            std::filesystem::create_directories(folder);
        }
    }
}

// A user's files of record names whose text reads as a record's (copied from one, or written alike) are no
// records of ours: saves and sweeps leave them, and the file one names, as they are.
TEST_F(ZTTemporaryFilePathTest, AUsersFilesWrittenLikeSideRecordsStay) {
    const std::string folder = HostFolder();
    Put(P(R"(C:\d\doc.txt.1.saving)"), "mine");
    struct stat mine {};
    ASSERT_EQ(lstat((folder + "/doc.txt.1.saving").c_str(), &mine), 0);
    char line[96];
    std::snprintf(line, sizeof line, "S %llx %llx doc.txt.1.saving\n", static_cast<unsigned long long>(mine.st_dev),
                  static_cast<unsigned long long>(mine.st_ino));
    // The text of a real record made elsewhere: copied, it is a file of the user's.
    std::string bare;
    {
        const std::string elsewhere = folder + "-elsewhere";
        std::filesystem::create_directories(elsewhere);
        const int at = open(elsewhere.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(at, 0);
        ZTSideRecord record;
        ASSERT_TRUE(record.Create(at, "doc.txt.r0.saving"));
        std::ifstream in(elsewhere + "/doc.txt.r0.saving", std::ios::binary);
        bare.assign(std::istreambuf_iterator<char>(in), {});
        record.Remove();
        close(at);
        std::filesystem::remove_all(elsewhere);
    }
    ASSERT_FALSE(bare.empty());
    const std::string naming = bare + line;
    Put(P(R"(C:\d\doc.txt.r0.saving)"), bare);
    Put(P(R"(C:\d\doc.txt.r1.saving)"), naming);
    Put(P(R"(C:\d\doc.txt)"), "old");
    {
        ZTTemporaryFilePath save(P(R"(C:\d\doc.txt)"));
        Put(save.GetWritePath(), "new");
        save.Commit();
    }
    SweepStaleSideFiles(P(R"(C:\d)"));
    SweepStaleSideFiles(P(R"(C:\d)"), ZTString("doc.txt"));
    EXPECT_EQ(Content(P(R"(C:\d\doc.txt)")), "new");
    EXPECT_EQ(Content(P(R"(C:\d\doc.txt.1.saving)")), "mine");
    EXPECT_EQ(Content(P(R"(C:\d\doc.txt.r0.saving)")), bare);
    EXPECT_EQ(Content(P(R"(C:\d\doc.txt.r1.saving)")), naming);
    EXPECT_EQ(Listing(folder),
              (std::vector<std::string>{"doc.txt", "doc.txt.1.saving", "doc.txt.r0.saving", "doc.txt.r1.saving"}));
}

// Side names do not grow with the target's: a file of the longest name is saved safely, and a killed save
// of it is swept by the next one; a name no folder holds is refused with nothing made.
TEST_F(ZTTemporaryFilePathTest, FilesOfTheLongestNamesAreSavedSafely) {
    const std::string folder = HostFolder();
    for (const auto& row : testkit::TargetNames()) {
        SCOPED_TRACE(row.what + (" (" + std::to_string(row.name.size()) + " bytes)"));
        const std::string name = row.holdable ? row.onDisk : row.name;
        const ZTString target = P(std::string(R"(C:\d\)") + name);
        if (!row.holdable) {
            try {
                ZTTemporaryFilePath save(target);
                Put(save.GetWritePath(), "new");
                save.Commit();
                EXPECT_EQ(Listing(folder), std::vector<std::string>{name}) << "a save that stands leaves only its file";
            } catch (const ZTException&) {
                EXPECT_EQ(Listing(folder), std::vector<std::string>{}) << "a refused save makes nothing";
            }
        } else {
            Put(target, "old");
            SaveKilledAfterWriting(target, "half");
            EXPECT_EQ(Listing(folder).size(), 3u) << "the killed save's side file and its record";
            {
                ZTTemporaryFilePath save(target);
                EXPECT_LE(U8(save.GetWritePath()).size() - U8(P(R"(C:\d\)")).size(), 255u);
                Put(save.GetWritePath(), "new");
                save.Commit();
            }
            EXPECT_EQ(Content(target), "new");
            EXPECT_EQ(Listing(folder), std::vector<std::string>{name});
        }
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
}

// A writer that writes its side file safely in turn puts a new file at its name; it is still that
// writer's while the writer lives.
TEST_F(ZTTemporaryFilePathTest, ASideFileRewrittenSafelyStaysItsWritersOwn) {
    const ZTString target = P(R"(C:\d\pack.zip)");
    ZTTemporaryFilePath outer(target);
    {
        ZTTemporaryFilePath inner(outer.GetWritePath());
        Put(inner.GetWritePath(), "archive");
        inner.Commit();
    }
    ZTTemporaryFilePath again(target);
    SweepStaleSideFiles(P(R"(C:\d)"));
    EXPECT_EQ(Content(outer.GetWritePath()), "archive");
    outer.Commit();
    EXPECT_EQ(Content(target), "archive");
}

namespace {

int WorkFileErrorCode(const ZTString& folder) {
    try {
        ZTString out;
        CreateUniqueWorkFile(out, folder, ZTString("t"), ZTString("x"));
    } catch (const ZTFileException& e) {
        return e.GetCode();
    }
    return -1;
}

} // namespace

TEST_F(ZTTemporaryFilePathTest, WorkFilesTakeTheNextFreeNameAndAreTheUsersAlone) {
    Put(P(R"(C:\d\table_1.dat)"), "taken");
    ZTString a, b, c;
    CreateUniqueWorkFile(a, P(R"(C:\d)"), ZTString("table"), ZTString("dat"));
    CreateUniqueWorkFile(b, P(R"(C:\d)"), ZTString("table"), ZTString("dat"));
    CreateUniqueWorkFile(c, P(R"(C:\d)"), ZTString("TABLE"), ZTString("DAT"));
    EXPECT_EQ(U8(a), R"(C:\d\table_0.dat)");
    EXPECT_EQ(U8(b), R"(C:\d\table_2.dat)");
    EXPECT_EQ(U8(c), R"(C:\d\TABLE_3.DAT)");  // names fold case, as on Windows
    EXPECT_EQ(Content(P(R"(C:\d\table_1.dat)")), "taken");
    struct stat st;
    ASSERT_EQ(stat(w32c::ToUnixPath(a.GetView(), false).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 0);
}

TEST_F(ZTTemporaryFilePathTest, WorkFilesNeverGoThroughALink) {
    const std::string folder = w32c::ToUnixPath(u"C:\\d", false);
    Put(P(R"(C:\d\victim.txt)"), "keep");
    ASSERT_EQ(symlink((folder + "/victim.txt").c_str(), (folder + "/w_0.tmp").c_str()), 0);
    ASSERT_EQ(symlink((folder + "/nowhere").c_str(), (folder + "/w_1.tmp").c_str()), 0);
    ZTString out;
    CreateUniqueWorkFile(out, P(R"(C:\d)"), ZTString("w"), ZTString("tmp"));
    EXPECT_EQ(U8(out), R"(C:\d\w_2.tmp)");
    EXPECT_EQ(Content(P(R"(C:\d\victim.txt)")), "keep");
    struct stat st;
    EXPECT_NE(stat((folder + "/nowhere").c_str(), &st), 0);
}

TEST_F(ZTTemporaryFilePathTest, WorkFilesMadeAtOnceOnManyThreadsAreDistinct) {
    constexpr int kThreads = 8, kEach = 25;
    std::vector<std::vector<std::string>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                ZTString out;
                CreateUniqueWorkFile(out, P(R"(C:\d)"), ZTString("iccColorTranslation"), ZTString("table"));
                made[size_t(t)].push_back(U8(out));
            }
        });
    for (auto& t : threads) t.join();
    std::set<std::string> all;
    for (const auto& m : made) all.insert(m.begin(), m.end());
    EXPECT_EQ(all.size(), size_t(kThreads * kEach));
    EXPECT_TRUE(all.count(R"(C:\d\iccColorTranslation_C7.table)"));
}

TEST_F(ZTTemporaryFilePathTest, WorkFilesNeedAnExistingFolder) {
    EXPECT_EQ(WorkFileErrorCode(P(R"(C:\d\missing)")), 301);
    Put(P(R"(C:\d\file)"), "x");
    EXPECT_EQ(WorkFileErrorCode(P(R"(C:\d\file)")), 301);
}

TEST_F(ZTTemporaryFilePathTest, WorkFileNamesCanComeFromANamer) {
    Put(P(R"(C:\d\k1.x)"), "taken");
    const ZTWorkFileNamer namer = [](ZTString& name, uint32_t n) {
        if (n >= 3) return false;
        name = ZTString(("k" + std::to_string(n + 1) + ".x").c_str());
        return true;
    };
    ZTString a, b;
    CreateUniqueWorkFile(a, P(R"(C:\d)"), ZTString("ignored"), ZTString("y"), namer);
    CreateUniqueWorkFile(b, P(R"(C:\d)"), ZTString("ignored"), ZTString("y"), namer);
    EXPECT_EQ(U8(a), R"(C:\d\k2.x)");
    EXPECT_EQ(U8(b), R"(C:\d\k3.x)");
    try {
        ZTString c;
        CreateUniqueWorkFile(c, P(R"(C:\d)"), ZTString("ignored"), ZTString("y"), namer);
        ADD_FAILURE() << "no free name left";
    } catch (const ZTFileException& e) {
        EXPECT_EQ(e.GetCode(), 200);
    }
}

namespace {

std::set<std::string> FilesBelow(const std::string& folder) {
    std::set<std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) files.insert(e.path().string());
    return files;
}

} // namespace

TEST_F(ZTTemporaryFilePathTest, WorkFileNamesThatWouldLeaveTheFolderAreRefused) {
    CreateFolderTree(P(R"(C:\d\in)"));
    const std::string drive = w32c::ToUnixPath(u"C:\\", false);
    const std::set<std::string> before = FilesBelow(drive);
    struct Case {
        const char* title;
        const char* ext;
    };
    const Case cases[] = {{"t", "x/../../y"}, {"t", "x\\..\\..\\y"}, {"..\\y", ""}, {"../y", "z"}, {"t", "a:b"},
                          {"C:", "q"}, {"t", "x\\"}, {"t\x01", "q"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.title) + " / " + c.ext);
        ZTString out;
        try {
            CreateUniqueWorkFile(out, P(R"(C:\d\in)"), ZTString(c.title), ZTString(c.ext));
            ADD_FAILURE() << "made " << U8(out);
        } catch (const ZTFileException& e) {
            EXPECT_EQ(e.GetCode(), 303);
        }
        try {
            MakeUniquePath(out, P(R"(C:\d\in)"), ZTString(c.title), ZTString(c.ext));
            ADD_FAILURE() << "named " << U8(out);
        } catch (const ZTFileException& e) {
            EXPECT_EQ(e.GetCode(), 303);
        }
    }
    // A namer's name is held to the same rule.
    const ZTWorkFileNamer namer = [](ZTString& name, uint32_t) {
        name = ZTString("..\\k.x");
        return true;
    };
    ZTString out;
    EXPECT_THROW(CreateUniqueWorkFile(out, P(R"(C:\d\in)"), ZTString("t"), ZTString("x"), namer), ZTFileException);
    EXPECT_EQ(FilesBelow(drive), before);
    // A plain name still goes in.
    CreateUniqueWorkFile(out, P(R"(C:\d\in)"), ZTString("t"), ZTString("x-1_a"));
    EXPECT_EQ(U8(out), R"(C:\d\in\t_0.x-1_a)");
}

namespace {

// Runs work in a child process whose address space may grow by at most budget bytes; true when work
// returned true there.
bool RunsWithin(size_t budget, const std::function<bool()>& work) {
    const pid_t child = fork();
    if (child == 0) {
        size_t pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%zu", &pages) != 1) pages = 0;
            std::fclose(statm);
        }
        const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + budget;
        const struct rlimit capped = {limit, limit};
        if (pages == 0 || setrlimit(RLIMIT_AS, &capped) != 0) _exit(2);
        bool done = false;
        try {
            done = work();
        } catch (const std::exception&) {
            done = false;
        }
        _exit(done ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

// A user's file named like a side record, of any size, is looked at no further than a record's mark: the save
// beside it and the sweep take no more memory than a record's and leave it whole.
TEST_F(ZTTemporaryFilePathTest, AUsersHugeFileNamedLikeARecordIsNotReadWhole) {
    const std::string folder = HostFolder();
    constexpr off_t kHuge = off_t(4) << 30;
    constexpr size_t kBudget = size_t(256) << 20;
    for (const char* name : {"doc.txt.r1.saving", "doc.txt.r0.saving"}) {
        const int fd = open((folder + "/" + name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, kHuge), 0) << "a sparse file";
        close(fd);
    }
    Put(P(R"(C:\d\doc.txt)"), "old");
    EXPECT_TRUE(RunsWithin(kBudget, [] {
        ZTTemporaryFilePath save(P(R"(C:\d\doc.txt)"));
        Put(save.GetWritePath(), "new");
        save.Commit();
        SweepStaleSideFiles(P(R"(C:\d)"));
        SweepStaleSideFiles(P(R"(C:\d)"), ZTString("doc.txt"));
        return true;
    })) << "the save and the sweeps within " << kBudget << " bytes more";
    EXPECT_EQ(Content(P(R"(C:\d\doc.txt)")), "new");
    for (const char* name : {"doc.txt.r1.saving", "doc.txt.r0.saving"}) {
        struct stat st {};
        ASSERT_EQ(lstat((folder + "/" + name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_size, kHuge) << name;
        std::filesystem::remove(folder + "/" + name);
    }
}
