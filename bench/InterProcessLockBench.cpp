// Uncontended take and release of the lock files' two sides, beside a bare flock on a file.
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

#include "bench/BenchRatioReporter.h"
#include "win32compat/kernel/LockFiles.h"
#include "win32compat/kernel/Paths.h"

namespace {

// The static makes the folder once, and later calls return the same path. mkdtemp overwrites the
// X's in place, so the name has to be a writable array.
std::string Folder() {
    static std::string folder = [] {
        char name[] = "/tmp/qv-lockbench-XXXXXX";
        return std::string(mkdtemp(name));
    }();
    return folder;
}

std::u16string LockPath() { return w32c::ToWindowsPath(Folder() + "/bench.lock"); }

void LockFileShared(benchmark::State& state) {
    // Built outside the loop, so the loop times just taking and releasing the lock.
    w32c::LockFile lock(LockPath());
    for (auto _ : state) {
        benchmark::DoNotOptimize(lock.LockShared(0));
        lock.UnlockShared();
    }
}

void LockFileExclusive(benchmark::State& state) {
    w32c::LockFile lock(LockPath());
    for (auto _ : state) {
        benchmark::DoNotOptimize(lock.LockExclusive(0));
        lock.UnlockExclusive();
    }
}

void BareFlock(benchmark::State& state, int operation) {
    // One descriptor serves the whole loop, which leaves opening and closing out of the time.
    // Nothing else here holds a lock on this file, so flock has no one to wait for.
    const int fd = open((Folder() + "/bare.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    for (auto _ : state) {
        benchmark::DoNotOptimize(flock(fd, operation));
        flock(fd, LOCK_UN);
    }
    close(fd);
}

void BareFlockShared(benchmark::State& state) { BareFlock(state, LOCK_SH); }
void BareFlockExclusive(benchmark::State& state) { BareFlock(state, LOCK_EX); }

} // namespace

BENCHMARK(LockFileShared);
BENCHMARK(BareFlockShared);
BENCHMARK(LockFileExclusive);
BENCHMARK(BareFlockExclusive);

int main(int argc, char** argv) {
    const int code = RunBenchmarksWithRatios(
        argc, argv, {{"LockFileShared", "BareFlockShared"}, {"LockFileExclusive", "BareFlockExclusive"}});
    // The files go first because rmdir removes empty folders only. If a filter skipped a
    // benchmark, its file may not exist; unlink then fails and the result is ignored.
    unlink((Folder() + "/bench.lock").c_str());
    unlink((Folder() + "/bare.lock").c_str());
    rmdir(Folder().c_str());
    return code;
}
