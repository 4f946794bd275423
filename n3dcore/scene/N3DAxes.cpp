/*
 * Builds unit axes from cross products, rejecting a length of exactly 0; nearly parallel inputs
 * still pass, and BuildOrthonormalAxes writes its outputs once both products have succeeded.
 */
#include "n3dcore/scene/N3DAxes.h"

#include <cmath>

namespace N3DCore {

bool NormalizeIfPossible(Imath::V3f& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length == 0.0f) return false;
    v /= length;
    return true;
}

bool BuildOrthonormalAxes(const Imath::V3f& a, const Imath::V3f& b, Imath::V3f& out, Imath::V3f& c) {
    Imath::V3f v = b.cross(a);
    if (!NormalizeIfPossible(v)) return false;
    Imath::V3f u = a.cross(v);
    if (!NormalizeIfPossible(u)) return false;
    c = v;
    out = u;
    return true;
}

} // namespace N3DCore
