#pragma once
// Which bone of an item corresponds to which when its skeleton may be mapped onto another, the carrying
// over of attachments between the two, and the posable humanoid bones. The plain manager serves items
// with one skeleton: every correspondence is the identity.
#include <memory>
#include <vector>

#include "velkor/core/VKDAttachInfo.h"
#include "velkor/core/VKINode.h"

namespace Velkor {

class VKIBoneTreeManager {
public:
    virtual ~VKIBoneTreeManager() = default;
    virtual std::shared_ptr<const VKINode> MapBone(const std::shared_ptr<const VKINode>& bone) const = 0;
    virtual std::shared_ptr<VKINode> MapBone(const std::shared_ptr<VKINode>& bone) = 0;
    virtual std::shared_ptr<VKINode> UnmapBone(const std::shared_ptr<VKINode>& bone) const = 0;
    virtual VKDAttachInfo MapAttachInfo(const VKDAttachInfo& info) const = 0;
    virtual VKDAttachInfo UnmapAttachInfo(const VKDAttachInfo& info) const = 0;
    // A point in a node's frame as the start of the bone from that node to its first child.
    virtual bool ToBoneAttachInfo(const VKDNodeAttachInfo& in, VKDAttachInfo& out) const = 0;
    virtual bool MapNodeAttachInfo(const VKDNodeAttachInfo& in, VKDNodeAttachInfo& out) const = 0;
    // In tree order, below the root: humanoid bones with a child, without the jaw and the end bones.
    virtual void GetHumanoidBoneNames(std::vector<VKDName>& names) const = 0;
};

std::shared_ptr<VKIBoneTreeManager> CreateBoneTreeManager(const std::shared_ptr<VKINode>& boneRoot);

} // namespace Velkor
