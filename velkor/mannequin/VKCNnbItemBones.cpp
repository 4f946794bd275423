#include "velkor/mannequin/VKCNnbItemBones.h"

#include <Imath/ImathMatrixAlgo.h>

namespace Velkor {

template <class Bone>
VKDLocation VKCNnbItemBoneT<Bone>::WithRotation(VKDLocation location, const M33d& rotation) {
    Quatd q = Imath::extractQuat(M44d(rotation, V3d(0.0, 0.0, 0.0)));
    q.normalize();
    location.SetRotation(q);
    return location;
}

template class VKCNnbItemBoneT<VKCNnbDeformBone>;
template class VKCNnbItemBoneT<VKINode>;

std::shared_ptr<VKINnbBoneNode> VKCNnbItemSrcBone::CreateChild() {
    if (!m_bone) return nullptr;
    auto node = std::make_shared<VKCNnbItemSrcBone>(m_bone->CreateChildBone());
    AddChild(node);
    return node;
}

bool VKCNnbItemSrcBone::RemoveChild(const std::shared_ptr<VKINnbBoneNode>& node) {
    const auto source = std::dynamic_pointer_cast<VKCNnbItemSrcBone>(node);
    if (!m_bone || !source || !source->m_bone) return false;
    m_bone->RemoveChild(source->m_bone);
    return VKCNnbItemBoneT::RemoveChild(node);
}

std::shared_ptr<VKINnbBoneNode> BuildSourceBoneTree(const std::shared_ptr<VKCNnbDeformBone>& root) {
    if (!root) return nullptr;
    auto node = std::make_shared<VKCNnbItemSrcBone>(root);
    for (const auto& child : root->GetChildren())
        if (auto built = BuildSourceBoneTree(std::dynamic_pointer_cast<VKCNnbDeformBone>(child))) node->AddChild(built);
    return node;
}

std::shared_ptr<VKINnbBoneNode> BuildDestinationBoneTree(const std::shared_ptr<VKINode>& root) {
    if (!root) return nullptr;
    auto node = std::make_shared<VKCNnbItemDstBone>(root);
    const int32_t count = root->GetChildCount();
    for (int32_t i = 0; i < count; ++i) {
        auto built = BuildDestinationBoneTree(root->GetChild(i));
        if (!built) return nullptr;
        node->AddChild(built);
    }
    return node;
}

} // namespace Velkor
