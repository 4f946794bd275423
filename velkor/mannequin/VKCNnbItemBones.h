#pragma once
// The nodes of an Nnb item's two bone trees: VKCNnbItemSrcBone over a bone of the item's own skeleton,
// which it may rename, grow and shrink with the tree; VKCNnbItemDstBone over a bone of the character,
// whose name, children and secondary location it leaves alone.
#include <memory>

#include "velkor/core/VKCTreeNodeT.h"
#include "velkor/mannequin/VKCNnbDeformBone.h"
#include "velkor/mannequin/VKINnbBoneNode.h"

namespace Velkor {

// What both wrappers pass on to any bone.
template <class Bone>
class VKCNnbItemBoneT : public VKCTreeInnerNodeT<VKINnbBoneNode> {
public:
    explicit VKCNnbItemBoneT(std::shared_ptr<Bone> bone) : m_bone(std::move(bone)) {}

    const std::shared_ptr<Bone>& GetBone() const noexcept { return m_bone; }

    VKDName GetName() const override { return m_bone ? m_bone->GetName() : VKDName(); }
    V3d GetLocalPosition() const override { return m_bone ? m_bone->GetLocation().GetPosition() : V3d(0.0, 0.0, 0.0); }
    M33d GetWorldRotation() const override { return m_bone ? m_bone->GetWorldLocation().GetRotationMatrix() : M33d(); }
    V3d GetWorldPosition() const override {
        return m_bone ? m_bone->GetWorldLocation().GetPosition() : V3d(0.0, 0.0, 0.0);
    }
    void SetLocalPosition(const V3d& position) override {
        if (m_bone) m_bone->SetLocation(WithPosition(m_bone->GetLocation(), position));
    }
    void SetLocalRotation(const M33d& rotation) override {
        if (m_bone) m_bone->SetLocation(WithRotation(m_bone->GetLocation(), rotation));
    }
    void SetWorldPosition(const V3d& position) override {
        if (m_bone) m_bone->SetWorldLocation(WithPosition(m_bone->GetWorldLocation(), position));
    }

protected:
    static VKDLocation WithPosition(VKDLocation location, const V3d& position) {
        location.SetPosition(position);
        return location;
    }
    static VKDLocation WithRotation(VKDLocation location, const M33d& rotation);

    std::shared_ptr<Bone> m_bone;
};

class VKCNnbItemSrcBone final : public VKCNnbItemBoneT<VKCNnbDeformBone> {
public:
    using VKCNnbItemBoneT::VKCNnbItemBoneT;

    void SetName(const VKDName& name) override {
        if (m_bone) m_bone->SetName(name);
    }
    std::shared_ptr<VKINnbBoneNode> CreateChild() override;
    void SetSecondaryLocalPosition(const V3d& position) override {
        if (m_bone) m_bone->SetSecondaryLocalLocation(WithPosition(m_bone->GetRestLocation(), position));
    }
    void SetSecondaryLocalRotation(const M33d& rotation) override {
        if (m_bone) m_bone->SetSecondaryLocalLocation(WithRotation(m_bone->GetRestLocation(), rotation));
    }
    // Removes the node's bone from this node's bone as well; false, and nothing removed, unless both
    // nodes are source nodes with bones.
    bool RemoveChild(const std::shared_ptr<VKINnbBoneNode>& node) override;
};

class VKCNnbItemDstBone final : public VKCNnbItemBoneT<VKINode> {
public:
    using VKCNnbItemBoneT::VKCNnbItemBoneT;

    void SetName(const VKDName&) override {}
    std::shared_ptr<VKINnbBoneNode> CreateChild() override { return nullptr; }
    void SetSecondaryLocalPosition(const V3d&) override {}
    void SetSecondaryLocalRotation(const M33d&) override {}
};

// Source nodes over a deform skeleton; children that are no deform bones are left out.
std::shared_ptr<VKINnbBoneNode> BuildSourceBoneTree(const std::shared_ptr<VKCNnbDeformBone>& root);
// Destination nodes over any skeleton.
std::shared_ptr<VKINnbBoneNode> BuildDestinationBoneTree(const std::shared_ptr<VKINode>& root);

} // namespace Velkor
