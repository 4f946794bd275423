// Copying many files into one folder through CopyFileW, whose side file and its sweep must not read the whole
// folder again on each copy, beside a plain copy loop (open, read, write, close) of the same files into the
// same kind of folder. Each run copies exactly as many files as its size into a fresh folder, so its time per
// iteration is the time per file. Printed after the runs: each size over the plain loop, and 4,000 and 16,000
// over 1,000 (a linear cost stays about 1x).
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

constexpr size_t kFileBytes = 4096;

// The program's data root, with the file every run copies.
struct Data : BenchOneFolderRoot {
    std::string source = w32c::DriveC() + "/source.bin";
    Data() {
        const std::string bytes(kFileBytes, 'q');
        const int fd = open(source.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0) {
            (void)!write(fd, bytes.data(), bytes.size());
            close(fd);
        }
    }
};

Data& TheData() {
    static Data d;
    return d;
}

bool PlainCopy(const std::string& from, const std::string& to) {
    char buffer[kFileBytes];
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    bool ok = out >= 0;
    for (ssize_t n; ok && (n = read(in, buffer, sizeof buffer)) > 0;) ok = write(out, buffer, size_t(n)) == n;
    close(in);
    if (out >= 0) ok = close(out) == 0 && ok;
    return ok;
}

void CopyInto(benchmark::State& state, bool wide) {
    Data& data = TheData();
    RunInFreshFolder(state, data, wide ? "CopyFileW failed" : "the plain copy failed",
                     [&](const std::u16string& windowsPath, const std::string& unixPath) {
                         return wide ? CopyFileW(u"C:\\source.bin", windowsPath.c_str(), TRUE) != FALSE
                                     : PlainCopy(data.source, unixPath);
                     });
}

} // namespace

int main(int argc, char** argv) {
    BenchRatioPairs pairs;
    RegisterOneFolderRuns(pairs, "CopyFileW_IntoOneFolder", "PlainCopy_IntoOneFolder", {1000, 4000, 16000}, CopyInto);
    return RunBenchmarksWithRatios(argc, argv, std::move(pairs));
}
