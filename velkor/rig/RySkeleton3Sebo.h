#pragma once
// The humanoid solver with a spine of three bones from the chest base up to the neck and shoulders:
// the 158 humanoid nodes, then seven spine nodes (indices 158 to 164). The neck and both arms hang from
// the spine's end instead of the chest bone's.
#include <cstdint>

#include "velkor/rig/RySkeleton.h"

namespace Velkor {
class VKIMqSkeleton;
}

namespace Velkor::RySys {

class RySkeleton3Sebo : public RySkeleton {
public:
    enum SpineNode : int32_t {
        kSpineLower = 158,
        kSpineMiddle = 159,
        kSpineTop = 160,
        kSpineEnd = 161,
        kSpineSwitch = 162,
        kSpineTarget = 163,
        kMiddleSpineTarget = 164,
    };

    RySkeleton3Sebo();
    ~RySkeleton3Sebo() override;

    int32_t GetNodeCount() const override { return kRigNodeCount + kSeboNodeCount; }
    void BuildNodes() override;
    void CreateReferenceSkeleton() override;
    RySkeleton3Sebo* AsRySkeleton3Sebo() override { return this; }
    // Solve, the attachments, the offsets and the free nodes; no post-evaluate hook.
    void Evaluate(float time) override;
    // The humanoid lengths, then a third of the chest length for each spine bone.
    void ApplyChainLengths() override;
    // Poses this skeleton after its three-spine reference in the follow mode (0 to 3) and answers the
    // mode's length ratio; another mode, or a reference of another kind or none, changes nothing and
    // answers 0.
    double FollowReference(bool keepPlace, float time) override;
    // The follow modes: the reference is evaluated at the time and its pose carried over as this
    // skeleton's targets, switches and free rotations, distances rescaled by the chain-length ratios.
    // 0 scales the body about the origin, 1 puts it on the ground, 2 carries the scaled targets only,
    // 3 hangs it from the right foot. keepPlace (modes 0 and 2) keeps the hip where it was. A zero
    // reference length gives the ratio 1.
    double FollowScaled(int32_t keepPlace, RySkeleton3Sebo& reference, float time);
    double FollowOnGround(int32_t keepPlace, RySkeleton3Sebo& reference, float time);
    double FollowTargets(int32_t keepPlace, RySkeleton3Sebo& reference, float time);
    double FollowFromRightFoot(int32_t keepPlace, RySkeleton3Sebo& reference, float time);
    // Poses this skeleton after a 24-node skeleton in the foreign bone order: targets from its joints,
    // the torso from its orientations, neck, elbow, knee and ankle rolls from its axes; answers 1 (0 and
    // no change without all 24 nodes).
    double TakeForeignPose(const VKIMqSkeleton& foreign);
    // The trunk, then the three spine bones between the chest base and the chest end.
    void SolveTrunk() override;
    void SolveHead() override;
    void SolveRightArm() override;
    void SolveLeftArm() override;

    IntObj& FollowMode() { return m_followMode; }
    // This skeleton's local matrix of the node takes the source's; nothing when either lacks the node.
    void CopyNodeLocal(int32_t index, const Skeleton& source);

private:
    struct FollowPoint;
    FollowPoint FollowCommon(const RySkeleton3Sebo& reference, const V3d& base) const;
    void WriteFollowTargets(const FollowPoint& p, const V3d& offset, bool withEye);
    void FollowAimTargets(const RySkeleton3Sebo& reference);
    void FollowSwitchesAndRotations(const RySkeleton3Sebo& reference, bool switches, bool yaw);

    IntObj m_followMode{0};
};

// The two reference rotations of a source solver carrying the stored matrices r1 and r2: r1 x world(TY_R)
// and r2 x world(G_ground_r), each without its translation; identities where the source lacks the node.
struct SReferenceRotations {
    M44d hip;
    M44d ground;
};
SReferenceRotations ReferenceRotationsOf(const Skeleton& source, const M44d& r1, const M44d& r2);

// The angle from u to v in degrees, negative when u x v points against the reference axis.
double SignedAngle(const V3d& u, const V3d& v, const V3d& axis);

} // namespace Velkor::RySys
