// What a collection asks of catalogs: the count label, members by uuid, the old character group versions,
// the character groups, the file sizes without a save, and the major version comparison.
#include <gtest/gtest.h>

#include <string>

#include "framework/library/catalog/CatalogVersions.h"
#include "framework/library/tests/PackageTestKit.h"

using namespace Zantor;
using namespace packagetest;

namespace {

// Holds a small catalog of catalogs that most of the tests share. The two group pointers are null
// until Build has run, so a test that uses them must call it first.
class CatalogCollectionLimits : public PackageTest {
protected:
    // A catalog of catalogs: a character group (version given) and a material group of two items.
    void Build(const char* characterVersion) {
        NewCatalog(1);
        character = Named(data.AddGroup(nullptr, U16("C"), U16("character_v3"), false), "chara");
        character->ver = U16(characterVersion);
        material = Named(data.AddGroup(nullptr, U16("M"), U16("material"), false), "mat");
        Named(data.AddItem(material, U16("A"), U16("material"), false), "item-a");
        Named(data.AddItem(material, U16("B"), U16("material"), false), "item-b");
    }
    Q4TCatalogEntry *character = nullptr, *material = nullptr;
};

TEST_F(CatalogCollectionLimits, LabelMembersAndGroups) {
    Build("1.0.0");
    ZTString label;
    // The "3" counts the character group as one member and the material group by its two items,
    // not as a member itself.
    data.AddCountLabel(label, U16("Box"));
    EXPECT_EQ(label.GetView(), std::u16string_view(u"Box(3)")) << "one 3D member and two items";
    // Groups and items both count as members, but the catalog's own uuid, an empty one and an
    // unknown one do not.
    for (const auto& [uuid, member] : std::vector<std::pair<const char*, bool>>{
             {"chara", true}, {"item-b", true}, {"mat", true}, {"cat-uuid", false}, {"", false}, {"none", false}})
        EXPECT_EQ(data.HasMember(U16(uuid)), member) << uuid;
    EXPECT_TRUE(data.IsAnyCharacterGroup(U16("chara")));
    EXPECT_FALSE(data.IsAnyCharacterGroup(U16("mat")));
    EXPECT_TRUE(data.IsAnyCharacterGroup(ZTString())) << "some group of the catalog is one";
}

// Asked of the whole catalog, each group answers by its own type, not by the first element of its uuid.
TEST_F(CatalogCollectionLimits, AnyCharacterGroupIsJudgedByEachGroupItself) {
    NewCatalog(1);
    Q4TCatalogEntry* material = Named(data.AddGroup(nullptr, U16("M"), U16("material"), false), "mat");
    Named(data.AddItem(material, U16("A"), U16("material"), false), "shared");
    // Checked before the second group is added, so the change to true can only come from that
    // group.
    EXPECT_FALSE(data.IsAnyCharacterGroup(ZTString()));
    Named(data.AddGroup(nullptr, U16("C"), U16("character_v4"), false), "shared");
    EXPECT_TRUE(data.IsAnyCharacterGroup(ZTString())) << "an item before it shares its uuid";
}

// Both ends of the range belong to it: 0.9.0 and 1.0.0 are old, 0.8.9 and 1.0.1 are not. An empty
// version and the two-part "1.0" are not old either.
TEST_F(CatalogCollectionLimits, OldGroupVersionsAreThoseFrom090To100) {
    const struct {
        const char* version;
        bool old;
    } cases[] = {{"0.9.0", true}, {"0.9.5", true}, {"1.0.0", true}, {"0.8.9", false},
                 {"1.0.1", false}, {"2.0.2", false}, {"", false},     {"1.0", false}};
    Build("");
    for (const auto& c : cases) {
        character->ver = U16(c.version);
        material->ver = U16(c.version);
        EXPECT_EQ(data.HasOldGroupVersion(U16("chara")), c.old) << c.version;
    }
    EXPECT_FALSE(data.HasOldGroupVersion(U16("item-a"))) << "an item has no group version";
}

TEST_F(CatalogCollectionLimits, TotalFileSizeCountsEachFileOnceAndSavesNothing) {
    Build("1.0.0");
    AddFile("f1", ".\\chara\\body.dat");
    AddFile("f2", ".\\item-a\\a.dat");
    AddRefs(character, 0, {"f1"});
    // f1 is referenced by both groups but counted once, giving 1000 + 24 = 1024 bytes and not
    // 2024.
    AddRefs(material, 0, {"f2", "f1"});
    Write(package + "/chara/body.dat", std::string(1000, 'b'));
    Write(package + "/item-a/a.dat", std::string(24, 'a'));
    EXPECT_EQ(data.GetTotalFileSize(), 1024u);
    EXPECT_FALSE(Exists(package + "/catalog.xml")) << "nothing was saved";
}

TEST_F(CatalogCollectionLimits, MajorVersionsCompareTheirFirstNumbers) {
    const struct {
        const char *a, *b;
        int result;
    } cases[] = {{"1.2.0", "2.0.2", -1}, {"2.0.8", "2.0.2", 0}, {"3.0.0", "2.9.9", 1}, {"", "1.5.0", 0},
                 {"", "2.0.0", -1},      {"1.0", "2.0.0", 0},   {"2.0.0.1", "1.0.0", 0}, {"x.0.0", "1.0.0", 0}};
    for (const auto& c : cases) EXPECT_EQ(CompareMajorVersions(U16(c.a), U16(c.b)), c.result) << c.a << " " << c.b;
}

} // namespace
