#pragma once
// Matrix and joint-limit functions of the multi-effector solver. Matrices act on row vectors (translation
// in the fourth row) and A x B applies A first; every product takes the fourth column as (0, 0, 0, 1) and
// writes it so, and reads all of its inputs before writing, so that out may be an input.
#include <cstdint>

#include <Imath/ImathMatrix.h>
#include <Imath/ImathQuat.h>
#include <Imath/ImathVec.h>

#include "n3dcore/ik/N3DIKSkeleton.h"

namespace N3DCore {

class N3DNode;

void N3DIKMulMatrixF(const Imath::M44f& a, const Imath::M44f& b, Imath::M44f& out);
void N3DIKMulMatrixD(const Imath::M44d& a, const Imath::M44d& b, Imath::M44d& out);
// out's rotation = (rotation of a) transposed x rotation of b; no translation.
void N3DIKMulRotationF(const Imath::M44f& a, const Imath::M44f& b, Imath::M44f& out);
// The rotation by `angle` about a unit axis.
void N3DIKAxisAngleMatrixD(double x, double y, double z, double angle, Imath::M44d& out);
// Gram-Schmidt on rows 0 to 2; false, dst untouched, when a row vanishes.
bool N3DIKOrthonormalizeF(const Imath::M44f& src, Imath::M44f& dst);
bool N3DIKOrthonormalizeD(const Imath::M44d& src, Imath::M44d& dst);
void N3DIKMatrixToQuat(Imath::Quatf& out, const Imath::M44f& m);

// Working-set operations: every record times m (then re-orthonormalised where that works), shifted, or
// turned about a point. The count of records.
int32_t N3DIKTransformFrames(N3DIKBodyMatrixList& frames, const Imath::M44f& m);
void N3DIKTranslateFrames(const Imath::V3f& offset, N3DIKBodyMatrixList& frames);
int32_t N3DIKRotateFramesAbout(const Imath::M44f& rotation, const Imath::V3f& point, N3DIKBodyMatrixList& frames);

// The joint's angles (twist, swing y, swing z) of a rotation and back, as the quaternion forms of the joint
// frame give them.
bool N3DIKMatrixToAngles(const Imath::M33f& rotation, Imath::V3f& angles, int32_t referenceType,
                         int32_t limitRotationType);
void N3DIKAnglesToMatrix(const Imath::V3f& angles, Imath::M33f& out, int32_t referenceType, int32_t limitRotationType);
// The change from `oldRotation` to `newRotation` slowed per angle inside the node's decelerate zones.
void N3DIKDecelerateRotation(Imath::M33f& out, const N3DNode* node, const Imath::M33f& newRotation,
                             const Imath::M33f& oldRotation);
// r, the world-space turn of b's side, becomes the turn that keeps the joint between the bodies inside its
// limits; false when the bodies are not parent and child.
bool N3DIKLimitRelativeRotation(const Imath::M44d& frameA, const N3DIKBody* b, bool decelerate,
                                const Imath::M44d& frameB, const N3DIKBody* a, Imath::M44d& r);

float N3DIKLength2D(float x, float y);
// Vector lengths that do not underflow for vectors too short to square.
float N3DIKLength(const Imath::V3f& v);
double N3DIKLength(const Imath::V3d& v);

} // namespace N3DCore
