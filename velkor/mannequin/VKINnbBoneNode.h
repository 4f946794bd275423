#pragma once
// A node of the two bone trees of an Nnb item: each wraps a bone, of the item's own skeleton (source) or
// of the wrapped character's (destination), and passes reads and location writes on to it.
#include <memory>

#include "velkor/core/VKDLocation.h"
#include "velkor/core/VKDName.h"
#include "velkor/core/VKITreeNodeT.h"

namespace Velkor {

class VKINnbBoneNode : public VKITreeNodeT<VKINnbBoneNode> {
public:
    // Empty without a bone.
    virtual VKDName GetName() const = 0;
    virtual void SetName(const VKDName& name) = 0;
    virtual V3d GetLocalPosition() const = 0;
    virtual M33d GetWorldRotation() const = 0;
    virtual V3d GetWorldPosition() const = 0;
    // A new bone under the wrapped one, wrapped and appended here; empty where bones cannot be made.
    virtual std::shared_ptr<VKINnbBoneNode> CreateChild() = 0;
    // The position setters keep the rotation and the rotation setters the position.
    virtual void SetLocalPosition(const V3d& position) = 0;
    virtual void SetLocalRotation(const M33d& rotation) = 0;
    virtual void SetSecondaryLocalPosition(const V3d& position) = 0;
    virtual void SetSecondaryLocalRotation(const M33d& rotation) = 0;
    // Keeps the world rotation.
    virtual void SetWorldPosition(const V3d& position) = 0;
};

} // namespace Velkor
