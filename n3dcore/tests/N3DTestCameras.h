#pragma once
#include "n3dcore/scene/N3DCamera.h"

namespace n3dtestcameras {

// Looking down -z from z = 10, 10 pixels per unit in a 200 x 200 view.
inline N3DCore::N3DCamera OrthoCamera() {
    N3DCore::N3DCamera camera;
    camera.SetLookAt(Imath::V3f(0, 0, 10), Imath::V3f(0, 0, 0), Imath::V3f(0, 1, 0));
    camera.SetFrustum(0.1f, 100, -10, 10, 10, -10, true);
    camera.SetViewport(200, 200);
    return camera;
}

// Looking down -z from z = 500 at `pixels` pixels per unit in a 300 x 300 view; the origin is pixel
// (150, 150). At 10 pixels per unit a gizmo's 100 pixels are 10 units.
inline N3DCore::N3DCamera FlatCamera(float pixels = 10.0f) {
    N3DCore::N3DCamera camera;
    camera.SetLookAt(Imath::V3f(0, 0, 500), Imath::V3f(0, 0, 0), Imath::V3f(0, 1, 0));
    const float half = 150.0f / pixels;
    camera.SetFrustum(1.0f, 1000, -half, half, half, -half, true);
    camera.SetViewport(300, 300);
    return camera;
}

} // namespace n3dtestcameras
