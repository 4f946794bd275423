// The compositing of a layer with its effects and the block composites beneath it: the texture map's
// factor and shifts, the preview colour conversion, the tone's opacity thresholds, caches that are still
// pending, a watercolour edge under a tone, and a two-byte destination drawn plainly.
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/document/render/ZTLayerEffectComposite.h"
#include "framework/document/render/ZTLayerEffectInfo.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/document/tests/RenderTestKit.h"
#include "framework/raster/ZTBlockRender.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

using namespace Zantor;

namespace {

constexpr int32_t kSize = 16;

std::shared_ptr<ZTVOffscreen> Filled(int32_t bytes, int32_t order, uint32_t alpha, uint32_t red, uint32_t green,
                                     uint32_t blue) {
    auto image = rendertest::MakeImage(kSize, kSize, bytes, order);
    rendertest::Paint(*image, [&](int32_t, int32_t, int32_t c) { return c == 0 ? alpha : c == 1 ? red : c == 2 ? green : blue; });
    return image;
}

std::shared_ptr<ZTMipmap> CacheOf(const std::shared_ptr<ZTVOffscreen>& image, bool clean) {
    auto mipmap = ZTMipmap::Create(nullptr);
    mipmap->ResetToBase(image);
    if (clean) image->MarkRectClean(0, 0, kSize, kSize);
    else image->MarkRectUpdated(0, 0, kSize, kSize);
    return mipmap;
}

// The call of one layer of 16 x 16 pixels onto the destination at opacity 256.
struct Call {
    explicit Call(const std::shared_ptr<ZTVOffscreen>& target, ZTVOffscreen* layer) : access(target.get()) {
        access.Lock(1, target->GetBounds());
        call.destination = &access;
        call.render = &render;
        call.source = SCompositeSource{layer, SRect{0, 0, kSize, kSize}, SPoint{0, 0}};
        call.set = &set;
    }
    ZTVOffscreenAccessor access;
    ZTBlockRender render;
    SEffectRenderMipmapSet set;
    SEffectCompositeCall call;
};

} // namespace

TEST(LayerEffectCompositeTest, TextureFactorAndShifts) {
    EXPECT_EQ(TextureStrengthFactor(30), 77);
    EXPECT_EQ(TextureStrengthFactor(-30), -77);
    EXPECT_EQ(TextureStrengthFactor(0), 0);
    EXPECT_EQ(TextureStrengthFactor(100), 256);
    struct Case {
        const char* name;
        int32_t order;
        bool sourcePixel;
        uint8_t color[4], alpha;
        int32_t shift;
    } cases[] = {
        {"full texture raises by 38", 33, true, {0, 0, 0, 0}, 255, 38},
        {"a value equal to the base leaves it", 33, true, {127, 127, 127, 0}, 255, 0},
        {"a clear colour pixel lowers by 39", 33, true, {10, 20, 30, 0}, 0, -39},
        {"a missing alpha-only block counts as 255", 1, false, {0, 0, 0, 0}, 0, 38},
        {"grey source", 17, true, {0, 0, 0, 0}, 255, 38},
        {"alpha-only source pixel", 1, true, {0, 0, 0, 0}, 0, 38},
    };
    STextureKernel kernel;
    kernel.base = 128;
    kernel.strength = TextureStrengthFactor(30);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kernel.sourceOrder = c.order;
        STextureRow row;
        row.width = 1;
        uint8_t out[4] = {0, 0, 0, 0}, outAlpha = 255;
        const uint8_t destination[4] = {100, 100, 100, 0}, destinationAlpha = 255;
        TextureRowKernel(kernel, row, out, &outAlpha, destination, &destinationAlpha, c.sourcePixel ? c.color : nullptr,
                         c.sourcePixel ? &c.alpha : nullptr);
        EXPECT_EQ(int32_t(out[0]), 100 + c.shift);
        EXPECT_EQ(int32_t(out[2]), 100 + c.shift);
    }
    // A clear destination pixel is left alone.
    uint8_t out[4] = {7, 7, 7, 0}, outAlpha = 0;
    const uint8_t destination[4] = {100, 100, 100, 0}, clear = 0;
    kernel.sourceOrder = 1;
    STextureRow row;
    row.width = 1;
    TextureRowKernel(kernel, row, out, &outAlpha, destination, &clear, nullptr, nullptr);
    EXPECT_EQ(out[0], 7);
}

TEST(LayerEffectCompositeTest, PreviewColorOfOneColour) {
    SPreviewColorRecord mono;
    mono.render.index = 2;
    mono.render.imageThreshold = 0x80000000u;
    ZTRGBColor middle(uint8_t(128), uint8_t(128), uint8_t(128)), black(uint8_t(0), uint8_t(0), uint8_t(0));
    ApplyPreviewColorType(mono, middle);
    ApplyPreviewColorType(mono, black);
    EXPECT_EQ(middle.GetRed8(), 255u);
    EXPECT_EQ(black.GetRed8(), 0u);
    SPreviewColorRecord grey;
    grey.render.index = 1;
    ZTRGBColor red(uint8_t(255), uint8_t(0), uint8_t(0));
    ApplyPreviewColorType(grey, red);
    EXPECT_EQ(red.GetRed8(), red.GetGreen8());
    EXPECT_GT(red.GetRed8(), 0u);
    EXPECT_LT(red.GetRed8(), 255u);
    SPreviewColorRecord none;
    ZTRGBColor kept(uint8_t(1), uint8_t(2), uint8_t(3));
    ApplyPreviewColorType(none, kept);
    EXPECT_EQ(kept.GetBlue8(), 3u);
}

TEST(LayerEffectCompositeTest, ToneOpacityThresholdsOfAMonochromePreview) {
    struct Case {
        int32_t opacity;
        bool shown;
    } cases[] = {{128, false}, {129, true}, {0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opacity);
        ZTLayerEffectInfo info;
        info.toneEnabled = 1;
        info.applyOpacity = 0;
        info.toneCache = CacheOf(Filled(1, 1, 255, 0, 0, 0), true);
        auto target = Filled(1, 33, 255, 255, 255, 255);
        auto layer = Filled(1, 33, 255, 0, 0, 0);
        Call call(target, layer.get());
        call.call.opacity = c.opacity;
        call.call.useFirstRecord = 1;
        call.call.firstRecord.render.index = 2;
        call.call.firstRecord.render.alphaThreshold = 0x80000000u;
        call.call.useFirst = 1;
        call.call.first = ZTRGBColor(uint8_t(0), uint8_t(0), uint8_t(0));
        EXPECT_EQ(CompositeLayerWithEffects(info, call.call), 1);
        call.access.Unlock();
        // Shown at full strength: the alpha-only tone in the black first colour covers the white.
        const auto p = rendertest::ReadPixel(*target, 3, 3);
        EXPECT_EQ(p.c[0], c.shown ? 0u : 255u);
    }
}

TEST(LayerEffectCompositeTest, PendingCacheBlocksDrawNothingAndAWatercolourEdgeUnderAToneHidesTheLayer) {
    ZTLayerEffectInfo info;
    info.edgeEnabled = 1;
    info.waterEdge = 1;
    info.toneEnabled = 1;
    info.applyOpacity = 1;
    info.edgeCache = CacheOf(Filled(1, 1, 255, 0, 0, 0), true);
    info.toneCache = CacheOf(Filled(1, 1, 255, 0, 0, 0), false);
    auto target = Filled(1, 33, 255, 255, 255, 255);
    auto layer = Filled(1, 33, 255, 10, 20, 30);
    Call call(target, layer.get());
    CompositeLayerWithEffects(info, call.call);
    call.access.Unlock();
    // Neither the edge (the tone came from it), the pending tone nor the layer is drawn.
    EXPECT_EQ(rendertest::ReadPixel(*target, 5, 5).c[0], 255u);
    // A solid border alone goes beneath the layer, which covers it.
    ZTLayerEffectInfo border;
    border.edgeEnabled = 1;
    border.edgeColor = ZTRGBColor(uint8_t(0), uint8_t(0), uint8_t(255));
    border.edgeCache = CacheOf(Filled(1, 1, 255, 0, 0, 0), true);
    auto second = Filled(1, 33, 0, 0, 0, 0);
    auto half = Filled(1, 33, 128, 10, 20, 30);
    Call onto(second, half.get());
    CompositeLayerWithEffects(border, onto.call);
    onto.access.Unlock();
    const auto p = rendertest::ReadPixel(*second, 5, 5);
    EXPECT_EQ(p.alpha, 255u);
    EXPECT_GT(p.c[0], 100u);  // the blue border shows through the half-covering layer
    EXPECT_LT(p.c[2], 30u);
}

// The texture map shifts the colours beneath by the layer's darkness at both depths: an opaque black layer
// raises grey 100 by 38, and nothing beneath stays clear.
TEST(LayerEffectCompositeTest, TheTextureMapShiftsTheColoursBeneathAtBothDepths) {
    ZTLayerEffectInfo info;
    info.textureEnabled = 1;
    info.textureStrength = 30;
    info.textureBase = ZTChannel(uint8_t(128));
    ZTBlockRender render;
    for (int32_t bytes : {1, 2}) {
        SCOPED_TRACE(std::to_string(bytes) + " bytes");
        const uint32_t unit = bytes == 2 ? 257u : 1u;
        for (uint32_t beneath : {255u, 0u}) {
            auto target = Filled(bytes, 33, beneath, 100, 100, 100);
            auto black = Filled(bytes, 33, 255, 0, 0, 0);
            ZTVOffscreenAccessor open(target.get());
            open.Lock(1, target->GetBounds());
            CompositeLayerBlock(&info, 1, 0, open, render,
                                SCompositeSource{black.get(), SRect{0, 0, kSize, kSize}, SPoint{0, 0}}, SCompositeSource{},
                                0, 256, 0, 0, 0, SCompositeColors{});
            open.Unlock();
            const auto p = rendertest::ReadPixel(*target, 4, 4);
            EXPECT_EQ(p.alpha, beneath * unit);
            if (beneath) {
                EXPECT_EQ(p.c[1], 138u * unit);
            }
        }
    }
}

// A one-bit layer or mask is read through its bits expanded to bytes: beside a two-byte image it draws what
// it draws beside a one-byte one, within 2, and nothing is read past the bits.
TEST(LayerEffectCompositeTest, AOneBitImageBesideATwoByteOneIsReadAsItsBits) {
    auto bits = ZTVOffscreen::Create();
    bits->InitAlpha1Bit(kSize, kSize);
    {
        ZTVOffscreenAccessor fill(bits.get());
        ASSERT_EQ(fill.Lock(1, bits->GetBounds()), 1);
        ASSERT_TRUE(fill.PixelAddress(0, 0));
        for (int32_t y = 0; y < kSize; ++y)
            for (int32_t x = 0; x < kSize; ++x)
                fill.AlphaAddress()[y * fill.GetAlphaRowBytes() + x] = (x + y) % 3 ? 255 : 0;
    }
    for (int32_t masked : {0, 1}) {
        SCOPED_TRACE(masked ? "one-bit mask" : "one-bit layer");
        rendertest::Pixel got[2][kSize];
        for (int32_t bytes : {1, 2}) {
            const auto layer = Filled(bytes, 33, 255, 200, 10, 10);
            auto target = Filled(bytes, 33, 255, 90, 90, 90);
            ZTVOffscreenAccessor open(target.get());
            open.Lock(1, target->GetBounds());
            ZTBlockRender render;
            const SRect all{0, 0, kSize, kSize};
            if (masked)
                CompositeOffscreenRectMasked(open, render, SCompositeSource{layer.get(), all, SPoint{0, 0}},
                                             SCompositeSource{bits.get(), all, SPoint{0, 0}}, 0, 256, 3, 0, 0,
                                             SCompositeColors{});
            else
                CompositeOffscreenRect(open, render, SCompositeSource{bits.get(), all, SPoint{0, 0}}, 256, 3, 0, 0,
                                       SCompositeColors{});
            open.Unlock();
            for (int32_t x = 0; x < kSize; ++x) got[bytes - 1][x] = rendertest::ReadPixel(*target, x, 5);
        }
        int32_t changed = 0;
        for (int32_t x = 0; x < kSize; ++x) {
            EXPECT_NEAR(int32_t(got[1][x].alpha >> 8), int32_t(got[0][x].alpha), 2) << x;
            for (int32_t k = 0; k < 3; ++k) EXPECT_NEAR(int32_t(got[1][x].c[k] >> 8), int32_t(got[0][x].c[k]), 2) << x;
            changed += got[0][x].c[0] != 90;
        }
        EXPECT_GT(changed, 0) << "the one-bit image is drawn";
    }
    // A one-bit destination is written by the block compositor's one-bit kernels alone: a two-byte layer is
    // not drawn into it through a byte copy.
    auto into = ZTVOffscreen::Create();
    into->InitAlpha1Bit(kSize, kSize);
    const auto wide = Filled(2, 33, 255, 200, 10, 10);
    ZTVOffscreenAccessor open(into.get());
    open.Lock(1, into->GetBounds());
    ZTBlockRender render;
    CompositeOffscreenRect(open, render, SCompositeSource{wide.get(), SRect{0, 0, kSize, kSize}, SPoint{0, 0}}, 256, 0,
                           0, 0, SCompositeColors{});
    open.Unlock();
    EXPECT_FALSE(into->IsBlockAllocated(0)) << "nothing written";
}

// Normal, multiply, screen, erase, none and behind over an opaque and a half-covered destination, at full
// and partial opacity: a two-byte destination and layer end as the one-byte ones do, within 2 (screen adds
// the alphas, so a half-covered destination becomes opaque under it).
TEST(LayerEffectCompositeTest, TwoByteModesEndAsOneByteOnesOverAHalfCoveredDestination) {
    ZTBlockRender render;
    for (int32_t mode : {0, 2, 8, 27, 28, 29})
        for (uint32_t beneath : {255u, 128u})
            for (int32_t opacity : {256, 160}) {
                SCOPED_TRACE("mode " + std::to_string(mode) + " alpha " + std::to_string(beneath) + " opacity " +
                             std::to_string(opacity));
                rendertest::Pixel got[2];
                for (int32_t bytes : {1, 2}) {
                    auto target = Filled(bytes, 33, beneath, 200, 100, 30);
                    const auto layer = Filled(bytes, 33, 170, 60, 180, 250);
                    ZTVOffscreenAccessor open(target.get());
                    open.Lock(1, target->GetBounds());
                    CompositeOffscreenRect(open, render,
                                           SCompositeSource{layer.get(), SRect{0, 0, kSize, kSize}, SPoint{0, 0}},
                                           opacity, mode, 0, 1, SCompositeColors{});
                    open.Unlock();
                    got[bytes - 1] = rendertest::ReadPixel(*target, 4, 4);
                }
                EXPECT_NEAR(int32_t(got[1].alpha >> 8), int32_t(got[0].alpha), 2);
                for (int32_t k = 0; k < 3; ++k) EXPECT_NEAR(int32_t(got[1].c[k] >> 8), int32_t(got[0].c[k]), 2) << k;
            }
}
