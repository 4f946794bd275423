#pragma once
// Placement and pose of a single character in a situation: its location plus one per bone.
#include <unordered_map>

#include "velkor/core/VKDLocation.h"
#include "velkor/core/VKDName.h"

namespace Velkor {

struct VKDPresetCharacterAlignment {
    VKDLocation location;
    // By bone name identity.
    std::unordered_map<VKDName, VKDLocation, VKDNameHash> pose;
};

} // namespace Velkor
