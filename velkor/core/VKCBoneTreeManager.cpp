#include <algorithm>
#include <array>

#include "velkor/core/VKDHumanoidNames.h"
#include "velkor/core/VKFindNode.h"
#include "velkor/core/VKIBoneTreeManager.h"

namespace Velkor {

namespace {

// The humanoid bones a pose does not drive although they may have children.
bool IsExcludedFromPose(const VKDName& name) {
    static const std::array<uint32_t, 16> excluded = {
        kHipsEndBone,         kHeadEndBone,        kJawBone,            kJawEndBone,
        kLeftHandThumb4Bone,  kLeftHandIndex4Bone, kLeftHandMiddle4Bone, kLeftHandRing4Bone,
        kLeftHandPinky4Bone,  kRightHandThumb4Bone, kRightHandIndex4Bone, kRightHandMiddle4Bone,
        kRightHandRing4Bone,  kRightHandPinky4Bone, kLeftToeBaseEndBone, kRightToeBaseEndBone,
    };
    return std::any_of(excluded.begin(), excluded.end(),
                       [&](uint32_t n) { return GetHumanoidBoneNameById(n).Equals(name); });
}

class VKCBoneTreeManager final : public VKIBoneTreeManager {
public:
    explicit VKCBoneTreeManager(const std::shared_ptr<VKINode>& root) : m_root(root) {}

    std::shared_ptr<const VKINode> MapBone(const std::shared_ptr<const VKINode>& bone) const override { return bone; }
    std::shared_ptr<VKINode> MapBone(const std::shared_ptr<VKINode>& bone) override { return bone; }
    std::shared_ptr<VKINode> UnmapBone(const std::shared_ptr<VKINode>& bone) const override { return bone; }
    VKDAttachInfo MapAttachInfo(const VKDAttachInfo& info) const override { return info; }
    VKDAttachInfo UnmapAttachInfo(const VKDAttachInfo& info) const override { return info; }

    bool ToBoneAttachInfo(const VKDNodeAttachInfo& in, VKDAttachInfo& out) const override {
        const auto node = FindTreeNodeByName(m_root, in.nodeName);
        if (!node || node->IsLeaf()) return false;
        const auto child = node->GetFirstChild();
        if (!child) return false;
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
        for (const auto& child : root->GetChildren()) {
            for (auto it = child->BeginSubtree(); !(it == child->EndSubtree()); ++it) {
                const VKDName name = (*it)->GetName();
                if (IsHumanoidBoneName(name) && !(*it)->IsLeaf() && !IsExcludedFromPose(name)) names.push_back(name);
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
