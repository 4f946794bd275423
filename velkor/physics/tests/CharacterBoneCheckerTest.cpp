// The character bone checker on small bone trees: presence by required level, duplicates, parents
// under missing intermediate bones, lengths, directions along the parent's x axis and side symmetry.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>

#include "velkor/core/VKCNodeT.h"
#include "velkor/core/VKDHumanoidNames.h"
#include "velkor/physics/VKCCharacterBoneChecker.h"
#include "velkor/physics/tests/BvhSkeleton.h"

using namespace Velkor;

namespace {

using Bone = VKCNodeT<0>;

std::shared_ptr<VKINode> MakeBone(const VKDName& name, const V3d& local) {
    VKDPresetNode preset;
    preset.name = name;
    preset.SetLocation(VKDLocation(local, Imath::Quatd()));
    return std::make_shared<Bone>(preset);
}

std::shared_ptr<VKINode> Humanoid(uint32_t number, const V3d& local, std::shared_ptr<VKINode> parent) {
    auto bone = MakeBone(GetHumanoidBoneNameById(number), local);
    if (parent) parent->AddChild(bone);
    return bone;
}

// Hips, spine, spine1, spine2 and the left shoulder, all along +x with room to spare.
struct Torso {
    std::shared_ptr<VKINode> hips, spine2, shoulder;
    Torso(bool withShoulder = true) {
        hips = Humanoid(2002, V3d(0, 10, 0), nullptr);
        auto spine = Humanoid(2004, V3d(1, 0, 0), hips);
        auto spine1 = Humanoid(2005, V3d(1, 0, 0), spine);
        spine2 = Humanoid(2006, V3d(1, 0, 0), spine1);
        if (withShoulder) shoulder = Humanoid(2012, V3d(1, 0, 0), spine2);
    }
};

int32_t CheckOf(const std::shared_ptr<VKINode>& root, int32_t level = 1, int32_t symmetry = 0) {
    auto checker = CreateCharacterBoneChecker(root);
    checker->SetRequiredLevel(level);
    checker->SetSymmetryCheck(symmetry);
    return checker->Check();
}

} // namespace

TEST(VelkorCharacterBoneChecker, Table) {
    EXPECT_EQ(CreateCharacterBoneChecker(nullptr), nullptr);
    {
        auto hips = Humanoid(2002, V3d(0, 0, 0), nullptr);
        EXPECT_EQ(CheckOf(hips), 0) << "hips alone, the defaults";
        EXPECT_EQ(CheckOf(hips, 0), 2) << "level 0 requires all 66";
        EXPECT_EQ(CheckOf(MakeBone(VKDName(Zantor::ZTString("pelvis")), V3d(0, 0, 0))), 2) << "no hips";
    }
    {
        Torso t;
        Humanoid(2013, V3d(10, 0, 0), t.shoulder);
        Humanoid(2013, V3d(10, 0, 0), t.shoulder);
        EXPECT_EQ(CheckOf(t.hips) & 2, 2) << "two left arms";
    }
    {
        Torso t;
        Humanoid(2013, V3d(10, 0, 0), t.spine2);
        EXPECT_EQ(CheckOf(t.hips), 2) << "the arm skips a present shoulder";
        Torso u(false);
        Humanoid(2013, V3d(10, 0, 0), u.spine2);
        EXPECT_EQ(CheckOf(u.hips), 0) << "the shoulder is missing: its nearest present ancestor will do";
    }
    struct Direction {
        uint32_t number;
        V3d local;
        int32_t expected;
    } directions[] = {
        {2013, {10, 0, 0}, 0}, {2013, {10, 0.05, 0}, 1}, {2013, {10, 1, 0}, 2},
        {2013, {-10, 0, 0}, 2}, {2037, {-10, 0, 0}, 0}, {2037, {10, 0, 0}, 2},
    };
    for (const auto& d : directions) {
        Torso t;
        auto shoulder = d.number == 2037 ? Humanoid(2036, V3d(1, 0, 0), t.spine2) : t.shoulder;
        Humanoid(d.number, d.local, shoulder);
        auto checker = CreateCharacterBoneChecker(t.hips);
        EXPECT_EQ(checker->Check(), d.expected) << d.number << " " << d.local;
        checker->SetDirectionCheck(0);
        EXPECT_EQ(checker->Check(), 0) << "direction off";
    }
    {
        Torso t;
        Humanoid(2005, V3d(0.005, 0, 0), t.hips); // a too short spine1 (beside the torso's)
        auto checker = CreateCharacterBoneChecker(t.hips);
        EXPECT_EQ(checker->Check() & 2, 2) << "shorter than the minimum";
        checker->SetLengthCheck(0);
        checker->SetDirectionCheck(1);
        // Length off: the duplicate and the parent (spine) still count, the direction test skips it.
        EXPECT_EQ(checker->Check() & 1, 0);
    }
    {
        // Four fingers on the left hand, five on the right.
        auto hips = Humanoid(2002, V3d(0, 0, 0), nullptr);
        auto left = Humanoid(2015, V3d(1, 0, 0), hips);
        auto right = Humanoid(2039, V3d(-1, 0, 0), hips);
        for (uint32_t finger : {2016u, 2020u, 2024u, 2028u}) Humanoid(finger, V3d(1, 0, 0), left);
        for (uint32_t finger : {2040u, 2044u, 2048u, 2052u, 2056u}) Humanoid(finger, V3d(-1, 0, 0), right);
        EXPECT_EQ(CheckOf(hips, 1, 0) & 1, 0);
        EXPECT_EQ(CheckOf(hips, 1, 1) & 1, 1) << "the sides differ";
    }
}

TEST(VelkorCharacterBoneChecker, Settings) {
    auto checker = CreateCharacterBoneChecker(Humanoid(2002, V3d(0, 0, 0), nullptr));
    EXPECT_EQ(checker->GetRequiredLevel(), 1);
    EXPECT_EQ(checker->GetSymmetryCheck(), 0);
    EXPECT_EQ(checker->GetLengthCheck(), 1);
    EXPECT_EQ(checker->GetDirectionCheck(), 1);
    EXPECT_EQ(checker->GetMinimumLength(), 0.01);
    EXPECT_EQ(checker->GetWarningAngle().radians, 0.001);
    EXPECT_EQ(checker->GetErrorAngle().radians, 0.01);
    checker->SetMinimumLength(0.0);
    checker->SetMinimumLength(-1.0);
    EXPECT_EQ(checker->GetMinimumLength(), 0.01);
    checker->SetMinimumLength(0.5);
    EXPECT_EQ(checker->GetMinimumLength(), 0.5);
    checker->SetWarningAngle({3, 4, 0.0});
    EXPECT_EQ(checker->GetWarningAngle().radians, 0.001);
    checker->SetErrorAngle({3, 4, 0.2});
    EXPECT_EQ(checker->GetErrorAngle().first, 3);
    EXPECT_EQ(checker->GetErrorAngle().radians, 0.2);
    // A wider error angle turns the 0.1 radian arm into a warning.
    Torso t;
    Humanoid(2013, V3d(10, 1, 0), t.shoulder);
    auto wide = CreateCharacterBoneChecker(t.hips);
    EXPECT_EQ(wide->Check(), 2);
    wide->SetErrorAngle({0, 0, 0.2});
    EXPECT_EQ(wide->Check(), 1);
}

TEST(VelkorCharacterBoneChecker, MotionCapturedSkeleton) {
    ASSERT_EQ(access(bvhtest::kBvhPath, R_OK), 0) << bvhtest::kBvhPath << " is missing (assimp-testmodels)";
    const auto joints = bvhtest::ReadJoints();
    ASSERT_GT(joints.size(), 25u);
    // As recorded: the bones point wherever the capture put them, so only the direction test objects.
    auto recorded = CreateCharacterBoneChecker(bvhtest::BuildSkeleton(joints, false));
    EXPECT_EQ(recorded->Check(), 2);
    recorded->SetDirectionCheck(0);
    EXPECT_EQ(recorded->Check(), 0);
    const auto* checker = static_cast<const VKCCharacterBoneChecker*>(recorded.get());
    int present = 0;
    for (int32_t count : checker->GetCounts()) present += count;
    EXPECT_EQ(present, 22);
    // The unnamed hip joints kept between the hips and the legs: the legs hang from the wrong parent.
    auto withHipJoints = CreateCharacterBoneChecker(bvhtest::BuildSkeleton(joints, false, {"LHipJoint", "RHipJoint"}));
    withHipJoints->SetDirectionCheck(0);
    EXPECT_EQ(withHipJoints->Check(), 2);
    // In the humanoid convention every bone follows its parent's x axis: fine with the defaults.
    EXPECT_EQ(CreateCharacterBoneChecker(bvhtest::BuildSkeleton(joints, true))->Check(), 0);
}
