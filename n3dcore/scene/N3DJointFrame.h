#pragma once
// Rotations in a joint's frame, whose x axis is the twist axis: a twist about x and a swing written as two
// angles about y and z, composed in the order the joint's rotation type selects.
#include <cstdint>

#include <Imath/ImathMatrix.h>
#include <Imath/ImathQuat.h>
#include <Imath/ImathVec.h>

namespace N3DCore {

class N3DNode;

// The joint frame of a reference code inside the node frame: M becomes M·P(code), a signed permutation of
// its columns; P(-code) is the transpose of P(code). Code 0 and codes without a frame change nothing.
void ReorientMatrix33(Imath::M33f& matrix, int32_t code);
// The same on the upper-left block; the translation row and the fourth column stay.
void ReorientMatrix44(Imath::M44f& matrix, int32_t code);
// q becomes Q(code) ⊗ q, whose matrix is M(q)·P(code).
void ReorientQuat(Imath::Quatf& q, int32_t code);

// Angles (twist, swing y, swing z) in radians of a rotation given in the node frame; a rotation that turns
// the twist axis around gives (0, pi, pi). Rotation type 3 composes twist ⊗ swing, any other swing ⊗ twist.
void QuatToSwingTwist(const Imath::Quatf& q, Imath::V3f& angles, int32_t referenceCode, int32_t rotationType);
void GetNodeSwingTwist(N3DNode* node, Imath::V3f& angles);
// The inverse of QuatToSwingTwist with the node's codes, set as the node's rotation.
void SwingTwistToNodeRotation(N3DNode* node, const Imath::V3f& angles);
Imath::Quatf SwingTwistToQuat(const Imath::V3f& angles, int32_t referenceCode, int32_t rotationType);

// The rotation of the angles out of the joint frame of the reference code into the node frame, as a
// matrix on row vectors: T·S for the twist-first types, S·T for rotation type 3.
void SwingTwistToMatrix33(const Imath::V3f& angles, Imath::M33f& out, int32_t referenceCode, int32_t rotationType);

// T(-p)·R(q)·T(p): the rotation by q that keeps p in place.
Imath::M44f& RotationAboutPoint(Imath::M44f& out, const Imath::V3f& point, const Imath::Quatf& q);

} // namespace N3DCore
