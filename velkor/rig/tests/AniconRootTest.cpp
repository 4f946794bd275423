// The rig root over a motion-capture character: initialisation and the handle table, handles by index
// and by name, axis masks and node lookups, the ground height, node angles, bone info, hand rotation,
// parking, and real poses solved from the bones and written back.
#include <gtest/gtest.h>

#include "velkor/core/VKDHumanoidNames.h"
#include "velkor/core/tests/VelkorTestKit.h"
#include "velkor/physics/tests/BvhSkeleton.h"
#include "velkor/rig/VKCAniconRoot.h"

using namespace Velkor;
using velkortest::MatrixFields;
using Zantor::ZTString;

namespace {

ZTString Z(const char* s) { return N3DCore::N3DString(s).GetString(); }
std::string S(const ZTString& z) { return N3DCore::N3DString(z).ToStdString(); }

std::shared_ptr<VKIDeformItem> Character() {
    auto source = std::make_shared<VKC3DItem>();
    source->SetBoneRoot(bvhtest::BuildSkeleton(bvhtest::ReadJoints(), true));
    return CreateDeformItem(source);
}

struct Root {
    std::shared_ptr<VKIAniconRoot> iface = CreateAniconRoot();
    VKCAniconRoot& r = dynamic_cast<VKCAniconRoot&>(*iface);
    Root() { EXPECT_EQ(r.Initialize(Character()), 1); }
};

} // namespace

TEST(VelkorRigRoot, InitializeBuildsTheHandleTable) {
    Root root;
    VKCAniconRoot& r = root.r;
    ASSERT_EQ(r.GetHandleCount(), 18);
    ZTString name;
    EXPECT_EQ(S(r.GetHandleName(name, 0)), "Center");
    EXPECT_EQ(S(r.GetHandleName(name, 9)), "HeadRot");
    EXPECT_EQ(S(r.GetHandleName(name, 17)), "LeftFootRot");
    EXPECT_EQ(S(r.GetHandleName(name, 18)), "");
    VKDName a, b;
    ASSERT_TRUE(r.GetHandleBoneRecordByName(Z("Center"), a));
    ASSERT_TRUE(r.GetHandleBoneRecordByName(Z("HipRot"), b));
    EXPECT_TRUE(a.Equals(b));
    EXPECT_TRUE(a.Equals(GetHumanoidBoneNameById(2004)));
    for (const char* nil : {"HeadRot", "RightElbowRot", "LeftElbowRot", "RightKneeRot", "LeftKneeRot"}) {
        ASSERT_TRUE(r.GetHandleBoneRecordByName(Z(nil), a));
        EXPECT_TRUE(a.GetUuid().IsNil()) << nil;
    }
    ZTString t;
    ASSERT_TRUE(r.GetHandleTargetNameByName(Z("BreastRot"), t));
    EXPECT_EQ(S(t), "e_mune");
    for (const char* empty : {"HipRot", "RightFootRot", "LeftFootRot"}) {
        ASSERT_TRUE(r.GetHandleReferenceNodeNameByName(Z(empty), t));
        EXPECT_EQ(S(t), "") << empty;
    }
    EXPECT_EQ(r.GetHandleAxisMaskByName(Z("Center")), 0x38);
    EXPECT_EQ(r.GetHandleAxisMaskByName(Z("HipRot")), 0x07);
    EXPECT_EQ(r.GetHandleAxisMaskByName(Z("RightElbowRot")), 0x01);
    EXPECT_EQ(r.GetHandleAxisMaskByName(Z("HeadRot")), 0x02);
    EXPECT_EQ(r.GetHandleAxisMask(-1), 0);
    VKIAniconRoot::Node* node = reinterpret_cast<VKIAniconRoot::Node*>(1);
    ASSERT_TRUE(r.GetHandleRotationNodeByName(Z("Center"), node));
    EXPECT_EQ(node, nullptr);
    ASSERT_TRUE(r.GetHandleRotationNodeByName(Z("HipRot"), node));
    EXPECT_EQ(node, r.FindNode(Z("n_hara_a")));
    EXPECT_FALSE(r.GetHandleRotationNodeByName(Z(""), node));
    EXPECT_EQ(S(N3DCore::N3DString(r.GetSolver()->OffsetTranslation().GetName()).GetString()), "OffsetTranslation");
    EXPECT_EQ(r.GetSolver()->OffsetRotation().GetName().ToStdString(), "OffsetRotation");
    EXPECT_FALSE(r.IsGroundClamp());
    // Out-of-range positions leave the output alone; an empty item keeps the rig.
    V3d out(7, 8, 9);
    EXPECT_EQ(r.GetHandlePosition(out, 18), V3d(7, 8, 9));
    EXPECT_EQ(r.GetHandlePosition(out, -1), V3d(7, 8, 9));
    EXPECT_EQ(r.Initialize(nullptr), 0);
    EXPECT_EQ(r.GetHandleCount(), 18);
    EXPECT_TRUE(r.GetSolver());
}

TEST(VelkorRigRoot, HandlesReturnAfterApplyAndUpdate) {
    Root root;
    VKCAniconRoot& r = root.r;
    V3d p;
    r.GetHandlePositionByName(p, Z("RightHand"));
    const V3d wanted = p + V3d(-5.0, 8.0, 10.0);
    r.SetHandlePositionByName(Z("RightHand"), wanted);
    ASSERT_TRUE(r.ApplyHandles());
    ASSERT_TRUE(r.UpdateHandles());
    r.GetHandlePositionByName(p, Z("RightHand"));
    EXPECT_LT((p - wanted).length(), 1e-9);
    EXPECT_EQ(r.TransferToBones(), 1);
    EXPECT_EQ(r.BonesMatchSolver(), 1);
}

TEST(VelkorRigRoot, GroundHeightNodesAndAngles) {
    Root root;
    VKCAniconRoot& r = root.r;
    ASSERT_TRUE(r.SetGroundHeight(5.0));
    EXPECT_EQ(r.GetNode(23)->Local()[3][1], 0.5f);
    EXPECT_DOUBLE_EQ(r.GetGroundHeight(), 5.0);
    r.GetSolver()->SetUnitScale(0.0f);
    ASSERT_TRUE(r.SetGroundHeight(5.0));
    EXPECT_EQ(r.GetNode(24)->Local()[3][1], 5.0);
    r.GetSolver()->SetUnitScale(10.0f);
    r.GetSolver()->SetGroundClamp(true);
    r.ResetGroundClamp(1);
    EXPECT_TRUE(r.IsGroundClamp());
    r.ResetGroundClamp(0);
    EXPECT_FALSE(r.IsGroundClamp());
    EXPECT_EQ(r.GetNodeType(r.FindNode(Z("j_kosi"))), 3);
    EXPECT_EQ(r.GetNodeType(r.FindNode(Z("t_hara"))), 0);
    RySys::RySkeleton3Sebo other;
    other.BuildNodes();
    EXPECT_EQ(r.GetNodeType(other.GetNode(0)), -1);
    auto* node = r.FindNode(Z("n_hara_b"));
    RySys::SetFrameRow(node->Local(), 3, V3d(1, 2, 3));
    ASSERT_TRUE(r.SetNodeAngles(node, V3d(0.1, 0.2, 0.3)));
    EXPECT_EQ(RySys::FrameOrigin(node->Local()), V3d(0.0));
    V3d angles;
    ASSERT_TRUE(r.GetNodeAnglesDegrees(node, angles));
    EXPECT_NEAR(angles.y, 0.2 * double(57.29578f), 1e-12);
    EXPECT_FALSE(r.GetNodeAngles(other.GetNode(0), angles));
    ASSERT_TRUE(r.BlendNodeLocalPosition(node, V3d(4, 4, 4), 0.25));
    EXPECT_EQ(RySys::FrameOrigin(node->Local()), V3d(1, 1, 1));
    EXPECT_FALSE(r.BlendNodeLocalPositionAxis(node, 1.0, 3, 0.5));
    Quatd q;
    EXPECT_EQ(r.GetJointRotation(q, 22), Quatd(1, 0, 0, 0));
    EXPECT_EQ(r.FindJointByBoneName(Z("nothing")), -1);
    EXPECT_EQ(r.FindJointByBoneName(Z("lefttoebase_bb_")), 21);
    ZTString bone;
    EXPECT_EQ(S(r.GetJointBoneName(bone, 0)), "hips_bb_");
    int32_t joint = -1;
    M44d m;
    ASSERT_TRUE(r.GetNodeJointMatrix(r.FindNode(Z("t_hara")), m, joint));
    EXPECT_EQ(joint, 0);
}

TEST(VelkorRigRoot, BoneInfoRoundTripsAndHandRotation) {
    Root root;
    VKCAniconRoot& r = root.r;
    auto info = std::make_shared<VKDBoneInfo>();
    for (int32_t k = 0; k < 28; ++k) info->Set(k, 0.5 + 0.125 * k);
    r.SetBoneInfo(info);
    const auto back = r.GetBoneInfo();
    for (int32_t k = 0; k < 28; ++k) EXPECT_EQ(back->Get(k), info->Get(k)) << k;
    const M44d wanted = RySys::MatrixFromEulerDegrees(10, 20, 30) * r.GetNode(79)->World();
    EXPECT_EQ(r.SetHandRotation(1, wanted), 1);
    velkortest::ExpectNear(MatrixFields(r.GetNode(82)->Local()), MatrixFields(RySys::MatrixFromEulerDegrees(10, 20, 30)),
                           1e-6, "left hand");
    // Parking a name nobody carries moves no handle but still applies the handles.
    V3d before;
    r.GetHandlePosition(before, 0);
    r.ParkHandle(Z("Nobody"));
    V3d after;
    r.GetHandlePosition(after, 0);
    EXPECT_EQ(before, after);
    r.ParkHandle(Z("RightHand"));
    r.GetHandlePositionByName(after, Z("RightHand"));
    EXPECT_EQ(after, V3d(1550.0, 2830.0, -1300.0));
}

TEST(VelkorRigRoot, EmptyRootAnswersFailureValues) {
    auto iface = CreateAniconRoot();
    EXPECT_EQ(iface->GetHandleCount(), 0);
    EXPECT_EQ(iface->GetNodeCount(), 0);
    EXPECT_FALSE(iface->UpdateSolver(0.0));
    EXPECT_EQ(iface->TransferToBones(), 0);
    EXPECT_EQ(iface->BonesMatchSolver(), 0);
    EXPECT_FALSE(iface->SolveFromBones(1));
    EXPECT_EQ(iface->GetGroundHeight(), 0.0);
    EXPECT_FALSE(iface->GetRootBone());
    EXPECT_EQ(iface->InitializeSolver(), 1);
    EXPECT_EQ(iface->GetHandleCount(), 0);
    EXPECT_TRUE(iface->UpdateSolver(0.0));
}

TEST(VelkorRigRoot, PoseUpdateAndTheByNameSettersHitEveryMatch) {
    Root root;
    VKCAniconRoot& r = root.r;
    // A second handle carrying the name "Center".
    r.GetHandles()[1]->Init("Center", "t_mune", GetHumanoidBoneNameById(2007));
    V3d a, b;
    const V3d moved = r.GetHandlePosition(a, 0) + V3d(0.5, 0.0, 0.0);
    r.SetHandlePositionByName(Z("Center"), moved);
    EXPECT_EQ(r.GetHandlePosition(a, 0), moved);
    EXPECT_EQ(r.GetHandlePosition(b, 1), moved);
    EXPECT_TRUE(r.UpdatePose(true));
    EXPECT_EQ(r.BonesMatchSolver(), 1);
    EXPECT_TRUE(r.BindJointsToBones());
    EXPECT_EQ(r.BuildDefaultRig(), 1);
    EXPECT_FALSE(r.UpdatePose(false)) << "the default rig has no character";
    EXPECT_EQ(GetNodeRestOffset(Z("t_hara")), RySys::GetRigNodeOffset(Z("t_hara")));
    EXPECT_EQ(GetNodeRestAngles(Z("c_kosi")), V3d(0, 90, 0));
    EXPECT_EQ(GetNodeRestAngles(Z("nothing")), V3d(0, 0, 0));
    const double values[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1};
    EXPECT_TRUE(r.GetSolver()->SetNodeMatrixAndAngles(37, values, V3d(1, 2, 3)));
    EXPECT_EQ(RySys::FrameOrigin(r.GetSolver()->GetNode(37)->Local()), V3d(4, 5, 6));
    EXPECT_EQ(r.GetSolver()->GetNode(37)->GetRotation(), V3d(1, 2, 3));
    EXPECT_FALSE(r.GetSolver()->SetNodeMatrixAndAngles(1000, values, V3d(0, 0, 0)));
}

TEST(VelkorRigRoot, EachCallMakesItsOwnEmptyRig) {
    auto first = CreateAniconRoot();
    auto second = CreateAniconRoot();
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->GetHandleCount(), 0);
    EXPECT_EQ(dynamic_cast<VKCAniconRoot&>(*first).Initialize(Character()), 1);
    EXPECT_GT(first->GetHandleCount(), 0);
    EXPECT_EQ(second->GetHandleCount(), 0) << "building one rig leaves the other empty";
}
