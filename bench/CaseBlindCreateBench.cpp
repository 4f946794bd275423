// Making many new files in one folder through the wide file calls, whose case-blind lookup of each new
// name must not read the whole folder again, beside plain open/close of the same names. Each run makes
// exactly as many files as its size in a fresh folder, so its time per iteration is the time per file.
// Printed after the runs: each size over the plain calls, and the larger sizes over the smallest.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "bench/BenchRatioReporter.h"
#include "win32compat/kernel/DataRoot.h"
#include "win32compat/kernel/Files.h"
#include "win32compat/kernel/Utf.h"

namespace {

struct Data {
    std::string root;
    int folders = 0;
    Data() {
        char templ[] = "/tmp/qvbench-XXXXXX";
        root = mkdtemp(templ) ? templ : "/tmp";
        setenv("QUILVANE_PREFIX", root.c_str(), 1);
    }
    ~Data() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

Data& TheData() {
    static Data d;
    return d;
}

void CreateNames(benchmark::State& state, bool wide) {
    Data& data = TheData();
    const std::string leaf = "many" + std::to_string(data.folders++);
    const std::string folder = w32c::DriveC() + "/" + leaf;
    mkdir(w32c::DriveC().c_str(), 0755);
    mkdir(folder.c_str(), 0755);
    const std::u16string wideFolder = u"C:\\" + w32c::Widen(leaf) + u"\\";
    int i = 0;
    char name[32];
    for (auto _ : state) {
        std::snprintf(name, sizeof name, "File%06d.dat", i++);
        if (wide) {
            HANDLE h = CreateFileW((wideFolder + w32c::Widen(name)).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
            if (h == INVALID_HANDLE_VALUE) {
                state.SkipWithError("CreateFileW failed");
                break;
            }
            CloseHandle(h);
        } else {
            const int fd = open((folder + "/" + name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0) {
                state.SkipWithError("open failed");
                break;
            }
            close(fd);
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

} // namespace

int main(int argc, char** argv) {
    BenchRatioPairs pairs;
    auto name = [](const char* kind, int n) {
        return std::string(kind) + "/" + std::to_string(n) + "/iterations:" + std::to_string(n);
    };
    for (const int n : {1000, 20000, 100000}) {
        for (const bool wide : {true, false}) {
            const char* kind = wide ? "Win32_CreateInOneFolder" : "Posix_CreateInOneFolder";
            benchmark::RegisterBenchmark((std::string(kind) + "/" + std::to_string(n)).c_str(), CreateNames, wide)
                ->Iterations(n)
                ->Unit(benchmark::kMicrosecond);
        }
        pairs.emplace_back(name("Win32_CreateInOneFolder", n), name("Posix_CreateInOneFolder", n));
        if (n != 1000) pairs.emplace_back(name("Win32_CreateInOneFolder", n), name("Win32_CreateInOneFolder", 1000));
    }
    return RunBenchmarksWithRatios(argc, argv, std::move(pairs));
}
