#pragma once
// The rig's bones: a tree parallel to a character item's bone tree, each bone wrapping one of the item's
// nodes with the item. The bones forward the node operations and present every position in the item's
// unscaled units (divided by the item's scale factor; positions written back are multiplied by it);
// rotations pass unchanged.
#include <memory>

#include "velkor/core/VKCDeformItem.h"
#include "velkor/core/VKCTreeNodeT.h"
#include "velkor/core/VKINode.h"

namespace Velkor {

// The overall scale the item's bones apply (the last one above their floor), 1.0 without an item.
double GetHeldItemScale(const std::shared_ptr<VKIDeformItem>& item);
// A location of the item in the rig's units and back: the position divided, respectively multiplied, by
// the scale. A scale the bones ignore (0.0001 or less, or negative) leaves the position as it is.
VKDLocation ToRigUnits(VKDLocation location, double scale);
VKDLocation ToItemUnits(VKDLocation location, double scale);

class VKCAniconDeformBone final : public VKCTreeInnerNodeT<VKINode> {
public:
    // Links nothing and builds no children; Create does.
    VKCAniconDeformBone(std::shared_ptr<VKINode> node, std::shared_ptr<VKIDeformItem> item);
    ~VKCAniconDeformBone() override;

    // A bone over the node with a bone over each node below it, in the same order; empty without a node.
    static std::shared_ptr<VKCAniconDeformBone> Create(const std::shared_ptr<VKINode>& node,
                                                       const std::shared_ptr<VKIDeformItem>& item);
    // Wraps the node and builds the bones below it; false and no change without a node.
    bool BuildChildren(const std::shared_ptr<VKINode>& node);

    const std::shared_ptr<VKINode>& GetNode() const noexcept { return m_node; }
    const std::shared_ptr<VKIDeformItem>& GetItem() const noexcept { return m_item; }

    // A default name, kind 0 and no placement without a node.
    VKDName GetName() const override;
    int32_t IsRigid() const override;
    std::shared_ptr<VKIPlacement> GetPlacement() const override;
    // The root-relative location placed through the item's own location, rescaled, and the item's parent
    // frame. Without a node or an item every location is the identity and every setter does nothing.
    VKDLocation GetWorldLocation() const override;
    VKDLocation GetModelLocation() const override;
    VKDLocation GetLocation() const override;
    VKDLocation GetRestWorldLocation() const override;
    VKDLocation GetRestLocation() const override;
    // The inverse of GetWorldLocation: reading back gives the location that was set.
    void SetWorldLocation(const VKDLocation& location) override;
    void SetModelLocation(const VKDLocation& location) override;
    void SetLocation(const VKDLocation& location) override;

private:
    bool Complete() const { return m_node && m_item; }
    // The item's own location in the rig's units and its parent's frame.
    void ItemFrames(VKDLocation& own, VKDLocation& parent) const;

    std::shared_ptr<VKINode> m_node;
    std::shared_ptr<VKIDeformItem> m_item;
};

} // namespace Velkor
