// The catalog elements the material pages name by row: the rows of a download mapped to uuids, the
// element shown for a row, and whether an element holds anything to show.
#include <gtest/gtest.h>

#include <string>

#include "framework/library/tests/PackageTestKit.h"

using namespace Zantor;
using namespace packagetest;

namespace {

class CatalogElementKeysTest : public PackageTest {
protected:
    // A catalog of catalogs: a "material" group with two items, an empty plain group, a group holding a
    // subgroup with one item.
    void Build() {
        NewCatalog(1);
        Q4TCatalogGroup* material = data.AddGroup(nullptr, ZTString("M"), ZTString("material"), true);
        material->uuid = ZTString("g-mat");
        data.AddItem(material, ZTString("A"), ZTString("image"), true)->uuid = ZTString("i-a");
        data.AddItem(material, ZTString("B"), ZTString("image"), true)->uuid = ZTString("i-b");
        Q4TCatalogGroup* empty = data.AddGroup(nullptr, ZTString("E"), ZTString("group"), true);
        empty->uuid = ZTString("g-empty");
        Q4TCatalogGroup* outer = data.AddGroup(nullptr, ZTString("O"), ZTString("group"), true);
        outer->uuid = ZTString("g-outer");
        Q4TCatalogGroup* inner = data.AddGroup(outer, ZTString("I"), ZTString("group"), true);
        inner->uuid = ZTString("g-inner");
        data.AddItem(inner, ZTString("C"), ZTString("image"), true)->uuid = ZTString("i-c");
        ASSERT_TRUE(data.NumberElements());
    }
    std::string Serial(const char* uuid) { return U8(data.FindElement(nullptr, ZTString(uuid))->serial); }
    static std::string Quoted(const std::string& s) { return "\"" + s + "\""; }
};

TEST_F(CatalogElementKeysTest, TheRowsOfADownloadMapToUuidsWithTheShortAndUnknownOnesLeftOut) {
    Build();
    const std::string a = Serial("i-a"), c = Serial("i-c"), g = Serial("g-mat");
    const struct {
        std::string rows;
        std::string mapped;
    } cases[] = {
        {"", ""},
        {Quoted(a), "\"i-a\""},
        {Quoted(a) + "," + Quoted(c) + "," + Quoted(g), "\"i-a\",\"i-c\",\"g-mat\""},
        {Quoted(a) + ",x," + Quoted(c), "\"i-a\",\"i-c\""},
        {Quoted(a) + ",\"\"," + Quoted(c), "\"i-a\",\"i-c\""},
        {Quoted("9999") + "," + Quoted(c), "\"i-c\""},
        {Quoted(c) + "," + Quoted("9999"), "\"i-c\""},
        {Quoted("9999"), ""},
        {"x", ""},
    };
    for (const auto& k : cases) {
        ZTString out("stale");
        data.MapUuidList(out, ZTString(k.rows.c_str()));
        EXPECT_EQ(U8(out), k.mapped) << k.rows;
    }
    // The unmended list keeps a pair of quotes for an unknown row.
    ZTString kept;
    data.SerialListToUuidList(kept, ZTString((Quoted("9999") + "," + Quoted(c)).c_str()));
    EXPECT_EQ(U8(kept), "\"\",\"i-c\"");
}

TEST_F(CatalogElementKeysTest, AMaterialGroupShowsItsFirstMemberAndOnlyElementsWithItemsAreShown) {
    Build();
    const struct {
        const char* uuid;
        const char* shown;
        bool empty;
    } cases[] = {
        {"g-mat", "i-a", false}, {"i-b", "i-b", false},      {"g-empty", "g-empty", true},
        {"g-outer", "g-outer", false}, {"unknown", "unknown", true}, {"", "", true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.uuid);
        EXPECT_EQ(U8(data.ResolveShownElement(ZTString(k.uuid))), k.shown);
        EXPECT_EQ(data.IsElementEmpty(ZTString(k.uuid)), k.empty);
    }
}

} // namespace

// The index finds for each uuid the element the search finds, nested ones too, and for a uuid the tree
// holds twice the first one in the search's order; a uuid of none is not in it.
TEST_F(CatalogElementKeysTest, TheIndexByUuidFindsWhatTheSearchFinds) {
    Build();
    Q4TCatalogGroup* again = data.AddGroup(nullptr, ZTString("D"), ZTString("group"), true);
    again->uuid = ZTString("i-c");
    const auto index = data.IndexByUuid();
    for (const char* uuid : {"g-mat", "i-a", "i-b", "g-empty", "g-outer", "g-inner", "i-c"}) {
        SCOPED_TRACE(uuid);
        const auto found = index.find(std::u16string(ZTString(uuid).GetView()));
        ASSERT_NE(found, index.end());
        EXPECT_EQ(found->second, data.FindElement(nullptr, ZTString(uuid)));
    }
    EXPECT_NE(index.at(u"i-c"), again) << "the first of two elements of one uuid";
    EXPECT_EQ(index.count(u"i-none"), 0u);
}
