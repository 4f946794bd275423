#pragma once
// A layout: locations and scales of named nodes, and the nodes it disables.
#include <vector>

#include "velkor/core/VKDCatalogInfoLayout.h"
#include "velkor/core/VKICatalogItem.h"

namespace Velkor {

class VKICatalogLayout : public VKICatalogItem {
public:
    virtual VKDNodeLocations GetLocationData() const = 0;
    virtual void SetLocationData(const VKDNodeLocations& locations) = 0;
    virtual VKDNodeScales GetScaleData() const = 0;
    virtual void SetScaleData(const VKDNodeScales& scales) = 0;
    virtual std::vector<VKDName> GetDisableData() const = 0;
    virtual void SetDisableData(const std::vector<VKDName>& names) = 0;
};

} // namespace Velkor
