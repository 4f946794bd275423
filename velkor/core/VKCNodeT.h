#pragma once
// The nodes of a stored item: VKCNodeT<1> for its rigid nodes, VKCNodeT<0> for its bones. A node is moved
// through its placement; its own location setters do nothing.
#include "velkor/core/VKCTreeNodeT.h"
#include "velkor/core/VKDPreset3DItem.h"
#include "velkor/core/VKINode.h"
#include "velkor/core/VKIPlacement.h"

namespace Velkor {

template <int Rigid>
class VKCNodeT final : public VKCTreeInnerNodeT<VKINode> {
public:
    // The preset's name and a placement at its location; parent name and scale are the builder's.
    explicit VKCNodeT(const VKDPresetNode& preset) : m_name(preset.name), m_placement(CreatePlacement()) {
        m_placement->SetLocation(preset.GetLocation());
    }

    VKDName GetName() const override { return m_name; }
    int32_t IsRigid() const override { return Rigid; }
    std::shared_ptr<VKIPlacement> GetPlacement() const override { return m_placement; }
    VKDLocation GetWorldLocation() const override {
        return m_placement ? m_placement->GetWorldLocation() : VKDLocation();
    }
    VKDLocation GetModelLocation() const override {
        const auto root = GetRoot();
        if (!m_placement || !root) return VKDLocation();
        return m_placement->GetLocationRelativeTo(root->GetPlacement());
    }
    VKDLocation GetLocation() const override { return m_placement ? m_placement->GetLocation() : VKDLocation(); }
    VKDLocation GetRestWorldLocation() const override { return GetModelLocation(); }
    VKDLocation GetRestLocation() const override { return GetLocation(); }
    void SetWorldLocation(const VKDLocation&) override {}
    void SetModelLocation(const VKDLocation&) override {}
    void SetLocation(const VKDLocation&) override {}

private:
    VKDName m_name;
    std::shared_ptr<VKIPlacement> m_placement;
};

using VKCRigidNode = VKCNodeT<1>;
using VKCBoneNode = VKCNodeT<0>;

// Appends the child and makes the parent's placement the child's parent placement; false for an empty
// child or one without a placement, and when the tree refuses the link.
bool AttachChildNode(const std::shared_ptr<VKINode>& parent, const std::shared_ptr<VKINode>& child);

} // namespace Velkor
