/*
 * Holds the placement settings and carries poses between handle matrices and solver nodes. The
 * settings reach the solver through ApplySettings, apart from the unit scale, which AttachItem
 * hands over at once. The transfer matrix maps node space to handle space: reading handles
 * multiplies by it, applying them multiplies by its inverse. Vectors are rows, so in a product the
 * left factor acts first and row 3 holds the translation. Bone lookups start at the attached
 * item's root bone, or use the index while one exists.
 */
#include "velkor/rig/VKCAniconPose.h"

#include <cmath>
#include <new>

#include "velkor/rig/HumanoidJointTable.h"
#include "velkor/rig/SkeletonAvatar.h"
#include "velkor/rig/VKCAniconJointMap.h"

namespace Velkor {

using namespace RySys;

namespace {

constexpr float kDefaultFacing = 180.0f;
// Kind 0 handles move their target node and kinds 1 to 4 turn their rotation node. A handle of
// another kind is still placed at its target but writes nothing back.
constexpr int32_t kKindPosition = 0;
constexpr int32_t kFirstRotationKind = 1;
constexpr int32_t kLastRotationKind = 4;

M44d UniformScale(double s) {
    M44d m;
    m[0][0] = m[1][1] = m[2][2] = s;
    return m;
}

M44d EulerDegrees(const V3d& a) { return MatrixFromEulerDegrees(a.x, a.y, a.z); }

SkeletonNode* NodeNamed(const RySkeleton& solver, const N3DCore::N3DString& name) {
    return name.IsEmpty() ? nullptr : solver.FindNodeByName(name);
}

bool IsRotationKind(int32_t kind) { return kind >= kFirstRotationKind && kind <= kLastRotationKind; }

// The scale removed and the translation row cleared, element (3, 3) kept.
M44d RotationOnly(M44d m) {
    RemoveMatrixScale(m);
    SetFrameRow(m, 3, V3d(0.0, 0.0, 0.0));
    return m;
}

} // namespace

VKCAniconPose::VKCAniconPose() = default;

// The item first, then the settings and the rotations with the members.
VKCAniconPose::~VKCAniconPose() { m_item.reset(); }

std::unique_ptr<VKCAniconPose> CreatePropertyRoot() {
    std::unique_ptr<VKCAniconPose> pose(new (std::nothrow) VKCAniconPose());
    if (!pose) return nullptr;
    // The constructor leaves scale and facing at 0.0, and a scale of 0.0 would shrink the whole
    // offset matrix to a point.
    pose->Scale() = FloatObj(1.0f);
    pose->FacingAngle() = FloatObj(kDefaultFacing);
    pose->OffsetTranslation().Set(V3d(0.0));
    pose->RightHandOffset().Set(V3d(0.0));
    pose->LeftHandOffset().Set(V3d(0.0));
    pose->RightFootOffset().Set(V3d(0.0));
    pose->LeftFootOffset().Set(V3d(0.0));
    pose->SetCheckAnswer(0);
    return pose;
}

bool VKCAniconPose::AttachItem(const std::shared_ptr<VKCAniconItem>& item, float unitScale, float facingAngle) {
    // NaN and infinities are refused like a negative scale: every placement would turn into NaN.
    if (!m_solver || !item || !(unitScale >= 0.0f) || !std::isfinite(unitScale)) return false;
    // Attaching the same item again keeps the settings made since, and the unit scale and facing
    // passed with that call are ignored.
    if (item == m_item) return true;
    m_item = item;
    m_solver->SetUnitScale(unitScale);
    m_scale = FloatObj(1.0f);
    m_facingAngle = FloatObj(facingAngle);
    for (Vector3Obj* v : {&m_offsetTranslation, &m_rightHandOffset, &m_leftHandOffset, &m_rightFootOffset,
                          &m_leftFootOffset})
        v->Set(V3d(0.0));
    m_checkAnswer = 0;
    return true;
}

void VKCAniconPose::ResetJointRotations() {
    // Clearing first makes resize build new entries instead of keeping the old rotations. The bone
    // name set on each entry is the key by which ResetJointPoses finds its joint.
    m_jointRotations.clear();
    m_jointRotations.resize(size_t(kHumanoidJointCount));
    for (int32_t i = 0; i < kHumanoidJointCount; ++i) m_jointRotations[size_t(i)].SetBone(GetAniconJointBoneName(i));
}

std::shared_ptr<VKINode> VKCAniconPose::GetRootBoneOf() const { return m_item ? m_item->GetBoneRoot() : nullptr; }

M44d VKCAniconPose::GetPlacementMatrixOf() const { return m_solver ? m_solver->GetMatrix() : M44d(); }

M44d VKCAniconPose::GetTransferMatrixOf() const { return UniformScale(m_baseScale) * GetPlacementMatrixOf(); }

// With facing 180 and unit scale 10 the point (0, 0, 1) lands on (0, 0, -10). The offset settings
// have no part in this frame.
M44d VKCAniconPose::GetBaseFrameMatrixOf() const {
    if (!m_solver) return M44d();
    return MatrixFromEulerDegrees(0.0, double(m_facingAngle.Get()), 0.0) * UniformScale(double(m_solver->GetUnitScale()));
}

// The translation comes last and is not scaled: with scale 2, no rotation and translation (1, 0,
// 0), the point (3, 0, 0) goes to (7, 0, 0).
M44d VKCAniconPose::GetOffsetMatrixOf() const {
    return UniformScale(double(m_scale.Get())) * EulerDegrees(m_offsetRotation.Get()) *
           TranslationMatrix(m_offsetTranslation.Get());
}

void VKCAniconPose::ApplySettings() {
    if (!m_solver) return;
    const double s = double(m_scale.Get()) * double(m_solver->GetUnitScale());
    m_solver->SetScale(V3d(s, s, s));
    // The two turns are joined as matrices and converted back, because Euler angles of successive
    // rotations can't be added axis by axis.
    const M44d p = MatrixFromEulerDegrees(0.0, double(m_facingAngle.Get()), 0.0) * EulerDegrees(m_offsetRotation.Get());
    m_solver->SetRotation(EulerDegreesFromMatrix(p));
    m_solver->SetTranslation(m_offsetTranslation.Get());
    if (RySkeleton* humanoid = m_solver->AsRySkeleton()) {
        // Index 0 the left side, 1 the right.
        humanoid->HandOffsets()[1] = m_rightHandOffset.Get();
        humanoid->HandOffsets()[0] = m_leftHandOffset.Get();
        humanoid->FootOffsets()[1] = m_rightFootOffset.Get();
        humanoid->FootOffsets()[0] = m_leftFootOffset.Get();
    }
}

int32_t VKCAniconPose::SetOffsetMatrix(const M44d& matrix) {
    if (!IsFiniteMatrix(matrix)) return 0;
    V3d scale, rotation, translation;
    DecomposeMatrix(matrix, scale, rotation, translation);
    // A scale beyond single precision would be kept as an infinity.
    if (!std::isfinite(float(scale.x)) || !IsFinitePoint(rotation) || !IsFinitePoint(translation)) return 0;
    // A matrix scaled by (2, 3, 4) is kept as a uniform 2. The finite tests have to stay ahead of
    // these stores, or a refused matrix would leave the settings half changed.
    m_scale.Set(float(scale.x));
    m_offsetRotation.Set(rotation);
    m_offsetTranslation.Set(translation);
    ApplySettings();
    return 1;
}

void VKCAniconPose::ResetJointPoses(VKCAniconJointMap* map) {
    if (!map) return;
    // Bounded by the vector's size as well, since it is empty until ResetJointRotations has run.
    // An entry without a joint in the map keeps its rotation.
    for (int32_t i = 0; i < kHumanoidJointCount && size_t(i) < m_jointRotations.size(); ++i) {
        QuatObj& entry = m_jointRotations[size_t(i)];
        if (VKDAniconJoint* joint = map->FindJoint(entry.GetBone())) {
            joint->poseRotation = M44d();
            entry.Set(Quatd(1.0, 0.0, 0.0, 0.0));
        }
    }
}

bool VKCAniconPose::UpdateHandlesFromSkeleton(const std::vector<std::shared_ptr<VKCAnicon>>& handles) {
    if (!m_solver || !m_solver->AsSkeletonAvatar()) return false;
    const M44d b = GetTransferMatrixOf();
    for (const std::shared_ptr<VKCAnicon>& h : handles) {
        if (!h) continue;
        SkeletonNode* rotationNode = NodeNamed(*m_solver, h->GetFirstNodeName());
        SkeletonNode* positionNode = NodeNamed(*m_solver, h->GetTargetName());
        // Starts as the identity, so a handle without a rotation node stands unturned and one
        // without a target node sits at the origin.
        M44d m;
        if (rotationNode) {
            if (h->GetKind() == kKindPosition) {
                m = RotationOnly(rotationNode->Local() * b);
            } else if (IsRotationKind(h->GetKind())) {
                SkeletonNode* reference = NodeNamed(*m_solver, h->GetSecondNodeName());
                // The reference's world matrix carries the node's local turn out of the
                // reference's frame; ApplyHandlesToSkeleton divides the same matrix out again.
                m = RotationOnly(reference ? rotationNode->Local() * reference->World() * b : rotationNode->Local() * b);
            }
        }
        // Rotation handles are placed here too, so they ride on their joint although their
        // position is not written back. Under a placement scale of 10 and base scale 1, a node at
        // (0, 8, 0) puts its handle at (0, 80, 0).
        if (positionNode) SetFrameRow(m, 3, TransformPoint(FrameOrigin(positionNode->World()), b));
        h->SetMatrix(m);
    }
    return true;
}

void VKCAniconPose::ApplyHandlesToSkeleton(const std::vector<std::shared_ptr<VKCAnicon>>& handles) {
    if (!m_solver || !m_solver->AsSkeletonAvatar()) return;
    const M44d inverse = RySys::InverseOrIdentity(GetTransferMatrixOf());
    for (const std::shared_ptr<VKCAnicon>& h : handles) {
        if (!h) continue;
        const M44d hm = h->GetMatrix();
        SkeletonNode* positionNode = NodeNamed(*m_solver, h->GetTargetName());
        if (positionNode && h->GetKind() == kKindPosition)
            SetFrameRow(positionNode->Local(), 3, TransformPoint(FrameOrigin(hm), inverse));
        SkeletonNode* rotationNode = NodeNamed(*m_solver, h->GetFirstNodeName());
        if (rotationNode && IsRotationKind(h->GetKind())) {
            // Solves the reading formula for the local matrix: from handle = local x reference x
            // transfer follows local = handle x inverse(transfer) x inverse(reference).
            M44d x = hm * inverse;
            if (SkeletonNode* reference = NodeNamed(*m_solver, h->GetSecondNodeName()))
                x = x * RySys::InverseOrIdentity(reference->World());
            x = RotationOnly(x);
            // Matrix and stored angles are written together so that both describe the same turn.
            rotationNode->Local() = x;
            rotationNode->SetRotation(EulerDegreesFromMatrix(x));
        }
    }
    // One solve after the loop lets all targets and turns act together; the nodes are then placed
    // with the solver's placement.
    m_solver->Evaluate(0.0f);
    m_solver->PlaceNodes(GetPlacementMatrixOf());
}

std::shared_ptr<VKINode> FindAniconBone(const std::shared_ptr<VKINode>& bone, const VKDName& record) {
    return FindBoneByRecord(bone, record);
}

std::shared_ptr<VKINode> VKCAniconPose::FindBone(const VKDName& record) const {
    if (!m_boneIndex) return FindAniconBone(GetRootBoneOf(), record);
    // While the index exists it is the sole source: an identifier missing from it answers null
    // without a walk of the tree.
    const auto found = m_boneIndex->find(record.GetUuid());
    return found == m_boneIndex->end() ? nullptr : found->second;
}

std::shared_ptr<VKINode> FindAniconBoneByName(const VKCAniconPose* pose, const VKDName& record) {
    return pose ? pose->FindBone(record) : nullptr;
}

std::shared_ptr<VKINode> FindAniconBoneLike(const std::shared_ptr<VKINode>& bone, const VKCAniconPose* pose) {
    if (!bone || !pose) return nullptr;
    return FindAniconBoneByName(pose, bone->GetName());
}

V3d GetBonePosition(const VKDName& record, const VKCAniconPose* pose) {
    const std::shared_ptr<VKINode> b = FindAniconBoneByName(pose, record);
    // A missing bone answers the origin, which a caller can't tell from a bone that stands there.
    return b ? b->GetWorldLocation().GetPosition() : V3d(0.0, 0.0, 0.0);
}

M44d GetBoneRestMatrix(const VKDName& record, const VKCAniconPose* pose) {
    const std::shared_ptr<VKINode> b = FindAniconBoneByName(pose, record);
    return b ? b->GetRestLocation().ToMatrix() : M44d();
}

} // namespace Velkor
