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

#include "bench/BenchOneFolderRuns.h"
#include "win32compat/kernel/DataRoot.h"
#include "win32compat/kernel/Files.h"
#include "win32compat/kernel/Utf.h"

namespace {

BenchOneFolderRoot& TheData() {
    static BenchOneFolderRoot d;
    return d;
}

void CreateNames(benchmark::State& state, bool wide) {
    RunInFreshFolder(state, TheData(), wide ? "CreateFileW failed" : "open failed",
                     [wide](const std::u16string& windowsPath, const std::string& unixPath) {
                         if (wide) {
                             HANDLE h = CreateFileW(windowsPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                                    FILE_ATTRIBUTE_NORMAL, nullptr);
                             return h != INVALID_HANDLE_VALUE && CloseHandle(h);
                         }
                         const int fd = open(unixPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                         return fd >= 0 && close(fd) == 0;
                     });
}

} // namespace

int main(int argc, char** argv) {
    BenchRatioPairs pairs;
    RegisterOneFolderRuns(pairs, "Win32_CreateInOneFolder", "Posix_CreateInOneFolder", {1000, 20000, 100000}, CreateNames);
    return RunBenchmarksWithRatios(argc, argv, std::move(pairs));
}
