/*
 * Builds small models through the operations table of a test context, runs MeshesBuild on them and
 * checks the resulting strips, fans, line strips and point lists. Grid supplies flat surfaces of
 * known area, and ExpectCovered walks the meshes through NodesOf to prove that the polygons are
 * all used, in one mesh each, facing the right way. Other cases build rings, loose points or a
 * wheel by hand to reach the remaining mesh types. Points, surfaces and normals must be added
 * before the polygons or index lists that refer to them, and the build comes last.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "lightwave/LWMesh.h"
#include "lightwave/tests/LWCapture.h"
#include "lightwave/tests/LWTestContext.h"

using lwtest::Body;
using lwtest::Context;

namespace {

// A w x h grid of unit cells in the plane z = 0, wound counter-clockwise seen from +z; each cell a quad,
// or two triangles where split says so; surfaces by column when given.
void Grid(Context& c, int w, int h, std::mt19937* split = nullptr, const std::vector<const char*>& surfaces = {"s"}) {
    // A surface is added for each name before any polygon uses it.
    c->kind = 2;
    for (const char* name : surfaces) c.Surface(name, Body());
    c.ops().LayerAdd(c.get(), "grid");
    for (int y = 0; y <= h; ++y)
        for (int x = 0; x <= w; ++x) c.Point(x, y, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Points are numbered row by row, w + 1 to a row. With w = 8, the first cell has a =
            // 0, b = 1, cc = 10 and d = 9, which runs counter-clockwise; both triangles of a split
            // cell keep that order along the diagonal from a to cc.
            const int32_t a = y * (w + 1) + x, b = a + 1, cc = a + w + 2, d = a + w + 1;
            const char* s = surfaces[size_t(x) % surfaces.size()];
            if (split && (*split)() % 2) {
                c.Polygon({a, b, cc}, s);
                c.Polygon({a, cc, d}, s);
            } else {
                c.Polygon({a, b, cc, d}, s);
            }
        }
}

std::vector<LWMeshNode*> NodesOf(Context& c, int32_t mesh) {
    std::vector<LWMeshNode*> nodes;
    // The walk ends at the first null node, so it relies on MeshNodeGet returning null just past
    // the last one; ExpectCovered compares the number found with nodeCount.
    for (int32_t n = 0; LWMeshNode* node = c.ops().MeshNodeGet(c.get(), mesh, n); ++n) nodes.push_back(node);
    return nodes;
}

// Every polygon lies in exactly one mesh, of its surface; strip and fan triangles face +z like the
// polygons, every node's point is a corner of its polygon, and the triangles cover the grid's area once.
void ExpectCovered(Context& c, double area, int32_t maxLength = 0) {
    // Maps each polygon to the first mesh it was met in.
    std::map<int32_t, int32_t> meshOf;
    double covered = 0;
    for (int32_t m = 0; m < c.ops().MeshCount(c.get()); ++m) {
        const LWMesh* mesh = c.ops().MeshGet(c.get(), m);
        const std::vector<LWMeshNode*> nodes = NodesOf(c, m);
        ASSERT_EQ(int32_t(nodes.size()), mesh->nodeCount);
        // A maxLength of 0 means no limit.
        if (maxLength > 0) {
            EXPECT_LE(mesh->nodeCount, maxLength) << "mesh " << m;
        }
        for (LWMeshNode* node : nodes) {
            const LWPolygon* p = c.ops().PolygonGet(c.get(), node->polygon);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->points[node->corner], node->point);
            EXPECT_EQ(p->surface, mesh->surface);
            // The emplace does nothing when the polygon is already known, so at->second stays the
            // first mesh and differs from m if a second mesh uses the polygon.
            auto [at, fresh] = meshOf.emplace(node->polygon, m);
            EXPECT_EQ(at->second, m) << "polygon " << node->polygon << " in two meshes";
        }
        // Types above 1 are line strips and point lists, which have no area to add.
        if (mesh->type > 1) continue;
        for (size_t i = 0; i + 2 < nodes.size(); ++i) {
            // Strips alternate their winding; fans turn about their first node.
            const bool fan = mesh->type == 1;
            // Odd strip triangles swap their first two nodes to undo the alternation: triangle 1
            // is read as nodes 2, 1, 3.
            const LWMeshNode* a = fan ? nodes[0] : nodes[i + (i % 2)];
            const LWMeshNode* b = fan ? nodes[i + 1] : nodes[i + 1 - (i % 2)];
            const LWMeshNode* d = nodes[i + 2];
            // Triangles with a repeated point have no area; they arise where a strip is stitched
            // across a seam, and would fail the winding check.
            if (a->point == b->point || a->point == d->point || b->point == d->point) continue;
            const double* A = c.ops().PointGet(c.get(), a->point)->position;
            const double* B = c.ops().PointGet(c.get(), b->point)->position;
            const double* D = c.ops().PointGet(c.get(), d->point)->position;
            // The z part of the cross product is twice the signed area, positive when
            // counter-clockwise. Half a unit cell gives 1 and adds 0.5.
            const double z = (B[0] - A[0]) * (D[1] - A[1]) - (B[1] - A[1]) * (D[0] - A[0]);
            EXPECT_GT(z, 0) << "mesh " << m << " triangle " << i << " is wound backwards";
            covered += z / 2;
        }
    }
    // The count catches polygons left out of the meshes; the area catches triangles that are
    // missing or drawn twice.
    EXPECT_EQ(int32_t(meshOf.size()), c.ops().PolygonCount(c.get()));
    EXPECT_NEAR(covered, area, 1e-9);
}

TEST(LWMesh, AGridOfQuadsGivesLongStripsCoveringItOnce) {
    Context c;
    Grid(c, 8, 5);
    ASSERT_EQ(c.ops().MeshesBuild(c.get(), nullptr), 0);
    ExpectCovered(c, 40);
    // A row of eight quads is one strip of 18 nodes at least.
    int32_t longest = 0;
    for (int32_t m = 0; m < c.ops().MeshCount(c.get()); ++m) longest = std::max(longest, c.ops().MeshGet(c.get(), m)->nodeCount);
    // Eight quads in a row have nine pairs of points, hence 18 nodes.
    EXPECT_GE(longest, 18);
    for (int32_t p = 0; p < c.ops().PolygonCount(c.get()); ++p) {
        // The build must leave these polygon fields at zero when it finishes.
        EXPECT_EQ(c.ops().PolygonGet(c.get(), p)->meshed, 0);
        EXPECT_EQ(c.ops().PolygonGet(c.get(), p)->user, 0u);
    }
}

TEST(LWMesh, MaxLengthAndSurfacesSplitTheStripsOfRandomGrids) {
    // The fixed seed makes the same grids on every run.
    std::mt19937 rng(5);
    for (int run = 0; run < 12; ++run) {
        Context c;
        Grid(c, 3 + run % 5, 2 + run % 4, &rng, run % 2 ? std::vector<const char*>{"a", "b", "c"} : std::vector<const char*>{"s"});
        // The remainders mix the options differently from run to run. Run 5, for example, is a 3 x
        // 3 grid with three surfaces, flag 4 set, a normal for each polygon and at most 4 nodes to
        // a mesh, and must cover an area of 9.
        const LWMeshSettings settings = {(run % 3 == 0 ? 1u : 0u) | (run % 5 == 0 ? 4u : 0u), uint32_t(run % 2), run % 4 == 1 ? 4 : 0, 3};
        if (run % 5 == 0) {
            // A normal of its own for every polygon: every join is a seam.
            for (int32_t p = 0; p < c.ops().PolygonCount(c.get()); ++p) {
                const double v[3] = {0, 0.01 * p, 1};
                const int32_t n = c.ops().NormalAdd(c.get(), v);
                // The index list needs one entry per corner, and the corner count is 3 or 4
                // depending on how the cell was split.
                const std::vector<int32_t> all(size_t(c.ops().PolygonGet(c.get(), p)->vertexCount), n);
                c.ops().PolygonSetNormalIndices(c.get(), p, int32_t(all.size()), all.data());
            }
        }
        ASSERT_EQ(c.ops().MeshesBuild(c.get(), &settings), 0);
        ExpectCovered(c, (3 + run % 5) * (2 + run % 4), settings.maxLength);
    }
}

TEST(LWMesh, DifferingNormalsSplitStripsUnlessSeamsAreAllowed) {
    for (uint32_t flags : {0u, 4u}) {
        Context c;
        Grid(c, 2, 1);
        // The shared corners (points 1 and 4) get different normals in the two quads.
        const double up[3] = {0, 0, 1}, tilted[3] = {0, 0.6, 0.8};
        const int32_t n0 = c.ops().NormalAdd(c.get(), up), n1 = c.ops().NormalAdd(c.get(), tilted);
        const int32_t left[4] = {n0, n0, n0, n0}, right[4] = {n1, n1, n1, n1};
        c.ops().PolygonSetNormalIndices(c.get(), 0, 4, left);
        c.ops().PolygonSetNormalIndices(c.get(), 1, 4, right);
        const LWMeshSettings settings = {flags, 1, 0, 0};
        ASSERT_EQ(c.ops().MeshesBuild(c.get(), &settings), 0);
        // Flag 4 lets a strip cross the edge where the normals differ; without it each quad
        // becomes its own mesh.
        ASSERT_EQ(c.ops().MeshCount(c.get()), flags ? 1 : 2);
        if (flags) {
            // Two nodes repeat the shared points as corners of the second quad.
            const std::vector<LWMeshNode*> nodes = NodesOf(c, 0);
            // Four nodes for the first quad, two repeats, two more for the second. One such order
            // of points is 3, 0, 4, 1, 4, 1, 5, 2: the triangles spanning the repeats have no
            // area, and the even number of extra nodes keeps the winding in step.
            EXPECT_EQ(nodes.size(), 4u + 2u + 2u);
            std::map<int32_t, int> uses;
            for (LWMeshNode* node : nodes) ++uses[node->point];
            EXPECT_EQ(uses[1] + uses[4], 4);
        }
        ExpectCovered(c, 2);
    }
}

TEST(LWMesh, AClosedRingOfLinesIsOneLoggedLineStrip) {
    Context c;
    c.ops().LayerAdd(c.get(), "l");
    for (int i = 0; i < 5; ++i) c.Point(std::cos(i), std::sin(i), 0);
    // The last line runs from point 4 back to point 0 and closes the ring.
    for (int i = 0; i < 5; ++i) c.Polygon({i, (i + 1) % 5});
    lwtest::Capture log;
    c->log = log.Stream();
    ASSERT_EQ(c.ops().MeshesBuild(c.get(), nullptr), 0);
    // The capture is declared after the context and so destroyed before it; clearing the pointer
    // keeps the context from holding its stream.
    c->log = nullptr;
    ASSERT_EQ(c.ops().MeshCount(c.get()), 1);
    EXPECT_EQ(c.ops().MeshGet(c.get(), 0)->type, 2);
    // Five points, with the starting one repeated to close the loop.
    EXPECT_EQ(c.ops().MeshGet(c.get(), 0)->nodeCount, 6);
    EXPECT_NE(log.Text().find("LOOP LINE MESH\n"), std::string::npos);
    EXPECT_NE(log.Text().find("RESULT 5/0/10\n"), std::string::npos) << log.Text();
}

TEST(LWMesh, OpaqueSurfacesSortFirstAndPointListsKeepTheirSurface) {
    Context c;
    c->kind = 2;
    // The transparent surface is added first and gets index 0, so ordering by surface index alone
    // would put it in front and fail the check below.
    c.Surface("glass", Body().Sub("TRAN", Body().F4(0.5f).U2(0)));
    c.Surface("stone", Body());
    c.ops().LayerAdd(c.get(), "l");
    for (int i = 0; i < 8; ++i) c.Point(i, 0, 0);
    for (int i = 0; i < 8; ++i) c.Polygon({i}, i % 2 ? "stone" : "glass");
    const LWMeshSettings sorted = {2, 1, 3, 0};
    ASSERT_EQ(c.ops().MeshesBuild(c.get(), &sorted), 0);
    ASSERT_GE(c.ops().MeshCount(c.get()), 4);  // four points of each surface, three to a list
    bool glassSeen = false;
    for (int32_t m = 0; m < c.ops().MeshCount(c.get()); ++m) {
        const LWMesh* mesh = c.ops().MeshGet(c.get(), m);
        EXPECT_EQ(mesh->type, 3);
        EXPECT_LE(mesh->nodeCount, 3);
        const bool glass = mesh->surface == 0;
        EXPECT_FALSE(glassSeen && !glass) << "an opaque mesh after a transparent one";
        glassSeen = glassSeen || glass;
        // The key holds the transparency in its top byte, 128 for 0.5, and the surface index in
        // the 16 bits from bit 8, so an opaque surface has the smaller key whatever its index.
        EXPECT_EQ(mesh->key >> 24, glass ? 128u : 0u);
        EXPECT_EQ((mesh->key >> 8) & 0xFFFF, uint32_t(mesh->surface));
        for (LWMeshNode* node : NodesOf(c, m)) EXPECT_EQ(c.ops().PolygonGet(c.get(), node->polygon)->surface, mesh->surface);
    }
    // Indexes past the end give null for nodes and meshes alike.
    EXPECT_EQ(c.ops().MeshNodeGet(c.get(), 0, 99), nullptr);
    EXPECT_EQ(c.ops().MeshGet(c.get(), c.ops().MeshCount(c.get())), nullptr);
    c.ops().MeshesFree(c.get());
    EXPECT_EQ(c.ops().MeshCount(c.get()), 0);
}

TEST(LWMesh, FansGrowAroundMuchUsedPoints) {
    Context c;
    c->kind = 2;
    c.Surface("s", Body());
    c.ops().LayerAdd(c.get(), "wheel");
    c.Point(0, 0, 0);
    for (int i = 0; i < 6; ++i) c.Point(std::cos(i * M_PI / 3), std::sin(i * M_PI / 3), 0);
    // The remainder wraps the last triangle round to {0, 6, 1}, so the wheel has no open edge
    // between its spokes.
    for (int i = 0; i < 6; ++i) c.Polygon({0, 1 + i, 1 + (i + 1) % 6}, "s");
    const LWMeshSettings fans = {1, 0, 0, 4};
    ASSERT_EQ(c.ops().MeshesBuild(c.get(), &fans), 0);
    ASSERT_EQ(c.ops().MeshCount(c.get()), 1);
    const LWMesh* mesh = c.ops().MeshGet(c.get(), 0);
    EXPECT_EQ(mesh->type, 1);
    EXPECT_EQ(mesh->nodeCount, 8);  // the centre and the seven rim nodes of six triangles
    const std::vector<LWMeshNode*> nodes = NodesOf(c, 0);
    // A fan turns about its first node, so that must be the hub shared by the six triangles.
    EXPECT_EQ(nodes[0]->point, 0);
    std::set<int32_t> polygons;
    for (LWMeshNode* node : nodes) polygons.insert(node->polygon);
    EXPECT_EQ(polygons.size(), 6u);
}

} // namespace
