#pragma once
// Keeps a target placement at a fixed location in a reference placement's frame by listening to both:
// when the reference moves the target follows, when the target is moved otherwise it is put back.
#include <memory>

#include <boost/signals2/connection.hpp>

#include "velkor/core/VKDAttachInfo.h"
#include "velkor/core/VKIPlacement.h"

namespace Velkor {

class VKI3DItem;
class VKINode;

class VKIConstraint {
public:
    virtual ~VKIConstraint() = default;
    virtual std::shared_ptr<VKIPlacement> GetTarget() const = 0;
    virtual std::shared_ptr<VKIPlacement> GetReference() const = 0;
    virtual void SetReference(const std::shared_ptr<VKIPlacement>& reference) = 0;
};

class VKIRotPosConstraint : public VKIConstraint {
public:
    virtual V3d GetPosition() const = 0;
    virtual Quatd GetRotation() const = 0;
    virtual VKDLocation GetLocation() const = 0;
    virtual void SetPosition(const V3d& position) = 0;
    virtual void SetRotation(const VKDRotation& rotation) = 0;
    virtual void SetLocation(const VKDLocation& location) = 0;
};

class VKCRotPosConstraint final : public VKIRotPosConstraint {
public:
    VKCRotPosConstraint(const std::shared_ptr<VKIPlacement>& target, const std::shared_ptr<VKIPlacement>& reference);
    ~VKCRotPosConstraint() override;
    VKCRotPosConstraint(const VKCRotPosConstraint&) = delete;
    VKCRotPosConstraint& operator=(const VKCRotPosConstraint&) = delete;

    std::shared_ptr<VKIPlacement> GetTarget() const override { return m_target; }
    std::shared_ptr<VKIPlacement> GetReference() const override { return m_reference; }
    // An empty reference is ignored: there is no frame to hold the target in; so is one the target already
    // steers.
    void SetReference(const std::shared_ptr<VKIPlacement>& reference) override;
    V3d GetPosition() const override { return m_location.GetPosition(); }
    Quatd GetRotation() const override { return m_location.GetRotation(); }
    VKDLocation GetLocation() const override { return m_location; }
    // True for a constraint whose reference its target already steers, through itself or through other
    // constraints: it would set the target, and the others the reference, for ever. Such a constraint is
    // not connected and never applies.
    bool ClosesALoop() const noexcept { return m_closesALoop; }
    void SetPosition(const V3d& position) override;
    void SetRotation(const VKDRotation& rotation) override;
    void SetLocation(const VKDLocation& location) override;

private:
    void Apply();

    std::shared_ptr<VKIPlacement> m_target;
    std::shared_ptr<VKIPlacement> m_reference;
    VKDLocation m_location;
    boost::signals2::connection m_connections[2];
    // The reference as the registry of constraints reads it, under the registry's lock.
    const VKIPlacement* m_rawReference = nullptr;
    bool m_closesALoop = false;
};

// Empty for an empty target or an empty reference, and for one that would close a loop. Does not move the
// target until a setter is called or a placement changes.
std::shared_ptr<VKCRotPosConstraint> CreateRotPosConstraint(const std::shared_ptr<VKIPlacement>& target,
                                                            const std::shared_ptr<VKIPlacement>& reference);

// The attachment in the frame of the bone's start node (its parent); the default record for an empty
// bone or a root bone.
VKDNodeAttachInfo ResolveAttachInfoAtBone(const std::shared_ptr<const VKINode>& bone, const VKDAttachInfo& info);
// The bone is found by identifier only.
VKDNodeAttachInfo ResolveAttachInfo(const std::shared_ptr<const VKI3DItem>& item, const VKDAttachInfo& info);

} // namespace Velkor
