/*
 * Turns pointer events into picks, camera moves and twist steps. The manager keeps the held flags
 * and the last position in its current tool and passes events on to it; the tool then works
 * through the scene manager, which has the camera, the selection sets and the redraw flag. A press
 * sets the starting position, and the drags that follow measure their motion from the last
 * recorded one. Recording after a camera change keeps the next event from applying the same motion
 * again.
 */
#include "n3dcore/tools/N3DToolManager.h"

#include <cmath>
#include <memory>

#include "n3dcore/scene/N3DCamera.h"
#include "n3dcore/scene/N3DNotify.h"
#include "n3dcore/tools/N3DMoveTool.h"
#include "n3dcore/tools/N3DOpenGLManipulator.h"
#include "n3dcore/tools/N3DSceneManager.h"

namespace N3DCore {

namespace {
// A drag starts once the pointer is more than this far from where the button went down.
constexpr float kDragThreshold = 7.0f;
} // namespace

// With perPixel 0.005, dy = -20 gives t = -0.1 and the factor 1.1, while dy = 20 gives 1 / 1.1,
// about 0.909; their product is 1. The division keeps the factor above zero however large dy gets.
float N3DToolCommon::DollyFactor(int32_t dy, float perPixel) {
    const float t = float(dy) * perPixel;
    return dy < 0 ? 1.0f - t : 1.0f / (1.0f + t);
}

void N3DToolCommon::PickInto(N3DSelect& set, int32_t x, int32_t y, bool toggle) {
    sceneManager->PickAt(sceneManager->GetCamera(), &set, sceneManager->scene, x, y, toggle, false);
}

void N3DToolCommon::PickForPress(int32_t x, int32_t y) {
    N3DSceneManager& sm = *sceneManager;
    PickInto(sm.hoverSet, x, y, false);
    // A press that hits nothing ends here: the main selection stays as it was and event 2007 is
    // not sent.
    if (sm.hoverSet.GetCount() == 0) return;
    PickInto(sm.selection, x, y, false);
    SendNotify(2007, nullptr);
    sm.SelectLayerOfSelection();
}

void N3DToolCommon::OnMouseMove(int32_t x, int32_t y, int32_t, int32_t, int32_t) {
    if (!sceneManager) return;
    if (N3DOpenGLManipulator* m = sceneManager->GetManipulatorWithSelection()) {
        sceneManager->hoverSet.Clear();
        sceneManager->hoverSet.Add(m->targetNode);
        return;
    }
    PickInto(sceneManager->hoverSet, x, y, false);
}

void N3DToolCommon::OnTwistStep(int32_t, int32_t step, int32_t x, int32_t y, int32_t, int32_t twistManipulators,
                                int32_t) {
    if (!sceneManager) return;
    if (twistManipulators)
        sceneManager->StepManipulators(x, y, step);
    else
        sceneManager->TwistSelection(x, y, step);
}

void N3DToolCommon::OnLeftButton(int32_t phase, int32_t x, int32_t y, int32_t, int32_t second, int32_t) {
    Record(x, y);
    if (!sceneManager || phase == 1) return;
    N3DSceneManager& sm = *sceneManager;
    // Coming through N3DToolManager::OnMouseButton, a left press has second set here only together
    // with third, because without third it has already become button 2.
    if (second) {
        PickInto(sm.multiSet, x, y, true);
        sm.SelectLayerOfSelection();
        return;
    }
    N3DOpenGLManipulator* main = sm.mainManipulator;
    if (!main) return;
    PickForPress(x, y);
    main->SetCamera(sm.GetCamera());
    main->SetTargetNode(static_cast<N3DNode*>(sm.hoverSet.GetFirst()));
    main->SetScene(sm.scene);
    main->UpdatePointer(x, y, false, false);
}

// A click is a release whose drag has not passed the threshold, so a press that wobbles by a few
// pixels still toggles the node.
void N3DToolCommon::OnRightButton(int32_t phase, int32_t x, int32_t y, int32_t, int32_t, int32_t) {
    Record(x, y);
    if (sceneManager && phase == 1 && !rightDragStarted) PickInto(sceneManager->multiSet, x, y, true);
}

void N3DToolCommon::OnMiddleButton(int32_t, int32_t x, int32_t y, int32_t, int32_t, int32_t) { Record(x, y); }

bool N3DToolCommon::PassThreshold(int32_t dx, int32_t dy, bool& started) {
    if (!started && std::sqrt(float(dx) * float(dx) + float(dy) * float(dy)) > kDragThreshold) started = true;
    return started;
}

// The position stays at the press point until the threshold is passed, so dx and dy span the whole
// way from there: (5, 5) is about 7.07 and starts the drag, (7, 0) does not. The operation is
// published even while the drag is waiting; a null started means no threshold.
bool N3DToolCommon::BeginDrag(int32_t operation, int32_t dx, int32_t dy, bool* started) {
    if (!sceneManager || (dx == 0 && dy == 0)) return false;
    sceneManager->toolOperation = operation;
    sceneManager->toolSubOperation = 0;
    return !started || PassThreshold(dx, dy, *started);
}

void N3DToolCommon::OnLeftDrag(int32_t x, int32_t y, int32_t first, int32_t second, int32_t third, float) {
    const int32_t dx = x - lastX, dy = y - lastY;
    if (!BeginDrag(1, dx, dy, &leftDragStarted)) return;
    OrbitCamera(x, y, dx, dy, first, second, third, true);
}

void N3DToolCommon::OrbitCamera(int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t first, int32_t second,
                                int32_t third, bool announce, bool notify, float rate) {
    N3DCamera* camera = sceneManager->GetCamera();
    if (!camera) {
        Record(x, y);
        return;
    }
    // The base pan works out its motion from lastX and lastY again, so the position must not be
    // recorded before this call, or the pan would see no motion. It also replaces operation 1 by
    // 3.
    if (camera->GetFrustum().orthographic()) {
        OnMiddleDrag(x, y, first, second, third);
        return;
    }
    if (announce) sceneManager->toolSubOperation = 4;
    camera->Orbit(float(dx) * rate, float(dy) * rate);
    sceneManager->needsRedraw = 1;
    if (announce && notify) SendNotify(2000, nullptr);
    Record(x, y);
}

void N3DToolCommon::OnRightDrag(int32_t x, int32_t y, int32_t, int32_t, int32_t third, float) {
    const int32_t dx = x - lastX, dy = y - lastY;
    if (!BeginDrag(2, dx, dy, &rightDragStarted)) return;
    ZoomCamera(x, y, dy, false, third != 0, 0.005f);
}

void N3DToolCommon::ZoomCamera(int32_t x, int32_t y, int32_t dy, bool truck, bool frustum, float perPixel) {
    if (N3DCamera* camera = sceneManager->GetCamera()) {
        const float factor = DollyFactor(dy, perPixel);
        if (truck) {
            sceneManager->toolSubOperation = 5;
            camera->Translate(camera->GetViewDirection() * camera->GetDistance() * (1.0f - factor));
        } else if (frustum) {
            sceneManager->toolSubOperation = 7;
            camera->ZoomFrustum(factor);
        } else {
            sceneManager->toolSubOperation = 6;
            camera->Dolly(factor);
        }
        sceneManager->needsRedraw = 1;
    }
    Record(x, y);
}

void N3DToolCommon::OnMiddleDrag(int32_t x, int32_t y, int32_t, int32_t, int32_t) {
    const int32_t dx = x - lastX, dy = y - lastY;
    if (!BeginDrag(3, dx, dy, nullptr)) return;
    if (N3DCamera* camera = sceneManager->GetCamera()) {
        sceneManager->toolSubOperation = 5;
        // s is the length of one pixel at the camera's distance. At 50 pixels per unit, 10 pixels
        // in x shift the camera by -0.2 along its right axis, so the scene follows the pointer.
        const float s = 1.0f / camera->GetPixelsPerUnit(camera->GetDistance());
        camera->Translate((camera->GetRightAxis() * float(-dx) + camera->GetUpAxis() * float(dy)) * s);
        sceneManager->needsRedraw = 1;
    }
    Record(x, y);
}

void N3DTwistTool::OnLeftButton(int32_t phase, int32_t x, int32_t y, int32_t first, int32_t second, int32_t third) {
    Record(x, y);
    if (!sceneManager) return;
    if (phase != 1) {
        N3DToolCommon::OnLeftButton(phase, x, y, first, second, third);
        return;
    }
    if (sceneManager->selection.GetCount() == 0) PickInto(sceneManager->selection, x, y, false);
}

void N3DTwistTool::OnLeftDrag(int32_t x, int32_t y, int32_t first, int32_t second, int32_t third, float) {
    const int32_t dx = x - lastX, dy = y - lastY;
    if (!sceneManager || (dx == 0 && dy == 0)) return;
    // An event is one step whatever its length, with the sign of dx + dy: (3, -5) sums to -2 and
    // gives -1, as does a sum of zero.
    if (sceneManager->TwistSelection(x, y, dx + dy > 0 ? 1 : -1)) {
        Record(x, y);
        modified = true;
        return;
    }
    // Unlike the base orbit it publishes no operation and sends no event.
    OrbitCamera(x, y, dx, dy, first, second, third, false);
}

void N3DTwistTool::OnRightDrag(int32_t x, int32_t y, int32_t, int32_t, int32_t third, float) {
    const int32_t dx = x - lastX, dy = y - lastY;
    if (!sceneManager || (dx == 0 && dy == 0)) return;
    // The result is ignored because this drag acts from the first pixel; the call is there to set
    // rightDragStarted, which keeps the inherited OnRightButton from toggling a node on release.
    PassThreshold(dx, dy, rightDragStarted);
    if (sceneManager->StepManipulators(x, y, dx + dy > 0 ? 1 : -1)) {
        modified = true;
        return;
    }
    N3DCamera* camera = sceneManager->GetCamera();
    if (!camera) return;
    const float factor = DollyFactor(dy);
    if (third)
        camera->ZoomFrustum(factor);
    else
        camera->Dolly(factor);
    sceneManager->needsRedraw = 1;
    Record(x, y);
}

void N3DBindTool::OnLeftButton(int32_t phase, int32_t x, int32_t y, int32_t, int32_t, int32_t) {
    Record(x, y);
    // A left drag past the threshold orbits through the inherited OnLeftDrag and sets
    // leftDragStarted, so its release must not count as a click.
    if (sceneManager && phase == 1 && !leftDragStarted) PickInto(sceneManager->multiSet, x, y, true);
}

N3DToolManager::N3DToolManager() { CreateTools(); }

N3DToolManager::~N3DToolManager() {
    for (auto& [id, tool] : tools) delete tool;
    tools.clear();
    currentTool = nullptr;
}

void N3DToolManager::CreateTools() {
    AddTool(0, new N3DMoveTool);
    tools.emplace(1, new N3DTwistTool);
    tools.emplace(2, new N3DBindTool);
    tools.emplace(3, new N3DCameraTool);
}

void N3DToolManager::AddTool(int32_t id, N3DToolCommon* tool) {
    if (!tool) return;
    auto it = tools.find(id);
    if (it != tools.end()) {
        // currentTool moves to the replacement before the old tool is deleted, so it is not left
        // dangling. The new tool gets no scene manager here; the next SetSceneManager call hands
        // it one.
        if (currentTool == it->second) currentTool = tool;
        delete it->second;
        it->second = tool;
    } else {
        tools.emplace(id, tool);
    }
    if (!currentTool && id == 0) currentTool = tool;
}

void N3DToolManager::SetSceneManager(N3DSceneManager* manager) {
    if (!manager) return;
    for (auto& [id, tool] : tools) tool->sceneManager = manager;
}

void N3DToolManager::ForgetSceneManager(const N3DSceneManager* manager) {
    for (auto& [id, tool] : tools) {
        // Tools that already work on another manager keep it, so one that goes away late does not
        // unhook its successor.
        if (tool->sceneManager == manager) tool->sceneManager = nullptr;
    }
}

void N3DToolManager::OnMouseMove(int32_t x, int32_t y, int32_t first, int32_t second, int32_t third) {
    if (currentTool) currentTool->OnMouseMove(x, y, first, second, third);
}

void N3DToolManager::OnMouseDrag(int32_t x, int32_t y, int32_t first, int32_t second, int32_t third, float speed) {
    if (!currentTool) return;
    // With several buttons held, a base handler that records the position leaves the following
    // ones no motion. A left drag still below the threshold records nothing, so the right one then
    // gets the motion.
    if (currentTool->leftHeld) currentTool->OnLeftDrag(x, y, first, second, third, speed);
    if (currentTool->rightHeld) currentTool->OnRightDrag(x, y, first, second, third, speed);
    if (currentTool->middleHeld) currentTool->OnMiddleDrag(x, y, first, second, third);
}

void N3DToolManager::OnTwistStep(int32_t a, int32_t step, int32_t x, int32_t y, int32_t e, int32_t twistManipulators,
                                 int32_t g) {
    if (currentTool) currentTool->OnTwistStep(a, step, x, y, e, twistManipulators, g);
}

void N3DToolManager::OnMouseButton(int32_t button, int32_t phase, int32_t x, int32_t y, int32_t first, int32_t second,
                                   int32_t third) {
    N3DToolCommon* tool = currentTool;
    if (!tool) return;
    const bool pressed = phase != 1;
    tool->lastX = x;
    tool->lastY = y;
    if (!third) {
        if (button == 0 && second) button = 2;
        if (button == 0 && first) button = 1;
    }
    if (button == 0) {
        tool->leftHeld = pressed;
        // Cleared on the press and not on the release, because release handlers read it to tell a
        // click from a drag.
        if (pressed) tool->leftDragStarted = false;
        tool->OnLeftButton(phase, x, y, first, second, third);
    } else if (button == 2) {
        tool->rightHeld = pressed;
        if (pressed) tool->rightDragStarted = false;
        tool->OnRightButton(phase, x, y, first, second, third);
    } else if (button == 1) {
        tool->middleHeld = pressed;
        tool->OnMiddleButton(phase, x, y, first, second, third);
    }
    // A release may map to another button than its press: a left press with first sets middleHeld,
    // but if first is let go early the release arrives as button 0. Clearing all three flags ends
    // that drag, and also that of another button still held.
    if (!pressed) tool->leftHeld = tool->rightHeld = tool->middleHeld = false;
}

namespace {
// Both accessors share this one slot, so FindToolManager can look without creating.
std::unique_ptr<N3DToolManager>& ToolManagerSlot() {
    static std::unique_ptr<N3DToolManager> manager;
    return manager;
}
} // namespace

N3DToolManager* GetToolManager(int32_t /*argument*/) {
    std::unique_ptr<N3DToolManager>& slot = ToolManagerSlot();
    if (!slot) slot = std::make_unique<N3DToolManager>();
    return slot.get();
}

N3DToolManager* FindToolManager() { return ToolManagerSlot().get(); }

} // namespace N3DCore
