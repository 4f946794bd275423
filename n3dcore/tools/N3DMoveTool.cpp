/*
 * Turns pointer events into picks, manipulator drags, turns of the whole model and camera moves. A
 * left press either grabs a manipulator handle or stores a dragMode, and the drag events that
 * follow read that mode to choose between turning the model and dragging the manipulators, with
 * the camera orbit as the fallback. Phase 1 of the left button closes the sequence: it picks if no
 * drag had started and clears the mode. Each drag works on the difference from the last recorded
 * position, so the handlers record the pointer as they go. The manipulators, selection, hover set
 * and scene all live in the shared scene manager.
 */
#include "n3dcore/tools/N3DMoveTool.h"

#include <cfloat>
#include <vector>

#include <Imath/ImathBox.h>
#include <Imath/ImathQuat.h>

#include "n3dcore/mesh/N3DLayerBinding.h"
#include "n3dcore/mesh/N3DMesh.h"
#include "n3dcore/mesh/N3DObjectLayer.h"
#include "n3dcore/scene/N3DCamera.h"
#include "n3dcore/scene/N3DNode.h"
#include "n3dcore/scene/N3DNodeWalk.h"
#include "n3dcore/scene/N3DNotify.h"
#include "n3dcore/scene/N3DScene.h"
#include "n3dcore/tools/N3DDragTarget.h"
#include "n3dcore/tools/N3DOpenGLManipulator.h"
#include "n3dcore/tools/N3DSceneManager.h"

namespace N3DCore {

using Imath::V3f;

bool MeshUsesNodeSubtree(N3DMesh* mesh, N3DNode* node) {
    if (!mesh || !node) return false;
    // The visitor answers false at the first node that has an entry for the mesh, which ends the
    // walk early; the negation turns that into true. Null arguments count as no use.
    return !VisitSubtree(node, [&](N3DNode& n) { return mesh->trianglesByNode.count(&n) == 0; });
}

void N3DMoveTool::OnMouseMove(int32_t x, int32_t y, int32_t, int32_t, int32_t) {
    if (!sceneManager) return;
    N3DSceneManager& sm = *sceneManager;
    // The hover test has to run first, because the query after it asks which manipulator holds a
    // handle at this position.
    if (sm.manipulatorsEnabled) sm.UpdateManipulatorHover(x, y);
    N3DOpenGLManipulator* m = sm.manipulatorsEnabled ? sm.GetManipulatorWithSelection() : nullptr;
    if (m) {
        sm.hoverSet.Clear();
        sm.hoverSet.Add(m->targetNode);
        return;
    }
    PickInto(sm.hoverSet, x, y, false);
}

void N3DMoveTool::OnLeftButton(int32_t phase, int32_t x, int32_t y, int32_t first, int32_t second, int32_t third) {
    Record(x, y);
    if (!sceneManager) return;
    N3DSceneManager& sm = *sceneManager;
    if (phase == 1) {
        if (!leftDragStarted) {
            N3DOpenGLManipulator* m = sm.GetManipulatorWithSelection();
            // A click on a held main handle keeps the selection while extra manipulators are about.
            const bool keep = !sm.extraManipulators.empty() && sm.mainManipulator &&
                              sm.mainManipulator->GetSelectedHandleCount() >= 1 && sm.selection.GetCount() > 0;
            if (!sm.HasExtraManipulator(m) && !keep) PickInto(sm.selection, x, y, false);
        }
        if (first && second && third) sm.UpdateManipulatorHover(0, 0);
        dragMode = 0;
        return;
    }
    // The combination of all three has to be tested before the pairs, since it would also satisfy
    // the first of them.
    if (third && second && first) {
        N3DObjectLayer* layer = sm.scene ? sm.scene->GetCurrentLayer() : nullptr;
        if (layer && layer->root) sm.GrabManipulators(9, x, y, layer->root);
        return;
    }
    if (third && second) {
        dragMode = 1;
        return;
    }
    if (third && first) {
        dragMode = 2;
        return;
    }
    if (sm.manipulatorsEnabled) {
        sm.UpdateManipulatorHover(x, y);
        if (N3DOpenGLManipulator* m = sm.GetManipulatorWithSelection()) {
            if (m->GetSelectedHandle() != 9) sm.SelectLayerOfSelection();
            sm.SetActiveManipulator(m);
            return;
        }
    }
    N3DOpenGLManipulator* main = sm.mainManipulator;
    if (!main) return;
    PickForPress(x, y);
    // The camera must be set before UpdatePointer below, whose hit test finds no handle without
    // one.
    main->SetCamera(sm.GetCamera());
    N3DNode* node = static_cast<N3DNode*>(sm.hoverSet.GetFirst());
    // An active extra manipulator stays active.
    if (uint32_t(sm.activeManipulator) > 999u) sm.SetActiveManipulator(main);
    sm.SetManipulatorTarget(sm.scene, node);
    main->UpdatePointer(x, y, false, false);
}

void N3DMoveTool::OnLeftDrag(int32_t x, int32_t y, int32_t first, int32_t second, int32_t third, float speed) {
    const int32_t dx = x - lastX, dy = y - lastY;
    // leftDragStarted is what OnLeftButton reads in phase 1 to tell a drag from a click, so a
    // finished drag does not change the selection.
    if (!BeginDrag(1, dx, dy, &leftDragStarted)) return;
    if (dragMode == 1 || dragMode == 2)
        TurnModel(x, y, dx, dy);
    else
        DragManipulatorsOrOrbit(x, y, dx, dy, first, second, third, speed);
}

void N3DMoveTool::TurnModel(int32_t x, int32_t y, int32_t dx, int32_t dy) {
    N3DSceneManager& sm = *sceneManager;
    sm.toolSubOperation = 1;
    N3DObjectLayer* layer = sm.scene ? sm.scene->GetCurrentLayer() : nullptr;
    if (!layer || !layer->root) {
        // The position is recorded even though nothing turns; otherwise the next event would
        // measure its motion from an old point.
        Record(x, y);
        return;
    }
    N3DNode* target = layer->root;
    // A layer bound to another one is turned through the bound root, and the binding then carries
    // the result back to this layer.
    const bool redirected = layer->binding && layer->binding->boundLayer && layer->binding->GetBoundRoot();
    if (redirected) target = layer->binding->GetBoundRoot();
    if (N3DNode* hips = target->FindByName(N3DString("hips_bb_"))) target = hips;
    // The horizontal and the vertical motion add up to one amount.
    const float amount = float(dx + dy);
    // The length gives the angle and the sign stays in the direction. With dragMode 2, dx 30 and
    // dy -10 the axis is (0, 20, 0) and the angle 0.2 radians; dx 10 and dy -10 cancel out and
    // nothing turns.
    const V3f axis = dragMode == 2 ? V3f(0.0f, amount, 0.0f) : sm.GetCamera()->GetRightAxis() * amount;
    const float angle = axis.length() * 0.01f;
    if (angle > 0.0f) {
        Imath::Quatf turn;
        turn.setAxisAngle(axis.normalized(), angle);
        target->SetWorldRotation(turn.toMatrix33());
    }
    if (sm.rootManipulator) static_cast<N3DOpenGLManipulator*>(sm.rootManipulator)->SetNeedsUpdate(true, false);
    N3DNode* node = target;
    if (redirected) {
        // The binding must be updated after the turn and before the invalidation below, which then
        // concerns this layer's own root instead of the bound one.
        layer->binding->Update(false);
        node = layer->root;
    }
    sm.InvalidateIK();
    if (sm.renderMode != 0) sm.renderModeArmed = 1;
    sm.InvalidateLayerOfNode(node);
    if (sm.mainManipulator) sm.mainManipulator->SetNeedsUpdate(true, false);
    Record(x, y);
}

void N3DMoveTool::DragManipulatorsOrOrbit(int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t first,
                                          int32_t second, int32_t third, float speed) {
    N3DSceneManager& sm = *sceneManager;
    if (!sm.DragManipulators(x, y, dx, dy, speed)) {
        // No manipulator took the drag, so it moves the camera. Speed is a percentage: 100 gives a
        // factor of -0.004.
        OrbitCamera(x, y, dx, dy, first, second, third, true, false, speed * -0.004f * 0.01f);
        return;
    }
    sm.toolSubOperation = 2;
    modified = true;
    if (sm.moveEnabled) {
        N3DOpenGLManipulator* m = sm.GetManipulatorWithSelection();
        N3DNode* node = m ? m->targetNode : nullptr;
        if (node && !node->isskeleton) {
            const int32_t handle = m->GetSelectedHandle();
            if (handle == 8) {
                PlaceNodeUnderPoint(x, y, node);
            } else if (handle == 9) {
                // The model's own layer must not be under the pointer while it is placed.
                N3DObjectLayer* layer = sm.scene ? sm.scene->FindLayerOfNode(node, false) : nullptr;
                const bool hide = layer && layer->root == node;
                // The earlier state is kept so that a layer that was already hidden is not shown
                // by the restore below.
                const bool wasVisible = hide && layer->IsVisible();
                if (hide) layer->SetVisible(false);
                PlaceNodeUnderPoint(x, y, node);
                if (hide) layer->SetVisible(wasVisible);
            }
            if (sm.mainManipulator) sm.mainManipulator->SetNeedsUpdate(true, false);
        }
    }
    Record(x, y);
}

void N3DMoveTool::OnRightDrag(int32_t x, int32_t y, int32_t first, int32_t, int32_t third, float speed) {
    const int32_t dx = x - lastX, dy = y - lastY;
    if (!BeginDrag(2, dx, dy, &rightDragStarted)) return;
    // Only the vertical motion zooms; at speed 100 the factor is 0.005.
    ZoomCamera(x, y, dy, first != 0, third != 0, 0.005f * speed * 0.01f);
}

// Measures a box, asks ComputeDragTarget for the offset that brings it under the pointer, and
// moves the node only if the result lies in front of the camera.
bool N3DMoveTool::PlaceNodeUnderPoint(int32_t x, int32_t y, N3DNode* node) {
    N3DScene* scene = sceneManager ? sceneManager->scene : nullptr;
    N3DObjectLayer* layer = scene ? scene->GetCurrentLayer() : nullptr;
    if (!node || !layer) return false;
    Imath::Box3f box;
    std::vector<N3DMesh*> hidden;
    // With attached nodes the box spans all visible meshes of the scene and nothing is hidden;
    // otherwise it spans just the meshes the node's subtree uses.
    if (!layer->attachedNodes.empty()) {
        for (int32_t i = 0, count = scene->GetMeshCount(); i < count; ++i) {
            N3DMesh* mesh = scene->GetMesh(i);
            if (mesh && mesh->visible) box.extendBy(mesh->GetWorldBounds());
        }
    } else {
        // Hiding the part's own meshes keeps the ray from landing on the part itself.
        for (int32_t i = 0, count = layer->GetMeshCount(); i < count; ++i) {
            N3DMesh* mesh = layer->GetMesh(i);
            if (!mesh || !mesh->visible || !MeshUsesNodeSubtree(mesh, node)) continue;
            // Only meshes that were visible get on this list, so the restore at the end can set
            // each of them to true.
            hidden.push_back(mesh);
            mesh->visible = false;
        }
        for (N3DMesh* mesh : hidden) {
            box.extendBy(mesh->GetWorldBounds());
            mesh->ClearDeformCache();
        }
    }
    N3DCamera* camera = sceneManager->GetCamera();
    V3f offset(0.0f);
    bool ok = ComputeDragTarget(offset, box.min, box.max, float(x), float(y), camera, scene,
                                sceneManager->GetDrawer()->cullMode, false);
    const Imath::M44f& world = node->GetWorldTransformMatrix();
    // Imath matrices act on row vectors, so the fourth row holds the node's world position.
    const V3f place = V3f(world[3][0], world[3][1], world[3][2]) + offset;
    // The camera looks down the negative z axis of eye space, so a positive z is behind it. This
    // is tested before the move, so a refused place leaves the node untouched.
    if (camera->WorldToEye(place).z > 0.0f) {
        ok = false;
    } else if (ok) {
        Imath::M44f delta;
        delta.setTranslation(offset);
        node->ApplyWorldDelta(delta);
    }
    // There must be no return between the hiding and this loop, or the part would stay invisible.
    for (N3DMesh* mesh : hidden) mesh->visible = true;
    return ok;
}

} // namespace N3DCore
