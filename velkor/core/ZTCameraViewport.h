#pragma once
// Fitting a 3D layer's camera to the view it is drawn into: the frustum window keeps its pixels per unit
// on the near plane when the view is resized and is shifted so that the projection axis passes through a
// chosen view pixel. The camera comes from the layer's scene, and may be missing.
#include <functional>
#include <memory>

#include <Imath/ImathFrustum.h>

namespace Velkor {
class VKICameraFrustum;
}

namespace Zantor {

// near 0.1, far 1000, window -1..1 both ways, perspective.
Imath::Frustumd DefaultCameraFrustum();
// Nothing unless both view sizes are positive; x counts from the left, y from the top.
void OffsetFrustumWindow(Imath::Frustumd& frustum, double width, double height, double centreX, double centreY);
// Both copy nothing without a camera; a non-zero projection mode is the orthographic flag.
void ReadCameraFrustum(Imath::Frustumd& frustum, std::shared_ptr<Velkor::VKICameraFrustum> camera);
void WriteCameraFrustum(const Imath::Frustumd& frustum, std::shared_ptr<Velkor::VKICameraFrustum> camera);

class ZTCameraViewport {
public:
    using CameraSource = std::function<std::shared_ptr<Velkor::VKICameraFrustum>()>;

    explicit ZTCameraViewport(CameraSource cameraSource) : m_camera(std::move(cameraSource)) {}

    // The camera's window placed at the stored centre.
    void ApplyCentre();
    // Stores the size; the camera's window scales with it unless the old size had a zero side. A size
    // with a side that is not above zero is ignored: the size and the window stay.
    void SetViewSize(double width, double height);
    // Both factors at least 0, else nothing.
    void ScaleViewSize(double widthFactor, double heightFactor);
    void SetCentre(double x, double y) {
        m_centreX = x;
        m_centreY = y;
    }

    double GetViewWidth() const { return m_width; }
    double GetViewHeight() const { return m_height; }

private:
    std::shared_ptr<Velkor::VKICameraFrustum> Camera() const { return m_camera ? m_camera() : nullptr; }

    CameraSource m_camera;
    double m_width = 0.0, m_height = 0.0;
    double m_centreX = 0.0, m_centreY = 0.0;
};

} // namespace Zantor
