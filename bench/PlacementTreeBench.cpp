// A flat tree of placements: n children made under one parent, moved under a second one and freed, at n,
// 4n and 16n. Beside it, as the anchor, the same n placements made and freed without a parent: leaving a
// parent costs as little as joining one, so the tree's cost grows with n as the anchor's does.
#include <memory>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "velkor/core/VKIPlacement.h"

using namespace Velkor;

namespace {

void BM_FlatTreeReparentAndFree(benchmark::State& state) {
    const size_t n = size_t(state.range(0));
    for (auto _ : state) {
        const auto first = CreatePlacement(), second = CreatePlacement();
        std::vector<std::shared_ptr<VKIPlacement>> children;
        children.reserve(n);
        for (size_t i = 0; i < n; ++i) {
            children.push_back(CreatePlacement());
            children.back()->SetParent(first);
        }
        for (const auto& child : children) child->SetParent(second);
        children.clear();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FlatTreeReparentAndFree)->Arg(40000)->Arg(160000)->Arg(640000)->Unit(benchmark::kMillisecond);

void BM_LoosePlacementsMadeAndFreed(benchmark::State& state) {
    const size_t n = size_t(state.range(0));
    for (auto _ : state) {
        std::vector<std::shared_ptr<VKIPlacement>> placements;
        placements.reserve(n);
        for (size_t i = 0; i < n; ++i) placements.push_back(CreatePlacement());
        placements.clear();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LoosePlacementsMadeAndFreed)->Arg(40000)->Arg(160000)->Arg(640000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_FlatTreeReparentAndFree/160000", "BM_FlatTreeReparentAndFree/40000"},
                                    {"BM_FlatTreeReparentAndFree/640000", "BM_FlatTreeReparentAndFree/160000"},
                                    {"BM_FlatTreeReparentAndFree/40000", "BM_LoosePlacementsMadeAndFreed/40000"},
                                    {"BM_FlatTreeReparentAndFree/640000", "BM_LoosePlacementsMadeAndFreed/640000"}});
}
