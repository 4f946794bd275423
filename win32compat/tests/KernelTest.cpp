#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "win32compat/kernel/Clock.h"
#include "win32compat/kernel/DataRoot.h"
#include "win32compat/kernel/Handles.h"
#include "win32compat/kernel/LockFiles.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/kernel/RunFolder.h"
#include "win32compat/kernel/Utf.h"
#include "win32compat/Windows.h"
#include "testkit/ForkWhileHeld.h"
#include "testkit/SideNames.h"
#include "win32compat/tests/FilesTestHelpers.h"

namespace {

struct Flag : w32c::KernelObject {
    bool on = false;
    bool Waitable() const override { return true; }
    w32c::WaitState Poll(bool) override { return on ? w32c::WaitState::Signaled : w32c::WaitState::NotSignaled; }
};

TEST(Handles, CloseTwiceFailsWithInvalidHandle) {
    HANDLE h = w32c::NewHandle(std::make_shared<Flag>());
    EXPECT_TRUE(CloseHandle(h));
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST(Handles, WaitTimesOutOnTheTestClockAndWakesOnSignal) {
    w32c::clock::EnableTestClock(0xFFFFF000ull);
    auto f = std::make_shared<Flag>();
    HANDLE h = w32c::NewHandle(f);
    EXPECT_EQ(WaitForSingleObject(h, 0), DWORD(WAIT_TIMEOUT));
    // Keep moving the clock until the wait has ended: an advance made before the wait began counts for nothing.
    std::atomic<bool> waited{false};
    std::thread t([&] {
        while (!waited) {
            w32c::clock::Advance(1000);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const uint64_t before = w32c::clock::MonotonicMs();
    EXPECT_EQ(WaitForSingleObject(h, 4000), DWORD(WAIT_TIMEOUT));
    EXPECT_GE(w32c::clock::MonotonicMs() - before, 4000u);
    waited = true;
    t.join();
    std::thread s([&] {
        std::lock_guard<std::mutex> g(w32c::KernelLock());
        f->on = true;
        w32c::SignalChanged();
    });
    EXPECT_EQ(WaitForSingleObject(h, INFINITE), DWORD(WAIT_OBJECT_0));
    s.join();
    CloseHandle(h);
    w32c::clock::DisableTestClock();
}

TEST(Handles, WaitAnyAnswersTheFirstSignalledIndex) {
    auto a = std::make_shared<Flag>(), b = std::make_shared<Flag>();
    b->on = true;
    HANDLE hs[2] = {w32c::NewHandle(a), w32c::NewHandle(b)};
    EXPECT_EQ(WaitForMultipleObjects(2, hs, FALSE, 0), DWORD(WAIT_OBJECT_0 + 1));
    EXPECT_EQ(WaitForMultipleObjects(2, hs, TRUE, 0), DWORD(WAIT_TIMEOUT));
    a->on = true;
    EXPECT_EQ(WaitForMultipleObjects(2, hs, TRUE, 0), DWORD(WAIT_OBJECT_0));
    CloseHandle(hs[0]);
    CloseHandle(hs[1]);
}

TEST(Utf, MalformedBytesBecomeOneReplacementPerMaximalSubpart) {
    struct Case {
        std::string in;
        std::u16string out;
    } cases[] = {
        {"abc", u"abc"},
        {"\xE3\x81\x82", u"\u3042"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\xE3\x81", u"\uFFFD"},                 // truncated sequence: one replacement
        {"\xE3\x81x", u"\uFFFDx"},
        {"\xC0\xAF", u"\uFFFD\uFFFD"},          // overlong lead is never valid
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\x80", u"\uFFFD"},
    };
    for (auto& c : cases) EXPECT_EQ(w32c::Utf8ToUtf16(c.in), c.out) << c.in;
    EXPECT_EQ(w32c::Utf16ToUtf8(u"\U0001F600\u3042"), "\xF0\x9F\x98\x80\xE3\x81\x82");
    EXPECT_EQ(w32c::Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(Utf, HostBytesThatAreNotUtf8ComeBackUnchanged) {
    struct Case {
        std::string host;
        std::u16string wide;
    } cases[] = {
        {"plain", u"plain"},
        {"caf\xE9.txt", u"caf\xDCE9.txt"},                         // Latin-1
        {"\xC3\xA9\xE9", u"\u00E9\xDCE9"},                          // valid and malformed side by side
        {"\xE3\x81x", u"\xDCE3\xDC81x"},                             // truncated sequence: byte by byte
        {"\xED\xB2\x80", u"\xDCED\xDCB2\xDC80"},                    // an encoded surrogate is malformed
        {"\xFF\xFE\x80", u"\xDCFF\xDCFE\xDC80"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(w32c::HostToWide(c.host), c.wide) << c.host;
        EXPECT_EQ(w32c::WideToHost(c.wide), c.host) << c.host;
    }
    // Other lone surrogates have no byte to stand for.
    EXPECT_EQ(w32c::WideToHost(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(w32c::WideToHost(std::u16string(1, char16_t(0xDC41))), "\xEF\xBF\xBD");
}

TEST(DataRoot, FollowsThePrefixOfTheTest) {
    const char* p = std::getenv("QUILVANE_PREFIX");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(w32c::DataRoot(), p);
    EXPECT_EQ(w32c::DriveC(), std::string(p) + "/drive_c");
    std::string run = w32c::PrivateFolder("run");
    ASSERT_FALSE(run.empty());
    struct stat st;
    ASSERT_EQ(lstat(run.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Without a home folder the root lies in /tmp, which every user writes in: a folder there that another
// user made is refused, one of our own kept private. Each case runs in a child with a /tmp of its own and
// a user id that has no passwd entry.
TEST(DataRoot, WithoutAHomeTheSharedFolderIsOursOrRefused) {
    struct Case {
        const char* name;
        uid_t maker;  // who made the folder first (0: nobody)
        bool accepted;
    } cases[] = {{"made here", 0, true}, {"made by another user", 54322, false}, {"ours, left open", 54321, true}};
    for (const Case& c : cases) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount("none", "/tmp", "tmpfs", 0, "mode=1777") != 0)
                _exit(77);
            if (c.maker) {
                for (const char* dir : {"/tmp/.local", "/tmp/.local/share"}) mkdir(dir, 01777), chmod(dir, 01777);
                mkdir("/tmp/.local/share/quilvane", 0777);
                chmod("/tmp/.local/share/quilvane", 0777);
                if (chown("/tmp/.local/share/quilvane", c.maker, c.maker) != 0) _exit(78);
            }
            unsetenv("QUILVANE_PREFIX");
            unsetenv("HOME");
            if (setuid(54321) != 0) _exit(77);
            const std::string root = w32c::DataRoot();
            struct stat st{};
            // Without a root, drive C: maps nowhere, never onto the host's own folders.
            if (root.empty()) _exit(w32c::ToUnixPath(u"C:\\tmp", false).empty() ? 2 : 5);
            if (root != "/tmp/.local/share/quilvane" || lstat(root.c_str(), &st) != 0) _exit(3);
            _exit(st.st_uid == 54321 && (st.st_mode & 0777) == 0700 ? 1 : 4);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << c.name;
        if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no private mount namespace or user switch here";
        EXPECT_EQ(WEXITSTATUS(status), c.accepted ? 1 : 2) << c.name;
    }
}

// A regular file whose read fails half-way is not read, rather than read as the part that came.
TEST(PlainFiles, AReadThatFailsReadsNothing) {
    std::string bytes = "stale";
    EXPECT_FALSE(w32c::ReadPlainFile(u"Z:\\proc\\self\\mem", bytes, 1 << 20));
    EXPECT_TRUE(bytes.empty());
    ASSERT_TRUE(w32c::WritePlainFile(u"C:\\plain.bin", std::string("whole")));
    EXPECT_TRUE(w32c::ReadPlainFile(u"C:\\plain.bin", bytes, 1 << 20));
    EXPECT_EQ(bytes, "whole");
}

namespace {

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A dead process's number: a child's, waited for.
pid_t DeadPid() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

} // namespace

// The writers that make side files beside a target through the one side-file maker: each is killed at its
// step with its side file left, and then writes the target whole. A move across disks moves from the
// other disk's folder given (a tmpfs).
struct SSideFileWriter {
    const char* what;
    const char* killedAt;
    bool (*write)(const std::u16string& target, const std::string& bytes, const std::string& otherDisk);
    bool acrossDisks = false;
};

const std::vector<SSideFileWriter>& SideFileWriters() {
    static const std::vector<SSideFileWriter> writers = {
        {"a plain write", "written", [](const std::u16string& target, const std::string& bytes, const std::string&) {
             return w32c::WritePlainFile(target, bytes);
         }},
        {"a copy over a file", "created", [](const std::u16string& target, const std::string& bytes, const std::string&) {
             std::ofstream(w32c::ToUnixPath(u"C:\\copied.bin", true), std::ios::binary) << bytes;
             return CopyFileW(u"C:\\copied.bin", target.c_str(), FALSE) != FALSE;
         }},
        {"a copy to a new file", "created", [](const std::u16string& target, const std::string& bytes, const std::string&) {
             std::ofstream(w32c::ToUnixPath(u"C:\\copied.bin", true), std::ios::binary) << bytes;
             DeleteFileW(target.c_str());
             return CopyFileW(u"C:\\copied.bin", target.c_str(), TRUE) != FALSE;
         }},
        {"a move across disks", "created",
         [](const std::u16string& target, const std::string& bytes, const std::string& otherDisk) {
             std::ofstream(otherDisk + "/moved.bin", std::ios::binary) << bytes;
             const std::u16string from = w32c::ToWindowsPath(otherDisk + "/moved.bin");
             return MoveFileExW(from.c_str(), target.c_str(), MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING) != FALSE;
         },
         true},
    };
    return writers;
}

const char* gKilledAt = "";

// A user's file, folder or link at every side-name form of the table beside the target, before the writers of
// the table write it twice: the target is written whole each time, and what the user put there stays as it was.
TEST(PlainFiles, WhatAUserKeepsAtASideNameStaysThroughEveryWriter) {
    const std::string folder = w32c::ToUnixPath(u"C:\\sidenames", true);
    const std::u16string target = u"C:\\sidenames\\p.bin";
    const filetest::SmallMount otherDisk("4m");
    for (const SSideFileWriter& writer : SideFileWriters()) {
        if (writer.acrossDisks && !otherDisk.Ok()) {
            std::cout << "no other disk can be mounted here: " << writer.what << " is not tried\n";
            continue;
        }
        for (const auto& form : testkit::SideNameForms()) {
            for (const auto& way : testkit::SideNameWays()) {
                if (way.way == testkit::ESideNameWay::EntryBefore || way.way == testkit::ESideNameWay::EntryAfter) continue;
                SCOPED_TRACE(std::string(writer.what) + ", " + form.what + " as " + way.what);
                std::filesystem::create_directories(folder);
                const std::string name = form.form("p.bin"), at = folder + "/" + name;
                if (way.way == testkit::ESideNameWay::UserFile) std::ofstream(at) << "mine";
                if (way.way == testkit::ESideNameWay::Folder) std::filesystem::create_directory(at);
                if (way.way == testkit::ESideNameWay::Link) std::filesystem::create_symlink("elsewhere", at);
                for (const char* bytes : {"first", "second"}) {
                    ASSERT_TRUE(writer.write(target, bytes, otherDisk.Path()));
                    std::string read;
                    EXPECT_TRUE(w32c::ReadPlainFile(target, read, 64));
                    EXPECT_EQ(read, bytes);
                }
                std::vector<std::string> expected{name, "p.bin"};
                std::sort(expected.begin(), expected.end());
                EXPECT_EQ(FolderNames(folder), expected);
                if (way.way == testkit::ESideNameWay::UserFile) {
                    std::ifstream in(at);
                    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "mine");
                } else if (way.way == testkit::ESideNameWay::Folder) {
                    EXPECT_TRUE(std::filesystem::is_directory(at));
                } else {
                    EXPECT_TRUE(std::filesystem::is_symlink(at));
                }
                std::filesystem::remove_all(folder);
            }
        }
    }
}

// A side file's name does not grow with its target's: files of the longest names are written whole by every
// writer of the table, and nothing else is left beside them.
TEST(PlainFiles, FilesOfTheLongestNamesAreWrittenWhole) {
    const filetest::SmallMount otherDisk("4m");
    for (const SSideFileWriter& writer : SideFileWriters()) {
        if (writer.acrossDisks && !otherDisk.Ok()) {
            std::cout << "no other disk can be mounted here: " << writer.what << " is not tried\n";
            continue;
        }
        for (const auto& row : testkit::TargetNames()) {
            if (!row.holdable) continue;
            SCOPED_TRACE(writer.what + (", " + std::string(row.what)) + " (" + std::to_string(row.onDisk.size()) + " bytes)");
            const std::u16string path = u"C:\\long\\" + w32c::Utf8ToUtf16(row.onDisk);
            const std::string folder = w32c::ToUnixPath(u"C:\\long", true);
            std::filesystem::create_directories(folder);
            ASSERT_TRUE(writer.write(path, "first", otherDisk.Path()));
            ASSERT_TRUE(writer.write(path, "second", otherDisk.Path()));
            std::string bytes;
            EXPECT_TRUE(w32c::ReadPlainFile(path, bytes, 1 << 20));
            EXPECT_EQ(bytes, "second");
            EXPECT_EQ(FolderNames(folder), std::vector<std::string>{row.onDisk});
            std::filesystem::remove_all(folder);
        }
    }
}

// A side file is known by its lock and mark, never by its name: a user's file and link named like one of a
// process that is gone stay, and a killed writer's goes at the next write of its target, even when its
// process number has been given again.
TEST(PlainFiles, SideFilesAreKnownByTheirMarkNotTheirName) {
    const std::string folder = w32c::ToUnixPath(u"C:\\plainside", true);
    const std::u16string target = u"C:\\plainside\\p.bin";
    const filetest::SmallMount otherDisk("4m");
    for (const SSideFileWriter& writer : SideFileWriters()) {
        SCOPED_TRACE(writer.what);
        if (writer.acrossDisks && !otherDisk.Ok()) {
            std::cout << "no other disk can be mounted here: " << writer.what << " is not tried\n";
            continue;
        }
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/p.bin") << "old";
        const std::string dead = std::to_string(DeadPid());
        const std::string userFile = ".p.bin." + dead + ".0.new", userLink = ".p.bin." + dead + ".1.new";
        {
            std::ofstream(folder + "/" + userFile) << "mine";
        }
        std::filesystem::create_symlink("elsewhere", folder + "/" + userLink);
        gKilledAt = writer.killedAt;
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            w32c::SetPlainFileWriteHook([](const char* step) {
                if (std::string_view(step) == gKilledAt) _exit(0);
            });
            writer.write(target, "killed", otherDisk.Path());
            _exit(3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0);
        std::string left;
        for (const std::string& name : FolderNames(folder))
            if (name != userFile && name != userLink && name != "p.bin") left = name;
        // The first of the target's own side names: the user's files bear the earlier form's.
        ASSERT_EQ(left, ".p.bin.0.new");
        // Put at a name of the earlier form whose process number was given to a living process (the first
        // one's), as an earlier build's writer killed there left it: the next run's first write sweeps it.
        const std::string reused = ".p.bin.1.7.new";
        std::filesystem::rename(folder + "/" + left, folder + "/" + reused);
        ASSERT_TRUE(writer.write(target, "whole", otherDisk.Path()));
        EXPECT_EQ(FolderNames(folder), (std::vector<std::string>{userFile, userLink, "p.bin"}));
        std::string bytes;
        EXPECT_TRUE(w32c::ReadPlainFile(target, bytes, 64));
        EXPECT_EQ(bytes, "whole");
        EXPECT_TRUE(w32c::ReadPlainFile(u"C:\\plainside\\" + std::u16string(userFile.begin(), userFile.end()), bytes, 64));
        EXPECT_EQ(bytes, "mine");
        EXPECT_TRUE(std::filesystem::is_symlink(folder + "/" + userLink));
        std::filesystem::remove_all(folder);
    }
}

// A killed writer's side file of the earlier form beside another target of the folder: the run's first write into
// the folder, to a different target, lists the folder once, so that listing takes it too; no later write lists again.
TEST(PlainFiles, TheFirstWriteIntoAFolderSweepsEarlierSideFilesOfEveryTarget) {
    const std::string folder = w32c::ToUnixPath(u"C:\\plainsweepall", true);
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/b.bin") << "old";
    const std::string left = ".b.bin." + std::to_string(DeadPid()) + ".0.new";
    {
        const int fd = open((folder + "/" + left).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(w32c::MarkOwnFile(fd)) << "the file system keeps no mark";
        close(fd);
    }
    ASSERT_TRUE(w32c::WritePlainFile(u"C:\\plainsweepall\\a.bin", "a"));
    ASSERT_TRUE(w32c::WritePlainFile(u"C:\\plainsweepall\\b.bin", "b"));
    EXPECT_EQ(FolderNames(folder), (std::vector<std::string>{"a.bin", "b.bin"}));
    std::filesystem::remove_all(folder);
}

// A fork while another thread holds the lock of the folders the run's writes have listed: the child's first
// write into a folder, which asks for that lock, ends within its limit.
TEST(PlainFiles, AChildForkedWhileAnotherThreadHoldsTheFolderMemoryWritesAtOnce) {
    const std::string folder = w32c::ToUnixPath(u"C:\\forkwhileheld", true);
    std::filesystem::create_directories(folder);
    EXPECT_EQ(testkit::ForkWhileHeld(w32c::HoldFolderMemoryForTests,
                                     [] { return w32c::WritePlainFile(u"C:\\forkwhileheld\\a.bin", "a") ? 0 : 1; }),
              "");
    std::filesystem::remove_all(folder);
}

// A fork while another thread holds a lock that each path's resolution asks for (the remembered resolutions',
// the data root's, which each path on drive C: asks for) or each handle's making: the child's write and its
// handle end within its limit.
TEST(PlainFiles, AChildForkedWhileAnotherThreadResolvesAPathWritesAtOnce) {
    const struct {
        const char* what;
        testkit::LockHolder hold;
    } holders[] = {{"the remembered resolutions", w32c::HoldPathCacheForTests},
                   {"the data root", w32c::HoldDataRootForTests},
                   {"the handle table", w32c::HoldHandleTableForTests}};
    const std::string folder = w32c::ToUnixPath(u"C:\\forkwhilepaths", true);
    for (const auto& holder : holders) {
        SCOPED_TRACE(holder.what);
        std::filesystem::create_directories(folder);
        EXPECT_EQ(testkit::ForkWhileHeld(holder.hold,
                                         [] {
                                             if (!w32c::WritePlainFile(u"C:\\forkwhilepaths\\b.bin", "b")) return 1;
                                             const HANDLE made = CreateEventW(nullptr, TRUE, FALSE, nullptr);
                                             return made && CloseHandle(made) ? 0 : 2;
                                         }),
                  "");
        std::filesystem::remove_all(folder);
    }
}

// Each side-file writer killed at every step of its write, from the side file's making on: the next write
// leaves nothing beside the target but what was there before, and the target whole.
TEST(PlainFiles, AWriterKilledAtAnyStepLeavesNothingPastTheNextWrite) {
    const std::string folder = w32c::ToUnixPath(u"C:\\plainkill", true);
    const std::u16string target = u"C:\\plainkill\\k.bin";
    for (const SSideFileWriter& writer : SideFileWriters()) {
        if (writer.acrossDisks) continue;
        for (const char* step : {"opened", "created", "written", "synced"}) {
            SCOPED_TRACE(std::string(writer.what) + ", killed at " + step);
            std::filesystem::create_directories(folder);
            std::ofstream(folder + "/k.bin") << "old";
            gKilledAt = step;
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                w32c::SetPlainFileWriteHook([](const char* at) {
                    if (std::string_view(at) == gKilledAt) raise(SIGKILL);
                });
                writer.write(target, "killed", "");
                _exit(3);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            // A writer that never passes the step ends whole; either way the next write finds nothing of it.
            ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 3));
            ASSERT_TRUE(writer.write(target, "whole", ""));
            EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"k.bin"});
            std::string bytes;
            EXPECT_TRUE(w32c::ReadPlainFile(target, bytes, 64));
            EXPECT_EQ(bytes, "whole");
            std::filesystem::remove_all(folder);
        }
    }
}

// The folder whose fresh side file gSweeperHold takes, as a sweep beside it would, before its writer locks it.
std::string gRaceFolder;
int gSweeperHold = -1;

// A sweep of another writer of the same target that opened a fresh side file before its writer locked it
// holds its lock a moment: the writer makes another and writes its target whole all the same.
TEST(PlainFiles, AWriterWhoseFreshSideFileASweepHoldsStillWrites) {
    // Only a side file named as it is made is seen before its writer locks it.
    struct SNamedFirst {
        SNamedFirst() { w32c::SetNoNamelessSideFilesForTests(true); }
        ~SNamedFirst() { w32c::SetNoNamelessSideFilesForTests(false); }
    } namedFirst;
    gRaceFolder = w32c::ToUnixPath(u"C:\\race", true);
    const std::u16string target = u"C:\\race\\r.bin";
    for (const SSideFileWriter& writer : SideFileWriters()) {
        if (writer.acrossDisks) continue;
        SCOPED_TRACE(writer.what);
        std::filesystem::create_directories(gRaceFolder);
        std::ofstream(gRaceFolder + "/r.bin") << "old";
        gSweeperHold = -1;
        w32c::SetPlainFileWriteHook([](const char* step) {
            if (std::string_view(step) != "opened" || gSweeperHold >= 0) return;
            for (const std::string& name : FolderNames(gRaceFolder)) {
                if (name.rfind(".r.bin.", 0) != 0) continue;
                gSweeperHold = open((gRaceFolder + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
                if (gSweeperHold >= 0 && flock(gSweeperHold, LOCK_EX | LOCK_NB) != 0) ADD_FAILURE() << "not taken";
            }
        });
        const bool written = writer.write(target, "whole", "");
        w32c::SetPlainFileWriteHook(nullptr);
        EXPECT_GE(gSweeperHold, 0) << "no side file was held";
        if (gSweeperHold >= 0) close(gSweeperHold);
        EXPECT_TRUE(written);
        std::string bytes;
        EXPECT_TRUE(w32c::ReadPlainFile(target, bytes, 64));
        EXPECT_EQ(bytes, "whole");
        EXPECT_EQ(FolderNames(gRaceFolder), std::vector<std::string>{"r.bin"});
        std::filesystem::remove_all(gRaceFolder);
    }
}

constexpr const char16_t* kAttributed = u"C:\\attributed.txt";

// The name of the stored attributes of kAttributed where the file system keeps none of its own.
std::string AttributeEntry() {
    struct stat st;
    if (stat(w32c::ToUnixPath(kAttributed, false).c_str(), &st) != 0) return "missing";
    return std::to_string(uint64_t(st.st_dev)) + "-" + std::to_string(uint64_t(st.st_ino));
}

// The writers of the data root's own files, each with the temporary name it once used beside its target.
struct SSystemFileWriter {
    const char* what;
    std::string (*folder)();
    std::string (*target)();
    std::string (*oldTemporary)(pid_t writer);
    bool (*write)();
    mode_t mode;
};

const std::vector<SSystemFileWriter>& SystemFileWriters() {
    static const std::vector<SSystemFileWriter> writers = {
        {"the registry", [] { return w32c::PrivateFolder("registry"); }, [] { return std::string("HKCU.reg"); },
         [](pid_t) { return std::string("HKCU.reg.tmp"); },
         [] {
             HKEY key = nullptr;
             if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Side", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                 nullptr) != ERROR_SUCCESS)
                 return false;
             const DWORD value = 7;
             const bool set = RegSetValueExW(key, u"v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
                              ERROR_SUCCESS;
             RegCloseKey(key);
             return set;
         },
         0600},
        {"the protection key", [] { return w32c::PrivateFolder("protect"); }, [] { return std::string("user.key"); },
         [](pid_t writer) { return "user.key." + std::to_string(writer) + ".part"; },
         [] {
             BYTE plain[] = {1, 2, 3};
             DATA_BLOB in{DWORD(sizeof plain), plain}, out{};
             if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return false;
             LocalFree(out.pbData);
             return true;
         },
         0600},
        {"the clipboard's index", [] { return w32c::RunFolder() + "/clipboard"; }, [] { return std::string("index"); },
         [](pid_t writer) { return "index.tmp" + std::to_string(writer); },
         [] { return OpenClipboard(nullptr) && EmptyClipboard() && CloseClipboard(); }, 0600},
        {"a stored attribute entry", [] { return w32c::DataRoot() + "/attributes.side.d"; }, [] { return AttributeEntry(); },
         [](pid_t writer) { return AttributeEntry() + "." + std::to_string(writer) + ".new"; },
         [] {
             // Flipped each time, so that each write changes the entry.
             const DWORD now = GetFileAttributesW(kAttributed);
             return SetFileAttributesW(kAttributed, now & FILE_ATTRIBUTE_HIDDEN ? FILE_ATTRIBUTE_NORMAL
                                                                                : FILE_ATTRIBUTE_HIDDEN) != FALSE;
         },
         0600},
    };
    return writers;
}

// A writer of the data root's own files killed once its side file is made leaves that side file, and the next
// write of the same file deletes it, known by its mark; a user's file of the temporary name such a writer
// once used stays, and the file keeps its mode.
TEST(PlainFiles, SystemFilesWritersKilledLeaveNothingPastTheirNextWrite) {
    std::ofstream(w32c::ToUnixPath(kAttributed, true)) << "attributed";
    struct SideRecordOnly {
        SideRecordOnly() { w32c::UseSideRecordOnly(true); }
        ~SideRecordOnly() { w32c::UseSideRecordOnly(false); }
    } sideRecordOnly;
    for (const SSystemFileWriter& writer : SystemFileWriters()) {
        SCOPED_TRACE(writer.what);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            w32c::SetPlainFileWriteHook([](const char* step) {
                if (std::string_view(step) == "created") _exit(0);
            });
            writer.write();
            _exit(3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0) << "the writer made no marked side file";
        const std::string folder = writer.folder();
        const std::string target = writer.target();
        const std::string sidePrefix = "." + target + ".";
        const auto sideFiles = [&] {
            std::vector<std::string> left;
            for (const std::string& name : FolderNames(folder))
                if (name.rfind(sidePrefix, 0) == 0) left.push_back(name);
            return left;
        };
        ASSERT_EQ(sideFiles().size(), 1u);
        const std::string userFile = folder + "/" + writer.oldTemporary(getpid());
        std::ofstream(userFile) << "mine";
        ASSERT_TRUE(writer.write());
        EXPECT_TRUE(sideFiles().empty());
        struct stat st;
        ASSERT_EQ(stat((folder + "/" + target).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, writer.mode);
        std::ifstream kept(userFile);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "mine");
    }
}

} // namespace
