#include "velkor/mannequin/VKCNnbDeformBone.h"

#include <unordered_map>

#include "velkor/core/VKDHumanoidNames.h"

namespace Velkor {

VKCNnbDeformBone::VKCNnbDeformBone() : m_primary(CreatePlacement()), m_secondary(CreatePlacement()) {}

VKDLocation VKCNnbDeformBone::GetWorldLocation() const {
    return m_primary ? m_primary->GetWorldLocation() : VKDLocation();
}

VKDLocation VKCNnbDeformBone::GetModelLocation() const {
    const auto root = GetRoot();
    const auto rootPlacement = root ? root->GetPlacement() : nullptr;
    if (!m_primary || !rootPlacement) return VKDLocation();
    return m_primary->GetLocationRelativeTo(rootPlacement);
}

VKDLocation VKCNnbDeformBone::GetLocation() const { return m_primary ? m_primary->GetLocation() : VKDLocation(); }

VKDLocation VKCNnbDeformBone::GetRestWorldLocation() const {
    return m_secondary ? m_secondary->GetWorldLocation() : VKDLocation();
}

VKDLocation VKCNnbDeformBone::GetRestLocation() const {
    return m_secondary ? m_secondary->GetLocation() : VKDLocation();
}

void VKCNnbDeformBone::SetWorldLocation(const VKDLocation& location) {
    if (m_primary) m_primary->SetWorldLocation(location);
}

void VKCNnbDeformBone::SetModelLocation(const VKDLocation& location) {
    const auto root = GetRoot();
    const auto rootPlacement = root ? root->GetPlacement() : nullptr;
    if (m_primary && rootPlacement) m_primary->SetLocationRelativeTo(rootPlacement, location);
}

void VKCNnbDeformBone::SetLocation(const VKDLocation& location) {
    if (m_primary) m_primary->SetLocation(location);
}

void VKCNnbDeformBone::SetSecondaryLocalLocation(const VKDLocation& location) {
    if (m_secondary) m_secondary->SetLocation(location);
}

void VKCNnbDeformBone::SetLocalLocationBoth(const VKDLocation& location) {
    if (!m_primary) return;
    m_primary->SetLocation(location);
    if (m_secondary) m_secondary->SetLocation(location);
}

bool VKCNnbDeformBone::AddChildBone(const std::shared_ptr<VKCNnbDeformBone>& child) {
    if (!child || !AddChild(child)) return false;
    if (child->m_primary) child->m_primary->SetParent(m_primary);
    if (child->m_secondary) child->m_secondary->SetParent(m_secondary);
    return true;
}

std::shared_ptr<VKCNnbDeformBone> VKCNnbDeformBone::CreateChildBone() {
    auto child = Create();
    child->m_primary->SetParent(m_primary);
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
        byName.emplace(entry.name, bone);
        bones.push_back(std::move(bone));
    }
    for (size_t i = 0; i < description.size(); ++i) {
        const auto parent = byName.find(description[i].parentName);
        (parent != byName.end() ? parent->second : root)->AddChildBone(bones[i]);
    }
    return root;
}

} // namespace Velkor
