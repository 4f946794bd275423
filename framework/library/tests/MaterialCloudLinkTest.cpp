// The cloud link of a material comes from its catalog row, not from the identifiers the model was made with.
#include <gtest/gtest.h>

#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/material/ZTMaterialModifier.h"
#include "framework/library/tests/CatalogMaterialTestKit.h"

namespace {

using namespace materialpackage;

class MaterialCloudLinkTest : public MaterialPackageTest {};

TEST_F(MaterialCloudLinkTest, TheCatalogRowsContentIdLinksTheMaterial) {
    const std::string dir = material + "/Sets/linked";
    MakePackage(dir, "linked", 1);
    SMaterialCatalogIds ids;
    ids.catalogUuid = std::make_shared<ZTString>("linked");
    ids.catalogContentId = 42;
    auto model = ZTMaterialModel::Create(Win(dir), ids);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->GetCloudLinkFlag(), 0) << "no catalog row yet";

    const struct {
        int32_t kind;
        uint32_t contentId;
        int32_t flag;
    } cases[] = {{1, 42, 1}, {1, 0, 0}, {0, 42, 0}};
    for (const auto& c : cases) {
        auto row = std::make_shared<ZTMaterialModifier>(c.kind);
        row->SetCatalogIds(std::make_shared<ZTString>("linked"), c.contentId, 0, nullptr, 0, 0, nullptr);
        model->SetModifier(row);
        EXPECT_EQ(model->GetCloudLinkFlag(), c.flag) << c.kind << " " << c.contentId;
    }
    model->SetModifier(nullptr);
    EXPECT_EQ(model->GetCloudLinkFlag(), 0);
}

} // namespace
