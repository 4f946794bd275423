#pragma once
// The rig root: owns the avatar solver, the pose record, the joint map and the eighteen handles of one
// humanoid character, and moves poses between handles, solver and bones on request.
#include <functional>
#include <memory>
#include <vector>

#include "velkor/rig/SkeletonAvatar.h"
#include "velkor/rig/VKCAnicon.h"
#include "velkor/rig/VKCAniconJointMap.h"
#include "velkor/rig/VKCAniconPose.h"
#include "velkor/rig/VKIAniconRoot.h"

namespace Velkor {

class VKCAniconRoot final : public VKIAniconRoot {
public:
    static constexpr int32_t kHandleCount = 18;

    VKCAniconRoot() = default;
    ~VKCAniconRoot() override;
    VKCAniconRoot(const VKCAniconRoot&) = delete;
    VKCAniconRoot& operator=(const VKCAniconRoot&) = delete;

    // The solver, the pose record bound to the item, the joint map and the handles; 0 and the earlier
    // state kept for an empty item, 0 and nothing kept when a part cannot be made.
    int32_t Initialize(std::shared_ptr<VKI3DItem> item) override;
    // The solver and the pose record only; the handles stay as they were.
    int32_t InitializeSolver() override;
    // Drops the solver, the pose record and the joint map; the handles stay.
    void Release();

    V3d& GetHandlePosition(V3d& out, int32_t i) const override;
    V3d& GetHandlePositionByName(V3d& out, const ZTString& name) const override;
    V3d& GetHandleRotation(V3d& out, int32_t i) const override;
    V3d& GetHandleRotationByName(V3d& out, const ZTString& name) const override;
    // 0x38 the translation axes (kind 0), 0x07 all rotation axes (1), 0x01 (2), 0x02 (3), 0x04 (4).
    int32_t GetHandleAxisMask(int32_t i) const override;
    int32_t GetHandleAxisMaskByName(const ZTString& name) const override;
    bool GetHandleBoneRecord(int32_t i, VKDName& out) const override;
    bool GetHandleBoneRecordByName(const ZTString& name, VKDName& out) const override;
    bool GetHandleTargetName(int32_t i, ZTString& out) const override;
    bool GetHandleTargetNameByName(const ZTString& name, ZTString& out) const override;
    // An empty node name answers true with null.
    bool GetHandleTargetNode(int32_t i, Node*& out) const override;
    bool GetHandleTargetNodeByName(const ZTString& name, Node*& out) const override;
    bool GetHandleRotationNodeName(int32_t i, ZTString& out) const override;
    bool GetHandleRotationNodeNameByName(const ZTString& name, ZTString& out) const override;
    bool GetHandleRotationNode(int32_t i, Node*& out) const override;
    bool GetHandleRotationNodeByName(const ZTString& name, Node*& out) const override;
    bool GetHandleReferenceNodeName(int32_t i, ZTString& out) const override;
    bool GetHandleReferenceNodeNameByName(const ZTString& name, ZTString& out) const override;
    bool GetHandleReferenceNode(int32_t i, Node*& out) const override;
    bool GetHandleReferenceNodeByName(const ZTString& name, Node*& out) const override;
    // The ground nodes' height times the unit scale.
    double GetGroundHeight() const override;
    bool SetGroundHeight(double height) override;
    bool IsGroundClamp() const override;
    bool SetHandlePosition(int32_t i, const V3d& position) override;
    // Every handle of the name.
    bool SetHandlePositionByName(const ZTString& name, const V3d& position) override;
    bool SetHandleRotation(int32_t i, const V3d& angles) override;
    bool SetHandleRotationByName(const ZTString& name, const V3d& angles) override;
    void ResetGroundClamp(int32_t keep) override;
    int32_t GetHandleCount() const override { return int32_t(m_handles.size()); }
    ZTString& GetHandleName(ZTString& out, int32_t i) const override;
    bool ApplyHandles() override;
    bool UpdateHandles() override;
    bool GetPlacementMatrix(M44d& out) const override;
    bool GetBaseFrameMatrix(M44d& out) const override;
    bool GetOffsetMatrix(M44d& out) const override;
    bool SetOffsetMatrix(const M44d& matrix, int32_t update) override;
    bool GetRootGroupMatrix(M44d& out) const override;
    bool SetOffsetFromRootGroup(int32_t update) override;
    bool ApplyOffsetToRootGroup() override;
    int32_t GetNodeCount() const override;
    int32_t GetRootNodeCount() const override;
    Node* GetRootNode(int32_t k) const override;
    Node* FindNode(const ZTString& name) const override;
    Node* GetNode(int32_t i) const override;
    int32_t GetNodeIndex(const Node* node) const override;
    ZTString& GetNodeName(ZTString& out, const Node* node) const override;
    int32_t GetNodeType(const Node* node) const override;
    Node* GetNodeParent(const Node* node) const override;
    int32_t GetNodeChildCount(const Node* node) const override;
    Node* GetNodeChild(const Node* node, int32_t k) const override;
    bool GetNodeWorldMatrix(const Node* node, M44d& out) const override;
    bool GetNodeJointMatrix(const Node* node, M44d& out, int32_t& joint) const override;
    bool GetNodeLocalMatrix(const Node* node, M44d& out) const override;
    bool SetNodeLocalMatrix(Node* node, const M44d& matrix) override;
    bool GetNodeAngles(const Node* node, V3d& out) const override;
    bool SetNodeAngles(Node* node, const V3d& radians) override;
    bool GetNodeAnglesDegrees(const Node* node, V3d& out) const override;
    bool SetNodeAnglesDegrees(Node* node, const V3d& degrees) override;
    Node* GetRightHeelNode() const override { return GetNode(kRightHeel); }
    Node* GetLeftHeelNode() const override { return GetNode(kLeftHeel); }
    bool BlendNodeLocalMatrix(Node* node, const M44d& matrix, double weight) override;
    bool BlendNodeLocalRotation(Node* node, const M44d& matrix, double weight) override;
    bool BlendNodeLocalPosition(Node* node, const V3d& point, double weight) override;
    bool BlendNodeLocalPositionAxis(Node* node, double value, int32_t axis, double weight) override;
    bool IsGroundInSkeletonSpace(int32_t& out) const override;
    bool SetGroundInSkeletonSpace(int32_t value) override;
    bool UpdateSolver(double time) override;
    std::shared_ptr<VKI3DItem> GetTargetItem() const override;
    std::shared_ptr<VKINode> GetRootBone() const override;
    bool SolveFromBones(int32_t update) override;
    int32_t TransferToBones() override;
    int32_t TransferToesToBones() override;
    bool TransferToesToBonesIfClamped() override;
    int32_t BonesMatchSolver() const override;
    int32_t GetJointCount() const override { return GetAniconJointCount(); }
    ZTString& GetJointBoneName(ZTString& out, int32_t i) const override;
    int32_t FindJointByBoneName(const ZTString& text) const override;
    Quatd& GetJointRotation(Quatd& out, int32_t i) const override;
    bool SetJointRotation(int32_t i, double w, double x, double y, double z) override;
    M44d& MakeEulerMatrix(M44d& out, double x, double y, double z) const override;
    std::shared_ptr<VKDBoneInfo> GetBoneInfo() const override;
    // The 28 values into the solver, then the record built from them.
    bool SetBoneInfo(const std::shared_ptr<VKDBoneInfo>& info) override;
    int32_t ApplyChainLengths() override;
    // Follow mode 3 after the other rig's solver (keepPlace 0, time 0).
    void CopyPoseFrom(const VKIAniconRoot* other) override;
    void CopyPoseFromMqSkeleton(const VKIMqSkeleton* foreign) override;
    // The rig's proportions measured from the foreign skeleton, mirror flag 1.
    void CopyPoseToMqSkeleton(const VKIMqSkeleton* foreign) override;
    // Side 0 the left arm, 1 the right.
    void SetArmPlane(int32_t side, const V3d& shoulder, const V3d& elbow, const V3d& wrist) override;
    void CopyArmPoseFrom(const VKIAniconRoot* other) override;
    // Side 1 the left hand, any other the right.
    int32_t SetHandRotation(int32_t side, const M44d& matrix) override;
    // Every handle of the name to the park position, the handles into the solver, the pose to the bones.
    void ParkHandle(const ZTString& name) override;
    void Reserved() override {}

    // Not built (no pose record, solver or rig item): false. Otherwise the handles into the solver and
    // back, and with apply set the solved pose into the character's bones; true, unless a hand or foot
    // handle moved since the last update that wrote the bones lies beyond its limb's reach (with apply,
    // beyond where the limb's bones reach): the limb ends as near as it reaches and the answer is false.
    bool UpdatePose(bool apply);
    // A new default solver (humanoid and spine tables, default proportions) with its pose record in place of
    // the rig's; 1, or 0 when it cannot be made.
    int32_t BuildDefaultRig();
    // Each body joint's node and bone recorded in the joint map; false without one or a pose record.
    bool BindJointsToBones();

    RySys::SkeletonAvatar* GetSolver() const { return m_solver.get(); }
    VKCAniconPose* GetPose() const { return m_pose.get(); }
    VKCAniconJointMap* GetJointMap() const { return m_map.get(); }
    const std::vector<std::shared_ptr<VKCAnicon>>& GetHandles() const { return m_handles; }

private:
    static constexpr int32_t kRightHeel = 102;
    static constexpr int32_t kLeftHeel = 126;

    VKCAnicon* Handle(int32_t i) const;
    VKCAnicon* Handle(const ZTString& name) const;
    // Applies the setter to every handle of the name; when one refuses, those already set are put back.
    bool SetHandlesByName(const ZTString& name, const std::function<bool(VKCAnicon&)>& set);
    // The solver's node, or null for one it does not hold.
    Node* Held(const Node* node) const;
    bool NodeByName(const N3DCore::N3DString& name, Node*& out) const;
    // Notes a hand or foot handle of the name as moved since the last pose update.
    void MarkDragged(const N3DCore::N3DString& name);
    bool CreateSolver();

    std::unique_ptr<RySys::SkeletonAvatar> m_solver;
    std::unique_ptr<VKCAniconPose> m_pose;
    std::unique_ptr<VKCAniconJointMap> m_map;
    std::vector<std::shared_ptr<VKCAnicon>> m_handles;
    // The limb ends' handles moved since the last pose update, in the joint map's limb order.
    std::array<bool, VKCAniconJointMap::kLimbCount> m_endsDragged{};
};

// A new, empty rig root.
std::shared_ptr<VKIAniconRoot> CreateAniconRoot();

} // namespace Velkor
