/*
 * Answers bone queries for a tree whose bones map to themselves, so the map and unmap methods hand
 * their argument back. Turning a node attachment into a bone attachment and listing the humanoid
 * bones are the two that read the tree, starting from the root given at creation. Nothing is
 * cached, so each call sees the tree as it then is.
 */
#include "velkor/core/VKDHumanoidNames.h"
#include "velkor/core/VKFindNode.h"
#include "velkor/core/VKIBoneTreeManager.h"

namespace Velkor {

namespace {

class VKCBoneTreeManager final : public VKIBoneTreeManager {
public:
    explicit VKCBoneTreeManager(const std::shared_ptr<VKINode>& root) : m_root(root) {}

    std::shared_ptr<const VKINode> MapBone(const std::shared_ptr<const VKINode>& bone) const override { return bone; }
    std::shared_ptr<VKINode> MapBone(const std::shared_ptr<VKINode>& bone) override { return bone; }
    std::shared_ptr<VKINode> UnmapBone(const std::shared_ptr<VKINode>& bone) const override { return bone; }
    VKDAttachInfo MapAttachInfo(const VKDAttachInfo& info) const override { return info; }
    VKDAttachInfo UnmapAttachInfo(const VKDAttachInfo& info) const override { return info; }

    // On false, out is left as it was.
    bool ToBoneAttachInfo(const VKDNodeAttachInfo& in, VKDAttachInfo& out) const override {
        const auto node = FindTreeNodeByName(m_root, in.nodeName);
        if (!node || node->IsLeaf()) return false;
        const auto child = node->GetFirstChild();
        if (!child) return false;
        // The attachment is named after the node's first child, not the node itself, which is why
        // a leaf cannot be converted.
        out.boneName = child->GetName();
        out.SetRatio(0.0);
        out.SetOffsetPosition(in.GetPosition());
        out.SetOffsetRotation(in.GetRotation());
        out.SetScale(in.GetScale());
        return true;
    }

    bool MapNodeAttachInfo(const VKDNodeAttachInfo& in, VKDNodeAttachInfo& out) const override {
        out = in;
        return true;
    }

    void GetHumanoidBoneNames(std::vector<VKDName>& names) const override {
        names.clear();
        if (!m_root) return;
        const std::shared_ptr<const VKINode> root = m_root;
        // Starting at the children keeps the root's own name out of the list. Leaves are left out
        // too, even when their name is a humanoid one.
        for (const auto& child : root->GetChildren()) {
            for (auto it = child->BeginSubtree(); !(it == child->EndSubtree()); ++it) {
                const VKDName name = (*it)->GetName();
                if (IsHumanoidBoneName(name) && !(*it)->IsLeaf() && !IsPoseExcludedBoneName(name)) names.push_back(name);
            }
        }
    }

private:
    const std::shared_ptr<VKINode> m_root;
};

} // namespace

std::shared_ptr<VKIBoneTreeManager> CreateBoneTreeManager(const std::shared_ptr<VKINode>& boneRoot) {
    return std::make_shared<VKCBoneTreeManager>(boneRoot);
}

} // namespace Velkor
