#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <set>
#include <string>
#include <thread>

#include "framework/app/ZTBriefFolder.h"
#include "framework/library/catalog/CatalogLibrarySettings.h"
#include "framework/library/catalog/PackageFileOperations.h"
#include "framework/library/tests/PackageTestKit.h"
#include "testkit/Q4TOracle.h"

using namespace Zantor;
using namespace packagetest;

namespace {

class PackageFileOperationsTest : public PackageTest {};

TEST_F(PackageFileOperationsTest, CopyCatalogFilesCopiesEveryChainFileThatStandsAsAFile) {
    const struct {
        std::set<std::string> files, folders, copied;
        bool result;
    } cases[] = {
        // A duplicate of a package saved plain keeps its catalog.
        {{"catalog.xml", "info.xml"}, {}, {"catalog.xml", "info.xml"}, true},
        {{"catalog.zip", "catalog.xml", "info.zip", "info.xml"}, {}, {"catalog.zip", "catalog.xml", "info.zip", "info.xml"}, true},
        {{"catalog.zip", "info.zip", "info.xml", "cloud.xml"}, {"catalog.xml"}, {"catalog.zip", "info.zip", "info.xml", "cloud.xml"}, true},
        {{"info.xml", "cloud.xml"}, {}, {"info.xml", "cloud.xml"}, false},
        {{}, {"catalog.zip", "catalog.xml"}, {}, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string from = root + "/from" + std::to_string(n), to = root + "/to" + std::to_string(n++);
        fs::create_directories(from);
        fs::create_directories(to);
        for (const auto& f : c.files) Write(from + "/" + f, "bytes of " + f);
        for (const auto& f : c.folders) fs::create_directories(from + "/" + f);
        EXPECT_EQ(CopyCatalogFiles(Win(to), Win(from)), c.result) << n;
        std::set<std::string> copied;
        for (const auto& e : fs::directory_iterator(to)) {
            copied.insert(e.path().filename().string());
            EXPECT_EQ(Read(e.path().string()), "bytes of " + e.path().filename().string());
        }
        EXPECT_EQ(copied, c.copied) << n;
    }
}

TEST_F(PackageFileOperationsTest, TemporaryCopiesOfTwoThreadsNeverMeet) {
    Write(package + "/catalog.zip", "zip bytes");
    ZTString first, second;
    std::promise<void> firstMade;
    std::future<void> firstReady = firstMade.get_future();
    // A thread's scratch folder lives as long as the thread: the other one stays until this one made its
    // copy, so that the two copies compared lived at the same time.
    std::thread other([&] {
        EXPECT_TRUE(CopyToTemporaryFolder(second, data.packageFolder, ZTString("catalog.zip")));
        EXPECT_EQ(U8(second).empty() ? "" : Read(w32c::ToUnixPath(second.GetView(), false)), "zip bytes");
        EXPECT_EQ(firstReady.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    });
    EXPECT_TRUE(CopyToTemporaryFolder(first, data.packageFolder, ZTString("catalog.zip")));
    firstMade.set_value();
    other.join();
    EXPECT_NE(U8(first), U8(second));
    for (const ZTString& copy : {first, second}) {
        ZTString name;
        GetFileName(name, copy);
        EXPECT_EQ(U8(name), "catalog.zip");
    }
    EXPECT_TRUE(PathExists(first));
    EXPECT_FALSE(PathExists(second));
    ZTBriefFolder scratch;
    ZTString third("stale");
    EXPECT_FALSE(CopyToTemporaryFolder(third, data.packageFolder, ZTString("missing.zip"), scratch));
    EXPECT_EQ(U8(third), "");
    EXPECT_TRUE(CopyToTemporaryFolder(third, data.packageFolder, ZTString("catalog.zip"), scratch));
    EXPECT_NE(U8(third), U8(first));
    LeaveCatalogNotWhole("its catalog.zip is stand-in bytes to copy");
}

TEST_F(PackageFileOperationsTest, ContainersInPlaceAgreeWithThePythonModel) {
    const std::string plain = q4ttest::PatternBytes(9000, 7);
    Write(package + "/a.bin", plain);
    ASSERT_TRUE(PackFileInPlace(Win(package + "/a.bin")));
    const std::string key = testkit::Hex(GetCatalogContainerKey().data(), GetCatalogContainerKey().size());
    const std::string small = "small content";
    const auto answers = testkit::RunPython(
        q4ttest::kOracleScript,
        {"R " + key + " " + q4ttest::HexOrDash(Read(package + "/a.bin")), "W " + key + " 13 " + q4ttest::HexOrDash(small)});
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0], q4ttest::HexOrDash(plain));
    Write(package + "/b.q4t", q4ttest::FromHexOrDash(answers[1]));
    Write(package + "/dest.txt", "old destination");
    EXPECT_TRUE(UnpackFileTo(Win(package + "/dest.txt"), Win(package + "/b.q4t")));
    EXPECT_EQ(Read(package + "/dest.txt"), small);
    EXPECT_TRUE(UnpackFileTo(Win(package + "/new.txt"), Win(package + "/b.q4t")));
    EXPECT_EQ(Read(package + "/new.txt"), small);
    // Failures leave everything as it was.
    Write(package + "/plain.txt", "no container");
    EXPECT_FALSE(UnpackFileTo(Win(package + "/dest.txt"), Win(package + "/plain.txt")));
    EXPECT_EQ(Read(package + "/dest.txt"), small);
    EXPECT_FALSE(PackFileInPlace(Win(package + "/missing")));
    EXPECT_FALSE(Exists(package + "/missing"));
    EXPECT_FALSE(UnpackFileTo(Win(package + "/dest.txt"), Win(package + "/missing")));
    size_t count = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(package)) ++count;
    EXPECT_EQ(count, 5u);  // no side file left behind
}

TEST_F(PackageFileOperationsTest, ZipNamesMapToXmlNamesExactly) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"C:\\p\\catalog.zip", "C:\\p\\catalog.xml"},
        {"C:\\p\\info.zip", "C:\\p\\info.xml"},
        {"C:\\p\\Catalog.zip", "C:\\p\\Catalog.zip"},
        {"C:\\p\\content.zip", "C:\\p\\content.zip"},
    };
    for (const auto& c : cases) {
        ZTString path(c.in);
        ZipNameToXmlName(path);
        EXPECT_EQ(U8(path), c.out);
    }
}

TEST_F(PackageFileOperationsTest, InstallFolderMatchesEndAtASeparator) {
    RegisterFolders("", "", "");
    SetNamedString(MaterialInstallFolder.Get(), ZTString("C:\\Data\\Material\\Install"));
    SetNamedString(MaterialInstall2Folder.Get(), ZTString("C:\\Data\\Material\\Install2\\"));
    const struct {
        const char* path;
        bool first, second;
    } cases[] = {
        {"c:\\data\\MATERIAL\\install\\pkg", true, false},
        {"D:\\copy\\C:\\Data\\Material\\Install\\pkg", true, false},  // in the middle
        {"C:\\Data\\Material\\Install", true, false},
        {"C:\\Data\\Material\\Install2\\x", false, true},
        {"C:\\Data\\Material\\Installer\\x", false, false},
        {"C:\\Data\\Material\\Install2", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsInMaterialInstallFolder(ZTString(c.path)), c.first) << c.path;
        EXPECT_EQ(IsInMaterialInstall2Folder(ZTString(c.path)), c.second) << c.path;
    }
    SetNamedString(MaterialInstallFolder.Get(), ZTString());
    EXPECT_FALSE(IsInMaterialInstallFolder(ZTString("C:\\anything")));
}

TEST_F(PackageFileOperationsTest, DeleteFolderTreeRemovesLinksWithoutFollowingThem) {
    Write(package + "/tree/a.txt", "a");
    Write(package + "/tree/sub/deeper/b.txt", "b");
    Write(root + "/outside/keep.txt", "keep");
    fs::create_directory_symlink(root + "/outside", package + "/tree/sub/link");
    fs::create_symlink(root + "/outside/keep.txt", package + "/tree/file-link");
    ZTCatalogData::DeleteFolderTree(Win(package + "/tree"));
    EXPECT_FALSE(Exists(package + "/tree"));
    EXPECT_EQ(Read(root + "/outside/keep.txt"), "keep");
    ZTCatalogData::DeleteFolderTree(Win(root + "/outside/keep.txt"));
    EXPECT_TRUE(Exists(root + "/outside/keep.txt"));
    ZTCatalogData::DeleteFolderTree(Win(root + "/missing"));
}

} // namespace
