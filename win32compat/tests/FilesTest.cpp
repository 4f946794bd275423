/*
 * Checks the Win32 file calls from two sides: the calls take Windows paths or handles, while
 * PutFile, GetFile, stat, unlink and the like reach the same files directly on the host. The
 * FilesStore tests run once with extended attributes and once with the side record, and both
 * stores must give the same answers. Tests of full disks and of moves between devices work on a
 * small tmpfs and skip where mounting is not allowed. The switches for the store, the birth times
 * and the exclusive rename outlive a test unless they are put back, so whoever sets one must also
 * reset it.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <sys/xattr.h>
#include <vector>

#include "win32compat/kernel/Files.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/tests/FilesTestHelpers.h"

using namespace filetest;

namespace {

constexpr DWORD kRW = GENERIC_READ | GENERIC_WRITE;
// Shares everything, so that a refusal in a test that opens with it has some other ground than
// sharing.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Gives noon UTC of the day as a FILETIME value; timegm ignores the local time zone, so the result
// is the same on every machine. tm counts years from 1900 and months from 0, so 2001, 2, 3 is
// stored as 101, 1, 3. The factor turns seconds into nanoseconds in 64 bits, since 32 would
// overflow.
uint64_t FileTimeOfYear(int year, int month, int day) {
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = 12;
    return w32c::FileTimeFromUnixNs(int64_t(timegm(&t)) * 1000000000);
}

// Makes a single read of at most max bytes from the current position. "<failed>" keeps a failed
// read apart from one at the end of the file, which succeeds and gives an empty string.
std::string ReadAll(HANDLE h, DWORD max = 4096) {
    std::string buf(max, '\0');
    DWORD got = 0;
    if (!ReadFile(h, buf.data(), max, &got, nullptr)) return "<failed>";
    buf.resize(got);
    return buf;
}

// A short write counts as a failure even if the call itself succeeds.
bool Write(HANDLE h, const std::string& s) {
    DWORD n = 0;
    return WriteFile(h, s.data(), DWORD(s.size()), &n, nullptr) && n == s.size();
}

// Asks for a move by zero bytes from the current position, which changes nothing but reports where
// the handle stands. No valid position is negative, so -1 can mean failure.
int64_t Position(HANDLE h) {
    LARGE_INTEGER zero, pos;
    zero.QuadPart = 0;
    return SetFilePointerEx(h, zero, &pos, FILE_CURRENT) ? pos.QuadPart : -1;
}

// Runs the attribute and time tests with both stores: extended attributes and the side record.
class FilesStore : public ::testing::TestWithParam<bool> {
protected:
    // A parameter of true selects the side record alone.
    void SetUp() override { w32c::UseSideRecordOnly(GetParam()); }
    // The switch is not part of the fixture object, so without this reset the tests that follow
    // would run with the side record too.
    void TearDown() override { w32c::UseSideRecordOnly(false); }
};

} // namespace

// Each row fixes four results: whether a handle comes back, the last error, the position and the
// content left behind. An open can succeed and still report ERROR_ALREADY_EXISTS, which is how
// CREATE_ALWAYS and OPEN_ALWAYS tell the caller that the file was there before.
TEST(Files, DispositionsTreatExistingAndMissingFilesAsWindowsDoes) {
    struct Case {
        DWORD disposition;
        bool exists;
        bool opens;
        DWORD error;
        const char* contentAfter;  // of the file after the handle is closed
    } cases[] = {
        {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
        {CREATE_NEW, false, true, 0, ""},
        {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        {CREATE_ALWAYS, false, true, 0, ""},
        {OPEN_EXISTING, true, true, 0, "old"},
        {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, "<missing>"},
        {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
        {OPEN_ALWAYS, false, true, 0, ""},
        {TRUNCATE_EXISTING, true, true, 0, ""},
        {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, "<missing>"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "disposition " << c.disposition << (c.exists ? " existing" : " missing"));
        // The result is ignored because the file may well be missing already. Removing it keeps
        // one row from deciding the next.
        unlink(OnC("f.txt").c_str());
        if (c.exists) PutFile(OnC("f.txt"), "old");
        // An odd value no row expects: a successful open must set the last error to 0 itself, not
        // merely leave it alone.
        SetLastError(12345);
        HANDLE h = Open(u"C:\\f.txt", kRW, 0, c.disposition);
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
        if (h != INVALID_HANDLE_VALUE) {
            EXPECT_EQ(Position(h), 0);  // an existing file is opened at its start, never moved to its end
            CloseHandle(h);
        }
        EXPECT_EQ(GetFile(OnC("f.txt")), c.contentAfter);
    }
    SetLastError(0);
    EXPECT_EQ(Open(u"C:\\nofolder\\f.txt", kRW, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    // The last row left f.txt missing, so this answer shows that the access is checked before the
    // file is looked up: truncating without GENERIC_WRITE is a bad parameter, not a missing file.
    EXPECT_EQ(Open(u"C:\\f.txt", GENERIC_READ, 0, TRUNCATE_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST(Files, ReadWriteAndSeekFollowWindowsRules) {
    HANDLE h = Open(u"C:\\data.bin", kRW, 0, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(Write(h, "hello world"));
    DWORD n = 0;
    EXPECT_TRUE(WriteFile(h, "", 0, &n, nullptr));  // writes nothing and truncates nothing
    EXPECT_EQ(n, 0u);
    // With a high part given, the distance is a 64-bit number, so -5 needs -1 above it. From the
    // end at 11 the move lands on 6, and the call overwrites high with the upper half of the new
    // position, 0.
    LONG high = -1;
    EXPECT_EQ(SetFilePointer(h, -5, &high, FILE_END), 6u);
    EXPECT_EQ(high, 0);
    EXPECT_EQ(ReadAll(h, 10), "world");  // a short read at the end is no failure
    EXPECT_EQ(ReadAll(h, 10), "");
    SetLastError(0);
    EXPECT_EQ(SetFilePointer(h, -100, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NEGATIVE_SEEK));
    // The refused seek left the position where the last read ended.
    EXPECT_EQ(Position(h), 11);

    // 64-bit positions: past 4 GB only with the high part.
    LARGE_INTEGER far, pos;
    // 5 GB is 0x140000000, so the low half reads 0x40000000 and the high half 1.
    far.QuadPart = 5LL << 30;
    ASSERT_TRUE(SetFilePointerEx(h, far, &pos, FILE_BEGIN));
    EXPECT_EQ(pos.QuadPart, 5LL << 30);
    high = 0;
    EXPECT_EQ(SetFilePointer(h, 0, &high, FILE_CURRENT), 0x40000000u);
    EXPECT_EQ(high, 1);
    // The same query without room for the high half has to fail, because the low half alone would
    // name a wrong position.
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    DWORD sizeHigh = 7;
    // Moving past the end does not grow the file: it still has its 11 bytes.
    EXPECT_EQ(GetFileSize(h, &sizeHigh), 11u);
    EXPECT_EQ(sizeHigh, 0u);

    // Positioned transfers through an OVERLAPPED record move the position behind them.
    OVERLAPPED ov = {};
    // Bytes 6 to 8 of "hello world" are "wor", and the position afterwards is 6 + 3 = 9, wherever
    // it stood before.
    ov.Offset = 6;
    char buf[8] = {};
    ASSERT_TRUE(ReadFile(h, buf, 3, &n, &ov));
    EXPECT_EQ(std::string(buf, n), "wor");
    EXPECT_EQ(Position(h), 9);
    // With an OVERLAPPED record a read past the end fails with ERROR_HANDLE_EOF, whereas the plain
    // read at the end above succeeded with no bytes.
    ov.Offset = 100;
    EXPECT_FALSE(ReadFile(h, buf, 3, &n, &ov));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_HANDLE_EOF));
    CloseHandle(h);
}

TEST(Files, EndOfFileGrowsWithZerosAndShrinksBehindThePosition) {
    HANDLE h = Open(u"C:\\size.bin", kRW, 0, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(Write(h, "abcdef"));
    // SetEndOfFile takes the current position as the new size, so each change of size begins with
    // a seek.
    ASSERT_EQ(SetFilePointer(h, 4096, nullptr, FILE_BEGIN), 4096u);
    ASSERT_TRUE(SetEndOfFile(h));
    LARGE_INTEGER size;
    ASSERT_TRUE(GetFileSizeEx(h, &size));
    EXPECT_EQ(size.QuadPart, 4096);
    // Read on the host while h is still open, so the bytes must have reached the file without
    // waiting for the close or a flush.
    std::string content = GetFile(OnC("size.bin"));
    EXPECT_EQ(content.substr(0, 6), "abcdef");
    EXPECT_EQ(content.find_first_not_of('\0', 6), std::string::npos);
    // Setting the size below the position leaves the position past the new end.
    ASSERT_EQ(SetFilePointer(h, 3, nullptr, FILE_BEGIN), 3u);
    ASSERT_TRUE(SetEndOfFile(h));
    // A seek past the new end leaves the size at 3, and the position stays at 10.
    ASSERT_EQ(SetFilePointer(h, 10, nullptr, FILE_BEGIN), 10u);
    ASSERT_TRUE(GetFileSizeEx(h, &size));
    EXPECT_EQ(size.QuadPart, 3);
    EXPECT_EQ(Position(h), 10);
    EXPECT_TRUE(FlushFileBuffers(h));
    CloseHandle(h);
    EXPECT_EQ(GetFile(OnC("size.bin")), "abc");
}

// Sharing is arranged so that all three opens succeed; each refusal after that comes from the
// access the handle was opened with.
TEST(Files, AccessRightsLimitTransfers) {
    PutFile(OnC("f.txt"), "content");
    HANDLE reader = Open(u"C:\\f.txt", GENERIC_READ, kShareAll);
    HANDLE writer = Open(u"C:\\f.txt", GENERIC_WRITE, kShareAll);
    HANDLE bare = Open(u"C:\\f.txt", 0, 0);  // attributes only: no sharing check either way
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    ASSERT_NE(bare, INVALID_HANDLE_VALUE);
    char buf[4];
    // Starts at a value the call must overwrite: a refused transfer still sets the count to 0.
    DWORD n = 99;
    EXPECT_FALSE(WriteFile(reader, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(n, 0u);
    EXPECT_FALSE(ReadFile(writer, buf, 4, &n, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(ReadFile(bare, buf, 4, &n, nullptr));
    EXPECT_FALSE(WriteFile(bare, "x", 1, &n, nullptr));
    EXPECT_FALSE(SetEndOfFile(reader));
    // The size, 7 for "content", can be asked for without any access right.
    EXPECT_EQ(GetFileSize(bare, nullptr), 7u);
    for (HANDLE h : {reader, writer, bare}) CloseHandle(h);
    SetLastError(0);
    // Uses a closed handle on purpose. No other handle is opened in between, so its value cannot
    // have been given out again.
    EXPECT_FALSE(ReadFile(reader, buf, 4, &n, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST(Files, DeleteOnCloseRemovesTheFileWithItsLastHandle) {
    // The share leaves writing out but includes deletion; the open refused below fails because it
    // does not share deletion itself.
    HANDLE h = Open(u"C:\\temp.bin", kRW, FILE_SHARE_READ | FILE_SHARE_DELETE, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(Write(h, "scratch"));
    // Other openers must share deletion with it.
    EXPECT_EQ(Open(u"C:\\temp.bin", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    HANDLE dup = nullptr;
    // Both handles stand for the same open, so the deletion belongs to the last of them to close,
    // not to the one that CreateFileW returned.
    ASSERT_TRUE(DuplicateHandle(nullptr, h, nullptr, &dup, 0, FALSE, DUPLICATE_SAME_ACCESS));
    CloseHandle(h);
    EXPECT_TRUE(Exists(OnC("temp.bin")));  // the duplicate still holds it
    CloseHandle(dup);
    EXPECT_FALSE(Exists(OnC("temp.bin")));

    // A file that took the name meanwhile is not the one to delete.
    h = Open(u"C:\\temp.bin", kRW, kShareAll, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The rename and the new file are made on the host, without the Win32 calls. At the close the
    // stored path therefore names a different file from the one h holds, and deleting by path
    // alone would remove the wrong one.
    ASSERT_EQ(rename(OnC("temp.bin").c_str(), OnC("moved.bin").c_str()), 0);
    PutFile(OnC("temp.bin"), "other");
    CloseHandle(h);
    EXPECT_EQ(GetFile(OnC("temp.bin")), "other");
}

TEST_P(FilesStore, ReadOnlyAttributeRefusesWritingAndDeleting) {
    HANDLE h = Open(u"C:\\ro.txt", kRW, 0, CREATE_NEW, FILE_ATTRIBUTE_READONLY);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(Write(h, "made read-only"));  // the creating handle may still write
    CloseHandle(h);
    // A file created through CreateFileW also gets the archive bit, though the request did not
    // name it.
    EXPECT_EQ(GetFileAttributesW(u"C:\\ro.txt"), DWORD(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
    // Each of these opens could change or remove the file. Opening just for reading is refused as
    // well once delete-on-close is added.
    struct {
        DWORD access, disposition, flags;
    } refused[] = {
        {GENERIC_WRITE, OPEN_EXISTING, 0},
        {kRW, OPEN_ALWAYS, 0},
        {GENERIC_READ, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE},
        {GENERIC_WRITE, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL},
        {GENERIC_WRITE, TRUNCATE_EXISTING, 0},
    };
    for (auto& r : refused) {
        SetLastError(0);
        EXPECT_EQ(Open(u"C:\\ro.txt", r.access, kShareAll, r.disposition, r.flags), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    }
    EXPECT_FALSE(DeleteFileW(u"C:\\ro.txt"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    // Plain reading is still allowed, and the unchanged text shows that the refused CREATE_ALWAYS
    // and TRUNCATE_EXISTING emptied nothing first.
    h = Open(u"C:\\RO.TXT", GENERIC_READ, FILE_SHARE_READ);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadAll(h), "made read-only");
    CloseHandle(h);
    // The mark has to go before the file can be deleted.
    ASSERT_TRUE(SetFileAttributesW(u"C:\\ro.txt", FILE_ATTRIBUTE_NORMAL));
    // FILE_ATTRIBUTE_NORMAL is reported on its own when no other attribute is set, so this shows
    // that the archive bit was cleared too.
    EXPECT_EQ(GetFileAttributesW(u"C:\\ro.txt"), DWORD(FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(DeleteFileW(u"C:\\ro.txt"));
}

TEST_P(FilesStore, HiddenAttributeStaysWithTheFile) {
    PutFile(OnC("h.txt"), "x");
    ASSERT_TRUE(SetFileAttributesW(u"C:\\h.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    // Makes sure the intended store was written; otherwise both runs could pass on the same one.
    // Given a size of 0, getxattr copies nothing and returns the length of the value, or -1 if
    // there is none.
    if (GetParam())
        EXPECT_TRUE(Exists(w32c::DataRoot() + "/attributes.side.d"));
    else
        EXPECT_GT(getxattr(OnC("h.txt").c_str(), "user.w32c.attributes", nullptr, 0), 0);
    HANDLE h = Open(u"C:\\h.txt", GENERIC_WRITE, 0);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(Write(h, "more"));
    CloseHandle(h);
    // The attribute has to survive first a write through a handle, then a change of name.
    ASSERT_TRUE(MoveFileW(u"C:\\h.txt", u"C:\\h2.txt"));
    EXPECT_EQ(GetFileAttributesW(u"C:\\h2.txt"), DWORD(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    // Overwriting a hidden file needs the hidden attribute in the request.
    EXPECT_EQ(Open(u"C:\\h2.txt", GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    // The request names just the hidden bit; overwriting the file adds the archive bit, as
    // creating one does.
    h = Open(u"C:\\h2.txt", GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_EQ(GetFileAttributesW(u"C:\\h2.txt"), DWORD(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    // A deleted file's record does not pass to a newcomer of the same name.
    ASSERT_TRUE(DeleteFileW(u"C:\\h2.txt"));
    // Made on the host, so nothing has recorded attributes for it. The archive bit is what such a
    // file shows by default.
    PutFile(OnC("h2.txt"), "new");
    EXPECT_EQ(GetFileAttributesW(u"C:\\h2.txt"), DWORD(FILE_ATTRIBUTE_ARCHIVE));
    // Folders keep attributes too.
    ASSERT_TRUE(CreateDirectoryW(u"C:\\dir", nullptr));
    ASSERT_TRUE(SetFileAttributesW(u"C:\\dir", FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(GetFileAttributesW(u"C:\\dir"), DWORD(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN));
    // The directory bit comes from what the entry is, not from the stored attributes, so setting
    // NORMAL takes away the hidden bit alone.
    ASSERT_TRUE(SetFileAttributesW(u"C:\\dir", FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesW(u"C:\\dir"), DWORD(FILE_ATTRIBUTE_DIRECTORY));
}

TEST_P(FilesStore, CreationTimesSurviveReopeningWritingAndRenaming) {
    const uint64_t created = FileTimeOfYear(2001, 2, 3), written = FileTimeOfYear(2002, 3, 4);
    HANDLE h = Open(u"C:\\t.txt", kRW, 0, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The zero access time is passed along with two real stamps and must not make the call fail.
    FILETIME c = w32c::MakeFileTime(created), w = w32c::MakeFileTime(written), zero = {0, 0};
    ASSERT_TRUE(SetFileTime(h, &c, &zero, &w));
    CloseHandle(h);

    h = Open(u"C:\\t.txt", GENERIC_WRITE, 0);
    // This write moves the last write time from 2002 to the present but must leave the creation
    // time of 2001 alone.
    ASSERT_TRUE(Write(h, "later"));
    FILETIME gc, ga, gw;
    ASSERT_TRUE(GetFileTime(h, &gc, &ga, &gw));
    EXPECT_EQ(w32c::FileTimeValue(gc), created);
    CloseHandle(h);
    ASSERT_TRUE(MoveFileExW(u"C:\\t.txt", u"C:\\t2.txt", MOVEFILE_WRITE_THROUGH));
    WIN32_FILE_ATTRIBUTE_DATA d;
    ASSERT_TRUE(GetFileAttributesExW(u"C:\\t2.txt", GetFileExInfoStandard, &d));
    EXPECT_EQ(w32c::FileTimeValue(d.ftCreationTime), created);
    EXPECT_GT(w32c::FileTimeValue(d.ftLastWriteTime), written);  // the write came after the stamp
    EXPECT_EQ(d.nFileSizeLow, 5u);

    // A folder takes a creation time through a handle opened with backup semantics.
    ASSERT_TRUE(CreateDirectoryW(u"C:\\folder", nullptr));
    // Without FILE_FLAG_BACKUP_SEMANTICS a folder cannot be opened at all, as FoldersAreNoFiles
    // checks.
    h = Open(u"C:\\folder", GENERIC_WRITE, kShareAll, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetFileTime(h, &c, nullptr, nullptr));
    CloseHandle(h);
    ASSERT_TRUE(GetFileAttributesExW(u"C:\\folder", GetFileExInfoStandard, &d));
    EXPECT_EQ(w32c::FileTimeValue(d.ftCreationTime), created);

    // Without a stamp, a new file was created about now.
    PutFile(OnC("fresh.txt"), "");
    ASSERT_TRUE(GetFileAttributesExW(u"C:\\fresh.txt", GetFileExInfoStandard, &d));
    // time() gives whole seconds and the clocks may differ a little, so the comparison is loose:
    // FILETIME counts in units of 100 ns, and 600e7 of them are 600 seconds.
    const uint64_t now = w32c::FileTimeFromUnixNs(int64_t(time(nullptr)) * 1000000000);
    EXPECT_NEAR(double(w32c::FileTimeValue(d.ftCreationTime)), double(now), 600e7);
}

// A file another program deleted leaves its entry behind: the next file on that inode is a newcomer all
// the same, neither hidden nor read-only.
TEST_P(FilesStore, ANewFileOnADeletedFilesInodeHasNoMarks) {
    // As on a disk that tells no birth times (NFS homes, many FUSE mounts, older ext2 and ext3).
    w32c::IgnoreBirthTimes(true);
    // A destructor does the reset because a failed ASSERT or GTEST_SKIP returns from the middle of
    // the test.
    struct Restore {
        ~Restore() { w32c::IgnoreBirthTimes(false); }
    } restore;
    // In a folder of their own, where no side file of the stand-in takes the freed inode first.
    ASSERT_TRUE(CreateDirectoryW(u"C:\\marks", nullptr));
    PutFile(OnC("marks/gone.txt"), "x");
    ASSERT_TRUE(SetFileAttributesW(u"C:\\marks\\gone.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
    // The inode number must be noted before the unlink, since afterwards no name leads to it.
    struct stat old{};
    ASSERT_EQ(stat(OnC("marks/gone.txt").c_str(), &old), 0);
    ASSERT_EQ(unlink(OnC("marks/gone.txt").c_str()), 0);  // behind the stand-in's back
    // File systems hand a freed inode out again, mostly at once.
    std::string reused;
    // The new files are kept, so each try takes another inode until one gets the old number. The
    // loop stops there, and that file is the one to examine.
    for (int i = 0; i < 200 && reused.empty(); ++i) {
        const std::string name = OnC("marks/new" + std::to_string(i) + ".txt");
        PutFile(name, "new");
        struct stat st{};
        if (stat(name.c_str(), &st) == 0 && st.st_ino == old.st_ino) reused = name;
    }
    if (reused.empty()) GTEST_SKIP() << "the file system gave the inode to none of 200 new files";
    // Takes the name after the last slash. Widening it byte by byte is correct here because the
    // generated names are plain ASCII.
    const std::u16string path =
        u"C:\\marks\\" + std::u16string(reused.begin() + reused.rfind('/') + 1, reused.end());
    EXPECT_EQ(GetFileAttributesW(path.c_str()), DWORD(FILE_ATTRIBUTE_ARCHIVE));
    // Would be refused if the read-only mark of the deleted file had passed to this one.
    HANDLE h = Open(path.c_str(), GENERIC_WRITE, 0);
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << "the newcomer is writable";
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
}

// A file's marks are the file's, whichever name reaches it: set through a link they show under the file's
// own name and back, and deleting one name of a hard-linked file leaves them with the other.
TEST_P(FilesStore, MarksFollowTheFileThroughLinksAndStayWithItsOtherNames) {
    // Without birth times the store tells files apart by their handles, which must follow the link too.
    w32c::IgnoreBirthTimes(true);
    // Puts the switch back on every way out, as the failed ASSERTs below return early.
    struct Restore {
        ~Restore() { w32c::IgnoreBirthTimes(false); }
    } restore;
    // Masks the results, so that the archive bit has no say in the comparisons.
    const DWORD marks = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY;
    ASSERT_TRUE(CreateDirectoryW(u"C:\\links", nullptr));
    PutFile(OnC("links/real.txt"), "x");
    ASSERT_EQ(symlink(OnC("links/real.txt").c_str(), OnC("links/link.txt").c_str()), 0);
    ASSERT_TRUE(SetFileAttributesW(u"C:\\links\\link.txt", FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributesW(u"C:\\links\\real.txt") & marks, DWORD(FILE_ATTRIBUTE_READONLY));
    // The mark must also be enforced when the file is opened by its own name, not just reported.
    EXPECT_EQ(Open(u"C:\\links\\real.txt", GENERIC_WRITE, 0), INVALID_HANDLE_VALUE) << "read-only under its own name";
    // Setting attributes replaces the earlier ones, so afterwards both names show hidden and
    // neither shows read-only.
    ASSERT_TRUE(SetFileAttributesW(u"C:\\links\\real.txt", FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(GetFileAttributesW(u"C:\\links\\link.txt") & marks, DWORD(FILE_ATTRIBUTE_HIDDEN));

    PutFile(OnC("links/one.txt"), "y");
    ASSERT_TRUE(SetFileAttributesW(u"C:\\links\\one.txt", FILE_ATTRIBUTE_HIDDEN));
    // The second name is added after the mark is set, so the mark can only be found through the
    // file itself.
    ASSERT_EQ(link(OnC("links/one.txt").c_str(), OnC("links/two.txt").c_str()), 0);
    // The file lives on under one.txt, so its record must not be dropped as it would be with the
    // last name.
    ASSERT_TRUE(DeleteFileW(u"C:\\links\\two.txt"));
    EXPECT_EQ(GetFileAttributesW(u"C:\\links\\one.txt") & marks, DWORD(FILE_ATTRIBUTE_HIDDEN));
}

// The names replace the 0 and 1 that a failed run would otherwise show, so the store at fault can
// be read from the test name.
INSTANTIATE_TEST_SUITE_P(Stores, FilesStore, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "SideRecord" : "ExtendedAttributes"; });

TEST(Files, SetFileTimeNeedsWriteAccess) {
    PutFile(OnC("f.txt"), "x");
    HANDLE h = Open(u"C:\\f.txt", GENERIC_READ, kShareAll);
    FILETIME c = w32c::MakeFileTime(FileTimeOfYear(2000, 1, 1));
    // Setting a time changes the file's metadata, for which a handle opened with GENERIC_READ has
    // no right.
    EXPECT_FALSE(SetFileTime(h, &c, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    CloseHandle(h);
}

TEST(Files, FoldersAreNoFiles) {
    ASSERT_TRUE(CreateDirectoryW(u"C:\\dir", nullptr));
    // Another spelling of the same name counts as existing, although the host itself would tell
    // the two apart.
    EXPECT_FALSE(CreateDirectoryW(u"C:\\DIR", nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    // The missing parent gives ERROR_PATH_NOT_FOUND; ERROR_FILE_NOT_FOUND is kept for a missing
    // last part, as in the later checks.
    EXPECT_FALSE(CreateDirectoryW(u"C:\\none\\dir", nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    // Everything is shared and the folder exists, so the refusal comes from opening a folder as if
    // it were a file.
    EXPECT_EQ(Open(u"C:\\dir", GENERIC_READ, kShareAll), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(DeleteFileW(u"C:\\dir"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    PutFile(OnC("dir/f"), "x");
    EXPECT_FALSE(RemoveDirectoryW(u"C:\\dir"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DIR_NOT_EMPTY));
    // A file given where a folder is needed has an error of its own, different from the one for a
    // missing name.
    EXPECT_FALSE(RemoveDirectoryW(u"C:\\dir\\f"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DIRECTORY));
    EXPECT_TRUE(DeleteFileW(u"C:\\Dir\\F"));
    EXPECT_FALSE(DeleteFileW(u"C:\\dir\\f"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    // A trailing backslash does not keep the folder from being found.
    EXPECT_TRUE(RemoveDirectoryW(u"C:\\dir\\"));
    EXPECT_FALSE(RemoveDirectoryW(u"C:\\dir"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetFileAttributesW(u"C:\\dir"), INVALID_FILE_ATTRIBUTES);
    // With dir gone, x has no parent, so the answer changes from a missing file to a missing path.
    EXPECT_EQ(GetFileAttributesW(u"C:\\dir\\x"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
}

TEST(Files, MoveReplacesOnlyWhenAskedAndChangesCase) {
    PutFile(OnC("a.txt"), "A");
    PutFile(OnC("b.txt"), "B");
    // B.TXT has to be recognised as the existing b.txt; a lookup by exact spelling would find
    // nothing and let the move through.
    EXPECT_FALSE(MoveFileExW(u"C:\\a.txt", u"C:\\B.TXT", 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    ASSERT_TRUE(MoveFileExW(u"C:\\a.txt", u"C:\\B.TXT", MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_FALSE(Exists(OnC("a.txt")));
    EXPECT_EQ(GetFile(OnC("b.txt")), "A");  // the replaced file keeps its on-disk name
    // The target name already leads to a file, but it is the source itself. The move must
    // therefore not fail as a conflict, even without the replace flag.
    ASSERT_TRUE(MoveFileW(u"C:\\b.txt", u"C:\\B.txt"));
    EXPECT_EQ(GetFile(OnC("B.txt")), "A");
    EXPECT_FALSE(Exists(OnC("b.txt")));
    EXPECT_FALSE(MoveFileW(u"C:\\gone.txt", u"C:\\x.txt"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(MoveFileW(u"C:\\B.txt", u"C:\\nofolder\\x.txt"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));

    PutFile(OnC("ro.txt"), "R");
    ASSERT_TRUE(SetFileAttributesW(u"C:\\ro.txt", FILE_ATTRIBUTE_READONLY));
    // MOVEFILE_REPLACE_EXISTING does not override the target's read-only mark.
    EXPECT_FALSE(MoveFileExW(u"C:\\B.txt", u"C:\\ro.txt", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    ASSERT_TRUE(CreateDirectoryW(u"C:\\dir", nullptr));
    // The flag covers files alone: a folder is not replaced, even an empty one.
    EXPECT_FALSE(MoveFileExW(u"C:\\B.txt", u"C:\\dir", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    ASSERT_TRUE(MoveFileW(u"C:\\dir", u"C:\\dir2"));  // folders move on one volume
    EXPECT_EQ(GetFileAttributesW(u"C:\\dir2"), DWORD(FILE_ATTRIBUTE_DIRECTORY));
}

TEST(Files, CopyKeepsContentAttributesAndWriteTime) {
    PutFile(OnC("src.txt"), "payload");
    HANDLE h = Open(u"C:\\src.txt", GENERIC_WRITE, 0);
    FILETIME w = w32c::MakeFileTime(FileTimeOfYear(2010, 5, 6));
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &w));
    CloseHandle(h);
    // Has to follow the time stamp, because a read-only file can no longer be opened for writing.
    ASSERT_TRUE(SetFileAttributesW(u"C:\\src.txt", FILE_ATTRIBUTE_READONLY));
    // The target does not exist yet, so failIfExists has no effect here.
    ASSERT_TRUE(CopyFileW(u"C:\\src.txt", u"C:\\dst.txt", TRUE));
    EXPECT_EQ(GetFile(OnC("dst.txt")), "payload");
    WIN32_FILE_ATTRIBUTE_DATA d;
    ASSERT_TRUE(GetFileAttributesExW(u"C:\\dst.txt", GetFileExInfoStandard, &d));
    // The source had lost its archive bit when its attributes were set; the copy gets it as a
    // newly written file.
    EXPECT_EQ(d.dwFileAttributes, DWORD(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(w32c::FileTimeValue(d.ftLastWriteTime), w32c::FileTimeValue(w));
    // The copy is read-only now, so copying over it is refused; so is failIfExists.
    EXPECT_FALSE(CopyFileW(u"C:\\src.txt", u"C:\\dst.txt", FALSE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    // Same target, other answer: with failIfExists the file's existence is reported before its
    // read-only mark is looked at.
    EXPECT_FALSE(CopyFileW(u"C:\\src.txt", u"C:\\dst.txt", TRUE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_EXISTS));
    // Longer than "payload", so a copy that wrote over the old bytes without cutting the rest
    // would leave a tail.
    PutFile(OnC("plain.txt"), "old content that is longer");
    ASSERT_TRUE(CopyFileW(u"C:\\src.txt", u"C:\\PLAIN.txt", FALSE));
    EXPECT_EQ(GetFile(OnC("plain.txt")), "payload");
    EXPECT_FALSE(CopyFileW(u"C:\\src.txt", u"C:\\Src.txt", FALSE));  // onto itself
    EXPECT_FALSE(CopyFileW(u"C:\\gone.txt", u"C:\\x.txt", FALSE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST(Files, DrivesAreCAndZ) {
    // Bit n stands for the nth letter counted from A = 0: C is bit 2 and Z is bit 25.
    EXPECT_EQ(GetLogicalDrives(), (1u << 2) | (1u << 25));
    struct {
        const char16_t* root;
        UINT type;
    } cases[] = {{u"C:\\", DRIVE_FIXED}, {u"z:\\", DRIVE_FIXED}, {u"C:", DRIVE_FIXED},
                 {u"D:\\", DRIVE_NO_ROOT_DIR}, {u"C:\\Windows\\", DRIVE_NO_ROOT_DIR}, {u"", DRIVE_NO_ROOT_DIR}};
    // A root is accepted in either case and without its backslash, while a path below a root is
    // not one.
    for (auto& c : cases) EXPECT_EQ(GetDriveTypeW(c.root), c.type) << w32c::Utf16ToUtf8(c.root);
    ULARGE_INTEGER avail, total, free;
    ASSERT_TRUE(GetDiskFreeSpaceExW(u"C:\\", &avail, &total, &free));
    EXPECT_GT(avail.QuadPart, 0u);
    // What the caller may use can be less than what is free, as file systems may hold back a
    // reserve, so the two are compared by order and not for equality.
    EXPECT_LE(avail.QuadPart, free.QuadPart);
    EXPECT_LE(free.QuadPart, total.QuadPart);
    EXPECT_FALSE(GetDiskFreeSpaceExW(u"C:\\missing\\", &avail, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    PutFile(OnC("f"), "");
    // The path exists but is a file, which gives a different error from a missing folder.
    EXPECT_FALSE(GetDiskFreeSpaceExW(u"C:\\f", &avail, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DIRECTORY));
}

TEST(Files, FullDiskFailsGrowthAtOnce) {
    SmallMount mnt("1m");
    if (!mnt.Ok()) GTEST_SKIP() << "mounting a tmpfs is not allowed here";
    ULARGE_INTEGER avail;
    ASSERT_TRUE(GetDiskFreeSpaceExW(mnt.WindowsPath().c_str(), &avail, nullptr, nullptr));
    EXPECT_LE(avail.QuadPart, 1u << 20);
    HANDLE h = Open(mnt.WindowsPath("big.bin"), kRW, 0, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(Write(h, "head"));
    // 8 MB on a disk of 1 MB. The seek succeeds because it reserves nothing.
    ASSERT_EQ(SetFilePointer(h, 8 << 20, nullptr, FILE_BEGIN), DWORD(8 << 20));
    SetLastError(0);
    // Growing has to fail here and not at some later write: a host file could take the new size as
    // a hole and run out of space only when it is filled.
    EXPECT_FALSE(SetEndOfFile(h));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DISK_FULL));
    // The failed growth left the file with its 4 bytes, so the next seek to the end lands on 4.
    EXPECT_EQ(GetFileSize(h, nullptr), 4u);
    std::vector<char> block(2 << 20, 'x');
    ASSERT_EQ(SetFilePointer(h, 0, nullptr, FILE_END), 4u);
    DWORD n = 0;
    EXPECT_FALSE(WriteFile(h, block.data(), DWORD(block.size()), &n, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DISK_FULL));
    // Part of the 2 MB may have been written before the disk filled, so just the upper limit of
    // the count is fixed.
    EXPECT_LT(n, block.size());
    CloseHandle(h);
}

TEST(Files, MovesAcrossDevicesOnlyWhenCopyingIsAllowed) {
    SmallMount mnt("4m");
    if (!mnt.Ok()) GTEST_SKIP() << "mounting a tmpfs is not allowed here";
    PutFile(OnC("doc.txt"), "travels");
    ASSERT_TRUE(SetFileAttributesW(u"C:\\doc.txt", FILE_ATTRIBUTE_HIDDEN));
    // Opened after the hidden mark is set: opening an existing hidden file for writing is allowed,
    // unlike overwriting it with CREATE_ALWAYS.
    HANDLE h = Open(u"C:\\doc.txt", GENERIC_WRITE, 0);
    FILETIME c = w32c::MakeFileTime(FileTimeOfYear(1999, 9, 9));
    ASSERT_TRUE(SetFileTime(h, &c, nullptr, nullptr));
    CloseHandle(h);
    const std::u16string target = mnt.WindowsPath("doc.txt");
    // A rename cannot cross file systems, and without MOVEFILE_COPY_ALLOWED the call may not copy
    // instead.
    EXPECT_FALSE(MoveFileExW(u"C:\\doc.txt", target.c_str(), 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SAME_DEVICE));
    ASSERT_TRUE(MoveFileExW(u"C:\\doc.txt", target.c_str(), MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH));
    EXPECT_FALSE(Exists(OnC("doc.txt")));
    EXPECT_EQ(GetFile(mnt.Path() + "/doc.txt"), "travels");
    WIN32_FILE_ATTRIBUTE_DATA d;
    ASSERT_TRUE(GetFileAttributesExW(target.c_str(), GetFileExInfoStandard, &d));
    // Hidden alone, without the archive bit a copy would add: a move carries the attributes over
    // as they were, and the creation time of 1999 with them.
    EXPECT_EQ(d.dwFileAttributes, DWORD(FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(w32c::FileTimeValue(d.ftCreationTime), w32c::FileTimeValue(c));
}

// A move to another device replaces the target only with a whole copy: a full target disk leaves the
// old target and the source; a source that cannot be removed leaves the finished target.
TEST(Files, AMoveAcrossDevicesNeverLosesTheTarget) {
    SmallMount mnt("1m");
    if (!mnt.Ok()) GTEST_SKIP() << "mounting a tmpfs is not allowed here";
    PutFile(mnt.Path() + "/doc.txt", "old target");
    // Twice the size of the target disk, so the copy must run out of space partway.
    PutFile(OnC("big.bin"), std::string(2 << 20, 'b'));
    const std::u16string target = mnt.WindowsPath("doc.txt");
    SetLastError(0);
    EXPECT_FALSE(MoveFileExW(u"C:\\big.bin", target.c_str(), MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DISK_FULL));
    EXPECT_EQ(GetFile(mnt.Path() + "/doc.txt"), "old target");
    EXPECT_TRUE(Exists(OnC("big.bin")));
    // Nothing of the copy stays behind.
    int entries = 0;
    // Adds 1 for each name other than doc.txt, so an unfinished side file left on the disk would
    // be counted.
    for (const auto& e : std::filesystem::directory_iterator(mnt.Path())) entries += e.path().filename() != "doc.txt";
    EXPECT_EQ(entries, 0);

    PutFile(mnt.Path() + "/kept.txt", "source on a disk that turns read-only");
    // After the remount kept.txt can still be read, so the copy succeeds, but it cannot be
    // removed.
    ASSERT_EQ(mount(nullptr, mnt.Path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=1m"), 0);
    PutFile(OnC("dest.txt"), "old");
    // The call reports failure although the copy is complete, so here FALSE does not mean that
    // nothing changed: the content is now in both places.
    EXPECT_FALSE(MoveFileExW(mnt.WindowsPath("kept.txt").c_str(), u"C:\\dest.txt",
                             MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetFile(OnC("dest.txt")), "source on a disk that turns read-only");
    EXPECT_EQ(GetFile(mnt.Path() + "/kept.txt"), "source on a disk that turns read-only");
}

// A copy over an existing file replaces it only with a whole copy: on a full disk the copy fails with the
// disk-full error and the old file stays as it was, with nothing of the copy beside it; a copy that fits
// replaces it, and one over a file another open holds unshared, a read-only or a hidden one is refused first.
TEST(Files, ACopyOverAFileNeverLosesIt) {
    SmallMount mnt("1m");
    if (!mnt.Ok()) GTEST_SKIP() << "mounting a tmpfs is not allowed here";
    PutFile(mnt.Path() + "/doc.txt", "old target");
    PutFile(OnC("big.bin"), std::string(2 << 20, 'b'));
    PutFile(OnC("small.txt"), "new content");
    const std::u16string target = mnt.WindowsPath("doc.txt");
    // A value no check expects, so the call must set the last error itself for the comparison to
    // hold.
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(CopyFileW(u"C:\\big.bin", target.c_str(), FALSE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DISK_FULL));
    EXPECT_EQ(GetFile(mnt.Path() + "/doc.txt"), "old target");
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(mnt.Path())) entries += e.path().filename() != "doc.txt";
    EXPECT_EQ(entries, 0) << "nothing of the copy stays behind";

    // The handle just reads, but it shares nothing, and that is enough to keep the copy from
    // replacing the file.
    HANDLE held = Open(target, GENERIC_READ, 0);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(CopyFileW(u"C:\\small.txt", target.c_str(), FALSE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    CloseHandle(held);
    // Hidden is refused like read-only because the source is not hidden, just as CREATE_ALWAYS
    // refuses a request without the hidden bit.
    for (const DWORD refused : {DWORD(FILE_ATTRIBUTE_READONLY), DWORD(FILE_ATTRIBUTE_HIDDEN)}) {
        ASSERT_TRUE(SetFileAttributesW(target.c_str(), refused));
        SetLastError(0xdeadbeef);
        EXPECT_FALSE(CopyFileW(u"C:\\small.txt", target.c_str(), FALSE)) << refused;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED)) << refused;
        EXPECT_EQ(GetFile(mnt.Path() + "/doc.txt"), "old target");
    }
    // Clears the last refused mark so that the next copy can succeed.
    ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL));
    SetLastError(0xdeadbeef);
    EXPECT_TRUE(CopyFileW(u"C:\\small.txt", target.c_str(), FALSE));
    // A successful copy also sets the last error, replacing the odd value put there before it.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(GetFile(mnt.Path() + "/doc.txt"), "new content");
    EXPECT_EQ(GetFileAttributesW(target.c_str()), DWORD(FILE_ATTRIBUTE_ARCHIVE));
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(CopyFileW(u"C:\\small.txt", target.c_str(), TRUE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_EXISTS));
}

// A copy to a new file on a full disk fails with the disk-full error and leaves neither the target nor anything
// of the copy; one that fits is made whole, and one to a name taken meanwhile answers that the file exists.
TEST(Files, ACopyToANewFileOnAFullDiskLeavesNothing) {
    SmallMount mnt("1m");
    if (!mnt.Ok()) GTEST_SKIP() << "mounting a tmpfs is not allowed here";
    PutFile(OnC("big.bin"), std::string(2 << 20, 'b'));
    PutFile(OnC("small.txt"), "new content");
    const std::u16string target = mnt.WindowsPath("doc.txt");
    // The FALSE round runs first: had it left even an empty target, the TRUE round would answer
    // ERROR_FILE_EXISTS in place of ERROR_DISK_FULL.
    for (const BOOL failIfExists : {FALSE, TRUE}) {
        SetLastError(0xdeadbeef);
        EXPECT_FALSE(CopyFileW(u"C:\\big.bin", target.c_str(), failIfExists));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_DISK_FULL));
        EXPECT_TRUE(std::filesystem::is_empty(mnt.Path())) << "nothing of the copy stays behind";
    }
    EXPECT_TRUE(CopyFileW(u"C:\\small.txt", target.c_str(), TRUE));
    EXPECT_EQ(GetFile(mnt.Path() + "/doc.txt"), "new content");
    EXPECT_EQ(GetFileAttributesW(target.c_str()), DWORD(FILE_ATTRIBUTE_ARCHIVE));
    SetLastError(0xdeadbeef);
    // The folder is what is missing, so the path error is expected even though the source exists
    // and would fit.
    EXPECT_FALSE(CopyFileW(u"C:\\small.txt", mnt.WindowsPath("missing\\doc.txt").c_str(), TRUE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
}

// A copy over a file, or a move across disks, whose name takes the whole 255 bytes a name may have (3-byte
// UTF-8 characters) still goes through: its side file has a short name of its own.
TEST(Files, ACopyOverAFileOfTheLongestNameGoesThrough) {
    std::string name;
    // One character takes 3 bytes, so 85 of them make exactly 255. A side file named by adding a
    // suffix to this name would exceed the limit.
    for (int i = 0; i < 85; ++i) name += "\xe3\x81\x82";
    ASSERT_EQ(name.size(), 255u);
    std::u16string wide;
    // The same 85 characters as UTF-16 units, so that the Win32 path and the host name lead to one
    // file.
    for (int i = 0; i < 85; ++i) wide += u'\u3042';
    PutFile(OnC(name), "old target");
    PutFile(OnC("small.txt"), "new content");
    const std::u16string target = u"C:\\" + wide;
    SetLastError(0xdeadbeef);
    EXPECT_TRUE(CopyFileW(u"C:\\small.txt", target.c_str(), FALSE)) << "error " << GetLastError();
    EXPECT_EQ(GetFile(OnC(name)), "new content");
    // Mounted only now, so that the copy above is still checked where mounting is not allowed.
    SmallMount mnt("1m");
    if (!mnt.Ok()) GTEST_SKIP() << "mounting a tmpfs is not allowed here";
    PutFile(OnC("travels.txt"), "travels");
    // The limit applies to each name and not to the whole path, so the mount's folder in front
    // does no harm.
    const std::u16string far = mnt.WindowsPath() + u"\\" + wide;
    EXPECT_TRUE(MoveFileExW(u"C:\\travels.txt", far.c_str(), MOVEFILE_COPY_ALLOWED)) << "error " << GetLastError();
    EXPECT_EQ(GetFile(mnt.Path() + "/" + name), "travels");
}

namespace {

// While set, the exclusive rename answers EINVAL, as on file systems without it (network and some user-space
// ones).
bool gNoExclusiveRename = false;

} // namespace

// Defined in the test program, this takes the place of the C library's function for the file code
// linked with it. With the flag down, or without RENAME_NOREPLACE, a call goes straight to the
// kernel. syscall() itself returns -1 and sets errno on failure, so callers see the usual
// convention.
extern "C" int renameat2(int oldFolder, const char* oldPath, int newFolder, const char* newPath, unsigned flags) {
    if (gNoExclusiveRename && (flags & RENAME_NOREPLACE)) {
        errno = EINVAL;
        return -1;
    }
    return int(syscall(SYS_renameat2, oldFolder, oldPath, newFolder, newPath, flags));
}

// A move to another device whose file system lacks the exclusive rename still arrives, and still never
// replaces a file that is there.
TEST(Files, AMoveAcrossDevicesWorksWithoutTheExclusiveRename) {
    SmallMount mnt("1m");
    if (!mnt.Ok()) GTEST_SKIP() << "mounting a tmpfs is not allowed here";
    // Raised after the possible skip, which would otherwise return with the flag still set.
    gNoExclusiveRename = true;
    PutFile(OnC("doc.txt"), "travels");
    PutFile(OnC("other.txt"), "stays");
    PutFile(mnt.Path() + "/taken.txt", "was there");
    // The results are stored and checked only after the flag is down again. Each error is fetched
    // at once, because the next call may overwrite it.
    const bool moved = MoveFileExW(u"C:\\doc.txt", mnt.WindowsPath("doc.txt").c_str(), MOVEFILE_COPY_ALLOWED);
    const DWORD error = GetLastError();
    // Without the exclusive rename the kernel no longer guards the target name, so the move has to
    // detect taken.txt in another way.
    const bool refused = !MoveFileExW(u"C:\\other.txt", mnt.WindowsPath("taken.txt").c_str(), MOVEFILE_COPY_ALLOWED);
    const DWORD refusal = GetLastError();
    gNoExclusiveRename = false;
    EXPECT_TRUE(moved) << "error " << error;
    EXPECT_EQ(GetFile(mnt.Path() + "/doc.txt"), "travels");
    EXPECT_FALSE(Exists(OnC("doc.txt")));
    EXPECT_TRUE(refused);
    EXPECT_EQ(refusal, DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(GetFile(mnt.Path() + "/taken.txt"), "was there");
    EXPECT_EQ(GetFile(OnC("other.txt")), "stays");
    // The empty braces make the end iterator, so this counts everything in the folder: doc.txt and
    // taken.txt.
    const auto entries = std::distance(std::filesystem::directory_iterator(mnt.Path()), {});
    EXPECT_EQ(entries, 2) << "no side file left";
}

TEST(Files, SecurityListsCarryPermissionBits) {
    PutFile(OnC("src"), "");
    PutFile(OnC("dst"), "");
    // The two files start with different permissions, so the final check can pass only if those of
    // src were carried over.
    ASSERT_EQ(chmod(OnC("src").c_str(), 0640), 0);
    ASSERT_EQ(chmod(OnC("dst").c_str(), 0666), 0);
    // The framework's copy: size query, descriptor, list, a fresh descriptor holding only the list.
    DWORD needed = 0;
    // Called without a buffer, the function fails but still stores the size it needs, which the
    // second call then uses.
    EXPECT_FALSE(GetFileSecurityW(u"C:\\src", DACL_SECURITY_INFORMATION, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    ASSERT_GT(needed, 0u);
    std::vector<BYTE> sd(needed);
    ASSERT_TRUE(GetFileSecurityW(u"C:\\src", DACL_SECURITY_INFORMATION, sd.data(), needed, &needed));
    BOOL present = FALSE, defaulted = TRUE;
    PACL acl = nullptr;
    // acl points into the bytes of sd, so sd must stay alive and unchanged until the list has been
    // copied.
    ASSERT_TRUE(GetSecurityDescriptorDacl(sd.data(), &present, &acl, &defaulted));
    ASSERT_TRUE(present);
    EXPECT_FALSE(defaulted);
    ASSERT_NE(acl, nullptr);
    ACL_SIZE_INFORMATION size = {};
    ASSERT_TRUE(GetAclInformation(acl, &size, sizeof size, AclSizeInformation));
    // Used and free bytes together are the full size of the list, so the copy keeps its declared
    // length.
    std::vector<BYTE> copy(size.AclBytesInUse + size.AclBytesFree);
    std::memcpy(copy.data(), acl, copy.size());
    SECURITY_DESCRIPTOR fresh;
    ASSERT_TRUE(InitializeSecurityDescriptor(&fresh, SECURITY_DESCRIPTOR_REVISION));
    // The descriptor stores the pointer and not the list itself, so copy has to outlive the
    // SetFileSecurityW call.
    ASSERT_TRUE(SetSecurityDescriptorDacl(&fresh, TRUE, reinterpret_cast<PACL>(copy.data()), FALSE));
    ASSERT_TRUE(SetFileSecurityW(u"C:\\dst", DACL_SECURITY_INFORMATION, &fresh));
    struct stat st;
    ASSERT_EQ(stat(OnC("dst").c_str(), &st), 0);
    // The mask drops the file type from the mode and leaves the permission bits: 0666 has become
    // 0640.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_FALSE(GetFileSecurityW(u"C:\\missing", DACL_SECURITY_INFORMATION, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}
