/*
 * Wraps a deform item and, while mapped, shows callers a skeleton and root placement of its own in
 * place of the inner item's. BuildMapping fits that skeleton to the inner one; from then on Update
 * carries its pose to the inner skeleton, moves the inner item so that the spines meet, updates it
 * and puts the root back on it. A pose edit splits this into BeginPoseEdit, ApplyPoseEdit and
 * EndPoseEdit, called in that order. The constraint between the two placements is dropped before
 * such moves and made again by AttachConstraint. Meshes, skins, shapes and materials come from the
 * inner item throughout.
 */
#include "velkor/mannequin/VKCNnbItem.h"

#include <cmath>
#include <limits>

#include "velkor/core/VKCDeformBone.h"
#include "velkor/core/VKDFiniteParameters.h"
#include "velkor/core/VKDHumanoidNames.h"
#include "velkor/core/VKFindNode.h"
#include "velkor/core/VKIPlacement.h"
#include "velkor/mannequin/VKCDessinDollItem.h"
#include "velkor/mannequin/VKCNnbItemBones.h"

namespace Velkor {

namespace {

VKDLocation Moved(VKDLocation location, const V3d& by) {
    location.SetPosition(location.GetPosition() + by);
    return location;
}

using Turns = std::vector<std::pair<std::shared_ptr<VKINnbBoneNode>, M33d>>;

// Every bone's local turn, parents before children.
Turns LocalTurns(const std::shared_ptr<VKINnbBoneNode>& root) {
    Turns turns;
    if (!root) return turns;
    for (auto it = root->BeginSubtree(); !(it == root->EndSubtree()); ++it) {
        const auto parent = (*it)->GetParent();
        const M33d world = (*it)->GetWorldRotation();
        // The transpose of a rotation is its inverse, so this takes the parent's turn out of the
        // world turn: with a parent at 30 degrees and the bone at 50 about the same axis, 20
        // remain.
        turns.emplace_back(*it, parent ? world * parent->GetWorldRotation().transposed() : world);
    }
    return turns;
}

void SetLocalTurns(const Turns& turns) {
    // Told one by one, each bone would tell its whole subtree.
    const VKPlacementSignalBatch batch;
    for (const auto& [bone, turn] : turns) bone->SetLocalRotation(turn);
}

} // namespace

const VKDName& NnbItemKindName() {
    static const VKDName name(Zantor::ZTString("nnb_item"));
    return name;
}

VKCNnbItem::VKCNnbItem(std::shared_ptr<VKIDeformItem> inner) : m_inner(std::move(inner)) {}

// The root placement is handed out by GetPlacement and can outlive the item, so the slot is taken
// off it here.
VKCNnbItem::~VKCNnbItem() { m_rootConnection.disconnect(); }

std::shared_ptr<VKCNnbItem> CreateNnbItem(const std::shared_ptr<VKIDeformItem>& inner) {
    if (!inner) return nullptr;
    // Shared ownership matters: BuildMapping's slot reaches the item through weak_from_this, which
    // locks only for an item held by a shared_ptr.
    return std::make_shared<VKCNnbItem>(inner);
}

// Placement and location: the root placement's while mapped.

std::shared_ptr<const VKIPlacement> VKCNnbItem::GetPlacement() const {
    if (IsMapped()) return m_rootPlacement;
    return m_inner ? m_inner->GetPlacement() : nullptr;
}

std::shared_ptr<VKIPlacement> VKCNnbItem::GetPlacement() {
    if (IsMapped()) return m_rootPlacement;
    return m_inner ? m_inner->GetPlacement() : nullptr;
}

VKDLocation VKCNnbItem::GetWorldLocation() const {
    if (IsMapped()) return m_rootPlacement ? m_rootPlacement->GetWorldLocation() : VKDLocation();
    return m_inner ? m_inner->GetWorldLocation() : VKDLocation();
}

VKDLocation VKCNnbItem::GetLocation() const {
    if (IsMapped()) return m_rootPlacement ? m_rootPlacement->GetLocation() : VKDLocation();
    return m_inner ? m_inner->GetLocation() : VKDLocation();
}

// A place that is no number would reach both skeletons and stay in the hips: refused.
void VKCNnbItem::SetWorldLocation(const VKDLocation& location) {
    if (!IsFiniteLocation(location)) return;
    if (IsMapped()) {
        // Only the root placement is moved here; the inner item is tied to it by the constraint of
        // AttachConstraint.
        if (m_rootPlacement) m_rootPlacement->SetWorldLocation(location);
    } else if (m_inner) {
        m_inner->SetWorldLocation(location);
    }
}

void VKCNnbItem::SetLocation(const VKDLocation& location) {
    if (!IsFiniteLocation(location)) return;
    if (IsMapped()) {
        if (m_rootPlacement) m_rootPlacement->SetLocation(location);
    } else if (m_inner) {
        m_inner->SetLocation(location);
    }
}

// Roots, manager and lists.

std::shared_ptr<const VKINode> VKCNnbItem::GetRigidRoot() const {
    if (IsMapped() || !m_inner) return nullptr;
    return m_inner->GetRigidRoot();
}

std::shared_ptr<VKINode> VKCNnbItem::GetRigidRoot() {
    if (IsMapped() || !m_inner) return nullptr;
    return m_inner->GetRigidRoot();
}

std::shared_ptr<const VKINode> VKCNnbItem::GetBoneRoot() const {
    if (IsMapped()) return m_nnbRoot;
    return m_inner ? m_inner->GetBoneRoot() : nullptr;
}

std::shared_ptr<VKINode> VKCNnbItem::GetBoneRoot() {
    if (IsMapped()) return m_nnbRoot;
    return m_inner ? m_inner->GetBoneRoot() : nullptr;
}

// Unlike GetBoneRoot, this answers with the inner item's node even while mapped.
std::shared_ptr<VKINode> VKCNnbItem::GetBoneRootNode() const { return m_inner ? m_inner->GetBoneRootNode() : nullptr; }

std::shared_ptr<const VKIBoneTreeManager> VKCNnbItem::GetBoneTreeManager() const {
    if (IsMapped()) return m_manager;
    return m_inner ? m_inner->GetBoneTreeManager() : nullptr;
}

std::shared_ptr<VKIBoneTreeManager> VKCNnbItem::GetBoneTreeManager() {
    if (IsMapped()) return m_manager;
    return m_inner ? m_inner->GetBoneTreeManager() : nullptr;
}

std::vector<std::shared_ptr<const VKIMesh>> VKCNnbItem::GetMeshes() const {
    // The inner item stays alive through the call even if a listener drops this item's last holder.
    const std::shared_ptr<const VKIDeformItem> inner = m_inner;
    return inner ? inner->GetMeshes() : std::vector<std::shared_ptr<const VKIMesh>>();
}

std::vector<std::shared_ptr<VKIMesh>> VKCNnbItem::GetMeshes() {
    return m_inner ? m_inner->GetMeshes() : std::vector<std::shared_ptr<VKIMesh>>();
}

std::vector<std::shared_ptr<VKISkin>> VKCNnbItem::GetSkins() const {
    return m_inner ? m_inner->GetSkins() : std::vector<std::shared_ptr<VKISkin>>();
}

std::vector<std::shared_ptr<VKIShape>> VKCNnbItem::GetShapes() const {
    return m_inner ? m_inner->GetShapes() : std::vector<std::shared_ptr<VKIShape>>();
}

std::vector<std::shared_ptr<VKIMaterial>> VKCNnbItem::GetMaterials() const {
    return m_inner ? m_inner->GetMaterials() : std::vector<std::shared_ptr<VKIMaterial>>();
}

boost::signals2::connection VKCNnbItem::ConnectChanged(const std::function<void()>& slot) { return m_changed.connect(slot); }

// Deform parameters.

void VKCNnbItem::ChangeInnerAndRefit(const std::function<void()>& change, const std::function<void()>& undo) {
    // The callbacks may use m_inner unchecked, because they run only when it is set. The undo has
    // to put back a value read before the change.
    m_constraint.reset();
    if (m_inner) {
        change();
        // A change after which the skeletons cannot be measured (a size that makes the bones' lengths
        // overflow) is taken back, so that the character and the fit stay as they were.
        if (!Refit()) {
            undo();
            Refit();
        }
    }
    AttachConstraint();
}

void VKCNnbItem::SetScale(double scale) {
    // A scale equal to the limit is refused as well, and so is NaN.
    if (!std::isfinite(scale) || !(scale > kSmallestAppliedScale)) return;
    const double was = GetScale();
    ChangeInnerAndRefit([&] { m_inner->SetScale(scale); }, [&] { m_inner->SetScale(was); });
}

VKDBoneScaleMap VKCNnbItem::GetBoneScales() const { return m_inner ? m_inner->GetBoneScales() : VKDBoneScaleMap(); }

void VKCNnbItem::SetBoneScales(const VKDBoneScaleMap& scales) {
    if (!AreFiniteBoneScales(scales)) return;
    const VKDBoneScaleMap was = GetBoneScales();
    ChangeInnerAndRefit([&] { m_inner->SetBoneScales(scales); }, [&] { m_inner->SetBoneScales(was); });
}

VKDShapeWeightMap VKCNnbItem::GetShapeWeights() const {
    return m_inner ? m_inner->GetShapeWeights() : VKDShapeWeightMap();
}

void VKCNnbItem::SetShapeWeights(const VKDShapeWeightMap& weights) {
    // Weights go straight to the inner item, without the refit that scales get.
    if (m_inner && AreFiniteShapeWeights(weights)) m_inner->SetShapeWeights(weights);
}

void VKCNnbItem::SetItemFilters(const VKDItemFilterList& filters) {
    if (m_inner) m_inner->SetItemFilters(filters);
}

// Mapping.

bool VKCNnbItem::FailMapping() {
    // Drops an earlier mapping along with the failed one, and returns false so that BuildMapping
    // can pass the result on. The inner item is kept.
    m_info.reset();
    m_mapper.reset();
    m_manager.reset();
    m_srcTree.reset();
    m_dstTree.reset();
    m_nnbRoot.reset();
    m_rootPlacement.reset();
    m_hips.reset();
    m_spine.reset();
    m_spineCounterpart.reset();
    m_rootConnection.disconnect();
    m_constraint.reset();
    m_anchor.reset();
    return false;
}

bool VKCNnbItem::BuildMapping(const std::shared_ptr<VKIBoneMappingInfo>& info) {
    if (!info || !m_inner) return FailMapping();
    // A constraint of an earlier mapping would tie the inner item to the old root placement.
    m_constraint.reset();
    m_info = info;
    const std::shared_ptr<VKINode> innerRoot = m_inner->GetBoneRoot();
    m_dstTree = BuildDestinationBoneTree(innerRoot);
    std::vector<VKDPresetNode> nodes;
    VKCDessinDollItem::GetRestPoseNodes(nodes);
    const auto skeleton = BuildNnbSkeleton(nodes);
    m_rootPlacement = skeleton->GetPlacement();
    if (const auto innerPlacement = m_inner->GetPlacement()) {
        // Assigning a new connection does not disconnect the old one, so a repeated mapping has to
        // do it first.
        m_rootConnection.disconnect();
        // A strong pointer in the slot would make a cycle, since the item holds the placement that
        // holds the slot.
        const std::weak_ptr<VKCNnbItem> self = weak_from_this();
        m_rootConnection = m_rootPlacement->ConnectChanged([self] {
            if (const auto item = self.lock()) item->OnRootPlacementChanged();
        });
        // Remembered before the root gets the parent: if SetParent calls the slot,
        // OnRootPlacementChanged finds both equal and returns.
        m_rememberedParent = innerPlacement->GetParent();
        if (m_rememberedParent) m_rootPlacement->SetParent(m_rememberedParent);
    }
    m_srcTree = BuildSourceBoneTree(skeleton);
    m_nnbRoot = skeleton;
    if (!m_dstTree || !m_srcTree) return FailMapping();
    m_mapper = CreatePoseMapper(info);
    if (!m_mapper) return FailMapping();
    // Refit measures in these turns: the destination's as they stand before the first fit, the
    // source's, taken below, as that fit leaves them.
    m_dstRestTurns = LocalTurns(m_dstTree);
    if (!m_mapper->Setup(m_srcTree, m_dstTree) || !m_mapper->FitSourceSkeleton(m_srcTree, 1)) return FailMapping();
    m_srcRestTurns = LocalTurns(m_srcTree);
    // The manager builds its tables once, in its constructor, and gets the skeleton as the fit
    // left it.
    m_manager = std::make_shared<VKCNnbBoneTreeManager>(info, skeleton, innerRoot);
    m_hips = FindNodeByName(skeleton, GetHumanoidBoneNameById(kHipsBone));
    m_spine = FindNodeByName(skeleton, GetHumanoidBoneNameById(kSpineBone));
    // Kind 2 asks for the end of the paired chain. The result may be null, and the steps that
    // align the spines are then skipped.
    m_spineCounterpart = m_spine ? m_manager->GetDestinationBone(m_spine, 2) : nullptr;
    if (m_hips && m_rootPlacement) {
        PlaceRootOnInner();
        // Placing the root changed the hips' local location, so the secondary placement is given
        // the new one to stay parallel.
        if (const auto hips = std::dynamic_pointer_cast<VKCNnbDeformBone>(m_hips))
            hips->SetSecondaryLocalLocation(hips->GetLocation());
    }
    AttachConstraint();
    // Told last, when listeners can already read the complete mapping.
    m_changed();
    return true;
}

void VKCNnbItem::AttachConstraint() {
    // An existing constraint is kept, so a caller that needs a fresh one resets it first. Without
    // a root placement there is nothing to tie.
    if (m_constraint || !m_rootPlacement || !m_inner) return;
    m_constraint = CreateRotPosConstraint(m_inner->GetPlacement(), m_rootPlacement);
}

void VKCNnbItem::OnRootPlacementChanged() {
    if (!m_rootPlacement || !m_inner) return;
    const auto innerPlacement = m_inner->GetPlacement();
    if (!innerPlacement) return;
    const auto parent = m_rootPlacement->GetParent();
    // The slot runs on other changes of the placement too; only a new parent is passed on to the
    // inner placement.
    if (parent == m_rememberedParent) return;
    m_rememberedParent = parent;
    innerPlacement->SetParent(parent);
}

// Shifts the inner item, without turning it, until the counterpart lies on the spine. With the
// counterpart at height 1.10 and the spine at 1.00, d is 0.10 and the inner item goes down by
// 0.10. Both bones must be set.
void VKCNnbItem::MoveInnerOntoSpine() {
    const V3d d = m_spineCounterpart->GetWorldLocation().GetPosition() - m_spine->GetWorldLocation().GetPosition();
    m_inner->SetWorldLocation(Moved(m_inner->GetWorldLocation(), -d));
}

void VKCNnbItem::PlaceRootOnInner() {
    // Read before the root moves, because the hips hang below the root and would be carried along.
    // With the root at x 1, the hips at 1.5 and the inner item at 3, all unturned, the root goes
    // to 3 and the hips stay at 1.5, now at local x -1.5.
    const VKDLocation hips = m_hips->GetWorldLocation();
    m_rootPlacement->SetWorldLocation(m_inner->GetWorldLocation());
    m_hips->SetWorldLocation(hips);
}

// Posing.

void VKCNnbItem::Update() {
    if (!m_inner) return;
    // The two placements are moved separately below, which a live constraint would interfere with.
    m_constraint.reset();
    if (IsMapped() && m_mapper) m_mapper->MapPoseToDestination();
    // Has to follow the pose mapping, which decides where the counterpart ends up, and precede the
    // inner update, which then works at the final place.
    if (m_spineCounterpart && m_spine && m_hips && m_rootPlacement) MoveInnerOntoSpine();
    m_inner->Update();
    if (m_hips && m_rootPlacement) PlaceRootOnInner();
    AttachConstraint();
}

void VKCNnbItem::ApplyPoseEdit() {
    if (!m_inner) return;
    // Taken before the pose is mapped, to measure how far the mapping carries the anchor.
    const VKDLocation before = m_anchor ? m_anchor->GetWorldLocation() : VKDLocation();
    if (IsMapped() && m_mapper) m_mapper->MapPoseToDestination();
    // An anchor of its own is held in place: a foot that the mapping lifts from 0.00 to 0.05
    // brings the inner item down by 0.05. With no anchor, or with the spine's counterpart as
    // anchor, the spines are aligned instead.
    if (m_anchor && m_anchor != m_spineCounterpart) {
        const V3d d = m_anchor->GetWorldLocation().GetPosition() - before.GetPosition();
        m_inner->SetWorldLocation(Moved(m_inner->GetWorldLocation(), -d));
    } else if (m_spine && m_spineCounterpart) {
        MoveInnerOntoSpine();
    }
    m_inner->Update();
}

void VKCNnbItem::BeginPoseEdit(const std::vector<VKDName>& anchorCandidates) {
    m_constraint.reset();
    m_anchor = m_spineCounterpart;
    // Candidates replace the default even when none of them is found; the null anchor then makes
    // ApplyPoseEdit align the spines.
    if (!anchorCandidates.empty() && m_inner) m_anchor = FindLowestBone(m_inner->GetBoneRoot(), anchorCandidates);
}

void VKCNnbItem::EndPoseEdit() {
    if (m_inner) {
        if (m_spine && m_spineCounterpart && m_rootPlacement) {
            // The reverse of MoveInnerOntoSpine: the inner item stays and the own skeleton comes
            // to it. With the counterpart at 0.95 and the spine at 1.00, the root goes down by
            // 0.05.
            const V3d d = m_spineCounterpart->GetWorldLocation().GetPosition() - m_spine->GetWorldLocation().GetPosition();
            m_rootPlacement->SetWorldLocation(Moved(m_rootPlacement->GetWorldLocation(), d));
        }
        // After the shift, since this keeps the hips where the shift brought them; in the other
        // order the root would end up off the inner item by d.
        if (m_hips && m_rootPlacement) PlaceRootOnInner();
    }
    AttachConstraint();
    m_anchor.reset();
}

void VKCNnbItem::RefitSkeleton() { Refit(); }

bool VKCNnbItem::Refit() {
    // Nothing to fit counts as success, so ChangeInnerAndRefit keeps the change on an unmapped
    // item.
    if (!IsMapped() || !m_mapper || !m_srcTree || !m_dstTree) return true;
    // The fit measures the skeletons in the turns the first fit found, the pose given back after.
    const Turns srcPose = LocalTurns(m_srcTree), dstPose = LocalTurns(m_dstTree);
    SetLocalTurns(m_srcRestTurns);
    SetLocalTurns(m_dstRestTurns);
    const bool setUp = m_mapper->Setup(m_srcTree, m_dstTree);
    const bool fitted = setUp && m_mapper->RefitSourceSkeleton(m_srcTree, 1);
    // The poses are given back before the results are looked at, so a failed measurement does not
    // leave the skeletons in their rest turns.
    SetLocalTurns(srcPose);
    SetLocalTurns(dstPose);
    if (!setUp) return false;
    if (!m_hips) return fitted;
    // Roots first, then hips: moving the root carries the hips, so the spine's offset is measured
    // only afterwards. With the spine at 1.2 and its counterpart at 1.5, d is -0.3 and the hips
    // rise by 0.3.
    m_srcTree->SetWorldPosition(m_dstTree->GetWorldPosition());
    if (m_spine && m_spineCounterpart) {
        const V3d d = m_spine->GetWorldLocation().GetPosition() - m_spineCounterpart->GetWorldLocation().GetPosition();
        m_hips->SetWorldLocation(Moved(m_hips->GetWorldLocation(), -d));
    }
    return fitted;
}

// Compares world heights. Names without a bone are skipped, and null is returned when none is
// taken.
std::shared_ptr<VKINode> VKCNnbItem::FindLowestBone(const std::shared_ptr<VKINode>& root, const std::vector<VKDName>& names) {
    std::shared_ptr<VKINode> lowest;
    double lowestY = std::numeric_limits<double>::max();
    for (const VKDName& name : names) {
        const auto bone = FindNodeByName(root, name);
        if (!bone) continue;
        // A NaN compares false and is never taken.
        const double y = bone->GetWorldLocation().GetPosition().y;
        // The strict comparison lets the earlier name win a tie: of heights 0.02, -0.01 and -0.01
        // the second is taken.
        if (y < lowestY) {
            lowestY = y;
            lowest = bone;
        }
    }
    return lowest;
}

} // namespace Velkor
