// Lookups while another process renames files or changes their attributes: whatever a lookup remembers
// of a folder or a file must never outlive a change made by someone else, not even within one tick of the
// file system's clock.
#include <gtest/gtest.h>

#include <ctype.h>
#include <stdio.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "testkit/ChildProcess.h"
#include "win32compat/kernel/DataRoot.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/tests/FilesTestHelpers.h"

namespace {

using filetest::OnC;
using filetest::W;

// Renames the file of the folder named on request: "to <old> <new>" answers "done"; "spin <a> <b> <n>"
// renames back and forth n times and answers the name it left; "attr <name> <value>" sets attributes.
// "mv <old> <new>", "mkdir <path>", "put <path>" and "rm <path>" take paths below C: and answer "done".
QV_CHILD_MAIN(CaseRenamer) {
    testkit::ChildSend("ready");
    for (;;) {
        const std::string line = testkit::ChildReceive();
        if (line.empty() || line == "quit") return 0;
        char a[64], b[64];
        int n = 0;
        if (std::sscanf(line.c_str(), "to %63s %63s", a, b) == 2) {
            const bool ok = rename(OnC(std::string("Races/") + a).c_str(), OnC(std::string("Races/") + b).c_str()) == 0;
            testkit::ChildSend(ok ? "done" : "failed");
        } else if (std::sscanf(line.c_str(), "mv %63s %63s", a, b) == 2) {
            testkit::ChildSend(rename(OnC(a).c_str(), OnC(b).c_str()) == 0 ? "done" : "failed");
        } else if (std::sscanf(line.c_str(), "mkdir %63s", a) == 1) {
            testkit::ChildSend(mkdir(OnC(a).c_str(), 0700) == 0 ? "done" : "failed");
        } else if (std::sscanf(line.c_str(), "put %63s", a) == 1) {
            filetest::PutFile(OnC(a), "p");
            testkit::ChildSend("done");
        } else if (std::sscanf(line.c_str(), "rm %63s", a) == 1) {
            testkit::ChildSend(unlink(OnC(a).c_str()) == 0 ? "done" : "failed");
        } else if (std::sscanf(line.c_str(), "attr %63s %d", a, &n) == 2) {
            const bool ok = SetFileAttributesW(W(std::string("C:\\Races\\") + a).c_str(), DWORD(n));
            testkit::ChildSend(ok ? "done" : "failed");
        } else if (std::sscanf(line.c_str(), "spin %63s %63s %d", a, b, &n) == 3) {
            std::string from = a, to = b;
            for (int i = 0; i < n; ++i) {
                if (rename(OnC("Races/" + from).c_str(), OnC("Races/" + to).c_str()) != 0) break;
                std::swap(from, to);
            }
            testkit::ChildSend("left " + from);
        }
    }
}

// The on-disk name a lookup by name finds, or "" when none.
std::string Found(const std::string& name) {
    WIN32_FIND_DATAW d;
    HANDLE h = FindFirstFileW(W("C:\\Races\\" + name).c_str(), &d);
    if (h == INVALID_HANDLE_VALUE) return "";
    FindClose(h);
    return w32c::Narrow(d.cFileName);
}

// The whole path with the on-disk spelling of each name, or "" when it does not exist.
std::string LongName(const std::string& path) {
    WCHAR buf[MAX_PATH];
    const DWORD n = GetLongPathNameW(W(path).c_str(), buf, MAX_PATH);
    return n && n < MAX_PATH ? w32c::Narrow(buf) : "";
}

class CaseBlindLookup : public ::testing::Test {
protected:
    void SetUp() override {
        mkdir(OnC("Races").c_str(), 0700);
        filetest::PutFile(OnC("Races/alpha.txt"), "a");
        filetest::PutFile(OnC("Races/Other.txt"), "o");
        ASSERT_EQ(child.Expect(), "ready");
    }
    void TearDown() override { child.Send("quit"); }
    testkit::ChildProcess child{"CaseRenamer"};
};

// Each step is answered within far less than a clock tick, so a remembered listing whose folder times
// look unchanged would be caught.
TEST_F(CaseBlindLookup, EveryRenameByAnotherProcessIsSeenAtOnce) {
    const std::vector<std::string> names{"alpha.txt", "ALPHA.txt", "Alpha.TXT", "beta.txt", "aLpHa.tXt"};
    std::string current = "alpha.txt";
    for (int round = 0; round < 200; ++round) {
        const std::string next = names[size_t(round + 1) % names.size()];
        ASSERT_EQ(Found("ALPHA.TXT"), current == "beta.txt" ? "" : current) << "round " << round;
        ASSERT_EQ(Found("BETA.txt"), current == "beta.txt" ? "beta.txt" : "") << "round " << round;
        ASSERT_EQ(GetFileAttributesW(W("C:\\RACES\\OTHER.TXT").c_str()), DWORD(FILE_ATTRIBUTE_ARCHIVE));
        child.Send("to " + current + " " + next);
        ASSERT_EQ(child.Expect(), "done") << "round " << round;
        current = next;
    }
}

TEST_F(CaseBlindLookup, LookupsDuringRenamesEndOnTheLastName) {
    child.Send("spin alpha.txt ALPHA.TXT 3000");
    std::string line;
    int lookups = 0;
    // Whatever a lookup meets while the names change, it is one of them or nothing.
    bool answered = false;
    for (; lookups < 100000 && !(answered = child.Receive(line, 0)); ++lookups) {
        const std::string seen = Found("Alpha.Txt");
        ASSERT_TRUE(seen.empty() || seen == "alpha.txt" || seen == "ALPHA.TXT") << seen;
    }
    if (!answered) line = child.Expect();
    ASSERT_EQ(line.substr(0, 5), "left ");
    EXPECT_EQ(Found("Alpha.Txt"), line.substr(5)) << "after " << lookups << " lookups";
    EXPECT_EQ(Found("other.TXT"), "Other.txt");
}

// Attributes another process sets are seen by the very next lookup, by name and in a listing.
TEST_F(CaseBlindLookup, AttributesSetByAnotherProcessAreSeenAtOnce) {
    const DWORD values[] = {FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE,
                            FILE_ATTRIBUTE_ARCHIVE, FILE_ATTRIBUTE_SYSTEM, FILE_ATTRIBUTE_NORMAL};
    DWORD current = FILE_ATTRIBUTE_ARCHIVE;
    for (int round = 0; round < 200; ++round) {
        ASSERT_EQ(GetFileAttributesW(W("C:\\Races\\ALPHA.TXT").c_str()), current) << "round " << round;
        WIN32_FIND_DATAW d;
        HANDLE h = FindFirstFileW(W("C:\\Races\\a*").c_str(), &d);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        FindClose(h);
        ASSERT_EQ(d.dwFileAttributes, current) << "round " << round;
        const DWORD next = values[size_t(round) % (sizeof values / sizeof values[0])];
        child.Send("attr alpha.txt " + std::to_string(next));
        ASSERT_EQ(child.Expect(), "done") << "round " << round;
        current = next;
    }
}

// A lookup that needed case-blind names is looked up again after each step of another process, each
// within one tick of the file system's clock: names that fold alike appearing and going, the folders on
// the way replaced, the whole tree gone. Once with what is remembered checked by folder watches, once
// by the folders' status.
TEST_F(CaseBlindLookup, ChangesAroundAnEarlierLookupAreSeenAtOnce) {
    struct Step {
        std::vector<std::string> commands;  // "@" stands for the top folder, "%" for its lower-case twin
        std::string found;
    };
    const std::vector<Step> steps{
        {{}, "C:\\@\\Sub\\deep.txt"},
        {{"put @/Sub/Deep.txt"}, "C:\\@\\Sub\\Deep.txt"},  // first in name order
        {{"put @/Sub/DEEP.TXT"}, "C:\\@\\Sub\\DEEP.TXT"},  // the exact name
        {{"mv @/Sub/DEEP.TXT @/Sub/other.txt"}, "C:\\@\\Sub\\Deep.txt"},
        {{"mv @/Sub @/Old", "mkdir @/sub", "put @/sub/dEEP.txt"}, "C:\\@\\sub\\dEEP.txt"},
        {{"mv @/sub @/Gone", "mv @/Old @/SUB"}, "C:\\@\\SUB\\Deep.txt"},
        {{"mv @ @.old", "mkdir %", "mkdir %/Sub", "put %/Sub/DEEP.txt"}, "C:\\%\\Sub\\DEEP.txt"},
        {{"mv %/Sub/DEEP.txt %/Sub/deep.tx"}, ""},
        {{"mv % @.new"}, ""},
    };
    auto recase = [](std::string text, int (*to)(int)) {
        for (char& c : text) c = char(to(static_cast<unsigned char>(c)));
        return text;
    };
    auto fill = [&](std::string text, const std::string& top) {
        for (size_t at; (at = text.find_first_of("@%")) != std::string::npos;)
            text.replace(at, 1, text[at] == '@' ? top : recase(top, ::tolower));
        return text;
    };
    struct Restore {
        ~Restore() { w32c::UseFolderWatches(true); }
    } restore;
    for (const bool watches : {true, false}) {
        w32c::UseFolderWatches(watches);
        const std::string top = watches ? "Watched" : "Stamped";
        mkdir(OnC(top).c_str(), 0700);
        mkdir(OnC(top + "/Sub").c_str(), 0700);
        filetest::PutFile(OnC(top + "/Sub/deep.txt"), "d");
        const std::string lookup = "C:\\" + recase(top, ::toupper) + "\\SUB\\DEEP.TXT";
        for (size_t i = 0; i < steps.size(); ++i) {
            for (const std::string& c : steps[i].commands) {
                const std::string command = fill(c, top);
                child.Send(command);
                ASSERT_EQ(child.Expect(), "done") << command;
            }
            const std::string want = fill(steps[i].found, top);
            EXPECT_EQ(LongName(lookup), want) << "step " << i << (watches ? " (watches)" : " (status)");
            EXPECT_EQ(GetFileAttributesW(W(lookup).c_str()) != INVALID_FILE_ATTRIBUTES, !want.empty()) << "step " << i;
            // Looked up twice, so that the second lookup may use what the first remembered.
            EXPECT_EQ(LongName(lookup), want) << "step " << i << (watches ? " (watches)" : " (status)");
        }
    }
}

// Names this process makes, renames and removes in one folder are known to the very next lookup, and so
// are names differing only in case that another process or a direct system call behind the stand-in's
// back makes, renames and removes in between, each within one tick of the file system's clock. Once with
// folder watches, once by the folders' status.
TEST_F(CaseBlindLookup, OwnChangesAndOthersInBetweenAreBothSeen) {
    struct Restore {
        ~Restore() { w32c::UseFolderWatches(true); }
    } restore;
    // The error of making the file anew, 0 when made.
    auto create = [](const std::string& path) {
        HANDLE h = filetest::Open(W(path), GENERIC_WRITE, 0, CREATE_NEW);
        if (h == INVALID_HANDLE_VALUE) return GetLastError();
        CloseHandle(h);
        return DWORD(0);
    };
    for (const bool watches : {true, false}) {
        w32c::UseFolderWatches(watches);
        const std::string top = watches ? "ManyWatched" : "ManyStamped";
        const std::string win = "C:\\" + top + "\\";
        mkdir(OnC(top).c_str(), 0700);
        // Odd rounds ask the other process, even ones make the change directly.
        auto behind = [&](int round, const std::string& command) {
            if (round % 2) {
                child.Send(command);
                ASSERT_EQ(child.Expect(), "done") << command;
                return;
            }
            char a[64], b[64];
            if (std::sscanf(command.c_str(), "put %63s", a) == 1) {
                filetest::PutFile(OnC(a), "t");
            } else if (std::sscanf(command.c_str(), "mv %63s %63s", a, b) == 2) {
                ASSERT_EQ(rename(OnC(a).c_str(), OnC(b).c_str()), 0) << command;
            } else {
                ASSERT_EQ(std::sscanf(command.c_str(), "rm %63s", a), 1) << command;
                ASSERT_EQ(unlink(OnC(a).c_str()), 0) << command;
            }
        };
        for (int i = 0; i < 40; ++i) {
            const std::string n = std::to_string(i);
            const std::string at = "round " + n + (watches ? " (watches)" : " (status)");
            ASSERT_EQ(create(win + "own" + n + ".txt"), 0u) << at;
            EXPECT_EQ(LongName(win + "OWN" + n + ".TXT"), win + "own" + n + ".txt") << at;
            // A twin of a name just looked up as missing.
            EXPECT_EQ(LongName(win + "twin" + n + ".txt"), "") << at;
            behind(i, "put " + top + "/TWIN" + n + ".txt");
            EXPECT_EQ(create(win + "twin" + n + ".TXT"), DWORD(ERROR_FILE_EXISTS)) << at;
            EXPECT_EQ(LongName(win + "twin" + n + ".txt"), win + "TWIN" + n + ".txt") << at;
            ASSERT_TRUE(MoveFileW(W(win + "own" + n + ".txt").c_str(), W(win + "Moved" + n + ".txt").c_str())) << at;
            EXPECT_EQ(LongName(win + "OWN" + n + ".txt"), "") << at;
            EXPECT_EQ(LongName(win + "moved" + n + ".TXT"), win + "Moved" + n + ".txt") << at;
            behind(i, "mv " + top + "/TWIN" + n + ".txt " + top + "/Twin" + n + ".txt");
            EXPECT_EQ(LongName(win + "TWIN" + n + ".TXT"), win + "Twin" + n + ".txt") << at;
            behind(i, "rm " + top + "/Moved" + n + ".txt");
            EXPECT_EQ(LongName(win + "moved" + n + ".txt"), "") << at;
            ASSERT_EQ(create(win + "MOVED" + n + ".txt"), 0u) << at;
            EXPECT_EQ(LongName(win + "moved" + n + ".txt"), win + "MOVED" + n + ".txt") << at;
            ASSERT_TRUE(DeleteFileW(W(win + "Moved" + n + ".TXT").c_str())) << at;
            EXPECT_EQ(LongName(win + "moved" + n + ".txt"), "") << at;
        }
    }
}

// A folder whose names were looked up, replaced at its path by another folder while it stays unchanged
// itself (its parent moved away): the next lookup reads the new one.
TEST_F(CaseBlindLookup, AFolderReplacedThroughItsParentIsReadAnew) {
    struct Restore {
        ~Restore() { w32c::UseFolderWatches(true); }
    } restore;
    for (const bool watches : {true, false}) {
        w32c::UseFolderWatches(watches);
        const std::string top = watches ? "HeldWatched" : "HeldStamped";
        mkdir(OnC(top).c_str(), 0700);
        mkdir(OnC(top + "/Sub").c_str(), 0700);
        filetest::PutFile(OnC(top + "/Sub/before.txt"), "b");
        const std::string lookup = "C:\\" + top + "\\Sub\\";
        EXPECT_EQ(LongName(lookup + "BEFORE.TXT"), lookup + "before.txt");
        EXPECT_EQ(LongName(lookup + "after.txt"), "");
        for (const std::string& command : {"mv " + top + " " + top + ".old", "mkdir " + top, "mkdir " + top + "/Sub",
                                           "put " + top + "/Sub/AFTER.txt"}) {
            child.Send(command);
            ASSERT_EQ(child.Expect(), "done") << command;
        }
        EXPECT_EQ(LongName(lookup + "after.txt"), lookup + "AFTER.txt") << (watches ? "watches" : "status");
        EXPECT_EQ(LongName(lookup + "before.txt"), "") << (watches ? "watches" : "status");
    }
}

} // namespace
