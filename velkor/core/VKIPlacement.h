#pragma once
// A frame in a hierarchy: the location relative to a parent placement, locations in the world or in any
// other placement's frame on demand, and an argument-less change signal whenever the location, the parent
// or any ancestor changes. Made by Velkor::CreatePlacement.
#include <functional>
#include <memory>

#include "velkor/core/VKDLocation.h"

namespace boost::signals2 {
class connection;
}

namespace Velkor {

class VKIPlacement {
public:
    virtual ~VKIPlacement() = default;
    virtual std::shared_ptr<VKIPlacement> GetParent() const = 0;
    // The given placement is an ancestor (by identity); false for empty and for this placement.
    virtual bool IsDescendantOf(const std::shared_ptr<VKIPlacement>& placement) const = 0;
    // False only when the new parent would close a cycle.
    virtual bool SetParent(const std::shared_ptr<VKIPlacement>& parent) = 0;
    virtual VKDLocation GetWorldLocation() const = 0;
    virtual VKDLocation GetLocation() const = 0;
    // In the other's frame; the world for an empty one.
    virtual VKDLocation GetLocationRelativeTo(const std::shared_ptr<VKIPlacement>& other) const = 0;
    virtual void SetWorldLocation(const VKDLocation& location) = 0;
    // Signals only when a matrix element moves by 1e-5 or more.
    virtual void SetLocation(const VKDLocation& location) = 0;
    virtual void SetLocationRelativeTo(const std::shared_ptr<VKIPlacement>& other, const VKDLocation& location) = 0;
    virtual boost::signals2::connection ConnectChanged(const std::function<void()>& slot) = 0;
};

// A root at the identity location.
std::shared_ptr<VKIPlacement> CreatePlacement();

// While one lives on a thread, the change signals of placements are held back; when the outermost one
// ends, every placement that changed signals once. For operations that set many nodes of one tree.
class VKPlacementSignalBatch {
public:
    VKPlacementSignalBatch();
    ~VKPlacementSignalBatch();
    VKPlacementSignalBatch(const VKPlacementSignalBatch&) = delete;
    VKPlacementSignalBatch& operator=(const VKPlacementSignalBatch&) = delete;
};

} // namespace Velkor
