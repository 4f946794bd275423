// Merging the unsent entries of another copy of a catalog (a detail page of a large package, the end of a
// cloud update): a catalog of n parts never sent, whose other copy holds the same parts and n/8 more, at n
// and 4n. The merge writes the catalog too, so the ratio of the two sizes shows what its walks cost.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench/BenchPackageRoot.h"
#include "bench/BenchRatioReporter.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "win32compat/kernel/Paths.h"

namespace fs = std::filesystem;
using namespace Zantor;

namespace {

BenchPackageRoot& SharedRoot() {
    static BenchPackageRoot root("/tmp/catalogmergebench-XXXXXX", "{5E0C2B71-93A4-4D18-8F6B-2A17C4D9E035}");
    return root;
}

// A catalog of one group holding parts 0 .. parts+more-1, none sent.
std::unique_ptr<ZTCatalogData> Catalog(const std::string& folder, int parts, int more) {
    auto data = std::make_unique<ZTCatalogData>();
    const std::string base = SharedRoot().path + "/drive_c/" + folder;
    fs::create_directories(base);
    data->packageFolder = ZTString(std::u16string_view(w32c::ToWindowsPath(base)));
    data->CreateCatalog(data->packageFolder, ZTString("catalog"), 1, ZTString("Catalog"), ZTString("2.0.2"));
    data->documents.GetArchive()->AddChild(new Q4TCatalogFiles);
    Q4TCatalogEntry* top = data->AddGroup(nullptr, ZTString("Top"), ZTString("group"), false);
    top->uuid = ZTString("top");
    for (int i = 0; i < parts + more; ++i) {
        Q4TCatalogEntry* item = data->AddItem(top, ZTString("Part"), ZTString("smallobjectparts"), false);
        item->uuid = ZTString(("part-" + std::to_string(i)).c_str());
    }
    return data;
}

void BM_MergeUnsentEntries(benchmark::State& state) {
    const int parts = int(state.range(0));
    auto mine = Catalog("mine" + std::to_string(parts), parts, 0);
    auto other = Catalog("other" + std::to_string(parts), parts, parts / 8);
    for (auto _ : state)
        if (!mine->MergeUnsentEntries(*other)) state.SkipWithError("the merge failed");
}
BENCHMARK(BM_MergeUnsentEntries)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv, {{"BM_MergeUnsentEntries/32000", "BM_MergeUnsentEntries/8000"}});
}
