/*
 * Applies pointer drags to the scene according to the handle that is held. DragHandles offers the
 * motion to one handler after another, and a handler answers true when it has dealt with it, which
 * ends the search; otherwise the sub-manipulators get their turn. The handlers rely on state left
 * by an earlier grab: the handle id in handleSelection, the start point in drag, and the nodes to
 * move. Moves by arrow, centre and link are first offered to the inverse kinematics as a goal and
 * applied directly only if that is declined. Camera, scene and coordinate mode are passed down to
 * the sub-manipulators, which this object owns and deletes.
 */
#include "n3dcore/tools/N3DOpenGLManipulator.h"

#include <algorithm>

#include <Imath/ImathEuler.h>
#include <Imath/ImathMatrixAlgo.h>

#include "n3dcore/N3DScopedLock.h"
#include "n3dcore/ik/N3DIKIkCcdMulti.h"
#include "n3dcore/ik/N3DIKIkManager.h"
#include "n3dcore/ik/N3DIKSkeleton.h"
#include "n3dcore/ik/N3DIkCcd.h"
#include "n3dcore/ik/N3DDirectTurning.h"
#include "n3dcore/mesh/N3DLayerBinding.h"
#include "n3dcore/mesh/N3DObjectLayer.h"
#include "n3dcore/scene/N3DCamera.h"
#include "n3dcore/scene/N3DNode.h"
#include "n3dcore/scene/N3DNotify.h"
#include "n3dcore/scene/N3DScene.h"
#include "n3dcore/tools/N3DManipulatorDrag.h"
#include "n3dcore/tools/N3DSelector.h"

namespace N3DCore {

using Imath::M44f;
using Imath::V3f;

namespace {

constexpr int32_t kNodeChanged = 2012;

N3DManipulatorHandle AsDragHandle(const N3DHandleRecord& record) {
    N3DManipulatorHandle handle;
    handle.centre = record.centre;
    handle.axis = record.direction;
    handle.u = record.sinAxis;
    handle.v = record.cosAxis;
    return handle;
}

M44f Translation(const V3f& d) {
    M44f m;
    m.setTranslation(d);
    return m;
}

M44f EulerXYZMatrix(const V3f& angles) {
    return Imath::Eulerf(angles, Imath::Eulerf::XYZ).toMatrix44();
}

// Reading x, y and z straight from the Euler object is right because its order is XYZ. Several
// triples can describe one rotation, so the angles may differ from those that built the matrix
// while the orientation is the same.
V3f EulerXYZOf(const M44f& m) {
    Imath::Eulerf e(Imath::Eulerf::XYZ);
    e.extract(m);
    return V3f(e.x, e.y, e.z);
}

// The fourth row and column are those of the identity, so the result carries no translation.
M44f AsMatrix44(const Imath::M33f& m) {
    return M44f(m[0][0], m[0][1], m[0][2], 0.0f, m[1][0], m[1][1], m[1][2], 0.0f, m[2][0], m[2][1], m[2][2], 0.0f,
                0.0f, 0.0f, 0.0f, 1.0f);
}

} // namespace

N3DOpenGLManipulator::N3DOpenGLManipulator()
    : multiSolver(std::make_unique<N3DIKIkCcdMulti>(N3DIKIkManager::GetInstance(nullptr),
                                                   N3DIKSkeletonManager::GetInstance(nullptr),
                                                   N3DIKIkRootManager::GetInstance(nullptr))),
      handleSelection(std::make_unique<N3DSelect>()),
      selector(std::make_unique<N3DSelector>()),
      drag(std::make_unique<N3DManipulatorDrag>()),
      singleSolver(std::make_unique<N3DIkCcd>()),
      routeSet(std::make_unique<N3DSelect>()) {
    // Reset clears handleSelection, so it can run only once the initialisers have created it.
    Reset();
}

N3DOpenGLManipulator::~N3DOpenGLManipulator() {
    for (N3DOpenGLManipulator* sub : subManipulators) delete sub;
    if (ikOwner) {
        // The context is given back under the IK lock; the solvers held by unique_ptr are
        // destroyed after this body.
        N3DScopedLock lock(N3DIKLock());
        ikOwner->Release();
        ikOwner = nullptr;
    }
}

// The link pass is always the fallback. Without handlesFirst the rings, arrows and centre are not
// tried at all, while the model handle is tried in either pass.
bool N3DOpenGLManipulator::Drag(int32_t x, int32_t y, int32_t dx, int32_t dy, float speed, bool handlesFirst) {
    if (handlesFirst && DragHandles(x, y, dx, dy, speed, false)) return true;
    return DragHandles(x, y, dx, dy, speed, true);
}

// The first handler that answers true ends the search, so one motion is never applied twice. The
// link needs no target here because DragLink checks the grabbed node itself.
bool N3DOpenGLManipulator::DragHandles(int32_t x, int32_t y, int32_t dx, int32_t dy, float speed, bool linkPass) {
    if (DragModel(x, y)) return true;
    if (!linkPass) {
        if (targetNode) {
            if (DragRing(x, y, dx, dy, speed)) return true;
            // Scaling and moving share the arrow ids 4 to 6; scaleMode alone decides which of the
            // two an arrow does.
            if (scaleMode ? DragScale(dx, dy) : DragArrow(dx, dy)) return true;
            if (DragCentre(x, y)) return true;
        }
    } else if (DragLink(x, y)) {
        return true;
    }
    for (N3DOpenGLManipulator* sub : subManipulators) {
        if (sub->DragHandles(x, y, dx, dy, speed, linkPass)) return true;
    }
    return false;
}

void N3DOpenGLManipulator::Reset() {
    handleSelection->Clear();
    targetNode = secondNode = grabbedNode = nullptr;
    scaleDrag = {};
    camera = nullptr;
    multipleSelection = nullptr;
    scene = nullptr;
    nodeDrawer = nullptr;
    perspectiveRecord = nullptr;
    pickDrawer = nullptr;
    coordinateMode = 0;
    limitMode = false;
    ikOption = false;
    hoverState = 0;
    // Ids 0 to 3, 8 and 9 start enabled. The arrows and the centre, 4 to 7, stay off until
    // SetHandleEnabled turns them on.
    for (int32_t id = 0; id < 10; ++id) handles[size_t(id)].enabled = id <= 3 || id >= 8;
}

void N3DOpenGLManipulator::SetCamera(N3DCamera* value) {
    camera = value;
    for (N3DOpenGLManipulator* sub : subManipulators) sub->SetCamera(value);
}

void N3DOpenGLManipulator::SetScene(N3DScene* value) {
    scene = value;
    for (N3DOpenGLManipulator* sub : subManipulators) sub->SetScene(value);
}

void N3DOpenGLManipulator::SetCoordinateMode(int32_t mode) {
    coordinateMode = mode;
    for (N3DOpenGLManipulator* sub : subManipulators) sub->SetCoordinateMode(mode);
}

void N3DOpenGLManipulator::SetTargetNode(N3DNode* node) {
    targetNode = grabbedNode = node;
    // The sub-manipulators are only told of the node; the base OnParentTarget ignores it, so a
    // derived class decides what to follow.
    for (N3DOpenGLManipulator* sub : subManipulators) sub->OnParentTarget(node);
}

void N3DOpenGLManipulator::ForgetNodes(const std::unordered_set<const void*>& gone) {
    // The nodes are compared by address alone and not dereferenced.
    const auto isGone = [&gone](const void* item) { return gone.count(item) != 0; };
    if (isGone(targetNode)) {
        targetNode = nullptr;
        handleSelection->Clear();
        perspectiveRecord = nullptr;
        hoverState = 0;
    }
    for (N3DNode** kept : {&secondNode, &grabbedNode})
        if (isGone(*kept)) *kept = nullptr;
    // The scale drag also remembers its node by address; left in place, it could match a later
    // node allocated at the same address and continue the old drag.
    if (isGone(scaleDrag.node)) scaleDrag = {};
    routeSet->RemoveIf(isGone);
    // The solvers' chains may run through the nodes: they are built again on their next use.
    singleSolver->SetDirty();
    for (N3DOpenGLManipulator* sub : subManipulators) sub->ForgetNodes(gone);
}

void N3DOpenGLManipulator::SetHandleEnabled(int32_t id, bool enabled) {
    if (id < 0 || id > 9) return;
    handles[size_t(id)].enabled = enabled;
}

void N3DOpenGLManipulator::SetNeedsUpdate(bool flag, bool recursive) {
    // A manipulator that does not report changes keeps its flag as it is, but the recursion still
    // reaches its sub-manipulators.
    if (reportsChanges) changed = flag;
    if (!recursive) return;
    for (N3DOpenGLManipulator* sub : subManipulators) sub->SetNeedsUpdate(flag, true);
}

void N3DOpenGLManipulator::InvalidateSolvers() {
    singleSolver->SetDirty();
    for (N3DOpenGLManipulator* sub : subManipulators) sub->InvalidateSolvers();
}

// The count includes the sub-manipulators, whereas GetSelectedHandle looks at this one alone. When
// only a sub-manipulator holds a handle the count is 1 and the id here is 0, which is why the drag
// handlers test the id as well.
int32_t N3DOpenGLManipulator::GetSelectedHandleCount() const {
    int32_t count = handleSelection->GetCount();
    for (const N3DOpenGLManipulator* sub : subManipulators) count += sub->GetSelectedHandleCount();
    return count;
}

int32_t N3DOpenGLManipulator::GetSelectedHandle() const {
    if (handleSelection->GetCount() == 0) return 0;
    // The selection stores the id itself in the pointer value, as Grab puts it there; it must not
    // be dereferenced.
    return int32_t(reinterpret_cast<intptr_t>(handleSelection->GetFirst()));
}

bool N3DOpenGLManipulator::IsGrabbedAt(int32_t x, int32_t y) const {
    // The pointer must be on exactly the grab position, and only the hover states 200 and 210
    // count as a grab.
    if ((hoverState == 200 || hoverState == 210) && drag->grabX == x && drag->grabY == y) return true;
    for (const N3DOpenGLManipulator* sub : subManipulators) {
        if (sub->IsGrabbedAt(x, y)) return true;
    }
    return false;
}

bool N3DOpenGLManipulator::IsRouteHandleSelected() const {
    if (GetSelectedHandleCount() == 0 || !targetNode || !targetNode->isskeleton) return false;
    const int32_t id = GetSelectedHandle();
    return id >= 4 && id <= 8;
}

// Ids three apart share an axis colour, so ring 1 and arrow 4 are both red. For other ids the
// caller's colour is left alone and must be set beforehand.
void N3DOpenGLManipulator::GetHandleColor(int32_t id, Imath::C4f& colour) const {
    switch (id) {
    case 1: case 4: colour = Imath::C4f(1.0f, 0.0f, 0.0f, 1.0f); break;
    case 2: case 5: colour = Imath::C4f(0.0f, 1.0f, 0.0f, 1.0f); break;
    case 3: case 6: colour = Imath::C4f(0.0f, 0.0f, 1.0f, 1.0f); break;
    default: break;
    }
}

void N3DOpenGLManipulator::ApplyRotation(N3DNode* node, float angle, int32_t axisIndex, const V3f& axis,
                                         const V3f& /*centre*/, int32_t mode) {
    if (!node) return;
    const V3f euler = node->GetRotationEulerXYZ();
    N3DNode* parent = node->GetParent();
    if (mode == 1) {
        V3f own(0.0f);
        own[std::clamp(axisIndex, 0, 2)] = 1.0f;
        M44f delta;
        delta.setAxisAngle(own, angle);
        // With row vectors the left factor acts first, so the turn is about the node's own axis,
        // before its present rotation.
        node->SetRotationEulerXYZ(EulerXYZOf(delta * EulerXYZMatrix(euler)));
        return;
    }
    M44f q;
    q.setAxisAngle(axis, angle);
    if (mode == 6) {
        M44f w;
        if (parent) {
            w = AsMatrix44(parent->GetWorldRotation());
            if (parent->inheritrotation) w = AsMatrix44(parent->scalematrix) * w;
        }
        // Conjugating by the parent's rotation expresses the world turn in the parent's space, so
        // that it can follow the node's local rotation.
        M44f c = w * q * w.inverse();
        V3f scaling, shear;
        // An uneven parent scale makes the conjugated matrix more than a rotation; scaling and
        // shear are removed so that they do not enter the node's rotation. The false makes a
        // degenerate matrix fail without an exception.
        Imath::extractAndRemoveScalingAndShear(c, scaling, shear, false);
        M44f local;
        node->GetLocalRotationMatrix44(local);
        node->SetRotationFromMatrix44(local * c);
        return;
    }
    const M44f b = parent ? parent->GetWorldMatrix() : M44f();
    // The same change of space with the parent's full world matrix, or the identity at the top.
    // Its translation does no harm, since Euler angles are read from the upper 3x3 part.
    const V3f turned = EulerXYZOf(EulerXYZMatrix(euler) * (b * q * b.inverse()));
    // What mode 5 should do to the node is not settled: it stays as it is.
    if (mode != 5) node->SetRotationEulerXYZ(turned);
}

bool N3DOpenGLManipulator::DragArrow(int32_t dx, int32_t dy) {
    const int32_t id = GetSelectedHandle();
    if (GetSelectedHandleCount() == 0 || id < 4 || id > 6) return false;
    const N3DHandleRecord& record = handles[size_t(id)];
    // A disabled arrow still claims the drag, so the motion does not fall through to another
    // handler.
    if (!record.enabled) return true;
    if (!camera || !targetNode) return false;
    const N3DManipulatorHandle handle = AsDragHandle(record);
    const float a = perspectiveRecord ? GetAxisDragAmountInView(handle, float(dx), float(dy), perspectiveRecord)
                                      : GetAxisDragAmount(handle, float(dx), float(dy), *camera);
    // The amount runs along the arrow: centre (1, 4, 0), direction (0, 1, 0) and amount 2.5 give
    // the goal (1, 6.5, 0). If the goal is taken, the node is not moved directly and this method
    // neither notifies nor sets the change flag.
    if (MoveEffector(record.centre + record.direction * a)) return true;
    const M44f delta = Translation(record.direction * a);
    // A node of a bound layer is not moved by itself; the shift goes to the root of its layer.
    if (scene && scene->IsNodeOfBoundLayer(targetNode)) {
        N3DObjectLayer* layer = scene->FindLayerOfNode(targetNode, true);
        if (layer && layer->root) layer->root->ApplyWorldDelta(delta);
    } else if (coordinateMode == 6) {
        targetNode->ApplyWorldDelta(delta);
    } else {
        targetNode->ApplyWorldDelta(delta);
    }
    SendNotify(kNodeChanged, targetNode);
    if (reportsChanges) changed = true;
    return true;
}

// Null unless skeleton-parent mode is on and the parent is a joint; DragRing then turns the target
// itself.
N3DNode* N3DOpenGLManipulator::GetParentJoint() const {
    N3DNode* parent = targetNode ? targetNode->GetParent() : nullptr;
    return skeletonParentMode && parent && parent->isskeleton ? parent : nullptr;
}

void N3DOpenGLManipulator::Grab(int32_t name, int32_t x, int32_t y, N3DNode* node) {
    if (selector) {
        handleSelection->Clear();
        selector->ClearNames();
        void* item = reinterpret_cast<void*>(intptr_t(name));
        selector->AddName(item);
        handleSelection->Add(item);
        targetNode = node;
        scaleDrag = {};
        if (node) {
            // This start at the node is a fallback, replaced below when scene, root and camera are
            // all there.
            drag->Begin(x, y, node->GetWorldPosition(), &node->GetWorldMatrix());
            // Without a scene, a root or a camera the first start stays.
            if (scene && camera && scene->GetRootCount() > 0) {
                N3DNode* root = scene->GetRoot(0);
                // The pointer is projected back at the screen depth of the first root, so the grab
                // point lies level with the model. DragModel measures its offset against the same
                // root.
                const float depth = camera->WorldToScreen(root->GetWorldPosition()).z;
                drag->Begin(x, y, camera->ScreenToWorld(V3f(float(x), float(y), depth)), &root->GetWorldMatrix());
            }
        }
    }
    for (N3DOpenGLManipulator* sub : subManipulators) sub->Grab(name, x, y, node);
}

bool N3DOpenGLManipulator::DragRing(int32_t x, int32_t y, int32_t dx, int32_t dy, float speed) {
    const int32_t id = GetSelectedHandle();
    if (GetSelectedHandleCount() == 0 || id < 1 || id > 3) return false;
    const N3DHandleRecord& record = handles[size_t(id)];
    if (!record.enabled) return true;
    if (!camera || !targetNode) return false;
    const N3DManipulatorHandle handle = AsDragHandle(record);
    const float angle = perspectiveRecord
                            ? drag->GetRotationAngleForView(handle, x, y, dx, dy, speed, perspectiveRecord)
                            : drag->GetRotationAngleForCamera(handle, x, y, dx, dy, speed, *camera);
    // No angle means no change, but the ring still owns the drag and nothing is marked as
    // modified.
    if (angle == 0.0f) return true;
    const int32_t axisIndex = id - 1;
    // The mode comes from the drag state's frame index, not from coordinateMode.
    const int32_t rotationMode = drag->frameIndex;
    N3DObjectLayer* layer = scene ? scene->FindLayerOfNode(targetNode, false) : nullptr;
    if (N3DNode* joint = GetParentJoint()) {
        // A bound layer or mode 0 turns the parent by way of the target and honours limitMode;
        // otherwise the joint is turned directly by ApplyRotation.
        if ((layer && layer->binding) || rotationMode == 0)
            RotateParentAboutAxis(targetNode, layer, record.direction, angle, true, limitMode);
        else
            ApplyRotation(joint, angle, axisIndex, record.direction, record.centre, rotationMode);
    } else {
        ApplyRotation(targetNode, angle, axisIndex, record.direction, record.centre, rotationMode);
    }
    N3DObjectLayer* holder = scene ? scene->FindLayerOfNode(targetNode, true) : nullptr;
    if (holder && holder->binding) {
        // The binding can pass on the new pose only after the rotation above has been applied.
        holder->binding->Update(true);
        holder->OnBindingUpdated();
    }
    SendNotify(kNodeChanged, targetNode);
    // The pose changed outside the solvers, so the chain held here is marked for rebuilding. The
    // root manager is a shared instance, so its stale flag is not limited to this manipulator.
    singleSolver->SetDirty();
    N3DIKIkRootManager::GetInstance(nullptr)->stale = true;
    if (reportsChanges) changed = true;
    return true;
}

bool N3DOpenGLManipulator::DragCentre(int32_t x, int32_t y) {
    if (GetSelectedHandleCount() == 0 || GetSelectedHandle() != 7) return false;
    if (!handles[7].enabled) return true;
    if (!camera || !grabbedNode) return false;
    MoveGrabbedNode(x, y, false);
    if (reportsChanges) changed = true;
    return true;
}

bool N3DOpenGLManipulator::DragLink(int32_t x, int32_t y) {
    if (GetSelectedHandleCount() == 0 || GetSelectedHandle() != 8) return false;
    // Unlike the rings, arrows and centre, a disabled link answers false, so the sub-manipulators
    // are still asked.
    if (!grabbedNode || !handles[8].enabled || !camera) return false;
    MoveGrabbedNode(x, y, coordinateMode == 6);
    if (reportsChanges) changed = true;
    return true;
}

// Needs a grabbed node, and a camera unless a perspective record is set; both callers check this.
// The pointer's point in the view plane is turned into an offset that also serves as the goal
// offered to the solvers.
void N3DOpenGLManipulator::MoveGrabbedNode(int32_t x, int32_t y, bool direct) {
    const V3f p = perspectiveRecord ? drag->GetViewPlanePointInView(x, y, perspectiveRecord)
                                    : drag->GetViewPlanePoint(x, y, *camera);
    const V3f d = drag->GetOffsetFromGrab(p, grabbedNode->GetWorldMatrix());
    if (MoveEffector(grabbedNode->GetWorldPosition() + d)) return;
    if (direct)
        grabbedNode->ApplyWorldDelta(Translation(d));
    else
        grabbedNode->ApplyWorldDelta(Translation(d));
    SendNotify(kNodeChanged, grabbedNode);
}

namespace {

constexpr float kScaleDragRate = 0.2f;         // the factor's growth per gizmo size of motion
constexpr float kScaleDragLinearDown = 0.5f;   // the smallest factor still reached linearly

// The factor of a scale drag of `motion` gizmo sizes: 1 + 0.2 motion, and below a half the hyperbola that
// meets it there with the same slope, so that no motion flattens or mirrors the node.
float ScaleDragFactor(float motion) {
    const float linear = 1.0f + kScaleDragRate * motion;
    if (linear >= kScaleDragLinearDown) return linear;
    const float m = kScaleDragLinearDown;
    // With these constants bend is -2.5 and the expression reduces to 1.25 / -motion: a motion of
    // -2.5 gives 0.5, -5 gives 0.25. Only motions below -2.5 get here, so the divisor stays
    // positive.
    const float bend = (m - 1.0f) / kScaleDragRate;
    return m * m / kScaleDragRate / (bend + m / kScaleDragRate - motion);
}

} // namespace

bool N3DOpenGLManipulator::DragScale(int32_t dx, int32_t dy) {
    const int32_t id = GetSelectedHandle();
    if (GetSelectedHandleCount() == 0 || id < 4 || id > 6) return false;
    const N3DHandleRecord& record = handles[size_t(id)];
    if (!record.enabled) return true;
    if (!camera || !targetNode) return false;
    const float a = GetAxisDragAmount(AsDragHandle(record), float(dx), float(dy), *camera);
    N3DNode* parent = targetNode->GetParent();
    // A joint parent takes the scaling whether or not skeleton-parent mode is on, unlike in
    // GetParentJoint.
    N3DNode* node = parent && parent->isskeleton ? parent : targetNode;
    const int32_t axis = id - 4;
    V3f factors = node->scale;
    ScaleDrag& d = scaleDrag;
    // The applied field holds the very value written last, so a difference means that something
    // else has set the scale, and the drag starts again from there.
    if (d.node != node || d.axis != axis || d.applied != factors[axis]) d = {node, axis, factors[axis], 0.0f, factors[axis]};
    // The motion is summed and the factor always taken from the start value, so steps do not
    // compound and dragging back returns to the start. From 2, motions of 1 and then 1 more give
    // 2.4 and 2.8, not 2.88. A gizmo size of zero adds nothing.
    if (drag->scale != 0.0f) d.motion += a / drag->scale;
    d.applied = factors[axis] = d.start * ScaleDragFactor(d.motion);
    node->SetScale(factors);
    if (reportsChanges) changed = true;
    return true;
}

bool N3DOpenGLManipulator::DragModel(int32_t x, int32_t y) {
    if (GetSelectedHandleCount() == 0 || GetSelectedHandle() != 9) return false;
    if (!scene || scene->GetRootCount() == 0 || !camera) return false;
    // The offset is taken once, before the loop moves the first root; every root then gets the
    // same shift and they keep their places relative to each other.
    const V3f d = drag->GetOffsetFromGrab(drag->GetViewPlanePoint(x, y, *camera), scene->GetRoot(0)->GetWorldMatrix());
    const M44f delta = Translation(d);
    for (int32_t i = 0; i < scene->GetRootCount(); ++i) {
        N3DNode* root = scene->GetRoot(i);
        root->ApplyWorldDelta(delta);
        SendNotify(kNodeChanged, root);
    }
    singleSolver->SetDirty();
    N3DIKIkRootManager::GetInstance(nullptr)->stale = true;
    if (reportsChanges) changed = true;
    return true;
}

} // namespace N3DCore
