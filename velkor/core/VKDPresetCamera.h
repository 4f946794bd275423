#pragma once
// What is saved of a camera: its location, distance to target, up guide, twist (roll about the view
// direction, radians) and frustum.
#include <cstdint>

#include <Imath/ImathFrustum.h>

#include "velkor/core/VKDLocation.h"

namespace Velkor {

class VKDPresetCamera {
public:
    VKDPresetCamera() = default;

    const VKDLocation& GetLocation() const noexcept { return m_location; }
    VKDLocation& GetLocation() noexcept { return m_location; }
    void SetLocation(const VKDLocation& location) noexcept { m_location = location; }
    const V3d& GetPosition() const noexcept { return m_location.GetPosition(); }
    void SetPosition(const V3d& position) noexcept { m_location.SetPosition(position); }
    const Quatd& GetRotation() const noexcept { return m_location.GetRotation(); }
    // Stored as given, not normalised.
    void SetRotation(const Quatd& rotation) noexcept { m_location.SetRotation(rotation); }
    double GetTargetDistance() const noexcept { return m_targetDistance; }
    void SetTargetDistance(double distance) noexcept { m_targetDistance = distance; }
    const V3d& GetUpGuide() const noexcept { return m_upGuide; }
    void SetUpGuide(const V3d& up) noexcept { m_upGuide = up; }
    double GetTwist() const noexcept { return m_twist; }
    void SetTwist(double twist) noexcept { m_twist = twist; }
    Imath::Frustumd GetFrustum() const noexcept { return m_frustum; }
    void SetFrustum(const Imath::Frustumd& frustum) noexcept { m_frustum = frustum; }
    // An orthographic frustum with a target distance becomes the perspective one seen at that distance:
    // near and far kept, the side planes scaled by near / distance. 1 when it already was perspective.
    int32_t MakePerspective();

private:
    VKDLocation m_location;
    double m_targetDistance = 0.0;
    V3d m_upGuide{0.0, 0.0, 1.0};
    double m_twist = 0.0;
    Imath::Frustumd m_frustum{0.1, 1000.0, -1.0, 1.0, 1.0, -1.0, false};
};

} // namespace Velkor
