#pragma once
// A live item over a stored item with a skeleton: its own placement, a deform bone tree mirroring the
// stored nodes, one deform mesh per stored mesh, a size-adjustment record and morph weights. The centre
// bone (the hips, else the first bone below the root) is kept where it was built; whatever displacement
// posing gives it is carried by the item's placement at every update.
#include <memory>
#include <vector>

#include "velkor/core/VKCDeformBone.h"
#include "velkor/core/VKCDeformFilterBase.h"
#include "velkor/core/VKI3DItem.h"

namespace Velkor {

class VKIDeformItem : public VKI3DItem {
public:
    virtual double GetScale() const = 0;
    virtual void SetScale(double scale) = 0;
    virtual VKDBoneScaleMap GetBoneScales() const = 0;
    virtual void SetBoneScales(const VKDBoneScaleMap& scales) = 0;
    virtual VKDShapeWeightMap GetShapeWeights() const = 0;
    virtual void SetShapeWeights(const VKDShapeWeightMap& weights) = 0;
    virtual VKDItemFilterList GetItemFilters() const = 0;
    virtual void SetItemFilters(const VKDItemFilterList& filters) = 0;
};

// The kind name of deformable items: "deform_item", its identifier made on first use and new in every run.
const VKDName& DeformItemKindName();

class VKCDeformItem final : public VKIDeformItem {
public:
    explicit VKCDeformItem(const std::shared_ptr<VKI3DItem>& source);
    ~VKCDeformItem() override;

    VKDName GetKindName() const override { return DeformItemKindName(); }
    VKDName GetName() const override { return m_source ? m_source->GetName() : VKDName(); }
    VKDUuid GetUuid() const override { return m_source ? m_source->GetUuid() : VKDUuid(); }
    int32_t GetDerivedModelKind() const override { return m_source ? m_source->GetDerivedModelKind() : 0; }
    std::shared_ptr<const VKIPlacement> GetPlacement() const override { return m_placement; }
    std::shared_ptr<VKIPlacement> GetPlacement() override { return m_placement; }
    VKDLocation GetWorldLocation() const override;
    VKDLocation GetLocation() const override;
    void SetWorldLocation(const VKDLocation& location) override;
    void SetLocation(const VKDLocation& location) override;
    std::shared_ptr<const VKINode> GetRigidRoot() const override { return nullptr; }
    std::shared_ptr<VKINode> GetRigidRoot() override { return nullptr; }
    std::shared_ptr<const VKINode> GetBoneRoot() const override { return m_root; }
    std::shared_ptr<VKINode> GetBoneRoot() override { return m_root; }
    std::shared_ptr<VKINode> GetBoneRootNode() const override { return m_root; }
    std::shared_ptr<const VKIBoneTreeManager> GetBoneTreeManager() const override { return m_manager; }
    std::shared_ptr<VKIBoneTreeManager> GetBoneTreeManager() override { return m_manager; }
    std::vector<std::shared_ptr<const VKIMesh>> GetMeshes() const override;
    std::vector<std::shared_ptr<VKIMesh>> GetMeshes() override;
    std::vector<std::shared_ptr<VKISkin>> GetSkins() const override { return m_skins; }
    std::vector<std::shared_ptr<VKIShape>> GetShapes() const override;
    std::vector<std::shared_ptr<VKIMaterial>> GetMaterials() const override;
    // Marks every vertex array dirty and moves the centre bone's displacement onto the item.
    void Update() override;
    // The item sends no signal of its own (its vertex arrays do): an empty connection.
    boost::signals2::connection ConnectChanged(const std::function<void()>& slot) override;

    double GetScale() const override { return m_scaleRecord ? m_scaleRecord->GetScale() : 1.0; }
    void SetScale(double scale) override;
    VKDBoneScaleMap GetBoneScales() const override;
    void SetBoneScales(const VKDBoneScaleMap& scales) override;
    VKDShapeWeightMap GetShapeWeights() const override;
    // The morph filters become dirty; the arrays are marked by the next update.
    void SetShapeWeights(const VKDShapeWeightMap& weights) override;
    VKDItemFilterList GetItemFilters() const override { return m_itemFilters; }
    // Rebuilds the chains, which resets the morph weights to 0.0.
    void SetItemFilters(const VKDItemFilterList& filters) override;

    const std::shared_ptr<VKCDeformBoneRoot>& GetRootBone() const noexcept { return m_root; }
    const std::vector<std::shared_ptr<VKCDeformMesh>>& GetDeformMeshes() const noexcept { return m_meshes; }
    const std::shared_ptr<VKCDeformScale>& GetScaleRecord() const noexcept { return m_scaleRecord; }
    const std::shared_ptr<VKINode>& GetCentreBone() const noexcept { return m_centre; }
    const VKDLocation& GetExpectedCentreLocation() const noexcept { return m_expectedCentre; }
    // Every mesh's chain anew: source, morph, skinning, then the item filters in order.
    void RebuildFilters();

private:
    void Build();

    std::shared_ptr<VKI3DItem> m_source;
    std::shared_ptr<VKIPlacement> m_placement;
    std::shared_ptr<VKCDeformBoneRoot> m_root;
    std::shared_ptr<VKIBoneTreeManager> m_manager;
    std::shared_ptr<VKCDeformScale> m_scaleRecord;
    std::vector<std::shared_ptr<VKCDeformMesh>> m_meshes;
    VKDItemFilterList m_itemFilters;
    std::shared_ptr<VKCSkinDeformFilter> m_skinFilter;
    std::shared_ptr<VKCShapeDeformFilter> m_shapeFilter;
    std::shared_ptr<VKINode> m_centre;
    std::vector<std::shared_ptr<VKISkin>> m_skins;
    VKDLocation m_expectedCentre;
    VKDLocation m_builtCentre;
    double m_builtScale = 1.0;
};

// Empty for an empty stored item.
std::shared_ptr<VKIDeformItem> CreateDeformItem(const std::shared_ptr<VKI3DItem>& source);

} // namespace Velkor
