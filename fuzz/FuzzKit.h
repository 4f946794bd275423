#pragma once
// What fuzz targets share beside their input: where their scratch files go, and the run that only writes
// a target's seeds.
#include <cstdlib>
#include <string>

namespace fuzzkit {

// The mkdtemp or mkstemp pattern for a name that ends in XXXXXX: under TMPDIR when it is set (the replay
// test sets a folder of its own, removed after the run), else under /tmp.
inline std::string ScratchPattern(const char* name) {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name;
}

// With QV_FUZZ_WRITE_SEEDS naming a folder, the program only writes its seeds there (fuzz/seeds) and ends.
template <class Writer>
void WriteSeedsWhenAsked(Writer write) {
    if (const char* folder = std::getenv("QV_FUZZ_WRITE_SEEDS")) {
        write(std::string(folder));
        std::exit(0);
    }
}

} // namespace fuzzkit
