/*
 * Builds the bone tree of an Nnb item and gives both placements of a bone the same local location.
 * BuildNnbSkeleton makes a bone per entry, then hangs each on its parent through AddChildBone,
 * which links the bones first and their placements after.
 */
#include "velkor/mannequin/VKCNnbDeformBone.h"

#include <unordered_map>

#include "velkor/core/VKDHumanoidNames.h"

namespace Velkor {

VKCNnbDeformBone::VKCNnbDeformBone() : VKCDeformBoneBase(CreatePlacement(), CreatePlacement()) {}

void VKCNnbDeformBone::SetLocalLocationBoth(const VKDLocation& location) {
    // Without a primary placement the secondary one is left as it is, too.
    if (!m_placement) return;
    m_placement->SetLocation(location);
    if (m_rest) m_rest->SetLocation(location);
}

bool VKCNnbDeformBone::AddChildBone(const std::shared_ptr<VKCNnbDeformBone>& child) {
    if (!child || !AddChild(child)) return false;
    if (child->m_placement) child->m_placement->SetParent(m_placement);
    if (child->m_rest) child->m_rest->SetParent(m_rest);
    return true;
}

std::shared_ptr<VKCNnbDeformBone> VKCNnbDeformBone::CreateChildBone() {
    auto child = Create();
    child->m_placement->SetParent(m_placement);
    AddChildBone(child);
    return child;
}

std::shared_ptr<VKCNnbDeformBone> BuildNnbSkeleton(const std::vector<VKDPresetNode>& description) {
    auto root = VKCNnbDeformBone::Create();
    root->SetName(GetHumanoidBoneNameById(kRootGroupBone));
    std::vector<std::shared_ptr<VKCNnbDeformBone>> bones;
    bones.reserve(description.size());
    std::unordered_map<VKDName, std::shared_ptr<VKCNnbDeformBone>, VKDNameHash> byName;
    for (const auto& entry : description) {
        auto bone = VKCNnbDeformBone::Create();
        bone->SetName(entry.name);
        bone->SetLocalLocationBoth(entry.GetLocation());
        // emplace keeps the first bone of a repeated name, so a later one gets no children here.
        byName.emplace(entry.name, bone);
        bones.push_back(std::move(bone));
    }
    // A second pass, since an entry may name a parent that stands later in the list.
    for (size_t i = 0; i < description.size(); ++i) {
        const auto parent = byName.find(description[i].parentName);
        (parent != byName.end() ? parent->second : root)->AddChildBone(bones[i]);
    }
    return root;
}

} // namespace Velkor
