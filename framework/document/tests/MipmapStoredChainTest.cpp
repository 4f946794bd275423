// A layer's picture levels read from a damaged chain, then cut back to the base level: what the next save
// writes of the chain.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/document/tests/LayerKindTestKit.h"
#include "framework/document/tests/RenderTestKit.h"
#include "framework/raster/ZTVOffscreen.h"

using namespace projecttest;

namespace {

class MipmapStoredChainTest : public LayerKindFileTest {
protected:
    MipmapStoredChainTest() : LayerKindFileTest("levels.clip", 512, 512) {}
    void RegisterKinds() override { RegisterCommonParameterFactory(0); }
};

#define PICTURE "(SELECT LayerRenderMipmap FROM Layer WHERE LayerName = 'raster')"
#define LEVEL0 "(SELECT BaseMipmapInfo FROM Mipmap WHERE MainId = " PICTURE ")"
#define LEVEL1 "(SELECT NextIndex FROM MipmapInfo WHERE MainId = " LEVEL0 ")"
#define LEVEL2 "(SELECT NextIndex FROM MipmapInfo WHERE MainId = " LEVEL1 ")"

// The last level's link back to the level before, or on past the count: once the reduced levels are dropped,
// the save writes no link to a dropped row, and the count of the levels it writes.
TEST_F(MipmapStoredChainTest, DroppedReducedLevelsTakeTheUnreadLinkWithThem) {
    auto raster = AddRaster(canvas, root, "raster", 512, 512);
    rendertest::Paint(*raster->GetRenderOffscreen(),
                      [](int32_t x, int32_t y, int32_t c) { return uint32_t(x * 3 + y * 7 + c * 50) % 256; });
    raster->UpdateMipmapsToQuarter(SRect{0, 0, 512, 512}, true);
    SaveCanvas(file, *project, canvas);
    ASSERT_EQ(Ask("SELECT MipmapCount >= 3 FROM Mipmap WHERE MainId = " PICTURE ";\n"), "1\n");
    const std::string pristine = file.host + ".pristine";
    std::filesystem::copy_file(file.host, pristine);
    for (const char* link : {LEVEL1, "(SELECT max(MainId) + 100 FROM MipmapInfo)"}) {
        SCOPED_TRACE(link);
        std::filesystem::copy_file(pristine, file.host, std::filesystem::copy_options::overwrite_existing);
        Ask(std::string("UPDATE Mipmap SET MipmapCount = 3 WHERE MainId = " PICTURE ";\nUPDATE MipmapInfo SET "
                        "NextIndex = ") + link + " WHERE MainId = " LEVEL2 ";\n");
        {
            OpenedProject opened(file, 3);
            ASSERT_TRUE(opened.canvas);
            auto layer = ChildOf(opened.canvas, 0);
            auto mipmap = layer->GetRenderMipmap();
            ASSERT_TRUE(mipmap);
            ASSERT_EQ(mipmap->GetLevelCount(), 3);
            mipmap->DiscardReducedLevels();
            layer->NotifyChanged();
            opened.canvas->NotifyChanged();
            opened.Save();
        }
        // The chain from the base: each link names a stored level, the last is 0, and the count is its length.
        EXPECT_EQ(Ask("WITH RECURSIVE c(id, n) AS (SELECT BaseMipmapInfo, 1 FROM Mipmap WHERE MainId = " PICTURE
                      " UNION ALL SELECT i.NextIndex, c.n + 1 FROM c JOIN MipmapInfo i ON i.MainId = c.id WHERE "
                      "i.NextIndex != 0 AND c.n < 20) SELECT count(*) = sum(id IN (SELECT MainId FROM MipmapInfo)) "
                      "AND count(*) = (SELECT MipmapCount FROM Mipmap WHERE MainId = " PICTURE ") FROM c;\n"),
                  "1\n");
    }
}

#undef LEVEL2
#undef LEVEL1
#undef LEVEL0
#undef PICTURE

} // namespace
