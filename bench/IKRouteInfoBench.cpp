// The CCD route info of a chain of 1,000 and of 4,000 joints, dragged from one end to the other: the
// bodies beyond each joint, the segments between them and the stiffness order; and the wall-follow walk
// over every body of the same chains, which the root manager takes at each drag, also with every body
// pinned. The larger over the smaller.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/BenchRatioReporter.h"
#include "n3dcore/ik/N3DIKCcdRouteInfo.h"
#include "n3dcore/ik/N3DIKIkManager.h"
#include "n3dcore/ik/N3DIKRouteGroup.h"
#include "n3dcore/tests/N3DIKTestBuilder.h"

using namespace N3DCore;

namespace {

void BM_ChainRouteInfo(benchmark::State& state) {
    const int n = int(state.range(0));
    std::vector<int> shape(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) shape[size_t(i)] = i - 1;
    n3dtest::RandomTree tree(7, shape);
    N3DIKRouteGroup group;
    if (group.BuildRoutes(tree.Body(0), tree.Body(n - 1)) != 1) state.SkipWithError("no route");
    const N3DIKHjointList& route = *group.GetRoutes()[0];
    for (auto _ : state) {
        N3DIKCcdRouteInfo info(nullptr);
        benchmark::DoNotOptimize(info.MakeCcdRouteInfo(&route));
    }
}
BENCHMARK(BM_ChainRouteInfo)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_ChainBodyWalk(benchmark::State& state) {
    const int n = int(state.range(0));
    std::vector<int> shape(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) shape[size_t(i)] = i - 1;
    n3dtest::RandomTree tree(7, shape);
    for (auto _ : state) {
        int bodies = 0;
        N3DIKWallFollowBodyIterator walk(tree.Body(n / 2));
        for (N3DIKHjoint* h = walk.GetCurrent(); h; h = walk.Next()) ++bodies;
        if (bodies != n) state.SkipWithError("the walk missed bodies");
    }
}
BENCHMARK(BM_ChainBodyWalk)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_ChainEntriesAllPinned(benchmark::State& state) {
    const int n = int(state.range(0));
    std::vector<int> shape(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) shape[size_t(i)] = i - 1;
    n3dtest::RandomTree tree(7, shape);
    N3DIKIkRootManager roots;
    for (int i = 0; i < n; ++i) roots.entries.emplace_back(tree.Body(i));
    std::vector<N3DIKRootEntry> out;
    N3DIKBodyMatrixList matrices;
    for (auto _ : state) {
        roots.CollectChainEntries(tree.Body(n / 2), &out, &matrices);
        if (out.size() != size_t(n - 1)) state.SkipWithError("an entry was missed");
    }
}
BENCHMARK(BM_ChainEntriesAllPinned)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv, {{"BM_ChainRouteInfo/4000", "BM_ChainRouteInfo/1000"},
                                                {"BM_ChainBodyWalk/4000", "BM_ChainBodyWalk/1000"},
                                                {"BM_ChainEntriesAllPinned/4000", "BM_ChainEntriesAllPinned/1000"}});
}
