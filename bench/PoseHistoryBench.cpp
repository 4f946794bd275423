// One recorded pose edit of a model of 8,000 nodes, with the history full to its node budget, so that each
// edit also drops the oldest one; beside it, as the anchor, the same edit with an empty history that frees
// its one entry again. The budget costs one walk over what the history keeps, not a copy of it.
#include <memory>
#include <string>

#include "bench/BenchRatioReporter.h"
#include "n3dcore/mesh/N3DObjectLayer.h"
#include "n3dcore/scene/N3DNode.h"
#include "n3dcore/scene/N3DPose.h"
#include "n3dcore/scene/N3DScene.h"
#include "n3dcore/tools/N3DSceneManager.h"

using namespace N3DCore;

namespace {

constexpr int kNodes = 8000;

// A root with forty arms of two hundred nodes each.
N3DObjectLayer* MakeLayer() {
    auto* layer = new N3DObjectLayer;
    auto* root = new N3DNode;
    root->SetName(N3DString("root"));
    layer->root = root;
    int made = 1;
    for (int arm = 0; made < kNodes; ++arm) {
        N3DNode* parent = root;
        for (int i = 0; i < 200 && made < kNodes; ++i, ++made) {
            auto* node = new N3DNode;
            node->SetName(N3DString(("n" + std::to_string(arm) + "_" + std::to_string(i)).c_str()));
            parent->AddChild(node);
            parent = node;
        }
    }
    return layer;
}

void RecordEdits(benchmark::State& state, bool fullHistory) {
    N3DSceneManager manager(true);
    N3DObjectLayer* layer = MakeLayer();
    manager.scene->AddLayer(layer);
    manager.SetCurrentLayer(layer, false);
    manager.StorePose();
    float x = 0.0f;
    const size_t edits = fullHistory ? kPoseHistoryNodeBudget / kNodes + 1 : 0;
    for (size_t i = 0; i < edits; ++i) {
        layer->root->SetTranslation(Imath::V3f(x += 1.0f, 0, 0));
        manager.StorePose();
    }
    for (auto _ : state) {
        layer->root->SetTranslation(Imath::V3f(x += 1.0f, 0, 0));
        manager.StorePose();
        // The anchor frees its one entry as the full history frees its oldest.
        if (!fullHistory) {
            for (N3DPose* pose : manager.poseHistory) delete pose;
            manager.poseHistory.clear();
            manager.historyIndex = -1;
        }
    }
    state.counters["kept"] = double(manager.poseHistory.size());
    state.counters["dropped"] = double(manager.posesDroppedFromHistory);
}

void BM_PoseEditWithFullHistory(benchmark::State& state) { RecordEdits(state, true); }
BENCHMARK(BM_PoseEditWithFullHistory)->Unit(benchmark::kMillisecond);

void BM_PoseEditWithEmptyHistory(benchmark::State& state) { RecordEdits(state, false); }
BENCHMARK(BM_PoseEditWithEmptyHistory)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv, {{"BM_PoseEditWithFullHistory", "BM_PoseEditWithEmptyHistory"}});
}
