// Safe saves of 2,000 files of one folder, each replaced once, beside the anchor: the same bytes written to
// a side file made exclusively and renamed over the file, with nothing recorded. A save also resolves its
// paths through the platform layer, makes its side record and a nameless side file, and looks for stale
// side files of its target at its first counters only, so that saving file after file into one folder
// stays linear; the ratio shows what the record costs per save.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/BenchRatioReporter.h"
#include "framework/app/ZTTemporaryFilePath.h"
#include "win32compat/kernel/DataRoot.h"
#include "win32compat/kernel/Paths.h"

namespace fs = std::filesystem;
using namespace Zantor;

namespace {

constexpr const char kBytes[] = "<catalog>a small document</catalog>\n";

struct Fixture {
    Fixture() {
        char root[] = "/tmp/safesavebench-XXXXXX";
        if (!mkdtemp(root)) abort();
        prefix = root;
        setenv("QUILVANE_PREFIX", root, 1);
        folder = w32c::DriveC() + "/bench";
        fs::create_directories(folder);
    }
    ~Fixture() { fs::remove_all(prefix); }
    // The files, each standing with old bytes.
    void Fill(int64_t count) {
        for (int64_t i = 0; i < count; ++i) {
            FILE* f = std::fopen((folder + "/doc" + std::to_string(i) + ".xml").c_str(), "wb");
            if (!f) abort();
            std::fputs("old", f);
            std::fclose(f);
        }
    }
    std::string prefix, folder;
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

bool WriteAll(int fd) { return write(fd, kBytes, sizeof kBytes - 1) == ssize_t(sizeof kBytes - 1); }

void BM_PlainSideAndRename(benchmark::State& state) {
    Fixture& f = Shared();
    f.Fill(state.range(0));
    for (auto _ : state) {
        for (int64_t i = 0; i < state.range(0); ++i) {
            const std::string target = f.folder + "/doc" + std::to_string(i) + ".xml", side = target + ".0.saving";
            const int fd = open(side.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0 || !WriteAll(fd) || close(fd) != 0 || rename(side.c_str(), target.c_str()) != 0)
                state.SkipWithError("the plain save failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SafeSave(benchmark::State& state) {
    Fixture& f = Shared();
    f.Fill(state.range(0));
    for (auto _ : state) {
        for (int64_t i = 0; i < state.range(0); ++i) {
            ZTTemporaryFilePath save(ZTString(std::u16string_view(
                w32c::ToWindowsPath(f.folder + "/doc" + std::to_string(i) + ".xml"))));
            const int fd = open(w32c::ToUnixPath(save.GetWritePath().GetView(), true).c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0 || !WriteAll(fd) || close(fd) != 0) state.SkipWithError("the side file was not written");
            save.Commit();
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_PlainSideAndRename)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SafeSave)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(
        argc, argv, {{"BM_SafeSave/2000/iterations:3/real_time", "BM_PlainSideAndRename/2000/iterations:3/real_time"}});
}
