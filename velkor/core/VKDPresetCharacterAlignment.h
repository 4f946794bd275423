#pragma once
// Where one character of a situation stands and how it is posed: its location and a location per bone.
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
