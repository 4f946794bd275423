// Rasterised copies of layers: fill colours into colour, grey and monochrome images against a Python model
// of the luma, a monochrome fill rasterised into grey, raster pixels over white, the look taken over, and
// the layers that give no copy.
#include <gtest/gtest.h>

#include <sstream>

#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/canvas/ZTRasterizeLayer.h"
#include "framework/document/parameters/ZTFilterLayerUtility.h"
#include "framework/document/parameters/ZTMonochromeFillLayerUtility.h"
#include "framework/document/parameters/ZTResizableLayerUtility.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/document/tests/ProjectTestKit.h"
#include "framework/document/tests/RenderTestKit.h"
#include "framework/raster/ZTVOffscreen.h"
#include "testkit/PythonOracle.h"

using namespace projecttest;

namespace {

// Turns layers into image layers through MakeImageLayerFromLayer or RasterizeLayer and compares
// single pixels of the copy with values worked out by hand. The fixture gets canvas and root from
// CanvasTest, the test bodies build their layers on these, and ImageOf fetches the pixels of the
// copy. The two-byte test makes a project of its own, and the luma test fills bare images without
// a layer. Pixels come back from ReadPixel with colour in the order blue, green, red, so c[2] is
// red and c[0] is blue.
constexpr int32_t kW = 64, kH = 48;

class RasterizeLayerTest : public CanvasTest {
protected:
    RasterizeLayerTest() : CanvasTest(kW, kH) {}
    // Gives null both for a layer without a mipmap and for a mipmap without levels, so the tests
    // assert the result before they read from it.
    static std::shared_ptr<ZTVOffscreen> ImageOf(const std::shared_ptr<ZTLayer>& layer) {
        auto mipmap = GetLayerImageMipmap(layer);
        return mipmap && mipmap->GetLevelCount() ? mipmap->GetBaseLevel() : nullptr;
    }
    // A 20 x 20 square at (10, 5), its left half opaque, its right half at 128.
    static void PaintInked(ZTVOffscreen& image) {
        // Channel 0 is alpha and 1 to 3 are red, green and blue. The colour is the same inside and
        // outside the square, so alpha alone marks the content. On a two-byte image Paint
        // multiplies by 257, which makes the half coverage 128 x 257 = 32896.
        rendertest::Paint(image, [](int32_t x, int32_t y, int32_t c) -> uint32_t {
            // The upper bounds are exclusive: x runs from 10 to 29, opaque up to 19, and y from 5
            // to 24.
            const bool inside = x >= 10 && x < 30 && y >= 5 && y < 25;
            if (c == 0) return inside ? (x < 20 ? 255u : 128u) : 0u;
            return c == 1 ? 200u : 40u;
        });
    }
};

} // namespace

TEST_F(RasterizeLayerTest, FillColoursFollowTheLumaModel) {
    const struct {
        uint8_t r, g, b;
    } colors[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {200, 100, 50}, {0, 0, 0}, {255, 255, 255}};
    // The model widens each byte to 32 bits by repeating it. Pure red gives L = 0.298912 of full
    // scale, whose top byte is 76, and the top byte of NOT L is 179. The three weights add up to
    // 1.000001, so white would pass full scale without the min.
    std::vector<std::string> lines;
    for (const auto& c : colors) lines.push_back(std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b));
    // The luma of the 32-bit channels, rounded with 0.50000001, and what an 8-bit plane keeps of it.
    const auto answers = testkit::RunPython(R"PY(
import sys
for line in sys.stdin:
    r, g, b = (int(v) * 0x01010101 for v in line.split())
    full = 4294967295
    L = min(full, int((0.298912 * r + 0.586611 * g + 0.114478 * b) / full * 4294967295.0 + 0.50000001))
    print(L >> 24, (full - L) >> 24, 1 if (full - L) >= 0x80000000 else 0)
)PY", lines);
    // The loop indexes answers by the position in lines, so a short reply from Python has to stop
    // the test here.
    ASSERT_EQ(answers.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        std::istringstream in(answers[i]);
        uint32_t grey = 0, alpha = 0, bit = 0;
        in >> grey >> alpha >> bit;
        const ZTRGBColor color{colors[i].r, colors[i].g, colors[i].b};
        // Order 17 has bit 0x10 set, which makes ReadPixel take one colour component instead of
        // three.
        auto greyImage = rendertest::MakeImage(8, 8, 1, 17);
        FillImageWithLayerColor(*greyImage, SRect{0, 0, 8, 8}, color);
        const auto g = rendertest::ReadPixel(*greyImage, 3, 3);
        EXPECT_EQ(g.c[0], grey);
        EXPECT_EQ(g.alpha, 255u);
        // This image carries the tone as coverage: white becomes alpha 0, black 255 and pure red
        // 179.
        auto alphaImage = rendertest::MakeImage(8, 8, 1, 1);
        FillImageWithLayerColor(*alphaImage, SRect{0, 0, 8, 8}, color);
        EXPECT_EQ(rendertest::ReadPixel(*alphaImage, 3, 3).alpha, alpha) << "black at alpha NOT L";
        auto colorImage = rendertest::MakeImage(8, 8, 1, 33);
        FillImageWithLayerColor(*colorImage, SRect{0, 0, 8, 8}, color);
        const auto p = rendertest::ReadPixel(*colorImage, 3, 3);
        // The entry 200, 100, 50 has different red and blue, so swapped components would show
        // here.
        EXPECT_EQ(p.c[2], colors[i].r);
        EXPECT_EQ(p.c[0], colors[i].b);
        (void)bit;
    }
}

TEST_F(RasterizeLayerTest, MonochromeFillIntoGreyIsBlackOverTheCanvas) {
    auto fill = NewMonochromeFillLayer(canvas, kW, kH, kW, kH);
    ASSERT_TRUE(fill && root->AppendChild(fill));
    fill->SetName(S("fill"));
    auto copy = ZTCanvas::MakeImageLayerFromLayer(fill, canvas, SLayerColorType{1, 1, 1}, true);
    ASSERT_TRUE(copy);
    auto image = ImageOf(copy);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetWidth(), kW);
    EXPECT_EQ(image->GetHeight(), kH);
    EXPECT_EQ(image->GetChannelOrder(), 17);
    // The two opposite corners, the last being (63, 47), show whether the fill reaches the edges
    // of the image.
    for (const auto& [x, y] : {std::pair{0, 0}, {kW - 1, kH - 1}, {30, 20}}) {
        const auto p = rendertest::ReadPixel(*image, x, y);
        EXPECT_EQ(p.alpha, 255u);
        EXPECT_EQ(p.c[0], 0u);
    }
    SLayerColorType type;
    ASSERT_TRUE(GetLayerColorType(copy, type));
    EXPECT_EQ(type.index, 1);
}

// A monochrome fill rasterises in the colour it shows: its own, or the main draw colour in draw-colour mode.
TEST_F(RasterizeLayerTest, MonochromeFillsRasteriseInTheColourTheyShow) {
    const ZTRGBColor red(uint8_t(255), uint8_t(0), uint8_t(0)), blue(uint8_t(0), uint8_t(0), uint8_t(200));
    const struct {
        const char* what;
        int32_t drawColorMode;
        ZTRGBColor shown;
    } cases[] = {{"the record's red", 0, red}, {"the draw colour", 1, blue}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both fills end up under the same root, yet the expected colour is that of the fill
        // passed in, because the copy is made from that layer and not from the composed canvas.
        auto fill = BuildMonochromeFillLayer(canvas, kW, kH, c.drawColorMode);
        ASSERT_TRUE(fill && root->AppendChild(fill));
        // The colour is set where the mode looks for it: the layer's draw colour in mode 1, the
        // fill's own colour in mode 0.
        if (c.drawColorMode) SetLayerDrawColor(fill, c.shown);
        else SetMonochromeFillColor(fill, c.shown);
        // Checked before rasterising, so a wrong pixel further down points to the copy and not to
        // the set-up.
        ASSERT_EQ(GetMonochromeFillColor(fill), c.shown);
        auto copy = ZTCanvas::MakeImageLayerFromLayer(fill, canvas, SLayerColorType{0, 1, 1}, true);
        ASSERT_TRUE(copy);
        auto image = ImageOf(copy);
        ASSERT_TRUE(image);
        // In a grey image ReadPixel would leave c[1] and c[2] at 0, so the colour order is settled
        // before the components are compared.
        ASSERT_NE(image->GetChannelOrder() & 0x20, 0);
        for (const auto& [x, y] : {std::pair{0, 0}, {kW - 1, kH - 1}, {30, 20}}) {
            const auto p = rendertest::ReadPixel(*image, x, y);
            EXPECT_EQ(p.alpha, 255u);
            EXPECT_EQ(p.c[2], c.shown.GetRed8()) << x << "," << y;
            EXPECT_EQ(p.c[1], c.shown.GetGreen8());
            EXPECT_EQ(p.c[0], c.shown.GetBlue8());
        }
    }
}

TEST_F(RasterizeLayerTest, RasterPixelsOverWhiteWithTheSourcesLook) {
    auto source = AddRaster(canvas, root, "inked", kW, kH);
    PaintInked(*source->GetRenderOffscreen());
    // Opacity travels to the copy as a property and is not multiplied into its pixels: the copy
    // reports 180 while its solid pixels keep alpha 255.
    source->SetOpacity(180);
    SetLayerDrawColorEnable(source, 1);
    SetLayerDrawColor(source, ZTRGBColor{uint8_t(10), uint8_t(20), uint8_t(30)});
    auto copy = ZTCanvas::RasterizeLayer(canvas, source);
    ASSERT_TRUE(copy);
    EXPECT_EQ(dbtest::Narrow(copy->GetName()), "inked");
    EXPECT_EQ(copy->GetOpacity(), 180);
    EXPECT_EQ(GetLayerDrawColorEnable(copy), 1u);
    ZTRGBColor main;
    ASSERT_TRUE(GetLayerDrawColor(copy, main));
    // GetRed returns a 32-bit component, and its top byte is the eight-bit value that was set.
    EXPECT_EQ(main.GetRed() >> 24, 10u);
    auto image = ImageOf(copy);
    ASSERT_TRUE(image);
    // The content rectangle only.
    EXPECT_EQ(image->GetWidth(), 20);
    EXPECT_EQ(image->GetHeight(), 20);
    // Positions in the copy count from the corner of the square, so (2, 2) is canvas pixel (12, 7)
    // in the opaque half, and (15, 2) is (25, 7) in the half at 128.
    const auto solid = rendertest::ReadPixel(*image, 2, 2);
    EXPECT_EQ(solid.alpha, 255u);
    EXPECT_EQ(solid.c[2], 200u);
    // Half-covered pixels over white: 200 x 128/255 + 255 x 127/255 for red.
    const auto half = rendertest::ReadPixel(*image, 15, 2);
    // Red comes to about 227.4 and blue to about 147.1; the tolerance of 2 leaves room for
    // rounding in the blend.
    EXPECT_NEAR(double(half.c[2]), (200.0 * 128 + 255.0 * 127) / 255.0, 2.0);
    EXPECT_NEAR(double(half.c[0]), (40.0 * 128 + 255.0 * 127) / 255.0, 2.0);
    EXPECT_EQ(rendertest::ReadPixel(*source->GetRenderOffscreen(), 25, 10).alpha, 128u) << "the source is unchanged";
}

// On a canvas of two bytes a channel the copy holds the same pixels over white, at its own depth.
TEST_F(RasterizeLayerTest, RasterPixelsOverWhiteOnATwoByteCanvas) {
    // Declared before the canvas that hangs from its root, so it is destroyed after it.
    Project deep;
    auto wide = NewCanvas(deep, kW, kH, 2);
    // Built directly because AddRaster passes a depth of one byte.
    auto source = ZTLayer::CreateWithColorType(wide, kW, kH, SLayerColorType{}, 2, kW, kH);
    ASSERT_TRUE(source && wide->GetLayerManager()->GetRoot()->AppendChild(source));
    // Paint chooses its scale by this depth; at one byte the samples would not be multiplied by
    // 257.
    ASSERT_EQ(source->GetRenderOffscreen()->GetChannelDepth(), 2);
    PaintInked(*source->GetRenderOffscreen());
    auto copy = ZTCanvas::RasterizeLayer(wide, source);
    ASSERT_TRUE(copy);
    auto image = ImageOf(copy);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetChannelDepth(), 2);
    EXPECT_EQ(image->GetWidth(), 20);
    const auto solid = rendertest::ReadPixel(*image, 2, 2);
    EXPECT_EQ(solid.alpha, 65535u);
    // 200 x 257 = 51400, and the tolerance of 257 is one eight-bit step.
    EXPECT_NEAR(double(solid.c[2]), 200.0 * 257, 257.0);
    EXPECT_NEAR(double(solid.c[0]), 40.0 * 257, 257.0);
    const auto half = rendertest::ReadPixel(*image, 15, 2);
    // 227.4 x 257 is about 58440, with two eight-bit steps allowed either way.
    EXPECT_NEAR(double(half.c[2]), (200.0 * 128 + 255.0 * 127) / 255.0 * 257, 2.0 * 257);
    EXPECT_NEAR(double(half.c[0]), (40.0 * 128 + 255.0 * 127) / 255.0 * 257, 2.0 * 257);
}

// RasterizeLayer reports a layer it cannot copy by an empty pointer, so a caller has to test the
// result before using it.
TEST_F(RasterizeLayerTest, LayersWithoutPixelsOrColourGiveNothing) {
    auto filter = NewFilterLayer(canvas, 33, 1, 6);
    ASSERT_TRUE(filter && root->AppendChild(filter));
    EXPECT_FALSE(ZTCanvas::RasterizeLayer(canvas, filter)) << "adjustment layer";
    // This layer has an offscreen but nothing is painted into it, unlike the bare layer below.
    auto empty = AddRaster(canvas, root, "empty", kW, kH);
    EXPECT_FALSE(ZTCanvas::RasterizeLayer(canvas, empty)) << "no content";
    auto bare = ZTLayer::Create(canvas);
    ASSERT_TRUE(bare);
    EXPECT_FALSE(ZTCanvas::RasterizeLayer(canvas, bare)) << "no render offscreen, no fill";
}
