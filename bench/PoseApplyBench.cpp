// A pose applied and blended by name into a scene tree of 1,000 and of 16,000 uniquely named nodes, as the
// undo and redo of a pose do once per blend step, and its translations captured back. The anchor copies the
// same transforms between the same nodes through the captured links, with no name to find: the 16,000 runs
// are printed over their 1,000 runs (linear growth gives about 16, and more where 16,000 nodes no longer
// fit the caches, as the anchor's own growth shows), and the applies over the anchor at each size. A pose of
// one node is printed over the one search from the root it takes.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "n3dcore/scene/N3DNode.h"
#include "n3dcore/scene/N3DPose.h"

using namespace N3DCore;

namespace {

// A skeleton-like tree: chains of eight bones hanging from earlier bones.
struct Scene {
    std::vector<std::unique_ptr<N3DNode>> nodes;
    explicit Scene(int n) {
        for (int i = 0; i < n; ++i) {
            nodes.push_back(std::make_unique<N3DNode>());
            N3DNode* node = nodes.back().get();
            node->SetName(N3DString("bone" + std::to_string(i)));
            node->SetTranslation(Imath::V3f(0.1f * float(i % 8), 0.2f, 0));
            if (i) nodes[size_t(i % 8 ? i - 1 : i * 5 / 8)]->AddChild(node);
        }
    }
    ~Scene() {
        for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
            if (N3DNode* parent = (*it)->GetParent()) parent->RemoveChild(it->get());
    }
    N3DNode* Root() { return nodes[0].get(); }
};

void BM_PoseApply(benchmark::State& state) {
    Scene scene(int(state.range(0)));
    N3DPose pose;
    pose.AddNode(scene.Root(), true);
    for (auto _ : state) pose.ApplyToScene(scene.Root(), true, true, true);
}
BENCHMARK(BM_PoseApply)->Arg(1000)->Arg(16000)->Unit(benchmark::kMillisecond);

void BM_PoseBlend(benchmark::State& state) {
    Scene scene(int(state.range(0)));
    N3DPose pose;
    pose.AddNode(scene.Root(), true);
    for (auto _ : state) pose.BlendIntoScene(scene.Root(), 0.5f, true, true, true);
}
BENCHMARK(BM_PoseBlend)->Arg(1000)->Arg(16000)->Unit(benchmark::kMillisecond);

void BM_PoseCapture(benchmark::State& state) {
    Scene scene(int(state.range(0)));
    N3DPose pose;
    pose.AddNode(scene.Root(), true);
    for (auto _ : state) pose.CaptureTranslationsFromScene(scene.Root());
}
BENCHMARK(BM_PoseCapture)->Arg(1000)->Arg(16000)->Unit(benchmark::kMillisecond);

// A pose of one node, the last of the tree's pre-order, beside the one search from the root it needs.
void BM_OneNodePoseApply(benchmark::State& state) {
    Scene scene(int(state.range(0)));
    N3DPose pose;
    pose.AddNode(scene.nodes.back().get(), false);
    for (auto _ : state) pose.ApplyToScene(scene.Root(), true, true, true);
}
BENCHMARK(BM_OneNodePoseApply)->Arg(16000)->Unit(benchmark::kMillisecond);

void BM_OneSearch(benchmark::State& state) {
    Scene scene(int(state.range(0)));
    const N3DString name = scene.nodes.back()->name;
    for (auto _ : state) benchmark::DoNotOptimize(scene.Root()->FindByName(name));
}
BENCHMARK(BM_OneSearch)->Arg(16000)->Unit(benchmark::kMillisecond);

// The anchor: the same transforms copied between the same nodes through the captured links, without names.
void BM_LinkedApply(benchmark::State& state) {
    Scene scene(int(state.range(0)));
    N3DPose pose;
    pose.AddNode(scene.Root(), true);
    for (auto _ : state) pose.ApplyToLinkedNodes(true, true, true);
}
BENCHMARK(BM_LinkedApply)->Arg(1000)->Arg(16000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv, {{"BM_PoseApply/16000", "BM_PoseApply/1000"},
                                                {"BM_PoseBlend/16000", "BM_PoseBlend/1000"},
                                                {"BM_PoseCapture/16000", "BM_PoseCapture/1000"},
                                                {"BM_LinkedApply/16000", "BM_LinkedApply/1000"},
                                                {"BM_PoseApply/1000", "BM_LinkedApply/1000"},
                                                {"BM_PoseApply/16000", "BM_LinkedApply/16000"},
                                                {"BM_OneNodePoseApply/16000", "BM_OneSearch/16000"}});
}
