/*
 * Checks the numeric helpers for angles, tolerant rounding and comparison, pseudo-random numbers
 * and length units. Many tests walk a table of inputs and expected results and add the failing
 * input to the message. Helpers that change their argument in place are given a copy, so the
 * table's value stays available for that message. The global random generator is state shared by
 * the whole process, so its seeding runs under a test clock and its very first value is drawn in a
 * child process.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <set>
#include <string>

#include "framework/foundation/ZTClock.h"
#include "framework/foundation/ZTMath.h"
#include "testkit/ChildProcess.h"
#include "win32compat/kernel/Clock.h"

using namespace Zantor;

namespace {

double Sin(double degrees) { return std::sin(degrees * std::numbers::pi / 180.0); }

// The by-value parameter is the copy that NormalizeDegrees changes, so a test can use the result
// inside an expression.
double Normalized(double angle) {
    NormalizeDegrees(angle);
    return angle;
}

} // namespace

// Both ends of the range can come out: positive whole turns end at 360 and negative ones at 0, so
// 720 gives 360 but -720 gives 0. A caller must not take the result to be below 360.
TEST(Angles, NormalizeKeeps360AndWrapsTheRest) {
    const struct {
        double in, out;
    } cases[] = {{360, 360}, {720, 360}, {730, 10},   {-10, 350}, {-360, 0},     {0, 0},
                 {359.5, 359.5}, {360.25, 0.25}, {-0.5, 359.5}, {-720, 0}, {1080.5, 0.5}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(Normalized(c.in), c.out) << c.in;
}

// Near 1e300 neighbouring doubles lie much further apart than 360, so taking off one turn at a
// time would never change the value and never end. The remainder there has no useful meaning, so
// just the range is checked.
TEST(Angles, NormalizeEndsForHugeAndNonFiniteAngles) {
    const double huge = Normalized(1e300);
    EXPECT_GE(huge, 0.0);
    EXPECT_LE(huge, 360.0);
    // Still exact in a double: a billion turns plus 90 must leave exactly 90, and the negative
    // counterpart 360 - 90 = 270.
    EXPECT_DOUBLE_EQ(Normalized(360.0 * 1e9 + 90.0), 90.0);
    EXPECT_DOUBLE_EQ(Normalized(-360.0 * 1e9 - 90.0), 270.0);
    EXPECT_TRUE(std::isnan(Normalized(NAN)));
    EXPECT_TRUE(std::isinf(Normalized(INFINITY)));
}

// The step is the signed difference of at most half a turn. From 0 to 181 the way back is 179
// degrees, so halfway is 360 - 89.5 = 270.5; from 10 to 350 it is -20, so a quarter of the way is
// 5.
TEST(Angles, InterpolateTakesTheShorterArc) {
    const struct {
        double a, b, t, out;
    } cases[] = {
        {350, 10, 0.5, 360},  // crosses 0; 360 is not wrapped
        {10, 350, 0.5, 0},    //
        {10, 350, 0.25, 5},   //
        {0, 90, 0.5, 45},     //
        {90, 0, 0.5, 45},     //
        {30, 30, 0.7, 30},    //
        {-30, 30, 0, 330},    // t = 0 gives a, normalised
        {370, 20, 1, 20},     // t = 1 gives b
        {0, 180, 0.5, 90},    // exactly half a turn goes the direct way
        {0, 181, 0.5, 270.5}, //
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " -> " << c.b << " at " << c.t);
        EXPECT_NEAR(InterpolateAngle(c.a, c.b, c.t), c.out, 1e-12);
    }
}

TEST(Angles, SineAndCosineFromTheTable) {
    double s, c;
    SinCosFromTable(30.5, s, c);
    // Halfway between two entries the result is their mean. The cosine is the sine 90 degrees
    // further on, hence 120 and 121.
    EXPECT_NEAR(s, (Sin(30) + Sin(31)) / 2, 1e-15);
    EXPECT_NEAR(c, (Sin(120) + Sin(121)) / 2, 1e-15);
    for (int deg : {0, 1, 45, 89, 90, 180, 270, 359, 360}) {
        SinCosFromTable(deg, s, c);
        EXPECT_NEAR(s, Sin(deg), 1e-15) << deg;
        EXPECT_NEAR(c, std::cos(deg * std::numbers::pi / 180.0), 1e-15) << deg;
    }
    SinCosFromTable(360.75, s, c);  // the table reaches 361 degrees for the cosine
    // The fraction 0.75 is the weight of the upper entry, 361, and the lower one gets the
    // remaining 0.25.
    EXPECT_NEAR(s, 0.25 * Sin(360) + 0.75 * Sin(361), 1e-15);
    EXPECT_NEAR(c, 0.25 * Sin(450) + 0.75 * Sin(451), 1e-15);
    // Linear between whole degrees: close to the true values, not equal.
    SinCosFromTable(10.5, s, c);
    // A straight line across one degree misses the sine by at most about 4e-5. At 10.5 the miss is
    // about 7e-6, inside the tolerance yet large enough for the inequality below.
    EXPECT_NEAR(s, Sin(10.5), 1e-4);
    EXPECT_NE(s, Sin(10.5));
}

// An excess of 1e-8 over a whole number is ignored and one of 1e-7 is not, so 2.00000001 stays 2
// while 2.0000001 becomes 3. Negative values go up toward zero: -1.5 gives -1.
TEST(Roundings, CeilWithTolerance) {
    const struct {
        double x;
        int32_t out;
    } cases[] = {{2.0, 2},  {2.00000001, 2}, {2.0000001, 3}, {1.5, 2},        {0.0, 0},
                 {-0.5, 0}, {-1.0, -1},      {-1.5, -1},     {1e-9, 0}};
    for (const auto& c : cases) EXPECT_EQ(CeilWithTolerance(c.x), c.out) << c.x;
}

// 0.000000015 is 1.5 units and becomes 2, its negative becomes -2, and 1.49 units become 1.
TEST(Roundings, RoundToEightDecimalsHalfAwayFromZero) {
    const struct {
        double x;
        int64_t units;  // the result in units of 1e-8
    } cases[] = {{0.0, 0},          {1.0, 100000000},        {0.123456789, 12345679}, {-0.123456789, -12345679},
                 {0.000000015, 2},  {-0.000000015, -2},      {0.0000000149, 1},       {-0.0000000149, -1},
                 {0.000000004, 0},  {12.3456789012, 1234567890}};
    for (const auto& c : cases) {
        double x = c.x;
        RoundToEightDecimals(x);
        EXPECT_DOUBLE_EQ(x, double(c.units) * 1e-8) << c.x;
    }
}

// A value whose 1e-8 units leave 64 bits has nothing left to round; converting it would overflow.
TEST(Roundings, RoundToEightDecimalsKeepsValuesBeyondSixtyFourBits) {
    // 1e11 is 1e19 units, already above the 64-bit limit of about 9.22e18. The values must come
    // back bit for bit, so the comparison has no tolerance.
    for (double v : {1e11, -1e11, 1e300, -std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::infinity()}) {
        double x = v;
        RoundToEightDecimals(x);
        EXPECT_EQ(x, v);
    }
    // NaN is unequal to itself, so it cannot go through the comparison in the loop.
    double n = std::numeric_limits<double>::quiet_NaN();
    RoundToEightDecimals(n);
    EXPECT_TRUE(std::isnan(n));
}

// The answer is exactly 1 or 0. Sign and size do not count: 5 and -1 agree, and INT32_MIN, whose
// negation does not fit in int32_t, is as true as 1.
TEST(TruthValues, AnyNonzeroValueIsTheSameTruth) {
    struct Case { int32_t a, b, same; };
    for (const Case& c : {Case{0, 0, 1}, Case{5, -1, 1}, Case{0, 7, 0}, Case{7, 0, 0}, Case{INT32_MIN, 1, 1},
                          Case{0, INT32_MIN, 0}})
        EXPECT_EQ(IsSameTruthValue(c.a, c.b), c.same) << c.a << " vs " << c.b;
}

// A gap of 2e-8 orders two values; a gap of 5e-9 makes them equal in both directions.
TEST(Roundings, LessWithToleranceTreatsNearValuesAsEqual) {
    LessWithTolerance less;
    EXPECT_TRUE(less(1.0, 1.00000002));
    EXPECT_FALSE(less(1.00000002, 1.0));
    EXPECT_FALSE(less(1.0, 1.000000005));
    EXPECT_FALSE(less(1.000000005, 1.0));
    EXPECT_FALSE(less(1.0, 1.0));
    // The second and fourth values lie 5e-9 from the 1.0 already in the set and are dropped,
    // leaving 1, 2 and 3. Tolerant equality is not transitive, so what such a set keeps can depend
    // on insertion order.
    std::set<double, LessWithTolerance> values{1.0, 1.000000005, 2.0, 0.999999995, 3.0};
    EXPECT_EQ(values.size(), 3u);
}

// The result is bits 16 to 30 of the new seed over 32768. Seed 3145853547 shifted right by 16 is
// 48001; without its top bit that is 15233.
TEST(Random, GeneratorSteps) {
    // seed × 1103515245 + 1234567 modulo 2^32, worked out independently.
    const struct {
        uint32_t seed;
        uint32_t top;
    } steps[] = {{1104749812u, 16857}, {3145853547u, 15233}, {3851567126u, 26002},
                 {1977799653u, 30178}, {1448400136u, 22100}, {1732901615u, 26441}};
    uint32_t seed = 1;
    for (const auto& s : steps) {
        const double r = NextRandom(&seed);
        EXPECT_EQ(seed, s.seed);
        EXPECT_EQ(r, s.top / 32768.0);
    }
    EXPECT_DOUBLE_EQ(16857 / 32768.0, 0.514434814453125);
}

TEST(Random, ResultsStayInTheUnitInterval) {
    uint32_t seed = 0xDEADBEEF;
    double lowest = 1, highest = 0;
    for (int i = 0; i < 200000; ++i) {
        const double r = NextRandom(&seed);
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
        // Scaling by a power of two is exact, so each result must be a whole number of 1/32768
        // steps.
        ASSERT_EQ(r * 32768.0, std::floor(r * 32768.0));
        lowest = std::min(lowest, r);
        highest = std::max(highest, r);
    }
    // The fixed starting seed makes the run repeatable, so both ends of the range can be demanded
    // exactly.
    EXPECT_EQ(lowest, 0.0);
    EXPECT_EQ(highest, 32767 / 32768.0);
}

TEST(Random, GlobalGeneratorSeedsFromTheWrappedTick) {
    w32c::clock::EnableTestClock(0x100000005ull);  // the tick has wrapped: it reads 5
    EXPECT_EQ(MakeRandomSeed(), 5);
    SeedGlobalRandom();
    // A local seed of 5 replays what the global generator must yield: 5 × 1103515245 + 1234567
    // modulo 2^32 is 1223843496, whose upper bits give 18674.
    uint32_t seed = 5;
    const double a = NextRandom(&seed);
    const double b = NextRandom(&seed);
    EXPECT_EQ(GlobalRandom(), a);
    EXPECT_EQ(GlobalRandom(), b);
    EXPECT_EQ(a, 18674 / 32768.0);
    w32c::clock::DisableTestClock();
}

QV_CHILD_MAIN(FirstGlobalRandom) {
    ::testkit::ChildSend(std::to_string(GlobalRandom() * 32768.0));
    return 0;
}

// Other tests in this process may already have seeded or advanced the global generator, so only a
// fresh process shows its initial state. 16857 is the first step from seed 1.
TEST(Random, GlobalSeedStartsAtOne) {
    testkit::ChildProcess child("FirstGlobalRandom");
    EXPECT_EQ(std::stod(child.Expect()), 16857.0);
    EXPECT_EQ(child.Wait(), 0);
}

// The arguments are a value with its unit, the target unit and the pixels per inch: 210 mm at 350
// is 210 / 25.4 × 350 pixels.
TEST(Lengths, Examples) {
    EXPECT_NEAR(ConvertLength({210, 2}, 0, 350), 2893.700787401575, 1e-9);
    EXPECT_DOUBLE_EQ(ConvertLength({1, 3}, 5, 72), 72.0);
    EXPECT_DOUBLE_EQ(ConvertLength({10, 6}, 2, 72), 2.5);
    for (int32_t from = 0; from <= 8; ++from)
        for (int32_t to = 0; to <= 8; ++to) EXPECT_EQ(ConvertLength({0, from}, to, 300), 0.0);
}

// 3.7 units of every kind into every kind at 350 pixels per inch, worked out with exact fractions from the
// millimetres per unit (pixel 25.4/350, cm 10, mm 1, inch 25.4, pica 25.4/6, point 25.4/72, Q 0.25,
// American point 0.3514056224899598, Didot point 0.3759).
TEST(Lengths, EveryUnitIntoEveryUnit) {
    // Rows are the source unit and columns the target, so the diagonal stays 3.7 and inch to pixel
    // is 3.7 × 350 = 1295.
    const double expected[9][9] = {
        {3.7, 0.02685142857142857, 0.2685142857142857, 0.010571428571428572, 0.06342857142857143, 0.7611428571428571, 1.0740571428571428, 0.7641149387755103, 0.7143237183141413},
        {509.84251968503935, 3.7, 37.0, 1.4566929133858268, 8.740157480314961, 104.88188976377953, 148.0, 105.29142857142858, 98.43043362596435},
        {50.98425196850393, 0.37, 3.7, 0.14566929133858267, 0.8740157480314961, 10.488188976377952, 14.8, 10.529142857142858, 9.843043362596434},
        {1295.0, 9.398, 93.98, 3.7, 22.2, 266.4, 375.92, 267.4402285714286, 250.01330140994946},
        {215.83333333333334, 1.5663333333333334, 15.663333333333334, 0.6166666666666667, 3.7, 44.4, 62.653333333333336, 44.573371428571434, 41.66888356832491},
        {17.98611111111111, 0.13052777777777777, 1.3052777777777778, 0.05138888888888889, 0.30833333333333335, 3.7, 5.221111111111111, 3.7144476190476197, 3.472406964027076},
        {12.746062992125983, 0.0925, 0.925, 0.03641732283464567, 0.21850393700787402, 2.622047244094488, 3.7, 2.6322857142857146, 2.4607608406491086},
        {17.916152800177084, 0.13002008032128512, 1.3002008032128514, 0.05118900800050596, 0.30713404800303573, 3.6856085760364286, 5.2008032128514055, 3.7, 3.4589007800288676},
        {19.16498031496063, 0.139083, 1.39083, 0.05475708661417323, 0.3285425196850394, 3.9425102362204725, 5.56332, 3.9579048000000006, 3.7},
    };
    for (int32_t from = 0; from <= 8; ++from)
        for (int32_t to = 0; to <= 8; ++to) {
            const double got = ConvertLength({3.7, from}, to, 350);
            // The tolerance is relative because the results run from about 0.01 to 1295.
            EXPECT_NEAR(got, expected[from][to], std::fabs(expected[from][to]) * 1e-12) << from << " -> " << to;
        }
}

// A code outside 0 to 8 on either side returns the number unconverted, with no sign of failure to
// the caller.
TEST(Lengths, UnknownUnitsAreLeftAsTheyAre) {
    EXPECT_EQ(ConvertLength({5.5, 9}, 2, 300), 5.5);
    EXPECT_EQ(ConvertLength({5.5, 2}, -1, 300), 5.5);
    EXPECT_EQ(ConvertLength({5.5, 1000000}, 0, 300), 5.5);
}
