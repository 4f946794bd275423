/*
 * Adds follower nodes to the three-spine solver: a chain along the spine, twist chains along the
 * arm and leg segments, a cap at each elbow and knee, and a chain along the neck. BuildNodes
 * appends them and records where each group starts; those start indices are how Solve finds them
 * again. Solve runs the base solve first, then derives the followers' world matrices from the
 * solved nodes and the limb results. The followers read base nodes and not one another, so the
 * base solve has to come first, while their own order is free.
 */
#include "velkor/rig/RySkeletonBrush.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Velkor::RySys {

namespace {

constexpr int32_t kCurvePoints = 5;
constexpr int32_t kCurveSubdivisions = 10;
constexpr int32_t kCapCount = 4;
constexpr int32_t kOffsetKind = 8;
// Shares of a bone's length along its x axis. A negative share lies behind the bone's start: a
// middle bone of length 10 puts its curve point about 2.88 before its origin.
constexpr double kHipCurveShare = double(0.20618556f);
constexpr double kMiddleCurveShare = double(-0.28846157f);
constexpr double kTopCurveShare = double(-0.42105263f);
constexpr double kCapUpMinimum = 0.0001;

V3d Row0(const M44d& m) { return FrameRow(m, 0); }
V3d Row1(const M44d& m) { return FrameRow(m, 1); }
V3d Row2(const M44d& m) { return FrameRow(m, 2); }

void ScaleFrameRow(M44d& m, int row, double factor) { SetFrameRow(m, row, FrameRow(m, row) * factor); }

// The letters that tell a chain's nodes apart: 'a' for the first.
std::string Lettered(const char* stem, int32_t i) { return std::string(stem) + char('a' + i); }

} // namespace

RySkeletonBrush::RySkeletonBrush(int32_t spine, int32_t neck, int32_t upperArm, int32_t forearm, int32_t thigh,
                                 int32_t shin)
    : m_spineCount(std::max(spine, 0)), m_neckCount(std::max(neck, 0)), m_upperArmCount(std::max(upperArm, 0)),
      m_forearmCount(std::max(forearm, 0)), m_thighCount(std::max(thigh, 0)), m_shinCount(std::max(shin, 0)),
      m_centerCurve(kCurvePoints, kCurveSubdivisions), m_guideCurve(kCurvePoints, kCurveSubdivisions) {}

RySkeletonBrush::~RySkeletonBrush() = default;

// Must agree with what BuildNodes appends. Spine 4, neck 2 and 3 for each limb segment give 165 +
// 4 + 4 + 2 + 2 * 12 = 199.
int32_t RySkeletonBrush::GetNodeCount() const {
    return RySkeleton3Sebo::GetNodeCount() + kCapCount + m_spineCount + m_neckCount +
           2 * (m_upperArmCount + m_forearmCount + m_thighCount + m_shinCount);
}

// The nodes of a chain are siblings under the one parent, not linked to each other. Letters 'a' to
// 'z' name up to 26 of them; an empty mirror stem makes a node its own mirror.
void RySkeletonBrush::AddChain(const char* name, const char* mirror, const char* parent, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const std::string n = Lettered(name, i);
        const std::string m = *mirror ? Lettered(mirror, i) : n;
        auto definition =
            std::make_unique<SkeletonNodeDef>(n.c_str(), m.c_str(), parent, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, kOffsetKind);
        AppendNode(CreateSkeletonNode(this, *definition));
        // Only the pointer moves, so the definition the node was created from keeps its address
        // while the list grows.
        m_addedDefinitions.push_back(std::move(definition));
    }
}

void RySkeletonBrush::BuildNodes() {
    RySkeleton3Sebo::BuildNodes();
    // The current list size is the index the next appended node will get, so a start has to be
    // taken just before its group is added.
    auto next = [this] { return int32_t(GetNodes().size()); };
    m_spineStart = next();
    AddChain("sk_sebo_", "", "j_mune", m_spineCount);
    struct Segment {
        const char* right;
        const char* left;
        const char* rightParent;
        const char* leftParent;
        int32_t count;
    };
    // The row order is the first index of m_twistStart, and Solve relies on it: 0 upper arm, 1
    // forearm, 2 thigh, 3 shin. The second index is 0 for right and 1 for left.
    const Segment segments[4] = {
        {"d_kata_rx_r_", "d_kata_rx_l_", "j_kata_r", "j_kata_l", m_upperArmCount},
        {"d_ude_rx_r_", "d_ude_rx_l_", "j_ude_r", "j_ude_l", m_forearmCount},
        {"d_momo_rx_r_", "d_momo_rx_l_", "j_momo_r", "j_momo_l", m_thighCount},
        {"d_hiza_rx_r_", "d_hiza_rx_l_", "j_hiza_r", "j_hiza_l", m_shinCount},
    };
    for (size_t k = 0; k < 4; ++k) {
        const Segment& s = segments[k];
        m_twistStart[k][0] = next();
        AddChain(s.right, s.left, s.rightParent, s.count);
        m_twistStart[k][1] = next();
        AddChain(s.left, s.right, s.leftParent, s.count);
    }
    m_capStart = next();
    struct CapRow {
        const char* name;
        const char* mirror;
        const char* parent;
    };
    static constexpr CapRow kCaps[kCapCount] = {{"v_ude_r_a", "v_ude_l_a", "j_ude_r"},
                                                {"v_ude_l_a", "v_ude_r_a", "j_ude_l"},
                                                {"v_hiza_r_a", "v_hiza_l_a", "j_hiza_r"},
                                                {"v_hiza_l_a", "v_hiza_r_a", "j_hiza_l"}};
    // The caps are added whatever the chain counts are, in the order of the limb results, because
    // Solve addresses them as m_capStart + 0 to 3.
    for (const CapRow& cap : kCaps) {
        auto definition = std::make_unique<SkeletonNodeDef>(cap.name, cap.mirror, cap.parent, 0.0, 0.0, 0.0, 0.0,
                                                            0.0, 0.0, kOffsetKind);
        AppendNode(CreateSkeletonNode(this, *definition));
        m_addedDefinitions.push_back(std::move(definition));
    }
    m_neckStart = next();
    AddChain("sk_kubi_", "", "j_kubi", m_neckCount);
    // The base build has linked only its own nodes, so linking and lengths are run again once all
    // the added nodes exist.
    LinkParents();
    UpdateBoneLengths();
    // Set last: until then the start indices are not valid and Solve stops after the base solve.
    m_added = true;
}

void RySkeletonBrush::Solve(float time) {
    RySkeleton3Sebo::Solve(time);
    if (!m_added) return;
    PlaceSpineChain();

    static const int32_t collarR = Row("j_sako_r"), collarL = Row("j_sako_l"), upperR = Row("j_kata_r"),
                         upperL = Row("j_kata_l"), foreR = Row("j_ude_r"), foreL = Row("j_ude_l"),
                         hipR = Row("j_mata_r"), hipL = Row("j_mata_l"), thighR = Row("j_momo_r"),
                         thighL = Row("j_momo_l"), shinR = Row("j_hiza_r"), shinL = Row("j_hiza_l"),
                         handR = Row("j_te_r"), handL = Row("j_te_l"), heelR = Row("c_kaka_r"),
                         heelL = Row("c_kaka_l"), armLengthR = Row("chn_kata_r_len"),
                         armLengthL = Row("chn_kata_l_len"), legLengthR = Row("chn_momo_r_len"),
                         legLengthL = Row("chn_momo_l_len");
    // An upper segment takes its twist reference from the node above it, a lower segment from the
    // z axis of the hand or heel, so that each chain follows the joint at its outer end.
    const V3d armRefR = LimbReference(collarR, foreR), armRefL = LimbReference(collarL, foreL);
    const V3d legRefR = LimbReference(hipR, shinR), legRefL = LimbReference(hipL, shinL);
    const double stretch[4] = {GetLimbResult(kRightArmExcess), GetLimbResult(kLeftArmExcess),
                               GetLimbResult(kRightLegExcess), GetLimbResult(kLeftLegExcess)};
    const double bend[4] = {GetLimbResult(kRightArmBend), GetLimbResult(kLeftArmBend), GetLimbResult(kRightLegBend),
                            GetLimbResult(kLeftLegBend)};
    const float armShift = m_armStretchShift.Get(), legShift = m_legStretchShift.Get();
    const Chain chains[8] = {
        {upperR, armRefR, LocalOffset(armLengthR).x, m_twistStart[0][0], m_upperArmCount, true, stretch[0], bend[0],
         armShift, m_upperArmBendShift.Get(), m_upperArmBulge.Get()},
        {upperL, armRefL, LocalOffset(armLengthL).x, m_twistStart[0][1], m_upperArmCount, true, stretch[1], bend[1],
         armShift, m_upperArmBendShift.Get(), m_upperArmBulge.Get()},
        {foreR, Row2(World(handR)), LocalOffset(armLengthR).y, m_twistStart[1][0], m_forearmCount, false, stretch[0],
         bend[0], armShift, m_forearmBendShift.Get(), m_forearmBulge.Get()},
        {foreL, Row2(World(handL)), LocalOffset(armLengthL).y, m_twistStart[1][1], m_forearmCount, false, stretch[1],
         bend[1], armShift, m_forearmBendShift.Get(), m_forearmBulge.Get()},
        {thighR, legRefR, LocalOffset(legLengthR).x, m_twistStart[2][0], m_thighCount, true, stretch[2], bend[2],
         legShift, m_thighBendShift.Get(), m_thighBulge.Get()},
        {thighL, legRefL, LocalOffset(legLengthL).x, m_twistStart[2][1], m_thighCount, true, stretch[3], bend[3],
         legShift, m_thighBendShift.Get(), m_thighBulge.Get()},
        {shinR, Row2(World(heelR)), LocalOffset(legLengthR).y, m_twistStart[3][0], m_shinCount, false, stretch[2],
         bend[2], legShift, m_shinBendShift.Get(), m_shinBulge.Get()},
        {shinL, Row2(World(heelL)), LocalOffset(legLengthL).y, m_twistStart[3][1], m_shinCount, false, stretch[3],
         bend[3], legShift, m_shinBendShift.Get(), m_shinBulge.Get()},
    };
    // Upper segments use the x component of the length node and falling weights, lower segments
    // the y component and rising ones.
    for (const Chain& chain : chains) PlaceChain(chain);

    const Cap caps[kCapCount] = {
        {upperR, foreR, m_capStart, stretch[0], bend[0], m_elbowStretchShift.Get(), m_elbowBendShift.Get(),
         m_elbowBulge.Get(), ArmCapPullBack().Get(), ArmCapGrowth().Get()},
        {upperL, foreL, m_capStart + 1, stretch[1], bend[1], m_elbowStretchShift.Get(), m_elbowBendShift.Get(),
         m_elbowBulge.Get(), ArmCapPullBack().Get(), ArmCapGrowth().Get()},
        {thighR, shinR, m_capStart + 2, stretch[2], bend[2], m_kneeStretchShift.Get(), m_kneeBendShift.Get(),
         m_kneeBulge.Get(), LegCapPullBack().Get(), LegCapGrowth().Get()},
        {thighL, shinL, m_capStart + 3, stretch[3], bend[3], m_kneeStretchShift.Get(), m_kneeBendShift.Get(),
         m_kneeBulge.Get(), LegCapPullBack().Get(), LegCapGrowth().Get()},
    };
    for (const Cap& cap : caps) PlaceCap(cap);
    PlaceNeck();
}

// Runs two curves side by side, the guide one unit off the centre at the control points. Each node
// sits on the centre curve with x toward the guide curve and y hinted toward the node before it.
void RySkeletonBrush::PlaceSpineChain() {
    static const int32_t neckBone = Row("j_kubi");
    const double lk = LocalOffset(kHipChainLength).x;
    const double lm = BoneLength(kSpineMiddle), lt = BoneLength(kSpineTop);
    const M44d& hip = World(kHipBone);
    const M44d& middle = World(kSpineMiddle);
    const M44d& top = World(kSpineTop);
    const V3d neck = FrameOrigin(World(neckBone));
    auto c = m_centerCurve.ControlPoints();
    auto g = m_guideCurve.ControlPoints();
    c[0] = TransformPoint(V3d(lk, 0.0, 0.0), hip);
    // The hip's y axis is taken negated and the spine bones' as it is, matching the opposite sides
    // used in SolveTrunk; with equal signs the guide would change sides between points 1 and 2.
    g[0] = c[0] - Row1(hip);
    c[1] = TransformPoint(V3d(lk * kHipCurveShare, 0.0, 0.0), hip);
    g[1] = c[1] - Row1(hip);
    c[2] = TransformPoint(V3d(lm * kMiddleCurveShare, 0.0, 0.0), middle);
    g[2] = c[2] + Row1(middle);
    c[3] = TransformPoint(V3d(lt * kTopCurveShare, 0.0, 0.0), top);
    g[3] = c[3] + Row1(top);
    c[4] = neck;
    g[4] = c[4] + Row1(top);
    m_centerCurve.Build();
    m_guideCurve.Build();
    // The first node has no predecessor, so a point one top-bone length beyond the neck along the
    // bone stands in for its up hint.
    V3d previous = neck + Row0(top) * lt;
    for (int32_t i = 0; i < m_spineCount; ++i) {
        // Runs from the neck end down: a count of 4 gives 0.75, 0.5, 0.25 and 0. A count of 0
        // skips the loop and so the division.
        const float t = 1.0f - float(i + 1) / float(m_spineCount);
        const V3d p = m_centerCurve.Evaluate(t);
        const V3d q = m_guideCurve.Evaluate(t);
        World(m_spineStart + i) = MakeAimFrameWithUp(p, q, previous - p);
        previous = p;
    }
}

// The direction an upper segment's twist is measured against: the root's y axis, or a blend that
// avoids that axis when the limb points along it.
V3d RySkeletonBrush::LimbReference(int32_t root, int32_t middle) const {
    const M44d& r = World(root);
    if (!m_adaptLimbReference.Get()) return Row1(r);
    const V3d v = TransformPoint(FrameOrigin(World(middle)), InverseOrIdentity(r)).normalized();
    const double a = std::fabs(v.y);
    // With v.y 0 this is the y axis, with v.y 1 the negated x axis, with v.y -1 the x axis; 0.5
    // gives half of y minus a quarter of x. The result is not unit length, which TwistAngle makes
    // up for.
    return Row1(r) * (1.0 - a) - Row0(r) * (v.y * a);
}

// Angle in radians about the joint's x axis from its z axis to the reference, after the part of
// the reference along x is removed. On identity axes a reference of (0, -1, 0) gives a positive
// quarter turn. The joint's axes must be unit length.
double RySkeletonBrush::TwistAngle(const M44d& joint, const V3d& reference) {
    const V3d x = Row0(joint), z = Row2(joint);
    const V3d r = (reference - x * x.dot(reference)).normalized();
    const double cosine = z.dot(r);
    const double angle = cosine >= 1.0 ? 0.0 : cosine <= -1.0 ? kWholeTurn : std::acos(cosine);
    return z.cross(r).dot(x) < 0.0 ? -angle : angle;
}

void RySkeletonBrush::PlaceChain(const Chain& chain) {
    if (chain.count < 1) return;
    const bool deform = m_stretchAndBendDeform.Get();
    // With the deform switch off both factors are 0, so the scales become 1 and the shift 0; twist
    // and spacing remain.
    const double s = deform ? chain.stretch : 0.0, c = deform ? chain.bend : 0.0;
    const M44d& joint = World(chain.joint);
    const V3d x = Row0(joint), y = Row1(joint), origin = FrameOrigin(joint);
    const double angle = TwistAngle(joint, chain.reference);
    const double shift = double(chain.bendShift) * c + double(chain.stretchShift) * s;
    const V3d& b = chain.bulge;
    for (int32_t i = 0; i < chain.count; ++i) {
        // The last node stops short of the segment's end: a count of 4 and length 20 place nodes
        // at 0, 5, 10 and 15.
        const float f = float(i) / float(chain.count);
        const float w = chain.falling ? 1.0f - f : f;
        // Twist and deformation fade in opposite directions. For falling and rising chains alike,
        // rest grows toward the elbow or knee, where the bend scales and shift are strongest.
        const double rest = 1.0 - double(w);
        M44d m = AxisAngleMatrix(V3d(1.0, 0.0, 0.0), double(w) * angle) * joint;
        // A bulge of 1 leaves the axis alone; 1.2 with rest 0.5 and bend 1 scales it by 1.1.
        ScaleFrameRow(m, 0, 1.0 - rest * (1.0 - b.x) * c);
        ScaleFrameRow(m, 1, 1.0 - c * (rest * (1.0 - b.y)));
        ScaleFrameRow(m, 2, 1.0 - c * (rest * (1.0 - b.z)));
        // Uses the joint's own x and y, read before the twist, so all nodes shift in one direction
        // however far each is turned.
        SetFrameRow(m, 3, origin + x * (double(f) * chain.length) + y * (rest * shift));
        for (int row = 0; row < 3; ++row) m[row][3] = 0.0;
        m[3][3] = 1.0;
        World(chain.first + i) = m;
    }
}

// Sets a frame on the elbow or knee with x along the sum of both bones' y axes and y hinted toward
// the upper joint.
void RySkeletonBrush::PlaceCap(const Cap& cap) {
    const bool deform = m_stretchAndBendDeform.Get();
    const double s = deform ? cap.stretch : 0.0, c = deform ? cap.bend : 0.0;
    const double e = double(cap.stretchShift) * s;
    const M44d& a = World(cap.upper);
    const M44d& b = World(cap.middle);
    const V3d oa = FrameOrigin(a), ob = FrameOrigin(b);
    V3d up = Row1(a) + Row1(b);
    // Opposed y axes cancel and leave no direction to aim along, so the upper bone's is used
    // alone.
    if (up.length() < kCapUpMinimum) up = Row1(a);
    M44d m = MakeAimFrameWithUp(ob, ob + up, oa - ob);
    const double d = (oa - ob).length();
    const double grow = d * cap.growth + 1.0;
    const double back = -(d * cap.pullBack);
    const V3d& k = cap.bulge;
    // Bend takes precedence: while the limb is bent the stretch shift is ignored, and it acts only
    // at bend 0.
    if (c > 0.0) {
        ScaleFrameRow(m, 0, grow * (1.0 - c * (1.0 - k.x)));
        ScaleFrameRow(m, 1, 1.0 - c * (1.0 - k.y));
        ScaleFrameRow(m, 2, 1.0 - c * (1.0 - k.z));
        SetFrameRow(m, 3, ob + Row0(m) * (back - c * double(cap.bendShift)));
    } else {
        ScaleFrameRow(m, 0, grow);
        // The x row is read after scaling, so the offset grows with the cap. A distance of 30,
        // growth 0.01 and pull-back 1/60 give scale 1.3 and offset -0.5, which moves the cap 0.65
        // with no stretch.
        SetFrameRow(m, 3, ob + Row0(m) * (back - e));
    }
    World(cap.node) = m;
}

void RySkeletonBrush::PlaceNeck() {
    static const int32_t neckBone = Row("j_kubi"), headBone = Row("j_kao");
    const M44d& a = World(neckBone);
    const M44d& b = World(headBone);
    for (int32_t i = 0; i < m_neckCount; ++i) {
        // Runs from the head side down, so the last node has t 0 and sits exactly on the neck
        // bone.
        const double t = double(1.0f - float(i + 1) / float(m_neckCount));
        const V3d o = FrameOrigin(a) * (1.0 - t) + FrameOrigin(b) * t;
        // The aim turns from the neck bone's y axis to the head bone's x axis, while the neck's x
        // axis stays the up hint for the whole chain.
        const V3d u = Row1(a) * (1.0 - t) + Row0(b) * t;
        World(m_neckStart + i) = MakeAimFrameWithUp(o, o + u, Row0(a));
    }
}

} // namespace Velkor::RySys
