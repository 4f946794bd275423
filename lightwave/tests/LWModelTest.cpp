/*
 * Checks the object model through the operation table that a Context hands out as ops(): layers,
 * points and polygons, tags, clips, envelopes, surfaces, vertex maps, discontinuous maps and
 * polygon tags. Each test starts from a Context of its own. Point, polygon and map calls work on
 * the current layer, and polygon calls on the list of its selected kind, so a test adds a layer
 * first and points before the polygons that index them. Results are read back through the
 * operations and straight from the record fields, with LW_OK, LW_ERROR_PARAM, null or an index
 * telling success from refusal.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "lightwave/tests/LWTestContext.h"

using lwtest::Context;

namespace {

// ---- layers ------------------------------------------------------------------------------------------

TEST(LWLayers, AddedLayersAreNumberedInOrderAndTheLastIsCurrent) {
    Context c;
    for (const char* name : {"a", "b", "c"}) ASSERT_NE(c.ops().LayerAdd(c.get(), name), nullptr);
    // The walk below would also pass on an empty list, so the count is checked before it.
    EXPECT_EQ(c.ops().LayerCount(c.get()), 3);
    int32_t i = 0;
    // LayerNext starts at the first layer when given null and returns null after the last one.
    for (LWLayer* l = c.ops().LayerNext(c.get(), nullptr); l; l = c.ops().LayerNext(c.get(), l), ++i) {
        EXPECT_EQ(l->index, i);
        // index is the place in the list and number is the layer's own id. They agree here because
        // a new layer gets both in the order of adding; a caller may change number later.
        EXPECT_EQ(l->number, i);
        EXPECT_EQ(l->parent, -1);
        EXPECT_EQ(l->polygonKind, 0u);
        // The slots carry their kinds from the start, although no kind is selected yet and
        // polygonKind is still 0.
        EXPECT_EQ(l->polygonLists[0].kind, LWID_FACE);
        EXPECT_EQ(l->polygonLists[4].kind, LWID_BONE);
    }
    EXPECT_EQ(c->currentLayer, c.ops().LayerLast(c.get()));
    EXPECT_STREQ(c.ops().LayerLast(c.get())->name, "c");
    // Three layers have indices 0 to 2, so 3 is one past the end and -1 is below the start.
    // LayerSelect answers with an error code and LayerGet with null.
    EXPECT_EQ(c.ops().LayerSelect(c.get(), 3), LW_ERROR_PARAM);
    EXPECT_EQ(c.ops().LayerSelect(c.get(), -1), LW_ERROR_PARAM);
    EXPECT_EQ(c.ops().LayerGet(c.get(), 3), nullptr);
    EXPECT_EQ(c.ops().LayerSelect(c.get(), 1), LW_OK);
    EXPECT_STREQ(c->currentLayer->name, "b");
}

// The layers at indices 0, 1 and 2 get the numbers 5, 1 and 3. After the sort the links run 1, 3,
// 5 and index is rewritten to 0, 1, 2, so it again tells the place in the list.
TEST(LWLayers, SortByNumberRelinksAndRenumbers) {
    Context c;
    for (int32_t number : {5, 1, 3}) c.ops().LayerAdd(c.get(), "")->number = number;
    // The last layer added, number 3, is current. The pointer must come through the sort unchanged
    // although that layer's place goes from 2 to 1.
    LWLayer* current = c->currentLayer;
    LWLayerSortByNumber(c.get());
    std::vector<int32_t> numbers, indices;
    for (LWLayer* l = c->firstLayer; l; l = l->next) {
        numbers.push_back(l->number);
        indices.push_back(l->index);
    }
    EXPECT_EQ(numbers, (std::vector<int32_t>{1, 3, 5}));
    EXPECT_EQ(indices, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(c->currentLayer, current);
    // The comparison looks at number alone, so two zeroed records that belong to no context are
    // enough to test it.
    LWLayer a{}, b{};
    a.number = 1, b.number = 2;
    EXPECT_EQ(LWLayerCompareNumber(&a, &b), -1);
    EXPECT_EQ(LWLayerCompareNumber(&b, &a), 1);
    EXPECT_EQ(LWLayerCompareNumber(&a, &a), 0);
}

TEST(LWLayers, PolygonKindsWalkInSlotOrder) {
    Context c;
    std::vector<uint32_t> kinds;
    // Kind 0 both starts the walk and ends it, so it can't stand for a real kind. No layer has
    // been added, which shows that the order of kinds does not depend on a current layer.
    for (uint32_t k = c.ops().LayerNextPolygonKind(c.get(), 0); k; k = c.ops().LayerNextPolygonKind(c.get(), k))
        kinds.push_back(k);
    EXPECT_EQ(kinds, (std::vector<uint32_t>{LWID_FACE, LWID_CURV, LWID_PTCH, LWID_MBAL, LWID_BONE}));
    // A kind outside the table ends the walk instead of starting it over, so a loop begun with a
    // wrong kind still stops.
    EXPECT_EQ(c.ops().LayerNextPolygonKind(c.get(), LWId('X', 'X', 'X', 'X')), 0u);
}

TEST(LWLayers, EachPolygonKindKeepsItsOwnList) {
    Context c;
    c.ops().LayerAdd(c.get(), "");
    for (int i = 0; i < 3; ++i) c.Point(i, 0, 0);
    c.ops().LayerSelectPolygonKind(c.get(), LWID_FACE);
    c.Polygon({0, 1, 2}, "wood");
    c.Polygon({2, 1, 0});
    c.ops().LayerSelectPolygonKind(c.get(), LWID_CURV);
    // Selecting another kind switches the polygons and their tag tables together. Type 0 makes
    // PTagCount count tables of every type, so 0 means the curve list has no table at all.
    EXPECT_EQ(c.ops().PolygonCount(c.get()), 0);
    EXPECT_EQ(c.ops().PTagCount(c.get(), 0), 0);
    c.Polygon({0, 1});
    c.ops().LayerSelectPolygonKind(c.get(), LWID_FACE);
    EXPECT_EQ(c.ops().PolygonCount(c.get()), 2);
    // PTagCount counts tables, not tagged polygons: two faces, one of them tagged "wood", make one
    // surface table.
    EXPECT_EQ(c.ops().PTagCount(c.get(), LWID_SURF), 1);
    // An unknown kind selects "FACE".
    c.ops().LayerSelectPolygonKind(c.get(), LWId('N', 'O', 'N', 'E'));
    EXPECT_EQ(c->currentLayer->polygonKind, LWID_FACE);
    EXPECT_EQ(c.ops().PolygonCount(c.get()), 2);
    c.ops().LayerSelectPolygonKind(c.get(), LWID_CURV);
    // The curve added earlier is still alone in its list after the switches to FACE and back.
    EXPECT_EQ(c.ops().PolygonCount(c.get()), 1);
}

TEST(LWLayers, PolygonsAddedBeforeAnyKindIsSelectedBelongToFace) {
    Context c;
    c.ops().LayerAdd(c.get(), "");
    c.Point(0, 0, 0);
    // No kind has been selected, so PolygonAdd has to pick the list itself. It picks FACE and
    // records that in polygonKind.
    c.Polygon({0});
    EXPECT_EQ(c->currentLayer->polygonKind, LWID_FACE);
    // Going to another kind and back shows that the polygon really lies in the FACE list and was
    // not merely counted while no kind was selected.
    c.ops().LayerSelectPolygonKind(c.get(), LWID_BONE);
    c.ops().LayerSelectPolygonKind(c.get(), LWID_FACE);
    EXPECT_EQ(c.ops().PolygonCount(c.get()), 1);
}

TEST(LWLayers, BoundsCoverEveryPoint) {
    Context c;
    c.ops().LayerAdd(c.get(), "");
    c.ops().LayerComputeBounds(c.get());  // no points: nothing changes
    double v[6];
    // The outputs come as the three minima and then the three maxima. v starts without values, so
    // the zeros checked next were written by this call.
    c.ops().LayerGetBounds(c.get(), &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    EXPECT_EQ(std::vector<double>(v, v + 6), std::vector<double>(6, 0.0));
    c.Point(1, 2, 3);
    c.Point(-1, 5, 0);
    c.ops().LayerComputeBounds(c.get());
    c.ops().LayerGetBounds(c.get(), &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    // The points (1, 2, 3) and (-1, 5, 0) give minima -1, 2, 0 and maxima 1, 5, 3. The smallest y
    // is 2, not 0, so the box must start from a point and not from the zeros it held before.
    EXPECT_EQ(std::vector<double>(v, v + 6), (std::vector<double>{-1, 2, 0, 1, 5, 3}));
}

TEST(LWLayers, PivotAndParentNeedACurrentLayer) {
    Context c;
    double x, y, z;
    char name[LW_NAME_SIZE];
    // With no layer added there is no current one, and each of these calls reports that by its
    // return code. The outputs are not read until a call has returned LW_OK.
    EXPECT_EQ(c.ops().LayerGetPivot(c.get(), &x, &y, &z), LW_ERROR_PARAM);
    EXPECT_EQ(c.ops().LayerSetPivot(c.get(), 1, 2, 3), LW_ERROR_PARAM);
    EXPECT_EQ(c.ops().LayerGetParentName(c.get(), name, sizeof name), LW_ERROR_PARAM);
    EXPECT_EQ(c.ops().LayerSetParentByName(c.get(), "x"), LW_ERROR_PARAM);
    c.ops().LayerAdd(c.get(), "");
    EXPECT_EQ(c.ops().LayerSetPivot(c.get(), 1, 2, 3), LW_OK);
    EXPECT_EQ(c.ops().LayerGetPivot(c.get(), &x, &y, &z), LW_OK);
    EXPECT_EQ(std::vector<double>({x, y, z}), (std::vector<double>{1, 2, 3}));
}

// The parent is a layer number, as files store it: layers numbered with gaps still find their parent.
TEST(LWLayers, ParentsAreLayerNumbers) {
    Context c;
    // The numbers 10 and 20 differ from the indices 0 and 1, so a parent of 10 can only be the
    // number of "root".
    c.ops().LayerAdd(c.get(), "root")->number = 10;
    c.ops().LayerAdd(c.get(), "child")->number = 20;
    // The call sets the parent of the current layer, which is "child" because it was added last.
    EXPECT_EQ(c.ops().LayerSetParentByName(c.get(), "root"), LW_OK);
    EXPECT_EQ(c->currentLayer->parent, 10);
    char name[LW_NAME_SIZE];
    EXPECT_EQ(c.ops().LayerGetParentName(c.get(), name, sizeof name), LW_OK);
    EXPECT_STREQ(name, "root");
    // A buffer of three bytes holds two characters and the terminator, so "root" is cut to "ro".
    char small[3];
    c.ops().LayerGetParentName(c.get(), small, sizeof small);
    EXPECT_STREQ(small, "ro");
    // A name that no layer has clears the parent: it goes back to -1, the value of a new layer,
    // and the parent's name then reads as empty. The earlier parent 10 is not kept.
    c.ops().LayerSetParentByName(c.get(), "nobody");
    EXPECT_EQ(c->currentLayer->parent, -1);
    c.ops().LayerGetParentName(c.get(), name, sizeof name);
    EXPECT_STREQ(name, "");
}

TEST(LWLayers, LongLayerNamesAreCut) {
    Context c;
    // The text must be at least LW_NAME_SIZE - 1 characters long for this test to hold; raise 300
    // if the name field grows past it.
    std::string longName(300, 'n');
    LWLayer* layer = c.ops().LayerAdd(c.get(), longName.c_str());
    // The last byte of the field is kept for the terminator, so strlen can reach LW_NAME_SIZE - 1
    // at most.
    EXPECT_EQ(strlen(layer->name), size_t(LW_NAME_SIZE - 1));
}

// ---- points and polygons -----------------------------------------------------------------------------

TEST(LWPolygons, FaceNormalsFollowTheWinding) {
    Context c;
    c.ops().LayerAdd(c.get(), "");
    c.Point(0, 0, 0);
    c.Point(1, 0, 0);
    c.Point(0, 1, 0);
    c.Point(2, 0, 0);
    // For 0, 1, 2 the edges (1, 0, 0) and (0, 1, 0) have the cross product (0, 0, 1), and the
    // reversed order gives (0, 0, -1). Two corners, or three in a line, span no area: their normal
    // is the zero vector and the call still returns LW_OK.
    struct Case {
        std::vector<int32_t> points;
        double normal[3];
    } cases[] = {
        {{0, 1, 2}, {0, 0, 1}},
        {{0, 2, 1}, {0, 0, -1}},
        {{0, 1}, {0, 0, 0}},
        {{0, 1, 3}, {0, 0, 0}},  // collinear
    };
    for (const auto& k : cases) {
        const int32_t p = c.ops().PolygonAdd(c.get(), int32_t(k.points.size()), k.points.data(), nullptr);
        double n[3];
        ASSERT_EQ(c.ops().PolygonGetNormal(c.get(), p, n), LW_OK);
        // The inputs are small whole numbers, so the results can be compared exactly. p in the
        // message is also the row of the case, because the list was empty before the loop.
        for (int a = 0; a < 3; ++a) EXPECT_EQ(n[a], k.normal[a]) << p;
    }
    double n[3];
    // The four cases made polygons 0 to 3, so 4 is one past the end.
    EXPECT_EQ(c.ops().PolygonGetNormal(c.get(), 4, n), LW_ERROR_PARAM);
    EXPECT_EQ(c.ops().PolygonGet(c.get(), 4), nullptr);
    // Corners are counted once for each polygon that uses them: 3 + 3 + 2 + 3 = 11, although the
    // layer has only 4 points.
    EXPECT_EQ(c.ops().PolygonVertexTotal(c.get()), 11);
}

TEST(LWPolygons, SurfaceNamesComeFromTheTagList) {
    Context c;
    c.ops().LayerAdd(c.get(), "");
    // Squaring i keeps the points off one line: (0, 0), (1, 1) and (2, 4).
    for (int i = 0; i < 3; ++i) c.Point(i, i * i, 0);
    c.ops().SurfaceAdd(c.get(), "stone");
    c.ops().SurfaceAdd(c.get(), "wood");
    const int32_t a = c.Polygon({0, 1, 2}, "wood");
    const int32_t b = c.Polygon({0, 1, 2}, "glass");  // no surface entry
    const int32_t d = c.Polygon({0, 1, 2}, "wood");
    LWPolygon* pa = c.ops().PolygonGet(c.get(), a);
    EXPECT_STREQ(pa->surfaceName, "wood");
    // surface is the position in the surface list, where "stone" is 0 and "wood" is 1.
    EXPECT_EQ(pa->surface, 1);
    // This compares addresses, not text: both polygons point to the same stored name.
    EXPECT_EQ(pa->surfaceName, c.ops().PolygonGet(c.get(), d)->surfaceName);  // one shared tag text
    EXPECT_STREQ(c.ops().PolygonGet(c.get(), b)->surfaceName, "glass");
    // "glass" has no entry and yet gives 0, the position of "stone". The number alone can't tell a
    // missing surface from the first one; surfaceName can.
    EXPECT_EQ(c.ops().PolygonGet(c.get(), b)->surface, 0);
    EXPECT_EQ(c.ops().PolygonCountBySurface(c.get(), "wood"), 2);
    // Surface names are compared with case.
    EXPECT_EQ(c.ops().PolygonCountBySurface(c.get(), "Wood"), 0);
    EXPECT_EQ(c.ops().PolygonSetSurface(c.get(), b, "stone"), LW_OK);
    // The same 0 now stands for a real match with "stone", which the name on the next line
    // confirms.
    EXPECT_EQ(c.ops().PolygonGet(c.get(), b)->surface, 0);
    EXPECT_STREQ(c.ops().PolygonGet(c.get(), b)->surfaceName, "stone");
    EXPECT_EQ(c.ops().PolygonSetSurface(c.get(), 3, "stone"), LW_ERROR_PARAM);
    // The surface entries are made after the polygons: relinking finds them.
    c.ops().SurfaceAdd(c.get(), "glass");
    // The name is set again so that the polygon is linked to the new entry, which is third in the
    // list after "stone" and "wood" and so has position 2.
    c.ops().PolygonSetSurface(c.get(), b, "glass");
    EXPECT_EQ(c.ops().PolygonGet(c.get(), b)->surface, 2);
}

TEST(LWPolygons, PerVertexIndicesMustMatchTheVertexCount) {
    Context c;
    c.ops().LayerAdd(c.get(), "");
    for (int i = 0; i < 4; ++i) c.Point(i, 0, 0);
    const int32_t p = c.Polygon({0, 1, 2});
    // No normals with these indices have been made. The setter checks the number of indices
    // against the vertex count and takes the values as they are.
    const int32_t normals[3] = {7, 8, 9};
    EXPECT_EQ(c.ops().PolygonSetNormalIndices(c.get(), p, 3, normals), LW_OK);
    const int32_t other[2] = {1, 2};
    EXPECT_EQ(c.ops().PolygonSetNormalIndices(c.get(), p, 2, other), LW_ERROR_PARAM);
    // The refused call with two indices must leave the earlier array alone, so its last entry is
    // still 9.
    EXPECT_EQ(c.ops().PolygonGet(c.get(), p)->normals[2], 9);
    EXPECT_EQ(c.ops().PolygonSetColourIndices(c.get(), p, 3, normals), LW_OK);
    // The polygon has 3 corners, so a count of 4 is refused.
    EXPECT_EQ(c.ops().PolygonSetColourIndices(c.get(), p, 4, nullptr), LW_ERROR_PARAM);
    EXPECT_EQ(c.ops().PolygonSetUVIndices(c.get(), p, 3, normals), LW_ERROR_PARAM);  // no selected node
}

TEST(LWPolygons, TextureNodesAreSelectedPerChannelAndLayer) {
    Context c;
    c.ops().LayerAdd(c.get(), "");
    for (int i = 0; i < 3; ++i) c.Point(i, 0, 0);
    const int32_t p = c.Polygon({0, 1, 2});
    // The pair 1, 0 names a node. The first selection makes it, and selecting the same pair again
    // returns the same node instead of a second one.
    LWTextureChannelValues* a = c.ops().PolygonSelectTextureNode(c.get(), p, 1, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(c.ops().PolygonSelectTextureNode(c.get(), p, 1, 0), a);
    const int32_t coords[3] = {4, 5, 6};
    // This call takes no node: the indices go to the one selected last, so a node has to be
    // selected first.
    EXPECT_EQ(c.ops().PolygonSetUVIndices(c.get(), p, 3, coords), LW_OK);
    EXPECT_EQ(a->values[1], 5);
    LWTextureChannelValues* b = c.ops().PolygonSelectTextureNode(c.get(), p, 1, 1);
    ASSERT_NE(b, a);
    // A new pair is linked behind the nodes that are there already.
    EXPECT_EQ(a->next, b);
    // selectedTexCoords points straight at the values of the selected node, so it moves from a to
    // b with the selection.
    EXPECT_EQ(c.ops().PolygonGet(c.get(), p)->selectedTexCoords, b->values);
    // A new node starts with coordinate 0 for its corners and takes nothing from node a.
    EXPECT_EQ(b->values[0], 0);
    EXPECT_EQ(c.ops().PolygonFindTextureNode(c.get(), p, 1, 0), a);
    // Finding, unlike selecting, makes no node: a pair that was never selected gives null.
    EXPECT_EQ(c.ops().PolygonFindTextureNode(c.get(), p, 2, 0), nullptr);
}

// Growing a polygon grows its other per-vertex arrays too: no normal, no colour, coordinate 0.
TEST(LWPolygons, SetPointsGrowsEveryPerVertexArray) {
    Context c;
    c.ops().LayerAdd(c.get(), "");
    for (int i = 0; i < 5; ++i) c.Point(i, i % 2, 0);
    const int32_t p = c.Polygon({0, 1, 2});
    const int32_t three[3] = {1, 2, 3};
    c.ops().PolygonSetNormalIndices(c.get(), p, 3, three);
    c.ops().PolygonSetColourIndices(c.get(), p, 3, three);
    c.ops().PolygonSelectTextureNode(c.get(), p, 1, 0);
    c.ops().PolygonSetUVIndices(c.get(), p, 3, three);
    // The second node is selected but gets no indices. Growth is thus tested on a node that is not
    // selected and on one that is.
    c.ops().PolygonSelectTextureNode(c.get(), p, 2, 0);
    const int32_t five[5] = {0, 1, 2, 3, 4};
    ASSERT_EQ(c.ops().PolygonSetPoints(c.get(), p, 5, five), LW_OK);
    LWPolygon* polygon = c.ops().PolygonGet(c.get(), p);
    EXPECT_EQ(polygon->vertexCount, 5);
    EXPECT_EQ(std::vector<int32_t>(polygon->points, polygon->points + 5), std::vector<int32_t>(five, five + 5));
    // The first three entries are kept and the two new corners get -1, which means no normal.
    EXPECT_EQ(std::vector<int32_t>(polygon->normals, polygon->normals + 5), (std::vector<int32_t>{1, 2, 3, -1, -1}));
    EXPECT_EQ(std::vector<int32_t>(polygon->colours, polygon->colours + 5), (std::vector<int32_t>{1, 2, 3, -1, -1}));
    LWTextureChannelValues* first = polygon->textureNodes;
    EXPECT_EQ(std::vector<int32_t>(first->values, first->values + 5), (std::vector<int32_t>{1, 2, 3, 0, 0}));
    // Growing may move a node's array. The pointer to the selected values has to follow, or later
    // writes through it would go to the old memory.
    EXPECT_EQ(polygon->selectedTexCoords, first->next->values);
    // Setters check against the present vertex count, so 5 indices are accepted now where 3 were
    // before.
    EXPECT_EQ(c.ops().PolygonSetUVIndices(c.get(), p, 5, five), LW_OK);
    // Shrinking keeps the arrays.
    EXPECT_EQ(c.ops().PolygonSetPoints(c.get(), p, 2, three), LW_OK);
    EXPECT_EQ(polygon->vertexCount, 2);
    // The points were set from the array 1, 2, 3 with a count of 2, so the second corner is point
    // 2.
    EXPECT_EQ(polygon->points[1], 2);
}

TEST(LWPolygons, FreeingPointsDropsThePolygonsPointIndices) {
    Context c;
    c.ops().LayerAdd(c.get(), "");
    for (int i = 0; i < 3; ++i) c.Point(i, 0, 0);
    const int32_t p = c.Polygon({0, 1, 2});
    // Once the points are gone the indices held by polygons would refer to nothing, so they are
    // dropped as well. The polygon record itself stays and can still be fetched.
    c.ops().PointFreeAll(c.get());
    EXPECT_EQ(c.ops().PointCount(c.get()), 0);
    EXPECT_EQ(c.ops().PolygonGet(c.get(), p)->points, nullptr);
    // Rebuilding the polygon gives it points again.
    for (int i = 0; i < 3; ++i) c.Point(i, 1, 0);
    // The order is reversed so that the new corners can be told from the old ones.
    const int32_t again[3] = {2, 1, 0};
    EXPECT_EQ(c.ops().PolygonSetPoints(c.get(), p, 3, again), LW_OK);
    EXPECT_EQ(c.ops().PolygonGet(c.get(), p)->points[0], 2);
    // The edges are built from the polygons' points, so this also shows that the polygon is whole
    // again: a triangle gives 3 edges.
    EXPECT_EQ(c.ops().EdgesBuild(c.get()), LW_OK);
    EXPECT_EQ(c.ops().EdgeCount(c.get()), 3);
}

// ---- tags, clips, envelopes --------------------------------------------------------------------------

TEST(LWTags, TypedTagsAreSharedAndUntypedOnesNot) {
    Context c;
    // TagAdd returns the tag's id. The same text with the same type gives the id that exists
    // already.
    EXPECT_EQ(c.ops().TagAdd(c.get(), "wood", LWID_SURF), 0);
    EXPECT_EQ(c.ops().TagAdd(c.get(), "wood", LWID_SURF), 0);
    // Type 0 is never matched against earlier tags, so the same text makes a new tag on each call,
    // here 1 and then 2.
    EXPECT_EQ(c.ops().TagAdd(c.get(), "wood", 0), 1);
    EXPECT_EQ(c.ops().TagAdd(c.get(), "wood", 0), 2);
    // The type is part of the match: "wood" as a part is not the surface tag "wood", so it gets id
    // 3.
    EXPECT_EQ(c.ops().TagAdd(c.get(), "wood", LWId('P', 'A', 'R', 'T')), 3);
    EXPECT_EQ(c.ops().TagCount(c.get()), 4);
    EXPECT_STREQ(c.ops().TagGet(c.get(), 3)->name, "wood");
    EXPECT_EQ(c.ops().TagGet(c.get(), 4), nullptr);
    EXPECT_EQ(c.ops().TagFind(c.get(), "wood", LWID_SURF)->id, 0);
    EXPECT_EQ(c.ops().TagFind(c.get(), "Wood", LWID_SURF), nullptr);
    EXPECT_EQ(c.ops().TagFreeAll(c.get()), LW_OK);
    EXPECT_EQ(c.ops().TagCount(c.get()), 0);
    // After the tags are freed the ids start again from 0.
    EXPECT_EQ(c.ops().TagAdd(c.get(), "x", 0), 0);
}

TEST(LWClips, EntriesKeepTheirIndicesDataAndNames) {
    // ClipAdd returns the position in the list, while the number passed in is the clip's own
    // index. After the three adds, positions 0, 1 and 2 hold the indices 3, 1 and -2.
    Context c;
    EXPECT_EQ(c.ops().ClipNextIndex(c.get()), 1);
    EXPECT_EQ(c.ops().ClipAdd(c.get(), 3), 0);
    EXPECT_EQ(c.ops().ClipAdd(c.get(), 1), 1);
    // The next index is one above the largest in use, whatever the order of adding: 3 and 1 give
    // 4. An empty list gives 1.
    EXPECT_EQ(c.ops().ClipNextIndex(c.get()), 4);
    EXPECT_EQ(c.ops().ClipAdd(c.get(), -2), 2);  // compared as unsigned: the largest
    // As an unsigned number -2 is 0xFFFFFFFE; one more is 0xFFFFFFFF, which reads as -1 in an
    // int32_t.
    EXPECT_EQ(c.ops().ClipNextIndex(c.get()), -1);
    EXPECT_EQ(c.ops().ClipCount(c.get()), 3);
    EXPECT_EQ(c.ops().ClipPosition(c.get(), 1), 1);
    // ClipPosition answers -1 for an index that no clip has, since 0 is a valid position.
    EXPECT_EQ(c.ops().ClipPosition(c.get(), 9), -1);
    EXPECT_EQ(c.ops().ClipSetData(c.get(), 0, 4, "abcd"), LW_OK);
    // The data is set at sizes 4, 2 and 6, so a shorter and a longer replacement are both tried.
    // size follows the last call and nothing of the old data is left in it.
    EXPECT_EQ(c.ops().ClipSetData(c.get(), 0, 2, "xy"), LW_OK);
    EXPECT_EQ(c.ops().ClipGet(c.get(), 0)->size, 2);
    EXPECT_EQ(c.ops().ClipSetData(c.get(), 0, 6, "123456"), LW_OK);
    EXPECT_EQ(memcmp(c.ops().ClipGet(c.get(), 0)->data, "123456", 6), 0);
    EXPECT_EQ(c.ops().ClipSetData(c.get(), 3, 1, "z"), LW_ERROR_PARAM);
    EXPECT_EQ(c.ops().ClipGet(c.get(), 3), nullptr);
    EXPECT_EQ(c.ops().ClipSetName(c.get(), 1, "Images/Wood.TGA"), LW_OK);
    EXPECT_EQ(c.ops().ClipSetName(c.get(), 5, "x"), LW_ERROR_PARAM);
    // Names are matched without regard to case, and the clip's own index is returned.
    EXPECT_EQ(c.ops().ClipFindByName(c.get(), "images/wood.tga"), 1);
    // The whole name has to match. Here a miss is 0, not -1 as in ClipPosition.
    EXPECT_EQ(c.ops().ClipFindByName(c.get(), "images/wood.tg"), 0);
    EXPECT_EQ(c.ops().ClipFreeAll(c.get()), LW_OK);
    EXPECT_EQ(c.ops().ClipCount(c.get()), 0);
}

TEST(LWEnvelopes, EntriesKeepTheirRawBodies) {
    Context c;
    // EnvelopeAdd returns the position, and the number passed in is kept in index: position 1
    // holds envelope 9. The later calls take positions.
    EXPECT_EQ(c.ops().EnvelopeAdd(c.get(), 7), 0);
    EXPECT_EQ(c.ops().EnvelopeAdd(c.get(), 9), 1);
    EXPECT_EQ(c.ops().EnvelopeCount(c.get()), 2);
    EXPECT_EQ(c.ops().EnvelopeSetData(c.get(), 1, 3, "abc"), LW_OK);
    EXPECT_EQ(c.ops().EnvelopeSetData(c.get(), 1, 5, "abcde"), LW_OK);
    LWEnvelopeEntry* e = c.ops().EnvelopeGet(c.get(), 1);
    EXPECT_EQ(e->index, 9);
    EXPECT_EQ(e->size, 5);
    // The body is raw bytes with its length in size, so it is compared by memory and not as a
    // string.
    EXPECT_EQ(memcmp(e->data, "abcde", 5), 0);
    EXPECT_EQ(c.ops().EnvelopeSetData(c.get(), 2, 1, "x"), LW_ERROR_PARAM);
    EXPECT_EQ(c.ops().EnvelopeGet(c.get(), 2), nullptr);
    EXPECT_EQ(c.ops().EnvelopeFreeAll(c.get()), LW_OK);
    EXPECT_EQ(c.ops().EnvelopeCount(c.get()), 0);
}

// ---- surfaces ----------------------------------------------------------------------------------------

TEST(LWSurfaces, TheListKeepsOneEntryPerName) {
    Context c;
    const char* wood = c.ops().SurfaceAdd(c.get(), "wood");
    EXPECT_STREQ(wood, "wood");
    // Adding a name that exists makes no entry and returns the stored name of the first one; the
    // comparison is by address.
    EXPECT_EQ(c.ops().SurfaceAdd(c.get(), "wood"), wood);
    c.ops().SurfaceAdd(c.get(), "stone");
    EXPECT_EQ(c.ops().SurfaceCount(c.get()), 2);
    EXPECT_EQ(c.ops().SurfaceGet(c.get(), 1)->name, std::string("stone"));
    EXPECT_EQ(c.ops().SurfaceGet(c.get(), 2), nullptr);
    EXPECT_EQ(c.ops().SurfaceFind(c.get(), "Wood"), nullptr);
    EXPECT_EQ(c.ops().SurfaceFind(c.get(), nullptr), nullptr);
    // The walk goes by name: null gives the first surface and each name gives the one after it.
    EXPECT_STREQ(c.ops().SurfaceNextName(c.get(), nullptr), "wood");
    EXPECT_STREQ(c.ops().SurfaceNextName(c.get(), "wood"), "stone");
    EXPECT_EQ(c.ops().SurfaceNextName(c.get(), "stone"), nullptr);
    // An unknown name ends the walk, just as the last surface does.
    EXPECT_EQ(c.ops().SurfaceNextName(c.get(), "none"), nullptr);
}

TEST(LWSurfaces, DataIsCopiedAndReplaced) {
    Context c;
    c.ops().SurfaceAdd(c.get(), "wood");
    EXPECT_EQ(c.ops().SurfaceSetData(c.get(), "wood", 4, "COLR"), LW_OK);
    // The second call replaces the four bytes by three, and dataSize must shrink with them.
    EXPECT_EQ(c.ops().SurfaceSetData(c.get(), "wood", 3, "xyz"), LW_OK);
    LWSurface* s = c.ops().SurfaceFind(c.get(), "wood");
    EXPECT_EQ(s->dataSize, 3);
    EXPECT_EQ(memcmp(s->data, "xyz", 3), 0);
    // Size 0 removes the data but keeps the surface, so s can still be read afterwards.
    EXPECT_EQ(c.ops().SurfaceSetData(c.get(), "wood", 0, nullptr), LW_OK);
    EXPECT_EQ(s->data, nullptr);
    // Setting data never makes a surface: a name without an entry is refused.
    EXPECT_EQ(c.ops().SurfaceSetData(c.get(), "none", 1, "x"), LW_ERROR_PARAM);
}

TEST(LWSurfaces, RenamingRenamesTheSurfaceTag) {
    Context c;
    c.ops().LayerAdd(c.get(), "");
    for (int i = 0; i < 3; ++i) c.Point(i, i, 1);
    c.ops().SurfaceAdd(c.get(), "wood");
    const int32_t p = c.Polygon({0, 1, 2}, "wood");
    EXPECT_EQ(c.ops().SurfaceRename(c.get(), "wood", "oak"), LW_OK);
    EXPECT_NE(c.ops().SurfaceFind(c.get(), "oak"), nullptr);
    // The polygon was not set again after the rename. The tag that holds its surface name was
    // renamed along with the surface, so it reads "oak".
    EXPECT_STREQ(c.ops().PolygonGet(c.get(), p)->surfaceName, "oak");
    // "wood" no longer exists after the first rename, so it can't be renamed again. An empty new
    // name and a null old name are refused too.
    EXPECT_EQ(c.ops().SurfaceRename(c.get(), "wood", "ash"), LW_ERROR_PARAM);
    EXPECT_EQ(c.ops().SurfaceRename(c.get(), "oak", ""), LW_ERROR_PARAM);
    EXPECT_EQ(c.ops().SurfaceRename(c.get(), nullptr, "x"), LW_ERROR_PARAM);
    EXPECT_EQ(c.ops().SurfaceFreeAll(c.get()), LW_OK);
    EXPECT_EQ(c.ops().SurfaceCount(c.get()), 0);
}

// ---- vertex maps, discontinuous maps, polygon tags ---------------------------------------------------

constexpr uint32_t TXUV = LWId('T', 'X', 'U', 'V');
constexpr uint32_t WGHT = LWId('W', 'G', 'H', 'T');
constexpr uint32_t PART = LWId('P', 'A', 'R', 'T');

TEST(LWVMaps, ValuesArePerPointAndReplaced) {
    Context c;
    c.ops().LayerAdd(c.get(), "");
    for (int i = 0; i < 3; ++i) c.Point(i, 0, 0);
    // The arguments are type, name and the number of floats for each point. The result is the
    // map's index, which VMapSet takes.
    EXPECT_EQ(c.ops().VMapAdd(c.get(), TXUV, "uv", 2), 0);
    EXPECT_EQ(c.ops().VMapAdd(c.get(), WGHT, "w", 0), 1);
    const float a[2] = {0.25f, 0.5f}, b[2] = {1, 2};
    EXPECT_EQ(c.ops().VMapSet(c.get(), 0, 2, a), LW_OK);
    EXPECT_EQ(c.ops().VMapSet(c.get(), 0, 2, b), LW_OK);
    LWVMap* uv = c.ops().VMapFind(c.get(), TXUV, "uv");
    ASSERT_NE(uv, nullptr);
    // count is the number of points with an entry, so setting point 2 twice leaves it at 1.
    EXPECT_EQ(uv->count, 1);
    float* v = c.ops().VMapGet(c.get(), uv, 2);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v[1], 2.0f);
    // Null means that the point is not in the map, which is different from a point whose values
    // are zero.
    EXPECT_EQ(c.ops().VMapGet(c.get(), uv, 1), nullptr);
    // A map of dimension 0 records membership only.
    EXPECT_EQ(c.ops().VMapSet(c.get(), 1, 0, nullptr), LW_OK);
    LWVMap* w = c.ops().VMapFind(c.get(), WGHT, "w");
    EXPECT_EQ(w->count, 1);
    // This map has no floats to look at, so membership is asked through LWVMapEntryOf, which gives
    // the point's entry number, here 0.
    EXPECT_EQ(LWVMapEntryOf(w, 0), 0);
    // Type 0 stands for every type, in the walk below as well.
    EXPECT_EQ(c.ops().VMapCount(c.get(), 0), 2);
    EXPECT_EQ(c.ops().VMapCount(c.get(), WGHT), 1);
    EXPECT_EQ(c.ops().VMapNext(c.get(), nullptr, WGHT), w);
    EXPECT_EQ(c.ops().VMapNext(c.get(), w, 0), nullptr);
    // Only maps 0 and 1 exist.
    EXPECT_EQ(c.ops().VMapSet(c.get(), 2, 0, a), LW_ERROR_PARAM);
    EXPECT_EQ(c.ops().VMapSet(c.get(), 0, 3, a), LW_ERROR_PARAM);  // not a point of the layer
}

TEST(LWVMaps, DeletingAndRenamingAVertexMapCarryTheDiscontinuousOne) {
    Context c;
    c.ops().LayerAdd(c.get(), "");
    for (int i = 0; i < 3; ++i) c.Point(i, 0, 0);
    c.Polygon({0, 1, 2});
    // With this map in front, the vertex map "uv" has index 1 while the discontinuous "uv" has
    // index 0. The two belong together by type and name, not by index.
    c.ops().VMapAdd(c.get(), WGHT, "first", 1);
    c.ops().VMapAdd(c.get(), TXUV, "uv", 2);
    c.ops().VMadAdd(c.get(), TXUV, "uv", 2);
    const float v[2] = {3, 4};
    // The arguments after the map are the point and then the polygon, here point 1 in polygon 0.
    c.ops().VMadSet(c.get(), 0, 1, 0, v);
    EXPECT_EQ(c.ops().VMapRename(c.get(), 1, "seams"), LW_OK);
    EXPECT_NE(c.ops().VMadFind(c.get(), TXUV, "seams"), nullptr);
    EXPECT_EQ(c.ops().VMapRename(c.get(), 2, "x"), LW_ERROR_PARAM);
    EXPECT_EQ(c.ops().VMapDelete(c.get(), 1), LW_OK);
    // Deleting the vertex map also removed the discontinuous map that had been renamed with it.
    EXPECT_EQ(c.ops().VMadCount(c.get(), 0), 0);
    EXPECT_EQ(c.ops().VMapCount(c.get(), 0), 1);
    EXPECT_EQ(c.ops().VMapNext(c.get(), nullptr, 0)->index, 0);
}

// A map is found by type and name as the walk of the maps in order finds it, through every change of the
// maps: the first of two of a name, another type's of that name apart, after renaming, deleting, freeing
// by type and adding again, for vertex and discontinuous maps alike.
TEST(LWVMaps, FindGivesTheFirstMapOfTheTypeAndNameThroughEveryChange) {
    Context c;
    c.ops().LayerAdd(c.get(), "");
    for (int i = 0; i < 3; ++i) c.Point(i, 0, 0);
    // Turns the found map into its index, or -1 for none, so that the same checks can run for both
    // sorts of map.
    const auto index = [&](bool mad, uint32_t type, const char* name) {
        if (mad) {
            LWVMad* m = c.ops().VMadFind(c.get(), type, name);
            return m ? m->index : -1;
        }
        LWVMap* m = c.ops().VMapFind(c.get(), type, name);
        return m ? m->index : -1;
    };
    // Both rounds use one context. The last step of a round frees its maps, so the vertex maps are
    // gone when the discontinuous ones are tested.
    for (const bool mad : {false, true}) {
        SCOPED_TRACE(mad ? "discontinuous" : "vertex");
        const auto add = [&](uint32_t type, const char* name) {
            return mad ? c.ops().VMadAdd(c.get(), type, name, 2) : c.ops().VMapAdd(c.get(), type, name, 2);
        };
        EXPECT_EQ(index(mad, TXUV, "a"), -1);
        add(TXUV, "a");
        add(WGHT, "a");
        add(TXUV, "a");
        add(TXUV, "b");
        // In order of adding the maps are "a" of TXUV, "a" of WGHT, a second "a" of TXUV, and "b".
        // The search gives 0 for the first of the two equal ones and 1 for the other type.
        EXPECT_EQ(index(mad, TXUV, "a"), 0);
        EXPECT_EQ(index(mad, WGHT, "a"), 1);
        EXPECT_EQ(index(mad, TXUV, "b"), 3);
        // The name is looked for before it exists and again after it is added. A remembered miss
        // would break the second search.
        EXPECT_EQ(index(mad, TXUV, "c"), -1);
        add(TXUV, "c");
        EXPECT_EQ(index(mad, TXUV, "c"), 4);
        if (!mad) {
            ASSERT_EQ(c.ops().VMapRename(c.get(), 0, "z"), LW_OK);
            // With map 0 renamed to "z", the second "a" at index 2 becomes the first of its name.
            EXPECT_EQ(index(mad, TXUV, "a"), 2);
            EXPECT_EQ(index(mad, TXUV, "z"), 0);
            ASSERT_EQ(c.ops().VMapDelete(c.get(), 0), LW_OK);
        } else {
            ASSERT_EQ(c.ops().VMadDelete(c.get(), 0), LW_OK);
        }
        // Either branch has removed map 0 and moved the others down by one: the WGHT map is now 0,
        // "a" is 1, "b" is 2 and "c" is 3.
        EXPECT_EQ(index(mad, TXUV, "a"), 1);
        EXPECT_EQ(index(mad, TXUV, "b"), 2);
        // A name changed in place by a host is found as the walk finds it.
        LWVMap* first = c.ops().VMapNext(c.get(), nullptr, 0);
        // In each round one of the two lists is empty and its pointer is null. The conditional on
        // the next line touches only the pointer of the round being run.
        LWVMad* firstMad = c.ops().VMadNext(c.get(), nullptr, 0);
        std::strcpy(mad ? firstMad->name : first->name, "w");
        // The write bypassed the operations, so a search that relied on names noted earlier would
        // still find "a" here.
        EXPECT_EQ(index(mad, WGHT, "a"), -1);
        EXPECT_EQ(index(mad, WGHT, "w"), 0);
        // This frees the maps of one type only. The WGHT map stays at index 0, and the next map
        // added gets 1.
        mad ? c.ops().VMadFree(c.get(), TXUV) : c.ops().VMapFree(c.get(), TXUV);
        EXPECT_EQ(index(mad, TXUV, "b"), -1);
        EXPECT_EQ(index(mad, WGHT, "w"), 0);
        add(TXUV, "b");
        EXPECT_EQ(index(mad, TXUV, "b"), 1);
        mad ? c.ops().VMadFree(c.get(), 0) : c.ops().VMapFree(c.get(), 0);
        EXPECT_EQ(index(mad, WGHT, "w"), -1);
    }
}

TEST(LWVMaps, DiscontinuousValuesOfManyPolygonsAtOnePoint) {
    Context c;
    c.ops().LayerAdd(c.get(), "");
    for (int i = 0; i < 3; ++i) c.Point(i, 0, 0);
    const int n = 3000;
    for (int q = 0; q < n; ++q) c.Polygon({0, 1, 2});
    const int32_t map = c.ops().VMadAdd(c.get(), TXUV, "uv", 2);
    // Set out of polygon order, then each again: the second set replaces.
    for (int pass = 0; pass < 2; ++pass)
        for (int k = 0; k < n; ++k) {
            // 7 and 3000 share no factor, so each pass visits every polygon once, but out of
            // order: 0, 7, 14, up to 2996, then 3.
            const int q = (k * 7) % n;
            // The first value names the polygon and the second the pass, so a misplaced or an old
            // value shows up below.
            const float v[2] = {float(q), float(pass)};
            ASSERT_EQ(c.ops().VMadSet(c.get(), map, 0, q, v), LW_OK);
        }
    LWVMad* uv = c.ops().VMadFind(c.get(), TXUV, "uv");
    // count is the number of points with values, not the number of values: all 3000 hang in the
    // chain of point 0.
    ASSERT_EQ(uv->count, 1);
    int k = 0;
    for (const LWVMadValue* node = uv->entries[0].values; node; node = node->next, ++k) {
        // Stops the test if the second pass appended nodes instead of replacing their values; the
        // chain would then have 6000.
        ASSERT_LT(k, n);
        EXPECT_EQ(node->polygon, (k * 7) % n);  // in the order first set
    }
    EXPECT_EQ(k, n);
    for (int q = 0; q < n; ++q) {
        const float* v = c.ops().VMadGet(c.get(), uv, 0, q);
        ASSERT_NE(v, nullptr) << q;
        EXPECT_EQ(v[0], float(q));
        EXPECT_EQ(v[1], 1.0f);
        // Point 1 is a corner of each polygon but was given no values.
        EXPECT_EQ(c.ops().VMadGet(c.get(), uv, 1, q), nullptr);
    }
}

TEST(LWVMaps, DiscontinuousValuesArePerPointAndPolygon) {
    Context c;
    c.ops().LayerAdd(c.get(), "");
    for (int i = 0; i < 4; ++i) c.Point(i, 0, 0);
    c.Polygon({0, 1, 2});
    c.Polygon({0, 2, 3});
    EXPECT_EQ(c.ops().VMadAdd(c.get(), TXUV, "uv", 2), 0);
    EXPECT_EQ(c.ops().VMadAdd(c.get(), WGHT, "w", 0), 1);
    // A polygon number means something only within one polygon list, so the map records which kind
    // its numbers refer to.
    EXPECT_EQ(c.ops().VMadFind(c.get(), TXUV, "uv")->polygonKind, LWID_FACE);
    const float a[2] = {1, 2}, b[2] = {5, 6};
    EXPECT_EQ(c.ops().VMadSet(c.get(), 0, 0, 0, a), LW_OK);
    EXPECT_EQ(c.ops().VMadSet(c.get(), 0, 0, 1, b), LW_OK);
    EXPECT_EQ(c.ops().VMadSet(c.get(), 0, 0, 1, a), LW_OK);  // replaced
    LWVMad* uv = c.ops().VMadFind(c.get(), TXUV, "uv");
    EXPECT_EQ(uv->count, 1);
    // The last set wrote a over b for polygon 1, so the value is 1 again and not 5.
    EXPECT_EQ(c.ops().VMadGet(c.get(), uv, 0, 1)[0], 1.0f);
    EXPECT_EQ(c.ops().VMadGet(c.get(), uv, 0, 2), nullptr);
    // Point 3 is not a corner of polygon 0 and has no values in this map.
    EXPECT_EQ(c.ops().VMadGet(c.get(), uv, 3, 0), nullptr);
    // Dimension 0: one node per pair, set twice.
    EXPECT_EQ(c.ops().VMadSet(c.get(), 1, 2, 1, nullptr), LW_OK);
    EXPECT_EQ(c.ops().VMadSet(c.get(), 1, 2, 1, nullptr), LW_OK);
    LWVMad* w = c.ops().VMadFind(c.get(), WGHT, "w");
    ASSERT_EQ(w->count, 1);
    // The dimension is 0, so the node itself is the record that point 2 and polygon 1 belong to
    // the map. The second set must find it and add no other.
    EXPECT_NE(w->entries[0].values, nullptr);
    EXPECT_EQ(w->entries[0].values->next, nullptr);
    EXPECT_EQ(c.ops().VMadClear(c.get(), 0), LW_OK);
    // Clearing empties the map but keeps it, so the pointer uv can still be used.
    EXPECT_EQ(uv->count, 0);
    EXPECT_EQ(c.ops().VMadGet(c.get(), uv, 0, 0), nullptr);
    EXPECT_EQ(c.ops().VMadSet(c.get(), 0, 0, 2, a), LW_ERROR_PARAM);  // not a polygon of the list
}

TEST(LWPTags, TablesGrowAndKeepTheirEntries) {
    Context c;
    c.ops().LayerAdd(c.get(), "");
    c.Point(0, 0, 0);
    // 2001 polygons put index 2000 far beyond the entries 5 to 9 that are set first, so the table
    // may have to grow in between and must keep them.
    for (int i = 0; i < 2001; ++i) c.Polygon({0});
    for (int32_t p = 5; p <= 9; ++p) EXPECT_STREQ(c.ops().PTagSetPolygon(c.get(), p, PART, "arm"), "arm");
    EXPECT_STREQ(c.ops().PTagSetPolygon(c.get(), 2000, PART, "leg"), "leg");
    LWPTag* table = c.ops().PTagNext(c.get(), nullptr, PART);
    ASSERT_NE(table, nullptr);
    // The table is indexed by polygon number, so it needs room for index 2000, which is 2001
    // entries.
    EXPECT_GE(table->capacity, 2001);
    for (int32_t p = 5; p <= 9; ++p) EXPECT_STREQ(c.ops().PTagOfPolygon(c.get(), table, p)->name, "arm");
    EXPECT_STREQ(c.ops().PTagOfPolygon(c.get(), table, 2000)->name, "leg");
    // Polygon 4 lies inside the table but was given no tag, and that reads as null.
    EXPECT_EQ(c.ops().PTagOfPolygon(c.get(), table, 4), nullptr);
    // This walk goes through the tables in which the polygon has a tag. Type 0 takes every type:
    // polygon 7 is in the table and polygon 3 is not yet.
    EXPECT_EQ(c.ops().PTagNextOfPolygon(c.get(), nullptr, 7, 0), table);
    EXPECT_EQ(c.ops().PTagNextOfPolygon(c.get(), nullptr, 3, 0), nullptr);
    // Copying gives polygon 3 the tags of polygon 7.
    EXPECT_EQ(c.ops().PTagCopyPolygon(c.get(), 7, 3), LW_OK);
    EXPECT_STREQ(c.ops().PTagOfPolygon(c.get(), table, 3)->name, "arm");
    EXPECT_EQ(c.ops().PTagSetPolygon(c.get(), 2001, PART, "x"), nullptr);  // not below the count
}

TEST(LWPTags, RemovingTablesRenumbersTheRest) {
    Context c;
    c.ops().LayerAdd(c.get(), "");
    EXPECT_EQ(c.ops().PTagNext(c.get(), nullptr, 0), nullptr);
    // PTagAdd makes a table on each call, even for a type that has one, so there are two PART
    // tables, at 0 and 2.
    c.ops().PTagAdd(c.get(), PART);
    c.ops().PTagAdd(c.get(), LWID_SURF);
    c.ops().PTagAdd(c.get(), PART);
    c.ops().PTagAdd(c.get(), LWId('C', 'O', 'L', 'R'));
    EXPECT_EQ(c.ops().PTagCount(c.get(), PART), 2);
    // Freeing goes by type and removes both PART tables. The other two move up to the indices 0
    // and 1.
    EXPECT_EQ(c.ops().PTagFree(c.get(), PART), LW_OK);
    ASSERT_EQ(c.ops().PTagCount(c.get(), 0), 2);
    EXPECT_EQ(c.ops().PTagGet(c.get(), 0)->type, LWID_SURF);
    EXPECT_EQ(c.ops().PTagGet(c.get(), 1)->index, 1);
    // Deleting goes by index. The last table moves from 1 to 0, so an index kept from before a
    // removal may name another table or none.
    EXPECT_EQ(c.ops().PTagDelete(c.get(), 0), LW_OK);
    EXPECT_EQ(c.ops().PTagGet(c.get(), 0)->index, 0);
    EXPECT_EQ(c.ops().PTagGet(c.get(), 0)->type, LWId('C', 'O', 'L', 'R'));
    EXPECT_EQ(c.ops().PTagGet(c.get(), 1), nullptr);
    EXPECT_EQ(c.ops().PTagDelete(c.get(), 1), LW_ERROR_PARAM);
}

} // namespace
