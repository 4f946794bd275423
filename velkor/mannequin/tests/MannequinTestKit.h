#pragma once
// Helpers of the bone mapping tests: names by text (one identifier per text in a test), skeletons from
// rows of {name, parent, position}, and tree shapes written as text.
#include <map>
#include <random>
#include <memory>
#include <string>
#include <vector>

#include "velkor/core/VKDHumanoidNames.h"
#include "velkor/core/VKCBoneMappingInfo.h"
#include "velkor/mannequin/VKCNnbBoneTreeManager.h"
#include "velkor/mannequin/VKCNnbDeformBone.h"

namespace mannequintest {

using namespace Velkor;

inline std::string Text(const VKDName& name) {
    const auto v = name.GetText(0).GetView();
    return std::string(v.begin(), v.end());
}

// Without a "_bb_" ending.
inline std::string Short(const VKDName& name) {
    std::string s = Text(name);
    if (s.size() > 4 && s.compare(s.size() - 4, 4, "_bb_") == 0) s.resize(s.size() - 4);
    return s;
}

// Parent number of each bone 2002 to 2068 of the standard skeleton (2001 is its root).
inline uint32_t StandardBoneParent(uint32_t n) {
    switch (n) {
    case 2002: return 2001;
    case 2003: case 2004: case 2060: case 2065: return 2002;  // hips end, spine and both legs
    case 2010: return 2008;                                    // the jaw under the head
    case 2012: case 2036: return 2006;                         // the shoulders
    default: break;
    }
    // Finger roots hang from the hands; every other bone follows the one before it.
    if (n >= 2016 && n <= 2035 && (n - 2016) % 4 == 0) return 2015;
    if (n >= 2040 && n <= 2059 && (n - 2040) % 4 == 0) return 2039;
    return n - 1;
}

// The fixed humanoid name for a "_bb_" or "root_group_" text, else one made once per text.
class NameBook {
public:
    const VKDName& operator()(const std::string& text) {
        auto it = m_names.find(text);
        if (it != m_names.end()) return it->second;
        VKDName name(Zantor::ZTString(text.c_str()));
        for (const auto& fixed : Velkor::HumanoidBoneNames())
            if (Text(fixed) == text) name = fixed;
        return m_names.emplace(text, name).first->second;
    }

private:
    std::map<std::string, VKDName> m_names;
};

struct BoneRow {
    std::string name;
    std::string parent;
    V3d position;
    Velkor::Quatd rotation{1.0, 0.0, 0.0, 0.0};
};

inline std::vector<Velkor::VKDPresetNode> Description(NameBook& names, const std::vector<BoneRow>& rows) {
    std::vector<Velkor::VKDPresetNode> description;
    for (const auto& row : rows) {
        Velkor::VKDPresetNode node;
        node.name = names(row.name);
        node.parentName = names(row.parent);
        node.SetLocation(Velkor::VKDLocation(row.position, row.rotation));
        description.push_back(node);
    }
    return description;
}

// A character's skeleton: the first row is the root; every other row's parent is an earlier row.
inline std::shared_ptr<Velkor::VKCNnbDeformBone> Bones(NameBook& names, const std::vector<BoneRow>& rows) {
    std::map<std::string, std::shared_ptr<Velkor::VKCNnbDeformBone>> made;
    std::shared_ptr<Velkor::VKCNnbDeformBone> root;
    for (const auto& row : rows) {
        auto bone = Velkor::VKCNnbDeformBone::Create();
        bone->SetName(names(row.name));
        bone->SetLocalLocationBoth(Velkor::VKDLocation(row.position, row.rotation));
        if (!root) root = bone;
        else made.at(row.parent)->AddChildBone(bone);
        made.emplace(row.name, bone);
    }
    return root;
}

// {name, world matrix} of every bone of the skeleton, in pre-order.
inline std::vector<Velkor::VKDNameMatrix> RestList(const std::shared_ptr<Velkor::VKINode>& root) {
    std::vector<Velkor::VKDNameMatrix> list;
    for (auto it = root->BeginSubtree(); !(it == root->EndSubtree()); ++it)
        list.push_back({(*it)->GetName(), (*it)->GetWorldLocation().ToMatrix()});
    return list;
}

// "name(child child(...))", children in order.
template <class N>
std::string Shape(const std::shared_ptr<N>& node) {
    if (!node) return "-";
    std::string s = Text(node->GetName());
    const auto children = node->GetChildren();
    if (children.empty()) return s;
    s += "(";
    for (size_t i = 0; i < children.size(); ++i) s += (i ? " " : "") + Shape(children[i]);
    return s + ")";
}

inline std::shared_ptr<Velkor::VKIBoneGroupPair> Pair(NameBook& names, int32_t longFormat, const std::vector<std::string>& source,
                                       const std::vector<std::string>& destination) {
    auto pair = Velkor::VKCBoneGroupPair::Create();
    pair->SetLongFormat(longFormat);
    std::vector<VKDName> s, d;
    for (const auto& t : source) s.push_back(names(t));
    for (const auto& t : destination) d.push_back(names(t));
    pair->SetSrcNames(s);
    pair->SetDstNames(d);
    return pair;
}

inline std::shared_ptr<Velkor::VKINode> Find(const std::shared_ptr<VKINode>& root, const std::string& text) {
    for (auto it = root->BeginSubtree(); !(it == root->EndSubtree()); ++it)
        if (Short((*it)->GetName()) == text || Text((*it)->GetName()) == text) return *it;
    return nullptr;
}

// The small humanoid of the tables: a spine, a left arm with a twist bone, a left leg and a head; the
// character has other names, a twist bone, a tail and a prop under its root.
struct Rig {
    NameBook names;
    std::shared_ptr<VKCNnbDeformBone> source, destination;
    std::shared_ptr<VKIBoneGroupPair> root;
    std::shared_ptr<VKIBoneMappingInfo> info;

    // Turned: every bone below the roots gets a rotation of its own and the character is a quarter larger;
    // the parameters and so the maps stay the same.
    explicit Rig(bool turned = false) {
        source = BuildNnbSkeleton(Description(names, {
            {"hips_bb_", "none", {0, 1, 0}},
            {"spine_bb_", "hips_bb_", {0, 0.25, 0}},
            {"spine1_bb_", "spine_bb_", {0, 0.25, 0}},
            {"neck_bb_", "spine1_bb_", {0, 0.5, 0}},
            {"head_bb_", "neck_bb_", {0, 0.25, 0}},
            {"jaw_bb_", "head_bb_", {0, 0, 0.125}},
            {"leftshoulder_bb_", "spine1_bb_", {0.25, 0, 0}},
            {"leftarm_bb_", "leftshoulder_bb_", {0.25, 0, 0}},
            {"leftforearm_bb_", "leftarm_bb_", {0.5, 0, 0}},
            {"lefthand_bb_", "leftforearm_bb_", {1, 0, 0}},
            {"leftupleg_bb_", "hips_bb_", {0, -0.25, 0}},
            {"leftleg_bb_", "leftupleg_bb_", {0, -0.5, 0}},
            {"leftfoot_bb_", "leftleg_bb_", {0, -0.25, 0}},
        }));
        destination = Bones(names, {
            {"root_group_", "", {0, 0, 0}},
            {"Pelvis", "root_group_", {0, 1, 0}},
            {"Waist", "Pelvis", {0, 0.125, 0}},
            {"Chest", "Waist", {0, 0.625, 0}},
            {"Neck", "Chest", {0, 0.25, 0}},
            {"Head", "Neck", {0, 0.25, 0}},
            {"jaw_bb_", "Head", {0, 0, 0.125}},
            {"L_Clavicle", "Chest", {0.25, 0, 0}},
            {"L_UpperArm", "L_Clavicle", {0.25, 0, 0}},
            {"L_UpperArmTwist", "L_UpperArm", {0.25, 0, 0}},
            {"L_Forearm", "L_UpperArmTwist", {0.25, 0, 0}},
            {"L_Hand", "L_Forearm", {1, 0, 0}},
            {"L_Thigh", "Pelvis", {0, -0.25, 0}},
            {"L_Calf", "L_Thigh", {0, -0.5, 0}},
            {"L_Foot", "L_Calf", {0, -0.25, 0}},
            {"Tail", "Pelvis", {0, 0, -0.25}},
            {"Tail2", "Tail", {0, 0, -0.25}},
            {"Prop", "root_group_", {1, 0, 0}},
        });
        root = Pair(names, 1, {"hips_bb_", "spine_bb_", "spine1_bb_", "neck_bb_"}, {"Pelvis", "Waist", "Chest", "Neck"});
        root->AddChild(Pair(names, 0, {"leftshoulder_bb_", "leftarm_bb_", "leftforearm_bb_", "lefthand_bb_"},
                            {"L_Clavicle", "L_UpperArm", "L_UpperArmTwist", "L_Forearm", "L_Hand"}));
        root->AddChild(Pair(names, 1, {"hips_bb_", "leftupleg_bb_", "leftleg_bb_", "leftfoot_bb_"},
                            {"Pelvis", "L_Thigh", "L_Calf", "L_Foot"}));
        root->AddChild(Pair(names, 0, {"head_bb_"}, {"Head"}));
        if (turned) Turn();
        info = VKCBoneMappingInfo::Create(root);
        info->SetSrcNameMatrices(RestList(source));
        auto rest = RestList(destination);
        rest[0].name = names("__SkeletonRoot001");
        info->SetDstNameMatrices(rest);
    }

    void Turn() {
        std::mt19937_64 engine(99);
        std::uniform_real_distribution<double> uniform(-1.0, 1.0);
        for (const auto& skeleton : {source, destination}) {
            for (auto it = skeleton->BeginSubtree(); !(it == skeleton->EndSubtree()); ++it) {
                if (!(*it)->GetParent()) continue;
                Quatd q(uniform(engine), uniform(engine), uniform(engine), uniform(engine));
                q.normalize();
                const double grow = skeleton == destination ? 1.25 : 1.0;
                std::dynamic_pointer_cast<VKCNnbDeformBone>(*it)->SetLocalLocationBoth(
                    VKDLocation((*it)->GetLocation().GetPosition() * grow, q));
            }
        }
    }

    std::shared_ptr<VKCNnbBoneTreeManager> Manager() const {
        return std::make_shared<VKCNnbBoneTreeManager>(info, source, destination);
    }
    std::shared_ptr<VKINode> Src(const std::string& t) const { return Find(source, t); }
    std::shared_ptr<VKINode> Dst(const std::string& t) const { return Find(destination, t); }
};

} // namespace mannequintest
