#pragma once
// A bone of an Nnb item's own skeleton: a name, the primary placement every bone has and a secondary
// placement kept in parallel, parented the same way. Built from the mannequin's skeleton description.
#include <memory>
#include <vector>

#include "velkor/core/VKCTreeNodeT.h"
#include "velkor/core/VKDPreset3DItem.h"
#include "velkor/core/VKINode.h"
#include "velkor/core/VKIPlacement.h"

namespace Velkor {

class VKCNnbDeformBone final : public VKCTreeInnerNodeT<VKINode> {
public:
    // An empty name, both placements at the identity without parent.
    VKCNnbDeformBone();
    static std::shared_ptr<VKCNnbDeformBone> Create() { return std::make_shared<VKCNnbDeformBone>(); }

    VKDName GetName() const override { return m_name; }
    int32_t IsRigid() const override { return 0; }
    std::shared_ptr<VKIPlacement> GetPlacement() const override { return m_primary; }
    std::shared_ptr<VKIPlacement> GetSecondaryPlacement() const { return m_secondary; }
    VKDLocation GetWorldLocation() const override;
    // Relative to the primary placement of the tree's root bone.
    VKDLocation GetModelLocation() const override;
    VKDLocation GetLocation() const override;
    // The secondary placement's world and local locations.
    VKDLocation GetRestWorldLocation() const override;
    VKDLocation GetRestLocation() const override;
    void SetWorldLocation(const VKDLocation& location) override;
    void SetModelLocation(const VKDLocation& location) override;
    void SetLocation(const VKDLocation& location) override;
    void SetSecondaryLocalLocation(const VKDLocation& location);

    void SetName(const VKDName& name) { m_name = name; }
    void SetLocalLocationBoth(const VKDLocation& location);
    // Links the child last and then makes this bone's placements the parents of the child's; a refused
    // link leaves the child's placements alone, so a cyclic description cannot make a placement cycle.
    bool AddChildBone(const std::shared_ptr<VKCNnbDeformBone>& child);
    std::shared_ptr<VKCNnbDeformBone> CreateChildBone();

private:
    VKDName m_name;
    std::shared_ptr<VKIPlacement> m_primary;
    std::shared_ptr<VKIPlacement> m_secondary;
};

// The skeleton under a new "root_group_" bone: every entry's bone at its location under the first bone
// named as its parent, in any order of entries; a parent the description lacks means the root.
std::shared_ptr<VKCNnbDeformBone> BuildNnbSkeleton(const std::vector<VKDPresetNode>& description);

} // namespace Velkor
