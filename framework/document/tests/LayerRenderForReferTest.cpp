// The reference-layer renderer: only the chosen layers, everything inside them and the folders above them
// are drawn, folders through working images of their own; its options and levels.
#include <gtest/gtest.h>

#include <array>

#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/render/ZTLayerRenderForRefer.h"
#include "framework/document/tests/ProjectTestKit.h"
#include "framework/document/tests/RenderTestKit.h"
#include "framework/raster/ZTBlockRender.h"

using namespace projecttest;

namespace {

constexpr int32_t kSide = 64;

class LayerRenderForReferTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        canvas = NewCanvas(project, kSide, kSide);
        root = canvas->GetLayerManager()->GetRoot();
        folder = ZTLayer::CreateWithOffscreen(canvas, kSide, kSide, 1, kSide, kSide);
        ASSERT_TRUE(root->AppendChild(folder));
        a = Painted(folder, 0, kSide, 200, 0, 0);
        b = Painted(folder, 32, kSide, 0, 200, 0);
        c = Painted(root, 48, kSide, 0, 0, 200);
    }
    std::shared_ptr<ZTLayer> Painted(const std::shared_ptr<ZTLayer>& parent, int32_t from, int32_t to, uint8_t r,
                                     uint8_t g, uint8_t bl) {
        auto layer = AddRaster(canvas, parent, "P", kSide, kSide);
        const ZTChannel full(uint8_t(255));
        ZTVOffscreen::FillRect(layer->GetRenderOffscreen().get(), SRect{from, 0, to, kSide}, ZTRGBColor(r, g, bl), &full);
        return layer;
    }
    rendertest::Pixel RenderAt(ZTLayerRenderForRefer& render, int32_t x) {
        auto target = rendertest::MakeImage(kSide, kSide, 1, 33);
        {
            ZTVOffscreenAccessor access(target.get());
            access.Lock(1, target->GetBounds());
            ZTBlockRender blocks;
            render.RenderBlock(root, access, 0, 0, kSide, kSide, blocks);
        }
        return rendertest::ReadPixel(*target, x, 5);
    }

    Project project;
    std::shared_ptr<ZTCanvas> canvas;
    std::shared_ptr<ZTLayer> root, folder, a, b, c;
};

} // namespace

TEST_F(LayerRenderForReferTest, OnlyTheChosenLayersAndTheFoldersAboveThemAreDrawn) {
    // A (red) covers everything, B (green) from 32 and C (blue) from 48; looked at in 10, 40 and 60.
    using Rgb = std::array<uint32_t, 3>;
    const Rgb none{0, 0, 0}, red{200, 0, 0}, green{0, 200, 0}, blue{0, 0, 200};
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<ZTLayer>> chosen;
        size_t records;
        Rgb at10, at40, at60;
    };
    const Case cases[] = {
        {"one layer in a folder", {a}, 3, red, red, red},
        {"the folder", {folder}, 4, red, green, green},
        {"a layer named twice", {a, a}, 3, red, red, red},
        {"the layer over the root", {c}, 2, none, none, blue},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ZTLayerRenderForRefer render;
        render.Prepare(k.chosen, 0);
        EXPECT_EQ(render.TempData().size(), k.records);
        for (const auto& [x, want] : {std::pair{10, k.at10}, std::pair{40, k.at40}, std::pair{60, k.at60}}) {
            const auto p = RenderAt(render, x);
            // Colour bytes are blue, green, red.
            EXPECT_EQ((Rgb{p.c[2], p.c[1], p.c[0]}), want) << "at " << x;
            EXPECT_EQ(p.alpha, want == none ? 0u : 255u) << "at " << x;
        }
    }
}

TEST_F(LayerRenderForReferTest, OptionsAndLevels) {
    a->SetOpacity(128);
    ZTLayerRenderForRefer render;
    render.Prepare({a}, 0);
    EXPECT_NEAR(double(RenderAt(render, 10).alpha), 128.0, 1.0);
    render.Prepare({a}, ZTLayerRenderForRefer::kChildrenOpaque);
    EXPECT_EQ(RenderAt(render, 10).alpha, 255u);
    // The white rule: colour type {1, 0, 1} draws the layer white.
    a->SetOpacity(256);
    SetLayerColorType(a, SLayerColorType{1, 0, 1});
    render.Prepare({a}, ZTLayerRenderForRefer::kWhiteRuleOnly);
    const auto white = RenderAt(render, 10);
    EXPECT_EQ(white.c[0], 255u);
    EXPECT_EQ(white.c[1], 255u);
    // Folders made down to level 2 hold no level 3: nothing above the chosen layer is drawn.
    ZTLayerRenderForRefer coarse;
    coarse.mipmapLevel = 3;
    coarse.Prepare({a}, 0);
    EXPECT_EQ(RenderAt(coarse, 10).alpha, 0u);
}
