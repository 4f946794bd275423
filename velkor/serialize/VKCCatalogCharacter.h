/*
 * Splits a character in two: plain values sit in the inherited info record, child items in group
 * objects held by pointer. The setters here return silently while the character is locked. The
 * group getters make no such test and hand out the live group, so a change made through one
 * reaches the character directly. Taking over a loaded character swaps the group pointers, not
 * their contents.
 */
#pragma once
// The character item: six groups that live as long as the character (body, face and hair parts,
// accessories, poses, motions), the default-light value and the initial preset. Loading a whole character
// gives it the loaded character's groups.
#include "velkor/serialize/VKCCatalogItemBaseT.h"
#include "velkor/serialize/VKSerializeCharacter.h"

namespace Velkor {

class VKCCatalogCharacter final
    : public VKCCatalogItemBaseT<VKICatalogCharacter, VKDCatalogInfoCharacter, kCatalogKindCharacter> {
public:
    // Unlocked, light value 0, an empty preset and six empty unlocked groups.
    static boost::intrusive_ptr<VKCCatalogCharacter> Create() {
        return boost::intrusive_ptr<VKCCatalogCharacter>(new VKCCatalogCharacter);
    }

    VKDCatalogGroupPtr<VKICatalogBodyPart> GetBodyPartGroup() const override { return m_bodyParts; }
    VKDCatalogGroupPtr<VKICatalogFacePart> GetFacePartGroup() const override { return m_faceParts; }
    VKDCatalogGroupPtr<VKICatalogHairPart> GetHairPartGroup() const override { return m_hairParts; }
    VKDCatalogGroupPtr<VKICatalogAccessory> GetAccessoryGroup() const override { return m_accessories; }
    VKDCatalogGroupPtr<VKICatalogPose> GetPoseGroup() const override { return m_poses; }
    VKDCatalogGroupPtr<VKICatalogMotion> GetMotionGroup() const override { return m_motions; }
    uint32_t GetDefaultLightEnable() const override { return m_info.defaultLightEnable; }
    // Stored as given, with no reduction to 0 or 1.
    void SetDefaultLightEnable(uint32_t value) override {
        if (!m_locked) m_info.defaultLightEnable = value;
    }
    VKDPresetCharacter GetInitPreset() const override { return m_info.initPreset; }
    void SetInitPreset(const VKDPresetCharacter& preset) override {
        if (!m_locked) m_info.SetInitPreset(preset);
    }

private:
    VKCCatalogCharacter() = default;

    // The reference cast throws std::bad_cast for an item of another class, and it runs before the
    // first assignment, so the groups are then untouched. Afterwards both characters share the
    // same group objects, while a pointer fetched earlier, say from GetPoseGroup, still refers to
    // the old group. A group added to this class needs a line here too, or it would keep its old
    // content after a load.
    void TakeGroupsOf(const VKCCatalogItemBaseT& loaded) override {
        const auto& character = dynamic_cast<const VKCCatalogCharacter&>(loaded);
        m_bodyParts = character.m_bodyParts;
        m_faceParts = character.m_faceParts;
        m_hairParts = character.m_hairParts;
        m_accessories = character.m_accessories;
        m_poses = character.m_poses;
        m_motions = character.m_motions;
    }

    // These initializers run for each new character, so no two start out sharing a group. The kind
    // passed to Create has to agree with the item interface in the template argument.
    VKDCatalogGroupPtr<VKICatalogBodyPart> m_bodyParts = VKCCatalogGroupT<VKICatalogBodyPart>::Create(kCatalogKindBodyPart);
    VKDCatalogGroupPtr<VKICatalogFacePart> m_faceParts = VKCCatalogGroupT<VKICatalogFacePart>::Create(kCatalogKindFacePart);
    VKDCatalogGroupPtr<VKICatalogHairPart> m_hairParts = VKCCatalogGroupT<VKICatalogHairPart>::Create(kCatalogKindHairPart);
    VKDCatalogGroupPtr<VKICatalogAccessory> m_accessories =
        VKCCatalogGroupT<VKICatalogAccessory>::Create(kCatalogKindAccessory);
    VKDCatalogGroupPtr<VKICatalogPose> m_poses = VKCCatalogGroupT<VKICatalogPose>::Create(kCatalogKindPose);
    VKDCatalogGroupPtr<VKICatalogMotion> m_motions = VKCCatalogGroupT<VKICatalogMotion>::Create(kCatalogKindMotion);
};

} // namespace Velkor
