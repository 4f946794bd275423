/*
 * Edits a physics preset in place: shifts its constraints, moves bodies to another bone, or joins
 * two presets.
 */
#include "velkor/core/VKDBulletPreset.h"

namespace Velkor {

int32_t VKDBulletPresetItem::TransformConstraintLocations(const VKDLocation& location) {
    // Composes onto the current location, so a second call adds the shift again.
    for (auto& constraint : constraints) constraint.SetLocation(constraint.GetLocation().Compose(location));
    return int32_t(constraints.size());
}

bool VKDBulletPresetItem::RetargetRigidBodies(const VKDName& from, const VKDName& to, const VKDLocation& location) {
    if (from.GetUuid().IsNil() || to.GetUuid().IsNil()) return false;
    bool moved = false;
    // Bodies with another node identifier stay as they are, and constraints are not touched.
    for (auto& body : rigidBodies) {
        if (!body.nodeName.GetUuid().Equals(from.GetUuid())) continue;
        body.SetNodeName(to);
        body.SetLocation(body.GetLocation().Compose(location));
        body.SetMoveMode(VKDBulletPresetRigidBody::kMoveModeFollowBone);
        moved = true;
    }
    return moved;
}

void VKDBulletPresetItem::Append(const VKDBulletPresetItem& other) {
    // Copies first: the other may be this item.
    const std::vector<VKDBulletPresetRigidBody> bodies = other.rigidBodies;
    const std::vector<VKDBulletPresetConstraint> joints = other.constraints;
    // Inserting a vector's own range into itself is undefined, since growth invalidates the source
    // iterators.
    rigidBodies.insert(rigidBodies.end(), bodies.begin(), bodies.end());
    constraints.insert(constraints.end(), joints.begin(), joints.end());
}

} // namespace Velkor
