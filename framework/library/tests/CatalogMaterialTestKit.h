#pragma once
// Material package folders on disk for the catalog material, model and manager tests: packages written
// by the catalog writer under a registered material folder, their facts edited through the catalog code,
// marker files, and pictures written by Pillow.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "framework/app/ZTNamedString.h"
#include "framework/db/tests/DBTestKit.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/tests/PackageTestKit.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "testkit/CheckerFindings.h"
#include "testkit/FolderTagStoreChecker.h"
#include "testkit/LibraryChecker.h"
#include "testkit/PythonOracle.h"
#include "win32compat/kernel/Clock.h"
#include "win32compat/kernel/DataRoot.h"

namespace materialpackage {

using namespace Zantor;
using namespace packagetest;

class MaterialPackageTest : public PackageTest {
protected:
    void SetUp() override {
        PackageTest::SetUp();
        material = root + "/Material";
        common = root + "/Common/Material";
        for (const std::string& d : {material, common, material + "/Update", material + "/UpdateCatalog"})
            fs::create_directories(d);
        SetNamedString(MaterialFolder.Get(), Win(material));
        SetNamedString(CommonMaterialFolder.Get(), Win(common));
        SetNamedString(MaterialUpdateFolder.Get(), Win(material + "/Update"));
        SetNamedString(MaterialUpdateCatalogFolder.Get(), Win(material + "/UpdateCatalog"));
        // The packages are written with archive version 2.0.2, which this program reads.
        SetCurrentCatalogVersion(ZTString("2.0.5"));
    }

    // A package at dir whose catalog uuid is uuid: a "material" group "g-<uuid>" holding the item
    // "it-<uuid>" with a data file; typeCode 1 makes a catalog of catalogs whose member is that group.
    static void MakePackage(const std::string& dir, const std::string& uuid, int32_t typeCode = 0) {
        fs::create_directories(dir);
        ZTCatalogData d;
        ASSERT_TRUE(d.CreateCatalog(Win(dir), U16(uuid), typeCode, U16("Cat " + uuid), U16("2.0.2")));
        Q4TCatalogGroup* group = d.AddGroup(nullptr, U16("Group"), U16("material"), false);
        group->uuid = U16("g-" + uuid);
        Q4TCatalogItem* item = d.AddItem(group, U16("Item " + uuid), U16("tone"), false);
        item->uuid = U16("it-" + uuid);
        Write(dir + "/data.bin", "payload");
        ASSERT_EQ(d.AddFileRefs(item, 0, List({".\\data.bin"}), 0), 1);
        ASSERT_TRUE(d.Save());
    }

    // Reads the facts of member (empty: the package's own) and writes them back after edit.
    static void EditFacts(const std::string& dir, const std::function<void(SCatalogInfo&)>& edit,
                          const std::string& member = "") {
        ZTCatalogData d;
        const ZTString path = Win(dir);
        ASSERT_EQ(d.Open(&path, 1, ZTString()), 1);
        SCatalogInfo info;
        ASSERT_EQ(InitCatalogInfo(info), 1);
        ASSERT_EQ(d.ReadCatalogInfo(info, U16(member)), 1);
        edit(info);
        ASSERT_EQ(d.WriteCatalogInfo(info, U16(member)), 1);
        ASSERT_TRUE(d.Save());
    }

    // The facts of the package's own catalog at dir.
    static SCatalogInfo FactsOf(const std::string& dir) {
        ZTCatalogData d;
        const ZTString path = Win(dir);
        SCatalogInfo info;
        EXPECT_EQ(d.Open(&path, 1, ZTString()), 1);
        EXPECT_EQ(InitCatalogInfo(info), 1);
        EXPECT_EQ(d.ReadCatalogInfo(info, ZTString()), 1);
        return info;
    }

    // The names of what the data root's recycle bin holds, sorted, space-separated.
    static std::string Recycled() {
        std::vector<std::string> names;
        const std::string bin = w32c::DataRoot() + "/recycle";
        if (fs::exists(bin))
            for (const auto& slot : fs::directory_iterator(bin))
                for (const auto& e : fs::directory_iterator(slot.path())) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        std::string out;
        for (const auto& n : names) out += (out.empty() ? "" : " ") + n;
        return out;
    }

    static void AddThumbnailRef(const std::string& dir, const std::string& relative) {
        ZTCatalogData d;
        const ZTString path = Win(dir);
        ASSERT_EQ(d.Open(&path, 1, ZTString()), 1);
        ASSERT_EQ(d.AddFileRefs(nullptr, 1, List({relative.c_str()}), 0), 1);
        ASSERT_TRUE(d.Save());
    }

    // Pictures by Pillow, one batch: each entry "path width height" becomes an opaque RGBA PNG whose pixel
    // (x, y) is (x * 7 % 256, y * 5 % 256, (x + y) % 256).
    static void WritePictures(const std::vector<std::string>& entries) {
        const char* script = R"PY(
import sys, os
from PIL import Image
for line in sys.stdin:
    path, w, h = line.split()
    w, h = int(w), int(h)
    im = Image.new('RGBA', (w, h))
    im.putdata([(x * 7 % 256, y * 5 % 256, (x + y) % 256, 255) for y in range(h) for x in range(w)])
    os.makedirs(os.path.dirname(path), exist_ok=True)
    im.save(path)
    print('ok')
    sys.stdout.flush()
)PY";
        const auto answers = testkit::RunPython(script, entries);
        ASSERT_EQ(answers.size(), entries.size());
    }

    std::string material, common;
};

// With the database sources, the test clock, the family's lock names and the catalog's path in "mdb".
class MaterialCatalogTest : public MaterialPackageTest {
protected:
    void SetUp() override {
        MaterialPackageTest::SetUp();
        dbtest::RegisterPlainSources();
        w32c::clock::EnableTestClock();
        ForgetInterProcessFolderForTests();
        RegisterProcessLocks(ZTString("VANDREL"));
        fs::create_directories(root + "/mdb");
        catalog = root + "/mdb/CatalogMaterial.cmdb";
    }
    void TearDown() override {
        // The library store a test left is whole, unless it says by name why it may not be.
        if (m_libraryNotWhole.empty()) ExpectLibraryWhole("the test left");
        // So are the folder-tag stores at their places beside the catalogs.
        if (m_storesNotWhole.empty()) {
            for (const std::string& store : {root + "/mdb/MaterialFolderTag.mfta", root + "/ddb/DocumentFolderTag.mfta"})
                EXPECT_EQ(testkit::JoinedFindings(testkit::CheckFolderTagStore(store), "\n  "), "")
                    << "the folder-tag store the test left is not whole";
        }
        ReleaseProcessLocks();
        w32c::clock::DisableTestClock();
        DestroyDBSourceRegistry();
        MaterialPackageTest::TearDown();
    }
    // The catalogs and folders of the store the test writes.
    virtual testkit::LibraryPlaces LibraryStore() const {
        return {catalog, Win(material), Win(common), std::string(), ZTString()};
    }
    void ExpectLibraryWhole(const std::string& when) const {
        EXPECT_EQ(testkit::JoinedFindings(testkit::CheckLibrary(LibraryStore()), "\n  "), "")
            << "the library store " << when << " is not whole";
    }
    // The library store the test leaves is not checked, for the reason given.
    void LeaveLibraryNotWhole(const char* why) { m_libraryNotWhole = why; testkit::NoteLeftNotWhole(why); }
    // The folder-tag stores the test leaves are not checked, for the reason given.
    void LeaveFolderTagStoresNotWhole(const char* why) { m_storesNotWhole = why; testkit::NoteLeftNotWhole(why); }

    std::string catalog;

private:
    std::string m_libraryNotWhole, m_storesNotWhole;
};

} // namespace materialpackage
