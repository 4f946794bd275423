// A bone mapping with one long chain, at n, 4n and 16n chain bones: the Nnb skeleton's spine runs on as a
// chain of that length, the character's likewise, each character chain bone with a leaf of its own that
// no chain covers. Set-up binds the chains and fitting stretches them and copies the leaves; both grow
// linearly, as the skeletons are indexed once and the walk up from a chain bone stops at a bone already
// reached. Beside them, as the anchor, one pre-order walk of both skeletons into hash maps by name.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "velkor/core/VKCBoneMappingInfo.h"
#include "velkor/mannequin/VKCNnbItemBones.h"
#include "velkor/mannequin/VKCPoseMapper.h"
#include "velkor/mannequin/tests/MannequinTestKit.h"

using namespace Velkor;
using namespace mannequintest;

namespace {

struct LongChain {
    NameBook names;
    std::shared_ptr<VKCNnbDeformBone> source, destination;
    std::shared_ptr<VKIBoneMappingInfo> info;

    explicit LongChain(int length) {
        const V3d up(0.0, 0.01, 0.0);
        // The Nnb side: hips, legs and shoulders for the fit, and the spine running on as the chain.
        std::vector<BoneRow> src{{"root_group_", "", V3d(0, 0, 0)}, {"hips_bb_", "root_group_", V3d(0, 1, 0)},
                                 {"leftupleg_bb_", "hips_bb_", V3d(0.1, 0, 0)}, {"leftleg_bb_", "leftupleg_bb_", V3d(0, -0.5, 0)},
                                 {"rightupleg_bb_", "hips_bb_", V3d(-0.1, 0, 0)}, {"rightleg_bb_", "rightupleg_bb_", V3d(0, -0.5, 0)},
                                 {"spine_bb_", "hips_bb_", up}};
        std::vector<BoneRow> dst{{"Root", "", V3d(0, 0, 0)}, {"Hips", "Root", V3d(0, 1, 0)},
                                 {"LThigh", "Hips", V3d(0.12, 0, 0)}, {"LShin", "LThigh", V3d(0, -0.6, 0)},
                                 {"RThigh", "Hips", V3d(-0.12, 0, 0)}, {"RShin", "RThigh", V3d(0, -0.6, 0)},
                                 {"Spine", "Hips", up}};
        std::vector<std::string> srcChain{"spine_bb_"}, dstChain{"Spine"};
        for (int k = 1; k < length; ++k) {
            const std::string s = "s" + std::to_string(k), d = "d" + std::to_string(k);
            src.push_back({s, srcChain.back(), up});
            dst.push_back({d, dstChain.back(), up * 1.5});
            dst.push_back({"leaf" + std::to_string(k), d, V3d(0.01, 0, 0)});
            srcChain.push_back(s);
            dstChain.push_back(d);
        }
        const std::string srcTop = srcChain.back(), dstTop = dstChain.back();
        src.push_back({"leftshoulder_bb_", srcTop, V3d(0.1, 0, 0)});
        src.push_back({"leftarm_bb_", "leftshoulder_bb_", V3d(0.2, 0, 0)});
        src.push_back({"rightshoulder_bb_", srcTop, V3d(-0.1, 0, 0)});
        src.push_back({"rightarm_bb_", "rightshoulder_bb_", V3d(-0.2, 0, 0)});
        dst.push_back({"LShoulder", dstTop, V3d(0.1, 0, 0)});
        dst.push_back({"LArm", "LShoulder", V3d(0.25, 0, 0)});
        dst.push_back({"RShoulder", dstTop, V3d(-0.1, 0, 0)});
        dst.push_back({"RArm", "RShoulder", V3d(-0.25, 0, 0)});
        source = Bones(names, src);
        destination = Bones(names, dst);
        auto root = Pair(names, 0, {"hips_bb_"}, {"Hips"});
        auto spine = Pair(names, 0, srcChain, dstChain);
        root->AddChild(spine);
        root->AddChild(Pair(names, 0, {"leftleg_bb_"}, {"LShin"}));
        root->AddChild(Pair(names, 0, {"rightleg_bb_"}, {"RShin"}));
        spine->AddChild(Pair(names, 0, {"leftarm_bb_"}, {"LArm"}));
        spine->AddChild(Pair(names, 0, {"rightarm_bb_"}, {"RArm"}));
        info = VKCBoneMappingInfo::Create(root);
        info->SetSrcNameMatrices(RestList(source));
        info->SetDstNameMatrices(RestList(destination));
    }
};

// Fitting changes the Nnb skeleton and hangs copies on it: each round maps skeletons of its own, made and
// freed while the clock stands.
struct Round {
    LongChain chain;
    std::shared_ptr<VKINnbBoneNode> srcTree, dstTree;
    std::shared_ptr<VKIPoseMapper> mapper;

    explicit Round(int length)
        : chain(length), srcTree(BuildSourceBoneTree(chain.source)), dstTree(BuildDestinationBoneTree(chain.destination)),
          mapper(CreatePoseMapper(chain.info)) {}
};

void SetupAndFit(benchmark::State& state, bool timeTheFit) {
    std::unique_ptr<Round> round;
    for (auto _ : state) {
        state.PauseTiming();
        round.reset();
        round = std::make_unique<Round>(int(state.range(0)));
        if (!timeTheFit) state.ResumeTiming();
        const bool setUp = round->mapper->Setup(round->srcTree, round->dstTree);
        if (timeTheFit) state.ResumeTiming();
        else state.PauseTiming();
        const bool fitted = setUp && round->mapper->FitSourceSkeleton(round->srcTree, 1);
        if (!timeTheFit) state.ResumeTiming();
        if (!fitted) {
            state.SkipWithError("the mapping was refused");
            break;
        }
    }
    state.SetComplexityN(state.range(0));
}

void BM_LongChainSetup(benchmark::State& state) { SetupAndFit(state, false); }
BENCHMARK(BM_LongChainSetup)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_LongChainFit(benchmark::State& state) { SetupAndFit(state, true); }
BENCHMARK(BM_LongChainFit)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_WalkBothSkeletonsIntoHashMaps(benchmark::State& state) {
    const LongChain chain(int(state.range(0)));
    for (auto _ : state) {
        std::unordered_map<VKDName, std::shared_ptr<VKINode>, VKDNameHash> source, destination;
        for (auto it = chain.source->BeginSubtree(); !(it == chain.source->EndSubtree()); ++it) source.emplace((*it)->GetName(), *it);
        for (auto it = chain.destination->BeginSubtree(); !(it == chain.destination->EndSubtree()); ++it)
            destination.emplace((*it)->GetName(), *it);
        benchmark::DoNotOptimize(source.size() + destination.size());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WalkBothSkeletonsIntoHashMaps)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

int main(int argc, char** argv) {
    BenchRatioPairs pairs;
    for (const char* n : {"/500", "/2000", "/8000"})
        for (const char* subject : {"BM_LongChainSetup", "BM_LongChainFit"})
            pairs.emplace_back(std::string(subject) + n, std::string("BM_WalkBothSkeletonsIntoHashMaps") + n);
    return RunBenchmarksWithRatios(argc, argv, pairs);
}
