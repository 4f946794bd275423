// Polylines and polygons against shapely, graph curves against scipy's B-spline.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "framework/document/tests/CurveTestKit.h"
#include "framework/document/vector/ZTCurveMath.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;
using namespace curvetest;

namespace {

// near: shapely's distance and nearest point, the index position of that point (k + s)/(n - 1), and
// whether the nearest point lies on a segment beside the nearest vertex, which is where the search looks.
// in: Polygon.contains, and whether the point lies within 1e-6 of the outline.
const char* kShapelyOracle = R"(
import sys, math
from shapely.geometry import LineString, Point, Polygon
for line in sys.stdin:
    w = line.split(); kind = w[0]; v = [float(x) for x in w[1:]]
    pts = [(v[2*i], v[2*i+1]) for i in range(len(v)//2 - 1)]; q = (v[-2], v[-1])
    if kind == 'near':
        ls = LineString(pts); d = ls.distance(Point(q)); p = ls.interpolate(ls.project(Point(q)))
        seg = lambda i: LineString([pts[i], pts[i+1]])
        k = min(range(len(pts)), key=lambda i: ((pts[i][0]-q[0])**2 + (pts[i][1]-q[1])**2, i))
        beside = [i for i in (k - 1, k) if 0 <= i < len(pts) - 1]
        premise = min(seg(i).distance(Point(q)) for i in beside) <= d + 1e-12
        for i in range(len(pts) - 1):
            if seg(i).distance(p) < 1e-9:
                a, b = pts[i], pts[i+1]
                L = math.hypot(b[0]-a[0], b[1]-a[1])
                pos = (i + (math.hypot(p.x-a[0], p.y-a[1]) / L if L > 0 else 0)) / (len(pts) - 1)
                break
        print(int(premise), repr(d), repr(p.x), repr(p.y), repr(pos))
    else:
        poly = Polygon(pts)
        print(int(poly.contains(Point(q))), int(poly.exterior.distance(Point(q)) < 1e-6))
)";

} // namespace

// The lines are gathered first and answered in one oracle run, then each answer is matched by
// index with the polyline and query it came from. Queries reach 20 beyond the square that holds
// the vertices, so nearest points at the ends of a polyline can come up as well as points inside a
// segment.
TEST(CurvePolylineTest, NearestPointAndDistanceAgreeWithShapely) {
    Lcg random(22);
    std::vector<std::vector<SPointD>> polylines;
    std::vector<SPointD> queries;
    std::vector<std::string> lines;
    for (int32_t c = 0; c < 200; ++c) {
        std::vector<SPointD> v(size_t(random.Integer(2, 12)));
        // Braced initialisation evaluates from left to right, so x is drawn before y with any
        // compiler and the fixed seed gives the same polylines everywhere.
        for (SPointD& p : v) p = SPointD{random.Uniform(0, 100), random.Uniform(0, 100)};
        const SPointD q{random.Uniform(-20, 120), random.Uniform(-20, 120)};
        // The query goes last because the oracle takes the final two numbers as the point and the
        // rest as vertices. The text has to be built before v is moved from below.
        lines.push_back("near" + Points(v.data(), int32_t(v.size())) + Points(&q, 1));
        polylines.push_back(std::move(v));
        queries.push_back(q);
    }
    const auto answers = testkit::RunPython(kShapelyOracle, lines);
    ASSERT_EQ(answers.size(), lines.size());
    int32_t compared = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto& v = polylines[i];
        // The answer holds, in order, the premise flag, the distance, the nearest point's x and y,
        // and the index position.
        const auto e = Numbers(answers[i]);
        ASSERT_EQ(5u, e.size());
        SPointD at;
        const double position = NearestPointOnPolyline(v.data(), int32_t(v.size()), queries[i], at);
        const double distance = DistanceToPolyline(v.data(), int32_t(v.size()), queries[i]);
        // Never nearer than the true nearest point.
        EXPECT_GE(distance, e[1] - 1e-9) << lines[i];
        EXPECT_GE(SPointD::Distance(at, queries[i]), e[1] - 1e-9) << lines[i];
        EXPECT_GE(position, 0.0);
        EXPECT_LE(position, 1.0);
        // With a premise of 0 just the bounds above can be asked for. Take (0,0), (100,0),
        // (100,30), (50,30) and the query (50,10): the nearest vertex is (50,30) at 20, yet the
        // first segment, which does not touch it, passes at 10.
        if (e[0] == 0) continue;
        ++compared;
        EXPECT_NEAR(e[1], distance, 1e-9) << lines[i];
        EXPECT_NEAR(e[2], at.x, 1e-9) << lines[i];
        EXPECT_NEAR(e[3], at.y, 1e-9) << lines[i];
        EXPECT_NEAR(e[4], position, 1e-9) << lines[i];
    }
    // Cases without the premise are skipped, so this makes sure that more than 150 of the 200 went
    // through the exact comparison.
    EXPECT_GT(compared, 150);
}

TEST(CurvePolylineTest, SmallPolylines) {
    const SPointD one{3, 4};
    SPointD at{9, 9};
    // One vertex makes no segment: the answer is position 0 and the vertex itself. `at` starts as
    // (9,9) so that the next check proves it was written.
    EXPECT_EQ(0.0, NearestPointOnPolyline(&one, 1, SPointD{10, 10}, at));
    EXPECT_EQ(one, at);
    // The distance looks at segments, not at vertices, so with none it stays at the largest finite
    // double instead of the distance to the lone vertex.
    EXPECT_EQ(1.7976931348623157e308, DistanceToPolyline(&one, 1, SPointD{10, 10}));
    EXPECT_EQ(0.0, NearestPointOnPolyline(&one, 0, SPointD{10, 10}, at));
    EXPECT_EQ(1.7976931348623157e308, DistanceToPolyline(&one, 0, SPointD{10, 10}));
    // Past the last vertex: position 1.
    const SPointD two[2] = {{0, 0}, {10, 0}};
    // The query projects to 15 / 10 = 1.5 along the segment, which is clamped to its end.
    EXPECT_EQ(1.0, NearestPointOnPolyline(two, 2, SPointD{15, 3}, at));
    EXPECT_EQ(two[1], at);
}

TEST(CurvePolylineTest, PointInPolygonAgreesWithShapely) {
    Lcg random(24);
    std::vector<std::vector<SPointD>> polygons;
    std::vector<SPointD> queries;
    std::vector<std::string> lines;
    for (int32_t c = 0; c < 60; ++c) {
        // Star-shaped about (50, 50), so simple; every other one clockwise.
        const int32_t n = random.Integer(3, 14);
        std::vector<SPointD> v;
        double angle = 0;
        for (int32_t k = 0; k < n; ++k) {
            // The angle only grows and the loop stops at a full turn, so a polygon may get fewer
            // than n vertices. With n = 3 a step can reach about 3.35; two of those pass 6.28 and
            // leave one vertex, which the size check below drops.
            angle += random.Uniform(0.2, 2 * 3.14159265358979 / n * 1.6);
            if (angle >= 2 * 3.14159265358979) break;
            const double r = random.Uniform(15, 48);
            v.push_back(SPointD{50 + r * std::cos(angle), 50 + r * std::sin(angle)});
        }
        if (v.size() < 3) continue;
        // Reversing the order flips the winding but not the area, so the expected answers must not
        // depend on direction.
        if (c % 2) std::reverse(v.begin(), v.end());
        for (int32_t k = 0; k < 10; ++k) {
            const SPointD q{random.Uniform(0, 100), random.Uniform(0, 100)};
            lines.push_back("in" + Points(v.data(), int32_t(v.size())) + Points(&q, 1));
            polygons.push_back(v);
            queries.push_back(q);
        }
    }
    const auto answers = testkit::RunPython(kShapelyOracle, lines);
    ASSERT_EQ(answers.size(), lines.size());
    int32_t inside = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto e = Numbers(answers[i]);
        // A query within 1e-6 of the outline is left out, since rounding could put it on either
        // side there.
        if (e[1] != 0) continue;
        EXPECT_EQ(e[0] != 0, IsPointInPolygon(queries[i], polygons[i].data(), int32_t(polygons[i].size()))) << lines[i];
        inside += e[0] != 0;
    }
    // Guards against a run where nearly all queries fall outside and a function that answers false
    // would pass.
    EXPECT_GT(inside, 50);
}

TEST(CurvePolylineTest, PolygonEdges) {
    const SPointD square[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    EXPECT_TRUE(IsPointInPolygon(SPointD{5, 5}, square, 4));
    // The same square walked twice. A ray from the middle crosses the outline an even number of
    // times, so the even-odd rule says outside, where a nonzero winding rule would say inside.
    const SPointD twice[8] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}, {0, 10}};
    EXPECT_FALSE(IsPointInPolygon(SPointD{5, 5}, twice, 8)) << "covered twice is outside";
    EXPECT_FALSE(IsPointInPolygon(SPointD{5, 5}, square, 2));
    EXPECT_FALSE(IsPointInPolygon(SPointD{5, 5}, square, 0));
}

TEST(CurvePolylineTest, GraphCurveIsTheClampedQuadraticBSpline) {
    // Clamped knots for n points are three zeros, 1 to n - 3, then n - 2 three times; n = 5 gives
    // 0 0 0 1 2 3 3 3. The oracle finds the parameter u at which the x spline equals X, then
    // answers the y spline at u. Two points are too few for degree 2 and are taken as a straight
    // line.
    const char* oracle = R"(
import sys
from scipy.interpolate import BSpline
from scipy.optimize import brentq
for line in sys.stdin:
    w = [float(x) for x in line.split()]
    X = w[-1]; v = w[:-1]; n = len(v)//2
    xs = v[0::2]; ys = v[1::2]
    if n == 2:
        print(repr(ys[0] + (ys[1] - ys[0]) / (xs[1] - xs[0]) * (X - xs[0])))
        continue
    knots = [0, 0, 0] + list(range(1, n - 2)) + [n - 2] * 3
    cx = BSpline(knots, xs, 2); cy = BSpline(knots, ys, 2)
    u = brentq(lambda u: float(cx(u)) - X, 0, n - 2, xtol=1e-15, rtol=1e-15)
    print(repr(float(cy(u))))
)";
    Lcg random(25);
    std::vector<std::vector<SPointD>> curves;
    std::vector<double> xs;
    std::vector<std::string> lines;
    for (int32_t c = 0; c < 40; ++c) {
        // Sizes run from 2 to 10 points, so the straight line, the single parabola and curves with
        // inner knots are all covered.
        std::vector<SPointD> v(size_t(2 + c % 9));
        double x = random.Uniform(-50, 50);
        for (SPointD& p : v) {
            p = SPointD{x, random.Uniform(-100, 100)};
            // Each x is at least 2 past the one before. That keeps the x spline increasing, so the
            // oracle's root is unique, and keeps the evaluator from refusing the points as out of
            // order.
            x += random.Uniform(2, 30);
        }
        std::vector<double> asks = {v.front().x};
        for (int32_t k = 0; k < 6; ++k) asks.push_back(random.Uniform(v.front().x, v.back().x));
        // The x of the inner control points is asked for too; the curve generally passes beside
        // these points, so an evaluator that returned their y would fail.
        for (size_t k = 1; k + 1 < v.size(); ++k) asks.push_back(v[k].x);
        for (double X : asks) {
            lines.push_back(Points(v.data(), int32_t(v.size())) + " " + Num(X));
            curves.push_back(v);
            xs.push_back(X);
        }
    }
    const auto answers = testkit::RunPython(oracle, lines);
    ASSERT_EQ(answers.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const double expected = Numbers(answers[i]).at(0);
        // The tolerance is absolute up to a magnitude of 1 and relative above it. at(0) throws on
        // an empty answer instead of reading past the end.
        EXPECT_NEAR(expected, EvaluateGraphCurve(int32_t(curves[i].size()), curves[i].data(), xs[i]), 1e-9 * std::max(1.0, std::fabs(expected)))
            << lines[i];
    }
}

TEST(CurvePolylineTest, GraphCurveEdges) {
    const SPointD v[5] = {{0, 10}, {10, 40}, {20, -5}, {30, 30}, {40, 0}};
    // Through the first and the last point.
    EXPECT_NEAR(10, EvaluateGraphCurve(5, v, 0), 1e-12);
    EXPECT_NEAR(0, EvaluateGraphCurve(5, v, 40), 1e-12);
    // Two points: a straight line; a vertical pair answers the first y.
    EXPECT_DOUBLE_EQ(25, EvaluateGraphCurve(2, v, 5));
    const SPointD vertical[2] = {{3, 1}, {3, 9}};
    EXPECT_EQ(1, EvaluateGraphCurve(2, vertical, 3));
    // Three points: one parabola, y = (1-t)^2 10 + 2t(1-t) 40 + t^2 (-5) with x = 20t.
    EXPECT_DOUBLE_EQ(0.25 * 10 + 0.5 * 40 + 0.25 * -5, EvaluateGraphCurve(3, v, 10));
    // Refused: too few points, points out of order, NaN.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The point at x = 0 has y = 10, so the 0 here is the refusal and not a value of the curve.
    EXPECT_EQ(0, EvaluateGraphCurve(1, v, 0));
    EXPECT_EQ(0, EvaluateGraphCurve(0, nullptr, 0));
    // The second and third points are swapped. The query 15 still lies between the first and last
    // x, so it is the order that causes the refusal.
    const SPointD shuffled[5] = {{0, 10}, {20, -5}, {10, 40}, {30, 30}, {40, 0}};
    EXPECT_EQ(0, EvaluateGraphCurve(5, shuffled, 15));
    EXPECT_EQ(0, EvaluateGraphCurve(5, v, nan));
    // The NaN sits inside, with good end points and a query between them. Comparisons with NaN are
    // false, so an order check that looks for a decrease would let it through.
    const SPointD nanPoint[5] = {{0, 10}, {10, 40}, {nan, -5}, {30, 30}, {40, 0}};
    EXPECT_EQ(0, EvaluateGraphCurve(5, nanPoint, 25));
}
