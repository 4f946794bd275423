#include <gtest/gtest.h>

#include <string>

#include "framework/library/catalog/CatalogFolderTagsByItem.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/tests/PackageTestKit.h"

using namespace Zantor;
using namespace packagetest;

namespace {

class CatalogFolderTagsByItemTest : public PackageTest {
protected:
    // A catalog of catalogs with one material group of two items (withInfo so that their facts can be
    // written), or a plain package.
    void Build(int32_t typeCode) {
        NewCatalog(typeCode);
        if (typeCode != 1) return;
        auto* group = Named(data.AddGroup(nullptr, U16("Mat"), U16("material"), true), "matgroup");
        Named(data.AddItem(group, U16("A"), U16("material"), true), "item-a");
        Named(data.AddItem(group, U16("B"), U16("material"), true), "item-b");
    }

    void SetTags(const char* member, std::initializer_list<const char*> tags) {
        SCatalogInfo info;
        ASSERT_TRUE(InitCatalogInfo(info));
        ASSERT_TRUE(data.ReadCatalogInfo(info, U16(member))) << member;
        info.folderTags = List(tags);
        ASSERT_TRUE(data.WriteCatalogInfo(info, U16(member))) << member;
    }
};

TEST_F(CatalogFolderTagsByItemTest, KeepsEachItemsTagsJoinedByComma) {
    Build(1);
    SetTags("item-a", {"a", "b"});
    SetTags("item-b", {});
    ZTFolderTagsByItem map;
    EXPECT_EQ(SaveFolderTagsByItem(map, data), 1);
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(U8(map[U16("item-a")]), "a,b");
    EXPECT_EQ(U8(map[U16("item-b")]), "");
}

TEST_F(CatalogFolderTagsByItemTest, APlainPackageAddsNothingAndSucceeds) {
    Build(0);
    ZTFolderTagsByItem map;
    EXPECT_EQ(SaveFolderTagsByItem(map, data), 1);
    EXPECT_TRUE(map.empty());
}

TEST_F(CatalogFolderTagsByItemTest, ThePackagesOwnTagsReadUnderItsUuid) {
    Build(1);
    SetTags("", {"x", "y", "z"});
    ZTString tags, uuid;
    ASSERT_TRUE(ReadJoinedFolderTags(tags, uuid, data, ZTString()));
    EXPECT_EQ(U8(tags), "x,y,z");
}

} // namespace
