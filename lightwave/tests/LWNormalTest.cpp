/*
 * Checks the computing of corner normals, first on small shapes whose normals are known by hand
 * and then on generated surfaces against a numpy model. A test makes the surface "s" with a chosen
 * smoothing angle, adds points and polygons, runs NormalCompute and reads the normal index held by
 * each polygon corner. Equal indices mean one shared record, and -1 means that the corner has no
 * normal. Of the flags used, 1 smooths at every angle, 2 gives one normal per point and 4 reuses
 * equal normals; 0 smooths by the surface's angle.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "lightwave/tests/LWTestContext.h"
#include "testkit/PythonOracle.h"

using lwtest::Body;
using lwtest::Context;

namespace {

// A kind-2 context whose surface "s" smooths up to angle (radians); no smoothing when angle < 0.
void SmoothingSurface(Context& c, float angle) {
    c->kind = 2;
    Body body;
    // No smoothing is expressed by leaving the SMAN entry out, not by writing a negative angle. An
    // angle of 0 is still written.
    if (angle >= 0) body.Sub("SMAN", Body().F4(angle));
    c.Surface("s", body);
}

// Returns null when the polygon is absent, has no normals yet, or holds an index without a normal,
// such as -1. corner is not checked and must be below the polygon's vertex count. The pointer
// leads into the context's own record, so read it before computing again.
const double* NormalAt(Context& c, int32_t polygon, int32_t corner) {
    const LWPolygon* p = c.ops().PolygonGet(c.get(), polygon);
    if (!p || !p->normals) return nullptr;
    const LWNormal* n = c.ops().NormalGet(c.get(), p->normals[corner]);
    return n ? n->vector : nullptr;
}

// Two unit quads meeting at a right angle along the edge from (1, 0, 0) to (1, 1, 0).
void RightAngle(Context& c) {
    c.ops().LayerAdd(c.get(), "l");
    for (auto [x, y, z] : {std::tuple{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0, 1}, {1, 1, 1}})
        c.Point(x, y, z);
    // This quad lies in the plane z = 0 with the normal (0, 0, 1). The next one lies in x = 1 with
    // the normal (1, 0, 0), so the angle between them is a quarter turn.
    c.Polygon({0, 1, 2, 3}, "s");
    c.Polygon({1, 2, 5, 4}, "s");
}

TEST(LWNormal, ARightAngleIsSmoothedOnlyByAWiderAngle) {
    struct Case {
        float angle;
        bool shared;
    };
    // A quarter turn is about 1.5708 radians. 1.56207 is half a degree less and keeps the edge
    // sharp; 1.6 is a little more and smooths it.
    for (Case k : {Case{1.56207f, false}, Case{1.6f, true}}) {
        Context c;
        SmoothingSurface(c, k.angle);
        RightAngle(c);
        ASSERT_EQ(c.ops().NormalCompute(c.get(), 0), 0);
        const LWPolygon* a = c.ops().PolygonGet(c.get(), 0);
        const LWPolygon* b = c.ops().PolygonGet(c.get(), 1);
        // Shared points: 1 is corner 1 of a and corner 0 of b; 2 is corner 2 of a and corner 1 of b.
        EXPECT_EQ(a->normals[1] == b->normals[0], k.shared) << k.angle;
        EXPECT_EQ(a->normals[2] == b->normals[1], k.shared) << k.angle;
        const double* n = NormalAt(c, 0, 1);
        ASSERT_NE(n, nullptr);
        if (k.shared) {
            // (0, 0, 1) plus (1, 0, 0), scaled to length 1, has the square root of 0.5 in x and z.
            EXPECT_NEAR(n[0], std::sqrt(0.5), 1e-15);
            EXPECT_EQ(n[1], 0.0);
            EXPECT_NEAR(n[2], std::sqrt(0.5), 1e-15);
        } else {
            EXPECT_EQ(n[0], 0.0);
            EXPECT_EQ(n[2], 1.0);
            EXPECT_EQ(NormalAt(c, 1, 0)[0], 1.0);
        }
        // Unshared corners keep their face normal.
        EXPECT_EQ(NormalAt(c, 0, 0)[2], 1.0);
        EXPECT_EQ(NormalAt(c, 1, 3)[0], 1.0);
        // Flag 1 smooths whatever the angle.
        c.ops().NormalCompute(c.get(), 1);
        // The second computation replaces the first, so the corners share a normal now for the
        // narrow angle too.
        EXPECT_EQ(c.ops().PolygonGet(c.get(), 0)->normals[1], c.ops().PolygonGet(c.get(), 1)->normals[0]);
    }
}

void Cube(Context& c) {
    c.ops().LayerAdd(c.get(), "cube");
    // The three low bits of i are the coordinates, so point 5 is (1, 0, 1).
    for (int i = 0; i < 8; ++i) c.Point(i & 1, (i >> 1) & 1, (i >> 2) & 1);
    // The corners run so that each normal points out of the cube. For 0, 2, 3, 1 the edges (0, 1,
    // 0) and (1, 0, 0) give (0, 0, -1), which is outward on the face z = 0.
    for (auto q : {std::vector<int32_t>{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}})
        c.ops().PolygonAdd(c.get(), 4, q.data(), "s");
}

TEST(LWNormal, ACubeWithoutSmoothingHasOneNormalPerFace) {
    for (uint32_t flags : {0u, 4u}) {
        Context c;
        SmoothingSurface(c, -1);
        Cube(c);
        ASSERT_EQ(c.ops().NormalCompute(c.get(), flags), 0);
        EXPECT_EQ(c.ops().NormalCount(c.get()), 6);
        for (int32_t p = 0; p < 6; ++p) {
            const LWPolygon* polygon = c.ops().PolygonGet(c.get(), p);
            // The four corners of a face use one record, and records are made in polygon order, so
            // face p has normal p. That makes 6 records for 24 corners. The six directions all
            // differ, so flag 4 finds nothing more to share.
            for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(polygon->normals[k], p);
        }
    }
}

TEST(LWNormal, SharingReusesAnEqualNormalAtThePoint) {
    // Two coplanar quads: smoothing gives every shared corner the same vector, flag 4 one record.
    for (uint32_t flags : {0u, 4u}) {
        Context c;
        SmoothingSurface(c, 0.5f);
        c.ops().LayerAdd(c.get(), "l");
        // The points form two rows of three: 0, 1, 2 at y = 0 and 3, 4, 5 at y = 1. The quads meet
        // along the edge from 1 to 4.
        for (int i = 0; i < 6; ++i) c.Point(i % 3, i / 3, 0);
        c.Polygon({0, 1, 4, 3}, "s");
        c.Polygon({1, 2, 5, 4}, "s");
        ASSERT_EQ(c.ops().NormalCompute(c.get(), flags), 0);
        // The shared points are filled once for both quads.
        EXPECT_EQ(c.ops().NormalCount(c.get()), 6);
        EXPECT_EQ(c.ops().PolygonGet(c.get(), 0)->normals[1], c.ops().PolygonGet(c.get(), 1)->normals[0]);
        double v[3] = {0, 0, 1};
        const int32_t before = c.ops().NormalCount(c.get());
        // Corner 2 of the first quad is point 4, whose normal is (0, 0, 1). The search finds it
        // there and adds nothing.
        EXPECT_EQ(c.ops().NormalFindOrAdd(c.get(), 4, v), c.ops().PolygonGet(c.get(), 0)->normals[2]);
        v[0] = 1e-7;  // squared distance 1e-14: still equal
        EXPECT_EQ(c.ops().NormalFindOrAdd(c.get(), 4, v), c.ops().PolygonGet(c.get(), 0)->normals[2]);
        v[0] = 1.2e-7;
        // The squared distance is now 1.44e-14, which no longer counts as equal. A new record is
        // appended, and its index is the count from before.
        EXPECT_EQ(c.ops().NormalFindOrAdd(c.get(), 4, v), before);
    }
}

TEST(LWNormal, OneNormalPerPointInPointOrder) {
    Context c;
    SmoothingSurface(c, -1);
    Cube(c);
    c.Point(5, 5, 5);          // used by no polygon
    // The polygon takes point 8 three times, so it has no area.
    c.Polygon({8, 8, 8}, "s");  // a zero face normal
    ASSERT_EQ(c.ops().NormalCompute(c.get(), 2), 0);
    // There is one record for each of the 9 points. The surface has no smoothing angle, yet flag 2
    // still averages the faces at a point.
    ASSERT_EQ(c.ops().NormalCount(c.get()), 9);
    // Point 0 is a corner of three faces with normals -x, -y, -z.
    const double* n0 = c.ops().NormalGet(c.get(), 0)->vector;
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(n0[a], -1 / std::sqrt(3.0), 1e-15);
    // A zero sum must stay zero; dividing it by its length of 0 would give NaN.
    for (int a = 0; a < 3; ++a) EXPECT_EQ(c.ops().NormalGet(c.get(), 8)->vector[a], 0.0);
    for (int32_t p = 0; p < 7; ++p) {
        const LWPolygon* polygon = c.ops().PolygonGet(c.get(), p);
        // Normals are numbered like the points, so a corner's normal index equals its point index.
        for (int32_t k = 0; k < polygon->vertexCount; ++k) EXPECT_EQ(polygon->normals[k], polygon->points[k]);
    }
    EXPECT_EQ(c.ops().NormalGet(c.get(), 9), nullptr);
    EXPECT_EQ(c.ops().NormalGet(c.get(), -1), nullptr);
}

TEST(LWNormal, PolygonsOutsideTheComputationKeepMinusOne) {
    Context c;
    SmoothingSurface(c, 1);
    // With this option bit set, the polygons of "s" are left out of the computation.
    c.ops().SurfaceFind(c.get(), "s")->options |= 1;
    RightAngle(c);
    c.Polygon({0, 1, 2}, "missing");  // a surface with no entry
    const int32_t big[6] = {0, 1, 2, 3, 4, 5};
    c.ops().PolygonAdd(c.get(), 6, big, "s");
    ASSERT_EQ(c.ops().NormalCompute(c.get(), 0), 0);
    // No records are made, but the loop below finds an array in each of the four polygons, filled
    // with -1. Code that reads normals has to test for -1 as well as for a null array.
    EXPECT_EQ(c.ops().NormalCount(c.get()), 0);
    for (int32_t p = 0; p < 4; ++p) {
        const LWPolygon* polygon = c.ops().PolygonGet(c.get(), p);
        ASSERT_NE(polygon->normals, nullptr);
        for (int32_t k = 0; k < polygon->vertexCount; ++k) EXPECT_EQ(polygon->normals[k], -1);
    }
    c.ops().NormalFreeAll(c.get());
    // Freeing drops the arrays themselves, so null means that nothing is computed, while -1 means
    // that a corner was left out.
    EXPECT_EQ(c.ops().PolygonGet(c.get(), 0)->normals, nullptr);
}

TEST(LWNormal, PolygonsWithMoreCornersThanPointsGetArraysOfTheirSize) {
    Context c;
    SmoothingSurface(c, 1);
    c.ops().LayerAdd(c.get(), "l");
    c.Point(0, 0, 0);
    c.Point(1, 0, 0);
    c.Point(0, 1, 0);
    // Eight corners run over only three points, so working space sized by the point count would be
    // too short for this polygon.
    const int32_t corners[8] = {0, 1, 2, 0, 1, 2, 0, 1};
    c.ops().PolygonAdd(c.get(), 8, corners, "s");
    ASSERT_EQ(c.ops().NormalCompute(c.get(), 0), 0);
    const LWPolygon* polygon = c.ops().PolygonGet(c.get(), 0);
    for (int32_t k = 0; k < 8; ++k) EXPECT_GE(polygon->normals[k], 0);
}

// A numpy model of smoothing by angle, with the fill-once rule for points whose polygons all join.
const char* kSmoothingModel = R"PY(
import json, sys
import numpy as np
for line in sys.stdin:
    d = json.loads(line)
    pts = np.array(d["points"], dtype=np.float64)
    polys = d["polygons"]
    angle = d["angle"]; every = d["flags"] & 1
    faces = []
    for p in polys:
        a, b, c = pts[p[0]], pts[p[1]], pts[p[-1]]
        n = np.cross(b - a, c - a)
        l = np.sqrt(n[0]*n[0] + n[1]*n[1] + n[2]*n[2])
        faces.append(n / l if l > 0 else np.zeros(3))
    links = {}
    for i, p in enumerate(polys):
        for k, q in enumerate(p):
            links.setdefault(q, []).append((i, k))
    def ang(a, b):
        if not a.any() or not b.any(): return 0.0
        d = a[0]*b[0] + a[1]*b[1] + a[2]*b[2]
        return 0.0 if d > 1 else (3.14159265359 if d < -1 else float(np.arccos(d)))
    out = [[None]*len(p) for p in polys]
    for i, p in enumerate(polys):
        for k, q in enumerate(p):
            if out[i][k] is not None: continue
            s = faces[i].copy(); n = 1
            for (j, _) in links[q]:
                if j == i: continue
                if every or angle > ang(faces[j], faces[i]):
                    s = s + faces[j]; n += 1
            s = s / n
            l = np.sqrt(s[0]*s[0] + s[1]*s[1] + s[2]*s[2])
            s = s / l if l > 1.1920928955078125e-07 else np.zeros(3)
            out[i][k] = s
            if n == len(links[q]):
                for (j, c) in links[q]:
                    if j != i: out[j][c] = s
    print(" ".join(repr(float(x)) for row in out for v in row for x in v))
)PY";

// In the model a corner starts from its own face normal, adds the face normals at its point that
// differ by less than the angle, and scales the sum. If all polygons at the point joined in, the
// result goes to all their corners at once and is not worked out again. The outcome thus depends
// on the order of the polygons, so both sides must get them in the same order.
TEST(LWNormal, SmoothingAgreesWithAModelOnRandomSurfaces) {
    // The fixed seed repeats the same surfaces on each run with the same standard library.
    std::mt19937 rng(7);
    std::vector<std::string> lines;
    struct Run {
        std::vector<double> points;
        std::vector<std::vector<int32_t>> polygons;
        float angle;
        uint32_t flags;
    };
    std::vector<Run> runs;
    for (int r = 0; r < 6; ++r) {
        Run run;
        const int w = 9, h = 7;
        std::uniform_real_distribution<double> height(-0.7, 0.7);
        for (int y = 0; y <= h; ++y)
            for (int x = 0; x <= w; ++x) run.points.insert(run.points.end(), {double(x), double(y), height(rng)});
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The corners go round the cell. Rows have w + 1 = 10 points, so the first cell is
                // 0, 1, 11, 10.
                const int32_t a = y * (w + 1) + x, b = a + 1, cc = a + w + 2, d = a + w + 1;
                // Half of the cells, by chance, are cut along the diagonal from a to cc, so the
                // number of polygons varies from point to point.
                if (rng() % 2)
                    run.polygons.push_back({a, b, cc, d});
                else
                    run.polygons.insert(run.polygons.end(), {{a, b, cc}, {a, cc, d}});
            }
        run.angle = std::array<float, 3>{0.3f, 0.7f, 1.2f}[size_t(r % 3)];
        // The first four runs smooth by angle, the next one also shares equal normals and the last
        // smooths everything. The model looks at flag 1 only, since sharing changes the record a
        // corner uses but not the vector expected there.
        run.flags = r == 5 ? 1 : (r == 4 ? 4 : 0);
        runs.push_back(std::move(run));
    }
    // Points of many polygons, taken by face normal: a bumpy fan of 150 triangles about one point; 8
    // polygons over 12 points on a circle, every other one reversed, each also fanned; a triangle piled 80
    // times among others.
    for (int r = 0; r < 4; ++r) {
        Run run;
        std::uniform_real_distribution<double> bump(-0.3, 0.3);
        if (r < 2) {
            const int n = 150;
            run.points.insert(run.points.end(), {0, 0, 1});
            for (int i = 0; i < n; ++i) {
                const double a = 2 * M_PI * i / n;
                run.points.insert(run.points.end(), {std::cos(a), std::sin(a), bump(rng)});
            }
            // The fan closes on itself: the last triangle, i = 149, is 0, 150, 1.
            for (int i = 0; i < n; ++i) run.polygons.push_back({0, 1 + i, 1 + (i + 1) % n});
        } else if (r == 2) {
            const int n = 12;
            for (int i = 0; i < n; ++i) {
                const double a = 2 * M_PI * i / n;
                run.points.insert(run.points.end(), {std::cos(a), std::sin(a), 0});
            }
            for (int q = 0; q < 8; ++q) {
                std::vector<int32_t> ring;
                // Odd rings run backwards, so their normals point the other way. The two
                // directions are half a turn apart, wider than this run's angle of 1.2, and must
                // not mix at a point.
                for (int i = 0; i < n; ++i) ring.push_back(q % 2 ? n - 1 - i : i);
                run.polygons.push_back(ring);
                // Each ring is followed by its fan of 10 triangles from the first corner, which
                // makes 88 polygons in all.
                for (int i = 1; i + 1 < n; ++i) run.polygons.push_back({ring[0], ring[size_t(i)], ring[size_t(i + 1)]});
            }
        } else {
            run.points.insert(run.points.end(), {0, 0, 0, 1, 0, 0, 0, 1, 0});
            for (int i = 0; i < 40; ++i) run.points.insert(run.points.end(), {bump(rng), bump(rng), 1 + bump(rng)});
            // These 80 equal triangles and the 40 of the fan below all meet at point 0, so it has
            // 120 polygons in two groups.
            for (int q = 0; q < 80; ++q) run.polygons.push_back({0, 1, 2});
            for (int i = 0; i < 40; ++i) run.polygons.push_back({0, 3 + i, 3 + (i + 1) % 40});
        }
        run.angle = std::array<float, 4>{0.5f, 1.2f, 1.2f, 0.9f}[size_t(r)];
        run.flags = r == 1 ? 1 : (r == 3 ? 4 : 0);
        runs.push_back(std::move(run));
    }
    for (const Run& run : runs) {
        std::ostringstream j;
        j << "{\"points\": [";
        for (size_t i = 0; i < run.points.size(); i += 3) {
            char buf[128];
            // Seventeen digits carry a double without loss, so the model starts from exactly the
            // same points.
            snprintf(buf, sizeof buf, "%s[%.17g, %.17g, %.17g]", i ? ", " : "", run.points[i], run.points[i + 1], run.points[i + 2]);
            j << buf;
        }
        j << "], \"polygons\": [";
        for (size_t i = 0; i < run.polygons.size(); ++i) {
            j << (i ? ", [" : "[");
            for (size_t k = 0; k < run.polygons[i].size(); ++k) j << (k ? ", " : "") << run.polygons[i][k];
            j << "]";
        }
        char angle[64];
        // The float is widened before printing, so the model gets the value that was really used,
        // 0.699999988 and not 0.7, and compares against the same limit.
        snprintf(angle, sizeof angle, "%.17g", double(run.angle));
        j << "], \"angle\": " << angle << ", \"flags\": " << run.flags << "}";
        lines.push_back(j.str());
    }
    // One line of JSON goes in for each run, and one line of numbers comes back in the same order.
    const std::vector<std::string> answers = testkit::RunPython(kSmoothingModel, lines);
    ASSERT_EQ(answers.size(), runs.size());
    for (size_t r = 0; r < runs.size(); ++r) {
        Context c;
        SmoothingSurface(c, runs[r].angle);
        c.ops().LayerAdd(c.get(), "l");
        // The coordinates lie in one flat array, so each third element is the start of a point.
        for (size_t i = 0; i < runs[r].points.size(); i += 3) c.ops().PointAdd(c.get(), &runs[r].points[i]);
        for (const auto& p : runs[r].polygons) c.ops().PolygonAdd(c.get(), int32_t(p.size()), p.data(), "s");
        ASSERT_EQ(c.ops().NormalCompute(c.get(), runs[r].flags), 0);
        std::istringstream expected(answers[r]);
        for (int32_t p = 0; p < int32_t(runs[r].polygons.size()); ++p)
            for (int32_t k = 0; k < int32_t(runs[r].polygons[size_t(p)].size()); ++k) {
                const double* n = NormalAt(c, p, k);
                ASSERT_NE(n, nullptr);
                for (int a = 0; a < 3; ++a) {
                    double want = 0;
                    // The model prints polygon by polygon, corner by corner, then x, y and z.
                    // These loops must keep that order, because the numbers carry no labels.
                    expected >> want;
                    // The two sides may add the normals in a different order and round
                    // differently, so a small tolerance is allowed.
                    ASSERT_NEAR(n[a], want, 1e-12) << "run " << r << " polygon " << p << " corner " << k;
                }
            }
    }
}

} // namespace
