/*
 * Implements the typed value access of the property objects and the transform object that keeps
 * three vectors beside a matrix. In RyTransformObj the vectors and the matrix can disagree:
 * writing the vectors leaves the matrix stale until UpdateMatrix runs, while SetMatrix refreshes
 * both.
 */
#include "velkor/rig/RyObj.h"

#include <cmath>
#include <limits>

namespace Velkor::RySys {

bool BoolObj::GetValue(bool& out) const {
    out = m_value;
    return true;
}

bool BoolObj::SetValue(bool value) {
    m_value = value;
    return true;
}

bool IntObj::GetValue(int32_t& out) const {
    out = m_value;
    return true;
}

bool IntObj::SetValue(int32_t value) {
    m_value = value;
    return true;
}

void IntObj::SetFloat(float value) {
    constexpr float kLimit = 2147483648.0f;
    // NaN fails both range comparisons and would reach the cast, so it is caught first. The limit
    // is 2^31 because a float cannot hold 2147483647; -2^31 itself fits, hence the strict lower
    // test.
    if (std::isnan(value))
        m_value = 0;
    else if (value >= kLimit)
        m_value = std::numeric_limits<int32_t>::max();
    else if (value < -kLimit)
        m_value = std::numeric_limits<int32_t>::min();
    else
        m_value = int32_t(value);
}

bool FloatObj::GetValue(float& out) const {
    out = m_value;
    return true;
}

bool FloatObj::SetValue(float value) {
    m_value = value;
    return true;
}

bool DoubleObj::GetValue(double& out) const {
    out = m_value;
    return true;
}

bool DoubleObj::SetValue(double value) {
    m_value = value;
    return true;
}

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

bool QuatObj::GetValue(std::span<double, 4> out) const {
    out[0] = m_value.r;
    out[1] = m_value.v.x;
    out[2] = m_value.v.y;
    out[3] = m_value.v.z;
    return true;
}

bool QuatObj::SetValue(std::span<const double, 4> value) {
    m_value = Quatd(value[0], value[1], value[2], value[3]);
    return true;
}

RyTransformObj::RyTransformObj() = default;

void RyTransformObj::SetMatrix(const M44d& matrix) {
    V3d scale, rotation, translation;
    DecomposeMatrix(matrix, scale, rotation, translation);
    m_scale.Set(scale);
    m_rotation.Set(rotation);
    m_translation.Set(translation);
    // The original is kept because the vectors cannot express shear; a later UpdateMatrix drops
    // it.
    m_matrix = matrix;
}

M44d RyTransformObj::UpdateMatrix() {
    const V3d& r = m_rotation.Get();
    const V3d& s = m_scale.Get();
    const V3d& t = m_translation.Get();
    // The flag matters for a first call with zero scale and zero rotation: both equal the initial
    // cached vectors, and the identity block would be reused. SetMatrix need not clear it, since
    // changed vectors fail the comparison.
    if (!m_blockValid || r != m_blockRotation || s != m_blockScale) {
        M44d b;
        EulerToMatrix(b, r.x * kDegreesToRadians, r.y * kDegreesToRadians, r.z * kDegreesToRadians);
        // Scaling rows applies scale before rotation: with scale (2, 1, 1) and 90 degrees about z,
        // row 0 becomes about (0, 2, 0).
        for (int c = 0; c < 3; ++c) {
            b[0][c] *= s.x;
            b[1][c] *= s.y;
            b[2][c] *= s.z;
        }
        m_block = b;
        m_blockScale = s;
        m_blockRotation = r;
        m_blockValid = true;
    }
    M44d m = m_block;
    m[3][0] = t.x;
    m[3][1] = t.y;
    m[3][2] = t.z;
    m_matrix = m;
    return m;
}

bool RyTransformObj::SetValue(std::span<const double, 9> value) {
    m_scale.Set(V3d(value[0], value[1], value[2]));
    m_rotation.Set(V3d(value[3], value[4], value[5]));
    m_translation.Set(V3d(value[6], value[7], value[8]));
    return true;
}

} // namespace Velkor::RySys
