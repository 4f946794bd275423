#pragma once
// A 3D object's information record: the common part and the object's 3D item.
#include "velkor/core/VKDCatalogInfoBase.h"
#include "velkor/core/VKDPreset3DItem.h"

namespace Velkor {

struct VKDCatalogInfo3DObject {
    VKDCatalogInfoBase base;
    VKDPreset3DItem item;
};

} // namespace Velkor
