#include "n3dcore/readers/N3DLayerFinalize.h"

#include <unordered_map>
#include <utility>
#include <vector>

#include <Imath/ImathMatrixAlgo.h>

#include "n3dcore/mesh/N3DMesh.h"
#include "n3dcore/scene/N3DNode.h"
#include "n3dcore/scene/N3DNodeWalk.h"
#include "n3dcore/mesh/N3DObjectLayer.h"

namespace N3DCore {

using Imath::M44f;
using Imath::V3f;

namespace {

// The product of the initial local matrices from the node up to its root.
M44f WorldInitialProduct(N3DNode* node) {
    M44f product = node->GetInitialLocalMatrix();
    for (N3DNode* up = node->GetParent(); up; up = up->GetParent()) product = product * up->GetInitialLocalMatrix();
    return product;
}

V3f ScaleOf(const M44f& product) {
    V3f scale(1.0f), shear(0.0f);
    Imath::extractScalingAndShear(product, scale, shear, true);
    return scale;
}

} // namespace

bool FinalizeObjectLayer(N3DObjectLayer* layer, float sx, float sy, float sz) {
    if (!layer || !layer->root) return false;
    bool bound = false;
    const int32_t count = layer->GetMeshCount();
    for (int32_t i = 0; i < count && !bound; ++i) {
        const N3DMesh* mesh = layer->GetMesh(i);
        bound = mesh && mesh->boundNode;
    }
    if (!bound) return true;
    N3DNode* root = layer->root;
    BakeNodeTreeScale(root, V3f(sx, sy, sz));
    ScaleNodeMeshPoints(layer, root, sx, sy, sz);
    RestoreNodeInheritance(root);
    layer->UpdateBounds();
    return true;
}

void BakeNodeTreeScale(N3DNode* root, const V3f& factors) {
    root->BakeRotationAndScaleTree(factors);
    root->SetInitialScale(root->scale);
    const bool inherits = root->inheritrotation;
    if (inherits) root->BakeInheritedRotationTree();
    ScaleNodeTranslations(root);
    if (inherits) root->RestoreInheritedRotationTree();
    ResetNodeScales(root);
    root->CopyCurrentToInitial();
}

void ScaleNodeTranslations(N3DNode* node) {
    VisitSubtree(node, [](N3DNode& n) {
        const V3f t = n.trans;
        n.SetTranslation(V3f(t.x * n.scale.x, t.y * n.scale.y, t.z * n.scale.z));
    });
}

void ResetNodeScales(N3DNode* node) {
    if (node) node->SetScaleTree(V3f(1.0f, 1.0f, 1.0f));
}

void ScaleNodeMeshPoints(N3DObjectLayer* layer, N3DNode* node, float sx, float sy, float sz) {
    if (!layer) return;
    // Each node's meshes found once, in the layer's order.
    std::unordered_map<const N3DNode*, std::vector<N3DMesh*>> bound;
    const int32_t count = layer->GetMeshCount();
    for (int32_t i = 0; i < count; ++i)
        if (N3DMesh* mesh = layer->GetMesh(i); mesh && mesh->boundNode) bound[mesh->boundNode].push_back(mesh);
    if (!node) return;
    // From the root down, each node's initial world product made from its parent's: a chain's nodes are
    // not each multiplied up to the root.
    std::vector<std::pair<N3DNode*, M44f>> pending;
    pending.emplace_back(node, node->GetParent() ? WorldInitialProduct(node->GetParent()) : M44f());
    while (!pending.empty()) {
        auto [n, above] = pending.back();
        pending.pop_back();
        const M44f product = n->GetInitialLocalMatrix() * above;
        const auto& children = n->GetChildren();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (*it) pending.emplace_back(*it, product);
        const auto own = bound.find(n);
        if (own == bound.end()) continue;
        // One world scale per node: every point of its meshes gets the same factors.
        const V3f w = ScaleOf(product);
        const V3f factor(w.x * sx, w.y * sy, w.z * sz);
        for (N3DMesh* mesh : own->second)
            for (V3f& p : mesh->positions) p = V3f(p.x * factor.x, p.y * factor.y, p.z * factor.z);
    }
}

void RestoreNodeInheritance(N3DNode* node) {
    if (!node) return;
    // Each node back to its initial scale and inheriting in both poses, the subtree cleared once.
    node->RestoreInitialScaleTree();
    node->SetInheritRotationTree(true);
}

V3f GetNodeWorldScale(N3DNode* node) {
    if (!node) return V3f(1.0f);
    return ScaleOf(WorldInitialProduct(node));
}

} // namespace N3DCore
