// The arm twist fit: the roll search at the elbow, its fade as the arm straightens, both arms after
// another rig of other proportions, the side codes, and the hand orientation.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "testkit/PythonOracle.h"
#include "velkor/core/tests/VelkorTestKit.h"
#include "velkor/rig/RySkeleton3Sebo.h"
#include "velkor/rig/tests/SkeletonPoseHelpers.h"

using namespace Velkor::RySys;
using namespace rigtest;
using velkortest::MatrixFields;

namespace {

// A rig whose arms are bent well past the fade (the hands pulled in toward the chest).
void BentArms(RySkeleton3Sebo& s, double scale) {
    s.BuildNodes();
    SkeletonProportions p = GetDefaultSkeletonProportions();
    for (double& v : p.values) v *= scale;
    s.SetProportions(p);
    s.ResetPose(0.0f, 0.0f);
    s.Evaluate(0.0f);
    for (const char* side : {"r", "l"}) {
        const V3d shoulder = Origin(At(s, (std::string("j_kata_") + side).c_str()).World());
        const V3d chest = Origin(At(s, "j_mune").World());
        SetOrigin(At(s, (std::string("t_te_") + side).c_str()), shoulder * 0.5 + chest * 0.5 + V3d(0.0, -1.0, -3.0 * scale));
    }
    s.Evaluate(0.0f);
}

V3d Pos(const RySkeleton& s, int32_t index) { return Origin(s.GetNode(index)->World()); }

double Straightness(const RySkeleton& s, int32_t shoulder, int32_t elbow, int32_t wrist) {
    const V3d e = Pos(s, elbow);
    return -(Pos(s, shoulder) - e).normalized().dot((Pos(s, wrist) - e).normalized());
}

V3d PlaneNormal(const V3d& a, const V3d& b, const V3d& c) {
    return (a - b).normalized().cross((c - b).normalized()).normalized();
}

} // namespace

TEST(VelkorRigArmTwist, FitPutsTheElbowInTheTargetPlane) {
    // The target is this rig's own right arm rolled by -10 degrees, a point of the search's grid.
    RySkeleton3Sebo target, s;
    BentArms(target, 1.0);
    BentArms(s, 1.0);
    ASSERT_LT(Straightness(s, 62, 63, 65), 0.5);
    target.SetNodeLocal(66, MatrixFromEulerDegrees(-10.0, 0.0, 0.0), -10.0, 0.0, 0.0);
    target.Evaluate(0.0f);
    s.FitArmTwist(1, Pos(target, 62), Pos(target, 63), Pos(target, 65));
    EXPECT_EQ(s.GetNode(66)->GetRotation(), V3d(-10.0, 0.0, 0.0));
    // numpy: the distances of the fitted elbow and wrist from the plane of the three target points.
    std::vector<double> in;
    for (const V3d& p : {Pos(target, 62), Pos(target, 63), Pos(target, 65), Pos(s, 63), Pos(s, 65)})
        in.insert(in.end(), {p.x, p.y, p.z});
    const auto answers = testkit::RunPython(
        "import sys\nimport numpy as np\n"
        "for line in sys.stdin:\n"
        "    v = np.array([float(x) for x in line.split()]).reshape(5, 3)\n"
        "    n = np.cross(v[0] - v[1], v[2] - v[1]); n /= np.linalg.norm(n)\n"
        "    print(repr(float((v[3] - v[0]) @ n)), repr(float((v[4] - v[0]) @ n)))\n",
        {velkortest::Join(in)});
    ASSERT_EQ(answers.size(), 1u);
    const auto distances = velkortest::Parse(answers[0]);
    ASSERT_EQ(distances.size(), 2u);
    EXPECT_NEAR(distances[0], 0.0, 1e-9) << "elbow";
    EXPECT_NEAR(distances[1], 0.0, 1e-9) << "wrist";
    // The left arm is not touched by the right side's code.
    EXPECT_EQ(s.GetNode(81)->GetRotation(), V3d(0.0, 0.0, 0.0));
}

TEST(VelkorRigArmTwist, CollinearTargetWalksDownTheShrinkingSteps) {
    RySkeleton3Sebo s;
    BentArms(s, 1.0);
    s.FitArmTwist(0, V3d(0, 0, 0), V3d(1, 0, 0), V3d(2, 0, 0));
    float theta = 0.0f, step = 10.0f;
    for (int i = 0; i < 20; ++i) {
        theta -= step;
        step *= 0.9f;
    }
    EXPECT_EQ(s.GetNode(81)->GetRotation(), V3d(double(theta), 0.0, 0.0));
    EXPECT_EQ(s.GetNode(66)->GetRotation(), V3d(0.0, 0.0, 0.0));
}

TEST(VelkorRigArmTwist, StraightArmResetsTheTwist) {
    RySkeleton3Sebo s;
    s.BuildNodes();
    s.SetProportions(GetDefaultSkeletonProportions());
    s.ResetPose(0.0f, 0.0f);
    s.SetNodeLocal(66, MatrixFromEulerDegrees(33.0, 0.0, 0.0), 33.0, 0.0, 0.0);
    // The right hand target far out along the arm: the elbow straightens.
    SetOrigin(At(s, "t_te_r"), Origin(At(s, "j_kata_r").World()) + V3d(-60.0, 0.0, 0.0));
    s.Evaluate(0.0f);
    ASSERT_GE(Straightness(s, 62, 63, 65), double(0.9f));
    s.FitArmTwist(1, V3d(0, 0, 0), V3d(1, 1, 0), V3d(2, 0, 1));
    EXPECT_EQ(MatrixFields(s.GetNode(66)->Local()), MatrixFields(MatrixFromEulerDegrees(0.0, 0.0, 0.0)));
    EXPECT_EQ(s.GetNode(66)->GetRotation(), V3d(0.0, 0.0, 0.0));
}

TEST(VelkorRigArmTwist, MatchArmTwistsFollowsARigOfOtherProportions) {
    RySkeleton3Sebo other, s;
    BentArms(other, 1.4);
    BentArms(s, 1.0);
    other.SetNodeLocal(66, MatrixFromEulerDegrees(-35.0, 0.0, 0.0), -35.0, 0.0, 0.0);
    other.SetNodeLocal(81, MatrixFromEulerDegrees(25.0, 0.0, 0.0), 25.0, 0.0, 0.0);
    other.Evaluate(0.0f);
    std::vector<double> before;
    for (const auto& arm : {std::array<int32_t, 3>{62, 63, 65}, std::array<int32_t, 3>{77, 78, 80}})
        before.push_back(PlaneNormal(Pos(s, arm[0]), Pos(s, arm[1]), Pos(s, arm[2]))
                             .dot(PlaneNormal(Pos(other, arm[0]), Pos(other, arm[1]), Pos(other, arm[2]))));
    s.MatchArmTwists(other);
    size_t k = 0;
    for (const auto& arm : {std::array<int32_t, 3>{62, 63, 65}, std::array<int32_t, 3>{77, 78, 80}}) {
        const V3d want = PlaneNormal(Pos(other, arm[0]), Pos(other, arm[1]), Pos(other, arm[2]));
        const V3d got = PlaneNormal(Pos(s, arm[0]), Pos(s, arm[1]), Pos(s, arm[2]));
        // Other proportions bend the arm otherwise: the planes meet within a few degrees, far closer than before.
        EXPECT_GT(got.dot(want), std::cos(5.0 * M_PI / 180.0)) << arm[0];
        EXPECT_LT(before[k++], std::cos(15.0 * M_PI / 180.0)) << arm[0];
    }
    EXPECT_NE(s.GetNode(66)->GetRotation().x, 0.0);
    EXPECT_NE(s.GetNode(81)->GetRotation().x, 0.0);
}

TEST(VelkorRigArmTwist, HandOrientationSideCodes) {
    RySkeleton3Sebo s;
    BentArms(s, 1.0);
    // The base's own matrix gives the identity turn.
    s.SetHandOrientation(7, s.GetNode(64)->World());
    velkortest::ExpectNear(MatrixFields(s.GetNode(67)->Local()), MatrixFields(M44d()), 1e-9, "right hand");
    const M44d turned = MatrixFromEulerDegrees(10.0, -20.0, 30.0) * s.GetNode(79)->World();
    M44d scaled = turned;
    ScaleRotation(scaled, 3.0);
    SetFrameRow(scaled, 3, V3d(5.0, 6.0, 7.0));
    const auto rightBefore = MatrixFields(s.GetNode(67)->Local());
    s.SetHandOrientation(0, scaled);
    velkortest::ExpectNear(MatrixFields(s.GetNode(82)->Local()), MatrixFields(MatrixFromEulerDegrees(10.0, -20.0, 30.0)),
                           1e-6, "left hand");
    const V3d r = s.GetNode(82)->GetRotation();
    // The single-precision degree factors do not quite invert each other: a part in 1e7.
    velkortest::ExpectNear({r.x, r.y, r.z}, {10.0, -20.0, 30.0}, 1e-5, "left angles");
    EXPECT_EQ(MatrixFields(s.GetNode(67)->Local()), rightBefore);
    EXPECT_FALSE(s.SetNodeLocal(100000, M44d(), 0, 0, 0));
    EXPECT_FALSE(s.SetNodeLocalMatrix(-1, M44d()));
}
