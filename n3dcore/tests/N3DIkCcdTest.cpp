/*
 * Tests the solver as a whole on a two-armed skeleton: drags with pins held, refusals, state kept
 * between calls, change classes, pass schedules, settling and targets that are not finite.
 * Typically a test builds routes from an effector to its pins, calls the solver and compares local
 * values bit by bit or hands them to a Python script with its own forward kinematics. The solver
 * keeps a stack of states between calls, so the drag, toggle and cache tests reuse one solver on
 * purpose, while independent runs get a new one.
 */
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "N3DIKTestSkeleton.h"
#include "n3dcore/ik/N3DIkCcd.h"
#include "n3dcore/scene/N3DJointFrame.h"
#include "testkit/PythonOracle.h"

using namespace N3DCore;
using namespace n3dtest;

namespace {

// The local values of every node, floats in hexadecimal so that the oracle sees every bit.
std::string Locals(const TwoArmedSkeleton& s) {
    std::string out;
    char buf[64];
    // A bone must come after its parent in this order, because the script computes a bone's world
    // frame from its parent's while it reads the list.
    for (int i = 0; i < BoneCount; ++i) {
        const N3DNode* n = s[i];
        // Stays -1 when the parent is not one of the bones; the script then takes the local frame
        // as the world frame.
        int parent = -1;
        for (int k = 0; k < BoneCount; ++k)
            if (s[k] == n->GetParent()) parent = k;
        out += std::to_string(parent);
        for (float v : {n->trans.x, n->trans.y, n->trans.z, n->rotquat.r, n->rotquat.v.x, n->rotquat.v.y, n->rotquat.v.z}) {
            // The %a format prints a finite float exactly. The script tells a refused solve from
            // an accepted one by comparing these words, so rounded digits could hide a small
            // change.
            std::snprintf(buf, sizeof buf, " %a", double(v));
            out += buf;
        }
        // Separates the bones. The script slices the text into groups of eight words: the parent
        // and seven floats.
        out += ' ';
    }
    return out;
}

// A copy of the local translations and rotations, taken before a call and compared after it. World
// positions are not stored, as they follow from these values.
struct Pose {
    std::vector<V3f> trans;
    std::vector<Quatf> rot;
    explicit Pose(const TwoArmedSkeleton& s) {
        for (N3DNode* n : s.nodes) {
            trans.push_back(n->trans);
            rot.push_back(n->rotquat);
        }
    }
    // Compares bits, not values: 0 and -0 count as different, and a NaN equals an identical NaN,
    // which a float comparison would deny. Both poses must come from skeletons with the same
    // number of bones, since the loop runs over this pose's size alone.
    bool operator==(const Pose& o) const {
        for (size_t i = 0; i < trans.size(); ++i) {
            if (std::memcmp(&trans[i], &o.trans[i], sizeof(V3f)) || std::memcmp(&rot[i], &o.rot[i], sizeof(Quatf)))
                return false;
        }
        return true;
    }
};

// Turns bone indices into nodes and builds the routes from the effector to these pins, with the
// skeleton's root as the top. The result is handed to the solver by reference and may grow there.
std::vector<N3DIKRoute> PinRoutes(const TwoArmedSkeleton& s, int effector, std::initializer_list<int> pins) {
    std::vector<N3DNode*> nodes;
    for (int p : pins) nodes.push_back(s[p]);
    std::vector<N3DIKRoute> routes;
    BuildPinRoutes(nodes, s[Root], s[effector], routes);
    return routes;
}

// Forward kinematics of the local values (row vectors, translation in the parent's frame), the pins'
// drift against their first places and the effector's distance to each target, in float64.
const char* kDragOracle = R"PY(
import sys, math
import numpy as np
def qmat(w, x, y, z):
    n = math.sqrt(w * w + x * x + y * y + z * z); w, x, y, z = w / n, x / n, y / n, z / n
    return np.array([[1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (z * x - y * w)],
                     [2 * (x * y - z * w), 1 - 2 * (z * z + x * x), 2 * (y * z + x * w)],
                     [2 * (z * x + y * w), 2 * (y * z - x * w), 1 - 2 * (y * y + x * x)]])
def fk(words):
    nodes = [words[i:i + 8] for i in range(0, len(words), 8)]
    rot, pos = [], []
    for p, *v in nodes:
        p = int(p); v = [float.fromhex(t) for t in v]
        L, t = qmat(*v[3:7]), np.array(v[0:3])
        if p < 0: rot.append(L); pos.append(t)
        else: rot.append(L @ rot[p]); pos.append(t @ rot[p] + pos[p])
    return rot, pos
def quat(m):
    R = m.T
    w = math.sqrt(max(0, 1 + R[0][0] + R[1][1] + R[2][2])) / 2
    x = math.copysign(math.sqrt(max(0, 1 + R[0][0] - R[1][1] - R[2][2])) / 2, R[2][1] - R[1][2])
    y = math.copysign(math.sqrt(max(0, 1 - R[0][0] + R[1][1] - R[2][2])) / 2, R[0][2] - R[2][0])
    z = math.copysign(math.sqrt(max(0, 1 - R[0][0] - R[1][1] + R[2][2])) / 2, R[1][0] - R[0][1])
    return np.array([w, x, y, z])
PIN_TOLERANCE = 0.01
first = None
for line in sys.stdin:
    head, before, after = line.split('|')
    h = head.split()
    eff, stack = int(h[0]), int(h[1])
    target = np.array([float(v) for v in h[2:5]])
    pins = [int(v) for v in h[5:]]
    b, a = before.split(), after.split()
    rb, pb = fk(b); ra, pa = fk(a)
    if first is None: first = (rb, pb)
    same = b == a
    kind = 'refused' if same else ('accepted' if stack == 1 else 'nested')
    n = len(pins)
    orient = sum(1 - abs(quat(ra[p]) @ quat(first[0][p])) for p in pins)
    drift = sum(np.linalg.norm(pa[p] - first[1][p]) for p in pins)
    d0, d1 = np.linalg.norm(target - pb[eff]), np.linalg.norm(target - pa[eff])
    ok = 1
    # Each pin may move no further than the tolerance a pass of the solver accepts for a pin's turn: a bound
    # of metres per pin would let a pin walk away over the drag.
    if kind == 'accepted' and not (orient < PIN_TOLERANCE * n and drift < PIN_TOLERANCE * n and d1 < d0): ok = 0
    if kind == 'refused' and not np.array_equal(np.array(pa), np.array(pb)): ok = 0
    print(kind, ok, repr(d0), repr(d1), repr(drift))
)PY";

} // namespace

// Drags the left hand along a line in ten steps with the same solver and routes, so a step starts
// from the pose the previous one left. The script takes the first pose as the reference for the
// pins, so drift adds up over the drag instead of being forgiven at each step. With 2 pins the
// summed drift must stay below 0.02, with 3 below 0.03, and an accepted step must end nearer to
// its target than it began.
TEST(N3DIkCcd, ADraggedJointFollowsItsTargetWithPinsHeld) {
    for (std::initializer_list<int> pins : {std::initializer_list<int>{RHand, LFoot},
                                            std::initializer_list<int>{RHand, LFoot, Head}}) {
        TwoArmedSkeleton s;
        N3DIkCcd ik;
        std::vector<N3DIKRoute> routes = PinRoutes(s, LHand, pins);
        ASSERT_EQ(routes.size(), pins.size());
        const V3f start = s[LHand]->GetWorldPosition();
        std::vector<std::string> lines;
        for (int step = 1; step <= 10; ++step) {
            // Measured from the start and not from the hand's present place: step 10 asks for
            // (-0.25, 0.3, 0.2) in total, so a hand that lags behind does not shift the later
            // targets.
            const V3f target = start + V3f(-0.025f, 0.03f, 0.02f) * float(step);
            const std::string before = Locals(s);
            ik.Solve(s[LHand], target, 1, 1, false, false, true, 0, false, false, routes);
            std::ostringstream head;
            head.precision(9);
            // The stack size has to be read after the solve. If the pose changed, 1 means that the
            // full pin set was solved and a larger size that the solver went on to a smaller set;
            // the script checks drift and distance just for the first of these.
            head << LHand << ' ' << ik.GetStateStack().size() << ' ' << target.x << ' ' << target.y << ' ' << target.z;
            for (int p : pins) head << ' ' << p;
            lines.push_back(head.str() + " | " + before + " | " + Locals(s));
        }
        const auto answers = testkit::RunPython(kDragOracle, lines);
        ASSERT_EQ(answers.size(), lines.size());
        int accepted = 0;
        for (size_t i = 0; i < answers.size(); ++i) {
            std::istringstream words(answers[i]);
            std::string kind;
            int ok = 0;
            double d0 = 0, d1 = 0, drift = 0;
            words >> kind >> ok >> d0 >> d1 >> drift;
            EXPECT_EQ(ok, 1) << pins.size() << " pins, update " << i << ": " << answers[i];
            accepted += kind == "accepted";
        }
        // A refused step passes the script's checks, so without this count a solver that moves
        // nothing would pass as well.
        EXPECT_GE(accepted, 7) << pins.size() << " pins: the drag was mostly refused";
    }
}

TEST(N3DIkCcd, ARefusedSolveLeavesTheSkeletonBitIdentical) {
    TwoArmedSkeleton s;
    N3DIkCcd ik;
    // The routes part at the effector, so no smaller pin set is tried after the refusal.
    std::vector<N3DIKRoute> routes = PinRoutes(s, LHand, {LFinger, RHand});
    const Pose before(s);
    const std::string locals = Locals(s);
    // A target where the effector already is cannot be approached.
    EXPECT_EQ(ik.Solve(s[LHand], s[LHand]->GetWorldPosition(), 1, 1, true, true, true, 0, false, false, routes), 0);
    EXPECT_TRUE(Pose(s) == before);
    // One slot: with no smaller pin set to try, no second one was opened.
    EXPECT_EQ(ik.GetStateStack().size(), 1u);
    std::ostringstream head;
    const V3f e = s[LHand]->GetWorldPosition();
    head.precision(9);
    // The literal 1 is the stack size checked above. The target is read after the solve, which
    // gives the same place as before because the pose did not change.
    head << LHand << " 1 " << e.x << ' ' << e.y << ' ' << e.z << ' ' << LFinger << ' ' << RHand;
    const auto answers = testkit::RunPython(kDragOracle, {head.str() + " | " + locals + " | " + Locals(s)});
    ASSERT_EQ(answers.size(), 1u);
    // The first nine characters are the kind and the verdict; the distances that follow are not
    // compared.
    EXPECT_EQ(answers[0].substr(0, 9), "refused 1") << answers[0];
}

// Asking for the place where the hand already is makes the full pin set fail, but here a smaller
// set exists, the left shoulder alone. The failed attempt keeps slot 0 of the stack and the second
// solve works in slot 1.
TEST(N3DIkCcd, ARefusalTriesTheSmallerPinSet) {
    TwoArmedSkeleton t;
    N3DIkCcd refusing;
    std::vector<N3DIKRoute> routes = PinRoutes(t, LHand, {RHand, LFoot});
    const Pose start(t);
    const V3f where = t[LShoulder]->GetWorldPosition();
    const V3f hand = t[RHand]->GetWorldPosition();
    refusing.Solve(t[LHand], t[LHand]->GetWorldPosition(), 1, 1, false, false, true, 0, false, false, routes);
    ASSERT_EQ(refusing.GetStateStack().size(), 2u) << "the refusal stored its state and solved in the next slot";
    // One pin at the shoulder replaces both others. Holding it keeps the rest of the body still,
    // which is why the right hand can be compared exactly below.
    EXPECT_EQ(refusing.GetStateStack()[1].pins, std::vector<N3DNode*>{t[LShoulder]});
    EXPECT_NEAR((t[LShoulder]->GetWorldPosition() - where).length(), 0.0f, 1e-5) << "the shoulder held";
    // The pose changes although the target is the hand's old place, so a changed pose alone does
    // not show that the requested pins were accepted.
    EXPECT_FALSE(Pose(t) == start) << "the arm below it was solved";
    EXPECT_EQ(t[RHand]->GetWorldPosition(), hand) << "the other arm was left alone";
    // A dirty reset drops the nested slot and every cache.
    refusing.SetDirty();
    std::vector<N3DIKRoute> none;
    refusing.Solve(t[LHand], t[LHand]->GetWorldPosition(), 1, 1, false, false, true, 0, false, false, none);
    ASSERT_EQ(refusing.GetStateStack().size(), 1u);
    const N3DIKCcdSolveState& st = refusing.GetStateStack()[0];
    EXPECT_TRUE(st.routeKeys.empty() && st.cachedRoutes.empty() && st.cachedJoints.empty());
    EXPECT_TRUE(st.pins.empty() && st.savedPinPositions.empty() && st.pinLinks.empty());
    EXPECT_EQ(st.lastEffector, t[LHand]);
}

// With the toggle argument, the last flag before the routes, a call that solves is followed by one
// that does nothing. Whether a call solved is read off the pose, as the solver is not asked for
// its toggle state.
TEST(N3DIkCcd, ToggleSolvesEverySecondCallAndADirtyResetRestartsIt) {
    TwoArmedSkeleton s;
    N3DIkCcd ik;
    std::vector<N3DIKRoute> routes = PinRoutes(s, LHand, {RHand, LFoot});
    V3f target = s[LHand]->GetWorldPosition();
    std::vector<bool> moved;
    for (int call = 0; call < 6; ++call) {
        if (call == 3) ik.SetDirty();  // consumed by the next call that solves
        // Moving the target before each call gives a solving call something to do; otherwise an
        // unchanged pose could not be told from a skipped call.
        target += V3f(0.01f, 0.02f, 0.0f);
        const Pose before(s);
        ik.Solve(s[LHand], target, 1, 1, false, true, true, 0, false, true, routes);
        moved.push_back(!(Pose(s) == before));
    }
    // Calls 0 and 2 solve, 1 and 3 are skipped. The reset set before call 3 does not wake that
    // call; call 4 solves and consumes it, which restarts the rhythm, so call 5 solves too where
    // it would otherwise have been skipped.
    EXPECT_EQ(moved, (std::vector<bool>{true, false, true, false, true, true}));
}

// Two solves with the same effector and pins must share one state: the pin places saved by the
// first stay the reference for the second, even if the first moved a pin slightly.
TEST(N3DIkCcd, TheCacheCarriesOverWhileEffectorAndPinsStay) {
    TwoArmedSkeleton s;
    N3DIkCcd ik;
    std::vector<N3DIKRoute> routes = PinRoutes(s, LHand, {RHand, LFoot});
    const V3f start = s[LHand]->GetWorldPosition();
    const V3f pin0 = s[RHand]->GetWorldPosition();
    ik.Solve(s[LHand], start + V3f(0.02f, 0.03f, 0), 1, 1, false, false, true, 0, false, false, routes);
    ASSERT_EQ(ik.GetStateStack().size(), 1u);
    // A copy, since the next solve writes to the same slot. The later state can be a reference
    // because no solve follows it.
    const N3DIKCcdSolveState first = ik.GetStateStack()[0];
    ASSERT_FALSE(first.routeKeys.empty());
    EXPECT_EQ(first.pins, (std::vector<N3DNode*>{s[RHand], s[LFoot]}));
    EXPECT_EQ(first.savedPinPositions[0], pin0);
    EXPECT_EQ(first.pinNeighbours[0], s[RFore]);
    ik.Solve(s[LHand], start + V3f(0.04f, 0.06f, 0), 1, 1, false, false, true, 0, false, false, routes);
    const N3DIKCcdSolveState& second = ik.GetStateStack()[0];
    EXPECT_EQ(second.savedPinPositions[0], pin0) << "the pins go back to where the drag found them";
    EXPECT_GE(second.routeKeys.size(), first.routeKeys.size());
    // The first solve's keys must stay in place as a prefix, with additions behind them. A cache
    // emptied and filled in another order would pass the size check but fail here.
    for (size_t i = 0; i < first.routeKeys.size(); ++i) EXPECT_EQ(second.routeKeys[i], first.routeKeys[i]);
}

TEST(N3DIkCcd, ChangeClassesFollowTheSummedAngles) {
    std::mt19937 gen(1101);
    std::normal_distribution<float> g;
    std::vector<std::string> lines;
    std::vector<int32_t> classes;
    for (int c = 0; c < 200; ++c) {
        std::vector<std::unique_ptr<N3DNode>> nodes;
        N3DIKPoseRotations saved;
        std::ostringstream line;
        line.precision(9);
        // One to three nodes with spreads from 0.05 to 0.65 give small sums as well as large ones;
        // the check further down that each class was seen depends on this mix.
        const int count = 1 + c % 3;
        const float spread = 0.05f + 0.6f * float(c % 7) / 6.0f;
        for (int i = 0; i < count; ++i) {
            nodes.emplace_back(new N3DNode);
            N3DNode* n = nodes.back().get();
            n->anglelimitrottype = c % 2 ? 3 : 0;
            n->anglereferencetype = c % 5 == 0 ? 1537 : 0;
            const Quatf a = Quatf(1, spread * g(gen), spread * g(gen), spread * g(gen)).normalized();
            const Quatf b = Quatf(1, spread * g(gen), spread * g(gen), spread * g(gen)).normalized();
            // The map holds the old rotation and the node itself the new one, so SetRotation has
            // to come before the change is classified.
            saved[n] = a;
            n->SetRotation(b);
            V3f x, y;
            // The angles come from the library's own conversion, so the script checks the summing
            // and the edges, not the conversion. Both calls take the types set on the node, as
            // angles of different conventions cannot be subtracted.
            QuatToSwingTwist(a, x, n->anglereferencetype, n->anglelimitrottype);
            QuatToSwingTwist(b, y, n->anglereferencetype, n->anglelimitrottype);
            line << ' ' << x.x << ' ' << x.y << ' ' << x.z << ' ' << y.x << ' ' << y.y << ' ' << y.z;
        }
        lines.push_back(line.str());
        classes.push_back(ClassifyPoseChange(saved));
        EXPECT_EQ(ClassifyPoseChange(saved), classes.back()) << "measuring changes nothing";
    }
    const auto answers = testkit::RunPython(R"PY(
import sys, math
import numpy as np
for line in sys.stdin:
    v = np.array([float(w) for w in line.split()]).reshape(-1, 2, 3)
    s = np.abs(v[:, 1, :] - v[:, 0, :]).sum()
    edges = [math.pi / 4, math.pi / 2, math.pi, 2 * math.pi]
    near = any(abs(s - e) < 1e-5 for e in edges)
    print(-1 if near else sum(s > e for e in edges))
)PY", lines);
    ASSERT_EQ(answers.size(), lines.size());
    std::vector<int> seen(5, 0);
    for (size_t i = 0; i < answers.size(); ++i) {
        const int want = std::stoi(answers[i]);
        // Sums within 1e-5 of an edge are left out, since float and float64 may land on different
        // sides of it. The edge itself is tested with exact values below.
        if (want < 0) continue;
        EXPECT_EQ(classes[i], want) << i;
        ++seen[size_t(classes[i])];
    }
    // Without this, a spread too small to reach the top class would leave the last edge untested
    // and the test green.
    for (int k = 0; k < 5; ++k) EXPECT_GT(seen[size_t(k)], 0) << "class " << k;

    // Exactly a quarter turn of summed angle is not above it: two twists that add up to it in float.
    N3DNode one, two;
    V3f angles;
    one.SetRotation(Quatf(std::cos(0.2f), std::sin(0.2f), 0, 0));
    GetNodeSwingTwist(&one, angles);
    const float first = angles.x;
    // The first twist has an angle of about 0.4, so the second must add about 0.3854, a half angle
    // near 0.1927. The search starts a little below and climbs one float at a time; a step here is
    // about 1.5e-8, so 20000 steps cover 0.0003, enough to pass that point.
    float h = 0.1925f;
    bool found = false;
    for (int i = 0; i < 20000 && !found; ++i, h = std::nextafter(h, 1.0f)) {
        two.SetRotation(Quatf(std::cos(h), std::sin(h), 0, 0));
        GetNodeSwingTwist(&two, angles);
        // Exact equality is meant: the float sum has to hit the edge itself, as the question is
        // whether the comparison is strict.
        found = first + angles.x == 3.1415927f / 4.0f;
    }
    ASSERT_TRUE(found);
    // Measured from the identity, the differences are the angles themselves and add up to the sum
    // found above. The second node still has the rotation that matched, although h was stepped
    // once more before the loop ended.
    const N3DIKPoseRotations saved{{&one, Quatf(1, 0, 0, 0)}, {&two, Quatf(1, 0, 0, 0)}};
    EXPECT_EQ(ClassifyPoseChange(saved), 0);
    // A half angle larger by 1e-4 adds 2e-4 to the sum, which puts it just above the edge and into
    // class 1.
    two.SetRotation(Quatf(std::cos(h + 1e-4f), std::sin(h + 1e-4f), 0, 0));
    EXPECT_EQ(ClassifyPoseChange(saved), 1);
}

// For n above 2 in this table the first offset * n passes have weight 1, and bands of n passes
// with 0.7, 0.1, 0.5 and 0.1 follow for as long as there are passes. With n = 4 and offset 3,
// passes 0 to 11 weigh 1, 12 to 15 weigh 0.7, 16 to 19 weigh 0.1, 20 to 23 weigh 0.5 and pass 24
// weighs 0.1. With n = 2 the offset is 0 and the weight is 1 from the first pass to the last.
TEST(N3DIkCcd, PassSchedules) {
    struct Case {
        int32_t n, passes, offset;
        std::vector<std::pair<int32_t, float>> weights;  // (first pass, weight) of each band
    } cases[] = {
        {2, 13, 0, {{0, 1.0f}, {12, 1.0f}}},
        {3, 25, 4, {{0, 1.0f}, {11, 1.0f}, {12, 0.7f}, {14, 0.7f}, {15, 0.1f}, {17, 0.1f}, {18, 0.5f}, {20, 0.5f}, {21, 0.1f}, {24, 0.1f}}},
        {4, 25, 3, {{0, 1.0f}, {12, 0.7f}, {16, 0.1f}, {20, 0.5f}, {24, 0.1f}}},
        {5, 25, 2, {{9, 1.0f}, {10, 0.7f}, {15, 0.1f}, {20, 0.5f}}},
        {6, 25, 2, {{11, 1.0f}, {12, 0.7f}, {18, 0.1f}, {24, 0.5f}}},
        {7, 25, 1, {{6, 1.0f}, {7, 0.7f}, {14, 0.1f}, {21, 0.5f}}},
        {25, 25, 1, {{24, 1.0f}}},
        {26, 29, 1, {{25, 1.0f}, {26, 0.7f}, {28, 0.7f}}},
    };
    for (const Case& c : cases) {
        // For n = 26 the count rises to 29, which leaves three passes after the first band; 25
        // passes would end inside it.
        EXPECT_EQ(IKPassCount(c.n), c.passes) << c.n;
        EXPECT_EQ(IKScheduleOffset(c.n), c.offset) << c.n;
        for (auto [pass, weight] : c.weights) EXPECT_EQ(IKPassWeight(pass, c.n, c.offset), weight) << c.n << " " << pass;
    }
    // The offset does not fall to 0 for a large n, so one band of full weight remains.
    EXPECT_EQ(IKScheduleOffset(100), 1);
}

// Bones that share a name must still be treated as separate pins. That Solve returns at all is
// part of the test, and the changed pose shows that it did some work. The solver is new for each
// pin set, while the skeleton goes on from the pose the first set left, so the reference pose is
// taken inside the loop.
TEST(N3DIkCcd, PinsWithOneNameStillEnd) {
    TwoArmedSkeleton s;
    s[RHand]->SetName(N3DString("twin"));
    s[LFoot]->SetName(N3DString("twin"));
    s[Head]->SetName(N3DString("twin"));
    for (auto pins : {std::initializer_list<int>{RHand, LFoot}, std::initializer_list<int>{RHand, LFoot, Head}}) {
        N3DIkCcd ik;
        std::vector<N3DIKRoute> routes = PinRoutes(s, LHand, pins);
        const V3f target = s[LHand]->GetWorldPosition() + V3f(0.05f, 0.05f, 0);
        const Pose before(s);
        ik.Solve(s[LHand], target, 1, 1, true, true, true, 0, false, false, routes);
        EXPECT_FALSE(Pose(s) == before) << pins.size() << " pins: solved";
    }
}

// Pulls the hand up to 0.4 away on each axis with coarse solving, limits and deceleration switched
// on. How close the hand gets is not checked, just that the limited angles and the rotations stay
// in bounds.
TEST(N3DIkCcd, CoarseSolvesAndLimitsStayBounded) {
    TwoArmedSkeleton s;
    // The y and z angles lose their free flag before they are given ranges. No range is passed for
    // x, so x is not checked below.
    s[LFore]->isanglelimitfreey = s[LFore]->isanglelimitfreez = false;
    const N3DFloatPair y{-0.3f, 0.3f}, z{-1.2f, 0.2f};
    s[LFore]->SetLimitAreaAngles(nullptr, &y, &z, true);
    N3DIkCcd ik;
    std::vector<N3DIKRoute> routes = PinRoutes(s, LHand, {RHand, LFoot, Head});
    const V3f start = s[LHand]->GetWorldPosition();
    for (int i = 1; i <= 4; ++i)
        ik.Solve(s[LHand], start + V3f(0.1f, 0.1f, 0.1f) * float(i), 1, 1, true, true, true, 0, true, false, routes);
    V3f angles;
    GetNodeSwingTwist(s[LFore], angles);
    // The slack of 1e-3 allows for rounding between the stored quaternion and the angles read back
    // from it.
    EXPECT_GE(angles.y, -0.3f - 1e-3f);
    EXPECT_LE(angles.y, 0.3f + 1e-3f);
    EXPECT_GE(angles.z, -1.2f - 1e-3f);
    EXPECT_LE(angles.z, 0.2f + 1e-3f);
    // A solve multiplies many small turns together, and the length of a quaternion would drift if
    // it were not kept at 1.
    for (N3DNode* n : s.nodes) EXPECT_NEAR(n->rotquat.length(), 1.0f, 1e-5);
}

// The circle hangs on a reference point: the mean of the pins, the single pin, or the root without
// pins. With w = 0.17 * strength its centre lies k = 1 - w * w / 2 of the way from there to the
// effector, and its radius is w times their distance; strength 2 gives w = 0.34 and k = 0.9422.
// Targets 0 to 3 are a quarter turn apart, 4 repeats 0, and 5 is the effector's own place, so
// settling ends where it began.
TEST(N3DIkCcd, SettleTargetsFollowTheCircle) {
    struct Case {
        int effector;
        std::vector<int> pins;
        int32_t strength;
    } cases[] = {
        {LHand, {}, 1}, {LHand, {RHand}, 2}, {LHand, {RHand, LFoot}, 1}, {RFore, {LHand}, -1}, {RFinger, {Head, LHand, LFoot}, 3},
    };
    std::vector<std::string> lines;
    std::vector<std::vector<V3f>> got;
    for (const Case& c : cases) {
        TwoArmedSkeleton s;
        std::vector<N3DNode*> pins;
        for (int p : c.pins) pins.push_back(s[p]);
        std::vector<N3DIKRoute> routes;
        BuildPinRoutes(pins, s[Root], s[c.effector], routes);
        V3f targets[6];
        bool coarse = false;
        ASSERT_TRUE(ComputeSettleTargets(s[c.effector], c.strength, routes, targets, coarse));
        // Two or more pins ask for coarse solves; none or one do not.
        EXPECT_EQ(coarse, c.pins.size() >= 2);
        got.emplace_back(targets, targets + 6);
        // The script needs the parent by index: the parent's y and z axes span the circle, and the
        // side of its x axis on which the effector lies sets the sign of the radius.
        int parent = -1;
        for (int k = 0; k < BoneCount; ++k)
            if (s[k] == s[c.effector]->GetParent()) parent = k;
        std::ostringstream head;
        // The script reads the anchor just when there are no pins, and then it is the root. With
        // pins the -1 is a filler that keeps the positions in the line fixed.
        head << c.effector << ' ' << parent << ' ' << c.strength << ' ' << (c.pins.empty() ? Root : -1);
        for (int p : c.pins) head << ' ' << p;
        lines.push_back(head.str() + " | " + Locals(s));
    }
    const auto answers = testkit::RunPython(R"PY(
import sys, math
import numpy as np
def qmat(w, x, y, z):
    n = math.sqrt(w * w + x * x + y * y + z * z); w, x, y, z = w / n, x / n, y / n, z / n
    return np.array([[1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (z * x - y * w)],
                     [2 * (x * y - z * w), 1 - 2 * (z * z + x * x), 2 * (y * z + x * w)],
                     [2 * (z * x + y * w), 2 * (y * z - x * w), 1 - 2 * (y * y + x * x)]])
for line in sys.stdin:
    head, locals_ = line.split('|')
    h = [int(v) for v in head.split()]
    eff, parent, strength, anchor, pins = h[0], h[1], h[2], h[3], h[4:]
    w = locals_.split()
    rot, pos = [], []
    for i in range(0, len(w), 8):
        p = int(w[i]); v = [float.fromhex(t) for t in w[i + 1:i + 8]]
        L, t = qmat(*v[3:7]), np.array(v[0:3])
        if p < 0: rot.append(L); pos.append(t)
        else: rot.append(L @ rot[p]); pos.append(t @ rot[p] + pos[p])
    if len(pins) >= 2: s = sum(pos[p] for p in pins) / len(pins)
    elif len(pins) == 1: s = pos[pins[0]]
    else: s = pos[anchor]
    e = pos[eff]; l = e - s; r0 = np.linalg.norm(l)
    wv = strength * 0.17; k = 1 - wv * wv / 2
    c = s + k * l; rho = wv * r0
    x, y, z = rot[parent]
    if x @ (e - pos[parent]) <= 0: rho = -rho
    pts = [c + rho * z, c - rho * y, c - rho * z, c + rho * y, c + rho * z, e]
    print(" ".join(repr(v) for p in pts for v in p))
)PY", lines);
    ASSERT_EQ(answers.size(), lines.size());
    for (size_t i = 0; i < answers.size(); ++i) {
        std::istringstream words(answers[i]);
        for (int t = 0; t < 6; ++t)
            for (int a = 0; a < 3; ++a) {
                double v = 0;
                words >> v;
                EXPECT_NEAR(got[i][size_t(t)][a], v, 1e-5) << "case " << i << " target " << t;
            }
    }
}

// With strength 0 the radius is 0 and the centre falls on the effector, so the six targets are one
// point and settling must equal six plain solves there. Two skeletons and two solvers keep the
// runs apart, and the poses must agree bit for bit.
TEST(N3DIkCcd, SettleWithoutStrengthSolvesInPlaceSixTimes) {
    for (auto pins : {std::initializer_list<int>{}, std::initializer_list<int>{RHand}, std::initializer_list<int>{RHand, LFoot}}) {
        TwoArmedSkeleton a, b;
        std::vector<N3DIKRoute> ra = PinRoutes(a, LHand, pins), rb = PinRoutes(b, LHand, pins);
        N3DIkCcd ia, ib;
        // Taken once before the loop: the six solves share this target even if the hand ends one
        // of them slightly off it.
        const V3f e = b[LHand]->GetWorldPosition();
        ASSERT_TRUE(ia.Settle(a[LHand], 0, 0, 0, 0, 0, ra));
        const bool coarse = pins.size() >= 2;
        // Limits are on and deceleration is off, as these must match what settling uses. The sixth
        // solve is not coarse even when the first five are.
        for (int i = 0; i < 6; ++i) ib.Solve(b[LHand], e, 1, 1, true, false, true, 0, i < 5 && coarse, false, rb);
        EXPECT_TRUE(Pose(a) == Pose(b)) << pins.size() << " pins";
        // A solve can append the route it used, so settling has to leave the caller's list as long
        // as the plain solves do.
        EXPECT_EQ(ra.size(), rb.size());
    }
}

// The refused calls share one skeleton and one solver, and the pose is compared once after the
// last of them, so a change made by an earlier call would show as well.
TEST(N3DIkCcd, SettleRefusesWhatItCannotSettle) {
    TwoArmedSkeleton s;
    N3DIkCcd ik;
    std::vector<N3DIKRoute> none;
    const Pose before(s);
    EXPECT_FALSE(ik.Settle(nullptr, 1, 0, 0, 0, 0, none));
    EXPECT_FALSE(ik.Settle(s[Root], 1, 0, 0, 0, 0, none)) << "the effector is its skeleton's root";
    // The route's sole node is the effector, so the reference point and the effector coincide and
    // the circle would have no radius.
    std::vector<N3DIKRoute> onItself = {{s[LHand]}};
    EXPECT_FALSE(ik.Settle(s[LHand], 1, 0, 0, 0, 0, onItself)) << "the anchor is the effector";
    std::vector<N3DIKRoute> toAPin = PinRoutes(s, Root, {LHand});
    EXPECT_FALSE(ik.Settle(s[Root], 1, 0, 0, 0, 0, toAPin)) << "without a parent there are no circle axes";
    EXPECT_TRUE(Pose(s) == before);
    // The list went through two refused calls, so a refusal must not append a route.
    EXPECT_TRUE(none.empty());

    // A single pin: the circle's centre lies on the line from the pin to the effector, k of the way.
    std::vector<N3DIKRoute> routes = PinRoutes(s, LHand, {RHand});
    V3f targets[6];
    // Starts as true so that the false expected below shows that the call wrote it.
    bool coarse = true;
    ASSERT_TRUE(ComputeSettleTargets(s[LHand], 2, routes, targets, coarse));
    EXPECT_FALSE(coarse);
    // The offsets of the first four targets are +z, -y, -z and +y times the radius and cancel in
    // the sum, so the mean is the centre.
    const V3f centre = (targets[0] + targets[1] + targets[2] + targets[3]) / 4.0f;
    const V3f pin = s[RHand]->GetWorldPosition(), e = s[LHand]->GetWorldPosition();
    const float w = 2 * 0.17f, k = 1 - w * w / 2;
    EXPECT_TRUE(centre.equalWithAbsError(pin + (e - pin) * k, 1e-5f));
    EXPECT_EQ(targets[5], e);
}

// Tries 4 targets with 4 pin sets, with and without limits, 32 combinations in all. The same bad
// target is given to the solve, to the single-route solve and to one bare sweep, so each level has
// to turn it down by itself.
TEST(N3DIkCcd, NonFiniteTargetsAnswerNoChangeAndTouchNoNode) {
    const float nan = std::nanf(""), inf = INFINITY;
    // The last two vectors mix good and bad components, so a check that looks at x alone would let
    // the third one through.
    const V3f targets[] = {V3f(nan, nan, nan), V3f(inf, inf, inf), V3f(0.1f, nan, 0.2f), V3f(-inf, 0.5f, 0.0f)};
    const std::vector<std::vector<int>> pinSets = {{}, {RHand}, {RHand, LFoot}, {RHand, LFoot, Head}};
    for (const V3f& target : targets) {
        for (const std::vector<int>& pins : pinSets) {
            for (const bool limits : {false, true}) {
                SCOPED_TRACE(std::to_string(target.x) + " " + std::to_string(target.y) + ", " +
                             std::to_string(pins.size()) + " pins, limits " + std::to_string(limits));
                // New for each combination, so that a NaN left behind by one could not spoil the
                // next.
                TwoArmedSkeleton s;
                N3DIkCcd ik;
                std::vector<N3DNode*> nodes;
                for (int p : pins) nodes.push_back(s[p]);
                std::vector<N3DIKRoute> routes;
                BuildPinRoutes(nodes, s[Root], s[LHand], routes);
                // The comparison works on bits, so a NaN written into a translation or rotation
                // shows up as a change.
                const Pose before(s);
                EXPECT_EQ(ik.Solve(s[LHand], target, 1, 1, limits, limits, true, 0, false, false, routes), 0);
                EXPECT_TRUE(Pose(s) == before);
                // The sweeps below the solve refuse it as well.
                N3DIkCcd::SolveSingleRoute(target, s[Root], s[LHand], pins.empty() ? nullptr : s[pins[0]], true,
                                           limits, limits, 5);
                EXPECT_TRUE(Pose(s) == before);
                std::vector<N3DIKCcdJoint> joints;
                N3DIKRoute route;
                N3DIKRouteCodes codes;
                BuildIKRoute(s[Root], s[LHand], nullptr, route, codes);
                N3DIkCcd::BuildJointList(joints, -1, route, true, false);
                // Kind 1 makes the joints turn themselves and leaves the root alone. The
                // deceleration argument follows the limits flag, so the zone code is reached by
                // the same two runs.
                N3DIkCcd::RotateJoints(joints, target, true, 1, s[Root], limits, limits, s[LHand], 1.0f);
                EXPECT_TRUE(Pose(s) == before);
            }
        }
    }
}
