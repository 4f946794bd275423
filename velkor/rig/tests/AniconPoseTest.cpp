// The rig's pose record, its matrix operations and tolerance checks, the joint tables and the joint map
// over a motion-capture character.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "velkor/core/VKDHumanoidNames.h"
#include "velkor/core/tests/VelkorTestKit.h"
#include "velkor/physics/tests/BvhSkeleton.h"
#include "velkor/rig/AdditionalBoneHand.h"
#include "velkor/rig/SkeletonAvatar.h"
#include "velkor/rig/VKCAniconJointMap.h"
#include "velkor/rig/VKCAniconPose.h"

using namespace Velkor;
using velkortest::MatrixFields;

namespace {

std::string Text(const VKDName& n) { return N3DCore::N3DString(n.GetText(0)).ToStdString(); }

// The BVH fixture's character in the humanoid convention, rigged: avatar solver with hands, the rig item
// and a pose record attached to it.
struct Rigged {
    std::shared_ptr<VKIDeformItem> deform;
    // pose receives the raw solver pointer below, so solver is declared before it: members are
    // destroyed in reverse order and pose goes first.
    std::unique_ptr<RySys::SkeletonAvatar> solver = RySys::CreateAvatarSkeleton(false);
    std::shared_ptr<VKCAniconItem> item;
    std::unique_ptr<VKCAniconPose> pose = CreatePropertyRoot();
    explicit Rigged(const std::vector<std::string>& drop = {}) {
        auto joints = bvhtest::ReadJoints();
        for (const std::string& name : drop)
            joints.erase(std::remove_if(joints.begin(), joints.end(), [&](const auto& j) { return j.name == name; }),
                         joints.end());
        auto source = std::make_shared<VKC3DItem>();
        source->SetBoneRoot(bvhtest::BuildSkeleton(joints, true));
        deform = CreateDeformItem(source);
        // The hand set brings the finger nodes that BindFingerJoints later finds; without it the
        // check that finger joint 0 has a solver node would fail.
        RyGame::AdditionalBoneHand::Attach(std::make_unique<RyGame::AdditionalBoneHand>(solver.get()));
        solver->SetProportions(RySys::GetDefaultSkeletonProportions());
        solver->ResetPose(0.0f, 0.0f);
        item = std::make_shared<VKCAniconItem>(deform);
        pose->SetSolver(solver.get());
        // Attaching sets the solver's unit scale to 10 and the facing angle to 180 degrees;
        // ApplySettings then carries them into the solver's scale and rotation, as
        // SettingsReachTheSolverPlacement checks.
        pose->AttachItem(item, 10.0f, 180.0f);
        pose->ApplySettings();
        solver->Evaluate(0.0f);
    }
};

} // namespace

TEST(VelkorRigAniconMatrix, TolerancesInversesAndScaleRemoval) {
    // The tolerance lies between the two differences: 0.000009 still counts as equal, 0.00001 does
    // not.
    EXPECT_FALSE(IsNearlyEqual(1.0, 1.00001));
    EXPECT_TRUE(IsNearlyEqual(1.0, 1.000009));
    M44d a, b;
    b[3][0] = 1.0;
    EXPECT_TRUE(IsNearlyEqualRotation(a, b));
    EXPECT_FALSE(IsNearlyEqualRotationTranslation(a, b));
    b[0][3] = 5.0;
    b[3][0] = 0.0;
    EXPECT_TRUE(IsNearlyEqualRotationTranslation(a, b)) << "the fourth column is not compared";

    // A zero in the diagonal makes the determinant 0. out starts as a real rotation, so the
    // identity found afterwards must have been written by the call.
    M44d singular;
    singular[0][0] = 0.0;
    M44d out = RySys::MatrixFromEulerDegrees(10, 20, 30);
    InvertMatrix(singular, out);
    EXPECT_EQ(MatrixFields(out), MatrixFields(M44d()));
    M44d self = RySys::TranslationMatrix(V3d(1, 2, 3));
    // Source and target are the same object, so the inverse must not read elements it has already
    // overwritten.
    InvertMatrix(self, self);
    EXPECT_EQ(RySys::FrameOrigin(self), V3d(-1, -2, -3));

    M44d d;
    d[0][0] = 2.0;
    d[1][1] = 3.0;
    d[2][2] = 4.0;
    EXPECT_EQ(RemoveMatrixScale(d), V3d(2, 3, 4));
    EXPECT_EQ(MatrixFields(d), MatrixFields(M44d()));
    M44d zero;
    // The empty row reports a length of 0 and must not be divided by it, which would put NaN into
    // the matrix.
    zero[1][1] = 0.0;
    EXPECT_EQ(RemoveMatrixScale(zero), V3d(1, 0, 1));
    for (double v : MatrixFields(zero)) EXPECT_TRUE(std::isfinite(v));

    M44d t = RySys::TranslationMatrix(V3d(1, 2, 3));
    t[0][0] = 7.0;
    WriteEulerRotation(t, 0.0, 0.0, 0.0);
    EXPECT_EQ(MatrixFields(t), MatrixFields(RySys::TranslationMatrix(V3d(1, 2, 3))));
    const double values[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const M44d m = MatrixFromValues(values);
    // Row by row the element [1][2] is entry 1 * 4 + 2 = 6, the value 7. Read column by column it
    // would be 10.
    EXPECT_EQ(m[1][2], 7.0);
    M44d into;
    EXPECT_EQ(MatrixFields(MultiplyIntoIdentity(m, M44d(), into)), MatrixFields(m));
}

TEST(VelkorRigAniconMatrix, FindBoneByRecordWalksDepthFirst) {
    auto make = [](const VKDName& n) {
        VKDPresetNode p;
        p.name = n;
        return std::make_shared<VKCBoneNode>(p);
    };
    const VKDName hips = GetHumanoidBoneNameById(2002), spine = GetHumanoidBoneNameById(2004),
                  neck = GetHumanoidBoneNameById(2007);
    // Tree: hips holds a and b, b holds neck, and neck holds a second hips. The second one shows
    // that a match on the start bone ends the search.
    const auto root = make(hips), a = make(VKDName(Zantor::ZTString("a"))), b = make(VKDName(Zantor::ZTString("b"))),
               grand = make(neck), again = make(hips);
    root->AddChild(a);
    root->AddChild(b);
    b->AddChild(grand);
    grand->AddChild(again);
    EXPECT_EQ(FindBoneByRecord(root, neck), grand);
    EXPECT_EQ(FindBoneByRecord(root, hips), root) << "the bone itself before a descendant";
    EXPECT_FALSE(FindBoneByRecord(root, spine));
    EXPECT_FALSE(FindBoneByRecord(nullptr, hips));
    EXPECT_EQ(CheckBodyBones(root), 0);
    EXPECT_EQ(CheckBodyBones(nullptr), 0);
}

TEST(VelkorRigAniconPose, DefaultsAndAttachment) {
    auto pose = CreatePropertyRoot();
    ASSERT_TRUE(pose);
    EXPECT_EQ(pose->FacingAngle().Get(), 180.0f);
    EXPECT_EQ(pose->Scale().Get(), 1.0f);
    EXPECT_EQ(pose->OffsetRotation().Get(), V3d(0.0));
    EXPECT_TRUE(pose->JointRotations().empty());
    EXPECT_FALSE(pose->GetAttachedItem());
    EXPECT_EQ(MatrixFields(pose->GetBaseFrameMatrixOf()), MatrixFields(M44d()));
    auto item = std::make_shared<VKCAniconItem>(nullptr);
    EXPECT_FALSE(pose->AttachItem(item, 10.0f, 180.0f)) << "no solver";
    RySys::RySkeleton3Sebo solver;
    solver.BuildNodes();
    pose->SetSolver(&solver);
    // A marker value: after each refused scale it must still be 3, which shows that a refusal
    // leaves the solver as it was.
    solver.SetUnitScale(3.0f);
    for (float bad : {-1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        EXPECT_FALSE(pose->AttachItem(item, bad, 180.0f)) << bad;
        EXPECT_EQ(solver.GetUnitScale(), 3.0f);
    }
    EXPECT_TRUE(pose->AttachItem(item, 0.0f, 90.0f));
    EXPECT_EQ(solver.GetUnitScale(), 0.0f);
    pose->FacingAngle().Set(45.0f);
    // The angle argument 180 has no effect here, so an angle set in between survives a repeated
    // attach.
    EXPECT_TRUE(pose->AttachItem(item, 10.0f, 180.0f));
    EXPECT_EQ(pose->FacingAngle().Get(), 45.0f) << "the same item again changes nothing";
    pose->ResetJointRotations();
    ASSERT_EQ(pose->JointRotations().size(), 22u);
    EXPECT_EQ(Text(pose->JointRotations()[0].GetBone()), "hips_bb_");
    EXPECT_EQ(Text(pose->JointRotations()[21].GetBone()), "lefttoebase_bb_");
    for (const auto& q : pose->JointRotations()) EXPECT_EQ(q.Get(), Quatd(1, 0, 0, 0));
}

TEST(VelkorRigAniconPose, SettingsReachTheSolverPlacement) {
    auto pose = CreatePropertyRoot();
    RySys::RySkeleton3Sebo solver;
    solver.BuildNodes();
    pose->SetSolver(&solver);
    solver.SetUnitScale(10.0f);
    pose->RightHandOffset().Set(V3d(1, 2, 3));
    pose->ApplySettings();
    // The solver's scale is the product of unit scale and record scale: 10 * 1 here, and 10 * 2 =
    // 20 after the offset matrix below.
    EXPECT_EQ(solver.GetScale(), V3d(10, 10, 10));
    // Compared as matrices because different angles can mean one rotation: (180, 0, 180) turns
    // just like (0, 180, 0).
    velkortest::ExpectNear(MatrixFields(RySys::MatrixFromEulerDegrees(solver.GetRotation().x, solver.GetRotation().y,
                                                                     solver.GetRotation().z)),
                           MatrixFields(RySys::MatrixFromEulerDegrees(0, 180, 0)), 1e-6, "facing");
    EXPECT_EQ(solver.GetTranslation(), V3d(0.0));
    EXPECT_EQ(solver.HandOffsets()[1], V3d(1, 2, 3));
    M44d m = RySys::MatrixFromEulerDegrees(10, 0, 0);
    // The rows get the lengths 2, 3 and 4, but the record has a single scale. It takes the first
    // row's, 2, and the solver becomes 20 on all three axes.
    for (int c = 0; c < 3; ++c) {
        m[0][c] *= 2.0;
        m[1][c] *= 3.0;
        m[2][c] *= 4.0;
    }
    RySys::SetFrameRow(m, 3, V3d(5, 6, 7));
    EXPECT_EQ(pose->SetOffsetMatrix(m), 1);
    EXPECT_EQ(pose->Scale().Get(), 2.0f);
    EXPECT_EQ(pose->OffsetTranslation().Get(), V3d(5, 6, 7));
    EXPECT_EQ(solver.GetScale(), V3d(20, 20, 20));
    // Has no expectation: the call is there to show that a null joint map is tolerated.
    pose->ResetJointPoses(nullptr);
}

TEST(VelkorRigAniconPose, HandlesFollowTheSolverAndBack) {
    auto solver = RySys::CreateAvatarSkeleton(false);
    solver->SetProportions(RySys::GetDefaultSkeletonProportions());
    solver->ResetPose(0.0f, 0.0f);
    solver->Evaluate(0.0f);
    auto pose = CreatePropertyRoot();
    pose->SetSolver(solver.get());
    auto center = std::make_shared<VKCAnicon>(), hand = std::make_shared<VKCAnicon>(),
         odd = std::make_shared<VKCAnicon>(), hip = std::make_shared<VKCAnicon>();
    // center and hand are each given a target node for their position; odd has kind 5, outside the
    // kinds 0 to 3, and hip has kind 1 and turns n_hara_a.
    center->Init("Center", "t_hara", GetHumanoidBoneNameById(2002));
    hand->Init("RightHand", "t_te_r", GetHumanoidBoneNameById(2039));
    odd->InitWithNodes("Odd", "", VKDName(), "n_hara_b", "", 5);
    hip->InitWithNodes("HipRot", "", GetHumanoidBoneNameById(2002), "n_hara_a", "", 1);
    const std::vector<std::shared_ptr<VKCAnicon>> handles{center, hand, odd, hip};
    ASSERT_TRUE(pose->UpdateHandlesFromSkeleton(handles));
    EXPECT_EQ(center->GetLocation().GetPosition(), RySys::FrameOrigin(solver->FindNodeByName(N3DCore::N3DString("t_hara"))->World()));
    EXPECT_EQ(center->GetLocation().GetRotation(), Quatd(1, 0, 0, 0));
    EXPECT_EQ(odd->GetLocation(), VKDLocation()) << "kind 5 gives the identity";
    // A reachable hand position goes into the solver and comes back.
    const V3d wanted = hand->GetLocation().GetPosition() + V3d(-1.0, 1.5, 2.0);
    hand->SetMatrix(RySys::TranslationMatrix(wanted));
    // Recorded before the transfer so that the test can show that the handle of kind 5 leaves its
    // node as it was.
    const auto oddBefore = MatrixFields(solver->FindNodeByName(N3DCore::N3DString("n_hara_b"))->Local());
    hip->SetMatrix(RySys::MatrixFromEulerDegrees(0, 30, 0));
    pose->ApplyHandlesToSkeleton(handles);
    EXPECT_EQ(MatrixFields(solver->FindNodeByName(N3DCore::N3DString("n_hara_b"))->Local()), oddBefore);
    const V3d turned = solver->FindNodeByName(N3DCore::N3DString("n_hara_a"))->GetRotation();
    EXPECT_NEAR(turned.y, 30.0, 1e-4);
    // No Evaluate stands between the two transfers, so they must themselves bring the solver's
    // world matrices up to date for the hand to be read back at wanted.
    pose->UpdateHandlesFromSkeleton(handles);
    EXPECT_LT((hand->GetLocation().GetPosition() - wanted).length(), 1e-9);
    // Without an avatar solver neither transfer runs.
    RySys::RySkeleton3Sebo plain;
    plain.BuildNodes();
    pose->SetSolver(&plain);
    EXPECT_FALSE(pose->UpdateHandlesFromSkeleton(handles));
}

TEST(VelkorRigJointMap, TablesAndRestRotations) {
    EXPECT_EQ(GetAniconJointCount(), 22);
    EXPECT_EQ(Text(GetAniconJointBoneName(0)), "hips_bb_");
    EXPECT_EQ(Text(GetAniconJointBoneName(21)), "lefttoebase_bb_");
    // Shows a rest rotation by where it sends the y axis: to +z for j_kubi and to -z for j_kosi.
    auto image = [](const M44d& m) { return RySys::TransformDirection(V3d(0, 1, 0), m); };
    RySys::RySkeleton3Sebo s;
    s.BuildNodes();
    M44d r;
    ASSERT_TRUE(FindAniconJointRestMatrix(s.FindNodeByName(N3DCore::N3DString("j_kubi")), r));
    EXPECT_LT((image(r) - V3d(0, 0, 1)).length(), 1e-6);
    ASSERT_TRUE(FindAniconJointRestMatrix(s.FindNodeByName(N3DCore::N3DString("j_kosi")), r));
    EXPECT_LT((image(r) - V3d(0, 0, -1)).length(), 1e-6);
    ASSERT_TRUE(FindAniconJointRestMatrix(s.FindNodeByName(N3DCore::N3DString("j_sako_l")), r));
    EXPECT_EQ(MatrixFields(r), MatrixFields(RySys::MatrixFromEulerDegrees(-180, 0, 0)));
    // t_hara is no joint. The output must become the identity and not keep j_sako_l's matrix from
    // the call before.
    EXPECT_FALSE(FindAniconJointRestMatrix(s.FindNodeByName(N3DCore::N3DString("t_hara")), r));
    EXPECT_EQ(MatrixFields(r), MatrixFields(M44d()));
    const auto fingers = MakeFingerJointTable();
    // Two hands, five fingers, three joints each. firstFlag marks the first joint of a finger, so
    // the indices 0, 3, 6 up to 27.
    ASSERT_EQ(fingers.size(), 30u);
    for (size_t i = 0; i < fingers.size(); ++i) {
        EXPECT_EQ(fingers[i].firstFlag, i % 3 == 0 ? 1 : 0) << i;
        EXPECT_EQ(fingers[i].secondFlag, 0) << i;
    }
    EXPECT_EQ(Text(*fingers[0].bone), "righthandmiddle1_bb_");
    EXPECT_EQ(Text(*fingers[29].bone), "lefthandthumb3_bb_");
    EXPECT_EQ(MatrixFields(fingers[0].restRotation), MatrixFields(RySys::MatrixFromEulerDegrees(180, 180, 0)));
}

TEST(VelkorRigJointMap, BindsAMotionCaptureCharacter) {
    Rigged rig;
    VKCAniconJointMap map;
    // Succeeds without collarbones, whereas a missing toe makes it fail in the test after this
    // one.
    ASSERT_TRUE(map.BindBodyJoints(*rig.pose));
    ASSERT_EQ(map.BodyJoints().size(), 22u);
    EXPECT_EQ(map.GetSolver(), rig.solver.get());
    // The capture has no collarbones: joints 6 and 7 and their references stay without a bone.
    for (size_t k = 0; k < 22; ++k) {
        const VKDAniconJoint& joint = map.BodyJoints()[k];
        ASSERT_NE(joint.solverNode, nullptr) << k;
        EXPECT_EQ(joint.solverNode->GetName().ToStdString(), RySys::HumanoidJointTable()[k].jointName);
        EXPECT_EQ(joint.secondFlag, 1);
        const bool collarbone = k == 6 || k == 7;
        // The references are not the joints' own bones: they are absent at 6 and 10, while the
        // bones are absent at 6 and 7.
        EXPECT_EQ(bool(map.GetBoneReferences()[k]), !(k == 6 || k == 10)) << k;
        if (collarbone) {
            EXPECT_FALSE(joint.bone) << k;
            continue;
        }
        ASSERT_TRUE(joint.bone) << k;
        EXPECT_TRUE(joint.bone->GetName().Equals(*RySys::HumanoidJointTable()[k].bone)) << k;
    }
    // The feet's offsets are measured: rotations, no longer the table's.
    for (int32_t k : {18, 19, 20, 21}) {
        const M44d& o = map.BodyJoints()[size_t(k)].restOffset;
        EXPECT_NE(MatrixFields(o), MatrixFields(RySys::HumanoidJointTable()[size_t(k)].restRotation)) << k;
        EXPECT_NEAR(RySys::FrameRow(o, 0).length(), 1.0, 1e-12);
        EXPECT_EQ(RySys::FrameOrigin(o), V3d(0.0));
    }
    ASSERT_TRUE(map.BindFingerJoints(rig.pose.get()));
    ASSERT_EQ(map.FingerJoints().size(), 30u);
    EXPECT_NE(map.FingerJoints()[0].solverNode, nullptr) << "the hand set's nodes";
    EXPECT_TRUE(map.MeasureJointOffsets(rig.pose.get()));
    EXPECT_FALSE(map.MeasureJointOffsets(nullptr));

    // Compares addresses: the result must point at the map's own entry and not at a copy.
    EXPECT_EQ(map.FindJoint(GetHumanoidBoneNameById(2007)), &map.BodyJoints()[4]);
    EXPECT_EQ(map.FindJoint(VKDName(Zantor::ZTString("nobody"))), nullptr);
    map.SetJointRotation(3, Quatd(1, 0, 0, 0));
    EXPECT_EQ(map.GetJointRotation(3), Quatd(1, 0, 0, 0));
    // The axis (0, 0.6, 0.8) has length 1 since 0.36 + 0.64 = 1, and the half angle 0.3 makes a
    // turn of 0.6 radians.
    const Quatd turn = Quatd(std::cos(0.3), std::sin(0.3) * V3d(0, 0.6, 0.8));
    map.SetJointRotation(5, turn);
    const Quatd back = map.GetJointRotation(5);
    // The quaternions q and -q are the same rotation, so the dot product may be 1 or -1 and its
    // absolute value is tested.
    EXPECT_NEAR(std::fabs(back ^ turn), 1.0, 1e-12);
    // 22 is one past the last joint: the write is ignored and the read gives the identity.
    map.SetJointRotation(22, turn);
    EXPECT_EQ(map.GetJointRotation(22), Quatd(1, 0, 0, 0));

    // The pose record's reset puts the joints' rotations back.
    rig.pose->ResetJointRotations();
    rig.pose->JointRotations()[5].Set(turn);
    rig.pose->ResetJointPoses(&map);
    EXPECT_EQ(rig.pose->JointRotations()[5].Get(), Quatd(1, 0, 0, 0));
    EXPECT_EQ(MatrixFields(map.BodyJoints()[5].poseRotation), MatrixFields(M44d()));

    // Node operations through the solver; a plain node's current angles are (0, 0, 0).
    const int32_t plain = RySys::RySkeleton::Row("t_hara");
    // 370 and 10 degrees give the same matrix, so the angle read back from the local matrix is 10.
    EXPECT_TRUE(map.SetNodeAngles(plain, 370.0f, 0.0f, 0.0f));
    EXPECT_NEAR(RySys::EulerDegreesFromMatrix(rig.solver->GetNode(plain)->Local()).x, 10.0, 1e-4);
    EXPECT_TRUE(map.ResetNodeRotation(37));
    EXPECT_EQ(MatrixFields(rig.solver->GetNode(37)->Local()), MatrixFields(M44d()));
    M44d scaled = RySys::TranslationMatrix(V3d(1, 2, 3));
    scaled[0][0] = 3.0;
    // The factor 3 is taken out of the first row, while the translation (1, 2, 3) comes through.
    EXPECT_TRUE(map.SetNodeRotationMatrix(37, scaled));
    EXPECT_EQ(MatrixFields(rig.solver->GetNode(37)->Local()), MatrixFields(RySys::TranslationMatrix(V3d(1, 2, 3))));
    // A map that was not bound has no solver to work on, and both calls report that with false.
    VKCAniconJointMap empty;
    EXPECT_FALSE(empty.SetNodeAngles(0, 0, 0, 0));
    EXPECT_FALSE(empty.BindFingerJoints(rig.pose.get()));
}

TEST(VelkorRigJointMap, MissingToeKeepsTheLaterFeetAtTheirTable) {
    Rigged rig({"RightToeBase"});
    VKCAniconJointMap map;
    // False reports the missing toe, yet all 22 entries exist and can be read.
    EXPECT_FALSE(map.BindBodyJoints(*rig.pose));
    ASSERT_EQ(map.BodyJoints().size(), 22u);
    for (int32_t k : {18, 19})
        EXPECT_NE(MatrixFields(map.BodyJoints()[size_t(k)].restOffset),
                  MatrixFields(RySys::HumanoidJointTable()[size_t(k)].restRotation)) << k;
    // 20 and 21 keep the table's offset although the left toe is present: the gap on the right
    // stops the measuring for both.
    for (int32_t k : {20, 21})
        EXPECT_EQ(MatrixFields(map.BodyJoints()[size_t(k)].restOffset),
                  MatrixFields(RySys::HumanoidJointTable()[size_t(k)].restRotation)) << k;
}

TEST(VelkorRigJointMap, SolvedPoseReachesTheBonesAndIsRecognised) {
    Rigged rig;
    VKCAniconJointMap map;
    map.BindBodyJoints(*rig.pose);
    // A pose away from the rest: the solver moved, its nodes placed.
    auto* target = rig.solver->FindNodeByName(N3DCore::N3DString("t_te_r"));
    RySys::SetFrameRow(target->Local(), 3, RySys::FrameOrigin(target->Local()) + V3d(-1.0, 2.0, 2.0));
    // Evaluate solves for the moved target, and PlaceNodes then derives the placed frames that
    // Global returns; in the other order those would belong to the old pose.
    rig.solver->Evaluate(0.0f);
    rig.solver->PlaceNodes(rig.pose->GetPlacementMatrixOf());
    EXPECT_FALSE(map.IsSkeletonPoseApplied(rig.pose.get()));
    std::vector<V3d> before;
    // A missing bone gets a zero entry, so that before stays index for index with BodyJoints.
    for (const auto& joint : map.BodyJoints()) before.push_back(joint.bone ? joint.bone->GetLocation().GetPosition() : V3d(0.0));
    ASSERT_TRUE(map.ApplySkeletonPose(rig.pose.get()));
    EXPECT_TRUE(map.IsSkeletonPoseApplied(rig.pose.get()));
    // Only the hips bone takes a position; the others keep theirs.
    for (size_t k = 1; k < map.BodyJoints().size(); ++k)
        if (map.BodyJoints()[k].bone) {
            EXPECT_EQ(map.BodyJoints()[k].bone->GetLocation().GetPosition(), before[k]) << k;
        }
    // Each bone's world frame is its node's placed frame corrected by the rest offset (rotations).
    for (size_t k : {8u, 10u, 12u}) {
        const VKDAniconJoint& joint = map.BodyJoints()[k];
        // Row vectors: the rest offset acts first, then the node's frame. The placement's scale
        // has to be removed before comparing, since the bone side is compared as a pure rotation.
        M44d want = joint.restOffset * joint.solverNode->Global();
        RemoveMatrixScale(want);
        const M44d got = joint.bone->GetWorldLocation().ToMatrix();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[r][c], want[r][c], 1e-9) << k;
    }
    // One bone turned by a hair over the tolerance is seen.
    auto bone = map.BodyJoints()[10].bone;
    const VKDLocation kept = bone->GetLocation();
    VKDLocation off = kept;
    Quatd nudge;
    // A turn of 3e-5 radians, three times the difference of 1e-5 that IsNearlyEqual already
    // refuses.
    nudge.setAxisAngle(V3d(0, 0, 1), 3e-5);
    off.SetRotation((nudge * kept.GetRotation()).normalized());
    bone->SetLocation(off);
    EXPECT_FALSE(map.IsSkeletonPoseApplied(rig.pose.get()));
    bone->SetLocation(kept);
    EXPECT_TRUE(map.IsSkeletonPoseApplied(rig.pose.get()));
    EXPECT_FALSE(map.ApplySkeletonPose(nullptr));
    EXPECT_FALSE(map.IsSkeletonPoseApplied(nullptr));
}

TEST(VelkorRigJointMap, ClampedToesIgnoreTheirPoseRotation) {
    Rigged rig;
    VKCAniconJointMap map;
    map.BindBodyJoints(*rig.pose);
    rig.solver->PlaceNodes(rig.pose->GetPlacementMatrixOf());
    // Half angle 0.2, so a turn of 0.4 radians about x; 1 - cos(0.2) is about 0.02, far above the
    // limit of 1e-6 below.
    const Quatd turn(std::cos(0.2), std::sin(0.2) * V3d(1, 0, 0));
    map.SetJointRotation(20, turn);
    ASSERT_TRUE(map.ApplyToePose(rig.pose.get()));
    const Quatd unclamped = map.BodyJoints()[20].bone->GetLocation().GetRotation();
    rig.solver->SetGroundClamp(true);
    ASSERT_TRUE(map.ApplyToePose(rig.pose.get()));
    const Quatd clamped = map.BodyJoints()[20].bone->GetLocation().GetRotation();
    EXPECT_GT(std::fabs(1.0 - std::fabs(unclamped ^ clamped)), 1e-6) << "the pose rotation was applied unclamped only";
    M44d l;
    ASSERT_TRUE(map.GetJointLocalMatrix(20, l));
    // With the clamp on, the bone's rotation equals that of the joint's local matrix, without the
    // turn set above.
    EXPECT_NEAR(std::fabs(RySys::QuatFromMatrix(l).normalized() ^ clamped), 1.0, 1e-12);
    // An empty joint list: nothing to write, nothing differs.
    VKCAniconJointMap empty;
    EXPECT_TRUE(empty.ApplySkeletonPose(rig.pose.get()));
    EXPECT_TRUE(empty.IsSkeletonPoseApplied(rig.pose.get()));
}

TEST(VelkorRigJointMap, SwivelSearchesWalkDownOnTiesAndPreferTheEarlierCandidate) {
    Rigged rig;
    VKCAniconJointMap map;
    map.BindBodyJoints(*rig.pose);
    int solves = 0;
    auto count = [&solves] { ++solves; };
    const auto flat = [] { return 0.0; };
    // Each pass tries three candidates, so 60 solves are 20 passes. With equal scores every pass
    // moves the centre down, and the result is the lowest angle this search reaches.
    EXPECT_EQ(map.RunSwivelSearch(GetSwivelSearchSpec(SwivelSearch::kRightLeg), count, flat), -129.9609375f);
    EXPECT_EQ(solves, 60);
    solves = 0;
    // 36 solves are 12 passes. The result is minus the sum of twelve halved steps, 90 + 45 + ... +
    // 0.0439453125 = 179.9560546875.
    EXPECT_EQ(map.RunSwivelSearch(GetSwivelSearchSpec(SwivelSearch::kNeck), count, flat), -179.9560546875f);
    EXPECT_EQ(solves, 36);
    EXPECT_EQ(map.RunSwivelSearch(GetSwivelSearchSpec(SwivelSearch::kTrunk), count, flat), -179.9560546875f);
    // No candidate above the floor: the centre still moves down.
    EXPECT_EQ(map.RunSwivelSearch(GetSwivelSearchSpec(SwivelSearch::kLeftElbow), count, [] { return -20.0; }),
              -129.9609375f);
    // The middle and the upper candidates tie above the lower: the middle wins, the centre stays at 0.
    int candidate = 0;
    // Candidates come lower, middle, upper, so the scores run 0, 1, 1 in each pass; a tie does not
    // displace the middle one.
    EXPECT_EQ(map.RunSwivelSearch(GetSwivelSearchSpec(SwivelSearch::kTrunk), [] {},
                                  [&candidate] { return candidate++ % 3 == 0 ? 0.0 : 1.0; }),
              0.0f);
    // The varied node is left at the last candidate's angles (read back from its matrix).
    const V3d angles = rig.solver->GetNode(46)->GetRotation();
    // The centre stayed at 0, so the upper candidate of the last pass is the last step itself,
    // 0.0439453125.
    EXPECT_NEAR(angles.y, double(0.0439453125f), 1e-6);
    // A real search over the rig's own pose finds its own thigh roll back (0 from the rest).
    std::array<M44d, 22> bones;
    for (size_t k = 0; k < 22; ++k) bones[k] = M44d();
    const auto& world = [&](const char* n) { return rig.solver->FindNodeByName(N3DCore::N3DString(n))->World(); };
    auto thigh = world("j_momo_l");
    RySys::SetFrameRow(thigh, 2, RySys::FrameRow(world("j_momo_l"), 1));
    bones[18] = thigh;
    bones[19] = world("j_hiza_l");
    bones[20] = world("e_asi_l");
    const float found = map.SearchSwivel(SwivelSearch::kLeftLeg, bones);
    // Checked loosely: the angle must be finite and within the range that the tie case above
    // reached.
    EXPECT_TRUE(std::isfinite(found));
    EXPECT_LE(std::fabs(found), 129.9609375f);
}
