// The six-point spline segment: its weight table proved with sympy, roots and turning points against
// exact ones, and the segment rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/document/tests/CurveTestKit.h"
#include "framework/document/vector/ZTCurveMath.h"
#include "framework/document/vector/ZTSplineMath.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;
using namespace curvetest;

namespace {

// The table in sympy; its properties are asserted there, then the exact values asked for are printed.
const char* kSplineOracle = R"(
import sys
import sympy as sp
t = sp.symbols('t')
first = [10*t - 14*t**2, 96*t**2 - 68*t, 99 - 164*t**2, 96*t**2 + 68*t, -16*t**2 - 12*t, 2*t**2 + 2*t]
second = [2*t**2 - 6*t + 4, 44*t - 16*t**2 - 28, 96*t**2 - 260*t + 164, 328*t - 164*t**2 - 65, 96*t**2 - 124*t + 28, 18*t - 14*t**2 - 4]
half = sp.Rational(1, 2)
assert sp.expand(sum(first)) == 99 and sp.expand(sum(second)) == 99
assert all(sp.expand(a.subs(t, half) - b.subs(t, half)) == 0 for a, b in zip(first, second))
assert [w.subs(t, 0) for w in first] == [0, 0, 99, 0, 0, 0]
assert [w.subs(t, 1) for w in second] == [0, 0, 0, 99, 0, 0]
assert all(sp.expand(second[5 - i] - first[i].subs(t, 1 - t)) == 0 for i in range(6))
def weights(u):
    return [w.subs(t, u) for w in (first if u < half else second)]
def axis(v, table):
    return sp.expand(sum(sp.Integer(a) * w for a, w in zip(v, table)) / 99)
def roots(poly, lo, hi):
    return sorted(float(r) for r in sp.Poly(poly, t).real_roots() if lo < float(r) < hi)
for line in sys.stdin:
    w = line.split(); kind = w[0]
    if kind == 'w':
        print(*[repr(float(x / 99)) for x in weights(sp.Rational(w[1]))])
        continue
    xs = [int(v) for v in w[1:13:2]]; ys = [int(v) for v in w[2:13:2]]
    if kind == 'ext':
        out = []
        for v in (xs, ys):
            a = roots(sp.diff(axis(v, first), t), 1e-8, 0.50000001)
            b = [r for r in roots(sp.diff(axis(v, second), t), 0.49999999, 0.99999999) if not a or r > a[0] + 1e-8]
            out.append(' '.join(repr(r) for r in [len(a + b)] + a + b))
        print(' | '.join(out))
    elif kind == 'solve':
        value = int(w[13]); out = []
        for v, o in ((xs, ys), (ys, xs)):
            found = []
            for table, lo, hi in ((first, 0, 0.5), (second, 0.5, 1)):
                for r in sp.Poly(axis(v, table) - value, t).real_roots():
                    f = float(r)
                    if lo <= f < hi and all(abs(f - g) > 1e-8 for g, _ in found):
                        found.append((f, float(axis(o, table).subs(t, r).evalf(30))))
            found.sort()
            out.append(' '.join(repr(x) for x in [len(found)] + [z for p in found for z in p]))
        print(' | '.join(out))
    elif kind == 'tan':
        u = sp.Rational(w[13]); table = first if u < half else second
        dx = sp.diff(axis(xs, table), t).subs(t, u); dy = sp.diff(axis(ys, table), t).subs(t, u)
        n = sp.sqrt(dx*dx + dy*dy)
        print(repr(float(dx / n)), repr(float(dy / n)))
)";

// Points have whole-number coordinates because the oracle reads them with int() and then works in
// exact rationals. A fractional coordinate would make that parse fail. Both callers pass a fixed
// seed.
std::vector<std::vector<SPointD>> RandomSplines(uint64_t seed, int32_t count) {
    Lcg random(seed);
    std::vector<std::vector<SPointD>> out;
    for (int32_t i = 0; i < count; ++i) {
        std::vector<SPointD> q(6);
        for (SPointD& p : q) p = SPointD{double(random.Integer(-60, 60)), double(random.Integer(-60, 60))};
        out.push_back(q);
    }
    return out;
}

} // namespace

// The 33 parameters are 32nds, which a double holds exactly, so both sides evaluate the same t and
// the 1e-15 tolerance covers only rounding in the weights. k = 16 is exactly 0.5, where the oracle
// switches to its second table.
TEST(SplineMathTest, WeightsAreThePartitionOfUnityOfTheTable) {
    std::vector<std::string> lines;
    for (int32_t k = 0; k <= 32; ++k) lines.push_back("w " + std::to_string(k) + "/32");
    const auto answers = testkit::RunPython(kSplineOracle, lines);
    // The script runs its asserts before it reads any input, so a table that breaks one of them
    // prints no answers. This check then stops the test before answers[k] is indexed.
    ASSERT_EQ(answers.size(), lines.size()) << "the table's properties failed in sympy";
    for (int32_t k = 0; k <= 32; ++k) {
        const std::vector<double> e = Numbers(answers[k]);
        ASSERT_EQ(6u, e.size());
        for (int32_t j = 0; j < 6; ++j) {
            // A basis point picks out one weight.
            SPointD q[6] = {};
            // With the other five points at the origin, x is weight j over 99. At t = 0 the first
            // table reads 0, 0, 99, 0, 0, 0, so x is 1 for j = 2 and 0 for the rest.
            q[j] = SPointD{1, 0};
            EXPECT_NEAR(e[j], SplinePoint(q, k / 32.0).x, 1e-15) << "t = " << k << "/32, weight " << j;
        }
    }
}

TEST(SplineMathTest, EndsAndDegenerateSegments) {
    const auto splines = RandomSplines(31, 10);
    for (const auto& q : splines) {
        // The segment runs from q[2] to q[3]; the other four points only bend it. The start must
        // match bit for bit, while the end is allowed rounding.
        EXPECT_EQ(q[2], SplinePoint(q.data(), 0.0));
        const SPointD end = SplinePoint(q.data(), 1.0);
        EXPECT_NEAR(q[3].x, end.x, 1e-13);
        EXPECT_NEAR(q[3].y, end.y, 1e-13);
        // The halves meet at 0.5.
        const SPointD below = SplinePoint(q.data(), std::nextafter(0.5, 0.0)), at = SplinePoint(q.data(), 0.5);
        // One double under 0.5 still uses the first table, 0.5 itself the second. At 0.5 both
        // tables give 1.5, -10, 58, 58, -10, 1.5 over 99, so a step here would mean that the
        // halves no longer join.
        EXPECT_NEAR(below.x, at.x, 1e-12);
        EXPECT_NEAR(below.y, at.y, 1e-12);
    }
    // Six equal points: that point everywhere, no direction.
    const std::vector<SPointD> same(6, SPointD{7, -3});
    for (double t : {0.0, 0.3, 0.5, 0.9, 1.0}) {
        const SPointD p = SplinePoint(same.data(), t);
        EXPECT_NEAR(7, p.x, 1e-13);
        EXPECT_NEAR(-3, p.y, 1e-13);
        // The weights add up to a constant, so their derivatives cancel when the points coincide.
        // The tangent then has zero length and must come back as exactly zero, not as the NaN that
        // 0 / 0 would give.
        EXPECT_EQ((SPointD{0, 0}), SplineTangent(same.data(), t));
    }
    // Collinear points: the segment stays on their line and its tangent runs along it.
    const SPointD line[6] = {{0, 0}, {3, 1.5}, {5, 2.5}, {12, 6}, {14, 7}, {20, 10}};
    // 0.125 is exact in binary, so the sum reaches 1.0 without drift and the loop visits nine
    // parameters, 0.5 and both ends among them.
    for (double t = 0; t <= 1.0; t += 0.125) {
        const SPointD p = SplinePoint(line, t);
        EXPECT_NEAR(p.y, p.x / 2, 1e-12);
        const SPointD d = SplineTangent(line, t);
        // The line's unit direction is (2, 1) / sqrt(5). The dot product reaches 1 in size only if
        // the tangent is both parallel to it and of unit length; fabs accepts either sense.
        EXPECT_NEAR(1.0, std::fabs(d.x * 2 / std::sqrt(5.0) + d.y / std::sqrt(5.0)), 1e-12);
    }
}

// Three requests go out per spline, in the order ext, solve, tan, so spline i finds its answers at
// 3i, 3i + 1 and 3i + 2. Adding a request kind means changing that stride everywhere below.
TEST(SplineMathTest, TangentExtremaAndSolveMatchExactValues) {
    const auto splines = RandomSplines(32, 30);
    std::vector<std::string> lines;
    Lcg random(33);
    // Kept so that the solver and the tangent are later called with the same numbers the oracle
    // was sent.
    std::vector<int32_t> values, ks;
    for (const auto& q : splines) {
        const std::string pts = Points(q.data(), 6);
        lines.push_back("ext" + pts);
        values.push_back(random.Integer(-30, 30));
        lines.push_back("solve" + pts + " " + std::to_string(values.back()));
        ks.push_back(random.Integer(1, 63));
        lines.push_back("tan" + pts + " " + std::to_string(ks.back()) + "/64");
    }
    const auto answers = testkit::RunPython(kSplineOracle, lines);
    ASSERT_EQ(answers.size(), lines.size());
    for (size_t i = 0; i < splines.size(); ++i) {
        const SPointD* q = splines[i].data();
        const auto ext = Parts(answers[3 * i]);
        for (int32_t axis = 0; axis < 2; ++axis) {
            // Each half is quadratic in t, so its derivative is linear and has at most one root:
            // two turning points per axis at most.
            double v[6], got[2];
            for (int32_t k = 0; k < 6; ++k) v[k] = axis == 0 ? q[k].x : q[k].y;
            const int32_t n = SplineExtrema(v, got);
            // The oracle puts the count first and the parameters after it. A wrong count has to
            // stop the test here, before the loop reads entries that one side does not have.
            ASSERT_EQ(size_t(ext[axis][0]), size_t(n)) << lines[3 * i] << " axis " << axis;
            for (int32_t k = 0; k < n; ++k) EXPECT_NEAR(ext[axis][1 + k], got[k], 1e-12) << lines[3 * i];
        }
        const auto solve = Parts(answers[3 * i + 1]);
        for (int32_t axis = 0; axis < 2; ++axis) {
            // A quadratic meets a value at most twice, so the two halves give up to four
            // solutions. Axis 0 solves for x and yields the y there; axis 1 does the reverse.
            double vals[4], params[4];
            const int32_t n = axis == 0 ? SplineSolveX(q, values[i], vals, params) : SplineSolveY(q, values[i], vals, params);
            ExpectSolved(solve[axis], params, vals, n, 1e-8, lines[3 * i + 1] + " axis " + std::to_string(axis));
        }
        const std::vector<double> tangent = Numbers(answers[3 * i + 2]);
        const SPointD d = SplineTangent(q, ks[i] / 64.0);
        EXPECT_NEAR(tangent[0], d.x, 1e-12) << lines[3 * i + 2];
        EXPECT_NEAR(tangent[1], d.y, 1e-12) << lines[3 * i + 2];
        // The bounds hold every point of the segment.
        const SRectD bounds = SplineBounds(q);
        for (int32_t k = 0; k <= 256; ++k) {
            const SPointD p = SplinePoint(q, k / 256.0);
            EXPECT_TRUE(p.x >= bounds.left - 1e-9 && p.x <= bounds.right && p.y >= bounds.top - 1e-9 && p.y <= bounds.bottom)
                << lines[3 * i] << " t " << k;
        }
    }
}

TEST(SplineMathTest, ExtremaNearTheMiddle) {
    // x runs up to the middle and back: both halves turn at 0.5 itself. The first-half value is reported
    // alone.
    const SPointD q[6] = {{-10, 0}, {-5, 1}, {0, 2}, {0, 3}, {-5, 4}, {-10, 5}};
    double v[6] = {q[0].x, q[1].x, q[2].x, q[3].x, q[4].x, q[5].x}, t[2];
    // With x = -10, -5, 0, 0, -5, -10 the derivative is (280 - 560t) / 99 in both halves, zero at
    // t = 0.5. Each half could claim that root, yet the answer must be one turning point.
    ASSERT_EQ(1, SplineExtrema(v, t));
    EXPECT_NEAR(0.5, t[0], 1e-12);
    // A root at exactly 0.5 belongs to the second half and is reported once.
    const SPointD r[6] = {{0, 0}, {1, 0}, {2, 0}, {4, 0}, {5, 0}, {6, 0}};
    // Worked through the table at 0.5: (0 - 10 + 116 + 232 - 50 + 9) / 99 = 297 / 99 = 3, midway
    // between the ends 2 and 4.
    const double mid = SplinePoint(r, 0.5).x;
    double values[4], params[4];
    int32_t n = SplineSolveX(r, mid, values, params);
    ASSERT_EQ(1, n);
    EXPECT_NEAR(0.5, params[0], 1e-12);
    // 4 is the x of q[3], reached at the end of the segment. Solutions cover 0 up to but not
    // including 1, so a joint shared with a following segment is counted once, by the segment that
    // starts there.
    n = SplineSolveX(r, 4.0, values, params);
    EXPECT_EQ(0, n) << "t = 1 is never reported";
    EXPECT_EQ(1.0, SplineParameterOf(r, SPointD{4, 0}, 0, 1));
    EXPECT_EQ(0.0, SplineParameterOf(r, SPointD{2, 0}, 0, 1));
}

TEST(SplineMathTest, LengthsAndWalks) {
    const SPointD q[6] = {{-30, 0}, {-10, 20}, {0, 0}, {60, 30}, {90, 0}, {100, 40}};
    const double estimate = SplineLengthEstimate(q);
    // The flag selects the chord size: about 4 units when false, 0.5 when true. The division
    // truncates, so an estimate of 130 would mean 32 or 260 chords. Exact equality holds only if
    // both sides walk the same number of chords.
    EXPECT_EQ(SplineChordLength(q, int32_t(estimate / 4)), SplineLength(q, false));
    EXPECT_EQ(SplineChordLength(q, int32_t(estimate / 0.5)), SplineLength(q, true));
    // Partial lengths: to 1 the full chord length, to 0 nothing, halfway about half of a symmetric walk.
    const int32_t n = int32_t(estimate / 4);
    EXPECT_NEAR(SplineChordLength(q, n), SplinePartialChordLength(q, n, 1.0), 1e-9);
    EXPECT_EQ(0.0, SplinePartialChordLength(q, n, 0.0));
    // Zero chords must give zero length, without dividing by the count.
    EXPECT_EQ(0.0, SplinePartialChordLength(q, 0, 0.7));
    EXPECT_EQ(SplinePartialChordLength(q, n, 0.37), SplinePartialLength(q, 0.37, false));
    EXPECT_EQ(0.0, SplinePartialLength(q, 0.0, true));
    // A short segment still walks four chords for a partial length.
    const SPointD small[6] = {{0, 0}, {0, 0}, {0, 0}, {1, 1}, {1, 1}, {1, 1}};
    EXPECT_EQ(SplinePartialChordLength(small, 4, 0.6), SplinePartialLength(small, 0.6, false));
    // The ends are only about 1.41 apart, less than one 4-unit chord. The whole length then falls
    // back to the estimate, unlike the partial length above.
    EXPECT_EQ(SplineLengthEstimate(small), SplineLength(small, false));
    EXPECT_EQ(4, SplineStepCount(small, 4));
    // The ends of q are about 67 apart, so steps of 0.01 would ask for thousands; the count stops
    // at 255. The line above shows the lower limit of 4.
    EXPECT_EQ(255, SplineStepCount(q, 0.01));
    // Walking to a distance lands on the walked length; beyond it, Q3 and 1.
    const double length = SplineLength(q, false);
    SPointD at;
    const double t = SplinePointAtDistance(q, length / 3, length, at);
    // Measuring again with 4000 chords is far finer than the walk that produced t, hence the wide
    // tolerance of 0.5.
    EXPECT_NEAR(length / 3, SplinePartialChordLength(q, 4000, t), 0.5);
    EXPECT_EQ(1.0, SplinePointAtDistance(q, length * 2, length, at));
    EXPECT_EQ(q[3], at);
    SPointD samples[kCurveSampleCapacity];
    const int32_t count = SampleSpline(q, 4, 0, 1, samples);
    // Both ends are sampled, so there is one more point than there are steps.
    EXPECT_EQ(SplineStepCount(q, 4) + 1, count);
    EXPECT_EQ(q[2], samples[0]);
    EXPECT_EQ(SplinePoint(q, 1.0), samples[count - 1]);
}

TEST(SplineMathTest, NearestPoint) {
    const SPointD q[6] = {{-30, 0}, {-10, 0}, {0, 0}, {60, 0}, {70, 0}, {90, 0}};
    SPointD at;
    // The points lie on the x axis between x = 0 and x = 60, so the nearest point is straight
    // above or below, clamped to the ends. Here x = -5 falls before the start and gives t = 0.
    EXPECT_EQ(0.0, NearestPointOnSpline(q, SPointD{-5, 8}, at));
    EXPECT_EQ(q[2], at);
    EXPECT_EQ(1.0, NearestPointOnSpline(q, SPointD{65, -8}, at));
    EXPECT_EQ(q[3], at);
    const double t = NearestPointOnSpline(q, SPointD{30, 5}, at);
    EXPECT_NEAR(30, at.x, 1e-9);
    EXPECT_NEAR(0, at.y, 1e-12);
    // The position in at is held to 1e-9, but the curve at the returned t only to 0.5. Code that
    // needs the exact nearest position should take it from at and not evaluate t again.
    EXPECT_NEAR(30, SplinePoint(q, t).x, 0.5);
}

// These cases fit a limit on the distance from A to C of 10 or 2.5 |A - B|, whichever is larger. A
// point beyond it is pulled straight towards A, keeping its direction.
TEST(SplineMathTest, NeighbourLimit) {
    const SPointD a{0, 0}, b{8, 0};
    SPointD c{0, 9};
    LimitSplineNeighbor(a, SPointD{100, 0}, c);
    EXPECT_EQ((SPointD{0, 9}), c) << "within 10 stays, whatever the segment";
    c = SPointD{0, -30};
    // |A - B| is 8, so the limit is 20 and a neighbour 30 away comes back to 20.
    LimitSplineNeighbor(a, b, c);
    EXPECT_NEAR(0, c.x, 1e-12);
    EXPECT_NEAR(-20, c.y, 1e-12);
    c = SPointD{-18, 0};
    LimitSplineNeighbor(a, b, c);
    EXPECT_EQ((SPointD{-18, 0}), c) << "within 2.5 |A - B| stays";
    // A short segment: pulled to 10.
    c = SPointD{30, 40};
    // 2.5 times a segment of length 1 is only 2.5, so the limit of 10 applies. (30, 40) is 50 away
    // and shrinks by a fifth to (6, 8).
    LimitSplineNeighbor(a, SPointD{1, 0}, c);
    EXPECT_NEAR(6, c.x, 1e-12);
    EXPECT_NEAR(8, c.y, 1e-12);
}
