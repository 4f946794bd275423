/*
 * Converts between scale, Euler angles and translation on one side and 4x4 row-vector matrices on
 * the other: rows 0 to 2 hold the scaled axes and row 3 the translation. RotationFromAngles builds
 * the rotation that ClothAnglesFromRows takes apart again, so a sign changed in one must change in
 * the other. RyTransformObj stores both forms, and they agree only after ComposeMatrix or
 * SetMatrix.
 */
#include "velkor/physics/RyClothObjects.h"

#include <cmath>

namespace Velkor::RyCloth {

namespace {

constexpr double kClothDegreesToRadians = 0.017453292519943295;
constexpr double kClothRadiansToDegrees = 57.29577951308232;

// The two solutions of the general case; the one with the smaller |y| wins.
V3d ClothAnglesFromRows(const V3d& r0, const V3d& r1, const V3d& r2, double eps) {
    // Equals -sin(y). Near 1 or -1 the x and z turns share one axis, so z is fixed at 0 and x
    // takes the whole turn. With y = 30 degrees it is -0.5, and y1 becomes atan2(0.5, 0.866),
    // again 30 degrees.
    const double l = r0.z;
    if (std::fabs(l - 1.0) <= eps || std::fabs(l + 1.0) <= eps) {
        double x;
        if (l > 0.0) {
            x = std::fabs(r1.y) > eps ? std::atan2(-r1.x, r1.y) : (r1.x < 0.0 ? M_PI / 2 : -M_PI / 2);
            return V3d(x, -M_PI / 2, 0.0);
        }
        x = std::fabs(r1.y) > eps ? std::atan2(r1.x, r1.y) : (r1.x > 0.0 ? M_PI / 2 : -M_PI / 2);
        return V3d(x, M_PI / 2, 0.0);
    }
    const double y1 = std::atan2(-l, std::sqrt(r1.z * r1.z + r2.z * r2.z));
    const double y2 = (y1 < 1e-10 ? -M_PI : M_PI) - y1;
    const double cy = std::cos(y1);
    double x1, x2, z1, z2;
    if (std::fabs(r2.z) > eps) {
        x1 = std::atan2(r1.z, r2.z);
        x2 = x1 < 0.0 ? x1 + M_PI : x1 - M_PI;
    } else {
        // Here cos(x) is about 0, so x is a quarter turn and the sign of sin(x) picks which.
        x1 = x2 = r1.z / cy > 0.0 ? M_PI / 2 : -M_PI / 2;
    }
    if (std::fabs(r0.x) > eps) {
        z1 = std::atan2(r0.y, r0.x);
        z2 = z1 < 0.0 ? z1 + M_PI : z1 - M_PI;
    } else {
        z1 = z2 = r0.y / cy > 0.0 ? M_PI / 2 : -M_PI / 2;
    }
    return std::fabs(y2) > std::fabs(y1) ? V3d(x1, y1, z1) : V3d(x2, y2, z2);
}

V3d ClothRow(const M44d& m, int r) { return V3d(m[r][0], m[r][1], m[r][2]); }

} // namespace

bool Vector3Obj::GetValue(std::span<double, 3> out) const {
    out[0] = m_value.x;
    out[1] = m_value.y;
    out[2] = m_value.z;
    return true;
}

bool Vector3Obj::SetValue(std::span<const double, 3> value) {
    m_value = V3d(value[0], value[1], value[2]);
    return true;
}

M44d RotationFromAngles(const V3d& a) {
    const double cx = std::cos(a.x), sx = std::sin(a.x), cy = std::cos(a.y), sy = std::sin(a.y), cz = std::cos(a.z),
                 sz = std::sin(a.z);
    M44d m;
    m[0][0] = cy * cz;
    m[0][1] = cy * sz;
    m[0][2] = -sy;
    m[1][0] = sx * sy * cz - cx * sz;
    m[1][1] = sx * sy * sz + cx * cz;
    m[1][2] = sx * cy;
    m[2][0] = cx * sy * cz + sx * sz;
    m[2][1] = cx * sy * sz - sx * cz;
    m[2][2] = cx * cy;
    return m;
}

M44d RyTransformObj::ComposeMatrix() {
    M44d m = RotationFromAngles(m_rotation.Get() * kClothDegreesToRadians);
    const V3d& s = m_scale.Get();
    const V3d& t = m_translation.Get();
    // Scaling whole rows applies the scale before the rotation, along the object's own axes.
    for (int c = 0; c < 3; ++c) {
        m[0][c] *= s.x;
        m[1][c] *= s.y;
        m[2][c] *= s.z;
    }
    m[3][0] = t.x;
    m[3][1] = t.y;
    m[3][2] = t.z;
    m[3][3] = 1.0;
    m_matrix = m;
    return m;
}

void RyTransformObj::SetMatrix(const M44d& matrix) {
    V3d s, r, t;
    DecomposeMatrix(matrix, s, r, t);
    m_scale.Set(s);
    m_rotation.Set(r);
    m_translation.Set(t);
    // The given matrix is kept exactly; any shear in it is missing from the three vectors, so a
    // later ComposeMatrix drops it.
    m_matrix = matrix;
}

bool RyTransformObj::SetValue(std::span<const double, 9> v) {
    m_scale.Set(V3d(v[0], v[1], v[2]));
    m_rotation.Set(V3d(v[3], v[4], v[5]));
    m_translation.Set(V3d(v[6], v[7], v[8]));
    return true;
}

V3d AnglesFromAxes(const V3d& x, const V3d& y, const V3d& z) {
    return ClothAnglesFromRows(x.normalized(), y.normalized(), z.normalized(), 0.0001);
}

V3d AnglesFromMatrix(M44d m) {
    return AnglesFromAxes(ClothRow(m, 0), ClothRow(m, 1), ClothRow(m, 2)) * kClothRadiansToDegrees;
}

void DecomposeMatrix(const M44d& m, V3d& scale, V3d& degrees, V3d& translation) {
    V3d r0 = ClothRow(m, 0), r1 = ClothRow(m, 1), r2 = ClothRow(m, 2);
    const bool mirrored = r0.cross(r1).dot(r2) < 0.0;
    // A negative determinant cannot come from a rotation, so row 0 is flipped and the sign moves
    // to scale.x. Rows (2,0,0), (0,-3,0), (0,0,4) give scale (-2,3,4) and a half turn about z.
    if (mirrored) r0 = -r0;
    scale = V3d(mirrored ? -r0.length() : r0.length(), r1.length(), r2.length());
    translation = ClothRow(m, 3);
    degrees = ClothAnglesFromRows(r0.normalized(), r1.normalized(), r2.normalized(), 1e-6) * kClothRadiansToDegrees;
}

} // namespace Velkor::RyCloth
