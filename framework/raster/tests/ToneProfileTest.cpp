// Profile dot shapes: their outline tables, the coverage mask, the threshold matrix and the spot test, and
// each of them drawn through the renderer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/raster/ZTToneRenderer.h"
#include "framework/raster/ZTToneShapes.h"
#include "framework/raster/tests/ToneTestKit.h"
#include "framework/raster/tests/ImageTestKit.h"

using namespace Zantor;

namespace {

// Expected values for one dot type: where its outline starts, after how many steps it repeats, its
// first four factors and its lowest one.
struct Given {
    int32_t type, offset, period;
    double first[4];
    double smallest;
};

// One entry for each type from 8 to 24. The tests below loop over this list, so a type added here
// is run through the tables, the coverage, the matrix, the spot test and the renderer.
const Given kGiven[] = {
    {8, 270, 36, {1.000, 0.966, 0.935, 0.906}, 0.649},  {9, 285, 60, {1.000, 0.999, 0.997, 0.994}, 0.328},
    {10, 270, 72, {1.000, 0.903, 0.862, 0.825}, 0.382}, {11, 270, 72, {1.000, 0.993, 0.987, 0.980}, 0.758},
    {12, 270, 72, {0.875, 0.881, 0.889, 0.898}, 0.704}, {13, 270, 72, {0.902, 0.914, 0.927, 0.944}, 0.488},
    {14, 270, 72, {0.897, 0.914, 0.931, 0.948}, 0.385}, {15, 270, 72, {1.000, 0.999, 0.998, 0.996}, 0.690},
    {16, 270, 72, {1.000, 0.998, 0.996, 0.992}, 0.476}, {17, 270, 72, {1.000, 0.997, 0.992, 0.984}, 0.226},
    {18, 180, 90, {0.350, 0.396, 0.472, 0.522}, 0.350}, {19, 180, 90, {0.649, 0.695, 0.730, 0.760}, 0.649},
    {20, 180, 90, {0.520, 0.561, 0.579, 0.593}, 0.520}, {21, 225, 90, {1.000, 0.918, 0.876, 0.841}, 0.437},
    {22, 270, 360, {0.279, 0.279, 0.281, 0.283}, 0.279}, {23, 270, 360, {1.000, 1.000, 0.999, 0.997}, 0.350},
    {24, 270, 360, {1.000, 0.980, 0.960, 0.942}, 0.470},
};

class ToneProfileDrawTest : public imagetest::ImageTest {};

} // namespace

TEST(ToneProfileTest, TablesHoldTheGivenOutlines) {
    // The types directly below and above the range have no table and answer null.
    EXPECT_EQ(ToneProfileTable(7), nullptr);
    EXPECT_EQ(ToneProfileTable(25), nullptr);
    for (const Given& g : kGiven) {
        const SToneProfile* p = ToneProfileTable(g.type);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->offset, g.offset);
        EXPECT_EQ(p->period, g.period);
        // Starts above the largest factor allowed, which is 1.0, so the first factor replaces it.
        double lowest = 2.0;
        for (int32_t k = 0; k < g.period; ++k) {
            const double f = ToneProfileFactor(*p, k);
            if (k < 4) {
                EXPECT_DOUBLE_EQ(f, g.first[k]) << g.type;
            }
            // The outline is symmetric within its period: with period 36, step 0 equals step 35
            // and step 1 equals step 34.
            EXPECT_DOUBLE_EQ(f, ToneProfileFactor(*p, g.period - 1 - k)) << g.type << " mirrored at " << k;
            // Seven periods back makes the argument negative, where the C++ remainder is negative
            // too, so the lookup has to bring it back into the table.
            EXPECT_DOUBLE_EQ(f, ToneProfileFactor(*p, k - 7 * g.period)) << g.type << " periodic at " << k;
            EXPECT_LE(f, 1.0);
            // Step 0 has no predecessor in this loop. The jump across the period's end needs no
            // test of its own, because the mirror check makes the last factor equal to the first.
            if (k > 0) {
                EXPECT_LE(std::fabs(f - ToneProfileFactor(*p, k - 1)), 0.1) << g.type << " smooth at " << k;
            }
            lowest = std::min(lowest, f);
        }
        EXPECT_DOUBLE_EQ(lowest, g.smallest) << g.type;
    }
}

// The dot grows from d x P by halving steps, so it reaches at most twice that: a sparse screen can fall short
// of its share of the tile. Past it, the own dot goes by whole symmetric rings of pixels and the neighbours'
// dots stop a pixel after the share.
TEST(ToneProfileTest, CoverageStaysNearTheShareOfTheTile) {
    for (const double period : {6.0, 12.0, 21.0})
        for (const int32_t angle : {0, 30, 45, 100})
            for (const Given& g : kGiven) {
                tonetest::ToneCell c;
                tonetest::MakeToneCell(period, angle, c);
                for (const int32_t percent : {0, 20, 50, 80}) {
                    std::vector<uint8_t> coverage;
                    ASSERT_TRUE(BuildToneCoverage(c.shape, g.type, percent / 100.0, coverage));
                    const int64_t n = int64_t(coverage.size());
                    // The share is rounded down to whole pixels. For a tile of 144 pixels at 50 %
                    // it is 72, and the bounds below accept from 24 up to 72 + 2 + 18 = 92 inked
                    // pixels.
                    const int64_t want = int64_t(percent / 100.0 * double(n));
                    const int64_t ink = std::count(coverage.begin(), coverage.end(), kToneInk);
                    EXPECT_LE(ink, want + 2 + n / 8) << "type " << g.type << " period " << period << " angle " << angle << " at " << percent;
                    EXPECT_GE(ink, want / 3) << "type " << g.type << " period " << period << " angle " << angle << " at " << percent;
                }
            }
}

TEST(ToneProfileTest, MatrixInksTheLevelTableExactly) {
    for (const double period : {5.5, 10.0, 21.0})
        for (const int32_t angle : {0, 15, 45, 160})
            for (const Given& g : kGiven) {
                tonetest::ToneCell c;
                tonetest::MakeToneCell(period, angle, c);
                std::vector<int32_t> levels;
                ASSERT_TRUE(BuildToneThresholds(c.shape, g.type, levels));
                // Counts the pixels per threshold. The assertion on the level in the loop stops
                // the test before a level that is too high could index past the end.
                std::vector<int32_t> atLevel(kToneFullLevel + 2, 0);
                for (size_t i = 0; i < levels.size(); ++i) {
                    // Pixels outside the cell belong to its neighbours. Counting them would spoil
                    // the totals, which are set against the number of inside pixels.
                    if (c.layout.mask[i] == kToneOutside) continue;
                    ASSERT_LE(levels[i], kToneFullLevel) << "type " << g.type;
                    ++atLevel[size_t(levels[i])];
                }
                const std::vector<int32_t> targets = ToneLevelTargets(c.inside);
                int32_t upTo = 0;
                for (int32_t j = 0; j <= kToneFullLevel; ++j) {
                    // A pixel inks from its own level upwards, so the ink at level j is the number
                    // of pixels with a threshold of j or less. This running sum must meet the
                    // target at every level, not just at the end.
                    upTo += atLevel[size_t(j)];
                    ASSERT_EQ(upTo, targets[size_t(j)]) << "type " << g.type << " period " << period << " angle " << angle << " level " << j;
                }
            }
}

TEST(ToneProfileTest, TypesWithoutAMatrixInkAtTheFirstLevel) {
    tonetest::ToneCell c;
    tonetest::MakeToneCell(10.0, 45, c);
    std::vector<int32_t> levels;
    // Type 25 has no profile, yet the build succeeds: inside pixels get level 0 and outside ones
    // stay unassigned.
    ASSERT_TRUE(BuildToneThresholds(c.shape, 25, levels));
    for (size_t i = 0; i < levels.size(); ++i) EXPECT_EQ(levels[i], c.layout.mask[i] == kToneOutside ? kToneUnassigned : 0);
}

TEST(ToneProfileTest, SpotShareGrowsWithTheLevelThroughThePhases) {
    const double period = 40.0, h = period / 2.0;
    for (const Given& g : kGiven) {
        std::vector<double> sizes;
        ASSERT_TRUE(BuildToneSpotSizes(g.type, period, sizes));
        // Dot sizes are symmetric about the middle of the range, so level 1000 and level 3095
        // share one size.
        EXPECT_DOUBLE_EQ(sizes[1000], sizes[4095 - 1000]);
        auto share = [&](int32_t level) {
            int32_t ink = 0, all = 0;
            // Samples lie half a pixel apart, starting a quarter pixel inside the edge: 80 x 80 =
            // 6400 points for a period of 40, symmetric about the centre and none of them on an
            // axis or on the border.
            for (double u = -h + 0.25; u < h; u += 0.5)
                for (double v = -h + 0.25; v < h; v += 0.5, ++all)
                    ink += ToneSpotInk(g.type, level, sizes[size_t(level)], period, 45, u, v);
            return double(ink) / all;
        };
        // Exact comparison works here, because no ink and full ink give exactly 0 and 1. A single
        // wrong sample out of 6400 would show.
        EXPECT_EQ(share(0), 0.0);
        EXPECT_EQ(share(kToneFullLevel), 1.0);
        auto ink = [&](int32_t level, double u, double v) {
            return ToneSpotInk(g.type, level, sizes[size_t(level)], period, 45, u, v);
        };
        // A black dot in the middle first; white dots round the corners from the last phase on.
        EXPECT_TRUE(ink(1000, 0.25, 0.25)) << g.type;
        EXPECT_FALSE(ink(1000, h - 0.25, h - 0.25)) << g.type;
        EXPECT_FALSE(ink(3000, h - 0.25, h - 0.25)) << g.type;
        // The point (19.5, 0) lies just inside the diamond |u| + |v| = 20 and must be inked by
        // now, while the corner tested before it is far outside and still white.
        EXPECT_TRUE(ink(3000, h - 0.5, 0.0)) << g.type;
        // The second phase keeps the dot inside the diamond; the third (1.1 x level from 2048 on) inks all
        // of the diamond.
        EXPECT_FALSE(ink(1861, h - 0.5, h - 0.5)) << g.type;
        // The phase changes between these two levels: 1861 x 1.1 = 2047.1 is still below 2048,
        // 1862 x 1.1 = 2048.2 is past it. The point (0, 19) is near the tip of the diamond, where
        // a dot that does not yet fill it would leave white.
        EXPECT_TRUE(ink(1862, 0.0, h - 1.0)) << g.type;
        // The levels of each pair are far apart, so the growth is clearly visible on the coarse
        // sample grid.
        EXPECT_LT(share(600), share(1400)) << g.type;
        EXPECT_LT(share(2600), share(3800)) << g.type;
    }
}

TEST_F(ToneProfileDrawTest, EveryProfileDrawsThroughEachKind) {
    auto source = imagetest::Make(17, 1, 64, 64);
    {
        // The inner block ends the accessor's life before the source is rendered. The picture is
        // opaque, with a ramp from 0 on the left to 252 on the right, so the kinds that take their
        // density from it meet nearly all tones.
        ZTVOffscreenAccessor a(source.get());
        ASSERT_TRUE(a.Lock(1, SRect{0, 0, 64, 64}));
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x) {
                ASSERT_TRUE(a.PixelAddress(x, y));
                *a.AlphaAddress() = 255;
                *a.ColorAddress() = uint8_t(x * 4);
            }
    }
    for (const Given& g : kGiven)
        for (const auto& [densitySource, lines, want] : {std::tuple{1, 60.0, kToneSmoothMask}, std::tuple{3, 60.0, kToneThresholds},
                                                          std::tuple{3, 20.0, kToneSpot}}) {
            // A new renderer and a new target for each combination, so neither work data nor ink
            // from the previous one can influence the result.
            ZTToneRenderer r;
            r.SetToneSettings(densitySource, 1, g.type, 1, 600.0, 40, 256, 0, lines, 30, 100, 0);
            auto target = imagetest::Make(1, 1, 64, 64);
            r.Render(source, target, SRect{0, 0, 64, 64}, 1.0, 0, 0, 0, 2, 0, nullptr);
            EXPECT_EQ(r.GetWorkData(0).drawKind, want);
            EXPECT_FALSE(r.GetWorkData(0).dirty) << "type " << g.type << " kind " << want;
            int32_t inked = 0;
            ZTVOffscreenAccessor a(target.get());
            ASSERT_TRUE(a.Lock(0, SRect{0, 0, 64, 64}));
            for (int32_t y = 0; y < 64; ++y)
                for (int32_t x = 0; x < 64; ++x) inked += a.PixelAddress(x, y) && *a.AlphaAddress() > 0;
            // The bounds are wide, more than 409 and fewer than 3686 of 4096 pixels. They tell a
            // screen from an empty or a solid target and do not measure the density.
            EXPECT_GT(inked, 64 * 64 / 10) << "type " << g.type << " kind " << want;
            EXPECT_LT(inked, 64 * 64 * 9 / 10) << "type " << g.type << " kind " << want;
        }
}
