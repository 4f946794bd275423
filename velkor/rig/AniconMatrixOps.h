#pragma once
// The small matrix operations and tolerance checks the rig root and its pose record share, and the
// lookups of a bone in a rig bone tree by its bone record.
#include <functional>
#include <memory>

#include "velkor/rig/VKCAniconDeformBone.h"
#include "velkor/rig/RyMath.h"

namespace Velkor {

using RySys::M44d;

// Writes the nine rotation elements of the Euler rotation (radians, x then y then z); the fourth
// column and the translation row keep their values.
M44d& WriteEulerRotation(M44d& m, double x, double y, double z);
// The identity with that rotation.
void MakeEulerMatrix(M44d& out, double x, double y, double z);
void MakeEulerMatrixFromVector(M44d& out, const V3d& angles);
M44d MatrixFromValues(const double values[16]);
void CopyMatrix(M44d& destination, const M44d& source);
void SetIdentityMatrix(M44d& m);
M44d& MultiplyIntoIdentity(const M44d& a, const M44d& b, M44d& out);
// The general inverse, the identity for a singular matrix; m and out may be one matrix.
void InvertMatrix(const M44d& m, M44d& out);
// Divides rows 0 to 2 by their lengths and answers the lengths; a zero-length row is left as it is (its
// length, 0, is still answered).
V3d RemoveMatrixScale(M44d& m);

// Strictly within 0.00001 of each other.
bool IsNearlyEqual(double a, double b);
// The nine rotation elements and the translation row, in element order.
bool IsNearlyEqualRotationTranslation(const M44d& a, const M44d& b);
bool IsNearlyEqualRotation(const M44d& a, const M44d& b);

// Visits the bone, then each child's subtree in child order, until a visit answers false.
void VisitBones(const std::shared_ptr<VKINode>& bone, const std::function<bool(const std::shared_ptr<VKINode>&)>& visit);
// The bone of the subtree (the bone itself first, then depth first in child order) whose bone record has
// the record's identifier; empty when none has.
std::shared_ptr<VKINode> FindBoneByRecord(const std::shared_ptr<VKINode>& bone, const VKDName& record);
// A humanoid node table row's rest offset, respectively rest angles in degrees; (0, 0, 0) for a name in no
// row.
V3d GetNodeRestOffset(const Zantor::ZTString& name);
V3d GetNodeRestAngles(const Zantor::ZTString& name);

// The body bones looked up in order up to the first one missing; answers 0 in every case.
int32_t CheckBodyBones(const std::shared_ptr<VKINode>& bone);

} // namespace Velkor
