/*
 * Converts rotations between a node's frame and its joint's frame, and between quaternions or
 * matrices and twist and swing angles. Reading angles first applies the reference code and then
 * splits the quaternion; building a rotation composes twist and swing and then applies the negated
 * code. The matrix and quaternion paths keep separate tables and formulas that must describe the
 * same rotations, so a change to one needs its counterpart.
 */
#include "n3dcore/scene/N3DJointFrame.h"

#include <cmath>

#include "n3dcore/scene/N3DNode.h"

namespace N3DCore {

namespace {

// A reference code's signed permutation: new column k = sign * old column source.
struct SColumnMove {
    int8_t source;
    int8_t sign;
};
struct SReference {
    int32_t code;
    SColumnMove columns[3];
};
// Each entry is a proper rotation: a swap of two columns carries an odd number of minus signs, and
// 1028, which swaps none, carries two. A new entry must keep this, and needs a matching quaternion
// in ReorientQuat.
constexpr SReference kReferences[] = {
    {292, {{1, 1}, {0, 1}, {2, -1}}},   {352, {{1, 1}, {0, -1}, {2, 1}}},    {517, {{2, 1}, {1, 1}, {0, -1}}},
    {577, {{2, 1}, {1, -1}, {0, 1}}},   {1028, {{0, -1}, {1, 1}, {2, -1}}},  {1312, {{1, -1}, {0, 1}, {2, 1}}},
    {1380, {{1, -1}, {0, -1}, {2, -1}}}, {1537, {{2, -1}, {1, 1}, {0, 1}}}, {1605, {{2, -1}, {1, -1}, {0, -1}}},
};

} // namespace

void ReorientMatrix33(Imath::M33f& m, int32_t code) {
    const int32_t key = code < 0 ? -code : code;
    for (const SReference& ref : kReferences) {
        if (ref.code != key) continue;
        Imath::M33f p(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        for (int k = 0; k < 3; ++k) {
            const SColumnMove& move = ref.columns[k];
            if (code > 0) {
                p[move.source][k] = float(move.sign);
            } else {
                // A negative code fills the transpose, which is the inverse. Code 352 turns
                // columns (a, b, c) into (b, -a, c), and -352 turns those back into (a, b, c).
                p[k][move.source] = float(move.sign);
            }
        }
        Imath::M33f out;
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                float v = 0.0f;
                for (int j = 0; j < 3; ++j) {
                    // One source feeds each column, so the value is assigned, not summed. Entries
                    // are copied or negated without rounding, and a code followed by its negative
                    // restores the exact floats.
                    if (p[j][c] != 0.0f) v = m[r][j] * p[j][c];
                }
                out[r][c] = v;
            }
        }
        m = out;
        return;
    }
}

void ReorientMatrix44(Imath::M44f& m, int32_t code) {
    Imath::M33f block(m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]);
    ReorientMatrix33(block, code);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[r][c] = block[r][c];
}

void ReorientQuat(Imath::Quatf& q, int32_t code) {
    if (code == 0) return;
    constexpr float s = 0.70710677f;
    struct SFrame {
        int32_t code;
        float w, x, y, z;
    };
    static constexpr SFrame kFrames[] = {
        {292, 0, s, s, 0},   {352, s, 0, 0, -s},   {517, s, 0, s, 0},    {577, 0, s, 0, s},  {1028, 0, 0, 1, 0},
        {1312, s, 0, 0, s},  {1380, 0, s, -s, 0},  {1537, s, 0, -s, 0},  {1605, 0, s, 0, -s},
    };
    const int32_t key = code < 0 ? -code : code;
    for (const SFrame& f : kFrames) {
        if (f.code != key) continue;
        const float sign = code < 0 ? -1.0f : 1.0f;
        // Negating the vector part gives the conjugate, the inverse of a unit quaternion. For the
        // entries with w = 0, half turns, both signs are the same rotation.
        const Imath::Quatf frame(f.w, sign * f.x, sign * f.y, sign * f.z);
        // The frame goes on the left although the matrix form multiplies on the right, because
        // Imath's matrices act on row vectors and compose in the opposite order.
        q = frame * q;
        return;
    }
}

void QuatToSwingTwist(const Imath::Quatf& q, Imath::V3f& angles, int32_t referenceCode, int32_t rotationType) {
    Imath::Quatf r = q;
    ReorientQuat(r, referenceCode);
    const float w = r.r, x = r.v.x, y = r.v.y, z = r.v.z;
    const float n = w * w + x * x;
    // For a unit q, n is the squared cosine of half the swing, so this catches swings within about
    // 0.001 rad of a half turn, where the divisions below break down. The negated test also
    // catches NaN.
    if (!(n > 2.5e-7f)) {
        angles = Imath::V3f(0.0f, 3.1415927f, 3.1415927f);
        return;
    }
    const float inv = 1.0f / n;
    // The double-angle form gives the same twist for q and -q and stays within a half turn: w = x
    // = -0.7071 yields pi/2, as +0.7071 does.
    angles.x = std::atan2(2.0f * w * x, w * w - x * x);
    if (rotationType == 3) {
        angles.y = 2.0f * std::atan(inv * (x * z + w * y));
        angles.z = 2.0f * std::atan(inv * (w * z - x * y));
    } else {
        angles.y = 2.0f * std::atan(inv * (w * y - x * z));
        angles.z = 2.0f * std::atan(inv * (x * y + w * z));
    }
}

// The node is dereferenced unchecked, so it must not be null.
void GetNodeSwingTwist(N3DNode* node, Imath::V3f& angles) {
    QuatToSwingTwist(node->rotquat, angles, node->anglereferencetype, node->anglelimitrottype);
}

void SwingTwistToNodeRotation(N3DNode* node, const Imath::V3f& angles) {
    node->SetRotation(SwingTwistToQuat(angles, node->anglereferencetype, node->anglelimitrottype));
}

Imath::Quatf SwingTwistToQuat(const Imath::V3f& angles, int32_t referenceCode, int32_t rotationType) {
    const float h = std::sin(angles.x / 2.0f), c = std::cos(angles.x / 2.0f);
    const float t1 = std::tan(angles.y / 2.0f), t2 = std::tan(angles.z / 2.0f);
    // This is the cosine of half the swing and brings the quaternion to unit length. At a swing of
    // float pi the tangents are huge but finite, and this factor scales them back.
    const float e = 1.0f / std::sqrt(t1 * t1 + t2 * t2 + 1.0f);
    float y, z;
    if (rotationType == 3) {
        y = c * t1 - h * t2;
        z = c * t2 + h * t1;
    } else {
        y = c * t1 + h * t2;
        z = c * t2 - h * t1;
    }
    // Twist 90, swing y 90 and swing z 0 degrees give (0.5, 0.5, 0.5, -0.5), or z = +0.5 for type
    // 3. QuatToSwingTwist recovers the angles with the same type.
    Imath::Quatf q(c * e, h * e, y * e, z * e);
    if (referenceCode != 0) ReorientQuat(q, -referenceCode);
    return q;
}

void SwingTwistToMatrix33(const Imath::V3f& angles, Imath::M33f& out, int32_t referenceCode, int32_t rotationType) {
    const float t1 = std::tan(angles.y / 2.0f), t2 = std::tan(angles.z / 2.0f);
    const float k = 2.0f / (t1 * t1 + t2 * t2 + 1.0f);
    // The first row is where the x axis lands. A swing y of 90 degrees has t1 = 1, t2 = 0 and k =
    // 1, so x goes to (0, 0, -1).
    const Imath::M33f swing(k - 1.0f, t2 * k, -t1 * k,            //
                            -t2 * k, 1.0f - t2 * t2 * k, t1 * t2 * k, //
                            t1 * k, t1 * t2 * k, 1.0f - t1 * t1 * k);
    const float c = std::cos(angles.x), s = std::sin(angles.x);
    const Imath::M33f twist(1.0f, 0.0f, 0.0f, 0.0f, c, s, 0.0f, -s, c);
    // With row vectors the left factor acts first, so this order is the reverse of the quaternion
    // product for the same type.
    out = rotationType == 3 ? swing * twist : twist * swing;
    if (referenceCode != 0) ReorientMatrix33(out, -referenceCode);
}

Imath::M44f& RotationAboutPoint(Imath::M44f& out, const Imath::V3f& point, const Imath::Quatf& q) {
    Imath::M44f to, back;
    to.setTranslation(-point);
    back.setTranslation(point);
    // Both translations start as identity matrices. With point (1, 0, 0) and a half turn about z,
    // (2, 0, 0) goes to (1, 0, 0), then (-1, 0, 0), then the origin. The quaternion must have unit
    // length, since toMatrix44 does not normalise it.
    out = to * q.toMatrix44() * back;
    return out;
}

} // namespace N3DCore
