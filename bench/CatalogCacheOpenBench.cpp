// Opening a 500-member catalog of catalogs from its cache, which checks what the cache was made from
// before and after reading it, beside reading the same cache alone; the ratio is the opening's time over
// the read's. And the cache written to a side file moved into place, beside the read.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "bench/BenchRatioReporter.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "win32compat/kernel/Paths.h"

namespace fs = std::filesystem;
using namespace Zantor;

namespace {

constexpr int kMembers = 500;

struct Fixture {
    Fixture() {
        char root[] = "/tmp/catalogcacheopenbench-XXXXXX";
        if (!mkdtemp(root)) abort();
        prefix = root;
        setenv("QUILVANE_PREFIX", root, 1);
        const std::string base = prefix + "/drive_c/pkg";
        fs::create_directories(base);
        folder = ZTString(std::u16string_view(w32c::ToWindowsPath(base)));
        ZTCatalogData made;
        made.CreateCatalog(folder, ZTString("catalog"), 1, ZTString("Catalog"), ZTString("2.0.2"));
        for (int m = 0; m < kMembers; ++m) {
            const std::string member = "m" + std::to_string(m);
            auto* group = made.AddGroup(nullptr, ZTString(member.c_str()), ZTString("material"), false);
            made.AddItem(group, ZTString(member.c_str()), ZTString("brush"), false);
        }
        if (!made.Save()) abort();
        cache = ZTString(std::u16string_view(w32c::ToWindowsPath(base + "/catalog.cac")));
        xml = ZTString(std::u16string_view(w32c::ToWindowsPath(base + "/catalog.xml")));
        // The first opening reads the document and writes the cache the others stand on.
        ZTCatalogData first;
        if (first.Open(&folder, 1, ZTString()) != 1 || !fs::exists(base + "/catalog.cac")) abort();
        archive.roots[Q4TCatalogFile::kArchive] = first.documents.GetArchive()->Clone();
    }
    ~Fixture() { fs::remove_all(prefix); }

    std::string prefix;
    ZTString folder, cache, xml;
    Q4TCatalogFile archive;
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void BM_OpenFromStandingCache(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        ZTCatalogData opened;
        if (opened.Open(&f.folder, 1, ZTString()) != 1 || opened.openedFromCache != 1)
            state.SkipWithError("not opened from the cache");
    }
}

void BM_ReadCacheAlone(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        Q4TCatalogFile files;
        if (ZTCatalogData::ReadCache(files, f.cache) != 1) state.SkipWithError("cache not read");
    }
}

void BM_WriteCacheBeside(benchmark::State& state) {
    Fixture& f = Shared();
    const uint64_t stamp = ZTCatalogData::CacheSourceStamp(f.xml);
    for (auto _ : state)
        if (ZTCatalogData::WriteCache(f.archive, f.cache, stamp) != 1) state.SkipWithError("cache not written");
}

BENCHMARK(BM_OpenFromStandingCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCacheAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteCacheBeside)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv, {{"BM_OpenFromStandingCache", "BM_ReadCacheAlone"},
                                                {"BM_WriteCacheBeside", "BM_ReadCacheAlone"}});
}
