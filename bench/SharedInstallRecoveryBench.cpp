// What a start pays to put back a killed reinstallation's work: its record looked for beside an install
// folder of 1,500 packages (30 groups of 50), beside the package walk over the same folder that the
// folder-tag rebuild makes (goal: at most 1x).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/BenchRatioReporter.h"
#include "framework/foundation/ZTAllocator.h"
#include "framework/library/material/SharedMaterialInstallation.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/Paths.h"

using namespace Zantor;
namespace fs = std::filesystem;

namespace {

constexpr int kGroups = 30, kPackages = 50;

ZTString Win(const std::string& path) { return ZTString(std::u16string_view(w32c::ToWindowsPath(path))); }

struct SInstallFolder {
    testkit::TempPrefix prefix;
    std::string install = prefix.Path() + "/drive_c/Material/Install";

    SInstallFolder() {
        for (int g = 0; g < kGroups; ++g)
            for (int p = 0; p < kPackages; ++p) {
                const std::string dir = install + "/group" + std::to_string(g) + "/package" + std::to_string(p);
                fs::create_directories(dir);
                std::ofstream(dir + "/catalog.zip") << "x";
            }
    }
};

SInstallFolder& Folder() {
    static SInstallFolder folder;
    return folder;
}

void BM_RecoverReinstallWork(benchmark::State& state) {
    const ZTString install = Win(Folder().install);
    for (auto _ : state) RecoverSharedReinstallWorkIn(install, nullptr);
}
BENCHMARK(BM_RecoverReinstallWork)->Unit(benchmark::kMillisecond);

void BM_PackageWalk(benchmark::State& state) {
    const ZTString install = Win(Folder().install);
    for (auto _ : state) {
        auto list = std::make_shared<ZTStringList>();
        ZTMaterialManager::CollectPackageFolders(install, list, 1);
        benchmark::DoNotOptimize(list->size());
    }
}
BENCHMARK(BM_PackageWalk)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv, {{"BM_RecoverReinstallWork", "BM_PackageWalk"}});
}
