#pragma once
// One pair of a bone mapping's pair tree in flat form: the long-format flag, the source and destination
// chains by bone name, and the index of the parent pair in the same list (-1 for the root).
#include <cstdint>
#include <vector>

#include "velkor/core/VKDName.h"

namespace Velkor {

struct VKDPresetBoneGroupPair {
    // Non-zero: each list starts with the group's anchor, which is not a member of the chain. Kept as
    // given, whatever its value.
    int32_t isLongFormat = 0;
    std::vector<VKDName> sourceNames;
    std::vector<VKDName> destinationNames;
    int32_t parent = -1;
};

} // namespace Velkor
