#pragma once
// Test fixture: the motion capture's joints (velkor/physics/tests/BvhSkeleton.h) as a character, a
// deformable item whose bones are the joints as recorded under a root of their own, wrapped in an Nnb item,
// and a mapping of the mannequin's bones onto the capture's joints.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "velkor/core/VKCDeformItem.h"
#include "velkor/core/VKFindNode.h"
#include "velkor/mannequin/VKCDessinDollItem.h"
#include "velkor/mannequin/VKCNnbItem.h"
#include "velkor/mannequin/tests/MannequinTestKit.h"
#include "velkor/physics/tests/BvhSkeleton.h"
#include "velkor/serialize/VKCCatalogCharacterPart.h"

namespace mannequintest {

inline V3d WorldOf(const std::shared_ptr<VKINode>& bone) { return bone->GetWorldLocation().GetPosition(); }

struct Character {
    NameBook names;
    std::vector<bvhtest::Joint> joints;
    VKDPreset3DItem preset;
    std::shared_ptr<VKCDeformItem> item;
    std::shared_ptr<VKCNnbItem> nnb;

    // Bones of the character's own beyond the capture's joints, each after its parent.
    struct ExtraBone {
        std::string name;
        std::string parent;
        V3d offset;
    };

    // With the joints named in offsets at the offsets given instead of the capture's.
    explicit Character(const std::vector<ExtraBone>& extra = {}, const std::map<std::string, V3d>& offsets = {}) {
        joints = bvhtest::ReadJoints();
        preset.name = names("capture");
        std::vector<VKDPresetNode> nodes;
        VKDPresetNode root;
        root.name = names("CaptureRoot");
        nodes.push_back(root);
        for (const auto& j : joints) {
            VKDPresetNode node;
            node.name = names(j.name);
            node.parentName = names(j.parent.empty() ? "CaptureRoot" : j.parent);
            const auto moved = offsets.find(j.name);
            node.SetLocation(VKDLocation(moved == offsets.end() ? j.offset : moved->second, Quatd()));
            nodes.push_back(node);
        }
        for (const auto& bone : extra) {
            VKDPresetNode node;
            node.name = names(bone.name);
            node.parentName = names(bone.parent);
            node.SetLocation(VKDLocation(bone.offset, Quatd()));
            nodes.push_back(node);
        }
        preset.SetBoneNodes(nodes);
        item = std::dynamic_pointer_cast<VKCDeformItem>(CreateDeformItem(Create3DItemFromPreset(preset)));
        nnb = CreateNnbItem(item);
    }

    std::shared_ptr<VKIBoneMappingInfo> MappingInfo() {
        const auto pair = [&](int32_t longFormat, std::vector<uint32_t> humanoid, std::vector<std::string> capture) {
            std::vector<std::string> s;
            for (uint32_t n : humanoid) s.push_back(Text(GetHumanoidBoneNameById(n)));
            return Pair(names, longFormat, s, capture);
        };
        auto root = pair(0, {2002}, {"Hips"});
        auto hips = pair(0, {2004}, {"LowerBack"});
        root->AddChild(hips);
        auto trunk = pair(1, {2004, 2005, 2006}, {"LowerBack", "Spine", "Spine1"});
        hips->AddChild(trunk);
        trunk->AddChild(pair(0, {2007, 2008}, {"Neck1", "Head"}));
        trunk->AddChild(pair(0, {2013, 2014, 2015}, {"LeftArm", "LeftForeArm", "LeftHand"}));
        trunk->AddChild(pair(0, {2037, 2038, 2039}, {"RightArm", "RightForeArm", "RightHand"}));
        hips->AddChild(pair(0, {2061, 2062, 2063}, {"LeftLeg", "LeftFoot", "LeftToeBase"}));
        hips->AddChild(pair(0, {2066, 2067, 2068}, {"RightLeg", "RightFoot", "RightToeBase"}));
        auto info = VKCBoneMappingInfo::Create(root);
        std::vector<VKDPresetNode> rest;
        VKCDessinDollItem::GetRestPoseNodes(rest);
        info->SetSrcNameMatrices(RestList(BuildNnbSkeleton(rest)));
        info->SetDstNameMatrices(RestList(item->GetRootBone()));
        return info;
    }

    // A body part carrying the character as its model and the mapping onto it.
    boost::intrusive_ptr<VKCCatalogBodyPart> BodyPart(const VKDUuid& uuid) {
        auto part = VKCCatalogBodyPart::Create();
        part->SetUuid(uuid);
        part->SetName(names("Mannequin body"));
        part->SetItem(preset);
        part->SetBoneMappingInfo(MappingInfo());
        return part;
    }

    std::shared_ptr<VKINode> Joint(const std::string& name) { return FindNodeById(item->GetRootBone(), names(name)); }
    std::shared_ptr<VKINode> Nnb(uint32_t number) const { return FindNodeById(nnb->GetNnbRoot(), GetHumanoidBoneNameById(number)); }
    // Summed world distances along the bones.
    template <class Find>
    static double ChainLength(const std::vector<Find>& bones) {
        double length = 0.0;
        for (size_t k = 1; k < bones.size(); ++k) length += (WorldOf(bones[k]) - WorldOf(bones[k - 1])).length();
        return length;
    }
};


} // namespace mannequintest
