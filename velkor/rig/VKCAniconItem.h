#pragma once
// The 3D item that stands for a rigged character: it wraps the character's deformable item, forwards the
// item operations to it, answers its own tree of rig bones as its bone root, and presents locations in
// the character's unscaled units. Without a wrapped item every operation answers a default.
#include <memory>

#include "velkor/rig/VKCAniconDeformBone.h"

namespace Velkor {

class VKCAniconItem final : public VKI3DItem {
public:
    explicit VKCAniconItem(std::shared_ptr<VKIDeformItem> item);
    ~VKCAniconItem() override;
    VKCAniconItem(const VKCAniconItem&) = delete;
    VKCAniconItem& operator=(const VKCAniconItem&) = delete;

    const std::shared_ptr<VKIDeformItem>& GetItem() const noexcept { return m_item; }

    // "deform_item", the kind name the deformable items answer.
    VKDName GetKindName() const override;
    VKDName GetName() const override;
    VKDUuid GetUuid() const override;
    int32_t GetDerivedModelKind() const override;
    std::shared_ptr<const VKIPlacement> GetPlacement() const override;
    std::shared_ptr<VKIPlacement> GetPlacement() override;
    // The item's own offset from its parent frame rescaled, the parent frame kept.
    VKDLocation GetWorldLocation() const override;
    VKDLocation GetLocation() const override;
    void SetWorldLocation(const VKDLocation& location) override;
    void SetLocation(const VKDLocation& location) override;
    std::shared_ptr<const VKINode> GetRigidRoot() const override;
    std::shared_ptr<VKINode> GetRigidRoot() override;
    // The rig bone tree.
    std::shared_ptr<const VKINode> GetBoneRoot() const override { return m_root; }
    std::shared_ptr<VKINode> GetBoneRoot() override { return m_root; }
    // What the item answers for its rigid root: empty for the deformable items.
    std::shared_ptr<VKINode> GetBoneRootNode() const override;
    std::shared_ptr<const VKIBoneTreeManager> GetBoneTreeManager() const override;
    std::shared_ptr<VKIBoneTreeManager> GetBoneTreeManager() override;
    std::vector<std::shared_ptr<const VKIMesh>> GetMeshes() const override;
    std::vector<std::shared_ptr<VKIMesh>> GetMeshes() override;
    std::vector<std::shared_ptr<VKISkin>> GetSkins() const override;
    std::vector<std::shared_ptr<VKIShape>> GetShapes() const override;
    std::vector<std::shared_ptr<VKIMaterial>> GetMaterials() const override;
    void Update() override;
    // Connects nothing: the slot is dropped and the connection empty.
    boost::signals2::connection ConnectChanged(const std::function<void()>& slot) override;

    // The item's morph weights, empty without an item.
    VKDShapeWeightMap GetMorphWeights() const;
    void SetMorphWeights(const VKDShapeWeightMap& weights);

    const std::shared_ptr<VKCAniconDeformBone>& GetRootBone() const noexcept { return m_root; }

private:
    std::shared_ptr<VKIDeformItem> m_item;
    std::shared_ptr<VKCAniconDeformBone> m_root;
};

} // namespace Velkor
