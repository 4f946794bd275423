#pragma once
// The single-precision values of the 3D book: three-float vectors and quaternions stored w first, with
// the operations the book's formulas use. Matrices are 3 x 3 floats for row vectors (a point p maps to
// p x M).
#include <array>
#include <cmath>

namespace Zantor {

struct SBookViewerVector3 {
    float x = 0;
    float y = 0;
    float z = 0;
};

inline SBookViewerVector3 operator+(const SBookViewerVector3& a, const SBookViewerVector3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline SBookViewerVector3 operator-(const SBookViewerVector3& a, const SBookViewerVector3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline SBookViewerVector3 operator*(const SBookViewerVector3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float Length(const SBookViewerVector3& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
// The zero vector stays zero.
inline SBookViewerVector3 Unit(const SBookViewerVector3& a) {
    const float l = Length(a);
    return l == 0 ? SBookViewerVector3{} : SBookViewerVector3{a.x / l, a.y / l, a.z / l};
}

struct SBookViewerQuaternion {
    float w = 1;
    float x = 0;
    float y = 0;
    float z = 0;
};

using SBookViewerMatrix3 = std::array<std::array<float, 3>, 3>;

// Degrees to radians.
constexpr double kBookDegree = 0.017453292519943295;

// The axis is normalised first (a zero axis stays zero).
SBookViewerQuaternion QuaternionFromAxisAngle(const SBookViewerVector3& axis, float angle);
// The Hamilton product.
SBookViewerQuaternion Multiply(const SBookViewerQuaternion& a, const SBookViewerQuaternion& b);
// A zero quaternion becomes the identity.
SBookViewerQuaternion Normalise(const SBookViewerQuaternion& q);
SBookViewerQuaternion Slerp(const SBookViewerQuaternion& q1, const SBookViewerQuaternion& q2, float t);
SBookViewerMatrix3 QuaternionToMatrix(const SBookViewerQuaternion& q);
SBookViewerQuaternion QuaternionFromMatrix(const SBookViewerMatrix3& m);

} // namespace Zantor
