/*
 * Checks how weighted shape deltas are added to a mesh's vertex lists, first through the free
 * function AddShapeDeltas and then through the shape manager of an N3DMesh. The manager morphs the
 * lists on request and keeps the results, so a change to the mesh shows up only after
 * ClearResults.
 */
#include <gtest/gtest.h>

#include "n3dcore/mesh/N3DMesh.h"

using namespace N3DCore;
using Imath::V3f;

// An empty index list means one delta per vertex, and otherwise delta k goes to vertex indices[k].
// In the sparse case indices {2, 0} at weight 2 change vertices 2 and 0 and leave vertex 1 alone.
// Lists whose lengths do not match add nothing, while an index out of range loses only its own
// delta.
TEST(N3DShapeManager, AddShapeDeltasTable) {
    const N3DVectorList base{V3f(0), V3f(0), V3f(0)};
    const V3f d(1, 2, 3);
    struct Case {
        const char* what;
        N3DVectorList deltas;
        std::vector<int32_t> indices;
        float weight;
        N3DVectorList expected;
    };
    const Case cases[] = {
        {"dense", {d, d, d}, {}, 0.5f, {d * 0.5f, d * 0.5f, d * 0.5f}},
        {"weight 0 with malformed lists", {d}, {0, 1, 2}, 0.0f, base},
        {"dense of another length", {d, d}, {}, 1.0f, base},
        {"empty dense", {}, {}, 1.0f, base},
        {"sparse", {d, d}, {2, 0}, 2.0f, {d * 2.0f, V3f(0), d * 2.0f}},
        {"sparse with mismatched counts", {d, d}, {1}, 1.0f, base},
        {"sparse indices outside the list", {d, d, d}, {3, -1, 1}, 1.0f, {V3f(0), d, V3f(0)}},
    };
    for (const Case& c : cases) {
        N3DVectorList result = base;
        AddShapeDeltas(base, c.deltas, c.weight, c.indices, result);
        EXPECT_EQ(result, c.expected) << c.what;
    }
}

TEST(N3DShapeManager, MorphedListsAndTheirCache) {
    N3DMesh mesh;
    mesh.positions = {V3f(0, 0, 0), V3f(1, 0, 0)};
    mesh.normals = {V3f(0, 0, 1), V3f(0, 0, 1)};
    mesh.vertexNormals = {V3f(0, 1, 0), V3f(0, 1, 0)};
    N3DShapeManager& m = *mesh.shapeManager;
    // Passing false only reads the cache, which is still empty, and passing true fills it.
    EXPECT_TRUE(m.GetPositions(false).empty()) << "no update on an empty cache";
    for (float w : {0.5f, 0.5f}) {
        auto* s = new N3DShape;
        s->weight = w;
        s->positionDeltas = {V3f(0, 2, 0)};
        s->positionIndices = {1};
        s->normalDeltas = {V3f(0, 0, -1), V3f(0, 0, -1)};
        s->directionDeltas = {V3f(1, 0, 0), V3f(1, 0, 0)};
        m.AddShape(s);
    }
    EXPECT_EQ(m.GetPositions(true), (N3DVectorList{V3f(0, 0, 0), V3f(1, 2, 0)})) << "two halves add the delta once";
    // The normal (0, 0, 1) plus twice half of (0, 0, -1) has length zero, so there is nothing to
    // normalize.
    EXPECT_EQ(m.GetNormals(true), (N3DVectorList{V3f(0, 0, 0), V3f(0, 0, 0)})) << "a zero normal stays zero";
    // A unit vector at right angles to the unit x delta gives a sum of length sqrt(2), so x
    // becomes 0.7071 after normalizing.
    const float h = std::sqrt(0.5f);
    EXPECT_NEAR(m.GetDirections(true)[0].x, h, 1e-6f);
    mesh.positions[0] = V3f(9, 9, 9);
    EXPECT_EQ(m.GetPositions(true)[0], V3f(0, 0, 0)) << "kept until cleared";
    mesh.deformedPositions = {V3f(1)};
    m.ClearResults();
    EXPECT_TRUE(mesh.deformedPositions.empty()) << "the mesh's caches go too";
    EXPECT_EQ(m.GetPositions(true)[0], V3f(9, 9, 9));

    N3DMesh other;
    other.positions = {V3f(0), V3f(0)};
    other.shapeManager->CopyShapesFrom(m);
    EXPECT_EQ(other.shapeManager->shapes.size(), 2u);
    EXPECT_EQ(other.shapeManager->mesh, &mesh) << "the copy takes the other manager's mesh";
    // Without this the manager would morph the first mesh's positions and vertex 1 would come out
    // as (1, 2, 0).
    other.shapeManager->mesh = &other;
    EXPECT_EQ(other.shapeManager->GetPositions(true)[1], V3f(0, 2, 0));
    other.shapeManager->Clear();
    EXPECT_FALSE(other.shapeManager->HasShapes());
    EXPECT_TRUE(other.shapeManager->morphedPositions.empty());
}
