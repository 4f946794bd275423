#pragma once
// A deformable item over another one (the inner item) that can lay the mannequin's humanoid skeleton over
// the inner item's own. Unmapped it is a transparent wrapper. Mapped, it shows the humanoid skeleton and
// its root placement in place of the inner item's; poses set on the humanoid skeleton reach the inner
// skeleton through a pose mapper, and the humanoid skeleton is fitted to the inner item's proportions.
// While at rest a constraint holds the inner item's placement on the root placement; every operation that
// moves one of them drops it and makes it again.
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

#include "velkor/core/VKCDeformItem.h"
#include "velkor/core/VKCRotPosConstraint.h"
#include "velkor/core/VKIBoneMappingInfo.h"
#include "velkor/mannequin/VKCNnbBoneTreeManager.h"
#include "velkor/mannequin/VKCNnbDeformBone.h"
#include "velkor/mannequin/VKIPoseMapper.h"

namespace Velkor {

class VKINnbItem : public VKIDeformItem {
public:
    virtual bool IsMapped() const = 0;
    virtual std::shared_ptr<VKIBoneMappingInfo> GetBoneMappingInfo() const = 0;
    // False, and the item unmapped, when any step fails; a mapping built before is lost then.
    virtual bool BuildMapping(const std::shared_ptr<VKIBoneMappingInfo>& info) = 0;
    // Carries the humanoid pose onto the inner item, keeping the anchor bone still.
    virtual void ApplyPoseEdit() = 0;
    virtual void RefitSkeleton() = 0;
    // The anchor: the lowest of the named inner bones, or the inner bone paired with the spine.
    virtual void BeginPoseEdit(const std::vector<VKDName>& anchorCandidates) = 0;
    virtual void EndPoseEdit() = 0;
};

// "nnb_item", with an identifier new in every run.
const VKDName& NnbItemKindName();

class VKCNnbItem final : public VKINnbItem, public std::enable_shared_from_this<VKCNnbItem> {
public:
    explicit VKCNnbItem(std::shared_ptr<VKIDeformItem> inner);
    ~VKCNnbItem() override;
    VKCNnbItem(const VKCNnbItem&) = delete;
    VKCNnbItem& operator=(const VKCNnbItem&) = delete;

    VKDName GetKindName() const override { return NnbItemKindName(); }
    VKDName GetName() const override { return m_inner ? m_inner->GetName() : VKDName(); }
    VKDUuid GetUuid() const override { return m_inner ? m_inner->GetUuid() : VKDUuid(); }
    int32_t GetDerivedModelKind() const override { return m_inner ? m_inner->GetDerivedModelKind() : 0; }
    std::shared_ptr<const VKIPlacement> GetPlacement() const override;
    std::shared_ptr<VKIPlacement> GetPlacement() override;
    VKDLocation GetWorldLocation() const override;
    VKDLocation GetLocation() const override;
    void SetWorldLocation(const VKDLocation& location) override;
    void SetLocation(const VKDLocation& location) override;
    std::shared_ptr<const VKINode> GetRigidRoot() const override;
    std::shared_ptr<VKINode> GetRigidRoot() override;
    std::shared_ptr<const VKINode> GetBoneRoot() const override;
    std::shared_ptr<VKINode> GetBoneRoot() override;
    // The inner item's, mapped or not: bone names resolve on the inner skeleton.
    std::shared_ptr<VKINode> GetBoneRootNode() const override;
    std::shared_ptr<const VKIBoneTreeManager> GetBoneTreeManager() const override;
    std::shared_ptr<VKIBoneTreeManager> GetBoneTreeManager() override;
    std::vector<std::shared_ptr<const VKIMesh>> GetMeshes() const override;
    std::vector<std::shared_ptr<VKIMesh>> GetMeshes() override;
    std::vector<std::shared_ptr<VKISkin>> GetSkins() const override;
    std::vector<std::shared_ptr<VKIShape>> GetShapes() const override;
    std::vector<std::shared_ptr<VKIMaterial>> GetMaterials() const override;
    void Update() override;
    boost::signals2::connection ConnectChanged(const std::function<void()>& slot) override;

    double GetScale() const override { return m_inner ? m_inner->GetScale() : 1.0; }
    // Both setters refit the humanoid skeleton to the changed inner item.
    void SetScale(double scale) override;
    VKDBoneScaleMap GetBoneScales() const override;
    void SetBoneScales(const VKDBoneScaleMap& scales) override;
    VKDShapeWeightMap GetShapeWeights() const override;
    void SetShapeWeights(const VKDShapeWeightMap& weights) override;
    // The inner item keeps its filters to itself: always an empty list.
    VKDItemFilterList GetItemFilters() const override { return {}; }
    void SetItemFilters(const VKDItemFilterList& filters) override;

    bool IsMapped() const override { return m_nnbRoot != nullptr; }
    std::shared_ptr<VKIBoneMappingInfo> GetBoneMappingInfo() const override { return m_info; }
    bool BuildMapping(const std::shared_ptr<VKIBoneMappingInfo>& info) override;
    void ApplyPoseEdit() override;
    void RefitSkeleton() override;
    void BeginPoseEdit(const std::vector<VKDName>& anchorCandidates) override;
    void EndPoseEdit() override;

    // The named bone under the root with the lowest world height; the first named of equals; empty for none.
    static std::shared_ptr<VKINode> FindLowestBone(const std::shared_ptr<VKINode>& root, const std::vector<VKDName>& names);

    // For inspection.
    const std::shared_ptr<VKIDeformItem>& GetInnerItem() const noexcept { return m_inner; }
    const std::shared_ptr<VKCNnbDeformBone>& GetNnbRoot() const noexcept { return m_nnbRoot; }
    const std::shared_ptr<VKIPlacement>& GetRootPlacement() const noexcept { return m_rootPlacement; }
    const std::shared_ptr<VKIPoseMapper>& GetPoseMapper() const noexcept { return m_mapper; }
    const std::shared_ptr<VKINode>& GetSpineCounterpart() const noexcept { return m_spineCounterpart; }
    const std::shared_ptr<VKINode>& GetAnchorBone() const noexcept { return m_anchor; }
    const std::shared_ptr<VKCRotPosConstraint>& GetConstraint() const noexcept { return m_constraint; }

private:
    bool FailMapping();
    // RefitSkeleton's work; false when the skeletons could not be set up or fitted. Unmapped: true.
    bool Refit();
    void ChangeInnerAndRefit(const std::function<void()>& change, const std::function<void()>& undo);
    void AttachConstraint();
    void OnRootPlacementChanged();
    // Moves the inner item so that the inner spine lands on the humanoid spine.
    void MoveInnerOntoSpine();
    // Puts the root placement where the inner item is, the hips staying where they are.
    void PlaceRootOnInner();

    std::shared_ptr<VKIDeformItem> m_inner;
    std::shared_ptr<VKCNnbDeformBone> m_nnbRoot;
    std::shared_ptr<VKIPlacement> m_rootPlacement;
    std::shared_ptr<VKIPlacement> m_rememberedParent;
    std::shared_ptr<VKINode> m_spineCounterpart;
    std::shared_ptr<VKINode> m_hips;
    std::shared_ptr<VKINode> m_spine;
    std::shared_ptr<VKIBoneMappingInfo> m_info;
    std::shared_ptr<VKIPoseMapper> m_mapper;
    std::shared_ptr<VKCNnbBoneTreeManager> m_manager;
    std::shared_ptr<VKINnbBoneNode> m_srcTree;
    std::shared_ptr<VKINnbBoneNode> m_dstTree;
    // Both trees' local turns as the first fit found them: a refit measures the skeletons in them, as a
    // pose would change what it measures.
    std::vector<std::pair<std::shared_ptr<VKINnbBoneNode>, M33d>> m_srcRestTurns, m_dstRestTurns;
    boost::signals2::signal<void()> m_changed;
    boost::signals2::connection m_rootConnection;
    std::shared_ptr<VKCRotPosConstraint> m_constraint;
    std::shared_ptr<VKINode> m_anchor;
};

// Empty for an empty inner item.
std::shared_ptr<VKCNnbItem> CreateNnbItem(const std::shared_ptr<VKIDeformItem>& inner);

} // namespace Velkor
