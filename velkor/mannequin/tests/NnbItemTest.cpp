// The Nnb item: a motion-capture character wrapped, mapped and fitted, posed through the humanoid
// skeleton with its anchor held; an unmapped item as a plain wrapper; mapping failures, rebuilds,
// re-parenting and placement changes nested inside each other's signals.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <limits>
#include <sstream>

#include <boost/signals2/signal.hpp>

#include "testkit/PythonOracle.h"
#include "velkor/core/VKCNodeT.h"
#include "velkor/core/VKFindNode.h"
#include "velkor/core/VKIPlacement.h"
#include "velkor/core/tests/DeformTestKit.h"
#include "velkor/mannequin/VKCDessinDollItem.h"
#include "velkor/mannequin/VKCNnbItem.h"
#include "velkor/mannequin/tests/MannequinTestKit.h"
#include "velkor/physics/tests/BvhSkeleton.h"

using namespace Velkor;
using namespace mannequintest;

namespace {

// Runs the work on a thread of its own and gives up on the whole program when it does not end in time, so
// that a deadlock or an endless nesting of signals fails with a message instead of hanging the suite.
template <class F>
void WithinLimit(F work) {
    auto done = std::async(std::launch::async, work);
    if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        std::fprintf(stderr, "placement signals did not settle within 60 s\n");
        std::_Exit(3);
    }
    done.get();
}

VKDLocation Turned(const V3d& at, const V3d& axis, double angle) {
    Quatd q;
    q.setAxisAngle(axis.normalized(), angle);
    return VKDLocation(at, q);
}

V3d WorldOf(const std::shared_ptr<VKINode>& bone) { return bone->GetWorldLocation().GetPosition(); }

// The capture's joints as a character: a deformable item whose bones are the joints, as recorded, under a
// root of their own; the mapping pairs the mannequin's bones with the capture's joints.
struct Character {
    NameBook names;
    std::vector<bvhtest::Joint> joints;
    std::shared_ptr<VKCDeformItem> item;
    std::shared_ptr<VKCNnbItem> nnb;

    Character() {
        joints = bvhtest::ReadJoints();
        VKDPreset3DItem preset;
        preset.name = names("capture");
        std::vector<VKDPresetNode> nodes;
        VKDPresetNode root;
        root.name = names("CaptureRoot");
        nodes.push_back(root);
        for (const auto& j : joints) {
            VKDPresetNode node;
            node.name = names(j.name);
            node.parentName = names(j.parent.empty() ? "CaptureRoot" : j.parent);
            node.SetLocation(VKDLocation(j.offset, Quatd()));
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

// At rest, from the capture's joints: the height of the lower back, the lengths of the limbs and the
// distance between the upper legs.
std::map<std::string, double> RestMeasures() {
    std::vector<std::string> joints;
    for (const auto& j : bvhtest::ReadJoints()) {
        std::ostringstream line;
        line.precision(17);
        line << j.name << ' ' << (j.parent.empty() ? "-" : j.parent) << ' ' << j.offset.x << ' ' << j.offset.y << ' ' << j.offset.z;
        joints.push_back(line.str());
    }
    const auto lines = testkit::RunPython(
        "import sys\n"
        "import numpy as np\n"
        "offset, parent = {}, {}\n"
        "for line in sys.stdin:\n"
        "    w = line.split()\n"
        "    offset[w[0]] = np.array([float(x) for x in w[2:5]])\n"
        "    parent[w[0]] = None if w[1] == '-' else w[1]\n"
        "def world(j):\n"
        "    return offset[j] + (world(parent[j]) if parent[j] else 0)\n"
        "def chain(js):\n"
        "    return sum(np.linalg.norm(world(b) - world(a)) for a, b in zip(js, js[1:]))\n"
        "print('lowerback_y', repr(world('LowerBack')[1]))\n"
        "print('leftleg', repr(chain(['LeftUpLeg', 'LeftLeg', 'LeftFoot', 'LeftToeBase'])))\n"
        "print('rightleg', repr(chain(['RightUpLeg', 'RightLeg', 'RightFoot', 'RightToeBase'])))\n"
        "print('leftarm', repr(chain(['LeftShoulder', 'LeftArm', 'LeftForeArm', 'LeftHand'])))\n"
        "print('legspan', repr(world('LeftUpLeg')[0] - world('RightUpLeg')[0]))\n",
        joints);
    std::map<std::string, double> measures;
    for (const auto& line : lines) {
        std::istringstream in(line);
        std::string key;
        double value = 0.0;
        in >> key >> value;
        measures[key] = value;
    }
    return measures;
}

} // namespace

TEST(VelkorNnbItem, MappedCharacterTakesTheCapturesProportions) {
    Character c;
    int changes = 0;
    const auto connection = c.nnb->ConnectChanged([&] { ++changes; });
    ASSERT_TRUE(c.nnb->BuildMapping(c.MappingInfo()));
    EXPECT_EQ(changes, 1);
    ASSERT_TRUE(c.nnb->IsMapped());
    const auto m = RestMeasures();
    ASSERT_EQ(m.size(), 5u);
    // The Nnb spine, and with it the hips, on the capture's lower back.
    EXPECT_LT((WorldOf(c.Nnb(2004)) - WorldOf(c.Joint("LowerBack"))).length(), 1e-9);
    EXPECT_NEAR(WorldOf(c.Nnb(2002)).y, m.at("lowerback_y"), 1e-9);
    EXPECT_NEAR(Character::ChainLength(std::vector<std::shared_ptr<VKINode>>{c.Nnb(2060), c.Nnb(2061), c.Nnb(2062), c.Nnb(2063)}),
                m.at("leftleg"), 1e-6);
    EXPECT_NEAR(Character::ChainLength(std::vector<std::shared_ptr<VKINode>>{c.Nnb(2065), c.Nnb(2066), c.Nnb(2067), c.Nnb(2068)}),
                m.at("rightleg"), 1e-6);
    EXPECT_NEAR(Character::ChainLength(std::vector<std::shared_ptr<VKINode>>{c.Nnb(2012), c.Nnb(2013), c.Nnb(2014), c.Nnb(2015)}),
                m.at("leftarm"), 1e-6);
    EXPECT_NEAR(WorldOf(c.Nnb(2060)).x - WorldOf(c.Nnb(2065)).x, m.at("legspan"), 1e-9);
    // The mapped item shows the humanoid skeleton and its root placement; bone names still resolve on
    // the capture's skeleton.
    EXPECT_EQ(c.nnb->GetBoneRoot(), c.nnb->GetNnbRoot());
    EXPECT_EQ(c.nnb->GetPlacement(), c.nnb->GetRootPlacement());
    EXPECT_EQ(c.nnb->GetRigidRoot(), nullptr);
    EXPECT_EQ(c.nnb->GetBoneRootNode(), c.item->GetBoneRootNode());
    EXPECT_NE(c.nnb->GetBoneTreeManager(), c.item->GetBoneTreeManager());
    EXPECT_TRUE(c.nnb->GetBoneTreeManager());
    EXPECT_TRUE(c.nnb->GetConstraint());
    EXPECT_EQ(c.nnb->GetSpineCounterpart() != nullptr, true);
}

namespace {

void ForEachPair(const VKCNnbBoneGroupPair::Ptr& pair, const std::function<void(const VKCNnbBoneGroupPair::Ptr&)>& visit) {
    if (!pair) return;
    visit(pair);
    for (const auto& child : pair->GetPairChildren()) ForEachPair(child, visit);
}

V3d ChainDirection(const VKCNnbBoneGroupPair::Ptr& pair, int side) {
    const auto& bones = pair->GetBones(side);
    return (bones.back()->GetWorldPosition() - bones.front()->GetWorldPosition()).normalized();
}

void SetNnbRotation(Character& c, uint32_t number, const Quatd& q) {
    const auto bone = c.Nnb(number);
    VKDLocation at = bone->GetLocation();
    at.SetRotation(q * at.GetRotation());
    bone->SetLocation(at);
}

} // namespace

TEST(VelkorNnbItem, PoseEditHoldsTheAnchorWhileTheCharacterFollows) {
    Character c;
    ASSERT_TRUE(c.nnb->BuildMapping(c.MappingInfo()));
    auto& mapper = static_cast<VKCPoseMapper&>(*c.nnb->GetPoseMapper());
    c.nnb->BeginPoseEdit({c.names("Nowhere"), c.names("LeftToeBase"), c.names("RightToeBase")});
    EXPECT_FALSE(c.nnb->GetConstraint());
    const auto left = c.Joint("LeftToeBase"), right = c.Joint("RightToeBase");
    ASSERT_EQ(c.nnb->GetAnchorBone(), WorldOf(right).y < WorldOf(left).y ? right : left);
    const auto anchor = c.nnb->GetAnchorBone();
    const V3d held = WorldOf(anchor);
    const Quatd bend = EulerXYZToQuat({0.1, 0.2, 0.5});
    std::map<VKCNnbBoneGroupPair*, V3d> rest[2];
    ForEachPair(mapper.GetGroupRoot(), [&](const VKCNnbBoneGroupPair::Ptr& p) {
        for (int side : {0, 1}) rest[side][p.get()] = ChainDirection(p, side);
    });
    for (int step = 1; step <= 3; ++step) {
        for (uint32_t n : {2002u, 2005u, 2013u, 2061u, 2066u}) SetNnbRotation(c, n, bend);
        c.nnb->ApplyPoseEdit();
        EXPECT_LT((WorldOf(anchor) - held).length(), 1e-9) << "step " << step;
        if (step > 1) continue;
        // Each of the character's chains turns from rest about as far as its Nnb chain: the chains differ
        // in their proportions and are resampled onto each other.
        int moved = 0;
        ForEachPair(mapper.GetGroupRoot(), [&](const VKCNnbBoneGroupPair::Ptr& p) {
            double turned[2];
            for (int side : {0, 1}) turned[side] = std::acos(std::min(1.0, ChainDirection(p, side).dot(rest[side][p.get()])));
            EXPECT_NEAR(turned[1], turned[0], 0.15 * turned[0] + 1e-3) << Text(p->GetBones(0).back()->GetName());
            moved += turned[0] > 0.1;
        });
        EXPECT_GE(moved, 5);
    }
    c.nnb->EndPoseEdit();
    EXPECT_TRUE(c.nnb->GetConstraint());
    EXPECT_FALSE(c.nnb->GetAnchorBone());
    // The root placement back on the inner item: the constraint holds the two together.
    const VKDLocation root = c.nnb->GetWorldLocation(), inner = c.item->GetWorldLocation();
    EXPECT_LT((root.GetPosition() - inner.GetPosition()).length(), 1e-9);
    c.nnb->SetWorldLocation(Turned(V3d(5, 0, 2), V3d(0, 1, 0), 0.4));
    EXPECT_LT((c.item->GetWorldLocation().GetPosition() - V3d(5, 0, 2)).length(), 1e-9);
}

TEST(VelkorNnbItem, WithoutAnchorTheInnerSpineFollowsTheNnbSpine) {
    for (const bool named : {false, true}) {
        Character c;
        ASSERT_TRUE(c.nnb->BuildMapping(c.MappingInfo()));
        ASSERT_TRUE(c.nnb->GetSpineCounterpart());
        c.nnb->BeginPoseEdit(named ? std::vector<VKDName>{c.names("Nowhere")} : std::vector<VKDName>{});
        EXPECT_EQ(c.nnb->GetAnchorBone(), named ? nullptr : c.nnb->GetSpineCounterpart());
        SetNnbRotation(c, 2002, EulerXYZToQuat({0.3, -0.2, 0.1}));
        c.Nnb(2002)->SetWorldLocation(Turned(WorldOf(c.Nnb(2002)) + V3d(3, -2, 1), V3d(1, 0, 0), 0.2));
        c.nnb->ApplyPoseEdit();
        EXPECT_LT((WorldOf(c.nnb->GetSpineCounterpart()) - WorldOf(c.Nnb(kSpineBone))).length(), 1e-9) << named;
        c.nnb->EndPoseEdit();
    }
}

TEST(VelkorNnbItem, ScaleAndBoneScalesRefitTheSkeleton) {
    Character c;
    ASSERT_TRUE(c.nnb->BuildMapping(c.MappingInfo()));
    const auto m = RestMeasures();
    const auto leg = [&] {
        return Character::ChainLength(std::vector<std::shared_ptr<VKINode>>{c.Nnb(2060), c.Nnb(2061), c.Nnb(2062), c.Nnb(2063)});
    };
    c.nnb->SetScale(2.0);
    EXPECT_EQ(c.nnb->GetScale(), 2.0);
    EXPECT_EQ(c.item->GetScale(), 2.0);
    EXPECT_NEAR(leg(), 2.0 * m.at("leftleg"), 1e-6);
    EXPECT_LT((WorldOf(c.nnb->GetSpineCounterpart()) - WorldOf(c.Nnb(kSpineBone))).length(), 1e-9);
    EXPECT_TRUE(c.nnb->GetConstraint());
    c.nnb->SetScale(1.0);
    EXPECT_NEAR(leg(), m.at("leftleg"), 1e-6);
    // Longer shins on the character: the Nnb leg takes their length.
    c.nnb->SetBoneScales({{c.names("LeftLeg"), V3d(1.5, 1.5, 1.5)}});
    EXPECT_EQ(c.nnb->GetBoneScales().size(), 1u);
    const double longer = Character::ChainLength(
        std::vector<std::shared_ptr<VKINode>>{c.Joint("LeftUpLeg"), c.Joint("LeftLeg"), c.Joint("LeftFoot"), c.Joint("LeftToeBase")});
    EXPECT_GT(longer, m.at("leftleg") + 1e-3);
    EXPECT_NEAR(leg(), longer, 1e-6);
}
