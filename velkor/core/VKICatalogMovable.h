#pragma once
// A movable: the saved state of every named movable node.
#include "velkor/core/VKDCatalogInfoMovable.h"
#include "velkor/core/VKICatalogItem.h"

namespace Velkor {

class VKICatalogMovable : public VKICatalogItem {
public:
    virtual VKDMovableData GetPreset() const = 0;
    virtual void SetPreset(const VKDMovableData& preset) = 0;
};

} // namespace Velkor
