#pragma once
// Turning joints directly, without a solver: the twist tool's steps about a bone's axis, the rotate
// handle's turn about an axis, and the simple chain pass that drags an effector towards a point.
#include <cstdint>

#include <Imath/ImathVec.h>

namespace N3DCore {

class N3DNode;
class N3DObjectLayer;
class N3DSelect;

// Turns the node's parent (or, limited and in twist-first order, the node) about the x axis of its world
// frame by angle; without childFollows the node keeps its world orientation. A layer whose binding maps
// the node turns the mapped node and is refreshed afterwards. False without a node or parent to turn.
bool TwistJoint(N3DNode* node, N3DObjectLayer* layer, float angle, bool childFollows, bool applyLimits);
// The same about the given world axis, always turning the node's parent.
bool RotateParentAboutAxis(N3DNode* node, N3DObjectLayer* layer, const Imath::V3f& axis, float angle,
                           bool childFollows, bool applyLimits);

// Each pass turns every IK joint from the effector's parent up to the stop node so that the effector points
// at the target, each limited in its parent; spread shares each joint's turn among the joints left. The
// number of joints in the chain.
int32_t ChainCcdToTarget(N3DNode* effector, const Imath::V3f& target, N3DNode* stopNode, int32_t passes,
                         bool append, bool spread);
// The chain up to the first selected ancestor of the effector; 0 for a selection of two items or fewer or
// without such an ancestor. Without limits the joints are not limited.
int32_t ChainCcdForSelection(N3DNode* effector, const Imath::V3f& target, const N3DSelect& selection,
                             int32_t passes, bool append, bool spread, bool limits);

} // namespace N3DCore
