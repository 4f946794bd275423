// The layer effect passes: the edge's disc kernel and its marks, the solid edge of opaque line art
// against a dilation with a disc footprint, the watercolour edge's filter settings, kernels too large to
// draw, levels a cache lacks, the deferral of slow edge passes under the test clock, and the caches'
// channel orders.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "framework/document/brush/ZTBrushWaterEdge.h"
#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/render/ZTLayerEffectInfo.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/document/tests/EdgeDilationTestKit.h"
#include "framework/document/tests/ProjectTestKit.h"
#include "framework/document/tests/RenderTestKit.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "testkit/ImagePlanes.h"
#include "win32compat/kernel/Clock.h"

using namespace projecttest;

namespace {

// Builds small layers with known pixels, runs an effect pass over them and reads the effect's
// cache back pixel by pixel. Layer() makes the image, Edge() fills a record and has its caches
// made, and Request() describes a pass over the whole image; a Render call then writes into a
// level of the matching cache, which Alpha() and AlphaPlane() read. Caches have to be updated
// after the switches are set, because a switched-off effect has none. Expected values come from
// disc arithmetic, from running the same filter by hand or from recorded hashes.
class LayerEffectPassesTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        canvas = NewCanvas(project, 300, 300);
    }
    // Order 33 keeps the image that CreateWithColorType made. Another order swaps in a fresh image
    // of the same size, and this has to happen before the effect caches are made, since their
    // channel orders depend on the layer's.
    std::shared_ptr<ZTLayer> Layer(int32_t w, int32_t h, int32_t order = 33) {
        auto layer = ZTLayer::CreateWithColorType(canvas, w, h, SLayerColorType{}, 1, w, h);
        if (order != 33) {
            auto image = ZTVOffscreen::CreateElement(layer);
            image->InitKind(w, h, 1, order);
            layer->SetRenderOffscreen(image, true);
        }
        return layer;
    }
    // The request of a full-size pass over the whole layer image.
    static SLayerEffectRenderRequest Request(const std::shared_ptr<ZTLayer>& layer) {
        SLayerEffectRenderRequest r;
        r.levelImage = layer->GetRenderOffscreen();
        r.mipmap = layer->GetRenderMipmap();
        r.rect = layer->GetRenderOffscreen()->GetBounds();
        return r;
    }
    // Switch and width go in before UpdateEffectCaches, which makes a cache only for an effect
    // that is switched on. Tone and line stay off here, so a test that needs them sets their
    // switches and updates those caches itself.
    static std::shared_ptr<ZTLayerEffectInfo> Edge(const std::shared_ptr<ZTLayer>& layer, double width) {
        auto info = std::make_shared<ZTLayerEffectInfo>();
        info->edgeEnabled = 1;
        info->edgeWidth = width;
        info->UpdateEffectCaches(layer, 1);
        return info;
    }
    static uint32_t Alpha(ZTVOffscreen& image, int32_t x, int32_t y) { return rendertest::ReadPixel(image, x, y).alpha; }

    Project project;
    std::shared_ptr<ZTCanvas> canvas;
};

// The alpha plane of the image as one channel.
testkit::Plane AlphaPlane(ZTVOffscreen& image) {
    // PlaneOf keeps alpha at index 3 of each pixel, whereas the callback of rendertest::Paint
    // counts alpha as channel 0. Mixing up the two orders would compare a colour channel instead.
    const auto rgba = rendertest::PlaneOf(image, image.GetBounds());
    testkit::Plane plane = testkit::MakePlane(rgba.height, rgba.width, 1);
    for (int32_t y = 0; y < rgba.height; ++y)
        for (int32_t x = 0; x < rgba.width; ++x) *plane.At(y, x) = rgba.At(y, x)[3];
    return plane;
}

// Channels other than alpha are painted 0, so a test that needs a colour under the alpha calls
// rendertest::Paint itself.
void PaintAlpha(ZTVOffscreen& image, const std::function<uint32_t(int32_t, int32_t)>& alpha) {
    rendertest::Paint(image, [&](int32_t x, int32_t y, int32_t c) { return c == 0 ? alpha(x, y) : 0u; });
}

} // namespace

// R is the edge width plus 0.5 at scale 1, and the kernel is a square of 2u + 1 cells a side. The
// expected bytes fit 255 times the coverage, cut to 0..1, where the outer disc covers R + 1 - d
// and the inner one R - d at distance d from the centre.
TEST_F(LayerEffectPassesTest, KernelRowExtentsAndCoverageBytes) {
    ZTLayerEffectInfo info;
    // Width 0 at scale 1: R = 0.5, u = 1.
    ASSERT_TRUE(info.PrepareEdgeKernel(0.5, 1.0));
    // u = 1 gives 2 x 1 + 1 = 3 cells a side. The inner disc's R - d is only 0.5 even in the
    // centre, yet its high half is expected to be zero in all nine cells: at this radius the
    // kernel has no inner disc.
    ASSERT_EQ(info.edgeKernelSize, 3);
    for (int32_t r = 0; r < 3; ++r) EXPECT_EQ(info.edgeRowExtent[r], 1) << r;
    for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(uint32_t(info.edgeKernel[i]) >> 16, 0u) << "no inner disc, cell " << i;
    // The default width 3: R = 3.5, u = 4.
    ASSERT_TRUE(info.PrepareEdgeKernel(3.5, 1.0));
    // u = 4 gives 2 x 4 + 1 = 9. The extents are counted from the middle column, so 4 takes in the
    // whole row of nine and 3 leaves out the outermost cell on either side.
    ASSERT_EQ(info.edgeKernelSize, 9);
    const int32_t extents[9] = {3, 4, 4, 4, 4, 4, 4, 4, 3};
    for (int32_t r = 0; r < 9; ++r) EXPECT_EQ(info.edgeRowExtent[r], extents[r]) << r;
    // One cell packs both discs: the outer coverage in the low 16 bits, the inner in the high 16.
    // The top byte of each half is the coverage as 0..255, hence the shifts by 8 and 24. The cast
    // to unsigned keeps the sign bit from smearing into the inner value.
    const auto outer = [&](int32_t r, int32_t c) { return (uint32_t(info.edgeKernel[r * 9 + c]) & 0xFFFF) >> 8; };
    const auto inner = [&](int32_t r, int32_t c) { return uint32_t(info.edgeKernel[r * 9 + c]) >> 24; };
    const uint32_t middleOuter[9] = {127, 255, 255, 255, 255, 255, 255, 255, 127};
    const uint32_t middleInner[9] = {0, 127, 255, 255, 255, 255, 255, 127, 0};
    // Along the middle row d is the column distance. At d = 4 the outer disc has 4.5 - 4 = 0.5,
    // which is 127, and at d = 3 the inner one has 3.5 - 3 = 0.5, also 127.
    for (int32_t c = 0; c < 9; ++c) {
        EXPECT_EQ(outer(4, c), middleOuter[c]) << c;
        EXPECT_EQ(inner(4, c), middleInner[c]) << c;
    }
    // Two cells off on both axes d is 2.828, so the inner disc covers 3.5 - 2.828 = 0.672, and
    // 0.672 x 255 cut to a whole number is 171.
    for (const auto& [r, c] : {std::pair{2, 2}, {2, 6}, {6, 2}, {6, 6}}) EXPECT_EQ(inner(r, c), 171u) << r << "," << c;
    // Kept while radius and scale stay within 1e-8; rebuilt beyond.
    const int32_t* kept = info.edgeKernel.get();
    ASSERT_TRUE(info.PrepareEdgeKernel(3.5 + 5e-9, 1.0));
    EXPECT_EQ(info.edgeKernel.get(), kept);
    // A scale off by 2e-8 must rebuild. The stored scale is checked here and not the pointer,
    // because a new allocation may land at the old address and prove nothing.
    ASSERT_TRUE(info.PrepareEdgeKernel(3.5, 1.0 + 2e-8));
    EXPECT_EQ(info.edgeKernelScale, 1.0 + 2e-8);
}

// One painted pixel shows the stamp itself, with no neighbour to overlap it, so each mark can be
// worked out from the two discs of the kernel.
TEST_F(LayerEffectPassesTest, SinglePixelMarks) {
    struct Case {
        const char* name;
        double width;
        int32_t x, y;
        uint32_t alpha;
        // Each mark is dx, dy from the painted pixel and the alpha expected there. Alpha a weighs
        // the discs as inner x (255 - a) + outer x a, so an opaque pixel stamps the outer disc
        // alone. For a = 128 the mark at (-3, 0) is (127 x 127 + 255 x 128) / 255 = 191, and the
        // one at (-4, 0) is 63.
        std::vector<std::tuple<int32_t, int32_t, uint32_t>> marks;
    } cases[] = {
        {"width 0: 255 centre, 127 beside, 21 at corners", 0.0, 8, 8, 255,
         {{0, 0, 255}, {1, 0, 127}, {-1, 0, 127}, {0, 1, 127}, {0, -1, 127}, {1, 1, 21}, {-1, -1, 21}, {1, -1, 21},
          {-1, 1, 21}, {2, 0, 0}, {0, 2, 0}}},
        {"width 3 middle row", 3.0, 8, 8, 255,
         {{-5, 0, 0}, {-4, 0, 127}, {-3, 0, 255}, {0, 0, 255}, {3, 0, 255}, {4, 0, 127}, {5, 0, 0}, {0, -4, 127},
          {5, -1, 0}}},
        // A half-transparent pixel: (I x 127 + O x 128) / 255 of the two discs.
        {"alpha 128, width 3", 3.0, 8, 8, 128,
         {{0, 0, 255}, {-3, 0, (127 * 127 + 255 * 128) / 255}, {-4, 0, (0 * 127 + 127 * 128) / 255}, {2, 2, (171 * 127 + 255 * 128) / 255}}},
        // On the image border the pixel stamps the disc even with every in-image neighbour opaque.
        {"corner pixel, width 0", 0.0, 0, 0, 255, {{0, 0, 255}, {1, 0, 127}, {0, 1, 127}, {1, 1, 21}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto layer = Layer(24, 24, 1);
        PaintAlpha(*layer->GetRenderOffscreen(), [&](int32_t x, int32_t y) { return x == c.x && y == c.y ? c.alpha : 0u; });
        auto info = Edge(layer, c.width);
        // The cache is dereferenced just below, so a missing one has to end the test here.
        ASSERT_TRUE(info->edgeCache);
        EXPECT_EQ(info->RenderEdgeEffect(Request(layer), SEffectRenderMipmapSet{}, {}, SRect{0, 0, 0, 0}), 1);
        auto level = info->edgeCache->GetLevel(0);
        for (const auto& [dx, dy, v] : c.marks)
            EXPECT_EQ(Alpha(*level, c.x + dx, c.y + dy), v) << dx << "," << dy;
        // The pass must mark its whole rectangle clean, including pixels the disc never reached;
        // otherwise the level would still count as stale after being drawn.
        EXPECT_TRUE(level->IsRectClean(0, 0, 24, 24));
    }
}

// Opaque binary line art across block boundaries: the solid edge is 255 exactly where a disc of radius R
// (cells with t <= R) reaches an opaque pixel, and 0 beyond the disc grown by one pixel.
TEST_F(LayerEffectPassesTest, SolidEdgeMatchesDiscDilation) {
    // Both sides are longer than 256, so discs have to cross from one block into the next in x and
    // in y.
    const int32_t W = 300, H = 280;
    std::vector<std::string> lines;
    for (double width : {0.0, 1.0, 3.0, 6.5}) {
        auto layer = Layer(W, H, 33);
        rendertest::Paint(*layer->GetRenderOffscreen(), [&](int32_t x, int32_t y, int32_t c) -> uint32_t {
            // The colour channels get 40 everywhere, so a pass that took its coverage from a
            // colour channel would show up as an edge in the wrong places.
            if (c != 0) return 40;
            // Lines along both axes, a slanted one and a filled corner that reaches over x = 256
            // and y = 256. The spots add lone pixels, whose whole disc is visible.
            const bool line = (x % 53 == 0) || (y % 61 == 7) || ((x + 2 * y) % 97 == 0) || (x > 240 && y > 200);
            const bool spot = rendertest::PatternValue(9, x, y, 0, false) > 252;
            return line || spot ? 255u : 0u;
        });
        auto info = Edge(layer, width);
        info->RenderEdgeEffect(Request(layer), SEffectRenderMipmapSet{}, {}, SRect{0, 0, 0, 0});
        std::ostringstream name;
        // The width times ten keeps a decimal point out of the plane's name: 6.5 becomes edge65,
        // with edge65in for the source and edge65out for the result.
        name << "edge" << int32_t(width * 10);
        testkit::WritePlane(name.str() + "in", AlphaPlane(*layer->GetRenderOffscreen()));
        testkit::WritePlane(name.str() + "out", AlphaPlane(*info->edgeCache->GetLevel(0)));
        std::ostringstream line;
        // The line pairs the name with R = width + 0.5, for example "edge65 7". The comparison
        // finds the planes by that name, so both have to be written before it runs.
        line << name.str() << " " << width + 0.5;
        lines.push_back(line.str());
    }
    edgetest::ExpectEdgesMatchDiscDilation(lines, 1000);
}

TEST_F(LayerEffectPassesTest, OversizedDiscDrawsNothing) {
    ZTLayerEffectInfo info;
    // (2u + 1)^2 over 2^26 cells: u = 4096 gives 8193^2 = 67125249 > 67108864.
    EXPECT_FALSE(info.PrepareEdgeKernel(4095.5, 1.0));
    // A refused size must leave no kernel behind. The next call on the same record then succeeds,
    // so a refusal does not stick.
    EXPECT_FALSE(info.edgeKernel);
    EXPECT_TRUE(info.PrepareEdgeKernel(100.0, 1.0));
    // Widths whose cell counts overflow 32 bits, and one past every integer.
    for (double width : {40000.0, 3.0e9, 1.0e300}) {
        // Width 40000 gives u = 40001 and a side of 80003, which is 6400480009 cells, more than 32
        // bits can count. The size check therefore can't be done in 32-bit arithmetic.
        SCOPED_TRACE(width);
        auto layer = Layer(16, 16, 1);
        PaintAlpha(*layer->GetRenderOffscreen(), [](int32_t x, int32_t y) { return x == 4 && y == 4 ? 255u : 0u; });
        auto edge = Edge(layer, width);
        // The pass still reports 1 when no kernel can be made. The level has to read 0 even on the
        // painted pixel, so the layer's own alpha must not leak into the edge.
        EXPECT_EQ(edge->RenderEdgeEffect(Request(layer), SEffectRenderMipmapSet{}, {}, SRect{0, 0, 0, 0}), 1);
        EXPECT_EQ(Alpha(*edge->edgeCache->GetLevel(0), 4, 4), 0u);
        EXPECT_EQ(Alpha(*edge->edgeCache->GetLevel(0), 5, 4), 0u);
    }
}

// The caches here hold levels 0 to 2. Asking for a deeper one has to end quietly with the usual
// answer 1, without a throw.
TEST_F(LayerEffectPassesTest, LevelsTheCacheLacksDrawNothing) {
    auto layer = Layer(64, 64, 1);
    PaintAlpha(*layer->GetRenderOffscreen(), [](int32_t x, int32_t y) { return x == 20 && y == 20 ? 255u : 0u; });
    layer->GetRenderMipmap()->BuildLevelsToQuarter(0, 0, true);
    auto info = Edge(layer, 3.0);
    // Edge() made only the edge cache, as the other two switches were still off. Each of the
    // others is switched on first and then gets its own update call.
    info->toneEnabled = 1;
    info->UpdateToneCache(layer, 1);
    info->lineEnabled = 1;
    info->UpdateLineCache(layer, 1);
    ASSERT_EQ(info->edgeCache->GetLevelCount(), 3);
    for (int32_t level : {3, 5, 8}) {
        SCOPED_TRACE(level);
        auto request = Request(layer);
        // ldexp gives 2 to the power of -level, so level 3 is drawn at 0.125. Both level fields
        // and the scale have to agree for the request to describe one level.
        request.displayLevel = request.passLevel = level;
        request.scale = std::ldexp(1.0, -level);
        EXPECT_NO_THROW(EXPECT_EQ(info->RenderEdgeEffect(request, SEffectRenderMipmapSet{}, {}, SRect{0, 0, 0, 0}), 1));
        EXPECT_NO_THROW(EXPECT_EQ(info->RenderToneEffect(request, SEffectRenderMipmapSet{}, {}, 0), 1));
        EXPECT_NO_THROW(EXPECT_EQ(info->RenderLineEffect(request, SEffectRenderMipmapSet{}, {}), 1));
        // Now the displayed level exists while the pass level does not, so the line effect has to
        // check the two separately.
        request.displayLevel = 2;
        EXPECT_NO_THROW(info->RenderLineEffect(request, SEffectRenderMipmapSet{}, {}));
    }
    // Level 2 exists: the pass there draws the reduced disc.
    auto request = Request(layer);
    // All five fields change together: level 2 is a quarter of the size, so image and rectangle
    // must be those of the reduced level. Leaving the level 0 image in place would read pixels at
    // the wrong scale.
    request.displayLevel = request.passLevel = 2;
    request.scale = 0.25;
    request.levelImage = layer->GetRenderMipmap()->GetLevel(2);
    request.rect = request.levelImage->GetBounds();
    info->RenderEdgeEffect(request, SEffectRenderMipmapSet{}, {}, SRect{0, 0, 0, 0});
    // The painted pixel (20, 20) lands on (5, 5) after division by 4. Only a non-zero value is
    // asked for, since the exact one depends on how the mipmap averages a single pixel.
    EXPECT_GT(Alpha(*info->edgeCache->GetLevel(2), 5, 5), 0u);
}

namespace {
// The hook takes no arguments, so the milliseconds it should add come in through this variable. It
// has to be set before each pass that is meant to seem slow.
int32_t g_advance = 0;
void AdvanceInsidePass() { w32c::clock::Advance(uint64_t(g_advance)); }
} // namespace

// The body uses EXPECT and no ASSERT, because a failed ASSERT would return before the old hook and
// the normal clock are put back, and later tests would run with both changed.
TEST_F(LayerEffectPassesTest, SlowTimedEdgePassDefersUntilTheStateWordIsZero) {
    w32c::clock::EnableTestClock();
    const EdgePassHook old = SetEdgePassTestHook(&AdvanceInsidePass);
    struct Case {
        const char* name;
        // timed goes into the state word, advance is how long the pass seems to last. The limit is
        // inclusive: 30 ms defers and 29 ms does not, while an untimed pass never defers here,
        // even at 100 ms.
        int32_t timed, advance, deferred;
    } cases[] = {
        {"timed and 30 ms", 1, 30, 1},
        {"timed and 29 ms", 1, 29, 0},
        {"untimed and 100 ms", 0, 100, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto layer = Layer(32, 32, 1);
        PaintAlpha(*layer->GetRenderOffscreen(), [](int32_t x, int32_t y) { return x == 10 && y == 10 ? 255u : 0u; });
        auto info = Edge(layer, 0.0);
        info->SetStateWord(c.timed);
        g_advance = c.advance;
        info->RenderEdgeEffect(Request(layer), SEffectRenderMipmapSet{}, {}, SRect{0, 0, 0, 0});
        EXPECT_EQ(info->edgeDeferred, c.deferred);
        // The slow pass itself still draws in full; a deferral affects only the passes after it.
        // 127 is the value beside a lone opaque pixel at width 0.
        EXPECT_EQ(Alpha(*info->edgeCache->GetLevel(0), 11, 10), 127u);
        if (!c.deferred) continue;
        // Deferred: the next pass only clears and marks its rectangle.
        info->edgeCache->InvalidateLevels(false);
        // The level was invalidated just before, so this pass has work to do. It must leave 0
        // where 127 stood and still mark the rectangle clean, or it would be asked for again and
        // again.
        info->RenderEdgeEffect(Request(layer), SEffectRenderMipmapSet{}, {}, SRect{0, 0, 0, 0});
        EXPECT_EQ(Alpha(*info->edgeCache->GetLevel(0), 11, 10), 0u);
        EXPECT_TRUE(info->edgeCache->GetLevel(0)->IsRectClean(0, 0, 32, 32));
        // A non-zero word returns false and leaves the deferral in place. Only zero lifts it and
        // returns true.
        EXPECT_FALSE(info->SetStateWord(1));
        EXPECT_EQ(info->edgeDeferred, 1);
        EXPECT_TRUE(info->SetStateWord(0));
        // The hook is still installed, so its step goes back to 0 before the redraw that must
        // bring the 127 back.
        g_advance = 0;
        info->edgeCache->InvalidateLevels(false);
        info->RenderEdgeEffect(Request(layer), SEffectRenderMipmapSet{}, {}, SRect{0, 0, 0, 0});
        EXPECT_EQ(Alpha(*info->edgeCache->GetLevel(0), 11, 10), 127u);
    }
    SetEdgePassTestHook(old);
    w32c::clock::DisableTestClock();
}

// The watercolour edge of one block is what the brush's filter gives with radius and blur times the
// scale and the powers divided by 100.
TEST_F(LayerEffectPassesTest, WaterEdgeReceivesItsSettings) {
    auto layer = Layer(64, 64, 1);
    // A disc of even alpha 150 around (30, 28) with a radius of about 17.3, well clear of the
    // image border, so the filter sees a full outline.
    PaintAlpha(*layer->GetRenderOffscreen(), [](int32_t x, int32_t y) {
        return (x - 30) * (x - 30) + (y - 28) * (y - 28) < 300 ? 150u : 0u;
    });
    auto info = std::make_shared<ZTLayerEffectInfo>();
    info->edgeEnabled = 1;
    info->waterEdge = 1;
    // The powers are percentages here and fractions in the filter: 80 and 30 become the 0.8 and
    // 0.3 passed to SetParameters below. The two must be changed together.
    info->waterEdgeRadius = 4.0;
    info->waterEdgeAlphaPower = 80.0;
    info->waterEdgeValuePower = 30.0;
    info->waterEdgeBlur = 0.0;
    info->UpdateEffectCaches(layer, 1);
    ASSERT_TRUE(info->edgeCache);
    EXPECT_EQ(info->edgeCache->GetBaseLevel()->GetChannelOrder(), 1);
    info->RenderEdgeEffect(Request(layer), SEffectRenderMipmapSet{}, {}, SRect{0, 0, 0, 0});
    // The same filter run by hand.
    auto source = layer->GetRenderOffscreen();
    auto work = ZTVOffscreen::Create();
    work->InitKind(64, 64, 2, 1);
    {
        ZTVOffscreenAccessor fix(work.get());
        fix.Lock(1, work->GetBounds());
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x) {
                const uint32_t v = rendertest::ReadPixel(*source, x, y).alpha;
                // Widens an 8-bit alpha to the filter's range of about 32768: 150 becomes 75 x 256
                // + 150 = 19350, and 255 becomes 32767. Pixels without an address are skipped.
                if (fix.PixelAddress(x, y)) fix.SetPixel(((v >> 1) << 8) | v, 0, 0, 0);
            }
    }
    ZTBrushWaterEdge filter;
    filter.SetParameters(4.0, 0.8, 0.3, 0.0);
    filter.SetEnabled(1);
    // The filter gets the widened copy to work on and the untouched layer image beside it, so
    // source must keep its pixels until the loop ends.
    filter.SetImages(work, ZTVOffscreen::CreateSharedCopy(source), nullptr, source->GetBounds());
    SRect all{0, 0, 64, 64};
    filter.Apply(all);
    // Apply prepares the whole area first, then the per-pixel calls run between BeginRect and
    // EndRect. Moving ApplyToAlpha outside that pair would break the order used here.
    filter.BeginRect(SRect{0, 0, 64, 64});
    int32_t compared = 0, rim = 0;
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            int32_t a = int32_t(rendertest::ReadPixel(*work, x, y).alpha);
            uint32_t expected = 0;
            if (a != 0) {
                filter.ApplyToAlpha(x, y, a);
                // Brings the filter's value back to 8 bits: 32767 gives 32766 >> 7 = 255. Zero has
                // to be left out, since 0 - 1 as an unsigned number would shift down to 33554431.
                if (a != 0) expected = uint32_t(a - 1) >> 7;
            }
            EXPECT_EQ(Alpha(*info->edgeCache->GetLevel(0), x, y), expected) << x << "," << y;
            ++compared;
            if (expected > 0 && expected < 255) ++rim;
        }
    filter.EndRect();
    EXPECT_EQ(compared, 64 * 64);
    // Without some values strictly between 0 and 255 the comparison could pass on two empty
    // images.
    EXPECT_GT(rim, 0);
}

// A solid edge needs only alpha, so its cache has order 1. A watercolour edge takes the layer's
// own order, or 17 under a grey preview. Line and tone use 17 unless the layer is alpha only, and
// tone area kind 1 brings the tone down to 1.
TEST_F(LayerEffectPassesTest, CacheChannelOrders) {
    struct Case {
        const char* name;
        int32_t order, waterEdge, toneArea, preview;
        int32_t edge, line, tone;
    } cases[] = {
        {"colour, solid edge", 33, 0, 0, 0, 1, 17, 17},
        {"colour, watercolour edge", 33, 1, 0, 0, 33, 17, 17},
        {"colour, watercolour edge under a grey preview", 33, 1, 0, 1, 17, 17, 17},
        {"grey", 17, 1, 0, 0, 17, 17, 17},
        {"alpha only", 1, 1, 0, 0, 1, 1, 1},
        {"colour, tone area kind 1", 33, 0, 1, 0, 1, 17, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto layer = Layer(40, 30, c.order);
        // The preview type counts only once its use is switched on, so both calls are needed. The
        // other cases leave the layer without one.
        if (c.preview) {
            SPreviewRenderColorType preview;
            preview.index = c.preview;
            SetLayerPreviewColorType(layer, preview);
            SetLayerUsePreviewColorType(layer, 1);
        }
        ZTLayerEffectInfo info;
        info.edgeEnabled = info.lineEnabled = info.toneEnabled = 1;
        info.waterEdge = c.waterEdge;
        info.toneAreaKind = c.toneArea;
        info.UpdateEffectCaches(layer, 0);
        ASSERT_TRUE(info.edgeCache && info.lineCache && info.toneCache);
        EXPECT_EQ(info.edgeCache->GetBaseLevel()->GetChannelOrder(), c.edge);
        EXPECT_EQ(info.lineCache->GetBaseLevel()->GetChannelOrder(), c.line);
        EXPECT_EQ(info.toneCache->GetBaseLevel()->GetChannelOrder(), c.tone);
        EXPECT_EQ(info.edgeCache->GetBaseLevel()->GetWidth(), 40);
        EXPECT_EQ(info.edgeCache->GetLevelCount(), 3);
        // Kept while nothing changed; a switched-off effect drops its cache.
        const auto kept = info.edgeCache;
        // kept holds the old cache alive, so a rebuilt cache could not reuse its address and pass
        // the comparison by accident.
        info.UpdateEdgeCache(layer, 0);
        EXPECT_EQ(info.edgeCache, kept);
        info.edgeEnabled = 0;
        info.UpdateEdgeCache(layer, 0);
        EXPECT_FALSE(info.edgeCache);
        // Clones are laid out alike and stale.
        SEffectRenderMipmapSet set;
        // The edge cache was dropped just above, so its clone is absent too. The line clone copies
        // size and order, but its pixels are not clean: a pass has to draw it before use.
        info.CloneEffectCaches(set);
        EXPECT_FALSE(set.edge);
        ASSERT_TRUE(set.line);
        EXPECT_EQ(set.line->GetBaseLevel()->GetChannelOrder(), c.line);
        EXPECT_FALSE(set.line->GetBaseLevel()->IsRectClean(0, 0, 40, 30));
    }
}

// The tone screen of a grey layer: drawn where the layer has pixels, nothing over empty blocks; draft
// output draws dot kind 7 as dot kind 1.
TEST_F(LayerEffectPassesTest, ToneDraftDotKindAndEmptyBlocks) {
    // Runs the tone pass with the given dot kind; full = 0 asks for draft output. The layer is 300
    // wide but has pixels only up to x = 255, which leaves the second block empty.
    const auto toned = [&](int32_t dotKind, int32_t full) {
        auto layer = Layer(300, 64, 1);
        PaintAlpha(*layer->GetRenderOffscreen(), [](int32_t x, int32_t) { return x < 256 ? 128u : 0u; });
        auto info = std::make_shared<ZTLayerEffectInfo>();
        info->toneEnabled = 1;
        info->toneDotKind = dotKind;
        info->UpdateEffectCaches(layer, 1);
        auto request = Request(layer);
        request.fullOutput = full;
        EXPECT_EQ(info->RenderToneEffect(request, SEffectRenderMipmapSet{}, {}, 0), 1);
        return AlphaPlane(*info->toneCache->GetLevel(0));
    };
    const auto draft7 = toned(7, 0), draft1 = toned(1, 0);
    EXPECT_TRUE(draft7.bytes == draft1.bytes);
    // Full output keeps dot kind 7, which screens otherwise.
    EXPECT_FALSE(toned(7, 1).bytes == toned(1, 1).bytes);
    int32_t dots = 0, beyond = 0;
    // Columns 0 to 255 must hold some dots and columns 256 to 299 none, even though the request
    // covers all 300.
    for (int32_t y = 0; y < draft1.height; ++y)
        for (int32_t x = 0; x < draft1.width; ++x) {
            if (x < 256) dots += *draft1.At(y, x) != 0;
            else beyond += *draft1.At(y, x) != 0;
        }
    EXPECT_GT(dots, 0) << "the screen over the layer's pixels";
    EXPECT_EQ(beyond, 0) << "no screen over a block without data";
}

// An edge that takes the layer through its mask: the square's right half is masked out, so only its left
// half is bordered; without the switch the whole square is.
TEST_F(LayerEffectPassesTest, EdgeThroughTheMask) {
    for (int32_t usesMask : {1, 0}) {
        SCOPED_TRACE(usesMask);
        auto layer = Layer(64, 64, 33);
        rendertest::Paint(*layer->GetRenderOffscreen(), [](int32_t x, int32_t y, int32_t c) -> uint32_t {
            return c == 0 ? (x >= 16 && x < 48 && y >= 16 && y < 48 ? 255u : 0u) : 60u;
        });
        auto mask = rendertest::MakeImage(64, 64, 1, 1);
        PaintAlpha(*mask, [](int32_t x, int32_t) { return x < 32 ? 255u : 0u; });
        auto info = Edge(layer, 2.0);
        info->effectUsesMask = usesMask;
        auto request = Request(layer);
        // The mask is shown and passed in both runs, so effectUsesMask alone makes the difference.
        request.maskShown = 1;
        request.maskLevelImage = mask;
        info->RenderEdgeEffect(request, SEffectRenderMipmapSet{}, {}, SRect{0, 0, 0, 0});
        auto level = info->edgeCache->GetLevel(0);
        EXPECT_EQ(Alpha(*level, 14, 30), 255u) << "left side bordered";
        // x = 49 is two pixels from the square's last column 47, but 18 from column 31, the last
        // one the mask lets through.
        EXPECT_EQ(Alpha(*level, 49, 30), usesMask ? 0u : 255u) << "right side";
        EXPECT_EQ(Alpha(*level, 40, 14), usesMask ? 0u : 255u) << "above the masked half";
        EXPECT_EQ(Alpha(*level, 20, 14), 255u) << "above the shown half";
    }
}

// Soft edges, ramps and noise under widths whose disc rims differ from a round threshold: every pixel
// must match the output recorded from the stamping pass.
TEST_F(LayerEffectPassesTest, SoftEdgesMatchRecordedOutput) {
    struct Shape {
        const char* name;
        std::function<uint32_t(int32_t, int32_t)> alpha;
    };
    const Shape shapes[] = {
        {"disc",
         [](int32_t x, int32_t y) {
             // Distance from the rim, which falls off over one pixel: at 17.3 from the centre the
             // alpha is 127, half a pixel further in it is 255 and half a pixel further out 0.
             const double d = std::sqrt(double((x - 40) * (x - 40) + (y - 33) * (y - 33))) - 17.3;
             return uint32_t(std::clamp(0.5 - d, 0.0, 1.0) * 255.0);
         }},
        {"ramp", [](int32_t x, int32_t y) { return (x > 30 && x < 60 && y > 20 && y < 50) ? uint32_t((x * 9) % 256) : 0u; }},
        {"noise",
         [](int32_t x, int32_t y) {
             // Values above 252 are lowered by 100, so 253 becomes 153 and the specks are partly
             // transparent. Column 70 adds an opaque line below y = 40.
             const uint32_t v = rendertest::PatternValue(5, x, y, 0, false);
             return v > 252 ? v - 100 : (x == 70 && y > 40) ? 255u : 0u;
         }},
        {"specks", [](int32_t x, int32_t y) { return (x % 61 == 3 && y % 47 == 5) ? uint32_t(40 + x) : 0u; }},
    };
    const double widths[] = {0.0, 0.5, 1.0, 2.5, 6.5, 13.5, 15.5, 18.5, 21.25};
    std::ostringstream seen;
    for (const auto& shape : shapes)
        for (double width : widths) {
            auto layer = Layer(96, 80, 33);
            PaintAlpha(*layer->GetRenderOffscreen(), shape.alpha);
            auto info = Edge(layer, width);
            info->RenderEdgeEffect(Request(layer), SEffectRenderMipmapSet{}, {}, SRect{0, 0, 0, 0});
            auto& out = *info->edgeCache->GetLevel(0);
            uint64_t hash = 1469598103934665603ull;
            // Rows outside, columns inside: the hash depends on the order of the pixels, so
            // changing this loop or the xor-then-multiply step would void every recorded value.
            for (int32_t y = 0; y < 80; ++y)
                for (int32_t x = 0; x < 96; ++x) hash = (hash ^ Alpha(out, x, y)) * 1099511628211ull;
            seen << std::hex << hash << ",";
        }
    // Nine widths for each shape in turn, as hex without leading zeros. Entry n, counted from 0,
    // is shape n / 9 and width n % 9: entry 25 is the noise at width 18.5.
    EXPECT_EQ(seen.str(),
              "36ed1bda20cc8a04,b683041da19b25b0,2fd0b7de7f4a1fc0,1137dcfb521cf0bc,99b07b6a73855c74,a29e25e5f1cb5ed0,"
              "583e68777132b564,952ed6e19ef0880,33a0fa62880ba9c2,7c9d830b3c2ec9fa,e22d78f118351581,45bd6458f5a5f503,"
              "46d6043e6ce7f3c2,353f00989f4b557a,9db1f96b17e7960e,b66ba458126d7f6e,33c708da32dc0962,d34877dd40caff79,"
              "9940f4a621c35354,a0e8577eb0cd5e4b,bb504362a68d2320,bd25a387903573c3,a50b99a22213b262,2fff3fdb8f958310,"
              "98840cf0bba56f30,38888d37e1ed983,38888d37e1ed983,1bbf1c9901b765e3,798ab232ac4232a3,6c9acdae7660444b,"
              "375f11bc7a584087,64a1b2c551d662bf,6b0187e588e5a532,d91a862f252ce74c,f184fcfa012bd2a1,31b4001b162f6ae2,");
}
