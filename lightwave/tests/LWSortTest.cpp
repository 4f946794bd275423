/*
 * Builds contexts with mixed-up polygons and surfaces, runs the library's two sorts, and checks
 * that data filed under a polygon or surface number still belongs to the same thing afterwards.
 * Numbers cannot be compared across a sort that changes them, so the first test knows a polygon by
 * its first point and an edge by its point pair. The second hands its names to Python and compares
 * the two orders. Fixed seeds make a run repeat the same data.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "lightwave/tests/LWTestContext.h"
#include "testkit/PythonOracle.h"

using lwtest::Context;

namespace {

constexpr uint32_t PART = LWId('P', 'A', 'R', 'T');
constexpr uint32_t TXUV = LWId('T', 'X', 'U', 'V');

// Every reference to a polygon (tags, discontinuous maps, edges, meshes) follows it through the sort.
TEST(LWSort, SortingPolygonsRenumbersEveryReference) {
    std::mt19937 rng(5);
    Context c;
    c.ops().LayerAdd(c.get(), "");
    const char* surfaces[] = {"c", "a", "b"};
    for (const char* s : surfaces) c.ops().SurfaceAdd(c.get(), s);
    const int points = 40;
    for (int i = 0; i < points; ++i) c.Point(i, (i * 7) % 11, (i * 3) % 5);
    c.ops().VMadAdd(c.get(), TXUV, "uv", 1);
    // Each polygon is known by its first point, which is unique.
    struct Known {
        std::string surface, part;
        int sides;
        float uv;
    };
    std::map<int32_t, Known> byFirst;
    for (int32_t first = 0; first < 30; ++first) {
        const int sides = 1 + int(rng() % 4);
        std::vector<int32_t> pts = {first};
        // Later corners come from points 30 to 39, with which no polygon starts, so a first point
        // from 0 to 29 names one polygon. A point may repeat within a polygon.
        for (int k = 1; k < sides; ++k) pts.push_back(30 + int32_t(rng() % 10));
        const char* surface = surfaces[rng() % 3];
        const int32_t p = c.ops().PolygonAdd(c.get(), sides, pts.data(), surface);
        const std::string part = "part" + std::to_string(rng() % 4);
        // About half the polygons are left without a part, to see that a missing tag stays
        // missing.
        if (rng() % 2) c.ops().PTagSetPolygon(c.get(), p, PART, part.c_str());
        // Halves are exact in a float, so the values can be compared for equality later: first
        // point 7 gets 3.5.
        const float uv = float(first) / 2;
        c.ops().VMadSet(c.get(), 0, first, p, &uv);
        // There may be no PART table yet when the first polygons were left without a part, hence
        // the null check.
        LWPTag* partTable = c.ops().PTagNext(c.get(), nullptr, PART);
        LWTag* tag = partTable ? c.ops().PTagOfPolygon(c.get(), partTable, p) : nullptr;
        byFirst[first] = {surface, tag ? tag->name : "", sides, uv};
    }
    ASSERT_EQ(c.ops().EdgesBuild(c.get()), LW_OK);
    // A hand-made mesh with one node per polygon, naming the polygon's first point.
    LWLayer* layer = c->currentLayer;
    // calloc leaves the fields not set here at zero, so the last node's next pointer ends the
    // list.
    layer->meshes = static_cast<LWMesh*>(calloc(1, sizeof(LWMesh)));
    layer->meshCount = layer->meshCapacity = 1;
    LWMeshNode** tail = &layer->meshes[0].first;
    for (int32_t p = 0; p < c.ops().PolygonCount(c.get()); ++p) {
        auto* node = static_cast<LWMeshNode*>(calloc(1, sizeof(LWMeshNode)));
        node->polygon = p;
        node->point = c.ops().PolygonGet(c.get(), p)->points[0];
        *tail = node;
        tail = &node->next;
        ++layer->meshes[0].nodeCount;
    }
    // Edges by their point pair, with the first points of their polygons.
    auto firstOf = [&](int32_t polygon) { return polygon < 0 ? -1 : c.ops().PolygonGet(c.get(), polygon)->points[0]; };
    // The order within the value matters: the sort may renumber the polygon on either side of an
    // edge but must not swap right and left. A side without a polygon counts as -1.
    std::map<std::pair<int32_t, int32_t>, std::pair<int32_t, int32_t>> edgesBefore;
    for (int32_t e = 0; e < c.ops().EdgeCount(c.get()); ++e) {
        const LWEdge* edge = c.ops().EdgeGet(c.get(), e);
        edgesBefore[{edge->p0, edge->p1}] = {firstOf(edge->rightPolygon), firstOf(edge->leftPolygon)};
    }
    // Built so that the sort has links to discard; the last check wants the block gone.
    c.ops().PointLinksBuild(c.get());

    ASSERT_EQ(c.ops().PolygonsSortBySurface(c.get()), LW_OK);

    // Keys are compared unsigned, so one with its top bit set counts as large and not as negative.
    uint32_t lastKey = 0;
    LWPTag* partTable = c.ops().PTagNext(c.get(), nullptr, PART);
    LWVMad* uv = c.ops().VMadFind(c.get(), TXUV, "uv");
    for (int32_t p = 0; p < c.ops().PolygonCount(c.get()); ++p) {
        const LWPolygon* polygon = c.ops().PolygonGet(c.get(), p);
        EXPECT_EQ(polygon->index, p);
        EXPECT_GE(uint32_t(polygon->sortKey), lastKey);
        lastKey = uint32_t(polygon->sortKey);
        const Known& known = byFirst.at(polygon->points[0]);
        EXPECT_EQ(polygon->vertexCount, known.sides);
        EXPECT_EQ(polygon->surfaceName, known.surface);
        EXPECT_EQ(polygon->surface, c.ops().SurfaceFind(c.get(), known.surface.c_str())->id);
        LWTag* tag = c.ops().PTagOfPolygon(c.get(), partTable, p);
        EXPECT_EQ(tag ? std::string(tag->name) : std::string(), known.part);
        // The surface is also kept as a SURF tag under the polygon's number, and must agree with
        // the name in the polygon.
        LWTag* surfaceTag = c.ops().PTagOfPolygon(c.get(), c.ops().PTagNext(c.get(), nullptr, LWID_SURF), p);
        ASSERT_NE(surfaceTag, nullptr);
        EXPECT_EQ(surfaceTag->name, known.surface);
        const float* v = c.ops().VMadGet(c.get(), uv, polygon->points[0], p);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(*v, known.uv);
    }
    // The node's point was stored before the sort, so it shows whether the node's polygon number
    // was rewritten correctly.
    for (LWMeshNode* node = layer->meshes[0].first; node; node = node->next)
        EXPECT_EQ(c.ops().PolygonGet(c.get(), node->polygon)->points[0], node->point);
    for (int32_t e = 0; e < c.ops().EdgeCount(c.get()); ++e) {
        const LWEdge* edge = c.ops().EdgeGet(c.get(), e);
        EXPECT_EQ(edgesBefore.at({edge->p0, edge->p1}),
                  std::make_pair(firstOf(edge->rightPolygon), firstOf(edge->leftPolygon)));
    }
    // The point links, now stale, are gone.
    EXPECT_EQ(layer->pointUserBlock, nullptr);
}

// Surface names order as signed bytes, a prefix first; Python sorts the lists of signed values.
TEST(LWSort, SurfaceNamesOrderAsSignedBytes) {
    std::mt19937 rng(3);
    std::vector<std::string> names;
    // The bytes include the ends of the signed range: 7F is 127 and comes last, 80 is -128 and
    // comes first, FE is -2 and falls just before 01.
    const char alphabet[] = {'a', 'b', 'B', '0', '\x7f', '\x80', '\x95', '\xfe', '\x01'};
    while (names.size() < 60) {
        std::string name;
        const int length = int(rng() % 4);
        for (int i = 0; i < length; ++i) name += alphabet[rng() % sizeof alphabet];
        // Repeated names are drawn again, so the wanted order has no ties.
        if (name.empty() || std::find(names.begin(), names.end(), name) != names.end()) continue;
        names.push_back(name);
    }
    Context c;
    c.ops().LayerAdd(c.get(), "");
    for (int i = 0; i < 3; ++i) c.Point(i, 1, 0);
    std::vector<std::string> lines;
    for (const auto& n : names) {
        c.ops().SurfaceAdd(c.get(), n.c_str());
        c.ops().SurfaceSetData(c.get(), n.c_str(), int32_t(n.size()), n.data());  // contents follow the name
        c.Polygon({0, 1, 2}, n.c_str());
        lines.push_back(testkit::Hex(n.data(), n.size()));
    }
    ASSERT_EQ(c.ops().SurfacesSortByName(c.get()), LW_OK);
    // Python compares the lists number by number and puts the shorter first when it is a prefix of
    // the other. Names travel as hex because bytes such as 01 and 80 would not survive as lines of
    // text.
    auto answers = testkit::RunPython(
        "import sys\n"
        "names = [bytes.fromhex(l.strip()) for l in sys.stdin]\n"
        "for n in sorted(names, key=lambda b: [x - 256 if x > 127 else x for x in b]):\n"
        "    print(n.hex())\n",
        lines);
    ASSERT_EQ(answers.size(), names.size());
    int32_t id = 0;
    // Ids must count up from 0 in list order, and the data must have moved with its surface.
    for (LWSurface* s = c->firstSurface; s; s = s->next, ++id) {
        EXPECT_EQ(testkit::Hex(s->name, strlen(s->name)), answers[size_t(id)]) << id;
        EXPECT_EQ(s->id, id);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(s->data), size_t(s->dataSize)), s->name);
    }
    // The polygons' surface indices follow.
    for (int32_t p = 0; p < c.ops().PolygonCount(c.get()); ++p) {
        const LWPolygon* polygon = c.ops().PolygonGet(c.get(), p);
        EXPECT_STREQ(c.ops().SurfaceGet(c.get(), polygon->surface)->name, polygon->surfaceName);
    }
}

} // namespace
