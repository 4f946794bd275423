// The brush solver's added nodes: their layout and names, the spine chain on its curve, the twist
// chains and their weights, the caps, the neck chain, and chain counts of 0.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "velkor/core/tests/VelkorTestKit.h"
#include "velkor/rig/tests/SkeletonPoseHelpers.h"
#include "velkor/rig/RySkeletonBrush.h"

using namespace Velkor::RySys;
using namespace rigtest;
using N3DCore::N3DString;
using velkortest::MatrixFields;

namespace {

// The rig's counts, the default body, a pose with bent limbs.
struct Posed {
    // The first count is the spine chain's nodes and the second the neck chain's; the other four
    // are the twist nodes of one segment each, spent twice because a segment has a right and a
    // left chain.
    RySkeletonBrush s{10, 3, 5, 5, 5, 5};
    Posed() {
        s.BuildNodes();
        s.SetProportions(GetDefaultSkeletonProportions());
        s.ResetPose(0.0f, 0.0f);
        // Each move is added to the place where ResetPose put the target, so the reset has to come
        // first. The two hands move differently, so a mix-up of sides shows.
        SetOrigin(At(s, "t_te_r"), Origin(At(s, "t_te_r").Local()) + V3d(-2.0, -1.5, 1.0));
        SetOrigin(At(s, "t_te_l"), Origin(At(s, "t_te_l").Local()) + V3d(1.0, 1.0, 0.5));
        SetOrigin(At(s, "t_asi_r"), Origin(At(s, "t_asi_r").Local()) + V3d(0.0, 2.0, 1.0));
        SetOrigin(At(s, "t_mune"), Origin(At(s, "t_mune").Local()) + V3d(0.3, -0.2, 0.4));
        // The model in RySkeletonModelTest.cpp gives a bend ratio of 0 while soft reach is off,
        // and BendThickensTheFirstForearmNode needs a ratio above 0.1.
        s.SoftReach().Set(true);
    }
};

} // namespace

TEST(VelkorRigBrushSkeleton, AddsTheChainsAfterTheThreeSpineNodes) {
    RySkeletonBrush s(10, 3, 5, 5, 5, 5);
    // The count is known before BuildNodes, from the constructor's numbers alone: 165 base nodes +
    // 10 spine + 2 x (5 + 5 + 5 + 5) twist + 4 caps + 3 neck = 222.
    EXPECT_EQ(s.GetNodeCount(), 222);
    EXPECT_EQ(s.AsRySkeleton3Sebo(), &s);
    s.BuildNodes();
    ASSERT_EQ(s.GetNodes().size(), 222u);
    // Spine nodes take 165 to 174, twist nodes 175 to 214, caps 215 to 218 and the neck 219 to
    // 221, so a chain of the wrong length shifts the later rows. A segment's right twist chain
    // comes before its left one.
    const struct {
        int32_t index;
        const char* name;
        const char* parent;
    } rows[] = {{165, "sk_sebo_a", "j_mune"},      {174, "sk_sebo_j", "j_mune"},    {175, "d_kata_rx_r_a", "j_kata_r"},
                {180, "d_kata_rx_l_a", "j_kata_l"}, {185, "d_ude_rx_r_a", "j_ude_r"}, {195, "d_momo_rx_r_a", "j_momo_r"},
                {209, "d_hiza_rx_r_e", "j_hiza_r"}, {214, "d_hiza_rx_l_e", "j_hiza_l"}, {215, "v_ude_r_a", "j_ude_r"},
                {218, "v_hiza_l_a", "j_hiza_l"},    {219, "sk_kubi_a", "j_kubi"},     {221, "sk_kubi_c", "j_kubi"}};
    for (const auto& r : rows) {
        const SkeletonNode* node = s.GetNode(r.index);
        ASSERT_NE(node, nullptr) << r.index;
        EXPECT_EQ(node->GetName().ToStdString(), r.name) << r.index;
        ASSERT_NE(node->GetParent(), nullptr) << r.name;
        EXPECT_EQ(node->GetParent()->GetName().ToStdString(), r.parent) << r.name;
        EXPECT_EQ(node->GetKind(), 8) << r.name;
        EXPECT_NE(const_cast<SkeletonNode*>(node)->AsOffset(), nullptr) << r.name;
    }
    EXPECT_EQ(s.GetNode(175)->GetDefinition()->mirror.ToStdString(), "d_kata_rx_l_a");
    EXPECT_EQ(s.GetNode(165)->GetDefinition()->mirror.ToStdString(), "sk_sebo_a");
    EXPECT_EQ(s.GetNode(215)->GetDefinition()->mirror.ToStdString(), "v_ude_l_a");
    // The base's nodes and lengths are those of the three-spine solver.
    EXPECT_NEAR(Length(s, "j_sebo_m"), double(2.1f) / 3.0, 1e-12);
}

TEST(VelkorRigBrushSkeleton, ChainCountsOfZeroAddNoNodes) {
    // A twist count is worth two nodes and a spine or neck count one: {1, 0, 2, 0, 3, 0} gives 169
    // + 1 + 2 x (2 + 3) = 180. The four caps have no count and remain when all counts are 0, and
    // -3 acts like 0.
    const struct {
        int32_t counts[6];
        int32_t nodes;
    } cases[] = {{{0, 0, 0, 0, 0, 0}, 169}, {{1, 0, 2, 0, 3, 0}, 180}, {{0, 2, 0, 1, 0, 1}, 175}, {{-3, 0, 0, 0, 0, 0}, 169}};
    for (const auto& c : cases) {
        RySkeletonBrush s(c.counts[0], c.counts[1], c.counts[2], c.counts[3], c.counts[4], c.counts[5]);
        EXPECT_EQ(s.GetNodeCount(), c.nodes);
        s.BuildNodes();
        ASSERT_EQ(int32_t(s.GetNodes().size()), c.nodes);
        // The cap index has to follow the chain counts: it is 165 with all counts at 0 and 165 + 1
        // + 10 = 176 in the second case.
        EXPECT_EQ(s.GetNode(s.GetCapStart())->GetName().ToStdString(), "v_ude_r_a");
        s.SetProportions(GetDefaultSkeletonProportions());
        s.ResetPose(0.0f, 0.0f);
        s.Evaluate(0.0f);
        for (const auto& node : s.GetNodes())
            for (double v : MatrixFields(node->World())) ASSERT_TRUE(std::isfinite(v)) << node->GetName().ToStdString();
    }
}

TEST(VelkorRigBrushSkeleton, SpineChainLiesOnItsCurve) {
    Posed p;
    p.s.Solve(0.0f);
    RySkeletonBrush& s = p.s;
    // The curve built here from the solved joints, beside the solver's own.
    const M44d& hip = At(s, "j_kosi").World();
    const M44d& middle = At(s, "j_sebo_m").World();
    const M44d& top = At(s, "j_sebo_t").World();
    const double lk = Origin(At(s, "chn_kosi_len").Local()).x;
    PlotCurve curve(5, 10);
    // Writes through c have to reach the curve's own points, and all five must be in place before
    // Build.
    auto c = curve.ControlPoints();
    c[0] = TransformPoint(V3d(lk, 0, 0), hip);
    c[1] = TransformPoint(V3d(lk * 20.0 / 97.0, 0, 0), hip);
    c[2] = TransformPoint(V3d(Length(s, "j_sebo_m") * -15.0 / 52.0, 0, 0), middle);
    c[3] = TransformPoint(V3d(Length(s, "j_sebo_t") * -8.0 / 19.0, 0, 0), top);
    c[4] = Origin(At(s, "j_kubi").World());
    curve.Build();
    for (int i = 0; i < 10; ++i) {
        // t falls as i grows: node 0 is at 0.9 and node 9 at 0, the curve's start. The steps stay
        // in float, because a double 0.9 differs from the float one by more than the 1e-12 allowed
        // below.
        const float t = 1.0f - float(i + 1) / 10.0f;
        const V3d at = Origin(s.GetNode(s.GetSpineStart() + i)->World());
        EXPECT_NEAR((at - curve.Evaluate(t)).length(), 0.0, 1e-6) << i;
        EXPECT_NEAR((at - s.GetCenterCurve().Evaluate(t)).length(), 0.0, 1e-12) << i;
        const M44d& node = s.GetNode(s.GetSpineStart() + i)->World();
        // Aimed at the guide curve, the axes orthonormal.
        EXPECT_NEAR((Axis(node, 0) - (s.GetGuideCurve().Evaluate(t) - at).normalized()).length(), 0.0, 1e-12) << i;
        EXPECT_NEAR(Axis(node, 0).dot(Axis(node, 1)), 0.0, 1e-12) << i;
    }
    // The last node sits at the curve's start above the hips, the first just below the neck.
    EXPECT_NEAR((Origin(s.GetNode(s.GetSpineStart() + 9)->World()) - c[0]).length(), 0.0, 1e-12);
}

TEST(VelkorRigBrushSkeleton, TwistAngleOfTheProjectedReference) {
    // With joint as the identity, only the part of the reference across the x axis counts: (2, 0,
    // 3) loses its 2, and the remaining (0, 0, 3) lies along z, so the angle is 0. A reference
    // along y gives minus a quarter turn.
    const M44d joint;
    const struct {
        V3d reference;
        double angle;
    } cases[] = {{V3d(1, 0, 0), double(std::acos(0.0))}, // along the joint's axis: nothing left, +pi/2
                 {V3d(0, 0, 1), 0.0},
                 {V3d(2, 0, 3), 0.0},
                 {V3d(0, 1, 0), -std::acos(0.0)},
                 {V3d(0, -1, 0), std::acos(0.0)},
                 {V3d(0, 0, -1), kWholeTurn}};
    for (const auto& c : cases)
        EXPECT_NEAR(RySkeletonBrush::TwistAngle(joint, c.reference), c.angle, 1e-15) << c.reference;
}

TEST(VelkorRigBrushSkeleton, TwistChainsSpreadTheRollAlongTheSegment) {
    Posed p;
    RySkeletonBrush& s = p.s;
    // With the deformation on, nodes would also be scaled and shifted, as the next test shows, and
    // neither the unit axes nor the positions expected here would hold.
    s.StretchAndBendDeform().Set(false);
    s.Solve(0.0f);
    // Right upper arm falls from the whole roll at the joint; right forearm rises toward the hand's.
    const struct {
        int32_t segment;
        const char* joint;
        bool falling;
        double length;
        V3d reference;
    } chains[] = {
        {0, "j_kata_r", true, Origin(At(s, "chn_kata_r_len").Local()).x, V3d()},
        {1, "j_ude_r", false, Origin(At(s, "chn_kata_r_len").Local()).y, Axis(At(s, "j_te_r").World(), 2)},
        {3, "j_hiza_r", false, Origin(At(s, "chn_momo_r_len").Local()).y, Axis(At(s, "c_kaka_r").World(), 2)},
    };
    for (const auto& c : chains) {
        const M44d& joint = At(s, c.joint).World();
        const int32_t first = s.GetTwistStart(c.segment, 0);
        V3d reference = c.reference;
        if (c.segment == 0) {
            // The adapted reference: the forearm joint in the collarbone's frame.
            const M44d& root = At(s, "j_sako_r").World();
            const V3d v = TransformPoint(Origin(At(s, "j_ude_r").World()), InverseOrIdentity(root)).normalized();
            // This is how far the forearm joint lies along the collarbone's y axis. At v.y = 0 the
            // reference is that y axis, at 0.5 it is 0.5 y - 0.25 x, and at 1 it is -x, since an
            // arm along y would leave nothing of y to project.
            const double a = std::fabs(v.y);
            reference = Axis(root, 1) * (1.0 - a) - Axis(root, 0) * (v.y * a);
        }
        const double angle = RySkeletonBrush::TwistAngle(joint, reference);
        for (int i = 0; i < 5; ++i) {
            // Node i sits at i / 5 of the segment, the last one at 0.8. Node 1 takes 0.8 of the
            // roll in a falling chain and 0.2 in a rising one. The float steps are kept because
            // results must agree within 1e-12.
            const double f = double(float(i) / 5.0f), w = c.falling ? double(1.0f - float(f)) : f;
            const M44d& node = s.GetNode(first + i)->World();
            // Vectors are rows here, so the roll on the left acts first, about the joint's own x
            // axis, and leaves x unchanged.
            const M44d expected = AxisAngleMatrix(V3d(1, 0, 0), w * angle) * joint;
            for (int r = 0; r < 3; ++r) {
                EXPECT_NEAR((Axis(node, r) - Axis(expected, r)).length(), 0.0, 1e-12) << c.joint << " " << i;
                EXPECT_NEAR(Axis(node, r).length(), 1.0, 1e-12) << c.joint << " " << i;
            }
            EXPECT_NEAR((Origin(node) - Origin(joint) - Axis(joint, 0) * (f * c.length)).length(), 0.0, 1e-12)
                << c.joint << " " << i;
        }
        // With the whole roll at the joint the falling chain's z axis lies on the projected reference.
        if (c.falling) {
            const V3d x = Axis(joint, 0);
            const V3d r = (reference - x * x.dot(reference)).normalized();
            EXPECT_NEAR((Axis(s.GetNode(first)->World(), 2) - r).length(), 0.0, 1e-12);
        }
    }
}

TEST(VelkorRigBrushSkeleton, BendThickensTheFirstForearmNode) {
    Posed p;
    RySkeletonBrush& s = p.s;
    s.Solve(0.0f);
    const double bend = s.GetLimbResult(kRightArmBend);
    ASSERT_GT(bend, 0.1);
    // Weight 0 takes the whole bulge (1.0, 0.6, 1.6) times the bend ratio.
    const M44d& node = s.GetNode(s.GetTwistStart(1, 0))->World();
    EXPECT_NEAR(Axis(node, 0).length(), 1.0, 1e-12);
    // For a bend of 0.25 the y axis shrinks to 1 - 0.25 x 0.4 = 0.9 and the z axis, with its
    // factor above 1, grows to 1 + 0.25 x 0.6 = 1.15.
    EXPECT_NEAR(Axis(node, 1).length(), 1.0 - bend * (1.0 - double(0.6f)), 1e-12);
    EXPECT_NEAR(Axis(node, 2).length(), 1.0 - bend * (1.0 - double(1.6f)), 1e-12);
    // And the shift along the joint's y axis of bend shift x bend + stretch shift x stretch.
    const M44d& joint = At(s, "j_ude_r").World();
    const double shift = double(-0.3f) * bend + double(0.2f) * s.GetLimbResult(kRightArmExcess);
    EXPECT_NEAR((Origin(node) - Origin(joint) - Axis(joint, 1) * shift).length(), 0.0, 1e-12);
    // The last node (weight 0.8) keeps most of its shape.
    const M44d& last = s.GetNode(s.GetTwistStart(1, 0) + 4)->World();
    EXPECT_NEAR(Axis(last, 1).length(), 1.0 - bend * (double(1.0f - 0.8f) * (1.0 - double(0.6f))), 1e-9);
}

TEST(VelkorRigBrushSkeleton, CapsPullBackFromTheMiddleJoint) {
    Posed p;
    RySkeletonBrush& s = p.s;
    s.StretchAndBendDeform().Set(false);
    const struct {
        double growth;
    } cases[] = {{0.0}, {0.5}};
    for (const auto& c : cases) {
        s.ArmCapGrowth().Set(c.growth);
        s.LegCapGrowth().Set(c.growth);
        s.Solve(0.0f);
        const struct {
            int32_t cap;
            const char* upper;
            const char* middle;
        } caps[] = {{0, "j_kata_r", "j_ude_r"}, {1, "j_kata_l", "j_ude_l"}, {2, "j_momo_r", "j_hiza_r"}, {3, "j_momo_l", "j_hiza_l"}};
        for (const auto& k : caps) {
            const M44d& cap = s.GetNode(s.GetCapStart() + k.cap)->World();
            const V3d a = Origin(At(s, k.upper).World()), b = Origin(At(s, k.middle).World());
            const double d = (a - b).length();
            const V3d x = Axis(cap, 0);
            // Joints 4 apart with a growth of 0.5 give a length of 4 x 0.5 + 1 = 3. The next check
            // uses this scaled axis, so growth also moves the cap further back: 3 x 4 / 60 = 0.2
            // instead of 0.067.
            EXPECT_NEAR(x.length(), d * c.growth + 1.0, 1e-12) << k.upper;
            EXPECT_NEAR((Origin(cap) - (b - x * (d * double(1.0f / 60.0f)))).length(), 0.0, 1e-12) << k.upper;
            // Its y axis along the two joints' y axes.
            const V3d y = Axis(At(s, k.upper).World(), 1) + Axis(At(s, k.middle).World(), 1);
            EXPECT_NEAR((x.normalized() - y.normalized()).length(), 0.0, 1e-12) << k.upper;
        }
    }
}

TEST(VelkorRigBrushSkeleton, NeckChainRunsFromTheHeadToTheNeckJoint) {
    Posed p;
    RySkeletonBrush& s = p.s;
    s.Solve(0.0f);
    const M44d& neck = At(s, "j_kubi").World();
    const M44d& head = At(s, "j_kao").World();
    for (int i = 0; i < 3; ++i) {
        // t is 2/3, 1/3 and 0, so the nodes run from near the head down to the neck, none on the
        // head itself.
        const double t = double(1.0f - float(i + 1) / 3.0f);
        const M44d& node = s.GetNode(s.GetNeckStart() + i)->World();
        const V3d o = Origin(neck) * (1.0 - t) + Origin(head) * t;
        const V3d u = Axis(neck, 1) * (1.0 - t) + Axis(head, 0) * t;
        EXPECT_NEAR((Origin(node) - o).length(), 0.0, 1e-12) << i;
        EXPECT_NEAR((Axis(node, 0) - u.normalized()).length(), 0.0, 1e-12) << i;
    }
    // At i = 2 the float t is exactly 0 and the head's share vanishes, which is why plain equality
    // can be asked for.
    EXPECT_EQ(Origin(s.GetNode(s.GetNeckStart() + 2)->World()), Origin(neck));
}

TEST(VelkorRigBrushSkeleton, TwoSolvesOfOnePoseAgreeAndEvaluateKeepsThem) {
    Posed p;
    RySkeletonBrush& s = p.s;
    s.Solve(0.0f);
    std::vector<std::vector<double>> first;
    // These are the nodes added after the base. They are compared bit for bit, so anything the
    // first solve leaves behind that changes the second one fails.
    for (int32_t k = 165; k < 222; ++k) first.push_back(MatrixFields(s.GetNode(k)->World()));
    s.Solve(0.0f);
    for (int32_t k = 165; k < 222; ++k) EXPECT_EQ(MatrixFields(s.GetNode(k)->World()), first[size_t(k - 165)]) << k;
    // The offset pass leaves nodes with identity offsets where the solve put them.
    s.Evaluate(0.0f);
    for (int32_t k = 165; k < 222; ++k) EXPECT_EQ(MatrixFields(s.GetNode(k)->World()), first[size_t(k - 165)]) << k;
}
