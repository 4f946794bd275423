/*
 * Checks single sweeps of the CCD solver, runs of five sweeps and whole solves against a float64
 * model in Python, then fixes joint weights, full turns and slow-down zones with hand-worked
 * numbers. The large test builds random chains, writes their local values and the goal as text
 * before anything moves, runs the C++ code and records world positions. The script gets the
 * collected lines in one go afterwards, and answer i belongs to record i, so both lists must grow
 * in step. The text is positional: a change to its writer needs the same change in the script.
 */
#include <cmath>
#include <memory>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "n3dcore/ik/N3DIkCcd.h"
#include "n3dcore/scene/N3DJointFrame.h"
#include "n3dcore/scene/N3DNode.h"
#include "testkit/PythonOracle.h"

using namespace N3DCore;

namespace {

// A random chain of joints below a root, with, for some cases, a second branch that ends in a pin.
struct Chain {
    // The top node is held here; the other node pointers are plain ones into its tree and free
    // nothing.
    std::unique_ptr<N3DNode> root;
    std::vector<N3DNode*> nodes;
    // Index into nodes of a node's parent, -1 for the root. A parent is added before its children,
    // so its index is the smaller one.
    std::vector<int> parents;
    N3DNode* effector = nullptr;
    N3DNode* pin = nullptr;
    // A pin index of -1 stands for no pin and goes to the model as it is, where a negative index
    // selects the route without a pin.
    int effectorIndex = 0, pinIndex = -1;

    // Builds the root, then a line of nodes that ends in the effector, then the optional side
    // branch. Node 0 is the root, so the effector's index equals the joints argument. With zones
    // set, the nodes get slow-down zones from -0.1 to -0.5 and from 0.1 to 0.6 on the three axes,
    // with ratios that differ by axis so that swapped axes show up in the result.
    Chain(std::mt19937& gen, int joints, bool branch, bool zones) {
        // Bones are at least 0.5 long and stiffness is at least 0.1, so the random cases have no
        // bone of zero length and no stiffness sum of zero.
        std::uniform_real_distribution<float> u(-1, 1), len(0.5f, 1.0f), stiff(0.1f, 0.9f), angle(0.0f, 0.8f);
        // Appends one node below the given parent index and returns the new node's index; -1 makes
        // it the root. Feeding the result into the next call is what grows a line of nodes.
        auto add = [&](int parent) {
            auto* n = new N3DNode;
            V3f dir(u(gen), u(gen), u(gen));
            // A draw this close to zero has no dependable direction, so the x axis stands in
            // before normalizing. The rotation axis below falls back to z for the same reason.
            if (dir.length() < 0.1f) dir = V3f(1, 0, 0);
            n->SetTranslation(parent < 0 ? V3f(u(gen), u(gen), u(gen)) : dir.normalized() * len(gen));
            Quatf q;
            V3f axis(u(gen), u(gen), u(gen));
            q.setAxisAngle(axis.length() < 0.1f ? V3f(0, 0, 1) : axis.normalized(), angle(gen));
            n->SetRotation(q);
            n->isskeleton = true;
            n->rotstiffness = stiff(gen);
            // Both angle conventions occur. The model picks its swing formulas by this same
            // number, so it is part of the text line.
            n->anglelimitrottype = gen() % 2 ? 3 : 0;
            if (zones) {
                for (N3DFloatPair* p : {&n->angledecminx, &n->angledecminy, &n->angledecminz}) *p = {-0.1f, -0.5f};
                for (N3DFloatPair* p : {&n->angledecmaxx, &n->angledecmaxy, &n->angledecmaxz}) *p = {0.1f, 0.6f};
                n->decminratio = V3f(0.3f, 0.25f, 0.35f);
                n->decmaxratio = V3f(0.4f, 0.3f, 0.2f);
            }
            if (parent < 0) {
                root.reset(n);
            } else {
                nodes[size_t(parent)]->AddChild(n);
            }
            nodes.push_back(n);
            parents.push_back(parent);
            return int(nodes.size()) - 1;
        };
        add(-1);
        int last = 0, fork = -1;
        // The fork lies at least two nodes above the effector: with 5 joints it is node 1, 2 or 3
        // while the effector is node 5, and with 3 joints it is node 1. The max keeps the divisor
        // above zero for shorter chains.
        const int forkAt = 1 + int(gen() % unsigned(std::max(1, joints - 2)));
        for (int i = 0; i < joints; ++i) {
            last = add(last);
            // The root has index 0, so last has just become i + 1 and this picks node number
            // forkAt.
            if (i + 1 == forkAt) fork = last;
        }
        effectorIndex = last;
        effector = nodes[size_t(last)];
        if (branch) {
            int b = fork;
            // Two or three extra nodes put at least one joint between the fork and the pin, so the
            // far side of the route has a joint of its own.
            const int extra = 2 + int(gen() % 2);
            for (int i = 0; i < extra; ++i) b = add(b);
            pinIndex = b;
            pin = nodes[size_t(b)];
        }
    }

    // Writes the node count and then 28 numbers per node: parent, translation, quaternion with the
    // real part first, stiffness and rotation type make 10, the six zone pairs 12 and the ratios
    // 6. The model slices its input by this count and order. The current local values are printed,
    // so the call has to come before the solver moves anything.
    std::string Describe() const {
        std::ostringstream o;
        // Nine significant digits bring a float back unchanged, so the model starts from the same
        // values as the solver.
        o.precision(9);
        o << nodes.size();
        for (size_t i = 0; i < nodes.size(); ++i) {
            const N3DNode* n = nodes[i];
            o << ' ' << parents[i] << ' ' << n->trans.x << ' ' << n->trans.y << ' ' << n->trans.z << ' ' << n->rotquat.r
              << ' ' << n->rotquat.v.x << ' ' << n->rotquat.v.y << ' ' << n->rotquat.v.z << ' ' << n->rotstiffness << ' '
              << n->anglelimitrottype;
            // Lower pair, then upper pair, axis by axis: the model finds axis a at offset 4 * a of
            // its zone numbers and that axis's two ratios at 12 + 2 * a.
            for (const N3DFloatPair* p : {&n->angledecminx, &n->angledecmaxx, &n->angledecminy, &n->angledecmaxy,
                                          &n->angledecminz, &n->angledecmaxz})
                o << ' ' << p->first << ' ' << p->second;
            for (int a = 0; a < 3; ++a) o << ' ' << n->decminratio[a] << ' ' << n->decmaxratio[a];
        }
        return o.str();
    }

    // World positions in node order, which is also the order the model prints, so index k means
    // the same node on both sides.
    std::vector<V3f> Positions() const {
        std::vector<V3f> out;
        for (N3DNode* n : nodes) out.push_back(n->GetWorldPosition());
        return out;
    }
};

// The sweep written from its description, over float64 forward kinematics of the nodes' local values.
const char* kSweepModel = R"PY(
import sys, math
import numpy as np
def qmat(w, x, y, z):
    return np.array([[1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (z * x - y * w)],
                     [2 * (x * y - z * w), 1 - 2 * (z * z + x * x), 2 * (y * z + x * w)],
                     [2 * (z * x + y * w), 2 * (y * z - x * w), 1 - 2 * (y * y + x * x)]])
def matq(m):
    R = m.T
    t = R[0][0] + R[1][1] + R[2][2]
    if t > 0:
        s = math.sqrt(t + 1) * 2; return (s / 4, (R[2][1] - R[1][2]) / s, (R[0][2] - R[2][0]) / s, (R[1][0] - R[0][1]) / s)
    if R[0][0] > R[1][1] and R[0][0] > R[2][2]:
        s = math.sqrt(1 + R[0][0] - R[1][1] - R[2][2]) * 2
        return ((R[2][1] - R[1][2]) / s, s / 4, (R[0][1] + R[1][0]) / s, (R[0][2] + R[2][0]) / s)
    if R[1][1] > R[2][2]:
        s = math.sqrt(1 + R[1][1] - R[0][0] - R[2][2]) * 2
        return ((R[0][2] - R[2][0]) / s, (R[0][1] + R[1][0]) / s, s / 4, (R[1][2] + R[2][1]) / s)
    s = math.sqrt(1 + R[2][2] - R[0][0] - R[1][1]) * 2
    return ((R[1][0] - R[0][1]) / s, (R[0][2] + R[2][0]) / s, (R[1][2] + R[2][1]) / s, s / 4)
def swingtwist(q, rt):
    w, x, y, z = q
    n = w * w + x * x
    if n <= 2.5e-7: return [0, math.pi, math.pi]
    r = 1 / n
    a = math.atan2(2 * w * x, w * w - x * x)
    if rt == 3: return [a, 2 * math.atan(r * (x * z + w * y)), 2 * math.atan(r * (w * z - x * y))]
    return [a, 2 * math.atan(r * (w * y - x * z)), 2 * math.atan(r * (x * y + w * z))]
def fromangles(a, rt):
    h, c = math.sin(a[0] / 2), math.cos(a[0] / 2)
    t1, t2 = math.tan(a[1] / 2), math.tan(a[2] / 2)
    e = 1 / math.sqrt(t1 * t1 + t2 * t2 + 1)
    y, z = (c * t1 - h * t2, c * t2 + h * t1) if rt == 3 else (c * t1 + h * t2, c * t2 - h * t1)
    return qmat(c * e, h * e, y * e, z * e)
class Tree:
    def __init__(self, w):
        n = int(w[0]); self.n = n
        self.parent, self.trans, self.local, self.stiff, self.rt, self.zones = [], [], [], [], [], []
        k = 1
        for i in range(n):
            f = w[k:k + 28]; k += 28
            self.parent.append(int(f[0])); self.trans.append(np.array(f[1:4]))
            self.local.append(qmat(*f[4:8])); self.stiff.append(f[8]); self.rt.append(int(f[9]))
            self.zones.append(f[10:28])
        self.rest = w[k:]
    def world(self, i):
        if i < 0: return np.eye(3), np.zeros(3)
        pr, pp = self.world(self.parent[i])
        return self.local[i] @ pr, self.trans[i] @ pr + pp
    def rot(self, i): return self.world(i)[0]
    def pos(self, i): return self.world(i)[1]
    def up(self, i, root):
        out = []
        while i >= 0:
            out.append(i)
            if i == root: return out
            i = self.parent[i]
        return []
    def route(self, root, frm, to):
        if to < 0:
            u = self.up(frm, root); return u[:-1], [2] * (len(u) - 1)
        u = []
        i = frm
        while i >= 0 and i != root:
            u.append(i)
            if i == to: return u, [2] * len(u)
            i = self.parent[i]
        a, b = self.up(frm, root)[::-1], self.up(to, root)[::-1]
        k = 0
        while k < len(a) and k < len(b) and a[k] == b[k]: k += 1
        nodes = a[k - 1:][::-1] + b[k:]
        return nodes, [2] * (len(a) - k + 1) + [1] * (len(b) - k)
def split_of(codes):
    if not codes: return -1, 3
    kind = 1 if codes[0] == 2 else 3
    for i in range(1, len(codes)):
        if codes[i] != codes[0]: return i - 1, 2
    return -1, kind
def joints_of(t, route, split, weighted, srt):
    js = [[route[i], split != -1 and i >= split, t.stiff[route[i]], 1.0] for i in range(1, len(route))]
    if weighted and srt: js.sort(key=lambda j: j[2])
    k = len(js)
    for i, j in enumerate(js):
        if not weighted: j[3] = 1.0
        elif not srt: j[3] = 1 / (k - i)
        else:
            s = sum(x[2] for x in js[i:]); j[3] = j[2] / s if s else 1 / (k - i)
    return js
def arc(f, t, scale):
    lf, lt = np.linalg.norm(f), np.linalg.norm(t)
    if lf == 0 or lt == 0: return np.eye(3)
    f, t = f / lf, t / lt
    axis = np.cross(f, t); s = np.linalg.norm(axis)
    if s < 1e-15: return np.eye(3)
    axis /= s
    ang = math.atan2(s, f @ t) * scale
    K = np.array([[0, -axis[2], axis[1]], [axis[2], 0, -axis[0]], [-axis[1], axis[0], 0]])
    return (np.eye(3) + math.sin(ang) * K + (1 - math.cos(ang)) * (K @ K)).T
def zones(t, r, old):
    rt = t.rt[r]
    o, nw = swingtwist(matq(old), rt), swingtwist(matq(t.local[r]), rt)
    z = t.zones[r]
    res = []
    for a in range(3):
        s1, s2, h1, h2 = z[4 * a:4 * a + 4]
        rmin, rmax = z[12 + 2 * a], z[13 + 2 * a]
        f = 1.0
        if s1 > o[a]:
            if o[a] > nw[a]:
                f = rmin if s2 > nw[a] else 1 - (o[a] - s1) / (s2 - s1); f = max(f, rmin)
        elif h1 < o[a] and o[a] < nw[a]:
            f = rmax if h2 < nw[a] else 1 - (o[a] - h1) / (h2 - h1); f = max(f, rmax)
        res.append(o[a] + (nw[a] - o[a]) * f)
    t.local[r] = fromangles(res, rt)
def setrot(t, i, m):
    # Nodes keep their rotation as a unit quaternion.
    q = np.array(matq(m)); q /= np.linalg.norm(q)
    t.local[i] = qmat(*q)
def parent_rot(t, i): return t.rot(t.parent[i]) if t.parent[i] >= 0 else np.eye(3)
def shift(t, W, r, pr):
    delta = (t.pos(r) - pr) @ parent_rot(t, W).T
    t.trans[W] = t.trans[W] - delta
def sweep(t, js, goal, weighted, kind, W, limits, decel, moving, factor):
    for r, far, stiff, weight in js:
        pr = t.pos(r)
        turn = arc(t.pos(moving) - pr, goal - pr, weight * factor if weighted else 1.0)
        old = t.local[r].copy()
        if not (kind == 3 or (kind == 2 and far)):
            P = parent_rot(t, r)
            setrot(t, r, t.local[r] @ P @ turn @ P.T)
            if limits and decel: zones(t, r, old)
            continue
        rw = t.rot(r)
        Pw = parent_rot(t, W)
        setrot(t, W, t.local[W] @ Pw @ turn @ Pw.T)
        setrot(t, r, rw @ parent_rot(t, r).T)
        shift(t, W, r, pr)
        if limits:
            if decel: zones(t, r, old)
            setrot(t, W, t.rot(W) @ t.rot(r).T @ rw @ Pw.T)
            shift(t, W, r, pr)
def run(t, rest):
    eff, pin, weighted, decel, limits, kind = [int(float(v)) for v in rest[:6]]
    goal = np.array(rest[6:9])
    route, codes = t.route(0, eff, pin)
    split, k = split_of(codes)
    if kind < 0: kind = k
    js = joints_of(t, route, split, weighted, decel)
    out = []
    for s in range(5):
        if len(route) >= 2: sweep(t, js, goal, weighted, kind, 0, limits, decel, route[0], 1.0)
        if s == 0 or s == 4: out += [v for i in range(t.n) for v in t.pos(i)]
    return out
rng = np.random.default_rng(1121)
for line in sys.stdin:
    w = [float(v) for v in line.split()[1:]]
    t = Tree(w)
    out = run(t, t.rest)
    # A run that a change in the seventh digit of the input moves visibly cannot be compared across precisions.
    p = Tree(w)
    p.trans = [v * (1 + 1e-6 * rng.uniform(-1, 1, 3)) for v in p.trans]
    q = run(p, p.rest)
    half = len(out) // 2
    chaotic = int(max(abs(a - b) for a, b in zip(out[half:], q[half:])) > 2e-5)
    print(" ".join(repr(v) for v in out), chaotic)
)PY";

} // namespace

// Runs 72 random chains. Even cases and forced ones call the sweep directly and are compared after
// one and after five sweeps; the rest go through Solve and are compared with the model's fifth
// sweep. The model works out route, joint list, turns and zones by itself, in matrices with row
// vectors, and takes nothing from the C++ results.
TEST(N3DIkCcdSweep, SweepsAndSingleRouteSolvesAgreeWithAFloat64Model) {
    std::mt19937 gen(1121);
    std::uniform_real_distribution<float> u(-1, 1);
    std::vector<std::string> lines;
    struct Record {
        std::string what;
        std::vector<V3f> one, five;
        // With kind 3 a joint on the near side of the fork is turned through the root as well,
        // which carries the pin along. The check that the pin holds must leave these cases out.
        bool solve, forcedKind3;
        std::vector<V3f> pinBefore, pinAfter;
        M33f pinRotBefore, pinRotAfter;
    };
    std::vector<Record> records;
    // weighted, decelerate (also sorts by stiffness), limits (with zones), forced kind
    struct Mode {
        bool weighted, decelerate, limits;
    } modes[] = {{false, false, false}, {true, false, false}, {true, true, true}, {true, false, true}};
    // The remainders mix the settings. Case 4 is forced to kind 3 and has a pin, since c % 9 == 4
    // implies c % 3 == 1. Case 5 is a weighted solve with 8 joints and a branch.
    for (int c = 0; c < 72; ++c) {
        const Mode& m = modes[c % 4];
        const bool branch = c % 3 != 0;
        const bool forceKind3 = c % 9 == 4;
        // Odd cases pick the second or fourth mode, so the solves are weighted and without
        // deceleration. The decelerating mode falls on even cases and is covered by direct sweeps.
        const bool solve = c % 2 == 1 && !forceKind3;
        // Zones are set just for the decelerating mode; the last mode runs with limits on and the
        // nodes' default zones.
        Chain chain(gen, 3 + c % 6, branch, m.decelerate);
        N3DNode* W = chain.root.get();
        const V3f goal = chain.effector->GetWorldPosition() + V3f(u(gen), u(gen), u(gen)) * 0.8f;
        std::ostringstream line;
        line.precision(9);
        // The model drops the leading word and reads what follows the nodes by position. A kind of
        // -1 tells it to use the one it derives from the route.
        line << "S " << chain.Describe() << ' ' << chain.effectorIndex << ' ' << chain.pinIndex << ' ' << int(m.weighted)
             << ' ' << int(m.decelerate) << ' ' << int(m.limits) << ' ' << (forceKind3 ? 3 : -1) << ' ' << goal.x << ' '
             << goal.y << ' ' << goal.z;
        lines.push_back(line.str());
        Record rec;
        rec.solve = solve;
        rec.forcedKind3 = forceKind3;
        rec.what = std::string(solve ? "solve" : "sweep") + " case " + std::to_string(c);
        if (chain.pin) {
            rec.pinBefore.push_back(chain.pin->GetWorldPosition());
            rec.pinRotBefore = chain.pin->GetWorldRotation();
        }
        if (solve) {
            std::vector<N3DIKRoute> routes;
            if (chain.pin) BuildPinRoutes({chain.pin}, W, chain.effector, routes);
            N3DIkCcd ik;
            ik.Solve(chain.effector, goal, 1, 1, m.limits, m.decelerate, m.weighted, 0, false, false, routes);
            EXPECT_EQ(routes.size(), 1u) << "a solve without pins appends the route it used";
            // Stands for the state after five sweeps. The list for one sweep stays empty, since
            // Solve gives no view of the state in between.
            rec.five = chain.Positions();
        } else {
            N3DIKRoute route;
            N3DIKRouteCodes codes;
            RebuildIKRoute(W, chain.effector, chain.pin, route, codes);
            int32_t split, kind;
            // In the model's terms a route effector, a, fork, b, pin has the codes 2 2 2 1 1: the
            // split is the last index before the change, 2, and the kind is 2. Without a pin the
            // codes do not change, so the split is -1 and the kind 1.
            FindRouteSplit(codes, split, kind);
            if (forceKind3) kind = 3;
            std::vector<N3DIKCcdJoint> joints;
            // Built once for the five sweeps: order, sides and weights come from the route and the
            // stiffness, which a sweep leaves alone.
            N3DIkCcd::BuildJointList(joints, split, route, m.weighted, m.decelerate);
            // The first route entry is the effector, which the sweep turns towards the goal. For a
            // far-side joint the root is turned instead, the joint gets its world rotation back
            // and the root is shifted until the joint is in its old place, so what lies beyond the
            // joint up to the pin stays put.
            N3DIkCcd::RotateJoints(joints, goal, m.weighted, kind, W, m.limits, m.decelerate, route[0], 1.0f);
            rec.one = chain.Positions();
            for (int s = 0; s < 4; ++s)
                N3DIkCcd::RotateJoints(joints, goal, m.weighted, kind, W, m.limits, m.decelerate, route[0], 1.0f);
            rec.five = chain.Positions();
        }
        if (chain.pin) {
            rec.pinAfter.push_back(chain.pin->GetWorldPosition());
            rec.pinRotAfter = chain.pin->GetWorldRotation();
        }
        records.push_back(rec);
    }
    const auto answers = testkit::RunPython(kSweepModel, lines);
    ASSERT_EQ(answers.size(), lines.size());
    size_t chaotics = 0;
    for (size_t i = 0; i < answers.size(); ++i) {
        const Record& rec = records[i];
        std::istringstream words(answers[i]);
        std::vector<double> want;
        for (double v; words >> v;) want.push_back(v);
        const size_t n = rec.five.size();
        // Three coordinates per node after the first sweep, three after the fifth, and the chaos
        // flag: a chain of 4 nodes gives 25 numbers.
        ASSERT_EQ(want.size(), 6 * n + 1) << rec.what;
        // The model repeats its run with translations changed by up to one part in a million. If a
        // final coordinate then moves by more than 2e-5 the flag is 1, because a comparison would
        // measure rounding rather than the sweep.
        const bool chaotic = want.back() != 0;
        chaotics += chaotic;
        for (size_t k = 0; k < n; ++k) {
            for (int a = 0; a < 3; ++a) {
                if (!rec.solve) {
                    // Chaotic cases are compared here too, as the flag speaks of the fifth sweep
                    // and not of the first.
                    EXPECT_NEAR(rec.one[k][a], want[3 * k + size_t(a)], 1e-4) << rec.what << " node " << k;
                }
                if (!chaotic) {
                    EXPECT_NEAR(rec.five[k][a], want[3 * n + 3 * k + size_t(a)], 1e-4) << rec.what << " node " << k;
                }
            }
        }
        // The far side turns about its joints: the pin keeps its place and its world rotation.
        if (!rec.pinBefore.empty() && !rec.forcedKind3) {
            EXPECT_NEAR((rec.pinAfter[0] - rec.pinBefore[0]).length(), 0.0f, 1e-5) << rec.what;
            EXPECT_TRUE(rec.pinRotAfter.equalWithAbsError(rec.pinRotBefore, 1e-5f)) << rec.what;
        }
    }
    // With 72 cases at most 11 may be chaotic, so the skipped comparisons cannot hollow out the
    // test unnoticed.
    EXPECT_LT(chaotics, answers.size() / 6) << "too few runs can be compared after five sweeps";
}

// The first route entry is the moving node and yields no joint. A weight is a joint's share of the
// turn that is still left: in route order three joints get 1/3, 1/2 and 1, so the last one takes
// the whole rest.
TEST(N3DIkCcdSweep, JointListsAndWeights) {
    std::vector<std::unique_ptr<N3DNode>> keep;
    auto node = [&](float stiffness) {
        keep.emplace_back(new N3DNode);
        keep.back()->rotstiffness = stiffness;
        return keep.back().get();
    };
    N3DNode* moving = node(0.5f);
    N3DNode *a = node(0.3f), *b = node(0.9f), *c = node(0.1f);
    const N3DIKRoute route = {moving, a, b, c};
    std::vector<N3DIKCcdJoint> joints;
    N3DIkCcd::BuildJointList(joints, -1, route, true, false);
    ASSERT_EQ(joints.size(), 3u);
    EXPECT_EQ(joints[0].node, a);
    EXPECT_FLOAT_EQ(joints[0].weight, 1.0f / 3);
    EXPECT_FLOAT_EQ(joints[1].weight, 0.5f);
    EXPECT_FLOAT_EQ(joints[2].weight, 1.0f);
    EXPECT_FALSE(joints[0].farSide);
    // Sorted, a weight is the stiffness over the sum from that joint on: 0.1 / 1.3 = 0.077, 0.3 /
    // 1.2 = 0.25 and 0.9 / 0.9 = 1. The side is decided by the place in the route, index 2 and up,
    // and travels with the joint through the sort, so c and b are far while a between them is not.
    N3DIkCcd::BuildJointList(joints, 2, route, true, true);
    EXPECT_EQ(joints[0].node, c) << "least stiff first";
    EXPECT_EQ(joints[1].node, a);
    EXPECT_EQ(joints[2].node, b);
    EXPECT_FLOAT_EQ(joints[0].weight, 0.1f / (0.1f + 0.3f + 0.9f));
    EXPECT_FLOAT_EQ(joints[1].weight, 0.3f / (0.3f + 0.9f));
    EXPECT_FLOAT_EQ(joints[2].weight, 1.0f);
    EXPECT_TRUE(joints[0].farSide && joints[2].farSide) << "at or beyond the split";
    EXPECT_FALSE(joints[1].farSide);
    N3DIkCcd::BuildJointList(joints, -1, route, false, true);
    for (const N3DIKCcdJoint& j : joints) EXPECT_EQ(j.weight, 1.0f);
    EXPECT_EQ(joints[0].node, a) << "unweighted lists keep the route order";
    // Joints without stiffness share what is left evenly.
    a->rotstiffness = b->rotstiffness = c->rotstiffness = 0;
    N3DIkCcd::BuildJointList(joints, -1, route, true, true);
    EXPECT_FLOAT_EQ(joints[0].weight, 1.0f / 3);
    EXPECT_FLOAT_EQ(joints[1].weight, 0.5f);
    EXPECT_FLOAT_EQ(joints[2].weight, 1.0f);
    // The list still holds three joints at this point, so the empty result also shows that the
    // call replaces old contents.
    N3DIkCcd::BuildJointList(joints, -1, {moving}, true, true);
    EXPECT_TRUE(joints.empty());
}

// Covers two edges of the turn itself. Unweighted, a joint turns by the full angle, and a later
// joint spoils the alignment an earlier one reached, so just the last joint, j1, can be checked
// for pointing at the goal.
TEST(N3DIkCcdSweep, FullTurnsAndGoalsOnAJoint) {
    std::unique_ptr<N3DNode> root(new N3DNode);
    auto* j1 = new N3DNode;
    auto* j2 = new N3DNode;
    auto* tip = new N3DNode;
    root->AddChild(j1);
    j1->AddChild(j2);
    j2->AddChild(tip);
    for (N3DNode* n : {root.get(), j1, j2, tip}) n->isskeleton = true;
    j1->SetTranslation(V3f(0, 1, 0));
    j2->SetTranslation(V3f(1, 0, 0));
    tip->SetTranslation(V3f(1, 0, 0));
    N3DIKRoute route;
    N3DIKRouteCodes codes;
    RebuildIKRoute(root.get(), tip, nullptr, route, codes);
    std::vector<N3DIKCcdJoint> joints;
    N3DIkCcd::BuildJointList(joints, -1, route, false, false);
    const V3f goal(0.5f, 2.2f, 0.7f);
    N3DIkCcd::RotateJoints(joints, goal, false, 1, root.get(), false, false, tip, 1.0f);
    // The last joint of an unweighted sweep puts the moving node on its line to the goal.
    const V3f from = tip->GetWorldPosition() - j1->GetWorldPosition(), to = goal - j1->GetWorldPosition();
    // The dot product of two unit vectors is 1 when they point the same way. Distance is not
    // checked, since turning j1 cannot change how far the tip is from it.
    EXPECT_NEAR(from.normalized().dot(to.normalized()), 1.0f, 1e-6);
    // A goal on the joint itself turns nothing.
    const Quatf before = j2->rotquat;
    std::vector<N3DIKCcdJoint> one = {N3DIKCcdJoint{j2, false, 0.33f, 1.0f}};
    // The vector from the joint to the goal has zero length, so there is no direction to turn to
    // and the joint keeps its rotation even at weight 1.
    N3DIkCcd::RotateJoints(one, j2->GetWorldPosition(), true, 1, root.get(), false, false, tip, 1.0f);
    EXPECT_TRUE(j2->rotquat.v.equalWithAbsError(before.v, 1e-6f));
    EXPECT_NEAR(j2->rotquat.r, before.r, 1e-6f);
}

// The node holds the new rotation, the second argument is the old one, and the call rewrites the
// node to old + (new - old) * factor per axis. That is why SetRotation comes before each call. The
// turns are pure twists about x, which confines the numbers to one axis.
TEST(N3DIkCcdSweep, DecelerationZones) {
    auto twistOf = [](N3DNode& n) {
        V3f a;
        GetNodeSwingTwist(&n, a);
        return a;
    };
    // A quaternion holds half the angle, so twist(0.4) reads back as an x angle of 0.4.
    auto twist = [](float angle) { return Quatf(std::cos(angle / 2), std::sin(angle / 2), 0, 0); };
    // Defaults: nothing between -pi and pi is slowed.
    N3DNode free;
    free.SetRotation(twist(2.5f));
    ApplyDecelerateZones(&free, twist(-2.8f));
    EXPECT_NEAR(twistOf(free).x, 2.5f, 1e-5);
    // A lower zone from -0.2 to -0.4, the old angle 0.1 past its start, moving down: factor 0.5.
    N3DNode n;
    n.angledecminx = {-0.2f, -0.4f};
    n.decminratio = V3f(0.2f, 0.2f, 0.2f);
    n.SetRotation(twist(-0.35f));
    // The factor is 1 - 0.1 / 0.2 = 0.5, so the step of -0.05 becomes -0.025 and the angle ends at
    // -0.325.
    ApplyDecelerateZones(&n, twist(-0.3f));
    EXPECT_NEAR(twistOf(n).x, -0.3f + (-0.05f) * 0.5f, 1e-5);
    // The ratio bounds the factor from below, past the zone's end the ratio alone applies.
    n.decminratio = V3f(0.8f, 0.2f, 0.2f);
    n.SetRotation(twist(-0.35f));
    // The zone alone would again give 0.5, but the ratio 0.8 is larger and wins: -0.3 - 0.04 =
    // -0.34.
    ApplyDecelerateZones(&n, twist(-0.3f));
    EXPECT_NEAR(twistOf(n).x, -0.3f + (-0.05f) * 0.8f, 1e-5);
    n.decminratio = V3f(0.25f, 0.2f, 0.2f);
    n.SetRotation(twist(-0.6f));
    // The new angle -0.6 lies past the zone's end at -0.4, so the 0.5 from the old angle is not
    // used: the step of -0.3 shrinks to -0.075 and ends at -0.375.
    ApplyDecelerateZones(&n, twist(-0.3f));
    EXPECT_NEAR(twistOf(n).x, -0.3f + (-0.3f) * 0.25f, 1e-5);
    // Moving back toward the middle is never slowed.
    n.SetRotation(twist(-0.1f));
    ApplyDecelerateZones(&n, twist(-0.3f));
    EXPECT_NEAR(twistOf(n).x, -0.1f, 1e-5);
    // The upper zone, moving further up.
    n.angledecmaxx = {0.2f, 0.6f};
    n.decmaxratio = V3f(0.1f, 0.2f, 0.2f);
    n.SetRotation(twist(0.5f));
    // The factor is 1 - (0.3 - 0.2) / (0.6 - 0.2) = 0.75, above the ratio 0.1, so the step of 0.2
    // becomes 0.15 and the angle 0.45.
    ApplyDecelerateZones(&n, twist(0.3f));
    EXPECT_NEAR(twistOf(n).x, 0.3f + 0.2f * 0.75f, 1e-5);
    // An axis limited to (0, 0) does not move at all.
    N3DNode still;
    // The zones of this node keep their defaults, so the hold at the old angle of 0.1 comes from
    // the limit pair alone.
    still.anglelimitx = {0, 0};
    still.SetRotation(twist(0.4f));
    ApplyDecelerateZones(&still, twist(0.1f));
    EXPECT_NEAR(twistOf(still).x, 0.1f, 1e-5);
}
