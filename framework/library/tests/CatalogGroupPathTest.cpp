// The group path of a catalog element: the names of the groups above it, outermost first.
#include <gtest/gtest.h>

#include <string>

#include "framework/library/tests/PackageTestKit.h"

namespace {

using namespace packagetest;

class GroupPathTest : public PackageTest {};

TEST_F(GroupPathTest, NamesTheGroupsAboveTheElementOutermostFirst) {
    NewCatalog(1);
    auto* outer = data.AddGroup(nullptr, ZTString("Inks"), ZTString("group"), false);
    outer->uuid = ZTString("g-outer");
    auto* inner = data.AddGroup(outer, ZTString("Wet"), ZTString("group"), false);
    inner->uuid = ZTString("g-inner");
    ASSERT_TRUE(outer && inner);
    auto* deep = data.AddItem(inner, ZTString("Blot"), ZTString("document"), false);
    ASSERT_TRUE(deep);
    deep->uuid = ZTString("i-deep");
    auto* direct = data.AddItem(outer, ZTString("Loose"), ZTString("document"), false);
    ASSERT_TRUE(direct);
    direct->uuid = ZTString("i-direct");
    const struct {
        const char* uuid;
        const char* path;
    } cases[] = {{"i-deep", "Inks:Wet"}, {"g-inner", "Inks"}, {"g-outer", ""}, {"i-direct", "Inks"}, {"missing", ""}, {"", ""}};
    for (const auto& c : cases) {
        ZTString path("stale");
        data.GetGroupPath(path, ZTString(c.uuid));
        EXPECT_EQ(U8(path), c.path) << c.uuid;
    }
}

} // namespace
