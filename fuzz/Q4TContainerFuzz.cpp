// Containers of any bytes: reading must not crash, must not hold more than the input, and must yield no
// more content than the input carries.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "framework/library/q4t/ContainerParsing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream out;
    Q4T::ContainerParsing reader("fuzzing key of 24 bytes!");
    reader.Parse(in, out);
    if (out.str().size() > size) abort();
    return 0;
}
