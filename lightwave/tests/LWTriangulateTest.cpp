/*
 * Splits polygons into triangles and checks what comes out: exact corner lists for small outlines,
 * signed areas for concave ones, and a comparison of areas in shapely for model files and random
 * polygons. Outline or the Context helpers build the input, and PolygonsTriangulate splits the
 * whole layer while CheckTiling goes polygon by polygon. The checks rely on one convention: a
 * split polygon keeps its index and holds one triangle, and the others are appended at the end of
 * the list. Two tests follow the data attached to corners through the split, and one of them also
 * through the sort by surface.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "lightwave/LWObjectRead.h"
#include "lightwave/tests/LWTestContext.h"
#include "lightwave/tests/LWTestModels.h"
#include "testkit/PythonOracle.h"

using lwtest::Context;

namespace {

using Corners = std::vector<int32_t>;

// Returns a copy of the corner list, so the result does not depend on what later happens to the
// polygon.
Corners CornersOf(Context& c, int32_t polygon) {
    const LWPolygon* p = c.ops().PolygonGet(c.get(), polygon);
    return Corners(p->points, p->points + p->vertexCount);
}

// One layer with points on the plane z = 0 and one polygon over them in order, of surface "s".
void Outline(Context& c, const std::vector<std::array<double, 2>>& xy) {
    c.ops().LayerAdd(c.get(), "l");
    Corners corners;
    // Points are added in outline order to a new layer, so corner k is point k and the expected
    // lists can be read as positions in the outline.
    for (const auto& q : xy) corners.push_back(c.Point(q[0], q[1], 0));
    c.ops().PolygonAdd(c.get(), int32_t(corners.size()), corners.data(), "s");
}

TEST(LWTriangulate, ThePartsCases) {
    const std::vector<std::array<double, 2>> quad = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const std::vector<std::array<double, 2>> pentagon = {{0, 0}, {2, 0}, {3, 1}, {1, 2}, {-1, 1}};
    struct Case {
        const char* name;
        std::vector<std::array<double, 2>> outline;
        uint32_t flags;
        std::vector<Corners> result;  // polygons afterwards, in order
    };
    // The quad is cut into the fan {0, 1, 2}, {0, 2, 3} from corner 0. The last triangle of the
    // fan takes the place of the original polygon, so it is listed first and the others follow.
    // Flag 1 keeps the quad but not the pentagon.
    const Case cases[] = {
        {"convex quad", quad, 0, {{0, 2, 3}, {0, 1, 2}}},
        {"quad kept by flag 1", quad, 1, {{0, 1, 2, 3}}},
        {"convex pentagon kept by flag 2", pentagon, 2, {{0, 1, 2, 3, 4}}},
        {"convex pentagon fanned", pentagon, 0, {{0, 3, 4}, {0, 1, 2}, {0, 2, 3}}},
        {"pentagon with flag 1", pentagon, 1, {{0, 3, 4}, {0, 1, 2}, {0, 2, 3}}},
        {"last corner repeats the first", {{0, 0}, {1, 0}, {1, 1}, {0, 0}}, 0, {{0, 1, 2}}},
        {"bow tie fanned from corner 0", {{0, 0}, {1, 1}, {1, 0}, {0, 1}}, 0, {{0, 2, 3}, {0, 1, 2}}},
        {"bow tie kept by flag 2", {{0, 0}, {1, 1}, {1, 0}, {0, 1}}, 2, {{0, 1, 2, 3}}},
    };
    for (const Case& k : cases) {
        Context c;
        Outline(c, k.outline);
        ASSERT_EQ(c.ops().PolygonsTriangulate(c.get(), k.flags), 0) << k.name;
        // The count has to match before the loop asks for polygons by index, hence an assertion
        // that ends the test.
        ASSERT_EQ(c.ops().PolygonCount(c.get()), int32_t(k.result.size())) << k.name;
        for (size_t i = 0; i < k.result.size(); ++i) EXPECT_EQ(CornersOf(c, int32_t(i)), k.result[i]) << k.name << " " << i;
    }
    Context c;
    Outline(c, quad);
    // The context holds only polygon 0, so 1 is the first index past the end and -1 the first one
    // below the range.
    EXPECT_EQ(c.ops().PolygonTriangulate(c.get(), 1, 0), LW_ERROR_PARAM);
    EXPECT_EQ(c.ops().PolygonTriangulate(c.get(), -1, 0), LW_ERROR_PARAM);
}

// Shoelace sum over x and y, positive for a counterclockwise polygon. For (0, 0), (1, 0), (1, 1)
// the terms are 0, 1 and 0, which gives 0.5. It ignores z, so it is an area only for polygons in a
// plane of constant z.
double SignedArea(Context& c, int32_t polygon) {
    const LWPolygon* p = c.ops().PolygonGet(c.get(), polygon);
    double a = 0;
    for (int32_t i = 0; i < p->vertexCount; ++i) {
        const double* u = c.ops().PointGet(c.get(), p->points[i])->position;
        const double* v = c.ops().PointGet(c.get(), p->points[(i + 1) % p->vertexCount])->position;
        a += u[0] * v[1] - v[0] * u[1];
    }
    return a / 2;
}

TEST(LWTriangulate, ConcaveOutlinesSplitInsideInEitherWinding) {
    // An L: the reflex corner is 3. Wound clockwise the triangles come out in the reversed order.
    const std::vector<std::array<double, 2>> l = {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 2}, {0, 2}};
    for (bool clockwise : {false, true}) {
        std::vector<std::array<double, 2>> outline = l;
        if (clockwise) std::reverse(outline.begin(), outline.end());
        Context c;
        Outline(c, outline);
        ASSERT_EQ(c.ops().PolygonsTriangulate(c.get(), 0), 0);
        // Six corners without a hole always give 6 - 2 = 4 triangles.
        ASSERT_EQ(c.ops().PolygonCount(c.get()), 4);
        double total = 0;
        for (int32_t i = 0; i < 4; ++i) {
            const double a = SignedArea(c, i);
            // A triangle must turn the same way as its outline; zero would mean a degenerate one
            // and the other sign a flipped one.
            EXPECT_GT(clockwise ? -a : a, 0) << "triangle " << i << (clockwise ? " of the clockwise L" : "");
            total += a;
        }
        // The L is a 3 by 1 bar plus a 1 by 1 block, area 4. As the signs agree, no triangle can
        // cancel another in this sum.
        EXPECT_NEAR(std::fabs(total), 4.0, 1e-12);
    }
}

TEST(LWTriangulate, APolygonWithASlitToAHoleIsTriangulated) {
    // Square 0..4 with a square hole 1..3 joined by a slit from (0, 0) to (1, 1), walked there and back.
    Context c;
    c.ops().LayerAdd(c.get(), "l");
    const double outer[4][2] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, hole[4][2] = {{1, 1}, {1, 3}, {3, 3}, {3, 1}};
    for (const auto& q : outer) c.Point(q[0], q[1], 0);
    for (const auto& q : hole) c.Point(q[0], q[1], 0);
    // The walk goes from 0 over the slit to 4, round the hole clockwise back to 4, over the slit
    // again to 0 and then round the square. Points 0 and 4 therefore appear twice, and the ten
    // corners could give up to 10 - 2 = 8 triangles.
    const Corners corners = {0, 4, 5, 6, 7, 4, 0, 1, 2, 3};
    c.ops().PolygonAdd(c.get(), int32_t(corners.size()), corners.data(), "s");
    ASSERT_EQ(c.ops().PolygonsTriangulate(c.get(), 0), 0);
    // Triangles across the slit join copies of one point: dropped as degenerate.
    EXPECT_GE(c.ops().PolygonCount(c.get()), 6);
    double total = 0;
    for (int32_t i = 0; i < c.ops().PolygonCount(c.get()); ++i) {
        EXPECT_EQ(c.ops().PolygonGet(c.get(), i)->vertexCount, 3);
        total += std::fabs(SignedArea(c, i));
    }
    // The square has area 16 and the hole 4, so 12 must remain. A triangle that covered the hole
    // would push the sum above that.
    EXPECT_NEAR(total, 12.0, 1e-4);
}

TEST(LWTriangulate, TagsNormalsColoursCoordinatesAndDiscontinuousValuesFollowTheCorners) {
    Context c;
    Outline(c, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    const uint32_t part = LWId('P', 'A', 'R', 'T');
    c.ops().PTagSetPolygon(c.get(), 0, part, "lid");
    // Each list counts up from its own base, so a value tells both its list and its corner: 12 can
    // only be the normal of corner 2.
    const int32_t normals[4] = {10, 11, 12, 13}, colours[4] = {20, 21, 22, 23};
    c.ops().PolygonSetNormalIndices(c.get(), 0, 4, normals);
    c.ops().PolygonSetColourIndices(c.get(), 0, 4, colours);
    const int32_t uv[4] = {30, 31, 32, 33};
    // The node is selected before the indices are set, and the checks below read them back through
    // selectedTexCoords.
    c.ops().PolygonSelectTextureNode(c.get(), 0, 2, 0);
    c.ops().PolygonSetUVIndices(c.get(), 0, 4, uv);
    const uint32_t txuv = LWId('T', 'X', 'U', 'V');
    const int32_t mad = c.ops().VMadAdd(c.get(), txuv, "seam", 2);
    const float at1[2] = {0.5f, 0.25f}, at3[2] = {0.75f, 1};
    c.ops().VMadSet(c.get(), mad, 1, 0, at1);  // point 1 leaves the original (0, 2, 3)
    c.ops().VMadSet(c.get(), mad, 2, 0, at3);  // point 2 stays in both
    ASSERT_EQ(c.ops().PolygonsTriangulate(c.get(), 0), 0);
    ASSERT_EQ(c.ops().PolygonCount(c.get()), 2);
    const LWPolygon* a = c.ops().PolygonGet(c.get(), 0);  // 0 2 3
    const LWPolygon* b = c.ops().PolygonGet(c.get(), 1);  // 0 1 2
    // Polygon 0 now has corners 0, 2 and 3 of the quad, so its normals are entries 0, 2 and 3 of
    // the old list. Taking the first three would give 10, 11, 12 and be wrong.
    EXPECT_EQ(Corners(a->normals, a->normals + 3), (Corners{10, 12, 13}));
    EXPECT_EQ(Corners(b->normals, b->normals + 3), (Corners{10, 11, 12}));
    EXPECT_EQ(Corners(b->colours, b->colours + 3), (Corners{20, 21, 22}));
    ASSERT_NE(b->selectedTexCoords, nullptr);
    EXPECT_EQ(Corners(b->selectedTexCoords, b->selectedTexCoords + 3), (Corners{30, 31, 32}));
    EXPECT_EQ(Corners(a->selectedTexCoords, a->selectedTexCoords + 3), (Corners{30, 32, 33}));
    EXPECT_STREQ(b->surfaceName, "s");
    LWPTag* parts = c.ops().PTagNext(c.get(), nullptr, part);
    // Tags set on the quad must also be found on the new polygon 1, which did not exist when the
    // tag was given.
    ASSERT_NE(c.ops().PTagOfPolygon(c.get(), parts, 1), nullptr);
    EXPECT_STREQ(c.ops().PTagOfPolygon(c.get(), parts, 1)->name, "lid");
    LWVMad* map = c.ops().VMadFind(c.get(), txuv, "seam");
    // The value of point 1 moves: polygon 0 no longer has that corner and must lose it, polygon 1
    // must gain it.
    EXPECT_EQ(c.ops().VMadGet(c.get(), map, 1, 0), nullptr);
    ASSERT_NE(c.ops().VMadGet(c.get(), map, 1, 1), nullptr);
    EXPECT_EQ(c.ops().VMadGet(c.get(), map, 1, 1)[0], 0.5f);
    ASSERT_NE(c.ops().VMadGet(c.get(), map, 2, 0), nullptr);
    // Point 2 is a corner of both triangles, so its value is needed twice, under polygon 0 and
    // under polygon 1.
    ASSERT_NE(c.ops().VMadGet(c.get(), map, 2, 1), nullptr);
    EXPECT_EQ(c.ops().VMadGet(c.get(), map, 2, 1)[1], 1.0f);
}

// Projects each polygon and its triangles onto the plane of the polygon's face normal and answers, per line,
// "area sum union difference" from shapely, or "invalid" when the outline crosses itself.
const char* kTiling = R"PY(
import json, sys
import numpy as np
from shapely.geometry import Polygon
from shapely.ops import unary_union
for line in sys.stdin:
    d = json.loads(line)
    P = np.array(d["polygon"], dtype=np.float64)
    n = np.array(d["normal"], dtype=np.float64)
    u = np.cross(n, [1, 0, 0] if abs(n[0]) < 0.9 else [0, 1, 0]); u /= np.linalg.norm(u)
    v = np.cross(n, u)
    flat = lambda pts: [(float(np.dot(p, u)), float(np.dot(p, v))) for p in pts]
    outline = Polygon(flat(P))
    if not outline.is_valid and len(set(map(tuple, d["polygon"]))) < len(d["polygon"]):
        # A slit to a hole touches itself at repeated points: the region it bounds.
        outline = outline.buffer(0)
    if not outline.is_valid or outline.geom_type != "Polygon":
        print("invalid"); continue
    tris = [Polygon(flat(np.array(t, dtype=np.float64))) for t in d["triangles"]]
    print(outline.area, sum(t.area for t in tris), unary_union(tris).area, outline.symmetric_difference(unary_union(tris)).area)
)PY";

// A number in this format takes at most 24 characters, so three of them with brackets and
// separators fit in the 100 bytes.
std::string Json(const double* p) {
    char buf[100];
    snprintf(buf, sizeof buf, "[%.17g, %.17g, %.17g]", p[0], p[1], p[2]);
    return buf;
}

// Triangulates every polygon of the context's first layer one by one and checks that the triangles
// tile it; answers how many polygons were checked.
int CheckTiling(LWObjectContext* ctx, const std::string& label) {
    ctx->ops.LayerSelect(ctx, 0);
    std::vector<std::string> lines;
    // Read before the loop because splitting appends polygons. Only the original ones are visited,
    // and the appended triangles are not taken for new input.
    const int32_t count = ctx->ops.PolygonCount(ctx);
    for (int32_t i = 0; i < count; ++i) {
        LWPolygon* p = ctx->ops.PolygonGet(ctx, i);
        // Triangles have nothing to split, so they are left out of the lines and of the returned
        // count.
        if (p->vertexCount < 4) continue;
        double normal[3];
        // The normal and the outline must be written down before the split, which replaces the
        // corners of polygon i by those of a triangle.
        ctx->ops.PolygonGetNormal(ctx, i, normal);
        std::string line = "{\"normal\": " + Json(normal) + ", \"polygon\": [";
        for (int32_t k = 0; k < p->vertexCount; ++k)
            line += (k ? ", " : "") + Json(ctx->ops.PointGet(ctx, p->points[k])->position);
        line += "], \"triangles\": [";
        const int32_t before = ctx->ops.PolygonCount(ctx);
        ctx->ops.PolygonTriangulate(ctx, i, 0);
        // The parts of this polygon are the original index and whatever was appended since before
        // was read. With 10 polygons and a split into 4, that is i, 10, 11 and 12.
        std::vector<int32_t> parts = {i};
        for (int32_t q = before; q < ctx->ops.PolygonCount(ctx); ++q) parts.push_back(q);
        for (size_t t = 0; t < parts.size(); ++t) {
            LWPolygon* r = ctx->ops.PolygonGet(ctx, parts[t]);
            EXPECT_EQ(r->vertexCount, 3) << label << " polygon " << i;
            line += t ? ", [" : "[";
            for (int32_t k = 0; k < r->vertexCount; ++k) line += (k ? ", " : "") + Json(ctx->ops.PointGet(ctx, r->points[k])->position);
            line += "]";
        }
        lines.push_back(line + "]}");
    }
    const std::vector<std::string> answers = testkit::RunPython(kTiling, lines);
    EXPECT_EQ(answers.size(), lines.size()) << label;
    int checked = 0;
    for (size_t i = 0; i < answers.size(); ++i) {
        // The outline crosses itself, so it has no clear inside to compare with. Such polygons are
        // not counted, which lets callers tell them from checked ones.
        if (answers[i] == "invalid") continue;
        std::istringstream s(answers[i]);
        double area = 0, sum = 0, united = 0, difference = 0;
        s >> area >> sum >> united >> difference;
        // Relative to the area, but never below 1e-6: area 50 allows 5e-5, area 0.01 still 1e-6.
        const double tolerance = 1e-6 * std::max(1.0, area);
        // The sum alone is not enough, since an overlap could make up for a gap of the same size.
        // The area of the union exposes the overlap, and the symmetric difference shows triangles
        // that lie outside the outline.
        EXPECT_NEAR(sum, area, tolerance) << label << " line " << i << ": the triangles overlap or leave gaps";
        EXPECT_NEAR(united, area, tolerance) << label << " line " << i;
        EXPECT_LT(difference, tolerance) << label << " line " << i << ": the triangles leave the outline";
        ++checked;
    }
    return checked;
}

TEST(LWTriangulate, TheTestModelsConcavePolygonsAreTiled) {
    const std::string base = lwtest::kTestModels;
    int checked = 0;
    for (const char* file : {"/LWO2/concave_polygon.lwo", "/LWOB/ConcavePolygon.lwo"}) {
        LWObjectContext* ctx = LWObjectOpen((base + file).c_str(), nullptr);
        if (!ctx) GTEST_SKIP() << "assimp-testmodels is not installed";
        checked += CheckTiling(ctx, file);
        LWObjectContextDestroy(&ctx);
    }
    // Both files have to contribute one polygon each; fewer would mean that an outline was skipped
    // or judged invalid.
    EXPECT_EQ(checked, 2);
    // These two cross themselves in the plane of their face normal, so they are fanned from corner 0.
    for (const char* file : {"/LWO2/concave_self_intersecting.lwo", "/LWO2/nonplanar_polygon.lwo"}) {
        LWObjectContext* ctx = LWObjectOpen((base + file).c_str(), nullptr);
        ASSERT_NE(ctx, nullptr) << file;
        ctx->ops.LayerSelect(ctx, 0);
        const LWPolygon* p = ctx->ops.PolygonGet(ctx, 0);
        // Taken before CheckTiling, which triangulates the context as a side effect and overwrites
        // polygon 0.
        const int32_t n = p->vertexCount, first = p->points[0];
        EXPECT_EQ(CheckTiling(ctx, file), 0) << file;
        ASSERT_EQ(ctx->ops.PolygonCount(ctx), n - 2) << file;
        // In a fan every triangle begins with the first corner of the old outline, and n corners
        // give n - 2 of them.
        for (int32_t i = 0; i < n - 2; ++i) EXPECT_EQ(ctx->ops.PolygonGet(ctx, i)->points[0], first) << file;
        LWObjectContextDestroy(&ctx);
    }
}

TEST(LWTriangulate, RandomSimplePolygonsAreTiled) {
    // A fixed seed repeats the same polygons on each run, so the polygon number in a failure
    // message can be looked up again.
    std::mt19937 rng(23);
    Context c;
    c.ops().LayerAdd(c.get(), "l");
    std::uniform_real_distribution<double> unit(0, 1);
    for (int n = 0; n < 150; ++n) {
        // Star-shaped about the origin (one angle in each of equal sectors, so every gap is below a half
        // turn), hence simple; some on a tilted plane, some wound clockwise, some on a grid (equal heights).
        const int corners = 4 + int(rng() % 24);
        std::vector<double> angles;
        // Each angle keeps 5% of its sector free at both ends. Neighbours are thus at most 1.9
        // sectors apart, which even for 4 corners is 1.9 * 90 = 171 degrees, still below the half
        // turn.
        for (int k = 0; k < corners; ++k) angles.push_back((k + 0.05 + unit(rng) * 0.9) * 6.283185307179586 / corners);
        if (n % 3 == 1) std::reverse(angles.begin(), angles.end());
        Corners polygon;
        for (double a : angles) {
            double r = 0.5 + unit(rng) * 2, x = r * std::cos(a), y = r * std::sin(a);
            // Rounding to multiples of 1/32 makes equal coordinates likely, which freely drawn
            // numbers hardly ever give.
            if (n % 4 == 3) x = std::round(x * 32) / 32, y = std::round(y * 32) / 32;
            // The tilted plane replaces y by (0.6 y, 0.8 y). As 0.36 + 0.64 = 1, lengths and areas
            // stay the same.
            polygon.push_back(n % 5 == 2 ? c.Point(x, y * 0.6, y * 0.8) : c.Point(x, y, 0));
        }
        c.ops().PolygonAdd(c.get(), corners, polygon.data(), "s");
    }
    // All 150 polygons have at least 4 corners, so only outlines that shapely calls invalid can
    // lower the count. Ten of them are tolerated.
    EXPECT_GE(CheckTiling(c.get(), "random"), 140);
}

} // namespace

// Many quads at one point, each with its own value there: the values follow the triangles they are split
// into and the renumbering of the sort.
TEST(LWTriangulate, DiscontinuousValuesOfManyPolygonsAtOnePointFollowTheSplitAndTheSort) {
    Context c;
    c.ops().LayerAdd(c.get(), "");
    c.ops().SurfaceAdd(c.get(), "a");
    c.ops().SurfaceAdd(c.get(), "b");
    const int n = 40;
    c.Point(0, 0, 0);
    for (int q = 0; q < n; ++q) {
        // The shared point second, so that it leaves the original polygon for the new one.
        const double a = 2 * M_PI * q / n, d = 2 * M_PI * 0.8 / n;
        c.Point(std::cos(a), std::sin(a), 0);
        c.Point(std::cos(a + d), std::sin(a + d), 0);
        c.Point(2 * std::cos(a + d / 2), 2 * std::sin(a + d / 2), 0);
        // Quad q owns points 1 + 3q to 3 + 3q besides the shared point 0. The surfaces alternate,
        // so grouping the polygons by surface has to renumber many of them.
        c.Polygon({1 + 3 * q, 0, 2 + 3 * q, 3 + 3 * q}, q % 2 ? "a" : "b");
    }
    const uint32_t txuv = LWId('T', 'X', 'U', 'V');
    const int32_t mad = c.ops().VMadAdd(c.get(), txuv, "uv", 2);
    for (int q = 0; q < n; ++q) {
        // The value is the number of the quad, so each triangle can be asked later whether it
        // still has the value of the quad it came from.
        const float v[2] = {float(q), 0};
        ASSERT_EQ(c.ops().VMadSet(c.get(), mad, 0, q, v), LW_OK);
    }
    LWVMad* map = c.ops().VMadFind(c.get(), txuv, "uv");
    const auto check = [&] {
        int atZero = 0;
        for (int32_t p = 0; p < c.ops().PolygonCount(c.get()); ++p) {
            const LWPolygon* polygon = c.ops().PolygonGet(c.get(), p);
            int quad = -1;
            bool usesZero = false;
            for (int32_t k = 0; k < polygon->vertexCount; ++k) {
                if (polygon->points[k] == 0) usesZero = true;
                else quad = (polygon->points[k] - 1) / 3;
            }
            const float* v = c.ops().VMadGet(c.get(), map, 0, p);
            if (!usesZero) {
                // A triangle without point 0 must not have a value there, so entries left under an
                // old polygon index are noticed too.
                EXPECT_EQ(v, nullptr) << p;
                continue;
            }
            ++atZero;
            ASSERT_NE(v, nullptr) << p;
            EXPECT_EQ(v[0], float(quad)) << p;
        }
        // Each quad leaves at least one triangle at the origin. Without this check, the loop would
        // also pass if no triangle used point 0.
        EXPECT_GE(atZero, n);
    };
    ASSERT_EQ(c.ops().PolygonsTriangulate(c.get(), 0), 0);
    {
        SCOPED_TRACE("split");
        check();
    }
    // The same check runs again after the polygons have moved, so the values must have been filed
    // under the new indices.
    ASSERT_EQ(c.ops().PolygonsSortBySurface(c.get()), LW_OK);
    {
        SCOPED_TRACE("sorted");
        check();
    }
}
