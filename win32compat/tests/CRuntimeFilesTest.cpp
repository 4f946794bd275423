/*
 * Opens, reads and checks files through the C runtime's narrow and wide calls and compares results
 * and errno with what a Windows program expects. Tests put files on the Unix side through OnC,
 * then name the same files by C: paths, often in another letter case. Narrow paths carry code page
 * 932 bytes, wide ones UTF-16. Errno is set to 0 before most failing calls, so that a value left
 * by an earlier call cannot pass for the expected one.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "win32compat/Windows.h"
#include "win32compat/tests/FilesTestHelpers.h"

using namespace filetest;

namespace {

// "表示" and "ソフト" in code page 932; both have 0x5C as a trail byte.
const std::string kFolder932 = "\x95\x5C\x8E\xA6";
// 0x5C is also the backslash, so code that split the path byte by byte would cut this name after
// its first byte.
const std::string kFile932 = "\x83\x5C\x83\x74\x83\x67";

TEST(CRuntimeFiles, LeadBytesFollowTheCodePage) {
    struct Case {
        UINT codePage;
        BYTE byte;
        BOOL lead;
    } cases[] = {
        {932, 0x81, TRUE},  {932, 0x9F, TRUE},  {932, 0xA0, FALSE}, {932, 0xDF, FALSE}, {932, 0xE0, TRUE},
        {932, 0xFC, TRUE},  {932, 0xFD, FALSE}, {932, 0x5C, FALSE}, {932, 0x41, FALSE}, {936, 0xFE, TRUE},
        {936, 0x80, FALSE}, {949, 0xA1, TRUE},  {950, 0x81, TRUE},  {1252, 0x95, FALSE}, {CP_UTF8, 0xE3, FALSE},
    };
    // The byte is cast to int so that a failure prints its number, not a raw character.
    for (const auto& k : cases) EXPECT_EQ(IsDBCSLeadByteEx(k.codePage, k.byte), k.lead) << k.codePage << " " << int(k.byte);
    // The system code page is 932 unless a setting names another.
    EXPECT_TRUE(IsDBCSLeadByteEx(CP_ACP, 0x95));
    EXPECT_TRUE(IsDBCSLeadByte(0x83));
}

TEST(CRuntimeFiles, NarrowPathsOpenThroughTheDriveMapCaseBlind) {
    // The result goes unchecked because the folder may exist already; if it could not be made, the
    // mkdir below fails the test.
    mkdir(OnC("").c_str(), 0700);
    ASSERT_EQ(mkdir(OnC("表示").c_str(), 0700), 0);
    PutFile(OnC("表示/ソフト.lwo"), "FORM");

    const std::string asked = "C:\\" + kFolder932 + "\\" + kFile932 + ".LWO";
    EXPECT_EQ(_access(asked.c_str(), 0), 0);
    // Mode 0 asks only whether the file exists, 6 asks for reading and writing together.
    EXPECT_EQ(_access(asked.c_str(), 6), 0);
    FILE* f = _fsopen(asked.c_str(), "rb", _SH_DENYNO);
    ASSERT_NE(f, nullptr);
    // Four bytes are read into five zeroed ones, so the text stays terminated.
    char head[5] = {};
    EXPECT_EQ(fread(head, 1, 4, f), 4u);
    EXPECT_STREQ(head, "FORM");
    fclose(f);

    // Writing creates the file under its Unix name; append adds to it.
    const std::string created = "C:\\" + kFolder932 + "\\new.txt";
    f = _fsopen(created.c_str(), "wt", _SH_DENYNO);
    ASSERT_NE(f, nullptr);
    fputs("one", f);
    // Closing flushes "one" to the file before the append below opens it again.
    fclose(f);
    f = _fsopen(created.c_str(), "a", _SH_DENYNO);
    ASSERT_NE(f, nullptr);
    fputs("two", f);
    fclose(f);
    EXPECT_EQ(GetFile(OnC("表示/new.txt")), "onetwo");
}

TEST(CRuntimeFiles, MissingFilesAndBadArgumentsSetErrno) {
    errno = 0;
    EXPECT_EQ(_fsopen("C:\\missing\\x.lwo", "rb", _SH_DENYNO), nullptr);
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    EXPECT_EQ(_access("C:\\missing.lwo", 0), -1);
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    EXPECT_EQ(_fsopen("C:\\x.lwo", "q", _SH_DENYNO), nullptr);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(_fsopen("C:\\x.lwo", "w", 0x99), nullptr);
    // Mode 1 is refused as a bad argument, even for the root of the drive.
    EXPECT_EQ(_access("C:\\", 1), -1);
    EXPECT_EQ(errno, EINVAL);
}

TEST(CRuntimeFiles, ShareModesHoldBetweenStreams) {
    mkdir(OnC("").c_str(), 0700);
    PutFile(OnC("shared.lwo"), "data");
    FILE* exclusive = _fsopen("C:\\shared.lwo", "rb", _SH_DENYRW);
    ASSERT_NE(exclusive, nullptr);
    errno = 0;
    // The other spelling names the same file, so the denial has to follow the file and not the
    // path text.
    EXPECT_EQ(_fsopen("C:\\SHARED.lwo", "rb", _SH_DENYNO), nullptr);
    EXPECT_EQ(errno, EACCES);
    fclose(exclusive);
    FILE* reader = _fsopen("C:\\shared.lwo", "rb", _SH_DENYWR);
    ASSERT_NE(reader, nullptr);
    FILE* second = _fsopen("C:\\shared.lwo", "rb", _SH_DENYWR);
    EXPECT_NE(second, nullptr);
    // The new stream denies nothing itself; it fails because the reader still open denies writing.
    EXPECT_EQ(_fsopen("C:\\shared.lwo", "r+b", _SH_DENYNO), nullptr);
    if (second) fclose(second);
    fclose(reader);
}

TEST(CRuntimeFiles, ReadOnlyFilesRefuseWriteAccess) {
    mkdir(OnC("").c_str(), 0700);
    PutFile(OnC("ro.lwo"), "x");
    ASSERT_TRUE(SetFileAttributesW(u"C:\\ro.lwo", FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(_access("C:\\ro.lwo", 4), 0);
    errno = 0;
    EXPECT_EQ(_access("C:\\ro.lwo", 2), -1);
    EXPECT_EQ(errno, EACCES);
}

} // namespace

TEST(CRuntimeFiles, WidePathsNameWhatTheCodePageCannot) {
    mkdir(OnC("").c_str(), 0700);
    PutFile(OnC("ü€.txt"), "wide");
    FILE* f = _wfsopen(u"C:\\ü€.TXT", u"r", _SH_DENYNO);
    ASSERT_NE(f, nullptr);
    char text[8] = {};
    EXPECT_EQ(fread(text, 1, sizeof text, f), 4u);
    EXPECT_STREQ(text, "wide");
    fclose(f);
    errno = 0;
    EXPECT_EQ(_wfsopen(u"C:\\missing.txt", u"r", _SH_DENYNO), nullptr);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(_wfsopen(u"C:\\ü€.txt", u"q", _SH_DENYNO), nullptr);
    EXPECT_EQ(errno, EINVAL);
}

TEST(CRuntimeFiles, PipesAndDevicesAreRefusedNotWaitedOn) {
    mkdir(OnC("").c_str(), 0700);
    // Opening a pipe for reading blocks until a writer comes, so a call that opened first and
    // looked later would hang here.
    ASSERT_EQ(mkfifo(OnC("pipe.obj").c_str(), 0600), 0);
    // The link leads to a device that never ends, so the type of the target must count, not that
    // of the link.
    ASSERT_EQ(symlink("/dev/zero", OnC("zero.obj").c_str()), 0);
    for (const char* name : {"C:\\pipe.obj", "C:\\zero.obj"}) {
        errno = 0;
        EXPECT_EQ(_fsopen(name, "r", _SH_DENYNO), nullptr) << name;
        EXPECT_EQ(errno, EACCES) << name;
        // Index 3 is the first letter after "C:\", so 'p' picks the wide spelling of the pipe's
        // path.
        HANDLE h = CreateFileW(name[3] == 'p' ? u"C:\\pipe.obj" : u"C:\\zero.obj", GENERIC_READ, FILE_SHARE_READ,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_EQ(h, INVALID_HANDLE_VALUE) << name;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED)) << name;
    }
}
