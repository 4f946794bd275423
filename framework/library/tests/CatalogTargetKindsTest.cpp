// The groups the 3D sibling application takes and the packages that count as 3D packages, on catalogs
// built in memory.
#include <gtest/gtest.h>

#include <string>

#include "framework/library/catalog/ZTCatalogData.h"

namespace {

using namespace Zantor;

// A catalog (a catalog of catalogs when typed "catalog") with one group per type, each named by its type,
// and one item under the first group.
void Build(ZTCatalogData& data, const char* catalogType, std::initializer_list<const char*> groupTypes) {
    data.documents.EnsureArchive();
    Q4TCatalogArchive* archive = data.documents.GetArchive();
    archive->AddChild(new Q4TCatalogFiles);
    auto* catalog = new Q4TCatalog;
    catalog->uuid = ZTString("cat");
    catalog->type = ZTString(catalogType);
    archive->AddChild(catalog);
    for (const char* type : groupTypes) {
        auto* group = new Q4TCatalogGroup;
        group->uuid = ZTString(type);
        group->type = ZTString(type);
        catalog->AddChild(group);
    }
    if (!catalog->children.empty()) {
        auto* item = new Q4TCatalogItem;
        item->uuid = ZTString("item");
        item->type = ZTString("character");
        catalog->children.front()->AddChild(item);
    }
}

TEST(CatalogTargetKinds, GroupsTheSiblingTakes) {
    ZTCatalogData data;
    Build(data, "material",
          {"character", "character_v2", "character_v3", "character_v4", "smallobject", "smallobject_v3",
           "smallobject_v4", "room", "other_3dmodel", "Character"});
    const struct {
        const char* uuid;
        bool taken;
    } cases[] = {{"character", true},       {"character_v2", true},    {"character_v3", true},
                 {"character_v4", false},   {"smallobject", true},     {"smallobject_v3", true},
                 {"smallobject_v4", false}, {"room", false},           {"other_3dmodel", false},
                 {"Character", false},      {"item", false},           {"cat", false},
                 {"", false},               {"nobody", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uuid);
        EXPECT_EQ(data.IsGulvaneTargetGroup(ZTString(c.uuid)), c.taken);
    }
}

TEST(CatalogTargetKinds, ThreeDimensionalPackages) {
    const struct {
        const char* name;
        const char* catalogType;
        std::initializer_list<const char*> groups;
        bool is3D;
    } cases[] = {
        {"a room package", "material", {"material", "room_v4"}, true},
        {"a small object", "material", {"smallobject"}, true},
        {"an other model", "material", {"other_3dmodel"}, true},
        {"plain material", "material", {"material", "image"}, false},
        {"no groups", "material", {}, false},
        {"a collection of 3D members", "catalog", {"character"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZTCatalogData data;
        Build(data, c.catalogType, c.groups);
        EXPECT_EQ(data.Is3DPackage(), c.is3D);
    }
    EXPECT_FALSE(ZTCatalogData().Is3DPackage());
}

} // namespace
