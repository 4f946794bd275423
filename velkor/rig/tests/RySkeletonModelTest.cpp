// The limb solves of the humanoid solver against an independent numpy model of the leg, foot and arm
// steps, and the whole solve's invariants over random targets: bone lengths kept, a reachable end on its
// target, the bend pole in the bend plane and nothing that is not a number.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "testkit/PythonOracle.h"
#include "velkor/core/tests/VelkorTestKit.h"
#include "velkor/rig/tests/SkeletonPoseHelpers.h"
#include "velkor/rig/RySkeleton.h"
#include "velkor/rig/RySkeleton3Sebo.h"

using namespace Velkor::RySys;
using namespace rigtest;
using velkortest::Join;
using velkortest::MatrixFields;
using velkortest::Parse;

namespace {

// Each limb gets 200 cases for each of the 3 settings, so four limbs send 2400 lines to one Python
// run.
constexpr int kCasesPerSetting = 200;
// The two ends take the model's direct branches (<= 0 and >= 1), and 0.5 takes the blend between
// two frames.
constexpr double kSwitchSettings[3] = {0.0, 0.5, 1.0};

// A fixed seed makes a failing case come back on the next run. Every draw moves the one engine on,
// so a draw added to or removed from one case changes the poses of the cases after it.
struct Random {
    std::mt19937_64 engine;
    explicit Random(uint64_t seed) : engine(seed) {}
    double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(engine); }
    V3d Box(double r) { return V3d(Uniform(-r, r), Uniform(-r, r), Uniform(-r, r)); }
    // A rotation of random angles with a small translation.
    M44d Frame(double translation) {
        M44d m = MatrixFromEulerDegrees(Uniform(-180, 180), Uniform(-80, 80), Uniform(-180, 180));
        const V3d t = Box(translation);
        // Translation sits in row 3 because points are rows multiplied from the left, as in the
        // model's point function.
        m[3][0] = t.x;
        m[3][1] = t.y;
        m[3][2] = t.z;
        return m;
    }
};

// Default body lengths scaled per entry, so that no two limbs share their lengths.
SkeletonProportions RandomProportions(Random& random) {
    SkeletonProportions p = GetDefaultSkeletonProportions();
    for (double& v : p.values) v *= random.Uniform(0.8, 1.2);
    return p;
}

// Sixteen values per matrix, row by row, which the model's mat() turns back into 4 x 4; column
// order would hand the model transposed frames.
void Append(std::vector<double>& out, const M44d& m) {
    const auto f = MatrixFields(m);
    out.insert(out.end(), f.begin(), f.end());
}

void Append(std::vector<double>& out, const V3d& v) { out.insert(out.end(), {v.x, v.y, v.z}); }

// The order is that of the list leg() returns, and results are compared by position alone, so a
// name may move only together with its entry in the model. Row 0 is the right leg. An answer has
// 17 x 16 + 2 = 274 values.
const char* const kLegOutputs[2][17] = {
    {"c_mata_r", "dd_t_mata_r", "j_mata_r", "e_mata_r", "d_hiza_r_a", "d_hiza_r_b", "t_hiza_r", "j_momo_r", "j_hiza_r",
     "e_asi_r", "d_kaka_r", "TR", "TY_R", "c_kaka_r", "j_kaka_r", "j_tuma_r", "e_tuma_r"},
    {"c_mata_l", "dd_t_mata_l", "j_mata_l", "e_mata_l", "d_hiza_l_a", "d_hiza_l_b", "t_hiza_l", "j_momo_l", "j_hiza_l",
     "e_asi_l", "d_kaka_l", "TL", "TY_L", "c_kaka_l", "j_kaka_l", "j_tuma_l", "e_tuma_l"}};
const char* const kArmOutputs[2][10] = {
    {"dd_t_sako_r", "j_sako_r", "e_sako_r", "d_hiji_r_a", "d_hiji_r_b", "t_hiji_r", "j_kata_r", "j_ude_r", "e_te_r",
     "j_te_r"},
    {"dd_t_sako_l", "j_sako_l", "e_sako_l", "d_hiji_l_a", "d_hiji_l_b", "t_hiji_l", "j_kata_l", "j_ude_l", "e_te_l",
     "j_te_l"}};

// The model, written from the description of the leg, foot and arm solves. Every line is one case:
// a kind (0 leg with foot, 1 arm), then that kind's inputs; the answer is the world matrices of the
// limb's nodes and its two limb results.
const char* const kModel = R"PY(
import sys
import numpy as np
D2R = float(np.float32(0.01745329))
R2D = float(np.float32(57.29578))
PI = float(np.float32(3.1415927))

def euler(ax, ay, az):
    x, y, z = ax * D2R, ay * D2R, az * D2R
    cx, sx, cy, sy, cz, sz = np.cos(x), np.sin(x), np.cos(y), np.sin(y), np.cos(z), np.sin(z)
    m = np.identity(4)
    m[0, :3] = [cz * cy, sz * cy, -sy]
    m[1, :3] = [cz * sy * sx - sz * cx, sz * sy * sx + cz * cx, cy * sx]
    m[2, :3] = [cz * sy * cx + sz * sx, sz * sy * cx - cz * sx, cy * cx]
    return m

def axis_angle(axis, a):
    x, y, z = axis
    c, s = np.cos(a), np.sin(a)
    d = 1 - c
    m = np.identity(4)
    m[0, :3] = [c + d * x * x, d * x * y + z * s, d * x * z - y * s]
    m[1, :3] = [d * x * y - z * s, c + d * y * y, d * y * z + x * s]
    m[2, :3] = [d * x * z + y * s, d * y * z - x * s, c + d * z * z]
    return m

def unit(v):
    n = np.linalg.norm(v)
    return v if n == 0 else v / n

def T(v):
    m = np.identity(4)
    m[3, :3] = v
    return m

def point(v, m):
    return (np.append(v, 1.0) @ m)[:3]

def origin(m):
    return m[3, :3].copy()

def with_origin(m, o):
    m = m.copy()
    m[3, :3] = o
    return m

def rows(x, y, z, o):
    m = np.identity(4)
    m[0, :3], m[1, :3], m[2, :3], m[3, :3] = x, y, z, o
    return m

def aim_up(o, a, u):
    if np.linalg.norm(u) < float(np.float32(0.001)):
        u = np.array([0.0, 1.0, 0.0])
    x = a - o
    if np.linalg.norm(x) < float(np.float32(0.0001)):
        x = np.array([1.0, 0.0, 0.0])
    x = unit(x)
    z = unit(np.cross(x, u))
    return rows(x, unit(np.cross(z, x)), z, o)

def aim_side(o, a, s):
    x = unit(a - o)
    y = unit(np.cross(s, x))
    return rows(x, y, unit(np.cross(x, y)), o)

def blend(a, b, w):
    x = unit((1 - w) * a[0, :3] + w * b[0, :3])
    yb = (1 - w) * a[1, :3] + w * b[1, :3]
    z = unit(np.cross(x, yb))
    m = a.copy()
    m[0, :3], m[1, :3], m[2, :3] = x, unit(np.cross(z, x)), z
    m[3, :3] = (1 - w) * a[3, :3] + w * b[3, :3]
    return m

def limit_reach(soft, p, o, L):
    if not soft:
        return 0.0, p
    d = L * float(np.float32(0.99))
    v = p - o
    r = np.linalg.norm(v)
    if r <= d:
        return 0.0, p
    x = r - d
    m = d + (L - d) * (1 - 1 / (2 * x + 1))
    return (x * x * 0.25 if x <= 1 else min(x - 0.75, 1.5)), o + unit(v) * m

def two_bone(root, l1, l2, target, pole, sign):
    inv = np.linalg.inv(root)
    t, p = point(target, inv), point(pole, inv)
    dist = min(max(np.linalg.norm(t), abs(l1 - l2)), l1 + l2)
    x = unit(t)
    z = unit(np.cross(x, p))
    y = unit(np.cross(z, x))
    t = x * dist
    c = (dist * dist + l1 * l1 - l2 * l2) / (2 * l1 * dist)
    a = 0.0 if c >= 1 else PI if c <= -1 else np.arccos(c)
    first = rows(x, y, z, [0, 0, 0]) @ axis_angle(z, -a if sign == 1 else a)
    joint = first[0, :3] * l1
    x2 = unit(t - joint)
    second = rows(x2, unit(np.cross(z, x2)), z, joint)
    return first @ root, second @ root

def bend_ratio(soft, upper, lower, threshold):
    if not soft or threshold >= 180:
        return 0.0
    c = np.dot(unit(upper[0, :3]), unit(lower[0, :3]))
    a = (0.0 if c >= 1 else PI if c <= -1 else np.arccos(c)) * R2D
    r = (a - threshold) / (180 - threshold)
    return r if r > 0 else 0.0

def knee_aim(E, F):
    R = origin(E)
    Fl = point(F, np.linalg.inv(E))
    d = np.linalg.norm(R - F)
    U = point(np.array([-Fl[1] / d, 1.0, 0.0]), E)
    M = (R + F) * 0.5
    return aim_up(M, F, U - M)

def pole_point(C, Kt, frame, switch):
    A = aim_side(C, Kt, frame[2, :3])
    f = point(Kt, np.linalg.inv(A))
    return C + A[0, :3] * (f[0] * switch)

class Reader:
    def __init__(self, values):
        self.v, self.i = values, 0
    def take(self, n):
        out = np.array(self.v[self.i:self.i + n])
        self.i += n
        return out
    def one(self):
        return self.take(1)[0]
    def mat(self):
        return self.take(16).reshape(4, 4)

def leg(r):
    root, P, F = r.mat(), r.take(3), r.take(3)
    o, hipLen, kosiLen = r.take(3), r.one(), r.one()
    hipPole, kneePole, kneeSwitch, thighLocal = r.take(3), r.take(3), r.one(), r.mat()
    L1, L2, soft, threshold = r.one(), r.one(), r.one(), r.one()
    footSwitch = r.one()
    n = [r.mat() for _ in range(3)]
    ln = [r.mat() for _ in range(3)]
    toeRef, toeRef2 = r.mat(), r.mat()
    heel, toeX, toeY, groundOffset, groundHeight = r.one(), r.one(), r.one(), r.one(), r.one()
    clamp, inSkeleton, scaleY, translationY, right = r.one(), r.one(), r.one(), r.one(), r.one()
    H = with_origin(euler(45, -90, 45), o) @ root
    Q = point(np.array([0.0, -20 * hipLen, 0.0]), H)
    w = unit((2 * Q + F) / 3 - origin(H))
    dd = with_origin(H, origin(H) + w)
    K = point(hipPole, dd)
    jm = aim_side(origin(H), K, H[2, :3])
    E = T([hipLen, 0, 0]) @ jm
    R = origin(E)
    ka = knee_aim(E, F)
    thigh = thighLocal @ ka
    rest = np.array([P[0] + o[2], P[1] - kosiLen - o[0] - hipLen - L1, P[2] - o[0] - 5])
    Kt = rest + kneePole
    C = point(np.array([0.0, 0.0, -5.0]), thigh)
    pole = pole_point(C, Kt, thigh, kneeSwitch)
    excess, F2 = limit_reach(soft, F, R, L1 + L2)
    upper, lower = two_bone(E, L1, L2, F2, pole, 0)
    bend = bend_ratio(soft, upper, lower, threshold)
    ankle = T([L2, 0, 0]) @ lower
    wn = n[0]
    wn = n[1] @ wn
    wn = n[2] @ wn
    lnc = ln[0] @ ankle
    lnc = ln[1] @ lnc
    lnc = ln[2] @ lnc
    G = wn if footSwitch <= 0 else lnc if footSwitch >= 1 else blend(wn, lnc, footSwitch)
    e = origin(ankle)
    df = with_origin(G, e)
    tr = toeRef @ df
    ty = toeRef2 @ tr
    a1 = (-90, 90, -90) if right else (90, 90, 90)
    ck = with_origin(euler(*a1) @ G, e)
    jk = with_origin(euler(0, 0, -32.5) @ ck, e)
    B = euler(0, 0, 32.5) @ (T([heel, 0, 0]) @ jk)
    m = origin(ty)
    if clamp:
        g = groundHeight + toeY + groundOffset
        if not inSkeleton and scaleY != 0:
            g -= translationY / scaleY
        m[1] = max(m[1], g)
    jt = aim_side(origin(B), m, B[2, :3])
    et = with_origin(jt, origin(jt) + jt[0, :3] * toeX)
    return [H, dd, jm, E, ka, T(rest), T(Kt), upper, lower, ankle, df, tr, ty, ck, jk, jt, et], excess, bend

def arm(r):
    chest, P, F = r.mat(), r.take(3), r.take(3)
    o, collar, follows = r.take(3), r.one(), r.one()
    collarPole, elbowPole, elbowSwitch, chestLen, upperLocal = r.take(3), r.take(3), r.one(), r.one(), r.mat()
    L1, L2, soft, threshold, right = r.one(), r.one(), r.one(), r.one(), r.one()
    handSwitch = r.one()
    n = [r.mat() for _ in range(2)]
    gn = [r.mat() for _ in range(3)]
    S = with_origin(euler(-90, -90, 0), o) @ chest
    far = np.array([(1 if right else -1) * float(np.float32(8.8)) * collar, 0.0, 0.0])
    Q = point(far, S)
    if follows:
        Q = (2 * Q + F) / 3
    w = unit(Q - origin(S))
    dd = with_origin(S, origin(S) + w)
    K = point(collarPole, dd)
    js = aim_side(origin(S), K, S[2, :3])
    E = T([collar, 0, 0]) @ js
    R = origin(E)
    ea = knee_aim(E, F)
    if right:
        X, Z = o[2] + collar + L1, o[2]
    else:
        X, Z = o[2] - (collar + L1), -o[2]
    rest = np.array([P[0] + X, P[1] + chestLen + o[0], P[2] + Z - 5])
    Kt = rest + elbowPole
    T2 = upperLocal @ ea
    C2 = point(np.array([0.0, 0.0, -5.0]), T2)
    pole = pole_point(C2, Kt, T2, elbowSwitch)
    excess, F2 = limit_reach(soft, F, R, L1 + L2)
    upper, lower = two_bone(E, L1, L2, F2, pole, 1)
    bend = bend_ratio(soft, upper, lower, threshold)
    W = T([L2, 0, 0]) @ lower
    nb = n[1] @ (n[0] @ W)
    M = euler(-90, 0, 0) if right else euler(90, 180, 0)
    gc = M @ (gn[2] @ (gn[1] @ gn[0]))
    Hf = nb if handSwitch <= 0 else gc if handSwitch >= 1 else blend(nb, gc, handSwitch)
    return [dd, js, E, ea, T(rest), T(Kt), upper, lower, W, with_origin(Hf, origin(W))], excess, bend

for line in sys.stdin:
    v = list(map(float, line.split()))
    mats, excess, bend = (leg if v[0] == 0 else arm)(Reader(v[1:]))
    out = [e for m in mats for e in m.flatten()] + [excess, bend]
    print(' '.join(repr(float(e)) for e in out))
)PY";

// The text names the case in a failure message; the numbers are the solver's world matrices
// followed by the two limb results, in the model's output order.
struct Case {
    std::string what;
    std::vector<double> actual;
};

// Random targets, pole targets, chain frames and switches for one limb; the solver's inputs and its
// answer for the model.
std::string LegCase(RySkeleton& s, Random& random, bool right, double switchValue, bool variant, Case& out) {
    const char* r = right ? "r" : "l";
    auto name = [&](const char* stem) { return std::string(stem) + r; };
    // Proportions go in before ResetPose, and the targets, frames and switches after it, since the
    // reset puts the switches back to 0.
    s.SetProportions(RandomProportions(random));
    // With soft reach on, the model leaves a target alone up to 0.99 of the leg's length and
    // flattens the rest: for a leg of 5 and a target at 5.95 the overshoot is 1, the foot goes to
    // 4.95 + 0.05 x (1 - 1/3) = 4.983 and the reported excess is 0.25.
    s.SoftReach().Set(variant);
    s.SetGroundClamp(variant);
    // The clamp keeps the toe at or above ground height + toe y + ground offset - translation y /
    // scale y, for example 0.5 + 0.2 + 0.1 - 1 / 1 = -0.2. Only the y of the translation enters
    // this, so x and z stay 0.
    s.SetGroundHeight(random.Uniform(-1.0, 1.0));
    s.SetTranslation(V3d(0.0, random.Uniform(-2.0, 2.0), 0.0));
    s.ResetPose(0.0f, 0.0f);
    SetOrigin(At(s, "t_hara"), V3d(0.0, 10.5, 0.0) + random.Box(1.0));
    SetOrigin(At(s, right ? "t_asi_r" : "t_asi_l"), V3d(right ? 0.7 : -0.7, 1.0, 0.5) + random.Box(5.0));
    SetOrigin(At(s, name("t_mata_").c_str()), random.Box(2.0));
    SetOrigin(At(s, name("t_hiza_").c_str()), random.Box(3.0));
    // A switch is the y of its node's local origin. At the knee, 0 keeps the pole at -5 on the
    // thigh frame's z axis, 1 puts it on the knee target and 0.5 halfway between. At the foot it
    // goes from the n_ frames to the ln_ frames, which hang from the ankle.
    SetOrigin(At(s, name("SW_hiza_").c_str()), V3d(0.0, switchValue, 0.0));
    SetOrigin(At(s, name("SW_asi_").c_str()), V3d(0.0, switchValue, 0.0));
    At(s, name("c_momo_").c_str()).Local() = random.Frame(0.5);
    // X is replaced by the side letter. All six frames are random, so a wrong order of
    // multiplication shows; the model applies them as c x b x a.
    for (const char* stem : {"n_asi_X_a", "n_asi_X_b", "n_asi_X_c", "ln_asi_X_a", "ln_asi_X_b", "ln_asi_X_c"}) {
        std::string n = stem;
        n[n.find('X')] = r[0];
        At(s, n.c_str()).Local() = random.Frame(1.0);
    }
    At(s, right ? "TR" : "TL").Local() = random.Frame(1.0);
    At(s, right ? "TY_R" : "TY_L").Local() = random.Frame(1.0);
    SetOrigin(At(s, right ? "G_ground_r" : "G_ground_l"), random.Box(0.5));
    s.Solve(0.0f);

    // The leading 0 picks leg(), and the rest is read strictly in order, without names: a value
    // added here needs the matching take(), one() or mat() at the same place in the model.
    std::vector<double> in{0.0};
    // The pelvis end is taken from the solver as it is, so the comparison starts at the leg's root
    // and says nothing about the steps before it.
    Append(in, At(s, "e_kosi").World());
    Append(in, Origin(At(s, "t_hara").World()));
    Append(in, Origin(At(s, right ? "t_asi_r" : "t_asi_l").World()));
    Append(in, Origin(At(s, ("ofs_mata_" + std::string(r) + "_len").c_str()).Local()));
    in.push_back(At(s, ("chn_mata_" + std::string(r) + "_len").c_str()).Local()[3][0]);
    in.push_back(At(s, "chn_kosi_len").Local()[3][0]);
    Append(in, Origin(At(s, name("t_mata_").c_str()).Local()));
    Append(in, Origin(At(s, name("t_hiza_").c_str()).Local()));
    in.push_back(switchValue);
    Append(in, At(s, name("c_momo_").c_str()).Local());
    // From the two lengths and the target distance the model gets the upper bone's angle by the
    // law of cosines: lengths 3 and 4 at a distance of 5 give (25 + 9 - 16) / 30 = 0.6, about 53
    // degrees.
    in.push_back(rigtest::Length(s, name("j_momo_").c_str()));
    in.push_back(rigtest::Length(s, name("j_hiza_").c_str()));
    in.push_back(variant ? 1.0 : 0.0);
    // The bend ratio is the share of the way from this threshold to 180 degrees: with a threshold
    // of 90, a bend of 135 gives 45 / 90 = 0.5. Below the threshold, or with soft reach off, it is
    // 0.
    in.push_back(s.LegBendThreshold().Get());
    in.push_back(switchValue);
    for (const char* stem : {"n_asi_X_a", "n_asi_X_b", "n_asi_X_c", "ln_asi_X_a", "ln_asi_X_b", "ln_asi_X_c"}) {
        std::string n = stem;
        n[n.find('X')] = r[0];
        Append(in, At(s, n.c_str()).Local());
    }
    Append(in, At(s, right ? "TR" : "TL").Local());
    Append(in, At(s, right ? "TY_R" : "TY_L").Local());
    const std::string kaka = "chn_kaka_" + std::string(r) + "_len", tuma = "chn_tuma_" + std::string(r) + "_len";
    in.push_back(At(s, kaka.c_str()).Local()[3][0]);
    in.push_back(At(s, tuma.c_str()).Local()[3][0]);
    in.push_back(At(s, tuma.c_str()).Local()[3][1]);
    in.push_back(At(s, right ? "G_ground_r" : "G_ground_l").Local()[3][1]);
    in.push_back(s.GetGroundHeight());
    // The five values are the clamp flag, the in-skeleton flag, scale y, translation y and the
    // side. The second is 0, so the model takes the translation off the clamp height.
    in.insert(in.end(), {variant ? 1.0 : 0.0, 0.0, s.GetScale().y, s.GetTranslation().y, right ? 1.0 : 0.0});

    out.actual.clear();
    for (const char* n : kLegOutputs[right ? 0 : 1]) Append(out.actual, At(s, n).World());
    out.actual.push_back(s.GetLimbResult(right ? kRightLegExcess : kLeftLegExcess));
    out.actual.push_back(s.GetLimbResult(right ? kRightLegBend : kLeftLegBend));
    return Join(in);
}

// The arm's counterpart of LegCase: a random pose, one solve, then the inputs read back from the
// nodes in the order arm() takes them. Soft reach and a collarbone that follows the hand are never
// on together here.
std::string ArmCase(RySkeleton& s, Random& random, bool right, double switchValue, bool variant, Case& out) {
    const std::string r = right ? "r" : "l";
    auto name = [&](const char* stem) { return std::string(stem) + r; };
    s.SetProportions(RandomProportions(random));
    s.SoftReach().Set(variant);
    // When it follows, the model aims the collarbone at two thirds of its far point plus one third
    // of the hand target, otherwise at the far point alone. The flag sent to the model below has
    // to be negated in the same way.
    s.CollarboneFollowsHand().Set(!variant);
    s.ResetPose(0.0f, 0.0f);
    SetOrigin(At(s, "t_hara"), V3d(0.0, 10.5, 0.0) + random.Box(1.0));
    SetOrigin(At(s, "t_mune"), V3d(0.0, 14.0, 0.0) + random.Box(1.0));
    SetOrigin(At(s, right ? "t_te_r" : "t_te_l"), V3d(right ? 6.0 : -6.0, 13.7, 0.5) + random.Box(5.0));
    SetOrigin(At(s, name("t_sako_").c_str()), random.Box(2.0));
    SetOrigin(At(s, name("t_hiji_").c_str()), random.Box(3.0));
    SetOrigin(At(s, name("SW_hiji_").c_str()), V3d(0.0, switchValue, 0.0));
    SetOrigin(At(s, name("SW_te_").c_str()), V3d(0.0, switchValue, 0.0));
    At(s, name("n_hiji_").c_str()).Local() = random.Frame(0.5);
    for (const char* stem : {"n_te_", "gn_te_"})
        for (const char* letter : {"_a", "_b", "_c"}) {
            // The model takes two n_te_ frames but three gn_te_ ones, so the third n_te_ name is
            // left out here and in the list of inputs.
            if (std::string(stem) == "n_te_" && std::string(letter) == "_c") continue;
            At(s, (std::string(stem) + r + letter).c_str()).Local() = random.Frame(1.0);
        }
    s.Solve(0.0f);

    // On the three-spine solver the arms hang from e_sebo_t, on the plain one from e_mune. The
    // model needs nothing else of the spine, so one arm() serves both.
    const bool sebo = s.AsRySkeleton3Sebo() != nullptr;
    std::vector<double> in{1.0};
    Append(in, At(s, sebo ? "e_sebo_t" : "e_mune").World());
    Append(in, Origin(At(s, "t_hara").World()));
    Append(in, Origin(At(s, right ? "t_te_r" : "t_te_l").World()));
    Append(in, Origin(At(s, ("ofs_sako_" + r + "_len").c_str()).Local()));
    in.push_back(At(s, ("chn_sako_" + r + "_len").c_str()).Local()[3][0]);
    in.push_back(variant ? 0.0 : 1.0);
    Append(in, Origin(At(s, name("t_sako_").c_str()).Local()));
    Append(in, Origin(At(s, name("t_hiji_").c_str()).Local()));
    in.push_back(switchValue);
    // The chest length goes into the height of the elbow's rest point: pelvis target y + this
    // length + the x of the collarbone offset.
    in.push_back(At(s, "chn_mune_len").Local()[3][0]);
    Append(in, At(s, name("n_hiji_").c_str()).Local());
    in.push_back(rigtest::Length(s, name("j_kata_").c_str()));
    in.push_back(rigtest::Length(s, name("j_ude_").c_str()));
    in.push_back(variant ? 1.0 : 0.0);
    in.push_back(s.ArmBendThreshold().Get());
    // The side flag comes before the hand switch here, while a leg sends it last. It mirrors the
    // collarbone's far point and the elbow's rest point and picks the hand's fixed turn.
    in.push_back(right ? 1.0 : 0.0);
    in.push_back(switchValue);
    // At a switch of 0 the hand takes its axes from the two n_te_ frames on the wrist, at 1 from
    // the three gn_te_ frames, which do not depend on the arm. Its origin stays at the wrist
    // either way.
    for (const char* n : {"n_te_X_a", "n_te_X_b", "gn_te_X_a", "gn_te_X_b", "gn_te_X_c"}) {
        std::string text = n;
        text[text.find('X')] = r[0];
        Append(in, At(s, text.c_str()).Local());
    }
    out.actual.clear();
    for (const char* n : kArmOutputs[right ? 0 : 1]) Append(out.actual, At(s, n).World());
    out.actual.push_back(s.GetLimbResult(right ? kRightArmExcess : kLeftArmExcess));
    out.actual.push_back(s.GetLimbResult(right ? kRightArmBend : kLeftArmBend));
    return Join(in);
}

// Limbs 0 and 1 are the legs, 2 and 3 the arms.
void CompareWithModel(RySkeleton& skeleton, uint64_t seed, int firstLimb) {
    Random random(seed);
    std::vector<std::string> lines;
    std::vector<Case> cases;
    for (int limb = firstLimb; limb < 4; ++limb)
        for (double setting : kSwitchSettings)
            for (int i = 0; i < kCasesPerSetting; ++i) {
                Case c;
                // Even limbs are right ones, and every second case is a variant, so each setting
                // gets 100 cases with the variant's options and 100 without.
                const bool right = limb % 2 == 0, variant = i % 2 == 1;
                c.what = std::string(limb < 2 ? "leg " : "arm ") + (right ? "right" : "left") + " switch " +
                         std::to_string(setting) + " case " + std::to_string(i);
                lines.push_back(limb < 2 ? LegCase(skeleton, random, right, setting, variant, c)
                                         : ArmCase(skeleton, random, right, setting, variant, c));
                cases.push_back(std::move(c));
            }
    // All lines go to one run, which prints one answer per case in the same order, so answers[k]
    // belongs to cases[k]. A differing count stops the comparison before it starts.
    const auto answers = testkit::RunPython(kModel, lines);
    ASSERT_EQ(answers.size(), cases.size());
    // The first bad value ends its case and five bad cases end the loop, since one wrong frame
    // also spoils the nodes that hang from it.
    int mismatches = 0;
    for (size_t k = 0; k < cases.size() && mismatches < 5; ++k) {
        const auto expected = Parse(answers[k]);
        ASSERT_EQ(expected.size(), cases[k].actual.size()) << cases[k].what;
        for (size_t e = 0; e < expected.size(); ++e) {
            // The bend ratio comes from an arc cosine, which near a fully folded joint turns a rounding
            // difference of the dot product into one of about its square root.
            const double tolerance = e + 1 == expected.size() ? 1e-7 : 1e-9;
            // Written as a negated <= so that a NaN on either side, which makes the comparison
            // false, counts as a mismatch.
            if (!(std::fabs(expected[e] - cases[k].actual[e]) <= tolerance)) {
                // The matrix number indexes the output name lists: value 117 of a leg is in matrix
                // 117 / 16 = 7, j_momo_r or j_momo_l, at element 5. The two limb results follow
                // the last matrix and show as matrix 17 for a leg.
                ADD_FAILURE() << cases[k].what << " value " << e << " (matrix " << e / 16 << "): solver "
                              << cases[k].actual[e] << ", model " << expected[e];
                ++mismatches;
                break;
            }
        }
    }
}

} // namespace

TEST(VelkorRigSkeletonModel, LimbSolvesEqualTheNumpyModel) {
    RySkeleton skeleton;
    skeleton.BuildNodes();
    CompareWithModel(skeleton, 188, 0);
}

TEST(VelkorRigSkeletonModel, ThreeSpineArmsHangFromTheSpineEndAndEqualTheModel) {
    RySkeleton3Sebo skeleton;
    skeleton.BuildNodes();
    // Its legs are the humanoid solver's; the arms hang from the spine end.
    CompareWithModel(skeleton, 1188, 2);
}

namespace {

// Node names of one limb: its two bones, the node at the lower bone's far end, the frame the limb
// hangs from and its target. The last two place the pole: poleFrame's local matrix is applied
// inside the world frame of aim.
struct Limb {
    const char* upper;
    const char* lower;
    const char* end;
    const char* root;
    const char* target;
    const char* aim;
    const char* poleFrame;
};
constexpr Limb kLimbs[4] = {
    {"j_kata_r", "j_ude_r", "e_te_r", "e_sako_r", "t_te_r", "d_hiji_r_a", "n_hiji_r"},
    {"j_kata_l", "j_ude_l", "e_te_l", "e_sako_l", "t_te_l", "d_hiji_l_a", "n_hiji_l"},
    {"j_momo_r", "j_hiza_r", "e_asi_r", "e_mata_r", "t_asi_r", "d_hiza_r_a", "c_momo_r"},
    {"j_momo_l", "j_hiza_l", "e_asi_l", "e_mata_l", "t_asi_l", "d_hiza_l_a", "c_momo_l"},
};

} // namespace

namespace {

void ExpectInvariantsOverRandomPoses(RySkeleton& skeleton, uint64_t seed) {
    skeleton.BuildNodes();
    skeleton.SetProportions(GetDefaultSkeletonProportions());
    Random random(seed);
    int reachable = 0;
    for (int pose = 0; pose < 1000; ++pose) {
        // The reset comes first in each pose; without it the random moves would add up over the
        // 1000 poses and carry the targets away.
        skeleton.ResetPose(0.0f, 0.0f);
        for (const char* target : {"t_hara", "t_mune", "t_te_r", "t_te_l", "t_asi_r", "t_asi_l", "t_kubi"}) {
            SkeletonNode& node = At(skeleton, target);
            SetOrigin(node, Origin(node.Local()) + random.Box(4.0));
        }
        skeleton.Solve(0.0f);
        const std::string what = "pose " + std::to_string(pose);
        // A failed ASSERT returns from this function, so the distances below are not measured on
        // NaN and the later poses are not tried.
        for (const auto& node : skeleton.GetNodes())
            for (double v : MatrixFields(node->World()))
                ASSERT_TRUE(std::isfinite(v)) << what << " node " << node->GetName().ToStdString();
        const V3d pelvis = Origin(At(skeleton, "t_hara").World());
        const V3d yaw = Origin(At(skeleton, "y_ang").World());
        // The yaw node stands under the pelvis target with the same x and z, so plain equality
        // holds. Its height is the float 0.001 widened to double, which is not the double 0.001.
        EXPECT_EQ(yaw, V3d(pelvis.x, double(0.001f), pelvis.z)) << what;
        if (skeleton.AsRySkeleton3Sebo()) {
            const char* spine[] = {"j_sebo_b", "j_sebo_m", "j_sebo_t", "e_sebo_t"};
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR((Origin(At(skeleton, spine[i + 1]).World()) - Origin(At(skeleton, spine[i]).World())).length(),
                            rigtest::Length(skeleton, spine[i]), 1e-9)
                    << what << " " << spine[i];
        }
        for (const Limb& limb : kLimbs) {
            const M44d& upper = At(skeleton, limb.upper).World();
            const M44d& lower = At(skeleton, limb.lower).World();
            const double l1 = rigtest::Length(skeleton, limb.upper), l2 = rigtest::Length(skeleton, limb.lower);
            const V3d root = Origin(At(skeleton, limb.root).World());
            const V3d end = Origin(At(skeleton, limb.end).World());
            // These three checks hold for any target, in reach or not: the bones turn but keep
            // their lengths.
            EXPECT_NEAR((Origin(upper) - root).length(), 0.0, 1e-9) << what << " " << limb.upper;
            EXPECT_NEAR((Origin(lower) - Origin(upper)).length(), l1, 1e-9) << what << " " << limb.upper;
            EXPECT_NEAR((end - Origin(lower)).length(), l2, 1e-9) << what << " " << limb.lower;
            const V3d target = Origin(At(skeleton, limb.target).World());
            const double reach = (target - root).length();
            // Two bones reach from |l1 - l2| to l1 + l2: lengths 3 and 2 cover distances 1 to 5.
            // The margin leaves out targets right at the limits. The check needs soft reach off,
            // and this function does not turn it on; with it, a reach past 0.99 of the full length
            // is cut short.
            if (reach > std::fabs(l1 - l2) + 1e-6 && reach < l1 + l2 - 1e-6) {
                ++reachable;
                EXPECT_NEAR((end - target).length(), 0.0, 1e-9) << what << " " << limb.end;
            }
            // The switches are 0 after ResetPose: the pole is 5 units behind the aim frame's pole frame.
            const M44d poleFrame = At(skeleton, limb.poleFrame).Local() * At(skeleton, limb.aim).World();
            const V3d pole = TransformPoint(V3d(0.0, 0.0, -5.0), poleFrame);
            // The bend plane's normal: the upper bone's z axis, across both bones.
            const V3d normal(upper[2][0], upper[2][1], upper[2][2]);
            // A dot product of 0 puts a point in the plane through the root with this normal. The
            // middle joint, the end and the pole are tested in turn, so the limb bends in the
            // plane that the pole asks for.
            EXPECT_NEAR(normal.dot(Origin(lower) - root), 0.0, 1e-9) << what << " " << limb.upper;
            EXPECT_NEAR(normal.dot(end - root), 0.0, 1e-9) << what << " " << limb.lower;
            EXPECT_NEAR(normal.dot(pole - root), 0.0, 1e-9) << what << " " << limb.upper << " pole";
        }
    }
    // 1000 poses of 4 limbs give 4000 tries; without a lower bound the target check above could
    // pass without ever having run.
    EXPECT_GT(reachable, 1000);
}

} // namespace

TEST(VelkorRigSkeletonModel, AThousandRandomPosesKeepEveryBoneLength) {
    RySkeleton skeleton;
    ExpectInvariantsOverRandomPoses(skeleton, 4188);
}

// Here the helper also measures the three spine bones, which it skips for the plain solver.
TEST(VelkorRigSkeletonModel, AThousandRandomThreeSpinePosesKeepEveryBoneLength) {
    RySkeleton3Sebo skeleton;
    ExpectInvariantsOverRandomPoses(skeleton, 5188);
}
