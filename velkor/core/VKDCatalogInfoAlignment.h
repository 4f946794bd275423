#pragma once
// The information record of an alignment: a location and the location of every named node.
#include <unordered_map>

#include "velkor/core/VKDCatalogInfoBase.h"
#include "velkor/core/VKDLocation.h"

namespace Velkor {

using VKDNodeLayout = std::unordered_map<VKDName, VKDLocation, VKDNameHash>;

// A location and the location of every named node.
struct VKDCatalogInfoAlignment {
    VKDCatalogInfoBase base;
    VKDLocation location;
    VKDNodeLayout nodeLayout;

    void SetLocation(const VKDLocation& value) { location = value; }
    void SetNodeLayout(const VKDNodeLayout& layout) { nodeLayout = layout; }
};

} // namespace Velkor
