#pragma once
// Rotations in a joint's frame, whose x axis is the twist axis: a twist about x and a swing written as two
// angles about y and z, composed in the order the joint's rotation type selects.
#include <cstdint>

#include <Imath/ImathMatrix.h>
#include <Imath/ImathVec.h>

namespace N3DCore {

// The rotation of the angles (twist, swing y, swing z) in radians, out of the joint frame of the reference
// code into the node frame. Rotation type 3 applies the swing first, any other the twist first.
void SwingTwistToMatrix33(const Imath::V3f& angles, Imath::M33f& out, int32_t referenceCode, int32_t rotationType);

} // namespace N3DCore
