// The recycle of a library folder over the table of trees host tools leave: each tree reaches the recycle
// bin whole (every file byte for byte, every link as a link, nothing outside touched) or is refused with
// the folder as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/tests/FileTestKit.h"
#include "testkit/CarriedTrees.h"
#include "testkit/FileSizeLimit.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/DataRoot.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/shell/ShellFileOps.h"

using namespace Zantor;

namespace {

namespace fs = std::filesystem;

// Every entry below folder (links as links, never followed): files with their bytes, links with "->".
std::map<std::string, std::string> Entries(const std::string& folder) {
    std::map<std::string, std::string> out;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        const std::string relative = it->path().lexically_relative(folder).string();
        if (it->is_symlink()) {
            out[relative] = "-> " + fs::read_symlink(it->path()).string();
        } else if (it->is_regular_file()) {
            std::ifstream in(it->path(), std::ios::binary);
            out[relative] = std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return out;
}

// The recycle bin of the test's own data root.
std::string Bin() { return w32c::DataRoot() + "/recycle"; }

// Each top folder of each tree of the table, made below a library folder, given to check with the bin
// emptied; nothing outside the library may change.
void ForEachTopOfTheTable(const std::function<void(const std::string& top)>& check) {
    const std::string lib = testkit::CurrentPrefix() + "/drive_c/lib", outside = testkit::CurrentPrefix() + "/drive_c/out";
    const testkit::SLibraryRoots roots{lib + "/Material", lib + "/Document"};
    for (const auto& tree : testkit::CarriedTrees()) {
        SCOPED_TRACE(tree.what);
        testkit::MakeCarriedTree(tree, roots, outside);
        const auto outsideBefore = Entries(outside);
        std::set<std::string> tops;
        for (const auto& entry : tree.files) tops.insert(roots.Top(entry.first));
        for (const auto& entry : tree.links) tops.insert(roots.Top(entry.first));
        for (const std::string& top : tops) {
            fs::remove_all(Bin());
            check(top);
        }
        EXPECT_EQ(Entries(outside), outsideBefore) << "nothing outside the library is touched";
        testkit::RemoveCarriedTree(tree, roots);
    }
}

// The folder recycled from top gone from there and whole in the bin.
void ExpectWholeInTheBin(const std::string& top, const std::map<std::string, std::string>& before) {
    EXPECT_FALSE(fs::exists(fs::symlink_status(top)));
    const std::string name = fs::path(top).filename().string();
    std::map<std::string, std::string> recycled;
    for (const auto& slot : fs::directory_iterator(Bin()))
        if (fs::exists(slot.path() / name)) recycled = Entries((slot.path() / name).string());
    EXPECT_EQ(recycled, before) << "the bin holds the folder whole";
}

// Nothing of a recycle in the bin: no slot holds an entry.
bool BinEmpty() {
    if (!fs::exists(Bin())) return true;
    for (const auto& slot : fs::directory_iterator(Bin()))
        if (!fs::is_directory(slot.path()) || !fs::is_empty(slot.path())) return false;
    return true;
}

TEST(RecycleCarriedTrees, EveryTreeOfTheTableReachesTheBinWholeOrStays) {
    ForEachTopOfTheTable([](const std::string& top) {
        const auto before = Entries(top);
        bool refused = false;
        try {
            RecycleFolder(ZTString(std::u16string_view(w32c::ToWindowsPath(top))));
        } catch (const ZTException&) {
            refused = true;
        }
        if (refused) {
            EXPECT_EQ(Entries(top), before) << "a refused recycle leaves the folder as it was";
            return;
        }
        ExpectWholeInTheBin(top, before);
    });
}

// A recycle that copies across disks, over every tree of the table: stopped at each of its turns, or failing
// part way on a full disk, it leaves the folder as it was and nothing of it in the bin; let through, it puts
// the folder whole in the bin (or refuses it as without a turn).
TEST(RecycleCarriedTrees, ARecycleAcrossDisksStoppedOrFailingPartWayLeavesEveryTreeWhereItWas) {
    const w32c::shellops::RecycleAcrossDisksForTests acrossDisks;
    static constexpr uint64_t kDiskRoom = 16 * 1024;
    static constexpr int kFull = 0, kRecycledAnyway = 1, kChanged = 2, kHalfInTheBin = 3;
    ForEachTopOfTheTable([](const std::string& top) {
        const ZTString path(std::u16string_view(w32c::ToWindowsPath(top)));
        // A file the disk has no room for, copied after some or all of the others.
        std::ofstream(top + "/zz-large.bin", std::ios::binary) << std::string(4 * kDiskRoom, 'x');
        const auto full = Entries(top);
        const int onAFullDisk = testkit::RunWithFileSizeLimit(kDiskRoom, [&] {
            try {
                RecycleFolder(path, [] { return true; });
                return kRecycledAnyway;
            } catch (const ZTException&) {
                // The full disk's failure: what it left is looked at below.
            }
            if (Entries(top) != full) return kChanged;
            return BinEmpty() ? kFull : kHalfInTheBin;
        });
        EXPECT_EQ(onAFullDisk, kFull) << "on a full disk";
        fs::remove(top + "/zz-large.bin");
        const auto before = Entries(top);
        for (int stopAt = 1;; ++stopAt) {
            SCOPED_TRACE("stopped at turn " + std::to_string(stopAt));
            int turns = 0;
            bool whole = false, refused = false;
            try {
                whole = RecycleFolder(path, [&] { return ++turns != stopAt; });
            } catch (const ZTException&) {
                refused = true;
            }
            if (whole) {
                ExpectWholeInTheBin(top, before);
                EXPECT_EQ(turns, stopAt - 1) << "every turn before the whole copy stopped it";
                return;
            }
            EXPECT_EQ(Entries(top), before) << "the folder as it was";
            EXPECT_TRUE(BinEmpty()) << "nothing of it in the bin";
            if (refused) return;
        }
    });
}

} // namespace
