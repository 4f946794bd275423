// The rig's binding to a character: the body measured into the solver's proportions and finger chains,
// the joint map bound and its offsets measured in the character's pose.
#include <vector>

#include "velkor/core/VKDHumanoidNames.h"
#include "velkor/rig/AdditionalBoneHand.h"
#include "velkor/rig/SkeletonAvatar.h"
#include "velkor/rig/VKCAniconJointMap.h"
#include "velkor/rig/VKCAniconPose.h"

namespace Velkor {

using namespace RySys;

namespace {

const VKDName& B(uint32_t number) { return GetHumanoidBoneNameById(number); }

enum : uint32_t {
    kHips = 2002, kHipsEnd = 2003, kSpine = 2004, kSpine1 = 2005, kSpine2 = 2006, kNeck = 2007, kHead = 2008,
    kHeadEnd = 2009, kRightShoulder = 2036, kRightArm = 2037, kRightForearm = 2038, kRightHand = 2039,
    kRightThumb4 = 2043, kRightUpLeg = 2065, kRightLeg = 2066, kRightFoot = 2067, kRightToe = 2068,
    kRightToeEnd = 2069, kLeftShoulder = 2012, kLeftArm = 2013, kLeftForearm = 2014, kLeftHand = 2015,
    kLeftThumb4 = 2019, kLeftUpLeg = 2060, kLeftLeg = 2061, kLeftFoot = 2062, kLeftToe = 2063, kLeftToeEnd = 2064,
};

// The proportion values are measured on the right side; the solver's left chains take the left bones' own
// lengths, so that a body whose sides differ is posed with each side's limbs. Record entries of the left
// chains and the bones each length runs between.
struct LeftLengthRow {
    size_t entry;
    uint32_t from, to;
};
// entry indexes the solver's proportion record, not the proportion values, whose numbering
// differs: the left upper arm is record entry 12, while value 8 holds the right one.
constexpr LeftLengthRow kLeftLengths[] = {
    {4, kLeftShoulder, kLeftArm}, {12, kLeftArm, kLeftForearm}, {13, kLeftForearm, kLeftHand},
    {16, kLeftHand, kLeftThumb4}, {26, kLeftUpLeg, kLeftLeg},   {27, kLeftFoot, kLeftLeg},
    {30, kLeftFoot, kLeftToe},    {32, kLeftToe, kLeftToeEnd}};

constexpr double kHipJointLength = 0.00001;
// Node numbers of j_sebo_b, j_sebo_m and j_sebo_t, which follow the 158 rig rows.
constexpr int32_t kSpineBones[3] = {158, 159, 160};

struct FingerOffsetRow {
    const char* node;
    uint32_t bone;
    bool mirrored;
};
constexpr FingerOffsetRow kFingerOffsets[] = {
    {"c_middle_finger_r", 2048, true}, {"c_fore_finger_r", 2044, true},  {"c_ring_finger_r", 2052, true},
    {"c_little_finger_r", 2056, true}, {"c_thumb_r", 2040, true},        {"c_middle_finger_l", 2024, false},
    {"c_fore_finger_l", 2020, false},  {"c_ring_finger_l", 2028, false}, {"c_little_finger_l", 2032, false},
    {"c_thumb_l", 2016, false}};

// Node name stems and the bone number of each finger's second bone: the lengths run to bones 2, 3, 4.
struct FingerLengthRow {
    const char* finger;
    uint32_t secondBone;
};
constexpr FingerLengthRow kRightFingerLengths[] = {
    {"middle_finger", 2049}, {"fore_finger", 2045}, {"ring_finger", 2053}, {"little_finger", 2057}, {"thumb", 2041}};
constexpr FingerLengthRow kLeftFingerLengths[] = {
    {"middle_finger", 2025}, {"fore_finger", 2021}, {"ring_finger", 2029}, {"little_finger", 2033}, {"thumb", 2017}};

// Converts character lengths to solver lengths: with a unit scale of 8, a length of 40 becomes 5.
// The pose must have a solver.
float UnitFactor(const VKCAniconPose& pose) { return 1.0f / pose.GetSolver()->GetUnitScale(); }

// The pointers are borrowed and valid only while the solver keeps its attachments; attachments of
// another type are left out.
std::vector<RyGame::AdditionalBoneHand*> HandSets(const Skeleton& solver) {
    std::vector<RyGame::AdditionalBoneHand*> sets;
    for (const auto& a : solver.GetAttachments())
        if (auto* set = dynamic_cast<RyGame::AdditionalBoneHand*>(a.get())) sets.push_back(set);
    return sets;
}

V3d RestPosition(const VKDName& record, const VKCAniconPose& pose) {
    return FrameOrigin(GetBoneRestMatrix(record, &pose));
}

} // namespace

// Zeros also stand for a failed lookup, so a caller cannot tell that from a bone at the origin.
V3d GetBoneRelativePosition(const std::shared_ptr<VKINode>& bone) {
    M44d m;
    if (!GetBoneRelativeMatrix(bone, m)) return V3d(0.0, 0.0, 0.0);
    return FrameOrigin(m);
}

// The result is in the character's units. A missing bone gives 1.0 and no error, so a caller that
// must notice the gap looks the bones up itself, as the left side loop below does.
double MeasureBoneDistance(const VKCAniconPose* pose, const VKDName& a, const VKDName& b) {
    const std::shared_ptr<VKINode> x = FindAniconBoneByName(pose, a), y = FindAniconBoneByName(pose, b);
    if (!x || !y) return 1.0;
    return (GetBoneRelativePosition(x) - GetBoneRelativePosition(y)).length();
}

// Works in character units first, then converts the values by the unit factor, builds the record
// from them and overwrites its left entries. Lengths measured after the conversion, for the left
// side, the spine and the fingers, have to apply the factor themselves.
void MeasureSkeletonProportions(SkeletonAvatar& a, const VKCAniconPose& r) {
    auto d = [&r](uint32_t x, uint32_t y) { return MeasureBoneDistance(&r, B(x), B(y)); };
    auto p = [&a](int32_t k) -> DoubleObj& { return a.ProportionValue(k); };
    p(0).Set(d(kHips, kHipsEnd));
    // The whole torso length, from the same three stretches that are later given one by one to the
    // spine bones.
    p(1).Set((d(kSpine1, kSpine2) + d(kHips, kSpine1)) + d(kSpine2, kNeck));
    p(2).Set(d(kNeck, kHead));
    p(3).Set(d(kHead, kHeadEnd));
    // The three parts are stored as x, z, -y: a difference of (3, 2, -1) gives 3, -1, -2. The hip
    // joint offset below follows the same order.
    const V3d s = RestPosition(B(kRightShoulder), r) - RestPosition(B(kNeck), r);
    p(4).Set(d(kRightShoulder, kRightArm));
    p(5).Set(s.x);
    p(6).Set(s.z);
    p(7).Set(-s.y);
    p(8).Set(d(kRightArm, kRightForearm));
    p(9).Set(d(kRightForearm, kRightHand));
    p(10).Set(d(kRightHand, kRightThumb4));
    p(12).Set(kHipJointLength);
    const V3d e = RestPosition(B(kRightUpLeg), r) - RestPosition(B(kHipsEnd), r);
    p(13).Set(e.x);
    p(14).Set(e.z);
    p(15).Set(-e.y);
    p(16).Set(d(kRightUpLeg, kRightLeg));
    p(17).Set(d(kRightFoot, kRightLeg));
    p(21).Set(d(kRightFoot, kRightToe));
    p(22).Set(d(kRightToe, kRightToeEnd));
    p(23).Set(GetBonePosition(B(kRightToe), &r).y);
    const double f = double(UnitFactor(r));
    for (int32_t k = 0; k < RySkeleton::kProportionValueCount; ++k) p(k).Set(p(k).Get() * f);
    std::array<double, RySkeleton::kProportionValueCount> values{};
    for (int32_t k = 0; k < RySkeleton::kProportionValueCount; ++k) values[size_t(k)] = p(k).Get();
    // The call's own record: two rigs may be measured at once.
    SkeletonProportions record = ProportionRecordFromValues(values);
    // A side missing one of the two bones keeps the right side's length.
    for (const LeftLengthRow& row : kLeftLengths)
        if (FindAniconBoneByName(&r, B(row.from)) && FindAniconBoneByName(&r, B(row.to)))
            record.values[row.entry] = d(row.from, row.to) * f;
    a.SetProportions(record);
    const double spine[3] = {d(kHips, kSpine1) * f, d(kSpine1, kSpine2) * f, d(kSpine2, kNeck) * f};
    for (int i = 0; i < 3; ++i)
        if (SkeletonNode* n = a.GetNode(kSpineBones[i]))
            if (SkeletonBone* bone = n->AsBone()) bone->SetLength(spine[i]);
    for (const FingerOffsetRow& row : kFingerOffsets) SetFingerOffset(B(row.bone), &r, row.node, row.mirrored);
    for (const auto* table : {kRightFingerLengths, kLeftFingerLengths}) {
        const char* side = table == kRightFingerLengths ? "r" : "l";
        for (size_t i = 0; i < 5; ++i)
            for (uint32_t k = 0; k < 3; ++k) {
                // Node a takes the length belonging to the second finger bone, and so on: for the
                // right thumb, j_thumb_r_a is paired with bone 2041, j_thumb_r_b with 2042 and
                // j_thumb_r_c with 2043.
                const std::string node = std::string("j_") + table[i].finger + "_" + side + "_" + char('a' + k);
                SetFingerBoneLength(B(table[i].secondBone + k), &r, node.c_str());
            }
    }
}

// Does nothing when the bone or the solver is missing, and skips hand sets that lack the node, so
// the caller need not know which set holds it.
void SetFingerOffset(const VKDName& record, const VKCAniconPose* pose, const char* node, bool mirrored) {
    const std::shared_ptr<VKINode> b = FindAniconBoneByName(pose, record);
    if (!b || !pose->GetSolver()) return;
    const double f = double(UnitFactor(*pose));
    for (RyGame::AdditionalBoneHand* set : HandSets(*pose->GetSolver())) {
        SkeletonNode* n = set->FindNode(N3DCore::N3DString(node));
        if (!n) continue;
        V3d p = std::as_const(*b).GetLocation().GetPosition() * f;
        // Negating x and y is a half turn about z, which leaves the length of the offset
        // unchanged.
        if (mirrored) {
            p.x = -p.x;
            p.y = -p.y;
        }
        if (SkeletonOffset* offset = n->AsOffsetFamily()) {
            // An offset node's matrix is refreshed from its transform after the write; other nodes
            // have the local matrix written directly.
            offset->OffsetTransform().Translation().Set(p);
            offset->OffsetTransform().UpdateMatrix();
        } else {
            SetFrameRow(n->Local(), 3, p);
        }
    }
}

// Only the length of the bone's local position is used, so neither side needs mirroring here.
void SetFingerBoneLength(const VKDName& record, const VKCAniconPose* pose, const char* node) {
    const std::shared_ptr<VKINode> b = FindAniconBoneByName(pose, record);
    if (!b || !pose->GetSolver()) return;
    const double f = double(UnitFactor(*pose));
    for (RyGame::AdditionalBoneHand* set : HandSets(*pose->GetSolver()))
        if (SkeletonNode* n = set->FindNode(N3DCore::N3DString(node)))
            if (SkeletonBone* bone = n->AsBone()) bone->SetLength(std::as_const(*b).GetLocation().GetPosition().length() * f);
}

// Gives the pose a bone index, keyed by name id, for the length of a scope. The destructor drops
// it on each way out of BindSkeleton. Scopes on one pose must not nest, since the inner one would
// clear the index the outer one still counts on.
struct VKCAniconPose::BoneIndexScope {
    VKCAniconPose& pose;
    BoneIndexScope(VKCAniconPose& p, const std::shared_ptr<VKINode>& root) : pose(p) {
        auto index = std::make_unique<BoneIndex>();
        VisitBones(root, [&](const std::shared_ptr<VKINode>& b) {
            index->emplace(b->GetName().GetUuid(), b);
            return true;
        });
        pose.m_boneIndex = std::move(index);
    }
    ~BoneIndexScope() { pose.m_boneIndex.reset(); }
};

// The checks come before this method's first change to the solver or the root, so a refused bind
// returns with both as they were; m_checkAnswer keeps the outcome of CheckBodyBones, where 0 lets
// the bind go on.
bool VKCAniconPose::BindSkeleton(VKCAniconJointMap* map) {
    if (!map || !m_solver) return false;
    const std::shared_ptr<VKINode> root = GetRootBoneOf();
    if (!root) return false;
    const BoneIndexScope index(*this, root);
    m_checkAnswer = CheckBodyBones(root);
    if (m_checkAnswer != 0) return false;
    SkeletonAvatar* avatar = m_solver->AsSkeletonAvatar();
    if (!avatar) return false;
    // Copied now because the root is overwritten below and must be put back.
    const M44d rootLocal = std::as_const(*root).GetLocation().ToMatrix();
    const V3d translation = m_solver->GetTranslation();
    // The body is measured and posed without the solver's own translation, which returns once the
    // joints are bound.
    m_solver->SetTranslation(V3d(0.0, 0.0, 0.0));
    MeasureSkeletonProportions(*avatar, *this);
    avatar->ResetPose(0.0f, 0.0f);
    avatar->Evaluate(0.0f);
    avatar->PlaceNodes(GetPlacementMatrixOf());
    map->BindBodyJoints(*this);
    map->BindFingerJoints(this);
    // The root's own placement is replaced while the offsets are measured, so that they do not
    // take it in.
    root->SetLocation(VKDLocation(M44d()));
    m_solver->SetTranslation(translation);
    map->FitSkeletonToBones(this, true);
    map->MeasureJointOffsets(this);
    root->SetLocation(VKDLocation(rootLocal));
    // Fitted a second time, as the first fit was made without the root's placement.
    map->FitSkeletonToBones(this, true);
    ResetJointPoses(map);
    return true;
}

} // namespace Velkor
