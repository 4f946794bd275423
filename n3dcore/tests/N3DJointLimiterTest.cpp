/*
 * Checks the limiters that push a joint's rotation back into its allowed twist range and swing
 * region. Tables of settings configure nodes, rotations go through the limiter in place, and the
 * larger tests judge the outcome in one of two ways: against a float64 model in Python that
 * repeats the limiting from the node's cached limits, or by reading the limited rotation back.
 * Their cases are collected as text lines and checked together after the loops, with a parallel
 * list telling which case a line came from. Smaller tests cover range classification, degenerate
 * input, node trees and a chain too deep for recursion.
 */
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include <pthread.h>

#include "n3dcore/scene/N3DJointFrame.h"
#include "n3dcore/scene/N3DJointLimits.h"
#include "n3dcore/scene/N3DNode.h"
#include "n3dcore/tests/N3DLimitReadBack.h"
#include "testkit/PythonOracle.h"

using namespace N3DCore;

namespace {

// One limiter configuration, filled by position in the tables, so the order of the fields matters.
// x is the twist range, y and z are the swing ranges, all in radians. Equal ends fix an axis. A
// first end above the second wraps through the half turn: {2.5, -2.5} allows 2.5 .. pi and -pi ..
// -2.5.
struct Setting {
    // Not owned: the text has to outlive the setting, which matters where a name is built at run
    // time.
    const char* what;
    int32_t code, type;
    bool freeX, freeY, freeZ;
    N3DFloatPair x, y, z;
    // True limits the swing by the four planes of a rectangle, false by an ellipse.
    bool rect;
};

// Free, fixed, hinges, rectangle, ellipse and wrapping twist ranges, in several joint frames.
const Setting kSettings[] = {
    {"free", 0, 0, true, true, true, {-3.1415927f, 3.1415927f}, {-1, 1}, {-1, 1}, true},
    {"y free", 292, 0, false, true, false, {-1, 1}, {-1, 1}, {-0.5f, 0.5f}, true},
    {"fixed swing", 0, 0, true, false, false, {0, 0}, {0.3f, 0.3f}, {-0.2f, -0.2f}, true},
    {"fixed swing, twist range", 517, 3, false, false, false, {-0.5f, 0.8f}, {0.3f, 0.3f}, {-0.2f, -0.2f}, true},
    {"fixed swing, one twist", 0, 3, false, false, false, {0.4f, 0.4f}, {-0.6f, -0.6f}, {0.1f, 0.1f}, true},
    {"hinge z", 0, 0, true, false, false, {0, 0}, {0, 0}, {-1, 0.7f}, true},
    {"hinge z, twist range", 292, 3, false, false, false, {-0.3f, 0.3f}, {0, 0}, {-0.4f, 1.3f}, true},
    {"hinge y, wrapping twist", -352, 0, false, false, false, {2.5f, -2.5f}, {-0.6f, 1.2f}, {0, 0}, true},
    {"rectangle", 0, 3, false, false, false, {-1, 1}, {-0.8f, 0.6f}, {-0.5f, 1.0f}, true},
    {"rectangle, framed", 1537, 0, true, false, false, {0, 0}, {-1.2f, 0.4f}, {-0.7f, 0.9f}, true},
    {"ellipse", 0, 0, false, false, false, {-1, 1}, {-0.8f, 0.6f}, {-0.5f, 1.0f}, false},
    {"ellipse, other way", -352, 3, true, false, false, {0, 0}, {-1.2f, 1.0f}, {-0.3f, 0.4f}, false},
    {"ellipse, wrapping twist", 1028, 0, false, false, false, {2.0f, -2.0f}, {-0.5f, 0.9f}, {-1.1f, 0.6f}, false},
    {"z fixed off zero", 0, 0, true, false, false, {0, 0}, {-1, 1}, {0.1f, 0.1f}, true},
};

// Leaves the node ready for limiting: the ranges go in last, through SetLimitAreaAngles, and
// Describe can print the cached limits straight afterwards. A test that changes a free flag later
// has to refresh the cache itself; some tests replace the rotation type or the frame code
// afterwards without doing so.
void Configure(N3DNode& n, const Setting& s) {
    n.anglereferencetype = s.code;
    n.anglelimitrottype = s.type;
    n.isanglelimitfreex = s.freeX;
    n.isanglelimitfreey = s.freeY;
    n.isanglelimitfreez = s.freeZ;
    n.SetLimitAreaAngles(&s.x, &s.y, &s.z, s.rect);
}

// Four independent normal values have no preferred direction, so after normalizing them the
// rotations are spread evenly over all orientations, large turns included.
Quatf RandomRotation(std::mt19937& gen) {
    std::normal_distribution<float> g;
    Quatf q(g(gen), g(gen), g(gen), g(gen));
    return q.normalized();
}

// A plane keeps the directions v with a*v.x + b*v.y + c*v.z - d >= 0; the model reads the four
// numbers in this order.
void Put(std::ostream& o, const N3DLimitPlane& p) { o << ' ' << p.a << ' ' << p.b << ' ' << p.c << ' ' << p.d; }

// Writes the node's settings and cached limits as 63 numbers that the model picks out by position:
// code and type at 0 and 1, free flags at 2 .. 4, ranges at 5 .. 10, the two area flags at 11 and
// 12, twist values from 13, swing values from 20, planes from 27 and corners from 51. Adding or
// moving a value here means changing the indices in the script too.
std::string Describe(const N3DNode& n) {
    std::ostringstream o;
    // Nine significant digits carry a float through text without loss, so the model starts from
    // the very limits the limiter used.
    o.precision(9);
    const N3DNode::LimitCache& L = n.limits;
    o << n.anglereferencetype << ' ' << n.anglelimitrottype << ' ' << int(n.isanglelimitfreex) << ' '
      << int(n.isanglelimitfreey) << ' ' << int(n.isanglelimitfreez);
    for (const N3DFloatPair* p : {&n.anglelimitx, &n.anglelimity, &n.anglelimitz}) o << ' ' << p->first << ' ' << p->second;
    o << ' ' << int(n.isanglelimitarearect) << ' ' << int(L.areaOrientation);
    // Two groups of seven in the same order: lower end, upper end, middle of the excluded part,
    // then sine and cosine of each end. The script slices them as T and H and uses one
    // classification for both.
    for (float v : {L.xMin, L.xMax, L.xMiddle, L.sinXMin, L.cosXMin, L.sinXMax, L.cosXMax, L.swingMin, L.swingMax,
                    L.swingMiddle, L.sinSwingMin, L.cosSwingMin, L.sinSwingMax, L.cosSwingMax})
        o << ' ' << v;
    // Six planes of four numbers each. The script relies on lower before upper and y before z, and
    // finds the two ellipse boundaries at places 4 and 5.
    for (const N3DLimitPlane* p : {&L.yLower, &L.yUpper, &L.zLower, &L.zUpper, &L.boundary[0], &L.boundary[1]}) Put(o, *p);
    for (const V3f& c : L.corners) o << ' ' << c.x << ' ' << c.y << ' ' << c.z;
    return o.str();
}

// The limiters of the joint frame, written from their description in float64. A case whose outcome
// hangs on a comparison closer than the float rounding is reported "near" instead of a result.
const char* kModel = R"PY(
import sys, math
K = 0.9999994999999525
s2 = math.sqrt(0.5)
COLS = {292: ((1, 1), (0, 1), (2, -1)), 352: ((1, 1), (0, -1), (2, 1)), 517: ((2, 1), (1, 1), (0, -1)),
        577: ((2, 1), (1, -1), (0, 1)), 1028: ((0, -1), (1, 1), (2, -1)), 1312: ((1, -1), (0, 1), (2, 1)),
        1380: ((1, -1), (0, -1), (2, -1)), 1537: ((2, -1), (1, 1), (0, 1)), 1605: ((2, -1), (1, -1), (0, -1))}
margins = []
def less(a, b):
    margins.append(abs(a - b))
    return a < b
def mm(a, b):
    return [[a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j] for j in range(3)] for i in range(3)]
def dot(a, b): return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]
def unit(v):
    n = math.sqrt(dot(v, v)); return [v[0] / n, v[1] / n, v[2] / n]
def perm(code):
    p = [[0.0] * 3 for _ in range(3)]
    for k, (src, sign) in enumerate(COLS[abs(code)]): p[src][k] = float(sign)
    return p if code > 0 else [list(r) for r in zip(*p)]
def reorient(m, code):
    return m if code == 0 or abs(code) not in COLS else mm(m, perm(code))
def afd(s, c):
    k = 1.1107208
    if less(s, c):
        return s * k if not less(s, -c) else c * k - math.pi / 2
    if not less(s, -c): return math.pi / 2 - c * k
    return math.pi - s * k if s > 0 else -s * k - math.pi
def classify(lo, hi, mid, d):
    if hi == lo: return -1
    if hi > lo and hi <= mid:
        return (-1 if less(d, lo) else 0) if less(d, hi) else (1 if less(d, mid) else -1)
    if hi > lo:
        return (1 if less(d, mid) else -1) if less(d, lo) else (0 if less(d, hi) else 1)
    return (0 if less(d, hi) else 1) if less(d, mid) else (-1 if less(d, lo) else 0)
def side(p, v): return p[0] * v[0] + p[1] * v[1] + p[2] * v[2] - p[3]
def allowed(p, v): return not less(side(p, v), 0)
def twist_matrix(ts, tc): return [[1, 0, 0], [0, tc, ts], [0, -ts, tc]]
def swing_matrix(sy, sz):
    t1, t2 = math.tan(sy / 2), math.tan(sz / 2)
    k = 2 / (t1 * t1 + t2 * t2 + 1)
    return [[k - 1, t2 * k, -t1 * k], [-t2 * k, 1 - t2 * t2 * k, t1 * t2 * k], [t1 * k, t1 * t2 * k, 1 - t1 * t1 * k]]
def swing_to(w, h, o):
    g = (1 - w) / (h * h + o * o) if w < -0.9 else 1 / (w + 1)
    return [[w, h, o], [-h, w + o * o * g, -h * o * g], [-o, -h * o * g, w + h * h * g]]
def half_turn(v): return v[0] < 0 and v[1] * v[1] + v[2] * v[2] < 1e-8
def unit_pair(s, c):
    n = math.hypot(s, c)
    return (s / n, c / n) if n > 0 else (0.0, 1.0)
def read_twist(m, rt):
    u = m[0][0]
    vy, vz = (-m[1][0], -m[2][0]) if rt == 3 else (m[0][1], m[0][2])
    if u >= -0.9:
        g = 1 / (u + 1)
        return [u, vy, vz], (m[1][2] - m[2][1]) * g, (m[2][2] + m[1][1]) * g
    if half_turn([u, vy, vz]): return [u, vy, vz], 0.0, 1.0
    g = (1 - u) / (vy * vy + vz * vz)
    return ([u, vy, vz],) + unit_pair((m[1][2] - m[2][1]) * g, (m[2][2] + m[1][1]) * g)
def edge(v, p, of_y, a0, a1, corner):
    f = v[0] * p[0] + v[2] * p[2] if of_y else v[0] * p[0] + v[1] * p[1]
    dd = 1 - p[3] * p[3]
    if not less(abs(f), K) or dd <= 0: return corner
    # Near the plane's normal the single-precision form loses its digits to the cancellation in 1 - f².
    margins.append((1 - f * f) * 1e-2)
    g = f - math.sqrt((1 - f * f) / dd) * p[3]
    q = unit([v[0] - p[0] * g, v[1], v[2] - p[2] * g] if of_y else [v[0] - p[0] * g, v[1] - p[1] * g, v[2]])
    return q if not half_turn(q) and allowed(a0, q) and allowed(a1, q) else None
def sides(v, P):
    a = -1 if less(side(P[0], v), 0) else 1 if less(side(P[1], v), 0) else 0
    b = -1 if less(side(P[2], v), 0) else 1 if less(side(P[3], v), 0) else 0
    return a, b
def yedge(v, P, C, a): return None if a == 0 else edge(v, P[0] if a < 0 else P[1], True, P[2], P[3], C[0] if a < 0 else C[2])
def zedge(v, P, C, b): return None if b == 0 else edge(v, P[2] if b < 0 else P[3], False, P[0], P[1], C[3] if b < 0 else C[1])
def rect(v, P, C):
    a, b = sides(v, P)
    if a == 0 and b == 0 and not half_turn(v): return v
    r = yedge(v, P, C, a)
    if r is None: r = zedge(v, P, C, b)
    if r is not None: return r
    best, d = 0, dot(C[0], v)
    for i in range(1, 4):
        if less(d, dot(C[i], v)): best, d = i, dot(C[i], v)
    return C[best]
def ellipse(v, P, C, sel):
    a, b = sides(v, P)
    if not half_turn(v) and ((a == 0 and b == 0) or allowed(P[4], v) or allowed(P[5], v)): return v
    r = zedge(v, P, C, b) if sel else yedge(v, P, C, a)
    if r is not None: return r
    best, chosen, mm_ = -2.0, 0, 0
    for i in (0, 1):
        p = P[4 + i]; m = dot(p, v)
        val = math.sqrt(max(0, (1 - m * m) * (1 - p[3] * p[3]))) + m * p[3]
        if less(best, val): best, chosen, mm_ = val, i, m
    p = P[4 + chosen]
    dd = 1 - p[3] * p[3]
    if not less(abs(mm_), K) or dd <= 0:
        return C[(0 if chosen == 0 else 2) if sel else (3 if chosen == 0 else 1)]
    margins.append((1 - mm_ * mm_) * 1e-2)
    g = mm_ - math.sqrt((1 - mm_ * mm_) / dd) * p[3]
    return unit([v[0] - p[0] * g, v[1] - p[1] * g, v[2] - p[2] * g])
def clamp_twist(fx, T, ts, tc):
    if fx: return ts, tc
    c = classify(T[0], T[1], T[2], afd(ts, tc))
    if c == 1: return T[5], T[6]
    if c == -1: return T[3], T[4]
    return ts, tc
def clamp_hinge(H, hs, hc):
    c = classify(H[0], H[1], H[2], afd(hs, hc))
    if c == 1: return H[5], H[6]
    if c == -1: return H[3], H[4]
    return hs, hc
def limit(S, m):
    code, rt, fx, fy, fz = int(S[0]), int(S[1]), S[2], S[3], S[4]
    x, y, z = S[5:7], S[7:9], S[9:11]
    rectflag, sel = S[11], S[12]
    T, H = S[13:20], S[20:27]
    P = [S[27 + 4 * i:31 + 4 * i] for i in range(6)]
    C = [S[51 + 3 * i:54 + 3 * i] for i in range(4)]
    if fy: return m
    fixy, fixz = y[0] == y[1], (not fz) and z[0] == z[1]
    m = reorient(m, code)
    if fixy:
        if fz: return reorient(m, -code)
        if fixz:
            S_ = swing_matrix(y[0], z[0])
            if not fx and x[0] == x[1]: ts, tc = T[3], T[4]
            else:
                _, ts, tc = read_twist(m, rt); ts, tc = clamp_twist(fx, T, ts, tc)
            Tm = twist_matrix(ts, tc)
            out = mm(S_, Tm) if rt == 3 else mm(Tm, S_)
        elif y[0] != 0: out = m
        else:
            # Near the hinge axis the angles hang on the last digits of the parts across it.
            margins.append((1 - m[0][2] ** 2) * 1e-3)
            hs, hc = unit_pair(m[0][1], m[0][0])
            ts, tc = unit_pair(m[1][2], m[2][2])
            ts, tc = clamp_twist(fx, T, ts, tc); hs, hc = clamp_hinge(H, hs, hc)
            out = [[hc, hs, 0], [-hs * tc, hc * tc, ts], [hs * ts, -hc * ts, tc]]
    elif fz: out = m
    elif fixz:
        if z[0] != 0: out = m
        else:
            margins.append((1 - m[0][1] ** 2) * 1e-3)
            hs, hc = unit_pair(-m[0][2], m[0][0])
            ts, tc = unit_pair(-m[2][1], m[1][1])
            ts, tc = clamp_twist(fx, T, ts, tc); hs, hc = clamp_hinge(H, hs, hc)
            out = [[hc, 0, -hs], [hs * ts, tc, hc * ts], [hs * tc, -ts, hc * tc]]
    else:
        v, ts, tc = read_twist(m, rt)
        w = rect(v, P, C) if rectflag else ellipse(v, P, C, sel)
        ts, tc = clamp_twist(fx, T, ts, tc)
        Tm = twist_matrix(ts, tc); S_ = swing_to(*w)
        out = mm(S_, Tm) if rt == 3 else mm(Tm, S_)
    return reorient(out, -code)
def twist_ok(S, m):
    # The limited rotation's twist lies inside its range, a rectangle's axis on the allowed side.
    code, rt, fx, fy, fz = int(S[0]), int(S[1]), S[2], S[3], S[4]
    y, z = S[7:9], S[9:11]
    if fy: return 1
    fixy, fixz = y[0] == y[1], (not fz) and z[0] == z[1]
    if fixy: kind = None if fz else ('swing' if fixz else ('hz' if y[0] == 0 else None))
    elif fz: kind = None
    elif fixz: kind = 'hy' if z[0] == 0 else None
    else: kind = 'cone'
    if kind is None: return 1
    m = reorient(m, code)
    if kind == 'hz':
        c = 1 / math.sqrt(1 - m[0][2] ** 2); ts, tc = c * m[1][2], c * m[2][2]
    elif kind == 'hy':
        c = 1 / math.sqrt(1 - m[0][1] ** 2); ts, tc = -c * m[2][1], c * m[1][1]
    else:
        v, ts, tc = read_twist(m, rt)
    ok = 1
    if not fx:
        T = S[13:20]
        d = math.atan2(ts, tc)
        lo, hi = math.atan2(T[3], T[4]), math.atan2(T[5], T[6])
        span = (hi - lo) % (2 * math.pi)
        if (d - lo) % (2 * math.pi) > span + 1e-4 and (lo - d) % (2 * math.pi) > 1e-4: ok = 0
    if kind == 'cone' and S[11]:
        for i in range(4):
            if side(S[27 + 4 * i:31 + 4 * i], v) < -1e-5: ok = 0
    return ok
for line in sys.stdin:
    w = [float(t) for t in line.split()]
    S, m, got = w[:63], [w[63:66], w[66:69], w[69:72]], [w[72:75], w[75:78], w[78:81]]
    margins.clear()
    out = limit(S, m)
    if margins and min(margins) < 2e-5:
        print("near"); continue
    print(" ".join(repr(v) for r in out for v in r), twist_ok(S, got))
)PY";

} // namespace

// Sends 2000 random rotations through each of the 14 settings, 28000 cases in all. The model
// receives the cached planes, corners, sines and cosines as data, so the comparison is about the
// limiting itself and not about how the cache is derived from the ranges.
TEST(N3DJointLimiters, AgreeWithAFloat64Model) {
    std::mt19937 gen(1041);
    std::vector<std::string> lines;
    std::vector<M33f> results;
    std::vector<size_t> settingOf;
    // nodes[k] belongs to kSettings[k]; settingOf keeps that index for each line, so a result
    // finds its node and its name again.
    N3DNode nodes[std::size(kSettings)];
    for (size_t k = 0; k < std::size(kSettings); ++k) Configure(nodes[k], kSettings[k]);
    for (int i = 0; i < 2000; ++i) {
        const M33f m = RandomRotation(gen).toMatrix33();
        for (size_t k = 0; k < std::size(kSettings); ++k) {
            // Limiting works in place, and the line needs the rotation both before and after: the
            // model limits the first and examines the second.
            M33f limited = m;
            EXPECT_EQ(LimitJointRotation33(&nodes[k], limited), 0);
            std::ostringstream line;
            line.precision(9);
            line << Describe(nodes[k]);
            for (int e = 0; e < 9; ++e) line << ' ' << m[e / 3][e % 3];
            for (int e = 0; e < 9; ++e) line << ' ' << limited[e / 3][e % 3];
            lines.push_back(line.str());
            results.push_back(limited);
            settingOf.push_back(k);
        }
    }
    const auto answers = testkit::RunPython(kModel, lines);
    ASSERT_EQ(answers.size(), lines.size());
    size_t near = 0;
    std::vector<int> changed(std::size(kSettings), 0);
    for (size_t i = 0; i < answers.size(); ++i) {
        const char* what = kSettings[settingOf[i]].what;
        // The model gives up where a comparison was closer than 2e-5, since float and double may
        // then take different branches and land on different ends of a range. Such cases are
        // counted but not compared.
        if (answers[i] == "near") {
            ++near;
            continue;
        }
        std::istringstream words(answers[i]);
        double want[9];
        // Last number of the answer, computed from the limiter's own result and not from the
        // model's: 1 if the twist, and for a rectangle also the swung axis, lies within the
        // limits.
        int inside = 0;
        for (double& v : want) words >> v;
        words >> inside;
        // Limiting a rotation that is already limited must leave it where it is. A result just
        // outside an edge, or one read back differently from how it was composed, would move again
        // here.
        M33f again = results[i];
        LimitJointRotation33(&nodes[settingOf[i]], again);
        // ASSERT ends the test at the first wrong value, where EXPECT could print nine lines for
        // each of thousands of cases.
        for (int e = 0; e < 9; ++e) {
            ASSERT_NEAR(results[i][e / 3][e % 3], want[e], 1e-5) << what << " case " << i << " value " << e;
            ASSERT_NEAR(again[e / 3][e % 3], results[i][e / 3][e % 3], 1e-5) << what << " case " << i << ": limiting twice";
        }
        EXPECT_EQ(inside, 1) << what << " case " << i << ": outside its twist range or cone";
    }
    // Allows at most one case in fifty, fewer than 560 of the 28000. Otherwise the model could
    // skip its way to a pass.
    EXPECT_LT(near, answers.size() / 50) << "too many cases on a rounding boundary";
    std::printf("%zu of %zu cases on a rounding boundary\n", near, answers.size());
    // Each limiter with a region must move some of the random rotations, the free ones none.
    std::mt19937 again(1041);
    for (int i = 0; i < 50; ++i) {
        // The generator has the seed used above and RandomRotation keeps no state between calls,
        // so these are the first 50 of the 2000 rotations.
        const M33f m = RandomRotation(again).toMatrix33();
        for (size_t k = 0; k < std::size(kSettings); ++k) {
            M33f limited = m;
            LimitJointRotation33(&nodes[k], limited);
            // The tolerance ignores the rounding of a rotation that is taken apart and composed
            // again without being limited.
            if (!limited.equalWithAbsError(m, 1e-5f)) ++changed[k];
        }
    }
    for (size_t k = 0; k < std::size(kSettings); ++k) {
        const std::string what = kSettings[k].what;
        // The third name has a fixed z away from 0 beside a y range. That is neither a hinge nor a
        // cone, and such a joint is left alone.
        if (what == "free" || what == "y free" || what == "z fixed off zero") {
            EXPECT_EQ(changed[k], 0) << what;
        } else {
            EXPECT_GT(changed[k], 10) << what;
        }
    }
}

// The side is -1 for a value taken to the lower end, 0 for one inside and 1 for one taken to the
// upper end. mid lies in the excluded part and decides between the ends. For 0.5 .. 2.5 with mid
// -1.6, the value -2 lies below mid and goes to 2.5, across the half turn, while -1 lies above it
// and goes to 0.5.
TEST(N3DJointLimiters, ClassifyRangeCases) {
    struct Case {
        float lo, hi, mid, value;
        int side;
        float clamped;
    } cases[] = {
        {-1, 1, 3.1415927f, 0.5f, 0, 0.5f},   {-1, 1, 3.1415927f, 2, 1, 1},    {-1, 1, 3.1415927f, -2, -1, -1},
        {2.5f, -2.5f, 0, 3, 0, 3},            {2.5f, -2.5f, 0, 1, -1, 2.5f},   {2.5f, -2.5f, 0, -1, 1, -2.5f},
        {2.5f, -2.5f, 0, -3, 0, -3},          {0.5f, 0.5f, -2.6f, 0.5f, -1, 0.5f},
        // A range whose excluded middle lies below it.
        {0.5f, 2.5f, -1.6f, 3, 1, 2.5f},      {0.5f, 2.5f, -1.6f, -2, 1, 2.5f},  {0.5f, 2.5f, -1.6f, -1, -1, 0.5f},
        {0.5f, 2.5f, -1.6f, 1, 0, 1},
    };
    for (const Case& c : cases) {
        N3DAngleRange r;
        r.min = c.lo;
        r.max = c.hi;
        r.middle = c.mid;
        // No case expects -99, so a call that leaves the output unwritten shows up, also for
        // values inside the range, which must be handed through unchanged.
        float clamped = -99;
        EXPECT_EQ(ClassifyRange(r, c.value, &clamped), c.side) << c.lo << " " << c.hi << " " << c.value;
        EXPECT_EQ(clamped, c.clamped) << c.lo << " " << c.hi << " " << c.value;
        // The output is optional; the side must not depend on it.
        EXPECT_EQ(ClassifyRange(r, c.value, nullptr), c.side);
    }
}

TEST(N3DJointLimiters, TheEdgeCases) {
    std::mt19937 gen(1042);
    // A free y axis is never limited, whatever the other settings.
    for (const Setting& s : kSettings) {
        N3DNode n;
        Configure(n, s);
        // The flag changes after Configure has set the ranges, so the cached limits have to be
        // refreshed before the node is used.
        n.isanglelimitfreey = true;
        n.UpdateJointLimitCache();
        for (int i = 0; i < 20; ++i) {
            const M33f m = RandomRotation(gen).toMatrix33();
            M33f limited = m;
            LimitJointRotation33(&n, limited);
            // Exact equality: with y free the matrix must come back without any rounding.
            EXPECT_EQ(limited, m) << s.what;
        }
    }
    // A single twist value under a fixed swing is forced.
    N3DNode fixed;
    // Rows are picked from the table by position, here and in the tests below: 4 is the single
    // twist, 5 a hinge about z, 7 a hinge about y, 8 the rectangle. A row inserted above them
    // would silently change what these tests cover.
    Configure(fixed, kSettings[4]);
    M33f want;
    SwingTwistToMatrix33(V3f(0.4f, -0.6f, 0.1f), want, 0, 3);
    for (int i = 0; i < 10; ++i) {
        M33f m = RandomRotation(gen).toMatrix33();
        LimitJointRotation33(&fixed, m);
        EXPECT_TRUE(m.equalWithAbsError(want, 1e-6f));
    }
    // A direction inside the rectangle's four planes stays.
    N3DNode cone;
    Configure(cone, kSettings[8]);
    V3f out;
    // The y part of the swung axis comes from the z swing and its z part from the negated y swing,
    // so this direction means about 0.1 rad of each, well inside -0.8 .. 0.6 and -0.5 .. 1.0.
    const V3f inside = V3f(1, 0.1f, -0.1f).normalized();
    // The return value tells whether the direction was moved: 0 for kept, 1 for clamped.
    EXPECT_EQ(ClampToRectCone(inside, out, cone.limits), 0);
    EXPECT_EQ(out, inside);
    EXPECT_EQ(ClampToEllipticCone(inside, out, cone.limits, false), 0);
    EXPECT_EQ(out, inside);
    // Outside on both axes: z = 0.8 means a y swing of -2 atan 0.8, about -1.35, below -0.8, and y
    // = 0.6 means a z swing of about 1.08, above 1.0.
    EXPECT_EQ(ClampToRectCone(V3f(0, 0.6f, 0.8f), out, cone.limits), 1);
    for (const N3DLimitPlane* p : {&cone.limits.yLower, &cone.limits.yUpper, &cone.limits.zLower, &cone.limits.zUpper})
        EXPECT_GE(p->a * out.x + p->b * out.y + p->c * out.z - p->d, -1e-6f);
}

TEST(N3DJointLimiters, DegenerateHingesAndPlanesStaySafe) {
    // Twist axis on the hinge axis: neither the hinge angle nor the twist can be read, so each is taken as
    // no turn and then limited, and the rotation ends in the hinge's plane.
    N3DNode hz;
    Configure(hz, kSettings[5]);
    // The x row points along z, so the entries that give the hinge angle, m[0][1] and m[0][0], are
    // both 0, and so are m[1][2] and m[2][2] for the twist. Normalizing either pair would divide
    // by zero.
    const M33f onZ(0, 0, 1, 0, 1, 0, -1, 0, 0);
    M33f m = onZ;
    LimitJointRotation33(&hz, m);
    EXPECT_EQ(m, M33f()) << "no hinge turn and no twist, both inside the ranges";
    N3DNode hy;
    Configure(hy, kSettings[7]);
    // Row 7 has a joint frame of its own. Without it, the entries of onY are the ones the hinge
    // limiter reads.
    hy.anglereferencetype = 0;
    const M33f onY(0, 1, 0, -1, 0, 0, 0, 0, 1);
    m = onY;
    LimitJointRotation33(&hy, m);
    M33f twist;
    // The assumed twist 0 is equally far from 2.5 and -2.5, and the tie goes to the range's first
    // end. The hinge angle 0 lies inside -0.6 .. 1.2 and stays, so only the twist of 2.5 remains.
    SwingTwistToMatrix33(V3f(2.5f, 0, 0), twist, 0, 0);
    EXPECT_TRUE(m.equalWithAbsError(twist, 1e-6f)) << "no twist lies outside 2.5 .. -2.5: the nearer end";

    // A plane of zero width (|d| = 1) gives its corner instead of dividing by zero.
    N3DNode::LimitCache c;
    // With a zero normal the side value is just -d: -1 for yLower, so every direction lies outside
    // it, and +1 for the other three, which then never object. The limiter must therefore take the
    // yLower edge, and as 1 - d*d is 0 there, it answers with corners[0].
    c.yLower = N3DLimitPlane{0, 0, 0, 1};
    c.yUpper = N3DLimitPlane{0, 0, 0, -1};
    c.zLower = N3DLimitPlane{0, 0, 0, -1};
    c.zUpper = N3DLimitPlane{0, 0, 0, -1};
    c.corners[0] = V3f(1, 0, 0);
    c.corners[2] = V3f(0, 1, 0);
    V3f out;
    EXPECT_EQ(ClampToRectCone(V3f(0, 0.6f, 0.8f), out, c), 1);
    EXPECT_EQ(out, V3f(1, 0, 0));
    // Neither boundary admits (0.6, 0.8, 0): both give 0 - 1 = -1. With the last argument true the
    // z edges are tried first, but both z planes admit the direction. The two boundaries then tie,
    // the first one wins, and its zero width leads to corners[0] again. corners[3] would be the
    // answer for the other orientation.
    c.boundary[0] = N3DLimitPlane{0, 0, 1, 1};
    c.boundary[1] = N3DLimitPlane{0, 0, -1, 1};
    c.corners[3] = V3f(0, 0, 1);
    EXPECT_EQ(ClampToEllipticCone(V3f(0.6f, 0.8f, 0), out, c, true), 1);
    EXPECT_TRUE(std::isfinite(out.x) && std::isfinite(out.y) && std::isfinite(out.z));
    EXPECT_EQ(out, V3f(1, 0, 0));
}

// Covers the functions that work on more than one rotation: the walk over a tree, the search for a
// skeleton node, and the limiting of a world space rotation as seen from the parent.
TEST(N3DJointLimiters, TreesAndWorldMatrices) {
    std::unique_ptr<N3DNode> root(new N3DNode);
    auto* child = new N3DNode;
    auto* leaf = new N3DNode;
    // AddChild hands the node over to its parent, so child and leaf are freed together with root.
    root->AddChild(child);
    child->AddChild(leaf);
    Configure(*child, kSettings[8]);
    // Every node's rotation is stored again, also where nothing limits it: the unnormalised ones show it.
    for (N3DNode* n : {root.get(), leaf}) n->SetRotation(Quatf(2, 0.4f, -1, 0.2f));
    child->SetRotation(Quatf(2, 0.4f, -1, 0.2f).normalized());
    EXPECT_EQ(ApplyJointAngleLimits(root.get()), 0);
    for (N3DNode* n : {root.get(), leaf}) EXPECT_NEAR(n->rotquat.length(), 1.0f, 1e-6);
    // The walk has to give the limited node the same rotation as limiting its matrix directly.
    M33f expected = Quatf(2, 0.4f, -1, 0.2f).normalized().toMatrix33();
    LimitJointRotation33(child, expected);
    EXPECT_TRUE(child->GetLocalRotationMatrix().equalWithAbsError(expected, 1e-5f));

    EXPECT_FALSE(HasSkeletonNode(root.get()));
    // The flag sits on the deepest node, so the search has to go below the root's own children.
    leaf->isskeleton = true;
    EXPECT_TRUE(HasSkeletonNode(root.get()));
    EXPECT_FALSE(HasSkeletonNode(nullptr));

    // In the parent's frame: R becomes N⁻¹·limit(N·R·W⁻¹)·W.
    child->SetTranslation(V3f(0, 1, 0));
    root->SetRotation(Quatf(0.9f, 0.1f, 0.3f, 0.2f).normalized());
    M44f r = Quatf(0.2f, 0.9f, -0.4f, 0.1f).normalized().toMatrix44();
    // With row vectors the left factor acts first: N·R is the child's world matrix after the turn
    // R, and W⁻¹ takes it back into the parent's frame, where the joint's limits apply.
    // Multiplying by N⁻¹ and W afterwards turns the limited matrix back into a world space turn.
    const M44f n = child->GetWorldMatrix(), w = root->GetWorldMatrix();
    M44f inner = n * r * w.inverse();
    LimitJointRotation44(child, inner);
    const M44f want = n.inverse() * inner * w;
    M44f got = r;
    EXPECT_EQ(LimitWorldMatrixInParent(child, got), 0);
    EXPECT_TRUE(got.equalWithAbsError(want, 1e-5f));
    got = r;
    LimitWorldMatrixInParent(root.get(), got);
    EXPECT_EQ(got, r) << "no parent, no change";

    V3f hit;
    // The plane z = 2. The first segment climbs from z = 0 to 4 and meets it halfway, at (2, 1,
    // 2); the second stays above it from 3 to 5. Touching the plane with an end point does not
    // count as crossing.
    const N3DLimitPlane plane{0, 0, 1, 2};
    EXPECT_TRUE(SegmentPlaneIntersect(plane, V3f(1, 1, 0), V3f(3, 1, 4), hit));
    EXPECT_TRUE(hit.equalWithAbsError(V3f(2, 1, 2), 1e-6f));
    EXPECT_FALSE(SegmentPlaneIntersect(plane, V3f(0, 0, 3), V3f(1, 1, 5), hit));
    EXPECT_FALSE(SegmentPlaneIntersect(plane, V3f(0, 0, 2), V3f(1, 1, 5), hit)) << "an end on the plane";
}

namespace {

// Runs fn on a thread of its own with a stack of the given size and waits for it.
void RunOnSmallStack(size_t bytes, void (*fn)(void*), void* arg) {
    // A thread takes a single pointer, so the function and its argument travel together. The
    // struct lives on this function's stack, which is sound only because the thread is joined
    // before returning.
    struct Call {
        void (*fn)(void*);
        void* arg;
    } call{fn, arg};
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    // Has to be set before the thread is created. The call fails for sizes below the platform's
    // minimum, and the assertion then ends the helper before fn has run.
    ASSERT_EQ(pthread_attr_setstacksize(&attr, bytes), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attr,
                  [](void* p) -> void* {
                      auto* c = static_cast<Call*>(p);
                      c->fn(c->arg);
                      return nullptr;
                  },
                  &call),
              0);
    pthread_attr_destroy(&attr);
    // Waiting here also makes what fn wrote visible to the caller.
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
}

} // namespace

TEST(N3DJointLimiters, ADeepChainIsLimitedWithoutExhaustingTheStack) {
    // Deeper than a walk of one call per level can go on the small stack below.
    constexpr int kDepth = 6000;
    // 131072 bytes for 6000 levels leave about 21 bytes a level, less than a call frame takes, so
    // a walk that recurses per level would overflow.
    constexpr size_t kStack = 128 * 1024;
    // Keeps every node by depth, so that expectations, comparison and clean-up can go through the
    // chain without recursion.
    std::vector<N3DNode*> chain;
    chain.push_back(new N3DNode);
    for (int i = 1; i < kDepth; ++i) {
        auto* n = new N3DNode;
        chain.back()->AddChild(n);
        chain.push_back(n);
    }
    std::vector<Quatf> expected;
    for (int i = 0; i < kDepth; ++i) {
        N3DNode* n = chain[size_t(i)];
        // Limits the nodes 5, 102, 199 and so on, 62 of them, so the walk meets limited and
        // unlimited nodes at all depths.
        if (i % 97 == 5) Configure(*n, kSettings[8]);
        n->SetRotation(Quatf(2, 0.4f + 0.001f * float(i % 50), -1, 0.2f));
        // Taken before the walk, which overwrites rotquat. The limits must already be in place,
        // hence Configure first.
        expected.push_back(LimitedJointRotation(n, n->rotquat));
    }
    // result starts at -1, so a helper that stopped before calling the walk cannot pass for a
    // success.
    struct Run {
        N3DNode* root;
        int result;
    } run{chain[0], -1};
    // The lambda captures nothing, as it has to convert to a plain function pointer; root and
    // result go through the argument instead.
    RunOnSmallStack(kStack, [](void* p) {
        auto* r = static_cast<Run*>(p);
        r->result = ApplyJointAngleLimits(r->root);
    }, &run);
    EXPECT_EQ(run.result, 0);
    // The comparison is by bytes: the walk must store exactly what limiting the single rotation
    // gives, down to the last bit.
    int differing = 0;
    for (int i = 0; i < kDepth; ++i)
        differing += std::memcmp(&chain[size_t(i)]->rotquat, &expected[size_t(i)], sizeof(Quatf)) != 0;
    EXPECT_EQ(differing, 0);
    // Taken apart from the leaf up: deleting the root would go down the chain one call per level.
    for (int i = kDepth - 1; i > 0; --i) {
        // The node leaves its parent's list before it is deleted, so the parent keeps no pointer
        // to it.
        chain[size_t(i) - 1]->RemoveChild(chain[size_t(i)]);
        delete chain[size_t(i)];
    }
    delete chain[0];
}

namespace {

// Every limiter kind, with and without a twist range.
const Setting kRegions[] = {
    {"fixed swing", 0, 0, false, false, false, {-0.5f, 0.8f}, {0.3f, 0.3f}, {-0.2f, -0.2f}, true},
    {"fixed swing, free twist", 0, 0, true, false, false, {0, 0}, {-0.6f, -0.6f}, {0.1f, 0.1f}, true},
    {"hinge z", 0, 0, false, false, false, {-0.3f, 0.3f}, {0, 0}, {-1, 0.7f}, true},
    {"hinge y", 0, 0, false, false, false, {2.5f, -2.5f}, {-0.6f, 1.2f}, {0, 0}, true},
    {"rectangle of one radian", 0, 0, false, false, false, {-1, 1}, {-1, 1}, {-1, 1}, true},
    {"rectangle, free twist", 0, 0, true, false, false, {0, 0}, {-0.8f, 0.6f}, {-0.5f, 1.0f}, true},
    {"wide rectangle", 0, 0, false, false, false, {-2, 2}, {-2.8f, 2.6f}, {-2.5f, 2.9f}, true},
    {"ellipse", 0, 0, false, false, false, {-1, 1}, {-0.8f, 0.6f}, {-0.5f, 1.0f}, false},
    {"ellipse, other way", 0, 0, true, false, false, {0, 0}, {-1.2f, 1.0f}, {-0.3f, 0.4f}, false},
    {"wide ellipse", 0, 0, false, false, false, {2.0f, -2.0f}, {-2.5f, 2.2f}, {-2.0f, 2.6f}, false},
    // Ranges clamped to the widest swing, whose corners lie 7e-4 rad from the half turn.
    {"rectangle to the widest swing", 0, 0, false, false, false, {-3, 3}, {-3.2f, 3.2f}, {-3.2f, 3.2f}, true},
    {"ellipse to the widest swing", 0, 0, true, false, false, {0, 0}, {-3.2f, 3.2f}, {-3.2f, 3.2f}, false},
};

// Turns of up to a half turn in the joint frame about its y and z axes, about axes between them and about
// axes with a share of x; the half turns about axes across x also as exact matrices.
std::vector<M33f> JointFrameTurns() {
    // Holds 816 matrices in the end: 24 axes with 32 turns each, 12 exact half turns and 36 turns
    // close to a half turn.
    std::vector<M33f> turns;
    constexpr double kPi = 3.14159265358979323846;
    std::vector<V3f> axes;
    for (int k = 0; k < 12; ++k) {
        const double a = kPi * k / 6;
        axes.emplace_back(0.0f, float(std::cos(a)), float(std::sin(a)));
        axes.push_back(V3f(0.4f, float(std::cos(a)), float(std::sin(a))).normalized());
    }
    for (const V3f& axis : axes) {
        for (int i = 1; i <= 32; ++i) {
            Quatf q;
            q.setAxisAngle(axis, float(kPi * i / 32));
            turns.push_back(q.toMatrix33());
        }
        if (axis.x == 0.0f) {
            // A half turn about a unit axis a is 2·a·aᵀ - 1. Through a quaternion it would be
            // slightly off, because the float cosine of pi / 2 is not exactly 0.
            M33f half;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) half[r][c] = 2.0f * axis[r] * axis[c] - (r == c ? 1.0f : 0.0f);
            turns.push_back(half);
        }
    }
    // Within 1e-2 .. 1e-7 rad of a half turn, on either side of the limiter's threshold, with a twist.
    std::mt19937 gen(1044);
    std::normal_distribution<float> g;
    for (int i = 0; i < 36; ++i) {
        // The half turn's axis lies in the yz plane and moves on by 0.7 rad each time. near adds a
        // turn of 0.01 rad for i % 6 = 0 down to 1e-7 for i % 6 = 5, about a random axis.
        Quatf half, near, twist;
        half.setAxisAngle(V3f(0, float(std::cos(i * 0.7)), float(std::sin(i * 0.7))), float(kPi));
        near.setAxisAngle(V3f(g(gen), g(gen), g(gen)).normalized(), std::pow(10.0f, -2.0f - float(i % 6)));
        twist.setAxisAngle(V3f(1, 0, 0), g(gen));
        // Odd and even i multiply in opposite orders, so the twist comes once before and once
        // after the half turn.
        turns.push_back((i % 2 ? twist * half * near : near * half * twist).toMatrix33());
    }
    return turns;
}

} // namespace

TEST(N3DJointLimiters, NoBendUpToAHalfTurnLeavesTheLimits) {
    const std::vector<M33f> turns = JointFrameTurns();
    std::vector<std::string> lines, what;
    for (size_t k = 0; k < std::size(kRegions); ++k) {
        const Setting& s = kRegions[k];
        // Every other setting in a joint frame of its own.
        const int32_t code = k % 2 ? -1312 : 0;
        for (int32_t type : {0, 3}) {
            N3DNode n;
            Configure(n, s);
            // Replaces the table's values, so that each region is tried in both rotation types.
            n.anglelimitrottype = type;
            n.anglereferencetype = code;
            for (size_t i = 0; i < turns.size(); ++i) {
                M33f m = turns[i];
                // The turns are meant in the joint frame, and the limiter starts by reorienting
                // with code. Reorienting with -code first cancels that, so the limiter sees
                // turns[i] itself; for code 0 nothing changes.
                ReorientMatrix33(m, -code);
                LimitJointRotation33(&n, m);
                // lines and what grow together, so the label at an index names the case of the
                // line at that index.
                lines.push_back(n3dtest::LimitReadBackLine(n, m));
                what.push_back(std::string(s.what) + ", type " + std::to_string(type) + ", turn " + std::to_string(i));
            }
        }
    }
    n3dtest::ExpectEveryReadBackOk(lines, what);
}

// Bends about each swing axis, both ways, in steps of 1e-4 rad through 0.015 rad either side of the angle
// past which the point of the edge nearest a bend lies beyond the edge's corner, on the far side of the
// half turn: (limit + pi) / 2 for the limit the bend passes. Every kind of the table in both rotation
// types, and rectangles of limits 0.3 .. 1.4.
TEST(N3DJointLimiters, NoBendAroundTheSwitchAnglesLeavesTheLimits) {
    // Double, because steps of 1e-4 and sums with pi are formed before the angle is rounded to
    // float once.
    constexpr double kPi = 3.14159265358979323846;
    constexpr int kSteps = 150;
    constexpr double kStep = 1e-4;
    std::vector<Setting> settings(std::begin(kRegions), std::end(kRegions));
    std::vector<std::string> names;
    // One name for each of tenth = 3 .. 14. A reallocation would move the strings and leave the
    // c_str pointers stored in settings dangling.
    names.reserve(12);  // the settings point at them
    for (int tenth = 3; tenth <= 14; ++tenth) {
        const float limit = float(tenth) / 10.0f;
        names.push_back("rectangle of " + std::to_string(limit));
        settings.push_back({names.back().c_str(), 0, 0, false, false, false, {-1, 1}, {-limit, limit}, {-limit, limit}, true});
    }
    std::vector<std::string> lines, what;
    for (size_t k = 0; k < settings.size(); ++k) {
        const Setting& s = settings[k];
        // The axis and the limit a bend about it passes.
        const std::pair<V3f, float> bends[] = {
            {V3f(0, 1, 0), s.y.second}, {V3f(0, -1, 0), -s.y.first}, {V3f(0, 0, 1), s.z.second}, {V3f(0, 0, -1), -s.z.first}};
        for (int32_t type : {0, 3}) {
            // The added rectangles start after the table's rows and are tried in type 0 only.
            if (type == 3 && k >= std::size(kRegions)) continue;
            N3DNode n;
            Configure(n, s);
            n.anglelimitrottype = type;
            for (const auto& [axis, limit] : bends) {
                // A limit of 1 gives (1 + pi) / 2, about 2.07. Limits of 3.2 are first cut to
                // 0.001 below pi, which keeps the middle of the sweep below the half turn.
                const double middle = (double(std::min(limit, 3.1405928f)) + kPi) / 2;
                for (int i = -kSteps; i <= kSteps; ++i) {
                    const double bend = middle + i * kStep;
                    // Past pi the bend would be a shorter one the other way, towards the opposite
                    // limit. Only the sweeps centred close to pi lose steps here.
                    if (bend > kPi) continue;
                    Quatf q;
                    q.setAxisAngle(axis, float(bend));
                    M33f m = q.toMatrix33();
                    LimitJointRotation33(&n, m);
                    lines.push_back(n3dtest::LimitReadBackLine(n, m));
                    std::ostringstream turn;
                    turn << s.what << ", type " << type << ", about " << axis << " by " << bend;
                    what.push_back(turn.str());
                }
            }
        }
    }
    n3dtest::ExpectEveryReadBackOk(lines, what);
}

TEST(N3DJointLimiters, AHingeIsComposedTwistThenHingeWhateverTheRotationType) {
    // The hinge limiters read and write (hinge, twist) in one order: a twist-first node's hinge gives the
    // same rotation as a swing-first one's, whose swing about the other axis reads back as 0.
    std::mt19937 gen(1043);
    // Rows 2 and 3 are the hinges about z and y, again picked by position.
    for (const Setting& s : {kRegions[2], kRegions[3]}) {
        N3DNode first, second;
        Configure(first, s);
        Configure(second, s);
        first.anglelimitrottype = 0;
        second.anglelimitrottype = 3;
        for (int i = 0; i < 200; ++i) {
            const M33f m = RandomRotation(gen).toMatrix33();
            M33f a = m, b = m;
            LimitJointRotation33(&first, a);
            LimitJointRotation33(&second, b);
            // Exact equality: the rotation type must not enter the calculation at all, not even as
            // a different order of multiplying.
            ASSERT_EQ(a, b) << s.what << " rotation " << i;
            V3f angles;
            QuatToSwingTwist(RotationQuat(a), angles, 0, 0);
            // The hinge about y is the row whose z range starts at 0, so its z swing has to
            // vanish; for the hinge about z it is the y swing.
            ASSERT_NEAR(s.z.first == 0.0f ? angles.z : angles.y, 0.0f, 1e-5f) << s.what << " rotation " << i;
        }
    }
}

// Rectangles the tables leave out: an edge at 0, a range of no rest direction, ranges a hair wide, edges
// near the widest swing, in every joint frame and both rotation types, against random turns and turns near
// a half turn.
TEST(N3DJointLimiters, NoTurnLeavesAnOddRectangle) {
    // Each row is a y range and a z range. Ends such as 0 and 1e-6 differ, so these count as
    // ranges and not as fixed axes, however narrow they are.
    const N3DFloatPair ranges[][2] = {
        {{0.0f, 1.0f}, {-1.0f, 0.0f}},         {{0.3f, 0.9f}, {-0.8f, -0.2f}},   {{0.0f, 1e-6f}, {-0.5f, 0.5f}},
        {{-1e-6f, 1e-6f}, {-1e-6f, 1e-6f}},   {{-3.14f, 3.14f}, {-0.2f, 0.2f}}, {{2.9f, 3.14f}, {-3.14f, -2.9f}},
        {{-3.1415f, 0.0f}, {0.0f, 3.1415f}},  {{-0.0f, 0.0001f}, {-2.0f, 3.0f}}, {{1.5f, 1.6f}, {1.5f, 1.6f}},
    };
    const int32_t codes[] = {0, 292, -352, 517, -577, 1028, -1312, 1380, -1537, 1605};
    std::mt19937 gen(2941);
    std::vector<M33f> turns = JointFrameTurns();
    // Joins 300 rotations without structure to the 816 built ones.
    for (int i = 0; i < 300; ++i) turns.push_back(RandomRotation(gen).toMatrix33());
    std::vector<std::string> lines, what;
    for (size_t k = 0; k < std::size(ranges); ++k) {
        for (bool freeX : {false, true}) {
            for (int32_t type : {0, 3}) {
                // Spreads the ten codes over the cases: k = 1 takes the indices 4, 5, 7 and 8 for
                // its two types with and without a free twist.
                const int32_t code = codes[(k * 4 + type + freeX) % std::size(codes)];
                N3DNode n;
                Configure(n, {"odd", code, type, freeX, false, false, {-0.4f, 0.7f}, ranges[k][0], ranges[k][1], true});
                for (size_t i = 0; i < turns.size(); ++i) {
                    // Not turned into the joint frame first, unlike in the half turn test, so each
                    // code puts the same turns in a different place relative to the limits.
                    M33f m = turns[i];
                    LimitJointRotation33(&n, m);
                    lines.push_back(n3dtest::LimitReadBackLine(n, m));
                    what.push_back("rectangle " + std::to_string(k) + ", code " + std::to_string(code) + ", type " +
                                   std::to_string(type) + ", free twist " + std::to_string(freeX) + ", turn " +
                                   std::to_string(i));
                }
            }
        }
    }
    n3dtest::ExpectEveryReadBackOk(lines, what);
}

// Rectangles of random ranges (some reaching the widest swing, some a hair wide), in random joint frames
// and both rotation types, against random turns.
TEST(N3DJointLimiters, NoTurnLeavesARandomRectangle) {
    const int32_t codes[] = {0, 292, -352, 517, -577, 1028, -1312, 1380, -1537, 1605};
    std::mt19937 gen(2943);
    std::uniform_real_distribution<float> angle(-3.2f, 3.2f), width(0.0f, 1.0f);
    std::vector<std::string> lines, what;
    for (int k = 0; k < 120; ++k) {
        N3DFloatPair y, z;
        for (N3DFloatPair* r : {&y, &z}) {
            // Both values are drawn for every range, so the narrow ones do not shift the random
            // sequence for those that follow. Squaring w favours small widths: w = 0.5 gives 1.6
            // rad, so half of the wide ranges stay below that. The narrow ones are 1e-5 wide,
            // still many float steps at angles up to 3.2.
            const float a = angle(gen), w = width(gen);
            *r = k % 4 == 0 ? N3DFloatPair{a, a + 1e-5f} : N3DFloatPair{a, a + 6.4f * w * w};
        }
        const int32_t code = codes[size_t(k) % std::size(codes)], type = k % 2 ? 3 : 0;
        N3DNode n;
        // The twist is free for every third rectangle and limited to -0.4 .. 0.7 for the rest.
        Configure(n, {"random", code, type, k % 3 == 0, false, false, {-0.4f, 0.7f}, y, z, true});
        for (int i = 0; i < 150; ++i) {
            M33f m = RandomRotation(gen).toMatrix33();
            LimitJointRotation33(&n, m);
            lines.push_back(n3dtest::LimitReadBackLine(n, m));
            // The ranges go into the label because they are random and stand in no table a failing
            // case could be looked up in.
            what.push_back("rectangle " + std::to_string(k) + " (" + std::to_string(y.first) + ", " + std::to_string(y.second) +
                           ") x (" + std::to_string(z.first) + ", " + std::to_string(z.second) + "), turn " + std::to_string(i));
        }
    }
    n3dtest::ExpectEveryReadBackOk(lines, what);
}
