#pragma once
// The 22 bone joints of the rig paired with the humanoid bones they drive, and the fixed rotation from
// each joint's frame to its bone's frame. Row index = the body joint index used across the rig.
#include <array>
#include <cstdint>

#include "velkor/core/VKDName.h"
#include "velkor/rig/RyMath.h"

namespace Velkor::RySys {

struct HumanoidJointDef {
    // The rest matrix is the identity turned by the angles (degrees, converted with the rig's factor).
    HumanoidJointDef(const char* jointName, const VKDName& bone, float x, float y, float z, uint8_t firstFlag,
                     uint8_t secondFlag);

    const char* jointName;
    // One of the fixed humanoid bone name constants, referred to, not copied.
    const VKDName* bone;
    M44d restRotation;
    // Set for the hips joint alone.
    uint8_t firstFlag;
    // Set for every body joint.
    uint8_t secondFlag;
};

inline constexpr int32_t kHumanoidJointCount = 22;

const std::array<HumanoidJointDef, kHumanoidJointCount>& HumanoidJointTable();

} // namespace Velkor::RySys

namespace Velkor {
// The rig root's name for a row of the body joint table.
using VKDAniconJointSpec = RySys::HumanoidJointDef;
} // namespace Velkor
