// Tar archives of any bytes read entry by entry into memory: no crash, every entry named from its header or
// a name record of the input and sized from its header, and the loop always ends.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "framework/library/q4t/TarArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream archive(std::string(reinterpret_cast<const char*>(data), size));
    Q4T::TarArchive tar;
    for (size_t entries = 0;; ++entries) {
        if (entries > size / 512) abort();
        std::string name;
        unsigned length = 0;
        const int kind = tar.ReadNextEntry(archive, name, length);
        if (kind == 2) continue;
        if (kind != 1) break;
        if (name.size() > size) abort();
        std::ostringstream out;
        const int copied = tar.ExtractEntry(archive, out, length);
        if (copied == 1 && out.str().size() != length) abort();
        if (copied != 1) break;
    }
    return 0;
}
