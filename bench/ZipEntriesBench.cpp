// The extraction of archives of 1,000, 8,000, 10,000 and 100,000 small entries, 100 to a folder (an archive
// Python's zipfile writes), each into a fresh folder. Extraction must stay linear in the entries: the ratio of
// the large run over the small one is goal 100x (time per entry within 2x, so at most 200x). The 8,000 entries
// are also extracted by a plain loop over the unzip library's own file calls (folders made as the names say,
// each entry written with stdio), which ours must stay within 2x of; and over the files an earlier extraction
// left, which must stay within 2x of the extraction into a fresh folder.
#include <benchmark/benchmark.h>

#include <minizip/unzip.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/BenchPython.h"
#include "bench/BenchRatioReporter.h"
#include "framework/library/ZipExtractor.h"
#include "win32compat/kernel/DataRoot.h"

namespace fs = std::filesystem;
using namespace Zantor;

namespace {

const char* kWriter = R"PY(
import sys, zipfile
path, count = sys.stdin.read().split()
with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
    for i in range(int(count)):
        z.writestr("part%04d/file%06d.txt" % (i // 100, i), "entry %d\n" % i)
print("ok")
)PY";

struct Fixture {
    Fixture() {
        char root[] = "/tmp/zipentriesbench-XXXXXX";
        if (!mkdtemp(root)) abort();
        prefix = root;
        setenv("QUILVANE_PREFIX", root, 1);
        fs::create_directories(w32c::DriveC() + "/bench");
    }
    ~Fixture() { fs::remove_all(prefix); }

    // The archive of n entries, written once per size; its Windows path.
    std::string ArchiveOf(int64_t n) {
        const std::string name = "entries" + std::to_string(n) + ".zip";
        const std::string unix = w32c::DriveC() + "/bench/" + name;
        if (!fs::exists(unix) && RunBenchPython(kWriter, unix + " " + std::to_string(n)) != "ok\n") abort();
        return "C:\\bench\\" + name;
    }

    std::string prefix;
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void BM_ExtractEntries(benchmark::State& state) {
    Fixture& f = Shared();
    const std::string archive = f.ArchiveOf(state.range(0));
    const std::string dest = w32c::DriveC() + "/bench/dest";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(dest);
        state.ResumeTiming();
        if (ExtractZip(ZTString("C:\\bench\\dest"), ZTString(archive.c_str())) != 1)
            state.SkipWithError("the extraction failed");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same archive extracted over the files an earlier extraction of it left: each entry replaces one.
void BM_ExtractOverExisting(benchmark::State& state) {
    Fixture& f = Shared();
    const std::string archive = f.ArchiveOf(state.range(0));
    const std::string dest = w32c::DriveC() + "/bench/filled";
    fs::remove_all(dest);
    if (ExtractZip(ZTString("C:\\bench\\filled"), ZTString(archive.c_str())) != 1) state.SkipWithError("the first extraction failed");
    for (auto _ : state) {
        if (ExtractZip(ZTString("C:\\bench\\filled"), ZTString(archive.c_str())) != 1)
            state.SkipWithError("the extraction failed");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The anchor: every entry's folders made, its data inflated and written with stdio, nothing checked.
bool PlainUnzip(const std::string& archive, const std::string& dest) {
    unzFile zip = unzOpen64(archive.c_str());
    if (!zip) return false;
    std::vector<char> buffer(8192);
    bool ok = true;
    for (int at = unzGoToFirstFile(zip); ok && at == UNZ_OK; at = unzGoToNextFile(zip)) {
        char name[2048];
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
        const fs::path out = fs::path(dest) / name;
        fs::create_directories(out.parent_path());
        if (unzOpenCurrentFile(zip) != UNZ_OK) break;
        FILE* file = std::fopen(out.c_str(), "wb");
        ok = file != nullptr;
        for (int n; ok && (n = unzReadCurrentFile(zip, buffer.data(), unsigned(buffer.size()))) > 0;)
            ok = std::fwrite(buffer.data(), 1, size_t(n), file) == size_t(n);
        if (file) std::fclose(file);
        unzCloseCurrentFile(zip);
    }
    unzClose(zip);
    return ok;
}

void BM_PlainUnzipLoop(benchmark::State& state) {
    Fixture& f = Shared();
    const std::string archive = f.ArchiveOf(state.range(0));
    const std::string unixArchive = w32c::DriveC() + "/bench/entries" + std::to_string(state.range(0)) + ".zip";
    const std::string dest = w32c::DriveC() + "/bench/plain";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(dest);
        state.ResumeTiming();
        if (!PlainUnzip(unixArchive, dest)) state.SkipWithError("the plain extraction failed");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_PlainUnzipLoop)->Arg(8000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ExtractEntries)->Arg(8000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ExtractOverExisting)->Arg(8000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ExtractEntries)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_ExtractEntries/8000/iterations:3/real_time", "BM_PlainUnzipLoop/8000/iterations:3/real_time"},
                                    {"BM_ExtractOverExisting/8000/iterations:3/real_time", "BM_ExtractEntries/8000/iterations:3/real_time"},
                                    {"BM_ExtractEntries/100000/iterations:1/real_time", "BM_ExtractEntries/1000/iterations:1/real_time"},
                                    {"BM_ExtractEntries/10000/iterations:1/real_time", "BM_ExtractEntries/1000/iterations:1/real_time"}});
}
