/*
 * Tests ZTTimeSecond's conversions between seconds, milliseconds and a nanosecond count.
 * FromNanoseconds gives the millisecond test exact counts by way of the seconds constructor, so
 * those cases lean on the truncation that the first test fixes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framework/foundation/ZTTimeSecond.h"

using namespace Zantor;

TEST(ZTTimeSecond, SecondsTruncateTowardZero) {
    // -1.5 ns must become -1, not the -2 that rounding down gives.
    const struct {
        double seconds;
        int64_t ns;
    } cases[] = {
        {1.5, 1500000000}, {-0.0000000015, -1}, {0.0000000015, 1}, {0.0, 0}, {-2.25, -2250000000}, {1e-10, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ZTTimeSecond(c.seconds).GetNanoseconds(), c.ns) << c.seconds;
        ZTTimeSecond t;
        t.SetSeconds(c.seconds);
        EXPECT_EQ(t.GetNanoseconds(), c.ns) << c.seconds;
    }
}

namespace {
// A span of exactly ns nanoseconds, reached through the seconds constructor.
ZTTimeSecond FromNanoseconds(int64_t ns) {
    double s = static_cast<double>(ns) / 1e9;
    for (int i = 0; i < 64; ++i) {
        const ZTTimeSecond t(s);
        if (t.GetNanoseconds() == ns) return t;
        // Truncation turns a quotient a hair under ns into ns - 1, so s moves one representable
        // double at a time toward the wanted count.
        s = std::nextafter(s, t.GetNanoseconds() < ns ? INFINITY : -INFINITY);
    }
    ADD_FAILURE() << "no double gives " << ns;
    return ZTTimeSecond();
}
} // namespace

TEST(ZTTimeSecond, MillisecondsRoundAwayFromZero) {
    const struct {
        int64_t ns;
        int64_t ms;
    } cases[] = {
        {0, 0}, {1, 1}, {1000000, 1}, {1000001, 2}, {-1, -1}, {-1000000, -1}, {-1000001, -2}, {999999, 1},
        {-999999, -1}, {4000000000, 4000},
    };
    for (const auto& c : cases) EXPECT_EQ(FromNanoseconds(c.ns).GetMilliseconds(), c.ms) << c.ns;
    EXPECT_EQ(ZTTimeSecond(int64_t(250)).GetNanoseconds(), 250000000);
    EXPECT_EQ(ZTTimeSecond(int64_t(-3)).GetMilliseconds(), -3);
    // The extremes do not overflow.
    EXPECT_EQ(ZTTimeSecond(1e300).GetMilliseconds(), 9223372036855);
    // int64 nanoseconds end near 9223372036854775807 on either side, which is 9223372036854.78 ms
    // and rounds away from zero to 9223372036855.
    EXPECT_EQ(ZTTimeSecond(-1e300).GetMilliseconds(), -9223372036855);
}

TEST(ZTTimeSecond, CopyAndAssign) {
    ZTTimeSecond a(int64_t(1234));
    ZTTimeSecond b(a);
    ZTTimeSecond c;
    c = a;
    a.SetMilliseconds(1);
    EXPECT_EQ(b.GetNanoseconds(), 1234000000);
    EXPECT_EQ(c.GetNanoseconds(), 1234000000);
    EXPECT_EQ(ZTTimeSecond().GetNanoseconds(), 0);
}
