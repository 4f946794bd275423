#pragma once
// The flat form of a bone mapping: its pair tree in pre-order (each pair with its parent's index, the
// root first) and the matrices of both skeletons by bone name identity.
#include <unordered_map>
#include <vector>

#include "velkor/core/VKDLocation.h"
#include "velkor/core/VKDPresetBoneGroupPair.h"

namespace Velkor {

using VKDNameMatrixMap = std::unordered_map<VKDName, M44d, VKDNameHash>;

struct VKDPresetBoneMappingInfo {
    std::vector<VKDPresetBoneGroupPair> pairs;
    VKDNameMatrixMap sourceMatrices;
    VKDNameMatrixMap destinationMatrices;
};

} // namespace Velkor
