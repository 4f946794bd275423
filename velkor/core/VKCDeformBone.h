#pragma once
// The bones of a deformable item: a tree mirroring the stored item's nodes, each bone with a posed
// placement (what animation and posing move) and a rest placement (the stored layout), both chained to
// the parent bone's. A shared scale record sizes the skeleton without touching the stored data.
#include <functional>
#include <memory>
#include <unordered_map>

#include <boost/signals2/signal.hpp>

#include "velkor/core/VKCTreeNodeT.h"
#include "velkor/core/VKINode.h"
#include "velkor/core/VKIPlacement.h"

namespace Velkor {

// Per-bone scale vectors by bone name identity.
using VKDBoneScaleMap = std::unordered_map<VKDName, V3d, VKDNameHash>;

class VKCDeformScale {
public:
    explicit VKCDeformScale(double scale = 1.0) : m_scale(scale) {}
    VKCDeformScale(const VKCDeformScale&) = delete;
    VKCDeformScale& operator=(const VKCDeformScale&) = delete;

    double GetScale() const noexcept { return m_scale; }
    // Signals also when the value is unchanged.
    void SetScale(double scale);
    VKDBoneScaleMap GetBoneScales() const { return m_boneScales; }
    void SetBoneScales(const VKDBoneScaleMap& scales);
    // The bone's vector times the overall scale; (s, s, s) for a bone without an entry.
    V3d GetBoneScale(const VKDName& name) const;
    boost::signals2::connection ConnectChanged(const std::function<void()>& slot) { return m_changed.connect(slot); }

private:
    void Changed();

    double m_scale;
    VKDBoneScaleMap m_boneScales;
    boost::signals2::signal<void()> m_changed;
};

// A bone with a posed and a rest placement, each chained to the parent bone's: the node part that the
// deform bones and the mannequin's own bones share. Without placements it answers identities and ignores
// setters.
class VKCDeformBoneBase : public VKCTreeInnerNodeT<VKINode> {
public:
    VKCDeformBoneBase(std::shared_ptr<VKIPlacement> placement, std::shared_ptr<VKIPlacement> rest)
        : m_placement(std::move(placement)), m_rest(std::move(rest)) {}

    int32_t IsRigid() const override { return 0; }
    std::shared_ptr<VKIPlacement> GetPlacement() const override { return m_placement; }
    const std::shared_ptr<VKIPlacement>& GetRestPlacement() const noexcept { return m_rest; }
    VKDLocation GetWorldLocation() const override;
    // In the frame of the posed placement of the tree's root bone.
    VKDLocation GetModelLocation() const override;
    VKDLocation GetLocation() const override;
    VKDLocation GetRestWorldLocation() const override;
    VKDLocation GetRestLocation() const override;
    void SetWorldLocation(const VKDLocation& location) override;
    void SetModelLocation(const VKDLocation& location) override;
    void SetLocation(const VKDLocation& location) override;
    void SetRestLocation(const VKDLocation& location);

protected:
    std::shared_ptr<VKIPlacement> m_placement;
    std::shared_ptr<VKIPlacement> m_rest;
};

class VKCDeformBone : public VKCDeformBoneBase {
public:
    VKCDeformBone(std::shared_ptr<VKIPlacement> placement, std::shared_ptr<VKIPlacement> rest)
        : VKCDeformBoneBase(std::move(placement), std::move(rest)) {}
    ~VKCDeformBone() override;
    VKCDeformBone(const VKCDeformBone&) = delete;
    VKCDeformBone& operator=(const VKCDeformBone&) = delete;

    // The source node's name; "root_group_" without a source.
    VKDName GetName() const override;
    const std::shared_ptr<VKINode>& GetSourceNode() const noexcept { return m_source; }
    const std::shared_ptr<VKCDeformScale>& GetScaleRecord() const noexcept { return m_scaleRecord; }
    const V3d& GetAppliedScale() const noexcept { return m_appliedScale; }

    // Mirrors the source node and its whole subtree below this bone; false for an empty source.
    bool InitFromSource(const std::shared_ptr<VKINode>& source);
    // A child bone mirroring the source child and its subtree, at the source child's local location.
    void AddChildBone(const std::shared_ptr<VKINode>& sourceChild);
    // Gives the record to the whole subtree (children before their parent) and applies it.
    void SetScaleRecord(const std::shared_ptr<VKCDeformScale>& record);
    // The children at their stored positions times this bone's scale vector; rotations are kept.
    virtual void ApplyScale();
    // Fired after the bone applied a new scale vector.
    boost::signals2::connection ConnectChanged(const std::function<void()>& slot) { return m_changed.connect(slot); }

protected:
    // The children's positions from their stored ones times v.
    void ScaleChildren(const V3d& v);

private:
    std::shared_ptr<VKINode> m_source;
    std::shared_ptr<VKCDeformScale> m_scaleRecord;
    V3d m_appliedScale{1.0, 1.0, 1.0};
    boost::signals2::scoped_connection m_scaleConnection;
    boost::signals2::signal<void()> m_changed;
};

// An overall scale at or below this is ignored by the bones (they would collapse); items refuse it.
inline constexpr double kSmallestAppliedScale = 0.0001;

class VKCDeformBoneRoot final : public VKCDeformBone {
public:
    using VKCDeformBone::VKCDeformBone;

    double GetAppliedOverallScale() const noexcept { return m_appliedOverall; }
    // Also scales the root's own position (and so the item's placement) by the overall scale; an overall
    // scale of 0.0001 or less is ignored.
    void ApplyScale() override;

private:
    double m_appliedOverall = 1.0;
};

// The bone tree over a stored node tree; the root's posed placement is the item's placement and its rest
// placement a new one at the identity. Empty for an empty source root.
std::shared_ptr<VKCDeformBoneRoot> CreateDeformBoneTree(const std::shared_ptr<VKINode>& sourceRoot,
                                                        const std::shared_ptr<VKIPlacement>& itemPlacement);

} // namespace Velkor
