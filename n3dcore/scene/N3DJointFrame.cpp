#include "n3dcore/scene/N3DJointFrame.h"

#include <cmath>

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
constexpr SReference kReferences[] = {
    {292, {{1, 1}, {0, 1}, {2, -1}}},   {352, {{1, 1}, {0, -1}, {2, 1}}},    {517, {{2, 1}, {1, 1}, {0, -1}}},
    {577, {{2, 1}, {1, -1}, {0, 1}}},   {1028, {{0, -1}, {1, 1}, {2, -1}}},  {1312, {{1, -1}, {0, 1}, {2, 1}}},
    {1380, {{1, -1}, {0, -1}, {2, -1}}}, {1537, {{2, -1}, {1, 1}, {0, 1}}}, {1605, {{2, -1}, {1, -1}, {0, -1}}},
};

// M·P(code); P(-code) is the transpose of P(code). Codes outside the table leave the matrix unchanged.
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
                p[k][move.source] = float(move.sign);
            }
        }
        Imath::M33f out;
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                float v = 0.0f;
                for (int j = 0; j < 3; ++j) {
                    if (p[j][c] != 0.0f) v = m[r][j] * p[j][c];
                }
                out[r][c] = v;
            }
        }
        m = out;
        return;
    }
}

} // namespace

void SwingTwistToMatrix33(const Imath::V3f& angles, Imath::M33f& out, int32_t referenceCode, int32_t rotationType) {
    const float t1 = std::tan(angles.y / 2.0f), t2 = std::tan(angles.z / 2.0f);
    const float k = 2.0f / (t1 * t1 + t2 * t2 + 1.0f);
    const Imath::M33f swing(k - 1.0f, t2 * k, -t1 * k,            //
                            -t2 * k, 1.0f - t2 * t2 * k, t1 * t2 * k, //
                            t1 * k, t1 * t2 * k, 1.0f - t1 * t1 * k);
    const float c = std::cos(angles.x), s = std::sin(angles.x);
    const Imath::M33f twist(1.0f, 0.0f, 0.0f, 0.0f, c, s, 0.0f, -s, c);
    out = rotationType == 3 ? swing * twist : twist * swing;
    if (referenceCode != 0) ReorientMatrix33(out, -referenceCode);
}

} // namespace N3DCore
