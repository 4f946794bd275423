// Building a deformable item of many parts, each a mesh with one skin and one morph shape, at n, 4n and
// 16n parts: the item groups the skins and shapes by mesh once, so the build grows linearly. Beside it,
// as the anchor, one pass over the stored meshes, skins and shapes into hash maps by mesh name.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "velkor/core/VKCDeformItem.h"

using namespace Velkor;
using Imath::V3f;

namespace {

// A root and one bone, and the asked number of one-triangle meshes skinned to the bone.
std::shared_ptr<VKI3DItem> ManyParts(int parts) {
    VKDPreset3DItem preset;
    preset.name = VKDName(Zantor::ZTString("parts"));
    VKDPresetNode root, bone;
    root.name = VKDName(Zantor::ZTString("root"));
    bone.name = VKDName(Zantor::ZTString("bone"));
    bone.parentName = root.name;
    preset.SetBoneNodes({root, bone});
    const size_t count = size_t(parts);
    std::vector<VKDPresetMesh> meshes(count);
    std::vector<VKDPresetSkin> skins(count);
    std::vector<VKDPresetShape> shapes(count);
    for (int i = 0; i < parts; ++i) {
        const std::string n = std::to_string(i);
        VKDPresetMesh& mesh = meshes[size_t(i)];
        mesh.name = VKDName(Zantor::ZTString(("mesh" + n).c_str()));
        mesh.GetVertexArray().SetPositions({V3f(0, 0, 0), V3f(1, 0, 0), V3f(0, 1, 0)});
        mesh.GetVertexArray().SetNormals({V3f(0, 0, 1), V3f(0, 0, 1), V3f(0, 0, 1)});
        skins[size_t(i)].meshName = mesh.name;
        skins[size_t(i)].boneName = bone.name;
        skins[size_t(i)].SetWeightInfo({{0, 1.0}, {1, 1.0}, {2, 1.0}});
        shapes[size_t(i)].name = VKDName(Zantor::ZTString(("shape" + n).c_str()));
        shapes[size_t(i)].meshName = mesh.name;
        shapes[size_t(i)].deltas[0] = {V3f(0, 0, 1), V3f(0, 0, 0)};
    }
    preset.SetMeshes(meshes);
    preset.SetSkins(skins);
    preset.SetShapes(shapes);
    return Create3DItemFromPreset(preset);
}

void BM_BuildDeformItemOfManyParts(benchmark::State& state) {
    const auto stored = ManyParts(int(state.range(0)));
    for (auto _ : state) {
        const auto item = CreateDeformItem(stored);
        benchmark::DoNotOptimize(item.get());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BuildDeformItemOfManyParts)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_GroupPartsByMeshName(benchmark::State& state) {
    const std::shared_ptr<const VKI3DItem> stored = ManyParts(int(state.range(0)));
    for (auto _ : state) {
        std::unordered_map<VKDName, std::shared_ptr<const VKIMesh>, VKDNameHash> meshes;
        std::unordered_map<VKDName, std::vector<std::shared_ptr<VKISkin>>, VKDNameHash> skins;
        std::unordered_map<VKDName, std::vector<std::shared_ptr<VKIShape>>, VKDNameHash> shapes;
        for (const auto& mesh : stored->GetMeshes()) meshes.emplace(mesh->GetName(), mesh);
        for (const auto& skin : stored->GetSkins()) skins[skin->GetMeshName()].push_back(skin);
        for (const auto& shape : stored->GetShapes()) shapes[shape->GetMeshName()].push_back(shape);
        benchmark::DoNotOptimize(meshes.size() + skins.size() + shapes.size());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_GroupPartsByMeshName)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_BuildDeformItemOfManyParts/4000", "BM_GroupPartsByMeshName/4000"},
                                    {"BM_BuildDeformItemOfManyParts/16000", "BM_GroupPartsByMeshName/16000"},
                                    {"BM_BuildDeformItemOfManyParts/64000", "BM_GroupPartsByMeshName/64000"}});
}
