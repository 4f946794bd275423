// Pose and proportions from a skeleton in the foreign bone order: a test-only foreign skeleton made from a
// posed rig's own joints gives a fresh rig that rig's proportions and puts its wrists and ankles where
// the posed rig has them; the proportions against a numpy model for both mirror flags; the straight leg.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "testkit/PythonOracle.h"
#include "velkor/core/tests/VelkorTestKit.h"
#include "velkor/rig/RySkeleton3Sebo.h"
#include "velkor/rig/VKIMqSkeleton.h"
#include "velkor/rig/tests/SkeletonPoseHelpers.h"

using namespace Velkor::RySys;
using namespace rigtest;
using Velkor::VKIMqSkeleton;
using velkortest::MatrixFields;

namespace {

using F = VKIMqSkeleton;

// 24 bones; the ankle corrections are the identity.
struct TestForeign : VKIMqSkeleton {
    Skeleton s;
    // Stays the identity unless a test sets it, which lets MeasuredFrom write offsets without
    // undoing a change of axes.
    M44d axis;
    TestForeign() {
        // Each node is a bone, which is what allows SetLength to use AsBone on an arbitrary index
        // without a check.
        for (int i = 0; i < kNodeCount; ++i) s.AppendNode(std::make_unique<SkeletonBone>(&s));
    }
    const Skeleton& GetSkeleton() const override { return s; }
    M44d GetAxisMatrix() const override { return axis; }
    M44d GetRightAnkleRotation() const override { return Rotation(kRightAnkle); }
    M44d GetLeftAnkleRotation() const override { return Rotation(kLeftAnkle); }
    // Works on a copy, so clearing the origin leaves the node's world matrix as it was. The two
    // ankle getters return the plain world rotation this way.
    M44d Rotation(int32_t i) const {
        M44d m = s.GetNode(i)->World();
        SetFrameRow(m, 3, V3d(0.0, 0.0, 0.0));
        return m;
    }
    SkeletonNode& N(int32_t i) { return *s.GetNode(i); }
    void SetLength(int32_t i, double l) { N(i).AsBone()->SetLength(l); }
    // Writes the world origin alone; the rotation and the local matrix stay as they are. The tests
    // do not evaluate the foreign skeleton, so local and world values are independent inputs and a
    // test has to fill the ones its call reads.
    void Place(int32_t i, const V3d& p) { SetFrameRow(N(i).World(), 3, p); }
};

// Default proportions with the values the transfer fixes (hip joint 0.01, toe 1 and 0), so that they
// survive a round trip.
SkeletonProportions TransferableProportions() {
    // The indices are places in the record, where right and left entries sit in pairs. The 0.01
    // has to be the widened float because the round trip is compared exactly.
    SkeletonProportions p = GetDefaultSkeletonProportions();
    p.values[18] = p.values[19] = double(0.01f);
    p.values[32] = p.values[33] = 1.0;
    p.values[34] = p.values[35] = 0.0;
    return p;
}

// Reads the values back from the nodes' local origins and not from the stored proportions, so it
// shows what reached the skeleton. The order is that of the target table, which the model's rec
// list repeats.
std::vector<double> Record(const RySkeleton& s) {
    std::vector<double> out;
    for (const auto& t : SkeletonProportionTargets()) out.push_back(At(s, t.node).Local()[3][t.component]);
    return out;
}

// The foreign lengths and offsets that give back the record, with the legs standing straight.
void MeasuredFrom(TestForeign& f, const SkeletonProportions& p) {
    const auto& r = p.values;
    f.SetLength(F::kLowerBody, r[0]);
    f.SetLength(F::kUpperBody, r[1]);
    f.SetLength(F::kNeck, r[2]);
    f.SetLength(F::kHead, r[3]);
    // Filling the right side is enough: the transfer derives the left entries from the same
    // measurements and flips the sign of the sideways offsets.
    f.SetLength(F::kRightShoulder, r[5]);
    // Undoes the transfer's reading for a mirror flag of 1 and identity axes: it takes y as it is,
    // negates z and keeps x. The neck's local origin is left at zero, so the difference between
    // shoulder and neck is this vector itself.
    SetFrameRow(f.N(F::kRightShoulder).Local(), 3, V3d(r[11], r[9], -r[10]));
    f.SetLength(F::kRightArm, r[14]);
    f.SetLength(F::kRightElbow, r[15]);
    f.SetLength(F::kRightWrist, r[17]);
    // The transfer adds the lower body's length along that bone's y axis before it reads the hip
    // offset. Subtracting r[0] here cancels that: with r[0] = 2 and r[23] = 1 the y is -3, the sum
    // is -1 and the negated result is 1 again.
    SetFrameRow(f.N(F::kRightLeg).Local(), 3, V3d(r[25], -r[23] - r[0], -r[24]));
    // Leg lengths are measured as distances between world origins, and the hip stays at the
    // origin. With a thigh of 3 and a shin of 4 the knee goes to y = -3 and the ankle to y = -7,
    // which measure as 3 and 4.
    f.Place(F::kRightKnee, V3d(0.0, -r[28], 0.0));
    f.Place(F::kRightAnkle, V3d(0.0, -r[28] - r[29], 0.0));
    f.SetLength(F::kRightAnkle, r[31]);
}

struct PosedRig {
    RySkeleton3Sebo p;
    PosedRig() {
        p.BuildNodes();
        p.SetProportions(TransferableProportions());
        p.ResetPose(0.0f, 0.0f);
        // The offsets differ between the sides, so a left and right mix-up cannot cancel out. They
        // build on the origins that ResetPose left.
        SetOrigin(At(p, "t_te_r"), Origin(At(p, "t_te_r").Local()) + V3d(-2.0, -2.5, 2.5));
        SetOrigin(At(p, "t_te_l"), Origin(At(p, "t_te_l").Local()) + V3d(2.0, -2.5, 2.5));
        SetOrigin(At(p, "t_asi_r"), Origin(At(p, "t_asi_r").Local()) + V3d(0.0, 2.5, 1.5));
        SetOrigin(At(p, "t_asi_l"), Origin(At(p, "t_asi_l").Local()) + V3d(0.5, 1.5, -2.0));
        SetOrigin(At(p, "t_hara"), Origin(At(p, "t_hara").Local()) + V3d(0.3, -0.5, 0.2));
        p.SetNodeLocalMatrix(37, MatrixFromEulerDegrees(4.0, 12.0, -3.0));
        // The angles are passed twice, once as a matrix and once in degrees; the two must describe
        // the same turn.
        p.SetNodeLocal(66, MatrixFromEulerDegrees(-25.0, 0.0, 0.0), -25.0, 0.0, 0.0);
        p.SetNodeLocal(81, MatrixFromEulerDegrees(15.0, 0.0, 0.0), 15.0, 0.0, 0.0);
        p.SetNodeLocal(93, MatrixFromEulerDegrees(0.0, 20.0, 90.0), 0.0, 20.0, 90.0);
        p.SetNodeLocal(117, MatrixFromEulerDegrees(0.0, -15.0, 90.0), 0.0, -15.0, 90.0);
        // PosedFrom reads world matrices, so the pose has to be evaluated before the rig is handed
        // out.
        p.Evaluate(0.0f);
    }
};

// The posed rig's joints in the foreign order, each frame turned as the transfer reads it.
void PosedFrom(TestForeign& f, const RySkeleton3Sebo& p) {
    const V3d pelvis = Origin(At(p, "t_hara").World());
    // The turn of very nearly half a circle stands on the left, so it acts in the node's own
    // frame. Just the rotation is used, since the next line replaces the origin by the pelvis
    // position.
    M44d center = RotationAboutY(3.1415922939777374) * At(p, "n_hara_a").Local();
    SetFrameRow(center, 3, pelvis);
    f.N(F::kCenter).World() = center;
    f.N(F::kUpperBody).World() = center;
    f.N(F::kLowerBody).World() = center;
    f.Place(F::kNeck, Origin(At(p, "t_mune").World()));
    const M44d& neck = At(p, "j_kubi").World();
    const V3d headZ = -Axis(neck, 2);
    // The rows are the neck joint's y, x and negated z axes. The origin is set back by 10 along
    // the head's z axis, so a point 10 units along that axis from the node is t_kubi.
    f.N(F::kHead).World() = FrameFromRows(Axis(neck, 1), Axis(neck, 0), headZ, Origin(At(p, "t_kubi").World()) - headZ * 10.0);
    const struct {
        int32_t arm, elbow, wrist, leg, knee, ankle;
        const char *shoulderJoint, *elbowJoint, *wristJoint, *thigh, *knee2, *ankle2, *footRoot;
    } sides[2] = {{F::kRightArm, F::kRightElbow, F::kRightWrist, F::kRightLeg, F::kRightKnee, F::kRightAnkle,
                   "j_kata_r", "j_ude_r", "j_te_r", "j_momo_r", "j_hiza_r", "e_asi_r", "n_asi_r_a"},
                  {F::kLeftArm, F::kLeftElbow, F::kLeftWrist, F::kLeftLeg, F::kLeftKnee, F::kLeftAnkle, "j_kata_l",
                   "j_ude_l", "j_te_l", "j_momo_l", "j_hiza_l", "e_asi_l", "n_asi_l_a"}};
    for (const auto& s : sides) {
        f.Place(s.arm, Origin(At(p, s.shoulderJoint).World()));
        f.Place(s.elbow, Origin(At(p, s.elbowJoint).World()));
        f.Place(s.wrist, Origin(At(p, s.wristJoint).World()));
        const M44d& thigh = At(p, s.thigh).World();
        // The thigh bone runs along its own x axis, so the foreign leg's y axis points back from
        // the knee to the hip, and its z axis is the thigh's y axis.
        // StraightLegAlignsTheThighWithTheLegsZAxis builds its frame by the same rule.
        f.N(s.leg).World() = FrameFromRows(Axis(thigh, 2), -Axis(thigh, 0), Axis(thigh, 1), Origin(thigh));
        f.Place(s.knee, Origin(At(p, s.knee2).World()));
        // The rotation comes from the foot root's local matrix but the position from the ankle
        // joint in world space. The ankle getters later return this rotation.
        M44d ankle = At(p, s.footRoot).Local();
        SetFrameRow(ankle, 3, Origin(At(p, s.ankle2).World()));
        f.N(s.ankle).World() = ankle;
    }
}

double Distance(const RySkeleton& a, const RySkeleton& b, const char* name) {
    return (Origin(At(a, name).World()) - Origin(At(b, name).World())).length();
}

const char* const kProportionModel = R"PY(
import sys
import numpy as np
for line in sys.stdin:
    v = [float(x) for x in line.split()]
    mirror = v[0]; A = np.array(v[1:17]).reshape(4, 4); P = list(v[17:45])
    L = {k: v[45 + k] for k in range(24)}
    loc = lambda i: np.array(v[69 + 3 * i: 72 + 3 * i])
    pos = lambda i: np.array(v[141 + 3 * i: 144 + 3 * i])
    row1_lower = np.array(v[213:216])
    s = -1.0 if mirror else 1.0
    P[0], P[1], P[2], P[3] = L[6], L[7], L[8], L[9]
    e = (loc(10) - loc(8)) @ A[:3, :3]
    P[4], P[5], P[6], P[7] = L[10], e[1], -e[2], -(s * e[0])
    P[8], P[9], P[10], P[12] = L[11], L[12], L[13], 0.0099999997764825821
    g = (loc(18) + L[6] * row1_lower) @ A[:3, :3]
    P[13], P[14], P[15] = -g[1], -g[2], -(s * g[0])
    yz = lambda a, b: float(np.hypot(*(pos(b) - pos(a))[1:]))
    P[16], P[17], P[21], P[22], P[23] = yz(18, 19), yz(19, 20), L[20], 1.0, 0.0
    rec = [P[0], P[1], P[2], P[3], P[4], P[4], P[5], P[6], -P[7], P[5], P[6], P[7], P[8], P[9], P[8], P[9], P[10], P[10],
           P[12], P[12], P[13], P[14], -P[15], P[13], P[14], P[15], P[16], P[17], P[16], P[17], P[21], P[21], P[22], P[22],
           P[23], P[23], P[25], P[26], P[27]]
    print(" ".join(repr(float(x)) for x in P + rec))
)PY";

} // namespace

// Two foreign skeletons keep the inputs apart: rest carries the lengths and offsets for the
// proportions, pose carries the world frames. The proportions must be transferred first, because
// the limbs can meet the posed wrists and ankles only with the same bone lengths.
TEST(VelkorRigForeignSkeleton, TransferThenPoseLandsOnThePosedRig) {
    PosedRig posed;
    TestForeign rest, pose;
    MeasuredFrom(rest, TransferableProportions());
    PosedFrom(pose, posed.p);
    RySkeleton3Sebo s;
    s.BuildNodes();
    s.SetProportions(GetDefaultSkeletonProportions());
    s.ResetPose(0.0f, 0.0f);
    // The flag has to be 1, the case for which MeasuredFrom writes its x offsets. With 0 the
    // sideways values would come back negated.
    TransferForeignProportions(rest, s, 1);
    EXPECT_EQ(Record(s), Record(posed.p));
    for (int32_t k : {0, 4, 7, 12, 15, 16, 17, 22, 23}) EXPECT_EQ(s.ProportionValue(k).Get(), posed.p.ProportionValue(k).Get()) << k;

    // The result is 1.0 when the pose was taken and 0.0 when the skeleton has too few nodes.
    EXPECT_EQ(s.TakeForeignPose(pose), 1.0);
    for (const char* joint : {"j_te_r", "j_te_l", "e_asi_r", "e_asi_l"})
        EXPECT_LT(Distance(s, posed.p, joint), 1e-6) << joint;
    // The twist search stops refining once its middle candidate wins, so an elbow lands within the first
    // step (10 degrees) of roll about the shoulder-to-wrist line; the knee search halves its step to
    // the end and lands within a thousandth.
    for (const char* side : {"r", "l"}) {
        // Joins the joint name and the side, so "j_te_" becomes "j_te_r". The temporary string
        // lives until the end of the full expression, which keeps the c_str pointer valid during
        // the lookup.
        auto at = [&](const char* n) { return Origin(At(posed.p, (std::string(n) + side).c_str()).World()); };
        const V3d axis = (at("j_te_") - at("j_kata_")).normalized();
        const V3d arm = at("j_ude_") - at("j_kata_");
        // Removes the part of the upper arm that lies along the shoulder-to-wrist line; what is
        // left is the radius of the circle the elbow moves on when the arm rolls.
        const double radius = (arm - axis * arm.dot(axis)).length();
        const std::string elbow = std::string("j_ude_") + side;
        // A roll of 10 degrees moves the elbow by the chord 2 * r * sin(5 degrees), about 0.174
        // for a radius of 1.
        EXPECT_LT(Distance(s, posed.p, elbow.c_str()), 2.0 * radius * std::sin(5.0 * M_PI / 180.0)) << elbow;
    }
    for (const char* joint : {"j_hiza_r", "j_hiza_l"}) EXPECT_LT(Distance(s, posed.p, joint), 1e-3) << joint;
    // The neck roll finds the posed rig's (none) and the torso's turn is the posed rig's.
    EXPECT_NEAR(s.GetNode(50)->GetRotation().y, 0.0, 1e-9);
    velkortest::ExpectNear(MatrixFields(At(s, "j_mune").World()), MatrixFields(At(posed.p, "j_mune").World()), 1e-9,
                           "chest");
}

TEST(VelkorRigForeignSkeleton, ProportionsEqualTheNumpyModelForBothMirrorFlags) {
    std::mt19937_64 engine(20261231);
    std::uniform_real_distribution<double> u(-3.0, 3.0), len(0.5, 5.0);
    std::vector<std::string> lines;
    std::vector<std::vector<double>> actual;
    for (int c = 0; c < 6; ++c) {
        TestForeign f;
        // The order in which the three arguments are drawn is up to the compiler. That does no
        // harm, since the model is given the finished matrix and not the seed.
        f.axis = MatrixFromEulerDegrees(u(engine) * 30.0, u(engine) * 30.0, u(engine) * 30.0);
        for (int i = 0; i < F::kNodeCount; ++i) {
            f.SetLength(i, len(engine));
            SetFrameRow(f.N(i).Local(), 3, V3d(u(engine), u(engine), u(engine)));
            // Local and world origins are drawn separately, so a transfer that read an offset from
            // the wrong one would not match the model.
            f.Place(i, V3d(u(engine), u(engine), u(engine)));
        }
        // Tilts the lower body so that its y axis has components along x, y and z. The length
        // added along it then affects the whole hip offset.
        f.N(F::kLowerBody).Local() = MatrixFromEulerDegrees(10.0 * u(engine), 10.0 * u(engine), 0.0);
        RySkeleton3Sebo s;
        s.BuildNodes();
        s.SetProportions(GetDefaultSkeletonProportions());
        // These are the eight values the transfer leaves alone. Each gets its own value, such as
        // 1.375 for 11 and 3.375 for 27, so that an overwritten one is noticed.
        for (int32_t k : {11, 18, 19, 20, 24, 25, 26, 27}) s.ProportionValue(k).Set(double(k) * 0.125);
        const uint8_t mirror = c % 2;
        std::vector<double> in{double(mirror)};
        for (double x : MatrixFields(f.axis)) in.push_back(x);
        // Collected before the transfer runs, because the model needs the old values of the
        // entries that are passed through. With the lengths, origins and the last three numbers a
        // line has 216 values.
        for (int32_t k = 0; k < 28; ++k) in.push_back(s.ProportionValue(k).Get());
        for (int i = 0; i < F::kNodeCount; ++i) in.push_back(f.N(i).AsBone()->GetLength());
        for (int i = 0; i < F::kNodeCount; ++i)
            for (int k = 0; k < 3; ++k) in.push_back(f.N(i).Local()[3][k]);
        for (int i = 0; i < F::kNodeCount; ++i)
            for (int k = 0; k < 3; ++k) in.push_back(f.N(i).World()[3][k]);
        for (int k = 0; k < 3; ++k) in.push_back(f.N(F::kLowerBody).Local()[1][k]);
        lines.push_back(velkortest::Join(in));
        TransferForeignProportions(f, s, mirror);
        std::vector<double> out;
        for (int32_t k = 0; k < 28; ++k) out.push_back(s.ProportionValue(k).Get());
        for (double x : Record(s)) out.push_back(x);
        actual.push_back(out);
        // The right-side offsets' x components are the left side's negated.
        EXPECT_EQ(At(s, "ofs_sako_r_len").Local()[3][2], -At(s, "ofs_sako_l_len").Local()[3][2]);
        EXPECT_EQ(At(s, "ofs_mata_r_len").Local()[3][2], -At(s, "ofs_mata_l_len").Local()[3][2]);
    }
    const auto answers = testkit::RunPython(kProportionModel, lines);
    ASSERT_EQ(answers.size(), actual.size());
    for (size_t k = 0; k < actual.size(); ++k)
        velkortest::ExpectNear(actual[k], velkortest::Parse(answers[k]), 1e-12, "case " + std::to_string(k));
}

// With identity axes the sideways value is the foreign x, negated for flag 0 and kept for flag 1:
// 0.7 becomes -0.7 or 0.7. The y and z of the offsets play no part in the two values checked.
TEST(VelkorRigForeignSkeleton, MirrorFlagKeepsOrNegatesTheSideComponents) {
    TestForeign f;
    SetFrameRow(f.N(F::kRightShoulder).Local(), 3, V3d(0.7, -1.0, 0.2));
    SetFrameRow(f.N(F::kRightLeg).Local(), 3, V3d(0.9, -2.0, 0.1));
    for (uint8_t mirror : {0, 1}) {
        RySkeleton3Sebo s;
        s.BuildNodes();
        TransferForeignProportions(f, s, mirror);
        const double sign = mirror ? 1.0 : -1.0;
        EXPECT_EQ(s.ProportionValue(7).Get(), sign * 0.7) << int(mirror);
        EXPECT_EQ(s.ProportionValue(15).Get(), sign * 0.9) << int(mirror);
    }
}

TEST(VelkorRigForeignSkeleton, StraightLegAlignsTheThighWithTheLegsZAxis) {
    PosedRig posed;
    // The posed rig's right leg straightened: the foreign hip, knee and ankle on one line.
    SetOrigin(At(posed.p, "t_asi_r"), Origin(At(posed.p, "t_asi_r").Local()) - V3d(0.0, 2.5, 1.5));
    posed.p.Evaluate(0.0f);
    TestForeign pose;
    PosedFrom(pose, posed.p);
    // The ankle at the full leg's reach, so that the rig's leg straightens too.
    const V3d hip = Origin(pose.N(F::kRightLeg).World());
    const double reach = Length(posed.p, "j_momo_r") + Length(posed.p, "j_hiza_r");
    const V3d ankle = hip + (Origin(pose.N(F::kRightAnkle).World()) - hip).normalized() * reach;
    pose.Place(F::kRightAnkle, ankle);
    // The midpoint need not match the rig's thigh length; it serves to keep the three points on
    // one line, so the knee gives no bending direction.
    pose.Place(F::kRightKnee, (hip + ankle) * 0.5);
    // The leg's z axis across the leg, 40 degrees off the posed thigh's y axis.
    const V3d along = (ankle - hip).normalized();
    V3d y = Axis(posed.p.GetNode(94)->World(), 1);
    // Drops the part along the leg and normalizes, which leaves a unit vector across the leg from
    // which the 40 degrees can be measured.
    y = (y - along * y.dot(along)).normalized();
    const V3d z = (y * std::cos(40.0 * M_PI / 180.0) + along.cross(y).normalized() * std::sin(40.0 * M_PI / 180.0));
    // Row 1 points from the ankle to the hip, as PosedFrom sets it, and z is already perpendicular
    // to it.
    pose.N(F::kRightLeg).World() = FrameFromRows(z.cross(-along).normalized(), -along, z.normalized(), hip);
    RySkeleton3Sebo s;
    s.BuildNodes();
    s.SetProportions(TransferableProportions());
    s.ResetPose(0.0f, 0.0f);
    s.TakeForeignPose(pose);
    // Within a degree of search the thigh's y axis meets the leg's z axis.
    const M44d& thigh = At(s, "j_momo_r").World();
    // Rounding can lift the dot product of two unit vectors just above 1, where acos returns NaN;
    // the min prevents that.
    const double lean = std::acos(std::min(1.0, Axis(thigh, 0).normalized().dot(along)));
    EXPECT_LT(lean, 1e-3);
    // The allowed angle is one degree plus the small tilt of the thigh. A rig that kept the old
    // roll would be about 40 degrees off and fail.
    EXPECT_GT(Axis(thigh, 1).normalized().dot(z.normalized()), std::cos(lean + 1.0 * M_PI / 180.0)) << lean;
}

TEST(VelkorRigForeignSkeleton, TooFewNodesChangeNothing) {
    // The base constructor still fills its own skeleton, but the override hands out an empty one,
    // so both calls see zero nodes.
    struct Short : TestForeign {
        Skeleton few;
        const Skeleton& GetSkeleton() const override { return few; }
    } f;
    RySkeleton3Sebo s;
    s.BuildNodes();
    s.SetProportions(GetDefaultSkeletonProportions());
    const auto before = Record(s);
    TransferForeignProportions(f, s, 1);
    EXPECT_EQ(Record(s), before);
    EXPECT_EQ(s.TakeForeignPose(f), 0.0);
}
