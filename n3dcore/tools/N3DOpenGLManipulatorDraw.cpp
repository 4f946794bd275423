// The gizmo's frame, its handle shapes in OpenGL or in the pick context, the joint-limit sweeps and the
// hit test; and the object-root variant that stands on the ground below the model's hips.
#include "n3dcore/tools/N3DOpenGLManipulator.h"

#include <cfloat>
#include <cmath>
#include <exception>

#include "n3dcore/draw/N3DGLState.h"
#include "n3dcore/draw/N3DPrimitives.h"
#include "n3dcore/draw/N3DSceneDrawer.h"
#include "n3dcore/mesh/N3DLayerBinding.h"
#include "n3dcore/mesh/N3DObjectLayer.h"
#include "n3dcore/scene/N3DBonePerspective.h"
#include "n3dcore/scene/N3DCamera.h"
#include "n3dcore/scene/N3DJointFrame.h"
#include "n3dcore/scene/N3DNode.h"
#include "n3dcore/scene/N3DScene.h"
#include "n3dcore/tools/N3DManipulatorDrag.h"
#include "n3dcore/tools/N3DPickRenderer.h"
#include "n3dcore/tools/N3DSceneManager.h"
#include "n3dcore/tools/N3DSelector.h"

namespace N3DCore {

using Imath::Box3f;
using Imath::C4f;
using Imath::M44f;
using Imath::V3f;

namespace {

constexpr float kTwoPi = 6.28318548f;

// Handle numbers travel as pointer values because the selector's names and the handle selection
// both take void pointers. The result points at no object, so it must never be dereferenced.
void* HandleItem(int32_t id) { return reinterpret_cast<void*>(intptr_t(id)); }

bool AllAxesFree(const N3DNode* node) {
    return node->isanglelimitfreex && node->isanglelimitfreey && node->isanglelimitfreez;
}

// 0 free, 1 fixed (both ends equal), 2 a range.
int32_t LimitKind(bool isFree, const N3DFloatPair& limit) {
    // The free flag wins over the stored pair, so whatever numbers a free axis still holds do not
    // count. Otherwise the ends are compared exactly: 30 and 30 give 1, while 30 and 30.5 give 2.
    if (isFree) return 0;
    return limit.first == limit.second ? 1 : 2;
}

// Both from and to index the corner list of the limit cache. The record may be null, since the
// callers pass perspectiveRecord, which stays null unless UpdateContext has found one.
void Sweep(N3DBonePerspectiveRecord* record, const N3DLimitPlane& plane, const N3DNode::LimitCache& limits, int from,
           int to, bool mirrored) {
    DrawRotationSweep(record, V3f(plane.a, plane.b, plane.c), plane.d, limits.corners[from], limits.corners[to],
                      mirrored);
}

} // namespace

// An axis of -1 selects frame 3, which the centre handle 7 uses; axes 0 to 2 select their own
// frame. A negative mode goes through GetRingFrame, while the joint's scale arrows ask for mode 1
// explicitly. The enabled flag is left alone, so a handle that is switched off stays off when its
// geometry is refreshed.
void N3DOpenGLManipulator::FillRecord(int32_t id, int32_t axis, int32_t mode) {
    N3DManipulatorHandle frame;
    const int32_t index = axis < 0 ? 3 : axis;
    if (mode < 0)
        drag->GetRingFrame(frame, index);
    else
        drag->GetRingFrameAt(frame, mode, index);
    N3DHandleRecord& record = handles[size_t(id)];
    record.centre = frame.centre;
    record.direction = frame.axis;
    record.sinAxis = frame.u;
    record.cosAxis = frame.v;
    record.startAngle = 0.0f;
    record.endAngle = frame.arcExtent;
}

// Does nothing in an ordinary draw, so drawing code can call it before each handle without asking
// whether a pick is running. During a pick, the shapes that follow count as this handle until
// another name is loaded.
void N3DOpenGLManipulator::LoadHandleName(int32_t id) {
    if (pickDrawer && selector) selector->context.LoadName(selector->AddName(HandleItem(id)));
}

bool N3DOpenGLManipulator::IsHandleSelected(int32_t id) const { return handleSelection->Contains(HandleItem(id)); }

C4f N3DOpenGLManipulator::HandleColour(int32_t id) const {
    if (IsHandleSelected(id)) return N3DObjectRootManipulator::GetHighlightColor();
    // White is the starting value handed to GetHandleColor, and selection has already taken
    // precedence over the handle's own colour.
    C4f colour(1.0f, 1.0f, 1.0f, 1.0f);
    GetHandleColor(id, colour);
    return colour;
}

// Gives the parent's world matrix, turned by the parent's own angle reference type where that is
// not zero. A root node or a null node yields the identity, so callers need no special case.
M44f N3DOpenGLManipulator::GetBoundParentMatrix(N3DNode* node) const {
    N3DNode* parent = node ? node->GetParent() : nullptr;
    if (!parent) return M44f();
    M44f m = parent->GetWorldMatrix();
    if (parent->anglereferencetype != 0) ReorientMatrix44(m, parent->anglereferencetype);
    return m;
}

// Recomputes the drag's frames for the node, and has to succeed before FillRecord can read them;
// Draw shows nothing for the node on false. A perspective record takes precedence over the camera,
// so it must already have been chosen by UpdateContext.
bool N3DOpenGLManipulator::UpdateFrame(N3DNode* node) {
    if (!node || !drag) return false;
    const M44f parent = GetBoundParentMatrix(node);
    const bool variant = node->anglelimitrottype == 3;
    if (perspectiveRecord) return drag->UpdateFramesForView(node->GetWorldMatrix(), parent, 100.0f, variant, perspectiveRecord);
    if (!camera) return false;
    return drag->UpdateFramesForCamera(node->GetWorldMatrix(), parent, 100.0f, variant, *camera);
}

void N3DOpenGLManipulator::UpdateContext() {
    // Cleared before the checks, so that each early return leaves the plain camera view in force
    // and no record from an earlier target survives.
    perspectiveRecord = nullptr;
    if (!skeletonParentMode || !targetNode || !scene) return;
    N3DNode* parent = targetNode->GetParent();
    if (!parent || !parent->isskeleton) return;
    N3DObjectLayer* layer = scene->FindLayerOfNode(targetNode, false);
    if (!layer || !layer->IsBonePerspectiveActive()) return;
    // A node that belongs to the bound layer is seen through that layer's perspective, not through
    // the one its own layer holds. The pointer is borrowed from the layer and is looked up again
    // on each Draw.
    N3DBonePerspective* perspective =
        scene->IsNodeOfBoundLayer(targetNode) ? layer->GetBoundLayerPerspective() : layer->bonePerspective.get();
    if (perspective) perspectiveRecord = perspective->FindRecord(parent);
}

// Serves both display and picking: pickDrawer decides which, and the same branches run for both,
// so a handle that is not shown cannot be hit either. The order is fixed: choose the view context,
// update the drag's frames, fill the records, then draw from the records.
void N3DOpenGLManipulator::Draw(bool limits, bool showHandles, bool link) {
    if (!camera) return;
    const bool picking = pickDrawer != nullptr;
    // What is drawn under no handle's name counts as handle 0.
    LoadHandleName(0);
    UpdateContext();
    if (targetNode) {
        N3DNode* joint = GetParentJoint();
        drag->frameIndex = coordinateMode;
        // Coordinate mode 0 is used only for a joint with limits switched on and at least one
        // limited axis. Otherwise the frame index falls back to 1; for example, a joint whose
        // three axes are all free gets 1 even in limit mode.
        if (coordinateMode == 0 && (!joint || !limitMode || AllAxesFree(joint))) drag->frameIndex = 1;
        bool excluded = false;
        if (joint && scene) {
            N3DObjectLayer* layer = scene->FindLayerOfNode(targetNode, false);
            // True when the layer has a binding that knows the joint neither as mapped nor as
            // excluded. The limits, handles and outer circle are then left out, but the frame is
            // still computed and the link can still be drawn and picked.
            excluded = layer && layer->binding && !layer->binding->IsMappedNode(joint) &&
                       !layer->binding->IsExcludedNode(joint);
        }
        bool framed = false;
        if (joint) {
            framed = UpdateFrame(joint);
            if (framed) {
                if (!picking && !excluded && limitMode && limits) DrawJointLimits(joint);
                // Rings take ids 1 to 3 and arrows 4 to 6 for axes x, y and z, so axis 2 fills
                // record 3 here and record 6 in scale mode. Id 7 is the centre and 8 the link.
                for (int32_t axis = 2; axis >= 0; --axis) FillRecord(axis + 1, axis);
                if (scaleMode) {
                    for (int32_t axis = 2; axis >= 0; --axis) FillRecord(axis + 4, axis, 1);
                }
                FillRecord(7, -1);
                if (showHandles && !excluded) {
                    // In limit mode a ring is dropped when its axis cannot turn. The array is
                    // indexed by axis, hence id - 1 in the loop below. The arrows are not subject
                    // to this test.
                    const bool fixed[3] = {limitMode && joint->IsXRotationFixed(), limitMode && joint->IsYRotationFixed(),
                                           limitMode && joint->IsZRotationFixed()};
                    for (int32_t id : {3, 1, 2}) {
                        if (fixed[id - 1] || !handles[size_t(id)].enabled) continue;
                        LoadHandleName(id);
                        DrawRing(id);
                    }
                    for (int32_t id : {6, 4, 5}) {
                        if (!handles[size_t(id)].enabled) continue;
                        LoadHandleName(id);
                        DrawArrowHandle(id);
                    }
                    DrawCentreHandle();
                }
                if (link) DrawLink();
            }
        } else {
            // Without a parent joint the gizmo sits on the target itself. No joint limits apply
            // here, and the arrows take the same default frames as the rings instead of mode 1.
            framed = UpdateFrame(targetNode);
            if (framed) {
                if (showHandles) {
                    for (int32_t axis = 2; axis >= 0; --axis) FillRecord(axis + 1, axis);
                    for (int32_t axis = 2; axis >= 0; --axis) FillRecord(axis + 4, axis);
                    FillRecord(7, -1);
                    for (int32_t id : {3, 1, 2, 6, 4, 5}) {
                        if (!handles[size_t(id)].enabled) continue;
                        LoadHandleName(id);
                        if (id <= 3)
                            DrawRing(id);
                        else
                            DrawArrowHandle(id);
                    }
                    DrawCentreHandle();
                }
                if (link) DrawLinkForPick();
            }
        }
        // The circle is decoration and carries no handle name, so it must stay out of the pick;
        // otherwise a hit on it would count for the name loaded last.
        if (framed && !picking && !excluded) DrawOuterCircle();
    }
    // A sub-manipulator picks with its own selector when it is hit-tested.
    if (picking) return;
    // Reached on display only. The same flags are passed down, and each sub-manipulator chooses
    // its own context and frame.
    for (N3DOpenGLManipulator* sub : subManipulators) sub->Draw(limits, showHandles, link);
}

// The ring's radius is the drag's scale. Picking uses the same centre, axes and arc as the
// display, so the part that can be grabbed matches the part that is seen; a change to one call
// needs the same change to the other.
void N3DOpenGLManipulator::DrawRing(int32_t id) {
    const N3DHandleRecord& record = handles[size_t(id)];
    const float s = drag->scale;
    if (pickDrawer) {
        pickDrawer->PickCircle(record.centre, record.sinAxis, record.cosAxis, s, record.startAngle, record.endAngle,
                               perspectiveRecord);
        return;
    }
    const C4f colour = HandleColour(id);
    DrawArcRGB(record.centre, record.sinAxis, record.cosAxis, s, record.startAngle, record.endAngle, 1.0f, colour.r,
               colour.g, colour.b, perspectiveRecord);
}

void N3DOpenGLManipulator::DrawArrowHandle(int32_t id) {
    const N3DHandleRecord& record = handles[size_t(id)];
    // The arrow's length is tied to the ring's radius: a scale of 78 gives 50, so the tip ends at
    // about 0.64 of the radius, inside the ring.
    const V3f tip = record.centre + record.direction * (0.5f * drag->scale / 0.78f);
    if (pickDrawer) {
        DrawArrowHandleAt(record.centre, tip, 0.2f, 0.1f);
        return;
    }
    const C4f colour = HandleColour(id);
    N3DColorKeeper keep;
    gl::glColor4f(colour.r, colour.g, colour.b, 1.0f);
    DrawArrowHandleAt(record.centre, tip, 0.2f, 0.1f);
}

void N3DOpenGLManipulator::DrawArrowHandleAt(const V3f& tail, const V3f& tip, float headLength, float headWidth) {
    if (pickDrawer)
        pickDrawer->PickArrowProjected(tail, tip, nullptr, headLength, headWidth, perspectiveRecord);
    else
        DrawArrow(tail, tip, nullptr, headLength, headWidth, perspectiveRecord);
}

// The circle has a fifth of the ring's radius, so a scale of 100 gives 20. Its colour is highlight
// or white, without asking GetHandleColor as the other handles do.
void N3DOpenGLManipulator::DrawCentreCircle() {
    const N3DHandleRecord& record = handles[7];
    const float radius = 0.2f * drag->scale;
    if (pickDrawer) {
        pickDrawer->PickCircle(record.centre, record.sinAxis, record.cosAxis, radius, record.startAngle,
                               record.endAngle, perspectiveRecord);
        return;
    }
    const C4f colour = IsHandleSelected(7) ? N3DObjectRootManipulator::GetHighlightColor() : C4f(1, 1, 1, 1);
    DrawArcRGB(record.centre, record.sinAxis, record.cosAxis, radius, record.startAngle, record.endAngle, 2.0f,
               colour.r, colour.g, colour.b, perspectiveRecord);
}

void N3DOpenGLManipulator::DrawCentreHandle() {
    if (!handles[7].enabled) return;
    LoadHandleName(7);
    DrawCentreCircle();
    // The blue line from the target to the second node appears only while the centre handle is
    // selected. It is left out of picking, where it would widen the area that counts as handle 7.
    if (pickDrawer || !IsHandleSelected(7) || !secondNode || !targetNode) return;
    const V3f a = targetNode->GetWorldPosition(), b = secondNode->GetWorldPosition();
    N3DColorKeeper keepColour;
    N3DLineWidthKeeper keepWidth;
    gl::glLineWidth(1.0f);
    gl::glColor4f(0.0f, 0.0f, 1.0f, 0.5f);
    gl::glBegin(GL_LINES);
    EmitVertex(perspectiveRecord, a.x, a.y, a.z);
    EmitVertex(perspectiveRecord, b.x, b.y, b.z);
    ::glEnd();
}

// Slightly larger than the rings so that it encloses them: a scale of 100 gives a radius of 105.
// It uses the drag's screen axes directly, not a handle record.
void N3DOpenGLManipulator::DrawOuterCircle() {
    DrawCircle(drag->centre, drag->screenUp, drag->screenSide, 1.05f * drag->scale, 0.35f, 0.35f, 0.35f,
               perspectiveRecord);
}

// The link exists only for a target under a skeleton parent. A skeleton target that is not a bbone
// is also skipped when its layer does not show all bones; a target without a layer passes that
// test.
void N3DOpenGLManipulator::DrawLink() {
    if (!handles[8].enabled || !targetNode) return;
    N3DNode* parent = targetNode->GetParent();
    if (!parent || !parent->isskeleton) return;
    N3DObjectLayer* layer = scene ? scene->FindLayerOfNode(targetNode, false) : nullptr;
    if (targetNode->isskeleton && !targetNode->isbbone && layer && !layer->showAllBones) return;
    LoadHandleName(8);
    if (pickDrawer) {
        DrawLinkedNode(true);
        return;
    }
    N3DColorKeeper keep;
    gl::glColor4f(1.0f, 1.0f, 0.0f, 0.278f);
    DrawLinkedNode(true);
}

void N3DOpenGLManipulator::DrawLinkForPick() {
    // A target without a parent joint is its own link: its faces take the link's name.
    if (!pickDrawer || !handles[8].enabled || !targetNode) return;
    // The name has to be loaded before the lock goes on, because the lock is there to keep it in
    // force while the meshes are drawn.
    LoadHandleName(8);
    // HitTest sets pickDrawer only after checking selector, so selector can be used here without
    // another test. The earlier lock state is put back rather than cleared, in case a caller
    // already held it.
    const bool saved = selector->context.nameLock;
    selector->context.nameLock = true;
    pickDrawer->PickNodeMeshes(scene, targetNode, false, false, camera);
    selector->context.nameLock = saved;
}

// Shows the target as faces or as a bone, depending on the node drawer's faceMode, which HitTest
// switches on for its second attempt. Without a node drawer nothing is displayed, but picking
// still works with a bone size factor of 1 and a maximum width of 6.
void N3DOpenGLManipulator::DrawLinkedNode(bool solid) {
    if (!targetNode) return;
    const bool faces = nodeDrawer && nodeDrawer->faceMode;
    if (pickDrawer) {
        // The faces would name their nodes: they all count as the link.
        const bool saved = selector->context.nameLock;
        selector->context.nameLock = true;
        if (faces)
            pickDrawer->PickNodeMeshes(scene, targetNode, true, false, camera);
        else
            pickDrawer->PickBone(targetNode, nodeDrawer ? nodeDrawer->boneSizeFactor : 1.0f,
                                 nodeDrawer ? nodeDrawer->boneMaxWidth : 6.0f, solid, perspectiveRecord);
        selector->context.nameLock = saved;
        return;
    }
    if (!nodeDrawer) return;
    if (faces)
        nodeDrawer->DrawNodeFacesOfLayers(scene, targetNode, true, false);
    else
        nodeDrawer->DrawNodeBone(targetNode, solid, perspectiveRecord);
}

// Draws the y and z limits as arcs around the joint, in the parent's axes; the x limit is not
// shown. Display only, so limits can never be hit.
void N3DOpenGLManipulator::DrawJointLimits(N3DNode* joint) {
    if (!joint || pickDrawer) return;
    const int32_t y = LimitKind(joint->isanglelimitfreey, joint->anglelimity);
    const int32_t z = LimitKind(joint->isanglelimitfreez, joint->anglelimitz);
    N3DNode* parent = joint->GetParent();
    M44f m = parent ? parent->GetWorldMatrix() : M44f();
    // The parent's axes are kept but the origin moves to the joint, since the limits are measured
    // against the parent while the arcs are centred on the joint.
    m.setTranslation(joint->GetWorldPosition());
    bool mirrored = false;
    // When the first child lies on the negative x side, for example at x = -5, all three axes are
    // negated so that the drawing points the other way. This turns the frame's handedness over,
    // and the sweeps are told so through mirrored.
    if (!joint->GetChildren().empty() && joint->GetChildren().front()->trans.x < 0.0f) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) m[r][c] = -m[r][c];
        mirrored = true;
    }
    // The rings drawn after this method use world coordinates, so the matrix changes below must
    // not outlast it.
    N3DModelViewScope matrix;
    N3DColorKeeper keepColour;
    N3DLineWidthKeeper keepWidth;
    gl::glMultMatrixf(m.getValue());
    // A vector of length 1 now reaches 80 percent of the ring's radius, which keeps the limit
    // drawing inside the rings.
    const float s = 0.8f * drag->scale;
    gl::glScalef(s, s, s);
    // The marker line is left out only when y and z are both free or both fixed. Two ranges show
    // it, and so does one free axis beside a fixed one.
    if (y != z || y == 2) {
        const M44f& rigid = joint->GetLocalRigidMatrix();
        // The matrix is read back only after the rotation and scale have been applied, because the
        // record needs it to place vertices given in model coordinates. It must also be read
        // before glBegin, as OpenGL allows no such query between glBegin and glEnd.
        if (perspectiveRecord) {
            M44f modelView;
            gl::glGetFloatv(GL_MODELVIEW_MATRIX, modelView.getValue());
            perspectiveRecord->SetModelView(modelView);
        }
        gl::glColor4f(1.0f, 0.0f, 1.0f, 1.0f);
        gl::glLineWidth(2.0f);
        gl::glBegin(GL_LINES);
        EmitModelVertex(perspectiveRecord, 0.0f, 0.0f, 0.0f);
        // Row 0 of the local matrix is where the joint's x axis points in the parent's frame, so
        // the line shows the current direction against the limits.
        EmitModelVertex(perspectiveRecord, rigid[0][0], rigid[0][1], rigid[0][2]);
        ::glEnd();
        gl::glLineWidth(1.0f);
    }
    // A free y axis has no arcs at all, even if z is limited; only the marker line above is shown.
    if (y == 0) return;
    M44f reference;
    // For rotation type 3 the arcs are first turned by the rotation that carries the x axis onto
    // the joint's present x direction. A joint whose x axis is still (1, 0, 0) needs no turn.
    if (joint->anglelimitrottype == 3) {
        const M44f& rigid = joint->GetLocalRigidMatrix();
        reference = RotationMatrixBetween(V3f(1, 0, 0), V3f(rigid[0][0], rigid[0][1], rigid[0][2]));
    }
    ReorientMatrix44(reference, joint->anglereferencetype);
    gl::glMultMatrixf(reference.getValue());
    const N3DNode::LimitCache& l = joint->limits;
    // The corners run round the limit area: 0 is y lower and z lower, 1 is y lower and z upper, 2
    // is y upper and z upper, 3 is y upper and z lower. With y fixed, its two sides coincide and
    // the single arc 0 to 1 is enough; with z fixed it is 3 to 0. Two fixed axes, or a free z,
    // draw no arc.
    if (y == 1) {
        if (z == 2) Sweep(perspectiveRecord, l.yLower, l, 0, 1, mirrored);
    } else if (z == 1) {
        Sweep(perspectiveRecord, l.zLower, l, 3, 0, mirrored);
    } else if (z == 2) {
        if (joint->isanglelimitarearect) {
            Sweep(perspectiveRecord, l.yLower, l, 0, 1, mirrored);
            Sweep(perspectiveRecord, l.yUpper, l, 2, 3, mirrored);
            Sweep(perspectiveRecord, l.zLower, l, 3, 0, mirrored);
            Sweep(perspectiveRecord, l.zUpper, l, 1, 2, mirrored);
        } else if (l.areaOrientation == 0) {
            Sweep(perspectiveRecord, l.yLower, l, 0, 1, mirrored);
            Sweep(perspectiveRecord, l.yUpper, l, 2, 3, mirrored);
            Sweep(perspectiveRecord, l.boundary[0], l, 3, 0, mirrored);
            Sweep(perspectiveRecord, l.boundary[1], l, 1, 2, mirrored);
        } else {
            Sweep(perspectiveRecord, l.boundary[0], l, 0, 1, mirrored);
            Sweep(perspectiveRecord, l.boundary[1], l, 2, 3, mirrored);
            Sweep(perspectiveRecord, l.zLower, l, 3, 0, mirrored);
            Sweep(perspectiveRecord, l.zUpper, l, 1, 2, mirrored);
        }
    }
}

// Runs Draw in the pick context and returns the id of the handle under the pointer. Without a
// selector or without a hit the result is -1, and without a camera it is 0, so callers must test
// for greater than zero. Sub-manipulators are not covered.
int32_t N3DOpenGLManipulator::HitTest(int32_t x, int32_t y, bool limits, bool showHandles, bool link) {
    if (!selector) return -1;
    if (!camera) return 0;
    N3DSelector& s = *selector;
    s.Reset();
    s.StartPick(float(x), float(y), 64, camera->GetViewportWidth(), camera->GetViewportHeight());
    s.ClearNames();
    N3DPickRenderer picker;
    picker.Init(&s, 0, false, nodeDrawer && nodeDrawer->boxBones, false, nullptr);
    bool ready = false;
    // If the view cannot be set up, nothing is drawn into the pick, and the code below runs on the
    // hit list that was just reset.
    try {
        ready = picker.SetupView(camera->GetViewMatrix(), camera->GetProjectionMatrix());
    } catch (const std::exception&) {
        ready = false;
    }
    if (ready) {
        // The picker lives on this stack frame, so the pointer must be cleared before returning.
        // While it is set, the drawing methods send their shapes to the picker instead of OpenGL.
        pickDrawer = &picker;
        Draw(limits, showHandles, link);
        const bool noHit = s.context.GetHitList().empty() && s.context.GetCurrentHits() == 0;
        // If neither the hit list nor the current count shows a hit, the target is tried once more
        // by its faces, which lets the model's surface stand in for the link. faceMode is restored
        // because the display uses the same node drawer.
        if (link && nodeDrawer && noHit) {
            const bool saved = nodeDrawer->faceMode;
            nodeDrawer->faceMode = true;
            LoadHandleName(8);
            DrawLinkedNode(true);
            nodeDrawer->faceMode = saved;
        }
        picker.Finish();
        pickDrawer = nullptr;
    }
    s.picking = false;
    // The centre and the rings win over nearer shapes: if ring 1 lies behind arrow 5 under the
    // pointer, the result is 1. Arrows and the link compete by distance only when none of these
    // four is hit.
    for (int32_t id : {7, 1, 2, 3}) {
        if (s.PickNearestOf(camera, *handleSelection, HandleItem(id)) >= 0) return id;
    }
    if (s.PickNearest(camera, *handleSelection) < 0) return -1;
    return GetSelectedHandle();
}

// ---- the object-root manipulator ---------------------------------------------------------------------------

void GrowBoxToMinimum(Box3f& box, float minimum) {
    // An empty box stays empty, because the callers use that to recognise that there are no
    // bounds.
    if (box.isEmpty()) return;
    // Height grows upwards only, since the box's lower edge serves as the ground level in
    // UpdateFrame. Width and depth grow evenly about the middle: with a minimum of 50, a side from
    // 10 to 30 becomes -5 to 45.
    if (box.max.y - box.min.y < minimum) box.max.y = box.min.y + minimum;
    for (int axis : {0, 2}) {
        const float size = box.max[axis] - box.min[axis];
        if (size >= minimum) continue;
        const float grow = (minimum - size) * 0.5f;
        box.min[axis] -= grow;
        box.max[axis] += grow;
    }
}

// Uses the bounds of the node positions and falls back to the world bounds if those are empty. The
// flag is ignored, so the calls with 0 and 1 give the same box. The result is empty when the
// target has no layer or the layer no root.
Box3f N3DObjectRootManipulator::GetLayerBounds(int32_t /*flag*/) {
    Box3f box;
    if (!scene || !targetNode) return box;
    N3DObjectLayer* layer = scene->FindLayerOfNode(targetNode, true);
    if (!layer || !layer->root) return box;
    box = layer->root->GetSubtreePositionBounds(true);
    if (box.isEmpty()) box = layer->root->GetSubtreeWorldBounds();
    GrowBoxToMinimum(box, 50.0f);
    return box;
}

bool N3DObjectRootManipulator::UpdateFrame(N3DNode* node) {
    if (!node || !drag || !scene) return false;
    M44f world = node->GetWorldMatrix();
    N3DObjectLayer* current = scene->GetCurrentLayer();
    if (current && current->root) {
        const N3DString hipsName("hips_bb_");
        N3DNode* hips = nullptr;
        // With a binding, the hips are looked up by name under the bound root and the binding then
        // supplies the matching node. If this finds nothing, the position of the layer's root is
        // used instead.
        if (current->binding) {
            N3DNode* boundRoot = current->binding->GetBoundRoot();
            if (N3DNode* bound = boundRoot ? boundRoot->FindByName(hipsName) : nullptr)
                hips = current->binding->FindNodeForName(bound);
        } else {
            hips = current->root->FindByName(hipsName);
        }
        V3f place = current->root->trans;
        if (hips) {
            const M44f& m = hips->GetWorldTransformMatrix();
            place = V3f(m[3][0], m[3][1], m[3][2]);
        }
        const Box3f bounds = GetLayerBounds(0);
        // Without bounds the gizmo keeps the node's height.
        const float height = bounds.isEmpty() ? world[3][1] : bounds.min.y;
        // Only the translation is replaced; the node's rotation stays. Hips at (10, 95, -4) over
        // bounds that start at height 0 put the gizmo at (10, 0, -4).
        world.setTranslation(V3f(place.x, height, place.z));
    }
    const bool variant = node->anglelimitrottype == 3;
    const M44f parent = GetBoundParentMatrix(node);
    if (perspectiveRecord) return drag->UpdateFramesForView(world, parent, 100.0f, variant, perspectiveRecord);
    if (!camera) return false;
    return drag->UpdateFramesForCamera(world, parent, 100.0f, variant, *camera);
}

// The radius is the mean of the x and z extents times the layer's factor, so a box of 120 by 80
// with factor 1 gives 100. A negative attachedPointScale counts as 1. On false the outputs must
// not be used, and neither ring nor arrow is drawn.
bool N3DObjectRootManipulator::GetRingSize(Box3f& bounds, float& radius, float& factor) {
    if (!scene || !targetNode || !scene->FindLayerOfNode(targetNode, true)) return false;
    bounds = GetLayerBounds(1);
    if (bounds.isEmpty()) return false;
    const float scale = scene->FindLayerOfNode(targetNode, true)->attachedPointScale;
    factor = scale < 0.0f ? 1.0f : scale;
    radius = ((bounds.max.z - bounds.min.z) + (bounds.max.x - bounds.min.x)) * 0.5f * factor;
    return true;
}

void N3DObjectRootManipulator::DrawRing(int32_t id) {
    Box3f bounds;
    float radius = 0.0f, factor = 1.0f;
    if (!GetRingSize(bounds, radius, factor)) return;
    // The ring's size comes from the model from now on, not from the pixels.
    drag->scale = radius;
    // The centre and outer circles are drawn after the rings and read the drag's scale, so they
    // follow the model's size in the same Draw.
    drag->takeScale = 0;
    const N3DHandleRecord& record = handles[size_t(id)];
    if (pickDrawer) {
        // Full circles are used here, not the record's arc, so the far side of the ring can be
        // seen and grabbed too.
        pickDrawer->PickCircle(record.centre, record.sinAxis, record.cosAxis, radius, 0.0f, kTwoPi, perspectiveRecord);
        return;
    }
    const C4f colour = HandleColour(id);
    DrawArcRGB(record.centre, record.sinAxis, record.cosAxis, radius, 0.0f, kTwoPi, 1.0f, colour.r, colour.g, colour.b,
               perspectiveRecord);
}

void N3DObjectRootManipulator::DrawArrowHandle(int32_t id) {
    Box3f bounds;
    float radius = 0.0f, factor = 1.0f;
    if (!GetRingSize(bounds, radius, factor)) return;
    const N3DHandleRecord& record = handles[size_t(id)];
    const V3f& c = record.centre;
    const V3f& d = record.direction;
    const float length = radius / 3.0f;
    const C4f colour = HandleColour(id);
    // One lambda draws for both picking and display, so the two cannot drift apart.
    const auto arrows = [&]() {
        // Id 5 is the y axis and gets one arrow, starting above the centre by the model's scaled
        // height. The others get a pair pointing outwards from the ring: with radius 90 the arrows
        // run from 90 to 120 on either side of the centre.
        if (id == 5) {
            const V3f from(c.x, c.y + (bounds.max.y - bounds.min.y) * factor, c.z);
            DrawHandleArrow(from, from + d * length);
            return;
        }
        DrawHandleArrow(c + d * radius, c + d * (radius + length));
        DrawHandleArrow(c - d * radius, c - d * (radius + length));
    };
    if (pickDrawer) {
        arrows();
        return;
    }
    N3DColorKeeper keep;
    gl::glColor4f(colour.r, colour.g, colour.b, 0.2f);
    arrows();
}

} // namespace N3DCore
