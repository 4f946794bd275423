/*
 * Turns joints by giving nodes new world rotations, with no solver state kept between calls.
 * TwistJoint and RotateParentAboutAxis make one turn each: they map the node to the layer's
 * binding, turn through TurnParent and then refresh the layer. The two chain functions share
 * RunChainPasses, a cyclic coordinate descent that gathers its joints once but reads positions
 * afresh at each joint, so each turn builds on the ones before. A turn that is not finite is
 * dropped before it reaches a node.
 */
#include "n3dcore/ik/N3DDirectTurning.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include <Imath/ImathMatrix.h>
#include <Imath/ImathQuat.h>

#include "n3dcore/ik/N3DIKRoute.h"
#include "n3dcore/mesh/N3DLayerBinding.h"
#include "n3dcore/mesh/N3DObjectLayer.h"
#include "n3dcore/scene/N3DJointFrame.h"
#include "n3dcore/scene/N3DJointLimits.h"
#include "n3dcore/scene/N3DNode.h"
#include "n3dcore/tools/N3DSelector.h"

namespace N3DCore {

namespace {

// Turns the node in world space by q about the pivot, limited in the node's parent when asked.
void TurnAboutPoint(N3DNode* node, const V3f& pivot, const Imath::Quatf& q, bool limit) {
    M44f rotation;
    RotationAboutPoint(rotation, pivot, q);
    // The limit has to act on the matrix before the node takes it.
    if (limit) LimitWorldMatrixInParent(node, rotation);
    node->SetWorldRotationFromMatrix44(rotation);
}

N3DNode* MappedNode(N3DNode* node, N3DObjectLayer* layer) {
    if (!layer || !layer->binding) return node;
    N3DNode* mapped = layer->binding->FindNodeForNode(node);
    // A node the binding does not know is turned itself.
    return mapped ? mapped : node;
}

void RefreshLayer(N3DObjectLayer* layer) {
    if (!layer || !layer->binding) return;
    layer->binding->Update(false);
    layer->OnBindingUpdated();
}

bool IsFiniteTurn(const Imath::Quatf& q) { return std::isfinite(q.r) && IsFiniteIKPoint(q.v); }

// False, and nothing turned, for an axis without a direction or anything not finite: a NaN turn would
// spread to every node below.
bool TurnParent(N3DNode* node, N3DNode* turned, const V3f& axis, float angle, bool childFollows, bool limit) {
    if (!IsFiniteIKPoint(axis) || !std::isfinite(angle) || !(axis.length2() > 0.0f)) return false;
    // The pivot is the parent's position even when TwistJoint passes the node itself as the one to
    // turn. Callers have already checked that the parent exists.
    const V3f pivot = node->GetParent()->GetWorldPosition();
    if (!IsFiniteIKPoint(pivot)) return false;
    Imath::Quatf q;
    q.setAxisAngle(axis.normalized(), angle);
    if (!IsFiniteTurn(q)) return false;
    TurnAboutPoint(turned, pivot, q, limit);
    if (!childFollows) {
        // For a unit quaternion, negating the vector part gives the inverse turn.
        Imath::Quatf back = q;
        back.v = -back.v;
        TurnAboutPoint(node, pivot, back, false);
    }
    return true;
}

V3f XAxisOf(N3DNode* node) {
    const M44f& m = node->GetWorldMatrix();
    return V3f(m[0][0], m[0][1], m[0][2]);
}

// Walks up from the effector's parent. Nodes without isik are passed over but do not end the walk,
// and the topmost skeleton node is left out because its parent is not a skeleton node. With append
// the joint nearest the effector comes first, otherwise the one farthest up.
std::deque<N3DNode*> GatherChain(N3DNode* effector, N3DNode* stopNode, bool append) {
    std::deque<N3DNode*> chain;
    for (N3DNode* n = effector ? effector->GetParent() : nullptr;
         n && n->isskeleton && n->GetParent() && n->GetParent()->isskeleton; n = n->GetParent()) {
        if (n->isik) {
            if (append) chain.push_back(n);
            else chain.push_front(n);
        }
        // Tested after the node is added, so the stop node can be a joint of the chain itself. A
        // stop node that is null or not on the way lets the walk run to the top.
        if (n == stopNode) break;
    }
    return chain;
}

// A target that is not finite turns nothing, as the chain solver refuses it.
int32_t RunChainPasses(N3DNode* effector, const V3f& target, N3DNode* stopNode, int32_t passes, bool append,
                       bool spread, bool limit) {
    if (!IsFiniteIKPoint(target)) return 0;
    // A null effector gives an empty chain, so the loops below never use it.
    const std::deque<N3DNode*> chain = GatherChain(effector, stopNode, append);
    for (int32_t pass = 0; pass < passes; ++pass) {
        int32_t k = int32_t(chain.size());
        for (N3DNode* joint : chain) {
            const V3f at = joint->GetWorldPosition();
            const V3f toEffector = effector->GetWorldPosition() - at;
            const V3f toTarget = target - at;
            // Counted before any skip, so a joint that does not turn still uses up its place. In a
            // chain of three the shares are 3, 2, 1: the first joint makes a third of its turn,
            // the second half, the last all of it.
            const int32_t share = k--;
            // Without a direction on either side there is no turn to make.
            if (toEffector.length2() <= 0.0f || toTarget.length2() <= 0.0f) continue;
            Imath::Quatf q;
            q.setRotation(toEffector, toTarget);
            if (spread) {
                // Rounding can push r just past 1, where acos would give NaN.
                const float w = std::clamp(q.r, -1.0f, 1.0f);
                const float angle = 2.0f * std::acos(w) / float(share);
                // No vector part means no axis to normalize: the joint already points at the
                // target.
                if (q.v.length2() <= 0.0f) continue;
                q.setAxisAngle(q.v.normalized(), angle);
            }
            if (!IsFiniteTurn(q) || !IsFiniteIKPoint(at)) continue;
            TurnAboutPoint(joint, at, q, limit);
        }
    }
    // Counts the joints gathered, whether or not they were turned.
    return int32_t(chain.size());
}

} // namespace

bool TwistJoint(N3DNode* node, N3DObjectLayer* layer, float angle, bool childFollows, bool applyLimits) {
    if (!node) return false;
    node = MappedNode(node, layer);
    N3DNode* turned = node->GetParent();
    if (!turned) return false;
    // When limits apply and the node has type 3, the node itself turns, about its parent's x axis.
    // Otherwise the parent turns about its own x axis, or about the grandparent's if the parent
    // has type 3.
    if (applyLimits && node->anglelimitrottype == 3) turned = node;
    N3DNode* frame = turned->anglelimitrottype == 3 ? turned->GetParent() : turned;
    if (!frame) return false;
    if (!TurnParent(node, turned, XAxisOf(frame), angle, childFollows, applyLimits)) return false;
    // Runs only after a turn was made, so a refused turn leaves the layer alone.
    RefreshLayer(layer);
    return true;
}

bool RotateParentAboutAxis(N3DNode* node, N3DObjectLayer* layer, const V3f& axis, float angle, bool childFollows,
                           bool applyLimits) {
    if (!node) return false;
    node = MappedNode(node, layer);
    N3DNode* turned = node->GetParent();
    if (!turned) return false;
    if (!TurnParent(node, turned, axis, angle, childFollows, applyLimits)) return false;
    RefreshLayer(layer);
    return true;
}

int32_t ChainCcdToTarget(N3DNode* effector, const V3f& target, N3DNode* stopNode, int32_t passes, bool append,
                         bool spread) {
    return RunChainPasses(effector, target, stopNode, passes, append, spread, true);
}

int32_t ChainCcdForSelection(N3DNode* effector, const V3f& target, const N3DSelect& selection, int32_t passes,
                             bool append, bool spread, bool limits) {
    if (!effector || selection.GetCount() <= 2) return 0;
    for (int32_t i = 0; i < selection.GetCount(); ++i) {
        auto* item = static_cast<N3DNode*>(selection.GetAt(i));
        // The order of the selection decides, not nearness to the effector: the first item that
        // passes becomes the stop node.
        if (!item || !item->IsAncestorOf(effector, true)) continue;
        return RunChainPasses(effector, target, item, passes, append, spread, limits);
    }
    return 0;
}

} // namespace N3DCore
