// The three-spine solver's follow modes: this skeleton posed after a reference of other proportions by
// carrying the reference's pose over as targets, rescaled by the chain-length ratios of the two bodies.
#include <cmath>

#include "velkor/rig/RySkeleton3Sebo.h"

namespace Velkor::RySys {

namespace {

// Below this a reference length (or toe height sum) gives the ratio 1 (the weight 0.5).
constexpr double kLengthFloor = 1e-9;
// Held back from the scaling in FollowOnGround: taken off the toe height before the ratio is
// applied and added again after it.
constexpr double kGroundLift = double(0.45f);
constexpr double kHeelSine = double(0.5372995734214783);

// Index 0 is the right side and anything else the left, so initialisers must list the right node
// first.
struct Sided {
    int32_t r, l;
    int32_t operator[](int side) const { return side == 0 ? r : l; }
};

// Node indices by name, resolved once.
struct FollowNodes {
    int32_t hip = RySkeleton::Row("j_kosi"), hipEnd = RySkeleton::Row("e_kosi"), pelvis = RySkeleton::Row("t_hara"),
            chest = RySkeleton::Row("t_mune"), neckTarget = RySkeleton::Row("t_kubi"), neck = RySkeleton::Row("j_kubi"),
            eye = RySkeleton::Row("t_eye"), spineLower = RySkeleton::Row("j_sebo_b"),
            spineMiddle = RySkeleton::Row("j_sebo_m"), spineTop = RySkeleton::Row("j_sebo_t");
    Sided hipJoint{RySkeleton::Row("j_mata_r"), RySkeleton::Row("j_mata_l")};
    Sided thigh{RySkeleton::Row("j_momo_r"), RySkeleton::Row("j_momo_l")};
    Sided shin{RySkeleton::Row("j_hiza_r"), RySkeleton::Row("j_hiza_l")};
    Sided heel{RySkeleton::Row("j_kaka_r"), RySkeleton::Row("j_kaka_l")};
    Sided toe{RySkeleton::Row("j_tuma_r"), RySkeleton::Row("j_tuma_l")};
    Sided foot{RySkeleton::Row("t_asi_r"), RySkeleton::Row("t_asi_l")};
    Sided hand{RySkeleton::Row("t_te_r"), RySkeleton::Row("t_te_l")};
    Sided collar{RySkeleton::Row("j_sako_r"), RySkeleton::Row("j_sako_l")};
    Sided upperArm{RySkeleton::Row("j_kata_r"), RySkeleton::Row("j_kata_l")};
    // Chain lengths.
    int32_t kosi = RySkeleton::Row("chn_kosi_len"), mune = RySkeleton::Row("chn_mune_len"),
            kubi = RySkeleton::Row("chn_kubi_d_len"), kao = RySkeleton::Row("chn_kao_d_len");
    Sided sako{RySkeleton::Row("chn_sako_r_len"), RySkeleton::Row("chn_sako_l_len")};
    Sided sakoOffset{RySkeleton::Row("ofs_sako_r_len"), RySkeleton::Row("ofs_sako_l_len")};
    Sided kata{RySkeleton::Row("chn_kata_r_len"), RySkeleton::Row("chn_kata_l_len")};
    Sided mata{RySkeleton::Row("chn_mata_r_len"), RySkeleton::Row("chn_mata_l_len")};
    Sided mataOffset{RySkeleton::Row("ofs_mata_r_len"), RySkeleton::Row("ofs_mata_l_len")};
    Sided momo{RySkeleton::Row("chn_momo_r_len"), RySkeleton::Row("chn_momo_l_len")};
    Sided kaka{RySkeleton::Row("chn_kaka_r_len"), RySkeleton::Row("chn_kaka_l_len")};
    Sided tuma{RySkeleton::Row("chn_tuma_r_len"), RySkeleton::Row("chn_tuma_l_len")};
};

const FollowNodes& Nodes() {
    static const FollowNodes nodes;
    return nodes;
}

double Lx(const Skeleton& s, int32_t index) { return s.GetNode(index)->Local()[3][0]; }
double Ly(const Skeleton& s, int32_t index) { return s.GetNode(index)->Local()[3][1]; }

// Shin, thigh, hip chain and heel of the right side: the standing height modes 1 and 2 scale by.
double StandingLength(const Skeleton& s) {
    const FollowNodes& n = Nodes();
    return Ly(s, n.momo.r) + Lx(s, n.momo.r) + Lx(s, n.kosi) + Lx(s, n.kaka.r);
}

// Hip joint, thigh, shin and heel of the right leg: the result of modes 1 and 2.
double RightLegLength(const Skeleton& s) {
    const FollowNodes& n = Nodes();
    return Lx(s, n.mata.r) + Lx(s, n.momo.r) + Ly(s, n.momo.r) + Lx(s, n.kaka.r);
}

double Ratio(double own, double reference) { return std::fabs(reference) < kLengthFloor ? 1.0 : own / reference; }

// The free rotation nodes carried over, in order; y_ang (25) only where the mode says.
constexpr int32_t kYawNode = 25;
// These are row numbers of the rig node table, so inserting or moving a row there means
// renumbering here. Right and left arm nodes lie 15 rows apart (66 and 81), leg nodes 24 (93 and
// 117).
constexpr int32_t kCopiedRotations[] = {37, 38, 39, 40, 46, 47, 41, 42, 43, 50, 51, 66, 81, 67, 68, 69, 70, 71, 82,
                                        83, 84, 85, 86, 93, 117, 97, 98, 99, 108, 109, 110, 121, 122, 123, 132, 133, 134};
const char* const kSwitches[] = {"SW_asi_l", "SW_asi_r", "SW_te_l", "SW_te_r", "SW_hiji_l",
                                 "SW_hiji_r", "SW_hiza_l", "SW_hiza_r", "SW_kubi"};

} // namespace

// World positions built around a base point, before the displacement is added. In the pairs, 0 is
// right and 1 left. spineEnd and hipJoint are stepping stones for the other points and are not
// written as targets.
struct RySkeleton3Sebo::FollowPoint {
    V3d hip, chest, spineEnd, neck, eye;
    V3d hipJoint[2], foot[2], hand[2];
};

// Returns 0 and poses nothing when the reference is not a three-spine solver, when either node set
// is unbuilt or when the mode is unknown. Otherwise the result is the ratio the chosen mode
// reports. keepPlace matters to modes 0 and 2 alone.
double RySkeleton3Sebo::FollowReference(bool keepPlace, float time) {
    Skeleton* reference = GetReferenceSkeleton();
    RySkeleton* humanoid = reference ? reference->AsRySkeleton() : nullptr;
    RySkeleton3Sebo* sebo = humanoid ? humanoid->AsRySkeleton3Sebo() : nullptr;
    if (!sebo || !NodesBuilt() || !sebo->NodesBuilt()) return 0.0;
    const int32_t place = keepPlace ? 1 : 0;
    switch (m_followMode.Get()) {
    case 0: return FollowScaled(place, *sebo, time);
    case 1: return FollowOnGround(place, *sebo, time);
    case 2: return FollowTargets(place, *sebo, time);
    case 3: return FollowFromRightFoot(place, *sebo, time);
    default: return 0.0;
    }
}

// Rebuilds the reference's pose with this body's lengths: directions come from r's world axes,
// lengths from this skeleton's chain nodes. r must already be evaluated at the wanted time. The
// chest is measured from base, so that point holds only where base is r's own pelvis position.
RySkeleton3Sebo::FollowPoint RySkeleton3Sebo::FollowCommon(const RySkeleton3Sebo& r, const V3d& base) const {
    const FollowNodes& n = Nodes();
    auto pos = [&r](int32_t i) { return FrameOrigin(r.World(i)); };
    auto axis = [&r](int32_t i) { return FrameRow(r.World(i), 0); };
    FollowPoint p;
    p.hip = base;
    // The reference's hip orientation, moved to the far end of this body's hip chain, so that the
    // own hip joint offsets turn with the reference's hips.
    M44d k = r.World(n.hip);
    SetFrameRow(k, 3, base + axis(n.hip) * LocalOffset(n.kosi).x);
    for (int s = 0; s < 2; ++s) {
        p.hipJoint[s] = TransformPoint(LocalOffset(n.mataOffset[s]), k);
        const double legRatio = Ratio(LocalOffset(n.momo[s]).x + LocalOffset(n.momo[s]).y,
                                      r.LocalOffset(n.momo[s]).x + r.LocalOffset(n.momo[s]).y);
        // The leg is scaled as one vector from thigh to foot: with an own thigh plus shin of 8
        // against the reference's 10, a foot 9 away from the thigh is placed 7.2 away.
        p.foot[s] = p.hipJoint[s] + axis(n.hipJoint[s]) * LocalOffset(n.mata[s]).x +
                    (pos(n.foot[s]) - pos(n.thigh[s])) * legRatio;
    }
    p.chest = base + (pos(n.chest) - base) * Ratio(LocalOffset(n.mune).x, r.LocalOffset(n.mune).x);
    p.spineEnd = base + axis(n.spineLower) * BoneLength(n.spineLower) + axis(n.spineMiddle) * BoneLength(n.spineMiddle) +
                 axis(n.spineTop) * BoneLength(n.spineTop);
    p.neck = p.spineEnd + (pos(n.neckTarget) - pos(n.neck)) * Ratio(LocalOffset(n.kubi).x, r.LocalOffset(n.kubi).x);
    // Unlike the neck, the eye target keeps the reference's distance unscaled.
    p.eye = p.spineEnd + (pos(n.eye) - pos(n.neck));
    M44d f = r.World(n.spineTop);
    SetFrameRow(f, 3, p.spineEnd);
    for (int s = 0; s < 2; ++s) {
        const V3d shoulder = TransformPoint(LocalOffset(n.sakoOffset[s]), f);
        const double armRatio = Ratio(LocalOffset(n.kata[s]).x + LocalOffset(n.kata[s]).y,
                                      r.LocalOffset(n.kata[s]).x + r.LocalOffset(n.kata[s]).y);
        p.hand[s] = shoulder + axis(n.collar[s]) * LocalOffset(n.sako[s]).x +
                    (pos(n.hand[s]) - pos(n.upperArm[s])) * armRatio;
    }
    return p;
}

// These targets are all children of PROTO in the rig node table, so one displacement d fits them
// all. Only the translation row is replaced.
void RySkeleton3Sebo::WriteFollowTargets(const FollowPoint& p, const V3d& d, bool withEye) {
    const FollowNodes& n = Nodes();
    auto put = [this](int32_t i, const V3d& v) { SetFrameRow(Node(i).Local(), 3, v); };
    put(n.pelvis, p.hip + d);
    put(n.chest, p.chest + d);
    put(n.neckTarget, p.neck + d);
    for (int s = 0; s < 2; ++s) {
        put(n.foot[s], p.foot[s] + d);
        put(n.hand[s], p.hand[s] + d);
    }
    if (withEye) put(n.eye, p.eye + d);
}

// These nodes do not hang from PROTO directly, so their local offset is carried over instead of a
// world position, scaled by the x length ratio of the chain paired with each below.
void RySkeleton3Sebo::FollowAimTargets(const RySkeleton3Sebo& r) {
    const FollowNodes& n = Nodes();
    auto scaled = [this, &r](const char* name, double ratio) {
        const int32_t i = Row(name);
        SetFrameRow(Node(i).Local(), 3, r.LocalOffset(i) * ratio);
    };
    auto lx = [this, &r](int32_t chain) { return Ratio(LocalOffset(chain).x, r.LocalOffset(chain).x); };
    scaled("t_mata_r", lx(n.mata.r));
    scaled("t_mata_l", lx(n.mata.l));
    scaled("t_hiji_r", lx(n.kata.r));
    scaled("t_hiji_l", lx(n.kata.l));
    scaled("t_hiza_r", lx(n.momo.r));
    scaled("t_hiza_l", lx(n.momo.l));
    scaled("t_sebo", lx(n.mune));
    scaled("t_m_sebo", lx(n.mune));
    scaled("dir_kao", lx(n.kao));
    scaled("upv_kao", lx(n.kao));
    scaled("TY_R", lx(n.tuma.r));
    scaled("TY_L", lx(n.tuma.l));
}

// The switch nodes' translations are copied without a ratio, unlike the aim targets.
// UpdateFreeNodes comes last, once the copied locals are in place.
void RySkeleton3Sebo::FollowSwitchesAndRotations(const RySkeleton3Sebo& r, bool switches, bool yaw) {
    if (switches)
        for (const char* name : kSwitches) {
            const int32_t i = Row(name);
            SetFrameRow(Node(i).Local(), 3, r.LocalOffset(i));
        }
    if (yaw) CopyNodeLocal(kYawNode, r);
    for (int32_t i : kCopiedRotations) CopyNodeLocal(i, r);
    UpdateFreeNodes(0.0f);
}

double RySkeleton3Sebo::FollowScaled(int32_t keepPlace, RySkeleton3Sebo& r, float time) {
    const FollowNodes& n = Nodes();
    // Read before any target is rewritten, as keepPlace needs the place where this body stood.
    const V3d before = FrameOrigin(World(n.hip));
    r.Evaluate(time);
    auto height = [&n](const RySkeleton3Sebo& s) {
        return s.LocalOffset(n.kaka.r).x * kHeelSine + s.LocalOffset(n.momo.r).y + s.LocalOffset(n.momo.r).x +
               s.LocalOffset(n.kosi).x + s.LocalOffset(n.tuma.r).y;
    };
    const double k = Ratio(height(*this), height(r));
    const V3d h = FrameOrigin(r.World(n.pelvis));
    // Without keepPlace the pelvis target ends at h * k: a height of 10 with k 0.9 gives d.y -1
    // and a target at 9. With it, d carries the target to the hip's former position.
    const V3d d = (keepPlace & 0xFF) == 0 ? h * k - h : before - h;
    WriteFollowTargets(FollowCommon(r, h), d, true);
    FollowAimTargets(r);
    FollowSwitchesAndRotations(r, true, true);
    return k;
}

double RySkeleton3Sebo::FollowOnGround(int32_t, RySkeleton3Sebo& r, float time) {
    const FollowNodes& n = Nodes();
    r.Evaluate(time);
    const double k1 = Ratio(StandingLength(*this), StandingLength(r));
    const V3d h = FrameOrigin(r.World(n.pelvis));
    const FollowPoint p = FollowCommon(r, h);
    double reach[2];
    // The height at which this body's leg would end at the heel if its hips were at h: each own
    // length times the y part of the matching reference axis.
    for (int s = 0; s < 2; ++s)
        reach[s] = p.hipJoint[s].y + LocalOffset(n.mata[s]).x * r.World(n.hipJoint[s])[0][1] +
                   LocalOffset(n.momo[s]).x * r.World(n.thigh[s])[0][1] +
                   LocalOffset(n.momo[s]).y * r.World(n.shin[s])[0][1] +
                   LocalOffset(n.kaka[s]).x * r.World(n.heel[s])[0][1];
    const double yr = r.World(n.toe.r)[3][1], yl = r.World(n.toe.l)[3][1];
    // The lower toe counts more: heights of 1 right and 3 left give w 0.75, so the blended height
    // is 0.75 * 1 + 0.25 * 3 = 1.5.
    const double w = std::fabs(yl + yr) < kLengthFloor ? 0.5 : 1.0 - yr / (yl + yr);
    // With that 1.5 and a k1 of 0.8 the wanted height is (1.5 - 0.45) * 0.8 + 0.45 = 1.29;
    // subtracting the reach, blended with the same weights, gives the vertical shift.
    const V3d d(k1 * h.x - h.x, (w * yr + (1.0 - w) * yl - kGroundLift) * k1 + kGroundLift - (w * reach[0] + (1.0 - w) * reach[1]),
                k1 * h.z - h.z);
    WriteFollowTargets(p, d, true);
    FollowAimTargets(r);
    FollowSwitchesAndRotations(r, true, false);
    return Ratio(RightLegLength(*this), RightLegLength(r));
}

// Works as FollowScaled does, but scales by StandingLength and leaves the eye, the aim targets,
// the switches and the yaw node untouched. The result is the right leg ratio, not the k2 used for
// the displacement.
double RySkeleton3Sebo::FollowTargets(int32_t keepPlace, RySkeleton3Sebo& r, float time) {
    const FollowNodes& n = Nodes();
    const V3d before = FrameOrigin(World(n.hip));
    r.Evaluate(time);
    const double k2 = Ratio(StandingLength(*this), StandingLength(r));
    const V3d h = FrameOrigin(r.World(n.pelvis));
    const V3d d = (keepPlace & 0xFF) == 0 ? h * k2 - h : before - h;
    WriteFollowTargets(FollowCommon(r, h), d, false);
    FollowSwitchesAndRotations(r, false, false);
    return Ratio(RightLegLength(*this), RightLegLength(r));
}

// Places the scaled right foot first, works up the leg to the hips and then down to the left foot,
// so the right foot decides where the body stands.
double RySkeleton3Sebo::FollowFromRightFoot(int32_t, RySkeleton3Sebo& r, float time) {
    const FollowNodes& n = Nodes();
    r.Evaluate(time);
    auto axis = [&r](int32_t i) { return FrameRow(r.World(i), 0); };
    const double ratio = Ratio(LocalOffset(n.momo.r).y + LocalOffset(n.momo.r).x,
                               r.LocalOffset(n.momo.r).y + r.LocalOffset(n.momo.r).x);
    const V3d rf = FrameOrigin(r.World(n.foot.r));
    // Only the height above the reference's tuma y is scaled: 1.2 over 1.0 with a ratio of 0.5 and
    // an own tuma y of 0.6 gives 0.7.
    const V3d footR(rf.x * ratio, (rf.y - r.LocalOffset(n.tuma.r).y) * ratio + LocalOffset(n.tuma.r).y, rf.z * ratio);
    const M44d& hipEnd = r.World(n.hipEnd);
    const V3d offsetR = TransformDirection(LocalOffset(n.mataOffset.r), hipEnd);
    const V3d offsetL = TransformDirection(LocalOffset(n.mataOffset.l), hipEnd);
    const V3d hip = footR - (axis(n.shin.r) * LocalOffset(n.momo.r).y + axis(n.thigh.r) * LocalOffset(n.momo.r).x +
                             axis(n.hipJoint.r) * LocalOffset(n.mata.r).x + offsetR + axis(n.hip) * LocalOffset(n.kosi).x);
    const V3d footL = hip + axis(n.hip) * LocalOffset(n.kosi).x + offsetL + axis(n.hipJoint.l) * LocalOffset(n.mata.l).x +
                      axis(n.thigh.l) * LocalOffset(n.momo.l).x + axis(n.shin.l) * LocalOffset(n.momo.l).y;
    FollowPoint p = FollowCommon(r, hip);
    // FollowCommon measured the chest from base, which here is this body's hip, so the chest is
    // taken again from the reference's own pelvis.
    p.chest = hip + (FrameOrigin(r.World(n.chest)) - FrameOrigin(r.World(n.pelvis))) *
                        Ratio(LocalOffset(n.mune).x, r.LocalOffset(n.mune).x);
    p.foot[0] = footR;
    p.foot[1] = footL;
    // The points are final already, hence no displacement.
    WriteFollowTargets(p, V3d(0.0, 0.0, 0.0), false);
    FollowSwitchesAndRotations(r, true, true);
    return ratio;
}

} // namespace Velkor::RySys
