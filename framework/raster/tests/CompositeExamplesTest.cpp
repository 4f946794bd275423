// The worked examples of the compositing rules, one table of single pixels through the block engine,
// and the examples of the operations on tiled images.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/foundation/ZTColor.h"
#include "framework/raster/ZTBlockRender.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/tests/ImageTestKit.h"

namespace {

using namespace Zantor;
using imagetest::Make;
using imagetest::ReadPixel;
using imagetest::WritePixel;

// Adds nothing to ImageTest; it gives these tests a suite name of their own.
class CompositeExamplesTest : public imagetest::ImageTest {};

// One pixel. The list may be shorter than the pixel has channels: Composite takes missing input
// channels as 0, and missing expected ones are not compared.
struct Px {
    int32_t a;
    std::vector<int32_t> c;  // blue, green, red (colour), gray, or nothing
};

// One row of the table: source drawn over destination with a mode, an opacity from 0 to 256 and an
// alpha lock. The optional settings callback adjusts the engine for colours or colour types.
struct Example {
    const char* what;
    int32_t mode, opacity, lock;
    int32_t sourceOrder;
    Px source;
    int32_t destinationOrder;
    Px destination;
    Px expected;  // colour values < 0 are not checked
    std::function<void(ZTBlockRender&)> settings;
};

// Runs one example through the block engine on single pixels held in local arrays. The two 8 x 8
// images only give Setup their channel orders; the engine's pointers are then turned to the local
// bytes, so no image is drawn on.
Px Composite(const Example& e) {
    uint8_t sa = uint8_t(e.source.a), da = uint8_t(e.destination.a);
    uint8_t sc[4] = {0, 0, 0, 0}, dc[4] = {0, 0, 0, 0};
    for (size_t k = 0; k < e.source.c.size(); ++k) sc[k] = uint8_t(e.source.c[k]);
    for (size_t k = 0; k < e.destination.c.size(); ++k) dc[k] = uint8_t(e.destination.c[k]);
    auto dImage = Make(e.destinationOrder, 1, 8, 8), sImage = Make(e.sourceOrder, 1, 8, 8);
    ZTBlockRender r;
    r.Setup(dImage.get(), sImage.get(), e.opacity, e.mode, e.lock);
    // Set after Setup, so that the engine works on these bytes and not on the blocks of the
    // images.
    r.sourceAlpha = &sa, r.destinationAlpha = &da;
    r.sourceColor = e.sourceOrder == 1 ? nullptr : sc;
    r.destinationColor = e.destinationOrder == 1 ? nullptr : dc;
    // Bytes from one pixel to the next: 1 for gray, 0 for alpha alone, which has no colour plane,
    // and 4 for the colour orders.
    r.sourceColorPixelStride = e.sourceOrder == 17 ? 1 : e.sourceOrder == 1 ? 0 : 4;
    r.destinationColorPixelStride = e.destinationOrder == 17 ? 1 : e.destinationOrder == 1 ? 0 : 4;
    r.width = r.height = 1;
    if (e.settings) e.settings(r);
    // Comes last, after strides, size and settings are in place. The result is read straight
    // afterwards, so this call also does the drawing.
    r.SelectKernel();
    Px out{da, {}};
    // Copies as many channels as the example expects, which keeps the two lists the same length
    // for the comparison.
    for (size_t k = 0; k < e.expected.c.size(); ++k) out.c.push_back(dc[k]);
    return out;
}

// The arguments are red, green, blue, while pixel bytes are blue, green, red, so drawing in kRed
// is expected as {0, 0, 255}.
const ZTRGBColor kRed(uint8_t(255), uint8_t(0), uint8_t(0)), kWhite(uint8_t(255), uint8_t(255), uint8_t(255));

TEST_F(CompositeExamplesTest, WorkedExamplesOfTheBlockEngine) {
    const auto colorType = [](int32_t index, int32_t black, int32_t white, int32_t toAlpha) {
        // Captures by value, because the returned function runs inside Composite, long after these
        // parameters are gone.
        return [=](ZTBlockRender& r) {
            SBlockRenderColorType t;
            t.PreviewColorTypeIndex = index, t.PreviewColorTypeBlackChecked = black;
            t.PreviewColorTypeWhiteChecked = white, t.PreviewColorTypeColorToAlpha = toAlpha;
            r.SetColorType(t);
        };
    };
    // Some rows by hand. Normal 128 over 128: alpha is 128 + 128 - 128 * 128 / 255, cut to 191,
    // and white over black gives 255 * 128 / 191, about 171. Replace at 128 goes 128 / 256 of the
    // way from 0 to 200, which is 100. Shade by 63 takes 100 to 37 and stops at 0 for 40. Multiply
    // gives 200 * 100 / 255 = 78. Add at source alpha 128 moves 200 about half way to the capped
    // sum 255, which is 228.
    const Example examples[] = {
        {"normal 128 over 128: alpha 191, weight 21959", 0, 256, 0, 33, {128, {255, 255, 255}}, 33, {128, {0, 0, 0}},
         {191, {171, 171, 171}}, nullptr},
        {"normal, locked, over alpha 0", 0, 256, 1, 33, {200, {9, 9, 9}}, 33, {0, {1, 2, 3}}, {0, {}}, nullptr},
        {"opacity 0: visible pixel unchanged", 0, 0, 0, 33, {255, {9, 9, 9}}, 33, {200, {1, 2, 3}}, {200, {1, 2, 3}},
         nullptr},
        {"replace, opaque: a transparent source clears", 30, 256, 0, 33, {0, {5, 6, 7}}, 33, {255, {1, 2, 3}},
         {0, {}}, nullptr},
        {"replace over 255 at 128: halfway, alpha kept", 30, 128, 0, 33, {255, {200, 200, 200}}, 33,
         {255, {0, 0, 0}}, {255, {100, 100, 100}}, nullptr},
        {"toward opacity 0 over alpha 1: alpha 0", 31, 0, 0, 33, {200, {9, 9, 9}}, 33, {1, {1, 2, 3}},
         {0, {}}, nullptr},
        {"behind at opacity 0", 29, 0, 0, 33, {255, {9, 9, 9}}, 33, {100, {1, 2, 3}}, {100, {1, 2, 3}}, nullptr},
        {"behind at opacity 0, locked", 29, 0, 1, 33, {255, {9, 9, 9}}, 33, {100, {1, 2, 3}}, {100, {1, 2, 3}},
         nullptr},
        {"shade by 63", 32, 256, 0, 33, {255, {9, 9, 9}}, 33, {255, {100, 40, 63}}, {255, {37, 0, 0}}, nullptr},
        {"erase with the alpha locked", 27, 256, 1, 33, {255, {9, 9, 9}}, 33, {200, {1, 2, 3}}, {0, {}}, nullptr},
        {"tint at opacity 0", 37, 0, 0, 33, {255, {9, 9, 9}}, 33, {200, {1, 2, 3}}, {200, {1, 2, 3}},
         [](ZTBlockRender& r) { r.SetColor(kRed); }},
        {"screen 128 over 128 stores 255", 8, 256, 0, 33, {128, {9, 9, 9}}, 33, {128, {1, 2, 3}}, {255, {}},
         nullptr},
        {"darken, locked, over alpha 0", 1, 256, 1, 33, {255, {9, 9, 9}}, 33, {0, {1, 2, 3}}, {0, {}}, nullptr},
        {"multiply opaque over opaque", 2, 256, 0, 33, {255, {200, 255, 0}}, 33, {255, {100, 100, 100}},
         {255, {78, 100, 0}}, nullptr},
        {"multiply 128 over transparent copies", 2, 256, 0, 33, {128, {7, 8, 9}}, 33, {0, {1, 2, 3}},
         {128, {7, 8, 9}}, nullptr},
        {"colour dodge with S 255", 9, 256, 0, 33, {255, {255, 255, 9}}, 33, {255, {0, 1, 9}}, {255, {0, 255}},
         nullptr},
        {"colour burn over 255", 3, 256, 0, 33, {255, {10, 0, 200}}, 33, {255, {255, 255, 255}},
         {255, {255, 255, 255}}, nullptr},
        {"soft light 128 over 100", 15, 256, 0, 33, {255, {128, 128, 128}}, 33, {255, {100, 100, 100}},
         {255, {100, 100, 100}}, nullptr},
        {"add glow 128 over opaque", 12, 256, 0, 33, {128, {200, 200, 200}}, 33, {255, {200, 200, 200}},
         {255, {255, 255, 255}}, nullptr},
        {"add 128 over opaque", 11, 256, 0, 33, {128, {200, 200, 200}}, 33, {255, {200, 200, 200}},
         {255, {228, 228, 228}}, nullptr},
        {"glow dodge at opacity 0 keeps the colour", 10, 0, 0, 33, {255, {200, 100, 50}}, 33,
         {255, {10, 20, 30}}, {255, {10, 20, 30}}, nullptr},
        {"order 65 source: its alpha in the main colour", 0, 256, 0, 65, {255, {1, 2, 3, 4}}, 33,
         {0, {9, 9, 9}}, {255, {0, 0, 255}}, [](ZTBlockRender& r) { r.SetColor(kRed); }},
        {"gray source draws its level", 0, 256, 0, 17, {255, {90}}, 33, {0, {9, 9, 9}}, {255, {90, 90, 90}},
         nullptr},
        {"gray 0 with red and white draws red", 0, 256, 0, 17, {255, {0}}, 33, {0, {9, 9, 9}}, {255, {0, 0, 255}},
         [](ZTBlockRender& r) { r.SetColor(kRed), r.SetSubColor(kWhite); }},
        {"gray 255 with red and white draws white", 0, 256, 0, 17, {255, {255}}, 33, {0, {9, 9, 9}},
         {255, {255, 255, 255}}, [](ZTBlockRender& r) { r.SetColor(kRed), r.SetSubColor(kWhite); }},
        {"gray type, colour to alpha, white checked: black goes", 0, 256, 0, 33, {200, {0, 0, 0}}, 33,
         {0, {9, 9, 9}}, {0, {}}, colorType(1, 0, 1, 1)},
        {"gray type, colour to alpha, white checked: white stays", 0, 256, 0, 33, {200, {255, 255, 255}}, 33,
         {0, {9, 9, 9}}, {200, {255, 255, 255}}, colorType(1, 0, 1, 1)},
        {"gray type, white checked only: black in the sub colour", 0, 256, 0, 33, {200, {0, 0, 0}}, 33,
         {0, {9, 9, 9}}, {200, {255, 255, 255}}, colorType(1, 0, 1, 0)},
        {"monochrome, both checked: level 127 is the main colour", 0, 256, 0, 33, {200, {127, 127, 127}}, 33,
         {0, {9, 9, 9}}, {255, {0, 0, 0}}, colorType(2, 1, 1, 1)},
        {"monochrome, both checked: level 128 is the sub colour", 0, 256, 0, 33, {200, {128, 128, 128}}, 33,
         {0, {9, 9, 9}}, {255, {255, 255, 255}}, colorType(2, 1, 1, 1)},
        {"none on an alpha-only destination", 28, 256, 0, 33, {255, {9, 9, 9}}, 1, {100, {}}, {100, {}}, nullptr},
        {"darken on an alpha-only destination", 1, 256, 0, 33, {255, {9, 9, 9}}, 1, {100, {}}, {100, {}}, nullptr},
        {"screen on a gray destination", 8, 256, 0, 33, {255, {9, 9, 9}}, 17, {100, {50}}, {100, {50}}, nullptr},
    };
    for (const Example& e : examples) {
        const Px got = Composite(e);
        EXPECT_EQ(got.a, e.expected.a) << e.what;
        // Rows that end at alpha 0 list no colour, so those bytes may hold anything. Colour dodge
        // lists two channels and leaves the third unchecked.
        for (size_t k = 0; k < e.expected.c.size(); ++k)
            if (e.expected.c[k] >= 0) {
                EXPECT_EQ(got.c[k], e.expected.c[k]) << e.what << " byte " << k;
            }
    }
}

TEST_F(CompositeExamplesTest, AThresholdChannelOfZeroIsStoredAsOne) {
    auto image = Make(33, 1, 8, 8);
    ZTBlockRender r;
    // One image serves as both destination and source, since nothing is drawn here and just the
    // stored settings are read.
    r.Setup(image.get(), image.get(), 256, 0, 0);
    SBlockRenderColorType t;
    t.PreviewColorTypeIndex = 2, t.PreviewColorTypeThresholdImage = 0, t.PreviewColorTypeThresholdAlpha = 0;
    // The mask threshold gets the same treatment as the level and alpha thresholds: 0 is raised to
    // 1.
    t.PreviewMaskBinarize = 1, t.PreviewMaskThreshold = 0;
    r.SetColorType(t);
    EXPECT_EQ(r.levelThreshold, 1);
    EXPECT_EQ(r.alphaThreshold, 1);
    EXPECT_EQ(r.maskThreshold, 1);
}

TEST_F(CompositeExamplesTest, CompositeBlocksLeavesGrayDestinationsToTheGrayEngine) {
    auto gray = Make(17, 1, 40, 40), mask = Make(1, 1, 40, 40);
    const uint32_t full = 0xFFFFFFFFu;
    // Colour and alpha values are 32 bits wide here, so 0xFFFFFFFF is what reads back as 255 in a
    // pixel.
    ZTVOffscreen::FillRect(mask.get(), mask->GetBounds(), SVColorValue{}, &full);
    // The plain entry point turns a gray destination down with 0 and does not even allocate a
    // block. This has to be checked before Composite, which does draw.
    EXPECT_EQ(ZTVOffscreen::CompositePlain(gray.get(), 0, 0, 40, 40, mask.get(), 0, 0, 0, 256, 0), 0);
    EXPECT_FALSE(gray->IsBlockAllocated(0));
    EXPECT_EQ(ZTVOffscreen::Composite(gray.get(), 0, 0, 40, 40, mask.get(), 0, 0, 0, 256, 0), 1);
    // Pixels read as alpha first, then gray. Without a colour the mask draws black at full alpha.
    EXPECT_EQ(ReadPixel(*gray, 5, 5), (std::vector<uint32_t>{255, 0}));
    // With a colour the gray engine draws the colour's luminance.
    EXPECT_EQ(ZTVOffscreen::CompositeWithColor(gray.get(), 0, 0, 40, 40, mask.get(), 0, 0, 0, 256, 0,
                                               SVColorValue{full, full, full}),
              1);
    // White has the highest luminance, so the gray level goes from 0 to 255 while alpha stays 255.
    EXPECT_EQ(ReadPixel(*gray, 5, 5), (std::vector<uint32_t>{255, 255}));
}

TEST_F(CompositeExamplesTest, MaskFromImageMonochromeWithBlackChecked) {
    auto src = Make(33, 1, 8, 8), mask = Make(1, 1, 8, 8);
    WritePixel(*src, 0, 0, {255, 0, 0, 0, 0});
    WritePixel(*src, 1, 0, {255, 255, 255, 255, 0});
    WritePixel(*src, 2, 0, {0, 0, 0, 0, 0});
    // A value that neither outcome of the conversion would give, to show that a transparent source
    // pixel leaves the mask as it was.
    WritePixel(*mask, 2, 0, {77});
    SBlockRenderColorType t;
    t.PreviewColorTypeIndex = 2, t.PreviewColorTypeBlackChecked = 1, t.PreviewColorTypeWhiteChecked = 0;
    // Monochrome with just black checked selects black: the opaque black pixel gives 255 and the
    // opaque white one 0.
    ASSERT_EQ(ZTVOffscreen::MaskFromImage(mask.get(), src.get(), t), 1);
    EXPECT_EQ(ReadPixel(*mask, 0, 0)[0], 255u);
    EXPECT_EQ(ReadPixel(*mask, 1, 0)[0], 0u);
    EXPECT_EQ(ReadPixel(*mask, 2, 0)[0], 77u);
}

TEST_F(CompositeExamplesTest, ApplyMaskClearsOutsideThePlacement) {
    // At 300 x 300 the image is larger than one 256 x 256 block, so the far corner (299, 299) lies
    // in a different block from the mask's placement and must be cleared as well.
    auto image = Make(33, 1, 300, 300), mask = Make(1, 1, 50, 40);
    const uint32_t full = 0xFFFFFFFFu;
    // A null alpha fills at full alpha, as the 255 inside the placement shows after a full mask
    // has been applied.
    ZTVOffscreen::FillRect(image.get(), image->GetBounds(), SVColorValue{}, nullptr);
    ZTVOffscreen::FillRect(mask.get(), mask->GetBounds(), SVColorValue{}, &full);
    ASSERT_EQ(ZTVOffscreen::ApplyMask(image.get(), mask.get(), 10, 10), 1);
    // The 50 x 40 mask at (10, 10) covers columns 10 to 59 and rows 10 to 49. The first four
    // points lie one pixel outside its left, right, top and bottom edges.
    for (const auto& [x, y] : std::vector<std::pair<int32_t, int32_t>>{{9, 20}, {60, 20}, {20, 9}, {20, 50}, {299, 299}})
        EXPECT_EQ(ReadPixel(*image, x, y)[0], 0u) << x << " " << y;
    // This and the next check are the first and last pixels inside the placement.
    EXPECT_EQ(ReadPixel(*image, 10, 10)[0], 255u);
    EXPECT_EQ(ReadPixel(*image, 59, 49)[0], 255u);
}

TEST_F(CompositeExamplesTest, InvertingThroughAFullMask) {
    auto image = Make(33, 1, 16, 16), mask = Make(1, 1, 16, 16);
    const uint32_t full = 0xFFFFFFFFu;
    ZTVOffscreen::FillRect(mask.get(), mask->GetBounds(), SVColorValue{}, &full);
    WritePixel(*image, 3, 3, {255, 10, 20, 30, 40});
    // Each colour channel becomes 255 minus itself, so 10, 20, 30 turn into 245, 235, 225. Alpha
    // and the fourth channel, 40, stay.
    ASSERT_EQ(ZTVOffscreen::InvertColorThroughMask(image.get(), 0, 0, 16, 16, mask.get(), 0, 0, SVColorValue{}), 1);
    EXPECT_EQ(ReadPixel(*image, 3, 3), (std::vector<uint32_t>{255, 245, 235, 225, 40}));
    // Starts from the inverted pixel. With a white colour the call reports success but changes
    // nothing, while a second inversion like the first would have brought back 10, 20, 30.
    ASSERT_EQ(ZTVOffscreen::InvertColorThroughMask(image.get(), 0, 0, 16, 16, mask.get(), 0, 0,
                                                   SVColorValue{full, full, full}),
              1);
    EXPECT_EQ(ReadPixel(*image, 3, 3), (std::vector<uint32_t>{255, 245, 235, 225, 40}));
}

} // namespace
