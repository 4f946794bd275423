/*
 * Lays a three-bone spine over the base solver's trunk and hangs the neck and both arms from its
 * end. Within a solve the methods pass data through the nodes' world matrices: SolveTrunk reads
 * the hip and chest nodes that the base trunk has placed and writes the spine nodes, and the head
 * and arm solves take the spine's end as parent frame. They therefore need SolveTrunk to have run
 * first.
 */
#include "velkor/rig/RySkeleton3Sebo.h"

#include <cmath>
#include <new>

namespace Velkor::RySys {

namespace {

constexpr double kSpineCount = 3.0;
constexpr double kAboveChest = 2.5;
constexpr double kBelowHips = -4.5;
constexpr double kLowerFrameShare = double(0.65f);
constexpr double kMiddleFrameShare = double(0.85f);
constexpr double kLowerUpFromHips = double(0.666f);
constexpr double kLowerUpFromChest = double(0.334f);
constexpr double kMiddleUpFromHips = double(0.166f);
constexpr double kMiddleUpFromChest = double(0.834f);
constexpr double kSignedAngleMinimum = double(1e-6f);

} // namespace

RySkeleton3Sebo::RySkeleton3Sebo() = default;

RySkeleton3Sebo::~RySkeleton3Sebo() = default;

void RySkeleton3Sebo::BuildNodes() {
    std::vector<const SkeletonNodeDef*> rows;
    for (const SkeletonNodeDef& row : RigNodeTable()) rows.push_back(&row);
    for (const SkeletonNodeDef& row : SeboNodeTable()) rows.push_back(&row);
    // The row order fixes the node indices: the humanoid rows must come first so that the
    // SpineNode values start at 158.
    BuildNodesFrom(rows);
}

void RySkeleton3Sebo::CreateReferenceSkeleton() {
    RySkeleton3Sebo* solver = new (std::nothrow) RySkeleton3Sebo();
    if (!solver) return;
    SetReferenceSkeleton(solver);
    solver->BuildNodes();
}

void RySkeleton3Sebo::Evaluate(float time) {
    Solve(time);
    RunAttachments(time);
    ApplyOffsets();
    UpdateFreeNodes(time);
}

void RySkeleton3Sebo::ApplyChainLengths() {
    RySkeleton::ApplyChainLengths();
    if (!NodesBuilt()) return;
    const double length = LocalOffset(kChestChainLength).x / kSpineCount;
    for (int32_t index : {kSpineLower, kSpineMiddle, kSpineTop})
        if (SkeletonBone* bone = Node(index).AsBone()) bone->SetLength(length);
}

void RySkeleton3Sebo::SolveTrunk() {
    RySkeleton::SolveTrunk();
    if (!NodesBuilt()) return;
    const M44d& chest = World(kChestEnd);
    const double lc = LocalOffset(kChestChainLength).x;
    const double lk = LocalOffset(kHipChainLength).x;
    const double s = LocalOffset(kSpineSwitch).y;
    // Both points lie on their bone's y axis, the chest's on the positive side and the hips' on
    // the negative. Mixed with different shares below, they turn the spine's roll gradually from
    // hips to chest.
    const V3d above = TransformPoint(V3d(0.0, kAboveChest * lc, 0.0), World(kChestBone));
    const V3d below = TransformPoint(V3d(0.0, kBelowHips * lk, 0.0), World(kHipBone));
    const V3d top = TransformPoint(V3d(0.0, lc, 0.0), World(kChestBase));
    const V3d chestOrigin = FrameOrigin(chest);
    // A switch value of 0 puts the lower target frame 65 percent of the way from top to the chest
    // end; a value of 1 puts both frames on the chest end.
    const double w1 = kLowerFrameShare + (1.0 - kLowerFrameShare) * s;
    const double w2 = kMiddleFrameShare + (1.0 - kMiddleFrameShare) * s;
    M44d f1 = chest, f2 = chest;
    SetFrameRow(f1, 3, chestOrigin * w1 + top * (1.0 - w1));
    SetFrameRow(f2, 3, chestOrigin * w2 + top * (1.0 - w2));
    const V3d t1 = TransformPoint(LocalOffset(kSpineTarget), f1);
    const V3d t2 = TransformPoint(LocalOffset(kMiddleSpineTarget), f2);

    const V3d o1 = FrameOrigin(World(kChestBase));
    World(kSpineLower) = MakeAimFrameWithUp(o1, t1, below * kLowerUpFromHips + above * kLowerUpFromChest - o1);
    // The bone starts where the lower one ends, so lengths are kept and the spine's end can miss
    // the chest end.
    const V3d o2 = TransformPoint(V3d(BoneLength(kSpineLower), 0.0, 0.0), World(kSpineLower));
    World(kSpineMiddle) = MakeAimFrameWithUp(o2, t2, below * kMiddleUpFromHips + above * kMiddleUpFromChest - o2);
    const V3d o3 = TransformPoint(V3d(BoneLength(kSpineMiddle), 0.0, 0.0), World(kSpineMiddle));
    World(kSpineTop) = MakeAimFrameWithUp(o3, chestOrigin, above - o3);
    World(kSpineEnd) = TranslationMatrix(V3d(BoneLength(kSpineTop), 0.0, 0.0)) * World(kSpineTop);
}

void RySkeleton3Sebo::SolveHead() {
    if (NodesBuilt()) SolveNeck(FrameOrigin(World(kNeckTarget)), World(kSpineEnd));
}

void RySkeleton3Sebo::SolveRightArm() {
    if (NodesBuilt()) SolveArmSide(true, World(kSpineEnd));
}

void RySkeleton3Sebo::SolveLeftArm() {
    if (NodesBuilt()) SolveArmSide(false, World(kSpineEnd));
}

void RySkeleton3Sebo::CopyNodeLocal(int32_t index, const Skeleton& source) {
    SkeletonNode* to = GetNode(index);
    const SkeletonNode* from = source.GetNode(index);
    if (to && from) to->Local() = from->Local();
}

SReferenceRotations ReferenceRotationsOf(const Skeleton& source, const M44d& r1, const M44d& r2) {
    const auto rotation = [&source](const M44d& stored, int32_t index) {
        M44d result;
        if (const SkeletonNode* node = source.GetNode(index)) result = stored * node->World();
        return WithOrigin(result, V3d(0.0));
    };
    static const int32_t hip = RySkeleton::Row("TY_R"), ground = RySkeleton::Row("G_ground_r");
    return SReferenceRotations{rotation(r1, hip), rotation(r2, ground)};
}

double SignedAngle(const V3d& u, const V3d& v, const V3d& axis) {
    const double c = u.dot(v);
    // u and v must be unit vectors. The test against 1 catches rounding such as 1.0000000002, for
    // which acos gives NaN.
    const double angle = c >= 1.0 ? 0.0 : c <= -1.0 ? kWholeTurn : std::acos(c);
    const double degrees = angle * kRadiansToDegrees;
    // For u (1, 0, 0), v (0, 1, 0) and axis (0, 0, -1) the cross product is (0, 0, 1), so 90
    // becomes -90.
    if (degrees > kSignedAngleMinimum && u.cross(v).dot(axis) < 0.0) return -degrees;
    return degrees;
}

} // namespace Velkor::RySys
