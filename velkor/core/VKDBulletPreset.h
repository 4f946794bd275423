#pragma once
// The rigid-body physics preset of one piece of a character: rigid bodies that follow its bones and the
// constraints that join pairs of them by name. The records only carry values; the physics world that
// consumes them gives the codes and numbers their meaning.
#include <bitset>
#include <cstdint>
#include <vector>

#include "velkor/core/VKDLocation.h"
#include "velkor/core/VKDName.h"

namespace Velkor {

class VKDBulletPresetRigidBody {
public:
    static constexpr int32_t kMoveModeFollowBone = 1;

    VKDName name;
    VKDName nodeName;
    int32_t shape = 3;
    int32_t moveMode = 2;
    V3d size{0.0, 0.0, 0.0};
    double mass = 0.0;
    double translateDamping = 0.0;
    double rotateDamping = 0.0;
    double restitution = 0.0;
    double friction = 0.0;
    // Never stored.
    V3d gravity{0.0, -9.8, 0.0};
    int32_t groupIndex = 0;
    // Flag n is bit n.
    std::bitset<16> targetFlags;
    Zantor::ZTString nodeDescription;

    const VKDLocation& GetLocation() const noexcept { return m_location; }
    void SetLocation(const VKDLocation& location) noexcept { m_location = location; }
    void SetShape(int32_t value) noexcept { shape = value; }
    void SetMoveMode(int32_t value) noexcept { moveMode = value; }
    void SetNodeName(const VKDName& value) { nodeName = value; }

private:
    VKDLocation m_location;
};

class VKDBulletPresetConstraint {
public:
    VKDName name;
    // The master body's name, then the slave's.
    VKDName bodyNames[2];
    V3d translateLimitMin{0.0, 0.0, 0.0};
    V3d translateLimitMax{0.0, 0.0, 0.0};
    // Angle values, one double each.
    V3d rotateLimitMin{0.0, 0.0, 0.0};
    V3d rotateLimitMax{0.0, 0.0, 0.0};
    V3d translateStiffness{0.0, 0.0, 0.0};
    V3d rotateStiffness{0.0, 0.0, 0.0};

    const VKDLocation& GetLocation() const noexcept { return m_location; }
    void SetLocation(const VKDLocation& location) noexcept { m_location = location; }

private:
    VKDLocation m_location;
};

class VKDBulletPresetItem {
public:
    std::vector<VKDBulletPresetRigidBody> rigidBodies;
    std::vector<VKDBulletPresetConstraint> constraints;

    int32_t GetRigidBodyCount() const noexcept { return int32_t(rigidBodies.size()); }
    // Every constraint's location composed with the given one (the constraint's first); answers their count.
    int32_t TransformConstraintLocations(const VKDLocation& location);
    // The bodies following `from` (by identifier) follow `to` instead, their locations composed with the
    // given one and their move mode 1. False, changing nothing, when either name is nil or no body moved.
    bool RetargetRigidBodies(const VKDName& from, const VKDName& to, const VKDLocation& location);
    // The other's bodies after these, then its constraints after these; appending itself doubles both.
    void Append(const VKDBulletPresetItem& other);
};

} // namespace Velkor
