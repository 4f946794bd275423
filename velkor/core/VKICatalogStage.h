#pragma once
// A stage: its nodes and its five groups of angles, forms, layouts, movables and situations. Each group
// getter answers the same group every time.
#include <vector>

#include "velkor/core/VKCCatalogGroupT.h"
#include "velkor/core/VKDCatalogInfoStage.h"
#include "velkor/core/VKICatalogAngle.h"
#include "velkor/core/VKICatalogForm.h"
#include "velkor/core/VKICatalogItem.h"
#include "velkor/core/VKICatalogLayout.h"
#include "velkor/core/VKICatalogMovable.h"
#include "velkor/core/VKICatalogSituation.h"

namespace Velkor {

class VKICatalogStage : public VKICatalogItem {
public:
    virtual std::vector<VKDPresetNode> GetNodeData() const = 0;
    virtual void SetNodeData(const std::vector<VKDPresetNode>& nodes) = 0;
    virtual VKDCatalogGroupPtr<VKICatalogAngle> GetAngles() const = 0;
    virtual VKDCatalogGroupPtr<VKICatalogForm> GetForms() const = 0;
    virtual VKDCatalogGroupPtr<VKICatalogLayout> GetLayouts() const = 0;
    virtual VKDCatalogGroupPtr<VKICatalogMovable> GetMovables() const = 0;
    virtual VKDCatalogGroupPtr<VKICatalogSituation> GetSituations() const = 0;
};

} // namespace Velkor
