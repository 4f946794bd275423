/*
 * Gives callers one abstract surface over a character rig, so that they can read and drive it
 * without the class that implements it. Handles and joints are addressed by index or by name,
 * solver nodes by pointers that GetNode, FindNode and their neighbours hand out and that the other
 * node methods take back. Results travel through an out parameter, beside a bool or as the
 * returned reference. Node numbers, node names and joint names are also the keys of the pose
 * channels: CaptureRigChannels reads the pose through const getters declared here and stores it
 * under names built from them.
 */
#pragma once
// The animation-controller rig of one humanoid character as the character item and the mannequin see it:
// handles by index and by name, the solver's nodes, the pose flow between handles, solver and bones, the
// joints, the proportions and the transfers from other rigs and foreign skeletons.
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTString.h"
#include "velkor/core/VKI3DItem.h"
#include "velkor/rig/RyMath.h"
#include "velkor/rig/VKDBoneInfo.h"

namespace Velkor {

namespace RySys {
// Nodes cross this interface as pointers, so the declaration is enough here; code that calls a
// node's own members has to include the skeleton header itself.
class SkeletonNode;
}
class VKIMqSkeleton;

class VKIAniconRoot {
public:
    using Node = RySys::SkeletonNode;
    using M44d = RySys::M44d;
    using V3d = RySys::V3d;
    using Quatd = RySys::Quatd;
    using ZTString = Zantor::ZTString;

    virtual ~VKIAniconRoot() = default;
    virtual int32_t Initialize(std::shared_ptr<VKI3DItem> item) = 0;
    virtual int32_t InitializeSolver() = 0;
    virtual V3d& GetHandlePosition(V3d& out, int32_t i) const = 0;
    virtual V3d& GetHandlePositionByName(V3d& out, const ZTString& name) const = 0;
    virtual V3d& GetHandleRotation(V3d& out, int32_t i) const = 0;
    virtual V3d& GetHandleRotationByName(V3d& out, const ZTString& name) const = 0;
    virtual int32_t GetHandleAxisMask(int32_t i) const = 0;
    virtual int32_t GetHandleAxisMaskByName(const ZTString& name) const = 0;
    virtual bool GetHandleBoneRecord(int32_t i, VKDName& out) const = 0;
    virtual bool GetHandleBoneRecordByName(const ZTString& name, VKDName& out) const = 0;
    virtual bool GetHandleTargetName(int32_t i, ZTString& out) const = 0;
    virtual bool GetHandleTargetNameByName(const ZTString& name, ZTString& out) const = 0;
    virtual bool GetHandleTargetNode(int32_t i, Node*& out) const = 0;
    virtual bool GetHandleTargetNodeByName(const ZTString& name, Node*& out) const = 0;
    virtual bool GetHandleRotationNodeName(int32_t i, ZTString& out) const = 0;
    virtual bool GetHandleRotationNodeNameByName(const ZTString& name, ZTString& out) const = 0;
    virtual bool GetHandleRotationNode(int32_t i, Node*& out) const = 0;
    virtual bool GetHandleRotationNodeByName(const ZTString& name, Node*& out) const = 0;
    virtual bool GetHandleReferenceNodeName(int32_t i, ZTString& out) const = 0;
    virtual bool GetHandleReferenceNodeNameByName(const ZTString& name, ZTString& out) const = 0;
    virtual bool GetHandleReferenceNode(int32_t i, Node*& out) const = 0;
    virtual bool GetHandleReferenceNodeByName(const ZTString& name, Node*& out) const = 0;
    virtual double GetGroundHeight() const = 0;
    virtual bool SetGroundHeight(double height) = 0;
    virtual bool IsGroundClamp() const = 0;
    // The setters refuse (false, nothing changed) a value that is no finite number (the node setters and
    // blends also one beyond single precision, or a blend that would land there); a by-name setter also
    // answers false when no handle has the name.
    virtual bool SetHandlePosition(int32_t i, const V3d& position) = 0;
    virtual bool SetHandlePositionByName(const ZTString& name, const V3d& position) = 0;
    virtual bool SetHandleRotation(int32_t i, const V3d& angles) = 0;
    virtual bool SetHandleRotationByName(const ZTString& name, const V3d& angles) = 0;
    virtual void ResetGroundClamp(int32_t keep) = 0;
    virtual int32_t GetHandleCount() const = 0;
    virtual ZTString& GetHandleName(ZTString& out, int32_t i) const = 0;
    virtual bool ApplyHandles() = 0;
    virtual bool UpdateHandles() = 0;
    virtual bool GetPlacementMatrix(M44d& out) const = 0;
    virtual bool GetBaseFrameMatrix(M44d& out) const = 0;
    virtual bool GetOffsetMatrix(M44d& out) const = 0;
    virtual bool SetOffsetMatrix(const M44d& matrix, int32_t update) = 0;
    virtual bool GetRootGroupMatrix(M44d& out) const = 0;
    virtual bool SetOffsetFromRootGroup(int32_t update) = 0;
    virtual bool ApplyOffsetToRootGroup() = 0;
    virtual int32_t GetNodeCount() const = 0;
    virtual int32_t GetRootNodeCount() const = 0;
    virtual Node* GetRootNode(int32_t k) const = 0;
    virtual Node* FindNode(const ZTString& name) const = 0;
    // CaptureRigChannels asks for fixed indices between 1 and 157, so the numbering is part of the
    // contract: after a renumbering, the same group bit would record another node.
    virtual Node* GetNode(int32_t i) const = 0;
    virtual int32_t GetNodeIndex(const Node* node) const = 0;
    // This text becomes the middle part of an RY channel name. A node that is renamed no longer
    // matches the values stored under its former name.
    virtual ZTString& GetNodeName(ZTString& out, const Node* node) const = 0;
    virtual int32_t GetNodeType(const Node* node) const = 0;
    virtual Node* GetNodeParent(const Node* node) const = 0;
    virtual int32_t GetNodeChildCount(const Node* node) const = 0;
    virtual Node* GetNodeChild(const Node* node, int32_t k) const = 0;
    virtual bool GetNodeWorldMatrix(const Node* node, M44d& out) const = 0;
    virtual bool GetNodeJointMatrix(const Node* node, M44d& out, int32_t& joint) const = 0;
    // The capture reads the position out of row 3 of this matrix, elements [3][0] to [3][2], so an
    // implementation has to keep the translation there and not in the fourth column.
    virtual bool GetNodeLocalMatrix(const Node* node, M44d& out) const = 0;
    virtual bool SetNodeLocalMatrix(Node* node, const M44d& matrix) = 0;
    virtual bool GetNodeAngles(const Node* node, V3d& out) const = 0;
    virtual bool SetNodeAngles(Node* node, const V3d& radians) = 0;
    // Rotation channels take their values from here unchanged, which makes degrees the unit of the
    // stored angles.
    virtual bool GetNodeAnglesDegrees(const Node* node, V3d& out) const = 0;
    virtual bool SetNodeAnglesDegrees(Node* node, const V3d& degrees) = 0;
    virtual Node* GetRightHeelNode() const = 0;
    virtual Node* GetLeftHeelNode() const = 0;
    virtual bool BlendNodeLocalMatrix(Node* node, const M44d& matrix, double weight) = 0;
    virtual bool BlendNodeLocalRotation(Node* node, const M44d& matrix, double weight) = 0;
    virtual bool BlendNodeLocalPosition(Node* node, const V3d& point, double weight) = 0;
    virtual bool BlendNodeLocalPositionAxis(Node* node, double value, int32_t axis, double weight) = 0;
    virtual bool IsGroundInSkeletonSpace(int32_t& out) const = 0;
    virtual bool SetGroundInSkeletonSpace(int32_t value) = 0;
    virtual bool UpdateSolver(double time) = 0;
    virtual std::shared_ptr<VKI3DItem> GetTargetItem() const = 0;
    // May be null, and the capture then leaves out the extra bones. When it is set, the capture
    // starts at the children of this bone and does not record the bone itself.
    virtual std::shared_ptr<VKINode> GetRootBone() const = 0;
    virtual bool SolveFromBones(int32_t update) = 0;
    virtual int32_t TransferToBones() = 0;
    virtual int32_t TransferToesToBones() = 0;
    virtual bool TransferToesToBonesIfClamped() = 0;
    virtual int32_t BonesMatchSolver() const = 0;
    virtual int32_t GetJointCount() const = 0;
    // The returned reference has to be the string just filled, as FindBoneQuaternion compares the
    // result of the call directly and does not look at its own variable afterwards.
    virtual ZTString& GetJointBoneName(ZTString& out, int32_t i) const = 0;
    virtual int32_t FindJointByBoneName(const ZTString& text) const = 0;
    // Imath keeps the real part in r and the rest in v; the quaternion channels store r, x, y, z,
    // the same order in which SetJointRotation takes its arguments.
    virtual Quatd& GetJointRotation(Quatd& out, int32_t i) const = 0;
    virtual bool SetJointRotation(int32_t i, double w, double x, double y, double z) = 0;
    virtual M44d& MakeEulerMatrix(M44d& out, double x, double y, double z) const = 0;
    virtual std::shared_ptr<VKDBoneInfo> GetBoneInfo() const = 0;
    virtual bool SetBoneInfo(const std::shared_ptr<VKDBoneInfo>& info) = 0;
    virtual int32_t ApplyChainLengths() = 0;
    // Nothing is returned by this call and the next two, so a caller cannot learn from them
    // whether a pose was carried over.
    virtual void CopyPoseFrom(const VKIAniconRoot* other) = 0;
    virtual void CopyPoseFromMqSkeleton(const VKIMqSkeleton* foreign) = 0;
    virtual void CopyPoseToMqSkeleton(const VKIMqSkeleton* foreign) = 0;
    virtual void SetArmPlane(int32_t side, const V3d& shoulder, const V3d& elbow, const V3d& wrist) = 0;
    virtual void CopyArmPoseFrom(const VKIAniconRoot* other) = 0;
    virtual int32_t SetHandRotation(int32_t side, const M44d& matrix) = 0;
    virtual void ParkHandle(const ZTString& name) = 0;
    // Pure like the methods above, so a concrete rig must define it before it can be instantiated.
    virtual void Reserved() = 0;
};

} // namespace Velkor
