// File system queries and changes, unique names, special folders and enumerators, in the test's data root.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "framework/foundation/ZTClock.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/tests/FileTestKit.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/DataRoot.h"
#include "win32compat/kernel/Errors.h"
#include "win32compat/kernel/Files.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/kernel/Utf.h"
#include "win32compat/shell/ShellFileOps.h"

using namespace Zantor;
using filetest::P;
using filetest::U8;
using filetest::Put;

namespace {

std::string UnixOf(const ZTString& path) { return w32c::ToUnixPath(path.GetView(), false); }

// A ZTFileException's code, 0 without one, -1 for another exception; other classes are told apart by
// the caller where it matters.
template <class F>
int FileCode(F&& op) {
    try {
        op();
    } catch (const ZTFileException& e) {
        return e.GetCode();
    } catch (...) {
        return -1;
    }
    return 0;
}

// The code of a plain ZTException (not a file exception), 0 without one.
template <class F>
int PlainCode(F&& op) {
    try {
        op();
    } catch (const ZTFileException&) {
        return -1;
    } catch (const ZTException& e) {
        return e.GetCode();
    }
    return 0;
}

// Gives each test an existing folder C:\work and builds paths below it.
class ZTFileSystem : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = P(R"(C:\work)");
        CreateFolderTree(m_dir);
    }
    ZTString In(const char* name) const {
        ZTString p(m_dir);
        AppendPath(p, ZTString(name));
        return p;
    }
    ZTString m_dir;
};

} // namespace

TEST_F(ZTFileSystem, ALinkIsToldWhateverItPointsToAndEvenWhenItPointsNowhere) {
    Put(In("f.txt"), "abc");
    CreateFolderTree(In("sub"));
    struct Case {
        const char* name;
        const char* target; // nullptr: not a link
        bool link;
    };
    const Case cases[] = {{"f.txt", nullptr, false},  {"sub", nullptr, false},    {"none", nullptr, false},
                          {"to-file", "f.txt", true}, {"to-folder", "sub", true}, {"dangling", "gone", true}};
    for (const Case& c : cases) {
        if (c.target) {
            // Links are made with the host's symlink, so the name has to be turned into a host
            // path first.
            const std::string at = w32c::ToUnixPath(In(c.name).GetView(), true);
            ASSERT_EQ(symlink(c.target, at.c_str()), 0) << at;
        }
        EXPECT_EQ(IsLinkPath(In(c.name)), c.link) << c.name;
    }
}

// Entries made by the host, each asked for by its own spelling and by the case twin the case-blind lookup
// finds: only the spelling its folder holds counts, in ASCII, accented and in either Unicode form.
TEST_F(ZTFileSystem, AnEntryIsSpeltAsStoredOnlyByTheNameItsFolderHolds) {
    const std::string host = UnixOf(m_dir);
    struct Case {
        const char* stored;
        const char* asked;
        bool spelt;
    };
    const Case cases[] = {
        {"Tones", "Tones", true},
        {"Tones", "tones", false},
        {"\xc3\x89t\xc3\xa9", "\xc3\x89t\xc3\xa9", true},
        {"\xc3\x89t\xc3\xa9", "\xc3\xa9t\xc3\xa9", false},
        {"cafe\xcc\x81", "cafe\xcc\x81", true},
        {"cafe\xcc\x81", "caf\xc3\xa9", false},
        {"none", "none", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " asked as " + c.asked);
        // The "none" case asks for a folder that was not made, so a missing entry must answer
        // false as well.
        if (std::string(c.stored) != "none") {
            ASSERT_EQ(mkdir((host + "/" + c.stored).c_str(), 0700), 0);
        }
        ZTString asked(m_dir);
        AppendPath(asked, ZTString(std::u16string_view(w32c::Utf8ToUtf16(c.asked))));
        EXPECT_EQ(IsSpeltAsStored(asked), c.spelt);
        // The next case may store the same name again, and its mkdir would fail if this folder
        // were still there.
        rmdir((host + "/" + c.stored).c_str());
    }
    const std::string link = host + "/link";
    ASSERT_EQ(symlink("gone", link.c_str()), 0);
    EXPECT_TRUE(IsSpeltAsStored(In("link"))) << "a link stands as itself";
    EXPECT_FALSE(IsSpeltAsStored(In("LINK")));
}

// Every kind of path the stand-in knows, asked both ways: being there is what the attribute call answers,
// and a path that is not there leaves the same last error.
TEST_F(ZTFileSystem, APathExistsExactlyWhenItsAttributesCanBeRead) {
    const std::string host = UnixOf(m_dir);
    // The first argument is taken by value, so appending changes a copy and the caller's path
    // stays as it was.
    const auto cat = [](ZTString a, const ZTString& b) {
        a.Append(b);
        return a;
    };
    Put(In("f.txt"), "abc");
    CreateFolderTree(In("sub"));
    ASSERT_EQ(symlink("gone", (host + "/dangling").c_str()), 0);
    ASSERT_EQ(symlink("sub", (host + "/to-folder").c_str()), 0);
    ASSERT_EQ(mkdir((host + "/cafe\xcc\x81").c_str(), 0700), 0);
    Put(In("hidden.txt"), "h");
    ASSERT_TRUE(SetFileAttributesW(ToSystemPath(In("hidden.txt")), FILE_ATTRIBUTE_HIDDEN));
    // A folder whose own path fits the host's limit holding a name that takes the whole past it.
    std::string deep = host;
    ZTString deepWin(m_dir);
    // Names of at most 200 characters are added until the host path is between 3900 and 3951 bytes
    // long: from 3750 the step is a slash and 200 characters, which gives 3951. The folder stays
    // below Linux's limit of 4096, and a slash with the 250-character name below takes the whole
    // to at least 4151.
    while (deep.size() < 3900) {
        const std::string name(std::min<size_t>(200, 3950 - deep.size()), 'd');
        deep += "/" + name;
        deepWin = cat(deepWin, P("\\" + name));
        ASSERT_EQ(mkdir(deep.c_str(), 0700), 0) << deep.size();
    }
    const std::string longName(250, 'n');
    const int folder = open(deep.c_str(), O_DIRECTORY | O_RDONLY);
    ASSERT_GE(folder, 0);
    // The whole path is too long for a plain open, so the file is created by its name alone,
    // relative to the open folder.
    const int made = openat(folder, longName.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(made, 0);
    close(made);
    close(folder);
    const ZTString longPath = cat(deepWin, P("\\" + longName));
    const ZTString longTwin = cat(deepWin, P("\\" + std::string(250, 'N')));

    // Covers plain, missing and dangling names, case twins, trailing backslashes and dots on files
    // and on folders, device names, prefixed paths, an unknown drive, the empty path, a server
    // path and names with invalid characters. The last entry gives its length of 2 explicitly,
    // because a view made from the literal alone would stop at the NUL.
    const std::vector<ZTString> paths = {
        In("f.txt"), In("F.TXT"), In("none"), In(R"(none\deeper)"), In("dangling"), In("to-folder"),
        In(R"(to-folder\)"), In(R"(f.txt\)"), In(R"(f.txt\.)"), In(R"(f.txt\x)"), In(R"(sub\)"), In(R"(sub\.)"),
        In("SUB"), In("cafe\xcc\x81"), In("caf\xc3\xa9"), In("NUL"), In("CON"), In("hidden.txt"),
        In("HIDDEN.TXT"), longPath, longTwin, cat(P(R"(\\?\)"), In("f.txt")), cat(P(R"(\\.\)"), In("f.txt")),
        P(R"(Q:\nowhere)"), ZTString(), P(R"(\\server\share\f)"), In("bad|name"),
        cat(In("f.txt"), ZTString(std::u16string_view(u"\0x", 2))),
    };
    for (const ZTString& path : paths) {
        SCOPED_TRACE(U8(path).substr(0, 120) + " (" + std::to_string(path.GetLength()) + " units)");
        // Clearing the last error before each call keeps a code left by an earlier one from being
        // taken for this call's answer.
        SetLastError(0);
        const bool exists = PathExists(path);
        const DWORD existsError = GetLastError();
        SetLastError(0);
        const DWORD attributes = GetFileAttributesW(ToSystemPath(path));
        const DWORD attributeError = GetLastError();
        EXPECT_EQ(exists, attributes != INVALID_FILE_ATTRIBUTES);
        // The codes are compared only when both calls fail, since a successful call need not set
        // the last error.
        if (!exists && attributes == INVALID_FILE_ATTRIBUTES) {
            EXPECT_EQ(existsError, attributeError);
        }
    }
}

TEST_F(ZTFileSystem, ExistenceAndKind) {
    Put(In("f.txt"), "abc");
    EXPECT_TRUE(PathExists(In("f.txt")));
    EXPECT_FALSE(PathExists(In("none")));
    EXPECT_FALSE(IsFolder(In("f.txt")));
    EXPECT_TRUE(IsFolder(m_dir));
    EXPECT_EQ(FileCode([&] { IsFolder(In("none")); }), 303);  // not 201
    EXPECT_EQ(GetFileSizeOfPath(In("f.txt")), 3u);
    // A folder has size 0 and does not throw, unlike a missing path, which throws 201.
    EXPECT_EQ(GetFileSizeOfPath(m_dir), 0u);
    EXPECT_EQ(FileCode([&] { GetFileSizeOfPath(In("none")); }), 201);
    {
        ZTFileHandle exclusive(In("f.txt"), 2, 3, 0);
        // Access 3 shares nothing, so the size of a file held that way cannot be asked for: the
        // query fails with 103, the code of a refused open.
        EXPECT_EQ(FileCode([&] { GetFileSizeOfPath(In("f.txt")); }), 103);
    }
    EXPECT_GT(GetFreeDiskSpace(P(R"(C:\)")), 0u);
    // For a drive that does not exist the free space is 0, but the drive type throws a plain
    // exception with code 303.
    EXPECT_EQ(GetFreeDiskSpace(P(R"(Q:\)")), 0u);
    // 3 is Win32's DRIVE_FIXED.
    EXPECT_EQ(GetDriveType(P(R"(C:\)")), 3);
    EXPECT_EQ(PlainCode([] { GetDriveType(P(R"(Q:\)")); }), 303);
}

TEST_F(ZTFileSystem, CreatingFolders) {
    CreateFolder(In("one"));
    CreateFolder(In("one"));  // already there: nothing
    EXPECT_TRUE(IsFolder(In("one")));
    Put(In("file"), "x");
    // A file in the folder's place throws the file exception 200. A missing parent throws a plain
    // exception with code 301, so a handler for file exceptions does not see that one.
    EXPECT_EQ(FileCode([&] { CreateFolder(In("file")); }), 200);
    EXPECT_EQ(PlainCode([&] { CreateFolder(In(R"(missing\child)")); }), 301);

    CreateFolderTree(In(R"(a\b\c\d)"));
    EXPECT_TRUE(IsFolder(In(R"(a\b\c\d)")));
    // A root needs no creation and must not throw.
    CreateFolderTree(P(R"(C:\)"));
    // The tree version makes missing parents, but a file on the way, or as the last name, still
    // stops it with 200.
    EXPECT_EQ(FileCode([&] { CreateFolderTree(In(R"(file\below)")); }), 200);
    EXPECT_EQ(FileCode([&] { CreateFolderTree(In("file")); }), 200);
}

TEST_F(ZTFileSystem, DeletingAnswersAValueNoErrorCodeTakes) {
    Put(In("f"), "x");
    const uint32_t removed = DeleteFile(In("f"));
    EXPECT_EQ(removed, kPathRemoved);
    EXPECT_NE(removed, 1u);  // 1 is ERROR_INVALID_FUNCTION
    EXPECT_FALSE(PathExists(In("f")));
    // Failures found in the path itself are thrown: 201 for a missing file and 203 for a folder.
    // Failures of the system's delete call come back as its error code, as the next cases show, so
    // a caller has to check both ways.
    EXPECT_EQ(FileCode([&] { DeleteFile(In("f")); }), 201);
    EXPECT_EQ(FileCode([&] { DeleteFile(m_dir); }), 203);

    // A locked file: the system's code comes back, nothing is thrown, the file stays.
    Put(In("locked"), "x");
    {
        // The handle shares nothing, so deleting fails with a sharing violation for as long as
        // this block lasts.
        ZTFileHandle holder(In("locked"), 2, 3, 0);
        uint32_t code = 0;
        EXPECT_NO_THROW(code = DeleteFile(In("locked")));
        EXPECT_EQ(code, uint32_t(ERROR_SHARING_VIOLATION));
        EXPECT_TRUE(PathExists(In("locked")));
    }
    Put(In("readonly"), "x");
    SetFileReadOnly(In("readonly"), true);
    EXPECT_EQ(DeleteFile(In("readonly")), uint32_t(ERROR_ACCESS_DENIED));

    CreateFolder(In("empty"));
    CreateFolderTree(In(R"(full\x)"));
    EXPECT_EQ(RemoveFolder(In("empty")), kPathRemoved);
    EXPECT_EQ(RemoveFolder(In("full")), uint32_t(ERROR_DIR_NOT_EMPTY));
    // RemoveFolder tells a missing folder (301) from a file in its place (303). Both are thrown,
    // while a folder that is not empty is reported by return value.
    EXPECT_EQ(FileCode([&] { RemoveFolder(In("empty")); }), 301);
    EXPECT_EQ(FileCode([&] { RemoveFolder(In("readonly")); }), 303);
}

TEST_F(ZTFileSystem, Recycling) {
    Put(In("r.txt"), "x");
    CreateFolderTree(In(R"(rf\inner)"));
    RecycleFile(In("r.txt"));
    RecycleFolder(In("rf"));
    EXPECT_FALSE(PathExists(In("r.txt")));
    EXPECT_FALSE(PathExists(In("rf")));
    struct stat st;
    // The bin lies in the test's data root, so recycling does not reach the user's real one.
    EXPECT_EQ(stat((w32c::DataRoot() + "/recycle").c_str(), &st), 0);
    // The codes match those for deleting: 201 for a missing file, 203 for a folder given as a
    // file, 301 for a missing folder and 303 for a file given as a folder.
    EXPECT_EQ(FileCode([&] { RecycleFile(In("r.txt")); }), 201);
    EXPECT_EQ(FileCode([&] { RecycleFile(m_dir); }), 203);
    EXPECT_EQ(FileCode([&] { RecycleFolder(In("rf")); }), 301);
    Put(In("plain"), "x");
    EXPECT_EQ(FileCode([&] { RecycleFolder(In("plain")); }), 303);
}

// A recycle with a turn (copying as across disks): a turn that answers false leaves the folder whole where
// it was and says so; one that answers true recycles it. Missing and not-a-folder fail as without a turn.
TEST_F(ZTFileSystem, RecyclingWithATurnStopsWhenItAnswersFalse) {
    const w32c::shellops::RecycleAcrossDisksForTests acrossDisks;
    CreateFolderTree(In(R"(rf\inner)"));
    Put(In(R"(rf\inner\f.txt)"), "x");
    int turns = 0;
    // The first call makes turns 1 and answers true, the second makes it 2 and answers false. The
    // stop therefore comes after work has begun, and the exact count of 2 below shows that no turn
    // is asked for after a refusal.
    EXPECT_FALSE(RecycleFolder(In("rf"), [&] { return ++turns < 2; }));
    EXPECT_EQ(turns, 2);
    EXPECT_TRUE(PathExists(In(R"(rf\inner\f.txt)"))) << "the folder whole where it was";
    EXPECT_TRUE(RecycleFolder(In("rf"), [] { return true; }));
    EXPECT_FALSE(PathExists(In("rf")));
    EXPECT_EQ(FileCode([&] { RecycleFolder(In("rf"), [] { return true; }); }), 301);
    Put(In("plain"), "x");
    EXPECT_EQ(FileCode([&] { RecycleFolder(In("plain"), [] { return true; }); }), 303);
}

// A turn that throws (its progress window could not be made, say) ends the recycle as a stop does, the folder
// whole where it was and nothing of it in the bin, and its exception reaches the caller.
TEST_F(ZTFileSystem, RecyclingWithATurnThatThrowsLeavesTheFolderWhereItWas) {
    const w32c::shellops::RecycleAcrossDisksForTests acrossDisks;
    CreateFolderTree(In(R"(rt\inner)"));
    Put(In(R"(rt\inner\f.txt)"), "x");
    const std::string bin = w32c::DataRoot() + "/recycle";
    // Earlier tests may have left entries in the bin; it is emptied so that whatever is found
    // below comes from this recycle.
    std::filesystem::remove_all(bin);
    int turns = 0;
    EXPECT_THROW(RecycleFolder(In("rt"),
                               [&] {
                                   // The throw waits for the second turn, so the recycle has
                                   // already been allowed to start when it is interrupted.
                                   if (++turns == 2) throw ZTException(1, __FILE__, __LINE__, "no progress window");
                                   return true;
                               }),
                 ZTException);
    EXPECT_EQ(turns, 2);
    EXPECT_TRUE(PathExists(In(R"(rt\inner\f.txt)"))) << "the folder whole where it was";
    std::vector<std::string> left;
    // The recycle may leave no bin at all, and iterating over a missing folder would throw.
    if (std::filesystem::exists(bin))
        for (const auto& e : std::filesystem::recursive_directory_iterator(bin)) left.push_back(e.path().string());
    EXPECT_TRUE(left.empty()) << "nothing of it in the bin: " << (left.empty() ? "" : left.front());
}

TEST_F(ZTFileSystem, AttributesKeepEachOther) {
    Put(In("a"), "x");
    EXPECT_FALSE(IsFileHidden(In("a")));
    SetFileHidden(In("a"), true);
    SetFileReadOnly(In("a"), true);
    EXPECT_TRUE(IsFileHidden(In("a")));
    EXPECT_TRUE(IsFileReadOnly(In("a")));
    // Clearing one attribute must leave the other set, so the setters have to change their own bit
    // in the present value instead of writing a fresh one.
    SetFileHidden(In("a"), false);
    EXPECT_FALSE(IsFileHidden(In("a")));
    EXPECT_TRUE(IsFileReadOnly(In("a")));
    SetFileReadOnly(In("a"), false);
    EXPECT_FALSE(IsFileReadOnly(In("a")));
    EXPECT_EQ(FileCode([&] { SetFileHidden(In("none"), true); }), 201);
    EXPECT_EQ(FileCode([&] { IsFileHidden(In("none")); }), 201);
    EXPECT_EQ(FileCode([&] { IsFileReadOnly(In("none")); }), 201);
}

TEST_F(ZTFileSystem, FileTimesRoundTrip) {
    Put(In("t"), "x");
    const SDateTime created{2001, 2, 3, 4, 5, 6}, accessed{2010, 11, 12, 13, 14, 15}, written{2020, 1, 31, 23, 59, 58};
    // The times are passed as creation, access and write, and GetFileTimes fills its outputs in
    // the same order. Three different dates make a swapped pair show up.
    SetFileTimes(In("t"), created, accessed, written);
    SDateTime c, a, w;
    GetFileTimes(c, a, w, In("t"));
    EXPECT_EQ(CompareDateTime(c, created), 0);
    EXPECT_EQ(CompareDateTime(a, accessed), 0);
    EXPECT_EQ(CompareDateTime(w, written), 0);

    // A folder takes only its creation time.
    CreateFolder(In("d"));
    // The folder's times are read before the change, so the write time can be shown to stay as it
    // was while the creation time moves to 2001.
    SDateTime before[3];
    GetFileTimes(before[0], before[1], before[2], In("d"));
    SetFileTimes(In("d"), created, accessed, written);
    GetFileTimes(c, a, w, In("d"));
    EXPECT_EQ(CompareDateTime(c, created), 0);
    EXPECT_EQ(CompareDateTime(w, before[2]), 0);

    // Month 13 is out of range. The path is missing too, so the plain code 2 instead of 201 shows
    // which check comes first.
    const SDateTime bad{2020, 13, 1, 0, 0, 0};
    EXPECT_EQ(PlainCode([&] { SetFileTimes(In("none"), bad, accessed, written); }), 2);  // before the path
    EXPECT_EQ(FileCode([&] { SetFileTimes(In("none"), created, accessed, written); }), 201);
    EXPECT_EQ(FileCode([&] { GetFileTimes(c, a, w, In("none")); }), 201);
}

TEST_F(ZTFileSystem, Renaming) {
    Put(In("old"), "content");
    // The new name comes first and the present one second.
    RenameFile(In("new"), In("old"));
    EXPECT_FALSE(PathExists(In("old")));
    EXPECT_EQ(GetFileSizeOfPath(In("new")), 7u);
    // A missing source throws the file exception 303. Bad requests throw a plain exception with
    // code 2: a target that exists, a folder as the source, or a target on drive Z: while the
    // source lies on C:.
    EXPECT_EQ(FileCode([&] { RenameFile(In("x"), In("old")); }), 303);
    Put(In("other"), "o");
    EXPECT_EQ(PlainCode([&] { RenameFile(In("other"), In("new")); }), 2);
    EXPECT_EQ(PlainCode([&] { RenameFile(In("moved"), m_dir); }), 2);
    EXPECT_EQ(PlainCode([&] { RenameFile(P(R"(Z:\tmp\quilvane-never)"), In("new")); }), 2);
    // None of the refused renames may have moved the source.
    EXPECT_TRUE(PathExists(In("new")));
}

TEST_F(ZTFileSystem, ReplacingMovesOverAFileButNeverAFolder) {
    Put(In("fresh"), "fresh");
    Put(In("stale"), "stale");
    // The file to be replaced comes first and its replacement second; the replacement's old name
    // is gone afterwards.
    ReplaceFile(In("stale"), In("fresh"));
    EXPECT_FALSE(PathExists(In("fresh")));
    EXPECT_EQ(GetFileSizeOfPath(In("stale")), 5u);
    Put(In("fresh"), "again");
    ReplaceFile(In("absent"), In("fresh"));  // nothing to replace: a plain move
    EXPECT_EQ(GetFileSizeOfPath(In("absent")), 5u);
    // The move just above took "fresh" away, so the source is missing here.
    EXPECT_EQ(FileCode([&] { ReplaceFile(In("stale"), In("fresh")); }), 303);
    CreateFolder(In("dir"));
    // A folder as the target and a target on another drive are refused with a plain code 2, and
    // the source must still be there at the end.
    EXPECT_EQ(PlainCode([&] { ReplaceFile(In("dir"), In("stale")); }), 2);
    EXPECT_EQ(PlainCode([&] { ReplaceFile(P(R"(Z:\tmp\quilvane-never)"), In("stale")); }), 2);
    EXPECT_TRUE(PathExists(In("stale")));
}

TEST_F(ZTFileSystem, SecurityCopiesPermissions) {
    Put(In("src"), "s");
    Put(In("dst"), "d");
    // The two files start with different modes, so 0640 on the destination can only have come from
    // the copy.
    ASSERT_EQ(chmod(UnixOf(In("src")).c_str(), 0640), 0);
    ASSERT_EQ(chmod(UnixOf(In("dst")).c_str(), 0666), 0);
    CopyFileSecurity(In("dst"), In("src"));
    struct stat st;
    ASSERT_EQ(stat(UnixOf(In("dst")).c_str(), &st), 0);
    // st_mode also holds the file type; the mask leaves the nine permission bits.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(FileCode([&] { CopyFileSecurity(In("none"), In("src")); }), 303);
    EXPECT_EQ(FileCode([&] { CopyFileSecurity(In("dst"), In("none")); }), 303);
    // The destination comes first. A missing file on either side throws the file exception 303,
    // while a folder as the destination throws a plain 2.
    EXPECT_EQ(PlainCode([&] { CopyFileSecurity(m_dir, In("src")); }), 2);
    // No result is compared: for two existing files the call just must not throw.
    CopyPlatformAttributes(In("dst"), In("src"));
}

TEST_F(ZTFileSystem, UniqueNamesCountInUpperCaseHex) {
    ZTString out;
    CreateFolder(In("u"));
    MakeUniquePath(out, In("u"), ZTString("t"), ZTString("dat"));
    EXPECT_EQ(U8(out), R"(C:\work\u\t_0.dat)");
    // Creating the file takes this candidate, so the next call has to move on to t_1.
    Put(out, "");
    MakeUniquePath(out, In("u"), ZTString("t"), ZTString("dat"));
    EXPECT_EQ(U8(out), R"(C:\work\u\t_1.dat)");
    // t_0 exists already. Adding t_1 to t_9 takes the first ten candidates, and the count goes on
    // in hex, so the next is t_A and not t_10.
    for (int i = 1; i < 10; ++i) Put(In((R"(u\t_)" + std::to_string(i) + ".dat").c_str()), "");
    MakeUniquePath(out, In("u"), ZTString("t"), ZTString("dat"));
    EXPECT_EQ(U8(out), R"(C:\work\u\t_A.dat)");  // the eleventh candidate
    // Without an extension the first candidate is t_0, which is free because t_0.dat is another
    // name.
    MakeUniqueName(out, In("u"), ZTString("t"));
    EXPECT_EQ(U8(out), R"(C:\work\u\t_0)");

    // A missing folder is made, and its first candidate taken.
    MakeUniquePath(out, In(R"(new\deep)"), ZTString("photo"), ZTString("png"));
    EXPECT_EQ(U8(out), R"(C:\work\new\deep\photo_0.png)");
    EXPECT_TRUE(IsFolder(In(R"(new\deep)")));

    Put(In("a.txt"), "x");
    // The sibling is built from the file's title in the same folder: a.txt gives a_0, without the
    // extension.
    MakeUniqueSiblingPath(out, In("a.txt"));
    EXPECT_EQ(U8(out), R"(C:\work\a_0)");
    try {
        // Here the folder argument is a file, so no folder can be made in its place, and the
        // exception names that path and not a candidate.
        MakeUniquePath(out, In("a.txt"), ZTString("t"), ZTString("dat"));
        ADD_FAILURE();
    } catch (const ZTFileException& e) {
        EXPECT_EQ(e.GetCode(), 303);
        EXPECT_EQ(U8(e.GetPath()), R"(C:\work\a.txt)");
    }
}

TEST_F(ZTFileSystem, SpecialFoldersLieUnderTheDataRootAndTheProgramFolder) {
    const std::string prefix = testkit::CurrentPrefix();
    const auto under = [&](const ZTString& path) {
        const std::string unix = UnixOf(path);
        return unix.compare(0, prefix.size(), prefix) == 0;
    };
    // Kinds run from 1 to 13, so element 0 stays unused and the index equals the kind.
    ZTString kind[14];
    for (int k = 1; k <= 13; ++k) GetSpecialFolderPath(kind[k], k);

    char self[PATH_MAX] = {};
    // readlink writes no terminator. Leaving the last byte of the zeroed array alone keeps the
    // text terminated.
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    // Kind 1 is the running program itself. It lies outside the data root and so gets a name on
    // drive Z:, and kinds 2, 3 and 4 are checked against its folder.
    EXPECT_EQ(UnixOf(kind[1]), self);
    EXPECT_EQ(U8(kind[1]).substr(0, 3), R"(Z:\)");
    ZTString folder;
    GetParentPath(folder, kind[1]);
    EXPECT_TRUE(ResolvesToSamePath(kind[3], folder));
    EXPECT_TRUE(ResolvesToSamePath(kind[4], folder));
    AppendPath(folder, ZTString("resource"));
    EXPECT_TRUE(ResolvesToSamePath(kind[2], folder));

    EXPECT_EQ(U8(kind[6]), R"(C:\)");
    // These kinds must lie under the test's own prefix and must exist already, so asking for the
    // path is enough to have the folder.
    for (int k : {5, 7, 8, 9, 10, 11, 12, 13}) {
        EXPECT_TRUE(under(kind[k])) << k << ": " << U8(kind[k]);
        EXPECT_TRUE(IsFolder(kind[k])) << k;
    }
    EXPECT_TRUE(ResolvesToSamePath(kind[8], kind[9]));
    ZTString name;
    GetFileName(name, kind[13]);
    EXPECT_EQ(U8(name), "Downloads");
    GetFileName(name, kind[7]);
    EXPECT_EQ(U8(name), "Roaming");
    GetFileName(name, kind[5]);
    EXPECT_EQ(U8(name), "Temp");
    std::set<std::string> distinct;
    // Kind 9 is left out because it is the same folder as kind 8; the other seven must differ from
    // each other.
    for (int k : {5, 7, 8, 10, 11, 12, 13}) distinct.insert(U8(kind[k]));
    EXPECT_EQ(distinct.size(), 7u);

    ZTString untouched("keep");
    // Numbers outside 1 to 13 neither throw nor touch the output, so a caller has to start with a
    // value it can recognise.
    GetSpecialFolderPath(untouched, 99);
    GetSpecialFolderPath(untouched, 0);
    EXPECT_EQ(U8(untouched), "keep");
}

TEST_F(ZTFileSystem, WorkFoldersAndEnsuredFolders) {
    ZTString work, temp;
    // The volume is given as a root in lower case. The result is a folder named "swap" somewhere
    // below the temporary folder, and it exists on return. A path that is not a root throws 303.
    GetVolumeWorkFolder(work, P(R"(c:\)"), ZTString("swap"));
    GetSpecialFolderPath(temp, 5);
    EXPECT_TRUE(IsPathInside(work, temp));
    EXPECT_TRUE(IsFolder(work));
    ZTString name;
    GetFileName(name, work);
    EXPECT_EQ(U8(name), "swap");
    EXPECT_EQ(FileCode([&] { GetVolumeWorkFolder(work, In("x"), ZTString("swap")); }), 303);

    // EnsureFolder reports failure as an empty optional and does not throw: for an empty base, and
    // below for a file in the folder's place. An empty second part gives the base itself.
    EXPECT_FALSE(EnsureFolder(ZTString(), ZTString("x")).has_value());
    const auto made = EnsureFolder(m_dir, P(R"(e\f)"));
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(U8(*made), R"(C:\work\e\f)");
    EXPECT_TRUE(IsFolder(*made));
    Put(In("blocker"), "x");
    EXPECT_FALSE(EnsureFolder(m_dir, ZTString("blocker")).has_value());
    EXPECT_EQ(U8(*EnsureFolder(m_dir, ZTString())), R"(C:\work)");
}

TEST_F(ZTFileSystem, CommandFilesOnly) {
    Put(In("go.QVLCOMMAND"), "x");
    Put(In("go.txt"), "x");
    CreateFolder(In("dir.qvlcommand"));
    // Of the four calls only this one removes something: the extension matches without regard to
    // case and the path is a file. Another extension, a folder and a missing file are passed over
    // without an exception.
    DeleteCommandFile(In("go.QVLCOMMAND"));
    DeleteCommandFile(In("go.txt"));
    DeleteCommandFile(In("dir.qvlcommand"));
    DeleteCommandFile(In("none.qvlcommand"));
    EXPECT_FALSE(PathExists(In("go.QVLCOMMAND")));
    EXPECT_TRUE(PathExists(In("go.txt")));
    EXPECT_TRUE(PathExists(In("dir.qvlcommand")));
}

// Where the path's folder exists the disk decides: a link that leads out is outside, a name in another
// case is inside when it names the folder itself, outside when it names a sibling of its own.
TEST_F(ZTFileSystem, InsideOnDiskFollowsLinksAndStoredNames) {
    CreateFolderTree(In(R"(box\sub)"));
    CreateFolderTree(In("out"));
    Put(In(R"(box\sub\a.txt)"), "x");
    Put(In(R"(out\b.txt)"), "x");
    // The link stands inside box and leads to its sibling "out".
    ASSERT_EQ(symlink((UnixOf(In("out"))).c_str(), (UnixOf(In("box")) + "/link").c_str()), 0);
    const ZTString box = In("box");
    struct Case {
        const char* path;
        bool inside;
    } cases[] = {
        {R"(box\sub\a.txt)", true},  {R"(BOX\SUB\a.txt)", true},  {R"(box\link\b.txt)", false},
        {R"(box\link\new.txt)", false}, {R"(box\link)", true},     {R"(box\sub\..\..\out\b.txt)", false},
        {R"(box\missing\x\y)", true},
    };
    // box\link itself is inside, since the link stands there, but whatever is reached through it
    // is outside, even new.txt, which does not exist. Missing names below box count as inside.
    for (const auto& c : cases) EXPECT_EQ(IsPathInside(In(c.path), box), c.inside) << c.path;
    // A real sibling whose name differs only in case is another folder.
    ASSERT_EQ(mkdir((UnixOf(m_dir) + "/BOX").c_str(), 0700), 0);
    Put(In(R"(BOX\c.txt)"), "x");
    // This confirms that the file went into the new folder; otherwise the next check would prove
    // nothing.
    ASSERT_FALSE(PathExists(In(R"(box\c.txt)")));
    EXPECT_FALSE(IsPathInside(In(R"(BOX\c.txt)"), box));
    // The text comparison ignores case and never asks the disk, so it takes the sibling for the
    // folder itself.
    EXPECT_TRUE(IsPathTextInside(In(R"(BOX\c.txt)"), box));
    EXPECT_TRUE(IsPathInside(In(R"(box\sub\a.txt)"), box));
}

// Another spelling of a place (a link on the way, drive Z:'s name) is the place itself: the same path,
// inside its folder, holding what it holds. A ".." that climbs still counts as outside.
TEST_F(ZTFileSystem, OtherSpellingsOfAPlaceAreThatPlace) {
    CreateFolderTree(In(R"(common\Material\inner)"));
    CreateFolderTree(In("elsewhere"));
    ASSERT_EQ(symlink(UnixOf(In(R"(common\Material\inner)")).c_str(), (UnixOf(m_dir) + "/via").c_str()), 0);
    // Drive Z: names the host's root, so the host path with backslashes after "Z:" is a second
    // name for the same folder.
    std::u16string onZ = u"Z:" + w32c::HostToWide(UnixOf(In("common")));
    for (char16_t& u : onZ)
        if (u == u'/') u = u'\\';
    const ZTString common = In("common"), zCommon{std::u16string_view(onZ)};
    const auto Z = [&](const char* rest) {
        ZTString p(zCommon);
        AppendPath(p, ZTString(rest));
        return p;
    };
    EXPECT_TRUE(ResolvesToSamePath(zCommon, common));
    EXPECT_TRUE(ResolvesToSamePath(In("via"), In(R"(common\Material\inner)")));
    // The existing part is resolved on disk, through the link on one side and drive Z: on the
    // other. The part not made yet is compared without regard to case, so "new" and "New" agree.
    EXPECT_TRUE(ResolvesToSamePath(In(R"(via\new\deeper)"), Z(R"(MATERIAL\inner\New\deeper)")));
    EXPECT_FALSE(ResolvesToSamePath(In("via"), common));
    EXPECT_FALSE(ResolvesToSamePath(In("elsewhere"), common));
    // Texts without a drive name no place on disk and are compared as text, without regard to
    // case.
    EXPECT_TRUE(ResolvesToSamePath(ZTString("sph"), ZTString("SPH")));
    EXPECT_FALSE(ResolvesToSamePath(ZTString("sph"), ZTString("spa")));
    // Paths through the link count as where it leads, but the link itself stands in the work
    // folder and so outside. A folder is not inside another spelling of itself, as Z("") shows,
    // which is the same folder with a trailing backslash.
    struct Case {
        ZTString path, folder;
        bool inside;
    } cases[] = {
        {In("via"), common, false},  // the link stands outside, wherever it leads
        {In(R"(via\x.txt)"), common, true},
        {In(R"(via\new\x.txt)"), In(R"(common\Material)"), true},
        {Z("Material"), common, true},
        {Z(R"(Material\missing)"), common, true},
        {common, In("via"), false},
        {common, Z(""), false},
        {In("elsewhere"), common, false},
        {Z(R"(..\elsewhere)"), common, false},
        {In(R"(elsewhere\..\via)"), common, false},
        {In("via"), In(R"(common\Material\inner)"), false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsPathInside(c.path, c.folder), c.inside) << U8(c.path) << " in " << U8(c.folder);
}

// A link is inside where it stands: only the folder holding the last name is resolved, so a link from
// outside to a file or a folder inside is outside (a deletion guarded by the test would take the link),
// while a path through such a link, and a link standing inside that leads out, are inside.
TEST_F(ZTFileSystem, ALinkIsInsideWhereItStandsNotWhereItLeads) {
    CreateFolderTree(In(R"(probe\temp\inner)"));
    CreateFolderTree(In(R"(probe\outside)"));
    Put(In(R"(probe\temp\inner\work.png)"), "x");
    Put(In(R"(probe\outside\x.png)"), "x");
    // Both arguments are paths below the work folder. The lambda returns nothing because ASSERT_EQ
    // leaves the enclosing function with a bare return.
    const auto link = [&](const char* target, const char* at) {
        const auto onDisk = [&](const char* p) { return w32c::ToUnixPath(In(p).GetView(), true); };
        ASSERT_EQ(symlink(onDisk(target).c_str(), onDisk(at).c_str()), 0) << at;
    };
    link(R"(probe\temp\inner\work.png)", R"(probe\outside\shortcut.png)");
    link(R"(probe\temp\inner)", R"(probe\outside\shortcut)");
    // The target is never made, so this link dangles, and its place must still decide.
    link(R"(probe\temp\missing.png)", R"(probe\outside\gone.png)");
    // The opposite direction: it stands inside temp and leads out, and counts as inside.
    link(R"(probe\outside\x.png)", R"(probe\temp\inner\out.png)");
    // A second name for the folder itself, used below as the folder, as part of a path and as the
    // path asked about.
    link(R"(probe\temp)", R"(probe\tempLink)");
    std::u16string onZ = u"Z:" + w32c::HostToWide(UnixOf(In("probe")));
    for (char16_t& u : onZ)
        if (u == u'/') u = u'\\';
    const auto Z = [&](const char* rest) {
        ZTString p{std::u16string_view(onZ)};
        AppendPath(p, ZTString(rest));
        return p;
    };
    const ZTString temp = In(R"(probe\temp)");
    // In outside\shortcut.png the link is the last name, so just "outside" is resolved and the
    // answer is false. In outside\shortcut\work.png the link is on the way, so it is followed to
    // temp\inner and the answer is true. tempLink itself stands beside temp and is outside it,
    // although it leads there.
    struct Case {
        ZTString path, folder;
        bool inside;
    } cases[] = {
        {In(R"(probe\outside\shortcut.png)"), temp, false},
        {In(R"(probe\outside\shortcut)"), temp, false},
        {In(R"(probe\outside\gone.png)"), temp, false},
        {Z(R"(outside\shortcut.png)"), temp, false},
        {In(R"(probe\outside\shortcut\work.png)"), temp, true},
        {In(R"(probe\outside\shortcut\new.png)"), temp, true},
        {In(R"(probe\temp\inner\out.png)"), temp, true},
        {In(R"(probe\temp\inner\work.png)"), temp, true},
        {Z(R"(temp\inner\work.png)"), temp, true},
        {In(R"(probe\temp\inner\work.png)"), In(R"(probe\tempLink)"), true},
        {In(R"(probe\tempLink\inner\work.png)"), temp, true},
        {In(R"(probe\tempLink)"), temp, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPathInside(c.path, c.folder), c.inside) << U8(c.path) << " in " << U8(c.folder);
}

// The index finds, among the paths added, the first that ResolvesToSamePath with the path asked: over
// links, drive Z:'s name, case, names not made yet and texts without a drive, every pair agrees.
TEST_F(ZTFileSystem, SamePathIndexAnswersAsTheComparisonOfEachPair) {
    CreateFolderTree(In(R"(common\Material\inner)"));
    Put(In(R"(common\Material\inner\Foo.png)"), "x");
    Put(In(R"(common\Material\inner\foo.png)"), "y");
    ASSERT_EQ(symlink(UnixOf(In(R"(common\Material\inner)")).c_str(), (UnixOf(m_dir) + "/via").c_str()), 0);
    std::u16string onZ = u"Z:" + w32c::HostToWide(UnixOf(In("common")));
    for (char16_t& u : onZ)
        if (u == u'/') u = u'\\';
    const ZTString zCommon{std::u16string_view(onZ)};
    const auto Z = [&](const char* rest) {
        ZTString p(zCommon);
        AppendPath(p, ZTString(rest));
        return p;
    };
    const std::vector<ZTString> paths = {
        In(R"(via\Foo.png)"), In(R"(common\Material\inner\foo.png)"), Z(R"(Material\inner\FOO.PNG)"),
        In(R"(via\new\deeper)"), Z(R"(MATERIAL\inner\New\deeper)"), In(R"(common\Material\inner\Foo.png)"),
        In("via"), In("common"), zCommon, ZTString("sph"), ZTString("SPH"), ZTString(R"(rel\a)"),
        In(R"(elsewhere\x)"), In(R"(ELSEWHERE\X)"),
    };
    ZTSamePathIndex index;
    for (size_t i = 0; i < paths.size(); ++i) {
        // The expected answer comes from comparing with each earlier path in order and keeping the
        // first match. ZTSamePathIndex has to give the same without those comparisons being made
        // by its caller.
        size_t first = ZTSamePathIndex::kNone;
        for (size_t j = 0; j < i && first == ZTSamePathIndex::kNone; ++j)
            if (ResolvesToSamePath(paths[j], paths[i])) first = j;
        // Find is asked before FindOrAdd for the same path, so it has to answer from the earlier
        // entries alone.
        EXPECT_EQ(index.Find(paths[i]), first) << U8(paths[i]);
        // FindOrAdd stores the given value only for a new path and otherwise returns the first
        // one's. "SPH", at 10, gets 9 from "sph", and the drive Z: name of via\new\deeper, at 4,
        // gets 3.
        EXPECT_EQ(index.FindOrAdd(paths[i], i), first == ZTSamePathIndex::kNone ? i : first) << U8(paths[i]);
    }
    EXPECT_EQ(index.Find(In(R"(common\Material\inner\FOO.png)")), 0u);
    // A path that matches none of those added gives kNone.
    EXPECT_EQ(index.Find(In(R"(common\other)")), ZTSamePathIndex::kNone);
}

// A NUL unit would end the path for the system call after the checks passed on the whole text: such a
// path names no file, and nothing before the NUL is touched.
TEST_F(ZTFileSystem, APathWithANulUnitNamesNoFile) {
    Put(In("important.doc"), "keep");
    ZTString cut = In("important.doc");
    const char16_t tail[] = {0, u'.', u'q', u'v', u'l', u'c', u'o', u'm', u'm', u'a', u'n', u'd'};
    // The 12 units are the NUL and the 11 characters of ".qvlcommand". The length is passed
    // because the NUL would otherwise end the text at once.
    cut.Append(tail, 12);
    // The whole text does carry the command extension, so the extension check alone would let
    // DeleteCommandFile go on; what stops it is that the path names no file.
    ASSERT_TRUE(HasExtension(cut, ZTString("qvlcommand")));
    EXPECT_FALSE(PathExists(cut));
    DeleteCommandFile(cut);
    EXPECT_TRUE(PathExists(In("important.doc")));
    EXPECT_EQ(FileCode([&] { DeleteFile(cut); }), 201);
    // Open-always creates a file when none exists, so here it must neither create one nor open
    // important.doc.
    EXPECT_EQ(FileCode([&] { ZTFileHandle h(cut, ZTFileHandle::kOpenAlways, ZTFileHandle::kReadWrite, 0); }), 103);
    EXPECT_EQ(FileCode([&] { ZTFileHandle h(cut, ZTFileHandle::kOpenExisting, ZTFileHandle::kRead, 0); }), 103);
    EXPECT_TRUE(PathExists(In("important.doc")));
    // Four bytes is the length of "keep": the contents were neither emptied nor written over.
    EXPECT_EQ(GetFileSizeOfPath(In("important.doc")), 4u);
}

namespace {
// The registrar receives just the folder, so what it saw is kept at namespace scope for the test
// to read.
ZTString gRegistered;
int gRegistrations = 0;
void Register(const ZTString& folder) {
    gRegistered = folder;
    ++gRegistrations;
}
} // namespace

TEST_F(ZTFileSystem, UserDataRootGoesToTheRegistrar) {
    SetUserDataRootRegistrar(nullptr);
    // Without a registrar there is nobody to take the folder, and the call throws a plain
    // exception with code 1.
    EXPECT_EQ(PlainCode([] { SetUserDataRoot(ZTString("Hub"), ZTString("Quilvane")); }), 1);
    SetUserDataRootRegistrar(&Register);
    gRegistrations = 0;
    // An empty second name means nothing is registered, and that is not an error.
    SetUserDataRoot(ZTString("Hub"), ZTString());
    EXPECT_EQ(gRegistrations, 0);
    SetUserDataRoot(ZTString("Hub"), ZTString("Quilvane"));
    ZTString expected;
    GetSpecialFolderPath(expected, 8);
    // The second argument becomes the outer folder and the first the inner one, both below special
    // folder 8.
    AppendPath(expected, P(R"(Quilvane\Hub)"));
    EXPECT_EQ(gRegistrations, 1);
    EXPECT_EQ(U8(gRegistered), U8(expected));
    // The registrar outlives the test, so it is taken out again to keep later tests from calling
    // Register.
    SetUserDataRootRegistrar(nullptr);
}

TEST_F(ZTFileSystem, EnumeratingAFolder) {
    CreateFolder(In("list"));
    {
        ZTFilePathEnumerator empty(In("list"));
        ZTString out("keep");
        // An empty folder yields nothing, not even "." or "..", and the output keeps its old text.
        // Asking again after the end must stay false.
        EXPECT_FALSE(empty.Next(out));
        EXPECT_FALSE(empty.Next(out));
        EXPECT_EQ(U8(out), "keep");
    }
    Put(In(R"(list\b.txt)"), "");
    Put(In(R"(list\A.txt)"), "");
    CreateFolder(In(R"(list\sub)"));
    ZTFilePathEnumerator e(In("list"));
    std::set<std::string> seen;
    ZTString out;
    while (e.Next(out)) seen.insert(U8(out));
    // A set is compared because the order of the entries is not part of what is checked. Files and
    // folders both appear, with their full paths.
    EXPECT_EQ(seen, (std::set<std::string>{R"(C:\work\list\A.txt)", R"(C:\work\list\b.txt)", R"(C:\work\list\sub)"}));
    // The entry is added after the end was reached, and the enumerator must not pick it up.
    Put(In(R"(list\late)"), "");
    EXPECT_FALSE(e.Next(out));  // false ever after

    // Errors come from the constructor: 303 for a file and 301 for a missing folder.
    EXPECT_EQ(FileCode([&] { ZTFilePathEnumerator bad(In(R"(list\b.txt)")); }), 303);
    EXPECT_EQ(FileCode([&] { ZTFilePathEnumerator bad(In("nothing")); }), 301);
}

TEST(ZTVolumeEnumerator, DrivesInLetterOrder) {
    ZTVolumeEnumerator e;
    std::string all;
    ZTString out;
    while (e.Next(out)) all += U8(out) + ";";
    // The joined text checks order, spelling and number at once: roots in lower case, each with
    // its backslash, C before Z.
    EXPECT_EQ(all, R"(c:\;z:\;)");
    EXPECT_FALSE(e.Next(out));
}

TEST_F(ZTFileSystem, TreesMadeAtOnceFromSeveralThreads) {
    const ZTString deep = In(R"(race\a\b\c\d\e)");
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            // An exception that left the thread's function would end the whole program, so it is
            // caught and counted here. The counter is atomic because eight threads may raise it at
            // once.
            try {
                CreateFolderTree(deep);
            } catch (const ZTException&) {
                ++failures;
            }
        });
    }
    // The joins come before the count is read, so every thread has finished its attempt by then.
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);  // a folder made meanwhile by another thread is what was wanted
    EXPECT_TRUE(IsFolder(deep));
}

TEST_F(ZTFileSystem, ColonNotationNamesFoldersBelowASpecialFolder) {
    struct C {
        int kind;
        const char* notation;
        const char* below;
    };
    // Each notation starts with "." for the special folder, and colons separate the names below
    // it. ".:" names no folder below, becomes ".\" and resolves to the base with a trailing
    // backslash.
    const C cases[] = {{11, ".:VANDREL:Quilvane:InstallPath", R"(\VANDREL\Quilvane\InstallPath)"},
                       {7, ".:Quilvane", R"(\Quilvane)"},
                       {8, ".:", R"(\)"}};
    for (const auto& c : cases) {
        ZTString base, relative, folder;
        GetSpecialFolderPath(base, c.kind);
        ColonsToBackslashes(relative, ZTString(c.notation));
        ResolveRelativePath(folder, relative, base);
        EXPECT_EQ(U8(folder), U8(base) + c.below) << c.notation;
        ZTString back;
        ASSERT_TRUE(MakeRelativePath(back, folder, base));
        ZTString colons;
        BackslashesToColons(colons, back);
        // The way back cannot restore ".:", since a trailing backslash adds no step and the
        // relative form of the base is just ".". That case is left out of the comparison.
        if (std::string(c.below) != "\\") {
            EXPECT_EQ(U8(colons), c.notation);
        }
        CreateFolderTree(folder);
        EXPECT_TRUE(IsFolder(folder));
    }
}
