// Adjustment layers in the canvas renderer: each kind over a known background renders what its block
// function makes of the background directly; the render operations come back from their stored codes
// (13 and 20 only); the thumbnail is flat grey; an accessor that sticks out of the rectangle is refused, and
// one opened on part of it is adjusted in place.
#include <gtest/gtest.h>

#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/parameters/ZTFilterLayerUtility.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/render/ZTFilterLayerInfo.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/document/tests/LayerKindTestKit.h"
#include "framework/document/tests/RenderTestKit.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

using namespace projecttest;

namespace {

// Larger than one 256-pixel block both ways, so a render crosses block edges: four blocks, the
// last of them 44 by 4.
constexpr int32_t kW = 300, kH = 260;

// Supplies the layers the tests stack: Background and Adjustment both add to the same root, so
// child indices follow the order in which the two are called.
class AdjustmentLayerRenderTest : public LayerKindFileTest {
protected:
    AdjustmentLayerRenderTest() : LayerKindFileTest("adjust.clip", kW, kH) {}
    void RegisterKinds() override {
        RegisterCommonParameterFactory(0);
        RegisterFilterLayerUtility(0);
    }
    std::shared_ptr<ZTLayer> Background() {
        auto base = AddRaster(canvas, root, "base", kW, kH);
        rendertest::Paint(*base->GetRenderOffscreen(), [](int32_t x, int32_t y, int32_t c) {
            // Channel 0 is alpha, painted opaque so that the colours reach the adjustment unmixed.
            return c == 0 ? 255u : rendertest::PatternValue(7, x / 2, y / 3, c, true);
        });
        return base;
    }
    std::shared_ptr<ZTLayer> Adjustment(int32_t kind) {
        auto layer = NewFilterLayer(canvas, 33, 1, kind);
        // A failed creation is recorded and null is returned, so a caller has to test the result
        // before using it.
        EXPECT_TRUE(layer) << kind;
        if (layer) {
            EXPECT_TRUE(root->AppendChild(layer));
        }
        return layer;
    }
};

LayerDrawRenderThumbnailHook DrawThumbnailOf(const std::shared_ptr<ZTLayer>& layer) {
    LayerDrawRenderThumbnailHook hook = nullptr;
    layer->GetParameter(LayerParam::kDrawRenderThumbnail, hook);
    return hook;
}

} // namespace

TEST_F(AdjustmentLayerRenderTest, EachKindRendersItsBlockFunctionOfTheBackground) {
    // Texture map (10) has no block function of its own.
    for (int32_t kind : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11}) {
        SCOPED_TRACE(kind);
        // A new canvas for each kind, so that no adjustment of an earlier round lies beneath the
        // tested one.
        canvas = NewCanvas(*project, kW, kH);
        root = canvas->GetLayerManager()->GetRoot();
        auto base = Background();
        auto layer = Adjustment(kind);
        if (!layer) continue;
        // Settings that change something where the defaults leave the colours as they are.
        if (kind == 1) SetLayerAdjustmentSettings(layer, SAdjustmentBrightnessAndContrast{20, 30});
        if (kind == 2) {
            SAdjustmentLevels levels{};
            // The current settings are read first and a single entry is changed, so the others
            // keep their values.
            ASSERT_EQ(GetFilterLayerInfo(layer)->GetSettings(levels), 1);
            levels.entries[0][0] = uint16_t(levels.entries[0][2] / 4);
            SetLayerAdjustmentSettings(layer, levels);
        }
        if (kind == 5) {
            SAdjustmentColorBalance balance;
            balance.midtones[0] = 40;
            balance.midtones[2] = -30;
            SetLayerAdjustmentSettings(layer, balance);
        }
        EXPECT_EQ(GetLayerSpecialRender(layer), &FilterSpecialRender);
        EXPECT_EQ(GetLayerSpecialRenderType(layer), kFilterSpecialRenderCode);
        bool drawn = false;
        const auto view = rendertest::DrawCanvas(canvas, &drawn);
        EXPECT_TRUE(drawn);
        // The kind's block function straight over the background.
        auto direct = ZTVOffscreen::Create();
        direct->InitKind(kW, kH, 1, 33);
        direct->CopyInitColor(*layer->GetRenderOffscreen());
        // One block at a time, as the renderer hands the composite below.
        for (int32_t top = 0; top < kH; top += 256)
            for (int32_t left = 0; left < kW; left += 256) {
                // The min calls cut the blocks at the right and bottom edges: with left and top at
                // 256 the block runs from 256 to 300 and from 256 to 260.
                const SRect block{left, top, std::min(left + 256, kW), std::min(top + 256, kH)};
                // The accessor is opened on exactly the block handed over, since
                // ApplyAdjustmentToBlocks returns 0 for one that reaches outside it.
                ZTVOffscreenAccessor source(base->GetRenderOffscreen().get());
                ASSERT_EQ(source.Lock(0, block), 1);
                ASSERT_EQ(ApplyAdjustmentToBlocks(GetFilterLayerInfo(layer), direct.get(), block, source), 1);
            }
        const auto want = rendertest::PlaneOf(*direct, direct->GetBounds());
        int32_t wrong = 0, changed = 0;
        const auto plain = rendertest::PlaneOf(*base->GetRenderOffscreen(), SRect{0, 0, kW, kH});
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x)
                for (int32_t k = 0; k < 3; ++k) {
                    // The counter rises only on a mismatch, and the first three are reported in
                    // full; one is enough to fail the test.
                    if (view.At(y, x)[k] != want.At(y, x)[k] && ++wrong <= 3)
                        ADD_FAILURE() << x << "," << y << " channel " << k << ": " << int(view.At(y, x)[k]) << " want "
                                      << int(want.At(y, x)[k]);
                    changed += want.At(y, x)[k] != plain.At(y, x)[k];
                }
        // Without this count a kind that did nothing on either side would pass the comparison,
        // since both images would equal the background. Kind 3 is exempt.
        if (kind != 3) {
            EXPECT_GT(changed, 0) << "the kind changes the background";
        }
    }
}

TEST_F(AdjustmentLayerRenderTest, OnlyCodes13And20ComeBack) {
    Background();
    auto kept = Adjustment(6);
    auto other = Adjustment(8);
    // 14 is not among the codes that come back, so after reopening this layer has no special
    // render although a hook is set here.
    SetLayerSpecialRender(other, &FilterSpecialRender, 14);
    // Clearing the draw hook does not last: written with code 0, it is expected to be present
    // again on this layer after reopening, whereas the info hook cleared below stays absent.
    SetLayerDrawRenderThumbnail(other, nullptr, 0);
    auto drawOnly = Adjustment(7);
    SetLayerSetRenderThumbnailInfo(drawOnly, nullptr, 0);
    SaveCanvas(file, *project, canvas);
    // Reopening from the file makes the checks see what the stored codes bring back, not the
    // objects still in memory.
    OpenedProject opened(file, 3);
    ASSERT_TRUE(opened.canvas);
    struct Case {
        int32_t index;
        bool special, info, draw;
    } cases[] = {{1, true, true, true}, {2, false, true, true}, {3, true, false, true}};
    // Child 0 is the background, so 1, 2 and 3 are the adjustments in the order they were added.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        auto layer = ChildOf(opened.canvas, c.index);
        ASSERT_TRUE(layer);
        EXPECT_TRUE(GetFilterLayerInfo(layer));
        EXPECT_EQ(GetLayerSpecialRender(layer) != nullptr, c.special);
        EXPECT_EQ(GetLayerSetRenderThumbnailInfo(layer) != nullptr, c.info);
        EXPECT_EQ(DrawThumbnailOf(layer) != nullptr, c.draw);
    }
}

TEST_F(AdjustmentLayerRenderTest, ThumbnailAndRefusedAccessor) {
    auto layer = Adjustment(4);
    auto thumb = rendertest::MakeImage(20, 10, 1, 33);
    ASSERT_TRUE(DrawThumbnailOf(layer));
    EXPECT_EQ(DrawThumbnailOf(layer)(layer, thumb, SRect{0, 0, 20, 10}, 0, 0, 0), 1u);
    const auto p = rendertest::ReadPixel(*thumb, 13, 7);
    EXPECT_EQ(p.alpha, 255u);
    EXPECT_EQ(p.c[0], 96u);
    EXPECT_EQ(p.c[2], 96u);
    auto background = rendertest::MakeImage(64, 64, 1, 33);
    auto target = rendertest::MakeImage(64, 64, 1, 33);
    // The block is 0 to 32 both ways. A source opened on exactly that or on a part of it runs; one
    // column too far on the right (33) or on the left (-1) is refused with 0.
    struct Case {
        SRect open;
        int32_t ran;
    } cases[] = {{{0, 0, 32, 32}, 1}, {{0, 0, 33, 32}, 0}, {{-1, 0, 32, 32}, 0}, {{4, 4, 20, 20}, 1}};
    for (const auto& c : cases) {
        ZTVOffscreenAccessor source(background.get());
        source.Lock(0, c.open);
        EXPECT_EQ(ApplyAdjustmentToBlocks(GetFilterLayerInfo(layer), target.get(), SRect{0, 0, 32, 32}, source), c.ran)
            << c.open.left << "," << c.open.right;
    }
}

// A composite beneath opened on part of the block: each of its pixels is adjusted in its own place, at
// either depth of the adjustment's image, and nothing is written outside the block.
TEST_F(AdjustmentLayerRenderTest, ASourceOpenOnPartOfTheBlockIsAdjustedInPlace) {
    auto layer = Adjustment(6);
    for (int32_t bytes : {1, 2}) {
        auto background = rendertest::MakeImage(64, 64, 1, 33);
        rendertest::Paint(*background, [](int32_t x, int32_t y, int32_t c) {
            return c == 0 ? 255u : rendertest::PatternValue(3, x, y, c, true);
        });
        auto target = rendertest::MakeImage(64, 64, bytes, 33);
        ZTVOffscreenAccessor source(background.get());
        // The opened part starts at (4, 4), not at the block's corner. The pattern depends on x
        // and y, so a result shifted to the corner would show up as wrong pixels.
        ASSERT_EQ(source.Lock(0, SRect{4, 4, 20, 20}), 1);
        ASSERT_EQ(ApplyAdjustmentToBlocks(GetFilterLayerInfo(layer), target.get(), SRect{0, 0, 32, 32}, source), 1);
        int wrong = 0;
        for (int32_t y = 4; y < 20; ++y)
            for (int32_t x = 4; x < 20; ++x) {
                const auto p = rendertest::ReadPixel(*target, x, y);
                // A byte v becomes v * 257 in two bytes, as 255 * 257 = 65535; dividing brings it
                // back, so 25700 gives 100.
                const uint32_t scale = bytes == 2 ? 257 : 1;
                // Kind 6 inverts, so the expected value is 255 minus the source. The channel
                // painted as number 3 is read back as c[0].
                if (p.c[0] / scale != 255 - rendertest::PatternValue(3, x, y, 3, true)) ++wrong;
            }
        EXPECT_EQ(wrong, 0) << "depth " << bytes;
        // The blocks beside the rectangle are left unwritten.
        EXPECT_FALSE(rendertest::ReadPixel(*target, 40, 10).present && rendertest::ReadPixel(*target, 40, 10).alpha)
            << "depth " << bytes;
    }
}
