#pragma once
// A mapping's pair tree and its flat form, the pairs in pre-order with the list index of each one's
// parent (-1 for the root).
#include <memory>
#include <vector>

#include "velkor/core/VKDPresetBoneGroupPair.h"
#include "velkor/core/VKIBoneMappingInfo.h"

namespace Velkor::serialize {

VKDPresetBoneGroupPair GroupPairToPreset(const VKIBoneGroupPair& pair, int32_t parent);
// The pair, then its children in order, each subtree the same way; the pair's record gets the parent.
void AppendGroupPairTree(const std::shared_ptr<VKIBoneGroupPair>& pair, int32_t parent,
                         std::vector<VKDPresetBoneGroupPair>& list);
std::shared_ptr<VKIBoneGroupPair> PresetToGroupPair(const VKDPresetBoneGroupPair& record);
// The first record's pair is the root; a later one becomes the last child of the pair at its parent
// index when that index precedes its own, else it is left out with all below it. Empty for no records.
std::shared_ptr<VKIBoneGroupPair> BuildGroupPairTree(const std::vector<VKDPresetBoneGroupPair>& list);

} // namespace Velkor::serialize
