// Segments, triangles and bilinear quadrilaterals: the stated cases, degenerate shapes, and numpy's
// dense search and bilinear arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "testkit/PythonOracle.h"
#include "velkor/core/VKDShapes.h"
#include "velkor/core/tests/VelkorTestKit.h"

using namespace Velkor;
using namespace velkortest;

// Checks the parameters that shapes give for points, and the points they give for parameters,
// against answers small enough to work out by hand, then against numpy for random shapes. A
// segment runs from 0 to 1, a triangle has weights 1 - u - v, u and v for its corners, and a
// quadrilateral runs from -1 to 1 in both directions. The nearest searches stay within those
// ranges, while the projected ones may leave them. Shapes without length or area get tests of
// their own, because the usual formulas would divide by zero there.
TEST(VelkorShapeSegment, ParametersAlongTheSegmentAndItsLine) {
    const VKDShapeSegment s(V3d(1, 0, 0), V3d(3, 0, 0));
    // The segment is 2 long, so a quarter of it adds 0.5 to the start at x = 1. The parameter -1
    // in the next check goes one whole length back, to x = -1.
    EXPECT_EQ(s.GetPoint(0.25), V3d(1.5, 0, 0));
    EXPECT_EQ(s.GetPoint(-1), V3d(-1, 0, 0));
    EXPECT_EQ(s.GetParameter(V3d(2, 5, 0)), 0.5);
    // (5 - 1) / 2 = 2, which lies beyond the end; the nearest parameter is the same value held to
    // 1.
    EXPECT_EQ(s.GetProjectedParameter(V3d(5, 1, 1)), 2.0) << "unclamped";
    EXPECT_EQ(s.GetNearestParameter(V3d(5, 1, 1)), 1.0) << "beyond the end";
    EXPECT_EQ(s.GetNearestParameter(V3d(-7, 0, 3)), 0.0) << "before the start";
    EXPECT_DOUBLE_EQ(s.GetNearestParameter(V3d(2.5, -4, 0)), 0.75);

    // Both ends coincide, so the squared length is zero; the answer has to be 0 and not the result
    // of a division by it.
    const VKDShapeSegment point(V3d(1, 2, 3), V3d(1, 2, 3));
    for (const V3d& q : {V3d(0, 0, 0), V3d(1, 2, 3), V3d(-5, 4, 9)}) {
        EXPECT_EQ(point.GetParameter(q), 0.0);
        EXPECT_EQ(point.GetProjectedParameter(q), 0.0);
        EXPECT_EQ(point.GetNearestParameter(q), 0.0);
    }
}

TEST(VelkorShapeTriangle, TheStatedPointsAndTheTieBetweenEdges) {
    const VKDShapeLTriangle t(V3d(0, 0, 0), V3d(1, 0, 0), V3d(0, 1, 0));
    EXPECT_EQ(t.GetNormal(), V3d(0, 0, 1));
    // The point is a + 0.25 (b - a) + 0.5 (c - a).
    EXPECT_EQ(t.GetPoint(0.25, 0.5), V3d(0.25, 0.5, 0));
    struct Case {
        V3d p;
        double u, v;
        const char* why;
    } cases[] = {
        {V3d(0.25, 0.25, 5), 0.25, 0.25, "above the inside"},
        {V3d(2, 2, 0), 0.5, 0.5, "the edge b to c"},
        {V3d(-1, -1, 0), 0, 0, "a to b wins its tie with c to a"},
        {V3d(0.5, -3, 1), 0.5, 0, "below a to b"},
        {V3d(-2, 0.75, 0), 0, 0.75, "beside c to a"},
    };
    // For (2, 2, 0) the foot on the edge from b to c is its middle, so u = v = 0.5. For (-1, -1,
    // 0) both edges at a answer with the corner itself, at the same distance.
    for (const auto& c : cases) {
        const auto uv = t.GetNearestBarycentric(c.p);
        EXPECT_DOUBLE_EQ(uv.u, c.u) << c.why;
        EXPECT_DOUBLE_EQ(uv.v, c.v) << c.why;
    }
    // The height of -3 is dropped, and u + v = 1.5 shows that the foot lies outside the triangle.
    const auto projected = t.GetProjectedBarycentric(V3d(0.75, 0.75, -3));
    EXPECT_DOUBLE_EQ(projected.u, 0.75) << "unclamped outside";
    EXPECT_DOUBLE_EQ(projected.v, 0.75);
}

TEST(VelkorShapeTriangle, CornersOnOneLineAnswerThroughTheirEdges) {
    // The third corner is the middle of the other two: the shape has length but no area, while the
    // next one has neither.
    const VKDShapeLTriangle line(V3d(0, 0, 0), V3d(2, 0, 0), V3d(1, 0, 0));
    const VKDShapeLTriangle dot(V3d(1, 1, 1), V3d(1, 1, 1), V3d(1, 1, 1));
    EXPECT_EQ(line.GetNormal(), V3d(0, 0, 0));
    for (const V3d& p : {V3d(0.5, 1, 0), V3d(5, 0, 0), V3d(-1, -1, -1)}) {
        for (const auto* t : {&line, &dot}) {
            for (const auto uv : {t->GetBarycentric(p), t->GetProjectedBarycentric(p), t->GetNearestBarycentric(p)}) {
                EXPECT_TRUE(std::isfinite(uv.u) && std::isfinite(uv.v));
                EXPECT_GE(uv.u, 0.0);
                EXPECT_GE(uv.v, 0.0);
                // The sum may pass 1 by rounding, hence the small allowance.
                EXPECT_LE(uv.u + uv.v, 1.0 + 1e-15);
            }
        }
    }
    const auto uv = line.GetNearestBarycentric(V3d(0.5, 1, 0));
    // Points are compared, not parameters: here x is 2u + v, so u = 0.25, v = 0 and u = 0, v = 0.5
    // both name x = 0.5.
    EXPECT_EQ(line.GetPoint(uv.u, uv.v), V3d(0.5, 0, 0)) << "the nearest point of the segment";
}

TEST(VelkorShapeQuad, TheUnitSquareAndPointsOnTheSurface) {
    const VKDShapeLQuad q(0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0);
    EXPECT_EQ(q.GetPoint(0, 0), V3d(0.5, 0.5, 0));
    // The corners 0 to 3 lie at (-1, -1), (1, -1), (1, 1) and (-1, 1), going round the square.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(q.GetPoint(i == 0 || i == 3 ? -1 : 1, i < 2 ? -1 : 1), q.GetVertex(i));
    for (double s : {-1.0, -0.3, 0.5, 1.0})
        for (double t : {-1.0, 0.0, 0.7}) EXPECT_EQ(q.GetNormal(s, t), V3d(0, 0, 1));
    // Starts at a value no distance can have, so a call that failed to write it would show.
    double distance = -1;
    // On the unit square the parameters are 2x - 1 and 2y - 1, giving -0.5 and 0.5, and the height
    // of 2 is the distance.
    const auto st = q.GetNearest(V3d(0.25, 0.75, 2), distance);
    EXPECT_DOUBLE_EQ(st.u, -0.5);
    EXPECT_DOUBLE_EQ(st.v, 0.5);
    EXPECT_DOUBLE_EQ(distance, 2.0);
    q.GetNearest(V3d(0.6, 0.1, 0), distance);
    EXPECT_EQ(distance, 0.0) << "a point on the quadrilateral";

    VKDShapeLQuad set;
    for (int i = 0; i < 4; ++i) set.SetVertex(i, q.GetVertex(i) * 2.0);
    EXPECT_EQ(set.GetPoint(0, 0), V3d(1, 1, 0));

    // Corners 0 and 1 coincide, and so do 2 and 3, which leaves a segment from x = 1 to x = 2. The
    // point (1.5, 3, 1) is 2 away from its middle.
    const VKDShapeLQuad collapsed(1, 1, 1, 1, 1, 1, 2, 1, 1, 2, 1, 1);
    const auto near = collapsed.GetNearest(V3d(1.5, 3, 1), distance);
    EXPECT_TRUE(std::isfinite(near.u) && std::isfinite(near.v));
    EXPECT_DOUBLE_EQ(distance, 2.0);
    EXPECT_EQ(collapsed.GetNormal(0, 0), V3d(0, 0, 0)) << "coinciding corners: a zero normal, no NaN";
}

// No point of a dense grid over the triangle lies nearer than the one the search answers; bilinear
// points and normals of twisted quadrilaterals as numpy computes them.
TEST(VelkorShapePrimitives, NearestPointsAndBilinearSurfacesAgreeWithNumpy) {
    // A fixed seed repeats the same engine sequence, so a failure can be reproduced with the same
    // build.
    std::mt19937_64 engine(4321);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(engine); };
    auto point = [&] { return V3d(uniform(-2, 2), uniform(-2, 2), uniform(-2, 2)); };
    std::vector<std::string> lines;
    std::vector<double> found;
    for (int i = 0; i < 12; ++i) {
        // The query point ranges up to 3 on each axis and the corners up to 2, so queries outside
        // the triangle, where edges and corners decide, come up too.
        const V3d a = point(), b = point(), c = point(), p = point() * 1.5;
        const VKDShapeLTriangle t(a, b, c);
        const auto uv = t.GetNearestBarycentric(p);
        found.push_back((t.GetPoint(uv.u, uv.v) - p).length());
        lines.push_back("T " + Join({a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z, p.x, p.y, p.z}));
    }
    std::vector<VKDShapeLQuad> quads;
    std::vector<std::pair<double, double>> params;
    for (int i = 0; i < 12; ++i) {
        quads.emplace_back();
        std::vector<double> v;
        for (int k = 0; k < 4; ++k) {
            quads.back().SetVertex(k, point());
            // Sends the corner as the shape returns it, so a vertex stored in the wrong slot would
            // show against the drawn order of parameters and corners.
            const V3d& c = quads.back().GetVertex(k);
            v.insert(v.end(), {c.x, c.y, c.z});
        }
        params.emplace_back(uniform(-1, 1), uniform(-1, 1));
        // A quadrilateral's line holds 14 numbers: twelve coordinates, then s and t.
        v.insert(v.end(), {params.back().first, params.back().second});
        lines.push_back("Q " + Join(v));
    }
    // Prints one line per input line in the same order: a distance for a triangle, and for a
    // quadrilateral a point followed by a unit normal. The grid has 401 values per axis, so its
    // steps are 0.0025.
    const auto answers = testkit::RunPython(R"PY(
import sys
import numpy as np
g = np.linspace(0.0, 1.0, 401)
U, V = np.meshgrid(g, g)
inside = U + V <= 1.0
U, V = U[inside], V[inside]
for line in sys.stdin:
    kind, *rest = line.split()
    x = np.array(list(map(float, rest)))
    if kind == 'T':
        a, b, c, p = x[0:3], x[3:6], x[6:9], x[9:12]
        pts = np.outer(1 - U - V, a) + np.outer(U, b) + np.outer(V, c)
        print(repr(float(np.min(np.linalg.norm(pts - p, axis=1)))))
    else:
        P = x[0:12].reshape(4, 3)
        s, t = x[12], x[13]
        pt = 0.25 * ((1 + s) * ((1 + t) * P[2] + (1 - t) * P[1]) + (1 - s) * ((1 + t) * P[3] + (1 - t) * P[0]))
        S = (1 + t) * (P[2] - P[3]) + (1 - t) * (P[1] - P[0])
        T = (1 + s) * (P[2] - P[1]) + (1 - s) * (P[3] - P[0])
        n = np.cross(S, T)
        n = n / np.linalg.norm(n)
        print(' '.join(repr(float(v)) for v in list(pt) + list(n)))
)PY",
                                            lines);
    // The answers are found by position, so a missing line has to stop the test before the
    // indexing.
    ASSERT_EQ(answers.size(), lines.size());
    for (size_t i = 0; i < found.size(); ++i) {
        const double grid = Parse(answers[i]).at(0);
        // The grid's points all belong to the triangle, so none can be nearer than the true
        // nearest point except by rounding.
        EXPECT_LE(found[i], grid + 1e-12) << "triangle " << i << ": the grid found a nearer point";
        // An edge is at most about 6.93 long, the diagonal of a cube of side 4. One grid step is
        // then at most 6.93 / 400, about 0.017, which stays under 0.02.
        EXPECT_GE(found[i], grid - 0.02) << "triangle " << i << ": the grid's spacing bounds the gap";
    }
    for (size_t i = 0; i < quads.size(); ++i) {
        // The triangles were sent first, so the quadrilaterals' answers start after them.
        const auto want = Parse(answers[found.size() + i]);
        const auto [s, t] = params[i];
        const V3d p = quads[i].GetPoint(s, t), n = quads[i].GetNormal(s, t);
        ExpectNear({p.x, p.y, p.z, n.x, n.y, n.z}, want, 1e-12, "quad " + std::to_string(i));
    }
}
