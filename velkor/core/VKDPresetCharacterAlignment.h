#pragma once
// Placement and pose of a single character in a situation: its location plus one per bone.
#include "velkor/core/VKDPoseData.h"

namespace Velkor {

struct VKDPresetCharacterAlignment {
    VKDLocation location;
    // By bone name identity.
    BoneLayout pose;
};

} // namespace Velkor
