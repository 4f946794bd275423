// Bone, pair and node trees built from the top and walked, at n and 4n: a chain and a fan of bones through
// the character check, a fan of bone-group pairs into a pose mapper, and a chain of scene nodes linked one
// under the next; each 4n run is printed over its n run.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "n3dcore/scene/N3DNode.h"
#include "velkor/core/VKCBoneMappingInfo.h"
#include "velkor/core/VKCNodeT.h"
#include "velkor/core/VKDHumanoidNames.h"
#include "velkor/mannequin/VKCPoseMapper.h"
#include "velkor/physics/VKCCharacterBoneChecker.h"

using namespace Velkor;

namespace {

// Bone 0 takes a humanoid name and the others get names of their own from their index, so no two
// bones in a tree share a name.
std::shared_ptr<VKINode> Bone(int i) {
    VKDPresetNode preset;
    preset.name = i == 0 ? GetHumanoidBoneNameById(2002) : VKDName(Zantor::ZTString(("extra" + std::to_string(i)).c_str()));
    return std::make_shared<VKCBoneNode>(preset);
}

void BM_BoneChainCheck(benchmark::State& state) {
    const int n = int(state.range(0));
    for (auto _ : state) {
        auto root = Bone(0);
        // Each new bone is linked under the deepest one, so it joins a tree already i bones deep.
        // Work per link that climbs to the root would add up to quadratic time.
        auto at = root;
        for (int i = 1; i < n; ++i) {
            auto bone = Bone(i);
            at->AddChild(bone);
            at = bone;
        }
        benchmark::DoNotOptimize(CreateCharacterBoneChecker(root)->Check());
    }
}
BENCHMARK(BM_BoneChainCheck)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_BoneFanCheck(benchmark::State& state) {
    const int n = int(state.range(0));
    for (auto _ : state) {
        auto root = Bone(0);
        // Here the depth stays at two and one parent collects n - 1 children, which brings out any
        // cost per link that grows with the number of siblings.
        for (int i = 1; i < n; ++i) root->AddChild(Bone(i));
        benchmark::DoNotOptimize(CreateCharacterBoneChecker(root)->Check());
    }
}
BENCHMARK(BM_BoneFanCheck)->Arg(12500)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_PairFanMapper(benchmark::State& state) {
    const int n = int(state.range(0));
    for (auto _ : state) {
        auto root = VKCBoneGroupPair::Create();
        for (int i = 1; i < n; ++i) root->AddChild(VKCBoneGroupPair::Create());
        // The cast to the concrete class gives access to GetGroupRoot; it is unchecked and relies
        // on CreatePoseMapper making a VKCPoseMapper.
        auto mapper = std::static_pointer_cast<VKCPoseMapper>(CreatePoseMapper(VKCBoneMappingInfo::Create(root)));
        mapper->GetGroupRoot()->SetPoseMapper(mapper);
        benchmark::DoNotOptimize(mapper->GetGroupRoot()->MeasureChain(0));
    }
}
BENCHMARK(BM_PairFanMapper)->Arg(12500)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_NodeChainLink(benchmark::State& state) {
    const int n = int(state.range(0));
    for (auto _ : state) {
        auto root = std::make_unique<N3DCore::N3DNode>();
        N3DCore::N3DNode* at = root.get();
        for (int i = 1; i < n; ++i) {
            auto* node = new N3DCore::N3DNode;
            at->AddChild(node);
            at = node;
        }
        // No node is given this name here, so the search has no early match to stop at and goes
        // down the chain.
        benchmark::DoNotOptimize(root->FindByName(N3DCore::N3DString("none")));
    }
}
BENCHMARK(BM_NodeChainLink)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Sizes differ by a factor of 4, so linear work gives a ratio near 4 and quadratic work one
    // near 16. Building the tree, and freeing it at the end of each iteration, are timed along
    // with the walk.
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_BoneChainCheck/100000", "BM_BoneChainCheck/25000"},
                                    {"BM_BoneFanCheck/50000", "BM_BoneFanCheck/12500"},
                                    {"BM_PairFanMapper/50000", "BM_PairFanMapper/12500"},
                                    {"BM_NodeChainLink/100000", "BM_NodeChainLink/25000"}});
}
