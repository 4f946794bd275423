#pragma once
// A builder of IK skeletons for the tests: one body per skeleton node of a node tree, one connection per
// parent link, each body's hjoint ring holding its parent connection's end first and then its children's
// ends in child order, hjoint positions from the node offsets and reference matrices from the world
// matrices. Rings are linked in the wall-follow order (next(h) = mate of the hjoint after h round its body),
// which the walk tests check before they rely on it. Random trees and a graph oracle come with it.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "n3dcore/ik/N3DIKIkCcdMulti.h"
#include "n3dcore/ik/N3DIKIkCcdSingle.h"
#include "n3dcore/ik/N3DIKIkManager.h"
#include "n3dcore/ik/N3DIKSkeleton.h"
#include "n3dcore/scene/N3DNode.h"
#include "n3dcore/tools/N3DSelector.h"
#include "testkit/PythonOracle.h"

namespace n3dtest {

using N3DCore::N3DIKBody;
using N3DCore::N3DIKHjoint;
using N3DCore::N3DIKSkeleton;
using N3DCore::N3DNode;

// Sets next of every hjoint and the first hjoint of every ring's body from rings in round order.
inline void LinkRings(const std::vector<std::vector<N3DIKHjoint*>>& rings) {
    for (const auto& ring : rings) {
        if (ring.empty()) continue;
        ring[0]->body->firstHjoint = ring[0];
        for (size_t i = 0; i < ring.size(); ++i) ring[i]->next = ring[(i + 1) % ring.size()]->mate;
    }
}

// Joins two bodies; returns the end on `a` (its mate is the end on `b`).
inline N3DIKHjoint* Connect(N3DIKSkeleton& s, N3DIKBody* a, N3DIKBody* b) {
    N3DIKHjoint* ha = s.CreateHjoint(a);
    N3DIKHjoint* hb = s.CreateHjoint(b);
    ha->mate = hb;
    hb->mate = ha;
    return ha;
}

// The skeleton of `top` and its skeleton descendants; hjoints carry the child node's joint settings.
inline void BuildSkeleton(N3DNode* top, N3DIKSkeleton& s) {
    std::vector<N3DNode*> order;
    std::vector<N3DNode*> todo{top};
    while (!todo.empty()) {
        N3DNode* n = todo.back();
        todo.pop_back();
        order.push_back(n);
        const auto& kids = n->GetChildren();
        for (size_t i = kids.size(); i-- > 0;)
            if (kids[i]->isskeleton) todo.push_back(kids[i]);
    }
    for (N3DNode* n : order) {
        N3DIKBody* b = s.CreateBody(n);
        b->worldMatrix = b->referenceMatrix = n->GetWorldMatrix();
    }
    s.rootBody = s.FindBody(top);
    if (top->GetParent()) s.rootParentMatrix = top->GetParent()->GetWorldMatrix();
    std::map<N3DIKBody*, std::vector<N3DIKHjoint*>> rings;
    for (N3DNode* n : order) {
        N3DIKBody* b = s.FindBody(n);
        rings[b];
        for (N3DNode* c : n->GetChildren()) {
            if (!c->isskeleton) continue;
            N3DIKBody* cb = s.FindBody(c);
            N3DIKHjoint* down = Connect(s, b, cb);
            N3DIKHjoint* up = down->mate;
            down->position = c->GetParentOffset();
            up->position = N3DCore::V3f(0.0f, 0.0f, 0.0f);
            down->stiffnessSource = up->stiffnessSource = c;
            rings[b].push_back(down);
            rings[cb].insert(rings[cb].begin(), up);
        }
    }
    std::vector<std::vector<N3DIKHjoint*>> list;
    for (N3DNode* n : order) list.push_back(rings[s.FindBody(n)]);
    LinkRings(list);
}

// A hand-built skeleton with cycles: 0-1-2-3-0, 1-4-3, 3-5 and 5-6-0, each body on a node of its own.
struct CyclicSkeleton {
    static constexpr int kBodies = 7;
    N3DNode nodes[kBodies];
    N3DIKSkeleton s;
    N3DIKBody* b[kBodies];
    std::vector<std::pair<int, int>> edges{{0, 1}, {1, 2}, {2, 3}, {3, 0}, {1, 4}, {4, 3}, {3, 5}, {5, 6}, {6, 0}};

    CyclicSkeleton() {
        for (int i = 0; i < kBodies; ++i) {
            nodes[i].id = i;
            b[i] = s.CreateBody(&nodes[i]);
        }
        s.rootBody = b[0];
        std::vector<std::vector<N3DIKHjoint*>> rings(kBodies);
        for (auto [u, v] : edges) {
            N3DIKHjoint* h = Connect(s, b[u], b[v]);
            rings[size_t(u)].push_back(h);
            rings[size_t(v)].push_back(h->mate);
        }
        // Turn some rings round so that the walk order is not the order of the edge list.
        std::reverse(rings[3].begin(), rings[3].end());
        std::rotate(rings[1].begin(), rings[1].begin() + 1, rings[1].end());
        LinkRings(rings);
    }
    std::string Edges() const {
        std::string e;
        for (auto [u, v] : edges) e += (e.empty() ? "" : ",") + std::to_string(u) + "-" + std::to_string(v);
        return e;
    }
};

// A random node tree: node i > 0 hangs under a node before it.
struct RandomTree {
    std::unique_ptr<N3DNode> root;
    std::vector<N3DNode*> nodes;
    std::vector<int> parent;
    N3DIKSkeleton skeleton;

    RandomTree(uint32_t seed, int n) : RandomTree(seed, n, {}) {}
    // A tree of the given shape (parent of node i, -1 for node 0) with random transforms.
    RandomTree(uint32_t seed, const std::vector<int>& shape) : RandomTree(seed, int(shape.size()), shape) {}

private:
    RandomTree(uint32_t seed, int n, const std::vector<int>& shape) {
        std::mt19937 rng(seed);
        auto unit = [&rng] { return float(rng() % 20001) / 10000.0f - 1.0f; };
        for (int i = 0; i < n; ++i) {
            auto* node = new N3DNode;
            node->isskeleton = true;
            node->SetInheritRotation(true);
            node->SetTranslation(N3DCore::V3f(unit(), unit(), unit()));
            N3DCore::Quatf q;
            q.setAxisAngle(N3DCore::V3f(unit(), unit(), unit() + 2.0f).normalized(), unit());
            node->SetRotation(q);
            node->rotstiffness = 0.05f + 0.9f * (unit() + 1.0f) / 2.0f;
            node->id = i;
            const int p = i == 0 ? -1 : shape.empty() ? int(rng() % uint32_t(i)) : shape[size_t(i)];
            parent.push_back(p);
            if (p < 0)
                root.reset(node);
            else
                nodes[size_t(p)]->AddChild(node);
            nodes.push_back(node);
        }
        BuildSkeleton(root.get(), skeleton);
    }

public:
    N3DIKBody* Body(int i) const { return skeleton.FindBody(nodes[size_t(i)]); }
    int IndexOf(const N3DIKBody* b) const { return b && b->node ? b->node->id : -1; }
    // "u-v,..." for the oracle.
    std::string Edges() const {
        std::string e;
        for (size_t i = 1; i < parent.size(); ++i) e += (e.empty() ? "" : ",") + std::to_string(parent[i]) + "-" + std::to_string(i);
        return e.empty() ? "-" : e;
    }
};

// A tree with managers of its own and a multi-effector solver on them, reached through an owner context
// as a scene's requests reach theirs; pins come in through a selection, as a drag's do.
struct IKRig {
    RandomTree t;
    N3DCore::N3DIKSkeletonManager skeletons;
    N3DCore::N3DIKIkManager ik;
    N3DCore::N3DIKIkRootManager roots;
    N3DCore::N3DIKContext* owner = new N3DCore::N3DIKContext;
    N3DCore::N3DIKIkCcdMulti solver{&ik, &skeletons, &roots};

    IKRig(uint32_t seed, const std::vector<int>& shape) : t(seed, shape) { Init(); }
    IKRig(uint32_t seed, int n) : t(seed, n) { Init(); }
    ~IKRig() {
        solver.Clear();
        owner->Release();
    }
    void Init() {
        skeletons.skeletons.push_back(&t.skeleton);
        owner->skeletonManager = &skeletons;
        owner->ikManager = &ik;
        owner->rootManager = &roots;
        for (N3DNode* n : t.nodes) n->isik = true;
    }
    N3DIKBody* B(int i) { return t.Body(i); }
    void Select(const std::vector<int>& pins) {
        N3DCore::N3DSelect sel;
        sel.maxcount = 1000;
        for (int p : pins) sel.Add(t.nodes[size_t(p)]);
        ASSERT_TRUE(roots.BuildFromSelection(&sel, owner));
    }
    bool Prepare(int dragged) { return solver.Prepare(t.nodes[size_t(dragged)], true); }
    std::vector<int> Ends(const std::vector<N3DCore::N3DIKIkCcdSingle*>& routes) const {
        std::vector<int> out;
        for (const N3DCore::N3DIKIkCcdSingle* r : routes) out.push_back(t.IndexOf(r->endBody));
        return out;
    }
    std::vector<int> PinBodies(const std::vector<N3DCore::N3DIKRootEntry>& list) const {
        std::vector<int> out;
        for (const N3DCore::N3DIKRootEntry& e : list) out.push_back(t.IndexOf(e.body));
        return out;
    }
    // Every node's local rotation and translation, compared bit for bit.
    struct Local {
        N3DCore::Quatf q;
        N3DCore::V3f tr;
        bool operator==(const Local& o) const {
            return std::memcmp(&q, &o.q, sizeof q) == 0 && std::memcmp(&tr, &o.tr, sizeof tr) == 0;
        }
    };
    std::vector<Local> Locals() const {
        std::vector<Local> v;
        for (N3DNode* n : t.nodes) v.push_back({n->rotquat, n->trans});
        return v;
    }
};

// A graph oracle over networkx, one line of answer per line of question:
//   far E a b       nodes of b's component once the edge a-b is removed, sorted
//   path E s t      the shortest path
//   simple E s t    every simple path, each "n-n-n", sorted
//   part E d a b    where the paths from d to a and to b part: position, body, hjoints left to a and to b
//   seg E o,m ...   segment sets of a route given as (own body, mate body) per hjoint: "1,2|3|"
//   shares x ...    stiffness sorted with share and reciprocal in float32: "stiff:share:recip" as bits
//   vol E o,m/o,m id:x:y:z ...   minus the float32 volume of the box of the points whose bodies the route
//                   (own body, mate body per hjoint) does not move, then the box: bits, min x y z, max x y z
// E is "u-v,u-v" or "-".
inline const char* kGraphOracle = R"PY(
import sys
import networkx as nx
import numpy as np

def graph(e):
    g = nx.Graph()
    if e != '-':
        for t in e.split(','):
            u, v = t.split('-')
            g.add_edge(int(u), int(v))
    return g

def far(g, a, b):
    h = g.copy()
    h.remove_edge(a, b)
    return set(nx.node_connected_component(h, b))

def bits(x):
    return '%08x' % int(np.float32(x).view(np.uint32))

for line in sys.stdin:
    w = line.split()
    if not w:
        print('')
        continue
    op = w[0]
    if op == 'shares':
        v = sorted(np.float32(float.fromhex(t)) for t in w[1:])
        n = len(v)
        out = []
        for j in range(n):
            s = np.float32(0)
            for k in range(j, n):
                s = np.float32(s + v[k])
            r = np.float32(1) / np.float32(n - j)
            sh = r if s == 0 else np.float32(v[j] / s)
            out.append(bits(v[j]) + ':' + bits(sh) + ':' + bits(r))
        print(' '.join(out))
        continue
    g = graph(w[1])
    if op == 'far':
        print(' '.join(str(x) for x in sorted(far(g, int(w[2]), int(w[3])))))
    elif op == 'path':
        print(' '.join(str(x) for x in nx.shortest_path(g, int(w[2]), int(w[3]))))
    elif op == 'simple':
        ps = sorted(nx.all_simple_paths(g, int(w[2]), int(w[3])))
        print(' '.join('-'.join(str(x) for x in p) for p in ps))
    elif op == 'vol':
        moved = set()
        for t in w[2].split('/'):
            o, m = (int(x) for x in t.split(','))
            moved |= far(g, o, m)
        pts = []
        for t in w[3:]:
            i, x, y, z = t.split(':')
            if int(i) not in moved:
                pts.append([np.float32(float.fromhex(v)) for v in (x, y, z)])
        if not pts:
            print(' '.join([bits(0)] * 7))
            continue
        p = np.array(pts, dtype=np.float32)
        lo, hi = p.min(axis=0), p.max(axis=0)
        r = np.float32(np.float32(lo[0] - hi[0]) * np.float32(lo[1] - hi[1])) * np.float32(lo[2] - hi[2])
        print(' '.join([bits(r)] + [bits(v) for v in lo] + [bits(v) for v in hi]))
    elif op == 'part':
        d, a, b = int(w[2]), int(w[3]), int(w[4])
        pa, pb = nx.shortest_path(g, d, a), nx.shortest_path(g, d, b)
        k = 0
        while k + 1 < len(pa) and k + 1 < len(pb) and pa[k + 1] == pb[k + 1]:
            k += 1
        print(k, pa[k], len(pa) - 1 - k, len(pb) - 1 - k)
    elif op == 'seg':
        prev = None
        segs = []
        for t in w[2:]:
            o, m = (int(x) for x in t.split(','))
            cur = far(g, o, m)
            segs.append(sorted(cur if prev is None else cur - prev))
            prev = cur
        print('|'.join(','.join(str(x) for x in s) for s in segs))
    else:
        print('?')
)PY";

inline std::vector<std::string> AskGraphOracle(const std::vector<std::string>& lines) {
    return testkit::RunPython(kGraphOracle, lines);
}

inline std::string Join(const std::vector<int>& v, const char* sep = " ") {
    std::string s;
    for (size_t i = 0; i < v.size(); ++i) s += (i ? sep : "") + std::to_string(v[i]);
    return s;
}

inline std::string HexFloat(float x) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%a", double(x));
    return buf;
}

inline std::string Bits(float x) {
    uint32_t u;
    std::memcpy(&u, &x, 4);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08x", u);
    return buf;
}

} // namespace n3dtest
