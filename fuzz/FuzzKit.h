#pragma once
// What fuzz targets share beside their input: where their scratch files go, and the run that only writes
// a target's seeds.
#include <stdlib.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzzkit {

// The mkdtemp or mkstemp pattern for a name that ends in XXXXXX: under TMPDIR when it is set (the replay
// test sets a folder of its own, removed after the run), else under /tmp.
inline std::string ScratchPattern(const char* name) {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name;
}

// A scratch folder made for a name that ends in XXXXXX, for a target that makes Unix sockets: their paths
// hold at most 107 bytes, so when `room` more bytes under TMPDIR would pass that (a deep checkout's replay
// folder) it is made under /tmp instead and removed when the program ends. Empty when it cannot be made.
inline std::string MakeSocketScratchFolder(const char* name, size_t room) {
    constexpr size_t kSocketPathBytes = 107;
    std::string pattern = ScratchPattern(name);
    const bool outsideTmpdir = pattern.size() + room > kSocketPathBytes;
    if (outsideTmpdir) pattern = std::string("/tmp/") + name;
    if (pattern.size() + room > kSocketPathBytes || !mkdtemp(pattern.data())) return std::string();
    if (outsideTmpdir) {
        static std::string made;
        made = pattern;
        std::atexit([] {
            std::error_code ignored;  // a folder that cannot go is left to the system's /tmp cleaning
            std::filesystem::remove_all(made, ignored);
        });
    }
    return pattern;
}

// With QV_FUZZ_WRITE_SEEDS naming a folder, the program only writes its seeds there (fuzz/seeds) and ends.
template <class Writer>
void WriteSeedsWhenAsked(Writer write) {
    if (const char* folder = std::getenv("QV_FUZZ_WRITE_SEEDS")) {
        write(std::string(folder));
        std::exit(0);
    }
}

// A file of the bytes, with the folders above it.
inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A seed of the bytes of a literal, zero bytes inside it included.
template <size_t N>
void WriteSeed(const std::string& folder, const char* name, const char (&bytes)[N]) {
    std::ofstream(folder + "/" + name, std::ios::binary).write(bytes, N - 1);
}

} // namespace fuzzkit

// The fuzzer's initialiser for a target whose writer function makes its seeds.
#define QV_FUZZ_SEED_WRITER(writer)                       \
    extern "C" int LLVMFuzzerInitialize(int*, char***) { \
        fuzzkit::WriteSeedsWhenAsked(writer);             \
        return 0;                                         \
    }
