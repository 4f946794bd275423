// A path as the user reads it: the host's own path where its drive maps, the rest of a name no Windows path
// holds after its folder's host path, and a path on a drive that maps nowhere as given.
#include <gtest/gtest.h>

#include <string>

#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTShownPath.h"
#include "framework/foundation/tests/FileTestKit.h"
#include "testkit/TempPrefix.h"

using namespace Zantor;
using filetest::P;
using filetest::U8;

namespace {

TEST(ZTShownPath, NamesWhatTheHostNames) {
    CreateFolderTree(P(R"(C:\Users\root\Documents\Shown)"));
    const std::string drive = testkit::CurrentPrefix() + "/drive_c";
    const struct {
        const char* path;
        std::string shown;
    } cases[] = {
        {R"(C:\Users\root\Documents\Shown)", drive + "/Users/root/Documents/Shown"},
        {R"(c:\users\ROOT\documents\shown)", drive + "/Users/root/Documents/Shown"},
        {R"(C:\Users\root\Documents\Shown\not yet)", drive + "/Users/root/Documents/Shown/not yet"},
        {R"(C:\Users\root\Documents\Shown\12:30.png)", drive + "/Users/root/Documents/Shown/12:30.png"},
        {R"(Q:\nowhere\file.txt)", R"(Q:\nowhere\file.txt)"},
        {"", ""},
    };
    for (const auto& k : cases) EXPECT_EQ(U8(ShownPath(P(k.path))), k.shown) << k.path;
}

} // namespace
