// Zip writing and extraction of a folder of files, beside the zip and unzip commands on the same files.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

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
        if (!mkdtemp(root)) abort();
        prefix = root;
        setenv("QUILVANE_PREFIX", root, 1);
        base = w32c::DriveC() + "/bench";
        uint32_t x = 12345;
        for (int i = 0; i < 120; ++i) {
            const std::string folder = base + "/src/part" + std::to_string(i % 6);
            fs::create_directories(folder);
            const size_t size = size_t(4096) << (i % 8);
            std::string bytes(size, '\0');
            for (size_t k = 0; k < size; ++k) {
                if (i % 2 == 0) {
                    bytes[k] = "the quick brown fox jumps over the lazy dog\n"[k % 44];
                } else {
                    x ^= x << 13;
                    x ^= x >> 17;
                    x ^= x << 5;
                    bytes[k] = char(x);
                }
            }
            std::ofstream(folder + "/file" + std::to_string(i) + ".bin", std::ios::binary) << bytes;
            totalBytes += int64_t(size);
        }
        ZipPath(ZTString("C:\\bench\\ours.zip"), ZTString("C:\\bench\\src"));
    }
    ~Fixture() { fs::remove_all(prefix); }

    std::string prefix;
    std::string base;
    int64_t totalBytes = 0;
};

Fixture& Files() {
    static Fixture fixture;
    return fixture;
}

void Shell(const std::string& command) {
    if (std::system(command.c_str()) != 0) abort();
}

void BM_ZipPath(benchmark::State& state) {
    Fixture& f = Files();
    for (auto _ : state) ZipPath(ZTString("C:\\bench\\out.zip"), ZTString("C:\\bench\\src"));
    state.SetBytesProcessed(state.iterations() * f.totalBytes);
}
BENCHMARK(BM_ZipPath)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ZipCommand(benchmark::State& state) {
    Fixture& f = Files();
    for (auto _ : state) Shell("cd '" + f.base + "' && rm -f cmd.zip && zip -qr cmd.zip src");
    state.SetBytesProcessed(state.iterations() * f.totalBytes);
}
BENCHMARK(BM_ZipCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExtractZip(benchmark::State& state) {
    Fixture& f = Files();
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(f.base + "/dest");
        state.ResumeTiming();
        if (ExtractZip(ZTString("C:\\bench\\dest"), ZTString("C:\\bench\\ours.zip")) != 1) abort();
    }
    state.SetBytesProcessed(state.iterations() * f.totalBytes);
}
BENCHMARK(BM_ExtractZip)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UnzipCommand(benchmark::State& state) {
    Fixture& f = Files();
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(f.base + "/dest");
        state.ResumeTiming();
        Shell("unzip -qo '" + f.base + "/ours.zip' -d '" + f.base + "/dest'");
    }
    state.SetBytesProcessed(state.iterations() * f.totalBytes);
}
BENCHMARK(BM_UnzipCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
