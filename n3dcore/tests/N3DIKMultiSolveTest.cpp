/*
 * Tests the multi-pin solve at two levels: the small functions that weight passes, class pose
 * changes, re-anchor a pin and pick active joints, and whole solves on seeded trees. A typical
 * solve test builds a Rig, selects pins, calls Prepare for the dragged node and then Solve or
 * Settle. It takes Locals() beforehand and compares afterwards, since a true result alone does not
 * say that the pose changed. World positions and settle targets are also recomputed by Python
 * models fed through text lines. Several tests end by checking that the busy count is 0 again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <stdexcept>

#include "N3DIKTestBuilder.h"
#include "n3dcore/ik/N3DIKCcdRouteInfo.h"
#include "n3dcore/ik/N3DIKIkCcdMulti.h"
#include "n3dcore/ik/N3DIKIkCcdSingle.h"
#include "n3dcore/ik/N3DIKIkManager.h"
#include "n3dcore/scene/N3DJointFrame.h"
#include "n3dcore/tools/N3DSelector.h"

using namespace N3DCore;
using namespace n3dtest;

namespace {

using Rig = IKRig;

V3f Position(N3DNode* n) { return n->GetWorldPosition(); }

} // namespace

// The rows sit on both sides of each step. For n 3 and z 4 the weight is 1.0 at u 11, drops at u
// 12, which is n * z, and then changes every n: 0.7 for 12 to 14, 0.1 for 15 to 17, 0.5 for 18 to
// 20, and 0.1 at 21 and 24. With z 0 it is still 1.0 at u 12.
TEST(N3DIKMultiSolve, PassWeightsAndSchedules) {
    struct W {
        int32_t n, z, u;
        float weight;
    };
    const W weights[] = {
        {2, 0, 0, 1.0f},  {2, 0, 12, 1.0f}, {3, 4, 11, 1.0f}, {3, 4, 12, 0.7f}, {3, 4, 14, 0.7f}, {3, 4, 15, 0.1f},
        {3, 4, 17, 0.1f}, {3, 4, 18, 0.5f}, {3, 4, 20, 0.5f}, {3, 4, 21, 0.1f}, {3, 4, 24, 0.1f}, {7, 1, 6, 1.0f},
        {7, 1, 7, 0.7f},  {7, 1, 14, 0.1f}, {7, 1, 21, 0.5f}, {7, 1, 28, 0.1f},
    };
    for (const W& w : weights)
        EXPECT_EQ(N3DIKPassWeight(w.n, w.z, w.u), w.weight) << "n " << w.n << " z " << w.z << " u " << w.u;
    struct S {
        int32_t n, passes, stage;
    };
    // For n from 3 to 7 the expected stage equals 12 / n in integer division (12 / 5 gives 2); at
    // 25, where that would give 0, it is 1.
    const S schedules[] = {{2, 13, 0}, {3, 25, 4}, {4, 25, 3}, {5, 25, 2}, {6, 25, 2}, {7, 25, 1}, {25, 25, 1}, {26, 29, 1}};
    for (const S& s : schedules) {
        // Stage starts at -1 because 0 is a real answer in the row for n 2; an output left
        // unwritten would otherwise pass there.
        int32_t passes = 0, stage = -1;
        N3DIKPassSchedule(s.n, &passes, &stage);
        EXPECT_EQ(passes, s.passes) << "n " << s.n;
        EXPECT_EQ(stage, s.stage) << "n " << s.n;
    }
}

TEST(N3DIKMultiSolve, PoseChangeClassThresholds) {
    // A swing of exactly pi/4: search the floats round tan(pi/8) for one whose angle comes out as the float
    // pi/4 itself, and take it as the snapshot of a node now at rest.
    N3DNode node;
    const float quarter = 0.78539819f;
    Imath::Quatf exact;
    bool found = false;
    // The quaternion (1, 0, y, 0) is not normalised and turns by 2 * atan(y) about the y axis, so
    // y near tan(pi/8), about 0.4142, gives pi/4.
    float y = std::tan(quarter / 2.0f);
    // Stepping back 1000 floats first puts the computed tangent in the middle of the 2000
    // candidates scanned next, so rounding to either side is covered.
    for (int i = 0; i < 1000; ++i) y = std::nextafter(y, 0.0f);
    // The step expression still runs once after a hit, so y has already moved on when the loop
    // ends; the matching value survives only in exact.
    for (int i = 0; i < 2000 && !found; ++i, y = std::nextafter(y, 1.0f)) {
        V3f a;
        QuatToSwingTwist(Imath::Quatf(1, 0, y, 0), a, 0, 0);
        if (a.y == quarter && a.x == 0.0f && a.z == 0.0f) {
            exact = Imath::Quatf(1, 0, y, 0);
            found = true;
        }
    }
    ASSERT_TRUE(found);
    const N3DIKNodeSnapshots snapshot{{&node, exact, V3f(0)}};
    EXPECT_EQ(N3DIKPoseChangeClass(snapshot), 0) << "exactly pi/4";
    // A thousandth more on y makes the angle about 0.7861 against 0.7854 for pi/4, so the boundary
    // belongs to class 0 and the class changes just above it.
    const N3DIKNodeSnapshots beyond{{&node, Imath::Quatf(1, 0, exact.v.y * 1.001f, 0), V3f(0)}};
    EXPECT_EQ(N3DIKPoseChangeClass(beyond), 1) << "slightly more";
    Imath::Quatf more;
    // Here the node is turned and the snapshot is the identity, the reverse of the cases above.
    // 0.7855 about x is again only just over pi/4.
    more.setAxisAngle(V3f(1, 0, 0), 0.7855f);
    node.SetRotation(more);
    EXPECT_EQ(N3DIKPoseChangeClass({{&node, Imath::Quatf(1, 0, 0, 0), V3f(0)}}), 1);
    // Twists summed over the nodes.
    struct Case {
        std::vector<float> twists;
        int32_t expected;
    };
    // The sums are 1.6, 3.2, 6.6 and 0.6. The first three lie just above pi/2, pi and 2 pi, and
    // since no single twist exceeds 2.2, classes 3 and 4 can come only from adding the nodes up.
    const Case cases[] = {{{1.6f}, 2}, {{1.6f, 1.6f}, 3}, {{2.2f, 2.2f, 2.2f}, 4}, {{0.3f, 0.3f}, 0}};
    for (const Case& c : cases) {
        // The snapshots keep raw node pointers. With each node in its own allocation, growing this
        // vector moves the owning pointers but not the nodes.
        std::vector<std::unique_ptr<N3DNode>> nodes;
        N3DIKNodeSnapshots snaps;
        for (float angle : c.twists) {
            nodes.push_back(std::make_unique<N3DNode>());
            Imath::Quatf q;
            q.setAxisAngle(V3f(1, 0, 0), angle);
            nodes.back()->SetRotation(q);
            snaps.push_back({nodes.back().get(), Imath::Quatf(1, 0, 0, 0), V3f(0)});
        }
        EXPECT_EQ(N3DIKPoseChangeClass(snaps), c.expected) << c.twists.size() << " nodes of " << c.twists[0];
    }
    EXPECT_EQ(N3DIKPoseChangeClass({}), 0);
}

// A solver that was never prepared refuses to solve and must not leave the manager counted as
// busy. The second half leaves a scope by exception, so the count can return to 0 only through the
// scope's destructor during unwinding.
TEST(N3DIKMultiSolve, BusyCountIsBackAfterEveryWayOut) {
    N3DIKIkManager ik;
    N3DIKIkCcdMulti solver(&ik, nullptr, nullptr);
    N3DIKMultiRequest request;
    EXPECT_FALSE(solver.Solve(request)) << "unprepared";
    EXPECT_EQ(ik.GetBusyCount(), 0);
    try {
        N3DIKBusyScope scope(&ik);
        EXPECT_EQ(ik.GetBusyCount(), 1);
        throw std::runtime_error("out");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(ik.GetBusyCount(), 0);
}

// The extra parent is turned by 0.5 about z, so a world offset and the top node's local
// translation differ in direction. Adding the world offset straight to trans would miss the
// expected position.
TEST(N3DIKMultiSolve, PinReanchoringThreshold) {
    RandomTree t(31, std::vector<int>{-1, 0, 1});
    auto* scene = new N3DNode;
    Imath::Quatf turn;
    turn.setAxisAngle(V3f(0, 0, 1), 0.5f);
    scene->SetRotation(turn);
    // The tree has to release its root before the reset below hands it the new one; otherwise the
    // reset would delete the old root, which now hangs under scene.
    scene->AddChild(t.root.release());
    t.root.reset(scene);
    N3DNode* top = t.nodes[0];
    N3DIKRootEntry pin(t.Body(2));
    const V3f at = Position(t.nodes[2]);
    const V3f before = top->trans;
    // The offset is 4e-6 on each axis but about 6.9e-6 long, so a threshold on the length would
    // move the node here while one per axis does not.
    pin.ownMatrix.setTranslation(at + V3f(4e-6f, -4e-6f, 4e-6f));
    N3DIKReanchorPin(pin);
    EXPECT_EQ(top->trans, before) << "within 5e-6 in every axis";
    pin.ownMatrix.setTranslation(at + V3f(0, 6e-6f, 0));
    N3DIKReanchorPin(pin);
    EXPECT_NE(top->trans, before);
    // The tolerance is a twelfth of the 6e-6 shift, so a node left where it was, or moved the
    // wrong way, fails.
    EXPECT_NEAR(Position(t.nodes[2]).y, at.y + 6e-6f, 5e-7f) << "the pin is back on its place";
    EXPECT_NEAR(Position(t.nodes[2]).x, at.x, 5e-7f);
}

TEST(N3DIKMultiSolve, PinWeightsOfTheOnePinCase) {
    // 0 - 1 - 2 and 0 - 3 - 4: from 4 the route to the root 0 arrives through its second child and is closed
    // past it, from 2 through the first and is not.
    Rig r(5, std::vector<int>{-1, 0, 1, 0, 3});
    ASSERT_TRUE(r.solver.Prepare(r.t.nodes[4], true));
    ASSERT_EQ(r.solver.pinRoutes.size(), 1u);
    std::vector<int32_t> active;
    // One entry per joint of the route: the two on the way from body 4 to the root are active, and
    // the last one, past the root, is held still.
    ASSERT_TRUE(N3DIKPinWeights(&r.roots, r.B(4), r.solver.pinRoutes[0], &active));
    EXPECT_EQ(active, (std::vector<int32_t>{1, 1, 0}));
    Rig s(5, std::vector<int>{-1, 0, 1, 0, 3});
    ASSERT_TRUE(s.solver.Prepare(s.t.nodes[2], true));
    EXPECT_FALSE(N3DIKPinWeights(&s.roots, s.B(2), s.solver.pinRoutes[0], &active)) << "the last joint lies on the root";
    // A registered root is a pin like any other.
    r.Select({0});
    // No Prepare runs after the selection, yet the answer for the same route changes from true to
    // false: the special case holds only while the root is not itself selected.
    EXPECT_FALSE(N3DIKPinWeights(&r.roots, r.B(4), r.solver.pinRoutes[0], &active));
    EXPECT_FALSE(N3DIKPinWeights(nullptr, r.B(4), r.solver.pinRoutes[0], &active));
    EXPECT_FALSE(N3DIKPinWeights(&r.roots, nullptr, r.solver.pinRoutes[0], &active));
}

// With alternateCalls the first Solve reports success without touching the pose or writing
// changeClass, and the second one does the work. A caller can't read a true result as proof of
// movement.
TEST(N3DIKMultiSolve, OnePinSolveAndAlternateCalls) {
    Rig r(6, std::vector<int>{-1, 0, 1, 2, 3, 4});
    r.Select({1});
    ASSERT_TRUE(r.solver.Prepare(r.t.nodes[5], true));
    ASSERT_EQ(r.solver.usedPins.size(), 1u);
    const V3f start = Position(r.t.nodes[5]), pinAt = Position(r.t.nodes[1]);
    const V3f target = start + V3f(0.3f, 0.2f, -0.1f);
    const auto locals = r.Locals();
    N3DIKMultiRequest request;
    request.target = target;
    request.alternateCalls = true;
    request.restoreOnFailure = true;
    int32_t changeClass = -1;
    request.changeClass = &changeClass;
    ASSERT_TRUE(r.solver.Solve(request));
    EXPECT_TRUE(r.Locals() == locals) << "the first alternate call is skipped";
    EXPECT_EQ(changeClass, -1);
    // Preparing again between the two calls does not restart the alternation: the Solve that
    // follows still counts as the second one and runs.
    ASSERT_TRUE(r.solver.Prepare(r.t.nodes[5], true));
    ASSERT_TRUE(r.solver.Solve(request));
    EXPECT_LT((Position(r.t.nodes[5]) - target).length(), (start - target).length()) << "closer";
    EXPECT_LT((Position(r.t.nodes[1]) - pinAt).length(), 1e-4f) << "the pin stays";
    EXPECT_GE(changeClass, 0);
    EXPECT_EQ(r.ik.GetBusyCount(), 0);
}

TEST(N3DIKMultiSolve, MultiPinSolvesAreAcceptedWithinBoundsOrRestored) {
    // Forward kinematics from the nodes' local transforms (every node inherits its parent's rotation, no
    // scale, no pivot): the world positions of all nodes, one tree a line.
    const char* fk = R"PY(
import sys
import numpy as np
from scipy.spatial.transform import Rotation
for line in sys.stdin:
    w = line.split()
    n = int(w[0])
    rot, pos = [None] * n, [None] * n
    for i in range(n):
        p = int(w[1 + 8 * i])
        q = [float.fromhex(x) for x in w[2 + 8 * i:6 + 8 * i]]
        t = np.array([float.fromhex(x) for x in w[6 + 8 * i:9 + 8 * i]])
        local = Rotation.from_quat([q[1], q[2], q[3], q[0]]).as_matrix().T
        if p < 0:
            rot[i], pos[i] = local, t
        else:
            rot[i], pos[i] = local @ rot[p], t @ rot[p] + pos[p]
    print(' '.join('%.9g' % x for v in pos for x in v))
)PY";
    // The rig of a case is gone when its loop turn ends, while the checks wait for one Python run
    // at the end. Whatever they need is therefore copied here, and the places of the pins and the
    // dragged node are those before the solve.
    struct Accepted {
        std::vector<int> pins;
        std::vector<V3f> pinPlaces;
        int dragged;
        V3f start, target;
        std::vector<V3f> cached;
    };
    std::vector<Accepted> accepted;
    std::vector<std::string> questions;
    int restored = 0;
    for (int k = 0; k < 16; ++k) {
        // Gives trees of 20 to 40 nodes: k 4 makes 40, and k 5 wraps round to 24.
        const int n = 20 + (k * 5) % 21;
        Rig r(uint32_t(k) * 7919u + 11u, n);
        std::mt19937 rng{uint32_t(k) + 5u};
        const int dragged = int(rng() % uint32_t(n));
        std::vector<int> pins;
        // Draws 2 to 4 different pins and never the dragged node. The loop can't run dry, because
        // the trees have at least 20 nodes.
        while (int(pins.size()) < 2 + k % 3) {
            const int p = int(rng() % uint32_t(n));
            if (p != dragged && std::find(pins.begin(), pins.end(), p) == pins.end()) pins.push_back(p);
        }
        r.Select(pins);
        ASSERT_TRUE(r.solver.Prepare(r.t.nodes[size_t(dragged)], true));
        if (r.solver.pinRoutes.size() < 2) continue;
        const V3f start = Position(r.t.nodes[size_t(dragged)]);
        // A target on the dragged body itself can never be come closer to: no pass is accepted.
        const float reach = k % 3 == 0 ? 0.0f : k % 3 == 1 ? 0.05f : 50.0f;
        // The direction has length 1 (0.36 + 0.2304 + 0.4096), so reach is the distance asked for:
        // 0, 0.05 or 50.
        const V3f target = start + reach * V3f(0.6f, -0.48f, 0.64f);
        const auto locals = r.Locals();
        Accepted a{{}, {}, dragged, start, target, {}};
        // Reads the pins the solver really uses, not the ones selected, and has to do so before
        // Solve moves them.
        for (const N3DIKRootEntry& e : r.solver.usedPins) {
            a.pins.push_back(r.t.IndexOf(e.body));
            a.pinPlaces.push_back(Position(e.body->node));
        }
        N3DIKMultiRequest request;
        request.target = target;
        request.restoreOnFailure = true;
        ASSERT_TRUE(r.solver.Solve(request)) << "case " << k;
        EXPECT_EQ(r.ik.GetBusyCount(), 0);
        // Solve returns true both for an accepted pose and for one it put back. Unchanged locals
        // mark the second kind, which has nothing to measure and is only counted.
        if (r.Locals() == locals) {
            ++restored;
            continue;
        }
        // One line per tree: the node count, then eight values a node, namely parent index,
        // quaternion with the real part first, and translation. Hex floats carry the exact bits.
        // The model reads a parent's result while walking forward, so parents must come before
        // their children.
        std::string q = std::to_string(n);
        for (int i = 0; i < n; ++i) {
            const N3DNode* node = r.t.nodes[size_t(i)];
            q += " " + std::to_string(r.t.parent[size_t(i)]);
            q += " " + HexFloat(node->rotquat.r) + " " + HexFloat(node->rotquat.v.x) + " " + HexFloat(node->rotquat.v.y) +
                 " " + HexFloat(node->rotquat.v.z);
            q += " " + HexFloat(node->trans.x) + " " + HexFloat(node->trans.y) + " " + HexFloat(node->trans.z);
            // This is the world position the node itself reports. Comparing it with one rebuilt
            // from the locals alone shows a world transform that was not refreshed after the
            // solve.
            a.cached.push_back(Position(r.t.nodes[size_t(i)]));
        }
        questions.push_back(q);
        accepted.push_back(a);
    }
    // Both outcomes have to occur, or one half of the test would pass without checking anything.
    ASSERT_FALSE(accepted.empty());
    EXPECT_GT(restored, 0);
    const std::vector<std::string> answers = testkit::RunPython(fk, questions);
    ASSERT_EQ(answers.size(), accepted.size());
    for (size_t c = 0; c < accepted.size(); ++c) {
        const Accepted& a = accepted[c];
        std::istringstream s(answers[c]);
        std::vector<V3f> world;
        for (float x, y, z; s >> x >> y >> z;) world.emplace_back(x, y, z);
        ASSERT_EQ(world.size(), a.cached.size());
        for (size_t i = 0; i < world.size(); ++i) EXPECT_LT((world[i] - a.cached[i]).length(), 1e-4f) << "node " << i;
        // Every pin within 0.3 of its place, their drift bounded, the dragged body closer to the target.
        float drift = 0.0f;
        for (size_t i = 0; i < a.pins.size(); ++i) {
            const float off = (world[size_t(a.pins[i])] - a.pinPlaces[i]).length();
            EXPECT_LE(off, 0.3f + 1e-4f) << "accepted solve " << c << " pin " << a.pins[i];
            drift += off;
        }
        EXPECT_LT(drift, 1.5f * 0.75f * float(a.pins.size()) + 1e-3f);
        EXPECT_LT((world[size_t(a.dragged)] - a.target).length(), (a.start - a.target).length() + 1e-4f)
            << "accepted solve " << c;
    }
}

TEST(N3DIKMultiSolve, SettleRelaxesAroundTheDraggedPlace) {
    Rig r(8, 24);
    r.Select({3, 17});
    ASSERT_TRUE(r.solver.Prepare(r.t.nodes[20], true));
    EXPECT_TRUE(r.solver.Settle(1));
    EXPECT_EQ(r.ik.GetBusyCount(), 0);
    // This solver shares the rig's manager, skeletons and roots, so the missing Prepare is the
    // only difference from the successful call above.
    N3DIKIkCcdMulti unprepared(&r.ik, &r.skeletons, &r.roots);
    EXPECT_FALSE(unprepared.Settle(1));
}

TEST(N3DIKMultiSolve, AFailedSolveWithRestoreLeavesNoHalfPose) {
    // 0 dragged - 1 - 2 - 3, parting to the pins 4 and 5; body 1 is where the split sub-problem pins.
    Rig r(9, std::vector<int>{-1, 0, 1, 2, 3, 3});
    r.Select({4, 5});
    ASSERT_TRUE(r.solver.Prepare(r.t.nodes[0], true));
    ASSERT_EQ(r.solver.pinRoutes.size(), 2u);
    r.B(1)->kind = 2;
    std::vector<N3DIKBody*> split;
    ASSERT_TRUE(r.solver.FindSplitBodies(split));
    ASSERT_EQ(split, std::vector<N3DIKBody*>{r.B(1)});
    // The split pre-pass poses the nodes; then a route the main solve needs is missing and it fails.
    r.solver.splitPending = true;
    for (N3DIKIkCcdSingle* b : r.solver.bridgeRoutes) delete b;
    // The loop has freed the routes, so the list must be emptied as well; the solver would
    // otherwise go on using deleted pointers.
    r.solver.bridgeRoutes.clear();
    const auto locals = r.Locals();
    N3DIKMultiRequest request;
    request.target = Position(r.t.nodes[0]) + V3f(0.2f, 0.3f, 0.1f);
    request.restoreOnFailure = true;
    EXPECT_FALSE(r.solver.Solve(request));
    EXPECT_TRUE(r.Locals() == locals) << "every snapshot node has its local transform back";
    for (const N3DIKBodyMatrix& m : r.solver.bodyMatrices)
        EXPECT_EQ(m.matrix, m.body->node->GetWorldMatrix()) << "the working set is read again from the nodes";
    EXPECT_EQ(r.ik.GetBusyCount(), 0);

    // Without restore the pre-pass's pose stays, as asked.
    request.restoreOnFailure = false;
    // The same failing request now leaves a different pose. That also shows that the first run had
    // something to undo, so its unchanged locals were the work of the restore.
    EXPECT_FALSE(r.solver.Solve(request));
    EXPECT_FALSE(r.Locals() == locals);
}

TEST(N3DIKMultiSolve, SettleTargetsAgreeWithNumpy) {
    // The targets lie round a point near the dragged place. With t = strength * 0.17, the offset
    // from the mean of the pins is scaled by 1 - t * t / 2, and steps of t times its length go
    // along the parent's y and z axes. At strength 2 and an offset of length 10, the scale is
    // 0.9422 and the step 3.4. The step changes sign with the side of the parent on which the body
    // lies.
    const char* model = R"PY(
import sys
import numpy as np
f = np.float32
for line in sys.stdin:
    w = [f(float.fromhex(x)) for x in line.split()]
    strength, npins = int(w[0]), int(w[1])
    pins = np.array(w[2:2 + 3 * npins], dtype=np.float32).reshape(npins, 3)
    rest = w[2 + 3 * npins:]
    place = np.array(rest[0:3], dtype=np.float32)
    frame = np.array(rest[3:15], dtype=np.float32).reshape(4, 3)
    c = pins.sum(axis=0, dtype=np.float32) / f(npins)
    d = place - c
    t = f(strength) * f(0.17)
    v = f(1) - t * t / f(2)
    mid = c + v * d
    r = t * f(np.sqrt(f(d @ d)))
    s = r if f((place - frame[3]) @ frame[0]) > 0 else -r
    ey, ez = frame[1], frame[2]
    ts = [mid + s * ez, mid - s * ey, mid - s * ez, mid + s * ey, mid + s * ez, place]
    print(' '.join('%.9g' % x for p in ts for x in p))
)PY";
    std::vector<std::string> questions;
    std::vector<std::vector<V3f>> mine;
    for (int k = 0; k < 8; ++k) {
        Rig r(uint32_t(k) + 60u, 12 + k);
        std::mt19937 rng{uint32_t(k) * 3u + 1u};
        // The pins come from 0 to 4 and from 6 to 10, and the dragged node is the last one, from
        // 11 up, so the three can never coincide.
        std::vector<int> pins{int(rng() % 5u), 6 + int(rng() % 5u)};
        r.Select(pins);
        const int dragged = 11 + k;
        ASSERT_TRUE(r.Prepare(dragged));
        std::vector<V3f> targets;
        const int strength = 1 + k % 3;
        ASSERT_TRUE(r.solver.SettleTargets(strength, targets));
        ASSERT_EQ(targets.size(), 6u);
        mine.push_back(targets);
        std::string q = HexFloat(float(strength)) + " " + HexFloat(float(r.solver.pins.size()));
        for (const N3DIKRootEntry& e : r.solver.pins)
            for (int a = 0; a < 3; ++a) q += " " + HexFloat(e.ownMatrix[3][a]);
        const M44f& own = r.solver.matrixIndex.at(r.B(dragged))->matrix;
        for (int a = 0; a < 3; ++a) q += " " + HexFloat(own[3][a]);
        N3DIKBody* parent = nullptr;
        ASSERT_TRUE(r.B(dragged)->GetParentBody(&parent));
        // A body without a parent body takes its axes from its parent matrix instead, so the model
        // gets a frame in both cases.
        const M44f& frame = parent ? r.solver.matrixIndex.at(parent)->matrix : *r.B(dragged)->GetParentMatrix();
        for (int row = 0; row < 4; ++row)
            for (int a = 0; a < 3; ++a) q += " " + HexFloat(frame[row][a]);
        questions.push_back(q);
        EXPECT_EQ(targets[5], V3f(own[3][0], own[3][1], own[3][2])) << "the last solve goes back to the start";
    }
    const std::vector<std::string> answers = testkit::RunPython(model, questions);
    ASSERT_EQ(answers.size(), questions.size());
    for (size_t k = 0; k < answers.size(); ++k) {
        std::istringstream s(answers[k]);
        for (size_t i = 0; i < 6; ++i)
            for (int a = 0; a < 3; ++a) {
                // Starting from 0 keeps the comparison defined when an answer line is too short.
                float v = 0;
                s >> v;
                EXPECT_NEAR(mine[k][i][a], v, 1e-5f) << "case " << k << " target " << i;
            }
    }
    N3DIKIkCcdMulti unprepared(nullptr, nullptr, nullptr);
    std::vector<V3f> none;
    EXPECT_FALSE(unprepared.SettleTargets(1, none));
}

// Comparisons such as "shorter than a threshold" are false for NaN, so the usual skips for
// degenerate geometry would let such a target through and spread it into the rotations. It has to
// be refused up front, and a single bad coordinate is enough.
TEST(N3DIKMultiSolve, NonFiniteTargetsAreRefusedWithTheLocalsBitIdentical) {
    const float nan = std::nanf(""), inf = INFINITY;
    const V3f targets[] = {V3f(nan, nan, nan), V3f(inf, inf, inf), V3f(0.1f, nan, 0.2f), V3f(-inf, 0.5f, 0.0f)};
    // No pin, one, two and three pins, so that the refusal is checked however many routes Prepare
    // sets up.
    const std::vector<std::vector<int>> pinSets = {{}, {3}, {3, 17}, {3, 10, 17}};
    for (const V3f& target : targets) {
        for (const std::vector<int>& pins : pinSets) {
            for (const bool limits : {false, true}) {
                SCOPED_TRACE(std::to_string(target.x) + " " + std::to_string(target.y) + ", " +
                             std::to_string(pins.size()) + " pins, limits " + std::to_string(limits));
                // The same seed and size each time: a failure in one combination can come only
                // from the target, the pins or the flags.
                Rig r(8, 24);
                if (!pins.empty()) r.Select(pins);
                r.solver.Prepare(r.t.nodes[20], true);
                const auto locals = r.Locals();
                N3DIKMultiRequest request;
                request.target = target;
                request.limits = limits;
                request.stiffnessWeight = limits;
                request.restoreOnFailure = true;
                EXPECT_FALSE(r.solver.Solve(request));
                EXPECT_TRUE(r.Locals() == locals);
                EXPECT_EQ(r.ik.GetBusyCount(), 0);
                // A route's own sweep refuses the target before it turns a frame.
                for (N3DIKIkCcdSingle* route : r.solver.pinRoutes)
                    EXPECT_FALSE(route->RunCcd(target, r.solver.matrixIndex, limits, false, limits, nullptr, 1.0f, 5));
            }
        }
    }
}
