#pragma once
// A movable's information record: the saved state of every named movable node.
#include <unordered_map>

#include "velkor/core/VKDCatalogInfoBase.h"
#include "velkor/core/VKDSaveDataMovableNode.h"

namespace Velkor {

using VKDMovableData = std::unordered_map<VKDName, VKDSaveDataMovableNode, VKDNameHash>;

// The saved state of every named movable node.
struct VKDCatalogInfoMovable {
    VKDCatalogInfoBase base;
    VKDMovableData movableData;

    void SetMovableData(const VKDMovableData& data) { movableData = data; }
};

} // namespace Velkor
