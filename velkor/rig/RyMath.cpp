/*
 * Composes rotations from Euler angles, reads them back, and blends or inverts frames.
 * EulerToMatrix and EulerFromRows are a matched pair: the extraction finds the sines and cosines
 * in the elements where the composition put them, so a change to one needs the same change in the
 * other. EulerFromMatrix and DecomposeMatrix both strip the scale before calling EulerFromRows,
 * but with different tolerances. No state is kept between calls.
 */
#include "velkor/rig/RyMath.h"

#include <cmath>

#include <Imath/ImathMatrixAlgo.h>

namespace Velkor::RySys {

namespace {

V3d FrameRow(const M44d& m, int r) { return V3d(m[r][0], m[r][1], m[r][2]); }

// Angles of orthonormal rows i, j, k; tolerance decides gimbal lock and the snapped axes.
V3d EulerFromRows(const V3d& i, const V3d& j, const V3d& k, double tolerance) {
    // EulerToMatrix stores -sin y here, so 1 means y is -90 degrees and -1 means +90.
    const double a = i.z;
    double x, y, z;
    // At the poles x and z turn about the same axis, so z is fixed at 0 and x carries the whole
    // turn. Row j is then (sin y * sin x, cos x, 0), which is why j.x changes sign between the
    // branches.
    if (std::fabs(a - 1.0) <= tolerance || std::fabs(a + 1.0) <= tolerance) {
        z = 0.0;
        if (a > 0.0) {
            y = -kHalfTurn;
            x = std::fabs(j.y) <= tolerance ? (j.x >= 0.0 ? -kHalfTurn : kHalfTurn) : std::atan2(-j.x, j.y);
        } else {
            y = kHalfTurn;
            x = std::fabs(j.y) <= tolerance ? (j.x > 0.0 ? kHalfTurn : -kHalfTurn) : std::atan2(j.x, j.y);
        }
        return V3d(x, y, z);
    }
    // The root is |cos y|, which keeps y between -90 and 90 degrees, so dividing by cy below
    // preserves signs.
    y = std::atan2(-a, std::sqrt(j.z * j.z + k.z * k.z));
    const double cy = std::cos(y);
    x = std::fabs(k.z) <= tolerance ? (j.z / cy > 0.0 ? kHalfTurn : -kHalfTurn) : std::atan2(j.z, k.z);
    z = std::fabs(i.x) <= tolerance ? (i.y / cy > 0.0 ? kHalfTurn : -kHalfTurn) : std::atan2(i.y, i.x);
    return V3d(x, y, z);
}

} // namespace

void EulerToMatrix(M44d& m, double x, double y, double z) {
    const double cx = std::cos(x), sx = std::sin(x), cy = std::cos(y), sy = std::sin(y), cz = std::cos(z),
                 sz = std::sin(z);
    m[0][0] = cz * cy;
    m[0][1] = sz * cy;
    m[0][2] = -sy;
    m[1][0] = cz * sy * sx - sz * cx;
    m[1][1] = sz * sy * sx + cz * cx;
    m[1][2] = cy * sx;
    m[2][0] = cz * sy * cx + sz * sx;
    m[2][1] = sz * sy * cx - cz * sx;
    m[2][2] = cy * cx;
}

M44d MatrixFromEulerDegrees(double x, double y, double z) {
    M44d m;
    EulerToMatrix(m, x * kDegreesToRadians, y * kDegreesToRadians, z * kDegreesToRadians);
    return m;
}

// This tolerance snaps y to a pole from about 0.81 degrees away, the one in DecomposeMatrix from
// about 0.08, so near a pole the two can answer different angles for one matrix.
V3d EulerFromMatrix(const M44d& m) {
    return EulerFromRows(FrameRow(m, 0).normalized(), FrameRow(m, 1).normalized(), FrameRow(m, 2).normalized(),
                         double(0.0001f));
}

V3d EulerDegreesFromMatrix(const M44d& m) { return EulerFromMatrix(m) * kRadiansToDegrees; }

void DecomposeMatrix(const M44d& m, V3d& scale, V3d& rotation, V3d& translation) {
    V3d i = FrameRow(m, 0), j = FrameRow(m, 1), k = FrameRow(m, 2);
    // Negative for left-handed axes. The mirror is charged to x whichever axis caused it: diag(1,
    // -1, 1) gives scale (-1, 1, 1) and a half turn about z.
    const double det = k.dot(i.cross(j));
    scale = V3d(i.length(), j.length(), k.length());
    if (det < 0.0) scale.x = -scale.x;
    translation = FrameRow(m, 3);
    // Dividing by the signed scale flips the mirrored axis back, so the rows form a rotation again.
    if (scale.x != 0.0) i /= scale.x;
    // A collapsed axis stays a zero row; dividing by its length would put NaN into the angles.
    if (scale.y != 0.0) j /= scale.y;
    if (scale.z != 0.0) k /= scale.z;
    rotation = EulerFromRows(i, j, k, double(0.000001f)) * kRadiansToDegrees;
}

Quatd QuatFromMatrix(const M44d& m) { return Imath::extractQuat(m); }

M44d MatrixFromQuat(const Quatd& q) { return q.toMatrix44(); }

void BlendFrame(M44d& m, const M44d& n, double t) {
    const double s = 1.0 - t;
    // 0 times a NaN the frame held would keep it.
    const auto mix = [&](int r) { return t == 1.0 ? FrameRow(n, r) : FrameRow(m, r) * s + FrameRow(n, r) * t; };
    const V3d xBlend = mix(0);
    const V3d yBlend = mix(1);
    const V3d origin = mix(3);
    const V3d x = xBlend.normalized();
    // The blended y only fixes the plane. The third rows of both inputs are never read, so the
    // result is right-handed even when an input is mirrored.
    const V3d z = x.cross(yBlend).normalized();
    const V3d y = z.cross(x).normalized();
    const V3d rows[4] = {x, y, z, origin};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) m[r][c] = rows[r][c];
}

void SlerpRotation(M44d& m, const M44d& n, float t) {
    Quatd b = QuatFromMatrix(n);
    if (t == 1.0f) {
        m = MatrixFromQuat(b);
        return;
    }
    const Quatd a = QuatFromMatrix(m);
    // A quaternion and its negative are the same rotation; a negative dot product means b is the
    // copy on the far side.
    if ((a ^ b) < 0.0) b = -b;
    m = MatrixFromQuat(Imath::slerpShortestArc(a, b, double(t)));
}

M44d RotationAboutY(double angle) {
    M44d m;
    m.setAxisAngle(V3d(0.0, 1.0, 0.0), angle);
    return m;
}

V3d NormalizedOrZero(const V3d& v) { return v.length() > 0.0 ? v.normalized() : V3d(0.0, 0.0, 0.0); }

V3d TransformDirection(const V3d& v, const M44d& m) {
    V3d out;
    m.multDirMatrix(v, out);
    return out;
}

// Unlike TransformDirection, this adds the origin row.
V3d TransformPoint(const V3d& v, const M44d& m) {
    V3d out;
    m.multVecMatrix(v, out);
    return out;
}

M44d InverseOrIdentity(const M44d& m) {
    // Imath already answers the identity for a zero determinant; a matrix that is merely tiny can still
    // overflow, so the result is checked too.
    const M44d inverse = m.inverse();
    return IsFiniteMatrix(inverse) ? inverse : M44d();
}

bool IsFinitePoint(const V3d& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool IsFiniteMatrix(const M44d& m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!std::isfinite(m[r][c])) return false;
    return true;
}

bool IsFiniteQuat(const Quatd& q) { return std::isfinite(q.r) && IsFinitePoint(q.v); }

} // namespace Velkor::RySys
