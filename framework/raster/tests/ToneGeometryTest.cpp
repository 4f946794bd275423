// Screen geometry: the period and cell vector, the drawing kind, the cell tile with its links, and numpy's
// spectrum of a patch laid on the lattice.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "framework/raster/ZTToneShapes.h"
#include "framework/raster/ZTToneWorkData.h"
#include "testkit/ImagePlanes.h"

using namespace Zantor;

namespace {

// The period is the resolution divided by the line count, so multiplying by the same 60 yields the
// wanted period. View scaling is switched off so that a test can change the scale without changing
// the period.
ZTTone ToneWithPeriod(double period, int32_t angle) {
    ZTTone tone;
    tone.lineCount = 60.0;
    tone.resolution = period * 60.0;
    tone.followViewScale = 0;
    tone.angle = angle;
    return tone;
}

SToneDrawParam Param(double scalePercent = 100.0, bool bilevel = false) {
    SToneDrawParam p;
    p.scalePercent = scalePercent;
    p.bilevelOutput = bilevel ? 2 : 0;
    return p;
}

} // namespace

TEST(ToneGeometryTest, NearestRoundsHalvesAwayFromZero) {
    EXPECT_EQ(ToneNearest(2.5), 3);
    EXPECT_EQ(ToneNearest(-2.5), -3);
    EXPECT_EQ(ToneNearest(1.4999), 1);
    EXPECT_EQ(ToneNearest(-0.4), 0);
    EXPECT_EQ(ToneNearest(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(ToneGeometryTest, PeriodFollowsTheViewScale) {
    ZTTone tone;
    tone.angle = 0;
    ZTToneWorkData work;
    // The default tone has a period of 10 pixels and follows the view, so half scale gives 5. The
    // second build, with following switched off, returns to 10.
    ASSERT_TRUE(work.BuildGeometry(tone, Param(50.0)));
    EXPECT_EQ(work.cellA, 5);
    EXPECT_EQ(work.cellB, 0);
    EXPECT_DOUBLE_EQ(work.period, 5.0);
    tone.followViewScale = 0;
    ASSERT_TRUE(work.BuildGeometry(tone, Param(50.0)));
    EXPECT_EQ(work.cellA, 10);
}

// The period and angle are the request; a and b are the expected whole-pixel cell vector, from
// which the kind and supercell follow.
struct KindCase {
    double period;
    int32_t angle;
    int32_t displayMode;
    int32_t densitySource;
    bool bilevel;
    int32_t a, b, kind, supercell;
};

TEST(ToneGeometryTest, KindIsChosenOnTheQuantisedPeriod) {
    // Period 10 at 45 degrees is 7.07 on both axes and becomes (7, 7). An angle of 120 counts as
    // 30, and 8.66 and 5 become (9, 5). The kind depends on the rounded value: 1.4 becomes 1 and
    // draws flat while 1.6 becomes 2 and gets a mask, and 20.5 becomes 21 and moves from
    // thresholds to the spot test. With bilevel output small cells are enlarged, for instance 2.0
    // to 3.
    const KindCase cases[] = {
        {10.0, 45, 1, 1, false, 7, 7, kToneSmoothMask, 1},
        {10.0, 0, 1, 1, false, 10, 0, kToneSmoothMask, 1},
        {10.0, 30, 1, 1, false, 9, 5, kToneSmoothMask, 1},
        {10.0, 120, 1, 1, false, 9, 5, kToneSmoothMask, 1},
        {1.4, 0, 1, 1, false, 1, 0, kToneFlat, 1},
        {1.6, 0, 1, 1, false, 2, 0, kToneSmoothMask, 1},
        {2.0, 45, 1, 1, true, 2, 2, kToneHardMask, 1},
        {2.0, 0, 3, 1, true, 3, 0, kToneHardMask, 1},
        {20.0, 0, 1, 3, false, 20, 0, kToneThresholds, 2},
        {20.5, 0, 1, 3, false, 21, 0, kToneSpot, 1},
        {5.5, 0, 1, 3, false, 6, 0, kToneThresholds, 3},
        {3.2, 0, 1, 3, false, 3, 0, kToneFlat, 1},
        {2.0, 0, 1, 3, true, 3, 0, kToneThresholds, 4},
        {12.0, 0, 2, 1, false, 12, 0, kToneFlat, 1},
        {12.0, 0, 2, 1, true, 3, 3, kToneHardMask, 1},
        {12.0, 0, 2, 3, true, 3, 3, kToneThresholds, 4},
        {1.0, 45, 1, 3, true, 2, 2, kToneThresholds, 4},
    };
    for (const auto& c : cases) {
        ZTTone tone = ToneWithPeriod(c.period, c.angle);
        tone.displayMode = c.displayMode;
        tone.densitySource = c.densitySource;
        ZTToneWorkData work;
        ASSERT_TRUE(work.BuildGeometry(tone, Param(100.0, c.bilevel)));
        SCOPED_TRACE(testing::Message() << "period " << c.period << " angle " << c.angle << " mode " << c.displayMode);
        EXPECT_EQ(work.cellA, c.a);
        EXPECT_EQ(work.cellB, c.b);
        EXPECT_EQ(work.drawKind, c.kind);
        EXPECT_EQ(work.supercell, c.supercell);
        // The stored period is the length of the rounded vector and not the requested one: (9, 5)
        // gives about 10.296 for a request of 10.
        EXPECT_NEAR(work.period, std::hypot(c.a, c.b), 1e-12);
        EXPECT_EQ(work.smoothing, c.kind == kToneSmoothMask ? 1 : 0);
    }
}

TEST(ToneGeometryTest, DisplayModeTwoWithBilevelOutputForcesTheCircle) {
    ZTTone tone = ToneWithPeriod(12.0, 10);
    tone.displayMode = 2;
    tone.screeningType = 5;
    ZTToneWorkData work;
    ASSERT_TRUE(work.BuildGeometry(tone, Param(100.0, true)));
    EXPECT_EQ(work.screeningType, 1);
    // The angle of 10 degrees is ignored here. The sine and cosine are the four-digit constant
    // itself, so the square root of one half would fail this comparison.
    EXPECT_DOUBLE_EQ(work.cellSin, 0.7071);
    EXPECT_DOUBLE_EQ(work.cellCos, 0.7071);
}

TEST(ToneGeometryTest, ReducedViewSupersamplesOrGivesUp) {
    struct Case {
        double period;
        int32_t source;
        int32_t supersample;
        int32_t kind;
    };
    const Case cases[] = {
        {3.0, 3, 2, kToneThresholds}, // 6 pixels, supercell 3
        {3.0, 1, 1, kToneSmoothMask},
        {1.5, 1, 5, kToneSmoothMask}, // 7.5 pixels
        {0.9, 1, 1, kToneFlat},
    };
    for (const auto& c : cases) {
        ZTTone tone = ToneWithPeriod(c.period, 0);
        tone.displayMode = 3;
        tone.densitySource = c.source;
        ZTToneWorkData work;
        // The tone does not follow the view, so the half scale leaves the period alone and affects
        // just the choice of supersampling. A period of 1.5 is enlarged five times to 7.5 pixels,
        // whereas 0.9 is given up and drawn flat.
        ASSERT_TRUE(work.BuildGeometry(tone, Param(50.0)));
        EXPECT_EQ(work.supersample, c.supersample) << c.period;
        EXPECT_EQ(work.drawKind, c.kind) << c.period;
    }
    // At 100 % and above nothing adapts.
    ZTTone tone = ToneWithPeriod(1.5, 0);
    tone.displayMode = 3;
    ZTToneWorkData work;
    ASSERT_TRUE(work.BuildGeometry(tone, Param(100.0)));
    EXPECT_EQ(work.supersample, 1);
    // Without supersampling the period of 1.5 is simply rounded, and halves go up to 2.
    EXPECT_EQ(work.cellA, 2);
}

TEST(ToneGeometryTest, AnEmptyOrUndefinedLatticeDrawsFlat) {
    // Zero, negative, tiny, undefined and infinite values must all end in a flat drawing with a
    // successful build, not in an error. NaN compares false with everything, so a range check has
    // to be phrased so that NaN falls on the flat side.
    const double resolutions[] = {0.0, -600.0, 20.0, std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::infinity()};
    for (const double resolution : resolutions)
        for (const int32_t mode : {1, 3})
            for (const int32_t source : {1, 3}) {
                ZTTone tone;
                tone.resolution = resolution;
                tone.displayMode = mode;
                tone.densitySource = source;
                ZTToneWorkData work;
                ASSERT_TRUE(work.BuildGeometry(tone, Param(200.0)));
                EXPECT_EQ(work.drawKind, kToneFlat) << resolution << " mode " << mode << " source " << source;
            }
    SToneCellLayout layout;
    // The layout builder itself refuses a zero vector, so the geometry has to choose the flat kind
    // before a layout is needed.
    EXPECT_FALSE(BuildToneCellLayout(0, 0, layout));
}

TEST(ToneGeometryTest, DensityMultiplierScalesAndCaps) {
    ZTTone tone;
    tone.density = 80;
    tone.useDensityMultiplier = 1;
    tone.densityMultiplier = 128;
    ZTToneWorkData work;
    ASSERT_TRUE(work.BuildGeometry(tone, Param()));
    // The multiplier counts in 256ths: 80 x 128 / 256 = 40.
    EXPECT_EQ(work.density, 40);
    tone.useDensityMultiplier = 0;
    ASSERT_TRUE(work.BuildGeometry(tone, Param()));
    EXPECT_EQ(work.density, 80);
}

TEST(ToneGeometryTest, NoiseKindAndOffsetTable) {
    ZTTone tone;
    tone.screeningType = kToneNoiseType;
    tone.angle = 100;
    ZTToneWorkData work;
    // The same work object is built again and again below, so a build must replace the kind left
    // by the previous one.
    ASSERT_TRUE(work.BuildGeometry(tone, Param(100.0)));
    EXPECT_EQ(work.drawKind, kToneHardNoise);
    EXPECT_EQ(work.cellA + work.cellB, 0);
    // Angles repeat every quarter turn, so 100 degrees is stored as the sine of 10.
    EXPECT_DOUBLE_EQ(work.cellSin, std::sin(10.0 * 3.14159265358979323846 / 180.0));
    ASSERT_TRUE(work.BuildGeometry(tone, Param(40.0)));
    // Noise becomes soft in a reduced view or in display mode 2, but bilevel output keeps it hard
    // even at 40 %.
    EXPECT_EQ(work.drawKind, kToneSmoothNoise);
    ASSERT_TRUE(work.BuildGeometry(tone, Param(40.0, true)));
    EXPECT_EQ(work.drawKind, kToneHardNoise);
    tone.displayMode = 2;
    ASSERT_TRUE(work.BuildGeometry(tone, Param(100.0)));
    EXPECT_EQ(work.drawKind, kToneSmoothNoise);

    ASSERT_EQ(work.noiseTable.size(), 65536u);
    // The table is 256 rows of 256 bytes, row first: (255, 200) reads entry 65480.
    auto at = [&](int j, int k) { return int(work.noiseTable[size_t(j * 256 + k)]); };
    EXPECT_EQ(at(0, 0), 130);
    EXPECT_EQ(at(0, 125), 255);
    EXPECT_EQ(at(128, 77), 77);
    EXPECT_EQ(at(255, 200), 71);
    EXPECT_EQ(at(255, 100), 0);
}

TEST(ToneGeometryTest, AxisAlignedTileIsAllInside) {
    SToneCellLayout layout;
    ASSERT_TRUE(BuildToneCellLayout(10, 0, layout));
    EXPECT_EQ(layout.width, 10);
    EXPECT_DOUBLE_EQ(layout.originX, -5.0);
    for (const uint8_t m : layout.mask) EXPECT_NE(m, kToneOutside);
    ASSERT_TRUE(BuildToneCellLayout(7, 7, layout));
    // A slanted cell needs a tile larger than itself to repeat along the axes. The cell (7, 7) has
    // 49 + 49 = 98 pixels, half of the 196 in its 14 x 14 tile.
    EXPECT_EQ(layout.width, 14);
    EXPECT_EQ(layout.pixelCount, 196);
}

// Every build at every angle succeeds; the cell holds exactly a^2 + b^2 pixels; stepping right or down in the
// target agrees with the links; and the spectrum of a 30 % soft circle-dot patch peaks at the
// cell vector's frequency.
TEST(ToneGeometryTest, AngleSweepTilesThePlaneAndPeaksAtTheCellVector) {
    constexpr int32_t kSide = 128;
    const double periods[] = {3.0, 5.5, 10.0, 21.0};
    std::vector<std::pair<int32_t, int32_t>> vectors;
    // One square patch per period and angle, stacked downwards: 1440 patches of 128 rows. The 4 is
    // the number of periods, so adding a period means enlarging this plane too.
    testkit::Plane sweep = testkit::MakePlane(int32_t(360 * 4) * kSide, kSide, 1);
    int32_t patch = 0;
    for (const double period : periods)
        for (int32_t angle = 0; angle < 360; ++angle, ++patch) {
            ZTToneWorkData work;
            ASSERT_TRUE(work.BuildGeometry(ToneWithPeriod(period, angle), Param()));
            // Uses the vector found by BuildGeometry, so it has to come second. The layout and the
            // links used below are filled here.
            ASSERT_TRUE(work.BuildCellTables(work.cellA, work.cellB)) << period << " at " << angle;
            const int32_t a = work.cellA, b = work.cellB;
            vectors.emplace_back(a, b);
            int32_t inside = 0;
            for (const uint8_t m : work.layout.mask) inside += m != kToneOutside;
            // A square with side vector (a, b) has the area a^2 + b^2, for example 81 + 25 = 106
            // for (9, 5). A different count would mean overlaps or gaps between neighbouring
            // cells.
            ASSERT_EQ(inside, a * a + b * b) << period << " at " << angle;
            std::vector<uint8_t> dots;
            // The cell points into the work data, which must stay alive and unchanged while the
            // cell is used.
            const SToneShapeCell cell{&work.layout, work.period, work.effectiveAngle};
            ASSERT_TRUE(BuildToneSmoothCoverage(cell, kToneCircle, 0.3, dots));
            // Offsets of opposite sign lead the lookup through negative coordinates on one axis
            // whichever way they are applied, so the wrapping is tested below zero as well.
            const int64_t ox = -37, oy = 11;
            for (int32_t y = 0; y < kSide; ++y)
                for (int32_t x = 0; x < kSide; ++x) {
                    const int32_t at = work.LocatePixel(x, y, ox, oy);
                    ASSERT_GE(at, 0);
                    // Following a link must land on the same tile pixel as a fresh lookup of the
                    // neighbour, including where the step leaves the tile and wraps round.
                    ASSERT_EQ(work.rightLinks[size_t(at)], work.LocatePixel(x + 1, y, ox, oy));
                    ASSERT_EQ(work.downLinks[size_t(at)], work.LocatePixel(x, y + 1, ox, oy));
                    *sweep.At(patch * kSide + y, x) = uint8_t(255 - dots[size_t(at)]);
                }
        }
    testkit::WritePlane("sweep", sweep);
    // The script reads the plane by the name it was just written under and prints one peak per
    // patch, in patch order. The transform has 256 bins for 128 pixels, so halving a bin index
    // gives cycles per patch.
    const auto peaks = testkit::RunPythonWithPlanes(R"(
import sys
n = int(sys.stdin.readline())
p = load_plane('sweep')[:, :, 0].astype(np.float64).reshape(n, 128, 128)
p -= p.mean(axis=(1, 2), keepdims=True)
# A window and twice the bins keep a peak between two bins from losing to a harmonic on one.
win = np.outer(np.hanning(128), np.hanning(128))
for k in range(n):
    s = np.abs(np.fft.rfft2(p[k] * win, s=(256, 256)))
    ky, kx = np.unravel_index(np.argmax(s), s.shape)
    print(ky / 2.0, kx / 2.0)
)",
                                                    {std::to_string(vectors.size())});
    ASSERT_EQ(peaks.size(), vectors.size());
    // Frequencies wrap at 128 cycles per patch, so -12.8 and 115.2 are the same. The distance is
    // taken the shorter way round.
    auto circular = [](double got, double want) {
        const double d = std::fmod(std::fabs(got - want), double(kSide));
        return std::min(d, kSide - d);
    };
    for (size_t i = 0; i < vectors.size(); ++i) {
        double ky = 0, kx = 0;
        ASSERT_EQ(std::sscanf(peaks[i].c_str(), "%lf %lf", &ky, &kx), 2);
        const double a = vectors[i].first, b = vectors[i].second, d = a * a + b * b;
        // The expected peak lies at 128 x (a, b) / (a^2 + b^2): 12.8 cycles per patch for (10, 0).
        // A square lattice is equally strong in its four quarter turns, and which of them wins is
        // open, so all four are accepted.
        const double fundamentals[4][2] = {{a, b}, {-b, a}, {-a, -b}, {b, -a}};
        bool near = false;
        // Both axes must fit the same quarter turn within one cycle, so a mirrored vector does not
        // pass by matching one axis from each of two turns.
        for (const auto& f : fundamentals)
            near = near || (circular(kx, kSide * f[0] / d) <= 1.0 && circular(ky, kSide * f[1] / d) <= 1.0);
        // Periods are the outer loop of the sweep, so the quotient of the patch number recovers
        // the period and the remainder the angle.
        EXPECT_TRUE(near) << "period " << periods[i / 360] << " angle " << i % 360 << " vector (" << a << ", " << b
                          << ") peak (" << kx << ", " << ky << ")";
    }
}
