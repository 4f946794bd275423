// The rounded-rectangle image: filled inside, clear beyond the corners, partly covered along the curve.
#include <gtest/gtest.h>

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
    // The image keeps its colour bytes blue first.
    EXPECT_EQ(centre, (std::vector<uint32_t>{255, 50, 100, 200, 0}));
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

} // namespace
