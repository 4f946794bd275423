// The humanoid and three-spine solvers: their node graphs, proportions, the default pose, the aim
// frames and the soft reach limit, the switches and the ground clamp, the offset pass, the reference
// solver, and degenerate targets, as tables where the cases share a shape.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "velkor/core/tests/VelkorTestKit.h"
#include "velkor/rig/tests/SkeletonPoseHelpers.h"
#include "velkor/rig/RySkeleton.h"
#include "velkor/rig/RySkeleton3Sebo.h"

using namespace Velkor::RySys;
using namespace rigtest;
using N3DCore::N3DString;
using velkortest::ExpectNear;
using velkortest::MatrixFields;

namespace {

// A solver with the default body standing in its default pose.
template <class T> void Stand(T& s) {
    // BuildNodes has to come first, since the other two calls write into the nodes it makes.
    // ResetPose comes last because it places the targets from the proportion values that
    // SetProportions has just written.
    s.BuildNodes();
    s.SetProportions(GetDefaultSkeletonProportions());
    s.ResetPose(0.0f, 0.0f);
}

// ASSERT_TRUE leaves only this helper, at the first non-finite number. The calling test runs on,
// marked as failed, and the message names the case and the node.
void ExpectFinite(const Skeleton& s, const std::string& what) {
    for (const auto& node : s.GetNodes())
        for (double v : MatrixFields(node->World()))
            ASSERT_TRUE(std::isfinite(v)) << what << ": " << node->GetName().ToStdString();
}

} // namespace

TEST(VelkorRigRySkeleton, BuildsTheTableRowsWithTheirParents) {
    RySkeleton s;
    // The count is a property of the class and is answered before BuildNodes has made a single
    // node.
    EXPECT_EQ(s.GetNodeCount(), 158);
    EXPECT_EQ(s.AsRySkeleton(), &s);
    EXPECT_EQ(s.AsRySkeleton3Sebo(), nullptr);
    EXPECT_EQ(s.AsSkeletonAvatar(), nullptr);
    s.BuildNodes();
    ASSERT_EQ(s.GetNodes().size(), 158u);
    // Node k must carry the name of row k, because other code reaches nodes by bare index, such as
    // GetNode(164) or CopyNodeLocal(37, ...). Inserting a row in the middle would shift every
    // index after it.
    for (size_t k = 0; k < 158; ++k) EXPECT_TRUE(s.GetNodes()[k]->GetName().Equals(RigNodeTable()[k].name)) << k;
    EXPECT_EQ(At(s, "j_kosi").GetParent(), &At(s, "c_kosi"));
    // The mended row: the left ankle hangs from the left shin.
    EXPECT_EQ(At(s, "e_asi_l").GetParent(), &At(s, "j_hiza_l"));
    // Being without a parent holds for this solver only. In the three-spine solver kubi_rot and
    // dd_t_sako_r hang from e_sebo_t, while SW_t_sako_r stays parentless.
    for (const char* parentless :
         {"PROTO", "SW_t_sako_r", "kubi_rot", "dd_t_sako_r", "dd_t_sako_l", "d_hiji_r_a", "n_hiji_r", "SW_t_sako_l"})
        EXPECT_EQ(At(s, parentless).GetParent(), nullptr) << parentless;
    // The comparison is exact, so the expected value goes through float as well: 2.1f widened to
    // double is about 2.0999999, not 2.1. These lengths are already there before SetProportions
    // has been called.
    EXPECT_EQ(Length(s, "j_mune"), double(2.1f));
    EXPECT_EQ(Length(s, "j_kosi"), double(1.0963f));
}

TEST(VelkorRigRySkeleton, ThreeSpineSolverAddsSevenRowsUnderTheChest) {
    RySkeleton3Sebo s;
    EXPECT_EQ(s.GetNodeCount(), 165);
    EXPECT_EQ(s.AsRySkeleton3Sebo(), &s);
    s.BuildNodes();
    ASSERT_EQ(s.GetNodes().size(), 165u);
    EXPECT_EQ(At(s, "kubi_rot").GetParent(), &At(s, "e_sebo_t"));
    EXPECT_EQ(At(s, "j_sebo_b").GetParent(), &At(s, "c_mune"));
    EXPECT_EQ(At(s, "SW_t_sako_r").GetParent(), nullptr);
    // Chest length 2.1: a third for each spine bone, the chest bone keeps the whole.
    for (const char* bone : {"j_sebo_b", "j_sebo_m", "j_sebo_t"}) EXPECT_NEAR(Length(s, bone), 0.7, 1e-7) << bone;
    EXPECT_EQ(Length(s, "j_mune"), double(2.1f));
    // The lookup is a free function that needs no solver. The extra spine rows follow the 158
    // common ones, so they take 158 to 164 and the common indices stay valid for both solvers. An
    // unknown name gives -1.
    const struct {
        const char* name;
        int32_t index;
    } lookups[] = {{"t_m_sebo", 164}, {"j_sebo_b", 158}, {"PROTO", 0}, {"chn_tuma_r_len", 157}, {"no_such_node", -1}};
    for (const auto& l : lookups) EXPECT_EQ(FindSkeletonNodeIndex(N3DString(l.name)), l.index) << l.name;
}

TEST(VelkorRigRySkeleton, SetProportionsWritesLengthsRecordAndMirrors) {
    RySkeleton s;
    s.BuildNodes();
    SkeletonProportions p = GetDefaultSkeletonProportions();
    // The record and the proportion values are numbered differently: record entry 14 becomes the
    // length of j_kata_r and proportion value 8, and entry 15 the length of j_ude_r and proportion
    // value 9.
    p.values[14] = 2.5;
    p.values[15] = 2.2;
    s.SetProportions(p);
    EXPECT_EQ(Length(s, "j_kata_r"), 2.5);
    EXPECT_EQ(Length(s, "j_ude_r"), 2.2);
    EXPECT_EQ(s.ProportionValue(8).Get(), 2.5);
    EXPECT_EQ(s.ProportionValue(9).Get(), 2.2);
    EXPECT_EQ(s.GetStoredProportions().values, p.values);
    // Entries that no proportion value mirrors stay 0.
    for (int32_t k : {11, 18, 19, 20, 24}) EXPECT_EQ(s.ProportionValue(k).Get(), 0.0) << k;
    // Row 3 of a matrix holds its translation, so [3][2] is z and [3][1] is y. Some record entries
    // end up as one component of an offset node instead of a bone length.
    EXPECT_EQ(At(s, "ofs_kubi_len").Local()[3][2], p.values[38]);
    EXPECT_EQ(At(s, "chn_tuma_l_len").Local()[3][1], p.values[34]);
}

TEST(VelkorRigRySkeleton, BlendProportionsAtTheEndWeights) {
    RySkeleton s;
    s.BuildNodes();
    const SkeletonProportions start = GetDefaultSkeletonProportions();
    s.SetProportions(start);
    SkeletonProportions other = start;
    // Each entry moves by a different amount, 0.62 for entry 12 and 0.63 for entry 13, so a blend
    // that read a neighbouring entry would give a wrong number.
    for (size_t i = 0; i < other.values.size(); ++i) other.values[i] += 0.5 + 0.01 * double(i);
    // The checks are exact, so weight 0 must give back the start values and weight 1 the other
    // record without rounding error.
    s.BlendProportions(other, 0.0f);
    EXPECT_EQ(Length(s, "j_kata_l"), start.values[12]);
    EXPECT_EQ(At(s, "chn_mune_len").Local()[3][0], start.values[1]);
    s.BlendProportions(other, 1.0f);
    EXPECT_EQ(Length(s, "j_kata_l"), other.values[12]);
    EXPECT_EQ(At(s, "ofs_kubi_len").Local()[3][1], other.values[37]);
    // The second lengths of the two-bone chains are not blended.
    EXPECT_EQ(At(s, "chn_kata_l_len").Local()[3][1], start.values[13]);
    // Entry 13 keeps its start value here although the weight is 1, both as the bone length and as
    // the y of chn_kata_l_len, so the two places stay in step.
    EXPECT_EQ(Length(s, "j_ude_l"), start.values[13]);
    EXPECT_EQ(At(s, "chn_momo_r_len").Local()[3][1], start.values[29]);
    // A blend neither stores the record nor moves the proportion values.
    EXPECT_EQ(s.GetStoredProportions().values, start.values);
    EXPECT_EQ(s.ProportionValue(1).Get(), start.values[1]);
}

TEST(VelkorRigRySkeleton, ResetPoseOfAZeroBodyPutsTargetsAtTheOrigin) {
    RySkeleton plain;
    RySkeleton3Sebo spine;
    // The cast gives both list elements the same pointer type. Without it the type of the braced
    // list could not be deduced.
    for (RySkeleton* s : {&plain, static_cast<RySkeleton*>(&spine)}) {
        s->BuildNodes();
        SkeletonProportions zero;
        s->SetProportions(zero);
        // The nodes first get an origin that is not zero. Otherwise a ResetPose that skipped them
        // would pass unnoticed.
        for (const char* name : {"t_mata_r", "t_hiza_l", "SW_asi_r", "SW_te_l"}) SetOrigin(At(*s, name), V3d(1, 2, 3));
        // Node 164 exists only in the three-spine solver, so the size is tested before the index
        // is used.
        if (s->GetNodes().size() > 164) SetOrigin(*s->GetNode(164), V3d(1, 2, 3));
        s->ResetPose(0.0f, 0.0f);
        // With every length zero, what remains is the part of the pose that does not scale with
        // the body: the neck target 10 behind, the two face nodes 5 out and SW_kubi at 0.5,
        // halfway between its two settings.
        const struct {
            const char* name;
            V3d at;
        } expected[] = {{"t_hara", V3d(0, 0, 0)},   {"t_mune", V3d(0, 0, 0)},  {"t_te_r", V3d(0, 0, 0)},
                        {"t_te_l", V3d(0, 0, 0)},   {"t_asi_r", V3d(0, 0, 0)}, {"t_asi_l", V3d(0, 0, 0)},
                        {"t_kubi", V3d(0, 0, -10)}, {"dir_kao", V3d(0, 5, 0)}, {"upv_kao", V3d(5, 0, 0)},
                        {"SW_kubi", V3d(0, 0.5, 0)}, {"t_mata_r", V3d(0, 0, 0)}, {"t_hiza_l", V3d(0, 0, 0)},
                        {"SW_asi_r", V3d(0, 0, 0)},  {"SW_te_l", V3d(0, 0, 0)}};
        for (const auto& e : expected) {
            const V3d at = Origin(At(*s, e.name).Local());
            EXPECT_NEAR((at - e.at).length(), 0.0, 1e-12) << e.name;
        }
    }
    EXPECT_EQ(Origin(spine.GetNode(164)->Local()), V3d(0, 0, 0));
}

TEST(VelkorRigRySkeleton, ResetPoseStandsTheDefaultBody) {
    RySkeleton s;
    Stand(s);
    const auto v = [&](int k) { return s.ProportionValue(k).Get(); };
    const double pelvis = Origin(At(s, "t_hara").Local()).y;
    // Proportion value 1 is the height of the chest target above the pelvis target.
    EXPECT_NEAR(Origin(At(s, "t_mune").Local()).y, pelvis + v(1), 1e-12);
    // The right hand lies an arm's length out of the right shoulder; the left mirrors it.
    const V3d right = Origin(At(s, "t_te_r").Local()), left = Origin(At(s, "t_te_l").Local());
    EXPECT_NEAR(right.x, -left.x, 1e-12);
    EXPECT_NEAR(right.y, left.y, 1e-12);
    // A raised arm angle lifts both hands equally.
    s.ResetPose(0.0f, 30.0f);
    const V3d raisedR = Origin(At(s, "t_te_r").Local()), raisedL = Origin(At(s, "t_te_l").Local());
    EXPECT_GT(raisedR.y, right.y);
    EXPECT_NEAR(raisedR.y, raisedL.y, 1e-12);
    // The straight arm turns about the shoulder, so the hand rises by arm length times the sine of
    // the angle. At 30 degrees the sine is 0.5, which lifts the hand by half of v(8) + v(9).
    EXPECT_NEAR(raisedR.y - right.y, (v(8) + v(9)) * std::sin(30.0 * kDegreesToRadians), 1e-12);
    // The height offset moves every height target by the same amount.
    s.ResetPose(1.5f, 0.0f);
    // The pelvis height was read from the first pose, and two resets have run since. An exact rise
    // of 1.5 shows that ResetPose sets positions afresh and does not add to the current ones.
    EXPECT_NEAR(Origin(At(s, "t_hara").Local()).y, pelvis + 1.5, 1e-12);
    EXPECT_NEAR(Origin(At(s, "t_kubi").Local()).z, -10.0, 1e-12);
}

TEST(VelkorRigRySkeleton, AimFrameWithTheOriginOnTheAimPoint) {
    const V3d o(1, 2, 3);
    // Neither the aim direction nor the up hint has any length here, so nothing can be normalized.
    // The frame falls back to the unit axes and still sits at the origin point.
    const M44d m = MakeAimFrameWithUp(o, o, V3d(0, 0, 0));
    EXPECT_EQ(Axis(m, 0), V3d(1, 0, 0));
    EXPECT_EQ(Axis(m, 1), V3d(0, 1, 0));
    EXPECT_EQ(Axis(m, 2), V3d(0, 0, 1));
    EXPECT_EQ(Origin(m), o);
    // The aim gives x = (0, 1, 0) and the side hint becomes z = (1, 0, 0). Then y is z cross x,
    // which is (0, 0, 1).
    const M44d side = MakeAimFrameWithSide(V3d(0, 0, 0), V3d(0, 3, 0), V3d(1, 0, 0));
    EXPECT_EQ(Axis(side, 0), V3d(0, 1, 0));
    EXPECT_EQ(Axis(side, 1), V3d(0, 0, 1));
    // Here the aim runs along y and the hint (1, 0, 0) becomes x, so z is x cross y, again (0, 0,
    // 1). Swapping this function with the side variant would turn a bone by a quarter circle.
    const M44d alongY = MakeAimFrameAlongY(V3d(0, 0, 0), V3d(0, 3, 0), V3d(1, 0, 0));
    EXPECT_EQ(Axis(alongY, 1), V3d(0, 1, 0));
    EXPECT_EQ(Axis(alongY, 2), V3d(0, 0, 1));
    EXPECT_EQ(Axis(alongY, 0), V3d(1, 0, 0));
    M44d x;
    MakeRotationX(x, kHalfTurn);
    // Turning by kHalfTurn about x carries y onto z, which is 90 degrees, and fixes the sign of
    // the rotation for vectors multiplied from the left.
    EXPECT_NEAR((TransformDirection(V3d(0, 1, 0), x) - V3d(0, 0, 1)).length(), 0.0, 1e-7);
}

TEST(VelkorRigRySkeleton, LimitReachTable) {
    RySkeleton s;
    // LimitReach depends on the switch and its arguments alone, so this solver is used without any
    // nodes.
    s.SoftReach().Set(true);
    // The limb is 10 long. At 9.9 the target stays where it is; at 10.4 it is drawn back to about
    // 9.95 and the excess is about 0.0625. A movedTo of -1 means that the exact distance is not
    // checked, only the common bound below.
    const struct {
        double distance, movedTo, excess, tolerance;
    } cases[] = {{9.9, 9.9, 0.0, 0.0}, {10.4, 9.95, 0.0625, 0.002}, {13.9, -1.0, 1.5, 0.0}};
    const V3d direction = V3d(1, 2, 2).normalized();
    for (const auto& c : cases) {
        V3d target = direction * c.distance;
        // Starting at -1 proves that LimitReach writes the excess even when the answer is 0.
        double excess = -1.0;
        s.LimitReach(excess, target, V3d(0, 0, 0), 10.0);
        EXPECT_NEAR(excess, c.excess, c.tolerance) << c.distance;
        if (c.movedTo >= 0) {
            EXPECT_NEAR(target.length(), c.movedTo, 0.002 + c.tolerance) << c.distance;
        }
        // The bound is strict: however far the target lies, the limb never becomes fully straight
        // while soft reach is on.
        EXPECT_LT(target.length(), 10.0) << c.distance;
        // The target slides along the line from the root, so only its distance may change. The
        // direction (1, 2, 2) over 3 has three components that are not zero, so a slip in one axis
        // would show.
        EXPECT_NEAR((target.normalized() - direction).length(), 0.0, 1e-12) << c.distance;
    }
    s.SoftReach().Set(false);
    V3d far = direction * 13.9;
    double excess = -1.0;
    // With soft reach off, a target 3.9 beyond the limb is left exactly in place, and the excess
    // is still written, as 0.
    s.LimitReach(excess, far, V3d(0, 0, 0), 10.0);
    EXPECT_EQ(excess, 0.0);
    EXPECT_EQ(far, direction * 13.9);
}

TEST(VelkorRigRySkeleton, SignedAngleAboutTheReferenceAxis) {
    const V3d x(1, 0, 0), y(0, 1, 0);
    const double right = 57.29578f * std::acos(0.0);
    // The sign comes from the reference axis: x cross y points along +z, so the angle is +90 about
    // (0, 0, 1) and -90 about (0, 0, -1).
    EXPECT_NEAR(SignedAngle(x, y, V3d(0, 0, 1)), right, 1e-5);
    EXPECT_NEAR(SignedAngle(x, y, V3d(0, 0, -1)), -right, 1e-5);
    EXPECT_EQ(SignedAngle(x, x, V3d(0, 0, -1)), 0.0);
    // Opposite vectors have a zero cross product and so no side to take a sign from. The result
    // must be +180, neither 0 nor -180.
    EXPECT_NEAR(SignedAngle(x, -x, V3d(0, 0, 1)), 180.0, 1e-4);
}

TEST(VelkorRigRySkeleton, LimbResultsStartAtZeroAndYawFollowsThePelvis) {
    RySkeleton s;
    for (int32_t k = 0; k < kLimbResultCount; ++k) EXPECT_EQ(s.GetLimbResult(k), 0.0) << k;
    Stand(s);
    SetOrigin(At(s, "t_hara"), V3d(0.3, 7.0, -0.4));
    s.Solve(0.0f);
    // The yaw node takes x and z from the pelvis target but not its height: 7.0 is replaced by the
    // constant 0.001f.
    EXPECT_EQ(Origin(At(s, "y_ang").World()), V3d(0.3, double(0.001f), -0.4));
    ExpectFinite(s, "standing");
}

TEST(VelkorRigRySkeleton, FootSwitchSelectsWorldChainShinChainOrTheirBlend) {
    RySkeleton s;
    Stand(s);
    // The two chains get clearly different rotations, so picking the wrong one cannot pass by
    // accident.
    At(s, "n_asi_r_a").Local() = MatrixFromEulerDegrees(10, 20, 30);
    At(s, "ln_asi_r_a").Local() = MatrixFromEulerDegrees(90, -90, 0);
    // The switch is the y of the node's translation and acts as a weight held between 0 and 1: -1
    // behaves like 0 and 2 like 1.
    const struct {
        double value;
        int form; // 0 world chain, 1 shin chain, 2 blend
    } cases[] = {{0.0, 0}, {-1.0, 0}, {1.0, 1}, {2.0, 1}, {0.5, 2}};
    for (const auto& c : cases) {
        SetOrigin(At(s, "SW_asi_r"), V3d(0, c.value, 0));
        s.Solve(0.0f);
        const M44d world = At(s, "n_asi_r_c").World(), shin = At(s, "ln_asi_r_c").World();
        M44d expected = c.form == 0 ? world : shin;
        if (c.form == 2) {
            // BlendFrame writes its result into the first argument, so expected must start as the
            // world chain before the shin chain is mixed in.
            expected = world;
            BlendFrame(expected, shin, 0.5);
        }
        const M44d& foot = At(s, "d_kaka_r").World();
        for (int r = 0; r < 3; ++r)
            EXPECT_NEAR((Axis(foot, r) - Axis(expected, r)).length(), 0.0, 1e-12) << c.value << " row " << r;
        // The switch governs rotation only. Whatever its value, the foot stays at the ankle, or
        // the leg would come apart.
        EXPECT_EQ(Origin(foot), Origin(At(s, "e_asi_r").World())) << c.value;
    }
}

TEST(VelkorRigRySkeleton, KneeSwitchMovesThePoleOntoTheKneeTargetLine) {
    RySkeleton s;
    Stand(s);
    SetOrigin(At(s, "t_hiza_r"), V3d(2.0, 0.0, 3.0));
    // Lifting the foot target bends the leg, so that thigh and shin span a plane whose normal can
    // be tested.
    SetOrigin(At(s, "t_asi_r"), Origin(At(s, "t_asi_r").Local()) + V3d(0.0, 2.5, 0.5));
    const struct {
        double value;
        bool onTargetLine;
    } cases[] = {{0.0, false}, {1.0, true}};
    for (const auto& c : cases) {
        SetOrigin(At(s, "SW_hiza_r"), V3d(0, c.value, 0));
        s.Solve(0.0f);
        // Vectors multiply from the left, so a local matrix stands before its parent's world
        // matrix. Reversing the product would give another frame.
        const M44d thighFrame = At(s, "c_momo_r").Local() * At(s, "d_hiza_r_a").World();
        const V3d behind = TransformPoint(V3d(0, 0, -5), thighFrame);
        const V3d kneeTarget = Origin(At(s, "t_hiza_r").World());
        const V3d root = Origin(At(s, "e_mata_r").World());
        // The z axis of the thigh bone is the normal of the leg's plane. The pole lies in that
        // plane exactly when the dot product of the normal with the line from root to pole is 0.
        const V3d normal = Axis(At(s, "j_momo_r").World(), 2);
        if (!c.onTargetLine) {
            EXPECT_NEAR(normal.dot(behind - root), 0.0, 1e-9);
        } else {
            // The pole is the knee target's projection on the line from the point behind toward it.
            const M44d a = MakeAimFrameWithSide(behind, kneeTarget, Axis(thighFrame, 2));
            // In the frame that aims at the knee target, x is the distance along the line. Keeping
            // x alone and going back to world space gives the projection.
            const V3d f = TransformPoint(kneeTarget, InverseOrIdentity(a));
            const V3d pole = behind + Axis(a, 0) * f.x;
            EXPECT_NEAR((pole - kneeTarget).length(), 0.0, 1e-9);
            EXPECT_NEAR(normal.dot(pole - root), 0.0, 1e-9);
        }
    }
}

TEST(VelkorRigRySkeleton, HandSwitchSelectsForearmChainOrWorldChain) {
    RySkeleton s;
    Stand(s);
    At(s, "n_te_r_a").Local() = MatrixFromEulerDegrees(0, 30, 0);
    At(s, "gn_te_r_a").Local() = MatrixFromEulerDegrees(40, 0, 10);
    // The world chain needs this extra turn of -90 degrees about x before it can be compared with
    // the hand bone. The forearm chain is compared as it is.
    const M44d handAxis = MatrixFromEulerDegrees(-90, 0, 0);
    for (double value : {0.0, 0.5, 1.0}) {
        SetOrigin(At(s, "SW_te_r"), V3d(0, value, 0));
        s.Solve(0.0f);
        const M44d forearm = At(s, "n_te_r_b").World();
        const M44d world = handAxis * (At(s, "gn_te_r_c").Local() * At(s, "gn_te_r_b").World());
        M44d expected = value == 0.0 ? forearm : world;
        if (value == 0.5) {
            expected = forearm;
            BlendFrame(expected, world, 0.5);
        }
        const M44d& hand = At(s, "j_te_r").World();
        for (int r = 0; r < 3; ++r)
            EXPECT_NEAR((Axis(hand, r) - Axis(expected, r)).length(), 0.0, 1e-12) << value << " row " << r;
        // As with the foot, only the rotation is switched. The hand's origin is the end of the
        // forearm in all three cases.
        EXPECT_EQ(Origin(hand), Origin(At(s, "e_te_r").World())) << value;
    }
}

TEST(VelkorRigRySkeleton, GroundClampLiftsTheToeAim) {
    RySkeleton s;
    Stand(s);
    // The second toe reference well below the ground.
    At(s, "TY_R").Local() = MatrixFromEulerDegrees(0, 0, 0);
    SetOrigin(At(s, "TY_R"), V3d(0, -3.0, 0));
    // Clearing y and z leaves the toe's length on its x axis alone, which the check of the toe end
    // below relies on.
    SetOrigin(At(s, "chn_tuma_r_len"), V3d(Origin(At(s, "chn_tuma_r_len").Local()).x, 0.0, 0.0));
    // The clamp works on the height after scale and translation, so the lowest aim is the y where
    // y * scale + translation is 0. With scale 2 and translation 1 that is -0.5. A scale of 0
    // cannot be divided by and gives 0.
    const struct {
        bool clamp;
        double scaleY, translationY;
        double aimY; // NaN: the second toe reference itself
    } cases[] = {{false, 1.0, 0.0, std::numeric_limits<double>::quiet_NaN()},
                 {true, 1.0, 0.0, 0.0},
                 {true, 2.0, 1.0, -0.5},
                 {true, 0.0, 3.0, 0.0}};
    for (const auto& c : cases) {
        s.SetGroundClamp(c.clamp);
        s.SetScale(V3d(1.0, c.scaleY, 1.0));
        s.SetTranslation(V3d(0.0, c.translationY, 0.0));
        s.Solve(0.0f);
        const M44d& toe = At(s, "j_tuma_r").World();
        V3d aim = Origin(At(s, "TY_R").World());
        // The reference must lie below every clamp height in the table, the lowest being -0.5.
        // Otherwise the clamp would have nothing to lift and the rows would prove nothing.
        ASSERT_LT(aim.y, -0.5);
        if (!std::isnan(c.aimY)) aim.y = c.aimY;
        EXPECT_NEAR((Axis(toe, 0) - (aim - Origin(toe)).normalized()).length(), 0.0, 1e-12)
            << c.clamp << " " << c.scaleY;
        const double toeLength = Origin(At(s, "chn_tuma_r_len").Local()).x;
        EXPECT_NEAR((Origin(At(s, "e_tuma_r").World()) - Origin(toe) - Axis(toe, 0) * toeLength).length(), 0.0,
                    1e-12);
    }
    EXPECT_TRUE(s.IsGroundClamp());
    BoolObj off(false);
    s.SetGroundClampObj(off);
    EXPECT_FALSE(s.GetGroundClampObj().Get());
}

TEST(VelkorRigRySkeleton, NeckSwitchAimsAtTheNeckTargetOrBelowTheChest) {
    RySkeleton s;
    Stand(s);
    for (double h : {1.0, 0.0}) {
        SetOrigin(At(s, "SW_kubi"), V3d(0, h, 0));
        s.Solve(0.0f);
        const M44d& neck = At(s, "j_kubi").World();
        M44d chest = At(s, "e_mune").World();
        const V3d base = TransformPoint(Origin(At(s, "ofs_kubi_len").Local()), chest);
        // With the switch at 0 the aim point lies ten chest lengths down the chest's y axis from
        // the neck base, so the direction follows the chest and not the neck target.
        const V3d aim = h == 1.0 ? Origin(At(s, "t_kubi").World())
                                 : base - Axis(chest, 1) * (10.0 * Origin(At(s, "chn_mune_len").Local()).x);
        // The neck aims with its y axis, unlike the limb, toe and spine bones, which aim with x.
        EXPECT_NEAR((Axis(neck, 1) - (aim - Origin(neck)).normalized()).length(), 0.0, 1e-12) << h;
        EXPECT_NEAR(Axis(neck, 0).dot(Axis(neck, 1)), 0.0, 1e-12) << h;
    }
}

TEST(VelkorRigRySkeleton, CollarboneIgnoresTheHandWhenItDoesNotFollow) {
    RySkeleton s;
    Stand(s);
    s.CollarboneFollowsHand().Set(false);
    s.Solve(0.0f);
    // This is a copy, because the next Solve writes the node's world matrix again.
    const M44d before = At(s, "j_sako_r").World();
    SetOrigin(At(s, "t_te_r"), Origin(At(s, "t_te_r").Local()) + V3d(0, 3, 2));
    s.Solve(0.0f);
    // Equality is exact: with the flag off, the hand must not enter the collarbone's calculation
    // at all.
    EXPECT_EQ(MatrixFields(At(s, "j_sako_r").World()), MatrixFields(before));
    s.CollarboneFollowsHand().Set(true);
    s.Solve(0.0f);
    EXPECT_NE(MatrixFields(At(s, "j_sako_r").World()), MatrixFields(before));
}

TEST(VelkorRigRySkeleton, BendRatiosAtTheThresholds) {
    RySkeleton s;
    Stand(s);
    s.SoftReach().Set(true);
    // A deep knee bend: the foot target drawn up toward the hip.
    SetOrigin(At(s, "t_asi_r"), Origin(At(s, "t_asi_r").Local()) + V3d(0, 5.0, 0));
    s.Solve(0.0f);
    EXPECT_GT(s.GetLimbResult(kRightLegBend), 0.0);
    EXPECT_LE(s.GetLimbResult(kRightLegBend), 1.0);
    // The straight left leg measures a negative ratio, stored as 0.
    EXPECT_EQ(s.GetLimbResult(kLeftLegBend), 0.0);
    // The right knee is still as bent as before, yet at a threshold of 180 its ratio must be 0.
    // The arm gets 200, a value beyond a straight limb, with the same outcome.
    s.LegBendThreshold().Set(180.0);
    s.ArmBendThreshold().Set(200.0);
    s.Solve(0.0f);
    EXPECT_EQ(s.GetLimbResult(kRightLegBend), 0.0);
    EXPECT_EQ(s.GetLimbResult(kRightArmBend), 0.0);
}

TEST(VelkorRigRySkeleton, OffsetPassMovesTheHandAlongTheCollarbone) {
    RySkeleton s;
    Stand(s);
    // The collarbone would otherwise turn toward the moved hand in the second arm solve.
    s.CollarboneFollowsHand().Set(false);
    s.Solve(0.0f);
    const M44d armBefore = At(s, "j_ude_l").World();
    const V3d handBefore = Origin(At(s, "t_te_l").World());
    // Index 0 is the left hand here, and index 1 further down is the right foot.
    s.HandOffsets()[0] = V3d(0, 0.1, 0);
    s.Solve(0.0f);
    const V3d moved = Origin(At(s, "t_te_l").World()) - handBefore;
    // The offset is read in the collarbone's axes, so (0, 0.1, 0) moves the hand 0.1 along the
    // bone's y axis and not along world y.
    EXPECT_NEAR((moved - Axis(At(s, "j_sako_l").World(), 1) * 0.1).length(), 0.0, 1e-12);
    // Moving the target is not enough: the arm must be solved again, or the hand would leave it
    // behind.
    EXPECT_NE(MatrixFields(At(s, "j_ude_l").World()), MatrixFields(armBefore));
    // The next solve starts again from the local matrices.
    s.HandOffsets()[0] = V3d(0, 0, 0);
    s.Solve(0.0f);
    EXPECT_EQ(Origin(At(s, "t_te_l").World()), handBefore);
    s.FootOffsets()[1] = V3d(0.2, 0, 0);
    s.Solve(0.0f);
    // Without an offset the world position of this target equals its local one, so the difference
    // is the offset alone.
    const V3d footMoved = Origin(At(s, "t_asi_r").World()) - Origin(At(s, "t_asi_r").Local());
    EXPECT_NEAR((footMoved - Axis(At(s, "j_mata_r").World(), 0) * 0.2).length(), 0.0, 1e-12);
}

TEST(VelkorRigRySkeleton, DegenerateTargetsGiveFiniteResults) {
    struct Degenerate {
        const char* what;
        void (*set)(RySkeleton&);
    };
    const Degenerate cases[] = {
        {"foot on the thigh root",
         [](RySkeleton& s) {
             // The root's world position exists only after a solve, so this setter and others like
             // it run one before placing the target.
             s.Solve(0.0f);
             SetOrigin(At(s, "t_asi_r"), Origin(At(s, "e_mata_r").World()));
         }},
        {"hand on the upper-arm root",
         [](RySkeleton& s) {
             s.Solve(0.0f);
             SetOrigin(At(s, "t_te_l"), Origin(At(s, "e_sako_l").World()));
         }},
        {"every target on the root", [](RySkeleton& s) {
             for (int32_t k = 1; k <= 8; ++k) SetOrigin(*s.GetNode(k), V3d(0, 0, 0));
         }},
        {"chest target on the pelvis", [](RySkeleton& s) { SetOrigin(At(s, "t_mune"), Origin(At(s, "t_hara").Local())); }},
        {"knee target on the pole line",
         [](RySkeleton& s) {
             s.Solve(0.0f);
             SetOrigin(At(s, "SW_hiza_r"), V3d(0, 1, 0));
             SetOrigin(At(s, "t_hiza_r"), Origin(At(s, "e_mata_r").World()) - Origin(At(s, "d_hiza_r_b").World()));
         }},
        {"zero lengths", [](RySkeleton& s) { s.SetProportions(SkeletonProportions()); }},
        {"zero lengths, zero pose", [](RySkeleton& s) {
             s.SetProportions(SkeletonProportions());
             s.ResetPose(0.0f, 0.0f);
         }},
    };
    for (const Degenerate& c : cases) {
        // Each case runs with soft reach off and on, and each time on a new solver, so that no
        // changed target or length carries over.
        for (bool soft : {false, true}) {
            RySkeleton3Sebo s;
            Stand(s);
            s.SoftReach().Set(soft);
            c.set(s);
            s.Solve(0.0f);
            ExpectFinite(s, c.what);
            for (int32_t k = 0; k < kLimbResultCount; ++k) EXPECT_TRUE(std::isfinite(s.GetLimbResult(k))) << c.what;
        }
    }
}

TEST(VelkorRigRySkeleton, LimbAimOnTheLimbRootUsesTheRootFrame) {
    // With no hip joint or collarbone length the limb root stays put whatever the target, so the
    // target can be placed exactly on it.
    const struct {
        const char* length;
        const char* root;
        const char* target;
        const char* aim;
    } cases[] = {{"chn_mata_r_len", "e_mata_r", "t_asi_r", "d_hiza_r_a"},
                 {"chn_sako_l_len", "e_sako_l", "t_te_l", "d_hiji_l_a"}};
    for (const auto& c : cases) {
        RySkeleton s;
        Stand(s);
        SetOrigin(At(s, c.length), V3d(0, 0, 0));
        s.CollarboneFollowsHand().Set(false);
        // Two solves are needed: the first gives the position of the limb root, the second aims
        // from it after the target has been put there.
        s.Solve(0.0f);
        SetOrigin(At(s, c.target), Origin(At(s, c.root).World()));
        s.Solve(0.0f);
        const M44d& root = At(s, c.root).World();
        // The fallback is reached only when both points coincide exactly. If they differed by a
        // rounding error, the checks below would test an ordinary aim.
        ASSERT_EQ(Origin(At(s, c.target).World()), Origin(root)) << c.root;
        const M44d& aim = At(s, c.aim).World();
        // No direction to aim along: x falls back to (1, 0, 0); the up hint is the root's y axis.
        EXPECT_EQ(Axis(aim, 0), V3d(1, 0, 0)) << c.aim;
        // The z axis is built from x and the up hint, so it must be at right angles to the root's
        // y axis.
        EXPECT_NEAR(Axis(aim, 2).dot(Axis(root, 1)), 0.0, 1e-12) << c.aim;
        EXPECT_EQ(Origin(aim), Origin(root)) << c.aim;
        ExpectFinite(s, c.aim);
    }
}

TEST(VelkorRigRySkeleton, ReferenceSolverAndFollowReference) {
    RySkeleton plain;
    plain.BuildNodes();
    plain.CreateReferenceSkeleton();
    ASSERT_NE(plain.GetReferenceSkeleton(), nullptr);
    EXPECT_EQ(plain.GetReferenceSkeleton()->GetNodes().size(), 158u);
    // The reference is made in the class of its owner, so a plain solver gets a plain reference
    // and a three-spine solver one with 165 nodes.
    EXPECT_EQ(plain.GetReferenceSkeleton()->AsRySkeleton3Sebo(), nullptr);

    RySkeleton3Sebo spine;
    Stand(spine);
    spine.Solve(0.0f);
    const auto before = MatrixFields(At(spine, "j_kata_r").World());
    // No reference yet, then a reference of the wrong class: nothing to follow.
    EXPECT_EQ(spine.FollowReference(false, 0.0f), 0.0);
    spine.SetReferenceSkeleton(new RySkeleton());
    EXPECT_EQ(spine.RunFollowReference(true, 0.0f), 0.0);
    spine.CreateReferenceSkeleton();
    ASSERT_NE(spine.GetReferenceSkeleton(), nullptr);
    ASSERT_NE(spine.GetReferenceSkeleton()->AsRySkeleton3Sebo(), nullptr);
    EXPECT_EQ(spine.GetReferenceSkeleton()->GetNodes().size(), 165u);
    // Mode values outside the handled range, on either side, give 0 even though a fitting
    // reference is now set.
    for (int32_t mode : {4, -1}) {
        spine.FollowMode().Set(mode);
        EXPECT_EQ(spine.FollowReference(false, 0.0f), 0.0) << mode;
    }
    // None of the four calls that returned 0 may have touched the pose.
    EXPECT_EQ(MatrixFields(At(spine, "j_kata_r").World()), before);
    // A local matrix copied from the reference.
    At(*spine.GetReferenceSkeleton(), "n_hara_a").Local() = MatrixFromEulerDegrees(0, 45, 0);
    // Index 37 is the row of n_hara_a, and the copy runs from the argument into the solver it is
    // called on.
    spine.CopyNodeLocal(37, *spine.GetReferenceSkeleton());
    EXPECT_EQ(MatrixFields(At(spine, "n_hara_a").Local()), MatrixFields(MatrixFromEulerDegrees(0, 45, 0)));
    // Index 500 lies past the last of the 165 rows. The call has only to return.
    spine.CopyNodeLocal(500, *spine.GetReferenceSkeleton());
}

TEST(VelkorRigRySkeleton, SpineBonesRunFromTheChestBaseAlongTheChest) {
    RySkeleton3Sebo s;
    Stand(s);
    s.Solve(0.0f);
    const V3d base = Origin(At(s, "c_mune").World());
    EXPECT_EQ(Origin(At(s, "j_sebo_b").World()), base);
    const char* bones[] = {"j_sebo_b", "j_sebo_m", "j_sebo_t"};
    // Each bone must begin where the one before it ends, its length away along its x axis. Three
    // bones give two such joints.
    for (int i = 0; i < 2; ++i) {
        const M44d& b = At(s, bones[i]).World();
        EXPECT_NEAR((Origin(At(s, bones[i + 1]).World()) - Origin(b) - Axis(b, 0) * Length(s, bones[i])).length(),
                    0.0, 1e-12);
    }
    const M44d& top = At(s, "j_sebo_t").World();
    EXPECT_NEAR((Origin(At(s, "e_sebo_t").World()) - Origin(top) - Axis(top, 0) * Length(s, "j_sebo_t")).length(),
                0.0, 1e-12);
    // The top bone aims at the chest end.
    EXPECT_NEAR((Axis(top, 0) - (Origin(At(s, "e_mune").World()) - Origin(top)).normalized()).length(), 0.0, 1e-12);
    // With the switch at 0 and zero target offsets the lower bones aim at 0.65 and 0.85 of the way from the
    // point a chest length up the chest base toward the chest end.
    const M44d& chest = At(s, "e_mune").World();
    const V3d up = TransformPoint(V3d(0, Origin(At(s, "chn_mune_len").Local()).x, 0), At(s, "c_mune").World());
    // The weights go through float because 0.65f differs from 0.65 by about 2e-8, far more than
    // the tolerance of 1e-12.
    const V3d q1 = Origin(chest) * double(0.65f) + up * (1.0 - double(0.65f));
    const V3d q2 = Origin(chest) * double(0.85f) + up * (1.0 - double(0.85f));
    EXPECT_NEAR((Axis(At(s, "j_sebo_b").World(), 0) - (q1 - base).normalized()).length(), 0.0, 1e-12);
    const V3d middle = Origin(At(s, "j_sebo_m").World());
    EXPECT_NEAR((Axis(At(s, "j_sebo_m").World(), 0) - (q2 - middle).normalized()).length(), 0.0, 1e-12);
    // A target on the bone's own origin: the bone aims along (1, 0, 0).
    M44d f1 = chest;
    f1[3][0] = q1.x;
    f1[3][1] = q1.y;
    f1[3][2] = q1.z;
    // The target node is read in a frame with the chest's axes and its origin at q1. Taking the
    // bone's base through the inverse of that frame gives the local offset that puts the target
    // exactly on the base.
    SetOrigin(At(s, "t_sebo"), TransformPoint(base, InverseOrIdentity(f1)));
    s.Solve(0.0f);
    EXPECT_NEAR((Axis(At(s, "j_sebo_b").World(), 0) - V3d(1, 0, 0)).length(), 0.0, 1e-9);
    SetOrigin(At(s, "t_sebo"), V3d(0, 0, 0));
    // A spine target of zero offset makes the lower bone aim at the spine frame's origin: with the switch
    // at 1 that is the chest end.
    SetOrigin(At(s, "SW_sebo"), V3d(0, 1, 0));
    s.Solve(0.0f);
    const M44d& lower = At(s, "j_sebo_b").World();
    EXPECT_NEAR((Axis(lower, 0) - (Origin(At(s, "e_mune").World()) - base).normalized()).length(), 0.0, 1e-12);
    // The arms hang from the spine's end.
    EXPECT_EQ(At(s, "dd_t_sako_r").GetParent(), &At(s, "e_sebo_t"));
    ExpectFinite(s, "three-spine pose");
}

TEST(VelkorRigRySkeleton, EvaluateRunsAttachmentsOffsetsAndTheHook) {
    struct Counting : SkeletonAttachment {
        int* count;
        // The skeleton takes over the attachment, so the count is kept outside it, where the test
        // can still read it.
        explicit Counting(int* c) : count(c) {}
        void Evaluate(float) override { ++*count; }
    };
    int attachments = 0, hooks = 0;
    RySkeleton plain;
    RySkeleton3Sebo spine;
    for (RySkeleton* s : {&plain, static_cast<RySkeleton*>(&spine)}) {
        Stand(*s);
        s->AddAttachment(std::make_unique<Counting>(&attachments));
        s->SetPostEvaluateHook([&hooks](Skeleton&) { ++hooks; });
        At(*s, "j_kosi").AsOffset()->OffsetTransform().Translation().Set(V3d(0, 1, 0));
        // UpdateMatrix follows Set so that the offset's matrix is built from the new translation.
        At(*s, "j_kosi").AsOffset()->OffsetTransform().UpdateMatrix();
        s->Evaluate(0.0f);
        // Solve alone gives the pose without the bone offset, and this is the base the next
        // Evaluate is measured against.
        s->Solve(0.0f);
        const M44d solved = At(*s, "j_kosi").World();
        s->Evaluate(0.0f);
        // The offset applies first, in the bone's own frame.
        EXPECT_NEAR((Origin(At(*s, "j_kosi").World()) - Origin(solved) - Axis(solved, 1)).length(), 0.0, 1e-12);
    }
    // Two solvers with two Evaluate calls each make four. The calls to Solve in between do not run
    // attachments.
    EXPECT_EQ(attachments, 4);
    // The three-spine solver's evaluation has no post-evaluate step.
    EXPECT_EQ(hooks, 2);
    // The center follows the pelvis bone after its offset has been applied, not the solved
    // position.
    EXPECT_NEAR((plain.GetCenterPosition() - Origin(At(plain, "j_kosi").World())).length(), 0.0, 1e-12);
}
