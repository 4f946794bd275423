// The wide file calls beside the POSIX calls they wrap, on the same data; after the runs the overhead of
// each pair is printed as a ratio (Win32 time / POSIX time).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "win32compat/kernel/DataRoot.h"
#include "win32compat/kernel/Files.h"
#include "win32compat/kernel/Utf.h"

namespace {

constexpr int kFiles = 1000;
// As long as the read buffers below, so one read returns the whole of it.
const std::string kPayload(4096, 'q');

// A folder of 1,000 one-byte files, reached as C:\bench by the wide calls and through its Unix
// path by the POSIX ones.
struct Data {
    std::string root;
    std::string folder;  // Unix path of C:\bench
    Data() {
        char templ[] = "/tmp/qvbench-XXXXXX";
        root = mkdtemp(templ) ? templ : "/tmp";
        // Has to come before DriveC(), whose result is expected to lie under this root.
        setenv("QUILVANE_PREFIX", root.c_str(), 1);
        folder = w32c::DriveC() + "/bench";
        mkdir(folder.c_str(), 0755);
        for (int i = 0; i < kFiles; ++i) {
            char name[32];
            // Four digits give File0000.dat to File0999.dat; File0500.dat is the one that the
            // attribute benchmarks ask for.
            std::snprintf(name, sizeof name, "/File%04d.dat", i);
            int fd = open((folder + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                [[maybe_unused]] ssize_t n = write(fd, "x", 1);
                close(fd);
            }
        }
    }
    ~Data() {
        std::error_code ec;
        // Takes an error_code so that a file system error is not thrown out of the destructor.
        std::filesystem::remove_all(root, ec);
    }
};

Data& TheData() {
    static Data d;
    return d;
}

void Win32_CreateWriteReadClose(benchmark::State& state) {
    // Called only for its effect: the first call creates the folder and files, here before the
    // clock starts.
    TheData();
    char buf[4096];
    for (auto _ : state) {
        // CREATE_ALWAYS empties the file left by the previous iteration, as O_CREAT with O_TRUNC
        // does in the POSIX version.
        HANDLE h = CreateFileW(u"C:\\bench\\rw.dat", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD n = 0;
        WriteFile(h, kPayload.data(), DWORD(kPayload.size()), &n, nullptr);
        // Back to the start; otherwise the read would begin at the end of the file and get 0
        // bytes.
        SetFilePointer(h, 0, nullptr, FILE_BEGIN);
        ReadFile(h, buf, sizeof buf, &n, nullptr);
        CloseHandle(h);
        benchmark::DoNotOptimize(n);
    }
}

void Posix_CreateWriteReadClose(benchmark::State& state) {
    const std::string path = TheData().folder + "/rw.dat";
    char buf[4096];
    for (auto _ : state) {
        // The file stays in the folder afterwards, so the listings that run later find it as well,
        // the same on both sides.
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        ssize_t n = write(fd, kPayload.data(), kPayload.size());
        lseek(fd, 0, SEEK_SET);
        n = read(fd, buf, sizeof buf);
        close(fd);
        benchmark::DoNotOptimize(n);
    }
}

void Win32_ListFolder(benchmark::State& state) {
    TheData();
    for (auto _ : state) {
        WIN32_FIND_DATAW d;
        int count = 0;
        HANDLE h = FindFirstFileW(u"C:\\bench\\*", &d);
        // FindFirstFileW has already delivered an entry, so it is counted before the next one is
        // asked for; a plain while loop would miss it.
        do {
            ++count;
        } while (FindNextFileW(h, &d));
        FindClose(h);
        benchmark::DoNotOptimize(count);
    }
}

// What a listing wraps: the entries, and the status of each.
void Posix_ListFolder(benchmark::State& state) {
    const std::string folder = TheData().folder;
    for (auto _ : state) {
        int count = 0;
        DIR* dir = opendir(folder.c_str());
        while (dirent* e = readdir(dir)) {
            // The word struct is required, since a function named stat hides the type.
            struct stat st;
            stat((folder + "/" + e->d_name).c_str(), &st);
            ++count;
        }
        closedir(dir);
        benchmark::DoNotOptimize(count);
    }
}

void Win32_GetFileAttributes(benchmark::State& state) {
    TheData();
    for (auto _ : state) benchmark::DoNotOptimize(GetFileAttributesW(u"C:\\bench\\File0500.dat"));
}

void Posix_Stat(benchmark::State& state) {
    // Built once outside the loop, so the timed part is the system call alone. The wide call
    // starts from a UTF-16 Windows path, and what it does to resolve it is part of the measured
    // overhead.
    const std::string path = TheData().folder + "/File0500.dat";
    for (auto _ : state) {
        struct stat st;
        benchmark::DoNotOptimize(stat(path.c_str(), &st));
    }
}

// Case-blind fallback: the name given differs from the one on disk.
void Win32_GetFileAttributesOtherCase(benchmark::State& state) {
    TheData();
    // Both the folder and the file name are spelled in another case, so an exact match fails at
    // the folder already.
    for (auto _ : state) benchmark::DoNotOptimize(GetFileAttributesW(u"C:\\BENCH\\file0500.DAT"));
}

// No iteration count or argument is set, so the reported names are the bare function names that
// main uses.
BENCHMARK(Win32_CreateWriteReadClose);
BENCHMARK(Posix_CreateWriteReadClose);
BENCHMARK(Win32_ListFolder);
BENCHMARK(Posix_ListFolder);
BENCHMARK(Win32_GetFileAttributes);
BENCHMARK(Posix_Stat);
BENCHMARK(Win32_GetFileAttributesOtherCase);

} // namespace

// Posix_Stat is the divisor of two pairs, so the last two ratios can be compared directly: their
// difference is the cost of finding a name given in another case.
int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"Win32_CreateWriteReadClose", "Posix_CreateWriteReadClose"},
                                    {"Win32_ListFolder", "Posix_ListFolder"},
                                    {"Win32_GetFileAttributes", "Posix_Stat"},
                                    {"Win32_GetFileAttributesOtherCase", "Posix_Stat"}});
}
