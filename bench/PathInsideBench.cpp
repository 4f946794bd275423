// The inside test for a path whose text lies outside the folder (another spelling, a link on the way):
// only the folder holding its last name is resolved, and the name kept as given. Beside the sameness test
// of the same two paths, which resolves both whole.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/BenchRatioReporter.h"
#include "framework/foundation/ZTFilePath.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/DataRoot.h"
#include "win32compat/kernel/Paths.h"

using namespace Zantor;
namespace fs = std::filesystem;

namespace {

struct SPlaces {
    testkit::TempPrefix prefix;
    ZTString folder, throughLink, outsideLink;
    SPlaces() {
        const std::string root = w32c::DriveC() + "/probe";
        fs::create_directories(root + "/temp/inner/deeper");
        fs::create_directories(root + "/outside");
        std::ofstream(root + "/temp/inner/deeper/work.png") << "x";
        if (symlink((root + "/temp/inner").c_str(), (root + "/outside/via").c_str()) != 0) std::abort();
        if (symlink((root + "/temp/inner/deeper/work.png").c_str(), (root + "/outside/shortcut.png").c_str()) != 0)
            std::abort();
        const auto win = [](const std::string& path) {
            return ZTString(std::u16string_view(w32c::ToWindowsPath(path)));
        };
        folder = win(root + "/temp");
        throughLink = win(root + "/outside/via/deeper/work.png");
        outsideLink = win(root + "/outside/shortcut.png");
    }
};

SPlaces& Places() {
    static SPlaces places;
    return places;
}

void BM_IsPathInsideThroughALink(benchmark::State& state) {
    SPlaces& p = Places();
    for (auto _ : state) benchmark::DoNotOptimize(IsPathInside(p.throughLink, p.folder));
}
BENCHMARK(BM_IsPathInsideThroughALink);

void BM_IsPathInsideOfAnOutsideLink(benchmark::State& state) {
    SPlaces& p = Places();
    for (auto _ : state) benchmark::DoNotOptimize(IsPathInside(p.outsideLink, p.folder));
}
BENCHMARK(BM_IsPathInsideOfAnOutsideLink);

void BM_IsSamePathOfTheSamePaths(benchmark::State& state) {
    SPlaces& p = Places();
    for (auto _ : state) benchmark::DoNotOptimize(ResolvesToSamePath(p.throughLink, p.folder));
}
BENCHMARK(BM_IsSamePathOfTheSamePaths);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_IsPathInsideThroughALink", "BM_IsSamePathOfTheSamePaths"},
                                    {"BM_IsPathInsideOfAnOutsideLink", "BM_IsSamePathOfTheSamePaths"}});
}
