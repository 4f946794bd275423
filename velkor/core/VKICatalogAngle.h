#pragma once
// An angle: one view of a stage, a camera and the nodes it hides.
#include "velkor/core/VKDCatalogInfoAngle.h"
#include "velkor/core/VKICatalogItem.h"

namespace Velkor {

class VKICatalogAngle : public VKICatalogItem {
public:
    virtual VKDPresetCamera GetCamera() const = 0;
    virtual void SetCamera(const VKDPresetCamera& camera) = 0;
    virtual const VKDNameSet& GetInvisibleNodes() const = 0;
    virtual bool IsNodeVisible(const VKDName& name) const = 0;
    virtual void SetNodeVisible(const VKDName& name, bool visible) = 0;
};

} // namespace Velkor
