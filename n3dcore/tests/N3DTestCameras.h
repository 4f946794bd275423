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

} // namespace n3dtestcameras
