// How the gizmo takes hold of the handle under the pointer, and how a skeleton node's drag goes to the
// inverse kinematics instead of moving the node: the effector grab through a layer binding, the goal given
// to the single- or multi-effector solver, and the settling step.
#include "n3dcore/tools/N3DOpenGLManipulator.h"

#include <vector>

#include "n3dcore/ik/N3DDirectTurning.h"
#include "n3dcore/ik/N3DIKIkCcdMulti.h"
#include "n3dcore/ik/N3DIKIkManager.h"
#include "n3dcore/ik/N3DIKRoute.h"
#include "n3dcore/ik/N3DIkCcd.h"
#include "n3dcore/draw/N3DSceneDrawer.h"
#include "n3dcore/mesh/N3DLayerBinding.h"
#include "n3dcore/mesh/N3DObjectLayer.h"
#include "n3dcore/scene/N3DBonePerspective.h"
#include "n3dcore/scene/N3DCamera.h"
#include "n3dcore/scene/N3DNode.h"
#include "n3dcore/scene/N3DNotify.h"
#include "n3dcore/scene/N3DScene.h"
#include "n3dcore/tools/N3DManipulatorDrag.h"
#include "n3dcore/tools/N3DSelector.h"

namespace N3DCore {

using Imath::V3f;

namespace {

constexpr int32_t kNodeChanged = 2012;

// Saves and clears the binding's twist mode for a solve; afterwards the binding is brought up to date and
// the mode restored.
class BindingSolveScope {
public:
    // Without a layer or a binding the stored pointer is null, and both ends of the scope do
    // nothing.
    explicit BindingSolveScope(N3DObjectLayer* layer) : m_layer(layer && layer->binding ? layer : nullptr) {
        if (!m_layer) return;
        m_twist = m_layer->binding->twistMode;
        m_layer->binding->twistMode = false;
    }
    ~BindingSolveScope() {
        if (!m_layer) return;
        // The update has to run while the twist mode is still off, so the restore comes after it.
        // The layer is told last, when the binding is complete again.
        m_layer->binding->Update(true);
        m_layer->binding->twistMode = m_twist;
        m_layer->OnBindingUpdated();
    }
    BindingSolveScope(const BindingSolveScope&) = delete;
    BindingSolveScope& operator=(const BindingSolveScope&) = delete;

private:
    N3DObjectLayer* m_layer;
    bool m_twist = false;
};

} // namespace

// Tests the handles first and the link only if no handle was hit, giving 200 or 210 as the hover
// state and 0 for neither. With active false only the link can be hit. A hit also prepares the
// drag, so this must run before the node is moved.
void N3DOpenGLManipulator::UpdatePointer(int32_t x, int32_t y, bool limits, bool active) {
    hoverState = 0;
    if (camera) {
        if (active && HitTest(x, y, limits, true, false) > 0) hoverState = 200;
        if (hoverState == 0 && HitTest(x, y, limits, false, true) > 0) hoverState = 210;
        if (hoverState != 0) {
            // A new grab: a scale drag starts from the factor the node has now.
            scaleDrag = {};
            // A positive result from HitTest implies a selector, so no null test is needed here.
            const V3f picked = selector->pickedPoint;
            V3f grab;
            if (perspectiveRecord) {
                // The depth comes from the picked point but x and y from the pointer, so the grab
                // point lies exactly under the pointer at the depth of the hit. The perspective
                // record is the one that HitTest has just chosen through Draw.
                const float depth = perspectiveRecord->WorldToScreen(picked).z;
                grab = perspectiveRecord->ScreenToWorld(V3f(float(x), float(y), depth));
            } else {
                const float depth = camera->WorldToScreen(picked).z;
                grab = camera->ScreenToWorld(V3f(float(x), float(y), depth));
            }
            if (targetNode) {
                // The state of an earlier grab is dropped first, because GrabEffector leaves both
                // members untouched when the target has no mapped node.
                routeSet->Clear();
                grabbedNode = nullptr;
                if (!GrabEffector(x, y)) {
                    grabbedNode = targetNode;
                    drag->Begin(x, y, grab, &targetNode->GetWorldMatrix());
                }
            }
        }
    }
    for (N3DOpenGLManipulator* sub : subManipulators) sub->UpdatePointer(x, y, limits, active);
}

// Takes hold of the node that the layer's binding maps to the target. False means there is no such
// node, and UpdatePointer then grabs the target itself.
bool N3DOpenGLManipulator::GrabEffector(int32_t x, int32_t y) {
    if (!scene || !targetNode) return false;
    N3DObjectLayer* layer = scene->FindLayerOfNode(targetNode, false);
    N3DLayerBinding* binding = layer ? layer->binding.get() : nullptr;
    N3DNode* mapped = binding ? binding->FindNodeForItem(targetNode) : nullptr;
    if (!mapped) return false;
    grabbedNode = mapped;
    if (multipleSelection) {
        N3DSelect effectors;
        // The capacity is set to the whole selection, so the filter below decides what gets in,
        // not the list's limit.
        effectors.maxcount = multipleSelection->GetCount();
        for (int32_t i = 0; i < multipleSelection->GetCount(); ++i) {
            N3DNode* item = static_cast<N3DNode*>(multipleSelection->GetAt(i));
            if (binding->OwnsNode(item)) effectors.Add(item);
        }
        routeSet->Clear();
        // The selected items are translated into their mapped nodes, because MoveEffector compares
        // this set with the grabbed node, which is a mapped one too. Items without a counterpart
        // are left out.
        for (int32_t i = 0; i < effectors.GetCount(); ++i) {
            if (N3DNode* node = binding->FindNodeForItem(effectors.GetAt(i))) routeSet->Add(node);
        }
    }
    // The drag starts at the mapped node's own position, not at the point under the pointer.
    drag->Begin(x, y, mapped->GetWorldPosition(), &mapped->GetWorldMatrix());
    return true;
}

void N3DOpenGLManipulator::BuildRoutesTo(N3DNode* node, const N3DSelect& effectors,
                                         std::vector<std::vector<N3DNode*>>& out) {
    out.clear();
    N3DNode* root = node->FindRoot(true);
    std::vector<N3DNode*> pins;
    for (int32_t i = 0; i < effectors.GetCount(); ++i) {
        N3DNode* item = static_cast<N3DNode*>(effectors.GetAt(i));
        // Only other nodes under the same root can act as pins; null entries, the node itself and
        // nodes of another skeleton are skipped.
        if (item && item != node && item->FindRoot(true) == root) pins.push_back(item);
    }
    BuildPinRoutes(pins, root, node, out);
}

// True means the drag belongs to the inverse kinematics, even if no solver ran; false means the
// grabbed node is missing or not part of a skeleton.
bool N3DOpenGLManipulator::MoveEffector(const V3f& goal) {
    if (!grabbedNode || !grabbedNode->isskeleton) return false;
    N3DSelect none;
    // A target grabbed directly goes with the user's selection, a mapped node with the translated
    // set from GrabEffector. The empty list none must live as long as this reference.
    const N3DSelect& effectors =
        grabbedNode == targetNode ? (multipleSelection ? *multipleSelection : none) : *routeSet;
    BindingSolveScope binding(scene && targetNode ? scene->FindLayerOfNode(targetNode, true) : nullptr);
    switch (drag->setting3) {
    case 4: {
        // A grabbed node that is itself in the effector list is not solved, and no notification is
        // sent, but the drag still counts as handled.
        if (effectors.Contains(grabbedNode)) break;
        if (IsMultiEffectorEnabled()) {
            if (N3DIKIkRootManager* roots = N3DIKIkRootManager::GetInstance(ikOwner))
                roots->BuildFromSelection(&effectors, ikOwner);
            if (multiSolver->Prepare(grabbedNode, false)) {
                N3DIKMultiRequest request;
                request.target = goal;
                request.limits = limitMode;
                request.stiffnessOrder = request.stiffnessWeight = ikOption;
                request.reserved = 1;
                request.alternateCalls = true;
                request.restoreOnFailure = true;
                multiSolver->Solve(request);
            }
        } else {
            std::vector<N3DIKRoute> routes;
            BuildRoutesTo(grabbedNode, effectors, routes);
            singleSolver->Solve(grabbedNode, goal, 1, 1, limitMode, ikOption, ikOption, 0, false, true, routes);
        }
        // Sent while the binding scope is still open, so the binding's own update follows only
        // when the method returns.
        SendNotify(kNodeChanged, grabbedNode);
        break;
    }
    case 5:
        ChainCcdForSelection(grabbedNode, goal, effectors, 1, false, false, limitMode);
        break;
    default:
        break;
    }
    return true;
}

bool N3DOpenGLManipulator::StepIK(int32_t x, int32_t y, int32_t step) {
    bool result = false;
    if (targetNode && targetNode->isskeleton) {
        result = true;
        N3DSelect none;
        N3DSelect* effectors = multipleSelection ? multipleSelection : &none;
        const int32_t mode = drag->setting3;
        // Mode 0 gives true and false, mode 2 gives false for both, and other modes such as 4 give
        // true for both.
        const bool first = mode != 2;
        const bool second = mode != 0 && mode != 2;
        if (IsMultiEffectorEnabled()) {
            // A successful grab also changes grabbedNode and restarts the drag, and the solver
            // then works on the mapped nodes instead of the selected ones.
            if (GrabEffector(x, y)) effectors = routeSet.get();
            RebuildIkFromSelection(effectors, ikOwner);
            N3DNode* dragged = grabbedNode ? grabbedNode : targetNode;
            if (multiSolver->Prepare(dragged, false)) {
                multiSolver->Settle(step);
                N3DObjectLayer* layer = scene ? scene->FindLayerOfNode(targetNode, true) : nullptr;
                if (layer && layer->binding) {
                    layer->binding->Update(true);
                    layer->OnBindingUpdated();
                }
            }
        } else if (!effectors->Contains(targetNode)) {
            std::vector<N3DIKRoute> routes;
            BuildRoutesTo(targetNode, *effectors, routes);
            singleSolver->Settle(targetNode, step, first, second, limitMode, 0, routes);
        }
    }
    for (N3DOpenGLManipulator* sub : subManipulators) {
        // Each sub-manipulator is stepped, even after one has already returned true.
        if (sub->StepIK(x, y, step)) result = true;
    }
    // One manipulator that reports changes is enough to set the flag, whether or not a solver ran
    // in this step.
    bool reports = reportsChanges;
    for (const N3DOpenGLManipulator* sub : subManipulators) reports = reports || sub->reportsChanges;
    if (reports) changed = true;
    return result;
}

} // namespace N3DCore
