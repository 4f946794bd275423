// Every curve operation on stored data gone bad: NaN, infinities, 1e300 in any point, zero-length
// segments. Each returns, keeps its counts in range and, for crossings, reports none from a non-finite
// curve. Run under the sanitizers, this is the check that nothing overflows a cast or a buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <vector>

#include "framework/document/vector/ZTCurveIntersect.h"
#include "framework/document/vector/ZTCurveMath.h"
#include "framework/document/vector/ZTSplineMath.h"

using namespace Zantor;

namespace {

// Feeds non-finite, huge and zero-length control points to the Bezier, spline, polyline, graph and
// intersection routines and checks what can still be promised of the results. One bad value
// travels two ways: placed in a control point by Spoiled, and passed separately as a parameter,
// step, distance or query. The first test drives the three Run helpers with the same six points;
// the second calls solvers, polylines and graphs directly. Many results are dropped on purpose,
// since for those calls returning at all is the check.
const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
const double kBad[] = {kNan, kInf, -kInf, 1e300, -1e300};

// The six points of a segment with one coordinate replaced; index -1 leaves them as they are, and a
// value of 0 with index -2 makes them all one point.
std::vector<SPointD> Spoiled(int32_t count, int32_t index, bool x, double value) {
    // The sound points are (0,0), (10,7), (20,14), (30,0), (40,7), (50,14). Both x and value are
    // read only when index is 0 or more, and index must then be below count.
    std::vector<SPointD> p;
    for (int32_t i = 0; i < count; ++i) p.push_back(index == -2 ? SPointD{5, 5} : SPointD{10.0 * i, 7.0 * (i % 3)});
    if (index >= 0) (x ? p[size_t(index)].x : p[size_t(index)].y) = value;
    return p;
}

// Both bounds are inclusive. The expectations are non-fatal, so the calls after a failed count
// still run.
void ExpectCount(int32_t n, int32_t lo, int32_t hi) {
    EXPECT_GE(n, lo);
    EXPECT_LE(n, hi);
}

// Reads the first four points only; the quadratic calls take the first three of them.
void RunBezier(const std::vector<SPointD>& p, double bad) {
    const SPointD &a = p[0], &b = p[1], &c = p[2], &d = p[3];
    SPointD out[kCurveSampleCapacity], m, e, f, g, h;
    // Sized to the largest count allowed below: a solver that wrote a fourth solution would run
    // past these arrays.
    double values[3], params[3];
    for (double t : {0.0, 0.5, 1.0, bad}) {
        CubicBezierPoint(a, b, c, d, t);
        QuadraticBezierPoint(a, b, c, t);
        CubicBezierTangent(a, b, c, d, t);
        QuadraticBezierTangent(a, b, c, t);
        SplitCubicBezier(a, b, c, d, t, m, e, f, g, h);
        SplitQuadraticBezier(a, b, c, t, m, e, f);
    }
    ElevateQuadraticBezier(a, b, c, m, e);
    for (double v : {3.0, bad}) {
        ExpectCount(CubicBezierSolveX(a, b, c, d, v, values, params), 0, 3);
        ExpectCount(CubicBezierSolveY(a, b, c, d, v, values, params), 0, 3);
        ExpectCount(QuadraticBezierSolveX(a, b, c, v, values, params), 0, 2);
        ExpectCount(QuadraticBezierSolveY(a, b, c, v, values, params), 0, 2);
    }
    CubicBezierParameterOf(a, b, c, d, SPointD{bad, 1});
    QuadraticBezierParameterOf(a, b, c, SPointD{1, 1});
    double u;
    QuadraticBezierExtremum(a.x, b.x, c.x, u);
    ExpectCount(CubicBezierExtrema(a.y, b.y, c.y, d.y, params), 0, 2);
    for (bool precise : {false, true}) {
        CubicBezierLength(a, b, c, d, precise);
        QuadraticBezierLength(a, b, c, precise);
    }
    BezierChordLength(a, b, c, d, true, 16);
    // Zero, negative and non-finite steps must still give 4 to 255 steps. Sampling yields one
    // point more than there are steps, hence 5 to 256, and those points must fit in out.
    for (double step : {4.0, 0.0, -1.0, bad}) {
        ExpectCount(CubicBezierStepCount(a, b, c, d, step), 4, 255);
        ExpectCount(QuadraticBezierStepCount(a, b, c, step), 4, 255);
        ExpectCount(CubicBezierSample(a, b, c, d, step, 0, 1, out), 5, 256);
        // Here the step stays at 4 and the loop's value serves as the end of the parameter range,
        // with bad as its start, so the range itself is spoiled.
        ExpectCount(QuadraticBezierSample(a, b, c, 4, bad, step, out), 5, 256);
    }
    for (double s : {5.0, bad})
        for (double length : {40.0, bad}) {
            CubicBezierPointAtDistance(a, b, c, d, s, length, m);
            QuadraticBezierPointAtDistance(a, b, c, s, length, m);
        }
    NearestPointOnCubicBezier(a, b, c, d, SPointD{3, 4}, m);
    NearestPointOnQuadraticBezier(a, b, c, SPointD{bad, 4}, m);
}

// Needs six points, since s[5] is read below.
void RunSpline(const std::vector<SPointD>& q, double bad) {
    const SPointD* s = q.data();
    SPointD out[kCurveSampleCapacity], m;
    double values[4], params[4];
    for (double t : {0.0, 0.5, 1.0, bad}) {
        SplinePoint(s, t);
        SplineTangent(s, t);
        SplinePartialChordLength(s, 9, t);
        // The flag is true only for t = 0.5, so both settings are exercised within one loop.
        SplinePartialLength(s, t, t == 0.5);
    }
    SplineChordLength(s, 9);
    SplineLength(s, false);
    SplineLength(s, true);
    for (double step : {4.0, 0.0, bad}) {
        ExpectCount(SplineStepCount(s, step), 4, 255);
        ExpectCount(SampleSpline(s, step, 0, 1, out), 5, 256);
    }
    // The bad value takes each of the two numeric places in turn, beside a sound number in the
    // other.
    SplinePointAtDistance(s, 5, bad, m);
    SplinePointAtDistance(s, bad, 40, m);
    NearestPointOnSpline(s, SPointD{3, 4}, m);
    ExpectCount(SplineSolveX(s, 3, values, params), 0, 4);
    ExpectCount(SplineSolveY(s, bad, values, params), 0, 4);
    SplineParameterOf(s, SPointD{3, bad}, 0, 1);
    const double axis[6] = {s[0].x, s[1].x, s[2].x, s[3].x, s[4].x, s[5].x};
    ExpectCount(SplineExtrema(axis, params), 0, 2);
    SplineBounds(s);
    // A local copy, so the points shared with the later helpers stay as they were whatever the
    // call does to c.
    SPointD c = s[0];
    LimitSplineNeighbor(s[2], s[3], c);
}

// Crossings with a sound partner; a curve holding the spoiled point (index; -1 none) has none.
void RunIntersections(const std::vector<SPointD>& p, int32_t spoiled) {
    const SPointD c[4] = {{0, 50}, {30, -20}, {60, 80}, {90, 10}};
    const SPointD q[6] = {{-10, 0}, {0, 30}, {5, 40}, {50, -5}, {70, 20}, {80, 0}};
    ZTCurveCrossingList list;
    // The call comes in as a lambda so that the list size is taken before it runs. The list is
    // never cleared: success is judged by growth, which also covers appending to a list that
    // already holds crossings. The used indices are those of p that the call reads. With point 4
    // spoiled, a cubic call listing 0 to 3 sees sound points and may cross, while a spline call
    // listing 0 to 5 must report nothing. An index of -1 matches no list, leaving only the growth
    // check.
    auto check = [&](std::initializer_list<int32_t> used, auto call) {
        const size_t before = list.size();
        const bool found = call();
        EXPECT_EQ(found, list.size() > before);
        const bool spoiledCurve = std::find(used.begin(), used.end(), spoiled) != used.end();
        EXPECT_FALSE(spoiledCurve && found) << "a curve with point " << spoiled << " spoiled";
    };
    check({0, 1, 2, 3}, [&] { return IntersectCubicBeziers(p[0], p[1], p[2], p[3], c[0], c[1], c[2], c[3], list); });
    // Same curves with the operands swapped, so the spoiled one is tried on either side.
    check({0, 1, 2, 3}, [&] { return IntersectCubicBeziers(c[0], c[1], c[2], c[3], p[0], p[1], p[2], p[3], list); });
    check({0, 1, 2}, [&] { return IntersectQuadraticBeziers(p[0], p[1], p[2], c[0], c[1], c[3], list); });
    check({0, 1, 2, 3}, [&] { return IntersectCubicBezierLine(p[0], p[1], p[2], p[3], c[0], c[3], list); });
    // Here p supplies the line instead of the curve, so only its two end points count as used.
    check({0, 4}, [&] { return IntersectQuadraticBezierLine(c[0], c[1], c[3], p[0], p[4], list); });
    check({0, 1, 2, 3, 4, 5}, [&] { return IntersectSplines(p.data(), q, list); });
    check({0, 1, 2, 3, 4, 5}, [&] { return IntersectSplines(q, p.data(), list); });
    check({0, 1, 2, 3, 4, 5}, [&] { return IntersectSplineCubicBezier(p.data(), c[0], c[1], c[2], c[3], list); });
    check({0, 1, 2, 3}, [&] { return IntersectSplineCubicBezier(q, p[0], p[1], p[2], p[3], list); });
    check({0, 1, 2, 3, 4, 5}, [&] { return IntersectSplineLine(p.data(), c[0], c[3], list); });
    check({0, 5}, [&] { return IntersectSplineLine(q, p[0], p[5], list); });
}

} // namespace

TEST(CurveHostileTest, EveryOperationReturns) {
    for (double bad : kBad)
        for (int32_t index = 0; index < 6; ++index)
            for (bool x : {true, false}) {
                SCOPED_TRACE(testing::Message() << "value " << bad << " at point " << index << (x ? " x" : " y"));
                const auto points = Spoiled(6, index, x, bad);
                // With index 4 or 5 the four points read by RunBezier would all be sound, so it is
                // skipped.
                if (index < 4) RunBezier(points, bad);
                RunSpline(points, bad);
                RunIntersections(points, index);
            }
    // Zero-length segments: every point the same.
    const auto same = Spoiled(6, -2, true, 0);
    // Passing 0 as the bad value adds zero parameters, steps and curve lengths to the coinciding
    // points.
    RunBezier(same, 0);
    RunSpline(same, 0);
    RunIntersections(same, -1);
    // The unspoiled points go through as well, checking that the return value matches the list's
    // growth on sound input.
    RunIntersections(Spoiled(6, -1, true, 0), -1);
}

TEST(CurveHostileTest, PolylinesSolversAndGraphs) {
    for (double bad : kBad) {
        SCOPED_TRACE(testing::Message() << "value " << bad);
        double roots[4];
        int32_t count = 0;
        ExpectCount(SolveQuadratic(bad, 1, 2, roots), 0, 2);
        ExpectCount(SolveQuadratic(1, bad, 2, roots), 0, 2);
        // The leading coefficient is a sound 1, so at least one root is demanded even with a bad
        // linear term; in the next call the leading coefficient itself is bad and zero roots are
        // accepted.
        ExpectCount(SolveCubic(1, 2, bad, 3, roots), 1, 3);
        ExpectCount(SolveCubic(bad, 2, 3, 4, roots), 0, 3);
        CollectRootsInRange(1, bad, -1, 0, 1, roots, count);
        ExpectCount(count, 0, 2);
        double matrix[12] = {1, 2, 3, 4, 5, bad, 7, 8, 9, 10, 12, 13};
        double solution[3];
        SolveLinearSystem(matrix, 3, solution);
        std::vector<SPointD> v = {{0, 0}, {10, 0}, {10, 10}, {bad, 5}, {0, 10}};
        SPointD at;
        for (const SPointD& q : {SPointD{5, 5}, SPointD{bad, 1}}) {
            const double position = NearestPointOnPolyline(v.data(), 5, q, at);
            // Written as a negated comparison because NaN > 1.0 is false: a NaN position passes
            // here, where EXPECT_LE would fail it.
            EXPECT_FALSE(position > 1.0);
            DistanceToPolyline(v.data(), 5, q);
            IsPointInPolygon(q, v.data(), 5);
        }
        const SPointD graph[5] = {{0, 0}, {10, bad}, {20, 5}, {30, 1}, {40, 2}};
        // Queries before the first point, inside two segments, past the last point at 40, and at
        // the bad value itself.
        for (double x : {-5.0, 15.0, 35.0, 45.0, bad}) EvaluateGraphCurve(5, graph, x);
        const SPointD graphX[4] = {{0, 0}, {bad, 3}, {20, 5}, {30, 1}};
        // The query 25 lies between the sound points at 20 and 30, yet the bad x of the second
        // point must make the result exactly 0, for the finite 1e300 and -1e300 as much as for NaN
        // and the infinities.
        EXPECT_EQ(0.0, EvaluateGraphCurve(4, graphX, 25)) << "no segment can be chosen";
    }
}
