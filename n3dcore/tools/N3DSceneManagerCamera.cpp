// Camera control of the scene manager: fitting the frustum to the viewport so that the output rectangle
// keeps its extent, the default camera, framing, the animated camera change and the view presets.
#include <cmath>
#include <limits>

#include "n3dcore/scene/N3DNode.h"
#include "n3dcore/scene/N3DScene.h"
#include "n3dcore/tools/N3DSceneManager.h"

namespace N3DCore {

// Measures the half extents that the output rectangle covers in the old viewport, then sizes the
// frustum so that it covers the same extents inside the new margins. With a square output and no
// margins, going from 800x600 to 600x800 keeps halfW = halfH = the old top; the new right equals
// halfW and the new top is halfW / 0.75. Only right and top are read, so the result is always
// centred on the axis.
void N3DSceneManager::FitFrustumToViewport(N3DCamera* target, int32_t newWidth, int32_t newHeight,
                                           int32_t oldMarginX, int32_t oldMarginY, int32_t newMarginX,
                                           int32_t newMarginY) {
    if (!target) return;
    const float aspect = float(outputWidth) / float(outputHeight);
    const Imath::Frustumf& frustum = target->GetFrustum();
    const int32_t oldWidth = target->GetViewportWidth(), oldHeight = target->GetViewportHeight();
    const int32_t w0 = oldWidth - 2 * oldMarginX, h0 = oldHeight - 2 * oldMarginY;
    float halfW = 0.0f, halfH = 0.0f;
    // An old viewport with no room inside its margins leaves both extents at 0; the zero tests
    // below then fall back on the camera's present right or top.
    if (w0 > 0 && h0 > 0) {
        if (aspect > float(w0) / float(h0)) {
            halfW = float(w0) / float(oldWidth) * frustum.right();
            halfH = halfW / aspect;
        } else {
            halfH = float(h0) / float(oldHeight) * frustum.top();
            halfW = aspect * halfH;
        }
    }
    const int32_t w1 = newWidth - 2 * newMarginX, h1 = newHeight - 2 * newMarginY;
    // Leaves before any setter has run, so a viewport too small for its margins keeps the camera
    // as it was.
    if (w1 <= 0 || h1 <= 0) return;
    const float viewAspect = float(newWidth) / float(newHeight);
    float right, top;
    if (aspect > float(w1) / float(h1)) {
        right = float(newWidth) * halfW / float(w1);
        if (right == 0.0f) right = frustum.right();
        top = right / viewAspect;
    } else {
        top = float(newHeight) * halfH / float(h1);
        if (top == 0.0f) top = frustum.top();
        right = viewAspect * top;
    }
    const float nearPlane = frustum.nearPlane(), farPlane = frustum.farPlane();
    const bool ortho = frustum.orthographic();
    target->SetViewport(newWidth, newHeight);
    target->SetViewportMargins(newMarginX, newMarginY);
    target->SetFrustum(nearPlane, farPlane, -right, right, top, -top, ortho);
}

// The old margins come from the camera itself, so they must not be changed before this call.
void N3DSceneManager::SetViewSize(N3DCamera* target, int32_t width, int32_t height, int32_t marginX,
                                  int32_t marginY) {
    if (!target) return;
    FitFrustumToViewport(target, width, height, target->GetMarginX(), target->GetMarginY(), marginX, marginY);
}

// Everything scales with size: 200 gives an eye at (0, 100, 460), a target at (0, 100, 0) and
// planes at 2 and 20000. The viewport's shape is ignored here, so the caller has to fit the
// frustum afterwards.
void N3DSceneManager::SetDefaultCamera(float size, bool orthographic) {
    N3DCamera* c = GetCamera();
    c->SetLookAt(V3f(0.0f, 0.5f * size, 2.3f * size), V3f(0.0f, 0.5f * size, 0.0f), V3f(0.0f, 1.0f, 0.0f));
    const float nearPlane = 0.01f * size, farPlane = 100.0f * size;
    if (orthographic)
        c->SetFrustum(nearPlane, farPlane, -size, size, size, -size, true);
    else
        c->SetPerspective(nearPlane, farPlane, 0.7853982f, 0.0f, 1.0f);
}

void N3DSceneManager::ResetCamera() {
    // A change still running would pull the camera back to its own target on the next step.
    StepCameraAnimation(true);
    SetDefaultCamera(200.0f, false);
    N3DCamera* c = GetCamera();
    const int32_t w = c->GetViewportWidth(), h = c->GetViewportHeight();
    // The fit reads the old size from the camera, so 140 by 330 becomes its reference and the real
    // size, saved above, is passed as the new one.
    c->SetViewport(140, 330);
    FitFrustumToViewport(c, w, h, c->GetMarginX(), c->GetMarginY(), c->GetMarginX(), c->GetMarginY());
}

void N3DSceneManager::FrameSelection(bool refreshMeshBounds) {
    N3DCamera* c = GetCamera();
    if (selection.GetCount() > 0) {
        // Only the first selected node counts; the camera is moved by the offset from its target
        // to that node.
        N3DNode* node = static_cast<N3DNode*>(selection.GetFirst());
        const M44f& world = node->GetWorldMatrix();
        const V3f position(world[3][0], world[3][1], world[3][2]);
        c->Translate(position - c->GetTarget());
    } else {
        Box3f box;
        if (!framingPose.GetRoots().empty()) {
            framingPose.ComputeBounds(box, false);
        } else {
            N3DSceneDrawer* d = GetDrawer();
            if (d->showSkeletons) box.extendBy(scene->GetSkeletonBounds());
            if (d->showMeshes) box.extendBy(scene->GetMeshBounds(refreshMeshBounds));
        }
        if (!c->FrameBox(box, 1.0f)) return;
    }
    FitFrustumToViewport(c, c->GetViewportWidth(), c->GetViewportHeight(), c->GetMarginX(), c->GetMarginY(),
                         c->GetMarginX(), c->GetMarginY());
    needsRedraw = 1;
}

// Each step covers 1 / (e + 1) of what remains: with four steps left, t is 1/4, 1/3, 1/2 and 1,
// which makes equal parts of a straight path. Finishing sets e to 0, so t is 1 and the target is
// reached at once.
bool N3DSceneManager::StepCameraAnimation(bool finish) {
    if (cameraStepsLeft < 1) return false;
    if (finish) cameraStepsLeft = 1;
    cameraStepsLeft -= 1;
    const int32_t e = cameraStepsLeft;
    N3DCamera* c = GetCamera();
    // A copy is needed because the target is fitted in the live camera before the blend.
    const N3DCamera start = *c;
    *c = animationTargetCamera;
    FitFrustumToViewport(c, c->GetViewportWidth(), c->GetViewportHeight(), c->GetMarginX(), c->GetMarginY(),
                         c->GetMarginX(), c->GetMarginY());
    const float t = 1.0f - float(e) / float(e + 1);
    *c = start.Interpolate(*c, t, true);
    if (e == 0) SendNotify(2000, nullptr);
    needsRedraw = 1;
    return true;
}

// The presets are snapshots of the current camera: unchanged, a quarter turn each way and a half
// turn. Later camera moves do not reach them until this runs again.
void N3DSceneManager::ResetViewPresets() {
    for (N3DCamera& preset : viewPresets) preset = *GetCamera();
    viewPresets[1].Orbit(1.5707964f, 0.0f);
    viewPresets[2].Orbit(-1.5707964f, 0.0f);
    viewPresets[3].Orbit(3.1415927f, 0.0f);
}

} // namespace N3DCore
