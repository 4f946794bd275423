// The recycle of a library folder over the table of trees host tools leave: each tree reaches the recycle
// bin whole (every file byte for byte, every link as a link, nothing outside touched) or is refused with
// the folder as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/tests/FileTestKit.h"
#include "testkit/CarriedTrees.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/DataRoot.h"
#include "win32compat/kernel/Paths.h"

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

TEST(RecycleCarriedTrees, EveryTreeOfTheTableReachesTheBinWholeOrStays) {
    const std::string lib = testkit::CurrentPrefix() + "/drive_c/lib", outside = testkit::CurrentPrefix() + "/drive_c/out";
    const testkit::SLibraryRoots roots{lib + "/Material", lib + "/Document"};
    const std::string bin = w32c::DataRoot() + "/recycle";
    for (const auto& tree : testkit::CarriedTrees()) {
        SCOPED_TRACE(tree.what);
        testkit::MakeCarriedTree(tree, roots, outside);
        const auto outsideBefore = Entries(outside);
        std::set<std::string> tops;
        for (const auto& entry : tree.files) tops.insert(roots.Top(entry.first));
        for (const auto& entry : tree.links) tops.insert(roots.Top(entry.first));
        for (const std::string& top : tops) {
            const auto before = Entries(top);
            fs::remove_all(bin);
            bool refused = false;
            try {
                RecycleFolder(ZTString(std::u16string_view(w32c::ToWindowsPath(top))));
            } catch (const ZTException&) {
                refused = true;
            }
            if (refused) {
                EXPECT_EQ(Entries(top), before) << "a refused recycle leaves the folder as it was";
                continue;
            }
            EXPECT_FALSE(fs::exists(fs::symlink_status(top)));
            const std::string name = fs::path(top).filename().string();
            std::map<std::string, std::string> recycled;
            for (const auto& slot : fs::directory_iterator(bin))
                if (fs::exists(slot.path() / name)) recycled = Entries((slot.path() / name).string());
            EXPECT_EQ(recycled, before) << "the bin holds the folder whole";
        }
        EXPECT_EQ(Entries(outside), outsideBefore) << "nothing outside the library is touched";
        testkit::RemoveCarriedTree(tree, roots);
    }
}

} // namespace
