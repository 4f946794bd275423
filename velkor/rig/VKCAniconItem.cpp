/*
 * Adapts a wrapped deformable item to the rig by forwarding calls and converting locations between
 * the item's scaled units and the rig's. The constructor builds the rig bones over the item's bone
 * root, and those bones share ownership of the same item. Getters divide the item's own position
 * by the scale and setters multiply it back, leaving the parent frame untouched. The scale is
 * asked for at each call, so a change of the item's scale shows in the next location read.
 */
#include "velkor/rig/VKCAniconItem.h"

#include <boost/signals2/connection.hpp>

namespace Velkor {

// The tree is built from m_item because the parameter has already been moved from. It is built
// once, here: bones that the item gains later get no rig bone.
VKCAniconItem::VKCAniconItem(std::shared_ptr<VKIDeformItem> item) : m_item(std::move(item)) {
    if (m_item) m_root = VKCAniconDeformBone::Create(m_item->GetBoneRoot(), m_item);
}

// The rig bones go before the item they refer to.
VKCAniconItem::~VKCAniconItem() {
    m_root.reset();
    m_item.reset();
}

VKDName VKCAniconItem::GetKindName() const { return DeformItemKindName(); }

VKDName VKCAniconItem::GetName() const { return m_item ? m_item->GetName() : VKDName(); }

VKDUuid VKCAniconItem::GetUuid() const { return m_item ? m_item->GetUuid() : VKDUuid(); }

int32_t VKCAniconItem::GetDerivedModelKind() const { return m_item ? m_item->GetDerivedModelKind() : 0; }

std::shared_ptr<const VKIPlacement> VKCAniconItem::GetPlacement() const {
    return m_item ? m_item->GetPlacement() : nullptr;
}

std::shared_ptr<VKIPlacement> VKCAniconItem::GetPlacement() { return m_item ? m_item->GetPlacement() : nullptr; }

// The item's world location is own composed with parent, so own's inverse in front leaves the
// parent frame. Only own is rescaled: with scale 2, an own position of 10 and a parent offset of
// 3, neither rotated, the answer is 5 + 3 = 8, not 13 / 2.
VKDLocation VKCAniconItem::GetWorldLocation() const {
    if (!m_item) return VKDLocation();
    const VKDLocation own = m_item->GetLocation();
    const VKDLocation parent = own.Inverse().Compose(m_item->GetWorldLocation());
    return ToRigUnits(own, GetHeldItemScale(m_item)).Compose(parent);
}

VKDLocation VKCAniconItem::GetLocation() const {
    return m_item ? ToRigUnits(m_item->GetLocation(), GetHeldItemScale(m_item)) : VKDLocation();
}

// Undoes GetWorldLocation: the parent frame is taken off first and the remainder is scaled up.
// With scale 2 and a parent offset of 3, setting 8 leaves 5 and writes 10 to the item.
void VKCAniconItem::SetWorldLocation(const VKDLocation& location) {
    if (!m_item) return;
    const VKDLocation parent = m_item->GetLocation().Inverse().Compose(m_item->GetWorldLocation());
    m_item->SetLocation(ToItemUnits(location.Compose(parent.Inverse()), GetHeldItemScale(m_item)));
}

void VKCAniconItem::SetLocation(const VKDLocation& location) {
    if (m_item) m_item->SetLocation(ToItemUnits(location, GetHeldItemScale(m_item)));
}

std::shared_ptr<const VKINode> VKCAniconItem::GetRigidRoot() const {
    return m_item ? m_item->GetRigidRoot() : nullptr;
}

// This hands out the item's own node, not a rig bone, so its positions are not rescaled as those
// below GetBoneRoot are.
std::shared_ptr<VKINode> VKCAniconItem::GetRigidRoot() { return m_item ? m_item->GetRigidRoot() : nullptr; }

std::shared_ptr<VKINode> VKCAniconItem::GetBoneRootNode() const { return m_item ? m_item->GetRigidRoot() : nullptr; }

std::shared_ptr<const VKIBoneTreeManager> VKCAniconItem::GetBoneTreeManager() const {
    return m_item ? m_item->GetBoneTreeManager() : nullptr;
}

std::shared_ptr<VKIBoneTreeManager> VKCAniconItem::GetBoneTreeManager() {
    return m_item ? m_item->GetBoneTreeManager() : nullptr;
}

std::vector<std::shared_ptr<const VKIMesh>> VKCAniconItem::GetMeshes() const {
    // Held for the call: the item may be released by what the meshes' owners do meanwhile.
    const std::shared_ptr<const VKIDeformItem> item = m_item;
    return item ? item->GetMeshes() : std::vector<std::shared_ptr<const VKIMesh>>();
}

std::vector<std::shared_ptr<VKIMesh>> VKCAniconItem::GetMeshes() {
    return m_item ? m_item->GetMeshes() : std::vector<std::shared_ptr<VKIMesh>>();
}

std::vector<std::shared_ptr<VKISkin>> VKCAniconItem::GetSkins() const {
    return m_item ? m_item->GetSkins() : std::vector<std::shared_ptr<VKISkin>>();
}

std::vector<std::shared_ptr<VKIShape>> VKCAniconItem::GetShapes() const {
    return m_item ? m_item->GetShapes() : std::vector<std::shared_ptr<VKIShape>>();
}

std::vector<std::shared_ptr<VKIMaterial>> VKCAniconItem::GetMaterials() const {
    return m_item ? m_item->GetMaterials() : std::vector<std::shared_ptr<VKIMaterial>>();
}

void VKCAniconItem::Update() {
    if (m_item) m_item->Update();
}

boost::signals2::connection VKCAniconItem::ConnectChanged(const std::function<void()>&) {
    return boost::signals2::connection();
}

VKDShapeWeightMap VKCAniconItem::GetMorphWeights() const {
    return m_item ? m_item->GetShapeWeights() : VKDShapeWeightMap();
}

void VKCAniconItem::SetMorphWeights(const VKDShapeWeightMap& weights) {
    if (m_item) m_item->SetShapeWeights(weights);
}

} // namespace Velkor
