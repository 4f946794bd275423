// A deformable item's skinning filter for its mesh: n bones under one root and n skins on the mesh, each
// skin's bone found by its identifier, at n and 4n.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <string>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "velkor/core/VKCDeformFilterBase.h"
#include "velkor/core/tests/DeformTestKit.h"

using namespace Velkor;
using Imath::V3f;

namespace {

void BM_SkinMeshFilter(benchmark::State& state) {
    const auto n = size_t(state.range(0));
    std::vector<velkortest::BoneRow> rows{{"root", -1, VKDLocation()}};
    for (size_t i = 0; i < n; ++i) rows.push_back({"bone" + std::to_string(i), 0, velkortest::At(double(i), 1, 0)});
    velkortest::StoredItem stored(rows);
    const VKDName mesh = stored.AddMesh("body", {V3f(0, 0, 0), V3f(1, 0, 0)}, {V3f(0, 0, 1), V3f(0, 0, 1)});
    std::vector<VKDPresetSkin> skins;
    for (size_t i = 0; i < n; ++i) {
        VKDPresetSkin skin;
        skin.meshName = mesh;
        skin.boneName = stored.bones[i + 1];
        skin.SetWeightInfo({{0, 0.5}});
        skins.push_back(skin);
    }
    stored.preset.SetSkins(skins);
    const auto item = stored.Deform();
    if (!item) {
        state.SkipWithError("no item");
        return;
    }
    const auto root = std::dynamic_pointer_cast<VKCDeformBone>(item->GetBoneRoot());
    const auto meshes = item->GetMeshes();
    if (!root || meshes.empty()) {
        state.SkipWithError("no bones or mesh");
        return;
    }
    for (auto _ : state) {
        VKCSkinDeformFilter filter(root, item->GetSkins());
        benchmark::DoNotOptimize(filter.CreateMeshFilter(meshes.front()));
    }
}
BENCHMARK(BM_SkinMeshFilter)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Freed filters stay in the heap for the next iteration, as in the JSON benchmark: otherwise the runs
    // time the allocator handing pages back and forth to the system.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    return RunBenchmarksWithRatios(argc, argv, {{"BM_SkinMeshFilter/32000", "BM_SkinMeshFilter/8000"}});
}
