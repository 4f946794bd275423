// Zip writing and extraction of a folder of files, beside the zip and unzip commands on the same files; and
// the extraction of Info-ZIP's archive of them, whose records carry extra fields, beside unzip's.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/BenchRatioReporter.h"
#include "framework/library/ZipExtractor.h"
#include "framework/library/ZipWriter.h"
#include "win32compat/kernel/DataRoot.h"

namespace fs = std::filesystem;
using namespace Zantor;

namespace {

// C:\bench\src holds 120 files: text-like ones that compress well and random ones that do not.
struct Fixture {
    Fixture() {
        char root[] = "/tmp/zipbench-XXXXXX";
        // mkdtemp writes the chosen name over the X's, hence the writable array.
        if (!mkdtemp(root)) abort();
        prefix = root;
        // Set before DriveC is asked, since the folder below is built from its answer.
        setenv("QUILVANE_PREFIX", root, 1);
        base = w32c::DriveC() + "/bench";
        // A fixed seed gives the same random bytes in every run. It must not be zero, because the
        // shifts and xors below would then yield zero for ever.
        uint32_t x = 12345;
        for (int i = 0; i < 120; ++i) {
            // Six folders of 20 files. As 6 is even, parts 0, 2 and 4 hold only text and parts 1,
            // 3 and 5 only random bytes.
            const std::string folder = base + "/src/part" + std::to_string(i % 6);
            fs::create_directories(folder);
            // Sizes double from 4 KiB (i % 8 = 0) to 512 KiB (i % 8 = 7). The odd shifts fall to
            // the random files, which so make up two thirds of all bytes.
            const size_t size = size_t(4096) << (i % 8);
            std::string bytes(size, '\0');
            for (size_t k = 0; k < size; ++k) {
                if (i % 2 == 0) {
                    // The sentence and its line break are 44 characters, so the terminating zero
                    // is never taken.
                    bytes[k] = "the quick brown fox jumps over the lazy dog\n"[k % 44];
                } else {
                    x ^= x << 13;
                    x ^= x >> 17;
                    x ^= x << 5;
                    bytes[k] = char(x);
                }
            }
            // The temporary stream closes at the end of the statement, so each file is complete
            // before the archives are made.
            std::ofstream(folder + "/file" + std::to_string(i) + ".bin", std::ios::binary) << bytes;
            totalBytes += int64_t(size);
        }
        ZipPath(ZTString("C:\\bench\\ours.zip"), ZTString("C:\\bench\\src"));
        // Info-ZIP's records carry extra fields (times, owners), which the extraction reads per entry.
        if (std::system(("cd '" + base + "' && zip -qr infozip.zip src").c_str()) != 0) abort();
    }
    ~Fixture() { fs::remove_all(prefix); }

    std::string prefix;
    std::string base;
    // Uncompressed size of all files, the base of every throughput figure here.
    int64_t totalBytes = 0;
};

// Built on the first call, which the benchmarks make before their timed loops; removed when the
// process exits normally.
Fixture& Files() {
    static Fixture fixture;
    return fixture;
}

// A failed command ends the program, so that it can't pass for a fast run. The time includes
// starting the shell.
void Shell(const std::string& command) {
    if (std::system(command.c_str()) != 0) abort();
}

void BM_ZipPath(benchmark::State& state) {
    Fixture& f = Files();
    for (auto _ : state) ZipPath(ZTString("C:\\bench\\out.zip"), ZTString("C:\\bench\\src"));
    state.SetBytesProcessed(state.iterations() * f.totalBytes);
}
// Wall time is needed because the commands work in child processes, whose processor time is not
// counted as this process's own.
BENCHMARK(BM_ZipPath)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ZipCommand(benchmark::State& state) {
    Fixture& f = Files();
    // The old archive is removed first, since zip would otherwise update it instead of writing a
    // new one.
    for (auto _ : state) Shell("cd '" + f.base + "' && rm -f cmd.zip && zip -qr cmd.zip src");
    state.SetBytesProcessed(state.iterations() * f.totalBytes);
}
BENCHMARK(BM_ZipCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

// Extraction runs of one archive of C:\bench, each into an emptied folder: ours, or the unzip command's.
void ExtractRuns(benchmark::State& state, const std::string& archive, bool byUnzip) {
    Fixture& f = Files();
    // Widening character by character is right only for ASCII archive names.
    const ZTString path(std::u16string_view(u"C:\\bench\\" + std::u16string(archive.begin(), archive.end())));
    for (auto _ : state) {
        // Deleting the previous output is kept out of the time; in the first run there may be
        // nothing to delete.
        state.PauseTiming();
        fs::remove_all(f.base + "/dest");
        state.ResumeTiming();
        // The -o option overwrites without asking, so unzip can't stop at a prompt.
        if (byUnzip) Shell("unzip -qo '" + f.base + "/" + archive + "' -d '" + f.base + "/dest'");
        else if (ExtractZip(ZTString("C:\\bench\\dest"), path) != 1) abort();
    }
    state.SetBytesProcessed(state.iterations() * f.totalBytes);
}

void BM_ExtractZip(benchmark::State& state) { ExtractRuns(state, "ours.zip", false); }
BENCHMARK(BM_ExtractZip)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UnzipCommand(benchmark::State& state) { ExtractRuns(state, "ours.zip", true); }
BENCHMARK(BM_UnzipCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExtractInfoZipArchive(benchmark::State& state) { ExtractRuns(state, "infozip.zip", false); }
BENCHMARK(BM_ExtractInfoZipArchive)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UnzipInfoZipArchive(benchmark::State& state) { ExtractRuns(state, "infozip.zip", true); }
BENCHMARK(BM_UnzipInfoZipArchive)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // UseRealTime adds the /real_time ending, which these names must carry.
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_ZipPath/real_time", "BM_ZipCommand/real_time"},
                                    {"BM_ExtractZip/real_time", "BM_UnzipCommand/real_time"},
                                    {"BM_ExtractInfoZipArchive/real_time", "BM_UnzipInfoZipArchive/real_time"}});
}
