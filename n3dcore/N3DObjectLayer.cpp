/*
 * Numbers new layers from one shared counter and inverts projection matrices in closed form, with
 * separate formulas for orthographic and perspective input.
 */
#include "n3dcore/N3DObjectLayer.h"

#include <cmath>

namespace N3DCore {

namespace {

// Layers are made on the UI thread only.
int32_t g_nextLayerId = 0;

} // namespace

N3DObjectLayerBase::N3DObjectLayerBase() : id(g_nextLayerId++) {}

Imath::M44f InvertProjectionMatrix(const Imath::M44f& p) {
    constexpr float eps = 5e-6f;
    Imath::M44f r;
    // With a zero here, w does not depend on z, so the projection is orthographic and only scales
    // and offsets need undoing.
    if (std::fabs(p[2][3]) < eps) {
        // Imath default-constructs a matrix as the identity, which is what this returns.
        if (std::fabs(p[0][0]) < eps || std::fabs(p[1][1]) < eps || std::fabs(p[2][2]) < eps) return r;
        r[0][0] = 1.0f / p[0][0];
        r[1][1] = 1.0f / p[1][1];
        r[2][2] = 1.0f / p[2][2];
        r[3][0] = -p[3][0] / p[0][0];
        r[3][1] = -p[3][1] / p[1][1];
        r[3][2] = -p[3][2] / p[2][2];
        return r;
    }
    if (std::fabs(p[0][0]) < eps || std::fabs(p[1][1]) < eps || std::fabs(p[3][2]) < eps) return r;
    r.makeIdentity();
    r[0][0] = 1.0f / p[0][0];
    r[1][1] = 1.0f / p[1][1];
    r[2][2] = 0.0f;
    r[3][3] = p[2][2] / p[3][2];
    r[2][3] = 1.0f / p[3][2];
    r[3][0] = p[2][0] / p[0][0];
    r[3][1] = p[2][1] / p[1][1];
    r[3][2] = -1.0f;
    return r;
}

} // namespace N3DCore
