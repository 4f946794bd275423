#pragma once
// Test fixture: a row of the test kit's standing skeleton table as a mannequin. The row's bone tree becomes
// the model of a body part whose bone map lays the mannequin's humanoid skeleton over it; the row's item
// scale is given to the mannequin, and a posed row bends the mannequin's left knee before its rig is rebuilt.
#include <memory>
#include <string>
#include <vector>

#include "velkor/core/VKCBoneMappingInfo.h"
#include "velkor/core/tests/VelkorTestKit.h"
#include "velkor/mannequin/VKCDessinDollItem.h"
#include "velkor/mannequin/tests/MannequinTestKit.h"
#include "velkor/serialize/VKCCatalogCharacterPart.h"

namespace mannequintest {

// The bone tree as preset rows, every parent before its child.
inline std::vector<VKDPresetNode> PresetRows(const std::shared_ptr<VKINode>& root) {
    std::vector<VKDPresetNode> rows;
    for (auto it = root->BeginSubtree(); !(it == root->EndSubtree()); ++it) {
        VKDPresetNode node;
        node.name = (*it)->GetName();
        if (const auto parent = (*it)->GetParent()) node.parentName = parent->GetName();
        node.SetLocation((*it)->GetLocation());
        rows.push_back(node);
    }
    return rows;
}

// The standing skeleton names its bones by the humanoid numbers, so each pair maps a bone onto its namesake.
inline std::shared_ptr<VKIBoneMappingInfo> StandingMapping(NameBook& names, const std::shared_ptr<VKINode>& model) {
    const auto pair = [&](int32_t longFormat, const std::vector<uint32_t>& humanoid) {
        std::vector<std::string> texts;
        for (uint32_t n : humanoid) texts.push_back(Text(GetHumanoidBoneNameById(n)));
        return Pair(names, longFormat, texts, texts);
    };
    auto root = pair(0, {2002});
    auto hips = pair(0, {2004});
    root->AddChild(hips);
    auto trunk = pair(1, {2004, 2005, 2006});
    hips->AddChild(trunk);
    trunk->AddChild(pair(0, {2007, 2008}));
    trunk->AddChild(pair(0, {2013, 2014, 2015}));
    trunk->AddChild(pair(0, {2037, 2038, 2039}));
    hips->AddChild(pair(0, {2061, 2062, 2063}));
    hips->AddChild(pair(0, {2066, 2067, 2068}));
    auto info = VKCBoneMappingInfo::Create(root);
    std::vector<VKDPresetNode> rest;
    VKCDessinDollItem::GetRestPoseNodes(rest);
    info->SetSrcNameMatrices(RestList(BuildNnbSkeleton(rest)));
    info->SetDstNameMatrices(RestList(model));
    return info;
}

inline boost::intrusive_ptr<VKCCatalogBodyPart> StandingBodyPart(NameBook& names, const testkit::StandingRow& row) {
    const auto skeleton = velkortest::StandingRowSkeleton(row);
    VKDPreset3DItem preset;
    preset.name = names("standing");
    preset.SetBoneNodes(PresetRows(skeleton));
    VKDUuid uuid;
    uuid.Generate();
    auto part = VKCCatalogBodyPart::Create();
    part->SetUuid(uuid);
    part->SetName(names("Standing body"));
    part->SetItem(preset);
    part->SetBoneMappingInfo(StandingMapping(names, skeleton));
    return part;
}

// Empty when the mannequin could not be made; a failed expectation says which row.
inline std::shared_ptr<VKCDessinDollItem> StandingDoll(NameBook& names, const testkit::StandingRow& row) {
    const auto doll = CreateDessinDollItem(StandingBodyPart(names, row));
    EXPECT_TRUE(doll && doll->GetInnerItem()->IsMapped() && doll->GetAniconRoot()) << row.what;
    if (!doll || !doll->GetAniconRoot()) return nullptr;
    doll->SetScale(row.scale);
    if (row.posed) {
        for (const testkit::StandingTurn& t : testkit::StandingPosedTurns()) {
            const auto bone = FindNodeById(doll->GetBoneRoot(), GetHumanoidBoneNameById(t.bone));
            EXPECT_TRUE(bone) << row.what << ": bone " << t.bone;
            if (!bone) continue;
            VKDLocation l = bone->GetLocation();
            l.SetRotation(velkortest::EulerTurn(t.degrees) * l.GetRotation());
            bone->SetLocation(l);
        }
        doll->ApplyPoseEdit();
        doll->RebuildAnicon();
    }
    return doll;
}

} // namespace mannequintest
