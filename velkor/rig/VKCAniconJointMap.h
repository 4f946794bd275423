#pragma once
// Which solver node stands for which character bone: the 22 body joints and 30 finger joints built from
// the fixed joint tables for one character, with the character's bones found for them and the offsets
// measured between bone frames and node frames.
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "velkor/rig/HumanoidJointTable.h"
#include "velkor/rig/RySkeleton3Sebo.h"
#include "velkor/rig/VKCAniconDeformBone.h"

namespace Velkor {

class VKCAniconPose;

// The body joints of one limb, top to end.
struct LimbJoints {
    size_t upper, lower, end;
};

// One swivel search: the construction node whose angle is varied, the angle's slot (0 x, 1 y, 2 z) and
// the fixed values of the other two, the first step, the iteration count, the first iteration at whose
// end the step halves, and the score every candidate must beat.
struct SwivelSearchSpec {
    int32_t node;
    int32_t slot;
    V3d fixed;
    float firstStep;
    int32_t iterations;
    int32_t halvingFrom;
    double floor;
};

enum class SwivelSearch { kRightLeg, kLeftLeg, kTrunk, kNeck, kRightElbow, kLeftElbow };
const SwivelSearchSpec& GetSwivelSearchSpec(SwivelSearch search);

inline constexpr int32_t kAniconFingerJointCount = 30;

// The finger joint table: three joints per finger, the right hand first, fingers middle, fore, ring,
// little, thumb; made anew on each call.
std::vector<VKDAniconJointSpec> MakeFingerJointTable();

int32_t GetAniconJointCount();
// A copy of body joint i's bone record; the caller keeps i within 0 to 21.
VKDName GetAniconJointBoneName(int32_t index);
// The rest rotation of the first body row named as the node; false and the identity when none is.
bool FindAniconJointRestMatrix(const RySys::SkeletonNode* node, M44d& out);

struct VKDAniconJoint {
    RySys::SkeletonNode* solverNode = nullptr;
    std::shared_ptr<VKINode> bone;
    // Bone frame = rest offset x node frame.
    M44d restOffset;
    uint8_t firstFlag = 0;
    uint8_t secondFlag = 0;
    M44d boneRotation;
    M44d poseRotation;
};

class VKCAniconJointMap {
public:
    static constexpr int32_t kBoneReferenceCount = 22;
    static constexpr size_t kLimbCount = 4;

    // The solver's three-spine view, the body joints with their bones, the 22 bone references and the
    // feet's measured offsets; false without a three-spine solver or a root bone, or when a foot's bone is
    // missing (the feet after it keep their table rotations).
    bool BindBodyJoints(const VKCAniconPose& pose);
    // The 30 finger joints; false and no change without a solver bound, false without a root bone.
    bool BindFingerJoints(const VKCAniconPose* pose);
    // The rest offsets of the neck, the three spine joints and both collarbones from the bones' frames.
    bool MeasureJointOffsets(const VKCAniconPose* pose);
    M44d& GetBoneMatrix(M44d& out, const VKCAniconPose* pose, const std::shared_ptr<VKINode>& bone, bool relative) const;

    // The solved pose into the bones of every body joint: the hips' whole location, the others' rotation.
    // A limb a solve has moved since the fit has its upper and lower bones turned to end on the solved
    // joints, whatever the bend the bones had at rest. False without a record or a bone tree.
    bool ApplySkeletonPose(const VKCAniconPose* pose);
    // The same for the two toe joints, rotations only.
    bool ApplyToePose(const VKCAniconPose* pose);
    // Whether the limb's solved end (0 the right arm, 1 the left arm, 2 the right leg, 3 the left leg) lies
    // on the target node, or with bones set the limb's bones' end; true where there is nothing to ask.
    bool LimbReaches(size_t limb, const RySys::SkeletonNode* target, bool bones = false) const;
    // Whether every bone already holds what ApplySkeletonPose would write (within 0.00001 an element).
    bool IsSkeletonPoseApplied(const VKCAniconPose* pose) const;
    // The local matrix, relative to its parent bone, that puts the joint's bone on its solver node; false
    // for a joint without a bone, a parent bone or a node.
    bool GetJointLocalMatrix(size_t index, M44d& out) const;

    // Brings the solver into the pose the character's bones show: the targets at the bones, the pelvis,
    // feet and hands from the bones' frames, the swivels searched, then each body joint's pose rotation
    // measured so that ApplySkeletonPose writes the bones back. The fit flag (binding) measures in the
    // base frame with the bones' relative matrices and also places the collarbone targets.
    void FitSkeletonToBones(const VKCAniconPose* pose, bool fit);
    // The character's finger rotations into the solver's finger offset nodes.
    void FitOffsetJoints(const VKCAniconPose* pose);

    // Varies the node's angle around 0 in three candidates a step apart, solves and scores each, and moves
    // to the best (ties to the earlier); answers the last centre. The node keeps the last candidate.
    float RunSwivelSearch(const SwivelSearchSpec& spec, const std::function<void()>& solve,
                          const std::function<double()>& score);
    // One of the fit's six searches against the character's bones in the solver's space (indexed as the
    // bone references); 0 without a solver.
    float SearchSwivel(SwivelSearch search, const std::array<M44d, 22>& bones);

    // The first body joint whose bone carries the record's identifier.
    VKDAniconJoint* FindJoint(const VKDName& record);
    // The joint's pose rotation, (1, 0, 0, 0) outside the body joints.
    Quatd GetJointRotation(int32_t index) const;
    // False (nothing changed) for an index out of range or a rotation that is no finite number.
    bool SetJointRotation(int32_t index, const Quatd& rotation);
    // Node operations through the solver; false without one.
    bool SetNodeAngles(int32_t index, float x, float y, float z);
    bool ResetNodeRotation(int32_t index);
    bool SetNodeRotationMatrix(int32_t index, const M44d& matrix);

    const std::array<std::shared_ptr<VKINode>, kBoneReferenceCount>& GetBoneReferences() const { return m_bones; }
    std::vector<VKDAniconJoint>& BodyJoints() { return m_body; }
    std::vector<VKDAniconJoint>& FingerJoints() { return m_fingers; }
    RySys::RySkeleton3Sebo* GetSolver() const { return m_solver; }

private:
    // The limb's solved middle and end joints in the frame of the node its upper joint hangs from.
    std::array<V3d, 2> LimbShape(const LimbJoints& limb) const;
    // Every limb's shape as fitted to the bones: what the bones' own bend holds.
    void RecordLimbShapes();
    // For each limb, whether a solve has moved its joints since the fit; none before a fit.
    std::array<bool, kLimbCount> MovedLimbs() const;
    // What ApplySkeletonPose writes into the joint's bone, against the bones as they stand: the joint's local
    // matrix, with the upper and lower bones of a moved limb turned to end on the next solved joint.
    bool GetPlacedLocalMatrix(size_t index, const std::array<bool, kLimbCount>& moved, M44d& out) const;
    // Where the limb's middle joint goes for its bones, from the upper bone's own head, to end on the solved
    // end joint: on the side the solver bends it. Where the solver's joints stand off the bones' own heads,
    // the solved middle itself would leave the end off.
    V3d ReachingMiddle(const LimbJoints& limb, const V3d& head, double upperLength) const;

    std::array<std::shared_ptr<VKINode>, kBoneReferenceCount> m_bones;
    std::vector<VKDAniconJoint> m_body;
    std::vector<VKDAniconJoint> m_fingers;
    RySys::RySkeleton3Sebo* m_solver = nullptr;
    std::array<std::array<V3d, 2>, kLimbCount> m_fittedLimbs{};
    bool m_limbsFitted = false;
};

// S x inverse(P) x W of the bone's rest world, current local and current world locations; false and the
// output unchanged without a bone.
bool GetBoneRelativeMatrix(const std::shared_ptr<VKINode>& bone, M44d& out);

} // namespace Velkor
