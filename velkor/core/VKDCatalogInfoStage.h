#pragma once
// A stage's information record: the common part and the stage's nodes, in their order.
#include <vector>

#include "velkor/core/VKDCatalogInfoBase.h"
#include "velkor/core/VKDPreset3DItem.h"

namespace Velkor {

struct VKDCatalogInfoStage {
    VKDCatalogInfoBase base;
    std::vector<VKDPresetNode> nodeData;

    void SetNodeData(const std::vector<VKDPresetNode>& nodes) {
        if (&nodes != &nodeData) nodeData = nodes;
    }
};

} // namespace Velkor
