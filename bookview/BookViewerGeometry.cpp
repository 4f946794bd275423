/*
 * Builds, combines and interpolates rotations held as quaternions, and converts them to and from
 * row-vector matrices. The functions share no state, so calls may come in any order. The matrix
 * conversions neither check nor rescale their input: they expect unit quaternions and pure
 * rotation matrices.
 */
#include "bookview/BookViewerGeometry.h"

#include <algorithm>

namespace Zantor {

namespace {
constexpr float kSlerpTiny = 1e-8f;
}

// The angle is in radians and is halved: a half turn about z gives w = 0, z = 1.
SBookViewerQuaternion QuaternionFromAxisAngle(const SBookViewerVector3& axis, float angle) {
    const SBookViewerVector3 a = Unit(axis);
    const float half = angle / 2;
    const float s = std::sin(half);
    return {std::cos(half), a.x * s, a.y * s, a.z * s};
}

SBookViewerQuaternion Multiply(const SBookViewerQuaternion& a, const SBookViewerQuaternion& b) {
    return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

SBookViewerQuaternion Normalise(const SBookViewerQuaternion& q) {
    const float l = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    if (l == 0) return {};
    return {q.w / l, q.x / l, q.y / l, q.z / l};
}

SBookViewerQuaternion Slerp(const SBookViewerQuaternion& q1, const SBookViewerQuaternion& q2, float t) {
    if (t == 0) return q1;
    if (t == 1) return q2;
    float c = q1.w * q2.w + q1.x * q2.x + q1.y * q2.y + q1.z * q2.z;
    SBookViewerQuaternion b = q2;
    // q and -q are the same rotation, so negating q2 here takes the shorter arc and leaves c at 0
    // or above.
    if (c < 0) {
        b = {-q2.w, -q2.x, -q2.y, -q2.z};
        c = -c;
    }
    // Rounding can push c just past 1, where acos gives NaN.
    c = std::clamp(c, -1.0f, 1.0f);
    const float a = std::acos(c);
    const float s = std::sin(a);
    // Equal ends have sine 0, which the weights below would divide by.
    if (std::fabs(s) < kSlerpTiny) return q1;
    const float k1 = std::sin((1 - t) * a) / s, k2 = std::sin(t * a) / s;
    return Normalise({q1.w * k1 + b.w * k2, q1.x * k1 + b.x * k2, q1.y * k1 + b.y * k2, q1.z * k1 + b.z * k2});
}

// A quarter turn about z (w = z = 0.707) gives row 0 = {0, 1, 0}: x goes to y.
SBookViewerMatrix3 QuaternionToMatrix(const SBookViewerQuaternion& q) {
    const float w = q.w, x = q.x, y = q.y, z = q.z;
    // Row-vector layout: row i is the image of basis vector i.
    return {{{1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)},
             {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)},
             {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)}}};
}

SBookViewerQuaternion QuaternionFromMatrix(const SBookViewerMatrix3& m) {
    // The transpose of the column-vector matrix: m[i][j] here is R[j][i].
    auto R = [&](int i, int j) { return m[size_t(j)][size_t(i)]; };
    const float trace = R(0, 0) + R(1, 1) + R(2, 2);
    SBookViewerQuaternion q;
    // Each branch divides by four times one component, chosen to stay well away from 0. For the
    // diagonal (-1, -1, 1) the trace is -1 and the last branch runs: s = 4, z = 1, the rest 0.
    if (trace > 0) {
        const float s = std::sqrt(trace + 1) * 2;
        q = {s / 4, (R(2, 1) - R(1, 2)) / s, (R(0, 2) - R(2, 0)) / s, (R(1, 0) - R(0, 1)) / s};
    } else if (R(0, 0) > R(1, 1) && R(0, 0) > R(2, 2)) {
        const float s = std::sqrt(1 + R(0, 0) - R(1, 1) - R(2, 2)) * 2;
        q = {(R(2, 1) - R(1, 2)) / s, s / 4, (R(0, 1) + R(1, 0)) / s, (R(0, 2) + R(2, 0)) / s};
    } else if (R(1, 1) > R(2, 2)) {
        const float s = std::sqrt(1 + R(1, 1) - R(0, 0) - R(2, 2)) * 2;
        q = {(R(0, 2) - R(2, 0)) / s, (R(0, 1) + R(1, 0)) / s, s / 4, (R(1, 2) + R(2, 1)) / s};
    } else {
        const float s = std::sqrt(1 + R(2, 2) - R(0, 0) - R(1, 1)) * 2;
        q = {(R(1, 0) - R(0, 1)) / s, (R(0, 2) + R(2, 0)) / s, (R(1, 2) + R(2, 1)) / s, s / 4};
    }
    return q;
}

} // namespace Zantor
