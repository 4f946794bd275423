/*
 * Checks animation curves of scalar keys, rotation curves of quaternion keys, and helpers that
 * choose equivalent angles. Where a result has a known formula, the test collects the computed
 * values, writes the inputs as text lines, and has numpy or scipy work out the answers in one
 * Python run, paired by position. The remaining tests use small hand-made curves to pin what
 * happens at the ends, on NaN times, with equal or unsorted keys, and when keys are inserted near
 * existing ones. They also pin who shares key lists and who copies them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "framework/document/animation/ZTAnimationBase.h"
#include "framework/document/tests/AnimationTestSupport.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;
using animation_test::Key;
using animation_test::Range;

namespace {

// Inserts with a tolerance of 0, so no existing key is replaced, not even one at an equal time.
// Insertion also works out automatic slopes, which tests below read without a separate update.
ZTFCurve CurveOf(std::initializer_list<ZTFCurveKey> keys) {
    ZTFCurve c;
    for (const auto& k : keys) c.InsertKey(k, 0.0);
    return c;
}

// Seventeen significant digits let a double survive the trip through text unchanged, so the script
// starts from exactly the same inputs.
std::string Numbers(std::initializer_list<double> values) {
    std::ostringstream s;
    s.precision(17);
    for (double v : values) s << v << ' ';
    return s.str();
}

// Stops at the first token that is not a number, so callers must check how many values came back.
std::vector<double> Parse(const std::string& line) {
    std::istringstream s(line);
    std::vector<double> out;
    for (double v; s >> v;) out.push_back(v);
    return out;
}

} // namespace

// A segment uses the right slope of its first key and the left slope of its second. The left slope
// of the first key and the right slope of the last therefore influence no segment here.
TEST(FCurve, HermiteSegmentsMatchCubicHermiteSpline) {
    ZTFCurve curve;
    const double times[] = {0.0, 7.5, 20.0, 21.0, 60.0};
    const double values[] = {1.0, -3.0, 4.5, 4.0, 100.0};
    const double left[] = {0.0, 0.4, -1.5, 2.0, -0.25};
    const double right[] = {0.75, -2.0, 0.5, 9.0, 0.0};
    for (int i = 0; i < 5; ++i) {
        ZTFCurveKey k = Key(times[i], values[i], ZTFCurveKey::kHermite);
        k.leftSlope = left[i];
        k.rightSlope = right[i];
        curve.InsertKey(k, 0.0);
    }
    std::vector<std::string> lines;
    std::vector<double> got;
    for (int i = 0; i + 1 < 5; ++i) {
        std::ostringstream line;
        line.precision(17);
        line << times[i] << ' ' << times[i + 1] << ' ' << values[i] << ' ' << values[i + 1] << ' ' << right[i] << ' '
             << left[i + 1];
        // Samples the seven inner eighths of each segment, as in 13.75 for j = 4 between 7.5 and
        // 20. That gives 28 values, stored in the order in which the answers are read back.
        for (int j = 1; j < 8; ++j) {
            const double t = times[i] + (times[i + 1] - times[i]) * j / 8.0;
            line << ' ' << t;
            got.push_back(curve.Evaluate(t));
        }
        lines.push_back(line.str());
    }
    const auto answers = testkit::RunPython(R"PY(
import sys
from scipy.interpolate import CubicHermiteSpline
for line in sys.stdin:
    t0, t1, v0, v1, m0, m1, *ts = map(float, line.split())
    s = CubicHermiteSpline([t0, t1], [v0, v1], [m0, m1])
    print(' '.join(repr(float(s(t))) for t in ts))
)PY",
                                            lines);
    ASSERT_EQ(answers.size(), lines.size());
    size_t n = 0;
    for (const auto& a : answers)
        for (double expected : Parse(a)) {
            // The tolerance is absolute for values up to 1 and relative above that, because the
            // last segment climbs to 100.
            EXPECT_NEAR(got[n], expected, 1e-9 * std::max(1.0, std::fabs(expected))) << n;
            ++n;
        }
    EXPECT_EQ(n, got.size());
}

TEST(FCurve, AutomaticSlopes) {
    // End keys are flat, so two keys give a symmetric curve.
    const ZTFCurve two = CurveOf({Key(0, 0), Key(60, 10)});
    // Halfway between two flat ends the curve is at the mean of 0 and 10. Times outside the keys
    // give the nearest end value, without extrapolation.
    EXPECT_DOUBLE_EQ(two.Evaluate(30), 5.0);
    EXPECT_EQ(two.Evaluate(90), 10.0);
    EXPECT_EQ(two.Evaluate(-5), 0.0);

    struct Case {
        double v0, v1, v2, slope;
    };
    // The keys stand 10 apart, and slope is what the middle one must get. For 0, 10, 30 the side
    // slopes are 1 and 2 and the central one is 30 / 20 = 1.5, so 1 is used. Where the sides
    // differ in sign or one is zero, the slope is 0.
    const Case cases[] = {
        {0, 10, 0, 0.0},    // maximum
        {0, 10, 30, 1.0},   // central 1.5 clamped to the smaller side slope
        {0, 10, 10, 0.0},   // beside a flat segment
        {0, 10, 15, 0.5},   // central 0.75 clamped to 0.5
        {30, 20, 0, -1.0},  // falling: clamped to -1
    };
    for (const Case& c : cases) {
        const ZTFCurve curve = CurveOf({Key(0, c.v0), Key(10, c.v1), Key(20, c.v2)});
        EXPECT_DOUBLE_EQ(curve.GetKey(1).leftSlope, c.slope) << c.v2;
        EXPECT_DOUBLE_EQ(curve.GetKey(1).rightSlope, c.slope) << c.v2;
        EXPECT_EQ(curve.GetKey(0).rightSlope, 0.0);
        EXPECT_EQ(curve.GetKey(2).leftSlope, 0.0);
    }
    // Broken and non-automatic keys keep their slopes.
    ZTFCurveKey broken = Key(10, 10);
    // The slope 7 differs from the 1 that the automatic rule gives for values 0, 10, 30, so a
    // recalculated key would be noticed. The keys must survive both insertion and the explicit
    // update.
    broken.breakFlag = 1;
    broken.leftSlope = broken.rightSlope = 7.0;
    ZTFCurveKey hermite = Key(10, 10, ZTFCurveKey::kHermite);
    hermite.leftSlope = hermite.rightSlope = 3.0;
    for (const ZTFCurveKey& k : {broken, hermite}) {
        ZTFCurve curve = CurveOf({Key(0, 0), k, Key(20, 30)});
        curve.UpdateAllAutoSlopes();
        EXPECT_EQ(curve.GetKey(1).rightSlope, k.rightSlope);
    }
}

TEST(FCurve, HoldLinearAndUnknownInterpolation) {
    const ZTFCurve hold = CurveOf({Key(10, 3, ZTFCurveKey::kHold), Key(20, 7)});
    EXPECT_EQ(hold.Evaluate(19.999), 3.0);
    EXPECT_EQ(hold.Evaluate(20), 7.0);
    const ZTFCurve linear = CurveOf({Key(0, 2, ZTFCurveKey::kLinear), Key(8, 6)});
    EXPECT_DOUBLE_EQ(linear.Evaluate(2), 3.0);
    // Interpolation 5 is none of the known kinds: inside the segment the result is 0, while at the
    // last key its own value is returned.
    const ZTFCurve unknown = CurveOf({Key(0, 2, 5), Key(8, 6)});
    EXPECT_EQ(unknown.Evaluate(4), 0.0);
    EXPECT_EQ(unknown.Evaluate(8), 6.0);

    // Tags come from the segment's first key.
    ZTFCurveKey a = Key(0, 0, ZTFCurveKey::kLinear), b = Key(10, 1, ZTFCurveKey::kLinear);
    a.tag = "first";
    b.tag = "second";
    const ZTFCurve tagged = CurveOf({a, b});
    ZTString tag;
    tagged.EvaluateWithTag(5, tag);
    EXPECT_TRUE(ZTString::IsEqual(tag, "first"));
    // At exactly the last key's time no segment follows, and that key's own tag is given.
    tagged.EvaluateWithTag(10, tag);
    EXPECT_TRUE(ZTString::IsEqual(tag, "second"));

    // A missing value is reported in two ways: the animation wrapper returns false and leaves out
    // as it was, while the bare curve returns 0.
    ZTAnimationFCurve empty;
    double out = 42.0;
    EXPECT_FALSE(empty.Evaluate(1.0, out));
    EXPECT_EQ(out, 42.0);
    EXPECT_EQ(ZTFCurve().Evaluate(1.0), 0.0);
}

TEST(FCurve, SearchFindsTheSegmentFromAnyGuess) {
    // Uneven keys: the proportional guess lands far from the segment.
    std::vector<double> times = {0, 0.5, 1, 1.5, 2, 500, 501, 1000};
    ZTFCurve curve;
    // Each held value is the key's index, so a result names the segment that was found.
    for (size_t i = 0; i < times.size(); ++i) curve.InsertKey(Key(times[i], double(i), ZTFCurveKey::kHold), 0.0);
    for (size_t i = 0; i + 1 < times.size(); ++i) {
        // A guess in proportion to time would be far off: time 500 of 1000 points near index 3,
        // but the key is at index 5.
        EXPECT_EQ(curve.Evaluate(times[i]), double(i));
        EXPECT_EQ(curve.Evaluate((times[i] + times[i + 1]) / 2), double(i));
    }
    // Keys sharing a time never form the segment.
    ZTFCurve same = CurveOf({Key(0, 0, ZTFCurveKey::kLinear), Key(5, 1, ZTFCurveKey::kLinear),
                             Key(5, 2, ZTFCurveKey::kLinear), Key(10, 3)});
    // At the shared time the later key wins, and the next segment starts from it: halfway from 2
    // to 3 is 2.5.
    EXPECT_EQ(same.Evaluate(5), 2.0);
    EXPECT_DOUBLE_EQ(same.Evaluate(7.5), 2.5);
}

TEST(FCurve, NanTimesAndHugeKeyTimesStayInTheArray) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const ZTFCurve curve = CurveOf({Key(0, 4), Key(10, 5), Key(20, 6)});
    // NaN compares false with everything, so it fits no segment; the first key's value is the
    // answer.
    EXPECT_EQ(curve.Evaluate(nan), 4.0);
    ZTString tag;
    EXPECT_EQ(curve.EvaluateWithTag(nan, tag), 4.0);

    // The span from -1.7e308 to 1.7e308 exceeds the largest double and becomes infinite, so a
    // position computed from it cannot be relied on as an index.
    const ZTFCurve huge = CurveOf({Key(-1.7e308, 1, ZTFCurveKey::kHold), Key(0, 2, ZTFCurveKey::kHold),
                                   Key(1.7e308, 3, ZTFCurveKey::kHold)});
    EXPECT_EQ(huge.Evaluate(1.0), 2.0);
    EXPECT_EQ(huge.Evaluate(-1.0), 1.0);
    // Unsorted keys, as a document may hold them.
    ZTFCurve unsorted(std::vector<ZTFCurveKey>{Key(0, 1, ZTFCurveKey::kHold), Key(50, 2, ZTFCurveKey::kHold),
                                               Key(nan, 3, ZTFCurveKey::kHold), Key(10, 4, ZTFCurveKey::kHold)});
    // The vector constructor takes the keys without going through InsertKey, so they can be out of
    // order. No particular segment is expected then, just a finite value.
    for (double t : {1.0, 5.0, 9.0, 30.0}) EXPECT_TRUE(std::isfinite(unsorted.Evaluate(t))) << t;
}

TEST(FCurve, InsertionWindowLiesBeforeTheTime) {
    ZTFCurve curve;
    for (double t : {29.0, 29.0001, 29.5, 30.0, 30.0002}) curve.InsertKey(Key(t, 1, ZTFCurveKey::kHold), 0.0);
    // Inserting at 30 with tolerance 0.5 replaces 29.0001, 29.5 and 30.0. The window thus reaches
    // back almost twice the tolerance: 29.0 stays, and so does 30.0002, which lies after the new
    // time.
    const int32_t index = curve.InsertKey(Key(30, 2, ZTFCurveKey::kHold), 0.5);
    ASSERT_EQ(curve.KeyCount(), 3);
    EXPECT_EQ(curve.GetKey(0).time, 29.0);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(curve.GetKey(1).value, 2.0);
    EXPECT_EQ(curve.GetKey(2).time, 30.0002);

    // Without a tolerance a key at an equal time goes after the existing one.
    ZTFCurve plain = CurveOf({Key(10, 1), Key(20, 2)});
    EXPECT_EQ(plain.InsertKey(Key(10, 3), 0.0), 1);
    EXPECT_EQ(plain.GetKey(1).value, 3.0);

    // The start of the range is included and the end is not: both keys at 10 go and the one at 20
    // stays. For the same reason the next removal up to 20 finds nothing and returns false.
    EXPECT_TRUE(plain.RemoveKeysInRange(10, 20));
    EXPECT_EQ(plain.KeyCount(), 1);
    EXPECT_FALSE(plain.RemoveKeysInRange(0, 20));
    // An index outside the list is ignored, so the remaining key keeps its value.
    plain.SetKey(5, Key(0, 9));
    plain.SetKey(-1, Key(0, 9));
    EXPECT_EQ(plain.GetKey(0).value, 2.0);
}

TEST(FCurve, ScaleTimeRefusesFactorsThatCorruptTheCurve) {
    ZTFCurveKey a = Key(0, 0, ZTFCurveKey::kHermite), b = Key(10, 5, ZTFCurveKey::kHermite);
    a.rightSlope = 2.0;
    b.leftSlope = -4.0;
    const ZTFCurve original = CurveOf({a, b});
    // Zero would put all keys at one time, a negative factor would reverse their order, and NaN or
    // infinity would spread into the times. Each of them must leave times and slopes untouched.
    for (double f : {0.0, -2.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        ZTFCurve c = original;
        c.ScaleTime(f);
        EXPECT_EQ(c.GetKey(1).time, 10.0) << f;
        EXPECT_EQ(c.GetKey(0).rightSlope, 2.0) << f;
    }
    ZTFCurve doubled = original;
    doubled.ScaleTime(2.0);
    EXPECT_EQ(doubled.GetKey(1).time, 20.0);
    // Stretching time by 2 halves the slopes, which are value per time. This keeps the shape: the
    // doubled curve at 7 equals the original at 3.5.
    EXPECT_EQ(doubled.GetKey(0).rightSlope, 1.0);
    EXPECT_EQ(doubled.GetKey(1).leftSlope, -2.0);
    EXPECT_DOUBLE_EQ(doubled.Evaluate(7.0), original.Evaluate(3.5));
}

// Setting keys by shared pointer shares one list between animations, whereas Clone makes its own
// list and carries over name and axis.
TEST(FCurve, CloneAndSharedKeys) {
    auto keys = std::make_shared<ZTFCurve>(std::vector<ZTFCurveKey>{Key(0, 1), Key(10, 2)});
    ZTAnimationFCurve a, b;
    a.SetName("Arm");
    a.SetAxis(ZTAnimationBase::kY);
    a.SetKeys(keys);
    b.SetKeys(keys); // shared until cloned
    EXPECT_EQ(a.GetKeyList(), b.GetKeyList());
    auto clone = a.Clone();
    ASSERT_TRUE(clone->AsFCurve());
    EXPECT_NE(clone->AsFCurve()->GetKeyList(), keys);
    EXPECT_TRUE(ZTString::IsEqual(clone->GetName(), "Arm"));
    EXPECT_EQ(clone->GetAxis(), ZTAnimationBase::kY);
    // The original list grows to three keys after cloning; the clone must stay at two.
    keys->InsertKey(Key(20, 3), 0.0);
    EXPECT_EQ(clone->AsFCurve()->GetKeyList()->KeyCount(), 2);

    // The vector form copies.
    std::vector<ZTFCurveKey> v = {Key(0, 1)};
    a.SetKeys(v);
    v.push_back(Key(5, 5));
    EXPECT_EQ(a.GetKeyList()->KeyCount(), 1);
    EXPECT_EQ(a.GetKind(), 1);
    EXPECT_FALSE(a.AsQuat());
    Imath::Quatd q;
    // A scalar curve refuses a rotation request by returning false, as the rotation curve does for
    // a scalar one.
    EXPECT_FALSE(a.EvaluateQuat(0, q));
}

TEST(FCurve, BuildFromSamples) {
    // The arguments are start time, sample rate, samples, tolerance and whether to keep a constant
    // curve. At rate 60 samples are one time unit apart, so the peak falls at 2, and three keys
    // are enough.
    auto turning = ZTFCurve::BuildFCurveFromSamples(0, 60, {0, 1, 2, 1, 0}, 0.1, false);
    ASSERT_TRUE(turning);
    ASSERT_EQ(turning->KeyCount(), 3);
    EXPECT_EQ(turning->GetKey(1).time, 2.0);
    EXPECT_EQ(turning->GetKey(1).value, 2.0);
    EXPECT_EQ(turning->GetKey(2).time, 4.0);
    for (int j = 0; j < 5; ++j) EXPECT_NEAR(turning->Evaluate(j), std::vector<double>({0, 1, 2, 1, 0})[size_t(j)], 0.1);

    EXPECT_FALSE(ZTFCurve::BuildFCurveFromSamples(0, 60, {}, 0.1, true));
    // All samples lie within the tolerance of the first, so the curve counts as constant: the flag
    // decides between no curve and a single key at the start time.
    EXPECT_FALSE(ZTFCurve::BuildFCurveFromSamples(0, 60, {1, 1.05, 0.95}, 0.1, false));
    auto constant = ZTFCurve::BuildFCurveFromSamples(12, 60, {1, 1.05, 0.95}, 0.1, true);
    ASSERT_TRUE(constant);
    ASSERT_EQ(constant->KeyCount(), 1);
    EXPECT_EQ(constant->GetKey(0).time, 12.0);
    auto two = ZTFCurve::BuildFCurveFromSamples(3, 30, {1, 5}, 0.1, false);
    ASSERT_TRUE(two);
    ASSERT_EQ(two->KeyCount(), 2);
    EXPECT_EQ(two->GetKey(0).time, 3.0);
    // At rate 30 the samples lie 60 / 30 = 2 units apart, which puts the second key at 3 + 2 = 5.
    EXPECT_EQ(two->GetKey(1).time, 5.0);

    // Sines of a few periods: every sample lies within the tolerance of the curve.
    for (double tolerance : {0.001, 0.05}) {
        // Two sines of different speed need many keys at a tight tolerance, yet fewer than one per
        // sample.
        std::vector<double> samples;
        for (int j = 0; j < 400; ++j) samples.push_back(3.0 * std::sin(j * 0.05) + std::sin(j * 0.31));
        auto curve = ZTFCurve::BuildFCurveFromSamples(0, 60, samples, tolerance, false);
        ASSERT_TRUE(curve);
        EXPECT_LT(curve->KeyCount(), 400);
        for (int j = 0; j < 400; ++j)
            EXPECT_LE(std::fabs(curve->Evaluate(j) - samples[size_t(j)]), tolerance) << j << " " << tolerance;
        // At another rate the curve still meets the samples, and the refinement ends.
        auto half = ZTFCurve::BuildFCurveFromSamples(10, 30, samples, tolerance, false);
        ASSERT_TRUE(half);
        for (int j = 0; j < 400; ++j)
            EXPECT_LE(std::fabs(half->Evaluate(10 + 2.0 * j) - samples[size_t(j)]), tolerance) << j;
    }
}

TEST(QuatCurve, SlerpMatchesFormulaWithoutShortestPathFlip) {
    const Imath::Quatd a = Imath::Quatd(0.9, 0.1, -0.3, 0.2).normalized();
    const Imath::Quatd near = Imath::Quatd(0.6, 0.5, 0.1, -0.3).normalized();
    // Since q and -q are the same rotation, many slerps negate one end when the dot product is
    // negative. Here that must not happen, and the curve takes the long way round.
    const Imath::Quatd far = Imath::Quatd(-0.7, 0.2, 0.6, 0.1).normalized(); // negative dot with a
    std::vector<std::string> lines;
    std::vector<Imath::Quatd> got;
    // The last end equals the start, which makes the angle zero and covers the case where dividing
    // by its sine would fail.
    for (const Imath::Quatd& b : {near, far, a}) {
        ZTAnimationQuat curve;
        curve.AddKey(0, a.r, a.v.x, a.v.y, a.v.z);
        curve.AddKey(10, b.r, b.v.x, b.v.y, b.v.z);
        for (double t : {1.0, 2.5, 5.0, 7.25, 9.9}) {
            Imath::Quatd q;
            ASSERT_TRUE(curve.EvaluateQuat(t, q));
            got.push_back(q);
            // The easing comes from the arriving key, index 1, and is passed to the script already
            // applied. The comparison thus covers the interpolation alone; easing has its own
            // test.
            const double u = curve.GetKeys()[1].Ease(t / 10.0);
            lines.push_back(Numbers({a.r, a.v.x, a.v.y, a.v.z, b.r, b.v.x, b.v.y, b.v.z, u}));
        }
    }
    // Taking the angle from the lengths of q1 - q2 and q1 + q2 stays accurate for nearly equal
    // ends, where an arc cosine loses digits. The sinc form gives the weights a finite limit at
    // angle zero.
    const auto answers = testkit::RunPython(R"PY(
import sys
import numpy as np
for line in sys.stdin:
    v = [float(x) for x in line.split()]
    q1, q2, u = np.array(v[0:4]), np.array(v[4:8]), v[8]
    theta = 2 * np.arctan2(np.linalg.norm(q1 - q2), np.linalg.norm(q1 + q2))
    def sinc(x):
        return 1.0 if x * x < 2.0 ** -52 else np.sin(x) / x
    q = sinc((1 - u) * theta) / sinc(theta) * (1 - u) * q1 + sinc(u * theta) / sinc(theta) * u * q2
    q = q / np.linalg.norm(q)
    print(' '.join(repr(float(c)) for c in q))
)PY",
                                            lines);
    ASSERT_EQ(answers.size(), got.size());
    for (size_t i = 0; i < got.size(); ++i) {
        const auto e = Parse(answers[i]);
        ASSERT_EQ(e.size(), 4u);
        EXPECT_NEAR(got[i].r, e[0], 1e-12) << i;
        EXPECT_NEAR(got[i].v.x, e[1], 1e-12) << i;
        EXPECT_NEAR(got[i].v.y, e[2], 1e-12) << i;
        EXPECT_NEAR(got[i].v.z, e[3], 1e-12) << i;
    }
}

// Easing follows a cubic Bezier from (0, 0) to (1, 1): find the parameter whose x equals the
// input, then return y there. For 0.42, 0, 0.58, 1 an input of 0.5 has parameter 0.5 and gives
// 0.5.
TEST(QuatCurve, EaseMatchesBrentqInversion) {
    struct Points {
        double p1x, p1y, p2x, p2y;
    };
    // All x control values lie between 0 and 1, so x never runs backwards and the script's root
    // search has one answer.
    const Points points[] = {{0.157, 0.157, 0.8425, 0.8425}, {0.42, 0.0, 0.58, 1.0}, {0.0, 0.8, 0.2, 1.0},
                             {0.9, 0.1, 0.95, 0.3}, {0.25, 0.1, 0.25, 1.0}};
    std::vector<std::string> lines;
    std::vector<double> got;
    for (const Points& p : points)
        for (double s : {0.0, 0.05, 0.25, 0.5, 0.77, 0.99, 1.0}) {
            ZTQuatKey k;
            k.ease1X = p.p1x;
            k.ease1Y = p.p1y;
            k.ease2X = p.p2x;
            k.ease2Y = p.p2y;
            got.push_back(k.Ease(s));
            lines.push_back(Numbers({p.p1x, p.p1y, p.p2x, p.p2y, s}));
        }
    const auto answers = testkit::RunPython(R"PY(
import sys
from scipy.optimize import brentq
def bez(u, a, b):
    return 3 * (1 - u) ** 2 * u * a + 3 * (1 - u) * u * u * b + u ** 3
for line in sys.stdin:
    p1x, p1y, p2x, p2y, s = map(float, line.split())
    u = 0.0 if s <= 0 else 1.0 if s >= 1 else brentq(lambda u: bez(u, p1x, p2x) - s, 0.0, 1.0, xtol=1e-14)
    print(repr(bez(u, p1y, p2y)))
)PY",
                                            lines);
    ASSERT_EQ(answers.size(), got.size());
    // The tolerance is much wider than for the slerp, leaving room for an approximate inversion.
    // The next line allows the default key the same deviation from a straight line.
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], std::stod(answers[i]), 1e-3) << lines[i];
    EXPECT_NEAR(ZTQuatKey().Ease(0.25), 0.25, 0.001);
}

TEST(QuatCurve, EvaluationHoldAndEnds) {
    ZTAnimationQuat curve;
    // The odd starting value shows whether a failed evaluation writes to q: an empty curve returns
    // false and leaves it alone.
    Imath::Quatd q(5, 5, 5, 5);
    EXPECT_FALSE(curve.EvaluateQuat(0, q));
    EXPECT_EQ(q.r, 5.0);
    // AddKey takes the time, then the real part, then x, y and z.
    curve.AddKey(20, 0, 1, 0, 0);
    curve.AddKey(10, 1, 0, 0, 0); // goes first
    curve.AddKey(30, 0, 0, 1, 0);
    EXPECT_EQ(curve.GetKeys()[0].time, 10.0);
    ASSERT_TRUE(curve.EvaluateQuat(0, q));
    EXPECT_EQ(q.r, 1.0);
    curve.EvaluateQuat(std::numeric_limits<double>::quiet_NaN(), q);
    EXPECT_EQ(q.r, 1.0);
    curve.EvaluateQuat(40, q);
    EXPECT_EQ(q.v.y, 1.0);
    curve.EvaluateQuat(20, q);
    EXPECT_NEAR(q.v.x, 1.0, 1e-15);
    curve.EvaluateQuat(15, q);
    // Between the rotations (1, 0, 0, 0) and (0, 1, 0, 0) the midpoint has a real part of cos 45
    // degrees, the root of 0.5. The loose bound allows for the easing step.
    EXPECT_NEAR(q.r, std::sqrt(0.5), 1e-3);

    std::vector<ZTQuatKey> keys = curve.GetKeys();
    // The list is edited as a copy and takes effect through SetKeys. A held key keeps its rotation
    // right up to the next key's time.
    keys[0].hold = 1;
    curve.SetKeys(keys);
    curve.EvaluateQuat(19.99, q);
    EXPECT_EQ(q.r, 1.0);
    EXPECT_EQ(curve.GetKind(), 2);
    EXPECT_TRUE(curve.AsQuat() && !curve.AsFCurve());
    double v = 3;
    EXPECT_FALSE(curve.Evaluate(15, v));
    auto clone = curve.Clone();
    ASSERT_TRUE(clone->AsQuat());
    EXPECT_EQ(clone->AsQuat()->GetKeys().size(), 3u);
}

TEST(QuatCurve, InsertionWindowLiesAfterTheTime) {
    ZTAnimationQuat curve;
    curve.AddKey(29.9, 1, 0, 0, 0);
    curve.AddKey(30.5, 1, 0, 0, 0);
    auto keys = curve.GetKeys();
    keys[1].hold = 1;
    keys[1].ease1X = 0.3;
    curve.SetKeys(keys);
    ZTQuatKey k;
    k.time = 30;
    k.SetRotation(Imath::Quatd(0, 0, 0, 1));
    // The key at 30.5 lies within the tolerance after 30, so it takes the new rotation but keeps
    // its own time, hold and easing. The key at 29.9 is nearer but earlier, and is not touched.
    // This is the opposite direction to the scalar curve.
    EXPECT_EQ(curve.InsertKey(k, 0.5), 1);
    ASSERT_EQ(curve.GetKeys().size(), 2u);
    EXPECT_EQ(curve.GetKeys()[0].z, 0.0);
    EXPECT_EQ(curve.GetKeys()[1].z, 1.0);
    EXPECT_EQ(curve.GetKeys()[1].time, 30.5);
    EXPECT_EQ(curve.GetKeys()[1].hold, 1);
    EXPECT_EQ(curve.GetKeys()[1].ease1X, 0.3);
    // Outside the window, or without a tolerance, the key is inserted.
    k.time = 31.1;
    EXPECT_EQ(curve.InsertKey(k, 0.5), 2);
    // With no tolerance even an equal time makes a new key, placed after the existing one.
    EXPECT_EQ(curve.InsertKey(k, 0.0), 3);
}

TEST(Angles, WrapAngleDifference) {
    struct Case {
        double a, b, d;
    };
    // The result is b minus a with whole turns removed: from 170 to -170 is -340, which becomes
    // 20, and 725 becomes 5. Exactly 180 stays positive.
    const Case cases[] = {{0, 350, -10}, {0, -350, 10}, {170, -170, 20}, {10, 20, 10},
                          {0, 180, 180}, {0, 725, 5},   {-725, 0, 5},    {360, 0, 0}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(WrapAngleDifference(c.a, c.b), c.d) << c.a << " " << c.b;
}

TEST(Angles, NearestEulerAnglesKeepTheRotationAndComeNoFarther) {
    // Adding 180 to x and z while replacing y with 180 - y describes the same rotation. Applied to
    // three angles of 180 this gives 360, 0, 360, which is zero after removing whole turns.
    const Imath::V3d same = NearestEulerAngles(Imath::V3d(0, 0, 0), Imath::V3d(180, 180, 180));
    EXPECT_EQ(same, Imath::V3d(0, 0, 0));
    std::mt19937 random(84);
    // The range goes past a full turn on both sides, so whole turns must be removed as well as the
    // equivalent triple tried.
    std::uniform_real_distribution<double> angle(-400.0, 400.0);
    std::vector<std::string> lines;
    for (int i = 0; i < 60; ++i) {
        const Imath::V3d reference(angle(random), angle(random), angle(random));
        const Imath::V3d fresh(angle(random), angle(random), angle(random));
        const Imath::V3d result = NearestEulerAngles(reference, fresh);
        lines.push_back(Numbers({reference.x, reference.y, reference.z, fresh.x, fresh.y, fresh.z, result.x,
                                 result.y, result.z}));
    }
    // The script compares rotation matrices, since different angles may mean the same rotation. It
    // also requires the result to be no farther from the reference than simply wrapping each angle
    // by itself.
    const auto answers = testkit::RunPython(R"PY(
import sys
import numpy as np
from scipy.spatial.transform import Rotation
for line in sys.stdin:
    v = np.array([float(x) for x in line.split()])
    ref, new, res = v[0:3], v[3:6], v[6:9]
    same = np.allclose(Rotation.from_euler('xyz', new, degrees=True).as_matrix(),
                       Rotation.from_euler('xyz', res, degrees=True).as_matrix(), atol=1e-9)
    direct = (new - ref + 180.0) % 360.0 - 180.0
    closer = np.linalg.norm(res - ref) <= np.linalg.norm(direct) + 1e-9
    print('ok' if same and closer else 'bad %s %s' % (same, closer))
)PY",
                                            lines);
    ASSERT_EQ(answers.size(), lines.size());
    // A failing answer reads "bad" followed by two flags, first whether the rotation was kept and
    // then whether the distance held.
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(answers[i], "ok") << lines[i];
}
