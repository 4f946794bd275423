#pragma once
// The information records of the parts a character is assembled from: body parts (with their bone
// mapping, shared by pointer, and their skirt), face parts (with their expression material), hair parts
// and accessories (with the bone they refer to). Each carries its 3D item preset and rigid-body preset.
#include <cstdint>
#include <memory>

#include "velkor/core/VKDBulletPreset.h"
#include "velkor/core/VKDCatalogInfoBase.h"
#include "velkor/core/VKDPreset3DItem.h"
#include "velkor/core/VKDSkirtPreset.h"
#include "velkor/core/VKIBoneMappingInfo.h"

namespace Velkor {

struct VKDCatalogInfoBodyPart {
    VKDCatalogInfoBase base;
    uint32_t isIntegrated = 0;
    VKDPreset3DItem item;
    std::shared_ptr<VKIBoneMappingInfo> boneMappingInfo;
    VKDSkirtPreset skirt;
    VKDBulletPresetItem bullet;
};

struct VKDCatalogInfoFacePart {
    VKDCatalogInfoBase base;
    VKDPreset3DItem item;
    VKDName expressionMaterialName;
    VKDBulletPresetItem bullet;
};

struct VKDCatalogInfoHairPart {
    VKDCatalogInfoBase base;
    VKDPreset3DItem item;
    VKDBulletPresetItem bullet;
};

struct VKDCatalogInfoAccessory {
    VKDCatalogInfoBase base;
    VKDPreset3DItem item;
    VKDName referBoneName;
    VKDBulletPresetItem bullet;
};

} // namespace Velkor
