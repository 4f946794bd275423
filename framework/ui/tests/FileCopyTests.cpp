/*
 * Copies files and folder trees below the current test prefix and checks contents, modes, times,
 * attributes and errors, in part against what cp -a makes of the same source. The first fixture
 * calls the copy directly and expects failures as exceptions; the second runs it as a job, where
 * progress and result arrive as reports while the test pumps a message window. Small host-side
 * helpers build the trees and inspect them through one shell call per batch. In the job tests a
 * hook is called for the copy's reports, and there the test clock is moved and the job is held at
 * a chosen point.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTEventPool.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTJob.h"
#include "framework/app/ZTJobThread.h"
#include "framework/app/tests/TestMessageWindow.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/ui/view/ZTFileCopy.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/Clock.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/Windows.h"

using namespace Zantor;

namespace {

ZTIdentifier HeldNotice;

std::string Host(const std::string& relative) { return testkit::CurrentPrefix() + "/" + relative; }

// The copy functions take Windows paths, while the POSIX calls and the shell need host paths. The
// tests keep host paths and convert at the call.
ZTString Win(const std::string& host) { return ZTString(std::u16string_view(w32c::ToWindowsPath(host))); }

// A file that cannot be opened reads as an empty string, so a test for an empty file must check
// Exists as well.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The bytes depend on the generator's state alone, so a fixed seed builds the same files on each
// run.
std::string RandomBytes(std::mt19937& random, size_t size) {
    std::string bytes(size, '\0');
    for (char& c : bytes) c = char(random() & 0xFF);
    return bytes;
}

// Uses lstat, so a link counts as existing even when its target does not.
bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// One shell for a whole batch of tool calls: its exit status and what it printed.
std::pair<int, std::string> Shell(const std::string& script) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {-1, ""};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Output and errors share one pipe, so a failing tool's message shows up in the text the tests
    // print.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    // The argument array wants writable characters, so the strings are locals that live until the
    // spawn is done.
    std::string sh = "/bin/sh", dashC = "-c", text = script;
    char* const argv[] = {sh.data(), dashC.data(), text.data(), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, "/bin/sh", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end has to be closed before reading. While it stays open the pipe never
    // reports its end and the loop below would wait forever.
    close(pipeEnds[1]);
    std::string out;
    char buffer[4096];
    // Reads to the end before waiting for the child, because a child with more output than the
    // pipe holds would block and never exit.
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, size_t(n));
    close(pipeEnds[0]);
    if (spawned != 0) return {-1, "cannot run /bin/sh"};
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal has no exit status and counts as -1, the same as one that could
    // not be started.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// Enough for paths that contain spaces; a path with a single quote in it would end the quoting
// early.
std::string Quote(const std::string& path) { return "'" + path + "'"; }

// Type, permission bits, size and (for files) the modification second of every entry below a folder.
std::string Listing(const std::string& folder) {
    // Size and time of folders are replaced by "-", since they depend on the file system and on
    // when entries were added. Files keep both. Sorting in the C locale gives two listings the
    // same order.
    return "cd " + Quote(folder) +
           " && find . -mindepth 1 -exec stat -c '%n|%F|%a|%s|%Y' {} + | "
           "awk -F'|' '{ if ($2 == \"directory\") $4 = $5 = \"-\"; print }' OFS='|' | LC_ALL=C sort";
}

// Makes a folder tree of random files: every size of the list, nested folders, hidden and read-only files.
void MakeTree(const std::string& root, std::mt19937& random, int variant) {
    // Empty, one byte, one below, exactly and one above 1 MiB, and several times that: the sizes
    // around the block length, where a copy loop would lose or repeat bytes.
    static const size_t kSizes[] = {0, 1, 0x100000 - 1, 0x100000, 0x100000 + 1, 5 * 0x100000};
    mkdir(root.c_str(), 0755);
    // Parents stand before their children because mkdir makes one level at a time. The empty entry
    // is the root itself, which gives files a place there.
    const std::string folders[] = {"", "/one", "/one/two", "/one/two/three", "/.hidden folder"};
    for (const std::string& f : folders) mkdir((root + f).c_str(), 0750);
    int n = 0;
    for (size_t size : kSizes) {
        // The variant shifts the files through the folders. With variant 0, file1 goes to the
        // root; with variant 1, file1 goes to /one and file5, at (4 + 1) % 5 = 0, to the root. The
        // overwrite test relies on those two places.
        const std::string& folder = folders[size_t(n++ + variant) % 5];
        Write(root + folder + "/file" + std::to_string(n) + ".bin", RandomBytes(random, size));
    }
    Write(root + "/.hidden", RandomBytes(random, 77));
    SetFileHidden(Win(root + "/.hidden"), true);
    Write(root + "/one/readonly.txt", RandomBytes(random, 300));
    // Made read-only after writing, as it could not be opened for writing afterwards.
    chmod((root + "/one/readonly.txt").c_str(), 0444);
    Write(root + "/one/two/mode640", "x");
    chmod((root + "/one/two/mode640").c_str(), 0640);
    // Distinct times, as cp -a keeps them.
    Shell("touch -d '2021-03-04 05:06:07' " + Quote(root + "/one/two/mode640"));
}

// The hidden and read-only attributes of every entry below a folder, by relative path.
std::map<std::string, std::pair<bool, bool>> Attributes(const std::string& root) {
    std::map<std::string, std::pair<bool, bool>> out;
    const auto [code, text] = Shell("cd " + Quote(root) + " && find . -mindepth 1 | LC_ALL=C sort");
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // find prints names such as "./one/readonly.txt"; the first two characters are cut off
        // before the root is put in front.
        const ZTString path = Win(root + "/" + line.substr(2));
        out[line] = {IsFileHidden(path), IsFileReadOnly(path)};
    }
    return out;
}

class FileCopyTest : public ::testing::Test {
protected:
    void SetUp() override { ZTIdentifierRegistry::Create(); }

    // Compares the copy with cp -a's: contents by diff -r, then entry kinds, modes, sizes, times.
    void ExpectSameTree(const std::string& reference, const std::string& copy) {
        // The commands are chained with &&, so a difference found by diff ends the chain with a
        // nonzero status, and its report becomes the failure text.
        const auto [code, text] = Shell("diff -r " + Quote(reference) + " " + Quote(copy) + " && echo SAME && " +
                                        Listing(reference) + " && echo ---- && " + Listing(copy));
        ASSERT_EQ(code, 0) << text;
        // Both markers are five characters long including the line break, hence the two offsets of
        // 5: the reference's listing lies between them and the copy's follows the second.
        const size_t same = text.find("SAME\n"), split = text.find("----\n");
        ASSERT_NE(split, std::string::npos) << text;
        EXPECT_EQ(text.substr(same + 5, split - same - 5), text.substr(split + 5));
    }
};

TEST_F(FileCopyTest, ATreeCopiedOntoNothingMatchesCpArchive) {
    std::mt19937 random(11);
    const std::string source = Host("source"), copy = Host("copy"), reference = Host("reference");
    MakeTree(source, random, 0);
    CopyFileByEvent(Win(copy), Win(source));
    ASSERT_EQ(Shell("cp -a " + Quote(source) + " " + Quote(reference)).first, 0);
    ExpectSameTree(reference, copy);
    // Compared with the source and not with the reference, since hidden and read-only are asked
    // through the framework here.
    EXPECT_EQ(Attributes(copy), Attributes(source));
    // Two trees without any hidden file would compare equal too, so this makes sure the attribute
    // was really set.
    EXPECT_TRUE(IsFileHidden(Win(source + "/.hidden")));
}

TEST_F(FileCopyTest, ATreeCopiedOntoAnExistingTreeMatchesCpArchiveAndKeepsWhatOnlyTheDestinationHas) {
    std::mt19937 random(12);
    const std::string source = Host("source"), copy = Host("copy"), reference = Host("reference");
    MakeTree(source, random, 1);
    // The destination: some of the same files with other content, a file and a folder of its own.
    mkdir(copy.c_str(), 0700);
    mkdir((copy + "/one").c_str(), 0700);
    mkdir((copy + "/mine").c_str(), 0700);
    // MakeTree with variant 1 puts an empty file1.bin in /one, so this longer content has to
    // vanish completely.
    Write(copy + "/one/file1.bin", "old content");
    Write(copy + "/one/two.keep", "stays");
    Write(copy + "/mine/own", "also stays");
    // The source's file5.bin has 1 MiB and one byte, so the 2 MiB standing here must be cut and
    // not just overwritten from the start.
    Write(copy + "/file5.bin", RandomBytes(random, 0x100000 * 2));
    // The expected result is made first, while the destination is untouched: a copy of it with the
    // source's contents laid over. The "/." makes cp merge the contents instead of placing the
    // folder inside.
    ASSERT_EQ(Shell("cp -a " + Quote(copy) + " " + Quote(reference) + " && cp -a " + Quote(source + "/.") + " " +
                    Quote(reference + "/"))
                  .first,
              0);
    CopyFileByEvent(Win(copy), Win(source));
    ExpectSameTree(reference, copy);
    EXPECT_EQ(Read(copy + "/one/two.keep"), "stays");
    EXPECT_EQ(Read(copy + "/mine/own"), "also stays");
}

TEST_F(FileCopyTest, AFileCopiedOntoAFileReplacesItAndLeavesNoWorkFile) {
    const std::string folder = Host("f");
    mkdir(folder.c_str(), 0755);
    Write(folder + "/new.txt", "new content");
    // An unusual mode, which neither a default nor the old file would give by chance.
    chmod((folder + "/new.txt").c_str(), 0604);
    Write(folder + "/old.txt", "old");
    CopyFileByEvent(Win(folder + "/old.txt"), Win(folder + "/new.txt"));
    EXPECT_EQ(Read(folder + "/old.txt"), "new content");
    struct stat st;
    ASSERT_EQ(stat((folder + "/old.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u) << "the source's mode, not the work file's";
    EXPECT_FALSE(IsFileHidden(Win(folder + "/old.txt")));
    EXPECT_EQ(Shell("ls " + Quote(folder)).second, "new.txt\nold.txt\n");
}

TEST_F(FileCopyTest, AnEmptyFileIsCreatedEmpty) {
    const std::string folder = Host("f");
    mkdir(folder.c_str(), 0755);
    Write(folder + "/empty", "");
    CopyFileByEvent(Win(folder + "/copy"), Win(folder + "/empty"));
    // Read alone would also give an empty string for a file that was never made.
    EXPECT_TRUE(Exists(folder + "/copy"));
    EXPECT_EQ(Read(folder + "/copy"), "");
}

TEST_F(FileCopyTest, AMissingSourceFailsWithItsPathAndCreatesNothing) {
    const ZTString source = Win(Host("nothing here")), destination = Win(Host("copy"));
    try {
        CopyFileByEvent(destination, source);
        ADD_FAILURE() << "a missing source was copied";
    } catch (const ZTFileException& e) {
        // The error has to name the source, the path that is missing, and not the destination.
        EXPECT_EQ(e.GetCode(), 201);
        EXPECT_TRUE(ZTString::IsEqual(e.GetPath(), source));
    }
    EXPECT_FALSE(Exists(Host("copy")));
}

// A folder meeting a file, and a file meeting a folder: the error names the destination, and what the
// copy had created before is gone while what stood there stays.
TEST_F(FileCopyTest, KindConflictsFailAndUndoWhatWasCreated) {
    struct Case {
        const char* blocker;  // what stands at copy/"b" beforehand
        int code;
    };
    // Code 300 stands for a file of the source meeting a folder, 200 for a folder meeting a file.
    // The code also chooses which of the two set-ups is built below, so a new case needs its own
    // branch.
    for (const Case& c : {Case{"file", 300}, Case{"folder", 200}}) {
        SCOPED_TRACE(c.blocker);
        const std::string source = Host(std::string("src-") + c.blocker), copy = Host(std::string("dst-") + c.blocker);
        mkdir(source.c_str(), 0755);
        mkdir((source + "/a").c_str(), 0755);
        Write(source + "/a/x", "x");
        mkdir(copy.c_str(), 0755);
        if (c.code == 300) {
            Write(source + "/b", "a file");
            mkdir((copy + "/b").c_str(), 0755);
        } else {
            mkdir((source + "/b").c_str(), 0755);
            Write(copy + "/b", "a file in the way");
        }
        try {
            CopyFileByEvent(Win(copy), Win(source));
            ADD_FAILURE() << "the conflict went unnoticed";
        } catch (const ZTFileException& e) {
            EXPECT_EQ(e.GetCode(), c.code);
            EXPECT_TRUE(ZTString::IsEqual(e.GetPath(), Win(copy + "/b")));
        }
        // The folder "a" is in the source but was not in the destination, so it must be gone after
        // the failure, and "b" must still be there. find prints the same names for both cases,
        // whatever kind "b" is.
        EXPECT_EQ(Shell("cd " + Quote(copy) + " && find . | LC_ALL=C sort").second, ".\n./b\n");
        if (c.code == 200) {
            EXPECT_EQ(Read(copy + "/b"), "a file in the way");
        }
    }
}

TEST_F(FileCopyTest, LinksAreNeitherFollowedNorCopied) {
    const std::string source = Host("source"), outside = Host("outside"), copy = Host("copy");
    mkdir(outside.c_str(), 0755);
    Write(outside + "/secret", "outside the tree");
    mkdir(source.c_str(), 0755);
    mkdir((source + "/inner").c_str(), 0755);
    Write(source + "/inner/plain", "plain");
    // Three kinds of link: to a folder outside, to a file outside, and one back to the parent,
    // which would send a copy that follows it round in circles. None may appear in the result, not
    // even as a link.
    ASSERT_EQ(symlink(outside.c_str(), (source + "/to-outside").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/secret").c_str(), (source + "/to-file").c_str()), 0);
    ASSERT_EQ(symlink("..", (source + "/inner/to-parent").c_str()), 0);
    CopyFileByEvent(Win(copy), Win(source));
    EXPECT_EQ(Shell("cd " + Quote(copy) + " && find . | LC_ALL=C sort").second, ".\n./inner\n./inner/plain\n");
}

// The folder copy of the start-up migrations enters no link: a loop back up, a link out, a file link.
TEST_F(FileCopyTest, TheFolderCopyEntersNoLink) {
    const std::string source = Host("source"), outside = Host("outside"), copy = Host("copy");
    mkdir(outside.c_str(), 0755);
    Write(outside + "/secret", "outside the tree");
    mkdir(source.c_str(), 0755);
    mkdir((source + "/Tool").c_str(), 0755);
    Write(source + "/a", "a");
    Write(source + "/Tool/b", "b");
    Write(source + "/Tool/c", "c");
    ASSERT_EQ(symlink("..", (source + "/Tool/loop").c_str()), 0);
    ASSERT_EQ(symlink(outside.c_str(), (source + "/to-outside").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/secret").c_str(), (source + "/to-file").c_str()), 0);
    // The first pass creates the destination and the second meets it already filled. Both must
    // give the same entries, with no link among them.
    for (const bool keepExisting : {false, true}) {
        SCOPED_TRACE(keepExisting);
        CopyFolderFiles(Win(copy), Win(source), keepExisting);
        EXPECT_EQ(Shell("cd " + Quote(copy) + " && find . | LC_ALL=C sort").second, ".\n./Tool\n./Tool/b\n./Tool/c\n./a\n");
    }
    // Nor is a link where a folder goes in the destination written through.
    const std::string other = Host("other");
    mkdir(other.c_str(), 0755);
    // The destination's "Tool" leads outside. A copy that took it for a folder would put "b" and
    // "c" there, which the listing of the outside folder at the end would show.
    ASSERT_EQ(symlink(outside.c_str(), (other + "/Tool").c_str()), 0);
    try {
        CopyFolderFiles(Win(other), Win(source), true);
        ADD_FAILURE() << "the copy went through a link";
    } catch (const ZTFileException& e) {
        EXPECT_EQ(e.GetCode(), 200);
        EXPECT_TRUE(ZTString::IsEqual(e.GetPath(), Win(other + "/Tool")));
    }
    EXPECT_EQ(Shell("ls -A " + Quote(outside)).second, "secret\n");
}

// Links standing in the destination: one where a folder goes refuses the copy, one where a file goes is
// replaced by the file; nothing is ever written through them.
TEST_F(FileCopyTest, LinksInTheDestinationAreNeverFollowed) {
    const std::string source = Host("source"), outside = Host("outside"), copy = Host("copy");
    mkdir(outside.c_str(), 0755);
    Write(outside + "/kept", "outside the copy");
    mkdir(source.c_str(), 0755);
    mkdir((source + "/sub").c_str(), 0755);
    Write(source + "/sub/kept", "from the source");
    Write(source + "/top", "new top");
    // A folder's place.
    mkdir(copy.c_str(), 0755);
    ASSERT_EQ(symlink(outside.c_str(), (copy + "/sub").c_str()), 0);
    try {
        CopyFileByEvent(Win(copy), Win(source));
        ADD_FAILURE() << "the copy went through a link";
    } catch (const ZTFileException& e) {
        // The link counts as something other than a folder in a folder's place, so the code is the
        // same as for a plain file standing there.
        EXPECT_EQ(e.GetCode(), 200);
        EXPECT_TRUE(ZTString::IsEqual(e.GetPath(), Win(copy + "/sub")));
    }
    EXPECT_EQ(Read(outside + "/kept"), "outside the copy");
    EXPECT_EQ(Shell("ls -A " + Quote(outside)).second, "kept\n");
    // The refused copy must leave no part of itself behind, and this includes a file that has
    // nothing to do with the link.
    EXPECT_FALSE(Exists(copy + "/top"));
    // A file's place, the link aiming at a file outside and a dangling one.
    ASSERT_EQ(unlink((copy + "/sub").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/kept").c_str(), (copy + "/top").c_str()), 0);
    mkdir((copy + "/sub").c_str(), 0755);
    // A dangling link: writing through it would create "new" outside, so the outside listing must
    // still show "kept" alone.
    ASSERT_EQ(symlink((outside + "/new").c_str(), (copy + "/sub/kept").c_str()), 0);
    CopyFileByEvent(Win(copy), Win(source));
    EXPECT_EQ(Read(outside + "/kept"), "outside the copy");
    EXPECT_EQ(Shell("ls -A " + Quote(outside)).second, "kept\n");
    // Files are listed first, then links. The second find has to print nothing, which shows that
    // the links were replaced by files and not merely left beside them.
    EXPECT_EQ(Shell("cd " + Quote(copy) + " && find . -type f | LC_ALL=C sort && find . -type l").second,
              "./sub/kept\n./top\n");
    EXPECT_EQ(Read(copy + "/top"), "new top");
    EXPECT_EQ(Read(copy + "/sub/kept"), "from the source");
}

TEST_F(FileCopyTest, TheRecordReadsAsEmptyWhenAbsentOrOfAnotherType) {
    ZTEvent event;
    SFileCopyParameter record;
    // A value the getter has to overwrite: it resets the record when the event has none, so
    // nothing stale stays in a reused one.
    record.stage = 9;
    GetFileCopyParameter(record, event);
    EXPECT_EQ(record.stage, 0);
    EXPECT_FALSE(record.source);
    // The key now holds a plain integer instead of the record, which must read as if it were
    // absent.
    event.GetParameters().SetInt64Value(FileCopyParameterKey, 5);
    EXPECT_EQ(GetFileCopyTotal(event), 0);
    // Setting a field replaces the integer by a record, and setting the second field must keep the
    // first; both are checked below.
    SetFileCopySource(event, ZTString("C:\\a"));
    SetFileCopyDestination(event, ZTString("C:\\b"));
    GetFileCopyParameter(record, event);
    ASSERT_TRUE(record.source && record.destination);
    EXPECT_TRUE(ZTString::IsEqual(*record.source, ZTString("C:\\a")));
    EXPECT_TRUE(ZTString::IsEqual(*record.destination, ZTString("C:\\b")));
}

// ---- As a job ----

class FileCopyJobTest : public ::testing::Test {
protected:
    // The test clock comes first so that the job's timing is under the test's control. Pool and
    // window exist before the job thread, because its reports travel through them.
    void SetUp() override {
        w32c::clock::EnableTestClock();
        ZTIdentifierRegistry::Create();
        CreateEventPool();
        window = std::make_unique<apptest::TestMessageWindow>();
        ZTJobThread::Create();
    }
    void TearDown() override {
        SetFileCopyReportHook(nullptr);
        // The request does not wait for the thread. Its end is noticed while the window's messages
        // are pumped, so the thread object, the window and the pool may go no sooner than that.
        ZTJobThread::RequestQuit();
        window->PumpUntil([&] { return window->jobThreadEnded; }, "the job thread's end");
        ZTJobThread::Destroy();
        window.reset();
        DestroyEventPool();
        w32c::clock::DisableTestClock();
    }

    // Each report is copied into the list, in order of arrival, and answered with 1. The returned
    // id is what RequestCancel needs.
    uint64_t Start(const std::string& destination, const std::string& source) {
        return StartFileCopyJob(Win(destination), Win(source), ZTJobThread::Receiver([this](ZTEvent& report) {
                                    reports.push_back(report);
                                    return 1u;
                                }),
                                2);
    }

    // The final report's result code. The final report is sent, so it may overtake progress reports still
    // queued: the wait goes on until the progress of stage 5 has come too.
    int32_t PumpUntilEnded() {
        window->PumpUntil([&] { return Final() && !Progress().empty() && Progress().back() == kFileCopyEnded; },
                          "the copy's final report");
        return Final() ? ZTJob::GetResultCode(*Final()) : 0;
    }

    // The first report that is not progress, or null while none has come. The pointer leads into
    // the vector, so it must not be kept across further pumping, which may add reports and move
    // them.
    const ZTEvent* Final() const {
        for (const ZTEvent& r : reports)
            if (ZTJob::GetResultCode(r) != ZTJob::kResultProgress) return &r;
        return nullptr;
    }

    // The stages of the progress reports, in the order posted.
    std::vector<int32_t> Progress() const {
        std::vector<int32_t> stages;
        for (const ZTEvent& r : reports)
            if (ZTJob::GetResultCode(r) == ZTJob::kResultProgress) stages.push_back(GetFileCopyStage(r));
        return stages;
    }

    std::unique_ptr<apptest::TestMessageWindow> window;
    std::vector<ZTEvent> reports;
};

TEST_F(FileCopyJobTest, StagesComeInOrderAndProgressIsPostedAtMostEvery100Ms) {
    const std::string source = Host("source"), copy = Host("copy");
    mkdir(source.c_str(), 0755);
    // Many tiny files give many stage-3 reports in a row, and the large file adds those for its
    // blocks; without them there would be little for the limit to hold back.
    for (int i = 0; i < 30; ++i) Write(source + "/f" + std::to_string(100 + i), "z");
    std::mt19937 random(5);
    Write(source + "/large", RandomBytes(random, 5 * 0x100000));
    // Every report moves the test clock by 30 ms; the time of each stage-3 report is noted by its count.
    std::mutex lock;
    // The hook runs on the job's side and the test reads on its own, hence the lock. The done
    // count serves as the key that links a posted report with the time it was made.
    std::map<int64_t, uint64_t> timeOfDone;
    SetFileCopyReportHook([&](const SFileCopyParameter& record, int32_t) {
        // At 30 ms per report, three reports make 90 ms and the fourth 120, so after one posted
        // report at least three more in the copying stage are held back.
        w32c::clock::Advance(30);
        if (record.stage != kFileCopyCopying) return;
        std::lock_guard<std::mutex> g(lock);
        timeOfDone[record.done] = w32c::clock::MonotonicMs();
    });
    Start(copy, source);
    EXPECT_EQ(PumpUntilEnded(), kFileCopyCompleted);
    const std::vector<int32_t> stages = Progress();
    EXPECT_TRUE(std::is_sorted(stages.begin(), stages.end()));
    for (int32_t stage = 1; stage <= 5; ++stage)
        EXPECT_NE(std::find(stages.begin(), stages.end(), stage), stages.end()) << "stage " << stage;
    std::vector<uint64_t> posted;
    for (const ZTEvent& r : reports) {
        if (GetFileCopyStage(r) != kFileCopyCopying) continue;
        std::lock_guard<std::mutex> g(lock);
        // The lookup fails for a count the hook never saw, so a posted report with an invented
        // done value is caught here.
        posted.push_back(timeOfDone.at(GetFileCopyDone(r)));
    }
    // Two posted reports are the least that give a gap to measure. The next check shows that some
    // were held back, without which the gaps would prove little.
    ASSERT_GE(posted.size(), 2u);
    EXPECT_LT(posted.size(), timeOfDone.size()) << "stage-3 reports were all posted";
    for (size_t i = 1; i < posted.size(); ++i) EXPECT_GE(posted[i] - posted[i - 1], 100u);
    ASSERT_TRUE(Final());
    EXPECT_EQ(GetFileCopyStage(*Final()), kFileCopyEnded);
    // A folder counts as 1 and a file as its bytes: 1 for the root, 30 files of one byte, and 5
    // MiB, together 5242911.
    EXPECT_EQ(GetFileCopyTotal(*Final()), 1 + 30 + 5 * 0x100000);
    EXPECT_EQ(GetFileCopyDone(*Final()), GetFileCopyTotal(*Final()));
    EXPECT_EQ(Read(copy + "/large"), Read(source + "/large"));
}

// Cancelled in the third of five files: what the copy created goes, the replaced file keeps its old content.
TEST_F(FileCopyJobTest, ACancelInTheThirdFileUndoesTheCopy) {
    const std::string source = Host("source"), copy = Host("copy");
    // One byte more than a block, so each file takes two blocks and a report can fall in the
    // middle of a file.
    const int64_t size = 0x100000 + 1;
    std::mt19937 random(7);
    mkdir(source.c_str(), 0755);
    mkdir((source + "/a").c_str(), 0755);
    mkdir((source + "/c").c_str(), 0755);
    for (const char* name : {"/a/1", "/a/2", "/b", "/c/3", "/c/4"}) Write(source + name, RandomBytes(random, size));
    mkdir(copy.c_str(), 0755);
    // The third file replaces an existing one, so the cancel is tested on a replacement as well as
    // on new files and folders.
    Write(copy + "/b", "old b");
    const std::string before = Shell("cd " + Quote(copy) + " && find . | LC_ALL=C sort").second;
    // The first report inside "b", the third file (after the root and "a", one report per 1 MiB block).
    const int64_t heldAt = 2 + 2 * size + 0x100000;
    std::atomic<bool> held{false};
    SetFileCopyReportHook([&](const SFileCopyParameter& record, int32_t) {
        // Moves the clock by the full interval, so no report is held back for coming too early.
        w32c::clock::Advance(100);
        if (record.stage != kFileCopyCopying || record.done != heldAt) return;
        held = true;
        // Tells the test's thread that the point is reached; it shows up in window->received,
        // which the test waits for before it cancels.
        PostEventToApplication(ZTEvent(HeldNotice), 0);
        // Held until the cancel request reaches this job's queue.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 30000, QS_POSTMESSAGE);
    });
    const uint64_t id = Start(copy, source);
    window->PumpUntil([&] { return !window->received.empty(); }, "the copy to reach the third file");
    // Makes sure that the event came from the hook at the chosen point, so the cancel really falls
    // inside "b".
    ASSERT_TRUE(held);
    ZTJobThread::RequestCancel(id);
    EXPECT_EQ(PumpUntilEnded(), kFileCopyStopped);
    // The listing equals the one taken beforehand, so "a", "c" and any work file are gone.
    EXPECT_EQ(Shell("cd " + Quote(copy) + " && find . | LC_ALL=C sort").second, before);
    EXPECT_EQ(Read(copy + "/b"), "old b");
    const std::vector<int32_t> stages = Progress();
    ASSERT_GE(stages.size(), 2u);
    // A stopped copy still passes through the finishing stage before it reports its end, as the
    // last two stages show.
    EXPECT_EQ(stages[stages.size() - 2], kFileCopyFinishing);
    EXPECT_EQ(stages.back(), kFileCopyEnded);
    EXPECT_EQ(GetFileCopyStage(*Final()), kFileCopyEnded);
}

TEST_F(FileCopyJobTest, AReplaceRefusedByAnOpenDestinationKeepsTheOldFileAndFails) {
    const std::string folder = Host("f");
    mkdir(folder.c_str(), 0755);
    Write(folder + "/new", "new content");
    Write(folder + "/old", "old content");
    // Held open by another without delete sharing: it cannot be moved over.
    HANDLE open = CreateFileW(Win(folder + "/old").GetBuffer(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // Without this handle there would be no sharing conflict, and the copy would simply succeed.
    // It stays open until the job has ended.
    ASSERT_NE(open, INVALID_HANDLE_VALUE);
    Start(folder + "/old", folder + "/new");
    EXPECT_EQ(PumpUntilEnded(), kFileCopyFailed);
    CloseHandle(open);
    EXPECT_EQ(GetFileCopyStage(*Final()), kFileCopyEnded);
    EXPECT_EQ(Read(folder + "/old"), "old content");
    // The refused replacement must leave no third name in the folder next to the two files.
    EXPECT_EQ(Shell("ls " + Quote(folder)).second, "new\nold\n");
}

TEST_F(FileCopyJobTest, AMissingSourceEndsAsFailed) {
    Start(Host("copy"), Host("missing"));
    // As a job the missing source comes back as a result code, where the direct call throws. The
    // last report still carries the ended stage, so a receiver can rely on that stage after a
    // failure too.
    EXPECT_EQ(PumpUntilEnded(), kFileCopyFailed);
    EXPECT_EQ(GetFileCopyStage(*Final()), kFileCopyEnded);
    EXPECT_FALSE(Exists(Host("copy")));
}

} // namespace
