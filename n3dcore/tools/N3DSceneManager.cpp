// The scene manager's life, notifications, layer switching, tool forwarding and its manipulators.
#include "n3dcore/tools/N3DSceneManager.h"

#include <algorithm>
#include <exception>
#include <unordered_set>

#include "framework/gl/ZTOpenGLTexture.h"
#include "n3dcore/N3DScopedLock.h"
#include "n3dcore/draw/N3DPrimitives.h"
#include "n3dcore/ik/N3DDirectTurning.h"
#include "n3dcore/ik/N3DIKIkManager.h"
#include "n3dcore/ik/N3DIKRoute.h"
#include "n3dcore/ik/N3DIkCcd.h"
#include "n3dcore/mesh/N3DLayerBinding.h"
#include "n3dcore/mesh/N3DObjectLayer.h"
#include "n3dcore/scene/N3DJointLimits.h"
#include "n3dcore/scene/N3DNodeWalk.h"
#include "n3dcore/scene/N3DScene.h"
#include "n3dcore/tools/N3DOpenGLManipulator.h"
#include "n3dcore/tools/N3DToolManager.h"

namespace N3DCore {

N3DSceneManager::N3DSceneManager(bool withoutTools)
    : outputFrameTexture(new Zantor::ZTOpenGLTexture), scene(new N3DScene) {
    // The manipulators must exist before Reset, which passes its settings on to the main one, and
    // their setup already needs the scene made in the initializer list.
    CreateManipulators();
    multiSet.maxcount = 128;
    // The handler captures this, so the destructor has to take it away before the scene is
    // deleted.
    scene->SetLayerLeavingHandler([this](const N3DObjectLayer& layer) { ForgetLayerNodes(layer); });
    Reset();
    GetNotify().AddHandler(this);
    if (!withoutTools) GetToolManager(0)->SetSceneManager(this);
    poseRecording = 1;
    ikOwner = nullptr;
}

N3DSceneManager::~N3DSceneManager() {
    // Leaves the notifier first, so that no event reaches a manager that is being taken apart.
    GetNotify().RemoveHandler(this);
    // A tool must not keep a manager that is gone.
    if (N3DToolManager* tools = FindToolManager()) tools->ForgetSceneManager(this);
    ClearPoseHistory();
    delete outputFrameTexture;
    outputFrameTexture = nullptr;
    // Poses hold pointers into the scene's nodes; they go before it.
    framingPose.Clear();
    blendPose.Clear();
    // The layers the scene deletes now have nobody left to tell.
    scene->SetLayerLeavingHandler(nullptr);
    delete scene;
    scene = nullptr;
    delete mainManipulator;
    mainManipulator = nullptr;
    delete rootManipulator;
    rootManipulator = nullptr;
    for (N3DOpenGLManipulator* extra : extraManipulators) delete extra;
    extraManipulators.clear();
    if (ikOwner) {
        // The owner is let go through Release and not deleted, and the IK lock is held while that
        // happens.
        N3DScopedLock lock(N3DIKLock());
        ikOwner->Release();
        ikOwner = nullptr;
    }
}

// Returns the manager to its starting state without replacing the scene, the drawer or the
// manipulators, so pointers to them stay valid. Selections and poses are emptied before
// scene->Clear, because they refer to nodes of that scene.
void N3DSceneManager::Reset() {
    ClearSelections(true);
    ClearPoseHistory();
    framingPose.Clear();
    blendPose.Clear();
    scene->Clear();
    scene->SetDefaultLights();
    ResetCamera();
    ResetViewPresets();
    rootManipulatorOnly = hideRootManipulator = 0;
    manipulatorsEnabled = 0;
    rootManipulatorEnabled = 1;
    needsRedraw = 0;
    moveEnabled = 0;
    applyPoseToLayer = 1;
    // ClearSelections above still gave the main manipulator the old twist mode and option. Both
    // are set again from here, so manager and manipulator agree.
    SetTwistMode(1);
    manipulatorOption = 1;
    if (mainManipulator) mainManipulator->ikOption = true;
    renderMode = 0;
    renderModeArmed = 0;
    {
        // The defaults are copied into the existing drawer, since the manipulators hold a pointer
        // to it.
        const N3DSceneDrawer fresh;
        GetDrawer()->CopySettingsFrom(fresh);
    }
    blendStepsLeft = 0;
    cameraStepsLeft = 0;
    highlightNodes.clear();
    highlightLayerId = -1;
    storeAfterBlend = 0;
    needsRedraw = 0;
}

// Compares addresses only and never follows object, so a pointer to something already deleted may
// be passed. Returns null when no layer matches.
N3DObjectLayer* N3DSceneManager::FindSceneLayer(const void* object) const {
    for (N3DObjectLayer* layer : scene->GetLayers()) {
        if (layer == object) return layer;
    }
    return nullptr;
}

// What object points to depends on the code: a node for 2012, a layer for 2013 and a scene for
// 2014. It may be used as a node only in the first case. Each code, known or not, returns 1.
intptr_t N3DSceneManager::OnNotify(int32_t code, N3DNode* object) {
    switch (code) {
    case 2012:
        if (object) {
            // Only the caches are dropped here; updateFlag is raised for the other two codes
            // alone.
            if (N3DObjectLayer* layer = scene->FindLayerOfNode(object, false)) layer->ClearDeformCaches();
        }
        break;
    case 2013:
        // The event names a layer; only one of this scene is touched, so a stale pointer does no harm.
        if (N3DObjectLayer* layer = FindSceneLayer(object)) {
            layer->ClearDeformCaches();
            layer->updateFlag = true;
        }
        break;
    case 2014:
        // Events about another scene are ignored. The comparison goes through void pointers
        // because the parameter's type does not fit what it carries.
        if (object && static_cast<const void*>(object) == static_cast<const void*>(scene)) InvalidateAllLayers();
        break;
    default:
        break;
    }
    return 1;
}

// Removes references to a leaving layer's nodes from the selections, the highlight list, the
// framing pose and the manipulators. It walks the node trees, so it must run while the nodes still
// exist.
void N3DSceneManager::ForgetLayerNodes(const N3DObjectLayer& layer) {
    std::unordered_set<const void*> gone;
    const auto collect = [&gone](N3DNode* top) { VisitSubtree(top, [&gone](N3DNode& node) { gone.insert(&node); }); };
    collect(layer.root);
    // A bound layer has a second tree under its binding, whose nodes can be selected or targeted
    // as well.
    if (layer.binding) collect(layer.binding->GetBoundRoot());
    if (gone.empty()) return;
    const auto isGone = [&gone](const void* item) { return gone.count(item) != 0; };
    // Every set is filtered by address, so nodes of other layers stay selected.
    for (N3DSelect* set : {&selection, &selectionA, &multiSet, &hoverSet, &routeSetA, &routeSetB}) set->RemoveIf(isGone);
    std::erase_if(highlightNodes, isGone);
    framingPose.UnlinkNodes(gone);
    if (mainManipulator) mainManipulator->ForgetNodes(gone);
    if (rootManipulator) rootManipulator->ForgetNodes(gone);
    for (N3DOpenGLManipulator* extra : extraManipulators)
        if (extra) extra->ForgetNodes(gone);
    // The names of the last pick's hits may be among them, and the routes of the IK roots.
    if (!selector.picking) selector.Reset();
    InvalidateIK();
}

// Called after a switch with the layer that was current before. When the layer has not changed
// nothing is lost; otherwise the selection, both targets and the active manipulator are dropped,
// as they belonged to the old layer.
void N3DSceneManager::AfterLayerSwitch(const N3DObjectLayer* before) {
    if (scene->GetCurrentLayer() == before) return;
    selection.Clear();
    if (mainManipulator) mainManipulator->SetTargetNode(nullptr);
    if (rootManipulator) rootManipulator->SetTargetNode(nullptr);
    activeManipulator = -1;
}

bool N3DSceneManager::SetCurrentLayer(N3DObjectLayer* layer, bool notify) {
    // Has to be read before the scene switches, or AfterLayerSwitch would compare the new layer
    // with itself and keep the old selection. A refused switch leaves everything as it was.
    N3DObjectLayer* before = scene->GetCurrentLayer();
    if (!scene->SetCurrentLayer(layer, notify)) return false;
    AfterLayerSwitch(before);
    return true;
}

bool N3DSceneManager::SetCurrentLayerById(int32_t id, bool notify) {
    N3DObjectLayer* before = scene->GetCurrentLayer();
    if (!scene->SelectLayerById(id, notify)) return false;
    AfterLayerSwitch(before);
    return true;
}

void N3DSceneManager::OnMouseDrag(int32_t x, int32_t y, int32_t first, int32_t second, int32_t third, float speed) {
    GetToolManager(0)->OnMouseDrag(x, y, first, second, third, speed);
}

void N3DSceneManager::OnMouseMove(int32_t x, int32_t y, int32_t first, int32_t second, int32_t third) {
    // The tool goes first because it may change the selection, and the main manipulator is then
    // pointed at the selection's first node.
    GetToolManager(0)->OnMouseMove(x, y, first, second, third);
    if (!mainManipulator) return;
    mainManipulator->SetCamera(GetCamera());
    mainManipulator->SetTargetNode(static_cast<N3DNode*>(selection.GetFirst()));
    mainManipulator->SetScene(scene);
}

void N3DSceneManager::OnMouseButton(int32_t button, int32_t state, int32_t x, int32_t y, int32_t m1, int32_t m2,
                                    int32_t m3) {
    N3DToolManager* tools = GetToolManager(0);
    tools->OnMouseButton(button, state, x, y, m1, m2, m3);
    if (button == 0 && state == 1 && tools->IsToolModified()) {
        // Clearing the flag makes one finished change store one pose; if it stayed set, the next
        // matching event would store the same pose again.
        tools->SetToolModified(false);
        StorePose();
        needsRedraw = 1;
    }
}

// ---- manipulators ------------------------------------------------------------------------------------------

void N3DSceneManager::ClearSelections(bool clearMulti) {
    selection.Clear();
    if (clearMulti) multiSet.Clear();
    hoverSet.Clear();
    selector.Reset();
    routeSetA.Clear();
    routeSetB.Clear();
    if (!mainManipulator) return;
    mainManipulator->Reset();
    // Set after Reset from the manager's own fields. The manipulator gets pointers to the
    // manager's set and drawer and does not own them.
    mainManipulator->multipleSelection = &multiSet;
    mainManipulator->nodeDrawer = GetDrawer();
    mainManipulator->limitMode = twistMode != 0;
    mainManipulator->ikOption = manipulatorOption != 0;
    mainManipulator->SetCoordinateMode(0);
}

// Can be called again: existing manipulators are kept and only absent ones are made. The main one
// becomes active (1000) only when it is created here; otherwise none is active afterwards.
void N3DSceneManager::CreateManipulators() {
    activeManipulator = -1;
    if (!mainManipulator) {
        mainManipulator = new N3DOpenGLManipulator;
        mainManipulator->Reset();
        activeManipulator = 1000;
    }
    if (!rootManipulator) {
        rootManipulator = new N3DObjectRootManipulator;
        rootManipulator->Reset();
        SetUpRootManipulator(rootManipulator);
    }
}

// Gives the manipulator the fixed setup for moving a whole object. Limits and IK are off whatever
// the manager's own options say. The target set here is the scene's first root;
// SetManipulatorTarget later follows the current layer.
void N3DSceneManager::SetUpRootManipulator(N3DOpenGLManipulator* manipulator) {
    if (!manipulator) return;
    manipulator->nodeDrawer = GetDrawer();
    manipulator->SetScene(scene);
    manipulator->SetCamera(GetCamera());
    manipulator->limitMode = false;
    manipulator->ikOption = false;
    manipulator->SetCoordinateMode(3);
    manipulator->SetTargetNode(scene->GetRoot(0));
    for (int32_t id : {4, 5, 6, 2}) manipulator->SetHandleEnabled(id, true);
    for (int32_t id : {7, 1, 3}) manipulator->SetHandleEnabled(id, false);
}

// The first one with a selected handle wins, in the order main, root, extras; DragManipulators
// asks in the same order. Null means that no handle is selected.
N3DOpenGLManipulator* N3DSceneManager::GetManipulatorWithSelection() {
    if (mainManipulator && mainManipulator->GetSelectedHandleCount() != 0) return mainManipulator;
    if (rootManipulator && rootManipulator->GetSelectedHandleCount() != 0) return rootManipulator;
    for (N3DOpenGLManipulator* extra : extraManipulators) {
        if (extra && extra->GetSelectedHandleCount() != 0) return extra;
    }
    return nullptr;
}

bool N3DSceneManager::HasExtraManipulator(const N3DOpenGLManipulator* manipulator) const {
    return manipulator &&
           std::find(extraManipulators.begin(), extraManipulators.end(), manipulator) != extraManipulators.end();
}

// activeManipulator holds 1000 for the main manipulator, 1001 for the root one, the list index for
// an extra one and -1 for none. The second extra is thus 1. A manipulator that is not known here
// leaves -1. UpdateManipulatorHover compares against the same numbers.
void N3DSceneManager::SetActiveManipulator(const N3DOpenGLManipulator* manipulator) {
    activeManipulator = -1;
    if (!manipulator) return;
    if (manipulator == mainManipulator) {
        activeManipulator = 1000;
    } else if (manipulator == rootManipulator) {
        activeManipulator = 1001;
    } else {
        const auto it = std::find(extraManipulators.begin(), extraManipulators.end(), manipulator);
        if (it != extraManipulators.end()) activeManipulator = int32_t(it - extraManipulators.begin());
    }
}

// Every manipulator is told about the grab, not just the active one; the root one is left out
// while it is disabled.
void N3DSceneManager::GrabManipulators(int32_t pickIndex, int32_t x, int32_t y, N3DNode* node) {
    if (mainManipulator) mainManipulator->Grab(pickIndex, x, y, node);
    if (rootManipulator && rootManipulatorEnabled) rootManipulator->Grab(pickIndex, x, y, node);
    for (N3DOpenGLManipulator* extra : extraManipulators) {
        if (extra) extra->Grab(pickIndex, x, y, node);
    }
}

// Unlike a drag, a step is offered to all manipulators, and one accepting it does not stop the
// others. Nothing happens without a selection.
bool N3DSceneManager::StepManipulators(int32_t x, int32_t y, int32_t step) {
    if (selection.GetCount() == 0) return false;
    bool accepted = false;
    if (mainManipulator && mainManipulator->StepIK(x, y, step)) {
        mainManipulator->InvalidateSolvers();
        mainManipulator->SetNeedsUpdate(true, false);
        accepted = true;
    }
    std::vector<N3DOpenGLManipulator*> others;
    if (rootManipulator) others.push_back(rootManipulator);
    others.insert(others.end(), extraManipulators.begin(), extraManipulators.end());
    for (N3DOpenGLManipulator* m : others) {
        if (m && m->StepIK(x, y, step)) {
            m->InvalidateSolvers();
            accepted = true;
        }
    }
    if (!accepted) return false;
    // Done once after all steps, since any of them may have moved nodes that the cached
    // deformations depend on.
    InvalidateAllLayers();
    needsRedraw = 1;
    return true;
}

void N3DSceneManager::SetManipulatorTarget(N3DScene* target, N3DNode* node) {
    if (mainManipulator) {
        mainManipulator->SetScene(target);
        mainManipulator->SetTargetNode(node);
    }
    if (!rootManipulator) return;
    // The root manipulator gets the new scene even while disabled, so it holds no pointer to the
    // former one; its target changes only when it is enabled.
    rootManipulator->SetScene(target);
    if (!rootManipulatorEnabled) return;
    N3DObjectLayer* layer = target ? target->GetCurrentLayer() : nullptr;
    if (!layer) {
        // Without a current layer there is nothing to hold on to, so the scene is taken away
        // again.
        rootManipulator->SetScene(nullptr);
        return;
    }
    // A bound layer is moved by the root of its binding, any other by its own root.
    if (layer->binding)
        rootManipulator->SetTargetNode(layer->binding->GetBoundRoot());
    else
        rootManipulator->SetTargetNode(layer->root);
}

void N3DSceneManager::SelectLayerOfSelection() {
    if (selection.GetCount() == 0) return;
    // The node is read before the switch, because a real change of layer empties the selection
    // through AfterLayerSwitch.
    if (N3DObjectLayer* layer = scene->FindLayerOfNode(static_cast<N3DNode*>(selection.GetFirst()), false))
        SetCurrentLayer(layer, true);
}

void N3DSceneManager::UpdateManipulatorHover(int32_t x, int32_t y) {
    if (mainManipulator) mainManipulator->UpdatePointer(x, y, activeManipulator == 1000, manipulatorsEnabled != 0);
    if (rootManipulator && rootManipulatorEnabled)
        rootManipulator->UpdatePointer(x, y, activeManipulator == 1001, manipulatorsEnabled != 0);
    for (size_t i = 0; i < extraManipulators.size(); ++i) {
        if (extraManipulators[i])
            extraManipulators[i]->UpdatePointer(x, y, activeManipulator == int32_t(i), manipulatorsEnabled != 0);
    }
}

bool N3DSceneManager::IsOverManipulator(int32_t x, int32_t y) {
    if (mainManipulator && mainManipulator->IsGrabbedAt(x, y)) return true;
    if (rootManipulatorEnabled && rootManipulator && rootManipulator->IsGrabbedAt(x, y)) return true;
    for (N3DOpenGLManipulator* extra : extraManipulators) {
        if (extra && extra->IsGrabbedAt(x, y)) return true;
    }
    return false;
}

// Offers the drag to one manipulator after another until one accepts it, and asks for a redraw
// only then. Manipulators without a selected handle are passed over.
bool N3DSceneManager::DragManipulators(int32_t x, int32_t y, int32_t dx, int32_t dy, float factor) {
    bool handled = false;
    const bool enabled = manipulatorsEnabled != 0;
    if (!rootManipulatorOnly && mainManipulator && mainManipulator->GetSelectedHandleCount() >= 1)
        handled = mainManipulator->Drag(x, y, dx, dy, factor, enabled);
    // hideRootManipulator counts only together with rootManipulatorOnly. With both set no
    // manipulator is asked and the result is false; with rootManipulatorOnly alone just the root
    // one is asked.
    if ((!rootManipulatorOnly || !hideRootManipulator) && !handled && rootManipulator &&
        rootManipulator->GetSelectedHandleCount() > 0)
        handled = rootManipulator->Drag(x, y, dx, dy, factor, enabled);
    if (rootManipulatorOnly) {
        if (handled) needsRedraw = 1;
        return handled;
    }
    if (!handled) {
        for (N3DOpenGLManipulator* extra : extraManipulators) {
            if (!extra || extra->GetSelectedHandleCount() == 0) continue;
            if (extra->Drag(x, y, dx, dy, factor, enabled)) {
                handled = true;
                break;
            }
        }
        if (!handled) return false;
    }
    needsRedraw = 1;
    return true;
}

void N3DSceneManager::UpdateRouteHighlights() {
    N3DOpenGLManipulator* m = mainManipulator;
    const int32_t handle = m ? m->GetSelectedHandle() : 0;
    // Routes are shown only while one of the handles 4 to 8 is selected on a skeleton node. In all
    // other cases both sets are emptied, so no old route stays highlighted.
    if (!m || m->GetSelectedHandleCount() == 0 || handle < 4 || handle > 8 || !m->targetNode ||
        !m->targetNode->isskeleton || !m->multipleSelection) {
        routeSetA.Clear();
        routeSetB.Clear();
        return;
    }
    std::vector<N3DNode*> routes, attached;
    GatherIKRoutes(&routes, &attached, static_cast<N3DNode*>(hoverSet.GetFirst()), m->multipleSelection);
    routeSetA.Clear();
    for (N3DNode* node : routes) routeSetA.Add(node);
    routeSetB.Clear();
    for (N3DNode* node : attached) routeSetB.Add(node);
    // A selected or hovered node is taken out of both route sets, so it is never in a route set
    // and one of those at once.
    for (N3DSelect* set : {&routeSetA, &routeSetB}) {
        set->RemoveAll(selection);
        set->RemoveAll(hoverSet);
    }
}

// Runs the normal drawing with the selector passed in. The highlight filter applies only if its
// layer is in this scene, and it is removed afterwards because the same drawer serves other
// drawing.
void N3DSceneManager::DrawForPick(N3DScene* target, N3DCamera* view) {
    N3DSceneDrawer* d = GetDrawer();
    if (!highlightNodes.empty() && target && target->FindLayerById(highlightLayerId)) d->highlightNodes = &highlightNodes;
    d->Draw(target, &selectionA, &selection, &multiSet, &hoverSet, &selector, view, false);
    d->highlightNodes = nullptr;
}

// Picks in up to two passes. If the first finds nothing (-1), a second runs with pickFallback on;
// if that finds nothing either, the set is emptied, so picking empty space deselects even with
// toggle on.
void N3DSceneManager::PickAt(N3DCamera* view, N3DSelect* set, N3DScene* target, int32_t x, int32_t y, bool toggle,
                             bool pickByLayer) {
    if (!view) return;
    N3DSceneDrawer* d = GetDrawer();
    const auto pass = [&]() {
        PushAllMatrices();
        d->pickByLayer = pickByLayer;
        // A bound left by an earlier pick would hide every hit behind it.
        selector.Reset();
        selector.StartPick(float(x), float(y), 1000, view->GetViewportWidth(), view->GetViewportHeight());
        try {
            DrawForPick(target, view);
        } catch (...) {
            // The flag and the matrix stack are restored here as well, then the exception goes on
            // to the outer handler. If picking stayed true, ForgetLayerNodes would no longer reset
            // the selector.
            selector.picking = false;
            PopAllMatrices();
            throw;
        }
        selector.picking = false;
        PopAllMatrices();
        return ApplyPickResult(set, &selector, view, target, toggle);
    };
    try {
        const int32_t first = pass();
        // Switched off after each pass, since the drawer is shared; the pass itself sets it again
        // from the argument.
        d->pickByLayer = false;
        if (first != -1) return;
        d->pickFallback = true;
        const int32_t second = pass();
        d->pickByLayer = false;
        d->pickFallback = false;
        if (set && second == -1) set->Clear();
    } catch (const std::exception&) {
        // A view whose projection cannot be made picks nothing; the selection stays as it was.
        d->pickByLayer = false;
        d->pickFallback = false;
    }
}

// Returns the result of PickNearest. A negative result, a null set or a hit without a node leaves
// the set unchanged.
int32_t N3DSceneManager::ApplyPickResult(N3DSelect* set, N3DSelector* picker, N3DCamera* view, N3DScene* target,
                                         bool toggle) {
    if (!picker) return -1;
    N3DSelect picked;
    picked.maxcount = 1000;
    const int32_t result = picker->PickNearest(view, picked);
    if (result < 0 || !set) return result;
    N3DNode* node = static_cast<N3DNode*>(picked.GetFirst());
    if (!node) return result;
    if (toggle && set->Contains(node)) {
        // The loop ends right after the removal, because the later positions have shifted.
        for (int32_t i = 0; i < set->GetCount(); ++i) {
            if (set->GetAt(i) == node) {
                set->RemoveAt(i);
                break;
            }
        }
        return result;
    }
    // A full set gives up its first entry to make room. With maxcount 1 each new pick replaces the
    // last; in multiSet the 129th node pushes out the first.
    if (set->GetCount() >= set->maxcount) set->RemoveFirst();
    // A set filled here holds nodes of one layer only, which is why looking at its first node is
    // enough. A node from another layer starts the set anew.
    if (target && set->GetCount() > 0 &&
        target->FindLayerOfNode(static_cast<N3DNode*>(set->GetFirst()), false) != target->FindLayerOfNode(node, false))
        set->Clear();
    set->Add(node);
    return result;
}

bool N3DSceneManager::TwistSelection(int32_t, int32_t, int32_t steps) {
    if (selection.GetCount() == 0) return false;
    for (int32_t i = 0; i < selection.GetCount(); ++i) {
        N3DNode* node = static_cast<N3DNode*>(selection.GetAt(i));
        // One step is about pi / 16, so 4 steps pass an angle of about 0.785, and negative steps
        // turn the other way.
        TwistJoint(node, scene->FindLayerOfNode(node, false), float(steps) * 0.19634955f, true, twistMode != 0);
    }
    // Solvers computed for the old pose no longer fit the turned joints, so all manipulators drop
    // them, the IK roots are marked stale and every layer is deformed anew.
    if (mainManipulator) mainManipulator->InvalidateSolvers();
    if (rootManipulator) rootManipulator->InvalidateSolvers();
    for (N3DOpenGLManipulator* extra : extraManipulators) {
        if (extra) extra->InvalidateSolvers();
    }
    if (mainManipulator) mainManipulator->SetNeedsUpdate(true, false);
    if (N3DIKIkRootManager* roots = N3DIKIkRootManager::GetInstance(ikOwner)) roots->stale = true;
    InvalidateAllLayers();
    needsRedraw = 1;
    return true;
}

// ---- invalidation --------------------------------------------------------------------------------------------

void N3DSceneManager::InvalidateIK() {
    // Touches the main manipulator and the IK roots only; the root and extra manipulators keep
    // their solvers.
    if (mainManipulator) mainManipulator->InvalidateSolvers();
    if (N3DIKIkRootManager* roots = N3DIKIkRootManager::GetInstance(ikOwner)) roots->stale = true;
}

// A lighter step than InvalidateAllLayers: it drops the caches of one layer and leaves updateFlag
// alone. A null node, or one that no layer holds, is ignored.
void N3DSceneManager::InvalidateLayerOfNode(N3DNode* node) {
    if (!node) return;
    if (N3DObjectLayer* layer = scene->FindLayerOfNode(node, false)) layer->ClearDeformCaches();
}

// Returns the manager's scene, whether or not it has layers.
N3DScene* N3DSceneManager::InvalidateAllLayers() {
    for (N3DObjectLayer* layer : scene->GetLayers()) {
        layer->ClearDeformCaches();
        layer->updateFlag = true;
    }
    return scene;
}

void N3DSceneManager::ApplyJointLimitsToRoots() {
    const int32_t count = scene->GetRootCount();
    for (int32_t i = 0; i < count; ++i) ApplyJointAngleLimits(scene->GetRoot(i));
}

// The mode is kept in three places that must agree: the field read by TwistSelection, the main
// manipulator's limitMode and the binding of each bound layer. Writing the field alone would leave
// the others behind. The root manipulator is not included and keeps its limits off.
void N3DSceneManager::SetTwistMode(uint8_t mode) {
    twistMode = mode;
    if (mainManipulator) mainManipulator->limitMode = mode != 0;
    for (N3DObjectLayer* layer : scene->GetLayers()) {
        if (layer->binding) layer->binding->SetTwistMode(mode);
    }
}

} // namespace N3DCore
