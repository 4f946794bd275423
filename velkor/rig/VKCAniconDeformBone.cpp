#include "velkor/rig/VKCAniconDeformBone.h"

#include <cmath>
#include <utility>
#include <vector>

namespace Velkor {

namespace {

constexpr double kSmallestScale = 0.00001;

} // namespace

double GetHeldItemScale(const std::shared_ptr<VKIDeformItem>& item) { return item ? item->GetScale() : 1.0; }

VKDLocation ToRigUnits(VKDLocation location, double scale) {
    if (std::fabs(scale) >= kSmallestScale) location.ScalePosition(1.0 / scale);
    return location;
}

VKDLocation ToItemUnits(VKDLocation location, double scale) {
    if (std::fabs(scale) >= kSmallestScale) location.ScalePosition(scale);
    return location;
}

VKCAniconDeformBone::VKCAniconDeformBone(std::shared_ptr<VKINode> node, std::shared_ptr<VKIDeformItem> item)
    : m_node(std::move(node)), m_item(std::move(item)) {}

// The item goes before the node; the tree links go with the bases.
VKCAniconDeformBone::~VKCAniconDeformBone() {
    m_item.reset();
    m_node.reset();
}

std::shared_ptr<VKCAniconDeformBone> VKCAniconDeformBone::Create(const std::shared_ptr<VKINode>& node,
                                                                 const std::shared_ptr<VKIDeformItem>& item) {
    auto bone = std::make_shared<VKCAniconDeformBone>(nullptr, item);
    if (!bone->BuildChildren(node)) return nullptr;
    return bone;
}

bool VKCAniconDeformBone::BuildChildren(const std::shared_ptr<VKINode>& node) {
    if (!node) return false;
    m_node = node;
    // A worklist rather than recursion: bone trees come from files and may be deep.
    std::vector<std::pair<VKCAniconDeformBone*, std::shared_ptr<VKINode>>> pending{{this, node}};
    while (!pending.empty()) {
        auto [bone, source] = std::move(pending.back());
        pending.pop_back();
        for (const std::shared_ptr<VKINode>& child : source->GetChildren()) {
            if (!child) continue;
            auto made = std::make_shared<VKCAniconDeformBone>(child, m_item);
            bone->AddChild(made);
            pending.emplace_back(made.get(), child);
        }
    }
    return true;
}

VKDName VKCAniconDeformBone::GetName() const { return m_node ? m_node->GetName() : VKDName(); }

int32_t VKCAniconDeformBone::IsRigid() const { return m_node ? m_node->IsRigid() : 0; }

std::shared_ptr<VKIPlacement> VKCAniconDeformBone::GetPlacement() const {
    return m_node ? m_node->GetPlacement() : nullptr;
}

void VKCAniconDeformBone::ItemFrames(VKDLocation& own, VKDLocation& parent) const {
    const VKDLocation location = m_item->GetLocation();
    parent = location.Inverse().Compose(m_item->GetWorldLocation());
    own = ToRigUnits(location, m_item->GetScale());
}

VKDLocation VKCAniconDeformBone::GetWorldLocation() const {
    if (!Complete()) return VKDLocation();
    VKDLocation own, parent;
    ItemFrames(own, parent);
    return GetModelLocation().Compose(own).Compose(parent);
}

VKDLocation VKCAniconDeformBone::GetModelLocation() const {
    return Complete() ? ToRigUnits(m_node->GetModelLocation(), m_item->GetScale()) : VKDLocation();
}

VKDLocation VKCAniconDeformBone::GetLocation() const {
    return Complete() ? ToRigUnits(m_node->GetLocation(), m_item->GetScale()) : VKDLocation();
}

VKDLocation VKCAniconDeformBone::GetRestWorldLocation() const {
    return Complete() ? ToRigUnits(m_node->GetRestWorldLocation(), m_item->GetScale()) : VKDLocation();
}

VKDLocation VKCAniconDeformBone::GetRestLocation() const {
    return Complete() ? ToRigUnits(m_node->GetRestLocation(), m_item->GetScale()) : VKDLocation();
}

void VKCAniconDeformBone::SetWorldLocation(const VKDLocation& location) {
    if (!Complete()) return;
    VKDLocation own, parent;
    ItemFrames(own, parent);
    const VKDLocation model = location.Compose(parent.Inverse()).Compose(own.Inverse());
    m_node->SetModelLocation(ToItemUnits(model, m_item->GetScale()));
}

void VKCAniconDeformBone::SetModelLocation(const VKDLocation& location) {
    if (Complete()) m_node->SetModelLocation(ToItemUnits(location, m_item->GetScale()));
}

void VKCAniconDeformBone::SetLocation(const VKDLocation& location) {
    if (Complete()) m_node->SetLocation(ToItemUnits(location, m_item->GetScale()));
}

} // namespace Velkor
