#pragma once
// Info record for an alignment: one location overall plus a location per named node.
#include "velkor/core/VKDCatalogInfoBase.h"
#include "velkor/core/VKDPoseData.h"

namespace Velkor {

using VKDNodeLayout = BoneLayout;

// One location overall plus a location per named node.
struct VKDCatalogInfoAlignment {
    VKDCatalogInfoBase base;
    VKDLocation location;
    VKDNodeLayout nodeLayout;

    void SetLocation(const VKDLocation& value) { location = value; }
    void SetNodeLayout(const VKDNodeLayout& layout) { nodeLayout = layout; }
};

} // namespace Velkor
