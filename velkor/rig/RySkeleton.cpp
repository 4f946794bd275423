/*
 * Builds and solves a humanoid rig of named nodes, addressed by index through Node, Local and
 * World. Matrices are row-vector frames with the origin in row 3, so a child's world is
 * Local(child) * World(parent). Evaluate calls Solve, which turns the target nodes into world
 * frames, then poses trunk, legs with feet, arms and head; later stages read worlds that earlier
 * ones wrote, so the order matters. Proportions are stored as offsets of chain-length nodes and
 * must be copied to the bones by ApplyChainLengths before a solve can see them. Node indices are
 * looked up by name once and then shared by every skeleton.
 */
#include "velkor/rig/RySkeleton.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace Velkor::RySys {

namespace {

// The float literal is widened, so the limit is about 0.0010000000475 rather than 0.001. Retyping
// it as a plain double literal would move the comparisons slightly; the same holds for the other
// double(...f) constants here.
constexpr double kAimUpMinimum = double(0.001f);
constexpr double kAimMinimum = double(0.0001f);
constexpr double kReachShare = double(0.99f);
constexpr double kYawHeight = double(0.001f);
constexpr double kStraightAngle = 180.0;
// Below this distance of the target from the limb root there is no direction for the bend's up hint.
constexpr double kAimUpDistance = 1e-9;
constexpr double kPoleDepth = 5.0;
// A multiple of the hip bone length, not a distance: SolveLeg places its far point this many
// lengths away from the hip origin.
constexpr double kHipFarReach = 20.0;
// Used in two ways: SolveNeck multiplies it by the chest length, while ResetPose uses it directly
// as a distance along -Z.
constexpr double kNeckFarReach = 10.0;
// 32.5 degrees in radians, the same angle SolveFoot writes in degrees for the heel tilt. The two
// must change together, or ResetPose computes a standing height for a different foot angle.
constexpr double kFootTurn = 0.5672319419682026;
constexpr double kCollarboneFarReach = double(8.8f);
// Raw node indices rather than names. Adding or moving rows ahead of this range in the node table
// makes ResetPose zero different nodes.
constexpr int32_t kFirstSwitchNode = 26;
constexpr int32_t kLastSwitchNode = 35;

} // namespace

M44d WithOrigin(M44d m, const V3d& origin) {
    SetFrameRow(m, 3, origin);
    return m;
}

// Only the first three columns are written, so column 3 keeps what a default-constructed matrix
// holds.
M44d FrameFromRows(const V3d& x, const V3d& y, const V3d& z, const V3d& origin) {
    M44d m;
    SetFrameRow(m, 0, x);
    SetFrameRow(m, 1, y);
    SetFrameRow(m, 2, z);
    SetFrameRow(m, 3, origin);
    return m;
}

V3d FrameRow(const M44d& m, int row) { return V3d(m[row][0], m[row][1], m[row][2]); }

void SetFrameRow(M44d& m, int row, const V3d& v) {
    m[row][0] = v.x;
    m[row][1] = v.y;
    m[row][2] = v.z;
}

V3d FrameOrigin(const M44d& m) { return FrameRow(m, 3); }

M44d TranslationMatrix(const V3d& v) { return WithOrigin(M44d(), v); }

// Builds x towards the aim, z from x cross up, and y from z cross x, so the hint need not be
// perpendicular to the aim; just its sideways part counts. It must not be parallel to the aim,
// because the first cross product would then vanish.
M44d MakeAimFrameWithUp(const V3d& origin, const V3d& aim, const V3d& upHint) {
    const V3d up = upHint.length() < kAimUpMinimum ? V3d(0.0, 1.0, 0.0) : upHint;
    V3d x = aim - origin;
    // An aim closer than about 0.0001 gives no usable direction, so the frame points along +X
    // instead of normalising a near-zero vector.
    if (x.length() < kAimMinimum) x = V3d(1.0, 0.0, 0.0);
    x = x.normalized();
    const V3d z = x.cross(up).normalized();
    const V3d y = z.cross(x).normalized();
    return FrameFromRows(x, y, z, origin);
}

// Here the hint is the z axis rather than the y axis: y comes from side cross x, then z is
// recomputed to be exactly perpendicular. There is no fallback as in MakeAimFrameWithUp, so the
// aim must differ from the origin and must not lie along the side vector.
M44d MakeAimFrameWithSide(const V3d& origin, const V3d& aim, const V3d& side) {
    const V3d x = (aim - origin).normalized();
    const V3d y = side.cross(x).normalized();
    const V3d z = x.cross(y).normalized();
    return FrameFromRows(x, y, z, origin);
}

// Same idea with y as the aiming axis and the hint standing for x. With side (1,0,0) and an aim
// along (0,1,0), z becomes (0,0,1) and x returns to (1,0,0).
M44d MakeAimFrameAlongY(const V3d& origin, const V3d& aim, const V3d& side) {
    const V3d y = (aim - origin).normalized();
    const V3d z = side.cross(y).normalized();
    const V3d x = y.cross(z).normalized();
    return FrameFromRows(x, y, z, origin);
}

// Takes no skeleton: the index comes from the name alone and is then used on any instance, so
// nodes must be appended in the order this lookup assumes.
int32_t RySkeleton::Row(const char* name) { return FindSkeletonNodeIndex(N3DString(name)); }

M44d AxisAngleMatrix(const V3d& axis, double angle) {
    M44d m;
    m.setAxisAngle(axis, angle);
    return m;
}

void MakeRotationX(M44d& out, double angle) { out = AxisAngleMatrix(V3d(1.0, 0.0, 0.0), angle); }

// Filled by position in RightLeg and LeftLeg. Nearly every field is an int32_t, so swapping two
// entries or inserting a field in the middle still compiles but makes SolveLeg read the wrong
// nodes. The LimbResult members pick the slots of m_limbResults that the leg writes.
struct RySkeleton::LegSide {
    int32_t hipOffset, hipLength, hipDirection, hipPole, hipFrame, hipBone, hipEnd;
    int32_t kneeSwitch, kneePole, kneeAim, kneeRest, thighFrame, thighBone, shinBone, ankle;
    LimbResult excess, bend;
};

// worldChain starts from its own local matrix, while shinChain hangs from the ankle; footSwitch
// blends between them. footAngles turns the blended frame into the heel frame and has opposite X
// and Z signs on the two sides.
struct RySkeleton::FootSide {
    int32_t footSwitch;
    std::array<int32_t, 3> worldChain, shinChain;
    int32_t ankle, footFrame, toeReference, secondToeReference, heelFrame, heelBone, heelLength;
    int32_t toeBone, toeEnd, toeLengths, groundOffset;
    V3d footAngles;
};

// farSign and handAxis carry the mirroring: farSign flips the direction in which the collarbone's
// far point lies, and handAxis is an extra turn applied to the last node of worldHandChain.
struct RySkeleton::ArmSide {
    bool right;
    int32_t shoulderOffset, collarboneLength, collarboneDirection, collarbonePole, collarboneBone, collarboneEnd;
    int32_t elbowSwitch, elbowPole, elbowAim, elbowRest, upperArmFrame, upperArmBone, forearmBone, wrist;
    int32_t handSwitch;
    std::array<int32_t, 2> handChain;
    std::array<int32_t, 3> worldHandChain;
    int32_t handBone;
    LimbResult excess, bend;
    double farSign;
    M44d handAxis;
};

// The record is built on the first call and then shared by every instance. BuildNodesFrom calls
// this and the other side getters up front, so the name lookups do not fall inside a solve.
const RySkeleton::LegSide& RySkeleton::RightLeg() {
    static const LegSide side{Row("ofs_mata_r_len"), Row("chn_mata_r_len"), Row("dd_t_mata_r"), Row("t_mata_r"),
                              Row("c_mata_r"),       Row("j_mata_r"),       Row("e_mata_r"),    Row("SW_hiza_r"),
                              Row("t_hiza_r"),       Row("d_hiza_r_a"),     Row("d_hiza_r_b"),  Row("c_momo_r"),
                              Row("j_momo_r"),       Row("j_hiza_r"),       Row("e_asi_r"),     kRightLegExcess,
                              kRightLegBend};
    return side;
}

const RySkeleton::LegSide& RySkeleton::LeftLeg() {
    static const LegSide side{Row("ofs_mata_l_len"), Row("chn_mata_l_len"), Row("dd_t_mata_l"), Row("t_mata_l"),
                              Row("c_mata_l"),       Row("j_mata_l"),       Row("e_mata_l"),    Row("SW_hiza_l"),
                              Row("t_hiza_l"),       Row("d_hiza_l_a"),     Row("d_hiza_l_b"),  Row("c_momo_l"),
                              Row("j_momo_l"),       Row("j_hiza_l"),       Row("e_asi_l"),     kLeftLegExcess,
                              kLeftLegBend};
    return side;
}

const RySkeleton::FootSide& RySkeleton::RightFoot() {
    static const FootSide side{Row("SW_asi_r"),
                               {Row("n_asi_r_a"), Row("n_asi_r_b"), Row("n_asi_r_c")},
                               {Row("ln_asi_r_a"), Row("ln_asi_r_b"), Row("ln_asi_r_c")},
                               Row("e_asi_r"),
                               Row("d_kaka_r"),
                               Row("TR"),
                               Row("TY_R"),
                               Row("c_kaka_r"),
                               Row("j_kaka_r"),
                               Row("chn_kaka_r_len"),
                               Row("j_tuma_r"),
                               Row("e_tuma_r"),
                               Row("chn_tuma_r_len"),
                               Row("G_ground_r"),
                               V3d(-90.0, 90.0, -90.0)};
    return side;
}

const RySkeleton::FootSide& RySkeleton::LeftFoot() {
    static const FootSide side{Row("SW_asi_l"),
                               {Row("n_asi_l_a"), Row("n_asi_l_b"), Row("n_asi_l_c")},
                               {Row("ln_asi_l_a"), Row("ln_asi_l_b"), Row("ln_asi_l_c")},
                               Row("e_asi_l"),
                               Row("d_kaka_l"),
                               Row("TL"),
                               Row("TY_L"),
                               Row("c_kaka_l"),
                               Row("j_kaka_l"),
                               Row("chn_kaka_l_len"),
                               Row("j_tuma_l"),
                               Row("e_tuma_l"),
                               Row("chn_tuma_l_len"),
                               Row("G_ground_l"),
                               V3d(90.0, 90.0, 90.0)};
    return side;
}

const RySkeleton::ArmSide& RySkeleton::RightArm() {
    static const ArmSide side{true,
                              Row("ofs_sako_r_len"),
                              Row("chn_sako_r_len"),
                              Row("dd_t_sako_r"),
                              Row("t_sako_r"),
                              Row("j_sako_r"),
                              Row("e_sako_r"),
                              Row("SW_hiji_r"),
                              Row("t_hiji_r"),
                              Row("d_hiji_r_a"),
                              Row("d_hiji_r_b"),
                              Row("n_hiji_r"),
                              Row("j_kata_r"),
                              Row("j_ude_r"),
                              Row("e_te_r"),
                              Row("SW_te_r"),
                              {Row("n_te_r_a"), Row("n_te_r_b")},
                              {Row("gn_te_r_a"), Row("gn_te_r_b"), Row("gn_te_r_c")},
                              Row("j_te_r"),
                              kRightArmExcess,
                              kRightArmBend,
                              1.0,
                              MatrixFromEulerDegrees(-90.0, 0.0, 0.0)};
    return side;
}

const RySkeleton::ArmSide& RySkeleton::LeftArm() {
    static const ArmSide side{false,
                              Row("ofs_sako_l_len"),
                              Row("chn_sako_l_len"),
                              Row("dd_t_sako_l"),
                              Row("t_sako_l"),
                              Row("j_sako_l"),
                              Row("e_sako_l"),
                              Row("SW_hiji_l"),
                              Row("t_hiji_l"),
                              Row("d_hiji_l_a"),
                              Row("d_hiji_l_b"),
                              Row("n_hiji_l"),
                              Row("j_kata_l"),
                              Row("j_ude_l"),
                              Row("e_te_l"),
                              Row("SW_te_l"),
                              {Row("n_te_l_a"), Row("n_te_l_b")},
                              {Row("gn_te_l_a"), Row("gn_te_l_b"), Row("gn_te_l_c")},
                              Row("j_te_l"),
                              kLeftArmExcess,
                              kLeftArmBend,
                              -1.0,
                              MatrixFromEulerDegrees(90.0, 180.0, 0.0)};
    return side;
}

RySkeleton::RySkeleton() : m_defaultTransforms(size_t(kDefaultTransformCount)) {}

RySkeleton::~RySkeleton() = default;

// A node that is not a bone counts as length zero, so the limb solves get a number rather than a
// null pointer.
double RySkeleton::BoneLength(int32_t index) const {
    SkeletonBone* bone = Node(index).AsBone();
    return bone ? bone->GetLength() : 0.0;
}

// Before the nodes exist the skeleton's own translation stands in. Afterwards the hip bone origin,
// which the solve leaves in skeleton space, is carried through the skeleton matrix, so the result
// is as fresh as the last Solve.
V3d RySkeleton::GetCenterPosition() const {
    if (!m_nodesBuilt) return GetTranslation();
    return TransformPoint(FrameOrigin(World(kHipBone)), GetMatrix());
}

void RySkeleton::BuildNodes() {
    std::vector<const SkeletonNodeDef*> rows;
    for (const SkeletonNodeDef& row : RigNodeTable()) rows.push_back(&row);
    BuildNodesFrom(rows);
}

// The order of steps matters. Parents are linked after the whole list is appended, so a row may
// name a parent that comes later. m_nodesBuilt is set before ApplyChainLengths, which returns at
// once while the flag is false and would leave the bones without their lengths.
void RySkeleton::BuildNodesFrom(const std::vector<const SkeletonNodeDef*>& rows) {
    for (const SkeletonNodeDef* row : rows) AppendNode(CreateSkeletonNode(this, *row));
    // The limb solves' node indices are found by name here, once, rather than in the first solve.
    RightLeg();
    LeftLeg();
    RightFoot();
    LeftFoot();
    RightArm();
    LeftArm();
    LinkParents();
    m_nodesBuilt = true;
    ApplyChainLengths();
}

void RySkeleton::LinkParents() {
    for (const auto& node : GetNodes()) {
        const SkeletonNodeDef* row = node->GetDefinition();
        if (!row || row->parent.IsEmpty()) continue;
        AttachToParent(node.get(), FindNodeByName(row->parent));
    }
}

// If the allocation fails, the current reference skeleton is left as it was. Otherwise the new one
// is registered before its nodes are built.
void RySkeleton::CreateReferenceSkeleton() {
    RySkeleton* solver = new (std::nothrow) RySkeleton();
    if (!solver) return;
    SetReferenceSkeleton(solver);
    if (RySkeleton* view = solver->AsRySkeleton()) view->BuildNodes();
}

// The hook runs last, so it sees the pose after attachments, offsets and free nodes have been
// applied.
void RySkeleton::Evaluate(float time) {
    Solve(time);
    RunAttachments(time);
    ApplyOffsets();
    UpdateFreeNodes(time);
    if (GetPostEvaluateHook()) GetPostEvaluateHook()(*this);
}

// Copies lengths from the chain nodes' offsets into the bones. Call it after any change to those
// offsets, because SolveLeg and SolveArm read thigh, shin, upper arm and forearm lengths from the
// bones.
void RySkeleton::ApplyChainLengths() {
    if (!m_nodesBuilt) return;
    struct ChainLength {
        const char* bone;
        const char* chain;
        int32_t component;
    };
    // A two-bone chain keeps both lengths in one node: component 0 is the upper bone and component
    // 1 the lower. An offset of (30, 25, 0) on chn_kata_r_len gives j_kata_r length 30 and j_ude_r
    // length 25.
    static constexpr ChainLength kLengths[] = {
        {"j_kosi", "chn_kosi_len", 0},     {"j_mune", "chn_mune_len", 0},     {"j_sako_r", "chn_sako_r_len", 0},
        {"j_kata_r", "chn_kata_r_len", 0}, {"j_ude_r", "chn_kata_r_len", 1},  {"j_te_r", "chn_te_r_len", 0},
        {"j_sako_l", "chn_sako_l_len", 0}, {"j_kata_l", "chn_kata_l_len", 0}, {"j_ude_l", "chn_kata_l_len", 1},
        {"j_te_l", "chn_te_l_len", 0},     {"j_mata_r", "chn_mata_r_len", 0}, {"j_momo_r", "chn_momo_r_len", 0},
        {"j_hiza_r", "chn_momo_r_len", 1}, {"j_kaka_r", "chn_kaka_r_len", 0}, {"j_tuma_r", "chn_tuma_r_len", 0},
        {"j_mata_l", "chn_mata_l_len", 0}, {"j_momo_l", "chn_momo_l_len", 0}, {"j_hiza_l", "chn_momo_l_len", 1},
        {"j_kaka_l", "chn_kaka_l_len", 0}, {"j_tuma_l", "chn_tuma_l_len", 0}, {"j_kubi", "chn_kubi_d_len", 0},
        {"j_kao", "chn_kao_d_len", 0},
    };
    struct Resolved {
        int32_t bone, chain, component;
    };
    static const std::vector<Resolved> kResolved = [] {
        std::vector<Resolved> out;
        for (const ChainLength& l : kLengths) out.push_back({Row(l.bone), Row(l.chain), l.component});
        return out;
    }();
    for (const Resolved& l : kResolved)
        if (SkeletonBone* bone = Node(l.bone).AsBone()) bone->SetLength(LocalOffset(l.chain)[l.component]);
}

namespace {

// The chain-length node and component of every record entry, looked up once.
struct ProportionSlot {
    int32_t node, component;
};
const std::array<ProportionSlot, SkeletonProportions::kCount>& ProportionSlots() {
    static const auto kSlots = [] {
        std::array<ProportionSlot, SkeletonProportions::kCount> slots{};
        const auto& targets = SkeletonProportionTargets();
        for (size_t i = 0; i < slots.size(); ++i) slots[i] = {RySkeleton::Row(targets[i].node), targets[i].component};
        return slots;
    }();
    return kSlots;
}

// Proportion value k mirrors record entry kMirroredEntry[k]; -1 where SetProportions writes none.
constexpr std::array<int32_t, RySkeleton::kProportionValueCount> kMirroredEntry = {
    0, 1, 2, 3, 5, 9, 10, 11, 14, 15, 17, -1, 19, 23, 24, 25, 28, 29, -1, -1, -1, 31, 33, 35, -1, 36, 37, 38};

// The second lengths of the two-bone chains, which a blend leaves alone.
constexpr bool BlendSkips(size_t entry) {
    // In a record made by ProportionRecordFromValues these entries hold p[9], p[17] and p[23].
    // Both copies of each are listed, so a blend cannot make the two sides differ.
    return entry == 13 || entry == 15 || entry == 27 || entry == 29 || entry == 34 || entry == 35;
}

} // namespace

// Spreads the 28 values over the record, repeating paired ones. p[7] and p[15] are negated in the
// first entry of their pair: p[7] = 2 gives -2 in entry 8 and 2 in entry 11. p[11], p[18] to p[20]
// and p[24] are not used, which matches the -1 entries of kMirroredEntry.
SkeletonProportions ProportionRecordFromValues(const std::array<double, 28>& p) {
    const double values[SkeletonProportions::kCount] = {
        p[0],  p[1],  p[2],  p[3],  p[4],  p[4],  p[5],  p[6],  -p[7], p[5],  p[6],  p[7],   p[8],
        p[9],  p[8],  p[9],  p[10], p[10], p[12], p[12], p[13], p[14], -p[15], p[13], p[14], p[15],
        p[16], p[17], p[16], p[17], p[21], p[21], p[22], p[22], p[23], p[23], p[25],  p[26], p[27]};
    SkeletonProportions record;
    std::copy(std::begin(values), std::end(values), record.values.begin());
    return record;
}

// Before the nodes are built this still stores the record and its mirrored values, but writes no
// node offsets.
void RySkeleton::SetProportions(const SkeletonProportions& record) {
    if (m_nodesBuilt) {
        const auto& slots = ProportionSlots();
        for (size_t i = 0; i < slots.size(); ++i) {
            M44d& local = Node(slots[i].node).Local();
            local[3][slots[i].component] = record.values[i];
        }
        ApplyChainLengths();
    }
    m_proportions = record;
    // For paired values the mirrored entry is the second, un-negated one, so a record made by
    // ProportionRecordFromValues reads back with its original signs: value 7 comes from entry 11,
    // not from the negated entry 8.
    for (size_t k = 0; k < kMirroredEntry.size(); ++k)
        if (kMirroredEntry[k] >= 0) m_proportionValues[k].Set(record.values[size_t(kMirroredEntry[k])]);
}

// Changes node offsets and bone lengths but neither m_proportions nor m_proportionValues, so
// ResetPose does not see a blend.
void RySkeleton::BlendProportions(const SkeletonProportions& record, float weight) {
    if (!m_nodesBuilt) return;
    const double w = double(weight);
    const auto& slots = ProportionSlots();
    for (size_t i = 0; i < slots.size(); ++i) {
        if (BlendSkips(i)) continue;
        double& c = Node(slots[i].node).Local()[3][slots[i].component];
        // Blends from the current offset, so repeated calls keep moving towards the record. With
        // an offset of 10, a record value of 20 and weight 0.25, the first call gives 12.5 and the
        // second 14.375. The weight is not clamped.
        c = w * record.values[i] + (1.0 - w) * c;
    }
    ApplyChainLengths();
}

void RySkeleton::SetGroundClampObj(const BoolObj& from) {
    m_groundClamp.SetName(from.GetName());
    m_groundClamp.SetData(from.GetData());
    m_groundClamp.Set(from.Get());
}

// Goes through a temporary BoolObj, so the stored name and data are replaced together with the
// value.
void RySkeleton::SetGroundClamp(bool clamp) { SetGroundClampObj(BoolObj(clamp)); }

void RySkeleton::UpdateTargets() {
    // Rebuilds target worlds from their locals on each solve. This also discards the hand and foot
    // offsets that Solve added to the world targets last time, so they do not build up.
    const M44d root = World(kProto);
    for (int32_t k = kPelvisTarget; k <= kEyeTarget; ++k) World(k) = Local(k) * root;
}

void RySkeleton::Solve(float time) {
    if (!m_nodesBuilt) return;
    UpdateTargets();
    M44d& yaw = World(kYaw);
    const M44d& yawLocal = Local(kYaw);
    // Takes the node's own rotation but not its position: the origin is placed under the pelvis
    // target, just above height zero.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) yaw[r][c] = yawLocal[r][c];
    const V3d pelvis = FrameOrigin(World(kPelvisTarget));
    SetFrameRow(yaw, 3, V3d(pelvis.x, kYawHeight, pelvis.z));
    yaw[3][3] = yawLocal[3][3];

    // The trunk goes first because it writes the hip end that the legs hang from and the chest end
    // that the arms and neck hang from. Each foot follows its leg because SolveFoot starts at the
    // ankle frame.
    SolveTrunk();
    SolveRightLeg();
    SolveRightFoot();
    SolveLeftLeg();
    SolveLeftFoot();
    SolveRightArm();
    SolveLeftArm();
    SolveHead();

    // A second pass: the offsets are given in the axes of the collarbone or hip bone, whose
    // orientation is known only after the limb has been solved once. The limb is then solved again
    // towards the moved target, which also refreshes its excess and bend results.
    if (m_applyLimbOffsets) {
        for (int i = 0; i < 2; ++i) {
            const bool left = i == 0;
            const V3d& hand = m_handOffsets[size_t(i)];
            if (hand.length() > 0.0) {
                const ArmSide& arm = left ? LeftArm() : RightArm();
                M44d& target = World(left ? kLeftHandTarget : kRightHandTarget);
                SetFrameRow(target, 3, FrameOrigin(target) + TransformDirection(hand, World(arm.collarboneBone)));
                if (left)
                    SolveLeftArm();
                else
                    SolveRightArm();
            }
            const V3d& foot = m_footOffsets[size_t(i)];
            if (foot.length() > 0.0) {
                const LegSide& leg = left ? LeftLeg() : RightLeg();
                M44d& target = World(left ? kLeftFootTarget : kRightFootTarget);
                SetFrameRow(target, 3, FrameOrigin(target) + TransformDirection(foot, World(leg.hipBone)));
                if (left) {
                    SolveLeftLeg();
                    // The foot must be solved again too, as its frames are still placed at the
                    // ankle from the first pass.
                    SolveLeftFoot();
                } else {
                    SolveRightLeg();
                    SolveRightFoot();
                }
            }
        }
    }
    // Constraints run after the limbs have settled, so they work on the final targets and bones of
    // this solve.
    for (const auto& constraint : Constraints())
        if (constraint) constraint->Solve(time);
}

// Softens the moment a limb becomes straight by pulling a distant target back along the line from
// the root. The target is changed in place, and excess reports the overshoot as a separate, shaped
// value. With soft reach off, the target is untouched and excess is zero.
void RySkeleton::LimitReach(double& excess, V3d& target, const V3d& root, double maxLength) const {
    excess = 0.0;
    if (!m_softReach.Get()) return;
    const double d = maxLength * kReachShare;
    V3d v = target - root;
    const double r = v.length();
    if (r <= d) return;
    const double x = r - d;
    excess = x;
    v = v.normalized();
    // Rises from d towards maxLength without a jump at d. For maxLength 10, d is about 9.9; a
    // target at 10.4 gives x = 0.5 and m = 9.9 + 0.1 * 0.5 = 9.95.
    const double m = d + (maxLength - d) * (1.0 - 1.0 / (2.0 * x + 1.0));
    target = root + v * m;
    // The two branches meet at x = 1, where both give 0.25. An x of 0.5 gives 0.0625, an x of 2
    // gives 1.25, and from 2.25 on the result stays at 1.5.
    excess = x <= 1.0 ? x * x * 0.25 : std::min(x - 0.75, 1.5);
}

// Gives the up hint for the frame halfway along the limb. The -local.y / d term leans the root's y
// axis backwards as the target rises: for a target straight along local y the point is (-1, 1, 0),
// so the hint still has a sideways part.
V3d RySkeleton::LimbAimUp(const M44d& root, const V3d& target) {
    const V3d r = FrameOrigin(root);
    const double d = (r - target).length();
    // Written as a negated comparison so that a NaN distance also takes this exit.
    if (!(d >= kAimUpDistance)) return FrameRow(root, 1);
    const V3d local = TransformPoint(target, InverseOrIdentity(root));
    const V3d middle = (r + target) * 0.5;
    // The middle lies on the line from root to target, so subtracting it adds just a component
    // along the aim, which MakeAimFrameWithUp removes again.
    return TransformPoint(V3d(-local.y / d, 1.0, 0.0), root) - middle;
}

// Measures how far the lower bone turns away from the upper one's direction, as a share of the
// range from the threshold to 180 degrees. A straight limb has angle 0; with threshold 90, an
// angle of 135 gives 45 / 90 = 0.5. Anything at or below the threshold gives 0.
double RySkeleton::BendRatio(const M44d& upper, const M44d& lower, double threshold) const {
    // A threshold of 180 or more leaves no range, and at exactly 180 the division below would be
    // by zero.
    if (!m_softReach.Get() || threshold >= kStraightAngle) return 0.0;
    const double c = FrameRow(upper, 0).normalized().dot(FrameRow(lower, 0).normalized());
    double angle = c >= 1.0 ? 0.0 : c <= -1.0 ? kWholeTurn : std::acos(c);
    angle *= kRadiansToDegrees;
    if (std::isnan(angle)) angle = 0.0;
    const double ratio = (angle - threshold) / (kStraightAngle - threshold);
    return ratio > 0.0 ? ratio : 0.0;
}

void RySkeleton::SolveTrunk() {
    if (!m_nodesBuilt) return;
    SolveSpine(FrameOrigin(World(kPelvisTarget)), FrameOrigin(World(kChestTarget)));
}

void RySkeleton::SolveSpine(const V3d& pelvis, const V3d& chestTarget) {
    static const int32_t hara[4] = {Row("n_hara_a"), Row("n_hara_b"), Row("n_hara_c"), Row("n_hara_d")};
    static const int32_t mune = Row("n_mune");
    static const int32_t kosi[3] = {Row("n_kosi_a"), Row("n_kosi_b"), Row("c_kosi")};
    M44d& root = World(hara[0]);
    const M44d& rootLocal = Local(hara[0]);
    // The chain root keeps its local rotation, but its position comes from the pelvis target, so
    // its own local offset has no effect.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) root[r][c] = rootLocal[r][c];
    SetFrameRow(root, 3, pelvis);
    root[3][3] = rootLocal[3][3];
    for (int i = 1; i < 4; ++i) World(hara[i]) = Local(hara[i]) * World(hara[i - 1]);

    World(mune) = Local(mune) * World(hara[3]);
    World(kChestBase) = Local(kChestBase) * World(mune);
    const M44d& base = World(kChestBase);
    // The chest base supplies the origin and side axis, while the chest target sets just the
    // direction. The chest end then lies one chest length along x, even if the target is nearer or
    // farther.
    World(kChestBone) = MakeAimFrameWithSide(FrameOrigin(base), chestTarget, FrameRow(base, 2));
    World(kChestEnd) = TranslationMatrix(V3d(LocalOffset(kChestChainLength).x, 0.0, 0.0)) * World(kChestBone);

    // The hips branch from the end of the hara chain, as the chest does, so bending that chain
    // moves both.
    World(kosi[0]) = Local(kosi[0]) * World(hara[3]);
    for (int i = 1; i < 3; ++i) World(kosi[i]) = Local(kosi[i]) * World(kosi[i - 1]);
    // With row vectors, turning by -90 degrees about z makes the hip bone's x axis the -y axis of
    // c_kosi, so the bone extends along that direction.
    World(kHipBone) = AxisAngleMatrix(V3d(0.0, 0.0, 1.0), -90.0 * kDegreesToRadians) * World(kosi[2]);
    World(kHipEnd) = TranslationMatrix(LocalOffset(kHipChainLength)) * World(kHipBone);
}

void RySkeleton::SolveHead() {
    if (!m_nodesBuilt) return;
    SolveNeck(FrameOrigin(World(kNeckTarget)), World(kChestEnd));
}

// chest is taken by value because its origin is moved to the neck base below; World(kChestEnd),
// which the arms also use, must stay unchanged.
void RySkeleton::SolveNeck(const V3d& neckTarget, M44d chest) {
    static const int32_t neckOffset = Row("ofs_kubi_len"), neckRoot = Row("kubi_rot"), neckSwitch = Row("SW_kubi"),
                         neckBone = Row("j_kubi"), neckLength = Row("chn_kubi_d_len"), face = Row("c_kao"),
                         faceDirection = Row("dir_kao"), faceUp = Row("upv_kao"), head = Row("j_kao");
    const V3d base = TransformPoint(LocalOffset(neckOffset), chest);
    SetFrameRow(chest, 3, base);
    const M44d k = Local(neckRoot) * chest;
    // The switch node's y is the weight of the neck target: 1 aims straight at it, 0 aims at the
    // far point along the chest's -y axis. ResetPose places 0.5 there, which aims halfway between
    // the two points.
    const double h = LocalOffset(neckSwitch).y;
    const V3d below = base - FrameRow(chest, 1) * (kNeckFarReach * LocalOffset(kChestChainLength).x);
    const V3d aim = neckTarget * h + below * (1.0 - h);
    const M44d f1 = MakeAimFrameWithSide(FrameOrigin(k), aim, FrameRow(k, 2));
    // The neck bone has y towards the aim and x perpendicular to it, taken from the y axis of f1.
    // The bone's length runs along x, so the neck stands across the aim direction rather than
    // pointing along it.
    World(neckBone) = MakeAimFrameAlongY(FrameOrigin(k), aim, FrameRow(f1, 1));
    const V3d end = TransformPoint(V3d(LocalOffset(neckLength).x, 0.0, 0.0), World(neckBone));
    // The face frame sits at the end of the neck and looks at the unblended neck target, so the
    // neck switch changes the neck's own bend but not what the face aims at.
    World(face) = MakeAimFrameWithUp(end, neckTarget, FrameRow(World(neckBone), 0));
    const V3d d = TransformPoint(LocalOffset(faceDirection), World(face));
    const V3d u = TransformPoint(LocalOffset(faceUp), World(face));
    const M44d g = MakeAimFrameWithUp(end, d, u - end);
    M44d& headWorld = World(head);
    headWorld = g;
    // Swapping x and y alone would mirror the frame; negating z restores its handedness. With the
    // dir_kao and upv_kao offsets placed by ResetPose, (0,5,0) and (5,0,0), g has the face's y and
    // x as its first two axes, and this step returns the face frame's own orientation.
    SetFrameRow(headWorld, 0, FrameRow(g, 1));
    SetFrameRow(headWorld, 1, FrameRow(g, 0));
    SetFrameRow(headWorld, 2, -FrameRow(g, 2));
}

void RySkeleton::SolveRightLeg() {
    if (!m_nodesBuilt) return;
    SolveLeg(RightLeg(), FrameOrigin(World(kPelvisTarget)), FrameOrigin(World(kRightFootTarget)));
}

void RySkeleton::SolveLeftLeg() {
    if (!m_nodesBuilt) return;
    SolveLeg(LeftLeg(), FrameOrigin(World(kPelvisTarget)), FrameOrigin(World(kLeftFootTarget)));
}

// foot is a copy, so LimitReach shortens the target for this solve alone and the world target
// keeps its place.
void RySkeleton::SolveLeg(const LegSide& s, const V3d& pelvis, V3d foot) {
    const double l1 = BoneLength(s.thighBone), l2 = BoneLength(s.shinBone);
    const double hipLength = LocalOffset(s.hipLength).x;
    const V3d o = LocalOffset(s.hipOffset);
    const M44d h = WithOrigin(MatrixFromEulerDegrees(45.0, -90.0, 45.0), o) * World(kHipEnd);
    World(s.hipFrame) = h;
    const V3d hipOrigin = FrameOrigin(h);
    const V3d far = TransformPoint(V3d(0.0, -kHipFarReach * hipLength, 0.0), h);
    // The hip points two thirds towards the far point and one third towards the foot, so it
    // follows the foot with a damped swing. With far (0,-30,0) and foot (6,-60,0), the aim is
    // (2,-40,0).
    const V3d w = ((far * 2.0 + foot) / 3.0 - hipOrigin).normalized();
    World(s.hipDirection) = WithOrigin(h, hipOrigin + w);
    // With a zero pole offset, as ResetPose sets, this is simply the point one unit along w; a
    // non-zero offset shifts the hip's aim.
    const V3d pole = TransformPoint(LocalOffset(s.hipPole), World(s.hipDirection));
    World(s.hipBone) = MakeAimFrameWithSide(hipOrigin, pole, FrameRow(h, 2));
    const M44d e = TranslationMatrix(V3d(hipLength, 0.0, 0.0)) * World(s.hipBone);
    World(s.hipEnd) = e;
    const V3d r = FrameOrigin(e);

    const V3d middle = (r + foot) * 0.5;
    World(s.kneeAim) = MakeAimFrameWithUp(middle, foot, LimbAimUp(e, foot));
    const M44d thighFrame = Local(s.thighFrame) * World(s.kneeAim);
    // Adds up a leg hanging straight down from the pelvis to find a resting knee height. With
    // pelvis.y 100, hip chain 10, o.x 5, hip length 5 and thigh 40, the knee rests at y = 40, and
    // kPoleDepth moves it out along -Z.
    const V3d rest(pelvis.x + o.z, pelvis.y - LocalOffset(kHipChainLength).x - o.x - hipLength - l1,
                   pelvis.z - o.x - kPoleDepth);
    World(s.kneeRest) = TranslationMatrix(rest);
    const V3d kneeTarget = rest + LocalOffset(s.kneePole);
    World(s.kneePole) = TranslationMatrix(kneeTarget);
    const V3d c = TransformPoint(V3d(0.0, 0.0, -kPoleDepth), thighFrame);
    const M44d a = MakeAimFrameWithSide(c, kneeTarget, FrameRow(thighFrame, 2));
    // The x axis of frame a points from c at the knee target, so f.x is the distance between them.
    // The switch's y scales it: 0 leaves the pole at c, which follows the limb, and 1 puts it on
    // the knee target. At distance 8 and switch 0.25 the pole lies 2 from c.
    const V3d f = TransformPoint(kneeTarget, InverseOrIdentity(a));
    const V3d polePoint = c + FrameRow(a, 0) * (f.x * LocalOffset(s.kneeSwitch).y);

    // Comes after the hip and knee frames, which use the unshortened foot position, and before the
    // two-bone solve, which needs a target within reach.
    LimitReach(m_limbResults[s.excess], foot, r, l1 + l2);
    SolveTwoBone(e, World(s.thighBone), l1, World(s.shinBone), l2, foot, polePoint, 0);
    m_limbResults[s.bend] = BendRatio(World(s.thighBone), World(s.shinBone), m_legBendThreshold.Get());
    World(s.ankle) = TranslationMatrix(V3d(l2, 0.0, 0.0)) * World(s.shinBone);
}

void RySkeleton::SolveRightFoot() {
    if (m_nodesBuilt) SolveFoot(RightFoot());
}

void RySkeleton::SolveLeftFoot() {
    if (m_nodesBuilt) SolveFoot(LeftFoot());
}

// The switch's y blends two orientations: 0 takes the world chain, so the foot keeps its angle as
// the leg moves, and 1 takes the shin chain, so the foot turns with the ankle. A chain with no
// weight is skipped, and its nodes keep their earlier world matrices.
void RySkeleton::SolveFoot(const FootSide& s) {
    const double sw = LocalOffset(s.footSwitch).y;
    const auto& n = s.worldChain;
    const auto& ln = s.shinChain;
    M44d g;
    if (sw < 1.0) {
        World(n[0]) = Local(n[0]);
        World(n[1]) = Local(n[1]) * World(n[0]);
        World(n[2]) = Local(n[2]) * World(n[1]);
        g = World(n[2]);
    }
    if (sw > 0.0) {
        World(ln[0]) = Local(ln[0]) * World(s.ankle);
        World(ln[1]) = Local(ln[1]) * World(ln[0]);
        World(ln[2]) = Local(ln[2]) * World(ln[1]);
        if (sw >= 1.0)
            g = World(ln[2]);
        else
            BlendFrame(g, World(ln[2]), sw);
    }
    const V3d e = FrameOrigin(World(s.ankle));
    // Just the orientation of the blended frame is used; the origin is forced to the ankle so that
    // the foot stays attached to the shin.
    World(s.footFrame) = WithOrigin(g, e);
    World(s.toeReference) = Local(s.toeReference) * World(s.footFrame);
    World(s.secondToeReference) = Local(s.secondToeReference) * World(s.toeReference);
    const V3d& a1 = s.footAngles;
    World(s.heelFrame) = WithOrigin(MatrixFromEulerDegrees(a1.x, a1.y, a1.z) * g, e);
    World(s.heelBone) = WithOrigin(MatrixFromEulerDegrees(0.0, 0.0, -32.5) * World(s.heelFrame), e);
    // The heel bone is tilted by -32.5 degrees and the ball turns back by 32.5, so the ball has
    // the heel frame's orientation again but sits at the end of the tilted bone.
    const M44d ball = MatrixFromEulerDegrees(0.0, 0.0, 32.5) *
                      (TranslationMatrix(V3d(LocalOffset(s.heelLength).x, 0.0, 0.0)) * World(s.heelBone));

    V3d aim = FrameOrigin(World(s.secondToeReference));
    if (m_groundClamp.Get()) {
        double ground = m_groundHeight + LocalOffset(s.toeLengths).y + LocalOffset(s.groundOffset).y;
        if (!m_groundInSkeletonSpace.Get()) {
            // Brings the height into skeleton space by removing the translation, measured in
            // skeleton units: a translation of 10 with a Y scale of 2 subtracts 5. A zero scale
            // makes k infinite, and the correction is skipped.
            const double k = 1.0 / GetScale().y;
            if (std::isfinite(k)) ground -= GetTranslation().y * k;
        }
        // Only raises the point the toe aims at. The ball and ankle stay where they are, so the
        // toe bends upwards instead of the foot being lifted.
        if (ground > aim.y) aim.y = ground;
    }
    World(s.toeBone) = MakeAimFrameWithSide(FrameOrigin(ball), aim, FrameRow(ball, 2));
    const M44d& toe = World(s.toeBone);
    World(s.toeEnd) = WithOrigin(toe, FrameOrigin(toe) + FrameRow(toe, 0) * LocalOffset(s.toeLengths).x);
}

void RySkeleton::SolveRightArm() {
    if (m_nodesBuilt) SolveArmSide(true, World(kChestEnd));
}

void RySkeleton::SolveLeftArm() {
    if (m_nodesBuilt) SolveArmSide(false, World(kChestEnd));
}

void RySkeleton::SolveArmSide(bool right, const M44d& chest) {
    SolveArm(right ? RightArm() : LeftArm(), FrameOrigin(World(kPelvisTarget)),
             FrameOrigin(World(right ? kRightHandTarget : kLeftHandTarget)), V3d(0.0, 0.0, -kPoleDepth), chest);
}

// Follows the same steps as SolveLeg, then orients the hand. hand is a copy, so shortening it for
// reach leaves the world target alone.
void RySkeleton::SolveArm(const ArmSide& s, const V3d& pelvis, V3d hand, const V3d& poleOffset,
                          const M44d& chest) {
    const double l1 = BoneLength(s.upperArmBone), l2 = BoneLength(s.forearmBone);
    const double collarbone = LocalOffset(s.collarboneLength).x;
    const V3d o = LocalOffset(s.shoulderOffset);
    const M44d shoulder = WithOrigin(MatrixFromEulerDegrees(-90.0, -90.0, 0.0), o) * chest;
    const V3d shoulderOrigin = FrameOrigin(shoulder);
    V3d far = TransformPoint(V3d(s.farSign * kCollarboneFarReach * collarbone, 0.0, 0.0), shoulder);
    // Without this option the collarbone ignores the hand and points at the far point; with it,
    // the hand has a one-third share, as the foot does for the hip.
    if (m_collarboneFollowsHand.Get()) far = (far * 2.0 + hand) / 3.0;
    const V3d w = (far - shoulderOrigin).normalized();
    World(s.collarboneDirection) = WithOrigin(shoulder, shoulderOrigin + w);
    const V3d pole = TransformPoint(LocalOffset(s.collarbonePole), World(s.collarboneDirection));
    World(s.collarboneBone) = MakeAimFrameWithSide(shoulderOrigin, pole, FrameRow(shoulder, 2));
    const M44d e = TranslationMatrix(V3d(collarbone, 0.0, 0.0)) * World(s.collarboneBone);
    World(s.collarboneEnd) = e;
    const V3d r = FrameOrigin(e);

    const V3d middle = (r + hand) * 0.5;
    World(s.elbowAim) = MakeAimFrameWithUp(middle, hand, LimbAimUp(e, hand));
    // Lays the arm straight out from the pelvis axis, to +X on the right and -X on the left, to
    // find the resting elbow that the pole offset is added to.
    const double x = s.right ? o.z + collarbone + l1 : o.z - (collarbone + l1);
    const double z = s.right ? o.z : -o.z;
    const V3d rest(pelvis.x + x, pelvis.y + LocalOffset(kChestChainLength).x + o.x, pelvis.z + z - kPoleDepth);
    World(s.elbowRest) = TranslationMatrix(rest);
    const V3d elbowTarget = rest + LocalOffset(s.elbowPole);
    World(s.elbowPole) = TranslationMatrix(elbowTarget);
    const M44d t2 = Local(s.upperArmFrame) * World(s.elbowAim);
    const V3d c2 = TransformPoint(poleOffset, t2);
    const M44d a2 = MakeAimFrameWithSide(c2, elbowTarget, FrameRow(t2, 2));
    const V3d f = TransformPoint(elbowTarget, InverseOrIdentity(a2));
    const V3d polePoint = c2 + FrameRow(a2, 0) * (f.x * LocalOffset(s.elbowSwitch).y);

    LimitReach(m_limbResults[s.excess], hand, r, l1 + l2);
    SolveTwoBone(e, World(s.upperArmBone), l1, World(s.forearmBone), l2, hand, polePoint, 1);
    m_limbResults[s.bend] = BendRatio(World(s.upperArmBone), World(s.forearmBone), m_armBendThreshold.Get());
    const M44d wrist = TranslationMatrix(V3d(l2, 0.0, 0.0)) * World(s.forearmBone);
    World(s.wrist) = wrist;

    // The sense is the reverse of SolveFoot: 0 follows the limb through the chain hung from the
    // wrist, and 1 uses the chain that starts in skeleton space.
    const double sw = LocalOffset(s.handSwitch).y;
    const auto& n = s.handChain;
    const auto& gn = s.worldHandChain;
    M44d h;
    if (sw < 1.0) {
        World(n[0]) = Local(n[0]) * wrist;
        World(n[1]) = Local(n[1]) * World(n[0]);
        h = World(n[1]);
    }
    if (sw > 0.0) {
        World(gn[0]) = Local(gn[0]);
        World(gn[1]) = Local(gn[1]) * World(gn[0]);
        World(gn[2]) = s.handAxis * (Local(gn[2]) * World(gn[1]));
        if (sw >= 1.0)
            h = World(gn[2]);
        else
            BlendFrame(h, World(gn[2]), sw);
    }
    // The hand's position comes from the wrist whichever chain gave the orientation, so offsets in
    // either chain cannot detach it from the forearm.
    World(s.handBone) = WithOrigin(h, FrameOrigin(wrist));
}

// Writes local matrices from m_proportionValues and the node table; the world matrices follow at
// the next Solve. Proportions set through SetProportions should be in place first, since the
// targets are computed from them once.
void RySkeleton::ResetPose(float heightOffset, float armAngle) {
    if (!m_nodesBuilt) return;
    auto v = [this](int32_t k) { return m_proportionValues[size_t(k)].Get(); };
    auto place = [this](int32_t index, const V3d& p) { SetFrameRow(Node(index).Local(), 3, p); };
    const M44d q = AxisAngleMatrix(V3d(1.0, 0.0, 0.0), kFootTurn);
    // q[2][1] is -sin(32.5 degrees), about -0.537, so the subtraction adds the vertical drop of a
    // foot of length v(21) tilted by that angle: length 10 adds about 5.37. The leg lengths are
    // stacked on top of this.
    const double height = double(heightOffset) + v(23) - v(21) * q[2][1] + v(17) + v(16) + v(12);
    M44d hipTurn;
    EulerToMatrix(hipTurn, -90.0 * kDegreesToRadians, 0.0, -90.0 * kDegreesToRadians);
    const V3d hip = TransformDirection(V3d(v(13), v(14), v(15)), hipTurn);
    const double pelvis = height - hip.y + v(0);
    place(kPelvisTarget, V3d(0.0, pelvis, 0.0));
    const double leg = v(16) + v(17) + v(12);
    // Taking the leg lengths off again leaves the ankle height: heightOffset, v(23) and the foot's
    // drop.
    place(kRightFootTarget, V3d(hip.x, height - leg, hip.z));
    place(kLeftFootTarget, V3d(-hip.x, height - leg, hip.z));
    place(kChestTarget, V3d(0.0, pelvis + v(1), 0.0));
    place(kNeckTarget, V3d(0.0, pelvis + v(1) + v(2), -kNeckFarReach));
    M44d shoulderTurn;
    EulerToMatrix(shoulderTurn, 90.0 * kDegreesToRadians, 0.0, 90.0 * kDegreesToRadians);
    const V3d shoulder = TransformDirection(V3d(v(5), v(6), v(7)), shoulderTurn);
    const V3d rightShoulder(shoulder.x + v(4), pelvis + v(1) + shoulder.y, shoulder.z);
    const V3d leftShoulder(-shoulder.x - v(4), pelvis + v(1) + shoulder.y, shoulder.z);
    const double arm = v(8) + v(9);
    const V3d zAxis(0.0, 0.0, 1.0);
    const double angle = double(armAngle) * kDegreesToRadians;
    place(kRightHandTarget, rightShoulder + TransformDirection(V3d(arm, 0.0, 0.0), AxisAngleMatrix(zAxis, angle)));
    // The negated angle and arm length mirror the right side. An angle of 0 puts both hands
    // straight out sideways, and 90 raises both straight up, since (-arm,0,0) turned by -90
    // degrees also gives (0,arm,0).
    place(kLeftHandTarget, leftShoulder + TransformDirection(V3d(-arm, 0.0, 0.0), AxisAngleMatrix(zAxis, -angle)));

    const auto& rows = RigNodeTable();
    const auto& nodes = GetNodes();
    // Pairs nodes with table rows by position, not by name, so it relies on the nodes having been
    // appended in table order.
    for (size_t i = 0; i < nodes.size() && i < rows.size(); ++i) {
        SkeletonRotation* rotation = nodes[i]->AsRotation();
        if (!rotation) continue;
        const SkeletonNodeDef& row = rows[i];
        rotation->SetRotation(row.rotation);
        M44d local = MatrixFromEulerDegrees(row.rotation.x, row.rotation.y, row.rotation.z);
        SetFrameRow(local, 3, row.offset);
        rotation->Local() = local;
    }

    // Placed after the loop above, which would otherwise put the table offset back on any of these
    // that is a rotation node.
    static const int32_t faceDirection = Row("dir_kao"), faceUp = Row("upv_kao"), neckSwitch = Row("SW_kubi");
    place(faceDirection, V3d(0.0, 5.0, 0.0));
    place(faceUp, V3d(5.0, 0.0, 0.0));
    place(neckSwitch, V3d(0.0, 0.5, 0.0));
    static const int32_t zeroed[] = {Row("t_mata_r"), Row("t_mata_l"), Row("t_sebo"),   Row("t_m_sebo"),
                                     Row("t_hiji_r"), Row("t_hiji_l"), Row("t_hiza_r"), Row("t_hiza_l")};
    for (int32_t index : zeroed)
        if (index >= 0 && size_t(index) < nodes.size()) place(index, V3d(0.0));
    // Runs last, so a node in this index range ends with a zero offset even if an earlier step of
    // this method placed it.
    for (int32_t index = kFirstSwitchNode; index <= kLastSwitchNode; ++index) place(index, V3d(0.0));
}

} // namespace Velkor::RySys
