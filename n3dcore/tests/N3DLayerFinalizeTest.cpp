/*
 * Checks that FinalizeObjectLayer moves the load's per-axis factors into mesh points and node
 * translations and leaves node scales at 1. The tests build a layer with AddMesh, change values on
 * the bound nodes, finalise, and read points, nodes and bounds back. Comparisons are exact, which
 * works because the inputs and their products are whole numbers or halves.
 */
#include <gtest/gtest.h>

#include "n3dcore/readers/N3DLayerFinalize.h"
#include "n3dcore/mesh/N3DMesh.h"
#include "n3dcore/scene/N3DNode.h"
#include "n3dcore/mesh/N3DObjectLayer.h"

using namespace N3DCore;
using Imath::V3f;

namespace {

// As the readers leave a layer: a root with one node per mesh.
N3DMesh* AddMesh(N3DObjectLayer& layer, std::vector<V3f> points) {
    auto* mesh = new N3DMesh;
    mesh->positions = std::move(points);
    // One triangle, so a caller must pass at least three points.
    mesh->indices = {0, 1, 2};
    layer.AddMeshNode(mesh);
    mesh->AssignDominantNodes();
    return mesh;
}

} // namespace

TEST(N3DLayerFinalize, NullOrRootlessLayersFail) {
    EXPECT_FALSE(FinalizeObjectLayer(nullptr, 1, 1, 1));
    N3DObjectLayer layer;
    EXPECT_FALSE(FinalizeObjectLayer(&layer, 100, 100, 100));
}

TEST(N3DLayerFinalize, LayerWithoutBoundMeshesIsLeftAlone) {
    N3DObjectLayer layer;
    N3DMesh* mesh = AddMesh(layer, {V3f(1, 2, 3), V3f(0), V3f(1, 0, 0)});
    // The mesh stays in the layer, but without a bound node its points keep their values despite
    // the factors of 100, and the call still answers true.
    mesh->boundNode = nullptr;
    EXPECT_TRUE(FinalizeObjectLayer(&layer, 100, 100, 100));
    EXPECT_EQ(mesh->positions[0], V3f(1, 2, 3));
}

TEST(N3DLayerFinalize, ScaleMovesIntoPointsAndTranslations) {
    N3DObjectLayer layer;
    N3DMesh* a = AddMesh(layer, {V3f(1, 2, -3), V3f(0), V3f(0.5f, 0, 0)});
    N3DMesh* b = AddMesh(layer, {V3f(-1, -1, -1), V3f(2, 2, 2), V3f(0, 1, 0)});
    a->boundNode->SetTranslation(V3f(0.5f, 0, 0));
    ASSERT_TRUE(FinalizeObjectLayer(&layer, 100, 100, 100));
    EXPECT_EQ(a->positions[0], V3f(100, 200, -300));
    EXPECT_EQ(b->positions[1], V3f(200, 200, 200));
    for (N3DNode* node : {layer.root, a->boundNode, b->boundNode}) {
        EXPECT_EQ(node->scale, V3f(1, 1, 1));
        EXPECT_EQ(node->initialscale, V3f(1, 1, 1));
        EXPECT_TRUE(node->inheritrotation);
        EXPECT_TRUE(node->initialinheritrotation);
        // A world scale of 1 shows that no ancestor holds a leftover factor either.
        EXPECT_EQ(GetNodeWorldScale(node), V3f(1, 1, 1));
    }
    EXPECT_EQ(a->boundNode->trans, V3f(50, 0, 0));
    EXPECT_EQ(a->boundNode->initialtrans, V3f(50, 0, 0));
    // Bounds are recomputed from the scaled points.
    EXPECT_EQ(b->boundNode->bounds.min, V3f(-100, -100, -100));
    EXPECT_EQ(b->boundNode->bounds.max, V3f(200, 200, 200));
}

TEST(N3DLayerFinalize, UnevenFactorsScaleEachAxis) {
    N3DObjectLayer layer;
    N3DMesh* a = AddMesh(layer, {V3f(1, 1, 1), V3f(0), V3f(1, 0, 0)});
    a->boundNode->SetTranslation(V3f(1, 1, 1));
    // Three different factors, so that a mix-up of axes would show.
    ASSERT_TRUE(FinalizeObjectLayer(&layer, 1, 2, 3));
    EXPECT_EQ(a->positions[0], V3f(1, 2, 3));
    EXPECT_EQ(a->boundNode->trans, V3f(1, 2, 3));
}

TEST(N3DLayerFinalize, NodeScaleIsFoldedIntoItsMeshes) {
    N3DObjectLayer layer;
    N3DMesh* a = AddMesh(layer, {V3f(1, 1, 1), V3f(0), V3f(1, 0, 0)});
    a->boundNode->SetScale(V3f(2, 2, 2));
    a->boundNode->SetTranslation(V3f(1, 0, 0));
    // The node's scale of 2 and the factor of 10 both reach the translation, 1 * 2 * 10 = 20,
    // while the points take 1 * 10 = 10.
    ASSERT_TRUE(FinalizeObjectLayer(&layer, 10, 10, 10));
    EXPECT_EQ(a->boundNode->scale, V3f(1, 1, 1));
    EXPECT_EQ(a->boundNode->trans, V3f(20, 0, 0));
    // The node's own scale went into its translation; the points get the load's factors.
    EXPECT_EQ(a->positions[0], V3f(10, 10, 10));
}
