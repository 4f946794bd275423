#pragma once
// The parts a character is assembled from: body parts, face parts, hair parts and accessories. Getters
// answer copies (the bone mapping as a second pointer to the same object); setters replace the whole value
// and change nothing while the item is locked; groups are the same every time.
#include <cstdint>
#include <memory>

#include "velkor/core/VKCCatalogGroupT.h"
#include "velkor/core/VKDCatalogInfoCharacterPart.h"
#include "velkor/core/VKICatalogFacial.h"
#include "velkor/core/VKICatalogItem.h"

namespace Velkor {

class VKICatalogBodyPart : public VKICatalogItem {
public:
    virtual uint32_t GetIsIntegrated() const = 0;
    virtual void SetIsIntegrated(uint32_t value) = 0;
    virtual VKDPreset3DItem GetItem() const = 0;
    virtual void SetItem(const VKDPreset3DItem& item) = 0;
    virtual std::shared_ptr<VKIBoneMappingInfo> GetBoneMappingInfo() const = 0;
    // An empty pointer too.
    virtual void SetBoneMappingInfo(const std::shared_ptr<VKIBoneMappingInfo>& info) = 0;
    virtual VKDSkirtPreset GetSkirtSetting() const = 0;
    virtual void SetSkirtSetting(const VKDSkirtPreset& skirt) = 0;
    virtual VKDBulletPresetItem GetBullet() const = 0;
    virtual void SetBullet(const VKDBulletPresetItem& bullet) = 0;
    virtual VKDCatalogGroupPtr<VKICatalogFeaturePoint> GetFeaturePointList() const = 0;
};

class VKICatalogFacePart : public VKICatalogItem {
public:
    virtual VKDPreset3DItem GetItem() const = 0;
    virtual void SetItem(const VKDPreset3DItem& item) = 0;
    virtual VKDName GetExpressionMaterialName() const = 0;
    virtual void SetExpressionMaterialName(const VKDName& name) = 0;
    virtual VKDBulletPresetItem GetBullet() const = 0;
    virtual void SetBullet(const VKDBulletPresetItem& bullet) = 0;
    virtual VKDCatalogGroupPtr<VKICatalogExpression> GetExpressionList() const = 0;
    virtual VKDCatalogGroupPtr<VKICatalogFeaturePoint> GetFeaturePointList() const = 0;
};

class VKICatalogHairPart : public VKICatalogItem {
public:
    virtual VKDPreset3DItem GetItem() const = 0;
    virtual void SetItem(const VKDPreset3DItem& item) = 0;
    virtual VKDBulletPresetItem GetBullet() const = 0;
    virtual void SetBullet(const VKDBulletPresetItem& bullet) = 0;
};

class VKICatalogAccessory : public VKICatalogItem {
public:
    virtual VKDPreset3DItem GetItem() const = 0;
    virtual void SetItem(const VKDPreset3DItem& item) = 0;
    virtual VKDName GetReferBoneName() const = 0;
    virtual void SetReferBoneName(const VKDName& name) = 0;
    virtual VKDBulletPresetItem GetBullet() const = 0;
    virtual void SetBullet(const VKDBulletPresetItem& bullet) = 0;
};

} // namespace Velkor
