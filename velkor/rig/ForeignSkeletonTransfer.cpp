// Pose and proportions taken from a 24-node skeleton in the foreign bone order: its joint positions become
// the rig's targets, its orientations the torso and the rolls of neck, elbows, knees and ankles; its bone
// lengths and offsets become the rig's proportions.
#include <algorithm>
#include <cmath>

#include "velkor/rig/RySkeleton3Sebo.h"
#include "velkor/rig/VKIMqSkeleton.h"

namespace Velkor::RySys {

namespace {

using F = VKIMqSkeleton;

// In radians and about 0.0000004 short of pi; putting pi here would slightly change the torso
// matrix.
constexpr double kHalfTurnY = 3.1415922939777374;
constexpr double kHeadReach = 10.0;
constexpr double kElbowOffLine = double(0.01f);
constexpr double kStraightLeg = double(0.999f);
constexpr double kBentLeg = double(0.9f);
constexpr int kKneeRounds = 20;
constexpr int kKneeHalvingAfter = 10;
constexpr float kKneeFirstStep = 10.0f;
constexpr double kScoreFloor = -10.0;
constexpr double kKneeRestZ = 90.0;
constexpr double kHipJointLength = double(0.01f);
constexpr int32_t kTorsoRoot = 37, kChestTurn = 46, kHipTurn = 41, kNeckRoll = 50, kRightElbowRoll = 66,
                  kLeftElbowRoll = 81, kRightKneeRoll = 93, kLeftKneeRoll = 117, kRightAnkle = 97, kLeftAnkle = 121;

// v with its part along the unit axis removed, normalised.
V3d Across(const V3d& v, const V3d& axis) { return NormalizedOrZero(v - axis * v.dot(axis)); }

// A node that is not a bone counts as length 0. The node itself is dereferenced unchecked, so
// callers test HasAllNodes first.
double ForeignLength(const Skeleton& s, int32_t i) {
    SkeletonBone* bone = s.GetNode(i)->AsBone();
    return bone ? bone->GetLength() : 0.0;
}

bool HasAllNodes(const VKIMqSkeleton& foreign) {
    return foreign.GetSkeleton().GetNodes().size() >= size_t(VKIMqSkeleton::kNodeCount);
}

} // namespace

// Works from the torso outwards, because each stage measures joints that the stages before it have
// placed: targets and torso, wrists, neck, elbows, hands, knees, ankles. Answers 0 with the rig
// untouched when either skeleton lacks its nodes, otherwise 1.
double RySkeleton3Sebo::TakeForeignPose(const VKIMqSkeleton& foreign) {
    if (!NodesBuilt() || !HasAllNodes(foreign)) return 0.0;
    const Skeleton& f = foreign.GetSkeleton();
    auto pose = [&f](int32_t i) -> const M44d& { return f.GetNode(i)->World(); };
    auto pos = [&pose](int32_t i) { return FrameOrigin(pose(i)); };
    auto own = [this](const char* name) { return FrameOrigin(World(Row(name))); };
    // Replaces only the translation row, so a target keeps the rotation it had.
    auto put = [this](const char* name, const V3d& v) { SetFrameRow(Node(Row(name)).Local(), 3, v); };
    auto identity = [this](int32_t i) { SetNodeLocal(i, MatrixFromEulerDegrees(0.0, 0.0, 0.0), 0.0, 0.0, 0.0); };

    put("t_hara", pos(F::kUpperBody));
    put("t_mune", pos(F::kNeck));
    // The head target lies 10 units out from the head joint along the head's third axis, so it
    // carries the direction of the head as well as its place.
    put("t_kubi", pos(F::kHead) + FrameRow(pose(F::kHead), 2) * kHeadReach);
    put("t_asi_r", pos(F::kRightAnkle));
    put("t_asi_l", pos(F::kLeftAnkle));
    put("t_te_r", pos(F::kRightWrist));
    put("t_te_l", pos(F::kLeftWrist));

    const M44d centerInverse = InverseOrIdentity(pose(F::kCenter));
    SetNodeLocalMatrix(kTorsoRoot, InverseOrIdentity(RotationAboutY(kHalfTurnY)) * pose(F::kCenter));
    // The rotation part is the identity when the upper body is oriented like the centre, so only
    // their difference turns the chest; the hips work the same way with the lower body.
    SetNodeLocalMatrix(kChestTurn, centerInverse * pose(F::kUpperBody));
    SetNodeLocalMatrix(kHipTurn, centerInverse * pose(F::kLowerBody));
    // Rolls left by an earlier call would otherwise turn the joints that the neck and elbow steps
    // measure after the next evaluation.
    for (int32_t i : {kNeckRoll, kRightElbowRoll, kLeftElbowRoll, kRightKneeRoll, kLeftKneeRoll}) identity(i);
    Evaluate(0.0f);

    // The rig's shoulder need not coincide with the foreign one, so the wrist target is moved to
    // keep the foreign shoulder-to-wrist vector: shoulders at x 12 and 10 with a foreign wrist at
    // 30 put the target at 32. The rig's shoulder is known only after the evaluation above.
    put("t_te_r", own("j_kata_r") + pos(F::kRightWrist) - pos(F::kRightArm));
    put("t_te_l", own("j_kata_l") + pos(F::kLeftWrist) - pos(F::kLeftArm));
    Evaluate(0.0f);

    {
        const M44d& neck = World(Row("j_kubi"));
        const V3d y = NormalizedOrZero(FrameRow(neck, 1));
        const V3d x = Across(FrameRow(neck, 0), y);
        const V3d b = Across(FrameRow(pose(F::kHead), 1), y);
        // Both directions are flattened across the neck's second axis first, so the angle holds
        // only the turn about that axis and no nodding or tilting.
        const double theta = SignedAngle(x, b, y);
        // The matrix takes radians and the stored angles take degrees; both must carry the same
        // -theta.
        SetNodeLocal(kNeckRoll, RotationAboutY(-theta * kDegreesToRadians), 0.0, -theta, 0.0);
    }

    struct ElbowSide {
        int32_t side, roll, arm, elbow, wrist;
        const char *shoulderJoint, *wristJoint, *elbowAim;
    };
    const ElbowSide elbows[2] = {
        {1, kRightElbowRoll, F::kRightArm, F::kRightElbow, F::kRightWrist, "j_kata_r", "j_te_r", "d_hiji_r_a"},
        {0, kLeftElbowRoll, F::kLeftArm, F::kLeftElbow, F::kLeftWrist, "j_kata_l", "j_te_l", "d_hiji_l_a"}};
    for (const ElbowSide& s : elbows) {
        const V3d a = NormalizedOrZero(own(s.wristJoint) - own(s.shoulderJoint));
        V3d n = Across(-FrameRow(pose(s.arm), 2), a);
        const V3d e = pos(s.elbow) - pos(s.arm);
        const V3d off = e - a * e.dot(a);
        // The sine of the angle between the foreign upper arm and the line a: an upper arm of
        // length 30 whose elbow lies 15 off the line gives 0.5. An arm of length zero gives 0
        // instead of a division by zero.
        const double q = e.length() > 0.0 ? off.length() / e.length() : 0.0;
        if (q > kElbowOffLine) n = NormalizedOrZero(n * (1.0 - q) + NormalizedOrZero(off) * q);
        const V3d m = Across(FrameRow(World(Row(s.elbowAim)), 2), a);
        const double theta = SignedAngle(m, n, a);
        M44d turn;
        MakeRotationX(turn, theta * kDegreesToRadians);
        SetNodeLocal(s.roll, turn, theta, 0.0, 0.0);
        FitArmTwist(s.side, pos(s.arm), pos(s.elbow), pos(s.wrist));
    }
    // SetHandOrientation divides out the matrix of the node above the hand, so the arms must be
    // settled before the hands are set.
    Evaluate(0.0f);

    // The fixed turn stands on the left, so it acts in the wrist's own axes before the wrist's
    // orientation is applied.
    SetHandOrientation(1, MatrixFromEulerDegrees(-90.0, 180.0, 30.0) * pose(F::kRightWrist));
    SetHandOrientation(0, MatrixFromEulerDegrees(90.0, 0.0, -30.0) * pose(F::kLeftWrist));

    struct KneeSide {
        bool right;
        int32_t leg, knee, ankle, roll;
        const char* thigh;
    };
    const KneeSide knees[2] = {{true, F::kRightLeg, F::kRightKnee, F::kRightAnkle, kRightKneeRoll, "j_momo_r"},
                               {false, F::kLeftLeg, F::kLeftKnee, F::kLeftAnkle, kLeftKneeRoll, "j_momo_l"}};
    for (const KneeSide& s : knees) {
        auto solve = [this, &s] {
            if (s.right)
                SolveRightLeg();
            else
                SolveLeftLeg();
        };
        // The 90 degrees about z belong to every candidate, so a roll of zero is not the identity
        // here.
        auto setRoll = [this, &s](double phi) { SetNodeLocal(s.roll, MatrixFromEulerDegrees(0.0, phi, kKneeRestZ), 0.0, phi, kKneeRestZ); };
        solve();
        const M44d& leg = pose(s.leg);
        const V3d u = NormalizedOrZero(pos(s.ankle) - pos(s.leg)), v = NormalizedOrZero(pos(s.knee) - pos(s.leg));
        // The cosine of the angle at the hip between the directions to the ankle and to the knee:
        // near 1 for a straight leg, smaller as the knee bends.
        const double c = std::fabs(u.dot(v));
        const V3d row1 = NormalizedOrZero(FrameRow(leg, 1)), row2 = NormalizedOrZero(FrameRow(leg, 2));
        double w = 0.0;
        V3d target = row2;
        if (c < kStraightLeg) {
            // Weight of the bent-leg reference: 0.95 gives 1 - 0.05 / 0.1 = 0.5, and 0.9 or less
            // gives 1. At 0.999 and above w stays 0 and the third axis of the foreign leg is the
            // whole target.
            w = 1.0 - std::clamp((c - kBentLeg) / (1.0 - kBentLeg), 0.0, 1.0);
            target = NormalizedOrZero(row2 * (1.0 - w) - row1 * w);
        }
        const int32_t thigh = Row(s.thigh);
        float phi = 0.0f, step = kKneeFirstStep;
        for (int round = 0; round < kKneeRounds; ++round) {
            int winner = 0;
            double best = kScoreFloor;
            for (int i = 0; i < 3; ++i) {
                setRoll(double(phi + float(i - 1) * step));
                solve();
                const M44d& t = World(thigh);
                // Mixes the thigh's axes with the same weight as the target: a straight leg
                // compares its second axis with the foreign third, a fully bent one its first axis
                // with the foreign second reversed.
                const double score = NormalizedOrZero(FrameRow(t, 1) * (1.0 - w) + FrameRow(t, 0) * w).dot(target);
                if (score > best) {
                    best = score;
                    winner = i;
                }
            }
            phi += float(winner - 1) * step;
            // Rounds 0 to 11 move by the full 10 degrees, which allows for a distant answer; the
            // halved steps then refine it down to about 0.04 degrees in the last round. Together
            // the moves reach about 130 degrees either way.
            if (round > kKneeHalvingAfter) step *= 0.5f;
        }
        // The node still holds the last candidate tried, not the winner.
        setRoll(double(phi));
        solve();
    }

    M44d right = foreign.GetRightAnkleRotation(), left = foreign.GetLeftAnkleRotation();
    // Only the rotation is taken over; a foreign translation would shift the rig's ankle nodes.
    SetFrameRow(right, 3, V3d(0.0, 0.0, 0.0));
    SetFrameRow(left, 3, V3d(0.0, 0.0, 0.0));
    SetNodeLocalMatrix(kRightAnkle, right);
    SetNodeLocalMatrix(kLeftAnkle, left);
    Evaluate(0.0f);
    return 1.0;
}

// Measures the right limbs only. The mirror flag changes just the sign of the two sideways
// offsets, values 7 and 15: an x of 4 is stored as -4 without the flag and as 4 with it.
void TransferForeignProportions(const VKIMqSkeleton& foreign, RySkeleton& rig, uint8_t mirrorFlag) {
    if (!HasAllNodes(foreign)) return;
    const Skeleton& f = foreign.GetSkeleton();
    const double sigma = mirrorFlag != 0 ? -1.0 : 1.0;
    const M44d a = foreign.GetAxisMatrix();
    auto loc = [&f](int32_t i) { return FrameOrigin(f.GetNode(i)->Local()); };
    auto pos = [&f](int32_t i) { return FrameOrigin(f.GetNode(i)->World()); };
    // Length in the y-z plane with the sideways part left out: a difference of (3, 6, 8) measures
    // 10.
    auto yz = [&pos](int32_t from, int32_t to) {
        const V3d d = pos(to) - pos(from);
        return std::sqrt(d.y * d.y + d.z * d.z);
    };
    std::array<double, RySkeleton::kProportionValueCount> p{};
    // Starts from the rig's current values, so the entries not assigned below, such as 11 and 18
    // to 20, keep what they had.
    for (int32_t k = 0; k < RySkeleton::kProportionValueCount; ++k) p[k] = rig.ProportionValue(k).Get();
    p[0] = ForeignLength(f, F::kLowerBody);
    p[1] = ForeignLength(f, F::kUpperBody);
    p[2] = ForeignLength(f, F::kNeck);
    p[3] = ForeignLength(f, F::kHead);
    const V3d e = TransformDirection(loc(F::kRightShoulder) - loc(F::kNeck), a);
    p[4] = ForeignLength(f, F::kRightShoulder);
    p[5] = e.y;
    p[6] = -e.z;
    p[7] = -(sigma * e.x);
    p[8] = ForeignLength(f, F::kRightArm);
    p[9] = ForeignLength(f, F::kRightElbow);
    p[10] = ForeignLength(f, F::kRightWrist);
    p[12] = kHipJointLength;
    const V3d g = TransformDirection(
        loc(F::kRightLeg) + FrameRow(f.GetNode(F::kLowerBody)->Local(), 1) * ForeignLength(f, F::kLowerBody), a);
    p[13] = -g.y;
    p[14] = -g.z;
    p[15] = -(sigma * g.x);
    p[16] = yz(F::kRightLeg, F::kRightKnee);
    p[17] = yz(F::kRightKnee, F::kRightAnkle);
    p[21] = ForeignLength(f, F::kRightAnkle);
    p[22] = 1.0;
    p[23] = 0.0;
    // The single values and the record are both filled from p, so the two forms of the proportions
    // agree.
    for (int32_t k = 0; k < RySkeleton::kProportionValueCount; ++k) rig.ProportionValue(k).Set(p[k]);
    const SkeletonProportions proportions = ProportionRecordFromValues(p);
    rig.SetProportions(proportions);
}

} // namespace Velkor::RySys
