#pragma once
// A character: six groups (body, face and hair parts, accessories, poses, motions), each the same group
// every time, the default-light value and the initial preset.
#include <cstdint>

#include "velkor/core/VKCCatalogGroupT.h"
#include "velkor/core/VKDCatalogInfoCharacter.h"
#include "velkor/core/VKICatalogCharacterPart.h"
#include "velkor/core/VKICatalogMotion.h"
#include "velkor/core/VKICatalogPose.h"

namespace Velkor {

class VKICatalogCharacter : public VKICatalogItem {
public:
    virtual VKDCatalogGroupPtr<VKICatalogBodyPart> GetBodyPartGroup() const = 0;
    virtual VKDCatalogGroupPtr<VKICatalogFacePart> GetFacePartGroup() const = 0;
    virtual VKDCatalogGroupPtr<VKICatalogHairPart> GetHairPartGroup() const = 0;
    virtual VKDCatalogGroupPtr<VKICatalogAccessory> GetAccessoryGroup() const = 0;
    virtual VKDCatalogGroupPtr<VKICatalogPose> GetPoseGroup() const = 0;
    virtual VKDCatalogGroupPtr<VKICatalogMotion> GetMotionGroup() const = 0;
    virtual uint32_t GetDefaultLightEnable() const = 0;
    virtual void SetDefaultLightEnable(uint32_t value) = 0;
    virtual VKDPresetCharacter GetInitPreset() const = 0;
    virtual void SetInitPreset(const VKDPresetCharacter& preset) = 0;
};

} // namespace Velkor
