/*
 * Each change reads the camera's frustum, alters its window and writes it back, so the window
 * lives in the camera while the view size and centre are kept here. A resize scales the window
 * first and places it at the centre afterwards, because the placing uses the new size.
 */
#include "velkor/core/ZTCameraViewport.h"

#include "velkor/core/VKICamera.h"

namespace Zantor {

Imath::Frustumd DefaultCameraFrustum() { return Imath::Frustumd(0.1, 1000.0, -1.0, 1.0, 1.0, -1.0, false); }

void OffsetFrustumWindow(Imath::Frustumd& frustum, double width, double height, double centreX, double centreY) {
    // Negated tests, so that NaN sizes are refused as well.
    if (!(width > 0.0) || !(height > 0.0)) return;
    const double w = frustum.right() - frustum.left(), h = frustum.top() - frustum.bottom();
    // The window keeps its extent and only moves. For a window 2 wide on a view 800 wide, centreX
    // 400 gives left -1 and right 1, and centreX 0 gives left 0, with the axis on the left edge.
    const double left = -w * centreX / width, top = h * centreY / height;
    frustum.set(frustum.nearPlane(), frustum.farPlane(), left, left + w, top, top - h, frustum.orthographic());
}

void ReadCameraFrustum(Imath::Frustumd& frustum, std::shared_ptr<Velkor::VKICameraFrustum> camera) {
    if (!camera) return;
    double n = 0, f = 0, l = 0, r = 0, t = 0, b = 0;
    int32_t mode = 0;
    camera->GetParameters(n, f, l, r, t, b, mode);
    frustum.set(n, f, l, r, t, b, mode != 0);
}

void WriteCameraFrustum(const Imath::Frustumd& frustum, std::shared_ptr<Velkor::VKICameraFrustum> camera) {
    if (!camera) return;
    camera->SetParameters(frustum.nearPlane(), frustum.farPlane(), frustum.left(), frustum.right(), frustum.top(),
                          frustum.bottom(), frustum.orthographic() ? 1 : 0);
}

void ZTCameraViewport::ApplyCentre() {
    auto camera = Camera();
    if (!camera) return;
    Imath::Frustumd frustum = DefaultCameraFrustum();
    ReadCameraFrustum(frustum, camera);
    OffsetFrustumWindow(frustum, m_width, m_height, m_centreX, m_centreY);
    WriteCameraFrustum(frustum, camera);
}

void ZTCameraViewport::SetViewSize(double width, double height) {
    // A view without area has no window to scale to, and a stored zero side would stop every later
    // size from scaling it.
    if (!(width > 0.0) || !(height > 0.0)) return;
    const double oldWidth = m_width, oldHeight = m_height;
    m_width = width;
    m_height = height;
    auto camera = Camera();
    // The first size has no old one to scale from: it is stored and the window stays as the camera
    // has it.
    if (!camera || oldWidth == 0.0 || oldHeight == 0.0) return;
    Imath::Frustumd frustum = DefaultCameraFrustum();
    ReadCameraFrustum(frustum, camera);
    // From 400 to 800 wide, sx is 2: twice the window over twice the pixels.
    const double sx = width / oldWidth, sy = height / oldHeight;
    frustum.set(frustum.nearPlane(), frustum.farPlane(), frustum.left() * sx, frustum.right() * sx,
                frustum.top() * sy, frustum.bottom() * sy, frustum.orthographic());
    WriteCameraFrustum(frustum, camera);
    ApplyCentre();
}

void ZTCameraViewport::ScaleViewSize(double widthFactor, double heightFactor) {
    // A factor of 0, or a size not set yet, yields a zero side, which SetViewSize ignores.
    if (widthFactor >= 0.0 && heightFactor >= 0.0) SetViewSize(m_width * widthFactor, m_height * heightFactor);
}

} // namespace Zantor
