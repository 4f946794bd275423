#pragma once
// A node of an item's rigid node tree or bone tree: the tree operations plus a name and a placement.
#include <cstdint>
#include <memory>

#include "velkor/core/VKDLocation.h"
#include "velkor/core/VKDName.h"
#include "velkor/core/VKITreeNodeT.h"

namespace Velkor {

class VKIPlacement;

class VKINode : public VKITreeNodeT<VKINode> {
public:
    virtual VKDName GetName() const = 0;
    virtual int32_t IsRigid() const = 0;
    virtual std::shared_ptr<VKIPlacement> GetPlacement() const = 0;
    virtual VKDLocation GetWorldLocation() const = 0;
    // Relative to the root of the node's tree.
    virtual VKDLocation GetModelLocation() const = 0;
    // Relative to the parent.
    virtual VKDLocation GetLocation() const = 0;
    virtual VKDLocation GetRestWorldLocation() const = 0;
    virtual VKDLocation GetRestLocation() const = 0;
    virtual void SetWorldLocation(const VKDLocation& location) = 0;
    virtual void SetModelLocation(const VKDLocation& location) = 0;
    virtual void SetLocation(const VKDLocation& location) = 0;
};

} // namespace Velkor
