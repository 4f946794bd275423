#pragma once
// The humanoid solver of the rig: 158 nodes from RigNodeTable, posed from eight target nodes. A solve
// places the trunk, then the legs and feet, the arms and the head, each from the nodes the earlier
// solves placed; then an optional second pass for the limb offsets and the skeleton's constraints.
// Solves read local matrices and write world matrices and the limb results only.
#include <array>
#include <cstdint>
#include <vector>

#include "velkor/rig/RigNodeTable.h"
#include "velkor/rig/Skeleton.h"

namespace Velkor::RySys {

// x toward the aim point, y from the up hint; a near-zero hint is (0, 1, 0) and an aim on the origin is
// along (1, 0, 0).
M44d MakeAimFrameWithUp(const V3d& origin, const V3d& aim, const V3d& up);
// x toward the aim point, y perpendicular to the side hint; degenerate input answers zero axes.
M44d MakeAimFrameWithSide(const V3d& origin, const V3d& aim, const V3d& side);
// y toward the aim point, z perpendicular to the side hint.
M44d MakeAimFrameAlongY(const V3d& origin, const V3d& aim, const V3d& side);
// The identity turned about (1, 0, 0) by the angle in radians.
void MakeRotationX(M44d& out, double angle);
// The identity turned about the axis, row-vector form.
M44d AxisAngleMatrix(const V3d& axis, double angle);
V3d FrameRow(const M44d& m, int row);
void SetFrameRow(M44d& m, int row, const V3d& v);
V3d FrameOrigin(const M44d& m);
// The matrix with its translation replaced.
M44d WithOrigin(M44d m, const V3d& origin);
M44d FrameFromRows(const V3d& x, const V3d& y, const V3d& z, const V3d& origin);
M44d TranslationMatrix(const V3d& v);

// The limb results: reach excesses, then bend ratios, each right arm, left arm, right leg, left leg.
enum LimbResult : int32_t {
    kRightArmExcess = 0,
    kLeftArmExcess,
    kRightLegExcess,
    kLeftLegExcess,
    kRightArmBend,
    kLeftArmBend,
    kRightLegBend,
    kLeftLegBend,
    kLimbResultCount
};

// The 39-entry body proportion record built from the 28 proportion values: each right-side value followed
// by its left twin, the side components of the shoulder and hip offsets negated on the left; values 11,
// 18 to 20 and 24 do not enter it.
SkeletonProportions ProportionRecordFromValues(const std::array<double, 28>& p);

class RySkeleton : public Skeleton {
public:
    static constexpr int32_t kProportionValueCount = 28;
    static constexpr int32_t kDefaultTransformCount = 98;
    // Node indices of the 158-row table the solves address directly.
    enum Node : int32_t {
        kProto = 0,
        kPelvisTarget = 1,
        kChestTarget = 2,
        kRightHandTarget = 3,
        kLeftHandTarget = 4,
        kRightFootTarget = 5,
        kLeftFootTarget = 6,
        kNeckTarget = 7,
        kEyeTarget = 8,
        kYaw = 25,
        kHipBone = 44,
        kHipEnd = 45,
        kChestBase = 47,
        kChestBone = 48,
        kChestEnd = 49,
        kHipChainLength = 135,
        kChestChainLength = 136,
    };

    RySkeleton();
    ~RySkeleton() override;

    int32_t GetNodeCount() const override { return kRigNodeCount; }
    // The world position of the hip bone through the placement.
    V3d GetCenterPosition() const override;
    void BuildNodes() override;
    // Attaches a new solver of the same class with its nodes built; without memory for it the reference
    // stays as it was.
    void CreateReferenceSkeleton() override;
    RySkeleton* AsRySkeleton() override { return this; }
    // Solve, the attachments, the offsets, the free nodes, then the post-evaluate hook.
    void Evaluate(float time) override;
    void UpdateBoneLengths() override { ApplyChainLengths(); }

    virtual void ApplyChainLengths();
    virtual void Solve(float time);
    virtual void SolveTrunk();
    virtual void SolveHead();
    virtual void SolveRightArm();
    virtual void SolveLeftArm();
    virtual void SolveRightLeg();
    virtual void SolveLeftLeg();
    virtual void SolveRightFoot();
    virtual void SolveLeftFoot();
    virtual void SetProportions(const SkeletonProportions& record);
    // Moves the lengths toward the record; the second lengths of the two-bone chains stay.
    virtual void BlendProportions(const SkeletonProportions& record, float weight);
    void ReapplyProportions() { SetProportions(m_proportions); }
    void ReblendProportions(float weight) { BlendProportions(m_proportions, weight); }

    // Every target world from its local matrix and the root.
    void UpdateTargets();
    // With soft reach on, pulls a target beyond 0.99 of the reach back toward the root; the excess is 0
    // within that distance and never above 1.5.
    void LimitReach(double& excess, V3d& target, const V3d& root, double maxLength) const;
    // The standing pose of the centre and right-side proportion values, mirrored to the left: height
    // offset h, arm angle b in degrees.
    void ResetPose(float heightOffset, float armAngle);

    const SkeletonProportions& GetStoredProportions() const { return m_proportions; }
    DoubleObj& ProportionValue(int32_t k) { return m_proportionValues[size_t(k)]; }
    const DoubleObj& ProportionValue(int32_t k) const { return m_proportionValues[size_t(k)]; }
    // Index 0 the left side, 1 the right.
    std::array<V3d, 2>& HandOffsets() { return m_handOffsets; }
    std::array<V3d, 2>& FootOffsets() { return m_footOffsets; }
    bool GetApplyLimbOffsets() const { return m_applyLimbOffsets; }
    void SetApplyLimbOffsets(bool apply) { m_applyLimbOffsets = apply; }
    std::vector<RyTransformObj>& DefaultTransforms() { return m_defaultTransforms; }
    BoolObj& SoftReach() { return m_softReach; }
    DoubleObj& LegBendThreshold() { return m_legBendThreshold; }
    DoubleObj& ArmBendThreshold() { return m_armBendThreshold; }
    DoubleObj& ArmCapPullBack() { return m_capPullBack[0]; }
    DoubleObj& LegCapPullBack() { return m_capPullBack[1]; }
    DoubleObj& ArmCapGrowth() { return m_capGrowth[0]; }
    DoubleObj& LegCapGrowth() { return m_capGrowth[1]; }
    double GetLimbResult(int32_t k) const { return m_limbResults[size_t(k)]; }
    BoolObj& CollarboneFollowsHand() { return m_collarboneFollowsHand; }
    BoolObj& GroundInSkeletonSpace() { return m_groundInSkeletonSpace; }
    double GetGroundHeight() const { return m_groundHeight; }
    void SetGroundHeight(double height) { m_groundHeight = height; }

    BoolObj GetGroundClampObj() const { return m_groundClamp; }
    bool IsGroundClamp() const { return m_groundClamp.Get(); }
    void SetGroundClampObj(const BoolObj& from);
    void SetGroundClamp(bool clamp);
    void NotifyUpdateListeners(float time) { RunAttachments(time); }

    // Writes the node's local matrix and hands the angles (degrees) to its rotation setter; false and no
    // change for an index outside the node list.
    bool SetNodeLocal(int32_t index, const M44d& matrix, double x, double y, double z);
    // Writes the 16 values as the local matrix and hands the node the three angles; false and no change
    // for an index outside the node list.
    bool SetNodeMatrixAndAngles(int32_t index, const double values[16], const V3d& angles);
    // The same with the angles EulerDegreesFromMatrix reads from the matrix.
    bool SetNodeLocalMatrix(int32_t index, const M44d& matrix);
    // Rolls the arm of a side (0 left, 1 right) about its shoulder-to-wrist line so that its plane matches
    // the plane of the three points (skeleton space), faded out as the own arm straightens; the arm is
    // solved afterwards.
    void FitArmTwist(int32_t side, const V3d& shoulder, const V3d& elbow, const V3d& wrist);
    // Both arms after the other skeleton's: left first, then right.
    void MatchArmTwists(const RySkeleton& other);
    // The hand node of a side (nonzero the right hand) turned so that the hand takes the rotation of the
    // skeleton-space matrix; its scale and translation are dropped.
    void SetHandOrientation(int32_t side, const M44d& matrix);
    // The node index of a row name of the humanoid or spine table, looked up once by each user.
    static int32_t Row(const char* name);

protected:
    // The node of a table row; valid once the nodes are built.
    SkeletonNode& Node(int32_t index) const { return *GetNodes()[size_t(index)]; }
    M44d& World(int32_t index) const { return Node(index).World(); }
    const M44d& Local(int32_t index) const { return Node(index).Local(); }
    V3d LocalOffset(int32_t index) const { return FrameOrigin(Local(index)); }
    // 0 for a node that is no bone.
    double BoneLength(int32_t index) const;
    bool NodesBuilt() const { return m_nodesBuilt; }

    // Creates a node per row of the tables in order, links the parents and applies the chain lengths.
    void BuildNodesFrom(const std::vector<const SkeletonNodeDef*>& rows);
    // Every node made from a row hangs from the first node of its row's parent name.
    void LinkParents();
    // One side of an arm or a leg: the node indices and constants its solve takes.
    struct LegSide;
    struct FootSide;
    struct ArmSide;
    void SolveSpine(const V3d& pelvis, const V3d& chestTarget);
    void SolveNeck(const V3d& neckTarget, M44d chest);
    void SolveLeg(const LegSide& side, const V3d& pelvis, V3d foot);
    void SolveFoot(const FootSide& side);
    void SolveArm(const ArmSide& side, const V3d& pelvis, V3d hand, const V3d& poleOffset, const M44d& chest);
    // The arm of that side toward its hand target, hanging from the chest frame.
    void SolveArmSide(bool right, const M44d& chest);
    static const LegSide& RightLeg();
    static const LegSide& LeftLeg();
    static const FootSide& RightFoot();
    static const FootSide& LeftFoot();
    static const ArmSide& RightArm();
    static const ArmSide& LeftArm();

private:
    // The up hint of a knee or elbow aim; on the limb root the root frame's own y axis.
    static V3d LimbAimUp(const M44d& root, const V3d& target);
    double BendRatio(const M44d& upper, const M44d& lower, double threshold) const;

    std::array<V3d, 2> m_handOffsets{V3d(0.0), V3d(0.0)};
    std::array<V3d, 2> m_footOffsets{V3d(0.0), V3d(0.0)};
    SkeletonProportions m_proportions;
    std::array<DoubleObj, kProportionValueCount> m_proportionValues;
    bool m_applyLimbOffsets = true;
    std::vector<RyTransformObj> m_defaultTransforms;
    BoolObj m_softReach{false};
    DoubleObj m_legBendThreshold{90.0};
    DoubleObj m_armBendThreshold{90.0};
    std::array<DoubleObj, 2> m_capPullBack{DoubleObj(double(1.0f / 60.0f)), DoubleObj(double(1.0f / 60.0f))};
    std::array<DoubleObj, 2> m_capGrowth{DoubleObj(0.0), DoubleObj(0.0)};
    std::array<double, kLimbResultCount> m_limbResults{};
    BoolObj m_groundClamp{false};
    BoolObj m_collarboneFollowsHand{true};
    BoolObj m_groundInSkeletonSpace{false};
    double m_groundHeight = 0.0;
    bool m_nodesBuilt = false;
};

} // namespace Velkor::RySys
