// The main of a fuzz target built with the project's compiler: it feeds the target each file of the folders
// (or each file) named on the command line, once, in name order. A saved finding that comes back crashes,
// aborts or stops a sanitizer here as it did under the fuzzer, so the test that runs it fails.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_REPLAY_HAS_LEAK_CHECKER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QV_REPLAY_HAS_LEAK_CHECKER 1
#endif

#ifndef QV_REPLAY_HAS_LEAK_CHECKER
// Targets fence their first-use caches off from the leak checker; without one there is nothing to fence.
extern "C" void __lsan_disable() {}
extern "C" void __lsan_enable() {}
#endif

namespace {

namespace fs = std::filesystem;

// The files a named path stands for; false when it cannot be listed.
bool Collect(const fs::path& named, std::vector<fs::path>& out) {
    std::error_code error;
    if (fs::is_regular_file(named, error)) {
        out.push_back(named);
        return true;
    }
    if (!fs::is_directory(named, error)) {
        // A target without saved findings has no folder of them.
        std::printf("replay: no inputs at %s\n", named.c_str());
        return true;
    }
    std::vector<fs::path> found;
    for (fs::recursive_directory_iterator it(named, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file(error)) found.push_back(it->path());
    if (error) {
        std::fprintf(stderr, "replay: cannot list %s: %s\n", named.c_str(), error.message().c_str());
        return false;
    }
    std::sort(found.begin(), found.end());
    out.insert(out.end(), found.begin(), found.end());
    return true;
}

bool ReadWhole(const fs::path& file, std::vector<uint8_t>& bytes) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

} // namespace

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i)
        if (!Collect(argv[i], inputs)) return 2;
    std::vector<uint8_t> bytes;
    for (const fs::path& file : inputs) {
        if (!ReadWhole(file, bytes)) {
            std::fprintf(stderr, "replay: cannot read %s\n", file.c_str());
            return 2;
        }
        // Printed before the run, so that the input of a crash is the last one named.
        std::printf("replay: %s (%zu bytes)\n", file.c_str(), bytes.size());
        std::fflush(stdout);
        // A heap copy of its own, as the fuzzer hands over: never null, even when empty, and a read past its
        // end meets the sanitizer's red zone.
        const std::unique_ptr<uint8_t[]> input(new uint8_t[bytes.size()]);
        std::copy(bytes.begin(), bytes.end(), input.get());
        LLVMFuzzerTestOneInput(input.get(), bytes.size());
    }
    std::printf("replay: %zu inputs\n", inputs.size());
    return 0;
}
