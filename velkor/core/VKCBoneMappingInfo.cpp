/*
 * Makes shared instances of the two bone mapping classes and hands them out by their interface
 * types.
 */
#include "velkor/core/VKCBoneMappingInfo.h"

namespace Velkor {

std::shared_ptr<VKIBoneGroupPair> VKCBoneGroupPair::Create() { return std::make_shared<VKCBoneGroupPair>(); }

std::shared_ptr<VKIBoneMappingInfo> VKCBoneMappingInfo::Create(const std::shared_ptr<VKIBoneGroupPair>& root) {
    if (!root) return nullptr;
    return std::make_shared<VKCBoneMappingInfo>(root);
}

} // namespace Velkor
