/*
 * Checks the checkerboard fills in two ways: random rectangles are drawn into an image and a plain
 * pixel model side by side, and single pixels of a small grid are compared with fixed values.
 * Calls with unsuitable arguments must return 0.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "framework/raster/ZTVOffscreenCheckerboard.h"
#include "framework/raster/tests/ImageTestKit.h"
#include "framework/raster/tests/PixelModel.h"

using namespace Zantor;
using namespace pixelmodel;
using imagetest::ImageTest;

TEST_F(ImageTest, CheckerboardCrossingBlocksMatchesAReferenceModel) {
    SeededImage seeded({33, 1}, 1);
    auto& [rng, image, model] = seeded;
    const int32_t width = SeededImage::kWidth, height = SeededImage::kHeight;
    const uint8_t a[4] = {1, 2, 3, 4}, b[4] = {200, 150, 100, 50};
    for (int n = 0; n < 12; ++n) {
        // Starts up to 20 pixels outside the image; the model loops clip to its bounds.
        const int32_t left = int32_t(rng() % 640) - 20, top = int32_t(rng() % 340) - 20;
        const SRect rect{left, top, left + 1 + int32_t(rng() % 400), top + 1 + int32_t(rng() % 300)};
        ASSERT_EQ(Checkerboard(image.get(), rect, a, b), 1);
        for (int32_t y = std::max(0, rect.top); y < std::min(height, rect.bottom); ++y)
            for (int32_t x = std::max(0, rect.left); x < std::min(width, rect.right); ++x) {
                // Squares of 4 pixels are counted from the image's origin, not the rectangle's:
                // (5, 0) takes b, (5, 6) takes a.
                const uint8_t* c = ((x / 4) % 2 != (y / 4) % 2) ? b : a;
                uint32_t* p = model.At(x, y);
                p[0] = 255;
                for (int k = 0; k < 4; ++k) p[1 + k] = c[k];
            }
        // Compares after each fill, with earlier fills still in place.
        ExpectImageMatches(*image, model, "checkerboard " + std::to_string(n));
    }
}

TEST_F(ImageTest, TransparencyGridAndRefusals) {
    auto image = imagetest::Make(33, 1, 8, 8);
    ASSERT_EQ(TransparencyGrid(image.get(), {0, 0, 8, 8}), 1);
    EXPECT_EQ(imagetest::ReadPixel(*image, 0, 0), (std::vector<uint32_t>{255, 255, 255, 255, 255}));
    // One square to the right the grey begins; alpha comes first in the list.
    EXPECT_EQ(imagetest::ReadPixel(*image, 4, 0), (std::vector<uint32_t>{255, 210, 210, 210, 255}));
    EXPECT_EQ(imagetest::ReadPixel(*image, 4, 4), (std::vector<uint32_t>{255, 255, 255, 255, 255}));
    const uint8_t three[3] = {1, 2, 3}, four[4] = {1, 2, 3, 4};
    // Three bytes are too few for four colour channels.
    EXPECT_EQ(Checkerboard(image.get(), {0, 0, 8, 8}, three, four), 0);
    EXPECT_EQ(Checkerboard(nullptr, {0, 0, 8, 8}, four, four), 0);
    EXPECT_EQ(TransparencyGrid(imagetest::Make(33, 2, 8, 8).get(), {0, 0, 8, 8}), 0);
    EXPECT_EQ(TransparencyGrid(imagetest::Make(17, 1, 8, 8).get(), {0, 0, 8, 8}), 0);
}
