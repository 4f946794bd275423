// A folder-tag lookup down a chain of n entries whose title and alternate title are equal, for a path that
// runs the whole chain and then names an entry that is not there, at n and 4n.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/BenchRatioReporter.h"
#include "framework/library/tags/FolderTagTreeLookups.h"

using namespace Zantor;

namespace {

void BM_FolderTagChain(benchmark::State& state) {
    const auto n = int32_t(state.range(0));
    std::shared_ptr<SFolderTagTreeItem> top, at;
    std::string path;
    for (int32_t i = 0; i < n; ++i) {
        const std::string name = "Level" + std::to_string(i);
        auto item = std::make_shared<SFolderTagTreeItem>();
        item->title = std::make_shared<ZTString>(name.c_str());
        item->alternateTitle = std::make_shared<ZTString>(name.c_str());
        if (at) at->children.push_back(item);
        else top = item;
        at = item;
        path += (path.empty() ? "" : ":") + name;
    }
    const ZTString missing((path + ":Missing").c_str());
    for (auto _ : state) benchmark::DoNotOptimize(FindFolderTagNode(missing, top, ZTString()));
}
BENCHMARK(BM_FolderTagChain)->Arg(5)->Arg(20)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv, {{"BM_FolderTagChain/20", "BM_FolderTagChain/5"}});
}
