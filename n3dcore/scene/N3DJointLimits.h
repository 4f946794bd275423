#pragma once
// Joint angle limits: a rotation is read in the joint frame and forced into the region the node's limit
// settings allow (a fixed swing, a hinge about y or z, or a cone for the twist axis, each with an optional
// twist range), from the limit data the node derives whenever its limits change.
#include <cstdint>

#include <Imath/ImathMatrix.h>
#include <Imath/ImathVec.h>

#include "n3dcore/scene/N3DNode.h"

namespace N3DCore {

// An angle range as pseudo-angles (AngleFromDirection) with the middle of the arc it excludes, and the
// sines and cosines of its ends.
struct N3DAngleRange {
    float min = 0.0f, max = 0.0f, middle = 0.0f;
    float sinMin = 0.0f, cosMin = 0.0f, sinMax = 0.0f, cosMax = 0.0f;
};
N3DAngleRange TwistRangeOf(const N3DNode::LimitCache& limits);
N3DAngleRange HingeRangeOf(const N3DNode::LimitCache& limits);

// -1 below the range, 0 inside, 1 above; the clamped pseudo-angle when asked.
int ClassifyRange(const N3DAngleRange& range, float value, float* clamped);

// Clamp a unit twist-axis direction into the cone; 0 when it was inside (out = direction), 1 when moved.
int ClampToRectCone(const V3f& direction, V3f& out, const N3DNode::LimitCache& cone);
int ClampToEllipticCone(const V3f& direction, V3f& out, const N3DNode::LimitCache& cone, bool selector);

// The limiters return 0: there is no failure.
int LimitJointRotation33(N3DNode* node, M33f& rotation);
int LimitJointRotation44(N3DNode* node, M44f& rotation);
// The node's local rotation limited and stored again, also when nothing changed.
int ApplyNodeJointLimits(N3DNode* node);
// The rotation ApplyNodeJointLimits stores for a node whose local rotation is `rotation`.
Quatf LimitedJointRotation(N3DNode* node, const Quatf& rotation);
// ApplyNodeJointLimits over the node and its subtree, parents first.
int ApplyJointAngleLimits(N3DNode* node);
// R becomes N⁻¹·limit(N·R·W⁻¹)·W with N the node's world matrix and W its parent's; no parent, no change.
int LimitWorldMatrixInParent(N3DNode* node, M44f& rotation);

bool HasSkeletonNode(N3DNode* node);
// The point where the segment a-b crosses the plane n·v = d; false when both ends lie on one side.
bool SegmentPlaneIntersect(const N3DLimitPlane& plane, const V3f& a, const V3f& b, V3f& out);

} // namespace N3DCore
