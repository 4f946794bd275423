// The shared file of a named mutex, event or semaphore of arbitrary bytes, held by another process of the
// user (a shared presence lock), met by opening the name as each kind and using it. What must hold whatever
// the file holds: a wait of no time answers one of its answers; a semaphore released without an error stays
// within its maximum; and closing the handle leaves the file to its other holder.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/FuzzKit.h"
#include "win32compat/Windows.h"
#include "win32compat/kernel/RunFolder.h"

namespace {

const std::u16string kName = u"FuzzObject";

std::string NewRoot() {
    std::string pattern = fuzzkit::ScratchPattern("qvnamedfuzz-XXXXXX");
    if (!mkdtemp(pattern.data())) return {};
    setenv("QUILVANE_PREFIX", pattern.c_str(), 1);
    return w32c::RunFolder();
}

std::string FileOf(const std::string& run) {
    std::string out = run + "/obj-";
    const char hex[] = "0123456789abcdef";
    for (char16_t u : kName)
        for (int shift = 12; shift >= 0; shift -= 4) out += hex[(u >> shift) & 0xF];
    return out;
}

LPCWSTR Name() { return reinterpret_cast<LPCWSTR>(kName.c_str()); }

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each kind's file as the calls write it, in its first state and after a change.
void WriteSeeds(const std::string& folder) {
    int index = 0;
    const auto keep = [&](HANDLE h) {
        const std::string run = w32c::RunFolder();
        fuzzkit::WriteFile(folder + "/written-" + std::to_string(index++), Read(FileOf(run)));
        CloseHandle(h);
    };
    NewRoot();
    keep(CreateMutexW(nullptr, FALSE, Name()));
    NewRoot();
    keep(CreateMutexW(nullptr, TRUE, Name()));
    NewRoot();
    keep(CreateEventW(nullptr, TRUE, FALSE, Name()));
    NewRoot();
    HANDLE e = CreateEventW(nullptr, FALSE, FALSE, Name());
    SetEvent(e);
    keep(e);
    NewRoot();
    keep(CreateSemaphoreW(nullptr, 0, 1, Name()));
    NewRoot();
    HANDLE s = CreateSemaphoreW(nullptr, 2, 0x7FFFFFFF, Name());
    ReleaseSemaphore(s, 3, nullptr);
    keep(s);
}

bool Words(const std::string& path, uint32_t& a, uint32_t& b) {
    const std::string bytes = Read(path);
    if (bytes.size() < 16) return false;
    std::memcpy(&a, bytes.data() + 8, 4);
    std::memcpy(&b, bytes.data() + 12, 4);
    return true;
}

} // namespace

QV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string run = NewRoot();
    if (run.empty() || size > (1 << 16)) return 0;
    const std::string path = FileOf(run);
    for (int kind = 0; kind < 3; ++kind) {
        fuzzkit::WriteFile(path, std::string(reinterpret_cast<const char*>(data), size));
        // Another process's hold on the object: an open description with the shared presence lock.
        const int other = open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (other < 0) return 0;
        struct flock fl {};
        fl.l_type = F_RDLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = 1;
        fl.l_len = 1;
        if (fcntl(other, F_OFD_SETLK, &fl) != 0) __builtin_trap();
        HANDLE h = kind == 0 ? OpenMutexW(SYNCHRONIZE, FALSE, Name())
                   : kind == 1 ? OpenEventW(SYNCHRONIZE, FALSE, Name())
                               : OpenSemaphoreW(SYNCHRONIZE, FALSE, Name());
        if (h) {
            const DWORD waited = WaitForSingleObject(h, 0);
            if (waited != WAIT_OBJECT_0 && waited != WAIT_TIMEOUT && waited != WAIT_ABANDONED && waited != WAIT_FAILED)
                __builtin_trap();
            if (kind == 0 && (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) && !ReleaseMutex(h)) __builtin_trap();
            if (kind == 1) {
                SetEvent(h);
                ResetEvent(h);
            }
            if (kind == 2) {
                uint32_t before = 0, maximum = 0;
                const bool read = Words(path, before, maximum);
                LONG previous = -1;
                if (ReleaseSemaphore(h, 1, &previous)) {
                    uint32_t count = 0, after = 0;
                    if (!read || !Words(path, count, after) || count > maximum || count != before + 1)
                        __builtin_trap();
                }
            }
            CloseHandle(h);
            struct stat st;
            if (stat(path.c_str(), &st) != 0) __builtin_trap();  // the other holder keeps it
        }
        close(other);
        unlink(path.c_str());
    }
    return 0;
}
