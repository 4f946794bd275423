// Bringing a package's cloud file list in line with its files before an upload pass: a package of a few
// catalog files and n renders below "output", whose list already knows every file, at 1,000 and 8,000
// renders. The anchor is the walk of "output" alone that the reconciliation starts from, at the same size;
// the ratios of the two sizes show whether each render costs a look-up or a walk of the list.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchPackageRoot.h"
#include "bench/BenchRatioReporter.h"
#include "framework/foundation/ZTConversion.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "win32compat/kernel/Paths.h"

namespace fs = std::filesystem;
using namespace Zantor;

namespace {

constexpr int kCatalogFiles = 16;
// Renders spread over sub-folders as a package's output keeps them.
constexpr int kRendersPerFolder = 250;

BenchPackageRoot& SharedRoot() {
    static BenchPackageRoot root("/tmp/cloudfilelistbench-XXXXXX", "{3B8E6D12-7C4F-4A09-9E51-D2F6A8B04C7E}");
    return root;
}

struct SPackage {
    std::unique_ptr<ZTCatalogData> data;
    std::vector<SCatalogCloudFile> list;
};

// A package with its catalog files and renders, and the list the last synchronisation left for it.
SPackage& Package(int renders) {
    static std::map<int, SPackage> made;
    SPackage& p = made[renders];
    if (p.data) return p;
    p.data = std::make_unique<ZTCatalogData>();
    const std::string base = SharedRoot().path + "/drive_c/pkg" + std::to_string(renders);
    fs::create_directories(base + "/data");
    p.data->packageFolder = ZTString(std::u16string_view(w32c::ToWindowsPath(base)));
    p.data->CreateCatalog(p.data->packageFolder, ZTString("catalog"), 1, ZTString("Catalog"), ZTString("2.0.2"));
    Q4TCatalogItem* item = p.data->AddItem(p.data->AddGroup(nullptr, ZTString("Group"), ZTString("material"), false),
                                           ZTString("Item"), ZTString("tone"), false);
    auto refs = std::make_shared<ZTStringList>();
    for (int i = 0; i < kCatalogFiles; ++i) {
        const std::string name = "data/f" + std::to_string(i) + ".png";
        std::ofstream(base + "/" + name) << "f";
        refs->push_back(std::make_shared<ZTString>((".\\data\\f" + std::to_string(i) + ".png").c_str()));
    }
    if (p.data->AddFileRefs(item, 0, refs, 0) != 1) abort();
    for (int i = 0; i < renders; ++i) {
        const std::string folder = "output/r" + std::to_string(i / kRendersPerFolder);
        fs::create_directories(base + "/" + folder);
        std::ofstream(base + "/" + folder + "/render" + std::to_string(i) + ".png") << "r";
    }
    // The list knows every file, with the service's facts.
    p.data->SyncCloudFileList(p.list);
    for (auto& entry : p.list) {
        entry.serverDate = ZTString("2030/01/01 00:00:00");
        entry.localDate = ZTString("20300101000000");
        entry.versionId = ZTString("v1");
    }
    return p;
}

void BM_SyncCloudFileList(benchmark::State& state) {
    SPackage& p = Package(int(state.range(0)));
    for (auto _ : state) {
        std::vector<SCatalogCloudFile> list = p.list;
        p.data->SyncCloudFileList(list);
        if (list.size() != p.list.size()) state.SkipWithError("the list lost entries");
        benchmark::DoNotOptimize(list.data());
    }
}
BENCHMARK(BM_SyncCloudFileList)->Arg(1000)->Arg(8000)->Unit(benchmark::kMillisecond);

void BM_ListOutputFiles(benchmark::State& state) {
    SPackage& p = Package(int(state.range(0)));
    const ZTString output = JoinedPath(p.data->packageFolder, {"output"});
    for (auto _ : state) {
        auto produced = std::make_shared<ZTStringList>();
        if (ListFilesRecursively(produced, output, p.data->packageFolder) == 0) state.SkipWithError("no listing");
        benchmark::DoNotOptimize(produced.get());
    }
}
BENCHMARK(BM_ListOutputFiles)->Arg(1000)->Arg(8000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_SyncCloudFileList/8000", "BM_SyncCloudFileList/1000"},
                                    {"BM_ListOutputFiles/8000", "BM_ListOutputFiles/1000"},
                                    {"BM_SyncCloudFileList/1000", "BM_ListOutputFiles/1000"},
                                    {"BM_SyncCloudFileList/8000", "BM_ListOutputFiles/8000"}});
}
