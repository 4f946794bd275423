/*
 * Joins a solver, its pose record and a joint map into one rig that callers address by handle
 * index, handle name or node pointer. Initialize builds the parts, binds them to a character and
 * reads the handles from the fitted solver. From then on a pose runs from the handles into the
 * solver and from there into the bones, which UpdatePose does in one call, or from the bones back
 * into the solver with SolveFromBones. Setting a handle changes the handle alone until the handles
 * are next applied.
 */
#include "velkor/rig/VKCAniconRoot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "velkor/core/VKDHumanoidNames.h"
#include "velkor/rig/AdditionalBoneHand.h"
#include "velkor/rig/VKIMqSkeleton.h"

namespace Velkor {

using namespace RySys;
using N3DCore::N3DString;

namespace {

constexpr float kUnitScale = 10.0f;
constexpr float kFacing = 180.0f;
// These are positions in the solver's node list, so a change to the order in which that list is
// built would point them at other nodes.
constexpr int32_t kGroundRight = 23, kGroundLeft = 24;
constexpr int32_t kRightHandBase = 64, kRightHandNode = 67, kLeftHandBase = 79, kLeftHandNode = 82;
constexpr int32_t kLeftSide = 1;
// The handles at the limbs' ends, in the joint map's limb order: the right hand, the left hand, the right
// foot, the left foot.
constexpr int32_t kLimbEndHandles[VKCAniconJointMap::kLimbCount] = {3, 4, 5, 6};

// Within single precision: the solver's products of such numbers stay finite in double, where a larger
// one would overflow on its way to the bones.
bool IsSingle(double v) { return std::fabs(v) <= double(std::numeric_limits<float>::max()); }
bool IsSinglePoint(const V3d& v) { return IsSingle(v.x) && IsSingle(v.y) && IsSingle(v.z); }
// NaN is refused as well as infinity, because a comparison with NaN is false; callers need no
// separate finite test.
bool IsSingleMatrix(const M44d& m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!IsSingle(m[r][c])) return false;
    return true;
}
const V3d kParkPosition(1550.0, 2830.0, -1300.0);
constexpr uint32_t kRootGroup = 2001;

// One row makes one handle, and the row's position is the handle index callers use;
// kLimbEndHandles counts on the hands and feet being rows 3 to 6. The rotation and reference nodes
// are read for rows whose kind is not 0.
struct HandleRow {
    const char* name;
    const char* target;
    uint32_t bone; // 0: none
    const char* rotation;
    const char* reference;
    int32_t kind;
};
// clang-format off
constexpr HandleRow kHandleRows[VKCAniconRoot::kHandleCount] = {
    {"Center", "t_hara", 2004, nullptr, nullptr, 0},
    {"Breast", "t_mune", 2007, nullptr, nullptr, 0},
    {"HeadTarget", "t_kubi", 2008, nullptr, nullptr, 0},
    {"RightHand", "t_te_r", 2039, nullptr, nullptr, 0},
    {"LeftHand", "t_te_l", 2015, nullptr, nullptr, 0},
    {"RightFoot", "t_asi_r", 2067, nullptr, nullptr, 0},
    {"LeftFoot", "t_asi_l", 2062, nullptr, nullptr, 0},
    {"HipRot", "t_hara", 2004, "n_hara_a", "", 1},
    {"BreastRot", "e_mune", 2007, "n_mune", "n_hara_d", 1},
    {"HeadRot", "t_kubi", 0, "kubi_rot", "e_mune", 3},
    {"RightElbowRot", "j_ude_r", 0, "n_hiji_r", "d_hiji_r_a", 2},
    {"LeftElbowRot", "j_ude_l", 0, "n_hiji_l", "d_hiji_l_a", 2},
    {"RightHandRot", "j_te_r", 2039, "n_te_r_a", "e_te_r", 1},
    {"LeftHandRot", "j_te_l", 2015, "n_te_l_a", "e_te_l", 1},
    {"RightKneeRot", "j_hiza_r", 0, "c_momo_r", "e_mata_r", 3},
    {"LeftKneeRot", "j_hiza_l", 0, "c_momo_l", "e_mata_l", 3},
    {"RightFootRot", "e_asi_r", 2067, "n_asi_r_a", "", 1},
    {"LeftFootRot", "e_asi_l", 2062, "n_asi_l_a", "", 1},
};
// clang-format on

constexpr int32_t kAxisMasks[] = {0x38, 0x07, 0x01, 0x02, 0x04};

// Kind 0, the position kind, gives 0x38. Kind 1 gives 0x07, which is the bits of kinds 2, 3 and 4
// put together, so position bits and rotation bits don't overlap. Any other kind gives 0.
int32_t AxisMask(int32_t kind) { return kind >= 0 && kind < 5 ? kAxisMasks[kind] : 0; }

} // namespace

std::shared_ptr<VKIAniconRoot> CreateAniconRoot() { return std::make_shared<VKCAniconRoot>(); }

VKCAniconRoot::~VKCAniconRoot() { Release(); }

// The pose and the map work through plain pointers to the solver, so the three are dropped
// together. The handle list is not part of this; Initialize replaces it once a binding has
// succeeded.
void VKCAniconRoot::Release() {
    m_solver.reset();
    m_pose.reset();
    m_map.reset();
}

bool VKCAniconRoot::CreateSolver() {
    m_solver = CreateAvatarSkeleton(true);
    if (!m_solver) return false;
    m_solver->Enabled().Set(false);
    const SkeletonProportions record = GetDefaultSkeletonProportions();
    m_solver->SetProportions(record);
    // The reference skeleton gets the same record, so both start from equal proportions.
    if (Skeleton* reference = m_solver->GetReferenceSkeleton())
        if (RySkeleton* view = reference->AsRySkeleton()) view->SetProportions(record);
    return true;
}

// Builds a rig without a character: a solver and a pose with default settings, but no item and no
// joint map. Node and placement calls work on it, while UpdatePose answers false and the bone
// transfers answer 0.
int32_t VKCAniconRoot::InitializeSolver() {
    Release();
    if (!CreateSolver()) return 0;
    m_pose = CreatePropertyRoot();
    if (!m_pose) {
        Release();
        return 0;
    }
    m_pose->SetSolver(m_solver.get());
    return 1;
}

// The steps depend on each other: the pose needs its solver before AttachItem will accept an item,
// the settings must be in the solver before it is bound, and the handles are read from the bound
// solver. A null item leaves an existing rig untouched; a failure after that point leaves no
// solver, pose or map.
int32_t VKCAniconRoot::Initialize(std::shared_ptr<VKI3DItem> item) {
    if (!item) return 0;
    Release();
    // The rig bones are read in the deformable item's unscaled units.
    auto deform = std::dynamic_pointer_cast<VKIDeformItem>(item);
    item.reset();
    if (!CreateSolver()) return 0;
    m_pose = CreatePropertyRoot();
    if (!m_pose) {
        Release();
        return 0;
    }
    auto rigItem = std::make_shared<VKCAniconItem>(deform);
    m_pose->SetSolver(m_solver.get());
    // The answer needs no test: the pose has a solver, the item was just made and the unit scale
    // is a positive constant, so no ground for refusal applies.
    m_pose->AttachItem(rigItem, kUnitScale, kFacing);
    m_pose->ApplySettings();
    if (!RyGame::AdditionalBoneHand::Attach(std::make_unique<RyGame::AdditionalBoneHand>(m_solver.get()))) {
        Release();
        return 0;
    }
    m_solver->OffsetTranslation().SetName(N3DString("OffsetTranslation"));
    m_solver->OffsetRotation().SetName(N3DString("OffsetRotation"));
    // The entries need their bone names before the binding, since the reset of the joint rotations
    // finds each joint by the name in its entry.
    m_pose->ResetJointRotations();
    m_map = std::make_unique<VKCAniconJointMap>();
    // The clamp is switched off so that it takes no part in the solves of the fit, then put back
    // as it was found.
    const bool clamp = m_solver->IsGroundClamp();
    m_solver->SetGroundClamp(false);
    const bool bound = m_pose->BindSkeleton(m_map.get());
    m_solver->SetGroundClamp(clamp);
    // A character without a root bone has nothing to bind: no rig over it.
    if (!bound) {
        Release();
        return 0;
    }
    // Built aside and moved into place whole, so a handle list from an earlier character is
    // replaced in one step.
    std::vector<std::shared_ptr<VKCAnicon>> handles;
    for (const HandleRow& row : kHandleRows) {
        auto h = std::make_shared<VKCAnicon>();
        // Rows with bone 0 get a default record, so GetHandleBoneRecord still answers true for
        // them.
        const VKDName bone = row.bone ? GetHumanoidBoneNameById(row.bone) : VKDName();
        if (row.kind == 0)
            h->Init(row.name, row.target, bone);
        else
            h->InitWithNodes(row.name, row.target, bone, row.rotation, row.reference, row.kind);
        h->SetOwner(rigItem);
        handles.push_back(std::move(h));
    }
    m_handles = std::move(handles);
    // Gives the new handles their first matrices. Without it the first ApplyHandles would push
    // matrices into the solver that don't come from the fitted pose.
    m_pose->UpdateHandlesFromSkeleton(m_handles);
    return 1;
}

// Null for an index out of range; the index-based calls below rely on that as their range check.
VKCAnicon* VKCAniconRoot::Handle(int32_t i) const {
    return i >= 0 && size_t(i) < m_handles.size() ? m_handles[size_t(i)].get() : nullptr;
}

// Finds the first handle of the name, while the setters by name go through SetHandlesByName and
// reach all handles that share it.
VKCAnicon* VKCAniconRoot::Handle(const ZTString& name) const {
    const N3DString text(name);
    for (const auto& h : m_handles)
        if (h && h->GetName().Equals(text)) return h.get();
    return nullptr;
}

// For an unknown handle the output keeps whatever the caller put there. The other position and
// rotation getters behave the same way.
VKIAniconRoot::V3d& VKCAniconRoot::GetHandlePosition(V3d& out, int32_t i) const {
    if (const VKCAnicon* h = Handle(i)) out = h->GetPosition();
    return out;
}

VKIAniconRoot::V3d& VKCAniconRoot::GetHandlePositionByName(V3d& out, const ZTString& name) const {
    if (const VKCAnicon* h = Handle(name)) out = h->GetPosition();
    return out;
}

VKIAniconRoot::V3d& VKCAniconRoot::GetHandleRotation(V3d& out, int32_t i) const {
    if (const VKCAnicon* h = Handle(i)) out = h->GetRotation();
    return out;
}

VKIAniconRoot::V3d& VKCAniconRoot::GetHandleRotationByName(V3d& out, const ZTString& name) const {
    if (const VKCAnicon* h = Handle(name)) out = h->GetRotation();
    return out;
}

int32_t VKCAniconRoot::GetHandleAxisMask(int32_t i) const {
    const VKCAnicon* h = Handle(i);
    return h ? AxisMask(h->GetKind()) : 0;
}

int32_t VKCAniconRoot::GetHandleAxisMaskByName(const ZTString& name) const {
    const VKCAnicon* h = Handle(name);
    return h ? AxisMask(h->GetKind()) : 0;
}

bool VKCAniconRoot::GetHandleBoneRecord(int32_t i, VKDName& out) const {
    const VKCAnicon* h = Handle(i);
    if (h) out = h->GetTargetBone();
    return h != nullptr;
}

bool VKCAniconRoot::GetHandleBoneRecordByName(const ZTString& name, VKDName& out) const {
    const VKCAnicon* h = Handle(name);
    if (h) out = h->GetTargetBone();
    return h != nullptr;
}

namespace {

// The member pointer selects which of the handle's node names is copied. A handle whose name is
// empty still answers true, with empty text; false means there was no handle, and the output is
// then unchanged.
bool CopyName(const VKCAnicon* h, const N3DString& (VKCAnicon::*field)() const noexcept, Zantor::ZTString& out) {
    if (!h) return false;
    out = (h->*field)().GetString();
    return true;
}

} // namespace

bool VKCAniconRoot::GetHandleTargetName(int32_t i, ZTString& out) const {
    return CopyName(Handle(i), &VKCAnicon::GetTargetName, out);
}

bool VKCAniconRoot::GetHandleTargetNameByName(const ZTString& name, ZTString& out) const {
    return !(name.GetLength() == 0) && CopyName(Handle(name), &VKCAnicon::GetTargetName, out);
}

bool VKCAniconRoot::GetHandleRotationNodeName(int32_t i, ZTString& out) const {
    return CopyName(Handle(i), &VKCAnicon::GetFirstNodeName, out);
}

bool VKCAniconRoot::GetHandleRotationNodeNameByName(const ZTString& name, ZTString& out) const {
    return !(name.GetLength() == 0) && CopyName(Handle(name), &VKCAnicon::GetFirstNodeName, out);
}

bool VKCAniconRoot::GetHandleReferenceNodeName(int32_t i, ZTString& out) const {
    return CopyName(Handle(i), &VKCAnicon::GetSecondNodeName, out);
}

bool VKCAniconRoot::GetHandleReferenceNodeNameByName(const ZTString& name, ZTString& out) const {
    return !(name.GetLength() == 0) && CopyName(Handle(name), &VKCAnicon::GetSecondNodeName, out);
}

// True means that there was a solver to ask, not that a node was found: an empty or unknown name
// answers true with a null node, so callers have to test the pointer as well.
bool VKCAniconRoot::NodeByName(const N3DString& name, Node*& out) const {
    if (!m_solver) return false;
    out = (name.GetLength() == 0) ? nullptr : m_solver->FindNodeByName(name);
    return true;
}

bool VKCAniconRoot::GetHandleTargetNode(int32_t i, Node*& out) const {
    const VKCAnicon* h = Handle(i);
    return h && NodeByName(h->GetTargetName(), out);
}

bool VKCAniconRoot::GetHandleTargetNodeByName(const ZTString& name, Node*& out) const {
    const VKCAnicon* h = (name.GetLength() == 0) ? nullptr : Handle(name);
    return h && NodeByName(h->GetTargetName(), out);
}

bool VKCAniconRoot::GetHandleRotationNode(int32_t i, Node*& out) const {
    const VKCAnicon* h = Handle(i);
    return h && NodeByName(h->GetFirstNodeName(), out);
}

bool VKCAniconRoot::GetHandleRotationNodeByName(const ZTString& name, Node*& out) const {
    const VKCAnicon* h = (name.GetLength() == 0) ? nullptr : Handle(name);
    return h && NodeByName(h->GetFirstNodeName(), out);
}

bool VKCAniconRoot::GetHandleReferenceNode(int32_t i, Node*& out) const {
    const VKCAnicon* h = Handle(i);
    return h && NodeByName(h->GetSecondNodeName(), out);
}

bool VKCAniconRoot::GetHandleReferenceNodeByName(const ZTString& name, Node*& out) const {
    const VKCAnicon* h = (name.GetLength() == 0) ? nullptr : Handle(name);
    return h && NodeByName(h->GetSecondNodeName(), out);
}

double VKCAniconRoot::GetGroundHeight() const {
    if (!m_solver) return 0.0;
    // The right node is enough, as SetGroundHeight writes the same height to both. With unit scale
    // 10 a local height of 0.5 reads as 5.
    return double(m_solver->GetUnitScale()) * m_solver->GetNode(kGroundRight)->Local()[3][1];
}

bool VKCAniconRoot::SetGroundHeight(double height) {
    if (!m_solver) return false;
    const float unit = m_solver->GetUnitScale();
    // Narrowed to single precision and widened again, so the finite test below sees the value as
    // it will be stored. Height 5 at unit scale 10 gives 0.5; a unit scale of 0 takes the height
    // as it is, avoiding a division by zero.
    const double x = double(float(unit != 0.0f ? height / double(unit) : height));
    // A height beyond single precision would be stored as an infinity.
    if (!std::isfinite(height) || !std::isfinite(x)) return false;
    for (int32_t i : {kGroundRight, kGroundLeft}) m_solver->GetNode(i)->Local()[3][1] = x;
    return true;
}

bool VKCAniconRoot::IsGroundClamp() const { return m_solver && m_solver->IsGroundClamp(); }

bool VKCAniconRoot::SetHandlePosition(int32_t i, const V3d& position) {
    VKCAnicon* h = Handle(i);
    if (!h || !h->SetPosition(position)) return false;
    // Marked after the handle has accepted the position, so a refused value doesn't count as a
    // drag.
    MarkDragged(h->GetName());
    return true;
}

// Compares names rather than indices because the setter by name has no index to offer. The slots
// follow the joint map's limb order: a drag of LeftHand, handle 4, marks slot 1, which UpdatePose
// later passes on as limb 1.
void VKCAniconRoot::MarkDragged(const N3DString& name) {
    for (size_t k = 0; k < m_endsDragged.size(); ++k)
        if (const VKCAnicon* end = Handle(kLimbEndHandles[k]); end && end->GetName() == name) m_endsDragged[k] = true;
}

bool VKCAniconRoot::SetHandlesByName(const ZTString& name, const std::function<bool(VKCAnicon&)>& set) {
    const N3DString text(name);
    std::vector<VKCAnicon*> named;
    for (const auto& h : m_handles)
        if (h && h->GetName().Equals(text)) named.push_back(h.get());
    // Every handle of the name is tried before any changes: all take the value or none does.
    std::vector<VKCAnicon> before;
    // Whole handles are copied, so a rollback restores everything the setter may have touched and
    // not just the value being set.
    for (VKCAnicon* h : named) before.push_back(*h);
    for (size_t k = 0; k < named.size(); ++k)
        if (!set(*named[k])) {
            // Restores the handles ahead of the one that refused. That one is not restored, so the
            // setter passed in must leave a handle unchanged when it answers false.
            for (size_t j = 0; j < k; ++j) *named[j] = before[j];
            return false;
        }
    // A name that no handle carries answers false, like a refused value.
    return !named.empty();
}

bool VKCAniconRoot::SetHandlePositionByName(const ZTString& name, const V3d& position) {
    if (!SetHandlesByName(name, [&](VKCAnicon& h) { return h.SetPosition(position); })) return false;
    MarkDragged(N3DString(name));
    return true;
}

bool VKCAniconRoot::SetHandleRotation(int32_t i, const V3d& angles) {
    VKCAnicon* h = Handle(i);
    return h && h->SetRotation(angles);
}

bool VKCAniconRoot::SetHandleRotationByName(const ZTString& name, const V3d& angles) {
    return SetHandlesByName(name, [&](VKCAnicon& h) { return h.SetRotation(angles); });
}

// Only 0 switches the clamp off; with any other value the call does nothing.
void VKCAniconRoot::ResetGroundClamp(int32_t keep) {
    if (keep == 0 && m_solver) m_solver->SetGroundClampObj(BoolObj(false));
}

Zantor::ZTString& VKCAniconRoot::GetHandleName(ZTString& out, int32_t i) const {
    const VKCAnicon* h = Handle(i);
    out = h ? h->GetName().GetString() : ZTString();
    return out;
}

// The handles are read back after the solve, so those whose nodes the solve has moved follow them.
// RightElbowRot, for instance, sits on j_ude_r and goes wherever that node ends up.
bool VKCAniconRoot::ApplyHandles() {
    if (!m_pose) return false;
    m_pose->ApplyHandlesToSkeleton(m_handles);
    return m_pose->UpdateHandlesFromSkeleton(m_handles);
}

bool VKCAniconRoot::UpdateHandles() { return m_pose && m_pose->UpdateHandlesFromSkeleton(m_handles); }

bool VKCAniconRoot::GetPlacementMatrix(M44d& out) const {
    if (!m_solver || !m_pose) return false;
    out = m_pose->GetPlacementMatrixOf();
    return true;
}

bool VKCAniconRoot::GetBaseFrameMatrix(M44d& out) const {
    if (!m_solver || !m_pose) return false;
    out = m_pose->GetBaseFrameMatrixOf();
    return true;
}

bool VKCAniconRoot::GetOffsetMatrix(M44d& out) const {
    if (!m_solver || !m_pose) return false;
    out = m_pose->GetOffsetMatrixOf();
    return true;
}

bool VKCAniconRoot::SetOffsetMatrix(const M44d& matrix, int32_t update) {
    if (!m_solver || !m_pose || m_pose->SetOffsetMatrix(matrix) == 0) return false;
    // Handle matrices are made with the solver's placement, which has just changed. With update 0
    // they keep the old placement, and a following ApplyHandles would read them against the new
    // one.
    if (update != 0) m_pose->UpdateHandlesFromSkeleton(m_handles);
    return true;
}

bool VKCAniconRoot::GetRootGroupMatrix(M44d& out) const {
    const std::shared_ptr<VKINode> bone = FindBoneByRecord(GetRootBone(), GetHumanoidBoneNameById(kRootGroup));
    if (!bone) return false;
    out = std::as_const(*bone).GetWorldLocation().ToMatrix();
    return true;
}

// Copies the bone's world placement into the settings, of which SetOffsetMatrix keeps a uniform
// scale, the rotation and the translation. Without the bone nothing is set.
bool VKCAniconRoot::SetOffsetFromRootGroup(int32_t update) {
    M44d m;
    return GetRootGroupMatrix(m) && SetOffsetMatrix(m, update);
}

// The opposite direction to SetOffsetFromRootGroup: the matrix is composed anew from the settings.
// The bone is written once both it and the matrix have been found.
bool VKCAniconRoot::ApplyOffsetToRootGroup() {
    const std::shared_ptr<VKINode> bone = FindBoneByRecord(GetRootBone(), GetHumanoidBoneNameById(kRootGroup));
    M44d offset;
    if (!bone || !GetOffsetMatrix(offset)) return false;
    bone->SetLocation(VKDLocation(offset));
    return true;
}

int32_t VKCAniconRoot::GetNodeCount() const { return m_solver ? int32_t(m_solver->GetNodes().size()) : 0; }

int32_t VKCAniconRoot::GetRootNodeCount() const {
    if (!m_solver) return 0;
    return int32_t(std::count_if(m_solver->GetNodes().begin(), m_solver->GetNodes().end(),
                                 [](const auto& n) { return !n->GetParent(); }));
}

// The count k goes down at parentless nodes alone, because the parent test comes first in the
// condition. With k = 1 the first root is passed over and the second returned; a k past the last
// root gives null.
VKIAniconRoot::Node* VKCAniconRoot::GetRootNode(int32_t k) const {
    if (!m_solver || k < 0) return nullptr;
    for (const auto& n : m_solver->GetNodes())
        if (!n->GetParent() && k-- == 0) return n.get();
    return nullptr;
}

VKIAniconRoot::Node* VKCAniconRoot::FindNode(const ZTString& name) const {
    return m_solver ? m_solver->FindNodeByName(N3DString(name)) : nullptr;
}

VKIAniconRoot::Node* VKCAniconRoot::GetNode(int32_t i) const { return m_solver ? m_solver->GetNode(i) : nullptr; }

// Compares addresses without reading through the pointer, so a pointer to a node that no longer
// exists can be asked about too.
int32_t VKCAniconRoot::GetNodeIndex(const Node* node) const {
    if (!m_solver || !node) return -1;
    const auto& nodes = m_solver->GetNodes();
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].get() == node) return int32_t(i);
    return -1;
}

// Turns a caller's pointer into the solver's own node, or null when the solver doesn't hold it.
// The node calls below go through here before they read or write, which keeps nodes of another rig
// out and also gives write access from a const pointer.
VKIAniconRoot::Node* VKCAniconRoot::Held(const Node* node) const {
    const int32_t i = GetNodeIndex(node);
    return i < 0 ? nullptr : m_solver->GetNode(i);
}

Zantor::ZTString& VKCAniconRoot::GetNodeName(ZTString& out, const Node* node) const {
    const Node* n = Held(node);
    out = n ? n->GetName().GetString() : ZTString();
    return out;
}

// Renumbers the listed kinds without gaps as 1 to 8: kind 4 becomes 3 and kind 10 becomes 8. A
// held node of an unlisted kind gives 0, and a node the solver doesn't hold gives -1.
int32_t VKCAniconRoot::GetNodeType(const Node* node) const {
    const Node* n = Held(node);
    if (!n) return -1;
    switch (n->GetKind()) {
    case 0: return 1;
    case 2: return 2;
    case 4: return 3;
    case 5: return 4;
    case 6: return 5;
    case 7: return 6;
    case 8: return 7;
    case 10: return 8;
    default: return 0;
    }
}

VKIAniconRoot::Node* VKCAniconRoot::GetNodeParent(const Node* node) const {
    const Node* n = Held(node);
    return n ? n->GetParent() : nullptr;
}

int32_t VKCAniconRoot::GetNodeChildCount(const Node* node) const {
    const Node* n = Held(node);
    return n ? int32_t(n->GetChildren().size()) : 0;
}

VKIAniconRoot::Node* VKCAniconRoot::GetNodeChild(const Node* node, int32_t k) const {
    const Node* n = Held(node);
    // The negative case is tested before the cast, which would turn -1 into a huge index.
    if (!n || k < 0 || size_t(k) >= n->GetChildren().size()) return nullptr;
    return n->GetChildren()[size_t(k)];
}

bool VKCAniconRoot::GetNodeWorldMatrix(const Node* node, M44d& out) const {
    const Node* n = Held(node);
    if (n) out = n->World();
    return n != nullptr;
}

bool VKCAniconRoot::GetNodeJointMatrix(const Node* node, M44d& out, int32_t& joint) const {
    const Node* n = Held(node);
    if (!n) return false;
    M44d rest;
    // Nodes in the body joint table get their rest rotation put in front of the world matrix,
    // which gives the frame of the joint's bone. For other nodes the plain world matrix is
    // returned, and joint tells the two cases apart.
    joint = FindAniconJointRestMatrix(n, rest) ? 1 : 0;
    out = joint ? rest * n->World() : n->World();
    return true;
}

bool VKCAniconRoot::GetNodeLocalMatrix(const Node* node, M44d& out) const {
    const Node* n = Held(node);
    if (n) out = n->Local();
    return n != nullptr;
}

bool VKCAniconRoot::SetNodeLocalMatrix(Node* node, const M44d& matrix) {
    // The range is checked before the lookup, so an element that is NaN or too large leaves the
    // node as it was.
    Node* n = IsSingleMatrix(matrix) ? Held(node) : nullptr;
    if (n) n->Local() = matrix;
    return n != nullptr;
}

bool VKCAniconRoot::GetNodeAngles(const Node* node, V3d& out) const {
    const Node* n = Held(node);
    if (!n) return false;
    // Kind 2 nodes answer with their stored angles, which are kept in degrees; for the others the
    // angles are worked out from the local matrix. SetNodeAngles writes both, so either source
    // gives the same turn afterwards.
    out = n->GetKind() == 2 ? n->GetRotation() * kDegreesToRadians : EulerFromMatrix(n->Local());
    return true;
}

bool VKCAniconRoot::SetNodeAngles(Node* node, const V3d& radians) {
    // The product is tested, not the input: a finite angle near the top of the double range
    // overflows when it is converted to degrees.
    Node* n = IsFinitePoint(radians * kRadiansToDegrees) ? Held(node) : nullptr;
    if (!n) return false;
    n->SetRotation(radians * kRadiansToDegrees);
    M44d m;
    EulerToMatrix(m, radians.x, radians.y, radians.z);
    // Replaces the whole local matrix, position row included.
    n->Local() = m;
    return true;
}

bool VKCAniconRoot::GetNodeAnglesDegrees(const Node* node, V3d& out) const {
    const Node* n = Held(node);
    if (!n) return false;
    out = n->GetKind() == 2 ? n->GetRotation() : EulerDegreesFromMatrix(n->Local());
    return true;
}

bool VKCAniconRoot::SetNodeAnglesDegrees(Node* node, const V3d& degrees) {
    Node* n = IsFinitePoint(degrees) ? Held(node) : nullptr;
    if (!n) return false;
    n->SetRotation(degrees);
    n->Local() = MatrixFromEulerDegrees(degrees.x, degrees.y, degrees.z);
    return true;
}

namespace {

bool IsFiniteWeight(double weight) { return IsSingle(weight); }

// At weight 1 the value is taken whole: 0 times a NaN the node held would keep it.
double Mix(double from, double to, double weight) { return weight == 1.0 ? to : from * (1.0 - weight) + to * weight; }

} // namespace

bool VKCAniconRoot::BlendNodeLocalMatrix(Node* node, const M44d& matrix, double weight) {
    Node* n = IsSingleMatrix(matrix) && IsFiniteWeight(weight) ? Held(node) : nullptr;
    if (!n) return false;
    // A weight past 1 scales the difference: the blend is kept only when it stays in range.
    M44d blended = n->Local();
    BlendFrame(blended, matrix, double(float(weight)));
    if (!IsSingleMatrix(blended)) return false;
    n->Local() = blended;
    return true;
}

bool VKCAniconRoot::BlendNodeLocalRotation(Node* node, const M44d& matrix, double weight) {
    Node* n = IsSingleMatrix(matrix) && IsFiniteWeight(weight) ? Held(node) : nullptr;
    if (!n) return false;
    M44d blended = n->Local();
    SlerpRotation(blended, matrix, float(weight));
    // Puts the node's own position back, so the translation row of the given matrix has no effect
    // on the result.
    SetFrameRow(blended, 3, FrameOrigin(n->Local()));
    if (!IsSingleMatrix(blended)) return false;
    n->Local() = blended;
    return true;
}

// Blends from the node's position towards the point: 2 towards 6 at weight 0.25 gives 3. Weights
// outside 0 to 1 are accepted and overshoot, so weight 2 gives 10.
bool VKCAniconRoot::BlendNodeLocalPosition(Node* node, const V3d& point, double w) {
    Node* n = Held(node);
    if (!n) return false;
    const V3d t = FrameOrigin(n->Local());
    const V3d p(Mix(t.x, point.x, w), Mix(t.y, point.y, w), Mix(t.z, point.z, w));
    // The blended point is tested along with the inputs, because a large weight can push values
    // that are in range out of it. Nothing has been written up to here.
    if (!IsSinglePoint(point) || !IsSingle(w) || !IsSinglePoint(p)) return false;
    SetFrameRow(n->Local(), 3, p);
    return true;
}

bool VKCAniconRoot::BlendNodeLocalPositionAxis(Node* node, double value, int32_t axis, double w) {
    Node* n = Held(node);
    if (!n || axis < 0 || axis > 2) return false;
    // A reference into the node's own matrix, so the assignment at the end is the write. It has to
    // stay behind the range test.
    double& c = n->Local()[3][axis];
    // Weight 1 takes the value whole, for the same reason as in Mix: the product of 0 and a NaN
    // coordinate would be NaN again.
    const double blended = w == 1.0 ? value : w * value + (1.0 - w) * c;
    if (!IsSingle(value) || !IsSingle(w) || !IsSingle(blended)) return false;
    c = blended;
    return true;
}

bool VKCAniconRoot::IsGroundInSkeletonSpace(int32_t& out) const {
    if (!m_solver) return false;
    out = m_solver->GroundInSkeletonSpace().Get() ? 1 : 0;
    return true;
}

bool VKCAniconRoot::SetGroundInSkeletonSpace(int32_t value) {
    if (!m_solver) return false;
    m_solver->GroundInSkeletonSpace().Set(value != 0);
    return true;
}

bool VKCAniconRoot::UpdateSolver(double time) {
    // Tested after narrowing, since Evaluate takes a float: a time of 1e300 is finite as a double
    // but not in single precision.
    if (!m_solver || !std::isfinite(float(time))) return false;
    m_solver->Evaluate(float(time));
    return true;
}

std::shared_ptr<VKI3DItem> VKCAniconRoot::GetTargetItem() const {
    return m_pose && m_pose->GetAttachedItem() ? m_pose->GetAttachedItem()->GetItem() : nullptr;
}

std::shared_ptr<VKINode> VKCAniconRoot::GetRootBone() const { return m_pose ? m_pose->GetRootBoneOf() : nullptr; }

// Takes over a pose the bones already have, for example after they were moved without the handles.
// The body is fitted first, outside binding mode, then the fingers. With update 0 the handles keep
// their old matrices, and applying them would pull the solver back towards the earlier pose.
bool VKCAniconRoot::SolveFromBones(int32_t update) {
    if (!m_solver || !m_pose || !m_map) return false;
    m_map->FitSkeletonToBones(m_pose.get(), false);
    m_map->FitOffsetJoints(m_pose.get());
    if (update != 0) m_pose->UpdateHandlesFromSkeleton(m_handles);
    return true;
}

// Moves the solver's present pose into the bones without solving again, so handle changes must
// have gone through ApplyHandles first. A 0 stands both for a rig without its parts and for a
// refusal by the map.
int32_t VKCAniconRoot::TransferToBones() {
    if (!m_solver || !m_pose || !m_map) return 0;
    return m_map->ApplySkeletonPose(m_pose.get()) ? 1 : 0;
}

int32_t VKCAniconRoot::TransferToesToBones() {
    if (!m_solver || !m_pose || !m_map) return 0;
    return m_map->ApplyToePose(m_pose.get()) ? 1 : 0;
}

// True means that the clamp was on and the toes were tried; the answer of ApplyToePose itself is
// not passed on.
bool VKCAniconRoot::TransferToesToBonesIfClamped() {
    if (!m_solver || !m_pose || !m_map || !m_solver->IsGroundClamp()) return false;
    m_map->ApplyToePose(m_pose.get());
    return true;
}

int32_t VKCAniconRoot::BonesMatchSolver() const {
    if (!m_solver || !m_pose || !m_map) return 0;
    return m_map->IsSkeletonPoseApplied(m_pose.get()) ? 1 : 0;
}

Zantor::ZTString& VKCAniconRoot::GetJointBoneName(ZTString& out, int32_t i) const {
    // The range is checked here because GetAniconJointBoneName leaves that to its caller.
    out = i >= 0 && i < GetAniconJointCount() ? GetAniconJointBoneName(i).GetText(0) : ZTString();
    return out;
}

// Answers the first joint whose bone name matches, or -1. The index can be passed straight to
// GetJointRotation and SetJointRotation.
int32_t VKCAniconRoot::FindJointByBoneName(const ZTString& text) const {
    for (int32_t i = 0; i < GetAniconJointCount(); ++i)
        if (ZTString::IsEqual(GetAniconJointBoneName(i).GetText(0), text, 0)) return i;
    return -1;
}

VKIAniconRoot::Quatd& VKCAniconRoot::GetJointRotation(Quatd& out, int32_t i) const {
    out = m_map && i >= 0 && i < GetAniconJointCount() ? m_map->GetJointRotation(i) : Quatd(1.0, 0.0, 0.0, 0.0);
    return out;
}

bool VKCAniconRoot::SetJointRotation(int32_t i, double w, double x, double y, double z) {
    return m_map && i >= 0 && i < GetAniconJointCount() && m_map->SetJointRotation(i, Quatd(w, x, y, z));
}

VKIAniconRoot::M44d& VKCAniconRoot::MakeEulerMatrix(M44d& out, double x, double y, double z) const {
    Velkor::MakeEulerMatrix(out, x, y, z);
    return out;
}

std::shared_ptr<VKDBoneInfo> VKCAniconRoot::GetBoneInfo() const {
    // Made before the solver is looked at, so a rig without a solver answers an untouched record
    // instead of null.
    auto info = std::make_shared<VKDBoneInfo>();
    if (m_solver)
        for (int32_t k = 0; k < VKDBoneInfo::kCount; ++k) info->Set(k, m_solver->ProportionValue(k).Get());
    return info;
}

// Changes the proportions without flattening differences between the sides. The old and the new
// values are both turned into full records, and entries on which the two agree are taken from what
// the solver holds. If a single value changes, just the entries derived from it get new figures.
bool VKCAniconRoot::SetBoneInfo(const std::shared_ptr<VKDBoneInfo>& info) {
    if (!m_solver || !info) return false;
    // Entries past kCount stay zero here and in the old values alike, so they can't show up as a
    // change. The loops need kCount to be no larger than this array.
    std::array<double, RySkeleton::kProportionValueCount> values{};
    for (int32_t k = 0; k < VKDBoneInfo::kCount; ++k) {
        values[size_t(k)] = info->Get(k);
        // Returning from this first loop leaves the solver untouched, as its values are not set
        // until all have passed.
        if (!IsSingle(values[size_t(k)])) return false;
    }
    std::array<double, RySkeleton::kProportionValueCount> was{};
    for (int32_t k = 0; k < VKDBoneInfo::kCount; ++k) was[size_t(k)] = m_solver->ProportionValue(k).Get();
    // The values are the right side's: an entry whose value is unchanged keeps what the rig holds, so the
    // left limbs keep their own lengths.
    const SkeletonProportions before = ProportionRecordFromValues(was);
    SkeletonProportions record = ProportionRecordFromValues(values);
    const SkeletonProportions& held = m_solver->GetStoredProportions();
    // Exact comparison is right here: both records come from the same function, so equal inputs
    // give equal entries.
    for (size_t i = 0; i < record.values.size(); ++i)
        if (record.values[i] == before.values[i]) record.values[i] = held.values[i];
    for (int32_t k = 0; k < VKDBoneInfo::kCount; ++k) m_solver->ProportionValue(k).Set(values[size_t(k)]);
    // Comes after the merge, which still reads the stored record that this call replaces.
    m_solver->SetProportions(record);
    return true;
}

int32_t VKCAniconRoot::ApplyChainLengths() {
    if (!m_solver) return 0;
    m_solver->ApplyChainLengths();
    return 1;
}

// The cast gives null for a null pointer and for another implementation of the interface, and the
// call then does nothing.
void VKCAniconRoot::CopyPoseFrom(const VKIAniconRoot* other) {
    const auto* root = dynamic_cast<const VKCAniconRoot*>(other);
    if (!m_solver || !root || !root->m_solver) return;
    m_solver->FollowFromRightFoot(0, *root->m_solver, 0.0f);
}

void VKCAniconRoot::CopyPoseFromMqSkeleton(const VKIMqSkeleton* foreign) {
    if (m_solver && foreign) m_solver->TakeForeignPose(*foreign);
}

void VKCAniconRoot::CopyPoseToMqSkeleton(const VKIMqSkeleton* foreign) {
    if (m_solver && foreign) TransferForeignProportions(*foreign, *m_solver, 1);
}

void VKCAniconRoot::SetArmPlane(int32_t side, const V3d& shoulder, const V3d& elbow, const V3d& wrist) {
    // One point that is not finite drops the whole call, so the arm's twist is not fitted to a
    // partly valid plane.
    if (m_solver && IsFinitePoint(shoulder) && IsFinitePoint(elbow) && IsFinitePoint(wrist))
        m_solver->FitArmTwist(side, shoulder, elbow, wrist);
}

void VKCAniconRoot::CopyArmPoseFrom(const VKIAniconRoot* other) {
    const auto* root = dynamic_cast<const VKCAniconRoot*>(other);
    if (m_solver && root && root->m_solver) m_solver->MatchArmTwists(*root->m_solver);
}

// Turns the hand to a world rotation by setting it relative to the base node. Side 1 is the left
// hand and every other value the right.
int32_t VKCAniconRoot::SetHandRotation(int32_t side, const M44d& matrix) {
    if (!m_solver || !IsFiniteMatrix(matrix)) return 0;
    const bool left = side == kLeftSide;
    Node* n = m_solver->GetNode(left ? kLeftHandBase : kRightHandBase);
    Node* r = m_solver->GetNode(left ? kLeftHandNode : kRightHandNode);
    if (!n || !r) return 0;
    // Multiplying by the base's inverse leaves the turn still needed: with the base at 30 degrees
    // about y and 90 wanted, the hand node gets 60. Rebuilding the local matrix from the angles
    // also drops any translation in the given matrix.
    const V3d e = EulerDegreesFromMatrix(matrix * RySys::InverseOrIdentity(n->World()));
    r->Local() = MatrixFromEulerDegrees(e.x, e.y, e.z);
    r->SetRotation(e);
    return 1;
}

// Runs the handles through the solver and, with apply set, on into the bones. The answer tells
// whether the dragged hands and feet got to their targets, judged by the bones when they were
// written and by the solved joints otherwise. Limbs that weren't dragged don't affect it.
bool VKCAniconRoot::UpdatePose(bool apply) {
    if (!m_pose || !m_solver || !m_pose->GetAttachedItem()) return false;
    ApplyHandles();
    if (apply) TransferToBones();
    bool reached = true;
    // Goes on after a miss, so that an applied update clears the marks of all four limbs.
    for (size_t k = 0; k < m_endsDragged.size(); ++k) {
        // Set anew for each limb, so a lookup that fails can't leave the previous limb's target
        // here.
        Node* target = nullptr;
        if (m_endsDragged[k] && m_map && GetHandleTargetNode(kLimbEndHandles[k], target) &&
            !m_map->LimbReaches(k, target, apply))
            reached = false;
        // Kept until the bones take the drag: an update that leaves them is no answer to it.
        if (apply) m_endsDragged[k] = false;
    }
    return reached;
}

int32_t VKCAniconRoot::BuildDefaultRig() { return InitializeSolver(); }

// True says that a pose and a map were there to work with; the result of the binding itself is not
// passed on.
bool VKCAniconRoot::BindJointsToBones() {
    if (!m_pose || !m_map) return false;
    m_map->BindBodyJoints(*m_pose);
    return true;
}

// Sends the handle to the fixed parking place, then solves and writes the bones at once. An
// unknown name moves nothing, but the solve and the transfer still run. The handles aren't read
// back afterwards. Parking a hand or foot counts as a drag, so the next UpdatePose includes that
// limb in its answer.
void VKCAniconRoot::ParkHandle(const ZTString& name) {
    SetHandlePositionByName(name, kParkPosition);
    if (!m_pose) return;
    m_pose->ApplyHandlesToSkeleton(m_handles);
    if (m_map) m_map->ApplySkeletonPose(m_pose.get());
}

} // namespace Velkor
