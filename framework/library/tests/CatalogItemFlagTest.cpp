// The take-out flag of a catalog element: groups and items that are not marked required.
#include <gtest/gtest.h>

#include <string>

#include "framework/library/tests/PackageTestKit.h"

namespace {

using namespace packagetest;

class ItemFlagTest : public PackageTest {};

TEST_F(ItemFlagTest, GroupsAndItemsNotMarkedRequiredMayBeTakenOut) {
    NewCatalog(1);
    auto* group = data.AddGroup(nullptr, ZTString("Inks"), ZTString("group"), false);
    group->uuid = ZTString("g-free");
    auto* kept = data.AddGroup(nullptr, ZTString("Base"), ZTString("group"), false);
    kept->uuid = ZTString("g-kept");
    kept->required = 1;
    auto* item = data.AddItem(group, ZTString("Blot"), ZTString("document"), false);
    item->uuid = ZTString("i-free");
    auto* fixed = data.AddItem(kept, ZTString("Stamp"), ZTString("document"), false);
    fixed->uuid = ZTString("i-kept");
    fixed->required = 1;
    const struct {
        const char* uuid;
        int32_t flag;
    } cases[] = {{"g-free", 1}, {"i-free", 1}, {"g-kept", 0}, {"i-kept", 0}, {"cat-uuid", 0}, {"missing", 0}, {"", 0}};
    for (const auto& c : cases) EXPECT_EQ(data.GetItemFlag(ZTString(c.uuid)), c.flag) << c.uuid;
}

TEST_F(ItemFlagTest, TheRequiredMarkSurvivesSavingAndOpening) {
    NewCatalog(1);
    auto* group = data.AddGroup(nullptr, ZTString("Base"), ZTString("group"), false);
    group->uuid = ZTString("g-kept");
    group->required = 1;
    data.AddGroup(nullptr, ZTString("Inks"), ZTString("group"), false)->uuid = ZTString("g-free");
    ASSERT_TRUE(data.Save());
    ZTCatalogData reopened;
    const ZTString folder = data.packageFolder;
    ASSERT_EQ(reopened.Open(&folder, 1, ZTString()), 1);
    EXPECT_EQ(reopened.GetItemFlag(ZTString("g-kept")), 0);
    EXPECT_EQ(reopened.GetItemFlag(ZTString("g-free")), 1);
}

} // namespace
