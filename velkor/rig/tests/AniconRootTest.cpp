// The rig root over a motion-capture character: initialisation and the handle table, handles by index
// and by name, axis masks and node lookups, the ground height, node angles, bone info, hand rotation,
// parking, and real poses solved from the bones and written back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "testkit/NonFiniteFloats.h"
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

std::shared_ptr<VKIDeformItem> Standing(const std::vector<testkit::StandingBone>& bones = testkit::StandingBones()) {
    auto source = std::make_shared<VKC3DItem>();
    source->SetBoneRoot(velkortest::StandingSkeleton(bones));
    return CreateDeformItem(source);
}

struct Root {
    std::shared_ptr<VKIAniconRoot> iface = CreateAniconRoot();
    VKCAniconRoot& r = dynamic_cast<VKCAniconRoot&>(*iface);
    Root() : Root(Character()) {}
    explicit Root(const std::shared_ptr<VKIDeformItem>& character) { EXPECT_EQ(r.Initialize(character), 1); }
};

V3d BoneWorld(const VKCAniconRoot& r, uint32_t number) {
    const auto bone = FindBoneByRecord(r.GetRootBone(), GetHumanoidBoneNameById(number));
    return bone ? std::as_const(*bone).GetWorldLocation().GetPosition() : V3d(1e300, 0, 0);
}

// The position handles and the bones their targets are fitted to.
struct HandleOnBone {
    const char* handle;
    uint32_t bone;
};
constexpr HandleOnBone kHandlesOnBones[] = {{"Center", 2002},   {"Breast", 2007},   {"RightHand", 2039},
                                            {"LeftHand", 2015}, {"RightFoot", 2067}, {"LeftFoot", 2062}};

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

TEST(VelkorRigRoot, HandlesSitOnTheirBonesAfterInitialize) {
    Root root(Standing());
    for (const HandleOnBone& h : kHandlesOnBones) {
        V3d p;
        root.r.GetHandlePositionByName(p, Z(h.handle));
        EXPECT_LT((p - BoneWorld(root.r, h.bone)).length(), 1e-4)
            << h.handle << " at " << p << ", its bone at " << BoneWorld(root.r, h.bone);
    }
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

// An item without bones cannot be bound: Initialize answers 0 and the root is left without solver, pose
// record and joint map, so every operation answers empty; the handles of an earlier rig stay.
TEST(VelkorRigRoot, InitializeOverAnItemWithoutBonesFails) {
    auto iface = CreateAniconRoot();
    auto& r = dynamic_cast<VKCAniconRoot&>(*iface);
    EXPECT_EQ(r.Initialize(CreateDeformItem(std::make_shared<VKC3DItem>())), 0);
    EXPECT_FALSE(r.GetSolver());
    EXPECT_FALSE(r.GetPose());
    EXPECT_FALSE(r.GetJointMap());
    EXPECT_EQ(r.GetHandleCount(), 0);
    EXPECT_EQ(r.GetNodeCount(), 0);
    EXPECT_FALSE(r.SolveFromBones(1));
    EXPECT_EQ(r.TransferToBones(), 0);
    ASSERT_EQ(r.Initialize(Standing()), 1);
    EXPECT_EQ(r.Initialize(CreateDeformItem(std::make_shared<VKC3DItem>())), 0);
    EXPECT_FALSE(r.GetSolver());
    EXPECT_EQ(r.GetHandleCount(), 18);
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

namespace {

// Everything a setter could change: every node's local and world matrix, the handles, the offset matrix,
// the joint rotations, the proportions and the ground height.
std::vector<double> RigState(const VKCAniconRoot& r) {
    std::vector<double> out;
    const auto add = [&](const M44d& m) {
        for (double v : MatrixFields(m)) out.push_back(v);
    };
    for (int32_t i = 0; i < r.GetNodeCount(); ++i) {
        add(r.GetNode(i)->Local());
        add(r.GetNode(i)->World());
    }
    for (const auto& h : r.GetHandles()) add(h->GetMatrix());
    M44d offset;
    r.GetOffsetMatrix(offset);
    add(offset);
    for (int32_t i = 0; i < r.GetJointCount(); ++i) {
        Quatd q;
        r.GetJointRotation(q, i);
        out.insert(out.end(), {q.r, q.v.x, q.v.y, q.v.z});
    }
    for (int32_t k = 0; k < VKDBoneInfo::kCount; ++k) out.push_back(r.GetBoneInfo()->Get(k));
    out.push_back(r.GetGroundHeight());
    return out;
}

bool AllFinite(const std::vector<double>& values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

M44d WithElement(int row, int column, double v) {
    M44d m;
    m[row][column] = v;
    return m;
}

struct Setter {
    const char* what;
    std::function<bool(VKCAniconRoot&, double)> set;
};

// Each setter of the rig handed one bad number in one place.
std::vector<Setter> Setters() {
    const auto node = [](VKCAniconRoot& r) { return r.FindNode(Z("n_hara_b")); };
    return {
        {"handle position", [](auto& r, double v) { return r.SetHandlePosition(0, V3d(v, 0, 0)); }},
        {"handle position by name",
         [](auto& r, double v) { return r.SetHandlePositionByName(Z("RightHand"), V3d(0, v, 0)); }},
        {"handle rotation", [](auto& r, double v) { return r.SetHandleRotation(7, V3d(0, 0, v)); }},
        {"handle rotation by name",
         [](auto& r, double v) { return r.SetHandleRotationByName(Z("HipRot"), V3d(v, 0, 0)); }},
        {"ground height", [](auto& r, double v) { return r.SetGroundHeight(v); }},
        {"offset translation", [](auto& r, double v) { return r.SetOffsetMatrix(WithElement(3, 0, v), 1); }},
        {"offset scale", [](auto& r, double v) { return r.SetOffsetMatrix(WithElement(0, 0, v), 1); }},
        {"bone info",
         [](auto& r, double v) {
             auto info = r.GetBoneInfo();
             info->Set(5, v);
             return r.SetBoneInfo(info);
         }},
        {"joint rotation", [](auto& r, double v) { return r.SetJointRotation(1, v, 0, 0, 0); }},
        {"node local matrix", [=](auto& r, double v) { return r.SetNodeLocalMatrix(node(r), WithElement(3, 1, v)); }},
        {"node angles", [=](auto& r, double v) { return r.SetNodeAngles(node(r), V3d(0, v, 0)); }},
        {"node angles in degrees", [=](auto& r, double v) { return r.SetNodeAnglesDegrees(node(r), V3d(v, 0, 0)); }},
        {"matrix blend", [=](auto& r, double v) { return r.BlendNodeLocalMatrix(node(r), WithElement(3, 2, v), 0.5); }},
        {"matrix blend weight", [=](auto& r, double v) { return r.BlendNodeLocalMatrix(node(r), M44d(), v); }},
        {"rotation blend",
         [=](auto& r, double v) { return r.BlendNodeLocalRotation(node(r), WithElement(1, 1, v), 0.5); }},
        {"rotation blend weight", [=](auto& r, double v) { return r.BlendNodeLocalRotation(node(r), M44d(), v); }},
        {"position blend", [=](auto& r, double v) { return r.BlendNodeLocalPosition(node(r), V3d(0, 0, v), 1.0); }},
        {"position blend weight", [=](auto& r, double v) { return r.BlendNodeLocalPosition(node(r), V3d(1), v); }},
        {"axis blend", [=](auto& r, double v) { return r.BlendNodeLocalPositionAxis(node(r), v, 1, 1.0); }},
        {"axis blend weight", [=](auto& r, double v) { return r.BlendNodeLocalPositionAxis(node(r), 1.0, 1, v); }},
        {"hand rotation", [](auto& r, double v) { return r.SetHandRotation(0, WithElement(0, 1, v)) != 0; }},
        {"solver time", [](auto& r, double v) { return r.UpdateSolver(v); }},
    };
}

} // namespace

// Each setter handed an infinity or a NaN answers false and leaves the rig as it was; solving and
// transferring afterwards keeps every node, handle and bone finite.
TEST(VelkorRigRoot, NonFiniteValuesAreRefusedWithTheRigUnchanged) {
    Root root(Standing());
    VKCAniconRoot& r = root.r;
    for (const testkit::NonFiniteFloat& bad : testkit::NonFiniteFloats())
        for (const Setter& s : Setters()) {
            const auto before = RigState(r);
            ASSERT_TRUE(AllFinite(before));
            EXPECT_FALSE(s.set(r, double(bad.value))) << s.what << " took " << bad.what;
            EXPECT_EQ(RigState(r), before) << s.what << " changed by " << bad.what;
        }
    // Finite numbers that would be kept as an infinity in single precision.
    const auto before = RigState(r);
    EXPECT_FALSE(r.SetGroundHeight(1e300));
    EXPECT_FALSE(r.SetOffsetMatrix(WithElement(0, 0, 1e300), 1));
    EXPECT_FALSE(r.UpdateSolver(1e300));
    EXPECT_EQ(RigState(r), before);
    ASSERT_TRUE(r.ApplyHandles());
    EXPECT_EQ(r.TransferToBones(), 1);
    EXPECT_TRUE(AllFinite(RigState(r)));
    VisitBones(r.GetRootBone(), [](const std::shared_ptr<VKINode>& b) {
        EXPECT_TRUE(AllFinite(MatrixFields(std::as_const(*b).GetLocation().ToMatrix())));
        return true;
    });
    // A name no handle carries is no success either.
    EXPECT_FALSE(r.SetHandlePositionByName(Z("Nobody"), V3d(1, 2, 3)));
    EXPECT_TRUE(r.SetHandlePositionByName(Z("RightHand"), V3d(1, 2, 3)));
}

// At weight 1 a blend takes the new value whole, whatever the node held.
TEST(VelkorRigRoot, ABlendOfWeightOneReplacesWhatTheNodeHeld) {
    Root root(Standing());
    VKCAniconRoot& r = root.r;
    auto* node = r.FindNode(Z("n_hara_b"));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const M44d target = RySys::MatrixFromEulerDegrees(10, 20, 30) * RySys::TranslationMatrix(V3d(1, 2, 3));
    node->Local() = WithElement(3, 0, nan);
    ASSERT_TRUE(r.BlendNodeLocalPosition(node, V3d(4, 5, 6), 1.0));
    EXPECT_EQ(RySys::FrameOrigin(node->Local()), V3d(4, 5, 6));
    node->Local()[3][1] = nan;
    ASSERT_TRUE(r.BlendNodeLocalPositionAxis(node, 7.0, 1, 1.0));
    EXPECT_EQ(node->Local()[3][1], 7.0);
    node->Local() = WithElement(0, 0, nan);
    ASSERT_TRUE(r.BlendNodeLocalMatrix(node, target, 1.0));
    velkortest::ExpectNear(MatrixFields(node->Local()), MatrixFields(target), 1e-12, "matrix blend");
    node->Local() = WithElement(1, 2, nan);
    ASSERT_TRUE(r.BlendNodeLocalRotation(node, target, 1.0));
    M44d rotation = target;
    RySys::SetFrameRow(rotation, 3, V3d(0, 0, 0));
    velkortest::ExpectNear(MatrixFields(node->Local()), MatrixFields(rotation), 1e-12, "rotation blend");
}

namespace {

// The solver works in single precision: a bone it places lands within this of the exact point.
constexpr double kSolverTolerance = 1e-3;

std::vector<V3d> BonePositions(const VKCAniconRoot& r) {
    std::vector<V3d> out;
    for (const testkit::StandingBone& b : testkit::StandingBones()) out.push_back(BoneWorld(r, b.number));
    return out;
}

double FarthestMove(const VKCAniconRoot& r, const std::vector<V3d>& before) {
    const std::vector<V3d> now = BonePositions(r);
    double farthest = 0.0;
    for (size_t i = 0; i < now.size(); ++i) farthest = std::max(farthest, (now[i] - before[i]).length());
    return farthest;
}

} // namespace

// Drags of about four units to points the limb reaches: the bone ends on its handle.
TEST(VelkorRigRoot, ReachableDragsEndAtTheirHandles) {
    const std::vector<std::pair<HandleOnBone, V3d>> drags = {
        {{"RightHand", 2039}, V3d(3, -2, 1.5)}, {{"LeftHand", 2015}, V3d(-3, -2, 1.5)},
        {{"RightHand", 2039}, V3d(2, 3, -2)},   {{"LeftHand", 2015}, V3d(-2, 3, -2)},
        {{"RightFoot", 2067}, V3d(0.5, 3, 2)},  {{"LeftFoot", 2062}, V3d(-0.5, 3, 2)},
        {{"Center", 2002}, V3d(0, -2, 1)},
    };
    for (const auto& [h, by] : drags) {
        Root root(Standing());
        V3d p;
        root.r.GetHandlePositionByName(p, Z(h.handle));
        const V3d target = p + by;
        ASSERT_TRUE(root.r.SetHandlePositionByName(Z(h.handle), target));
        ASSERT_TRUE(root.r.UpdatePose(true));
        EXPECT_LT((BoneWorld(root.r, h.bone) - target).length(), kSolverTolerance) << h.handle << " by " << by;
        root.r.GetHandlePositionByName(p, Z(h.handle));
        EXPECT_LT((p - target).length(), kSolverTolerance) << h.handle << " by " << by;
    }
}

// What a mannequin's rebuild runs, a rig made over the character and its pose applied, moves no bone. A
// second rig over a character the first one posed (as after reading it back) is bound to the rest
// skeleton; solved from the bones it finds the handles where the first one had them and keeps the bones.
TEST(VelkorRigRoot, ARebuildMovesNoBone) {
    const auto character = Standing();
    Root first(character);
    const auto rest = BonePositions(first.r);
    ASSERT_TRUE(first.r.UpdatePose(true));
    EXPECT_LT(FarthestMove(first.r, rest), kSolverTolerance);
    V3d hand;
    first.r.GetHandlePositionByName(hand, Z("RightHand"));
    ASSERT_TRUE(first.r.SetHandlePositionByName(Z("RightHand"), hand + V3d(3, -2, 1.5)));
    ASSERT_TRUE(first.r.UpdatePose(true));
    const auto posed = BonePositions(first.r);
    Root second(character);
    EXPECT_LT(FarthestMove(second.r, posed), kSolverTolerance);
    ASSERT_TRUE(second.r.SolveFromBones(1));
    for (const HandleOnBone& h : kHandlesOnBones) {
        V3d a, b;
        first.r.GetHandlePositionByName(a, Z(h.handle));
        second.r.GetHandlePositionByName(b, Z(h.handle));
        EXPECT_LT((a - b).length(), kSolverTolerance) << h.handle;
    }
    ASSERT_TRUE(second.r.UpdatePose(true));
    EXPECT_LT(FarthestMove(second.r, posed), kSolverTolerance);
}

// Finite numbers whose products or sums overflow: each setter either refuses, leaving the rig as it was,
// or keeps every value finite, through the solve and the transfer to the bones too.
TEST(VelkorRigRoot, FiniteValuesThatOverflowAreRefusedOrKeptFinite) {
    for (const double v : {1e308, -1e308, 1e300, 1e39, 1e20}) {
        std::vector<Setter> setters = Setters();
        const auto node = [](VKCAniconRoot& r) { return r.FindNode(Z("n_hara_b")); };
        setters.push_back({"matrix blend past its end", [=](auto& r, double x) {
                               return r.BlendNodeLocalMatrix(node(r), WithElement(3, 2, x), 4.0);
                           }});
        setters.push_back({"matrix blend of the axes past their end", [=](auto& r, double x) {
                               return r.BlendNodeLocalMatrix(node(r), WithElement(0, 0, x), 4.0);
                           }});
        setters.push_back({"rotation blend past its end", [=](auto& r, double x) {
                               return r.BlendNodeLocalRotation(node(r), WithElement(0, 0, x), 4.0);
                           }});
        setters.push_back({"arm plane", [](auto& r, double x) {
                               r.SetArmPlane(0, V3d(x, 0, 0), V3d(0, x, 0), V3d(0, 0, x));
                               return true;
                           }});
        setters.push_back({"hand rotation, large",
                           [](auto& r, double x) { return r.SetHandRotation(0, WithElement(0, 0, x)) != 0; }});
        setters.push_back(
            {"offset rotation", [](auto& r, double x) { return r.SetOffsetMatrix(WithElement(0, 1, x), 1); }});
        for (const Setter& s : setters) {
            Root root(Standing());
            VKCAniconRoot& r = root.r;
            const auto before = RigState(r);
            ASSERT_TRUE(AllFinite(before));
            if (!s.set(r, v)) {
                EXPECT_EQ(RigState(r), before) << s.what << " refused " << v << " but changed the rig";
                continue;
            }
            EXPECT_TRUE(AllFinite(RigState(r))) << s.what << " took " << v;
            r.ApplyHandles();
            r.TransferToBones();
            EXPECT_TRUE(AllFinite(RigState(r))) << s.what << " took " << v << ", then the solve";
        }
    }
}

// The same drags on a character placed moved and turned: its bones stand where the place puts them, and each
// dragged bone still ends on its handle.
TEST(VelkorRigRoot, ReachableDragsEndAtTheirHandlesWhereverTheCharacterStands) {
    const std::vector<std::pair<HandleOnBone, V3d>> drags = {
        {{"RightHand", 2039}, V3d(3, -2, 1.5)}, {{"LeftHand", 2015}, V3d(-2, 3, -2)},
        {{"RightFoot", 2067}, V3d(0.5, 3, 2)},  {{"Center", 2002}, V3d(0, -2, 1)},
        {{"LeftHand", 2015}, V3d(-0.5, 0.25, 0)}, {{"LeftFoot", 2062}, V3d(0, 0.5, 0)},
        {{"RightHand", 2039}, V3d(0.1, 0, 0.1)},
    };
    const M44d places[] = {RySys::TranslationMatrix(V3d(40, 0, 12)),
                           RySys::MatrixFromEulerDegrees(0, 70, 0) * RySys::TranslationMatrix(V3d(40, 0, 12)),
                           RySys::MatrixFromEulerDegrees(20, 70, -30)};
    for (size_t k = 0; k < std::size(places); ++k)
        for (const auto& [h, by] : drags) {
            auto source = std::make_shared<VKC3DItem>();
            source->SetBoneRoot(velkortest::StandingSkeleton());
            const auto character = CreateDeformItem(source);
            character->SetWorldLocation(VKDLocation(places[k]));
            Root root(character);
            V3d standing;
            for (const testkit::StandingBone& b : testkit::StandingBones())
                if (b.number == h.bone) places[k].multVecMatrix(b.head, standing);
            ASSERT_LT((BoneWorld(root.r, h.bone) - standing).length(), 1e-9)
                << k << " " << h.handle << ": the bone does not stand where the place puts it";
            V3d p;
            root.r.GetHandlePositionByName(p, Z(h.handle));
            EXPECT_LT((BoneWorld(root.r, h.bone) - p).length(), kSolverTolerance) << k << " " << h.handle;
            // The drag in the character's own frame: the same reach as on the unplaced character.
            V3d turned;
            places[k].multDirMatrix(by, turned);
            const V3d target = p + turned;
            ASSERT_TRUE(root.r.SetHandlePositionByName(Z(h.handle), target));
            ASSERT_TRUE(root.r.UpdatePose(true));
            EXPECT_LT((BoneWorld(root.r, h.bone) - target).length(), kSolverTolerance)
                << k << " " << h.handle << " by " << by;
        }
}

// A joint rotation handed as a quaternion of another length turns the bone as its unit quaternion does:
// no bone is stretched, and each keeps its distance from its parent.
TEST(VelkorRigRoot, JointRotationsOfAnyLengthStretchNoBone) {
    const auto& bones = testkit::StandingBones();
    for (const double length : {3.0, 0.5, 1.001}) {
        Root root(Standing());
        VKCAniconRoot& r = root.r;
        for (const uint32_t number : {2002u, 2005u, 2013u}) {
            const int32_t joint = r.FindJointByBoneName(GetHumanoidBoneNameById(number).GetText(0));
            ASSERT_GE(joint, 0) << number;
            const Quatd q = Quatd(0.9, 0.1, 0.4, -0.1).normalized() * length;
            ASSERT_TRUE(r.SetJointRotation(joint, q.r, q.v.x, q.v.y, q.v.z));
        }
        const V3d hand = BoneWorld(r, 2015);
        ASSERT_EQ(r.TransferToBones(), 1);
        EXPECT_GT((BoneWorld(r, 2015) - hand).length(), 0.1) << "the joints turned the arm";
        for (const testkit::StandingBone& b : bones) {
            if (b.parent < 0) continue;
            const testkit::StandingBone& p = bones[size_t(b.parent)];
            EXPECT_NEAR((BoneWorld(r, b.number) - BoneWorld(r, p.number)).length(), (b.head - p.head).length(), 1e-6)
                << "length " << length << ": " << p.number << " to " << b.number;
        }
    }
}

namespace {

// A limb's end handle, the bones of its chain and the bone under which everything the drag may move hangs.
struct LimbDrag {
    HandleOnBone end;
    uint32_t upper, middle;
    V3d by;
};

const testkit::StandingBone& Numbered(const std::vector<testkit::StandingBone>& bones, uint32_t number) {
    for (const testkit::StandingBone& b : bones)
        if (b.number == number) return b;
    throw std::runtime_error("LimbDrag: no standing bone " + std::to_string(number));
}

bool Hangs(const std::vector<testkit::StandingBone>& bones, size_t i, uint32_t under) {
    for (int k = int(i); k >= 0; k = bones[size_t(k)].parent)
        if (bones[size_t(k)].number == under) return true;
    return false;
}

// A target the two-bone chain reaches with room to spare: neither stretched straight nor folded shut.
bool Reaches(const std::vector<testkit::StandingBone>& bones, const LimbDrag& d, const V3d& target) {
    const V3d a = Numbered(bones, d.upper).head, b = Numbered(bones, d.middle).head, c = Numbered(bones, d.end.bone).head;
    const double l1 = (b - a).length(), l2 = (c - b).length(), t = (target - a).length();
    constexpr double kRoom = 0.1;
    return t < l1 + l2 - kRoom && t > std::abs(l1 - l2) + kRoom;
}

} // namespace

// Every row of the standing skeleton's table, symmetric or not: the first pose round moves no bone; each
// reachable drag of a hand or foot ends at its handle, moves no bone outside that limb, and a rig rebuilt
// over the posed character and fitted to it moves none either.
TEST(VelkorRigRoot, EveryRowsDragsEndAtTheirHandlesAndMoveOnlyTheLimb) {
    const std::vector<LimbDrag> drags = {
        {{"RightHand", 2039}, 2037, 2038, V3d(3, -2, 1.5)},  {{"LeftHand", 2015}, 2013, 2014, V3d(-3, -2, 1.5)},
        {{"RightHand", 2039}, 2037, 2038, V3d(2, 3, -2)},    {{"LeftHand", 2015}, 2013, 2014, V3d(-2, 3, -2)},
        {{"RightHand", 2039}, 2037, 2038, V3d(-0.5, 0.3, 0)}, {{"LeftHand", 2015}, 2013, 2014, V3d(0.5, 0.3, 0)},
        {{"RightFoot", 2067}, 2065, 2066, V3d(0.5, 3, 2)},   {{"LeftFoot", 2062}, 2060, 2061, V3d(-0.5, 3, 2)},
        {{"RightFoot", 2067}, 2065, 2066, V3d(0, 0.5, 0)},   {{"LeftFoot", 2062}, 2060, 2061, V3d(0, 0.5, 0)},
    };
    size_t reached = 0;
    for (const testkit::StandingRow& row : testkit::StandingRows()) {
        const auto bones = testkit::StandingBones(row);
        {
            Root root(velkortest::StandingCharacter(row));
            ASSERT_TRUE(root.r.SolveFromBones(1));
            const auto rest = BonePositions(root.r);
            ASSERT_TRUE(root.r.UpdatePose(true));
            EXPECT_LT(FarthestMove(root.r, rest), kSolverTolerance) << row.what << ": the first pose round";
        }
        for (const LimbDrag& d : drags) {
            const auto character = velkortest::StandingCharacter(row);
            Root root(character);
            // As the character item does: the rig fitted to the pose the bones hold.
            ASSERT_TRUE(root.r.SolveFromBones(1));
            V3d p;
            root.r.GetHandlePositionByName(p, Z(d.end.handle));
            ASSERT_LT((BoneWorld(root.r, d.end.bone) - p).length(), kSolverTolerance) << row.what << " " << d.end.handle;
            const V3d target = p + d.by;
            if (!Reaches(bones, d, target)) continue;
            ++reached;
            const auto before = BonePositions(root.r);
            ASSERT_TRUE(root.r.SetHandlePositionByName(Z(d.end.handle), target));
            ASSERT_TRUE(root.r.UpdatePose(true));
            EXPECT_LT((BoneWorld(root.r, d.end.bone) - target).length(), kSolverTolerance)
                << row.what << ": " << d.end.handle << " by " << d.by << " ends "
                << (BoneWorld(root.r, d.end.bone) - target).length() << " off";
            const auto after = BonePositions(root.r);
            for (size_t i = 0; i < bones.size(); ++i) {
                if (Hangs(bones, i, d.upper)) continue;
                EXPECT_LT((after[i] - before[i]).length(), kSolverTolerance)
                    << row.what << ": " << d.end.handle << " by " << d.by << " moved bone " << bones[i].number;
            }
            Root second(character);
            EXPECT_LT(FarthestMove(second.r, after), kSolverTolerance) << row.what << ": the rebuild";
            ASSERT_TRUE(second.r.SolveFromBones(1));
            ASSERT_TRUE(second.r.UpdatePose(true));
            EXPECT_LT(FarthestMove(second.r, after), kSolverTolerance)
                << row.what << ": " << d.end.handle << " by " << d.by << ", the rebuilt rig's pose round";
        }
    }
    EXPECT_GT(reached, testkit::StandingRows().size() * 6) << "too few drags reach";
}

// A drag past what the limb reaches, on every row of the standing skeleton's table: the limb ends as near
// the handle as it reaches, straight toward it, and the pose update answers that it did not get there; the
// next update, with no handle moved since, answers true and moves no bone.
TEST(VelkorRigRoot, EveryRowsDragOutOfReachEndsAsNearAsItReachesAndSaysSo) {
    for (const testkit::StandingRow& row : testkit::StandingRows())
        for (const velkortest::LimbEnd& limb : velkortest::kLimbEnds) {
            Root root(velkortest::StandingCharacter(row));
            ASSERT_TRUE(root.r.SolveFromBones(1)) << row.what;
            const double length = velkortest::LimbLength(root.r.GetRootBone(), limb);
            ASSERT_GT(length, 0.0) << row.what << " " << limb.handle;
            const auto end = FindBoneByRecord(root.r.GetRootBone(), GetHumanoidBoneNameById(limb.bone));
            ASSERT_TRUE(end) << limb.handle;
            const auto top = end->GetParent()->GetParent();
            V3d p;
            root.r.GetHandlePositionByName(p, Z(limb.handle));
            const V3d head = std::as_const(*top).GetWorldLocation().GetPosition();
            const V3d target = head + (p - head).normalized() * (2.0 * length);
            ASSERT_TRUE(root.r.SetHandlePositionByName(Z(limb.handle), target));
            const std::string what = std::string(row.what) + ": " + limb.handle + " dragged out of reach";
            EXPECT_FALSE(root.r.UpdatePose(true)) << what << " answers that it got there";
            const V3d reached = BoneWorld(root.r, limb.bone) - std::as_const(*top).GetWorldLocation().GetPosition();
            const V3d toward = target - std::as_const(*top).GetWorldLocation().GetPosition();
            EXPECT_GT(reached.length(), 0.99 * length) << what << ": the limb is not stretched toward it";
            EXPECT_GT(reached.normalized().dot(toward.normalized()), std::cos(M_PI / 180.0))
                << what << ": the limb does not point at it";
            const auto before = BonePositions(root.r);
            EXPECT_TRUE(root.r.UpdatePose(true)) << what << ", then updated again";
            EXPECT_LT(FarthestMove(root.r, before), kSolverTolerance) << what << ", then updated again";
        }
}

// A rig made over a character whose limb a drag past its reach left stretched (an arm turns its shoulder
// with it): a drag of that limb back to where it stood answers true only where the bone ends on its handle.
TEST(VelkorRigRoot, EveryRowsDragOnARigMadeOverAStretchedLimbAnswersTrueOnlyOnItsHandle) {
    for (const testkit::StandingRow& row : testkit::StandingRows())
        for (const velkortest::LimbEnd& limb : velkortest::kLimbEnds) {
            const auto character = velkortest::StandingCharacter(row);
            V3d p;
            {
                Root first(character);
                ASSERT_TRUE(first.r.SolveFromBones(1)) << row.what;
                const double length = velkortest::LimbLength(first.r.GetRootBone(), limb);
                const auto end = FindBoneByRecord(first.r.GetRootBone(), GetHumanoidBoneNameById(limb.bone));
                ASSERT_TRUE(end) << limb.handle;
                const V3d head = std::as_const(*end->GetParent()->GetParent()).GetWorldLocation().GetPosition();
                first.r.GetHandlePositionByName(p, Z(limb.handle));
                const V3d target = head + ((p - head).normalized() + V3d(0.2, 0.1, 0.3)).normalized() * (2.0 * length);
                ASSERT_TRUE(first.r.SetHandlePositionByName(Z(limb.handle), target));
                ASSERT_FALSE(first.r.UpdatePose(true)) << row.what << " " << limb.handle;
            }
            Root second(character);
            ASSERT_TRUE(second.r.SolveFromBones(1)) << row.what;
            ASSERT_TRUE(second.r.UpdatePose(true)) << row.what;
            ASSERT_TRUE(second.r.SetHandlePositionByName(Z(limb.handle), p));
            if (second.r.UpdatePose(true)) {
                EXPECT_LT((BoneWorld(second.r, limb.bone) - p).length(), kSolverTolerance)
                    << row.what << ": " << limb.handle << " dragged back answers true "
                    << (BoneWorld(second.r, limb.bone) - p).length() << " off";
            }
        }
}

// A drag past the limb's reach, then a pose update that does not write the bones (as taking the pose does),
// then one that does: the bones take the drag on the second, and it answers that they did not reach it.
TEST(VelkorRigRoot, EveryRowsDragOutOfReachAnswersFalseWhenItReachesTheBones) {
    for (const testkit::StandingRow& row : testkit::StandingRows())
        for (const velkortest::LimbEnd& limb : velkortest::kLimbEnds) {
            Root root(velkortest::StandingCharacter(row));
            ASSERT_TRUE(root.r.SolveFromBones(1)) << row.what;
            V3d p;
            root.r.GetHandlePositionByName(p, Z(limb.handle));
            const V3d target = p + V3d(0, 1000, 0);
            ASSERT_TRUE(root.r.SetHandlePositionByName(Z(limb.handle), target));
            const std::string what = std::string(row.what) + ": " + limb.handle + " dragged out of reach";
            EXPECT_FALSE(root.r.UpdatePose(false)) << what;
            EXPECT_FALSE(root.r.UpdatePose(true)) << what << ", updated again with the bones, answers success "
                                                  << (BoneWorld(root.r, limb.bone) - target).length() << " off";
            EXPECT_TRUE(root.r.UpdatePose(true)) << what << ", then the bones updated a second time";
        }
}

namespace {

// Where the character's own bone stands, in the item's world.
V3d ItemBoneWorld(const std::shared_ptr<VKIDeformItem>& character, uint32_t number) {
    const auto bone = FindBoneByRecord(character->GetBoneRootNode(), GetHumanoidBoneNameById(number));
    return bone ? std::as_const(*bone).GetWorldLocation().GetPosition() : V3d(1e300, 0, 0);
}

} // namespace

// An item scale the bones ignore (0.0001 or less) is ignored by the rig too, and one they apply is applied:
// the handles sit on their bones and each drag ends at its handle.
TEST(VelkorRigRoot, TheRigConvertsWithTheScaleTheBonesApply) {
    for (const double scale : {0.0, 0.0001, -1.0, 0.00005, 2.0, 0.5}) {
        for (const HandleOnBone& h : kHandlesOnBones) {
            const auto character = Standing();
            character->SetScale(scale);
            Root root(character);
            V3d p;
            root.r.GetHandlePositionByName(p, Z(h.handle));
            EXPECT_LT((p - ItemBoneWorld(character, h.bone)).length(), kSolverTolerance)
                << "scale " << scale << ": " << h.handle << " at " << p << ", its bone at " << ItemBoneWorld(character, h.bone);
            if (std::string(h.handle) == "Breast") continue;
            // Toward the middle: the arms stand stretched out.
            const V3d target = p + V3d(p.x > 0.0 ? -0.5 : 0.5, 0.5, 0.3);
            ASSERT_TRUE(root.r.SetHandlePositionByName(Z(h.handle), target));
            ASSERT_TRUE(root.r.UpdatePose(true));
            EXPECT_LT((ItemBoneWorld(character, h.bone) - target).length(), kSolverTolerance)
                << "scale " << scale << ": " << h.handle << " ends " << (ItemBoneWorld(character, h.bone) - target).length()
                << " off";
        }
    }
}

// A joint rotation handed as a quaternion of any length poses every bone as its unit quaternion does; one
// of no length has no direction and is refused.
TEST(VelkorRigRoot, AJointQuaternionOfAnyLengthPosesAsItsUnitOne) {
    const Quatd unit = Quatd(0.6, 0.2, -0.5, 0.3).normalized();
    for (const double length : {0.1, 0.001, 10.0, 1e6}) {
        Root plain(Standing()), scaled(Standing());
        for (const uint32_t number : {2002u, 2038u, 2061u}) {
            const int32_t joint = plain.r.FindJointByBoneName(GetHumanoidBoneNameById(number).GetText(0));
            ASSERT_GE(joint, 0) << number;
            const Quatd q = unit * length;
            ASSERT_TRUE(plain.r.SetJointRotation(joint, unit.r, unit.v.x, unit.v.y, unit.v.z));
            ASSERT_TRUE(scaled.r.SetJointRotation(joint, q.r, q.v.x, q.v.y, q.v.z));
        }
        ASSERT_EQ(plain.r.TransferToBones(), 1);
        ASSERT_EQ(scaled.r.TransferToBones(), 1);
        for (const testkit::StandingBone& b : testkit::StandingBones()) {
            const auto a = FindBoneByRecord(plain.r.GetRootBone(), GetHumanoidBoneNameById(b.number));
            const auto c = FindBoneByRecord(scaled.r.GetRootBone(), GetHumanoidBoneNameById(b.number));
            ASSERT_TRUE(a && c) << b.number;
            const Quatd qa = std::as_const(*a).GetWorldLocation().GetRotation().normalized();
            const Quatd qc = std::as_const(*c).GetWorldLocation().GetRotation().normalized();
            const double degrees = 2.0 * std::acos(std::min(1.0, std::abs(qa ^ qc))) * 180.0 / M_PI;
            EXPECT_LT(degrees, 1e-4) << "length " << length << ": bone " << b.number << " turned " << degrees
                                     << " degrees from the unit quaternion's pose";
            EXPECT_LT((BoneWorld(plain.r, b.number) - BoneWorld(scaled.r, b.number)).length(), 1e-9)
                << "length " << length << ": bone " << b.number;
        }
    }
    Root root(Standing());
    EXPECT_FALSE(root.r.SetJointRotation(0, 0.0, 0.0, 0.0, 0.0));
}

// The proportions handed back as they were read change nothing: each side keeps its own limbs.
TEST(VelkorRigRoot, BoneInfoGivenBackMovesNoBoneOfAnAsymmetricBody) {
    for (const testkit::StandingRow& row : testkit::StandingRows()) {
        Root root(velkortest::StandingCharacter(row));
        ASSERT_TRUE(root.r.SolveFromBones(1));
        const auto rest = BonePositions(root.r);
        ASSERT_TRUE(root.r.SetBoneInfo(root.r.GetBoneInfo()));
        ASSERT_TRUE(root.r.UpdatePose(true));
        EXPECT_LT(FarthestMove(root.r, rest), kSolverTolerance) << row.what;
    }
}
