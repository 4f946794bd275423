/*
 * Checks the polygon splitter on small shapes with triangles worked out by hand, on a large one by
 * count and area, and on random ones against other ways to reach the same list. The shape builders
 * supply points, Corners the corner list, and Split runs TriangulatePolygons on both. One random
 * test sends points and triangles to a Python script that measures the tiling and splits each
 * polygon again with its own code. The last two tests hold TriangulatePolygonsFrom to the output
 * of TriangulatePolygonsByScan. Lists are compared exactly there, so a changed triangle order
 * fails even if the tiling is still right.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

#include "n3dcore/mesh/N3DTriangulation.h"
#include "testkit/PythonOracle.h"

using namespace N3DCore;
using Imath::V3f;

namespace {

std::vector<N3DTriangle> Split(const std::vector<V3f>& points, const std::vector<int32_t>& polygon, int32_t axis) {
    std::vector<N3DTriangle> out;
    TriangulatePolygons(out, points, polygon, axis);
    return out;
}

// The identity list: a corner's place in the polygon is also its point index, so expected
// triangles can be read either way.
std::vector<int32_t> Corners(size_t n) {
    std::vector<int32_t> c(n);
    for (size_t i = 0; i < n; ++i) c[i] = int32_t(i);
    return c;
}

// A polygon star-shaped about the origin: one corner per angle sector, radii far apart, so deep notches
// but no crossings.
std::vector<V3f> RandomStar(std::mt19937& gen, size_t n, bool clockwise) {
    // Jitter below 0.9 of a sector keeps neighbouring angles 0.1 to 1.9 sectors apart, so they
    // stay in order. With five corners the widest gap is 1.9 * 72 = 136.8 degrees; a gap of 180 or
    // more, possible with three corners, would put the origin outside the polygon.
    std::uniform_real_distribution<float> jitter(0.0f, 0.9f), radius(0.15f, 1.0f);
    std::vector<float> a(n);
    for (size_t i = 0; i < n; ++i) a[i] = 6.2831853f * (float(i) + jitter(gen)) / float(n);
    if (clockwise) std::reverse(a.begin(), a.end());
    std::vector<V3f> p;
    for (float x : a) {
        const float r = radius(gen);
        p.emplace_back(10.0f * r * std::cos(x), 10.0f * r * std::sin(x), 0.0f);
    }
    return p;
}

} // namespace

// Corner 4 has the smallest x (-1) and its ear 4, 0, 3 holds no other corner, so it is cut first.
// That leaves 0, 1, 2, 3, where corner 0 is the extreme and gives 0, 1, 3; the last three corners
// are the third triangle. An ear is written as extreme, next, previous.
TEST(N3DTriangulation, ConvexPentagonCutsTheExtremeEarFirst) {
    const std::vector<V3f> p = {{0, 0, 0}, {2, 0, 0}, {3, 1, 0}, {1, 3, 0}, {-1, 1, 0}};
    EXPECT_EQ(Split(p, Corners(5), 0), (std::vector<N3DTriangle>{{4, 0, 3}, {0, 1, 3}, {1, 2, 3}}));
}

// Corner 0 is the extreme, but its ear 0, 1, 3 contains corner 2 at (2, 0). The diagonal from 0 to
// 2 leaves the lists 0, 1, 2 and 2, 3, 0, and the second starts at the split corner.
TEST(N3DTriangulation, ArrowIsCutAlongTheDiagonalToItsReflexCorner) {
    const std::vector<V3f> p = {{0, 0, 0}, {4, -2, 0}, {2, 0, 0}, {4, 2, 0}};
    EXPECT_EQ(Split(p, Corners(4), 0), (std::vector<N3DTriangle>{{0, 1, 2}, {2, 3, 0}}));
}

TEST(N3DTriangulation, SmallPolygonsAndRepeatedPoints) {
    const std::vector<V3f> p = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}};
    EXPECT_EQ(Split(p, {0, 1, 2}, 2), (std::vector<N3DTriangle>{{0, 1, 2}}));
    EXPECT_TRUE(Split(p, {0, 1}, 0).empty());
    EXPECT_TRUE(Split(p, {}, 0).empty());
    // Corner 3 repeats the ear's corner 0: never a split corner.
    const std::vector<V3f> q = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 0, 0}, {0, 2, 0}};
    // Corners 0, 3 and 4 tie at x = 0 and the first in the list is the extreme. Its ear is 0, 1,
    // 4, and five corners give 5 - 2 = 3 triangles.
    const auto t = Split(q, Corners(5), 0);
    EXPECT_EQ(t.size(), 3u);
    // Index 9 lies past the four points and has to surface as an exception, not as a read beyond
    // the array.
    EXPECT_THROW(Split(p, {0, 1, 9, 2, 3}, 0), std::out_of_range);
}

TEST(N3DTriangulation, PointOnTheEarEdgeCountsAsInside) {
    const V3f p(0, 0, 0), n(2, 0, 0), r(0, 2, 0);
    // The point splits the triangle into three whose areas are summed and compared with the whole.
    // Here that is 0 + 1 + 1 = 2, equal to the area, so the edge belongs to the inside; (1.5, 1.5)
    // gives 1.5 + 1 + 1.5 = 4 and is outside.
    EXPECT_TRUE(IsPointInTriangle(V3f(1, 0, 0), p, n, r));
    EXPECT_TRUE(IsPointInTriangle(V3f(0.5f, 0.5f, 0), p, n, r));
    EXPECT_FALSE(IsPointInTriangle(V3f(1.5f, 1.5f, 0), p, n, r));
    EXPECT_FALSE(IsPointInTriangle(V3f(0.5f, 0.5f, 0.5f), p, n, r));  // off the plane
    EXPECT_DOUBLE_EQ(TriangleArea(p, n, r), 2.0);
    // Tiny triangles keep an area instead of underflowing to zero.
    const float s = 1e-20f;
    // The cross product is about 1e-40 and its square 1e-80, which a float cannot hold: a length
    // taken by squaring in float would come out as 0.
    EXPECT_GT(TriangleArea(V3f(0), V3f(s, 0, 0), V3f(0, s, 0)), 0.0);
}

TEST(N3DTriangulation, BoxAxisPrefersEarlierAxesOnTies) {
    const struct {
        Imath::Box3f box;
        int32_t axis;
    } cases[] = {
        {Imath::Box3f(V3f(0), V3f(1, 1, 1)), 0},
        {Imath::Box3f(V3f(0), V3f(1, 2, 2)), 1},
        {Imath::Box3f(V3f(0), V3f(1, 2, 3)), 2},
        {Imath::Box3f(), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(GetBoxLargestAxis(c.box), c.axis);
    // Imath's default box is empty, with min at the largest float and max at the lowest, so plain
    // max - min would overflow. The extent has to be zero, which also makes the axis above fall to
    // 0.
    EXPECT_EQ(GetBoxExtent(Imath::Box3f()), V3f(0));
    EXPECT_EQ(GetBoxExtent(Imath::Box3f(V3f(1, 2, 3), V3f(2, 4, 6))), V3f(1, 2, 3));
}

TEST(N3DTriangulation, LongPolygonIsSplitWithoutDeepRecursion) {
    // A convex polygon of many corners: every ear is cut in place.
    const size_t n = 4095;
    std::vector<V3f> p;
    for (size_t i = 0; i < n; ++i) {
        const double a = 6.283185307179586 * double(i) / double(n);
        p.emplace_back(float(100.0 * std::cos(a)), float(100.0 * std::sin(a)), 0.0f);
    }
    const auto t = Split(p, Corners(n), 0);
    ASSERT_EQ(t.size(), n - 2);
    double area = 0.0;
    for (const auto& tri : t) area += TriangleArea(p[size_t(tri[0])], p[size_t(tri[1])], p[size_t(tri[2])]);
    // The polygon itself is only about 0.012 smaller than the circle, so the tolerance of 5 is
    // there for float rounding summed over 4093 thin triangles.
    EXPECT_NEAR(area, 3.14159265 * 100.0 * 100.0, 5.0);
}

TEST(N3DTriangulation, RandomSimplePolygonsTileExactly) {
    std::mt19937 gen(1234);
    std::vector<std::string> lines;
    const size_t sizes[] = {5, 6, 7, 9, 12, 17, 31, 64, 100, 257, 511, 1023};
    for (size_t round = 0; round < 2; ++round) {
        for (const size_t n : sizes) {
            const std::vector<V3f> p = RandomStar(gen, n, round == 1);
            // The widest axis, as the readers choose it.
            Imath::Box3f box;
            for (const V3f& q : p) box.extendBy(q);
            // All points have z = 0, so the choice is between x and y. The script repeats it with
            // the same tie rule, y only when strictly wider; a different axis would give a
            // different list.
            const auto t = Split(p, Corners(n), GetBoxLargestAxis(box));
            ASSERT_EQ(t.size(), n - 2) << n;
            std::ostringstream line;
            // Nine significant digits bring a float back exactly, so the script decides on the
            // same coordinates.
            line.precision(9);
            for (const V3f& q : p) line << q.x << ' ' << q.y << ' ';
            line << '|';
            for (const auto& tri : t) line << ' ' << tri[0] << ' ' << tri[1] << ' ' << tri[2];
            lines.push_back(line.str());
        }
    }
    // One answer comes back per polygon. The sum of the areas alone would miss an overlap that
    // makes up for a gap, so the union is measured and compared with the polygon too. The script's
    // own split must then give the same indices in the same order: the part from the extreme to
    // the split corner first, then the rest.
    const auto answers = testkit::RunPython(R"PY(
import sys, math
from shapely.geometry import Polygon
from shapely.ops import unary_union
sys.setrecursionlimit(20000)
def area(a, b, c):
    u = (a[0] - b[0], a[1] - b[1]); v = (b[0] - c[0], b[1] - c[1])
    return 0.5 * abs(u[0] * v[1] - u[1] * v[0])
def split(P, c, ax, out):
    # The recursive ear and diagonal split, written from its description.
    n = len(c)
    if n < 3: return
    if n == 3: out.extend(c); return
    a = min(range(n), key=lambda k: (P[c[k]][ax], k))
    nx, pv = (a + 1) % n, (a + n - 1) % n
    A, N, R = P[c[a]], P[c[nx]], P[c[pv]]
    s = None
    for k in range(n):
        q = P[c[k]]
        if c[k] in (c[a], c[nx], c[pv]) or q in (A, N, R): continue
        if area(R, N, A) + 2 ** -23 > area(q, N, A) + area(q, R, N) + area(q, A, R):
            if s is None or q[ax] < P[c[s]][ax]: s = k
    if s is None:
        out.extend([c[a], c[nx], c[pv]])
        split(P, [c[(a + 1 + j) % n] for j in range(n - 1)], ax, out)
    else:
        split(P, [c[(a + j) % n] for j in range((s - a + n) % n + 1)], ax, out)
        split(P, [c[(s + j) % n] for j in range((a - s + n) % n + 1)], ax, out)
for line in sys.stdin:
    pts, tris = line.split('|')
    v = [float(x) for x in pts.split()]
    p = [(v[i], v[i + 1]) for i in range(0, len(v), 2)]
    poly = Polygon(p)
    t = [int(x) for x in tris.split()]
    parts = [Polygon([p[t[i]], p[t[i + 1]], p[t[i + 2]]]) for i in range(0, len(t), 3)]
    total = sum(q.area for q in parts)
    union = unary_union(parts)
    tol = 1e-4 * poly.area
    ok = poly.is_valid and abs(total - poly.area) < tol and abs(union.area - poly.area) < tol \
        and union.symmetric_difference(poly).area < tol
    xs = [q[0] for q in p]; ys = [q[1] for q in p]
    ref = []
    split(p, list(range(len(p))), 1 if max(ys) - min(ys) > max(xs) - min(xs) else 0, ref)
    if ref != t: ok = False
    print('ok' if ok else 'bad %d %g %g %g %s' % (len(p), poly.area, total, union.area, ref == t))
)PY", lines);
    // A script that stops early returns fewer answers, and the loop below would pass over the
    // missing ones.
    ASSERT_EQ(answers.size(), lines.size());
    for (const std::string& a : answers) EXPECT_EQ(a, "ok");
}

namespace {

// Corners on an ellipse at random angles: convex, with neighbours from far apart to nearly on top.
std::vector<V3f> RandomConvex(std::mt19937& gen, size_t n, float scale) {
    std::uniform_real_distribution<float> angle(0.0f, 6.2831853f);
    std::vector<float> a(n);
    for (float& x : a) x = angle(gen);
    // Points on an ellipse form a convex polygon only when joined in angle order; unsorted, the
    // sides would cross.
    std::sort(a.begin(), a.end());
    std::vector<V3f> p;
    for (float x : a) p.emplace_back(scale * std::cos(x), 0.6f * scale * std::sin(x), 0.0f);
    return p;
}

// A rectangle with its sides cut into runs of collinear corners, and a regular polygon with a corner
// halfway along every side.
std::vector<V3f> CollinearRuns(size_t perSide, bool rectangle) {
    std::vector<V3f> p;
    if (rectangle) {
        const V3f corners[] = {{0, 0, 0}, {30, 0, 0}, {30, 10, 0}, {0, 10, 0}};
        for (int s = 0; s < 4; ++s) {
            const V3f a = corners[s], b = corners[(s + 1) % 4];
            // k stops before perSide, so the end of a side is left to the next one and no corner
            // appears twice. With perSide = 10 the first side has x = 0, 3, ... 27 and (30, 0)
            // opens the second.
            for (size_t k = 0; k < perSide; ++k) p.push_back(a + (b - a) * (float(k) / float(perSide)));
        }
        return p;
    }
    for (size_t k = 0; k < perSide; ++k) {
        const double a = 6.283185307179586 * double(k) / double(perSide);
        const double b = 6.283185307179586 * double(k + 1) / double(perSide);
        const V3f u(float(5 * std::cos(a)), float(5 * std::sin(a)), 0), v(float(5 * std::cos(b)), float(5 * std::sin(b)), 0);
        p.push_back(u);
        p.push_back((u + v) * 0.5f);
    }
    return p;
}

// Turned out of the xy plane, with optional noise off the plane.
std::vector<V3f> Tilted(std::vector<V3f> p, std::mt19937& gen, float noise) {
    std::uniform_real_distribution<float> off(-noise, noise);
    const Imath::M44f turn = Imath::M44f().rotate(V3f(0.7f, -0.4f, 1.1f));
    for (V3f& q : p) {
        q = q * turn;
        // Without noise nothing is drawn from gen, so these shapes do not shift the random numbers
        // of later ones.
        if (noise > 0.0f) q.z += off(gen);
    }
    return p;
}

} // namespace

// The ring gives the scan's triangles, in the scan's order, on shapes where the tolerance decides often.
TEST(N3DTriangulation, RingCutEqualsTheScanOnRandomPolygons) {
    std::mt19937 gen(77);
    struct Shape {
        const char* name;
        std::vector<V3f> points;
    };
    std::vector<Shape> shapes;
    for (const size_t n : {40, 300, 1000}) {
        // The scale changes what the fixed tolerance of 2^-23 (about 1.2e-7) means: at 0.01 the
        // whole ellipse covers about 1.9e-4 and a typical ear among many corners far less than the
        // tolerance, while at 300 rounding outweighs it.
        for (const float scale : {0.01f, 1.0f, 300.0f}) shapes.push_back({"convex", RandomConvex(gen, n, scale)});
        shapes.push_back({"star", RandomStar(gen, n, false)});
        shapes.push_back({"star clockwise", RandomStar(gen, n, true)});
        shapes.push_back({"tilted star", Tilted(RandomStar(gen, n, false), gen, 0.0f)});
        shapes.push_back({"noisy star", Tilted(RandomStar(gen, n, true), gen, 0.01f)});
        shapes.push_back({"tilted convex", Tilted(RandomConvex(gen, n, 1.0f), gen, 0.0f)});
    }
    for (const size_t k : {10, 100, 400}) {
        shapes.push_back({"collinear rectangle", CollinearRuns(k, true)});
        shapes.push_back({"halved sides", CollinearRuns(k, false)});
        shapes.push_back({"tilted rectangle", Tilted(CollinearRuns(k, true), gen, 0.0f)});
    }
    std::vector<V3f> circle;
    for (size_t i = 0; i < 3000; ++i) {
        const double a = 6.283185307179586 * double(i) / 3000.0;
        circle.emplace_back(float(std::cos(a)), float(std::sin(a)), 0.0f);
    }
    shapes.push_back({"fine circle", circle});
    for (const auto& shape : shapes) {
        const size_t n = shape.points.size();
        Imath::Box3f box;
        for (const V3f& q : shape.points) box.extendBy(q);
        // Axis 1 also runs where it is not the widest, which brings long ties: in the flat
        // rectangle with 10 points per side, eleven corners share y = 0.
        for (const int32_t axis : {GetBoxLargestAxis(box), 1}) {
            std::vector<N3DTriangle> scan, ring, plain;
            TriangulatePolygonsByScan(scan, shape.points, Corners(n), axis);
            TriangulatePolygonsFrom(ring, shape.points, Corners(n), axis, 4);
            TriangulatePolygons(plain, shape.points, Corners(n), axis);
            EXPECT_EQ(ring, scan) << shape.name << " " << n << " axis " << axis;
            EXPECT_EQ(plain, scan) << shape.name << " " << n << " axis " << axis;
        }
    }
}

// Repeated corners, a corner list that does not start at the extreme, and coordinates without an order.
TEST(N3DTriangulation, RingCutEqualsTheScanOnOddCornerLists) {
    std::mt19937 gen(5);
    std::vector<V3f> p = RandomStar(gen, 600, false);
    std::vector<int32_t> twice = Corners(600);
    twice.insert(twice.begin() + 200, 100);  // a point named twice
    // The list now has 601 entries and begins with corner 332. Corner 100 stands at places 368 and
    // 468, so code that takes a point index for a place in the list gives a different result.
    std::rotate(twice.begin(), twice.begin() + 333, twice.end());
    std::vector<V3f> flat = p;
    for (size_t i = 0; i < flat.size(); i += 3) flat[i].x = flat[(i + 1) % flat.size()].x;  // equal values
    std::vector<V3f> nan = p;
    // Every ordered comparison with NaN is false, so both methods have to put the inside test the
    // same way round: a > b and !(a <= b) part ways here. The split axis is x, so the order of the
    // extremes is not touched.
    nan[17].y = std::numeric_limits<float>::quiet_NaN();
    for (const auto* points : {&p, &flat, &nan}) {
        for (const auto& corners : {Corners(600), twice}) {
            std::vector<N3DTriangle> scan, ring;
            TriangulatePolygonsByScan(scan, *points, corners, 0);
            TriangulatePolygonsFrom(ring, *points, corners, 0, 4);
            EXPECT_EQ(ring, scan);
        }
    }
}
