// Copying by event beside GNU cp -a of the same source, one run each: a 1 GiB file, and a tree of 20,000
// files of 4 KiB. After the runs each copy's time over cp's is printed.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTString.h"
#include "framework/ui/view/ZTFileCopy.h"
#include "win32compat/kernel/Paths.h"

namespace {

// Widened before the shift, so the size and the byte counter compared with it are both 64-bit.
constexpr int64_t kLargeSize = int64_t(1) << 30;
constexpr int kTreeFiles = 20000;
// 20,000 files at 500 each give 40 folders, d0 to d39.
constexpr int kFilesPerFolder = 500;

// The sources are written once under a temporary root, and both ways of copying read the same
// ones. The copy goes to one fixed place beside them.
struct Data {
    std::string root;
    std::string large;  // the 1 GiB file
    std::string tree;   // the folder of small files
    Data() {
        char templ[] = "/tmp/qvcopybench-XXXXXX";
        root = mkdtemp(templ) ? templ : "/tmp";
        // Set before any path is turned into its Windows form, which Win() does only once this
        // object exists.
        setenv("QUILVANE_PREFIX", root.c_str(), 1);
        Zantor::ZTIdentifierRegistry::Create();
        large = root + "/large.bin";
        std::vector<char> block(1 << 20);
        for (size_t i = 0; i < block.size(); ++i) block[i] = char((i * 2654435761u) >> 13);
        if (FILE* f = std::fopen(large.c_str(), "wb")) {
            for (int64_t written = 0; written < kLargeSize; written += int64_t(block.size())) {
                // Marks each 1 MiB block with the low byte of its index: at written = 5242880 the
                // mark is 5. The marks repeat after 256 blocks.
                block[0] = char(written >> 20);
                std::fwrite(block.data(), 1, block.size(), f);
            }
            std::fclose(f);
        }
        tree = root + "/tree";
        mkdir(tree.c_str(), 0755);
        std::vector<char> small(4096, 's');
        for (int i = 0; i < kTreeFiles; ++i) {
            const std::string folder = tree + "/d" + std::to_string(i / kFilesPerFolder);
            // The folder is made when its first file comes up: d2 at i = 1000, so it is there for
            // file 1234, since 1234 / 500 = 2.
            if (i % kFilesPerFolder == 0) mkdir(folder.c_str(), 0755);
            small[0] = char(i);
            if (FILE* f = std::fopen((folder + "/f" + std::to_string(i)).c_str(), "wb")) {
                std::fwrite(small.data(), 1, small.size(), f);
                std::fclose(f);
            }
        }
    }
    ~Data() {
        std::error_code ec;
        // The error_code form does not throw on file system errors, which matters in a destructor
        // that runs at program exit.
        std::filesystem::remove_all(root, ec);
    }
    std::string Target() const { return root + "/copy"; }
    // A target that does not exist is not an error here, as before the first copy.
    void RemoveTarget() const {
        std::error_code ec;
        std::filesystem::remove_all(Target(), ec);
    }
};

// The first call writes over a gigabyte. The benchmarks make it while forming the arguments of
// Copy, before its loop starts.
Data& TheData() {
    static Data d;
    return d;
}

Zantor::ZTString Win(const std::string& path) {
    return Zantor::ZTString(std::u16string_view(w32c::ToWindowsPath(path)));
}

bool RunCp(const std::string& from, const std::string& to) {
    // argv needs writable characters, hence local strings rather than literals. No shell is
    // involved, so the paths need no quoting.
    std::string cp = "cp", a = "-a", f = from, t = to;
    char* const argv[] = {cp.data(), a.data(), f.data(), t.data(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, "cp", nullptr, nullptr, argv, environ) != 0) return false;
    int status = 0;
    waitpid(child, &status, 0);
    // Death by a signal counts as failure, as does any exit code but 0.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Copy(benchmark::State& state, const std::string& source, bool byEvent) {
    const Data& d = TheData();
    for (auto _ : state) {
        state.PauseTiming();
        // The target has to be gone each time: given an existing folder, cp -a would put the tree
        // inside it instead of creating it under the target's name.
        d.RemoveTarget();
        // Both start from cold caches of the target only; the source is warm for both.
        state.ResumeTiming();
        if (byEvent) {
            // An exception becomes an error on this one benchmark, so the remaining ones still
            // run.
            try {
                Zantor::CopyFileByEvent(Win(d.Target()), Win(source));
            } catch (...) {
                state.SkipWithError("the copy failed");
            }
        } else if (!RunCp(source, d.Target())) {
            state.SkipWithError("cp -a failed");
        }
    }
    // Frees the disk space of the last copy before the next benchmark.
    d.RemoveTarget();
}

void ByEvent_LargeFile(benchmark::State& state) { Copy(state, TheData().large, true); }
void CpArchive_LargeFile(benchmark::State& state) { Copy(state, TheData().large, false); }
void ByEvent_SmallFileTree(benchmark::State& state) { Copy(state, TheData().tree, true); }
void CpArchive_SmallFileTree(benchmark::State& state) { Copy(state, TheData().tree, false); }

// Real time is needed because cp works in a child process, whose CPU time is not in this process's
// own. The settings add "/iterations:1/real_time" to the name, as spelled out in main.
BENCHMARK(CpArchive_LargeFile)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ByEvent_LargeFile)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(CpArchive_SmallFileTree)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ByEvent_SmallFileTree)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"ByEvent_LargeFile/iterations:1/real_time", "CpArchive_LargeFile/iterations:1/real_time"},
                                    {"ByEvent_SmallFileTree/iterations:1/real_time",
                                     "CpArchive_SmallFileTree/iterations:1/real_time"}});
}
