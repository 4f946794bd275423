/*
 * Ties the humanoid joints to solver nodes and rig bones, and carries poses both ways between
 * them. BindBodyJoints comes first, since it sets the solver and the bone lists that the other
 * steps read; finger binding and offset measuring follow. FitSkeletonToBones then poses the solver
 * after the bones and records limb shapes and per-joint rotations, which ApplySkeletonPose uses to
 * write a later solve back. Matrices act on row vectors: a world matrix is local times parent, and
 * the position sits in row 3. Joint numbers in the code are positions in m_body, which follows the
 * order of HumanoidJointTable.
 */
#include "velkor/rig/VKCAniconJointMap.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "velkor/core/VKDHumanoidNames.h"
#include "velkor/rig/VKCAniconPose.h"

namespace Velkor {

using namespace RySys;

namespace {

// One finger joint: the solver node's name, the humanoid bone number, three rest angles and the
// flag that marks the first joint of a finger. FitOffsetJoints measures flagged joints from world
// matrices and the others from the bone's own location. A row with {} has three zero angles.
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
// Positions in m_body, so reordering HumanoidJointTable would break them. 18 and 19 are the ends
// of the legs in kLimbJoints, and 20 and 21 are the toes.
constexpr int32_t kFootJoints[] = {18, 19, 20, 21};
// Body joints whose table rest offset MeasureJointOffsets replaces with one measured on the
// character itself.
constexpr int32_t kMeasuredJoints[] = {4, 1, 2, 3, 6, 7};

// Resolves one table row by name. The table's rest rotation serves as the offset until one is
// measured. Finger joints get secondFlag 0; for body joints that flag decides whether
// FitSkeletonToBones computes a pose rotation.
VKDAniconJoint JointFromRow(const VKDAniconJointSpec& row, const Skeleton& solver, const VKCAniconPose& pose, bool body) {
    VKDAniconJoint joint;
    joint.solverNode = solver.FindNodeByName(N3DCore::N3DString(row.jointName));
    joint.bone = FindAniconBoneByName(&pose, *row.bone);
    joint.restOffset = row.restRotation;
    joint.firstFlag = row.firstFlag;
    joint.secondFlag = body ? row.secondFlag : 0;
    return joint;
}

// The offset of a bone frame from its node's frame placed by the base frame: rotation only.
M44d OffsetFromNode(const M44d& boneFrame, const SkeletonNode* node, const VKCAniconPose& pose) {
    // The offset solves boneFrame = offset * n for its rotation, which is why the inverse stands
    // on the right. A missing node counts as the identity, leaving the base frame alone.
    const M44d n = (node ? node->World() : M44d()) * pose.GetBaseFrameMatrixOf();
    M44d o = boneFrame * RySys::InverseOrIdentity(n);
    // The position is cleared so that bone and node may lie apart without the distance entering
    // the offset.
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

// The index is not checked here; callers keep it from 0 to GetAniconJointCount() - 1.
VKDName GetAniconJointBoneName(int32_t index) { return *HumanoidJointTable()[size_t(index)].bone; }

// Searches the table by the node's name. The output is set to the identity before anything can
// fail, so a caller that ignores the result still holds a valid matrix.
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

// Rebuilds the body joints and the reference bones from the pose. A false result can leave partial
// state: without a matching solver m_solver is null, without a root bone m_body is empty, and with
// a foot or toe bone missing the joints are bound but the remaining foot offsets keep their table
// values.
bool VKCAniconJointMap::BindBodyJoints(const VKCAniconPose& pose) {
    RySkeleton* solver = pose.GetSolver();
    m_solver = solver ? solver->AsRySkeleton3Sebo() : nullptr;
    if (!m_solver) return false;
    m_body.clear();
    const std::shared_ptr<VKINode> root = pose.GetRootBoneOf();
    if (!root) return false;
    for (const VKDAniconJointSpec& row : HumanoidJointTable()) m_body.push_back(JointFromRow(row, *m_solver, pose, true));
    for (size_t k = 0; k < m_bones.size(); ++k)
        m_bones[k] = FindAniconBoneByName(&pose, GetHumanoidBoneNameById(kBoneReferenceNumbers[k]));
    for (int32_t index : kFootJoints) {
        VKDAniconJoint& joint = m_body[size_t(index)];
        const std::shared_ptr<VKINode> b = FindAniconBoneLike(joint.bone, &pose);
        if (!b) return false;
        // Feet and toes are measured against the bone's current world rotation, so the character
        // should stand in its binding pose when this runs.
        const M44d q = MatrixFromQuat(b->GetWorldLocation().GetRotation());
        joint.boneRotation = q;
        joint.restOffset = OffsetFromNode(q, joint.solverNode, pose);
    }
    return true;
}

// Needs the solver that BindBodyJoints stored. The old joints are dropped before the root bone is
// looked for, so a pose without one leaves no finger joints.
bool VKCAniconJointMap::BindFingerJoints(const VKCAniconPose* pose) {
    if (!pose || !m_solver) return false;
    m_fingers.clear();
    const std::shared_ptr<VKINode> root = pose->GetRootBoneOf();
    if (!root) return false;
    for (const VKDAniconJointSpec& row : MakeFingerJointTable())
        m_fingers.push_back(JointFromRow(row, *m_solver, *pose, false));
    return true;
}

// Replaces the offsets of the listed joints using the rest pose set in the item's frame, so the
// bones' current pose does not matter. It changes nothing before BindBodyJoints has filled m_body,
// yet still answers true.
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

// Fills and returns out. It stays the identity when the pose or the bone is null or the pose has
// no bone of that name, so callers can multiply by it without a check. The relative form gives the
// rest matrix, the other form the current world matrix.
M44d& VKCAniconJointMap::GetBoneMatrix(M44d& out, const VKCAniconPose* pose, const std::shared_ptr<VKINode>& bone,
                                      bool relative) const {
    out = M44d();
    if (!pose || !bone) return out;
    const std::shared_ptr<VKINode> found = FindAniconBoneByName(pose, bone->GetName());
    if (!found) return out;
    if (relative)
        GetBoneRelativeMatrix(bone, out);
    else
        out = found->GetWorldLocation().ToMatrix();
    return out;
}

// The model location cancels out, leaving the rest location placed by the item's frame. Along one
// axis without rotation: rest 3, model 10 and item frame 5 make world 15, and 3 - 10 + 15 = 8,
// which is rest plus item frame. A null bone leaves out untouched.
bool GetBoneRelativeMatrix(const std::shared_ptr<VKINode>& bone, M44d& out) {
    if (!bone) return false;
    // The location relative to the tree's root, not to the parent: world = model x the item's frame, so the
    // parent's offset would otherwise be counted twice.
    out = bone->GetRestWorldLocation().ToMatrix() * RySys::InverseOrIdentity(bone->GetModelLocation().ToMatrix()) *
          bone->GetWorldLocation().ToMatrix();
    return true;
}

// Matches on the bone name's identifier and answers the first hit, or null. The pointer goes into
// m_body, so the next BindBodyJoints invalidates it.
VKDAniconJoint* VKCAniconJointMap::FindJoint(const VKDName& record) {
    for (VKDAniconJoint& joint : m_body)
        if (joint.bone && joint.bone->GetName().GetUuid() == record.GetUuid()) return &joint;
    return nullptr;
}

Quatd VKCAniconJointMap::GetJointRotation(int32_t index) const {
    if (index < 0 || size_t(index) >= m_body.size()) return Quatd(1.0, 0.0, 0.0, 0.0);
    return QuatFromMatrix(m_body[size_t(index)].poseRotation);
}

// A rejected value leaves the joint's rotation as it was. The rotation takes effect on the bones
// at the next ApplySkeletonPose or ApplyToePose.
bool VKCAniconJointMap::SetJointRotation(int32_t index, const Quatd& rotation) {
    if (index < 0 || size_t(index) >= m_body.size() || !IsFiniteQuat(rotation)) return false;
    // A quaternion of another length turns as its unit one; one of no length has no direction.
    const double length = rotation.length();
    // Finite components can still overflow when squared: one of 1e200 gives an infinite length,
    // and dividing by that would yield zeros instead of a rotation.
    if (!(length > 0.0) || !std::isfinite(length)) return false;
    const M44d m = MatrixFromQuat(rotation / length);
    if (!IsFiniteMatrix(m)) return false;
    m_body[size_t(index)].poseRotation = m;
    return true;
}

// Angles are in degrees. They are first matched to the node's current rotation by
// NearestEquivalentEuler; a node that is missing or not a rotation counts as standing at zero.
// True means that a solver is bound, not that the node exists.
bool VKCAniconJointMap::SetNodeAngles(int32_t index, float x, float y, float z) {
    if (!m_solver) return false;
    SkeletonNode* node = m_solver->GetNode(index);
    const V3d current = node && node->AsRotation() ? node->GetRotation() : V3d(0.0, 0.0, 0.0);
    const V3d a = NearestEquivalentEuler(current, V3d(double(x), double(y), double(z)));
    m_solver->SetNodeLocalMatrix(index, MatrixFromEulerDegrees(a.x, a.y, a.z));
    return true;
}

// Clears both the local matrix and the stored angles, so neither keeps an old value. The node's
// local position goes with the matrix. A missing node still answers true.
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

namespace Velkor {

namespace {

// The hips are the one joint that receives a position as well as a rotation when the pose is
// written.
constexpr size_t kHipsJoint = 0;
// The right arm, the left arm, the right leg, the left leg.
constexpr LimbJoints kLimbJoints[VKCAniconJointMap::kLimbCount] = {
    {8, 10, 12}, {9, 11, 13}, {14, 16, 18}, {15, 17, 19}};
// The share of a limb's length its solved joints may stray from their fitted places and count as unmoved: the
// solver's single precision strays less than a tenth of it, a drag far more.
constexpr double kStillShare = 1e-5;
// The share of a limb's length its solved end may lie off its target and count as reaching it: a reachable
// target is met to the solver's single precision.
constexpr double kReachShare = 1e-4;
constexpr size_t kRightToeJoint = 20;
constexpr size_t kLeftToeJoint = 21;
// These thresholds are single-precision values widened to double, and the span is computed in
// float too. That makes the blend come out at 1 for a cosine of 1.
constexpr double kStraight = double(0.999f);
constexpr double kBent = double(0.9f);
constexpr double kBlendSpan = double(1.0f - 0.9f);
constexpr int32_t kThighR = 94, kThighL = 118, kSpineTop = 160, kHead = 54, kNeck = 52, kUpperArmR = 62,
                  kUpperArmL = 77;

// Short forms for the scoring formulas below. N gives zero for a vector without length, so a
// degenerate axis adds nothing to a score.
V3d N(const V3d& v) { return RySys::NormalizedOrZero(v); }
V3d Row(const M44d& m, int r) { return RySys::FrameRow(m, r); }
V3d Pos(const M44d& m) { return RySys::FrameOrigin(m); }

// clamp(v, lo, hi) as min(hi, max(v, lo)).
double ClampBlend(double q) { return std::min(1.0, std::max((q - kBent) / kBlendSpan, 0.0)); }

} // namespace

// The rows are indexed by the enumerator's value, so their order must follow SwivelSearch. A leg
// or elbow takes 12 rounds at 10 degrees and 8 more with the step halved each time, ending near
// 0.04 degrees. Trunk and neck start at 90 degrees and halve after each of their 12 rounds, also
// ending near 0.04.
const SwivelSearchSpec& GetSwivelSearchSpec(SwivelSearch search) {
    static const SwivelSearchSpec kSpecs[] = {
        {93, 1, V3d(0.0, 0.0, 90.0), 10.0f, 20, 11, -10.0},  // right leg: c_momo_r
        {117, 1, V3d(0.0, 0.0, 90.0), 10.0f, 20, 11, -10.0}, // left leg: c_momo_l
        {46, 1, V3d(0.0, 0.0, 0.0), 90.0f, 12, 0, -1.0},     // trunk: n_mune
        {50, 1, V3d(0.0, 0.0, 0.0), 90.0f, 12, 0, -1.0},     // neck: kubi_rot
        {66, 0, V3d(0.0, 0.0, 0.0), 10.0f, 20, 11, -10.0},   // right elbow: n_hiji_r
        {81, 0, V3d(0.0, 0.0, 0.0), 10.0f, 20, 11, -10.0},   // left elbow: n_hiji_l
    };
    return kSpecs[size_t(search)];
}

// Turns the solved node into the bone's local matrix: rest offset times node frame gives the
// bone's world frame, the parent's inverse makes it local, and the pose rotation goes in front.
// The parent's current world location is read, so a parent bone must be written before its
// children.
bool VKCAniconJointMap::GetJointLocalMatrix(size_t index, M44d& out) const {
    if (index >= m_body.size()) return false;
    const VKDAniconJoint& joint = m_body[index];
    if (!joint.bone || !joint.solverNode) return false;
    const std::shared_ptr<const VKINode> parent = std::as_const(*joint.bone).GetParent();
    if (!parent) return false;
    const M44d p = RySys::InverseOrIdentity(parent->GetWorldLocation().ToMatrix());
    M44d w = joint.restOffset * joint.solverNode->Global();
    RemoveMatrixScale(w);
    // FitSkeletonToBones stores the identity for a toe while the ground clamp is on. Leaving the
    // pose rotation out here keeps a rotation set in other ways from tilting the clamped toe.
    const bool clampedToe = (index == kRightToeJoint || index == kLeftToeJoint) && m_solver && m_solver->IsGroundClamp();
    out = clampedToe ? w * p : joint.poseRotation * (w * p);
    return true;
}

// The middle and end positions are taken in the frame of the upper joint's parent node, so moving
// or turning the whole body does not change the shape. Checking the end index is enough, as it is
// the largest of the three. A limb with a missing node gives zeros.
std::array<V3d, 2> VKCAniconJointMap::LimbShape(const LimbJoints& limb) const {
    std::array<V3d, 2> shape{};
    if (limb.end >= m_body.size() || !m_body[limb.upper].solverNode || !m_body[limb.lower].solverNode ||
        !m_body[limb.end].solverNode)
        return shape;
    const RySys::SkeletonNode* base = m_body[limb.upper].solverNode->GetParent();
    const M44d into = RySys::InverseOrIdentity(base ? base->Global() : M44d());
    shape[0] = RySys::TransformPoint(Pos(m_body[limb.lower].solverNode->Global()), into);
    shape[1] = RySys::TransformPoint(Pos(m_body[limb.end].solverNode->Global()), into);
    return shape;
}

// Keeps the shapes that MovedLimbs compares against. It must run after the nodes are placed,
// because LimbShape reads their Global matrices.
void VKCAniconJointMap::RecordLimbShapes() {
    for (size_t k = 0; k < kLimbCount; ++k) m_fittedLimbs[k] = LimbShape(kLimbJoints[k]);
    m_limbsFitted = true;
}

// Before the first fit no limb counts as moved. The tolerance grows with the limb: fitted lengths
// of 30 and 25 allow 55 * 1e-5 = 0.00055. A limb with missing nodes compares zeros with zeros and
// stays unmoved.
std::array<bool, VKCAniconJointMap::kLimbCount> VKCAniconJointMap::MovedLimbs() const {
    std::array<bool, kLimbCount> moved{};
    if (!m_limbsFitted) return moved;
    for (size_t k = 0; k < kLimbCount; ++k) {
        const std::array<V3d, 2> now = LimbShape(kLimbJoints[k]);
        const std::array<V3d, 2>& fitted = m_fittedLimbs[k];
        const double still = kStillShare * (fitted[0].length() + (fitted[1] - fitted[0]).length());
        moved[k] = (now[0] - fitted[0]).length() > still || (now[1] - fitted[1]).length() > still;
    }
    return moved;
}

// Tells whether the limb's end lies on the target, measured on the solver's nodes or, with bones
// set, on the rig bones. What cannot be measured counts as reached. For segments of 30 and 25 the
// end may be off by up to 0.0055.
bool VKCAniconJointMap::LimbReaches(size_t limb, const RySys::SkeletonNode* target, bool bones) const {
    if (limb >= kLimbCount || !target) return true;
    const LimbJoints& joints = kLimbJoints[limb];
    if (joints.end >= m_body.size() || !m_body[joints.upper].solverNode || !m_body[joints.lower].solverNode ||
        !m_body[joints.end].solverNode)
        return true;
    // Written to the bones, the limb is where they stand: a bone chain hung otherwise than the solver's
    // may fall short of a target the solver meets.
    const auto at = [&](size_t i) {
        return bones && m_body[i].bone ? std::as_const(*m_body[i].bone).GetWorldLocation().GetPosition()
                                       : Pos(m_body[i].solverNode->Global());
    };
    const V3d upper = at(joints.upper);
    const V3d middle = at(joints.lower);
    const V3d end = at(joints.end);
    const double length = (middle - upper).length() + (end - middle).length();
    return (Pos(target->Global()) - end).length() <= kReachShare * length;
}

// Finds where the middle joint must lie so that bones of their real lengths meet the solved end.
// The lower joint's node and bone must exist; GetPlacedLocalMatrix checks them before calling.
V3d VKCAniconJointMap::ReachingMiddle(const LimbJoints& limb, const V3d& head, double upperLength) const {
    const V3d middle = Pos(m_body[limb.lower].solverNode->Global());
    if (limb.end >= m_body.size() || !m_body[limb.end].bone || !m_body[limb.end].solverNode) return middle;
    const V3d end = Pos(m_body[limb.end].solverNode->Global());
    const double lowerLength = (std::as_const(*m_body[limb.end].bone).GetWorldLocation().GetPosition() -
                                std::as_const(*m_body[limb.lower].bone).GetWorldLocation().GetPosition())
                                   .length();
    const V3d along = end - head;
    const double d = along.length();
    if (!(d > 0.0)) return middle;
    const V3d u = along / d;
    // The bend's side is the solved middle joint's, seen from the bone's own head.
    const V3d side = N((middle - head) - u * u.dot(middle - head));
    // This is the law of cosines: x is the middle joint's distance along the line to the end. With
    // lengths 3 and 4 and an end 5 away, x is (25 + 9 - 16) / 10 = 1.8 and the sideways part is
    // 2.4. With the end 10 away, 4.65 is clamped to 3, the sideways part becomes 0 and the limb
    // points straight at it.
    const double x = std::clamp((d * d + upperLength * upperLength - lowerLength * lowerLength) / (2.0 * d),
                                -upperLength, upperLength);
    return head + u * x + side * std::sqrt(std::max(0.0, upperLength * upperLength - x * x));
}

// Gives the plain local matrix for most joints, and a corrected one for the upper and lower bone
// of a moved limb. Limbs the solve left alone are not corrected, so they keep their fitted pose.
// True with an uncorrected matrix is the fallback whenever the correction cannot be computed.
bool VKCAniconJointMap::GetPlacedLocalMatrix(size_t index, const std::array<bool, kLimbCount>& moved, M44d& out) const {
    if (!GetJointLocalMatrix(index, out)) return false;
    for (size_t k = 0; k < kLimbCount; ++k) {
        const LimbJoints& limb = kLimbJoints[k];
        if (!moved[k] || (index != limb.upper && index != limb.lower)) continue;
        // The bone is turned so that its end, the next joint's bone, lies on the next solved joint: a limb
        // bent at rest otherwise than the solver bends it would leave its end off the handle.
        const size_t next = index == limb.upper ? limb.lower : limb.end;
        const VKDAniconJoint& joint = m_body[index];
        if (next >= m_body.size() || !m_body[next].bone || !m_body[next].solverNode) return true;
        const M44d parent = std::as_const(*joint.bone).GetParent()->GetWorldLocation().ToMatrix();
        M44d local = out;
        // The bone keeps its own local position, since only rotations are written for limb joints.
        // The turn must therefore be worked out about that position and not the solver's.
        SetFrameRow(local, 3, std::as_const(*joint.bone).GetLocation().GetPosition());
        const M44d world = local * parent;
        const V3d head = Pos(world);
        const V3d end = Pos(std::as_const(*m_body[next].bone).GetLocation().ToMatrix() * world);
        const V3d from = end - head;
        // The upper bone aims at a middle point computed from the bones' lengths, not at the
        // solved one, so that the lower bone can then reach the solved end.
        const V3d aim =
            index == limb.upper ? ReachingMiddle(limb, head, from.length()) : Pos(m_body[next].solverNode->Global());
        const V3d to = aim - head;
        // A bone or an aim without length has no direction to turn from or to.
        if (!(from.length() > 0.0) || !(to.length() > 0.0)) return true;
        Imath::Quatd swing;
        swing.setRotation(from.normalized(), to.normalized());
        // With row vectors this reads left to right: move the head to the origin, swing, move it
        // back. The head stays in place and only the bone's direction changes.
        const M44d turned =
            world * RySys::TranslationMatrix(-head) * swing.toMatrix44() * RySys::TranslationMatrix(head);
        M44d placed = turned * RySys::InverseOrIdentity(parent);
        RemoveMatrixScale(placed);
        if (IsFiniteMatrix(placed)) out = placed;
        return true;
    }
    return true;
}

// Writes the solved pose to the bones in table order. Each write changes the parent frame that
// later joints read, so an upper limb bone has to come before its lower one, as the limb numbers
// have it. Joints without a bone, a node or a parent are skipped and the result is still true.
bool VKCAniconJointMap::ApplySkeletonPose(const VKCAniconPose* pose) {
    if (!pose || !pose->GetRootBoneOf()) return false;
    // Which limbs the solve moved is read before any bone is written.
    const std::array<bool, kLimbCount> moved = MovedLimbs();
    for (size_t i = 0; i < m_body.size(); ++i) {
        M44d l;
        if (!GetPlacedLocalMatrix(i, moved, l)) continue;
        VKDLocation c = m_body[i].bone->GetLocation();
        // Joints other than the hips keep the bone's own position, so the character's proportions
        // survive a solver with other lengths.
        if (i == kHipsJoint)
            c.SetFromMatrix(l);
        else
            c.SetRotation(VKDRotation(M33d(l[0][0], l[0][1], l[0][2], l[1][0], l[1][1], l[1][2], l[2][0], l[2][1], l[2][2]))
                              .Get());
        m_body[i].bone->SetLocation(c);
    }
    return true;
}

// Writes the two toes alone and leaves the rest of the body untouched. Toes belong to no limb in
// kLimbJoints, so the plain local matrix is enough.
bool VKCAniconJointMap::ApplyToePose(const VKCAniconPose* pose) {
    if (!pose || !pose->GetRootBoneOf()) return false;
    for (size_t i : {kRightToeJoint, kLeftToeJoint}) {
        M44d l;
        if (!GetJointLocalMatrix(i, l)) continue;
        VKDLocation c = m_body[i].bone->GetLocation();
        c.SetRotation(
            VKDRotation(M33d(l[0][0], l[0][1], l[0][2], l[1][0], l[1][1], l[1][2], l[2][0], l[2][1], l[2][2])).Get());
        m_body[i].bone->SetLocation(c);
    }
    return true;
}

// Computes the same matrices as ApplySkeletonPose and compares them with the bones without
// writing. The hips are compared with their position, the others by rotation only. Joints that
// would be skipped do not count against the result.
bool VKCAniconJointMap::IsSkeletonPoseApplied(const VKCAniconPose* pose) const {
    if (!pose || !pose->GetRootBoneOf()) return false;
    const std::array<bool, kLimbCount> moved = MovedLimbs();
    bool result = true;
    for (size_t i = 0; i < m_body.size(); ++i) {
        M44d l;
        if (!GetPlacedLocalMatrix(i, moved, l)) continue;
        const M44d c = std::as_const(*m_body[i].bone).GetLocation().ToMatrix();
        if (!(i == kHipsJoint ? IsNearlyEqualRotationTranslation(l, c) : IsNearlyEqualRotation(l, c))) result = false;
    }
    return result;
}

// Tries the angle a step below, at and a step above the current centre, solves for each, and moves
// the centre to the best. From 0 with step 90 it tries -90, 0 and 90; if 90 wins and the step
// halves, it tries 45, 90 and 135. A tie keeps the lower angle, and so does a round where no score
// beats the floor. The node is left at the last angle tried, so the caller must set the returned
// angle and solve again.
float VKCAniconJointMap::RunSwivelSearch(const SwivelSearchSpec& spec, const std::function<void()>& solve,
                                         const std::function<double()>& score) {
    float c = 0.0f, step = spec.firstStep;
    for (int32_t k = 0; k < spec.iterations; ++k) {
        double best = spec.floor;
        int32_t bi = 0;
        for (int32_t j = 0; j < 3; ++j) {
            const float theta = float(j - 1) * step + c;
            V3d angles = spec.fixed;
            angles[spec.slot] = double(theta);
            SetNodeAngles(spec.node, float(angles.x), float(angles.y), float(angles.z));
            solve();
            const double s = score();
            if (s > best) {
                best = s;
                bi = j;
            }
        }
        c = float(bi - 1) * step + c;
        if (k >= spec.halvingFrom) step *= 0.5f;
    }
    return c;
}

// Picks the solve and the score for one search. The matrices in b follow the order of
// kBoneReferenceNumbers and must already be in the solver's space. Each score rises as a solved
// node's axes line up with those of the bones.
float VKCAniconJointMap::SearchSwivel(SwivelSearch search, const std::array<M44d, 22>& b) {
    if (!m_solver) return 0.0f;
    RySys::RySkeleton3Sebo& s = *m_solver;
    auto world = [&s](int32_t i) -> const M44d& { return s.GetNode(i)->World(); };
    const SwivelSearchSpec& spec = GetSwivelSearchSpec(search);
    switch (search) {
    case SwivelSearch::kRightLeg:
    case SwivelSearch::kLeftLeg: {
        const bool right = search == SwivelSearch::kRightLeg;
        const M44d &t = b[right ? 14 : 18], &k = b[right ? 15 : 19], &f = b[right ? 16 : 20];
        const double sign = right ? -1.0 : 1.0;
        const V3d z = N(Row(t, 2) * sign);
        // The cosine between the lines from thigh to foot and from thigh to knee: near 1 the leg
        // is straight.
        const double q = std::fabs(N(Pos(f) - Pos(t)).dot(N(Pos(k) - Pos(t))));
        V3d d = z;
        double w0 = 0.0, w1 = 1.0;
        if (q < kStraight) {
            const double blend = ClampBlend(q);
            // A bent leg is judged by the thigh's row 0 and a straight one by its row 2, with a
            // mix between. At q = 0.95 both count about half, and w0 and w1 weigh the measured
            // node's axes the same way.
            d = N(N(Row(t, 0) * sign) * (1.0 - blend) + z * blend);
            w0 = 1.0 - blend;
            w1 = blend;
        }
        const int32_t measured = right ? kThighR : kThighL;
        return RunSwivelSearch(
            spec, [&s, right] { right ? s.SolveRightLeg() : s.SolveLeftLeg(); },
            [&] {
                const M44d& g = world(measured);
                return N(Row(g, 0) * w0 + Row(g, 1) * w1).dot(d);
            });
    }
    case SwivelSearch::kTrunk: {
        const V3d u = N(Row(b[3], 1));
        return RunSwivelSearch(spec, [&s] { s.SolveTrunk(); }, [&] { return N(-Row(world(kSpineTop), 2)).dot(u); });
    }
    case SwivelSearch::kNeck: {
        const V3d h = N(Row(b[5], 0)), n = N(Row(b[4], 0));
        // The sum of two alignments, so it runs from -2 to 2 and weighs head and neck equally.
        return RunSwivelSearch(spec, [&s] { s.SolveHead(); },
                               [&] { return N(Row(world(kHead), 1)).dot(h) + N(Row(world(kNeck), 0)).dot(n); });
    }
    case SwivelSearch::kRightElbow:
    case SwivelSearch::kLeftElbow: {
        const bool right = search == SwivelSearch::kRightElbow;
        const M44d &u = b[right ? 7 : 11], &e = b[right ? 8 : 12], &h = b[right ? 9 : 13];
        V3d d = N(Row(u, 1));
        const V3d a = N(Pos(h) - Pos(u)), c = N(Pos(e) - Pos(u));
        const double q = std::fabs(a.dot(c));
        if (q < kStraight) {
            const double blend = ClampBlend(q);
            // A bent arm is judged by the normal of the plane through its joints, a straight one
            // by the upper arm's row 1, because the normal vanishes there. The mix is not
            // normalised; that scales the scores of a round alike and leaves their order
            // unchanged.
            d = d * blend + a.cross(c) * (1.0 - blend);
        }
        const int32_t measured = right ? kUpperArmR : kUpperArmL;
        return RunSwivelSearch(
            spec, [&s, right] { right ? s.SolveRightArm() : s.SolveLeftArm(); },
            [&] { return N(-Row(world(measured), 2)).dot(d); });
    }
    }
    return 0.0f;
}

} // namespace Velkor

namespace Velkor {

namespace {

M44d E(double x, double y, double z) { return RySys::MatrixFromEulerDegrees(x, y, z); }

// Replaces the position only and keeps the node's local rotation; a missing node is ignored.
void Place(RySys::RySkeleton& s, int32_t index, const V3d& p) {
    if (RySys::SkeletonNode* n = s.GetNode(index)) RySys::SetFrameRow(n->Local(), 3, p);
}

// Target node, bone reference, whether the point is the head's (moved back along its z axis).
struct TargetBone {
    int32_t node, bone;
};
constexpr TargetBone kTargets[] = {{1, 0}, {2, 4}, {3, 9}, {4, 13}, {5, 16}, {6, 20}};
constexpr int32_t kNeckTarget = 7, kHeadBone = 5;
constexpr double kNeckReach = 100.0;
constexpr int32_t kZeroedAims[] = {15, 16, 17, 18, 22, 20, 14, 13, 162, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35};
constexpr int32_t kBindingAims[] = {12, 11, 163, 164};
constexpr int32_t kResetBeforeHips[] = {84, 85, 86, 69, 70, 71, 50, 51, 46};
constexpr int32_t kResetAfterHips[] = {67, 68, 82, 83, 81, 66, 132, 133, 134, 108, 109, 110};

} // namespace

// Poses the solver after the bones. With fit set it uses the rest matrices and the base frame,
// otherwise the current bones and the placement. The order matters: targets first, then legs,
// trunk, neck, arms and hands, since each solve builds on the nodes set before it.
void VKCAniconJointMap::FitSkeletonToBones(const VKCAniconPose* pose, bool fit) {
    if (!m_solver || !pose) return;
    RySys::RySkeleton3Sebo& s = *m_solver;
    const M44d frame = fit ? pose->GetBaseFrameMatrixOf() : pose->GetPlacementMatrixOf();
    const M44d mi = RySys::InverseOrIdentity(frame);
    std::array<M44d, kBoneReferenceCount> b, bs;
    for (size_t k = 0; k < b.size(); ++k) {
        GetBoneMatrix(b[k], pose, m_bones[k], fit);
        // bs holds the bones in the solver's space, which is what the swivel searches compare with
        // the solver's nodes.
        bs[k] = b[k] * mi;
    }
    auto point = [&mi](const V3d& p) { return RySys::TransformPoint(p, mi); };

    for (const TargetBone& t : kTargets) Place(s, t.node, point(Pos(b[size_t(t.bone)])));
    // The point lies 100 units back from the head along its own z axis: a head at z = 10 with an
    // unrotated axis gives -90.
    Place(s, kNeckTarget, point(Pos(b[kHeadBone]) - Row(b[kHeadBone], 2) * kNeckReach));
    Place(s, 9, V3d(0.0, 5.0, 0.0));
    Place(s, 10, V3d(5.0, 0.0, 0.0));
    for (int32_t i : kZeroedAims) Place(s, i, V3d(0.0, 0.0, 0.0));
    Place(s, 36, V3d(0.0, 0.5, 0.0));
    // Nodes 11 and 12 receive shoulder positions further down when fit is set. A later call
    // without fit must not clear them, so they are zeroed only here.
    if (fit)
        for (int32_t i : kBindingAims) Place(s, i, V3d(0.0, 0.0, 0.0));

    auto restInverse = [this](size_t joint) {
        return joint < m_body.size() ? RySys::InverseOrIdentity(m_body[joint].restOffset) : M44d();
    };
    SetNodeRotationMatrix(37, E(90.0, -90.0, 0.0) * restInverse(0) * b[0] * mi);
    // Unlike ResetNodeRotation, this leaves the nodes' local matrices alone and sets just their
    // angles.
    for (int32_t i : {38, 39, 40, 25})
        if (RySys::SkeletonNode* n = s.GetNode(i)) n->SetRotation(V3d(0.0, 0.0, 0.0));
    SetNodeRotationMatrix(121, E(0.0, -90.0, 32.5) * restInverse(19) * b[20] * mi);
    ResetNodeRotation(122);
    ResetNodeRotation(123);
    SetNodeRotationMatrix(97, E(0.0, -90.0, 32.5) * restInverse(18) * b[16] * mi);
    ResetNodeRotation(98);
    ResetNodeRotation(99);

    for (int32_t i : kResetBeforeHips) ResetNodeRotation(i);
    SetNodeAngles(47, 0.0f, 90.0f, 0.0f);
    ResetNodeRotation(41);
    ResetNodeRotation(42);
    SetNodeAngles(43, 0.0f, 90.0f, 0.0f);
    // The start angles equal the fixed part of the leg rows in GetSwivelSearchSpec, so the first
    // solve begins at swivel 0.
    SetNodeAngles(93, 0.0f, 0.0f, 90.0f);
    SetNodeAngles(117, 0.0f, 0.0f, 90.0f);
    for (int32_t i : kResetAfterHips) ResetNodeRotation(i);

    s.Evaluate(0.0f);
    s.SolveRightLeg();
    // The angle goes into the slot the search varied, and the solve is repeated because the search
    // left the leg at its last trial.
    SetNodeAngles(93, 0.0f, SearchSwivel(SwivelSearch::kRightLeg, bs), 90.0f);
    s.SolveRightLeg();
    s.SolveLeftLeg();
    SetNodeAngles(117, 0.0f, SearchSwivel(SwivelSearch::kLeftLeg, bs), 90.0f);
    s.SolveLeftLeg();

    s.SolveTrunk();
    SetNodeAngles(46, 0.0f, SearchSwivel(SwivelSearch::kTrunk, bs), 0.0f);

    if (fit) {
        // The trunk's new angle has to reach nodes 57 and 72 before their world matrices are
        // inverted, or the shoulder positions would be stored in an outdated frame.
        s.Evaluate(0.0f);
        Place(s, 11, RySys::TransformPoint(Pos(bs[7]), RySys::InverseOrIdentity(s.GetNode(57)->World())));
        Place(s, 12, RySys::TransformPoint(Pos(bs[11]), RySys::InverseOrIdentity(s.GetNode(72)->World())));
    }

    s.SolveTrunk();
    SetNodeAngles(50, 0.0f, SearchSwivel(SwivelSearch::kNeck, bs), 0.0f);
    s.SolveHead();

    s.SolveRightArm();
    SetNodeAngles(66, SearchSwivel(SwivelSearch::kRightElbow, bs), 0.0f, 0.0f);
    s.SolveRightArm();
    s.SolveLeftArm();
    SetNodeAngles(81, SearchSwivel(SwivelSearch::kLeftElbow, bs), 0.0f, 0.0f);
    s.SolveLeftArm();

    struct HandSide {
        M44d h;
        int32_t bone, base, node;
        bool right;
    };
    const HandSide hands[2] = {{E(90.0, 180.0, 0.0), 9, 64, 67, true}, {E(90.0, 0.0, 0.0), 13, 79, 82, false}};
    // The arm is solved before its hand because, without fit, the hand's rotation is taken
    // relative to the solved forearm-side node in base. With fit it comes from the bone's own
    // local location, turned into the node's axes by h and its inverse; a missing bone gives the
    // identity.
    for (const HandSide& hand : hands) {
        if (hand.right)
            s.SolveRightArm();
        else
            s.SolveLeftArm();
        M44d t;
        if (fit) {
            const std::shared_ptr<VKINode> bone = FindAniconBoneLike(m_bones[size_t(hand.bone)], pose);
            if (bone) t = hand.h * bone->GetLocation().ToMatrix() * RySys::InverseOrIdentity(hand.h);
        } else {
            t = hand.h * b[size_t(hand.bone)] * mi * RySys::InverseOrIdentity(s.GetNode(hand.base)->World());
        }
        SetNodeRotationMatrix(hand.node, t);
    }

    // The shapes and pose rotations below read Global matrices, so the nodes are evaluated and
    // placed first.
    s.Evaluate(0.0f);
    s.PlaceNodes(pose->GetPlacementMatrixOf());
    RecordLimbShapes();

    for (size_t i = 0; i < m_body.size(); ++i) {
        VKDAniconJoint& joint = m_body[i];
        if (!joint.secondFlag || !joint.bone || !joint.solverNode) continue;
        if ((i == kRightToeJoint || i == kLeftToeJoint) && s.IsGroundClamp()) {
            joint.poseRotation = M44d();
        } else {
            const M44d w = std::as_const(*joint.bone).GetWorldLocation().ToMatrix();
            // This is the part of the bone's world frame that the solver does not explain.
            // GetJointLocalMatrix multiplies it back in front, so applying the pose right after a
            // fit returns the bones to their rotations.
            joint.poseRotation = w * RySys::InverseOrIdentity(joint.restOffset * joint.solverNode->Global());
        }
        RemoveMatrixScale(joint.poseRotation);
    }
}

// Poses the finger nodes after the finger bones; BindFingerJoints must have filled the list.
// Joints without a bone or whose node is no offset node are skipped.
void VKCAniconJointMap::FitOffsetJoints(const VKCAniconPose* pose) {
    if (!m_solver || !pose) return;
    const M44d si = RySys::InverseOrIdentity(pose->GetPlacementMatrixOf());
    for (VKDAniconJoint& joint : m_fingers) {
        RySys::SkeletonOffset* offset = joint.solverNode ? joint.solverNode->AsOffsetFamily() : nullptr;
        if (!offset || !joint.bone) continue;
        M44d a;
        if (joint.firstFlag) {
            const RySys::SkeletonNode* parent = joint.solverNode->GetParent();
            // A knuckle without a parent node measures against the identity.
            a = joint.restOffset * std::as_const(*joint.bone).GetWorldLocation().ToMatrix() * si *
                RySys::InverseOrIdentity(parent ? parent->World() : M44d());
        } else {
            // Joints further along a finger hang from the joint before, so the bone's own location
            // already is the relative rotation needed.
            a = joint.restOffset * std::as_const(*joint.bone).GetLocation().ToMatrix();
        }
        offset->OffsetTransform().Rotation().Set(RySys::EulerDegreesFromMatrix(a));
    }
    // The new offsets are evaluated and the nodes placed once, after the loop. Within the loop,
    // parent world matrices are therefore those of the last evaluation.
    m_solver->Evaluate(0.0f);
    m_solver->PlaceNodes(pose->GetPlacementMatrixOf());
}

} // namespace Velkor
