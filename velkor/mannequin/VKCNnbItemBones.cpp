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

namespace {

// The same shape over the bones, on a stack of our own: a bone tree may be as deep as it is long. Each node
// is linked as a leaf before its children come, so no link walks the tree. Make answers empty for a bone
// whose branch is left out.
template <class Item, class Bone, class Make>
std::shared_ptr<VKINnbBoneNode> BuildItemTree(const std::shared_ptr<Bone>& root, Make make) {
    const std::shared_ptr<Item> top = make(root);
    if (!top) return nullptr;
    std::vector<std::pair<std::shared_ptr<Bone>, std::shared_ptr<Item>>> pending{{root, top}};
    while (!pending.empty()) {
        const auto [bone, item] = std::move(pending.back());
        pending.pop_back();
        std::shared_ptr<VKINnbBoneNode> last;
        for (auto child = bone->GetFirstChild(); child; child = child->GetNextSibling()) {
            auto made = make(child);
            if (!made) continue;
            item->AppendDetachedChild(made, last);
            last = made;
            pending.emplace_back(child, std::move(made));
        }
    }
    return top;
}

} // namespace

std::shared_ptr<VKINnbBoneNode> BuildSourceBoneTree(const std::shared_ptr<VKCNnbDeformBone>& root) {
    return BuildItemTree<VKCNnbItemSrcBone, VKINode>(root, [](const std::shared_ptr<VKINode>& bone) {
        const auto deform = std::dynamic_pointer_cast<VKCNnbDeformBone>(bone);
        return deform ? std::make_shared<VKCNnbItemSrcBone>(deform) : nullptr;
    });
}

std::shared_ptr<VKINnbBoneNode> BuildDestinationBoneTree(const std::shared_ptr<VKINode>& root) {
    return BuildItemTree<VKCNnbItemDstBone, VKINode>(root, [](const std::shared_ptr<VKINode>& bone) {
        return bone ? std::make_shared<VKCNnbItemDstBone>(bone) : nullptr;
    });
}

} // namespace Velkor
