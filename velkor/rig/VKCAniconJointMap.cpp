#include "velkor/rig/VKCAniconJointMap.h"

#include "velkor/core/VKDHumanoidNames.h"
#include "velkor/rig/VKCAniconPose.h"

namespace Velkor {

using namespace RySys;

namespace {

struct FingerRow {
    const char* node;
    uint32_t bone;
    float angles[3];
    uint8_t firstFlag;
};

// clang-format off
constexpr FingerRow kFingerRows[kAniconFingerJointCount] = {
    {"j_middle_finger_r_a", 2048, {180.0f, 180.0f, 0.0f}, 1}, {"j_middle_finger_r_b", 2049, {}, 0}, {"j_middle_finger_r_c", 2050, {}, 0},
    {"j_fore_finger_r_a",   2044, {180.0f, 180.0f, 0.0f}, 1}, {"j_fore_finger_r_b",   2045, {}, 0}, {"j_fore_finger_r_c",   2046, {}, 0},
    {"j_ring_finger_r_a",   2052, {180.0f, 180.0f, 0.0f}, 1}, {"j_ring_finger_r_b",   2053, {}, 0}, {"j_ring_finger_r_c",   2054, {}, 0},
    {"j_little_finger_r_a", 2056, {180.0f, 180.0f, 0.0f}, 1}, {"j_little_finger_r_b", 2057, {}, 0}, {"j_little_finger_r_c", 2058, {}, 0},
    {"j_thumb_r_a",         2040, {180.0f, 180.0f, 0.0f}, 1}, {"j_thumb_r_b",         2041, {}, 0}, {"j_thumb_r_c",         2042, {}, 0},
    {"j_middle_finger_l_a", 2024, {}, 1}, {"j_middle_finger_l_b", 2025, {}, 0}, {"j_middle_finger_l_c", 2026, {}, 0},
    {"j_fore_finger_l_a",   2020, {}, 1}, {"j_fore_finger_l_b",   2021, {}, 0}, {"j_fore_finger_l_c",   2022, {}, 0},
    {"j_ring_finger_l_a",   2028, {}, 1}, {"j_ring_finger_l_b",   2029, {}, 0}, {"j_ring_finger_l_c",   2030, {}, 0},
    {"j_little_finger_l_a", 2032, {}, 1}, {"j_little_finger_l_b", 2033, {}, 0}, {"j_little_finger_l_c", 2034, {}, 0},
    {"j_thumb_l_a",         2016, {}, 1}, {"j_thumb_l_b",         2017, {}, 0}, {"j_thumb_l_c",         2018, {}, 0},
};
// clang-format on

// hips, spine, spine1, spine2, neck, head, the right arm, the left arm, the right leg, the left leg.
constexpr uint32_t kBoneReferenceNumbers[VKCAniconJointMap::kBoneReferenceCount] = {
    2002, 2004, 2005, 2006, 2007, 2008, 2036, 2037, 2038, 2039, 2012,
    2013, 2014, 2015, 2065, 2066, 2067, 2068, 2060, 2061, 2062, 2063};
constexpr int32_t kFootJoints[] = {18, 19, 20, 21};
constexpr int32_t kMeasuredJoints[] = {4, 1, 2, 3, 6, 7};

VKDAniconJoint JointFromRow(const VKDAniconJointSpec& row, const Skeleton& solver, const std::shared_ptr<VKINode>& root,
                            bool body) {
    VKDAniconJoint joint;
    joint.solverNode = solver.FindNodeByName(N3DCore::N3DString(row.jointName));
    joint.bone = FindAniconBone(root, *row.bone);
    joint.restOffset = row.restRotation;
    joint.firstFlag = row.firstFlag;
    joint.secondFlag = body ? row.secondFlag : 0;
    return joint;
}

// The offset of a bone frame from its node's frame placed by the base frame: rotation only.
M44d OffsetFromNode(const M44d& boneFrame, const SkeletonNode* node, const VKCAniconPose& pose) {
    const M44d n = (node ? node->World() : M44d()) * pose.GetBaseFrameMatrixOf();
    M44d o = boneFrame * RySys::InverseOrIdentity(n);
    SetFrameRow(o, 3, V3d(0.0, 0.0, 0.0));
    RemoveMatrixScale(o);
    return o;
}

} // namespace

std::vector<VKDAniconJointSpec> MakeFingerJointTable() {
    std::vector<VKDAniconJointSpec> rows;
    rows.reserve(size_t(kAniconFingerJointCount));
    for (const FingerRow& r : kFingerRows)
        rows.emplace_back(r.node, GetHumanoidBoneNameById(r.bone), r.angles[0], r.angles[1], r.angles[2], r.firstFlag,
                          uint8_t(0));
    return rows;
}

int32_t GetAniconJointCount() { return kHumanoidJointCount; }

VKDName GetAniconJointBoneName(int32_t index) { return *HumanoidJointTable()[size_t(index)].bone; }

bool FindAniconJointRestMatrix(const SkeletonNode* node, M44d& out) {
    out = M44d();
    if (!node) return false;
    const std::string name = node->GetName().ToStdString();
    for (const VKDAniconJointSpec& row : HumanoidJointTable())
        if (name == row.jointName) {
            out = row.restRotation;
            return true;
        }
    return false;
}

bool VKCAniconJointMap::BindBodyJoints(const VKCAniconPose& pose) {
    RySkeleton* solver = pose.GetSolver();
    m_solver = solver ? solver->AsRySkeleton3Sebo() : nullptr;
    if (!m_solver) return false;
    m_body.clear();
    const std::shared_ptr<VKINode> root = pose.GetRootBoneOf();
    if (!root) return false;
    for (const VKDAniconJointSpec& row : HumanoidJointTable()) m_body.push_back(JointFromRow(row, *m_solver, root, true));
    for (size_t k = 0; k < m_bones.size(); ++k)
        m_bones[k] = FindAniconBone(root, GetHumanoidBoneNameById(kBoneReferenceNumbers[k]));
    for (int32_t index : kFootJoints) {
        VKDAniconJoint& joint = m_body[size_t(index)];
        const std::shared_ptr<VKINode> b = FindAniconBoneLike(joint.bone, &pose);
        if (!b) return false;
        const M44d q = MatrixFromQuat(b->GetWorldLocation().GetRotation());
        joint.boneRotation = q;
        joint.restOffset = OffsetFromNode(q, joint.solverNode, pose);
    }
    return true;
}

bool VKCAniconJointMap::BindFingerJoints(const VKCAniconPose* pose) {
    if (!pose || !m_solver) return false;
    m_fingers.clear();
    const std::shared_ptr<VKINode> root = pose->GetRootBoneOf();
    if (!root) return false;
    for (const VKDAniconJointSpec& row : MakeFingerJointTable())
        m_fingers.push_back(JointFromRow(row, *m_solver, root, false));
    return true;
}

bool VKCAniconJointMap::MeasureJointOffsets(const VKCAniconPose* pose) {
    if (!pose) return false;
    for (int32_t index : kMeasuredJoints) {
        if (size_t(index) >= m_body.size()) break;
        VKDAniconJoint& joint = m_body[size_t(index)];
        M44d g;
        GetBoneMatrix(g, pose, joint.bone, true);
        joint.restOffset = OffsetFromNode(g, joint.solverNode, *pose);
    }
    return true;
}

M44d& VKCAniconJointMap::GetBoneMatrix(M44d& out, const VKCAniconPose* pose, const std::shared_ptr<VKINode>& bone,
                                      bool relative) const {
    out = M44d();
    if (!pose || !bone) return out;
    const std::shared_ptr<VKINode> found = FindAniconBone(pose->GetRootBoneOf(), bone->GetName());
    if (!found) return out;
    if (relative)
        GetBoneRelativeMatrix(bone, out);
    else
        out = found->GetWorldLocation().ToMatrix();
    return out;
}

bool GetBoneRelativeMatrix(const std::shared_ptr<VKINode>& bone, M44d& out) {
    if (!bone) return false;
    out = bone->GetRestWorldLocation().ToMatrix() * RySys::InverseOrIdentity(bone->GetLocation().ToMatrix()) *
          bone->GetWorldLocation().ToMatrix();
    return true;
}

VKDAniconJoint* VKCAniconJointMap::FindJoint(const VKDName& record) {
    for (VKDAniconJoint& joint : m_body)
        if (joint.bone && joint.bone->GetName().GetUuid() == record.GetUuid()) return &joint;
    return nullptr;
}

Quatd VKCAniconJointMap::GetJointRotation(int32_t index) const {
    if (index < 0 || size_t(index) >= m_body.size()) return Quatd(1.0, 0.0, 0.0, 0.0);
    return QuatFromMatrix(m_body[size_t(index)].poseRotation);
}

void VKCAniconJointMap::SetJointRotation(int32_t index, const Quatd& rotation) {
    if (index < 0 || size_t(index) >= m_body.size()) return;
    m_body[size_t(index)].poseRotation = MatrixFromQuat(rotation);
}

bool VKCAniconJointMap::SetNodeAngles(int32_t index, float x, float y, float z) {
    if (!m_solver) return false;
    SkeletonNode* node = m_solver->GetNode(index);
    const V3d current = node && node->AsRotation() ? node->GetRotation() : V3d(0.0, 0.0, 0.0);
    const V3d a = NearestEquivalentEuler(current, V3d(double(x), double(y), double(z)));
    m_solver->SetNodeLocalMatrix(index, MatrixFromEulerDegrees(a.x, a.y, a.z));
    return true;
}

bool VKCAniconJointMap::ResetNodeRotation(int32_t index) {
    if (!m_solver) return false;
    if (SkeletonNode* node = m_solver->GetNode(index)) {
        node->Local() = M44d();
        node->SetRotation(V3d(0.0, 0.0, 0.0));
    }
    return true;
}

bool VKCAniconJointMap::SetNodeRotationMatrix(int32_t index, const M44d& matrix) {
    if (!m_solver) return false;
    M44d copy = matrix;
    RemoveMatrixScale(copy);
    m_solver->SetNodeLocalMatrix(index, copy);
    return true;
}

} // namespace Velkor
