#pragma once
// The rigid transform of the library: a position and a rotation, no scale. Row vectors (p' = p M), the
// position in the fourth matrix row, quaternions scalar first; a child's location composed with its
// parent's world location gives its world location.
#include <Imath/ImathMatrix.h>
#include <Imath/ImathQuat.h>
#include <Imath/ImathVec.h>

namespace Velkor {

using V3d = Imath::V3d;
using Quatd = Imath::Quatd;
using M33d = Imath::M33d;
using M44d = Imath::M44d;

// Angles in radians about the fixed X, then Y, then Z axis: R = Rx Ry Rz.
struct VKDEulerAngles {
    double x = 0.0, y = 0.0, z = 0.0;
};

Quatd EulerXYZToQuat(const VKDEulerAngles& angles);
VKDEulerAngles QuatToEulerXYZ(const Quatd& q);

// A quaternion kept normalised by every constructor and setter (a zero quaternion becomes the identity).
class VKDRotation {
public:
    VKDRotation() = default;
    VKDRotation(double r, double x, double y, double z) { Set(Quatd(r, x, y, z)); }
    explicit VKDRotation(const Quatd& q) { Set(q); }
    explicit VKDRotation(const M33d& m);
    explicit VKDRotation(const VKDEulerAngles& angles) { SetAngles(angles); }

    void Set(const Quatd& q);
    const Quatd& Get() const noexcept { return m_q; }
    // The upper 3x3 block is read.
    void SetFromMatrix(const M44d& m);
    M33d ToMatrix33() const { return m_q.toMatrix33(); }
    void SetAngles(const VKDEulerAngles& angles) { Set(EulerXYZToQuat(angles)); }
    VKDEulerAngles GetAngles() const { return QuatToEulerXYZ(m_q); }
    // q (0, v) q*, the conjugate not divided by the norm.
    V3d RotateVector(const V3d& v) const { return RotateVector(m_q, v); }
    static V3d RotateVector(const Quatd& q, const V3d& v);

    bool operator==(const VKDRotation& other) const noexcept { return m_q == other.m_q; }

private:
    Quatd m_q{1.0, 0.0, 0.0, 0.0};
};

class VKDLocation {
public:
    VKDLocation() = default;
    // The rotation is normalised.
    VKDLocation(const V3d& position, const Quatd& rotation);
    explicit VKDLocation(const M44d& m) { SetFromMatrix(m); }

    void SetFromMatrix(const M44d& m);
    M44d ToMatrix() const;
    // The location whose matrix is this one's times b's: first this, then b.
    VKDLocation Compose(const VKDLocation& b) const;
    VKDLocation Inverse() const;

    const V3d& GetPosition() const noexcept { return m_position; }
    void SetPosition(const V3d& position) noexcept { m_position = position; }
    const Quatd& GetRotation() const noexcept { return m_rotation; }
    // Stored as given, not normalised.
    void SetRotation(const Quatd& rotation) noexcept { m_rotation = rotation; }
    M33d GetRotationMatrix() const { return m_rotation.toMatrix33(); }
    VKDEulerAngles GetRotationAngles() const { return QuatToEulerXYZ(m_rotation); }
    void ScalePosition(double factor) noexcept { m_position *= factor; }
    // Turns about a pivot given in the location's own space: the pivot's image stays where it was.
    void SetRotationAboutPivot(const Quatd& rotation, const V3d& pivot);

    // Exact, no tolerance.
    bool operator==(const VKDLocation& other) const noexcept {
        return m_position == other.m_position && m_rotation == other.m_rotation;
    }

private:
    V3d m_position{0.0, 0.0, 0.0};
    Quatd m_rotation{1.0, 0.0, 0.0, 0.0};
};

// Imath's inverse, a singular matrix giving the identity.
M44d InverseOrIdentity(const M44d& m);

} // namespace Velkor
