/*
 * Each class here puts its plain values in the info record of its base and guards them alike:
 * getters return copies, and setters drop the change silently while the item is locked. Child
 * lists are separate group objects held by pointer, outside that record, so the parts that have
 * them must also override TakeGroupsOf to take them over from a loaded part. Parts without child
 * lists need only the record.
 */
#pragma once
// The items a character is assembled from: body parts (with a group of feature points), face parts (with
// groups of expressions and feature points), hair parts and accessories.
#include "velkor/serialize/VKCCatalogItemBaseT.h"
#include "velkor/serialize/VKSerializeCharacterParts.h"

namespace Velkor {

// The feature points are reached through a pointer to the live group, which is handed out even
// while the part is locked.
class VKCCatalogBodyPart final : public VKCCatalogItemBaseT<VKICatalogBodyPart, VKDCatalogInfoBodyPart, kCatalogKindBodyPart> {
public:
    static boost::intrusive_ptr<VKCCatalogBodyPart> Create() { return boost::intrusive_ptr<VKCCatalogBodyPart>(new VKCCatalogBodyPart); }

    uint32_t GetIsIntegrated() const override { return m_info.isIntegrated; }
    void SetIsIntegrated(uint32_t value) override {
        if (!m_locked) m_info.isIntegrated = value;
    }
    VKDPreset3DItem GetItem() const override { return m_info.item; }
    // Returns the same field as GetItem; SetItem therefore changes the result of both.
    VKDPreset3DItem GetPresetItem() const override { return m_info.item; }
    void SetItem(const VKDPreset3DItem& item) override {
        if (!m_locked) m_info.item = item;
    }
    // The mapping is shared, not copied. The lock only stops the pointer from being replaced:
    // whoever holds it can still reach the same object.
    std::shared_ptr<VKIBoneMappingInfo> GetBoneMappingInfo() const override { return m_info.boneMappingInfo; }
    void SetBoneMappingInfo(const std::shared_ptr<VKIBoneMappingInfo>& info) override {
        if (!m_locked) m_info.boneMappingInfo = info;
    }
    VKDSkirtPreset GetSkirtSetting() const override { return m_info.skirt; }
    void SetSkirtSetting(const VKDSkirtPreset& skirt) override {
        if (!m_locked) m_info.skirt = skirt;
    }
    VKDBulletPresetItem GetBullet() const override { return m_info.bullet; }
    void SetBullet(const VKDBulletPresetItem& bullet) override {
        if (!m_locked) m_info.bullet = bullet;
    }
    VKDCatalogGroupPtr<VKICatalogFeaturePoint> GetFeaturePointList() const override { return m_featurePoints; }

private:
    VKCCatalogBodyPart() = default;

    // Copies the pointer, so this part and the loaded one then share one group. A loaded item of
    // another class makes the cast throw std::bad_cast with the old group still in place.
    void TakeGroupsOf(const VKCCatalogItemBaseT& loaded) override {
        m_featurePoints = dynamic_cast<const VKCCatalogBodyPart&>(loaded).m_featurePoints;
    }

    VKDCatalogGroupPtr<VKICatalogFeaturePoint> m_featurePoints =
        VKCCatalogGroupT<VKICatalogFeaturePoint>::Create(kCatalogKindFeaturePoint);
};

// Has two child groups, and both have to move together on a load.
class VKCCatalogFacePart final : public VKCCatalogItemBaseT<VKICatalogFacePart, VKDCatalogInfoFacePart, kCatalogKindFacePart> {
public:
    static boost::intrusive_ptr<VKCCatalogFacePart> Create() { return boost::intrusive_ptr<VKCCatalogFacePart>(new VKCCatalogFacePart); }

    VKDPreset3DItem GetItem() const override { return m_info.item; }
    void SetItem(const VKDPreset3DItem& item) override {
        if (!m_locked) m_info.item = item;
    }
    VKDName GetExpressionMaterialName() const override { return m_info.expressionMaterialName; }
    // Only the name is stored, and nothing here checks that such a material exists in the item.
    void SetExpressionMaterialName(const VKDName& name) override {
        if (!m_locked) m_info.expressionMaterialName = name;
    }
    VKDBulletPresetItem GetBullet() const override { return m_info.bullet; }
    void SetBullet(const VKDBulletPresetItem& bullet) override {
        if (!m_locked) m_info.bullet = bullet;
    }
    VKDCatalogGroupPtr<VKICatalogExpression> GetExpressionList() const override { return m_expressions; }
    VKDCatalogGroupPtr<VKICatalogFeaturePoint> GetFeaturePointList() const override { return m_featurePoints; }

private:
    VKCCatalogFacePart() = default;

    void TakeGroupsOf(const VKCCatalogItemBaseT& loaded) override {
        // Cast once, ahead of both assignments, so a wrong class can't leave the part with one new
        // group and one old.
        const auto& part = dynamic_cast<const VKCCatalogFacePart&>(loaded);
        m_expressions = part.m_expressions;
        m_featurePoints = part.m_featurePoints;
    }

    // Created with the part, so a new face part has its own empty groups before anything is
    // loaded.
    VKDCatalogGroupPtr<VKICatalogExpression> m_expressions =
        VKCCatalogGroupT<VKICatalogExpression>::Create(kCatalogKindExpression);
    VKDCatalogGroupPtr<VKICatalogFeaturePoint> m_featurePoints =
        VKCCatalogGroupT<VKICatalogFeaturePoint>::Create(kCatalogKindFeaturePoint);
};

// Owns no group, so it leaves TakeGroupsOf as the base class has it; adding a group here would
// call for an override.
class VKCCatalogHairPart final : public VKCCatalogItemBaseT<VKICatalogHairPart, VKDCatalogInfoHairPart, kCatalogKindHairPart> {
public:
    static boost::intrusive_ptr<VKCCatalogHairPart> Create() { return boost::intrusive_ptr<VKCCatalogHairPart>(new VKCCatalogHairPart); }

    VKDPreset3DItem GetItem() const override { return m_info.item; }
    void SetItem(const VKDPreset3DItem& item) override {
        if (!m_locked) m_info.item = item;
    }
    VKDBulletPresetItem GetBullet() const override { return m_info.bullet; }
    void SetBullet(const VKDBulletPresetItem& bullet) override {
        if (!m_locked) m_info.bullet = bullet;
    }

private:
    VKCCatalogHairPart() = default;
};

class VKCCatalogAccessory final
    : public VKCCatalogItemBaseT<VKICatalogAccessory, VKDCatalogInfoAccessory, kCatalogKindAccessory> {
public:
    // Unlocked, with a new random identifier.
    static boost::intrusive_ptr<VKCCatalogAccessory> Create() {
        auto* accessory = new VKCCatalogAccessory;
        // Generated before the pointer is handed out, so no caller sees the accessory with its
        // identifier still unset.
        accessory->m_uuid.Generate();
        // Until this line nothing owns the new object; the intrusive pointer takes the first
        // reference.
        return boost::intrusive_ptr<VKCCatalogAccessory>(accessory);
    }

    VKDPreset3DItem GetItem() const override { return m_info.item; }
    void SetItem(const VKDPreset3DItem& item) override {
        if (!m_locked) m_info.item = item;
    }
    VKDName GetReferBoneName() const override { return m_info.referBoneName; }
    // The bone is kept by name, not by pointer, so it can be set before any skeleton is at hand,
    // and an unknown name isn't noticed here.
    void SetReferBoneName(const VKDName& name) override {
        if (!m_locked) m_info.referBoneName = name;
    }
    VKDBulletPresetItem GetBullet() const override { return m_info.bullet; }
    void SetBullet(const VKDBulletPresetItem& bullet) override {
        if (!m_locked) m_info.bullet = bullet;
    }

private:
    // Private, so that a new accessory comes from Create and has its identifier.
    VKCCatalogAccessory() = default;
};

} // namespace Velkor
