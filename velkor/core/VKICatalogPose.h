#pragma once
// A pose: its pose data, handed out without a copy.
#include "velkor/core/VKDCatalogInfoPose.h"
#include "velkor/core/VKICatalogItem.h"

namespace Velkor {

class VKICatalogPose : public VKICatalogItem {
public:
    virtual const VKDPoseData& GetPoseData() const = 0;
    // Flag, bone layout and name.
    virtual void SetPoseData(const VKDPoseData& data) = 0;
};

} // namespace Velkor
