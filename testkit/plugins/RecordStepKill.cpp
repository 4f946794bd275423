// Preloaded into a program a test starts, to kill it (SIGKILL, as a crash or a power cut ends it) at a point of
// an operation's record, as the kill tables' step hook does inside a test program: just before and just after
// each state is written. A point counts when the record on disk holds the step named (in the group named,
// when one is); the n-th that does ends the program. Read from the environment:
//   QV_KILL_RECORD  the record's host path
//   QV_KILL_STEP    the step
//   QV_KILL_GROUP   the group's folder name, or empty
//   QV_KILL_POINT   n, from 1
// A state is one block written at the record's start, or first spilled behind it, then flushed.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

constexpr size_t kRecordBlock = 4096;
// More than any program keeps open at once.
constexpr int kMostWatchedFds = 65536;

struct Armed {
    std::string record, step, group;
    int point = 0;
};

const Armed& Arming() {
    static const Armed armed = [] {
        Armed a;
        const auto get = [](const char* name) {
            const char* value = std::getenv(name);
            return std::string(value ? value : "");
        };
        a.record = get("QV_KILL_RECORD");
        a.step = get("QV_KILL_STEP");
        a.group = get("QV_KILL_GROUP");
        a.point = std::atoi(get("QV_KILL_POINT").c_str());
        return a;
    }();
    return armed;
}

// The programs the killed one starts run as they would without the test: read once, the preload and its
// arming leave the environment those programs are given.
__attribute__((constructor)) void KeepToThisProgram() {
    (void)Arming();
    for (const char* name : {"LD_PRELOAD", "QV_KILL_RECORD", "QV_KILL_STEP", "QV_KILL_GROUP", "QV_KILL_POINT"})
        unsetenv(name);
}

std::mutex g_lock;
int g_passed = 0;
// The record's descriptors whose state is being written: the point after comes with their flush.
std::atomic<bool> g_writing[kMostWatchedFds];
std::atomic<bool> g_blockWritten[kMostWatchedFds];

using PwriteFn = ssize_t (*)(int, const void*, size_t, off_t);
using SyncFn = int (*)(int);

template <typename Fn> Fn Next(const char* name) { return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name)); }

// fd is the file at the record's place.
bool IsRecord(int fd) {
    const Armed& a = Arming();
    if (a.record.empty() || fd < 0 || fd >= kMostWatchedFds) return false;
    struct stat held, named;
    return fstat(fd, &held) == 0 && stat(a.record.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

// One point: the record on disk read as the tables' hook reads it.
void Point() {
    const Armed& a = Arming();
    const int fd = open(a.record.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    std::string text(kRecordBlock, '\0');
    const ssize_t got = pread(fd, text.data(), text.size(), 0);
    close(fd);
    text.resize(got > 0 ? size_t(got) : 0);
    text.resize(std::strlen(text.c_str()));
    if (text.find("\nstep=" + a.step + "\n") == std::string::npos) return;
    if (!a.group.empty() && text.find(a.group + "\ncopy=") == std::string::npos) return;
    const std::lock_guard<std::mutex> hold(g_lock);
    if (++g_passed == a.point) raise(SIGKILL);
}

ssize_t Written(PwriteFn real, int fd, const void* data, size_t size, off_t offset) {
    // The record's blocks are whole blocks or spilled states behind the first: cheap to tell from the rest.
    const bool block = size == kRecordBlock && offset == 0;
    if ((block || offset >= off_t(kRecordBlock)) && Arming().point > 0 && IsRecord(fd)) {
        if (!g_writing[fd].exchange(true)) Point();
        if (block) g_blockWritten[fd] = true;
    }
    return real(fd, data, size, offset);
}

} // namespace

extern "C" {

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
    static const PwriteFn real = Next<PwriteFn>("pwrite");
    return Written(real, fd, data, size, offset);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off_t offset) {
    static const PwriteFn real = Next<PwriteFn>("pwrite64");
    return Written(real, fd, data, size, offset);
}

int fdatasync(int fd) {
    static const SyncFn real = Next<SyncFn>("fdatasync");
    const int out = real(fd);
    if (fd >= 0 && fd < kMostWatchedFds && g_writing[fd] && g_blockWritten[fd].exchange(false)) {
        g_writing[fd] = false;
        Point();
    }
    return out;
}

} // extern "C"
