// 200 MB in 1,000 files archived and extracted, beside GNU tar on the same files; "ratio" is our time
// over tar's.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>

#include "framework/foundation/ZTAllocator.h"
#include "framework/library/catalog/ZTFilesArchive.h"
#include "win32compat/Windows.h"

namespace fs = std::filesystem;
using namespace Zantor;

namespace {

using Clock = std::chrono::steady_clock;
// 1,000 files of 200,000 bytes make 200,000,000 bytes.
constexpr int kFiles = 1000;
constexpr size_t kFileSize = 200 * 1000;

// Writes the source files and keeps their names as the list that the archive writer takes. It is
// built once and shared by both benchmarks, and its folder is removed at program exit.
struct Fixture {
    Fixture() {
        char root[] = "/tmp/filesarchivebench-XXXXXX";
        if (!mkdtemp(root)) abort();
        prefix = root;
        setenv("QUILVANE_PREFIX", root, 1);
        // The Unix path of C:\bench under the prefix just set: our calls use the Windows form and
        // tar this one, and both must mean the same folder.
        base = prefix + "/drive_c/bench";
        entries = std::make_shared<ZTStringList>();
        std::string bytes(kFileSize, '\0');
        // State of a xorshift generator. It must not start at 0, which would stay 0 for ever. From
        // 99 the first byte comes out as 0xC5. The state carries on from file to file, so the
        // contents differ.
        uint32_t x = 99;
        for (int i = 0; i < kFiles; ++i) {
            for (auto& b : bytes) {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                b = char(x);
            }
            // File 437 becomes part7/file437.bin on disk and .\part7\file437.bin in the list. The
            // tar command below names part0 to part9, so a change of the 10 must be made there
            // too.
            const std::string folder = "part" + std::to_string(i % 10);
            fs::create_directories(base + "/src/" + folder);
            const std::string name = folder + "/file" + std::to_string(i) + ".bin";
            std::ofstream(base + "/src/" + name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
            std::string local = ".\\" + name;
            for (auto& c : local)
                if (c == '/') c = '\\';
            entries->push_back(std::make_shared<ZTString>(local.c_str()));
        }
    }
    ~Fixture() { fs::remove_all(prefix); }

    std::string prefix, base;
    std::shared_ptr<ZTStringList> entries;
};

Fixture& Files() {
    static Fixture fixture;
    return fixture;
}

// The library's clock runs over our work and tar's together, so each is measured apart here and
// the ratio is formed from these sums.
double Timed(const std::function<void()>& work) {
    const auto t0 = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Waits for the command to end, so its full run is timed, the start of the shell included. A
// failure ends the program rather than leaving a ratio without meaning.
void Shell(const std::string& command) {
    if (std::system(command.c_str()) != 0) abort();
}

void BM_WriteFilesArchive(benchmark::State& state) {
    Fixture& f = Files();
    double ours = 0, tar = 0;
    for (auto _ : state) {
        ours += Timed([&] {
            if (WriteFilesArchiveWithProgress(ZTString("C:\\bench\\ours.tar"), f.entries, ZTString("C:\\bench\\src"),
                                              nullptr) != 1)
                abort();
        });
        // The archive is written one level above the source folder, so tar does not meet its own
        // output.
        tar += Timed([&] { Shell("cd '" + f.base + "/src' && tar -cf ../gnu.tar part0 part1 part2 part3 part4 part5 part6 part7 part8 part9"); });
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * int64_t(kFileSize));
    state.counters["ratio"] = ours / tar;
}
BENCHMARK(BM_WriteFilesArchive)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExtractFilesArchive(benchmark::State& state) {
    Fixture& f = Files();
    // Written again here, untimed, so that this benchmark also works when it is run alone.
    if (WriteFilesArchiveWithProgress(ZTString("C:\\bench\\ours.tar"), f.entries, ZTString("C:\\bench\\src"),
                                      nullptr) != 1)
        abort();
    double ours = 0, tar = 0;
    for (auto _ : state) {
        // Both destinations are cleared outside the timed parts, so each side extracts into a new
        // folder.
        fs::remove_all(f.base + "/dest");
        fs::remove_all(f.base + "/gnu");
        ours += Timed([&] {
            if (ExtractFilesArchive(nullptr, ZTString("C:\\bench\\dest"), ZTString("C:\\bench\\ours.tar"), nullptr) != 1)
                abort();
        });
        // Tar reads the archive that our writer made, so both sides unpack the same bytes. The
        // folder is made first because -C needs an existing one.
        tar += Timed([&] { Shell("mkdir -p '" + f.base + "/gnu' && tar -C '" + f.base + "/gnu' -xf '" + f.base + "/ours.tar'"); });
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * int64_t(kFileSize));
    state.counters["ratio"] = ours / tar;
}
BENCHMARK(BM_ExtractFilesArchive)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
