/*
 * Ties a deform item to a pose rig and a skirt manager, and passes scale, pose and physics calls
 * on to whichever of them exist. Construction settles whether the model is humanoid and builds the
 * rig, while a skirt manager comes later with a preset. When the preset or either switch is set,
 * the filter list is built anew and handed to the item. The rigid-body presets stay apart from all
 * this and are merged only on request.
 */
#include "velkor/items/VKCCharacterItem.h"

#include <cmath>

#include "velkor/core/VKCDeformBone.h"
#include "velkor/core/VKCDeformItem.h"
#include "velkor/core/VKDHumanoidNames.h"
#include "velkor/physics/VKCCharacterBoneChecker.h"
#include "velkor/physics/VKCSkirtManager.h"
#include "velkor/rig/VKCAniconRoot.h"

namespace Velkor {

namespace {

constexpr uint32_t kHeadBone = 2008; // "head_bb_"
constexpr int32_t kAcceptedSeverity = 1; // warnings only

} // namespace

VKCCharacterItem::VKCCharacterItem(const std::shared_ptr<VKIDeformItem>& item, bool humanoid)
    : m_item(item), m_humanoid(humanoid) {
    BuildRig();
}

void VKCCharacterItem::BuildRig() {
    if (!m_item) return;
    if (!m_humanoid) {
        VKCCharacterBoneChecker checker(m_item->GetBoneRootNode());
        const int32_t severity = checker.Check();
        // Severities 0 and 1 pass; 2 and above do not, and neither does a negative result.
        m_humanoid = severity >= 0 && severity <= kAcceptedSeverity;
    }
    if (!m_humanoid) return;
    std::shared_ptr<VKIAniconRoot> rig = CreateAniconRoot();
    // A rig is bound to the rest skeleton: fitted to the bones, it takes up the pose they hold.
    if (rig->Initialize(m_item) == 1 && rig->SolveFromBones(1)) m_rig = std::move(rig);
}

// Kept even without a skirt manager, because SetSkirtPreset hands it to the next one.
void VKCCharacterItem::SetGroundHeight(double height) {
    m_groundHeight = height;
    if (m_skirt) m_skirt->SetGroundHeight(height);
}

// The finite test is there for infinity, which the comparison alone would let through; NaN fails
// both. A refused value leaves the previous scale in place everywhere.
void VKCCharacterItem::SetScale(double scale) {
    // The bones ignore a scale at or below their floor: the skirt and the item must not take it either.
    if (!std::isfinite(scale) || !(scale > kSmallestAppliedScale)) return;
    m_scale = scale;
    if (m_item) m_item->SetScale(scale);
    if (m_skirt) m_skirt->SetScale(scale);
}

void VKCCharacterItem::SetPhysicsEnabled(bool enabled) {
    m_physics = enabled;
    RebuildDeformFilters();
}

void VKCCharacterItem::SetSkirtDeformEnabled(bool enabled) {
    m_skirtDeform = enabled;
    RebuildDeformFilters();
}

void VKCCharacterItem::SetSkirtPreset(const VKDSkirtPreset& preset) {
    if (!m_item) return;
    // Dropped before the new one is tried, so a preset whose setup fails leaves the character with
    // no skirt manager, not with the old one.
    m_skirt.reset();
    if (preset.HasFaceArrays()) {
        auto manager = CreateSkirtManager(m_item);
        // A manager without a net could neither step nor deform.
        if (manager->Setup(preset)) {
            manager->SetGroundHeight(m_groundHeight);
            m_skirt = manager;
        }
    }
    // Also needed when no manager was kept, since the item was given a filter made by the old one.
    RebuildDeformFilters();
}

VKDSkirtPresetNet VKCCharacterItem::GetSkirtNetPreset() const {
    return m_skirt ? m_skirt->GetNetPreset() : VKDSkirtPresetNet();
}

void VKCCharacterItem::SetSkirtNetPreset(const VKDSkirtPresetNet& net) {
    if (m_skirt) m_skirt->SetNetPreset(net);
}

// Steps whatever the physics switch says, and leaves the deform item as it is, unlike the three
// methods below.
bool VKCCharacterItem::StepPhysics(double dt) { return m_skirt ? m_skirt->Step(dt) : false; }

void VKCCharacterItem::ResetPhysics() {
    if (m_skirt) m_skirt->Reset();
    UpdateDeformItem();
}

void VKCCharacterItem::RelaxSkirt() {
    if (m_skirt) m_skirt->Relax();
    UpdateDeformItem();
}

void VKCCharacterItem::SettleSkirt() {
    if (m_skirt) m_skirt->Settle();
    UpdateDeformItem();
}

VKDItemFilterList VKCCharacterItem::BuildDeformFilters() const {
    VKDItemFilterList filters;
    if (m_skirt && (m_physics || m_skirtDeform))
        if (auto filter = m_skirt->CreateDeformFilter()) filters.push_back(filter);
    return filters;
}

void VKCCharacterItem::RebuildDeformFilters() {
    if (m_item) m_item->SetItemFilters(BuildDeformFilters());
}

void VKCCharacterItem::UpdateDeformItem() {
    if (m_item) m_item->Update();
}

VKDCharacterPose VKCCharacterItem::GetPose() const {
    VKDCharacterPose pose;
    if (!m_rig) return pose;
    // Only the concrete rig class is brought up to date here; a rig of another class is captured
    // as it stands.
    if (auto* rig = dynamic_cast<VKCAniconRoot*>(m_rig.get())) rig->UpdatePose(false);
    pose.Capture(*m_rig);
    return pose;
}

void VKCCharacterItem::SetPose(const VKDCharacterPose& pose) {
    if (!m_item || !m_rig) return;
    pose.Place(*m_rig);
    UpdateDeformItem();
}

VKDBulletPresetItem VKCCharacterItem::CombineBulletPresets() const {
    VKDBulletPresetItem combined = m_body;
    for (const auto* list : {&m_parts, &m_accessories})
        for (const VKDCharacterAttachment& attachment : *list) {
            // A copy, so that the stored attachment stays in its own space and a second call does
            // not apply the location twice.
            VKDBulletPresetItem piece = attachment.preset;
            piece.RetargetRigidBodies(GetHumanoidBoneNameById(kHeadBone), attachment.bone, attachment.location);
            piece.TransformConstraintLocations(attachment.location);
            combined.Append(piece);
        }
    return combined;
}

std::optional<VKDBulletPresetItem> VKCCharacterItem::GetPhysicsWorldPreset() const {
    VKDBulletPresetItem combined = CombineBulletPresets();
    // Counted after merging, so a body preset without rigid bodies still gives a result when a
    // part or accessory brings one.
    if (combined.GetRigidBodyCount() == 0) return std::nullopt;
    return combined;
}

} // namespace Velkor
