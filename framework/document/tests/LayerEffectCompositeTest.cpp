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
#include "testkit/ImagePlanes.h"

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

// Normal, multiply, screen, erase, none, behind and the stronger alpha over an opaque and a half-covered
// destination, at full and partial opacity: a two-byte destination and layer end as the one-byte ones do,
// within 2 (screen adds the alphas, so a half-covered destination becomes opaque under it).
TEST(LayerEffectCompositeTest, TwoByteModesEndAsOneByteOnesOverAHalfCoveredDestination) {
    ZTBlockRender render;
    for (int32_t mode : {0, 2, 8, 27, 28, 29, 34})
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

namespace {

// Alpha and the three colour samples of every pixel, two bytes each, for the model.
testkit::Plane SamplePlane(ZTVOffscreen& image) {
    testkit::Plane plane = testkit::MakePlane(kSize, kSize, 8);
    for (int32_t y = 0; y < kSize; ++y)
        for (int32_t x = 0; x < kSize; ++x) {
            const rendertest::Pixel p = rendertest::ReadPixel(image, x, y);
            const uint32_t samples[4] = {p.alpha, p.c[0], p.c[1], p.c[2]};
            for (int32_t k = 0; k < 4; ++k) {
                plane.At(y, x)[2 * k] = uint8_t(samples[k]);
                plane.At(y, x)[2 * k + 1] = uint8_t(samples[k] >> 8);
            }
        }
    return plane;
}

// The blend of a two-byte layer e = alpha x opacity / 256 x mask / F over a two-byte destination, from the formulas
// at full scale F in floating point: normal and multiply mix the colour where the destination shows, erase
// takes alpha away, none draws nothing, behind draws beneath (locked, wherever e reaches one step of a
// byte, by the destination's alpha alone), the stronger alpha takes the layer's pixel where e is at least the
// destination's alpha, compared at two bytes; darker and lighter colour choose a whole pixel by its luma and
// hard mix each channel by its sum against full, at two bytes, and mix that blend as the one-byte template does
// (by e's share of the union alpha, then the layer by the destination's share; by e alone where the
// destination is opaque or locked).
const char* const kTwoByteModel = R"PY(
import sys
import numpy as np
F = 65535.0
def samples(name):
    return load_plane(name).view('<u2').astype(float)
def one_byte(p):
    return np.all((p.astype(int) >> 8) * 257 == p.astype(int), axis=-1)
for line in sys.stdin:
    name, mode, lock, opacity = line.strip().split('|')
    mode, lock, opacity = int(mode), int(lock), int(opacity)
    d, s, got = samples(name + 'D'), samples(name + 'S'), samples(name + 'R')
    m = samples(name + 'M')[..., 0]
    e = np.floor(np.floor(s[..., 0] * opacity / 256) * m / F)
    da, dc, sc = d[..., 0], d[..., 1:], s[..., 1:]
    E, DA = e[..., None], da[..., None]
    alpha, color = da.copy(), dc.copy()
    if mode == 27:
        alpha = (F - e) * da / F
    elif mode == 29:
        if lock:
            drawn = (e >= 257) & (da < F)
            color = np.where(drawn[..., None], (sc * (F - DA) + dc * DA) / F, dc)
        else:
            total = da + e * (F - da) / F
            drawn = (e > 0) & (da < F)
            safe = np.where(total > 0, total, 1)[..., None]
            color = np.where(drawn[..., None], (sc * E * (F - DA) / F + dc * DA) / safe, dc)
            alpha = np.where(drawn, total, da)
    elif mode == 34:
        drawn = (e > 0) & (e >= da)
        color = np.where(drawn[..., None], sc, dc)
        if not lock:
            alpha = np.where(drawn, e, da)
    elif mode in (6, 13, 20):
        if mode == 20:
            mix = np.where(dc + sc - np.where(2 * dc < F, 1, 0) >= F, F, 0)
        else:
            weights = np.array([7209, 38666, 19661])
            ld = np.floor((dc @ weights + 32768) / 65536)[..., None]
            ls = np.floor((sc @ weights + 32768) / 65536)[..., None]
            mix = np.where(ld < ls if mode == 6 else ls < ld, dc, sc)
        total = E + DA * (F - E) / F
        safe = np.where(total > 0, total, 1)
        inner = dc + (mix - dc) * E / safe
        shared = sc + (inner - sc) * DA / safe
        by_alpha = dc + (mix - dc) * E / F
        if lock:
            drawn = (e > 0) & (da > 0)
            color = np.where(drawn[..., None], by_alpha, dc)
        else:
            drawn = e > 0
            color = np.where(drawn[..., None], np.where(DA == 0, sc, np.where(DA < F, shared, by_alpha)), dc)
            alpha = np.where(drawn, total[..., 0], da)
    elif mode in (0, 2):
        mix = dc * sc / F if mode == 2 else sc
        if lock:
            drawn = (e > 0) & (da > 0)
            color = np.where(drawn[..., None], dc + (mix - dc) * E / F, dc)
        else:
            drawn = e > 0
            total = e + da * (F - e) / F
            blended = sc * (F - DA) / F + mix * DA / F
            safe = np.where(total > 0, total, 1)[..., None]
            color = np.where(drawn[..., None], (blended * E + dc * DA * (F - E) / F) / safe, dc)
            alpha = np.where(drawn, total, da)
    want = np.dstack([np.round(alpha), np.round(color)])
    two = ~(one_byte(d) & one_byte(s) & one_byte(m[..., None]))
    apart = np.abs(got - want)[two]
    print(name, int(apart[:, 0].max()), int(apart[:, 1:].max()))
)PY";

} // namespace

// A destination and a layer of two-byte pixels, half of each holding one-byte values (v x 257) and the rest
// values a byte cannot hold, so that a pixel has them in both images, in one or in neither; over clear,
// faint, half-covered and opaque destination pixels, with faint and any layer alphas, by normal, multiply,
// darker colour, lighter colour, hard mix, erase, none, behind and the stronger alpha, alpha free and locked,
// at opacities 256, 160 and 1: a pixel of one-byte values in both ends as the one-byte kernel draws it,
// widened, and the others as a numpy model of the formulas gives them, within 1 of 65535.
TEST(LayerEffectCompositeTest, TwoBytePixelsFollowTheFormulasAndOneBytePixelsTheOneByteKernel) {
    // Whether (x, y) of the destination or the layer holds one-byte values: both, either or neither in
    // turn along a row.
    const auto oneByteAt = [](int32_t x, int32_t y, bool layer) { return (layer ? x / 2 + y : x + y) % 2 == 0; };
    // A sample of (x, y): a one-byte value widened where oneByteAt, else any two-byte value; alphas in bands
    // of clear, faint, any and opaque pixels (destination) and faint or any pixels (layer).
    const auto sample = [&](uint32_t seed, int32_t x, int32_t y, int32_t c, bool layer) -> uint32_t {
        const bool oneByte = oneByteAt(x, y, layer);
        const uint32_t unit = oneByte ? 257 : 1, most = oneByte ? 255 : 65535;
        const uint32_t high = rendertest::PatternValue(seed, x, y, c, false);
        const uint32_t r = oneByte ? high : high * 256 + rendertest::PatternValue(seed + 50, x, y, c, false);
        if (c != 0) return r * unit;
        if (layer) return (x < 6 ? r % (most / 64 + 1) : r) * unit;
        const int32_t band = y / 4;
        return (band == 0 ? r % 3 : band == 1 ? r % (most / 12) : band == 2 ? r : most - r % 3) * unit;
    };
    ZTBlockRender render;
    std::vector<std::string> lines;
    // A mask sample of (x, y): a one-byte value widened on its own pattern, else any two-byte value; full where
    // unmasked.
    const auto maskSample = [&](bool masked, int32_t x, int32_t y) -> uint32_t {
        if (!masked) return 65535;
        const uint32_t high = rendertest::PatternValue(21, x, y, 0, false);
        return (x / 3 + y) % 2 == 0 ? high * 257 : high * 256 + rendertest::PatternValue(22, x, y, 0, false);
    };
    for (bool masked : {false, true})
    for (int32_t mode : {0, 2, 6, 13, 20, 27, 28, 29, 34})
        for (int32_t lock : {0, 1})
            for (int32_t opacity : {256, 160, 1}) {
                const std::string name = std::string(masked ? "k" : "") + "m" + std::to_string(mode) + "l" +
                                         std::to_string(lock) + "o" + std::to_string(opacity);
                SCOPED_TRACE(name);
                std::shared_ptr<ZTVOffscreen> images[2][3];
                for (int32_t bytes : {1, 2}) {
                    images[bytes - 1][0] = rendertest::MakeImage(kSize, kSize, bytes, 33);
                    images[bytes - 1][1] = rendertest::MakeImage(kSize, kSize, bytes, 33);
                    images[bytes - 1][2] = ZTVOffscreen::Create();
                    images[bytes - 1][2]->InitAlpha(kSize, kSize, bytes);
                    const uint32_t shift = bytes == 1 ? 8 : 0;
                    rendertest::PaintSamples(*images[bytes - 1][0], [&](int32_t x, int32_t y, int32_t c) {
                        return sample(3, x, y, c, false) >> shift;
                    });
                    rendertest::PaintSamples(*images[bytes - 1][1], [&](int32_t x, int32_t y, int32_t c) {
                        return sample(9, x, y, c, true) >> shift;
                    });
                    rendertest::PaintSamples(*images[bytes - 1][2], [&](int32_t x, int32_t y, int32_t) {
                        return maskSample(masked, x, y) >> shift;
                    });
                }
                testkit::WritePlane(name + "D", SamplePlane(*images[1][0]));
                testkit::WritePlane(name + "S", SamplePlane(*images[1][1]));
                testkit::WritePlane(name + "M", SamplePlane(*images[1][2]));
                const SRect all{0, 0, kSize, kSize};
                for (int32_t bytes : {1, 2}) {
                    ZTVOffscreenAccessor open(images[bytes - 1][0].get());
                    open.Lock(1, images[bytes - 1][0]->GetBounds());
                    const SCompositeSource layer{images[bytes - 1][1].get(), all, SPoint{0, 0}};
                    if (masked)
                        CompositeOffscreenRectMasked(open, render, layer, SCompositeSource{images[bytes - 1][2].get(), all, SPoint{0, 0}},
                                                     0, opacity, mode, lock, 1, SCompositeColors{});
                    else
                        CompositeOffscreenRect(open, render, layer, opacity, mode, lock, 1, SCompositeColors{});
                }
                testkit::WritePlane(name + "R", SamplePlane(*images[1][0]));
                lines.push_back(name + "|" + std::to_string(mode) + "|" + std::to_string(lock) + "|" + std::to_string(opacity));
                int32_t apart = 0;
                for (int32_t y = 0; y < kSize; ++y)
                    for (int32_t x = 0; x < kSize; ++x) {
                        if (!oneByteAt(x, y, false) || !oneByteAt(x, y, true) || maskSample(masked, x, y) % 257 != 0) continue;
                        const rendertest::Pixel narrow = rendertest::ReadPixel(*images[0][0], x, y);
                        const rendertest::Pixel wide = rendertest::ReadPixel(*images[1][0], x, y);
                        apart += wide.alpha != narrow.alpha * 257;
                        for (int32_t k = 0; k < 3; ++k) apart += wide.c[k] != narrow.c[k] * 257;
                    }
                EXPECT_EQ(apart, 0) << "samples of one-byte pixels not as the one-byte kernel draws them";
            }
    rendertest::ExpectAnswersWithin(testkit::RunPythonWithPlanes(kTwoByteModel, lines), lines, 1);
}


// The stronger alpha at two bytes over a colour destination, from a colour and a grey layer, alpha free and
// locked, at opacities 0, 1, 255 and 256, with alphas that differ in their low bytes only: the layer's pixel is
// taken where its alpha times the opacity is at least the destination's, compared at two bytes, and nothing
// changes elsewhere.
TEST(LayerEffectCompositeTest, TheStrongerAlphaComparesBothBytesOfAColourOrGreyLayer) {
    ZTBlockRender render;
    struct Case {
        uint32_t beneath, layer;
    } cases[] = {{0x80FF, 0x8000}, {0x8000, 0x80FF}, {0xFF00, 0xFFFF}, {0xFFFF, 0xFFFE}, {0x0001, 0x0100}};
    for (int32_t order : {33, 17})
        for (const Case& c : cases)
            for (int32_t lock : {0, 1})
                for (int32_t opacity : {0, 1, 255, 256}) {
                    SCOPED_TRACE("layer order " + std::to_string(order) + " beneath " + std::to_string(c.beneath) +
                                 " layer " + std::to_string(c.layer) + " lock " + std::to_string(lock) + " opacity " +
                                 std::to_string(opacity));
                    auto target = rendertest::MakeImage(kSize, kSize, 2, 33);
                    rendertest::PaintSamples(*target,
                                             [&](int32_t, int32_t, int32_t k) { return k == 0 ? c.beneath : 0x1000u; });
                    auto layer = rendertest::MakeImage(kSize, kSize, 2, order);
                    rendertest::PaintSamples(*layer,
                                             [&](int32_t, int32_t, int32_t k) { return k == 0 ? c.layer : 0xE000u; });
                    ZTVOffscreenAccessor open(target.get());
                    open.Lock(1, target->GetBounds());
                    CompositeOffscreenRect(open, render,
                                           SCompositeSource{layer.get(), SRect{0, 0, kSize, kSize}, SPoint{0, 0}},
                                           opacity, 34, lock, 1, SCompositeColors{});
                    open.Unlock();
                    const uint64_t e = uint64_t(c.layer) * uint64_t(opacity) / 256;
                    const bool taken = e > 0 && e >= c.beneath;
                    const rendertest::Pixel p = rendertest::ReadPixel(*target, 4, 4);
                    for (int32_t k = 0; k < 3; ++k) EXPECT_NEAR(int32_t(p.c[k]), taken ? 0xE000 : 0x1000, 0x100) << k;
                    EXPECT_NEAR(int32_t(p.alpha), int32_t(taken && !lock ? e : c.beneath), 0x100);
                }
}

// The choosing modes at two bytes from a colour and a grey layer, alpha free and locked, with samples that differ
// in their low bytes only: a two-byte layer over an opaque destination, and a one-byte layer (a vector layer's
// picture on a two-byte canvas) over a destination whose samples a byte cannot hold. The choice follows the
// two-byte samples (darker and lighter colour a pixel's luma, hard mix a channel's sum against full, the
// stronger alpha the alphas), as a byte's choice follows its byte.
TEST(LayerEffectCompositeTest, TheChoosingModesCompareTwoByteSamples) {
    ZTBlockRender render;
    struct Case {
        int32_t mode, layerBytes;
        uint32_t beneathAlpha, beneath, layerAlpha, layerRed, layer, want;
    } cases[] = {{6, 2, 0xFFFF, 0x8000, 0xFFFF, 0x80FF, 0x80FF, 0x8000}, {6, 2, 0xFFFF, 0x80FF, 0xFFFF, 0x8000, 0x8000, 0x8000},
                 {13, 2, 0xFFFF, 0x80FF, 0xFFFF, 0x8000, 0x8000, 0x80FF}, {13, 2, 0xFFFF, 0x8000, 0xFFFF, 0x80FF, 0x80FF, 0x80FF},
                 {20, 2, 0xFFFF, 0x7F80, 0xFFFF, 0x8080, 0x8080, 0xFFFF}, {20, 2, 0xFFFF, 0x8000, 0xFFFF, 0x7FFE, 0x7FFE, 0},
                 {6, 1, 0xFFFF, 0x8000, 0xFF, 0x81, 0x80, 0x8000},        {13, 1, 0xFFFF, 0x80FF, 0xFF, 0x81, 0x80, 0x80FF},
                 {20, 1, 0xFFFF, 0x7F80, 0xFF, 0x80, 0x80, 0xFFFF},       {34, 1, 0x80C0, 0x1000, 0x80, 0xE0, 0xE0, 0x1000},
                 {34, 1, 0x8040, 0x1000, 0x80, 0xE0, 0xE0, 0xE0E0}};
    for (int32_t order : {33, 17})
        for (const Case& c : cases)
            for (int32_t lock : {0, 1}) {
                SCOPED_TRACE("layer order " + std::to_string(order) + " of " + std::to_string(c.layerBytes) +
                             " bytes, mode " + std::to_string(c.mode) + " beneath " + std::to_string(c.beneath) +
                             " layer " + std::to_string(c.layer) + " lock " + std::to_string(lock));
                auto target = rendertest::MakeImage(kSize, kSize, 2, 33);
                rendertest::PaintSamples(*target,
                                         [&](int32_t, int32_t, int32_t k) { return k == 0 ? c.beneathAlpha : c.beneath; });
                auto layer = rendertest::MakeImage(kSize, kSize, c.layerBytes, order);
                rendertest::PaintSamples(*layer, [&](int32_t, int32_t, int32_t k) {
                    return k == 0 ? c.layerAlpha : k == 1 ? c.layerRed : c.layer;
                });
                ZTVOffscreenAccessor open(target.get());
                open.Lock(1, target->GetBounds());
                CompositeOffscreenRect(open, render, SCompositeSource{layer.get(), SRect{0, 0, kSize, kSize}, SPoint{0, 0}},
                                       256, c.mode, lock, 1, SCompositeColors{});
                open.Unlock();
                const rendertest::Pixel p = rendertest::ReadPixel(*target, 4, 4);
                for (int32_t k = 0; k < 3; ++k) EXPECT_NEAR(int32_t(p.c[k]), int32_t(c.want), 1) << k;
                const bool taken = c.mode == 34 && c.want != c.beneath;
                const uint32_t unit = c.layerBytes == 1 ? 257 : 1;
                EXPECT_EQ(p.alpha, taken && !lock ? c.layerAlpha * unit : c.beneathAlpha);
            }
}

// The choosing modes at two bytes from a one- or two-byte layer whose colour the compositor gives (an effect's
// colour over an alpha layer or a colour one, a colour type's grey levels), masked or not: over samples a byte
// cannot hold, the choice follows the two-byte samples, as for a layer's own colour. The stronger alpha
// compares a one-byte layer's alpha.
TEST(LayerEffectCompositeTest, TheChoosingModesCompareTwoByteSamplesUnderAGivenColour) {
    ZTBlockRender render;
    struct Case {
        int32_t mode, order;
        bool record;
        uint8_t red, green, blue;
        uint32_t beneath, want;
    } cases[] = {{20, 1, false, 0, 0, 0, 0xFF00, 0},           {20, 33, false, 0, 0, 0, 0xFF00, 0},
                 {20, 33, true, 0, 0, 0, 0xFF00, 0},           {13, 1, false, 255, 86, 3, 0x80FF, 0x80FF},
                 {6, 1, false, 255, 86, 3, 0x8000, 0x8000},   {6, 17, false, 255, 86, 3, 0x8000, 0x8000},
                 {34, 1, false, 0xE0, 0xE0, 0xE0, 0x1000, 0x1000}};
    for (const Case& c : cases)
        for (int32_t bytes : {1, 2})
            for (bool masked : {false, true})
                for (int32_t lock : {0, 1}) {
                    if (c.mode == 34 && bytes == 2) continue;
                    SCOPED_TRACE("mode " + std::to_string(c.mode) + " layer order " + std::to_string(c.order) + " of " +
                                 std::to_string(bytes) + " bytes" + (c.record ? " by its colour type" : " in a colour") +
                                 (masked ? " masked" : "") + " beneath " + std::to_string(c.beneath) + " lock " +
                                 std::to_string(lock));
                    const uint32_t unit = bytes == 2 ? 257 : 1;
                    auto target = rendertest::MakeImage(kSize, kSize, 2, 33);
                    const uint32_t beneathAlpha = c.mode == 34 ? 0x80C0 : 0xFFFF;
                    rendertest::PaintSamples(*target,
                                             [&](int32_t, int32_t, int32_t k) { return k == 0 ? beneathAlpha : c.beneath; });
                    auto layer = rendertest::MakeImage(kSize, kSize, bytes, c.order);
                    const uint32_t layerAlpha = (c.mode == 34 ? 0x80 : 0xFF) * unit;
                    rendertest::PaintSamples(*layer, [&](int32_t, int32_t, int32_t k) { return k == 0 ? layerAlpha : 0u; });
                    auto mask = rendertest::MakeImage(kSize, kSize, bytes, 1);
                    rendertest::PaintSamples(*mask, [&](int32_t, int32_t, int32_t) { return 0xFF * unit; });
                    SCompositeColors colors;
                    if (c.record) {
                        colors.useRecord = 1;
                        colors.record.render.index = 1;
                    } else {
                        colors.useFirst = 1;
                        colors.first = ZTRGBColor(c.red, c.green, c.blue);
                    }
                    const SRect all{0, 0, kSize, kSize};
                    const SCompositeSource from{layer.get(), all, SPoint{0, 0}};
                    ZTVOffscreenAccessor open(target.get());
                    open.Lock(1, target->GetBounds());
                    if (masked)
                        CompositeOffscreenRectMasked(open, render, from, SCompositeSource{mask.get(), all, SPoint{0, 0}},
                                                     0, 256, c.mode, lock, 1, colors);
                    else
                        CompositeOffscreenRect(open, render, from, 256, c.mode, lock, 1, colors);
                    open.Unlock();
                    const rendertest::Pixel p = rendertest::ReadPixel(*target, 4, 4);
                    for (int32_t k = 0; k < 3; ++k) EXPECT_NEAR(int32_t(p.c[k]), int32_t(c.want), 1) << k;
                    const bool taken = c.mode == 34 && c.want != c.beneath;
                    EXPECT_EQ(p.alpha, taken && !lock ? layerAlpha * 257 : beneathAlpha);
                }
}

// A one-byte layer with a given colour or a colour type, masked or not, drawn by a choosing mode over two-byte
// samples that hold one-byte values ends as the one-byte kernel draws it over the one-byte image, widened, at
// any opacity, alpha free and locked, wherever it shows.
TEST(LayerEffectCompositeTest, AGivenColourOverOneByteValuesEndsAsAtOneByte) {
    ZTBlockRender render;
    SCompositeColors given[4];
    given[0].useFirst = 1, given[0].first = ZTRGBColor(uint8_t(200), uint8_t(40), uint8_t(90));
    given[1].useFirst = given[1].useSecond = 1, given[1].first = ZTRGBColor(uint8_t(10), uint8_t(20), uint8_t(30));
    given[1].second = ZTRGBColor(uint8_t(250), uint8_t(128), uint8_t(3));
    given[2].useRecord = 1, given[2].record.render.index = 1, given[2].record.render.black = 0;
    given[3].useRecord = 1, given[3].record.render.index = 2, given[3].record.mask.binarize = 1;
    for (int32_t order : {1, 17, 33})
        for (int32_t g = 0; g < 4; ++g)
            for (bool masked : {false, true})
                for (int32_t mode : {6, 13, 20, 34})
                    for (int32_t lock : {0, 1})
                        for (int32_t opacity : {256, 160, 1}) {
                            SCOPED_TRACE("order " + std::to_string(order) + " colours " + std::to_string(g) +
                                         (masked ? " masked" : "") + " mode " + std::to_string(mode) + " lock " +
                                         std::to_string(lock) + " opacity " + std::to_string(opacity));
                            std::shared_ptr<ZTVOffscreen> targets[2];
                            for (int32_t bytes : {1, 2}) {
                                targets[bytes - 1] = rendertest::MakeImage(kSize, kSize, bytes, 33);
                                rendertest::Paint(*targets[bytes - 1], [](int32_t x, int32_t y, int32_t k) {
                                    return rendertest::PatternValue(31, x, y, k, x % 3 == 0);
                                });
                            }
                            auto layer = rendertest::MakeImage(kSize, kSize, 1, order);
                            rendertest::Paint(*layer, [](int32_t x, int32_t y, int32_t k) {
                                return rendertest::PatternValue(32, x, y, k, y % 4 == 0);
                            });
                            auto mask = rendertest::MakeImage(kSize, kSize, 1, 1);
                            rendertest::Paint(*mask, [](int32_t x, int32_t y, int32_t k) {
                                return rendertest::PatternValue(33, x, y, k, false);
                            });
                            const SRect all{0, 0, kSize, kSize};
                            for (const auto& target : targets) {
                                ZTVOffscreenAccessor open(target.get());
                                open.Lock(1, target->GetBounds());
                                const SCompositeSource from{layer.get(), all, SPoint{0, 0}};
                                if (masked)
                                    CompositeOffscreenRectMasked(open, render, from, SCompositeSource{mask.get(), all, SPoint{0, 0}},
                                                                 0, opacity, mode, lock, 1, given[g]);
                                else
                                    CompositeOffscreenRect(open, render, from, opacity, mode, lock, 1, given[g]);
                            }
                            int32_t apart = 0;
                            for (int32_t y = 0; y < kSize; ++y)
                                for (int32_t x = 0; x < kSize; ++x) {
                                    const rendertest::Pixel narrow = rendertest::ReadPixel(*targets[0], x, y);
                                    const rendertest::Pixel wide = rendertest::ReadPixel(*targets[1], x, y);
                                    apart += wide.alpha != narrow.alpha * 257;
                                    // A clear pixel's colour does not show (the kernel may write it at alpha 0).
                                    if (narrow.alpha == 0) continue;
                                    for (int32_t k = 0; k < 3; ++k) apart += wide.c[k] != narrow.c[k] * 257;
                                }
                            EXPECT_EQ(apart, 0);
                        }
}
