/*
 * Checks a route's CCD sweep and its one-joint turn, first against a float64 numpy model on seeded
 * random trees, then against hand-worked results on a straight chain of four bodies. Both setups
 * follow the same order: build the route, fill the working-set records, index them by body, then
 * load the route's frames from them. A sweep turns the double frames and writes their change since
 * loading into the float records, which is why frames and records are compared with different
 * tolerances. The model's input is written before the step, because the step overwrites it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "N3DIKTestBuilder.h"
#include "n3dcore/ik/N3DIKCcdRouteInfo.h"
#include "n3dcore/ik/N3DIKIkCcdSingle.h"
#include "n3dcore/ik/N3DIKIkManager.h"
#include "n3dcore/ik/N3DIKMatrix.h"
#include "n3dcore/ik/N3DIKRouteGroup.h"

using namespace N3DCore;
using namespace n3dtest;
using Imath::M44d;
using Imath::V3d;

namespace {

// A float64 model of the route CCD step and of the one-joint turn, written from their description: one
// JSON case a line, the frames and the working-set records after the step as one line of numbers.
const char* kCcdModel = R"PY(
import sys, json
import numpy as np

def m4(v):
    return np.array(v, dtype=np.float64).reshape(4, 4)

def gram(m):
    r = m[:3, :3].copy()
    for i in range(3):
        d = [r[i] @ r[k] for k in range(i)]
        for k in range(i):
            r[i] = r[i] - d[k] * r[k]
        n = np.sqrt(r[i] @ r[i])
        if -5e-6 < n < 5e-6:
            return m
        r[i] = r[i] / n
    out = m.copy()
    out[:3, :3] = r
    return out

def affine(m):
    m = m.copy()
    m[:3, 3] = 0
    m[3, 3] = 1
    return m

def axis_angle(a, t):
    x, y, z = a
    s, c = np.sin(t), np.cos(t)
    f = 1 - c
    m = np.eye(4)
    m[:3, :3] = [[c + f * x * x, f * x * y + z * s, f * x * z - y * s],
                 [f * x * y - z * s, c + f * y * y, f * y * z + x * s],
                 [f * x * z + y * s, f * y * z - x * s, c + f * z * z]]
    return m

def world(pos, ref, frame):
    local = ref[:3, :3] @ pos
    return local @ frame[:3, :3] + frame[3, :3]

def rigid_inverse(m):
    out = np.eye(4)
    out[:3, :3] = m[:3, :3].T
    out[3, :3] = -(m[3, :3] @ out[:3, :3])
    return out

def run(c):
    n = c['n']
    F = [m4(f) for f in c['frames']]
    S = [m4(f) for f in c['frames']]
    R_ = [m4(r) for r in c['records']]
    pos = [np.array([float.fromhex(x) for x in p]) for p in c['pos']]
    ref = [m4(r) for r in c['ref']]
    st = [np.float32(float.fromhex(x)) for x in c['stiff']]
    order_flag, weight_flag, limits = c['order'], c['weight'], c['limits']
    active = c['active']
    e = 0
    if active is not None:
        for k, a in enumerate(active):
            if a == 1:
                e = k
                break
    order = sorted(range(n), key=lambda k: st[k])
    pw = np.float32(float.fromhex(c['passWeight']))
    tgt = np.array([float.fromhex(x) for x in c['target']])
    for p in range(c['passes']):
        for k in range(n):
            if order_flag or weight_flag:
                i = order[k]
                w = np.float32(1) / np.float32(n - k)
            else:
                i, w = k, np.float32(1)
            if c['kinds'][i] in (3, 4):
                continue
            if active is not None and active[i] == 0:
                continue
            E = F[e][3, :3]
            J = world(pos[i], ref[i], F[i])
            K, T = E - J, tgt - J
            lk, lt = np.sqrt(K @ K), np.sqrt(T @ T)
            if lk * lt < 0.0001:
                continue
            ang = np.arccos(np.clip((K @ T) / (lk * lt), -1.0, 1.0))
            if weight_flag:
                ang = ang * float(w) * float(pw)
            axis = np.cross(K, T)
            la = np.sqrt(axis @ axis)
            if la < 0.0001:
                continue
            axis = axis / la
            R = axis_angle(axis, ang)
            if limits:
                cc = np.cross(K, K @ R[:3, :3])
                lc = np.sqrt(cc @ cc)
                if lc > 0.0001 and (cc / lc) @ axis < 0.1:
                    continue
                R = gram(R)
            R[3, :3] = J - J @ R[:3, :3]
            for m in range(i + 1):
                F[m] = affine(F[m]) @ R
    for d in range(n):
        delta = gram(affine(rigid_inverse(S[d]) @ F[d]))
        for r in c['segs'][d]:
            R_[r] = gram(affine(R_[r]) @ delta)
    return F, R_

def rotate(c):
    R_ = [m4(r) for r in c['records']]
    r = gram(m4(c['rotation']))
    P = np.array([float.fromhex(x) for x in c['point']])
    r[3, :3] = P - P @ r[:3, :3]
    for m in range(c['upto'] + 1):
        for x in c['segs'][m]:
            R_[x] = gram(affine(R_[x]) @ r)
    return [], R_

for line in sys.stdin:
    c = json.loads(line)
    F, R_ = run(c) if c['op'] == 'ccd' else rotate(c)
    print(' '.join('%.17g' % x for m in F + R_ for x in m.reshape(-1)))
)PY";

// Seventeen significant digits bring a double back unchanged when the text is parsed again, so the
// transport adds no error to the comparison.
std::string Num(double x) {
    std::ostringstream s;
    s.precision(17);
    s << x;
    return s.str();
}
// JSON has no hexadecimal numbers, so the value travels as a quoted string that the model decodes
// with float.fromhex.
std::string Hex(float x) { return "\"" + HexFloat(x) + "\""; }
// Serves float and double matrices alike. Widening a float to double is exact, so the model starts
// from the very values the solver holds.
template <class M>
std::string Mat(const M& m) {
    std::string s = "[";
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) s += (i || j ? "," : "") + Num(double(m[i][j]));
    return s + "]";
}

// A route of a random tree with its working set, as the solver holds them.
struct RouteCase {
    // The member order matters: members are destroyed from last to first, so the route goes before
    // the group that owns its route data, and the tree whose bodies they all point to goes last.
    RandomTree t;
    N3DIKIkManager manager;
    N3DIKRouteGroup group;
    std::unique_ptr<N3DIKIkCcdSingle> route;
    N3DIKBodyMatrixList records;
    N3DIKBodyMatrixIndex index;

    // The checks here are EXPECT and not ASSERT, because a fatal assertion can't be used in a
    // constructor. A broken setup is reported, but construction carries on.
    RouteCase(uint32_t seed, int n, int from, int to, bool extended) : t(seed, n) {
        EXPECT_EQ(group.BuildRoutes(t.Body(from), t.Body(to)), 1);
        route = std::make_unique<N3DIKIkCcdSingle>(1, t.Body(from), t.Body(to), &manager);
        EXPECT_TRUE(route->SetRoute(extended ? group.FindRoute(t.Body(from), t.Body(to), 0) : group.GetRoutes()[0].get()));
        // The records are in tree order, so a body's index in the tree is also its position in
        // this list. The model relies on that when it applies segment indices to the records.
        for (int i = 0; i < n; ++i) records.emplace_back(t.Body(i));
        // The index keeps addresses of the records, so it is filled only once the list is
        // complete, and the case must not be copied afterwards.
        for (N3DIKBodyMatrix& r : records) index.emplace(r.body, &r);
        EXPECT_TRUE(route->LoadFrames(index));
    }
    const N3DIKHjointList& Hjoints() const { return route->routeInfo->GetHjoints(); }

    // The case's description before the step; the step's options appended by the caller.
    std::string Json() const {
        const N3DIKHjointList& h = Hjoints();
        std::string frames, kinds, stiff, pos, ref, segs, recs;
        for (const M44d& f : route->currentFrames) frames += (frames.empty() ? "" : ",") + Mat(f);
        for (size_t k = 0; k < h.size(); ++k) {
            const char* sep = k ? "," : "";
            kinds += sep + std::to_string(h[k]->kind);
            stiff += sep + Hex(h[k]->GetStiffness());
            // Kind and stiffness come from the joint itself, but the turning point comes from its
            // mate, whose body lies on the moving side and follows that position's frame.
            const N3DIKHjoint* o = h[k]->mate;
            pos += std::string(sep) + "[" + Hex(o->position.x) + "," + Hex(o->position.y) + "," + Hex(o->position.z) + "]";
            ref += sep + Mat(o->body->referenceMatrix);
            std::string seg;
            // Lists the bodies that follow each frame. After a sweep each of these sets gets the
            // change of its own frame.
            for (N3DIKBody* b : route->routeInfo->GetSegmentSets()[k]) seg += (seg.empty() ? "" : ",") + std::to_string(t.IndexOf(b));
            segs += std::string(sep) + "[" + seg + "]";
        }
        for (const N3DIKBodyMatrix& r : records) recs += (recs.empty() ? "" : ",") + Mat(r.matrix);
        return "\"n\":" + std::to_string(h.size()) + ",\"frames\":[" + frames + "],\"kinds\":[" + kinds + "],\"stiff\":[" +
               stiff + "],\"pos\":[" + pos + "],\"ref\":[" + ref + "],\"segs\":[" + segs + "],\"records\":[" + recs + "]";
    }
    // The order has to match the model's output: all frames first, then all records, each matrix
    // row by row. For a single turn the model returns no frames, and withFrames is false.
    std::vector<double> After(bool withFrames) const {
        std::vector<double> v;
        if (withFrames)
            for (const M44d& f : route->currentFrames)
                for (int i = 0; i < 4; ++i)
                    for (int j = 0; j < 4; ++j) v.push_back(f[i][j]);
        for (const N3DIKBodyMatrix& r : records)
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j) v.push_back(r.matrix[i][j]);
        return v;
    }
};

// The first frameValues numbers are double frames and must agree to 1e-9; the rest are float
// records and get 1e-5. With three frames, values 0 to 47 are held to the tight bound. A failed
// assertion leaves only this helper, so the remaining cases are still compared.
void Compare(const std::vector<double>& mine, const std::string& answer, size_t frameValues, const std::string& what) {
    std::istringstream s(answer);
    std::vector<double> v;
    for (double x; s >> x;) v.push_back(x);
    ASSERT_EQ(v.size(), mine.size()) << what;
    for (size_t k = 0; k < v.size(); ++k) {
        const double tol = k < frameValues ? 1e-9 : 1e-5;
        ASSERT_NEAR(mine[k], v[k], tol) << what << (k < frameValues ? ": frame value " : ": record value ") << k;
    }
}

} // namespace

TEST(N3DIKRouteCcd, RunCcdAgreesWithTheModel) {
    // The cases are held by pointer so that growing the vector never moves one; the addresses in
    // each index stay good.
    std::vector<std::unique_ptr<RouteCase>> cases;
    std::vector<std::string> questions, what;
    std::vector<std::vector<double>> results;
    std::vector<size_t> frameValues;
    for (int k = 0; k < 24; ++k) {
        const int n = 12 + k % 14;
        std::mt19937 rng{uint32_t(k) * 31u + 1u};
        const int from = int(rng() % uint32_t(n));
        int to = int(rng() % uint32_t(n));
        // A route needs two different ends. On a clash the next body is taken, wrapping round to 0
        // after the last.
        if (to == from) to = (from + 1) % n;
        cases.push_back(std::make_unique<RouteCase>(uint32_t(k) + 900u, n, from, to, k % 2 == 0));
        RouteCase& c = *cases.back();
        const N3DIKHjointList& h = c.Hjoints();
        // Kinds 3 and 4 mark joints that the sweep must pass over. They are set before the case is
        // written out, so the model sees them too.
        if (k % 5 == 1 && h.size() > 1) h[1]->kind = 3;
        if (k % 7 == 2) h[0]->kind = 4;
        // The different moduli mix the options: k 10 has order and weight, k 11 has weight, limits
        // and an active list but no order.
        const bool order = k % 3 == 1, weight = k % 4 >= 2, limits = k % 6 == 5;
        std::vector<int32_t> active;
        const bool withActive = k % 4 == 3;
        // Joint 0 is always inactive, so the sweep has to aim from the first active joint and not
        // from the route's start. With four joints k 7 gives 0, 1, 1, 0, and k 3 gives 0, 1, 1, 1.
        if (withActive)
            for (size_t i = 0; i < h.size(); ++i) active.push_back(i >= 1 && i + 1 < h.size() + (k % 8 == 3) ? 1 : 0);
        const float passWeight = 0.3f + 0.1f * float(k % 7);
        const int32_t passes = 1 + k % 3;
        // Each coordinate runs from -2 to 2 in steps of 0.002. C++ leaves the order of the three
        // draws open, but the question is written from the finished target, so model and solver
        // still get the same point.
        const V3f target(float(rng() % 2001) / 500.0f - 2.0f, float(rng() % 2001) / 500.0f - 2.0f, float(rng() % 2001) / 500.0f - 2.0f);
        std::string activeText = "null";
        if (withActive) {
            activeText = "[";
            for (size_t i = 0; i < active.size(); ++i) activeText += (i ? "," : "") + std::to_string(active[i]);
            activeText += "]";
        }
        // Must be built before RunCcd, because Json() reads the frames and records that the sweep
        // is about to change.
        questions.push_back("{\"op\":\"ccd\"," + c.Json() + ",\"order\":" + (order ? "true" : "false") + ",\"weight\":" +
                            (weight ? "true" : "false") + ",\"limits\":" + (limits ? "true" : "false") + ",\"active\":" +
                            activeText + ",\"passWeight\":" + Hex(passWeight) + ",\"passes\":" + std::to_string(passes) +
                            ",\"target\":[" + Hex(target.x) + "," + Hex(target.y) + "," + Hex(target.z) + "]}");
        ASSERT_TRUE(c.route->RunCcd(target, c.index, limits, order, weight, withActive ? &active : nullptr, passWeight, passes));
        results.push_back(c.After(true));
        frameValues.push_back(c.route->currentFrames.size() * 16);
        what.push_back("case " + std::to_string(k));
    }
    // RotateHjoint on the same kind of routes.
    for (int k = 0; k < 10; ++k) {
        const int n = 10 + k;
        cases.push_back(std::make_unique<RouteCase>(uint32_t(k) + 4000u, n, n - 1, 0, k % 2 == 1));
        RouteCase& c = *cases.back();
        const N3DIKHjointList& h = c.Hjoints();
        const size_t i = size_t(k) % h.size();
        // RotateHjoint is given a body, not a position, and looks for the joint that has this body
        // on its moving side. The model gets the position directly as upto.
        N3DIKBody* body = h[i]->mate->body;
        Imath::Quatf q;
        q.setAxisAngle(V3f(0.3f, -1.0f, float(k) * 0.2f).normalized(), 0.2f + 0.1f * float(k));
        M44f r = q.toMatrix44();
        r[3][0] = 5.0f;  // not the turn's business
        // The pivot is taken from the body's record and not from its node, and before the turn,
        // since the turn changes that record.
        const V3f p = h[i]->mate->GetWorldPosition(c.index.at(body)->matrix);
        std::string segs;
        for (size_t m = 0; m < h.size(); ++m) {
            std::string seg;
            for (N3DIKBody* b : c.route->routeInfo->GetSegmentSets()[m]) seg += (seg.empty() ? "" : ",") + std::to_string(c.t.IndexOf(b));
            segs += (m ? ",[" : "[") + seg + "]";
        }
        std::string recs;
        for (const N3DIKBodyMatrix& rec : c.records) recs += (recs.empty() ? "" : ",") + Mat(rec.matrix);
        // The model gets the rotation without the 5.0 put into the translation row, while
        // RotateHjoint gets it with that value. They agree only if the method ignores the row and
        // works out the translation from the pivot.
        M44f rotationOnly = r;
        rotationOnly[3][0] = 0.0f;
        questions.push_back("{\"op\":\"rotate\",\"rotation\":" + Mat(rotationOnly) + ",\"point\":[" + Hex(p.x) + "," + Hex(p.y) +
                            "," + Hex(p.z) + "],\"upto\":" + std::to_string(i) + ",\"segs\":[" + segs + "],\"records\":[" +
                            recs + "]}");
        ASSERT_TRUE(c.route->RotateHjoint(body, r, false, false, c.index));
        results.push_back(c.After(false));
        // No frames are returned for a turn, so each value is a float record under the wider
        // tolerance.
        frameValues.push_back(0);
        what.push_back("turn " + std::to_string(k));
    }
    // Sweeps and turns share one Python run. Answers are matched by position, so questions,
    // results, frameValues and what must grow together, one entry a case.
    const std::vector<std::string> answers = testkit::RunPython(kCcdModel, questions);
    ASSERT_EQ(answers.size(), questions.size());
    for (size_t k = 0; k < answers.size(); ++k) Compare(results[k], answers[k], frameValues[k], what[k]);
}

namespace {

// A chain 0 - 1 - 2 - 3 along x, dragged from 3 with the pin 0: three joints.
struct N3DIKRouteCcdChain : ::testing::Test {
    RandomTree t{5, std::vector<int>{-1, 0, 1, 2}};
    N3DIKSkeleton s;
    N3DIKIkManager manager;
    N3DIKRouteGroup group;
    // The ends are null at first because the bodies exist only once SetUp has built the skeleton;
    // it fills them in before SetRoute.
    N3DIKIkCcdSingle route{1, nullptr, nullptr, &manager};
    N3DIKBodyMatrixList records;
    N3DIKBodyMatrixIndex index;

    void SetUp() override {
        for (int i = 0; i < 4; ++i) {
            N3DNode* n = t.nodes[size_t(i)];
            n->SetRotation(Imath::Quatf(1, 0, 0, 0));
            // Every child sits 1 along x from its parent without any rotation, so body i has its
            // origin at (i, 0, 0) and the expected results can be worked out by hand.
            n->SetTranslation(V3f(i ? 1.0f : 0.0f, 0, 0));
            // Gives 0.1, 0.2, 0.3 and 0.4. With no two alike, the order by stiffness has no ties.
            n->rotstiffness = 0.1f * float(i + 1);
        }
        // A skeleton of the straightened chain (the tree's own one holds the random pose).
        BuildSkeleton(t.root.get(), s);
        ASSERT_EQ(group.BuildRoutes(B(3), B(0)), 1);
        route.startBody = B(3);
        route.endBody = B(0);
        ASSERT_TRUE(route.SetRoute(group.GetRoutes()[0].get()));
        for (int i = 0; i < 4; ++i) records.emplace_back(B(i));
        for (N3DIKBodyMatrix& r : records) index.emplace(r.body, &r);
        ASSERT_TRUE(route.LoadFrames(index));
    }
    // Looks in the fixture's own skeleton. Bodies from the tree's skeleton would belong to the
    // random pose and are not in this index.
    N3DIKBody* B(int i) const { return s.FindBody(t.nodes[size_t(i)]); }
    // Returns a copy, so a result taken before a sweep can be compared with the state after it.
    std::vector<M44d> Frames() const { return route.currentFrames; }
    std::vector<M44f> Records() const {
        std::vector<M44f> v;
        for (const N3DIKBodyMatrix& r : records) v.push_back(r.matrix);
        return v;
    }
};

// Rounding can push the cosine of parallel vectors slightly past 1, where acos gives NaN, hence
// the clamp. Neither vector may have length 0.
double TurnAngle(const V3d& a, const V3d& b) { return std::acos(std::clamp(a.dot(b) / (a.length() * b.length()), -1.0, 1.0)); }

} // namespace

TEST_F(N3DIKRouteCcdChain, DegenerateGeometrySkipsTheJoint) {
    const std::vector<M44d> frames = Frames();
    const std::vector<M44f> recs = Records();
    // On a joint, straight ahead and straight behind: nothing turns, never by pi.
    for (const V3f& target : {V3f(2, 0, 0), V3f(7, 0, 0), V3f(-4, 0, 0)}) {
        // With the end at (3, 0, 0) and the joint at (2, 0, 0), the target (-4, 0, 0) gives the
        // directions (1, 0, 0) and (-6, 0, 0). The angle is pi, but their cross product is zero
        // and offers no axis, so the joint has to be skipped.
        ASSERT_TRUE(route.RunCcd(target, index, false, false, false, nullptr, 1.0f, 3));
        EXPECT_EQ(Frames(), frames) << "target " << target.x;
        // The frames are not reloaded between these calls, so a change of even one rounding step
        // would be written to the records again and again.
        EXPECT_EQ(Records(), recs);
    }
    // Every joint inactive.
    const std::vector<int32_t> none(3, 0);
    ASSERT_TRUE(route.RunCcd(V3f(1, 2, 0), index, false, false, false, &none, 1.0f, 3));
    EXPECT_EQ(Frames(), frames);
    EXPECT_EQ(Records(), recs);
    // Kinds 3 and 4 never turn.
    const N3DIKHjointList& h = route.routeInfo->GetHjoints();
    h[0]->kind = 3;
    h[1]->kind = 4;
    h[2]->kind = 3;
    // Repeated with the order and weight flags set, so that the kinds are also respected when
    // joints are visited by stiffness.
    ASSERT_TRUE(route.RunCcd(V3f(1, 2, 0), index, false, true, true, nullptr, 1.0f, 3));
    EXPECT_EQ(Frames(), frames);
    EXPECT_EQ(Records(), recs);
}

TEST_F(N3DIKRouteCcdChain, WeightAndPassWeightScaleTheTurn) {
    // Position k turns about the origin of the body on its moving side: 3, 2, 1. Only the joint at body 2
    // turns (the others are kind 3); in stiffness order (0.2, 0.3, 0.4) it comes second of three, reciprocal
    // 1/2, and the pass weight is 0.7: 35 % of the full angle.
    const N3DIKHjointList& h = route.routeInfo->GetHjoints();
    h[0]->kind = h[2]->kind = 3;
    ASSERT_EQ(h[1]->mate->body, B(2));
    ASSERT_EQ(route.routeInfo->GetStiffness()[1].index, 1);
    const V3f target(2, 1, 0);
    const V3d E(3, 0, 0), J(2, 0, 0);
    // The end lies along x from the joint and the target along y, so the full angle is pi/2 and
    // the expected 35 % is about 0.55.
    const double full = TurnAngle(E - J, V3d(target.x, target.y, target.z) - J);
    ASSERT_TRUE(route.RunCcd(target, index, false, false, true, nullptr, 0.7f, 1));
    const V3d moved(route.currentFrames[0][3][0], route.currentFrames[0][3][1], route.currentFrames[0][3][2]);
    // The factor is the float 0.7f widened to double. The double 0.7 differs from it by about
    // 1.2e-8, far more than the 1e-12 allowed here.
    EXPECT_NEAR(TurnAngle(E - J, moved - J), 0.5 * double(0.7f) * full, 1e-12);
    EXPECT_NEAR((moved - J).length(), 1.0, 1e-12);
    // Without the weight flag the same joint turns all the way.
    ASSERT_TRUE(route.LoadFrames(index));
    // The records still carry the first turn. Putting the straight world matrices back before
    // loading again lets the second sweep start from the same pose as the first.
    for (N3DIKBodyMatrix& r : records) r.matrix = r.body->worldMatrix;
    ASSERT_TRUE(route.LoadFrames(index));
    // The pass weight is still 0.7 here. Reaching the full angle shows that it counts only
    // together with the weight flag.
    ASSERT_TRUE(route.RunCcd(target, index, false, false, false, nullptr, 0.7f, 1));
    const V3d all(route.currentFrames[0][3][0], route.currentFrames[0][3][1], route.currentFrames[0][3][2]);
    EXPECT_NEAR(TurnAngle(E - J, all - J), full, 1e-9);
}

// RunCcd multiplies the records by the change since the frames were loaded, not since its last
// call. A caller that sweeps twice without LoadFrames in between therefore applies the first
// change again.
TEST_F(N3DIKRouteCcdChain, TwoCallsWithoutReloadingApplyTheChangeTwice) {
    ASSERT_TRUE(route.RunCcd(V3f(1, 2, 0), index, false, false, false, nullptr, 1.0f, 2));
    const M44f once = records[3].matrix;
    EXPECT_NE(once, M44f(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 0, 0, 1));
    // Without passes the second call only writes the change since the start frames again.
    ASSERT_TRUE(route.RunCcd(V3f(1, 2, 0), index, false, false, false, nullptr, 1.0f, 0));
    // Start frame 0 is a translation: its rigid inverse is the negated translation.
    M44d back, delta;
    for (int j = 0; j < 3; ++j) back[3][j] = -route.startFrames[0][3][j];
    // Points are row vectors, so the earlier transform stands on the left: first undo the start
    // frame, then apply the present one.
    N3DIKMulMatrixD(back, route.currentFrames[0], delta);
    M44f d;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) d[i][j] = float(delta[i][j]);
    M44f twice;
    N3DIKMulMatrixF(once, d, twice);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(records[3].matrix[i][j], twice[i][j], 1e-5f);
}

TEST_F(N3DIKRouteCcdChain, RotateHjointTurnsTheBodysSide) {
    Imath::Quatf q;
    q.setAxisAngle(V3f(0, 0, 1), 0.5f);
    // Body 2's side turns about its joint with body 1, body 2's origin (2, 0, 0): body 2 turns in place,
    // body 3 swings round, bodies 0 and 1 stay.
    ASSERT_TRUE(route.RotateHjoint(B(2), q.toMatrix44(), false, false, index));
    // Bodies 0 and 1 are compared exactly: they must not be multiplied at all, not even by
    // something close to the identity.
    EXPECT_EQ(records[0].matrix, M44f());
    EXPECT_EQ(records[1].matrix, B(1)->worldMatrix);
    EXPECT_NEAR(records[2].matrix[3][0], 2.0f, 1e-6f);
    // Row 0 is where the body's x axis points. Turned by 0.5 about z it has the y part sin(0.5),
    // about 0.479, while the origin stays at x 2.
    EXPECT_NEAR(records[2].matrix[0][1], std::sin(0.5f), 1e-6f);
    EXPECT_NEAR(records[3].matrix[3][0], 2.0f + std::cos(0.5f), 1e-6f);
    EXPECT_NEAR(records[3].matrix[3][1], std::sin(0.5f), 1e-6f);
    // Body 0 is the pinned end. No joint of the route has it on its moving side, so there is
    // nothing to turn.
    EXPECT_FALSE(route.RotateHjoint(B(0), q.toMatrix44(), false, false, index)) << "not on a moving side";
    // The joint is still on the route, but the body's record can no longer be looked up, and the
    // call has to report that.
    index.erase(B(2));
    EXPECT_FALSE(route.RotateHjoint(B(2), q.toMatrix44(), false, false, index));
    // This route never had SetRoute called, so it has no joints to work on and both operations
    // must return false.
    N3DIKIkCcdSingle bare(1, nullptr, nullptr, &manager);
    EXPECT_FALSE(bare.RotateHjoint(B(2), q.toMatrix44(), false, false, index));
    EXPECT_FALSE(bare.RunCcd(V3f(0, 0, 0), index, false, false, false, nullptr, 1.0f, 1));
}
