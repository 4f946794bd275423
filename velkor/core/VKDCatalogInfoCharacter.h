#pragma once
// A character's information record: the common part, the default-light value (kept as given) and the
// preset the character starts with.
#include <cstdint>

#include "velkor/core/VKDCatalogInfoBase.h"
#include "velkor/core/VKDPresetCharacter.h"

namespace Velkor {

struct VKDCatalogInfoCharacter {
    VKDCatalogInfoBase base;
    uint32_t defaultLightEnable = 0;
    VKDPresetCharacter initPreset;

    // Given the record's own preset, nothing changes.
    void SetInitPreset(const VKDPresetCharacter& preset) {
        if (&preset == &initPreset) return;
        initPreset.SetBodyID(preset.GetBodyID());
        initPreset.SetFaceID(preset.GetFaceID());
        initPreset.SetHairID(preset.GetHairID());
        initPreset.SetAccessoryIDs(preset.GetAccessoryIDs());
    }
};

} // namespace Velkor
