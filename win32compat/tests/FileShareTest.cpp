/*
 * Checks that opens of one file through the Win32 calls admit or refuse one another by access and
 * share mode, first between handles of one process, then against a second process. Each test
 * creates its file on the host through OnC, opens it by its C: path and looks at both the handle
 * and the last error, so that a refusal for some other reason does not pass as a sharing conflict.
 * HoldFile supplies the second process: it reports how its open went, and the parent must wait for
 * that word before it probes the file.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "testkit/ChildProcess.h"
#include "win32compat/kernel/Files.h"
#include "win32compat/kernel/Utf.h"
#include "win32compat/tests/FilesTestHelpers.h"

using namespace filetest;

namespace {

constexpr DWORD R = FILE_SHARE_READ, Wr = FILE_SHARE_WRITE, D = FILE_SHARE_DELETE;

} // namespace

// Holds a file open with the access and share given in args until the parent closes its input.
QV_CHILD_MAIN(HoldFile) {
    // The parent passes the path, the access and the share in that order, the two numbers in
    // decimal as std::to_string writes them.
    HANDLE h = CreateFileW(w32c::Widen(args.at(0)).c_str(), DWORD(std::stoul(args.at(1))), DWORD(std::stoul(args.at(2))),
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    testkit::ChildSend(h == INVALID_HANDLE_VALUE ? "failed " + std::to_string(GetLastError()) : "open");
    // Blocks with h still open. Nothing closes h explicitly, so the hold ends with the process,
    // whether it returns from here or is killed.
    testkit::ChildReceive();
    return 0;
}

// Two opens agree only if each one's share covers the other's access. A writer sharing R, then a
// reader sharing R | Wr, pass: reading is in the first share and writing in the second.
TEST(FileShare, OpensConflictAsTheirAccessAndSharingSay) {
    PutFile(OnC("f.txt"), "x");
    struct Case {
        DWORD access1, share1, access2, share2;
        bool second;
    } cases[] = {
        {GENERIC_READ, R, GENERIC_READ, R, true},
        {GENERIC_READ, R, GENERIC_WRITE, R | Wr, false},          // the first does not share writing
        {GENERIC_WRITE, 0, GENERIC_READ, R | Wr | D, false},      // a writer that shares nothing
        {GENERIC_READ, R | Wr, GENERIC_WRITE, R | Wr, true},
        {GENERIC_WRITE, R, GENERIC_READ, R | Wr, true},
        {GENERIC_WRITE, R, GENERIC_READ, R, false},               // the second denies the first's writing
        {GENERIC_READ | GENERIC_WRITE, 0, 0, 0, true},            // attributes only: never in the way
        {0, 0, GENERIC_READ | GENERIC_WRITE, 0, true},
        {DELETE, R | Wr | D, GENERIC_READ, R | Wr, false},        // the second denies the first's deletion
        {GENERIC_READ, R | Wr | D, DELETE, R | Wr | D, true},
        {GENERIC_READ, R | Wr, DELETE, R | Wr | D, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.access1 << "/" << c.share1 << " then " << c.access2 << "/"
                                        << c.share2);
        HANDLE first = Open(u"C:\\f.txt", c.access1, c.share1);
        ASSERT_NE(first, INVALID_HANDLE_VALUE);
        // Cleared so that a code left by an earlier row cannot satisfy the check for
        // ERROR_SHARING_VIOLATION.
        SetLastError(0);
        // The other spelling must reach the same file, so a conflict cannot depend on the text of
        // the path.
        HANDLE second = Open(u"C:\\F.TXT", c.access2, c.share2);
        EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.second);
        if (second != INVALID_HANDLE_VALUE)
            CloseHandle(second);
        else
            EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
        CloseHandle(first);
        // Closing gives everything back.
        HANDLE again = Open(u"C:\\f.txt", GENERIC_READ | GENERIC_WRITE | DELETE, 0);
        // This open wants all three rights and shares nothing, so an entry left by either earlier
        // handle, or by a refused second open, would make it fail.
        EXPECT_NE(again, INVALID_HANDLE_VALUE);
        CloseHandle(again);
    }
}

TEST(FileShare, SharingViolationLeavesAnOverwrittenFileAlone) {
    PutFile(OnC("f.txt"), "keep");
    HANDLE holder = Open(u"C:\\f.txt", GENERIC_READ, R);
    // CREATE_ALWAYS empties an existing file, so the sharing check has to come before the
    // truncation. The content check at the end shows the order.
    EXPECT_EQ(Open(u"C:\\f.txt", GENERIC_WRITE, R, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    CloseHandle(holder);
    EXPECT_EQ(GetFile(OnC("f.txt")), "keep");
}

TEST(FileShare, DeletingAndMovingNeedSharedDeletion) {
    PutFile(OnC("f.txt"), "x");
    HANDLE h = Open(u"C:\\f.txt", GENERIC_READ, R | Wr);
    EXPECT_FALSE(DeleteFileW(u"C:\\f.txt"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(MoveFileW(u"C:\\f.txt", u"C:\\g.txt"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    PutFile(OnC("other.txt"), "o");
    // Here the held file is the target and the source is free: replacing a file needs its deletion
    // to be shared just as removing it does.
    EXPECT_FALSE(MoveFileExW(u"C:\\other.txt", u"C:\\f.txt", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    CloseHandle(h);
    h = Open(u"C:\\f.txt", GENERIC_READ, R | Wr | D);
    // The handle stays open through both the rename and the deletion, which are now allowed
    // because its share includes D.
    EXPECT_TRUE(MoveFileW(u"C:\\f.txt", u"C:\\g.txt"));
    EXPECT_TRUE(DeleteFileW(u"C:\\g.txt"));
    CloseHandle(h);
    EXPECT_FALSE(Exists(OnC("g.txt")));
}

TEST(FileShare, RacingExclusiveOpensNeverBothSucceed) {
    PutFile(OnC("race.txt"), "x");
    for (int round = 0; round < 200; ++round) {
        std::atomic<int> ready{0};
        HANDLE got[2] = {INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE};
        auto run = [&](int i) {
            // Each thread counts itself in and spins until the other has arrived, so that both
            // opens start as close together as possible.
            ++ready;
            while (ready < 2) {
            }
            got[i] = Open(u"C:\\race.txt", GENERIC_READ | GENERIC_WRITE, 0);
        };
        std::thread a(run, 0), b(run, 1);
        a.join();
        b.join();
        // Only a double success fails the test; a round in which both opens are refused passes.
        // The joins make both slots of got readable here without a lock.
        ASSERT_FALSE(got[0] != INVALID_HANDLE_VALUE && got[1] != INVALID_HANDLE_VALUE) << "round " << round;
        for (HANDLE h : got)
            if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
}

TEST(FileShare, AnotherProcessHoldsTheFileUntilItDies) {
    PutFile(OnC("shared.txt"), "x");
    testkit::ChildProcess child("HoldFile", {"C:\\shared.txt", std::to_string(GENERIC_READ | GENERIC_WRITE), "0"});
    ASSERT_EQ(child.Expect(), "open");
    SetLastError(0);
    EXPECT_EQ(Open(u"C:\\shared.txt", GENERIC_READ, R | Wr | D), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(DeleteFileW(u"C:\\shared.txt"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    child.Kill();  // as a crash would: the kernel drops the child's locks
    // The locks go when the process has really ended, so the next open must not run before this
    // wait returns.
    child.Wait();
    HANDLE h = Open(u"C:\\shared.txt", GENERIC_READ, R);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_TRUE(DeleteFileW(u"C:\\shared.txt"));
}

TEST(FileShare, AnotherProcessSharingReadingLetsReadersIn) {
    PutFile(OnC("shared.txt"), "x");
    testkit::ChildProcess child("HoldFile", {"C:\\shared.txt", std::to_string(GENERIC_READ), std::to_string(R)});
    ASSERT_EQ(child.Expect(), "open");
    HANDLE reader = Open(u"C:\\shared.txt", GENERIC_READ, R);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    CloseHandle(reader);
    // The child shares reading, so it is the writing half of this request that is refused.
    EXPECT_EQ(Open(u"C:\\shared.txt", GENERIC_READ | GENERIC_WRITE, R | Wr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    // The child ignores the text; receiving it lets HoldFile return 0.
    child.Send("done");
    EXPECT_EQ(child.Wait(), 0);
    HANDLE writer = Open(u"C:\\shared.txt", GENERIC_READ | GENERIC_WRITE, 0);
    EXPECT_NE(writer, INVALID_HANDLE_VALUE);
    CloseHandle(writer);
}
