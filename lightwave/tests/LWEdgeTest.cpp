/*
 * Builds small meshes through the context's operations and compares the library's edge table,
 * point links and per-element blocks with answers worked out in the test. RandomMesh makes a
 * shuffled grid, its polygons are added in list order and EdgesBuild is called, and CheckEdges
 * then derives the edges a second time from the same lists. The comparison is by index, so the
 * list handed to CheckEdges must match the current layer's polygons one for one. Further tests pin
 * fixed cases: three polygons on one edge, lines, a crowded hub, corner links, user blocks and
 * moved points.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "lightwave/tests/LWTestContext.h"

using lwtest::Context;

namespace {

using Polygons = std::vector<std::vector<int32_t>>;

// A grid of w x h cells, each a quad or two triangles, all wound the same way, so that every inner edge
// is walked once in each direction; points and polygons in shuffled order.
Polygons RandomMesh(std::mt19937& rng, int w, int h, int pointCount, std::vector<int32_t>& pointOf) {
    // pointOf maps a grid slot to a point index. The grid takes the first (w + 1) * (h + 1) slots;
    // no polygon names the slots after them, so the caller finds its unused points there.
    pointOf.resize(size_t(pointCount));
    for (int i = 0; i < pointCount; ++i) pointOf[size_t(i)] = i;
    std::shuffle(pointOf.begin(), pointOf.end(), rng);
    // Slots run row by row: with w = 2, corner (1, 2) is slot 2 * 3 + 1 = 7.
    auto at = [&](int x, int y) { return pointOf[size_t(y * (w + 1) + x)]; };
    Polygons polygons;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int32_t a = at(x, y), b = at(x + 1, y), c = at(x + 1, y + 1), d = at(x, y + 1);
            // a, b, c, d go round the cell, and both ways of splitting it keep that winding, so
            // its diagonal is walked once in each direction too.
            switch (rng() % 3) {
            case 0: polygons.push_back({a, b, c, d}); break;
            case 1:
                polygons.push_back({a, b, c});
                polygons.push_back({a, c, d});
                break;
            default:
                polygons.push_back({b, c, d});
                polygons.push_back({b, d, a});
                break;
            }
        }
    }
    // A few loose lines and single points.
    polygons.push_back({at(0, 0), at(w, h)});
    // One point has no side and must add nothing to the edge table. In a mesh of a single cell the
    // line above can lie on the cell's diagonal, which then has three walkers.
    polygons.push_back({at(w, 0)});
    std::shuffle(polygons.begin(), polygons.end(), rng);
    return polygons;
}

// The first corner of the polygon at the point, or -1. CheckEdges adds 1 to the result to reach
// the following corner, so it has to ask for points the polygon holds: -1 would turn into corner
// 0.
int32_t CornerOf(const std::vector<int32_t>& polygon, int32_t point) {
    for (size_t k = 0; k < polygon.size(); ++k)
        if (polygon[k] == point) return int32_t(k);
    return -1;
}

// Checks the winged edges of the current layer against the polygons they were built from.
void CheckEdges(Context& c, const Polygons& polygons) {
    using Key = std::pair<int32_t, int32_t>;
    auto key = [](int32_t a, int32_t b) { return Key(std::min(a, b), std::max(a, b)); };
    // The expected edges: per undirected edge, the polygons that walk it each way.
    std::map<Key, std::pair<std::set<int32_t>, std::set<int32_t>>> expected;  // (a<b walkers, b>a walkers)
    for (size_t p = 0; p < polygons.size(); ++p) {
        const auto& poly = polygons[p];
        if (poly.size() < 2) continue;
        // A line has one side: without this the modulo would add the way back, b to a, as a walk
        // in the opposite direction.
        const size_t sides = poly.size() == 2 ? 1 : poly.size();
        for (size_t j = 0; j < sides; ++j) {
            const int32_t a = poly[j], b = poly[(j + 1) % poly.size()];
            // Side 5 to 2 goes under key (2, 5) into the second set, side 2 to 5 under the same
            // key into the first.
            auto& e = expected[key(a, b)];
            (a < b ? e.first : e.second).insert(int32_t(p));
        }
    }
    // Equal counts, no key seen twice and each key found by at() below together mean that the
    // table holds exactly the expected edges.
    ASSERT_EQ(c.ops().EdgeCount(c.get()), int32_t(expected.size()));
    std::set<Key> seen;
    std::map<Key, int32_t> edgeOf;
    for (int32_t i = 0; i < c.ops().EdgeCount(c.get()); ++i) {
        const LWEdge* e = c.ops().EdgeGet(c.get(), i);
        EXPECT_TRUE(seen.insert(key(e->p0, e->p1)).second) << "edge made twice";
        edgeOf[key(e->p0, e->p1)] = i;
    }
    // A second pass, since an edge's next edges may stand later in the table and edgeOf must know
    // them by then.
    for (int32_t i = 0; i < c.ops().EdgeCount(c.get()); ++i) {
        const LWEdge* e = c.ops().EdgeGet(c.get(), i);
        const auto& walkers = expected.at(key(e->p0, e->p1));
        std::set<int32_t> all(walkers.first);
        all.insert(walkers.second.begin(), walkers.second.end());
        // The right polygon walks p0 to p1; the left one is the other walker.
        const auto& forward = e->p0 < e->p1 ? walkers.first : walkers.second;
        ASSERT_TRUE(forward.count(e->rightPolygon)) << "edge " << i;
        // Both directions are merged, so two polygons walking the edge the same way still call for
        // a left polygon; a border edge with one walker has none.
        if (all.size() == 1) {
            EXPECT_EQ(e->leftPolygon, -1);
        } else {
            EXPECT_TRUE(all.count(e->leftPolygon));
            EXPECT_NE(e->leftPolygon, e->rightPolygon);
        }
        // The next edges go round each polygon.
        const auto& right = polygons[size_t(e->rightPolygon)];
        // The corner after p1, wrapping round: in {4, 7, 9} with p1 = 9 the corner is 2, (2 + 1) %
        // 3 is 0, and the next edge is 9 to 4.
        const int32_t after = right[size_t(CornerOf(right, e->p1) + 1) % right.size()];
        EXPECT_EQ(e->rightNext, edgeOf.at(key(e->p1, after)));
        if (e->leftPolygon >= 0) {
            const auto& left = polygons[size_t(e->leftPolygon)];
            // A left polygon that walks the edge backwards arrives at p0, so its next edge is the
            // one leaving p0.
            const int32_t next = left[size_t(CornerOf(left, e->p0) + 1) % left.size()];
            EXPECT_EQ(e->leftNext, edgeOf.at(key(e->p0, next)));
        } else {
            EXPECT_EQ(e->leftNext, -1);
        }
    }
    // Every point's edge starts at it (or -1 when no edge starts there); every polygon names one of its edges.
    for (int32_t p = 0; p < c.ops().PointCount(c.get()); ++p) {
        const int32_t e = c.ops().PointGet(c.get(), p)->edge;
        if (e >= 0) {
            EXPECT_EQ(c.ops().EdgeGet(c.get(), e)->p0, p);
        }
    }
    for (size_t p = 0; p < polygons.size(); ++p) {
        const int32_t e = c.ops().PolygonGet(c.get(), int32_t(p))->edge;
        if (polygons[p].size() < 2) {
            EXPECT_EQ(e, -1);
            continue;
        }
        const LWEdge* edge = c.ops().EdgeGet(c.get(), e);
        ASSERT_NE(edge, nullptr);
        EXPECT_TRUE(edge->rightPolygon == int32_t(p) || edge->leftPolygon == int32_t(p));
    }
}

TEST(LWEdges, RandomMeshesGiveEachEdgeOnceWithBothPolygons) {
    std::mt19937 rng(11);
    for (int round = 0; round < 20; ++round) {
        Context c;
        c.ops().LayerAdd(c.get(), "");
        const int w = 1 + int(rng() % 9), h = 1 + int(rng() % 9);
        const int pointCount = (w + 1) * (h + 1) + 3;  // three unused points
        for (int i = 0; i < pointCount; ++i) c.Point(i, i * 0.5, 0);
        std::vector<int32_t> pointOf;
        Polygons polygons = RandomMesh(rng, w, h, pointCount, pointOf);
        // Added in list order, so entry p of the list is polygon p of the layer, as CheckEdges
        // takes it to be.
        for (const auto& p : polygons) c.ops().PolygonAdd(c.get(), int32_t(p.size()), p.data(), nullptr);
        ASSERT_EQ(c.ops().EdgesBuild(c.get()), LW_OK);
        CheckEdges(c, polygons);
        // Unused points keep -1.
        for (int i = (w + 1) * (h + 1); i < pointCount; ++i)
            EXPECT_EQ(c.ops().PointGet(c.get(), pointOf[size_t(i)])->edge, -1);
        // Building again gives the same table.
        ASSERT_EQ(c.ops().EdgesBuild(c.get()), LW_OK);
        CheckEdges(c, polygons);
        // A failed ASSERT inside CheckEdges leaves only that function, so the loop has to be
        // stopped here.
        if (HasFatalFailure()) return;
    }
}

// Of the six sides, 0 to 3 is walked once each way, which leaves 5 edges.
TEST(LWEdges, TwoTrianglesShareOneEdge) {
    Context c;
    c.ops().LayerAdd(c.get(), "");
    for (int i = 0; i < 4; ++i) c.Point(i % 2, i / 2, 0);
    c.Polygon({0, 1, 3});
    c.Polygon({0, 3, 2});
    ASSERT_EQ(c.ops().EdgesBuild(c.get()), LW_OK);
    EXPECT_EQ(c.ops().EdgeCount(c.get()), 5);
    CheckEdges(c, {{0, 1, 3}, {0, 3, 2}});
}

// Polygons 0 and 1 both walk 0 to 1 and polygon 2 walks it back. An edge names two polygons: the
// first walker stays on the right and the last is on the left, so polygon 1 appears on neither
// side. Nine sides less two repeats give 7 edges.
TEST(LWEdges, SameDirectionWalkersShareTheEdgeAndTheLastIsLeft) {
    Context c;
    c.ops().LayerAdd(c.get(), "");
    for (int i = 0; i < 5; ++i) c.Point(i, i * i, 0);
    c.Polygon({0, 1, 2});
    c.Polygon({0, 1, 3});
    c.Polygon({1, 0, 4});
    ASSERT_EQ(c.ops().EdgesBuild(c.get()), LW_OK);
    int shared = 0;
    for (int32_t i = 0; i < c.ops().EdgeCount(c.get()); ++i) {
        const LWEdge* e = c.ops().EdgeGet(c.get(), i);
        // Either direction counts, so an edge made again the other way round would show as a
        // second one.
        if ((e->p0 == 0 && e->p1 == 1) || (e->p0 == 1 && e->p1 == 0)) {
            ++shared;
            EXPECT_EQ(e->rightPolygon, 0);
            EXPECT_EQ(e->leftPolygon, 2);
        }
    }
    EXPECT_EQ(shared, 1);
    EXPECT_EQ(c.ops().EdgeCount(c.get()), 7);
}

TEST(LWEdges, LinesHaveOneEdgeAndPointsNone) {
    Context c;
    c.ops().LayerAdd(c.get(), "");
    c.Point(0, 0, 0);
    c.Point(1, 0, 0);
    c.Polygon({0, 1});
    c.Polygon({1});
    ASSERT_EQ(c.ops().EdgesBuild(c.get()), LW_OK);
    ASSERT_EQ(c.ops().EdgeCount(c.get()), 1);
    const LWEdge* e = c.ops().EdgeGet(c.get(), 0);
    EXPECT_EQ(e->rightNext, 0);  // p1's follower in the line is p0: the edge itself
    EXPECT_EQ(c.ops().PolygonGet(c.get(), 1)->edge, -1);
    EXPECT_EQ(c.ops().EdgeGet(c.get(), 1), nullptr);
    EXPECT_EQ(c.ops().EdgesFree(c.get()), LW_OK);
    EXPECT_EQ(c.ops().EdgeCount(c.get()), 0);
}

// A point with more than 1024 neighbours still has each of its edges once.
TEST(LWEdges, AHubPointWithManyNeighboursKeepsEveryPair) {
    Context c;
    c.ops().LayerAdd(c.get(), "");
    const int n = 1500;
    c.Point(0, 0, 0);
    // 1500 steps of 0.004 rad stay just under 6 rad, short of a full turn, so no two rim points
    // coincide.
    for (int i = 0; i < n; ++i) c.Point(std::cos(i * 0.004), std::sin(i * 0.004), 0);
    Polygons fan;
    for (int i = 0; i < n; ++i) {
        // The last triangle closes the fan: i = 1499 gives {0, 1500, 1}. That makes 1500 spokes
        // and 1500 rim edges.
        fan.push_back({0, 1 + i, 1 + (i + 1) % n});
        c.ops().PolygonAdd(c.get(), 3, fan.back().data(), nullptr);
    }
    ASSERT_EQ(c.ops().EdgesBuild(c.get()), LW_OK);
    EXPECT_EQ(c.ops().EdgeCount(c.get()), 2 * n);
    CheckEdges(c, fan);
}

TEST(LWEdges, PointLinksListEveryCorner) {
    Context c;
    c.ops().LayerAdd(c.get(), "");
    for (int i = 0; i < 4; ++i) c.Point(i, 0, 0);
    c.Polygon({0, 1, 2});
    c.Polygon({2, 1, 3});
    for (int i = 0; i < 10; ++i) c.Polygon({3, 3});  // more than 8 uses of point 3
    ASSERT_EQ(c.ops().PointLinksBuild(c.get()), LW_OK);
    // The user value holds the links' address as an integer. It is read anew at each call, so the
    // lambda follows a rebuild.
    auto links = [&](int32_t p) { return reinterpret_cast<LWElementLinks*>(c.ops().PointGet(c.get(), p)->user); };
    ASSERT_NE(links(1), nullptr);
    EXPECT_EQ(links(1)->count, 2);
    EXPECT_EQ(links(1)->polygons[1], 1);
    EXPECT_EQ(links(1)->corners[1], 1);
    // Ten polygons with two corners each at point 3, and one corner of the second triangle.
    EXPECT_EQ(links(3)->count, 21);
    EXPECT_EQ(links(0)->count, 1);
    // Building again replaces them (the old block is released, no leak under the sanitizer).
    ASSERT_EQ(c.ops().PointLinksBuild(c.get()), LW_OK);
    // Still 21, not 42: a rebuild does not add to the old counts.
    EXPECT_EQ(links(3)->count, 21);
    EXPECT_EQ(c.ops().PointLinksFree(c.get()), LW_OK);
    EXPECT_EQ(c.ops().PointGet(c.get(), 3)->user, 0u);
    EXPECT_EQ(c->currentLayer->pointUserBlock, nullptr);
}

TEST(LWEdges, UserBlocksNeedElements) {
    Context c;
    c.ops().LayerAdd(c.get(), "");
    // With no points in the layer both calls are refused, each with its own code.
    EXPECT_EQ(c.ops().PointUserAlloc(c.get(), 8), LW_ERROR_DATABASE);
    EXPECT_STREQ(c.ops().ErrorText(c.get()), "object database error");
    EXPECT_EQ(c.ops().PointLinksBuild(c.get()), LW_ERROR_MEMORY);
    c->error = 0;
    for (int i = 0; i < 3; ++i) c.Point(i, 0, 0);
    c.Polygon({0, 1, 2});
    ASSERT_EQ(c.ops().PolygonUserAlloc(c.get(), 12), LW_OK);
    auto* block = static_cast<uint8_t*>(c->currentLayer->polygonUserBlock);
    EXPECT_EQ(c.ops().PolygonGet(c.get(), 0)->user, uintptr_t(block));
    ASSERT_EQ(c.ops().PointUserAlloc(c.get(), 4), LW_OK);
    // Neighbouring elements lie the asked size apart, here 4 bytes, so points 0 and 2 differ by 8.
    EXPECT_EQ(c.ops().PointGet(c.get(), 2)->user - c.ops().PointGet(c.get(), 0)->user, 8u);
    EXPECT_EQ(c.ops().PolygonUserFree(c.get()), LW_OK);
    EXPECT_EQ(c.ops().PolygonGet(c.get(), 0)->user, 0u);
    // Freeing the context frees what is left.
}

TEST(LWEdges, TranslateAndScaleMoveEveryPoint) {
    Context c;
    c.ops().LayerAdd(c.get(), "");
    c.Point(1, 2, 3);
    c.Point(-1, 0, 2);
    c.ops().PointsTranslate(c.get(), 1, -2, 0.5);
    c.ops().PointsScale(c.get(), 2, 3, -1);
    const double* a = c.ops().PointGet(c.get(), 0)->position;
    const double* b = c.ops().PointGet(c.get(), 1)->position;
    // Moved first, then scaled: (1, 2, 3) becomes (2, 0, 3.5) and then (4, 0, -3.5). These values
    // are exact in binary, so they can be compared for equality.
    EXPECT_EQ(std::vector<double>(a, a + 3), (std::vector<double>{4, 0, -3.5}));
    EXPECT_EQ(std::vector<double>(b, b + 3), (std::vector<double>{0, -6, -2.5}));
}

} // namespace
