#pragma once
// An angle's information record: a camera plus the names of nodes hidden in that view (a name counts
// by its identifier alone).
#include "velkor/core/VKDCatalogInfoBase.h"
#include "velkor/core/VKDPresetCamera.h"

namespace Velkor {

// A camera plus the names of nodes hidden in the view.
struct VKDCatalogInfoAngle {
    VKDCatalogInfoBase base;
    VKDPresetCamera camera;
    VKDNameSet invisibleNodes;

    void SetCamera(const VKDPresetCamera& value) { camera = value; }
    const VKDNameSet& GetInvisibleNodeNames() const noexcept { return invisibleNodes; }
    void SetInvisibleNodeNames(const VKDNameSet& names) { invisibleNodes = names; }
    // Visible removes the entries of the name's identifier; hidden inserts it unless one is there.
    void SetNodeVisible(const VKDName& name, bool visible) {
        if (visible)
            invisibleNodes.erase(name);
        else
            invisibleNodes.insert(name);
    }
};

} // namespace Velkor
