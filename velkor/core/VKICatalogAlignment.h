#pragma once
// An alignment: an object location plus a location for each named node.
#include "velkor/core/VKDCatalogInfoAlignment.h"
#include "velkor/core/VKICatalogItem.h"

namespace Velkor {

class VKICatalogAlignment : public VKICatalogItem {
public:
    virtual VKDLocation GetObjectLocation() const = 0;
    virtual void SetObjectLocation(const VKDLocation& location) = 0;
    virtual VKDNodeLayout GetNodeLayout() const = 0;
    virtual void SetNodeLayout(const VKDNodeLayout& layout) = 0;
};

} // namespace Velkor
