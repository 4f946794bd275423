// The TIFF reader through the read entry point on any bytes, spooled into a work file as for any stream
// (in a data root of its own when none is set).
#include <cstdlib>
#include <string>

#include "fuzz/FuzzKit.h"
#include "fuzz/ImageReadFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool prefix = [] {
        std::string folderPattern = fuzzkit::ScratchPattern("qv-tiff-fuzz-XXXXXX");
        char* folder = folderPattern.data();
        if (!std::getenv("QUILVANE_PREFIX") && mkdtemp(folder)) setenv("QUILVANE_PREFIX", folder, 1);
        return true;
    }();
    (void)prefix;
    return FuzzImageRead(data, size, "tif");
}
