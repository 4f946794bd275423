#include <gtest/gtest.h>

#include <map>
#include <string>

#include "framework/library/catalog/CatalogLibrarySettings.h"
#include "framework/library/tests/PackageTestKit.h"
#include "testkit/Q4TOracle.h"

using namespace Zantor;
using namespace packagetest;

namespace {

class CatalogSavingTest : public PackageTest {
protected:
    std::map<std::string, std::string> Snapshot() const {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(package))
            files[e.path().string()] = e.is_regular_file() ? Read(e.path().string()) : "<folder>";
        return files;
    }

    // The names in a packed zip and whether its document carries text, read by the oracles.
    static std::string OpenPacked(const std::string& path, const std::string& member, const std::string& text) {
        const std::vector<std::string> out = testkit::RunPython(
            q4ttest::kOracleScript, {"R " + q4ttest::HexOrDash(GetCatalogContainerKey()) + " " +
                                     q4ttest::HexOrDash(Read(path))});
        if (out.size() != 1 || out[0] == "FAIL") return "no container";
        Write(path + ".unpacked", q4ttest::FromHexOrDash(out[0]));
        std::string listing;
        ziptest::Python("import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1])\nprint(z.namelist(), "
                        "sys.argv[3].encode() in z.read(sys.argv[2]))\n",
                        {path + ".unpacked", member, text}, listing);
        return listing;
    }

    // A collection catalog with two members, of which only "m1" has a folder, and caches everywhere.
    void MakeCollection() {
        NewCatalog(1);
        Q4TCatalogGroup* top = data.AddGroup(nullptr, U16("Top"), U16("group"), false);
        Named(data.AddGroup(top, U16("A"), U16("room_v4"), false), "m1");
        Named(data.AddGroup(top, U16("B"), U16("smallobject"), false), "m2");
        for (const char* cache : {"catalog.cac", "catalogMaterial.cac", "m1/catalogMaterial.cac"})
            Write(package + "/" + cache, "cache");
    }
};

TEST_F(CatalogSavingTest, SaveWritesPlainDocumentsAndDeletesCaches) {
    MakeCollection();
    ASSERT_TRUE(data.Save());
    EXPECT_TRUE(Exists(package + "/catalog.xml"));
    EXPECT_TRUE(Exists(package + "/info.xml"));
    EXPECT_FALSE(Exists(package + "/catalog.cac"));
    EXPECT_FALSE(Exists(package + "/m1/catalogMaterial.cac"));
    // Not the member cache of the folder itself: a catalog of catalogs has none there.
    EXPECT_TRUE(Exists(package + "/catalogMaterial.cac"));
    EXPECT_FALSE(Exists(package + "/catalog.zip"));
}

TEST_F(CatalogSavingTest, SavePackedLeavesBothFormsReadableElsewhere) {
    MakeCollection();
    ASSERT_TRUE(data.SavePacked());
    for (const char* name : {"catalog.zip", "catalog.xml", "info.zip", "info.xml"})
        EXPECT_TRUE(Exists(package + "/" + name)) << name;
    EXPECT_EQ(OpenPacked(package + "/catalog.zip", "catalog.xml", "room_v4"), "['catalog.xml'] True\n");
    EXPECT_EQ(OpenPacked(package + "/info.zip", "info.xml", "infolist"), "['info.xml'] True\n");
    EXPECT_FALSE(Exists(package + "/catalog.cac"));
}

TEST_F(CatalogSavingTest, RefusalsWriteNothing) {
    MakeCollection();
    ASSERT_TRUE(data.Save());
    Write(package + "/catalog.cac", "cache");
    // Member mode: neither save touches a byte.
    data.memberMode = 1;
    auto before = Snapshot();
    EXPECT_FALSE(data.Save());
    EXPECT_FALSE(data.SavePacked());
    EXPECT_EQ(Snapshot(), before);
    data.memberMode = 0;
    // No catalog element.
    Q4TCatalogArchive* archive = data.documents.GetArchive();
    Q4TCatalogElement* catalog = archive->FindChildByTag(U16("catalog"));
    archive->DetachChild(catalog);
    EXPECT_FALSE(data.Save());
    EXPECT_FALSE(data.SavePacked());
    EXPECT_EQ(Snapshot(), before);
    archive->AddChild(catalog);
    // No info list: the catalog is written, the caches stay.
    delete data.documents.roots[Q4TCatalogFile::kInfoList];
    data.documents.roots[Q4TCatalogFile::kInfoList] = nullptr;
    data.GetCatalogElement()->name = U16("Renamed");
    EXPECT_FALSE(data.Save());
    EXPECT_NE(Read(package + "/catalog.xml").find("Renamed"), std::string::npos);
    EXPECT_TRUE(Exists(package + "/catalog.cac"));
}

TEST_F(CatalogSavingTest, DeleteCachesOfAPlainPackageAndAFolderInTheWay) {
    NewCatalog(0);
    Write(package + "/catalogMaterial.cac", "cache");
    fs::create_directories(package + "/catalog.cac");
    data.DeleteCaches();
    EXPECT_FALSE(Exists(package + "/catalogMaterial.cac"));
    EXPECT_TRUE(fs::is_directory(package + "/catalog.cac"));
    data.packageFolder = Win(root + "/gone");
    data.DeleteCaches();
}

TEST_F(CatalogSavingTest, ACollectionOpenedFromItsCacheKeepsRegionTagsAndDependents) {
    MakeCollection();
    Q4TCatalog* catalog = data.GetCatalogElement();
    auto* tags = new Q4TCatalogTags;
    tags->tags = {U16("t1"), U16("t2")};
    catalog->AddChild(tags);
    auto* region = new Q4TCatalogRegion;
    region->services.push_back({3, U16("svc"), {{4, U16("tool")}}});
    catalog->AddChild(region);
    auto* dependents = new Q4TCatalogDependents;
    dependents->firstDependents = {U16("d1")};
    data.FindElement(nullptr, U16("m1"))->AddChild(dependents);
    for (const char* cache : {"catalog.cac", "catalogMaterial.cac", "m1/catalogMaterial.cac"})
        fs::remove(package + "/" + cache);
    ASSERT_TRUE(data.Save());

    // The first opening reads the XML and writes the cache, the next read the cache.
    const ZTString folder = Win(package);
    ZTCatalogData first;
    ASSERT_EQ(first.Open(&folder, 1, ZTString()), 1);
    const std::string saved = catalogtest::Dump(first.documents.GetArchive());
    ASSERT_NE(saved.find("tags"), std::string::npos);
    ASSERT_TRUE(Exists(package + "/catalog.cac"));
    for (bool packed : {false, true}) {
        SCOPED_TRACE(packed);
        ZTCatalogData cached;
        ASSERT_EQ(cached.Open(&folder, 1, ZTString()), 1);
        ASSERT_EQ(cached.openedFromCache, 1);
        EXPECT_EQ(cached.GetCatalogElement()->FindChildByTag(U16("tags")), nullptr);
        ASSERT_TRUE(packed ? cached.SavePacked() : cached.Save());
        ZTCatalogData reread;
        ASSERT_EQ(reread.Open(&folder, 1, ZTString()), 1);
        EXPECT_EQ(reread.openedFromCache, 0);
        EXPECT_EQ(catalogtest::Difference(catalogtest::Dump(reread.documents.GetArchive()), saved), "");
    }
}

} // namespace
