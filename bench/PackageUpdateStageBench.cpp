// A package download's staging of 500 and of 2,000 files before the first byte is fetched: every final
// path prepared (half of them files already there, half new) and a quarter more of the package's files
// marked for removal, each checked against the files staged before it. At most 5x for the 4x.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/jobs/ZTPackageUpdateStage.h"
#include "win32compat/kernel/Paths.h"

namespace fs = std::filesystem;
using namespace Zantor;

namespace {

constexpr int kFilesPerFolder = 100;

ZTString W(const std::string& unixPath) { return ZTString(std::u16string_view(w32c::ToWindowsPath(unixPath))); }

struct Fixture {
    Fixture() {
        char root[] = "/tmp/packagestagebench-XXXXXX";
        if (!mkdtemp(root)) abort();
        prefix = root;
    }
    ~Fixture() { fs::remove_all(prefix); }

    // A package of n files ("data/<k>/f<i>.dat", a hundred to a folder), made once per size.
    const std::string& PackageOf(int n) {
        auto found = packages.find(n);
        if (found != packages.end()) return found->second;
        const std::string package = prefix + "/package" + std::to_string(n);
        for (int i = 0; i < n; ++i) {
            const std::string folder = package + "/data/" + std::to_string(i / kFilesPerFolder);
            fs::create_directories(folder);
            std::ofstream(folder + "/f" + std::to_string(i) + ".dat") << i;
        }
        return packages[n] = package;
    }

    std::string prefix;
    std::map<int, std::string> packages;
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

ZTString FinalOf(const std::string& package, int i, bool existing) {
    return W(package + "/data/" + std::to_string(i / kFilesPerFolder) + (existing ? "/f" : "/new") +
             std::to_string(i) + ".dat");
}

void BM_StageFiles(benchmark::State& state) {
    const int n = int(state.range(0));
    const std::string& package = Shared().PackageOf(n);
    std::vector<ZTString> fetched, removed;
    for (int i = 0; i < n; ++i) fetched.push_back(FinalOf(package, i, i % 2 == 0));
    for (int i = 1; i < n; i += 4) removed.push_back(FinalOf(package, i, true));
    for (auto _ : state) {
        ZTPackageUpdateStage stage(W(package));
        ZTString staged;
        for (const ZTString& path : fetched)
            if (!stage.Prepare(staged, path)) state.SkipWithError("a file was not staged");
        for (const ZTString& path : removed)
            if (!stage.RemoveOnCommit(path)) state.SkipWithError("a removal was not staged");
        if (stage.GetCount() != fetched.size() + removed.size()) state.SkipWithError("files staged twice or lost");
    }
    state.SetItemsProcessed(state.iterations() * int64_t(fetched.size() + removed.size()));
}

BENCHMARK(BM_StageFiles)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv, {{"BM_StageFiles/2000/iterations:3", "BM_StageFiles/500/iterations:3"}});
}
