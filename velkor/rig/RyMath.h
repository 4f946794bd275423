#pragma once
// The rig's arithmetic on row-vector frames (p' = p x M, rows 0 to 2 the axes, row 3 the origin). The rig
// converts angles with single-precision constants widened to double, not with exact pi/180: poses stored
// by earlier versions were computed that way and must come back bit for bit.
#include <Imath/ImathMatrix.h>
#include <Imath/ImathQuat.h>
#include <Imath/ImathVec.h>

namespace Velkor::RySys {

using V3d = Imath::V3d;
using M44d = Imath::M44d;
using Quatd = Imath::Quatd;

inline constexpr double kDegreesToRadians = double(0.01745329f); // 0.017453290522098541
inline constexpr double kRadiansToDegrees = double(57.29578f);   // 57.295780181884766
inline constexpr double kHalfTurn = double(1.5707964f);          // 1.5707963705062866
inline constexpr double kWholeTurn = double(3.1415927f);         // 3.1415927410125732

// Writes the rotation of x, then y, then z (radians) into the upper 3x3 block; nothing else changes.
void EulerToMatrix(M44d& matrix, double x, double y, double z);
// The identity with the rotation of the angles in degrees.
M44d MatrixFromEulerDegrees(double x, double y, double z);
// Angles in radians whose EulerToMatrix gives the rotation of the matrix; scale is ignored.
V3d EulerFromMatrix(const M44d& matrix);
V3d EulerDegreesFromMatrix(const M44d& matrix);
// Scale (x negative for a mirroring matrix), rotation in degrees, translation.
void DecomposeMatrix(const M44d& matrix, V3d& scale, V3d& rotation, V3d& translation);
Quatd QuatFromMatrix(const M44d& matrix);
M44d MatrixFromQuat(const Quatd& quat);
// Blends the x and y axes and the origin linearly, then makes the frame orthonormal again; at t = 1 the
// frame is the other one's, whatever it held.
void BlendFrame(M44d& frame, const M44d& toward, double t);
// Shortest-arc interpolation of the rotations; the translation of the result is zero. At t = 1 the
// rotation is the other one's, whatever the frame held.
void SlerpRotation(M44d& frame, const M44d& toward, float t);
M44d RotationAboutY(double angle);
V3d TransformDirection(const V3d& v, const M44d& matrix);
V3d TransformPoint(const V3d& v, const M44d& matrix);
// A zero vector stays zero instead of turning into NaN.
V3d NormalizedOrZero(const V3d& v);
// A singular matrix has no inverse; the identity stands in so that nothing downstream turns into NaN.
M44d InverseOrIdentity(const M44d& matrix);
// Whether every component is a finite number: what the rig takes in from outside must be.
bool IsFinitePoint(const V3d& v);
bool IsFiniteMatrix(const M44d& matrix);
bool IsFiniteQuat(const Quatd& quat);

} // namespace Velkor::RySys
