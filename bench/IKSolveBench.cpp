// The single-chain CCD solver on a 60-joint humanoid, as a drag update calls it, with no pin, one pin and
// three pins, and its worst case (a target the effector cannot approach: every pass, the revert and the
// nested solve), beside five plain CCD sweeps over the same route on packed arrays; and on a 20-bone chain
// without pins, to a reachable and an unreachable target, beside the same five sweeps on packed arrays and
// as places only.
#include <cmath>
#include <memory>
#include <vector>

#include "BenchRatioReporter.h"
#include "n3dcore/ik/N3DIkCcd.h"
#include "n3dcore/scene/N3DNode.h"

using namespace N3DCore;

namespace {

struct Humanoid {
    std::unique_ptr<N3DNode> root;
    std::vector<N3DNode*> nodes;
    std::vector<V3f> trans;
    std::vector<Quatf> rot;
    N3DNode *effector = nullptr, *rightHand = nullptr, *leftFoot = nullptr, *head = nullptr;

    N3DNode* Add(N3DNode* parent, const V3f& t, float bend) {
        auto* n = new N3DNode;
        n->isskeleton = true;
        n->SetTranslation(t);
        Quatf q;
        q.setAxisAngle(V3f(0.3f, 0.2f, 1).normalized(), bend);
        n->SetRotation(q);
        if (parent) {
            parent->AddChild(n);
        } else {
            root.reset(n);
        }
        nodes.push_back(n);
        return n;
    }

    N3DNode* Arm(N3DNode* chest, float side) {
        N3DNode* n = Add(chest, V3f(0.05f * side, 0.1f, 0), 0.05f);
        n = Add(n, V3f(0.12f * side, 0, 0), 0.1f);
        n = Add(n, V3f(0.28f * side, 0, 0), 0.15f);
        N3DNode* hand = Add(n, V3f(0.25f * side, 0, 0), 0.1f);
        N3DNode* tip = nullptr;
        for (int f = 0; f < 5; ++f) {
            N3DNode* k = Add(hand, V3f(0.04f * side, 0, 0.02f * float(f - 2)), 0.05f);
            k = Add(k, V3f(0.03f * side, 0, 0), 0.1f);
            k = Add(k, V3f(0.02f * side, 0, 0), 0.1f);
            if (f == 1) tip = k;
        }
        return side > 0 ? tip : hand;
    }

    N3DNode* Leg(N3DNode* hips, float side) {
        N3DNode* n = Add(hips, V3f(0.1f * side, -0.05f, 0), 0.05f);
        n = Add(n, V3f(0, -0.42f, 0), 0.1f);
        N3DNode* foot = Add(n, V3f(0, -0.42f, 0), 0.05f);
        n = Add(foot, V3f(0, -0.05f, 0.1f), 0.0f);
        Add(n, V3f(0, 0, 0.05f), 0.0f);
        return foot;
    }

    Humanoid() {
        N3DNode* hips = Add(nullptr, V3f(0, 1, 0), 0);
        N3DNode* spine = hips;
        for (int i = 0; i < 4; ++i) spine = Add(spine, V3f(0, 0.1f, 0), 0.03f);
        N3DNode* chest = Add(spine, V3f(0, 0.1f, 0), 0.02f);
        N3DNode* neck = Add(chest, V3f(0, 0.15f, 0), 0.05f);
        head = Add(neck, V3f(0, 0.1f, 0), 0.05f);
        Add(head, V3f(0, 0.12f, 0), 0);
        Add(head, V3f(0, -0.03f, 0.06f), 0);
        Add(head, V3f(0.03f, 0.05f, 0.07f), 0);
        Add(head, V3f(-0.03f, 0.05f, 0.07f), 0);
        effector = Arm(chest, 1);
        rightHand = Arm(chest, -1);
        leftFoot = Leg(hips, 1);
        Leg(hips, -1);
        for (N3DNode* n : nodes) {
            trans.push_back(n->trans);
            rot.push_back(n->rotquat);
        }
    }

    void Reset() {
        for (size_t i = 0; i < nodes.size(); ++i) {
            nodes[i]->SetTranslation(trans[i]);
            nodes[i]->SetRotation(rot[i]);
        }
    }

    std::vector<N3DIKRoute> Routes(std::vector<N3DNode*> pins) const {
        std::vector<N3DIKRoute> routes;
        BuildPinRoutes(pins, root.get(), effector, routes);
        return routes;
    }
};

const V3f kPull(-0.04f, 0.05f, 0.03f);

void Drag(benchmark::State& state, std::vector<N3DNode*> (*pins)(Humanoid&)) {
    Humanoid h;
    if (h.nodes.size() != 60) state.SkipWithError("the humanoid must have 60 joints");
    const std::vector<N3DIKRoute> start = h.Routes(pins(h));
    const V3f target = h.effector->GetWorldPosition() + kPull;
    N3DIkCcd ik;
    int64_t moved = 0;
    for (auto _ : state) {
        // Each update starts from the same pose; putting it back is not the solver's time.
        state.PauseTiming();
        h.Reset();
        std::vector<N3DIKRoute> routes = start;
        state.ResumeTiming();
        moved += ik.Solve(h.effector, target, 1, 1, true, true, true, 0, false, false, routes);
        benchmark::DoNotOptimize(h.effector->GetWorldPosition());
    }
    state.counters["class"] = double(moved) / double(state.iterations());
}

void BM_SolveNoPin(benchmark::State& state) {
    Drag(state, [](Humanoid&) { return std::vector<N3DNode*>{}; });
}
BENCHMARK(BM_SolveNoPin)->Unit(benchmark::kMicrosecond);

void BM_SolveOnePin(benchmark::State& state) {
    Drag(state, [](Humanoid& h) { return std::vector<N3DNode*>{h.rightHand}; });
}
BENCHMARK(BM_SolveOnePin)->Unit(benchmark::kMicrosecond);

void BM_SolveThreePins(benchmark::State& state) {
    Drag(state, [](Humanoid& h) { return std::vector<N3DNode*>{h.rightHand, h.leftFoot, h.head}; });
}
BENCHMARK(BM_SolveThreePins)->Unit(benchmark::kMicrosecond);

// A target at the effector cannot be approached: every pass runs, the pose is reverted and the smaller pin
// set is solved one slot up.
void BM_SolveWorstCase(benchmark::State& state) {
    Humanoid h;
    const std::vector<N3DIKRoute> start = h.Routes({h.rightHand, h.leftFoot, h.head});
    N3DIkCcd ik;
    for (auto _ : state) {
        state.PauseTiming();
        h.Reset();
        std::vector<N3DIKRoute> routes = start;
        const V3f target = h.effector->GetWorldPosition();
        state.ResumeTiming();
        ik.Solve(h.effector, target, 1, 1, true, true, true, 0, false, false, routes);
    }
    if (ik.GetStateStack().size() < 2) state.SkipWithError("the worst case did not reach the nested solve");
}
BENCHMARK(BM_SolveWorstCase)->Unit(benchmark::kMicrosecond);

// A chain on packed arrays, top first: each node's translation and starting local rotation, and the world
// rotation and place of the node above the top.
struct PackedChain {
    std::vector<V3f> trans;
    std::vector<Quatf> start;
    Quatf top;
    V3f topPosition{0.0f, 0.0f, 0.0f};
};

// The turn of joint j (counted from the top) by its share of the shortest arc from `from` to `to`.
Quatf ShareOfArc(const V3f& from, const V3f& to, size_t j) {
    Quatf q;
    q.setRotation(from, to);
    const float share = 1.0f / float(j + 1);
    const float angle = 2.0f * std::atan2(q.v.length(), q.r) * share;
    q.setAxisAngle(q.v.normalized(), angle);
    return q;
}

// Five CCD sweeps on packed arrays: each joint turned toward the target by its share of the shortest arc, the
// chain's world values recomputed from the turned joint down after every turn.
void PackedSweeps(benchmark::State& state, const PackedChain& chain, const V3f& target) {
    const size_t k = chain.trans.size();
    std::vector<Quatf> local(k), world(k);
    std::vector<V3f> position(k);
    // Row vectors: M(a)·M(b) is M(b ⊗ a), so a world rotation is parent ⊗ local.
    auto forward = [&](size_t from) {
        for (size_t i = from; i < k; ++i) {
            const Quatf& parent = i ? world[i - 1] : chain.top;
            world[i] = parent * local[i];
            position[i] = chain.trans[i] * parent.toMatrix33() + (i ? position[i - 1] : chain.topPosition);
        }
    };
    for (auto _ : state) {
        local = chain.start;
        forward(0);
        for (int sweep = 0; sweep < 5; ++sweep) {
            for (size_t j = k - 1; j-- > 0;) {
                const Quatf q = ShareOfArc(position[k - 1] - position[j], target - position[j], j);
                const Quatf& parent = j ? world[j - 1] : chain.top;
                local[j] = (parent.inverse() * q * parent * local[j]).normalized();
                forward(j);
            }
        }
        benchmark::DoNotOptimize(position[k - 1]);
    }
}

// The leanest CCD of the same sweeps: places only, each turn applied to the points below the joint.
void RotatedSweeps(benchmark::State& state, const PackedChain& chain, const V3f& target) {
    const size_t k = chain.trans.size();
    std::vector<V3f> start(k), position(k);
    Quatf parent = chain.top;
    for (size_t i = 0; i < k; ++i) {
        start[i] = chain.trans[i] * parent.toMatrix33() + (i ? start[i - 1] : chain.topPosition);
        parent = parent * chain.start[i];
    }
    for (auto _ : state) {
        position = start;
        for (int sweep = 0; sweep < 5; ++sweep) {
            for (size_t j = k - 1; j-- > 0;) {
                const M33f turn = ShareOfArc(position[k - 1] - position[j], target - position[j], j).toMatrix33();
                for (size_t m = j + 1; m < k; ++m) position[m] = position[j] + (position[m] - position[j]) * turn;
            }
        }
        benchmark::DoNotOptimize(position[k - 1]);
    }
}

PackedChain PackRoute(const N3DIKRoute& route, N3DNode* top) {
    PackedChain chain;
    const size_t k = route.size();
    for (size_t i = 0; i < k; ++i) {
        chain.trans.push_back(route[k - 1 - i]->trans);
        chain.start.push_back(route[k - 1 - i]->rotquat);
    }
    chain.top = top->rotquat;
    chain.topPosition = top->GetWorldPosition();
    return chain;
}

void BM_PackedSweeps(benchmark::State& state) {
    Humanoid h;
    N3DIKRoute route;
    N3DIKRouteCodes codes;
    RebuildIKRoute(h.root.get(), h.effector, nullptr, route, codes);
    PackedSweeps(state, PackRoute(route, h.root.get()), h.effector->GetWorldPosition() + kPull);
}
BENCHMARK(BM_PackedSweeps)->Unit(benchmark::kMicrosecond);

// A straight-ish chain of 20 bones under a root, the effector at its end: the solve without pins that a drag of
// a tail or a rope makes, to a target it can reach and to one far beyond its length.
struct Chain {
    static constexpr int kBones = 20;
    std::unique_ptr<N3DNode> root;
    std::vector<N3DNode*> nodes;
    std::vector<Quatf> rot;
    N3DNode* effector = nullptr;

    Chain() {
        root = std::make_unique<N3DNode>();
        root->isskeleton = true;
        root->SetTranslation(V3f(0, 1, 0));
        N3DNode* parent = root.get();
        nodes.push_back(parent);
        for (int i = 0; i < kBones; ++i) {
            auto* n = new N3DNode;
            n->isskeleton = true;
            n->SetTranslation(V3f(0, 0.1f, 0));
            Quatf q;
            q.setAxisAngle(V3f(0.3f, 0.2f, 1).normalized(), 0.04f * float(i % 4));
            n->SetRotation(q);
            parent->AddChild(n);
            nodes.push_back(n);
            parent = n;
        }
        effector = parent;
        for (N3DNode* n : nodes) rot.push_back(n->rotquat);
    }
    void Reset() {
        for (size_t i = 0; i < nodes.size(); ++i) nodes[i]->SetRotation(rot[i]);
    }
};

const V3f kChainReach(-0.6f, -0.5f, 0.3f), kChainBeyond(3.0f, 2.0f, -1.0f);

void ChainSolve(benchmark::State& state, const V3f& pull) {
    Chain c;
    const V3f target = c.effector->GetWorldPosition() + pull;
    N3DIkCcd ik;
    for (auto _ : state) {
        state.PauseTiming();
        c.Reset();
        std::vector<N3DIKRoute> routes;
        state.ResumeTiming();
        ik.Solve(c.effector, target, 1, 1, true, true, true, 0, false, false, routes);
        benchmark::DoNotOptimize(c.effector->GetWorldPosition());
    }
}

void BM_ChainSolveReachable(benchmark::State& state) { ChainSolve(state, kChainReach); }
BENCHMARK(BM_ChainSolveReachable)->Unit(benchmark::kMicrosecond);

void BM_ChainSolveUnreachable(benchmark::State& state) { ChainSolve(state, kChainBeyond); }
BENCHMARK(BM_ChainSolveUnreachable)->Unit(benchmark::kMicrosecond);

PackedChain PackChain(const Chain& c) {
    PackedChain chain;
    for (size_t i = 1; i < c.nodes.size(); ++i) {
        chain.trans.push_back(c.nodes[i]->trans);
        chain.start.push_back(c.nodes[i]->rotquat);
    }
    chain.top = c.root->rotquat;
    chain.topPosition = c.root->GetWorldPosition();
    return chain;
}

// The same five sweeps over the chain on packed arrays, and as places only.
void ChainPacked(benchmark::State& state, const V3f& pull) {
    Chain c;
    PackedSweeps(state, PackChain(c), c.effector->GetWorldPosition() + pull);
}

void ChainRotated(benchmark::State& state, const V3f& pull) {
    Chain c;
    RotatedSweeps(state, PackChain(c), c.effector->GetWorldPosition() + pull);
}

void BM_ChainPlacesReachable(benchmark::State& state) { ChainRotated(state, kChainReach); }
BENCHMARK(BM_ChainPlacesReachable)->Unit(benchmark::kMicrosecond);

void BM_ChainPlacesUnreachable(benchmark::State& state) { ChainRotated(state, kChainBeyond); }
BENCHMARK(BM_ChainPlacesUnreachable)->Unit(benchmark::kMicrosecond);

void BM_ChainPackedReachable(benchmark::State& state) { ChainPacked(state, kChainReach); }
BENCHMARK(BM_ChainPackedReachable)->Unit(benchmark::kMicrosecond);

void BM_ChainPackedUnreachable(benchmark::State& state) { ChainPacked(state, kChainBeyond); }
BENCHMARK(BM_ChainPackedUnreachable)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_SolveNoPin", "BM_PackedSweeps"}, {"BM_SolveOnePin", "BM_PackedSweeps"},
                                    {"BM_SolveThreePins", "BM_PackedSweeps"}, {"BM_SolveWorstCase", "BM_PackedSweeps"},
                                    {"BM_ChainSolveReachable", "BM_ChainPackedReachable"},
                                    {"BM_ChainSolveUnreachable", "BM_ChainPackedUnreachable"},
                                    {"BM_ChainSolveReachable", "BM_ChainPlacesReachable"},
                                    {"BM_ChainSolveUnreachable", "BM_ChainPlacesUnreachable"}});
}
