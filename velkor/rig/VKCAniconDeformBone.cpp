/*
 * Wraps the bones of a deform item so that the rig reads and writes them in unscaled units. Create
 * builds a tree of wrappers that mirrors the source nodes and shares one item. Location getters
 * divide positions by the scale the item holds, and setters multiply by it before writing to the
 * node. World locations also pass through the item's own frame and its parent's, which ItemFrames
 * works out afresh for each call. Without Complete(), location getters answer a default location
 * and setters do nothing.
 */
#include "velkor/rig/VKCAniconDeformBone.h"

#include <cmath>
#include <utility>
#include <vector>

namespace Velkor {

// The bones ignore an overall scale at or below their floor and keep the last one they applied: the rig
// converts with that one, or it would stand apart from the bones it poses.
double GetHeldItemScale(const std::shared_ptr<VKIDeformItem>& item) {
    if (!item) return 1.0;
    if (const auto root = std::dynamic_pointer_cast<const VKCDeformBoneRoot>(item->GetBoneRootNode()))
        return root->GetAppliedOverallScale();
    // With no bone root of that class there is no applied scale to ask for, so the item's own
    // scale stands in.
    return item->GetScale();
}

VKDLocation ToRigUnits(VKDLocation location, double scale) {
    // ToItemUnits makes the same test, so the two stay inverse: at or below the floor both leave
    // the position as it is.
    if (scale > kSmallestAppliedScale) location.ScalePosition(1.0 / scale);
    return location;
}

VKDLocation ToItemUnits(VKDLocation location, double scale) {
    if (scale > kSmallestAppliedScale) location.ScalePosition(scale);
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
        // The entry is moved out before the pop, because pushing children may reallocate the
        // worklist.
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
    // The item's world location is its own location followed by the parent frame, so undoing its
    // own leaves the parent's. The parent frame stays unscaled. The item is used here without a
    // null check, so callers test Complete() first.
    parent = location.Inverse().Compose(m_item->GetWorldLocation());
    own = ToRigUnits(location, GetHeldItemScale(m_item));
}

VKDLocation VKCAniconDeformBone::GetWorldLocation() const {
    if (!Complete()) return VKDLocation();
    VKDLocation own, parent;
    ItemFrames(own, parent);
    // Without rotation, at scale 2 with the bone at 4, the item at 6 and the parent at 10, this
    // gives 2 + 3 + 10 = 15. VKCAnicon::GetPosition scales a stored 15 about the parent's origin
    // to 10 + 5 x 2 = 20, the place in the scene.
    return GetModelLocation().Compose(own).Compose(parent);
}

VKDLocation VKCAniconDeformBone::GetModelLocation() const {
    return Complete() ? ToRigUnits(m_node->GetModelLocation(), GetHeldItemScale(m_item)) : VKDLocation();
}

VKDLocation VKCAniconDeformBone::GetLocation() const {
    return Complete() ? ToRigUnits(m_node->GetLocation(), GetHeldItemScale(m_item)) : VKDLocation();
}

VKDLocation VKCAniconDeformBone::GetRestWorldLocation() const {
    // Only the units change here; the item's own and parent frames are not applied, unlike in
    // GetWorldLocation.
    return Complete() ? ToRigUnits(m_node->GetRestWorldLocation(), GetHeldItemScale(m_item)) : VKDLocation();
}

VKDLocation VKCAniconDeformBone::GetRestLocation() const {
    return Complete() ? ToRigUnits(m_node->GetRestLocation(), GetHeldItemScale(m_item)) : VKDLocation();
}

void VKCAniconDeformBone::SetWorldLocation(const VKDLocation& location) {
    if (!Complete()) return;
    VKDLocation own, parent;
    ItemFrames(own, parent);
    // The frames come off in reverse order: 15 - 10 - 3 = 2, which ToItemUnits turns back into 4.
    const VKDLocation model = location.Compose(parent.Inverse()).Compose(own.Inverse());
    m_node->SetModelLocation(ToItemUnits(model, GetHeldItemScale(m_item)));
}

void VKCAniconDeformBone::SetModelLocation(const VKDLocation& location) {
    if (Complete()) m_node->SetModelLocation(ToItemUnits(location, GetHeldItemScale(m_item)));
}

void VKCAniconDeformBone::SetLocation(const VKDLocation& location) {
    if (Complete()) m_node->SetLocation(ToItemUnits(location, GetHeldItemScale(m_item)));
}

} // namespace Velkor
