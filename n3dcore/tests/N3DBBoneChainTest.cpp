/*
 * Compares the matrices of N3DBBoneChain with those of a Python model on random skeletons, and
 * checks key interpolation and a chain with a single control node directly. Nodes makes and owns
 * the scene nodes, MakeChain hangs a filled chain into a rig, and Describe writes each chain as a
 * line of numbers. The model reads these lines by position, so a field added or moved in Describe
 * has to change in the model's reader too.
 */
#include <gtest/gtest.h>

#include <Imath/ImathQuat.h>

#include <random>
#include <sstream>

#include "n3dcore/ik/N3DBBoneChain.h"
#include "n3dcore/scene/N3DNode.h"
#include "testkit/PythonOracle.h"

using namespace N3DCore;
using Imath::M33f;
using Imath::Quatf;
using Imath::V3f;

namespace {

// Scene nodes owned here; each chain is handed nodes from a small skeleton.
struct Nodes {
    // Parents stand before their children here, because Add takes a parent that already exists.
    std::vector<std::unique_ptr<N3DNode>> all;
    // A fixed seed makes runs repeatable. The order in which the three draws of Vec are evaluated
    // is up to the compiler, so vectors may differ between builds; the comparison still holds,
    // since the model is given the values really used.
    std::mt19937 random{17};
    std::uniform_real_distribution<float> u{-1.0f, 1.0f};
    V3f Vec() { return V3f(u(random), u(random), u(random)); }
    M33f Turn() { return Quatf(u(random), Vec()).normalized().toMatrix33(); }
    // The returned pointer stays owned by this struct. The translation is up to 2 on each axis,
    // which bounds the distances the rounds below rely on.
    N3DNode* Add(N3DNode* parent, const char* name) {
        all.push_back(std::make_unique<N3DNode>());
        N3DNode* n = all.back().get();
        n->SetName(N3DString(name));
        n->SetTranslation(Vec() * 2.0f);
        n->SetRotation(Quatf(u(random), Vec()).normalized());
        if (parent) parent->AddChild(n);
        return n;
    }
    // Unlinks the nodes, newest first, while all of them are still alive. The vector then frees
    // nodes that have no links left among them.
    ~Nodes() {
        for (auto it = all.rbegin(); it != all.rend(); ++it) {
            if (N3DNode* p = (*it)->GetParent()) p->RemoveChild(it->get());
        }
    }
};

// Control nodes form one line of descent below under, and segment nodes a second one beside it.
// With n controls there are n - 1 control matrix pairs, and with n segments n - 1 bone vectors and
// segment matrix pairs. The parent chain, or the rig when there is none, takes ownership, and the
// returned pointer is borrowed from it.
N3DBBoneChain* MakeChain(N3DBBoneRig& rig, N3DBBoneChain* parent, Nodes& nodes, N3DNode* under,
                         const std::vector<const char*>& controls, int segments, std::vector<int32_t> keyIndex) {
    auto chain = std::make_unique<N3DBBoneChain>(&rig, parent);
    N3DBBoneChain* c = chain.get();
    N3DNode* at = under;
    for (const char* name : controls) c->controlNodes.push_back(at = nodes.Add(at, name));
    at = under;
    for (int i = 0; i < segments; ++i) c->segmentNodes.push_back(at = nodes.Add(at, "seg"));
    c->restDirections = {nodes.Vec().normalized()};
    // The shift moves y from between -1 and 1 to between 0 and 2, so the bones lean one way and
    // their sum is less likely to cancel out.
    for (int i = 0; i + 1 < segments; ++i) c->boneVectors.push_back(nodes.Vec() + V3f(0, 1, 0));
    c->stretchTarget = {1.5f};
    c->segmentKeyIndex = std::move(keyIndex);
    // The absolute value keeps the blend weight between 0 and 1.
    for (int i = 0; i < segments; ++i) c->segmentKeyWeight.push_back(std::fabs(nodes.u(nodes.random)));
    c->restFrame = nodes.Turn();
    c->preFrame = nodes.Turn();
    c->postFrame = nodes.Turn();
    for (size_t k = 0; k + 1 < controls.size(); ++k) {
        c->controlPre.push_back(nodes.Turn());
        c->controlPost.push_back(nodes.Turn());
    }
    for (int i = 0; i + 1 < segments; ++i) {
        c->segmentPre.push_back(nodes.Turn());
        c->segmentPost.push_back(nodes.Turn());
    }
    c->segmentRotations.resize(size_t(segments));
    if (parent) {
        parent->children.push_back(std::move(chain));
    } else {
        rig.rootChain = std::move(chain);
    }
    return c;
}

// Row by row with a leading space, which is the order the model's reshape(3, 3) expects.
void Put(std::ostream& out, const M33f& m) {
    for (int r = 0; r < 3; ++r) {
        for (int k = 0; k < 3; ++k) out << ' ' << m[r][k];
    }
}

void Put(std::ostream& out, const V3f& v) { out << ' ' << v.x << ' ' << v.y << ' ' << v.z; }

// One chain per line, parents first: everything the update reads.
std::string Describe(const N3DBBoneChain& c, int parentIndex) {
    // Nine digits carry each float over without loss.
    std::ostringstream out;
    out.precision(9);
    // The line starts with parent index, control count, segment count and a flag for the one name
    // that turns on stretching in the model. The root chain of the first test, with 3 controls and
    // 4 segments, begins "-1 3 4 0" and has 190 numbers in all.
    out << parentIndex << ' ' << c.controlNodes.size() << ' ' << c.segmentNodes.size() << ' '
        << ((c.controlNodes.front()->name == N3DString("leftshoulder_bb_")) ? 1 : 0);
    for (N3DNode* n : c.controlNodes) {
        Put(out, n->GetWorldRotation());
        Put(out, n->GetWorldPosition());
    }
    for (N3DNode* n : c.segmentNodes) Put(out, n->GetWorldPosition());
    Put(out, c.restDirections[0]);
    for (const V3f& b : c.boneVectors) Put(out, b);
    out << ' ' << c.stretchTarget[0];
    for (size_t i = 0; i < c.segmentNodes.size(); ++i) out << ' ' << c.segmentKeyIndex[i] << ' ' << c.segmentKeyWeight[i];
    for (const M33f* m : {&c.restFrame, &c.preFrame, &c.postFrame}) Put(out, *m);
    for (size_t k = 0; k < c.controlPre.size(); ++k) {
        Put(out, c.controlPre[k]);
        Put(out, c.controlPost[k]);
    }
    for (size_t i = 0; i < c.segmentPre.size(); ++i) {
        Put(out, c.segmentPre[i]);
        Put(out, c.segmentPost[i]);
    }
    return out.str();
}

// Matrices act on row vectors, so products read from left to right, and results from scipy, which
// uses column vectors, are transposed. The first loop computes each chain's frame and final matrix
// and needs parents before children. The second blends the control keys per segment, then turns
// all segments by the arc that takes their summed bone vector onto the target direction. Each
// output row is chain, segment and nine matrix values.
const char* const kModel = R"PY(
import sys
import numpy as np
from scipy.spatial.transform import Rotation as R, Slerp
MIN = float(sys.stdin.readline())
def arc(f, t):
    f = f / np.linalg.norm(f); t = t / np.linalg.norm(t)
    ax = np.cross(f, t); s = np.linalg.norm(ax); c = f @ t
    ang = np.arctan2(s, c)
    return np.array([np.cos(ang / 2), *(ax / s * np.sin(ang / 2))]) if s > 0 else np.array([1.0, 0, 0, 0])
def mat(q):  # row-vector matrix of (w, x, y, z)
    return R.from_quat([q[1], q[2], q[3], q[0]]).as_matrix().T
chains = []
for line in sys.stdin:
    v = [float(x) for x in line.split()]
    it = iter(v)
    take = lambda n: np.array([next(it) for _ in range(n)])
    c = dict(parent=int(next(it)), nc=int(next(it)), ns=int(next(it)), shoulder=next(it) == 1)
    c['crot'] = []; c['cpos'] = []
    for _ in range(c['nc']):
        c['crot'].append(take(9).reshape(3, 3)); c['cpos'].append(take(3))
    c['spos'] = [take(3) for _ in range(c['ns'])]
    c['rest'] = take(3)
    c['bones'] = [take(3) for _ in range(c['ns'] - 1)]
    c['stretch'] = next(it)
    kw = [take(2) for _ in range(c['ns'])]
    c['kidx'] = [int(a) for a, b in kw]; c['kw'] = [b for a, b in kw]
    c['restF'], c['pre'], c['post'] = [take(9).reshape(3, 3) for _ in range(3)]
    c['cpre'] = []; c['cpost'] = []
    for _ in range(c['nc'] - 1):
        c['cpre'].append(take(9).reshape(3, 3)); c['cpost'].append(take(9).reshape(3, 3))
    c['spre'] = []; c['spost'] = []
    for _ in range(c['ns'] - 1):
        c['spre'].append(take(9).reshape(3, 3)); c['spost'].append(take(9).reshape(3, 3))
    chains.append(c)
def stretch(c, L):
    t = c['stretch']
    if t < MIN: return L
    ln = np.linalg.norm(c['spos'][-1] - c['spos'][0])
    if ln < MIN: return L
    ratio = min(max(t / ln, 0.2), 5)
    P = chains[c['parent']]['frame'] if c['parent'] >= 0 else np.eye(3)
    cv = (c['cpos'][-1] - c['cpos'][0]) @ P.T @ c['restF'].T
    q = arc(c['rest'], cv)
    if q[0] < 0: q = -q
    w2 = q[0] ** 2
    if w2 > 0.999999: return L
    ct = 2 * w2 - 1
    if abs(ct) < 1e-6: return L
    tt = np.sqrt(1 - ct * ct) / ct
    cp = np.sign(ct) / np.sqrt(1 + (ratio * tt) ** 2)
    q2 = np.array([np.sqrt((1 + cp) / 2), *(q[1:] * np.sqrt((1 - cp) / 2) / np.sqrt(1 - w2))])
    return L @ mat(q).T @ mat(q2)
for c in chains:
    C = c['crot'][0]
    if c['nc'] >= 3:
        d = c['cpos'][-1] - c['cpos'][0]
        if d @ d >= MIN * MIN:
            C = C @ mat(arc(c['rest'] @ C, d))
    c['frame'] = C
    rel = C @ chains[c['parent']]['frame'].T if c['parent'] >= 0 else C
    L = rel @ c['restF'].T
    if c['nc'] == 2 and c['shoulder']: L = stretch(c, L)
    F = c['pre'] @ L @ c['post']
    if c['parent'] >= 0: F = F @ chains[c['parent']]['frame']
    c['final'] = F
for ci, c in enumerate(chains):
    keys = [c['cpre'][k] @ c['crot'][k] @ c['frame'].T @ c['cpost'][k].T for k in range(c['nc'] - 1)]
    if not keys: continue
    rots = []
    for i in range(c['ns']):
        e = c['kidx'][i]
        if len(keys) == 1 or e <= 0: rots.append(keys[0])
        elif e >= len(keys): rots.append(keys[-1])
        else:
            s = Slerp([0, 1], R.from_matrix([keys[e - 1].T, keys[e].T]))
            rots.append(s([c['kw'][i]]).as_matrix()[0].T)
    target = c['bones'][0] @ c['final']
    sw = [c['spre'][i].T @ rots[i] @ c['spost'][i] @ c['final'] for i in range(c['ns'] - 1)]
    s = sum(c['bones'][i] @ sw[i] for i in range(c['ns'] - 1))
    Rm = mat(arc(s, target))
    for i in range(c['ns'] - 1):
        print(ci, i, ' '.join('%.9g' % x for x in (sw[i] @ Rm).ravel()))
)PY";

// Four rounds with seeds 100 to 103, three of them with one setting changed to reach a special
// branch.
TEST(N3DBBoneChain, ATreeOfThreeChainsAgainstAScipyModel) {
    for (int round = 0; round < 4; ++round) {
        // Declared before the rig, so the rig and its chains go first and never hold pointers to
        // freed nodes.
        Nodes nodes;
        nodes.random.seed(uint32_t(100 + round));
        N3DBBoneRig rig;
        // The longest control line has three links of at most 2 * sqrt(3), about 10.4 in all, so
        // no chain reaches 100. The stretch target of 1.5 is below it as well.
        rig.minLength = round == 3 ? 100.0f : 0.01f;  // the last round re-aims nothing
        N3DNode* top = nodes.Add(nullptr, "top");
        // Three controls give two keys, so index 0 takes the first key, 1 blends and 2 takes the
        // last. In the third chain, with three keys, both 3 and 9 take the last. The second chain
        // has a single key, which serves whatever the index.
        N3DBBoneChain* root = MakeChain(rig, nullptr, nodes, top, {"a", "b", "c"}, 4, {0, 1, 2, 1});
        std::vector<N3DBBoneChain*> order = {root};
        order.push_back(MakeChain(rig, root, nodes, root->controlNodes.back(), {"leftshoulder_bb_", "e"}, 3, {0, 1, 5}));
        // Three segments span at most two links, about 6.9, so the ratio is at least 40 / 6.93 =
        // 5.8 and is cut to 5.
        if (round == 1) order.back()->stretchTarget[0] = 40.0f;  // clamped at five times
        // Still above the minimum length of 0.01, so the stretch is not skipped. The ratio falls
        // below 0.2 once the segments span more than 0.25.
        if (round == 2) order.back()->stretchTarget[0] = 0.05f;  // clamped at a fifth
        order.push_back(MakeChain(rig, root, nodes, root->controlNodes[1], {"f", "g", "h", "i"}, 5, {0, 1, 2, 3, 9}));
        std::vector<std::string> lines = {std::to_string(rig.minLength)};
        // Described before the update runs, so the model starts from the same input.
        lines.push_back(Describe(*order[0], -1));
        lines.push_back(Describe(*order[1], 0));
        lines.push_back(Describe(*order[2], 0));
        rig.rootChain->Update();
        order[1]->Update();  // a child's own update does nothing
        const auto answers = testkit::RunPython(kModel, lines);
        // One row per segment except the last of its chain: 4, 3 and 5 segments give 3, 2 and 4
        // rows.
        ASSERT_EQ(answers.size(), 3u + 2u + 4u) << "round " << round;
        // Equal sizes, together with the lookup of each row below, leave no room for extra
        // results.
        ASSERT_EQ(rig.results.size(), answers.size());
        for (const std::string& a : answers) {
            std::istringstream in(a);
            size_t chain = 0, segment = 0;
            in >> chain >> segment;
            ASSERT_LT(chain, order.size());
            const auto found = rig.results.find(order[chain]->segmentNodes.at(segment));
            ASSERT_NE(found, rig.results.end());
            for (int r = 0; r < 3; ++r) {
                for (int k = 0; k < 3; ++k) {
                    double want = 0;
                    in >> want;
                    // The tolerance leaves room for float rounding against the model's doubles.
                    EXPECT_NEAR(found->second[r][k], want, 2e-4) << "round " << round << " chain " << chain
                                                                 << " segment " << segment;
                }
            }
        }
        // The last segment of a chain gets nothing of its own.
        for (const N3DBBoneChain* c : order) EXPECT_EQ(rig.results.count(c->segmentNodes.back()), 0u);
    }
}

// Sets the keys by hand and calls InterpolateKeys alone, so no other step affects the outcome.
// With two keys, index 0 takes the first, 7 lies past the end and 1 lies between them.
TEST(N3DBBoneChain, KeysAtTheEndsAndAChainWithoutKeys) {
    Nodes nodes;
    N3DBBoneRig rig;
    N3DNode* top = nodes.Add(nullptr, "top");
    N3DBBoneChain* c = MakeChain(rig, nullptr, nodes, top, {"a", "b", "c"}, 3, {0, 7, 1});
    c->keys = {nodes.Turn(), nodes.Turn()};
    c->InterpolateKeys();
    EXPECT_EQ(c->segmentRotations[0], c->keys[0]);  // exactly the first key
    EXPECT_EQ(c->segmentRotations[1], c->keys[1]);  // past the end: the last
    // Opposite-signed quaternions of nearby turns still interpolate along the short way.
    c->keys = {Quatf(1, 0, 0, 0).toMatrix33(), Quatf(0.9f, 0, 0.1f, 0).normalized().toMatrix33()};
    // The third segment has index 1, so a weight of 0.5 puts it halfway from the first key to the
    // second.
    c->segmentKeyWeight[2] = 0.5f;
    c->InterpolateKeys();
    // The second key turns about 12.7 degrees around y, so the halfway turn is about 6.3. Both
    // scalar parts are positive, which makes this plain slerp the short way too.
    const Quatf half = Imath::slerp(Quatf(), Quatf(0.9f, 0, 0.1f, 0).normalized(), 0.5f);
    for (int r = 0; r < 3; ++r) {
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(c->segmentRotations[2][r][k], half.toMatrix33()[r][k], 1e-5f);
    }

    // One control node: no key, so no result at all.
    N3DBBoneRig single;
    N3DBBoneChain* lone = MakeChain(single, nullptr, nodes, top, {"z"}, 2, {0, 0});
    N3DLayerBinding binding;
    single.RunRigStep(binding);
    EXPECT_TRUE(single.results.empty());
    // The chain frame is computed even though no result is written. With a single control node it
    // is that node's world rotation, not re-aimed.
    EXPECT_EQ(lone->chainFrame, lone->controlNodes[0]->GetWorldRotation());
}

} // namespace
