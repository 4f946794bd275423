#pragma once
// The fingers of the rig: the 82 nodes of the finger table hung under the two hand-scale joints, the
// finger chains recomputed after every pose pass, and at each finger joint a node whose frame bisects
// the joint's two segments and squashes as the joint bends, so that a mesh bound to it keeps its volume.
#include <memory>
#include <vector>

#include "velkor/rig/AdditionalBone.h"

namespace Velkor::RyGame {

using RySys::BoolObj;
using RySys::FloatObj;
using RySys::M44d;
using RySys::Skeleton;
using RySys::SkeletonNode;
using RySys::V3d;
using RySys::Vector3Obj;

class AdditionalBoneHand : public RySys::AdditionalBone {
public:
    // Index of each hand's root in GetNodes, and of each finger's root from its hand's.
    static constexpr int32_t kRightHand = 0;
    static constexpr int32_t kLeftHand = 41;
    static constexpr int32_t kFingerRoots[5] = {1, 9, 17, 25, 33};

    explicit AdditionalBoneHand(Skeleton* skeleton);
    ~AdditionalBoneHand() override;

    // Makes the finger nodes (suffixed when the skeleton already has nodes of those names), hands the set to
    // the skeleton, which runs and owns it from then on, and evaluates it once; answers the set, or null
    // without a set or a skeleton.
    static AdditionalBoneHand* Attach(std::unique_ptr<AdditionalBoneHand> set);
    // Unlinks the plain nodes, leaves every node in the skeleton, and hands the set back to the caller.
    std::unique_ptr<AdditionalBoneHand> Detach();
    // The finger chains, then the 30 joint nodes; the time is not read.
    void Evaluate(float time) override;

    Zantor::ZTString GetKindName() const override;
    const std::vector<SkeletonNode*>& GetNodes() const override { return m_nodes; }
    Skeleton* GetSkeleton() const { return m_skeleton; }
    const N3DCore::N3DString& GetSuffix() const { return m_suffix; }
    BoolObj& Switch() { return m_switch; }
    FloatObj& BendThreshold() { return m_bendThreshold; }
    FloatObj& Pull() { return m_pull; }
    Vector3Obj& Squash() { return m_squash; }

private:
    void CreateNodes();
    void UpdateChain(SkeletonNode* node);
    void PlaceJointNode(const SkeletonNode& parentJoint, const SkeletonNode& joint, SkeletonNode& jointNode) const;

    Skeleton* m_skeleton;
    std::vector<SkeletonNode*> m_nodes;
    N3DCore::N3DString m_suffix;
    BoolObj m_switch{true};
    FloatObj m_bendThreshold{0.0f};
    FloatObj m_pull{0.0f};
    Vector3Obj m_squash{double(0.6f), 0.0, 1.0};
};

} // namespace Velkor::RyGame
