// The rig skeleton's arm twist fit and hand orientation: the roll node at the elbow searched so that the
// arm's plane matches another arm's, and the hand node set from a wanted skeleton-space matrix.
#include <algorithm>

#include "velkor/rig/RySkeleton.h"

namespace Velkor::RySys {

namespace {

// Node indices of one arm. The fit reads positions from the first three and writes only the twist
// node.
struct ArmNodes {
    int32_t shoulder, elbow, wrist, twist;
};
constexpr ArmNodes kLeftArmNodes{77, 78, 80, 81};
constexpr ArmNodes kRightArmNodes{62, 63, 65, 66};
constexpr int32_t kRightHandBase = 64; // e_te_r
constexpr int32_t kLeftHandBase = 79;  // e_te_l
constexpr int32_t kHandNodeStep = 3;   // n_te_?_a from e_te_?
// Both limits are cosines of the bend away from a straight arm: 0.9 is about 26 degrees of bend,
// 0.5 is 60 degrees.
constexpr double kStraightArm = double(0.9f);
constexpr double kFullFitBend = 0.5;
constexpr int kSearchRounds = 20;
constexpr float kFirstStep = 10.0f;
constexpr float kStepShrink = 0.9f;
// Below any dot product of two unit vectors, which is at least -1, so the first candidate of a
// round takes the lead whatever it scores.
constexpr double kScoreFloor = -10.0;

} // namespace

// The matrix and the angles (degrees) are stored side by side and not checked against each other,
// so the caller must pass a pair that describes the same rotation.
bool RySkeleton::SetNodeLocal(int32_t index, const M44d& matrix, double x, double y, double z) {
    SkeletonNode* node = GetNode(index);
    if (!node) return false;
    node->Local() = matrix;
    node->SetRotation(V3d(x, y, z));
    return true;
}

bool RySkeleton::SetNodeMatrixAndAngles(int32_t index, const double values[16], const V3d& angles) {
    M44d m;
    for (int k = 0; k < 16; ++k) m[k / 4][k % 4] = values[k];
    return SetNodeLocal(index, m, angles.x, angles.y, angles.z);
}

bool RySkeleton::SetNodeLocalMatrix(int32_t index, const M44d& matrix) {
    const V3d e = EulerDegreesFromMatrix(matrix);
    return SetNodeLocal(index, matrix, e.x, e.y, e.z);
}

// Only the plane of the given arm counts: its three points are reduced to unit directions from the
// elbow, so its position and segment lengths have no influence.
void RySkeleton::FitArmTwist(int32_t side, const V3d& shoulder, const V3d& elbow, const V3d& wrist) {
    if (!m_nodesBuilt) return;
    const ArmNodes& arm = side == 0 ? kLeftArmNodes : kRightArmNodes;
    auto solve = [this, side] {
        if (side == 0)
            SolveLeftArm();
        else
            SolveRightArm();
    };
    auto setTwist = [this, &arm](double angle) { SetNodeLocal(arm.twist, MatrixFromEulerDegrees(angle, 0.0, 0.0), angle, 0.0, 0.0); };
    auto ownNormal = [this, &arm] {
        const V3d e = FrameOrigin(World(arm.elbow));
        return NormalizedOrZero(NormalizedOrZero(FrameOrigin(World(arm.shoulder)) - e)
                                  .cross(NormalizedOrZero(FrameOrigin(World(arm.wrist)) - e)));
    };
    const V3d n = NormalizedOrZero(NormalizedOrZero(shoulder - elbow).cross(NormalizedOrZero(wrist - elbow)));
    const V3d e = FrameOrigin(World(arm.elbow));
    // 1 for a straight arm, 0 for a right angle at the elbow, -1 for an arm folded onto itself. It
    // is measured on the pose found at the call, before the first solve.
    const double straightness = -NormalizedOrZero(FrameOrigin(World(arm.shoulder)) - e)
                                     .dot(NormalizedOrZero(FrameOrigin(World(arm.wrist)) - e));
    solve();
    // Shoulder, elbow and wrist nearly in line leave no reliable plane to match, so the twist is
    // zeroed rather than searched.
    if (straightness >= kStraightArm) {
        setTwist(0.0);
        solve();
        return;
    }
    // Fades the twist out as the arm straightens, so that it does not jump at the limit above:
    // straightness 0.7 gives 1 - 0.2 / 0.4 = 0.5, and 0.5 or less gives the full twist.
    const double weight = std::clamp(1.0 - (straightness - kFullFitBend) / (kStraightArm - kFullFitBend), 0.0, 1.0);
    // Twenty moves of 10, 9, 8.1 and so on add up to about 88, so theta stays within 88 degrees of
    // zero.
    float theta = 0.0f, step = kFirstStep;
    for (int round = 0; round < kSearchRounds; ++round) {
        int winner = 0;
        double best = kScoreFloor;
        for (int i = 0; i < 3; ++i) {
            // Tries theta - step, theta and theta + step. Each has to be solved before ownNormal
            // reads the joint positions it leads to.
            setTwist(double(theta + float(i - 1) * step));
            solve();
            const double score = ownNormal().dot(n);
            if (score > best) {
                best = score;
                winner = i;
            }
        }
        theta += float(winner - 1) * step;
        if (winner != 1) step *= kStepShrink;
    }
    // The loop leaves its last candidate in the node, so the chosen angle must be written and
    // solved once more.
    setTwist(weight * double(theta));
    solve();
}

void RySkeleton::MatchArmTwists(const RySkeleton& other) {
    if (!m_nodesBuilt || !other.m_nodesBuilt) return;
    auto at = [&other](int32_t index) { return FrameOrigin(other.World(index)); };
    FitArmTwist(0, at(kLeftArmNodes.shoulder), at(kLeftArmNodes.elbow), at(kLeftArmNodes.wrist));
    FitArmTwist(1, at(kRightArmNodes.shoulder), at(kRightArmNodes.elbow), at(kRightArmNodes.wrist));
}

void RySkeleton::SetHandOrientation(int32_t side, const M44d& matrix) {
    if (!m_nodesBuilt) return;
    const int32_t base = side != 0 ? kRightHandBase : kLeftHandBase;
    // A node's skeleton-space matrix is its local matrix times its parent's, so the inverse of the
    // base turns the wanted matrix into a local one. World(base) must therefore be up to date
    // before the call.
    const V3d e = EulerDegreesFromMatrix(matrix * InverseOrIdentity(World(base)));
    // Rebuilt from the angles alone, so a translation in the wanted matrix does not reach the hand
    // node (67 right, 82 left).
    SetNodeLocal(base + kHandNodeStep, MatrixFromEulerDegrees(e.x, e.y, e.z), e.x, e.y, e.z);
}

} // namespace Velkor::RySys
