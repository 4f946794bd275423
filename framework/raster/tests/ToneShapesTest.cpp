// Dot shapes: the coverage mask inks exactly its share of the cell, and the threshold matrix turns exactly
// the level table's count of pixels to ink at every level.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "framework/raster/ZTToneShapes.h"
#include "framework/raster/tests/ToneTestKit.h"

using namespace Zantor;

namespace {

// A fractional period, a whole one and a larger one. Together with angles on both sides of 90 they
// give straight and turned cells of differing pixel counts.
const double kPeriods[] = {5.5, 10.0, 21.0};
const int32_t kAngles[] = {0, 15, 45, 72, 100, 160};

int32_t InkCount(const std::vector<uint8_t>& coverage) {
    int32_t n = 0;
    for (const uint8_t b : coverage) n += b == kToneInk;
    return n;
}

} // namespace

TEST(ToneShapesTest, CoverageInksTheNearestShareOfTheCell) {
    for (const double period : kPeriods)
        for (const int32_t angle : kAngles) {
            tonetest::ToneCell c;
            tonetest::MakeToneCell(period, angle, c);
            for (const int32_t shape : {kToneCircle, kToneSquare, kToneDiamond, kToneEllipse, kToneWhiteSquare})
                for (int32_t percent = 0; percent <= 100; percent += 5) {
                    std::vector<uint8_t> coverage;
                    ASSERT_TRUE(BuildToneCoverage(c.shape, shape, percent / 100.0, coverage));
                    // The white square is measured by its paper, so the rounding happens on that
                    // side. In a cell of 29 pixels at 50 percent both ways round 14.5 alike, which
                    // leaves 14 ink pixels one way and 15 the other.
                    const int32_t want = shape == kToneWhiteSquare
                                             ? c.inside - ToneNearest((1.0 - percent / 100.0) * c.inside)
                                             : ToneNearest(percent / 100.0 * c.inside);
                    EXPECT_EQ(InkCount(coverage), want)
                        << "shape " << shape << " period " << period << " angle " << angle << " at " << percent;
                    // The tile is a square around a cell that may be turned, so it can hold pixels
                    // that are not part of the cell. They must stay paper, or the tile would ink
                    // more than its share.
                    for (size_t i = 0; i < coverage.size(); ++i) {
                        if (c.layout.mask[i] == kToneOutside) {
                            ASSERT_EQ(coverage[i], kTonePaper);
                        }
                    }
                }
        }
}

// Where no radius gives the target, the mask is the first pixels in tile order of one disc.
TEST(ToneShapesTest, CircleMaskIsATileOrderPrefixOfADisc) {
    int32_t ties = 0;
    for (const double period : kPeriods)
        for (const int32_t angle : kAngles) {
            tonetest::ToneCell c;
            tonetest::MakeToneCell(period, angle, c);
            std::vector<double> distance(c.layout.mask.size());
            // Holds each squared distance once, in rising order, and only for pixels inside the
            // cell. These are all the discs that can differ in what they cover.
            std::set<double> radii;
            for (int32_t y = 0; y < c.layout.width; ++y)
                for (int32_t x = 0; x < c.layout.width; ++x) {
                    // The 0.1 moves the measuring point off the pixel grid, yet ties remain: (0.9,
                    // 1.9) and (1.9, 0.9) both give 4.42. The sum is the same in either order, so
                    // the two distances are exactly equal.
                    const double X = c.layout.originX + x - 0.1, Y = c.layout.originY + y - 0.1;
                    distance[size_t(y * c.layout.width + x)] = X * X + Y * Y;
                    if (c.layout.mask[size_t(y * c.layout.width + x)] != kToneOutside) radii.insert(X * X + Y * Y);
                }
            for (int32_t percent = 1; percent < 100; percent += 3) {
                std::vector<uint8_t> coverage;
                ASSERT_TRUE(BuildToneCoverage(c.shape, kToneCircle, percent / 100.0, coverage));
                const int32_t target = ToneNearest(percent / 100.0 * c.inside);
                bool found = false;
                // Tries the discs from the smallest up. Each one inks its pixels row by row until
                // the target is reached, and the first mask equal to the one built settles the
                // case.
                for (const double r2 : radii) {
                    std::vector<uint8_t> expected(coverage.size(), kTonePaper);
                    int32_t inked = 0, inDisc = 0;
                    for (size_t i = 0; i < expected.size(); ++i)
                        if (c.layout.mask[i] != kToneOutside && distance[i] <= r2) {
                            ++inDisc;
                            if (inked < target) {
                                expected[i] = kToneInk;
                                ++inked;
                            }
                        }
                    // A disc that is too small never reaches the target count and is passed over.
                    // A larger one than needed may reach it, but with other pixels.
                    if (inked == target && expected == coverage) {
                        found = true;
                        ties += inDisc > target;
                        break;
                    }
                }
                EXPECT_TRUE(found) << "period " << period << " angle " << angle << " at " << percent;
            }
        }
    EXPECT_GT(ties, 0); // the symmetric cells do produce ties
}

TEST(ToneShapesTest, EmptyAndFullCircle) {
    tonetest::ToneCell c;
    tonetest::MakeToneCell(10.0, 45, c);
    std::vector<uint8_t> coverage;
    ASSERT_TRUE(BuildToneCoverage(c.shape, kToneCircle, 0.0, coverage));
    EXPECT_EQ(InkCount(coverage), 0);
    // The same vector is used again. The builder must replace the old mask and not add to it, or
    // the count would not equal the inside pixels.
    ASSERT_TRUE(BuildToneCoverage(c.shape, kToneCircle, 1.0, coverage));
    EXPECT_EQ(InkCount(coverage), c.inside);
    EXPECT_FALSE(BuildToneCoverage(c.shape, 25, 0.5, coverage)) << "a type without a shape";
}

TEST(ToneShapesTest, LineBandFollowsTheFullAngle) {
    // 30 and 120 share a lattice, but the band turns with the angle.
    tonetest::ToneCell along, across;
    tonetest::MakeToneCell(10.0, 30, along);
    tonetest::MakeToneCell(10.0, 120, across);
    std::vector<uint8_t> a, b;
    ASSERT_TRUE(BuildToneCoverage(along.shape, kToneLine, 0.3, a));
    ASSERT_TRUE(BuildToneCoverage(across.shape, kToneLine, 0.3, b));
    // A square lattice turned by 90 degrees falls onto itself, so the cells are equal. Different
    // masks can then come only from the direction of the band.
    EXPECT_EQ(along.layout.mask, across.layout.mask);
    EXPECT_NE(a, b);
    EXPECT_NEAR(InkCount(a), 0.3 * along.inside, 2);
    // Axis-aligned: a horizontal band at 0, a vertical one at 90.
    tonetest::ToneCell flat, upright;
    tonetest::MakeToneCell(10.0, 0, flat);
    tonetest::MakeToneCell(10.0, 90, upright);
    ASSERT_TRUE(BuildToneCoverage(flat.shape, kToneLine, 0.4, a));
    ASSERT_TRUE(BuildToneCoverage(upright.shape, kToneLine, 0.4, b));
    // The index is row * 10 + column. At 0 degrees the middle row is ink from its first pixel
    // while the top row is paper, and at 90 degrees the two swap.
    EXPECT_EQ(a[size_t(5 * 10 + 0)], kToneInk);
    EXPECT_EQ(a[size_t(0 * 10 + 5)], kTonePaper);
    EXPECT_EQ(b[size_t(0 * 10 + 5)], kToneInk);
    EXPECT_EQ(b[size_t(5 * 10 + 0)], kTonePaper);
}

TEST(ToneShapesTest, ThresholdMatrixInksTheLevelTableExactly) {
    for (const double period : kPeriods)
        for (const int32_t angle : kAngles) {
            tonetest::ToneCell c;
            tonetest::MakeToneCell(period, angle, c);
            // One count for each level from 0 to the full one: how many inside pixels are to be
            // ink there.
            const std::vector<int32_t> targets = ToneLevelTargets(c.inside);
            for (const int32_t shape : {kToneCircle, kToneSquare, kToneDiamond, kToneLine, kToneEllipse,
                                        kToneWhiteSquare}) {
                std::vector<int32_t> thresholds;
                ASSERT_TRUE(BuildToneThresholds(c.shape, shape, thresholds));
                std::vector<int32_t> atLevel(kToneFullLevel + 1, 0);
                for (size_t i = 0; i < thresholds.size(); ++i) {
                    if (c.layout.mask[i] == kToneOutside) {
                        ASSERT_EQ(thresholds[i], kToneUnassigned);
                        continue;
                    }
                    // Both limits are checked before the threshold is used as an index, since a
                    // value outside them would write past the table.
                    ASSERT_GE(thresholds[i], 0);
                    ASSERT_LE(thresholds[i], kToneFullLevel);
                    // The white square counts from the top.
                    ++atLevel[size_t(shape == kToneWhiteSquare ? kToneFullLevel - thresholds[i] : thresholds[i])];
                }
                int32_t running = 0;
                for (int32_t j = 0; j <= kToneFullLevel; ++j) {
                    // The sum up to j is the number of pixels inked at level j. Comparing it at
                    // each level catches a pixel that comes one level early or late, which a
                    // comparison of totals would miss.
                    running += atLevel[size_t(j)];
                    ASSERT_EQ(running, targets[size_t(j)])
                        << "shape " << shape << " period " << period << " angle " << angle << " level " << j;
                }
            }
        }
}

TEST(ToneShapesTest, CircleMatrixGrowsFromTheCentre) {
    tonetest::ToneCell c;
    tonetest::MakeToneCell(10.0, 0, c);
    std::vector<int32_t> thresholds;
    // The upright cell has 10 * 10 pixels, so one pixel is worth about 41 levels. A threshold
    // below 200 is among the first five or so.
    ASSERT_TRUE(BuildToneThresholds(c.shape, kToneCircle, thresholds));
    // The centre pixels ink first and the cell's corners last.
    EXPECT_LT(thresholds[size_t(5 * 10 + 5)], 200);
    EXPECT_GT(thresholds[0], 4000);
    // An even tile has no middle pixel. From (5, 5) the corner (9, 9) is four steps away and (0,
    // 0) five, so this corner inks a little sooner and gets the lower bound.
    EXPECT_GT(thresholds[size_t(9 * 10 + 9)], 3800);
}

TEST(ToneShapesTest, CircleFactorsMeetTheGivenRows) {
    // The first rows follow a square root, as the area of a dot does: a hundred times the level
    // gives ten times the factor. From 1608 on it grows faster, reaching 0.9255 at level 2000
    // where the root would give 0.789.
    const std::pair<int32_t, double> rows[] = {{1, 0.017635},     {100, 0.176352},  {1000, 0.557675},
                                               {1607, 0.706951}, {1608, 0.70711},  {2000, 0.925537},
                                               {2047, 1.0}};
    for (const auto& [level, factor] : rows) EXPECT_NEAR(ToneCircleFactor(level), factor, 1e-5) << level;
    // Starts by comparing level 1 with level 0 and demands a real rise at each step. Two equal
    // factors would give two levels the same dot.
    for (int32_t i = 1; i < 2048; ++i) ASSERT_GT(ToneCircleFactor(i), ToneCircleFactor(i - 1)) << i;
}

// The ink share of a large cell under the spot test follows the level, also across the circle's phase
// boundaries, where the test changes its rule. (The diamond's and the ellipse's sizes do not grow in
// proportion to the level.)
TEST(ToneShapesTest, SpotTestFollowsTheLevelAcrossThePhases) {
    const int32_t levels[] = {1, 800, 1607, 1608, 1609, 2047, 2048, 2049, 2486, 2487, 3200, 4095, 4096};
    for (const int32_t angle : {0, 30})
        for (const int32_t shape : {kToneCircle, kToneSquare, kToneLine}) {
            ZTTone tone;
            tone.resolution = 40.0 * 60.0;
            tone.followViewScale = 0;
            tone.angle = angle;
            // Density from an image together with a cell this large selects the spot test, which
            // the check on drawKind confirms.
            tone.densitySource = 3;
            ZTToneWorkData work;
            ASSERT_TRUE(work.BuildGeometry(tone, SToneDrawParam{}));
            ASSERT_EQ(work.drawKind, kToneSpot);
            // The order matters: the geometry provides the cell vector and the period, the cell
            // tables use the vector to lay out the tile, and the positions belong to the pixels of
            // that tile.
            ASSERT_TRUE(work.BuildCellTables(work.cellA, work.cellB));
            ASSERT_TRUE(work.BuildSpotPositions());
            std::vector<double> sizes;
            ASSERT_TRUE(BuildToneSpotSizes(shape, work.period, sizes));
            const bool round = shape == kToneCircle || shape == kToneEllipse;
            // Round shapes are measured from the offset positions, the others from the centre
            // ones. Both lists hold x and y in turn, so pixel i has its pair at 2 * i and 2 * i +
            // 1.
            const std::vector<double>& at = round ? work.offsetPositions : work.centrePositions;
            int32_t inside = 0;
            for (const uint8_t m : work.layout.mask) inside += m != kToneOutside;
            int32_t previous = 0;
            for (const int32_t level : levels) {
                int32_t ink = 0;
                for (size_t i = 0; i < work.layout.mask.size(); ++i)
                    if (work.layout.mask[i] != kToneOutside)
                        ink += ToneSpotInk(shape, level, sizes[size_t(level)], work.period, angle, at[2 * i],
                                           at[2 * i + 1]);
                SCOPED_TRACE(testing::Message() << "shape " << shape << " angle " << angle << " level " << level);
                // Ink may stay the same from one level to the next but must not shrink, also where
                // the rule changes. Otherwise a darker tone would print lighter.
                EXPECT_GE(ink, previous);
                EXPECT_NEAR(double(ink) / inside, level / 4096.0, 0.05);
                previous = ink;
            }
        }
}

// The supercell's copies fill exactly the large cell of the vector (m a, m b), each raised by its order.
TEST(ToneShapesTest, SupercellTilesTheLargeCell) {
    for (const int32_t m : {2, 3, 4, 5})
        for (const int32_t angle : {0, 15, 45, 72}) {
            ZTTone tone;
            // A small period keeps the supercells cheap to build at every m and gives cells with
            // few pixels, for which the extra levels of a supercell matter most.
            tone.resolution = 4.5 * 60.0;
            tone.followViewScale = 0;
            tone.angle = angle;
            ZTToneWorkData work;
            ASSERT_TRUE(work.BuildGeometry(tone, SToneDrawParam{}));
            ASSERT_TRUE(work.BuildCellTables(work.cellA, work.cellB));
            // The cell only points at the layout inside work. AssembleSupercell replaces that
            // layout with the large one, so the single cell's levels have to be computed first and
            // the pointer must not be used as the small cell afterwards.
            const SToneShapeCell cell{&work.layout, work.period, work.effectiveAngle};
            std::vector<int32_t> cellLevels;
            ASSERT_TRUE(BuildToneThresholds(cell, kToneCircle, cellLevels));
            ASSERT_TRUE(work.AssembleSupercell(cellLevels, m)) << m << " at " << angle;
            SToneCellLayout large;
            // Laid out directly from the multiplied vector, without any copies. It is the
            // independent answer to which pixels the assembled tile should own.
            ASSERT_TRUE(BuildToneCellLayout(work.cellA * m, work.cellB * m, large));
            ASSERT_EQ(work.layout.width, large.width);
            int64_t raised = 0;
            for (size_t i = 0; i < large.mask.size(); ++i) {
                // The masks must agree pixel by pixel. A gap or an overlap between copies would
                // leave one inside pixel without a threshold or give one to a pixel outside.
                ASSERT_EQ(work.layout.mask[i] == kToneOutside, large.mask[i] == kToneOutside) << m << " at " << angle;
                if (large.mask[i] == kToneOutside) {
                    ASSERT_EQ(work.thresholds[i], kToneUnassigned);
                } else {
                    ASSERT_GE(work.thresholds[i], 0);
                    ASSERT_LE(work.thresholds[i], kToneFullLevel);
                    raised += work.thresholds[i];
                }
            }
            // Each copy adds nearest(s (order - 1)) to every pixel below the clamp.
            int64_t cellSum = 0;
            // The marker for pixels outside is not a level and would spoil the sum.
            for (size_t i = 0; i < cellLevels.size(); ++i)
                if (cellLevels[i] != kToneUnassigned) cellSum += cellLevels[i];
            // The first copy adds nothing and the later ones add more, so the sum must exceed m *
            // m plain copies. The clamp at the full level swallows part of the rise, which is why
            // no exact total is expected.
            EXPECT_GT(raised, cellSum * m * m);
        }
}
