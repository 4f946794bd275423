/*
 * Moves rotations between quaternion, matrix and Euler form, and does the arithmetic of rigid
 * transforms through 4x4 matrices. Compose and Inverse build matrices with ToMatrix and read the
 * result back with SetFromMatrix, which normalises, so their rotation comes out normalised even
 * when SetRotation stored one that was not.
 */
#include "velkor/core/VKDLocation.h"

#include <Imath/ImathEuler.h>
#include <Imath/ImathMatrixAlgo.h>

namespace Velkor {

Quatd EulerXYZToQuat(const VKDEulerAngles& angles) {
    return Imath::Eulerd(angles.x, angles.y, angles.z, Imath::Eulerd::XYZ).toQuat();
}

VKDEulerAngles QuatToEulerXYZ(const Quatd& q) {
    Imath::Eulerd e(Imath::Eulerd::XYZ);
    e.extract(q.toMatrix33());
    return VKDEulerAngles{e.x, e.y, e.z};
}

VKDRotation::VKDRotation(const M33d& m) {
    M44d full;
    // A new M44d is the identity, so filling the upper 3x3 block is enough to make a complete
    // transform.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) full[i][j] = m[i][j];
    SetFromMatrix(full);
}

void VKDRotation::Set(const Quatd& q) {
    m_q = q;
    m_q.normalize();
}

void VKDRotation::SetFromMatrix(const M44d& m) { Set(Imath::extractQuat(m)); }

V3d VKDRotation::RotateVector(const Quatd& q, const V3d& v) {
    const Quatd p(0.0, v);
    const Quatd c(q.r, -q.v);
    // With no division by the norm, the result grows with its square: a quaternion of length 2
    // makes the vector 4 times as long.
    const Quatd u = (q * p) * c;
    return u.v;
}

VKDLocation::VKDLocation(const V3d& position, const Quatd& rotation)
    : m_position(position), m_rotation(rotation) {
    m_rotation.normalize();
}

void VKDLocation::SetFromMatrix(const M44d& m) {
    m_rotation = Imath::extractQuat(m);
    m_rotation.normalize();
    m_position = V3d(m[3][0], m[3][1], m[3][2]);
}

M44d VKDLocation::ToMatrix() const {
    const M33d r = m_rotation.toMatrix33();
    M44d m;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) m[i][j] = r[i][j];
        m[i][3] = 0.0;
        m[3][i] = m_position[i];
    }
    m[3][3] = 1.0;
    return m;
}

VKDLocation VKDLocation::Compose(const VKDLocation& b) const { return VKDLocation(ToMatrix() * b.ToMatrix()); }

VKDLocation VKDLocation::Inverse() const { return VKDLocation(InverseOrIdentity(ToMatrix())); }

void VKDLocation::SetRotationAboutPivot(const Quatd& rotation, const V3d& pivot) {
    const V3d a = VKDRotation::RotateVector(rotation, pivot);
    const V3d b = VKDRotation::RotateVector(m_rotation, pivot);
    // The pivot's image is b plus the position before and a plus the position after, so the
    // position takes up the difference; b needs the old rotation, which is overwritten last. With
    // pivot (1, 0, 0), going from the identity to a quarter turn that gives a = (0, 1, 0) adds (1,
    // -1, 0).
    m_position += b - a;
    m_rotation = rotation;
}

M44d InverseOrIdentity(const M44d& m) { return m.inverse(false); }

} // namespace Velkor
