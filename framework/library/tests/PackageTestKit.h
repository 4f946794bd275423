#pragma once
// Shared pieces of the package-folder tests: a package folder under drive C: of the test's data root, the
// material folder keys, and catalogs built in memory with files and references.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/CatalogLibrarySettings.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/tests/CatalogTestKit.h"
#include "framework/library/tests/ReferenceShapeKit.h"
#include "framework/library/tests/ZipTestKit.h"
#include "testkit/CatalogReferenceShapes.h"
#include "testkit/CheckerFindings.h"
#include "testkit/CloudRecordChecker.h"
#include "testkit/PackageCatalogChecker.h"

namespace packagetest {

using namespace Zantor;
namespace fs = std::filesystem;

class PackageTest : public catalogtest::CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        ZTIdentifierRegistry::Create();
        CreateNamedStrings();
        root = ziptest::Root();
        package = root + "/pkg";
        fs::create_directories(package);
        data.packageFolder = Win(package);
        RegisterFolders(root + "/Material/Install", root + "/Material/Install2", root + "/Common/Install");
    }

    void TearDown() override {
        // Whatever a test left in its package folder is whole, unless it says by name why it may not be.
        if (m_notWhole.empty() && (Exists(package + "/catalog.xml") || Exists(package + "/catalog.zip"))) {
            EXPECT_EQ(testkit::JoinedFindings(testkit::CheckPackageCatalog(Win(package)), "\n  "), "")
                << "the package catalog the test left is not whole";
        }
        if (m_cloudNotWhole.empty() && Exists(package + "/files.xml")) {
            EXPECT_EQ(testkit::JoinedFindings(testkit::CheckCloudRecord(Win(package)), "\n  "), "")
                << "the package's cloud record the test left is not whole";
        }
        // Process-wide settings back to those of a program that never started the library.
        InitializeCatalogLibrary(ZTString(), ZTString());
        SetCurrentCatalogVersion(ZTString("1.0.0"));
        CatalogTest::TearDown();
    }

    // The Windows form of a Unix path.
    static ZTString Win(const std::string& unixPath) { return ziptest::Win(unixPath); }
    static void Write(const std::string& path, const std::string& bytes) { ziptest::WriteFile(path, bytes); }
    static std::string Read(const std::string& path) { return ziptest::ReadFile(path); }
    static bool Exists(const std::string& path) { return fs::exists(fs::symlink_status(path)); }

    static void RegisterFolders(const std::string& install, const std::string& install2, const std::string& common) {
        SetNamedString(MaterialInstallFolder.Get(), install.empty() ? ZTString() : Win(install));
        SetNamedString(MaterialInstall2Folder.Get(), install2.empty() ? ZTString() : Win(install2));
        SetNamedString(CommonInstallFolder.Get(), common.empty() ? ZTString() : Win(common));
    }

    // A bound catalog of typeCode in the package folder.
    void NewCatalog(int32_t typeCode = 0) {
        ASSERT_TRUE(data.CreateCatalog(data.packageFolder, ZTString("cat-uuid"), typeCode, ZTString("Cat"),
                                       ZTString("2.0.2")));
    }

    Q4TCatalogFiles* Files() { return FilesTableOf(data); }
    void AddFile(const char* id, const char* path) { AddFileRecord(data, id, path); }
    static void AddRefs(Q4TCatalogElement* element, int kind, std::initializer_list<const char*> ids) {
        AddFileRefIds(element, kind, ids);
    }

    // Gives element a data reference of shape; other is an element whose data record otherId names a file of the
    // package. The rows that need files write them: "outside.dat" beside the package, "shared.dat" in it.
    void AddShapedRef(Q4TCatalogElement* element, testkit::EReferenceShape shape, Q4TCatalogElement* other,
                      const char* otherId) {
        packagetest::AddShapedRef(data, element, shape, other, otherId, root, package);
    }

    static std::string NamedFilesAbsent(const ZTCatalogData& catalog) { return NamedFilesAbsentIn(catalog); }

    static Q4TCatalogEntry* Named(Q4TCatalogEntry* e, const char* uuid) {
        e->uuid = U16(uuid);
        return e;
    }

    // The catalog a test leaves is not checked, for the reason given.
    void LeaveCatalogNotWhole(const char* why) { m_notWhole = why; testkit::NoteLeftNotWhole(why); }
    void LeaveCloudRecordNotWhole(const char* why) { m_cloudNotWhole = why; testkit::NoteLeftNotWhole(why); }

    std::string root, package;
    ZTCatalogData data;

private:
    std::string m_notWhole, m_cloudNotWhole;
};

} // namespace packagetest
