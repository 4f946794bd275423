/*
 * Checks how a layer owns, finds and deletes its meshes and nodes, and how a scene looks things up
 * across several layers. Meshes enter a layer with a node of their own through AddMeshNode, or
 * through AddMeshToPart, and are then followed through lookups, bounds, poses and removal.
 * RemoveMesh leaves the mesh object to the caller, while its last argument decides whether nodes
 * go too. Destroying a layer deletes what it still holds, which is observed through nodes that
 * count their own destruction.
 */
#include <gtest/gtest.h>

#include "n3dcore/mesh/N3DLayerBinding.h"
#include "n3dcore/mesh/N3DMaterial.h"
#include "n3dcore/mesh/N3DMesh.h"
#include "n3dcore/scene/N3DNode.h"
#include "n3dcore/scene/N3DNotify.h"
#include "n3dcore/mesh/N3DObjectLayer.h"
#include "n3dcore/scene/N3DPose.h"
#include "n3dcore/scene/N3DScene.h"

using namespace N3DCore;
using Imath::V3f;

namespace {

// Builds a right triangle in the plane z = 0 with legs of length 1, so its box is known in
// advance: Triangle(2) spans (2, 0, 0) to (3, 1, 0). The caller owns the mesh until a layer takes
// it.
N3DMesh* Triangle(float x) {
    auto* mesh = new N3DMesh;
    mesh->positions = {V3f(x, 0, 0), V3f(x + 1, 0, 0), V3f(x, 1, 0)};
    mesh->indices = {0, 1, 2};
    return mesh;
}

// Adds one to the caller's counter on destruction, so a node deleted too early or left alive shows
// up as a wrong number. The counter must outlive the node.
struct CountedNode : N3DNode {
    explicit CountedNode(int* deaths) : deaths(deaths) {}
    ~CountedNode() override { ++*deaths; }
    int* deaths;
};

} // namespace

TEST(N3DObjectLayer, MeshNodesAreNamedByTheMeshCount) {
    N3DObjectLayer layer;
    N3DMesh* first = Triangle(0);
    N3DNode* node = layer.AddMeshNode(first);
    ASSERT_NE(layer.root, nullptr);
    EXPECT_TRUE(layer.root->name.Equals(N3DString("__GroupRoot")));
    EXPECT_TRUE(node->name.Equals(N3DString("__RigidRoot000")));
    EXPECT_TRUE(first->boundNodeName.Equals(node->name));
    EXPECT_EQ(first->boundNode, node);
    // The first mesh took number 000, so i equals the mesh count before each add. The number is
    // padded to three digits but not cut to them: 10 gives 010, and 1000 gives four digits.
    for (int i = 1; i < 1001; ++i) {
        N3DNode* n = layer.AddMeshNode(new N3DMesh);
        if (i == 10) {
            EXPECT_TRUE(n->name.Equals(N3DString("__RigidRoot010")));
        } else if (i == 1000) {
            EXPECT_TRUE(n->name.Equals(N3DString("__RigidRoot1000")));
        }
    }
    EXPECT_EQ(layer.GetMeshCount(), 1001);
    EXPECT_TRUE(layer.OwnsNode(node));
    EXPECT_FALSE(layer.OwnsNode(nullptr));
}

TEST(N3DObjectLayer, LayerIdsAreConsecutive) {
    N3DObjectLayer a, b, c;
    // Ids are compared as differences because layers made by earlier tests in the same process may
    // already have used up lower numbers.
    EXPECT_EQ(b.GetId(), a.GetId() + 1);
    EXPECT_EQ(c.GetId(), a.GetId() + 2);
}

TEST(N3DObjectLayer, MeshLookupsRunThroughTheGroups) {
    N3DObjectLayer layer;
    N3DMesh* own = Triangle(0);
    layer.AddMeshToPart(own, -1, -1);
    // Lookup follows the order of this key list, not the numeric order of the map. The layer's own
    // mesh is index 0, group 7 supplies index 1, and group 3 supplies 2 and 3.
    layer.meshGroups.keys = {7, 3, 9};
    N3DMesh* g7 = Triangle(1);
    N3DMesh* g3a = Triangle(2);
    N3DMesh* g3b = Triangle(3);
    layer.meshGroups.groups[7].meshes = {g7};
    layer.meshGroups.groups[3].meshes = {g3a, g3b};
    EXPECT_EQ(layer.GetMeshCount(), 4);
    EXPECT_EQ(layer.GetMesh(-1), nullptr);
    EXPECT_EQ(layer.GetMesh(0), own);
    EXPECT_EQ(layer.GetMesh(1), g7);
    EXPECT_EQ(layer.GetMesh(2), g3a);
    EXPECT_EQ(layer.GetMesh(3), g3b);
    EXPECT_EQ(layer.GetMesh(4), nullptr);
    // Key 9 was listed without a group, and the lookups above created an empty one. Walking the
    // groups can therefore change the map.
    EXPECT_EQ(layer.meshGroups.groups.count(9), 1u) << "a key missing from the map gets an empty group";
    EXPECT_EQ(layer.ClearDeformCaches(), 4);
}

TEST(N3DObjectLayer, PartTable) {
    N3DObjectLayer layer;
    N3DMesh* m[5];
    for (int i = 0; i < 5; ++i) m[i] = Triangle(float(i));
    // A null mesh is ignored: six calls are made, yet the mesh list ends with five entries.
    layer.AddMeshToPart(nullptr, 0, 0);
    layer.AddMeshToPart(m[0], 2, 1);
    layer.AddMeshToPart(m[1], 2, 1);
    // A sub-index of -1 appends a new sub-list to the part. Part 2 already has sub-lists 0 (empty
    // filler) and 1, so m[2] lands in 2; part 0 is still empty, so m[3] opens sub-list 0 and m[4]
    // joins it there.
    layer.AddMeshToPart(m[2], 2, -1);
    layer.AddMeshToPart(m[3], 0, -1);
    layer.AddMeshToPart(m[4], 0, 0);
    ASSERT_EQ(layer.partTable.size(), 3u);
    ASSERT_EQ(layer.partTable[2].size(), 3u);
    EXPECT_TRUE(layer.partTable[2][0].empty());
    EXPECT_EQ(layer.partTable[2][1], (std::vector<N3DMesh*>{m[0], m[1]}));
    EXPECT_EQ(layer.partTable[2][2], (std::vector<N3DMesh*>{m[2]}));
    EXPECT_EQ(layer.partTable[0][0], (std::vector<N3DMesh*>{m[3], m[4]}));
    EXPECT_EQ(layer.meshes.size(), 5u);
    // Position 1 removes one entry; position 0 the whole sub-list.
    layer.RemoveMesh(m[1], 2, 1, 1, true);
    EXPECT_EQ(layer.partTable[2][1], (std::vector<N3DMesh*>{m[0]}));
    EXPECT_FALSE(layer.ContainsMesh(m[1]));
    // Removal took the mesh out of the layer without deleting it, so the test has to do that
    // itself.
    delete m[1];
    // With position 0 no mesh is needed to name the target. Sub-list 1 is erased from the row, not
    // just emptied, so the list holding m[2] moves down from index 2 to 1.
    layer.RemoveMesh(nullptr, 2, 1, 0, true);
    EXPECT_EQ(layer.partTable[2].size(), 2u);
    EXPECT_EQ(layer.partTable[2][1], (std::vector<N3DMesh*>{m[2]}));
    // Part 0 has a single sub-list, holding m[3] and m[4]; dropping it empties the row, but the
    // row itself stays in the table.
    layer.RemoveMesh(nullptr, 0, -1, 0, true);
    EXPECT_TRUE(layer.partTable[0].empty());
    // Part 5 lies beyond the three rows of the table, and the call has to return without touching
    // it.
    layer.RemoveMesh(nullptr, 5, 0, 0, true);
}

TEST(N3DObjectLayer, DeletingAMeshKeepsNodesSharedWithOthers) {
    int deaths = 0;
    auto layer = std::make_unique<N3DObjectLayer>();
    auto* root = new N3DNode;
    layer->SetRoot(root);
    auto* own = new CountedNode(&deaths);
    auto* below = new CountedNode(&deaths);
    auto* shared = new CountedNode(&deaths);
    // The chain is root, own, below, shared. Mesh a claims own and mesh b claims shared, while
    // below is claimed by neither and is reached only as a descendant of own.
    root->AddChild(own);
    own->AddChild(below);
    below->AddChild(shared);
    N3DMesh* a = Triangle(0);
    N3DMesh* b = Triangle(1);
    layer->AddMeshToPart(a, -1, -1);
    layer->AddMeshToPart(b, -1, -1);
    layer->nodesByMesh[a] = {own};
    layer->nodesByMesh[b] = {shared};
    auto* wa = new N3DWeightMap;
    wa->node = below;
    b->weightMaps.push_back(wa);
    auto* wb = new N3DWeightMap;
    wb->node = shared;
    b->weightMaps.push_back(wb);
    // Deleting the nodes of a takes the subtree under own, but shared must be cut loose first
    // because b still claims it. Otherwise b's entry and weight map would point at a deleted node.
    layer->RemoveMesh(a, -1, -1, 0, true);
    delete a;
    EXPECT_EQ(deaths, 2) << "own and below go";
    // This weight map belongs to b, not to the removed mesh, so the pointers of the remaining
    // meshes have to be cleared as well.
    EXPECT_EQ(wa->node, nullptr) << "a weight map on a deleted node loses it";
    EXPECT_EQ(wb->node, shared);
    EXPECT_EQ(shared->GetParent(), nullptr);
    EXPECT_TRUE(root->GetChildren().empty());
    EXPECT_EQ(layer->nodesByMesh.count(a), 0u);
    layer.reset();
    EXPECT_EQ(deaths, 3) << "the shared node goes with its own mesh";
}

TEST(N3DObjectLayer, DetachAndRemoveWithoutDeletingNodes) {
    N3DObjectLayer layer;
    // The bone lives on the stack, so the removal below must not delete it.
    N3DNode bone;
    bone.SetName(N3DString("bone"));
    N3DMesh* mesh = Triangle(0);
    layer.AddMeshNode(mesh);
    auto* map = new N3DWeightMap;
    map->node = &bone;
    map->nodeId = 4;
    map->vertices = {0};
    map->weights = {1.0f};
    mesh->weightMaps.push_back(map);
    layer.weightMapsByMesh[mesh] = {map};
    layer.RemoveMesh(mesh, -1, -1, 0, false);
    EXPECT_EQ(mesh->boundNode, nullptr);
    EXPECT_EQ(mesh->boundNodeId, -1);
    // The map takes over the bone's name when it is detached, so the link is still known by name
    // after the id has been reset to -1.
    EXPECT_TRUE(map->name.Equals(N3DString("bone")));
    EXPECT_EQ(map->nodeId, -1);
    EXPECT_TRUE(layer.weightMapsByMesh.empty());
    EXPECT_EQ(layer.GetMeshCount(), 0);
    delete mesh;
}

TEST(N3DObjectLayer, GroupsDeleteTheirMeshesAndNodes) {
    int deaths = 0;
    {
        N3DObjectLayer layer;
        auto* root = new N3DNode;
        layer.SetRoot(root);
        auto* groupNode = new CountedNode(&deaths);
        // The node is now reachable in two ways, as a child of the root and through the group's
        // node list. The layer's destructor at the end of this block must delete it once.
        root->AddChild(groupNode);
        layer.meshGroups.keys = {1};
        layer.meshGroups.groups[1].nodes = {groupNode};
        layer.meshGroups.groups[1].meshes = {Triangle(0)};
        layer.meshGroups.groups[1].id = 5;
    }
    EXPECT_EQ(deaths, 1) << "deleted once, though it hung in the tree";
}

TEST(N3DObjectLayer, DefaultsPoseAndBounds) {
    N3DObjectLayer layer;
    EXPECT_TRUE(layer.visible);
    EXPECT_TRUE(layer.pickable);
    EXPECT_TRUE(layer.showAllBones);
    EXPECT_EQ(layer.attachedPointScale, -1.0f);
    const N3DColorRGB white{1, 1, 1}, grey{0.4f, 0.4f, 0.4f};
    EXPECT_EQ(layer.overrideMaterial->colors[N3DMaterial::kDiffuse], white);
    EXPECT_EQ(layer.overrideMaterial->colors[N3DMaterial::kSpecular], grey);
    N3DMesh* mesh = Triangle(2);
    N3DNode* node = layer.AddMeshNode(mesh);
    // The offset of 5 along z does not appear in the boxes below: the node's box is taken from the
    // mesh positions as they are stored.
    node->SetTranslation(V3f(0, 0, 5));
    mesh->AssignDominantNodes();
    layer.UpdateBounds();
    EXPECT_EQ(node->bounds.min, V3f(2, 0, 0));
    EXPECT_EQ(node->bounds.max, V3f(3, 1, 0));
    // No vertex is assigned to the root, so its box stays empty and does not grow to enclose its
    // child's box.
    EXPECT_TRUE(layer.root->bounds.isEmpty());
    layer.StorePose();
    ASSERT_EQ(layer.pose->GetRoots().size(), 1u);
    EXPECT_EQ(layer.pose->GetRoots()[0]->GetChildren().size(), 1u);
    EXPECT_TRUE(layer.BuildVertexInfluences());
    // One entry for each of the triangle's three vertices.
    EXPECT_EQ(mesh->influences.entries.size(), 3u);
    std::unique_ptr<N3DObjectLayer> made(GetObjectLayerFactory()->Create());
    EXPECT_EQ(made->GetMeshCount(), 0);
}

TEST(N3DScene, LookupsOverLayers) {
    N3DScene scene;
    auto* a = new N3DObjectLayer;
    auto* b = new N3DObjectLayer;
    scene.AddLayer(a);
    scene.AddLayer(b);
    N3DNode* na = a->AddMeshNode(Triangle(0));
    a->AddMeshNode(Triangle(1));
    b->AddMeshToPart(Triangle(10), -1, -1);
    EXPECT_EQ(scene.GetMeshCount(), 3);
    // Indices run on from layer to layer: a holds 0 and 1, so 2 is the first mesh of b.
    EXPECT_EQ(scene.GetMesh(2), b->meshes[0]);
    EXPECT_EQ(scene.GetMesh(3), nullptr);
    // AddMeshToPart gives b no root node, so the root of a is the only one counted.
    EXPECT_EQ(scene.GetRootCount(), 1);
    EXPECT_EQ(scene.GetRoot(0), a->root);
    EXPECT_EQ(scene.GetRoot(1), nullptr);
    EXPECT_EQ(scene.FindLayerOfNode(na, false), a);
    auto* attached = new N3DAttachedNode;
    b->attachedNodes.push_back(attached);
    EXPECT_EQ(scene.FindLayerOfNode(attached, false), b);
    // b is bound to a layer that owns another tree.
    b->binding = std::make_unique<N3DLayerBinding>();
    b->binding->boundLayer = std::make_unique<N3DObjectLayer>();
    N3DNode* boundNode = b->binding->boundLayer->AddMeshNode(Triangle(5));
    EXPECT_EQ(scene.FindLayerOfNode(boundNode, false), nullptr);
    // With the flag set, the search also enters bound layers, but it returns the scene layer
    // holding the binding, not the bound layer that owns the node.
    EXPECT_EQ(scene.FindLayerOfNode(boundNode, true), b);
    EXPECT_TRUE(scene.IsNodeOfBoundLayer(boundNode));
    EXPECT_FALSE(scene.IsNodeOfBoundLayer(na));
    const Imath::Box3f box = scene.GetMeshBounds(true);
    EXPECT_EQ(box.min, V3f(0, 0, 0));
    // The triangle at 10 reaches x = 11 and sets the far corner.
    EXPECT_EQ(box.max, V3f(11, 1, 0));
    b->meshes[0]->visible = false;
    // With the mesh of b hidden, the second triangle of a sets the limit at 1 + 1 = 2. The bound
    // layer's triangle, which reaches x = 6, does not count here.
    EXPECT_EQ(scene.GetMeshBounds(false).max, V3f(2, 1, 0));
    N3DObjectLayer stranger;
    // A layer that was not added to the scene is refused, and the current layer stays unset.
    EXPECT_FALSE(scene.SetCurrentLayer(&stranger, false));
    EXPECT_EQ(scene.GetCurrentLayer(), nullptr);
    EXPECT_TRUE(scene.SetCurrentLayer(b, false));
    // Once a current layer is set, counts and indices cover that layer alone: one mesh and no
    // root.
    EXPECT_EQ(scene.GetMeshCount(), 1);
    EXPECT_EQ(scene.GetRootCount(), 0);
    EXPECT_EQ(scene.GetRoot(0), nullptr);
    EXPECT_EQ(scene.FindLayerById(b->GetId()), b);
}

TEST(N3DObjectLayer, InvertProjectionOfAZeroScaleIsTheIdentity) {
    Imath::M44f p;
    // A default M44f is the identity, so clearing this element leaves a matrix with no inverse.
    p[0][0] = 0.0f;
    EXPECT_EQ(InvertProjectionMatrix(p), Imath::M44f());
}
