#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "win32compat/kernel/DataRoot.h"
#include "win32compat/kernel/Files.h"
#include "win32compat/kernel/FilesInternal.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/shell/ShellFileOps.h"
#include "win32compat/tests/FilesTestHelpers.h"

using namespace filetest;

namespace {

// list: paths each followed by a zero unit (the last one's may be left out).
int Delete(std::u16string list, WORD flags) {
    if (list.empty() || list.back() != u'\0') list += u'\0';
    SHFILEOPSTRUCTW op = {};
    op.wFunc = FO_DELETE;
    op.pFrom = list.c_str();  // the string's own terminator ends the list
    op.fFlags = flags;
    return SHFileOperationW(&op);
}

constexpr WORD kRecycle = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
constexpr WORD kDelete = FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;

// The items in the recycle folder, as "<name>" per slot, with their slot paths.
std::vector<std::pair<std::string, std::string>> Recycled() {
    std::vector<std::pair<std::string, std::string>> out;
    std::string bin = w32c::DataRoot() + "/recycle";
    DIR* d = opendir(bin.c_str());
    if (!d) return out;
    while (dirent* e = readdir(d)) {
        std::string slot = e->d_name;
        if (slot == "." || slot == "..") continue;
        DIR* s = opendir((bin + "/" + slot).c_str());
        if (!s) continue;
        while (dirent* f = readdir(s)) {
            std::string n = f->d_name;
            if (n != "." && n != "..") out.emplace_back(n, bin + "/" + slot + "/" + n);
        }
        closedir(s);
    }
    closedir(d);
    return out;
}

void MakeTree(const std::string& top) {
    mkdir(top.c_str(), 0755);
    mkdir((top + "/sub").c_str(), 0755);
    PutFile(top + "/a.txt", "A");
    PutFile(top + "/sub/b.txt", "B");
}

} // namespace

TEST(ShellFileOps, RecyclingMovesItemsIntoTheDataRootsBin) {
    MakeTree(OnC("tree"));
    PutFile(OnC("single.txt"), "S");
    ASSERT_EQ(Delete(std::u16string(u"C:\\tree") + u'\0' + u"C:\\SINGLE.txt" + u'\0', kRecycle), 0);
    EXPECT_FALSE(Exists(OnC("tree")));
    EXPECT_FALSE(Exists(OnC("single.txt")));
    auto bin = Recycled();
    ASSERT_EQ(bin.size(), 2u);
    for (auto& [name, path] : bin) {
        if (name == "tree") {
            EXPECT_EQ(GetFile(path + "/sub/b.txt"), "B");
        } else {
            EXPECT_EQ(name, "single.txt");
            EXPECT_EQ(GetFile(path), "S");
        }
    }
    // The same name again takes a slot of its own.
    PutFile(OnC("single.txt"), "S2");
    ASSERT_EQ(Delete(u"C:\\single.txt", kRecycle), 0);
    EXPECT_EQ(Recycled().size(), 3u);
    struct stat st;
    ASSERT_EQ(stat((w32c::DataRoot() + "/recycle").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(ShellFileOps, DeletingWithoutUndoRemovesForGood) {
    MakeTree(OnC("tree"));
    ASSERT_TRUE(SetFileAttributesW(u"C:\\tree\\a.txt", FILE_ATTRIBUTE_READONLY));
    ASSERT_EQ(Delete(u"C:\\tree", kDelete), 0);
    EXPECT_FALSE(Exists(OnC("tree")));
    EXPECT_TRUE(Recycled().empty());
}

TEST(ShellFileOps, WalksNeverFollowLinks) {
    MakeTree(OnC("outside"));
    for (WORD flags : {kDelete, kRecycle}) {
        MakeTree(OnC("tree"));
        ASSERT_EQ(symlink(OnC("outside").c_str(), OnC("tree/link").c_str()), 0);
        ASSERT_EQ(symlink(OnC("outside/a.txt").c_str(), OnC("filelink").c_str()), 0);
        ASSERT_EQ(Delete(std::u16string(u"C:\\tree") + u'\0' + u"C:\\filelink" + u'\0', flags), 0);
        EXPECT_FALSE(Exists(OnC("tree")));
        EXPECT_FALSE(Exists(OnC("filelink")));
        EXPECT_EQ(GetFile(OnC("outside/a.txt")), "A");
        EXPECT_EQ(GetFile(OnC("outside/sub/b.txt")), "B");
    }
}

TEST(ShellFileOps, AMissingItemStopsTheWholeList) {
    PutFile(OnC("keep.txt"), "K");
    EXPECT_EQ(Delete(std::u16string(u"C:\\keep.txt") + u'\0' + u"C:\\gone.txt" + u'\0', kRecycle), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(Exists(OnC("keep.txt")));
    EXPECT_EQ(Delete(u"C:\\", kDelete), ERROR_ACCESS_DENIED);
    SHFILEOPSTRUCTW op = {};
    op.wFunc = FO_DELETE;
    EXPECT_NE(SHFileOperationW(&op), 0);  // no list at all
}

TEST(ShellFileOps, AFileHeldWithoutSharedDeletionKeepsItsFolder) {
    MakeTree(OnC("tree"));
    HANDLE h = Open(u"C:\\tree\\sub\\b.txt", GENERIC_READ, FILE_SHARE_READ);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Delete(u"C:\\tree", kRecycle), ERROR_SHARING_VIOLATION);
    EXPECT_TRUE(Exists(OnC("tree/sub/b.txt")));
    EXPECT_EQ(Delete(u"C:\\tree", kDelete), ERROR_SHARING_VIOLATION);
    EXPECT_TRUE(Exists(OnC("tree/sub/b.txt")));
    CloseHandle(h);
    EXPECT_EQ(Delete(u"C:\\tree", kRecycle), 0);
}

TEST(ShellFileOps, RecyclingFromAnotherDeviceCopiesTheTree) {
    SmallMount mnt("4m");
    if (!mnt.Ok()) GTEST_SKIP() << "mounting a tmpfs is not allowed here";
    MakeTree(mnt.Path() + "/tree");
    ASSERT_EQ(symlink("/etc", (mnt.Path() + "/tree/link").c_str()), 0);
    ASSERT_EQ(Delete(mnt.WindowsPath("tree"), kRecycle), 0);
    EXPECT_FALSE(Exists(mnt.Path() + "/tree"));
    auto bin = Recycled();
    ASSERT_EQ(bin.size(), 1u);
    EXPECT_EQ(GetFile(bin[0].second + "/sub/b.txt"), "B");
    struct stat st;
    ASSERT_EQ(lstat((bin[0].second + "/link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// A recycle that copies across disks asks the thread's turn before each entry it copies: a turn that answers
// false stops it with ERROR_CANCELLED, the tree whole where it was and nothing in the bin; one that answers
// true lets the whole tree across. The same on another device and with the copy asked for by tests.
TEST(ShellFileOps, ARecycleAcrossDisksStoppedByItsTurnLeavesTheTreeWhereItWas) {
    SmallMount mnt("4m");
    const struct {
        const char* where;
        bool forced;  // the copy asked for by tests, on the same device
    } ways[] = {{"another device", false}, {"the same device, copying as across disks", true}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.where);
        if (!way.forced && !mnt.Ok()) continue;  // mounting a tmpfs is not allowed here
        std::optional<w32c::shellops::RecycleAcrossDisksForTests> acrossDisks;
        if (way.forced) acrossDisks.emplace();
        const std::string tree = way.forced ? OnC("tree") : mnt.Path() + "/tree";
        const std::u16string windows = way.forced ? std::u16string(u"C:\\tree") : mnt.WindowsPath("tree");
        for (const int stopAt : {3, 0}) {
            MakeTree(tree);
            int turns = 0;
            int result = 0;
            {
                const w32c::shellops::OperationTurn turn([&] { return ++turns != stopAt; });
                result = Delete(windows, kRecycle);
            }
            if (stopAt != 0) {
                EXPECT_EQ(result, int(ERROR_CANCELLED));
                EXPECT_EQ(turns, stopAt);
                EXPECT_EQ(GetFile(tree + "/a.txt"), "A");
                EXPECT_EQ(GetFile(tree + "/sub/b.txt"), "B");
                EXPECT_TRUE(Recycled().empty()) << "nothing half recycled";
                continue;
            }
            EXPECT_EQ(result, 0);
            EXPECT_EQ(turns, 4) << "the folder, its file, its sub-folder and its file";
            EXPECT_FALSE(Exists(tree));
            const auto bin = Recycled();
            ASSERT_EQ(bin.size(), 1u);
            EXPECT_EQ(GetFile(bin[0].second + "/sub/b.txt"), "B");
            std::filesystem::remove_all(w32c::DataRoot() + "/recycle");
        }
    }
}

// A file the copy across disks carries in more than one stretch asks the turn again after each: a stop asked
// inside the file ends the recycle there, the file whole where it was and nothing in the bin.
TEST(ShellFileOps, ARecycleAcrossDisksStopsInsideALargeFile) {
    const w32c::shellops::RecycleAcrossDisksForTests acrossDisks;
    constexpr size_t kStretch = w32c::kCopyBytesPerTurn;
    const std::string tree = OnC("large");
    ASSERT_EQ(mkdir(tree.c_str(), 0755), 0);
    const std::string bytes(3 * kStretch, 'x');
    PutFile(tree + "/f.bin", bytes);
    int turns = 0;
    int result = 0;
    {
        // The folder's turn, the file's, then the one after its first stretch.
        const w32c::shellops::OperationTurn turn([&] { return ++turns != 3; });
        result = Delete(u"C:\\large", kRecycle);
    }
    EXPECT_EQ(result, int(ERROR_CANCELLED));
    EXPECT_EQ(turns, 3);
    EXPECT_TRUE(GetFile(tree + "/f.bin") == bytes) << "the file whole where it was";
    EXPECT_TRUE(Recycled().empty()) << "nothing half recycled";
}

namespace {

// Marks a folder immutable (or takes the mark away): no entry of it can be removed, even by the superuser.
bool SetImmutable(const std::string& folder, bool on) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return ok;
}

} // namespace

// A folder on another disk whose sub-folder does not let its file go, recycled: the recycle fails, and
// every file stays whole in the folder or in the bin; once the file may go, the same recycle carries all.
TEST(ShellFileOps, ARecycleFromAnotherDeviceThatCannotRemoveEverythingLosesNothing) {
    SmallMount mnt("4m");
    if (!mnt.Ok()) GTEST_SKIP() << "mounting a tmpfs is not allowed here";
    const std::string top = mnt.Path() + "/tree";
    std::vector<std::string> files;
    mkdir(top.c_str(), 0755);
    // The fixed folder between the others, so that a walk in either order meets a free one first.
    for (const char* folder : {"a1", "m5", "z9"}) {
        mkdir((top + "/" + folder).c_str(), 0755);
        for (const char* name : {"f1.png", "f2.png", "f3.png"}) {
            if (std::string(folder) == "m5" && std::string(name) != "f1.png") continue;
            files.push_back(std::string(folder) + "/" + name);
            PutFile(top + "/" + files.back(), files.back());
        }
    }
    const std::string fixed = top + "/m5";
    if (getuid() == 0 ? !SetImmutable(fixed, true) : chmod(fixed.c_str(), 0555) != 0)
        GTEST_SKIP() << "no folder here can be made to keep its files";
    EXPECT_NE(Delete(mnt.WindowsPath("tree"), kRecycle), 0) << "a recycle that left files behind is no success";
    const auto bin = Recycled();
    for (const auto& f : files) {
        const bool here = Exists(top + "/" + f) && GetFile(top + "/" + f) == f;
        const bool recycled = !bin.empty() && Exists(bin[0].second + "/" + f) && GetFile(bin[0].second + "/" + f) == f;
        EXPECT_TRUE(here || recycled) << f << " is in neither place";
    }
    EXPECT_TRUE(Exists(fixed + "/f1.png"));
    if (getuid() == 0) SetImmutable(fixed, false);
    else chmod(fixed.c_str(), 0755);
    for (const auto& [name, slot] : bin) Delete(w32c::ToWindowsPath(slot), kDelete);
    ASSERT_EQ(Delete(mnt.WindowsPath("tree"), kRecycle), 0);
    EXPECT_FALSE(Exists(top));
    const auto again = Recycled();
    ASSERT_EQ(again.size(), 1u);
    for (const auto& f : files) EXPECT_EQ(GetFile(again[0].second + "/" + f), f);
}
