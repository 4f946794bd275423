// World transforms of a large node tree after a root rotation and unchanged, beside the same Imath products
// in a plain loop and a plain array; a chain of 50,000 and of 200,000 nodes linked from the leaf up with its
// leaf's world matrix read, the larger over the smaller; software picking of many triangles beside Imath's line-triangle test.
#include <memory>
#include <random>
#include <vector>

#include <Imath/ImathLineAlgo.h>

#include "BenchRatioReporter.h"
#include "n3dcore/scene/N3DCamera.h"
#include "n3dcore/scene/N3DNode.h"
#include "n3dcore/tools/N3DSelector.h"

using namespace N3DCore;

namespace {

// Times a node tree's world transforms and a selector's triangle picking beside plain Imath code
// that does comparable work on the same data. Seeded generators produce the inputs, so both sides
// of a ratio see equal nodes or triangles. Parents come before their children in the node inputs,
// and both the tree building and the plain loop depend on that order. The chain benchmark has no
// plain counterpart and is compared with itself at two lengths.
constexpr int kNodes = 10000;
constexpr int kTriangles = 100000;

// parent is an index into the same array, below the node's own, or -1 for the root.
struct Inputs {
    int parent;
    V3f trans, pivot;
    M33f scale;
    Quatf rot;
    bool inherit;
};

std::vector<Inputs> MakeInputs() {
    std::mt19937 gen(10000);
    std::uniform_real_distribution<float> u(-1, 1);
    std::vector<Inputs> in(kNodes);
    for (int i = 0; i < kNodes; ++i) {
        Inputs& n = in[size_t(i)];
        // Gives each node up to four children: nodes 1 to 4 hang under 0, nodes 5 to 8 under 1.
        // The parent's index is always the smaller one.
        n.parent = i == 0 ? -1 : (i - 1) / 4;
        n.trans = V3f(u(gen), u(gen), u(gen));
        n.pivot = V3f(u(gen), u(gen), u(gen)) * 0.1f;
        // The diagonal stays between 0.8 and 1.2, so no scale is singular or mirrors the node.
        n.scale = M33f(1 + 0.2f * u(gen), 0, 0, 0, 1 + 0.2f * u(gen), 0, 0, 0, 1 + 0.2f * u(gen));
        // The real part is 1 before normalizing, so the length is never zero.
        n.rot = Quatf(1, 0.3f * u(gen), 0.3f * u(gen), 0.3f * u(gen)).normalized();
        n.inherit = (i % 3) != 0;
    }
    return in;
}

// Only the root is held by an owning pointer; nodes keeps plain pointers in input order, valid no
// longer than the tree.
struct Tree {
    std::unique_ptr<N3DNode> root;
    std::vector<N3DNode*> nodes;
    explicit Tree(const std::vector<Inputs>& in) {
        for (const Inputs& n : in) {
            auto* node = new N3DNode;
            node->SetTranslation(n.trans);
            node->SetPivot(n.pivot);
            node->SetScaleMatrix(n.scale);
            node->SetRotation(n.rot);
            node->SetInheritRotation(n.inherit);
            if (n.parent < 0) {
                root.reset(node);
            } else {
                // The parent was pushed in an earlier pass, so its index is already valid here.
                nodes[size_t(n.parent)]->AddChild(node);
            }
            nodes.push_back(node);
        }
    }
};

// The angle steps through 0 to 0.999 radians and then starts over, so two successive calls never
// give the same rotation.
Quatf Turn(int64_t i) {
    Quatf q;
    q.setAxisAngle(V3f(0, 1, 0), 0.001f * float(i % 1000));
    return q;
}

void BM_WorldAfterRootRotation(benchmark::State& state) {
    Tree tree(MakeInputs());
    int64_t i = 0;
    for (auto _ : state) {
        // Turning the root before each pass makes the world transforms below it out of date, so
        // the reads that follow include the recalculation.
        tree.root->SetRotation(Turn(i++));
        float sum = 0;
        for (N3DNode* n : tree.nodes) sum += n->GetWorldTransformMatrix()[3][0];
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_WorldAfterRootRotation)->Unit(benchmark::kMicrosecond);

// The same products, parents first, with the local rotations that did not change kept as they were.
void BM_PlainWorldProducts(benchmark::State& state) {
    const std::vector<Inputs> in = MakeInputs();
    std::vector<M33f> local(kNodes), parentScaled(kNodes), chain(kNodes), world(kNodes);
    std::vector<V3f> position(kNodes);
    std::vector<M44f> transform(kNodes);
    // Starts at 1 because the root has no parent scale to fold in and gets a new local rotation in
    // every iteration.
    for (int k = 1; k < kNodes; ++k) {
        local[size_t(k)] = in[size_t(k)].rot.toMatrix33();
        parentScaled[size_t(k)] = local[size_t(k)] * in[size_t(in[size_t(k)].parent)].scale;
    }
    int64_t i = 0;
    for (auto _ : state) {
        local[0] = Turn(i++).toMatrix33();
        float sum = 0;
        // Going by index is enough: a parent's chain, world and position are already those of this
        // iteration when a child reads them.
        for (int k = 0; k < kNodes; ++k) {
            const Inputs& n = in[size_t(k)];
            const size_t s = size_t(k);
            if (n.parent < 0) {
                chain[s] = world[s] = local[s];
                position[s] = n.trans;
            } else {
                const size_t p = size_t(n.parent);
                // chain multiplies rotations only. world also takes in the parent's scale where
                // the node inherits, and falls back to the pure rotations where it does not.
                chain[s] = local[s] * chain[p];
                world[s] = n.inherit ? parentScaled[s] * world[p] : chain[s];
                // The offset is measured from the parent's pivot, then scaled and turned with the
                // parent.
                position[s] = (n.trans - in[p].pivot) * (in[p].scale * world[p]) + position[p];
            }
            const M33f linear = n.scale * world[s];
            // Makes the node's pivot land on its position. With a pivot of (0.1, 0, 0) and a
            // linear part that only scales by 1.2, the origin lies 0.12 before the position along
            // x.
            const V3f origin = position[s] - n.pivot * linear;
            M44f& m = transform[s];
            m = M44f(linear[0][0], linear[0][1], linear[0][2], 0, linear[1][0], linear[1][1], linear[1][2], 0,
                     linear[2][0], linear[2][1], linear[2][2], 0, origin.x, origin.y, origin.z, 1);
            sum += m[3][0];
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PlainWorldProducts)->Unit(benchmark::kMicrosecond);

void BM_WorldUnchanged(benchmark::State& state) {
    Tree tree(MakeInputs());
    // Reads every transform once before timing, so the loop measures reads of a tree in which
    // nothing has changed.
    for (N3DNode* n : tree.nodes) n->GetWorldTransformMatrix();
    for (auto _ : state) {
        float sum = 0;
        for (N3DNode* n : tree.nodes) sum += n->GetWorldTransformMatrix()[3][0];
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_WorldUnchanged)->Unit(benchmark::kMicrosecond);

void BM_PlainMatrixArray(benchmark::State& state) {
    std::vector<M44f> matrices(kNodes);
    for (int k = 0; k < kNodes; ++k) matrices[size_t(k)][3][0] = float(k);
    for (auto _ : state) {
        float sum = 0;
        for (const M44f& m : matrices) {
            // Passing the address makes the compiler assume the element may be read or changed, so
            // it loads each value singly instead of folding the loop.
            benchmark::DoNotOptimize(&m);
            sum += m[3][0];
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PlainMatrixArray)->Unit(benchmark::kMicrosecond);

// At the distance of the origin, 20 units away, the frustum reaches 8 units to each side and 6 up
// and down (0.2 / 0.5 * 20 and 0.15 / 0.5 * 20), which matches the spread of the triangle centres.
// The pointer is at the middle of the viewport.
struct PickScene {
    N3DCamera camera;
    std::vector<V3f> corners;
    float px = 400, py = 300;
    PickScene() {
        camera.SetLookAt(V3f(0, 0, 20), V3f(0), V3f(0, 1, 0));
        camera.SetViewport(800, 600);
        camera.SetFrustum(0.5f, 100, -0.2f, 0.2f, 0.15f, -0.15f, false);
        std::mt19937 gen(4);
        std::uniform_real_distribution<float> u(-1, 1);
        for (int i = 0; i < kTriangles; ++i) {
            const V3f c(8 * u(gen), 6 * u(gen), 5 * u(gen));
            for (int k = 0; k < 3; ++k) corners.push_back(c + 0.15f * V3f(u(gen), u(gen), u(gen)));
        }
    }
    // The camera projection narrowed to a 16 x 16 rectangle around the pointer.
    M44f PickProjection() const {
        const float w = float(camera.GetViewportWidth()), h = float(camera.GetViewportHeight());
        const float sx = w / 16, sy = h / 16;
        // The shift brings the pointer to the centre after scaling. For px = 600 in a width of
        // 800, the projected x of 0.5 becomes 25 and tx is -25. The sign of ty is reversed because
        // screen y runs downwards.
        const float tx = (w - 2 * px) / 16, ty = (2 * py - h) / 16;
        const M44f pick(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, 1, 0, tx, ty, 0, 1);
        return camera.GetProjectionMatrix() * pick;
    }
};

void BM_PickTriangles(benchmark::State& state) {
    PickScene scene;
    N3DSelector selector;
    N3DPickContext& c = selector.context;
    const M44f projection = scene.PickProjection(), view = scene.camera.GetViewMatrix();
    int64_t hits = 0;
    for (auto _ : state) {
        // Without the reset, hits from earlier iterations could remain in the context and the
        // count would not be that of one pass.
        c.Reset();
        c.SetProjection(projection);
        c.SetMatrix(view);
        for (int i = 0; i < kTriangles; ++i) {
            // Each triangle gets its index as its name, so hits are told apart by triangle.
            c.LoadName(i);
            const V3f* t = &scene.corners[size_t(3 * i)];
            c.TestTriangle(t[0], t[1], t[2]);
        }
        c.EndName();
        hits = int64_t(c.GetHitList().size());
    }
    // This counts hits in a 16 by 16 rectangle and the Imath benchmark those on a single line, so
    // the two counters need not agree.
    state.counters["hits"] = double(hits);
}
BENCHMARK(BM_PickTriangles)->Unit(benchmark::kMillisecond);

void BM_ImathLineTriangle(benchmark::State& state) {
    PickScene scene;
    // The line runs from the camera through the pointer's point at screen depth 1, the same
    // pointer position that PickProjection narrows to.
    const Imath::Line3f ray(scene.camera.GetPosition(), scene.camera.ScreenToWorld(V3f(scene.px, scene.py, 1)));
    int64_t hits = 0;
    for (auto _ : state) {
        int64_t count = 0;
        for (int i = 0; i < kTriangles; ++i) {
            const V3f* t = &scene.corners[size_t(3 * i)];
            V3f point, barycentric;
            bool front;
            count += Imath::intersect(ray, t[0], t[1], t[2], point, barycentric, front);
        }
        hits = count;
        benchmark::DoNotOptimize(count);
    }
    state.counters["hits"] = double(hits);
}
BENCHMARK(BM_ImathLineTriangle)->Unit(benchmark::kMillisecond);

} // namespace

// Each node linked under a new parent above it, as a scene whose items name their parents after them is
// built, then the leaf's world matrix read before any node above it holds one.
void BM_ChainLinkedFromLeaf(benchmark::State& state) {
    const size_t count = size_t(state.range(0));
    for (auto _ : state) {
        std::vector<N3DNode*> nodes(count);
        for (N3DNode*& n : nodes) {
            n = new N3DNode;
            n->SetTranslation(V3f(1, 0, 0));
            n->SetInheritRotation(true);
        }
        // Links from the end: with four nodes, 3 goes under 2, then 2 under 1, then 1 under 0.
        // Each call therefore moves a whole finished chain under a parent that has none yet.
        // Stopping above 0 keeps the unsigned i - 1 from wrapping.
        for (size_t i = count - 1; i > 0; --i) nodes[i - 1]->AddChild(nodes[i]);
        // The root is released at the end of the loop body, so building, reading and releasing are
        // all timed.
        std::unique_ptr<N3DNode> root(nodes[0]);
        benchmark::DoNotOptimize(nodes[count - 1]->GetWorldMatrix()[3][0]);
    }
}
BENCHMARK(BM_ChainLinkedFromLeaf)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // For the chain, four times the nodes should take about four times as long if the cost is
    // linear; a quadratic cost would show as about 16.
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_WorldAfterRootRotation", "BM_PlainWorldProducts"},
                                    {"BM_WorldUnchanged", "BM_PlainMatrixArray"},
                                    {"BM_PickTriangles", "BM_ImathLineTriangle"},
                                    {"BM_ChainLinkedFromLeaf/200000", "BM_ChainLinkedFromLeaf/50000"}});
}
