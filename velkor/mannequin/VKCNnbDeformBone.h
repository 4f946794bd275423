#pragma once
// A bone of an Nnb item's own skeleton: a name, the primary placement every bone has and a secondary
// placement kept in parallel, parented the same way. Built from the mannequin's skeleton description.
#include <memory>
#include <vector>

#include "velkor/core/VKCDeformBone.h"
#include "velkor/core/VKDPreset3DItem.h"

namespace Velkor {

class VKCNnbDeformBone final : public VKCDeformBoneBase {
public:
    // An empty name, both placements at the identity without parent.
    VKCNnbDeformBone();
    static std::shared_ptr<VKCNnbDeformBone> Create() { return std::make_shared<VKCNnbDeformBone>(); }

    VKDName GetName() const override { return m_name; }
    std::shared_ptr<VKIPlacement> GetSecondaryPlacement() const { return m_rest; }
    void SetSecondaryLocalLocation(const VKDLocation& location) { SetRestLocation(location); }

    void SetName(const VKDName& name) { m_name = name; }
    void SetLocalLocationBoth(const VKDLocation& location);
    // Links the child last and then makes this bone's placements the parents of the child's; a refused
    // link leaves the child's placements alone, so a cyclic description cannot make a placement cycle.
    bool AddChildBone(const std::shared_ptr<VKCNnbDeformBone>& child);
    std::shared_ptr<VKCNnbDeformBone> CreateChildBone();

private:
    VKDName m_name;
};

// The skeleton under a new "root_group_" bone: every entry's bone at its location under the first bone
// named as its parent, in any order of entries; a parent the description lacks means the root.
std::shared_ptr<VKCNnbDeformBone> BuildNnbSkeleton(const std::vector<VKDPresetNode>& description);

} // namespace Velkor
