#pragma once
// A pose's information record: the common part and the pose data (hand-pose flag, bone layout and a
// name that no table stores).
#include "velkor/core/VKDCatalogInfoBase.h"
#include "velkor/core/VKDPoseData.h"

namespace Velkor {

struct VKDCatalogInfoPose {
    VKDCatalogInfoBase base;
    VKDPoseData poseData;

    void SetPoseData(const VKDPoseData& data) {
        if (&data != &poseData) poseData = data;
    }
};

} // namespace Velkor
