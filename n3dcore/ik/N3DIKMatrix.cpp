/*
 * Does the matrix arithmetic of the solver and bends a proposed turn until the joint between two
 * bodies allows it. N3DIKLimitRelativeRotation carries the main path: it converts a world-space
 * turn to the child's local rotation, optionally slows it through N3DIKDecelerateRotation, limits
 * it and converts it back. Slowing works on angles, so it goes from matrix to angles and back to
 * matrix. The frame functions move a whole list of body matrices and rest on the same affine
 * product and Gram-Schmidt step. No state is kept between calls.
 */
#include "n3dcore/ik/N3DIKMatrix.h"

#include <algorithm>
#include <cmath>

#include "n3dcore/scene/N3DJointFrame.h"
#include "n3dcore/scene/N3DJointLimits.h"
#include "n3dcore/scene/N3DNode.h"

namespace N3DCore {

using Imath::M33d;
using Imath::M33f;
using Imath::M44d;
using Imath::M44f;
using Imath::V3f;

namespace {

template <class M>
void MulAffine(const M& a, const M& b, M& out) {
    M r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    // The loop above has turned a's translation by b; b's own is added last. With a moving by (1,
    // 0, 0) and b a quarter turn about z that also moves by (0, 0, 5), the result moves by (0, 1,
    // 5).
    for (int j = 0; j < 3; ++j) r[3][j] += b[3][j];
    r[0][3] = r[1][3] = r[2][3] = 0;
    r[3][3] = 1;
    out = r;
}

template <class M, class T>
bool Orthonormalize(const M& src, M& dst) {
    T rows[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) rows[i][j] = src[i][j];
    // Row 0 keeps its direction and later rows lose what they share with earlier ones: (2, 0, 0),
    // (1, 1, 0) become (1, 0, 0), (0, 1, 0). The order therefore decides which axis is trusted
    // most.
    for (int i = 0; i < 3; ++i) {
        T dots[2] = {0, 0};
        for (int k = 0; k < i; ++k) dots[k] = rows[i][0] * rows[k][0] + rows[i][1] * rows[k][1] + rows[i][2] * rows[k][2];
        for (int k = 0; k < i; ++k)
            for (int j = 0; j < 3; ++j) rows[i][j] -= dots[k] * rows[k][j];
        const T d = std::sqrt(rows[i][0] * rows[i][0] + rows[i][1] * rows[i][1] + rows[i][2] * rows[i][2]);
        // What is left of a row is near zero when the row was zero or lay in the span of the
        // earlier ones; dividing by it would blow up rounding noise.
        if (d > T(-5e-6) && d < T(5e-6)) return false;
        for (int j = 0; j < 3; ++j) rows[i][j] /= d;
    }
    // Starting from src carries the translation and the fourth column over unchanged.
    M out = src;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i][j] = rows[i][j];
    dst = out;
    return true;
}

M33d Block(const M44d& m) {
    return M33d(m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]);
}

M33f ToFloat(const M33d& m) {
    M33f f;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) f[i][j] = float(m[i][j]);
    return f;
}

M33d ToDouble(const M33f& m) {
    M33d d;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) d[i][j] = m[i][j];
    return d;
}

// One angle's share of its change inside the decelerate zones: 0 for a locked axis.
float DecelerateRatio(float b, float a, const N3DFloatPair& limit, const N3DFloatPair& lower, const N3DFloatPair& upper,
                      float minRatio, float maxRatio) {
    if (std::fabs(limit.second) < 0.0001f && std::fabs(limit.first) < 0.0001f) return 0.0f;
    const float s0 = lower.first, s1 = lower.second, t0 = upper.first, t1 = upper.second;
    // Only a move further down that starts inside the lower zone is slowed, by how deep the old
    // angle b lies. With a zone from -0.5 to -1.0, going from -0.6 to -0.7 gives 1 - 0.2 = 0.8,
    // while going to -1.2 passes the end and gives minRatio. If both ends are equal, a is already
    // below s1, so the division by zero is not reached.
    if (s0 > b && a < b) {
        const float r = a < s1 ? minRatio : 1.0f - (b - s0) / (s1 - s0);
        return std::max(r, minRatio);
    }
    if (s0 <= b && b > t0 && a > b) {
        const float r = a > t1 ? maxRatio : 1.0f - (b - t0) / (t1 - t0);
        return std::max(r, maxRatio);
    }
    return 1.0f;
}

} // namespace

void N3DIKMulMatrixF(const M44f& a, const M44f& b, M44f& out) { MulAffine(a, b, out); }
void N3DIKMulMatrixD(const M44d& a, const M44d& b, M44d& out) { MulAffine(a, b, out); }

// For an orthonormal a the transpose is the inverse, so the result is the turn that leads from a
// to b: a x out = b in the rotation part.
void N3DIKMulRotationF(const M44f& a, const M44f& b, M44f& out) {
    M44f r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = a[0][i] * b[0][j] + a[1][i] * b[1][j] + a[2][i] * b[2][j];
    out = r;
}

void N3DIKAxisAngleMatrixD(double x, double y, double z, double angle, M44d& out) {
    const double s = std::sin(angle), c = std::cos(angle), f = 1.0 - c;
    out = M44d(c + f * x * x, f * x * y + z * s, f * x * z - y * s, 0.0,  //
               f * x * y - z * s, c + f * y * y, f * y * z + x * s, 0.0,  //
               f * x * z + y * s, f * y * z - x * s, c + f * z * z, 0.0,  //
               0.0, 0.0, 0.0, 1.0);
}

bool N3DIKOrthonormalizeF(const M44f& src, M44f& dst) { return Orthonormalize<M44f, float>(src, dst); }
bool N3DIKOrthonormalizeD(const M44d& src, M44d& dst) { return Orthonormalize<M44d, double>(src, dst); }

void N3DIKMatrixToQuat(Imath::Quatf& out, const M44f& m) {
    double q[3], w;
    const double t = double(m[0][0]) + m[1][1] + m[2][2];
    if (t > 0.0) {
        const double s = std::sqrt(t + 1.0);
        w = s / 2.0;
        q[0] = (double(m[1][2]) - m[2][1]) * 0.5 / s;
        q[1] = (double(m[2][0]) - m[0][2]) * 0.5 / s;
        q[2] = (double(m[0][1]) - m[1][0]) * 0.5 / s;
    } else {
        int i = 0;
        if (m[1][1] > m[0][0]) i = 1;
        // Dividing by the largest component keeps the result accurate. With the largest diagonal
        // element chosen and a trace of at most 0, the value under the root is at least 1. A half
        // turn about x, diagonal (1, -1, -1), gives s = 2, q[0] = 1 and w = 0.
        if (m[2][2] > m[i][i]) i = 2;
        const int j = (i + 1) % 3, k = (j + 1) % 3;
        const double s = std::sqrt(double(m[i][i]) - (double(m[j][j]) + m[k][k]) + 1.0);
        q[i] = s / 2.0;
        const double h = s == 0.0 ? 0.0 : 0.5 / s;
        w = (double(m[j][k]) - m[k][j]) * h;
        q[j] = (double(m[i][j]) + m[j][i]) * h;
        q[k] = (double(m[i][k]) + m[k][i]) * h;
    }
    out = Imath::Quatf(float(w), float(q[0]), float(q[1]), float(q[2]));
}

int32_t N3DIKTransformFrames(N3DIKBodyMatrixList& frames, const M44f& m) {
    for (N3DIKBodyMatrix& r : frames) {
        N3DIKMulMatrixF(r.matrix, m, r.matrix);
        // A product that cannot be made orthonormal stays as it is.
        N3DIKOrthonormalizeF(r.matrix, r.matrix);
    }
    return int32_t(frames.size());
}

void N3DIKTranslateFrames(const V3f& offset, N3DIKBodyMatrixList& frames) {
    auto tiny = [](float v) { return v > -5e-6f && v < 5e-6f; };
    // Skipped only if all three parts are tiny, so many such small shifts in a row do not add up
    // to a movement.
    if (tiny(offset.x) && tiny(offset.y) && tiny(offset.z)) return;
    for (N3DIKBodyMatrix& r : frames)
        for (int j = 0; j < 3; ++j) r.matrix[3][j] += offset[j];
}

int32_t N3DIKRotateFramesAbout(const M44f& rotation, const V3f& point, N3DIKBodyMatrixList& frames) {
    M44f m = rotation;
    // The translation is point minus the turned point, which leaves the point where it was. For
    // (1, 0, 0) and a quarter turn about z it is (1, 0, 0) - (0, 1, 0) = (1, -1, 0). The
    // translation row of `rotation` is ignored.
    for (int j = 0; j < 3; ++j)
        m[3][j] = point[j] - (point.x * rotation[0][j] + point.y * rotation[1][j] + point.z * rotation[2][j]);
    m[0][3] = m[1][3] = m[2][3] = 0.0f;
    m[3][3] = 1.0f;
    return N3DIKTransformFrames(frames, m);
}

bool N3DIKMatrixToAngles(const M33f& rotation, V3f& angles, int32_t referenceType, int32_t limitRotationType) {
    M33f m = rotation;
    if (referenceType != 0) ReorientMatrix33(m, referenceType);
    const float c = m[0][0], d = 1.0f + c;
    // The x axis is turned fully round, where 1 / d has no usable value, so fixed angles are
    // returned.
    if (d <= 5e-7f) {
        angles = V3f(0.0f, 3.1415927f, 3.1415927f);
        return true;
    }
    const bool type3 = limitRotationType == 3;
    const float p = type3 ? m[2][0] : m[0][2];
    const float q = type3 ? m[1][0] : m[0][1];
    // Both forms are equal for a unit row or column, where p * p + q * q = (1 - c) * (1 + c); the
    // second avoids the cancellation in 1 + c when c is near -1. A quarter turn about y has c = 0
    // and m[0][2] = -1, so e = 1 and y = 2 * atan(1), about 1.571.
    const float e = d > 0.001f ? 1.0f / d : (1.0f - c) / (q * q + p * p);
    angles.x = std::atan2(m[1][2] - m[2][1], m[2][2] + m[1][1]);
    angles.y = 2.0f * std::atan(type3 ? e * p : -e * p);
    angles.z = 2.0f * std::atan(type3 ? -e * q : e * q);
    return true;
}

void N3DIKAnglesToMatrix(const V3f& angles, M33f& out, int32_t referenceType, int32_t limitRotationType) {
    SwingTwistToMatrix33(angles, out, referenceType, limitRotationType);
}

void N3DIKDecelerateRotation(M33f& out, const N3DNode* node, const M33f& newRotation, const M33f& oldRotation) {
    V3f b, a;
    N3DIKMatrixToAngles(oldRotation, b, node->anglereferencetype, node->anglelimitrottype);
    N3DIKMatrixToAngles(newRotation, a, node->anglereferencetype, node->anglelimitrottype);
    const V3f r(DecelerateRatio(b.x, a.x, node->anglelimitx, node->angledecminx, node->angledecmaxx,
                                node->decminratio.x, node->decmaxratio.x),
                DecelerateRatio(b.y, a.y, node->anglelimity, node->angledecminy, node->angledecmaxy,
                                node->decminratio.y, node->decmaxratio.y),
                DecelerateRatio(b.z, a.z, node->anglelimitz, node->angledecminz, node->angledecmaxz,
                                node->decminratio.z, node->decmaxratio.z));
    // Scales the step per angle: from 0.6 to 0.8 with ratio 0.5 gives 0.7, and a locked axis with
    // ratio 0 keeps its old angle. Both inputs have been read by now, so out may be one of them.
    N3DIKAnglesToMatrix(b + r * (a - b), out, node->anglereferencetype, node->anglelimitrottype);
}

bool N3DIKLimitRelativeRotation(const M44d& frameA, const N3DIKBody* b, bool decelerate, const M44d& frameB,
                                const N3DIKBody* a, M44d& r) {
    if (!a || !b || !a->node || !b->node) return false;
    // frameA belongs to a and frameB to b, although the parameter list interleaves them. Their
    // rotation blocks must be orthonormal, since transposes stand in for inverses below.
    const M33d ra = Block(frameA), rb = Block(frameB), turn = Block(r);
    const bool bIsChild = b->node->GetParent() == a->node;
    if (!bIsChild && a->node->GetParent() != b->node) return false;
    // The joint's local rotation before and after the turn, in the child's terms.
    N3DNode* child = bIsChild ? b->node : a->node;
    M33d before, after;
    if (bIsChild) {
        before = rb * ra.transposed();
        after = rb * turn * ra.transposed();
    } else {
        before = ra * rb.transposed();
        after = ra * turn.transposed() * rb.transposed();
    }
    M33f limited = ToFloat(after);
    if (decelerate) N3DIKDecelerateRotation(limited, child, limited, ToFloat(before));
    const M33f unlimited = limited;
    LimitJointRotation33(child, limited);
    // A turn the limits left alone is kept in full double precision instead of going through float
    // and back. A decelerated one is rebuilt even if no limit was hit.
    if (!decelerate && limited == unlimited) return true;
    const M33d l = ToDouble(limited);
    const M33d result = bIsChild ? rb.transposed() * l * ra : rb.transposed() * l.transposed() * ra;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = result[i][j];
    return true;
}

namespace {

template <class T>
T SafeLength(const Imath::Vec3<T>& v, T smallest) {
    const T sq = v.x * v.x + v.y * v.y + v.z * v.z;
    // Squares of very short vectors underflow, so those are scaled by their largest part first.
    // The float vector (3e-30, 4e-30, 0) becomes (0.75, 1, 0) with length 1.25, and 4e-30 * 1.25 =
    // 5e-30.
    if (sq >= smallest) return std::sqrt(sq);
    const T m = std::max(std::fabs(v.x), std::max(std::fabs(v.y), std::fabs(v.z)));
    if (m == T(0)) return T(0);
    const Imath::Vec3<T> u = v / m;
    return m * std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
}

} // namespace

float N3DIKLength(const V3f& v) { return SafeLength(v, 2.3509887e-38f); }
double N3DIKLength(const Imath::V3d& v) { return SafeLength(v, 4.450147717014403e-308); }

float N3DIKLength2D(float x, float y) {
    const float m = std::max(std::fabs(x), std::fabs(y));
    if (m == 0.0f) return 0.0f;
    const float u = x / m, v = y / m;
    return m * std::sqrt(u * u + v * v);
}

} // namespace N3DCore
