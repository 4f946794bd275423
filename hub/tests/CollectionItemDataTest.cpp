/*
 * Checks how FillCollectionItemData turns a collection's catalog, its modifier entry and its
 * stored values into one list row. The fixture makes an empty package folder under a temporary
 * root and keeps the three inputs as members, which the tests change between fills. A test calls
 * NewCatalog first unless it wants the refusal for a missing catalog element. Changes to the
 * catalog stay in memory, because the fill reads the same ZTCatalogData object that the test
 * edits.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "framework/app/ZTBriefFolder.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTNamedString.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/catalog/model/Q4TCatalogElement.h"
#include "framework/library/material/ZTCatalogMaterialDBItem.h"
#include "framework/library/material/ZTMaterialModifier.h"
#include "framework/library/tests/ZipTestKit.h"
#include "hub/materials/RDMaterialCollectionItemData.h"

namespace {

using namespace Zantor;
using Rhodane::SMaterialCollectionListItemData;

// The string is built from the byte count, so it does not depend on a terminating zero in the
// data.
std::string U8(const ZTString& s) {
    ZTData d;
    StringToUTF8(d, s);
    return std::string(reinterpret_cast<const char*>(d.GetBytes()), size_t(d.GetSize()));
}

// A collection package in a folder of the test's own data root.
class CollectionItemDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetUpTemporaryRoot(ZTString("{3E7D9B24-81C6-4F0A-B5D2-6A94C1E07F38}"));
        ZTIdentifierRegistry::Create();
        CreateNamedStrings();
        package = ziptest::Root() + "/collection";
        std::filesystem::create_directories(package);
        data.packageFolder = ziptest::Win(package);
        // The entry's name differs from the catalog's name, "Cat", so the expected "My set" shows
        // that the row takes its name from the entry.
        entry.SetName(ZTString("My set"));
    }
    void TearDown() override {
        std::filesystem::remove_all(package);
        ReleaseTemporaryRoot();
    }
    // Kept out of SetUp because one test needs the data without a catalog element.
    void NewCatalog() {
        ASSERT_TRUE(data.CreateCatalog(data.packageFolder, ZTString("cat-uuid"), 1, ZTString("Cat"),
                                       ZTString("2.0.2")));
    }
    // The item names one data file of the package's files table.
    void AddDataFile(Q4TCatalogElement* item) {
        Q4TCatalogArchive* archive = data.documents.GetArchive();
        // The cast gives null when the archive has no such child, and a table is then made and
        // attached; a later call would use that same table.
        auto* files = dynamic_cast<Q4TCatalogFiles*>(archive->FindChildByTag(ZTString("files")));
        if (!files) {
            files = new Q4TCatalogFiles;
            archive->AddChild(files);
        }
        SCatalogFileEntry file;
        file.mime = ZTString("application/octet-stream");
        file.paths.push_back(ZTString(".\\one.cmc"));
        // The key ties the two halves together: the item's reference added below must use the same
        // "d" to reach this entry.
        files->entries[ZTString("d")] = file;
        auto* list = new Q4TCatalogData;
        list->fileRefs.push_back(ZTString("d"));
        item->AddChild(list);
    }
    std::string package;
    ZTCatalogData data;
    ZTMaterialModifier entry{1};
    ZTCatalogMaterialDBItem values;
};

TEST_F(CollectionItemDataTest, NoCatalogElementFillsNothing) {
    SMaterialCollectionListItemData row;
    // The 7 must survive the refused fill; a successful one sets the index to -1.
    row.index = 7;
    EXPECT_EQ(Rhodane::FillCollectionItemData(row, entry, values, data), 0);
    EXPECT_EQ(row.index, 7);
}

TEST_F(CollectionItemDataTest, OriginComesFromTheCatalogValues) {
    NewCatalog();
    // Created wins over downloaded, so {1, 1} gives origin 1 and not 2. With neither set the
    // origin is 0.
    const struct {
        int32_t created, downloaded, origin;
    } cases[] = {{1, 1, 1}, {1, 0, 1}, {0, 1, 2}, {0, 0, 0}};
    for (const auto& c : cases) {
        values.SetCreated(c.created);
        values.SetDownloaded(c.downloaded);
        values.SetEditing(c.created);
        SMaterialCollectionListItemData row;
        row.index = 5;
        ASSERT_EQ(Rhodane::FillCollectionItemData(row, entry, values, data), 1);
        EXPECT_EQ(row.origin, c.origin) << c.created << c.downloaded;
        EXPECT_EQ(row.editing, c.created);
        EXPECT_EQ(row.index, -1);
        EXPECT_EQ(U8(row.name), "My set");
        EXPECT_EQ(U8(row.uuid), "cat-uuid");
    }
}

TEST_F(CollectionItemDataTest, ContentFlagsFollowTheCatalog) {
    NewCatalog();
    // One row is used for the three fills, so each fill must also clear what the last one set:
    // emptyItem goes 0, 1, 0.
    SMaterialCollectionListItemData row;
    ASSERT_EQ(Rhodane::FillCollectionItemData(row, entry, values, data), 1);
    // A catalog without groups is empty, yet it has no empty item; emptyItem needs a group that
    // holds nothing, such as the one added next.
    EXPECT_EQ(row.empty, 1);
    EXPECT_EQ(row.emptyItem, 0);
    EXPECT_EQ(row.dataFile, 0);

    auto* group = data.AddGroup(nullptr, ZTString("G"), ZTString("group"), false);
    ASSERT_EQ(Rhodane::FillCollectionItemData(row, entry, values, data), 1);
    EXPECT_EQ(row.emptyItem, 1);

    auto* item = data.AddItem(group, ZTString("I"), ZTString("document"), false);
    AddDataFile(item);
    ASSERT_EQ(Rhodane::FillCollectionItemData(row, entry, values, data), 1);
    EXPECT_EQ(row.emptyItem, 0);
    EXPECT_EQ(row.dataFile, 1);
}

} // namespace
