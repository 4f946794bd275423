/*
 * Re-poses a node tree in a fixed order: Update records world rotations, lets the rig and the
 * chain replace some of them, writes them back from the parents down, and finally shifts the root
 * so the anchor stays put. The steps share recordedRotations, whose keys are untyped pointers, so
 * nodes of this tree and keys of the main map live side by side in it. The lookup methods
 * translate between the two layers through the special maps first and mainNodeMap second.
 */
#include "n3dcore/mesh/N3DLayerBinding.h"

#include "n3dcore/scene/N3DJointFrame.h"
#include "n3dcore/scene/N3DNode.h"
#include "n3dcore/scene/N3DNodeWalk.h"
#include "n3dcore/scene/N3DNotify.h"
#include "n3dcore/mesh/N3DObjectLayer.h"

namespace N3DCore {

using Imath::M33f;
using Imath::V3f;

N3DLayerBinding::N3DLayerBinding() = default;

N3DLayerBinding::~N3DLayerBinding() {
    // The rig goes first; left to the members' reverse declaration order, boundLayer would be
    // destroyed before it.
    rig.reset();
    boundLayer.reset();
}

bool N3DLayerBinding::OwnsNode(N3DNode* node) const {
    if (!node || !root) return false;
    return node->FindRoot(false) == root->FindRoot(false);
}

N3DNode* N3DLayerBinding::GetBoundRoot() const { return boundLayer ? boundLayer->root : nullptr; }

N3DBindingKey N3DLayerBinding::GetKeyOfNode(const N3DNode* node) const {
    if (!node) return nullptr;
    for (const auto& [key, value] : mainNodeMap) {
        if (value == node) return key;
    }
    return nullptr;
}

N3DNode* N3DLayerBinding::FindNodeForItem(N3DBindingKey item) const {
    if (!item) return nullptr;
    const auto it = itemMap.find(item);
    // An entry holding null counts as no entry and falls through to the main map.
    if (it != itemMap.end() && it->second) return it->second;
    const auto main = mainNodeMap.find(item);
    return main != mainNodeMap.end() ? main->second : nullptr;
}

N3DNode* N3DLayerBinding::FindNodeForNode(N3DNode* node) const {
    if (!node) return nullptr;
    const auto it = nodeMap.find(node);
    if (it != nodeMap.end() && it->second) return it->second;
    const auto main = mainNodeMap.find(node);
    return main != mainNodeMap.end() ? main->second : nullptr;
}

// The fallback runs the main map backwards: the key is taken as a mapped node and the result is
// the key that leads to it, or null.
N3DNode* N3DLayerBinding::FindNodeForName(N3DBindingKey key) const {
    const auto it = nameMap.find(key);
    if (it != nameMap.end() && it->second) return it->second;
    // The keys of the main map are the bound layer's nodes.
    return static_cast<N3DNode*>(const_cast<void*>(GetKeyOfNode(static_cast<const N3DNode*>(key))));
}

N3DNode* N3DLayerBinding::FindAnchor(bool keepGround) const {
    const std::vector<N3DNode*>* chainNodes = chain ? &chain->GetNodes() : nullptr;
    // Twist mode ignores keepGround and has no fallback beyond the chain's last node.
    if (twistMode) return chainNodes && !chainNodes->empty() ? chainNodes->back() : nullptr;
    N3DNode* anchor = nullptr;
    if (keepGround) {
        float lowest = 0.0f;
        for (N3DNode* node : groundCandidates) {
            if (!node) continue;
            const float y = node->GetWorldPosition().y;
            // The strict comparison keeps the first of several candidates at equal height.
            if (!anchor || y < lowest) {
                anchor = node;
                lowest = y;
            }
        }
    }
    if (!anchor && chainNodes && !chainNodes->empty()) anchor = chainNodes->front();
    return anchor;
}

void N3DLayerBinding::CollectWorldRotations(N3DNode* node) {
    VisitSubtree(node, [this](N3DNode& n) { recordedRotations[&n] = n.GetWorldRotation(); });
}

void N3DLayerBinding::CollectMappedRotations() {
    for (const auto& [key, node] : mainNodeMap) {
        // Stored under the key, not the node, and run after the rig, so it replaces an override
        // the rig set for the same key.
        if (node) recordedRotations[key] = node->GetWorldRotation();
    }
}

void N3DLayerBinding::ApplyChainRotations() {
    if (!chainRotationsOn || !chain) return;
    const Imath::M44f* reference = chain->GetReferenceMatrix();
    const std::vector<N3DNode*>& referenceNodes = chain->GetReferenceNodes();
    if (!reference || referenceNodes.empty() || !referenceNodes.front()) return;
    M33f r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) r[i][j] = (*reference)[j][i];
    }
    // r is the transposed reference rotation, so b is the turn from the reference to the reference
    // node's present pose. If the two agree, b is the identity and the named rotations are
    // recorded as they are.
    const M33f b = r * referenceNodes.front()->GetWorldRotation();
    for (N3DNode* node : listedNodes) {
        if (!node) continue;
        const auto it = namedRotations.find(node->name);
        if (it == namedRotations.end()) continue;
        M33f m;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) m[i][j] = it->second[i][j];
        }
        recordedRotations[node] = m * b;
    }
}

void N3DLayerBinding::ReapplyWorldRotations(N3DNode* node, bool fixedJoints) {
    // Parents first: each node's rotation is taken relative to its parent's new world rotation.
    VisitSubtree(node, [&](N3DNode& n) {
        // A fixed joint takes its angles from the lower limits, and a recorded rotation for it is
        // ignored.
        if (fixedJoints && n.IsJointFixed()) {
            M33f m;
            SwingTwistToMatrix33(V3f(n.anglelimitx.first, n.anglelimity.first, n.anglelimitz.first), m,
                                 n.anglereferencetype, n.anglelimitrottype);
            n.SetRotationFromMatrix(m);
            return;
        }
        const auto it = recordedRotations.find(&n);
        // Without a record the local rotation stays, so the node follows its parent.
        if (it == recordedRotations.end()) return;
        M33f e = it->second;
        if (N3DNode* parent = n.GetParent()) e = e * parent->GetWorldRotation().transposed();
        n.SetRotationFromMatrix(e);
    });
}

void N3DLayerBinding::Update(bool keepGround) {
    N3DNode* anchor = FindAnchor(keepGround);
    // Taken before any rotation changes, as the place the anchor returns to.
    const V3f p0 = anchor ? anchor->GetWorldPosition() : V3f(0.0f);
    recordedRotations.clear();
    CollectWorldRotations(root);
    if (rig) rig->RunRigStep(*this);
    if (!mainNodeMap.empty()) CollectMappedRotations();
    ApplyChainRotations();
    ReapplyWorldRotations(root, fixedJointsOn);
    if (anchor && root) {
        // The root's translation lives in its parent's frame (the world for a top node), not in its own
        // turned frame: only so does the anchor keep its place under a turned root.
        const V3f d = anchor->GetWorldPosition() - p0;
        const V3f local = root->GetParent() ? d * root->GetParent()->GetWorldRotation().transposed() : d;
        V3f t;
        root->GetScaledTranslation(t);
        // If the anchor rose from y 0 to y 2 under a parentless root, local is (0, 2, 0) and the
        // root's translation drops by 2.
        root->SetScaledTranslation(t - local);
    }
    SendNotify(2012, root);
}

} // namespace N3DCore
