/*
 * Declares the camera's state and the operations that move it, change its projection and map
 * points between world, eye and screen space. The eye, target, up vector, roll and frustum are
 * private, so callers change them through member functions, while the two field-of-view bounds are
 * open to direct writes. View directions and the distance are stored beside the points they relate
 * to, so a change to one group has to reach the other.
 */
#pragma once
// The viewer of a 3D view: eye, target, up and roll, the viewport, and an Imath frustum.
#include <cstdint>

#include <Imath/ImathBox.h>
#include <Imath/ImathFrustum.h>
#include <Imath/ImathMatrix.h>
#include <Imath/ImathQuat.h>
#include <Imath/ImathVec.h>

namespace N3DCore {

using Imath::Box3f;
using Imath::M44f;
using Imath::Quatf;
using Imath::V3f;

class N3DCamera {
public:
    N3DCamera();
    // Declaring the copy operations suppresses the implicit moves, so moving a camera copies it.
    // The members are plain values, so a copy shares nothing with its source.
    N3DCamera(const N3DCamera&) = default;
    N3DCamera& operator=(const N3DCamera&) = default;
    virtual ~N3DCamera() = default;

    void SetLookAt(const V3f& eye, const V3f& lookAt, const V3f& upVector);
    void SetRoll(float value);
    const V3f& GetPosition() const { return position; }
    const V3f& GetTarget() const { return target; }
    const V3f& GetUp() const { return up; }
    const V3f& GetViewDirection() const { return m_viewDirection; }
    const V3f& GetRightAxis() const { return m_rightAxis; }
    const V3f& GetUpAxis() const { return m_upAxis; }
    const V3f& GetBaseRight() const { return m_baseRight; }
    const V3f& GetBaseUp() const { return m_baseUp; }
    float GetDistance() const { return distance; }
    float GetRoll() const { return roll; }

    void SetViewport(int32_t width, int32_t height);
    void SetViewportMargins(int32_t x, int32_t y);
    int32_t GetViewportWidth() const { return m_width; }
    int32_t GetViewportHeight() const { return m_height; }
    int32_t GetMarginX() const { return m_marginX; }
    int32_t GetMarginY() const { return m_marginY; }

    // The top edge comes before the bottom, as in Imath's own frustum constructor. The six
    // distances are all floats, so swapped arguments compile silently.
    void SetFrustum(float nearPlane, float farPlane, float left, float right, float top, float bottom, bool ortho);
    // Exactly one angle non-zero; Imath's argument exception passes otherwise.
    void SetPerspective(float nearPlane, float farPlane, float fovx, float fovy, float aspect);
    void SetNearFar(float nearPlane, float farPlane);
    const Imath::Frustumf& GetFrustum() const { return frustum; }

    M44f GetViewMatrix() const;
    // A degenerate frustum throws std::domain_error.
    M44f GetProjectionMatrix() const;
    V3f WorldToEye(const V3f& p) const;
    V3f ProjectPoint(const V3f& p) const;
    V3f WorldToScreen(const V3f& p) const;
    // A degenerate frustum returns the input unchanged.
    V3f Unproject(const V3f& ndc) const;
    V3f ScreenToWorld(const V3f& s) const;
    float GetPixelsPerUnit(float depth) const;
    float GetPixelsPerUnitAtPoint(const V3f& p) const;

    void Translate(const V3f& d);
    void OrbitAbout(float yaw, float pitch, const V3f& centre);
    void Orbit(float yaw, float pitch);
    void Dolly(float factor);
    bool ZoomFrustum(float factor);
    bool FrameBox(const Box3f& box, float factor);
    // Both ends are const and the result is a new camera, so neither input changes.
    N3DCamera Interpolate(const N3DCamera& other, float t, bool slerp) const;

    // Taken as radians, the two bounds are 20 and 160 degrees.
    float minimumFieldOfView = 0.34906587f;
    float maximumFieldOfView = 2.7925270f;

private:
    void UpdateAxes();

    V3f position{1.0f, 2.0f, 5.0f};
    V3f target{0.0f, 0.0f, 0.0f};
    V3f up{0.0f, 1.0f, 0.0f};
    // Imath's default vector constructor sets nothing, so unlike the points above these hold no
    // usable value until assigned.
    V3f m_viewDirection, m_rightAxis, m_upAxis, m_baseRight, m_baseUp;
    float distance = 0.0f;
    float roll = 0.0f;
    int32_t m_width = 100, m_height = 100;
    int32_t m_marginX = 30, m_marginY = 60;
    // Window edges are measured on the near plane: 1 across at depth 0.1 is a half angle of
    // atan(10), about 84 degrees.
    Imath::Frustumf frustum{0.1f, 1000.0f, -1.0f, 1.0f, 1.0f, -1.0f, false};
};

M44f MakeLookAtMatrix(const V3f& eye, const V3f& target, const V3f& up);
Quatf SlerpQuat(const Quatf& q1, const Quatf& q2, float t, bool shortest);

} // namespace N3DCore
