// A deformable item whose bones form one chain, a skin on every bone: building it and turning the root
// bone, at two lengths. Beside it the same number of bones side by side under the root, as the anchor:
// a chain costs as much as flat bones when each world matrix is kept until something above it moves.
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "velkor/core/VKBoneLayout.h"
#include "velkor/core/VKCDeformItem.h"

using namespace Velkor;

namespace {

std::shared_ptr<VKIDeformItem> BuildItem(int bones, bool chain) {
    std::vector<VKDPresetNode> nodes(static_cast<size_t>(bones));
    std::vector<VKDPresetSkin> skins;
    VKDPresetMesh mesh;
    mesh.name = VKDName(Zantor::ZTString("body"));
    mesh.GetVertexArray().SetPositions(VKDVec3fVector{Imath::V3f(0, 0, 0)});
    for (int i = 0; i < bones; ++i) {
        nodes[size_t(i)].name = VKDName(Zantor::ZTString(("b" + std::to_string(i)).c_str()));
        if (i > 0) nodes[size_t(i)].parentName = nodes[chain ? size_t(i - 1) : 0].name;
        nodes[size_t(i)].SetLocation(VKDLocation(V3d(0, 0.01, 0), Quatd(1, 0, 0, 0)));
        VKDPresetSkin skin;
        skin.meshName = mesh.name;
        skin.boneName = nodes[size_t(i)].name;
        skin.SetWeightInfo(VKDWeightMap{{0u, 1.0 / bones}});
        skins.push_back(skin);
    }
    VKDPreset3DItem preset;
    preset.name = VKDName(Zantor::ZTString("chain"));
    preset.SetBoneNodes(nodes);
    preset.SetMeshes({mesh});
    preset.SetSkins(skins);
    return CreateDeformItem(Create3DItemFromPreset(preset));
}

void BuildAndTurn(benchmark::State& state, bool chain) {
    const int bones = int(state.range(0));
    for (auto _ : state) {
        const auto item = BuildItem(bones, chain);
        VKDPoseData pose;
        BoneLayout layout;
        layout.emplace(VKDName(Zantor::ZTString("b0")), VKDLocation(V3d(0, 0, 0), Quatd(0.9950042, 0.0998334, 0, 0)));
        pose.SetBoneLayout(layout);
        ApplyPose(item, pose, false);
        item->Update();
        benchmark::DoNotOptimize(item->GetMeshes()[0]->GetVertexArray()->GetPositions().data());
    }
}

void BM_BoneChainBuildAndTurn(benchmark::State& state) { BuildAndTurn(state, true); }
BENCHMARK(BM_BoneChainBuildAndTurn)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_FlatBonesBuildAndTurn(benchmark::State& state) { BuildAndTurn(state, false); }
BENCHMARK(BM_FlatBonesBuildAndTurn)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_BoneChainBuildAndTurn/4000", "BM_BoneChainBuildAndTurn/2000"},
                                    {"BM_BoneChainBuildAndTurn/2000", "BM_FlatBonesBuildAndTurn/2000"},
                                    {"BM_BoneChainBuildAndTurn/4000", "BM_FlatBonesBuildAndTurn/4000"}});
}
