#pragma once
// The rig's pose record: the solver it drives, the character it is attached to, the placement settings
// (facing angle, scale, offset rotation and translation, hand and foot offsets) and one rotation per body
// joint; with the two pose transfers between the rig's handles and the solver.
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "velkor/rig/AniconMatrixOps.h"
#include "velkor/rig/RySkeleton.h"
#include "velkor/rig/VKCAnicon.h"
#include "velkor/rig/VKCAniconItem.h"

namespace Velkor {

class VKCAniconJointMap;
namespace RySys {
class SkeletonAvatar;
}

class VKCAniconPose {
public:
    // Facing and scale 0.0, every vector zero, base scale 1.0; CreatePropertyRoot gives the defaults.
    VKCAniconPose();
    ~VKCAniconPose();
    VKCAniconPose(const VKCAniconPose&) = delete;
    VKCAniconPose& operator=(const VKCAniconPose&) = delete;

    RySys::RySkeleton* GetSolver() const { return m_solver; }
    void SetSolver(RySys::RySkeleton* solver) { m_solver = solver; }
    int32_t GetCheckAnswer() const { return m_checkAnswer; }
    void SetCheckAnswer(int32_t answer) { m_checkAnswer = answer; }
    std::vector<RySys::QuatObj>& JointRotations() { return m_jointRotations; }
    RySys::FloatObj& FacingAngle() { return m_facingAngle; }
    RySys::FloatObj& Scale() { return m_scale; }
    RySys::Vector3Obj& OffsetRotation() { return m_offsetRotation; }
    RySys::Vector3Obj& OffsetTranslation() { return m_offsetTranslation; }
    RySys::Vector3Obj& RightHandOffset() { return m_rightHandOffset; }
    RySys::Vector3Obj& LeftHandOffset() { return m_leftHandOffset; }
    RySys::Vector3Obj& RightFootOffset() { return m_rightFootOffset; }
    RySys::Vector3Obj& LeftFootOffset() { return m_leftFootOffset; }
    int32_t GetSpareWord() const { return m_spareWord; }
    double GetBaseScale() const { return m_baseScale; }
    const std::shared_ptr<VKCAniconItem>& GetAttachedItem() const { return m_item; }

    // Keeps the item and resets the placement settings (the offset rotation excepted) for it; false and no
    // change without a solver or an item, or with a negative or non-finite unit scale. The item already
    // attached answers true and changes nothing.
    bool AttachItem(const std::shared_ptr<VKCAniconItem>& item, float unitScale, float facingAngle);
    // 22 identity rotations, each named by its body joint's bone.
    void ResetJointRotations();
    std::shared_ptr<VKINode> GetRootBoneOf() const;
    // The bone of the character's tree with the record's identifier (FindBoneByRecord from the root bone),
    // from the binding's index while a binding runs.
    std::shared_ptr<VKINode> FindBone(const VKDName& record) const;

    // The solver's placement, the identity without a solver.
    M44d GetPlacementMatrixOf() const;
    // The base scale, then the placement: what the transfers place the solver's nodes with.
    M44d GetTransferMatrixOf() const;
    // The facing turn, then the solver's unit scale; the identity without a solver.
    M44d GetBaseFrameMatrixOf() const;
    // The scale setting, then the offset rotation, then the offset translation.
    M44d GetOffsetMatrixOf() const;

    // The settings into the solver's placement and its hand and foot offsets; needs a solver.
    void ApplySettings();
    // Scale (its x), offset rotation and translation from the matrix, then ApplySettings; answers 1, or 0
    // (nothing changed) for a matrix or a part of it that is no finite number.
    int32_t SetOffsetMatrix(const M44d& matrix);
    // Each joint rotation whose bone has a joint in the map back to the identity, there and here.
    void ResetJointPoses(VKCAniconJointMap* map);

    // Fits the solver to the attached character: measures its body into the solver's proportions and
    // finger chains, binds the joint map, fits the solver to the character's pose twice (the character's
    // root at the origin, then back in place) to measure the joint offsets, and resets the joint rotations.
    // False, with nothing changed but the check answer, without a map, a solver, a root bone or an avatar
    // solver.
    bool BindSkeleton(VKCAniconJointMap* map);

    // Handles from the solver's nodes; false without an avatar solver.
    bool UpdateHandlesFromSkeleton(const std::vector<std::shared_ptr<VKCAnicon>>& handles);
    // The solver's targets and rotations from the handles, then a solve and the nodes placed.
    void ApplyHandlesToSkeleton(const std::vector<std::shared_ptr<VKCAnicon>>& handles);

private:
    // Each identifier's first bone in the tree's order, filled by one walk when a binding starts and
    // dropped when it ends: the binding's hundred lookups then walk the tree once.
    struct UuidHash {
        size_t operator()(const VKDUuid& u) const noexcept {
            uint64_t a, b;
            std::memcpy(&a, u.GetData(), 8);
            std::memcpy(&b, u.GetData() + 8, 8);
            return size_t(a * 0x9E3779B97F4A7C15ull ^ b);
        }
    };
    using BoneIndex = std::unordered_map<VKDUuid, std::shared_ptr<VKINode>, UuidHash>;
    struct BoneIndexScope;

    RySys::RySkeleton* m_solver = nullptr;
    std::unique_ptr<BoneIndex> m_boneIndex;
    int32_t m_checkAnswer = 0;
    std::vector<RySys::QuatObj> m_jointRotations;
    RySys::FloatObj m_facingAngle{0.0f};
    RySys::FloatObj m_scale{0.0f};
    RySys::Vector3Obj m_offsetRotation;
    RySys::Vector3Obj m_offsetTranslation;
    RySys::Vector3Obj m_rightHandOffset;
    RySys::Vector3Obj m_leftHandOffset;
    RySys::Vector3Obj m_rightFootOffset;
    RySys::Vector3Obj m_leftFootOffset;
    int32_t m_spareWord = 0;
    double m_baseScale = 1.0;
    std::shared_ptr<VKCAniconItem> m_item;
};

// A record with the defaults: facing 180, scale 1, every offset zero.
std::unique_ptr<VKCAniconPose> CreatePropertyRoot();

// Bone lookups in the rig bone tree by bone record.
std::shared_ptr<VKINode> FindAniconBone(const std::shared_ptr<VKINode>& bone, const VKDName& record);
std::shared_ptr<VKINode> FindAniconBoneByName(const VKCAniconPose* pose, const VKDName& record);
// The bone of the record's tree carrying the given bone's record.
std::shared_ptr<VKINode> FindAniconBoneLike(const std::shared_ptr<VKINode>& bone, const VKCAniconPose* pose);
V3d GetBonePosition(const VKDName& record, const VKCAniconPose* pose);
M44d GetBoneRestMatrix(const VKDName& record, const VKCAniconPose* pose);

// The body measurement of a binding: bone distances into proportion values 0 to 27 (all then multiplied by
// 1 / unit scale), the 39-entry record from them, the spine bones' lengths and the finger chains. The
// record is the call's own, so that two rigs can be measured at once.
void MeasureSkeletonProportions(RySys::SkeletonAvatar& solver, const VKCAniconPose& pose);
// Between the two bones' relative positions; 1.0 when either is missing.
double MeasureBoneDistance(const VKCAniconPose* pose, const VKDName& a, const VKDName& b);
V3d GetBoneRelativePosition(const std::shared_ptr<VKINode>& bone);
// A finger chain root of every hand set at the bone's local position over the unit scale (x and y negated
// when mirrored).
void SetFingerOffset(const VKDName& record, const VKCAniconPose* pose, const char* node, bool mirrored);
// A finger bone of every hand set as long as the bone's local offset over the unit scale.
void SetFingerBoneLength(const VKDName& record, const VKCAniconPose* pose, const char* node);

} // namespace Velkor
