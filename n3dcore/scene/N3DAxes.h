#pragma once
// Unit vectors and perpendicular axes for the 3D view's geometry.
#include <Imath/ImathVec.h>

namespace N3DCore {

// Normalises v in place; false, v unchanged, when its length is 0.
bool NormalizeIfPossible(Imath::V3f& v);
// c = normalised b x a and out = normalised a x c: two unit axes perpendicular to a, c also to b. False when
// either cross product has length 0.
bool BuildOrthonormalAxes(const Imath::V3f& a, const Imath::V3f& b, Imath::V3f& out, Imath::V3f& c);

} // namespace N3DCore
