// The rounded-rectangle image: filled inside, clear beyond the corners, partly covered along the curve.
#include <gtest/gtest.h>

#include "framework/graphics/context/ZTVOffscreenGraphicContext.h"
#include "framework/library/tags/RoundRectImage.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/tests/ImageTestKit.h"

namespace {

using namespace Zantor;

TEST(RoundRectImage, FilledInsideClearAtTheCornersAndSmoothOnTheCurve) {
    const ZTRGBColor colour(uint8_t(200), uint8_t(100), uint8_t(50));
    auto image = MakeRoundRectImage(40, 20, 5, colour, ZTChannel(uint8_t(255)));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetWidth(), 40);
    EXPECT_EQ(image->GetHeight(), 20);
    auto at = [&](int32_t x, int32_t y) { return imagetest::ReadPixel(*image, x, y); };
    const auto centre = at(20, 10);
    ASSERT_EQ(centre.size(), 5u) << "alpha and four colour bytes";
    // The image keeps its colour bytes blue first, as a colour image whose fourth byte is full.
    EXPECT_EQ(centre, (std::vector<uint32_t>{255, 50, 100, 200, 255}));
    EXPECT_EQ(at(20, 0)[0], 255u) << "the straight edges are whole";
    for (auto [x, y] : {std::pair{0, 0}, std::pair{39, 0}, std::pair{0, 19}, std::pair{39, 19}})
        EXPECT_EQ(at(x, y)[0], 0u) << x << "," << y;
    // Somewhere along each curve the coverage is partial.
    int partial = 0;
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 5; ++x) {
            const uint32_t a = at(x, y)[0];
            partial += a > 0 && a < 255;
        }
    EXPECT_GT(partial, 0);
    EXPECT_FALSE(MakeRoundRectImage(0, 10, 2, colour, ZTChannel(uint8_t(255))));
    EXPECT_FALSE(MakeRoundRectImage(10, -1, 2, colour, ZTChannel(uint8_t(255))));
}

// Drawn on a window's colour buffer, as the folder list and the search box draw it, the image shows its own
// colour inside and leaves the buffer as it was beyond the corners.
TEST(RoundRectImage, DrawnOnAColourBufferItShowsItsColour) {
    const ZTRGBColor blue(uint8_t(68), uint8_t(166), uint8_t(242));
    auto image = MakeRoundRectImage(40, 20, 5, blue, ZTChannel(uint8_t(255)));
    ASSERT_TRUE(image);
    auto buffer = ZTVOffscreen::Create();
    buffer->InitColor(0, 0, 1);
    buffer->Resize(60, 30);
    ZTVOffscreenGraphicContext context;
    context.SetTarget(buffer);
    context.SetClipRect(SRect{0, 0, 60, 30});
    context.BeginDraw();
    context.FillRect(0, 0, 60, 30, ZTRGBColor(uint8_t(90), uint8_t(90), uint8_t(90)), ZTChannel(uint8_t(255)));
    const auto before = imagetest::ReadPixel(*buffer, 5, 5);
    context.DrawOffscreen(5, 5, *image, 0, 0, 40, 20, ZTChannel(uint8_t(255)), 2);
    context.EndDraw();
    const auto centre = imagetest::ReadPixel(*buffer, 25, 15);
    ASSERT_GE(centre.size(), 4u);
    EXPECT_EQ(std::vector<uint32_t>(centre.begin() + 1, centre.begin() + 4), (std::vector<uint32_t>{242, 166, 68}))
        << "blue first, then green and red";
    EXPECT_EQ(imagetest::ReadPixel(*buffer, 5, 5), before) << "the corner is left as it was";
}

} // namespace
