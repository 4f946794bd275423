/*
 * Climbs the parent chain to find the nearest folder whose parameter 2000 is non-zero.
 */
#include "framework/document/canvas/ZTMarkedFolder.h"

#include "framework/document/canvas/ZTLayer.h"

namespace Zantor {

uint32_t GetFolderParameter2000(const std::shared_ptr<ZTLayer>& layer) {
    uint32_t value = 0;
    if (layer && layer->IsFolder() && layer->GetParameterUInt(2000, value)) return value;
    return 0;
}

uint32_t GetParentFolderParameter2000(const std::shared_ptr<ZTLayer>& layer) {
    return layer ? GetFolderParameter2000(layer->GetParent()) : 0;
}

// Only parents are tested, so a marked folder does not count for itself. With marked folder F
// holding plain folder G holding layer L, starting at L gives G, and FindMarkedFolder then gives
// F.
std::shared_ptr<ZTLayer> FindChildOfMarkedFolder(const std::shared_ptr<ZTLayer>& layer) {
    for (auto at = layer; at && at->GetParent(); at = at->GetParent())
        if (GetParentFolderParameter2000(at) != 0) return at;
    return nullptr;
}

std::shared_ptr<ZTLayer> FindMarkedFolder(const std::shared_ptr<ZTLayer>& layer) {
    const auto child = FindChildOfMarkedFolder(layer);
    return child ? child->GetParent() : nullptr;
}

} // namespace Zantor
