// The node's cached world values under random edit sequences: after every edit each derived value equals,
// bit for bit, that of a tree built afresh from the same inputs, and a float64 evaluation of the formulas.
#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "n3dcore/scene/N3DNode.h"
#include "testkit/PythonOracle.h"

using namespace N3DCore;

namespace {

// Holds a tree twice over: the root pointer for ownership, and raw pointers to the nodes in
// visiting order. The list is a snapshot of the shape, so it must be collected again whenever a
// node moves. Two trees of the same shape can be compared by index in it.
struct Tree {
    std::unique_ptr<N3DNode> root;
    std::vector<N3DNode*> nodes;  // preorder
};

// Appends without clearing, so a caller that reuses a list has to empty it first.
void Collect(N3DNode* n, std::vector<N3DNode*>& out) {
    out.push_back(n);
    for (N3DNode* c : n->GetChildren()) Collect(c, out);
}

// A tree with the same inputs and shape, built through the setters.
Tree Rebuild(N3DNode* root) {
    // A std::function rather than a plain lambda, because the copy calls itself for the children
    // and captures its own name by reference.
    std::function<N3DNode*(N3DNode*)> copy = [&](N3DNode* from) {
        auto* to = new N3DNode;
        // The ten stored inputs, five per pose, are read as fields and nothing derived is copied.
        // Whatever a later comparison finds in the source tree's caches is therefore checked
        // against values worked out from the inputs alone.
        to->SetTranslation(from->trans);
        to->SetScaleMatrix(from->scalematrix);
        to->SetRotation(from->rotquat);
        to->SetPivot(from->pivot);
        to->SetInheritRotation(from->inheritrotation);
        to->SetInitialTranslation(from->initialtrans);
        to->SetInitialScaleMatrix(from->initialscalematrix);
        to->SetInitialRotation(from->initialrotquat);
        to->SetInitialPivot(from->initialpivot);
        to->SetInitialInheritRotation(from->initialinheritrotation);
        // Children are added in the source's order, since the comparison pairs node i of one tree
        // with node i of the other.
        for (N3DNode* c : from->GetChildren()) to->AddChild(copy(c));
        return to;
    };
    Tree t;
    t.root.reset(copy(root));
    Collect(t.root.get(), t.nodes);
    return t;
}

// Every derived value of a node, as raw floats, read in the given getter order.
std::vector<float> Derived(N3DNode* n, const std::vector<int>& order) {
    // Each getter writes to the slot of its own number, so the layout of the result does not
    // depend on the calling order. Getters left out of the order leave an empty slot and add no
    // floats.
    std::vector<std::vector<float>> parts(20);
    // Copies the floats at once, so a later getter that refills a cache cannot change a value
    // already taken.
    auto put = [&](int slot, const float* p, size_t count) { parts[size_t(slot)].assign(p, p + count); };
    for (int g : order) {
        M33f m3;
        M44f m4;
        V3f v;
        Quatf q;
        switch (g) {
        case 0: put(0, n->GetLocalRotationMatrix().getValue(), 9); break;
        case 1: put(1, n->GetParentScaledRotation().getValue(), 9); break;
        case 2: put(2, n->GetRotationChain().getValue(), 9); break;
        case 3: put(3, n->GetWorldRotation().getValue(), 9); break;
        case 4: put(4, &n->GetParentOffset().x, 3); break;
        case 5: put(5, &n->GetWorldPosition().x, 3); break;
        case 6: put(6, n->GetWorldTransformMatrix().getValue(), 16); break;
        case 7: put(7, n->GetInitialLocalRotationMatrix().getValue(), 9); break;
        case 8: put(8, n->GetInitialParentScaledRotation().getValue(), 9); break;
        case 9: put(9, n->GetInitialRotationChain().getValue(), 9); break;
        case 10: put(10, n->GetInitialWorldRotation().getValue(), 9); break;
        case 11: put(11, &n->GetInitialParentOffset().x, 3); break;
        case 12: put(12, &n->GetInitialWorldPosition().x, 3); break;
        case 13: put(13, n->GetWorldMatrix().getValue(), 16); break;
        case 14: put(14, n->GetInitialWorldMatrix().getValue(), 16); break;
        case 15: put(15, n->GetLocalMatrix().getValue(), 16); break;
        case 16: n->GetWorldRotationQuat(q); put(16, &q.r, 4); break;
        case 17: put(17, n->GetLocalRigidMatrix().getValue(), 16); break;
        case 18: n->GetScaledTranslation(v); put(18, &v.x, 3); break;
        default: put(19, n->GetInitialLocalRigidMatrix().getValue(), 16); break;
        }
    }
    std::vector<float> all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The fixed seed makes a run repeatable for one build. All draws share one engine, so adding or
// removing a draw changes every tree and edit after it. Another standard library or compiler may
// give other sequences, because the distributions' algorithms and the evaluation order of
// constructor arguments are left open by the language.
struct Random {
    std::mt19937 gen{20261218};
    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(gen); }
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); }
    bool Coin() { return Int(0, 1) == 1; }
    V3f Vec(float r) { return V3f(Uniform(-r, r), Uniform(-r, r), Uniform(-r, r)); }
    Quatf Quat(bool unit) {
        Quatf q(Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1));
        // A very short quaternion would make the division below ill-conditioned, so it becomes the
        // identity. The non-unit result has a length between 0.8 and 1.2: with a length of 0.5 and
        // a draw of 1.1, the factor is 1.1 / 0.5 = 2.2 and the new length 1.1.
        if (q.length() < 0.2f) q = Quatf(1, 0, 0, 0);
        return unit ? q.normalized() : q * Uniform(0.8f, 1.2f) / q.length();
    }
    // Non-uniform scale with shear, kept well away from singular.
    M33f Linear() {
        M33f m(Uniform(0.5f, 1.8f), Uniform(-0.3f, 0.3f), Uniform(-0.3f, 0.3f), Uniform(-0.3f, 0.3f),
               Uniform(0.5f, 1.8f), Uniform(-0.3f, 0.3f), Uniform(-0.3f, 0.3f), Uniform(-0.3f, 0.3f),
               Uniform(0.5f, 1.8f));
        // About half of the matrices lose their shear, so plain axis scales are exercised as well
        // as general ones.
        if (Coin()) m = M33f(m[0][0], 0, 0, 0, m[1][1], 0, 0, 0, m[2][2]);
        return m;
    }
};

// A node counts as part of its own subtree, which keeps the reparenting edit from hanging a node
// under itself.
bool InSubtree(N3DNode* n, N3DNode* top) { return n == top || top->IsAncestorOf(n, true); }

void Edit(Random& r, Tree& t, std::string& what) {
    N3DNode* n = t.nodes[size_t(r.Int(0, int(t.nodes.size()) - 1))];
    // The upper bound has to follow the cases below: 0 to 21 have their own, and 22 reaches the
    // default. The text in what ends up in the failure message, so a failing edit can be found by
    // its number.
    const int op = r.Int(0, 22);
    what = "edit " + std::to_string(op);
    switch (op) {
    case 0: n->SetTranslation(r.Vec(2)); break;
    case 1: n->SetRotation(r.Quat(r.Coin())); break;
    case 2: n->SetScaleMatrix(r.Linear()); break;
    case 3: n->SetScale(V3f(r.Uniform(0.5f, 2), r.Uniform(0.5f, 2), r.Uniform(0.5f, 2))); break;
    case 4: n->SetPivot(r.Vec(1)); break;
    case 5: n->SetInheritRotation(r.Coin()); break;
    case 6: n->SetInitialTranslation(r.Vec(2)); break;
    case 7: n->SetInitialRotation(r.Quat(true)); break;
    case 8: n->SetInitialScaleMatrix(r.Linear()); break;
    case 9: n->SetInitialPivot(r.Vec(1)); break;
    case 10: n->SetInitialInheritRotation(r.Coin()); break;
    case 11: n->SetRotationFromMatrix(r.Quat(true).toMatrix33()); break;
    case 12: n->SetRotationEulerXYZ(r.Vec(3)); break;
    case 13: {
        // The root is never moved, so the tree's owning pointer stays valid; drawing it here makes
        // this step an edit without effect.
        if (!n->GetParent()) break;
        std::vector<N3DNode*> targets;
        // Hanging the node below itself would close a cycle, so its subtree is left out. The list
        // cannot be empty, because the root is never inside the subtree of a node that has a
        // parent.
        for (N3DNode* c : t.nodes)
            if (!InSubtree(c, n)) targets.push_back(c);
        N3DNode* to = targets[size_t(r.Int(0, int(targets.size()) - 1))];
        n->GetParent()->RemoveChild(n);
        to->AddChild(n);
        // The move changed the visiting order. Without a new list the indices would no longer
        // match those of the rebuilt tree.
        t.nodes.clear();
        Collect(t.root.get(), t.nodes);
        break;
    }
    case 14: n->BakeInheritedRotationTree(); break;
    case 15: n->RestoreInheritedRotationTree(); break;
    case 16: n->MultiplyScaleTree(V3f(r.Uniform(0.7f, 1.3f), r.Uniform(0.7f, 1.3f), r.Uniform(0.7f, 1.3f))); break;
    case 17: n->CopyCurrentToInitial(); break;
    case 18: n->TranslateWorld(r.Vec(1)); break;
    case 19: n->SetWorldRotation(r.Quat(true).toMatrix33()); break;
    case 20: n->SetScaledTranslation(r.Vec(2)); break;
    case 21: {
        // Imath matrices act on row vectors, so scale() puts the scale before the rotation and the
        // translation sits in the last row. Only its x is drawn; y and z stay 0.
        M44f m = r.Quat(true).toMatrix44();
        m.scale(V3f(r.Uniform(0.5f, 2), r.Uniform(0.5f, 2), r.Uniform(0.5f, 2)));
        m[3][0] = r.Uniform(-2, 2);
        n->SetFromMatrix44(m);
        break;
    }
    default: n->RestoreInitialScaleTree(); break;
    }
}

Tree RandomTree(Random& r) {
    Tree t;
    t.root = std::make_unique<N3DNode>();
    std::vector<N3DNode*> all{t.root.get()};
    const int count = r.Int(6, 12);
    for (int i = 1; i < count; ++i) {
        auto* n = new N3DNode;
        // The parent is drawn from the nodes made so far, so everything hangs from the root and
        // shapes range from flat to deep.
        all[size_t(r.Int(0, int(all.size()) - 1))]->AddChild(n);
        all.push_back(n);
    }
    for (N3DNode* n : all) {
        n->SetTranslation(r.Vec(2));
        n->SetRotation(r.Quat(true));
        n->SetScaleMatrix(r.Linear());
        n->SetPivot(r.Vec(0.5f));
        n->SetInheritRotation(r.Coin());
    }
    t.root->CopyCurrentToInitial();
    // Creation order is not preorder. With nodes 1 and 2 under the root and 3 under 1, creation
    // gives 0, 1, 2, 3 but the walk gives 0, 1, 3, 2, so the list is collected from the finished
    // tree.
    Collect(t.root.get(), t.nodes);
    return t;
}

void Append(std::ostringstream& s, const float* p, size_t n) {
    for (size_t i = 0; i < n; ++i) s << ' ' << double(p[i]);
}

// Inputs and derived values of every node, for the float64 evaluation.
std::string Snapshot(Tree& t) {
    std::ostringstream s;
    // Nine significant digits are enough to bring back every 32-bit float exactly, so the text
    // adds no error to the comparison.
    s.precision(9);
    s << t.nodes.size();
    for (N3DNode* n : t.nodes) {
        // The parent is written as its index, or -1 for the root. In preorder that index is
        // smaller than the node's own, which lets the script work through the nodes in a single
        // pass.
        const auto at = std::find(t.nodes.begin(), t.nodes.end(), n->GetParent());
        s << ' ' << (n->GetParent() ? int(at - t.nodes.begin()) : -1);
        // The script reads by position, so the order and counts must stay in step with it: 3 + 9 +
        // 4 + 3 floats and a flag make 20 numbers per pose, current first, then initial.
        Append(s, &n->trans.x, 3);
        Append(s, n->scalematrix.getValue(), 9);
        Append(s, &n->rotquat.r, 4);
        Append(s, &n->pivot.x, 3);
        s << ' ' << int(n->inheritrotation);
        Append(s, &n->initialtrans.x, 3);
        Append(s, n->initialscalematrix.getValue(), 9);
        Append(s, &n->initialrotquat.r, 4);
        Append(s, &n->initialpivot.x, 3);
        s << ' ' << int(n->initialinheritrotation);
        // These thirteen getters give 100 floats: 58 for the current pose (four 3x3 matrices, two
        // vectors, one 4x4) and 42 for the initial one, which has no 4x4 here. The script's slice
        // of 100 and its base of 58 rest on this.
        const std::vector<float> d = Derived(n, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
        Append(s, d.data(), d.size());
    }
    return s.str();
}

// Reads one snapshot per input line and prints one number for it, the largest error over all nodes
// and both poses. The error is absolute for values up to 1 and relative above: 4.00002 against 4
// counts as 0.000005. A node that inherits rotation takes its parent's scale and world rotation
// into its own; otherwise its world rotation is the product of the local rotations alone.
// Quaternions are not normalised, so non-unit ones go through the same formula as they are.
const char* kFormulas = R"PY(
import sys
import numpy as np

def q2m(q):
    r, x, y, z = q
    return np.array([[1 - 2*(y*y + z*z), 2*(x*y + z*r), 2*(z*x - y*r)],
                     [2*(x*y - z*r), 1 - 2*(z*z + x*x), 2*(y*z + x*r)],
                     [2*(z*x + y*r), 2*(y*z - x*r), 1 - 2*(y*y + x*x)]])

for line in sys.stdin:
    v = [float(w) for w in line.split()]
    count = int(v[0]); at = 1
    nodes = []
    for _ in range(count):
        n = {'parent': int(v[at])}; at += 1
        for pose in ('c', 'i'):
            n[pose] = {'t': np.array(v[at:at+3]), 's': np.array(v[at+3:at+12]).reshape(3, 3),
                       'q': v[at+12:at+16], 'p': np.array(v[at+16:at+19]), 'inh': v[at+19] != 0}
            at += 20
        n['got'] = np.array(v[at:at+100]); at += 100
        nodes.append(n)
    worst = 0.0
    for pose, base in (('c', 0), ('i', 58)):
        lr, psr, rc, wr, po, wp = {}, {}, {}, {}, {}, {}
        for k, n in enumerate(nodes):  # preorder: parents first
            me, par = n[pose], n['parent']
            lr[k] = q2m(me['q'])
            if par < 0:
                psr[k] = lr[k]; rc[k] = lr[k]; wr[k] = lr[k]; po[k] = me['t']; wp[k] = po[k]
            else:
                pp = nodes[par][pose]
                psr[k] = lr[k] @ pp['s']
                rc[k] = lr[k] @ rc[par]
                wr[k] = psr[k] @ wr[par] if me['inh'] else rc[k]
                po[k] = (me['t'] - pp['p']) @ (pp['s'] @ wr[par])
                wp[k] = po[k] + wp[par]
        for k, n in enumerate(nodes):
            me = n[pose]
            want = [lr[k].ravel(), psr[k].ravel(), rc[k].ravel(), wr[k].ravel(), po[k], wp[k]]
            if pose == 'c':
                lin = me['s'] @ wr[k]
                wt = np.eye(4); wt[:3, :3] = lin; wt[3, :3] = wp[k] - me['p'] @ lin
                want.append(wt.ravel())
            want = np.concatenate(want)
            got = n['got'][base:base + len(want)]
            worst = max(worst, float(np.max(np.abs(got - want) / np.maximum(1.0, np.abs(want)))))
    print(worst)
)PY";

} // namespace

// The edited tree keeps its caches through all 120 steps while the comparison tree is new at each
// one, so a setter that fails to invalidate something shows up as a difference at that step.
// Agreement between the two trees would not reveal a wrong formula used by both, which is what the
// separate evaluation in Python is for.
TEST(N3DNodeCache, RandomEditsMatchAFreshTreeAndTheFormulas) {
    Random r;
    std::vector<std::string> snapshots;
    for (int tree = 0; tree < 24; ++tree) {
        Tree t = RandomTree(r);
        for (int step = 0; step < 120; ++step) {
            std::string what;
            Edit(r, t, what);
            Tree fresh = Rebuild(t.root.get());
            ASSERT_EQ(fresh.nodes.size(), t.nodes.size());
            // Read the nodes in a shuffled order (children often before their parents) and the getters in a
            // shuffled order, so that caches are filled on demand along varying paths.
            std::vector<size_t> order(t.nodes.size());
            for (size_t i = 0; i < order.size(); ++i) order[i] = i;
            std::shuffle(order.begin(), order.end(), r.gen);
            std::vector<int> getters(20);
            for (int i = 0; i < 20; ++i) getters[size_t(i)] = i;
            for (size_t i : order) {
                std::shuffle(getters.begin(), getters.end(), r.gen);
                // Both trees are read in the same node and getter order. The bytes are compared,
                // not the values, so even 0.0 against -0.0 fails.
                const std::vector<float> got = Derived(t.nodes[i], getters);
                const std::vector<float> want = Derived(fresh.nodes[i], getters);
                ASSERT_EQ(got.size(), want.size());
                ASSERT_EQ(0, std::memcmp(got.data(), want.data(), got.size() * sizeof(float)))
                    << "tree " << tree << " step " << step << " after " << what << ", node " << i;
            }
            // Takes steps 39, 79 and 119 of each tree, 72 snapshots in all.
            if (step % 40 == 39) snapshots.push_back(Snapshot(t));
        }
    }
    // All snapshots go through one interpreter run; the size check makes sure that each has its
    // answer before they are paired by index.
    const std::vector<std::string> worst = testkit::RunPython(kFormulas, snapshots);
    ASSERT_EQ(worst.size(), snapshots.size());
    for (size_t i = 0; i < worst.size(); ++i) EXPECT_LT(std::stod(worst[i]), 1e-5) << "snapshot " << i;
}
