// The missing-file check of every member of a 2,000-member catalog of catalogs, beside a loop that only
// tests the existence of the same resolved paths; the ratio is the check's time over the loop's.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "win32compat/Windows.h"
#include "win32compat/kernel/Paths.h"

namespace fs = std::filesystem;
using namespace Zantor;

namespace {

// Times HasMissingFile over the group uuid of every member against PathExists over the paths that
// the members' files resolve to. Both benchmarks read one Fixture, built by the first call of
// Shared, which writes a real file tree and a catalog document that refers to it. Every file
// exists, so a single member reported missing marks the run as failed instead of giving a time.
// main pairs the two benchmark names for the ratio.
constexpr int kMembers = 2000;

struct Fixture {
    Fixture() {
        char root[] = "/tmp/catalogpackagebench-XXXXXX";
        if (!mkdtemp(root)) abort();
        prefix = root;
        setenv("QUILVANE_PREFIX", root, 1);
        const std::string base = prefix + "/drive_c/pkg";
        data.packageFolder = ZTString(std::u16string_view(w32c::ToWindowsPath(base)));
        data.CreateCatalog(data.packageFolder, ZTString("catalog"), 1, ZTString("Catalog"), ZTString("2.0.2"));
        auto* files = new Q4TCatalogFiles;
        data.documents.GetArchive()->AddChild(files);
        // The id ties the parts together: the item's child names it in fileRefs, and
        // files->entries maps it to the path. For member 3 and k = 1 the id is m3-1, the stored
        // path .\m3\thumbnail.png and the file on disk base/m3/thumbnail.png.
        for (int m = 0; m < kMembers; ++m) {
            const std::string member = "m" + std::to_string(m);
            auto* group = data.AddGroup(nullptr, ZTString(member.c_str()), ZTString("material"), false);
            auto* item = data.AddItem(group, ZTString(member.c_str()), ZTString("brush"), false);
            uuids.push_back(group->uuid);
            const char* const kinds[] = {"data.bin", "thumbnail.png"};
            auto* refs = new Q4TCatalogData;
            auto* thumbs = new Q4TCatalogThumbnail;
            for (int k = 0; k < 2; ++k) {
                const std::string id = member + "-" + std::to_string(k);
                const std::string relative = ".\\" + member + "\\" + kinds[k];
                // An ofstream creates no folders, so the member's folder must exist before the
                // write; for the second kind the call finds it and changes nothing.
                fs::create_directories(base + "/" + member);
                std::ofstream(base + "/" + member + "/" + kinds[k]) << "x";
                files->entries[ZTString(id.c_str())].paths.push_back(ZTString(relative.c_str()));
                (k == 0 ? static_cast<Q4TCatalogFileID*>(refs) : thumbs)->fileRefs.push_back(ZTString(id.c_str()));
                // Resolved here, once, so that the comparison loop pays for the existence tests
                // alone.
                ZTString resolved;
                ResolveRelativePath(resolved, ZTString(relative.c_str()), data.packageFolder);
                paths.push_back(resolved);
            }
            item->AddChild(refs);
            item->AddChild(thumbs);
        }
    }
    // Runs at normal process exit, because the only Fixture is the static in Shared.
    ~Fixture() { fs::remove_all(prefix); }

    std::string prefix;
    ZTCatalogData data;
    std::vector<ZTString> uuids, paths;
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void BM_HasMissingFileOfEveryMember(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        int missing = 0;
        for (const ZTString& uuid : f.uuids) missing += f.data.HasMissingFile(uuid) ? 1 : 0;
        if (missing != 0) state.SkipWithError("a file is missing");
        benchmark::DoNotOptimize(missing);
    }
}

void BM_StatResolvedPaths(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        int missing = 0;
        // 4,000 tests a pass against 2,000 HasMissingFile calls, as each member has two files: the
        // ratio compares whole passes, not single calls.
        for (const ZTString& path : f.paths) missing += PathExists(path) ? 0 : 1;
        benchmark::DoNotOptimize(missing);
    }
}

BENCHMARK(BM_HasMissingFileOfEveryMember)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatResolvedPaths)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv, {{"BM_HasMissingFileOfEveryMember", "BM_StatResolvedPaths"}});
}
