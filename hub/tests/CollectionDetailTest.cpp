// What the collection detail reads from a collection package on disk: the header flags, the cloud status,
// the groups, a member's row, and moving a member into a group, read back from the saved catalog.
#include <gtest/gtest.h>

// The library's package kit names the folder of its oracles, which these tests do not use.
#ifndef QV_LIBRARY_TESTS_DIR
#define QV_LIBRARY_TESTS_DIR "framework/library/tests"
#endif

#include <map>
#include <string>
#include <vector>

#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/catalog/model/Q4TCatalogElement.h"
#include "framework/library/material/ZTCatalogMaterialDBItem.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/material/ZTMaterialModifier.h"
#include "framework/library/tests/CatalogMaterialTestKit.h"
#include "hub/materials/RDMaterialCollectionDetail.h"

using namespace Zantor;
using namespace Zantor::Rhodane;

namespace collectiondetailtest {

using packagetest::U16;
using packagetest::U8;
using packagetest::List;
namespace fs = std::filesystem;

// SetUp writes one package to disk, and the helpers open it afresh with their own ZTCatalogData,
// so a test sees what was saved and not what an earlier object still holds in memory. The
// collection and member models share the folder and catalog uuid; only the member model names an
// element, it-x.
class CollectionDetail : public materialpackage::MaterialPackageTest {
protected:
    void SetUp() override {
        MaterialPackageTest::SetUp();
        dir = material + "/set";
        fs::create_directories(dir);
        ZTCatalogData d;
        ASSERT_TRUE(d.CreateCatalog(Win(dir), U16("set-uuid"), 1, U16("My set"), U16("2.0.2")));
        auto* a = d.AddGroup(nullptr, U16("Inks"), U16("group"), false);
        // Fixed uuids are put in by hand so that later lookups, such as FindElement with it-x or
        // GroupOf with m-x, can name the element.
        a->uuid = U16("g-a");
        auto* b = d.AddGroup(nullptr, U16("Pens"), U16("group"), false);
        b->uuid = U16("g-b");
        // The group without a name must not turn up among the categories; the category test
        // expects just Inks and Pens.
        auto* unnamed = d.AddGroup(nullptr, U16(""), U16("group"), false);
        unnamed->uuid = U16("g-unnamed");
        // A member is an item in its material group; a move takes the group along.
        auto* blot = d.AddGroup(a, U16("Blot"), U16("material"), false);
        blot->uuid = U16("m-x");
        auto* item = d.AddItem(blot, U16("Blot"), U16("document"), false);
        item->uuid = U16("it-x");
        // The save has to come last: the tests reopen the package from its folder and would miss a
        // group added after it.
        ASSERT_TRUE(d.Save());
        collection = Model(dir, nullptr);
        member = Model(dir, "it-x");
    }
    std::shared_ptr<ZTMaterialModel> Model(const std::string& folder, const char* uuid) {
        SMaterialCatalogIds ids;
        ids.catalogUuid = std::make_shared<ZTString>("set-uuid");
        // A collection's own row names no member.
        if (uuid) ids.materialUuid = std::make_shared<ZTString>(uuid);
        return ZTMaterialModel::Create(Win(folder), ids);
    }
    // Runs one full open, change and save cycle. A ZTCatalogData opened before the call keeps its
    // old contents, so a test that wants the new values opens the catalog again afterwards.
    void Edit(const std::function<void(ZTCatalogData&)>& change) {
        ZTCatalogData d;
        const ZTString path = Win(dir);
        ASSERT_EQ(d.Open(&path, 1, ZTString()), 1);
        change(d);
        ASSERT_TRUE(d.Save());
    }
    // Gives six header flags as digits. Flag 3 is left out, so from the fourth digit on the
    // position is one less than the flag's index: "100100" means flags[0] and flags[4] are 1, and
    // the digit at position 4 is flags[5].
    std::string Flags() {
        ZTCatalogData d;
        // EXPECT is used here because gtest's ASSERT macros return without a value and so do not
        // compile in a function that returns a string.
        EXPECT_EQ(OpenCollectionCatalog(d, *collection, true), 1);
        SCatalogInfo info;
        EXPECT_EQ(InitCatalogInfo(info), 1);
        EXPECT_EQ(d.ReadCatalogInfo(info, ZTString()), 1);
        SCollectionHeader header;
        ReadHeaderCatalogFlags(header, d, info);
        std::string out;
        for (int f : {0, 1, 2, 4, 5, 6}) out += std::to_string(header.flags[f]);
        return out;
    }
    // Takes the uuid of the member's material group, not of the item. For m-x the path is that of
    // the group around it, "Inks", while the row of it-x reads "Inks:Blot".
    std::string GroupOf(const char* uuid) {
        ZTCatalogData d;
        EXPECT_EQ(OpenCollectionCatalog(d, *collection, true), 1);
        ZTString path;
        d.GetGroupPath(path, U16(uuid));
        return U8(path);
    }

    std::string dir;
    std::shared_ptr<ZTMaterialModel> collection, member;
};

// The steps build on one another, because each Edit saves into the same package: first a data
// file, then the read-only mark, then shared editing on top of the read-only mark.
TEST_F(CollectionDetail, HeaderFlagsFollowTheCollectionsCatalog) {
    // writable, empty, read-only, group notice, data notice, state notice
    EXPECT_EQ(Flags(), "100100") << "a writable catalog with one member and an empty group";
    Edit([&](ZTCatalogData& d) {
        // The file goes to the package folder under the name that the relative reference added
        // below gives.
        Write(dir + "/one.bin", "x");
        auto* item = d.FindElement(nullptr, U16("it-x"));
        ASSERT_EQ(d.AddFileRefs(item, 0, List({".\\one.bin"}), 0), 1);
    });
    EXPECT_EQ(Flags().substr(4, 1), "1") << "the member's data file";
    Edit([](ZTCatalogData& d) { d.GetCatalogElement()->readonly = 1; });
    std::string f = Flags();
    // The empty string in front makes this a string concatenation; without it the three chars
    // would be added up as integers. The digits are flags 0, 2 and 4.
    EXPECT_EQ(std::string() + f[0] + f[2] + f[3], "010") << "read-only hides the group notice";
    // The read-only mark of the step before is still saved, so both marks are set here, and the
    // header shows neither writable nor read-only.
    Edit([](ZTCatalogData& d) { d.GetCatalogElement()->shareEdit = 1; });
    f = Flags();
    EXPECT_EQ(std::string() + f[0] + f[2], "00") << "shared editing is not read-only";
}

TEST_F(CollectionDetail, CloudStatusComesFromAliasCreatedAndTheCloudLink) {
    // Aliases 101 and 1 differ only when there is a cloud link: 2 against 3. Without a link both
    // give 1. An alias of 0 or 3, or a created value of 0, gives 0 even with a link.
    const struct {
        int32_t alias, created, link, status;
    } cases[] = {{101, 1, 1, 2}, {1, 1, 1, 3}, {1, 1, 0, 1}, {101, 1, 0, 1}, {0, 1, 1, 0}, {1, 0, 1, 0}, {3, 1, 1, 0}};
    for (const auto& c : cases) {
        ZTCatalogMaterialDBItem values;
        values.SetMaterialAlias(c.alias);
        values.SetCreated(c.created);
        EXPECT_EQ(GetCollectionCloudStatus(values, c.link), c.status) << c.alias << " " << c.created << " " << c.link;
    }
}

TEST_F(CollectionDetail, TheCatalogInfoModeFollowsTheCloudContentAndTheUploadFlag) {
    // no content id: 0; uploaded and uploadable: 1; uploaded, not uploadable: 2
    const struct {
        // An empty content id and "0" both count as no cloud content. These two cases carry
        // different upload flags, 1 and 0, and the mode is 0 in both.
        const char* contentId;
        uint8_t uploadable;
        int32_t mode;
    } cases[] = {{"", 1, 0}, {"0", 0, 0}, {"77", 1, 1}, {"77", 0, 2}};
    for (const auto& c : cases) {
        // Each round overwrites both fields, so nothing is left over from the case before. The
        // catalog below must be opened after this save to see them.
        Edit([&](ZTCatalogData& d) {
            d.GetCatalogElement()->contentId = U16(c.contentId);
            d.GetCatalogElement()->uploadable = c.uploadable;
        });
        SCollectionHeader header;
        ZTCatalogData d;
        ASSERT_EQ(OpenCollectionCatalog(d, *collection, true), 1);
        ASSERT_EQ(LoadCollectionHeader(header, *collection, &d, SSize{120, 120}), 1);
        EXPECT_EQ(header.flags[7], c.mode) << c.contentId << " " << int(c.uploadable);
    }
}

TEST_F(CollectionDetail, TheHeadersCloudStatusComesFromTheCollectionsRowAndValues) {
    // MaterialAlias, Created and the row's content id: placeholder 2, full 3, still 1, off 0.
    const struct {
        int32_t alias, created;
        uint32_t contentId;
        int32_t status;
    } cases[] = {{101, 1, 9, 2}, {1, 1, 9, 3}, {1, 1, 0, 1}, {0, 1, 9, 0}, {1, 0, 9, 0}};
    // One open serves the whole loop, since the cases change only the collection's row and its
    // stored values, never the catalog.
    ZTCatalogData d;
    ASSERT_EQ(OpenCollectionCatalog(d, *collection, true), 1);
    for (const auto& c : cases) {
        auto row = std::make_shared<ZTMaterialModifier>(1);
        row->SetCatalogIds(std::make_shared<ZTString>("set-uuid"), c.contentId, 0, nullptr, 0, 0, nullptr);
        // The row is put in place before the values are fetched and stored, so GetDBItem and
        // SetDBItem work on the model with its new row.
        collection->SetModifier(row);
        ZTCatalogMaterialDBItem values;
        ASSERT_EQ(collection->GetDBItem(values), 1);
        values.SetMaterialAlias(c.alias);
        values.SetCreated(c.created);
        // The stored error is 2 but the header is expected to show 1: the flag says that there is
        // an error, not which one.
        values.SetCloudSyncError(c.alias == 1 ? 2 : 0);
        ASSERT_EQ(collection->SetDBItem(values), 1);
        SCollectionHeader header;
        ASSERT_EQ(LoadCollectionHeader(header, *collection, &d, SSize{120, 120}), 1);
        EXPECT_EQ(header.flags[8], c.status) << c.alias << " " << c.created << " " << c.contentId;
        EXPECT_EQ(header.flags[9], c.alias == 1 ? 1 : 0) << "sync error";
        EXPECT_EQ(U8(header.title), "My set");
    }
    SCollectionHeader untouched;
    // 5 is a value that no case above expects, so finding it again shows that the failed load left
    // the flag alone.
    untouched.flags[8] = 5;
    EXPECT_EQ(LoadCollectionHeader(untouched, *collection, nullptr, SSize{120, 120}), 0) << "no catalog";
    EXPECT_EQ(untouched.flags[8], 5);
}

// Besides the unnamed group, the nested group Blot is missing from the expected list too: only
// top-level groups are categories.
TEST_F(CollectionDetail, CategoriesAreTheNamedGroupsInCatalogOrder) {
    ZTCatalogData d;
    ASSERT_EQ(OpenCollectionCatalog(d, *collection, true), 1);
    std::vector<SCollectionCategory> categories;
    LoadCollectionCategories(categories, d);
    std::vector<std::string> names;
    for (const auto& c : categories) names.push_back(U8(c.name) + "=" + U8(c.uuid));
    EXPECT_EQ(names, (std::vector<std::string>{"Inks=g-a", "Pens=g-b"}));
}

TEST_F(CollectionDetail, AMemberMovesOnlyToAnExistingCategory) {
    ZTCatalogData d;
    ASSERT_EQ(OpenCollectionCatalog(d, *collection, true), 1);
    std::vector<SCollectionCategory> categories;
    LoadCollectionCategories(categories, d);
    // With exactly two categories the valid indexes are 0 and 1, so -1 and 2 below are the nearest
    // values outside the range.
    ASSERT_EQ(categories.size(), 2u);
    // The text of the whole file is kept, so that a refused move which still rewrote the catalog
    // differently would show.
    const std::string before = Read(dir + "/catalog.xml");
    EXPECT_EQ(MoveCollectionMember(*collection, categories, -1, *member), 0);
    EXPECT_EQ(MoveCollectionMember(*collection, categories, 2, *member), 0);
    EXPECT_EQ(Read(dir + "/catalog.xml"), before) << "nothing written";
    EXPECT_EQ(GroupOf("m-x"), "Inks");
    EXPECT_EQ(MoveCollectionMember(*collection, categories, 1, *member), 1);
    EXPECT_EQ(GroupOf("m-x"), "Pens") << "read back from the saved catalog";

    // A package another application holds is not written.
    Write(dir + "/uuid.txt", "");
    // Index 0 is valid and would move the member back to Inks, so the refusal can come only from
    // the file just written.
    EXPECT_EQ(MoveCollectionMember(*collection, categories, 0, *member), 0);
    EXPECT_EQ(GroupOf("m-x"), "Pens");
}

TEST_F(CollectionDetail, AMembersRowCarriesItsGroupPath) {
    ZTCatalogData d;
    ASSERT_EQ(OpenCollectionCatalog(d, *collection, true), 1);
    SMaterialItemInCollectionItemData row;
    ASSERT_TRUE(MakeCollectionItemData(row, *member, 7, d));
    // The 7 is the caller's own item id and is handed through to the row unchanged.
    EXPECT_EQ(row.itemId, 7);
    EXPECT_EQ(U8(row.groupPath), "Inks:Blot");
    EXPECT_EQ(row.state, 0);
    EXPECT_EQ(row.flag, 1) << "a member not marked required may be taken out";
    // This object was neither created nor opened, so it has no element for the member, and the
    // call returns false.
    ZTCatalogData none;
    EXPECT_FALSE(MakeCollectionItemData(row, *member, 7, none));
    Edit([](ZTCatalogData& e) { AsCatalogEntry(e.FindElement(nullptr, U16("it-x")))->required = 1; });
    // A second catalog object is needed, because d was read before the edit and still has the
    // member as not required.
    ZTCatalogData reread;
    ASSERT_EQ(OpenCollectionCatalog(reread, *collection, true), 1);
    ASSERT_TRUE(MakeCollectionItemData(row, *member, 7, reread));
    EXPECT_EQ(row.flag, 0);
}

// The row read through the catalog's index is the row the catalog's search gives, for every element of
// the catalog (a group waiting for its upload among them), an empty uuid and one the catalog does not hold.
TEST_F(CollectionDetail, ARowReadThroughTheIndexIsTheRowOfTheSearch) {
    ZTCatalogData d;
    ASSERT_EQ(OpenCollectionCatalog(d, *collection, true), 1);
    // The index is built before reserveWait is set below, and the row of g-a must still show the
    // change: an index entry has to lead to the live element.
    const CatalogElementsByUuid byUuid = d.IndexByUuid();
    ASSERT_GE(byUuid.size(), 3u);
    // Set in memory only. Both reads below use this same object, so no save is needed.
    if (auto* group = AsCatalogEntry(d.FindElement(nullptr, U16("g-a")))) group->reserveWait = 1;
    std::vector<ZTString> uuids{ZTString(), U16("not-in-the-catalog")};
    for (const auto& [uuid, element] : byUuid) uuids.emplace_back(uuid.c_str());
    std::map<std::string, std::string> rows;
    for (const ZTString& uuid : uuids) {
        SCOPED_TRACE(U8(uuid));
        SMaterialItemInCollectionItemData row, searched;
        ReadCollectionItemPlace(row, uuid, d, &byUuid);
        // A null index makes the function fall back on the catalog's own search.
        ReadCollectionItemPlace(searched, uuid, d, nullptr);
        EXPECT_EQ(U8(searched.groupPath), U8(row.groupPath));
        EXPECT_EQ(searched.state, row.state);
        EXPECT_EQ(searched.flag, row.flag);
        // The comparisons above only show that the two ways agree; the rows kept here are then
        // checked against fixed values, so that two equally wrong answers do not pass.
        rows[U8(uuid)] = U8(row.groupPath) + "|" + std::to_string(row.state) + "|" + std::to_string(row.flag);
    }
    // An element that is not found gets flag 0, the same as a required member, whereas a found one
    // that is not required gets 1.
    EXPECT_EQ(rows[""], "|0|0");
    EXPECT_EQ(rows["not-in-the-catalog"], "|0|0");
    EXPECT_EQ(rows["it-x"], "Inks:Blot|0|1");
    EXPECT_EQ(rows["g-a"], "|3|1") << "a top-level group waiting for its upload";
}

} // namespace collectiondetailtest
