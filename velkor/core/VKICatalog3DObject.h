#pragma once
// A 3D object: its 3D item and four groups (forms, alignments, movables, motions), each the same group
// every time.
#include "velkor/core/VKCCatalogGroupT.h"
#include "velkor/core/VKDCatalogInfo3DObject.h"
#include "velkor/core/VKICatalogAlignment.h"
#include "velkor/core/VKICatalogForm.h"
#include "velkor/core/VKICatalogMotion.h"
#include "velkor/core/VKICatalogMovable.h"

namespace Velkor {

class VKICatalog3DObject : public VKICatalogItem {
public:
    virtual VKDPreset3DItem Get3DItem() const = 0;
    virtual void Set3DItem(const VKDPreset3DItem& item) = 0;
    virtual VKDCatalogGroupPtr<VKICatalogForm> GetForms() const = 0;
    virtual VKDCatalogGroupPtr<VKICatalogAlignment> GetAlignments() const = 0;
    virtual VKDCatalogGroupPtr<VKICatalogMovable> GetMovables() const = 0;
    virtual VKDCatalogGroupPtr<VKICatalogMotion> GetMotions() const = 0;
};

} // namespace Velkor
