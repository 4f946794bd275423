// The rig's binding: the body measurement's figures on a small character, the finger chain offsets on
// both sides, what binding restores and resets, and two rigs bound at once on two threads.
#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>

#include "velkor/core/VKCNodeT.h"
#include "velkor/core/VKDHumanoidNames.h"
#include "velkor/core/tests/VelkorTestKit.h"
#include "velkor/physics/tests/BvhSkeleton.h"
#include "velkor/rig/AdditionalBoneHand.h"
#include "velkor/rig/SkeletonAvatar.h"
#include "velkor/rig/VKCAniconJointMap.h"
#include "velkor/rig/VKCAniconPose.h"
#include "velkor/rig/tests/SkeletonPoseHelpers.h"

using namespace Velkor;
using velkortest::MatrixFields;

namespace {

std::shared_ptr<VKINode> Bone(uint32_t number, const V3d& at) {
    VKDPresetNode p;
    p.name = GetHumanoidBoneNameById(number);
    p.SetLocation(VKDLocation(at, Quatd()));
    return std::make_shared<VKCBoneNode>(p);
}

// Hips with its end 1.0 away, spine, shoulder, upper legs and the two middle fingers at (1, 2, 3).
std::shared_ptr<VKINode> SmallCharacter() {
    const auto hips = Bone(2002, V3d(0, 10, 0));
    AttachChildNode(hips, Bone(2003, V3d(1, 0, 0)));
    const auto spine = Bone(2004, V3d(0, 1, 0));
    AttachChildNode(hips, spine);
    const auto neck = Bone(2007, V3d(0, 3, 0));
    AttachChildNode(spine, neck);
    const auto shoulder = Bone(2036, V3d(-1, 0.5, 0.2));
    AttachChildNode(neck, shoulder);
    const auto hand = Bone(2039, V3d(-3, 0, 0));
    AttachChildNode(shoulder, hand);
    AttachChildNode(hand, Bone(2048, V3d(1, 2, 3)));
    const auto left = Bone(2015, V3d(3, 0, 0));
    AttachChildNode(neck, left);
    AttachChildNode(left, Bone(2024, V3d(1, 2, 3)));
    AttachChildNode(hips, Bone(2065, V3d(-0.8, -0.5, 0.1)));
    return hips;
}

struct Rig {
    std::shared_ptr<VKIDeformItem> deform;
    std::unique_ptr<RySys::SkeletonAvatar> solver = RySys::CreateAvatarSkeleton(false);
    RyGame::AdditionalBoneHand* hands = nullptr;
    std::unique_ptr<VKCAniconPose> pose = CreatePropertyRoot();
    VKCAniconJointMap map;
    // The character placed at place before the rig is attached.
    explicit Rig(const std::shared_ptr<VKINode>& skeleton, const M44d& place = M44d()) {
        auto source = std::make_shared<VKC3DItem>();
        source->SetBoneRoot(skeleton);
        deform = CreateDeformItem(source);
        deform->SetWorldLocation(VKDLocation(place));
        hands = RyGame::AdditionalBoneHand::Attach(std::make_unique<RyGame::AdditionalBoneHand>(solver.get()));
        pose->SetSolver(solver.get());
        pose->AttachItem(std::make_shared<VKCAniconItem>(deform), 10.0f, 180.0f);
        pose->ResetJointRotations();
        pose->ApplySettings();
    }
    double Record(const char* node, int component) const {
        return solver->FindNodeByName(N3DCore::N3DString(node))->Local()[3][component];
    }
};

std::vector<double> Outcome(const Rig& r) {
    std::vector<double> out;
    for (const auto& t : RySys::SkeletonProportionTargets()) out.push_back(r.Record(t.node, t.component));
    for (const auto& node : r.solver->GetNodes())
        for (double v : MatrixFields(node->Global())) out.push_back(v);
    return out;
}

} // namespace

TEST(VelkorRigBinding, MeasurementFiguresOfASmallCharacter) {
    Rig r(SmallCharacter());
    r.solver->SetTranslation(V3d(4, 5, 6));
    r.pose->JointRotations()[1].Set(Quatd(0, 1, 0, 0));
    r.pose->JointRotations()[3].Set(Quatd(0, 1, 0, 0));
    ASSERT_TRUE(r.pose->BindSkeleton(&r.map));
    EXPECT_EQ(r.Record("chn_kosi_len", 0), 0.10000000149011612);
    EXPECT_EQ(r.Record("chn_sako_l_len", 0), r.Record("chn_sako_r_len", 0));
    EXPECT_EQ(r.Record("ofs_sako_l_len", 2), -r.Record("ofs_sako_r_len", 2));
    EXPECT_NE(r.Record("ofs_sako_r_len", 2), 0.0);
    EXPECT_EQ(r.Record("ofs_mata_l_len", 2), -r.Record("ofs_mata_r_len", 2));
    EXPECT_NE(r.Record("ofs_mata_r_len", 2), 0.0);
    // The hip joint is near zero: 0.00001 over the unit scale.
    EXPECT_NEAR(r.Record("chn_mata_r_len", 0), 0.000001, 1e-12);
    // Finger roots at the bones' local positions over the unit scale, mirrored on the right.
    const auto offset = [&](const char* n) {
        return dynamic_cast<RySys::SkeletonOffset*>(r.hands->FindNode(N3DCore::N3DString(n)))->OffsetTransform().Translation().Get();
    };
    velkortest::ExpectNear({offset("c_middle_finger_r").x, offset("c_middle_finger_r").y, offset("c_middle_finger_r").z},
                           {-0.1, -0.2, 0.3}, 1e-7, "right middle finger");
    velkortest::ExpectNear({offset("c_middle_finger_l").x, offset("c_middle_finger_l").y, offset("c_middle_finger_l").z},
                           {0.1, 0.2, 0.3}, 1e-7, "left middle finger");
    EXPECT_EQ(r.solver->GetTranslation(), V3d(4, 5, 6));
    // Rotations reset where the character has the joint's bone (spine), kept where not (spine2).
    EXPECT_EQ(r.pose->JointRotations()[1].Get(), Quatd(1, 0, 0, 0));
    EXPECT_EQ(r.pose->JointRotations()[3].Get(), Quatd(0, 1, 0, 0));
    for (const auto& joint : r.map.BodyJoints()) EXPECT_EQ(MatrixFields(joint.poseRotation), MatrixFields(M44d()));
    EXPECT_EQ(r.map.BodyJoints().size(), 22u);
    EXPECT_EQ(r.map.FingerJoints().size(), 30u);
    EXPECT_EQ(r.pose->GetCheckAnswer(), 0);
}

namespace {

// Every bone the rig measures against its parent: the distance between their heads in the table.
void ExpectBonesOwnLengths(const Rig& r, const std::vector<testkit::StandingBone>& bones, const std::string& what) {
    for (const testkit::StandingBone& b : bones) {
        if (b.parent < 0) continue;
        const testkit::StandingBone& p = bones[size_t(b.parent)];
        const double measured =
            MeasureBoneDistance(r.pose.get(), GetHumanoidBoneNameById(p.number), GetHumanoidBoneNameById(b.number));
        EXPECT_NEAR(measured, (b.head - p.head).length(), 1e-9) << what << ": " << p.number << " to " << b.number;
    }
}

} // namespace

// Every bone of the standing skeleton measured against its parent: the distance between their heads, with
// limbs several bones below the root, on every row of the table.
TEST(VelkorRigBinding, MeasuredLengthsAreTheBonesOwn) {
    for (const testkit::StandingRow& row : testkit::StandingRows())
        ExpectBonesOwnLengths(Rig(velkortest::StandingRowSkeleton(row)), testkit::StandingBones(row), row.what);
}

TEST(VelkorRigBinding, MissingHipsEndCountsOne) {
    auto hips = Bone(2002, V3d(0, 10, 0));
    Rig r(hips);
    MeasureSkeletonProportions(*r.solver, *r.pose);
    EXPECT_EQ(r.solver->ProportionValue(0).Get(), 1.0 * double(0.1f));
    EXPECT_EQ(MeasureBoneDistance(r.pose.get(), GetHumanoidBoneNameById(2002), GetHumanoidBoneNameById(2003)), 1.0);
}

TEST(VelkorRigBinding, RefusalsChangeNothing) {
    Rig r(SmallCharacter());
    EXPECT_FALSE(r.pose->BindSkeleton(nullptr));
    RySys::RySkeleton3Sebo plain;
    plain.BuildNodes();
    auto pose = CreatePropertyRoot();
    pose->SetSolver(&plain);
    pose->AttachItem(std::make_shared<VKCAniconItem>(r.deform), 10.0f, 180.0f);
    VKCAniconJointMap map;
    EXPECT_FALSE(pose->BindSkeleton(&map)) << "no avatar solver";
    EXPECT_TRUE(map.BodyJoints().empty());
}

TEST(VelkorRigBinding, TwoRigsOnTwoThreadsMatchOneAfterTheOther) {
    const auto joints = bvhtest::ReadJoints();
    auto build = [&] { return std::make_unique<Rig>(bvhtest::BuildSkeleton(joints, true)); };
    auto a = build(), b = build();
    ASSERT_TRUE(a->pose->BindSkeleton(&a->map));
    ASSERT_TRUE(b->pose->BindSkeleton(&b->map));
    const auto expected = Outcome(*a);
    EXPECT_EQ(Outcome(*b), expected);
    // Both threads wait for each other, so the two bindings overlap instead of one ending before the other
    // begins.
    auto c = build(), d = build();
    bool okC = false, okD = false;
    std::latch start(2);
    std::thread tc([&] {
        start.arrive_and_wait();
        okC = c->pose->BindSkeleton(&c->map);
    });
    std::thread td([&] {
        start.arrive_and_wait();
        okD = d->pose->BindSkeleton(&d->map);
    });
    tc.join();
    td.join();
    EXPECT_TRUE(okC && okD);
    EXPECT_EQ(Outcome(*c), expected);
    EXPECT_EQ(Outcome(*d), expected);
}

// A bone record met twice binds as its first bone in the tree's order (depth first, children in order),
// the later one left alone; a later one met first in that order takes its place.
TEST(VelkorRigBinding, ABoneRecordMetTwiceBindsItsFirstBoneInTreeOrder) {
    Rig plain(SmallCharacter());
    ASSERT_TRUE(plain.pose->BindSkeleton(&plain.map));
    const auto expected = Outcome(plain);
    const auto later = SmallCharacter();
    AttachChildNode(later, Bone(2048, V3d(7, 8, 9)));
    Rig withLater(later);
    ASSERT_TRUE(withLater.pose->BindSkeleton(&withLater.map));
    EXPECT_EQ(Outcome(withLater), expected);
    // Under the hips' first child, the second middle finger is met before the hand's.
    const auto earlier = SmallCharacter();
    AttachChildNode(earlier->GetFirstChild(), Bone(2048, V3d(7, 8, 9)));
    Rig withEarlier(earlier);
    ASSERT_TRUE(withEarlier.pose->BindSkeleton(&withEarlier.map));
    EXPECT_NE(Outcome(withEarlier), expected);
}

// The same lengths when the character's root stands turned and moved, and when a limb's bone was moved
// off its rest place before binding: distances do not depend on where the character stands.
TEST(VelkorRigBinding, MeasuredLengthsIgnoreWhereTheCharacterStands) {
    const M44d turned = RySys::MatrixFromEulerDegrees(20, 70, -30) * RySys::TranslationMatrix(V3d(40, -3, 12));
    for (const testkit::StandingRow& row : testkit::StandingRows()) {
        for (int moveHips = 0; moveHips < 2; ++moveHips) {
            const auto bones = testkit::StandingBones(row);
            const auto skeleton = velkortest::StandingRowSkeleton(row);
            if (moveHips) {
                const auto hips = FindBoneByRecord(skeleton, GetHumanoidBoneNameById(2002));
                ASSERT_TRUE(hips);
                hips->SetLocation(
                    VKDLocation(hips->GetLocation().ToMatrix() * RySys::TranslationMatrix(V3d(0, 2, 0))));
            }
            const Rig rig(skeleton, turned);
            const auto hand = FindBoneByRecord(rig.deform->GetBoneRoot(), GetHumanoidBoneNameById(2015));
            ASSERT_TRUE(hand);
            V3d placed;
            const auto unplaced = FindBoneByRecord(skeleton, GetHumanoidBoneNameById(2015));
            ASSERT_TRUE(unplaced);
            turned.multVecMatrix(std::as_const(*unplaced).GetWorldLocation().GetPosition(), placed);
            ASSERT_LT((std::as_const(*hand).GetWorldLocation().GetPosition() - placed).length(), 1e-9)
                << row.what << ": the left hand does not stand where the place puts it";
            ExpectBonesOwnLengths(rig, bones, std::string(row.what) + (moveHips ? ", hips moved" : ""));
        }
    }
}
