/*
 * Checks the tests for identity and axis-aligned matrices, and the copy of a rectangle that lies
 * within one source block. The copy tests write single pixels, open the destination for writing
 * (mode 1) and the source for reading (mode 0), call CopyBlockRect, and read pixels back after
 * both accessors have gone out of scope. The same images and options serve the whole test, so
 * later steps build on pixels left by earlier ones.
 */
#include <gtest/gtest.h>

#include "framework/raster/TransformBltOptions.h"
#include "framework/raster/ZTVBlockCopy.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "framework/raster/tests/ImageTestKit.h"

using namespace Zantor;
using imagetest::ImageTest;

TEST(BlockCopy, TransformTests) {
    struct Case {
        // Entries 2 and 5 are the translation and do not count. For the rest, a deviation of 5e-9
        // still passes and one of 2e-8 does not. A scale of 2 fails both tests although its axes
        // stay straight.
        double m[6];
        bool identity, axis;
    };
    const Case cases[] = {
        {{1, 0, 5, 0, 1, -7}, true, true},
        {{1.000000005, 0, 0, 0, 1, 0}, true, true},
        {{1.00000002, 0, 0, 0, 1, 0}, false, false},
        {{1, 5e-9, 0, -5e-9, 0.999999995, 0}, true, true},
        {{0, 1, 0, -1, 0, 0}, false, true},  // quarter turn
        {{-1, 0, 0, 0, 1, 0}, false, true},  // flip
        {{0.7, 0.7, 0, -0.7, 0.7, 0}, false, false},
        {{2, 0, 0, 0, 2, 0}, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsIdentityLinearTransform(c.m), c.identity) << c.m[0] << " " << c.m[1];
        EXPECT_EQ(IsAxisAlignedTransform(c.m), c.axis) << c.m[0] << " " << c.m[1];
    }
}

TEST_F(ImageTest, BlockCopyMovesPixelsAndFlattensThemOnTheChecker) {
    auto src = imagetest::Make(33, 1, 512, 256);
    auto dst = imagetest::Make(33, 1, 512, 512);
    imagetest::WritePixel(*src, 8, 0, {0, 1, 2, 3, 4});
    imagetest::WritePixel(*src, 9, 0, {128, 0, 0, 255, 4});
    imagetest::WritePixel(*src, 10, 0, {255, 10, 20, 30, 40});
    imagetest::WritePixel(*dst, 350, 300, {255, 50, 60, 70, 80});

    TransformBltOptions options;
    options.checkerColor[0][0] = 100;
    options.checkerColor[1][0] = 200;
    // Squares are 1 << 3 = 8 pixels wide.
    options.checkerShift = 3;
    {
        ZTVOffscreenAccessor d(dst.get()), s(src.get());
        ASSERT_TRUE(d.LockAll(1));
        ASSERT_TRUE(s.LockAll(0));
        // The point is an offset added to source coordinates, not the place of the rectangle's
        // corner: source (10, 0) lands on (310, 300). Without options, a pixel of alpha 0 brings
        // its colours along.
        EXPECT_EQ(CopyBlockRect(d, {0, 0, 16, 2}, {300, 300}, s, nullptr), 1);
    }
    EXPECT_EQ(imagetest::ReadPixel(*dst, 310, 300), (std::vector<uint32_t>{255, 10, 20, 30, 40}));
    EXPECT_EQ(imagetest::ReadPixel(*dst, 308, 300), (std::vector<uint32_t>{0, 1, 2, 3, 4}));

    options.checkerFlag = 1;
    {
        ZTVOffscreenAccessor d(dst.get()), s(src.get());
        ASSERT_TRUE(d.LockAll(1));
        ASSERT_TRUE(s.LockAll(0));
        CopyBlockRect(d, {0, 0, 16, 2}, {301, 257}, s, &options);
    }
    // Squares are counted in source coordinates: 8 >> 3 = 1 picks colour 1. Counted in the
    // destination, (309, 257) would give 38 + 32, an even sum, and colour 0.
    EXPECT_EQ(imagetest::ReadPixel(*dst, 309, 257), (std::vector<uint32_t>{255, 200, 0, 0, 4}));  // (8, 0): colour 1
    EXPECT_EQ(imagetest::ReadPixel(*dst, 301, 257), (std::vector<uint32_t>{255, 100, 0, 0, 0}));  // (0, 0): colour 0
    // Source (9, 0) has alpha 128 over colour 1: the first value is 200 * 127 / 255, rounded to
    // 100, and the third is 255 * 128 / 255 = 128.
    EXPECT_EQ(imagetest::ReadPixel(*dst, 310, 257), (std::vector<uint32_t>{255, 100, 0, 128, 4}));
    EXPECT_EQ(imagetest::ReadPixel(*dst, 311, 257), (std::vector<uint32_t>{255, 10, 20, 30, 40}));

    // A source block without data clears the destination's alpha and leaves its colours.
    options.checkerFlag = 0;
    {
        ZTVOffscreenAccessor d(dst.get()), s(src.get());
        ASSERT_TRUE(d.LockAll(1));
        ASSERT_TRUE(s.LockAll(0));
        // Source block 1 was never written. With the offset 94, its first pixel (256, 0) meets the
        // pixel written at (350, 300) earlier.
        CopyBlockRect(d, {256, 0, 300, 10}, {94, 300}, s, &options);
    }
    EXPECT_EQ(imagetest::ReadPixel(*dst, 350, 300), (std::vector<uint32_t>{0, 50, 60, 70, 80}));
    options.checkerFlag = 1;
    {
        ZTVOffscreenAccessor d(dst.get()), s(src.get());
        ASSERT_TRUE(d.LockAll(1));
        ASSERT_TRUE(s.LockAll(0));
        CopyBlockRect(d, {256, 0, 300, 10}, {94, 300}, s, &options);
    }
    // The checker replaces three colours and makes the pixel opaque, while the fourth value keeps
    // its 80.
    EXPECT_EQ(imagetest::ReadPixel(*dst, 350, 300), (std::vector<uint32_t>{255, 100, 0, 0, 80}));  // (256, 0)
}
