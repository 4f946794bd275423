// The solid edge drawn over many stale blocks at once against the same edge drawn one block at a time,
// at widths up to the bound, for shapes that cross block edges, at both depths and through a mask; and
// the edge at the bound against the distances to the opaque pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

#include "framework/document/render/ZTLayerEffectInfo.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/document/tests/EdgeDilationTestKit.h"
#include "framework/document/tests/ProjectTestKit.h"
#include "framework/document/tests/RenderTestKit.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "testkit/ImagePlanes.h"

using namespace projecttest;

namespace {

constexpr int32_t kWide = 600, kHigh = 560, kBlock = 256;

struct SEdgeShape {
    const char* name;
    std::function<uint32_t(int32_t, int32_t)> alpha;
};

// Opaque lines on and beside block edges, a square across a block corner, an anti-aliased disc on the
// corner of four blocks, soft specks at block edges and a ramp, and a disc with a soft rim wide enough
// that every alpha level is a ring across the blocks.
const SEdgeShape kShapes[] = {
    {"lines",
     [](int32_t x, int32_t y) {
         const bool line = x == kBlock - 1 || x == kBlock || y == 2 * kBlock + 1 || (x + 2 * y) % 211 == 0 ||
                           (x > 240 && x < 300 && y > 500 && y < 530);
         return line ? 255u : 0u;
     }},
    {"disc",
     [](int32_t x, int32_t y) {
         const double d = std::sqrt(double((x - kBlock) * (x - kBlock) + (y - kBlock) * (y - kBlock))) - 31.3;
         return uint32_t(std::clamp(0.5 - d, 0.0, 1.0) * 255.0);
     }},
    {"specks",
     [](int32_t x, int32_t y) {
         if ((x % kBlock == 0 || x % kBlock == kBlock - 1) && y % 37 == 5) return uint32_t(30 + y % 200);
         if (x > 500 && x < 560 && y > 250 && y < 262) return uint32_t((x * 7) % 256);
         return rendertest::PatternValue(3, x, y, 0, false) > 254 ? 255u : 0u;
     }},
    {"soft rim",
     [](int32_t x, int32_t y) {
         const double d = std::hypot(double(x - kBlock - 20), double(y - kBlock + 9)) - 180.0;
         return uint32_t(std::clamp(0.5 - d / 60.0, 0.0, 1.0) * 255.0);
     }},
};

class SolidEdgeAreaTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        canvas = NewCanvas(project, kWide, kHigh);
    }
    std::shared_ptr<ZTLayer> Layer(int32_t bytes, const SEdgeShape& shape, int32_t wide = kWide, int32_t high = kHigh) {
        auto layer = ZTLayer::CreateWithColorType(canvas, wide, high, SLayerColorType{}, 1, wide, high);
        auto image = ZTVOffscreen::CreateElement(layer);
        image->InitKind(wide, high, bytes, 33);
        layer->SetRenderOffscreen(image, true);
        rendertest::Paint(*image, [&](int32_t x, int32_t y, int32_t c) { return c == 0 ? shape.alpha(x, y) : 90u; });
        return layer;
    }
    static SLayerEffectRenderRequest Request(const std::shared_ptr<ZTLayer>& layer, const SRect& rect,
                                             const std::shared_ptr<ZTVOffscreen>& mask) {
        SLayerEffectRenderRequest r;
        r.levelImage = layer->GetRenderOffscreen();
        r.mipmap = layer->GetRenderMipmap();
        r.rect = rect;
        if (mask) {
            r.maskShown = 1;
            r.maskLevelImage = mask;
        }
        return r;
    }
    // The edge cache's base level after the requests, in order, each over its rectangle; then, with `stale`,
    // after those parts were marked changed and the last request made again.
    static std::vector<uint32_t> Render(const std::shared_ptr<ZTLayer>& layer, double width,
                                        const std::shared_ptr<ZTVOffscreen>& mask, const std::vector<SRect>& rects,
                                        const std::vector<SRect>& stale = {}) {
        ZTLayerEffectInfo info;
        info.edgeEnabled = 1;
        info.edgeWidth = width;
        info.effectUsesMask = mask ? 1 : 0;
        info.UpdateEffectCaches(layer, 1);
        for (const SRect& rect : rects)
            info.RenderEdgeEffect(Request(layer, rect, mask), SEffectRenderMipmapSet{}, {}, SRect{0, 0, 0, 0});
        auto& level = *info.edgeCache->GetLevel(0);
        if (!stale.empty()) {
            for (const SRect& part : stale) level.AddUpdateRect(part.left, part.top, part.right, part.bottom);
            info.RenderEdgeEffect(Request(layer, rects.back(), mask), SEffectRenderMipmapSet{}, {}, SRect{0, 0, 0, 0});
        }
        return AlphaOf(level);
    }
    // The alpha of every pixel, row by row.
    static std::vector<uint32_t> AlphaOf(ZTVOffscreen& level) {
        const int32_t wide = level.GetWidth(), high = level.GetHeight();
        std::vector<uint32_t> alpha(size_t(wide) * size_t(high), 0);
        ZTVOffscreenAccessor in(&level);
        if (in.Lock(0, level.GetBounds()) != 1) return alpha;
        const bool two = in.GetChannelBytes() == 2;
        for (int32_t y = 0; y < high; ++y)
            for (int32_t x = 0; x < wide; ++x)
                if (in.PixelAddress(x, y) && in.AlphaAddress())
                    alpha[size_t(y) * size_t(wide) + size_t(x)] =
                        two ? *reinterpret_cast<const uint16_t*>(in.AlphaAddress()) : *in.AlphaAddress();
        return alpha;
    }

    Project project;
    std::shared_ptr<ZTCanvas> canvas;
};

// Every block's rectangle, row by row.
std::vector<SRect> EachBlock(int32_t wide = kWide, int32_t high = kHigh) {
    std::vector<SRect> blocks;
    for (int32_t y = 0; y < high; y += kBlock)
        for (int32_t x = 0; x < wide; x += kBlock)
            blocks.push_back(SRect{x, y, std::min(x + kBlock, wide), std::min(y + kBlock, high)});
    return blocks;
}

int64_t Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int64_t count = 0;
    for (size_t i = 0; i < a.size(); ++i) count += a[i] != b[i] ? 1 : 0;
    return count;
}

} // namespace

// The blocks drawn together (the whole layer, or first four across the centre and then the rest) give the
// very bytes of the blocks drawn one by one; the hashes are those of the one-by-one drawing.
TEST_F(SolidEdgeAreaTest, SharedAreaMatchesBlockByBlock) {
    const SRect whole{0, 0, kWide, kHigh};
    const SRect centre{0, 0, 2 * kBlock, 2 * kBlock};
    auto mask = rendertest::MakeImage(kWide, kHigh, 1, 1);
    rendertest::Paint(*mask, [](int32_t x, int32_t y, int32_t c) { return c == 0 && x + y < 700 ? 255u : 0u; });
    struct SCase {
        int32_t bytes;
        bool masked;
    };
    const SCase cases[] = {{1, false}, {2, false}, {1, true}};
    std::ostringstream seen;
    for (const auto& shape : kShapes)
        for (const SCase& c : cases)
            for (double width : {0.0, 3.0, 6.5, 20.0, 41.5, 100.0}) {
                SCOPED_TRACE(::testing::Message() << shape.name << " bytes " << c.bytes << " masked " << c.masked
                                                  << " width " << width);
                auto layer = Layer(c.bytes, shape);
                const auto layerMask = c.masked ? mask : nullptr;
                const auto oneByOne = Render(layer, width, layerMask, EachBlock());
                EXPECT_EQ(Differing(Render(layer, width, layerMask, {whole}), oneByOne), 0);
                EXPECT_EQ(Differing(Render(layer, width, layerMask, {centre, whole}), oneByOne), 0);
                uint64_t hash = 1469598103934665603ull;
                int64_t marked = 0;
                for (uint32_t a : oneByOne) {
                    hash = (hash ^ a) * 1099511628211ull;
                    marked += a != 0 ? 1 : 0;
                }
                EXPECT_GT(marked, 0);
                seen << std::hex << hash << ",";
            }
    EXPECT_EQ(seen.str(),
              "c9712efb9d066a2c,2f7769b4faa926bc,3e238194d4b26c72,f7b6561dc058d0cf,ce473c50ed106e0,"
              "2a7b2d905cf74d03,7a2457859325192c,3e1d6add1212ddbc,3a47456d7863d372,13b899d35e226ecf,"
              "5b1787d5a0ea39e0,eaf386cb89889903,b30aa698453dad82,8962039bc3c7c53c,191fa2f066e40d9b,"
              "9c0deb12f3658673,4d659bacd72062b3,8c21dcde7b68d52e,fd5952a29154b3c0,d42723055edf37c8,"
              "2c3287e72167a5e8,57e9265f287def28,9c9836f1920defe4,1ad3f6b5235dc868,c0af697473e2ac0,115c5c4142ca4c8,"
              "4e8b9c0ee6b80ce8,2725a3113f328428,b5d6e73446f74e4,7bde3fa06d23168,fd5952a29154b3c0,d42723055edf37c8,"
              "2c3287e72167a5e8,57e9265f287def28,9c9836f1920defe4,1ad3f6b5235dc868,4ecdae4bb5870ef9,"
              "7d6419b3fa529eab,eb9d347cebad9fe6,6129f24ea27b2caf,2a7b2d905cf74d03,2a7b2d905cf74d03,"
              "b4af734d054c20f9,fdaf4b89040f74ab,5503dc5ddb6cbce6,32f8fd3dfb7f4aaf,eaf386cb89889903,"
              "eaf386cb89889903,3f46f7e79236236d,2298b455ccaa06f8,650669e11aacc73d,e43fbaf9361bf7d0,"
              "db86fb3f3b3e7b59,e4eb08d2c64acffd,4640ff9d49072560,3a6257ba89874d9c,8775087b02d244a4,"
              "b505f2de11fe77ec,74afe70fa03f2f4b,1386825feedb2319,b280ce5769979e60,192ab4850fd54c9c,"
              "c961435c55f535a4,7063877df27440ec,8e846be95f34e54b,4c82fdac7aa2dd19,5a7c5d55ae85bb6b,"
              "bb74bb51ca11d379,e2a6e9b5203d8478,6da1e7d7392f38a1,1cd598d23aa051a3,3e64458ebb64384e,");
}

// Opaque lines across block edges at wide widths: the fully covered pixels are those within R of an opaque
// one, and nothing is marked past R + 1.
TEST_F(SolidEdgeAreaTest, WideEdgeMatchesDiscDilation) {
    std::vector<std::string> lines;
    for (double width : {41.5, ZTLayerEffectInfo::kMostEdgeWidth}) {
        auto layer = Layer(1, kShapes[0]);
        const auto alpha = Render(layer, width, nullptr, {SRect{0, 0, kWide, kHigh}});
        testkit::Plane in = testkit::MakePlane(kHigh, kWide, 1), out = testkit::MakePlane(kHigh, kWide, 1);
        for (int32_t y = 0; y < kHigh; ++y)
            for (int32_t x = 0; x < kWide; ++x) {
                *in.At(y, x) = uint8_t(kShapes[0].alpha(x, y));
                *out.At(y, x) = uint8_t(alpha[size_t(y) * kWide + size_t(x)]);
            }
        const std::string name = "wide" + std::to_string(int32_t(width * 10));
        testkit::WritePlane(name + "in", in);
        testkit::WritePlane(name + "out", out);
        lines.push_back(name + " " + std::to_string(width + 0.5));
    }
    edgetest::ExpectEdgesMatchDiscDilation(lines, 10000);
}

// On a layer much wider than the blocks, soft and opaque art at both ends: parts of blocks far apart (two
// corners, and one across a block edge between them) redrawn after the whole give the whole's bytes, which
// are those of the blocks drawn one by one.
TEST_F(SolidEdgeAreaTest, FarApartStalePartsMatchTheWhole) {
    constexpr int32_t wide = 11 * kBlock + 37, high = kBlock + 50;
    canvas = NewCanvas(project, wide, high);
    const SEdgeShape ends{"ends", [](int32_t x, int32_t y) {
                              const double d = std::hypot(double(x - 150), double(y - 140)) - 70.0;
                              if (x < kBlock + 40) return uint32_t(std::clamp(0.5 - d / 30.0, 0.0, 1.0) * 255.0);
                              const bool line = x == wide - kBlock - 1 || (x > wide - 200 && (x + y) % 97 == 0);
                              return line ? 255u : (x > wide - 120 && y % 41 == 3 ? uint32_t(x % 250 + 1) : 0u);
                          }};
    const SRect whole{0, 0, wide, high};
    const std::vector<SRect> parts = {SRect{0, 0, 40, 30}, SRect{wide - 50, high - 20, wide, high},
                                      SRect{6 * kBlock - 9, 100, 6 * kBlock + 7, 120}, SRect{200, 250, 300, high}};
    for (int32_t bytes : {1, 2})
        for (double width : {3.0, 41.5, ZTLayerEffectInfo::kMostEdgeWidth}) {
            SCOPED_TRACE(::testing::Message() << "bytes " << bytes << " width " << width);
            auto layer = Layer(bytes, ends, wide, high);
            const auto drawn = Render(layer, width, nullptr, {whole});
            EXPECT_EQ(Differing(Render(layer, width, nullptr, EachBlock(wide, high)), drawn), 0);
            EXPECT_EQ(Differing(Render(layer, width, nullptr, {whole}, parts), drawn), 0);
            int64_t marked = 0;
            for (uint32_t a : drawn) marked += a != 0 ? 1 : 0;
            EXPECT_GT(marked, 10000);
        }
}

// Requests over parts of blocks (as a layer placed off the block grid gives them), one after another over
// the whole layer, and blocks drawn one by one, draw what the one request over the whole draws, for each
// pass that marks its blocks up to date: a block is up to date only once all of its stale part is drawn,
// and a shared work area reaches as far as the pass reads.
TEST_F(SolidEdgeAreaTest, RequestsOverPartsOfBlocksMatchTheWhole) {
    enum class EPass { solid, water, tone };
    struct SPassCase {
        EPass pass;
        double radius, blur;
    };
    const SPassCase passes[] = {{EPass::solid, 0, 0},
                                {EPass::water, 5.0, 10.0},
                                {EPass::water, ZTLayerEffectInfo::kMostWaterEdgeRadius, ZTLayerEffectInfo::kMostWaterEdgeBlur},
                                {EPass::water, 2.5, 0.0},
                                {EPass::tone, 0, 0}};
    const auto drawn = [](const std::shared_ptr<ZTLayer>& layer, const SPassCase& c, const std::vector<SRect>& rects) {
        ZTLayerEffectInfo info;
        info.edgeEnabled = c.pass == EPass::tone ? 0 : 1;
        info.edgeWidth = 41.5;
        info.waterEdge = c.pass == EPass::water ? 1 : 0;
        info.waterEdgeRadius = c.radius;
        info.waterEdgeBlur = c.blur;
        info.toneEnabled = c.pass == EPass::tone ? 1 : 0;
        info.UpdateEffectCaches(layer, 1);
        for (const SRect& rect : rects) {
            const auto request = Request(layer, rect, nullptr);
            if (c.pass == EPass::tone) info.RenderToneEffect(request, SEffectRenderMipmapSet{}, {}, 0);
            else info.RenderEdgeEffect(request, SEffectRenderMipmapSet{}, {}, SRect{0, 0, 0, 0});
        }
        return AlphaOf(*(c.pass == EPass::tone ? info.toneCache : info.edgeCache)->GetLevel(0));
    };
    const SRect whole{0, 0, kWide, kHigh};
    const std::vector<std::vector<SRect>> splits = {
        {SRect{0, 0, 100, kHigh}, SRect{100, 0, kWide, kHigh}},
        {SRect{-37, -20, 219, 236}, SRect{219, -20, 475, 236}, SRect{475, -20, 731, 236}, SRect{-37, 236, kWide, kHigh}},
        {SRect{300, 200, 301, 201}, whole},
        EachBlock(),
    };
    for (const auto& shape : kShapes)
        for (size_t p = 0; p < std::size(passes); ++p) {
            auto layer = Layer(1, shape);
            const auto once = drawn(layer, passes[p], {whole});
            int64_t marked = 0;
            for (uint32_t a : once) marked += a != 0 ? 1 : 0;
            EXPECT_GT(marked, 0) << shape.name << " pass " << p;
            for (size_t i = 0; i < std::size(splits); ++i) {
                SCOPED_TRACE(::testing::Message() << shape.name << " pass " << p << " split " << i);
                EXPECT_EQ(Differing(drawn(layer, passes[p], splits[i]), once), 0);
            }
        }
}

// The widest edge a record keeps gives the same bytes drawn together or block by block.
TEST_F(SolidEdgeAreaTest, TheWidestEdgeMatchesBlockByBlock) {
    const SRect whole{0, 0, kWide, kHigh};
    const SRect centre{0, 0, 2 * kBlock, 2 * kBlock};
    for (const auto& shape : kShapes) {
        SCOPED_TRACE(shape.name);
        auto layer = Layer(1, shape);
        const double width = ZTLayerEffectInfo::kMostEdgeWidth;
        const auto oneByOne = Render(layer, width, nullptr, EachBlock());
        EXPECT_EQ(Differing(Render(layer, width, nullptr, {whole}), oneByOne), 0);
        EXPECT_EQ(Differing(Render(layer, width, nullptr, {centre, whole}), oneByOne), 0);
        int64_t marked = 0;
        for (uint32_t a : oneByOne) marked += a != 0 ? 1 : 0;
        EXPECT_GT(marked, 0);
    }
}
