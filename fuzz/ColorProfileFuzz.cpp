// The profile reader over any bytes: a colour-space code of the table and a description, never a crash.
#include <cstddef>
#include <cstdint>

#include "framework/graphics/color/ZTICCProfile.h"

using namespace Zantor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 20)) return 0;
    SICCProfileInfo info(data, size);
    if (info.colorSpace < 0 || info.colorSpace > 6) __builtin_trap();
    if (!info.readable && (info.colorSpace != 0 || info.description.GetLength() != 0)) __builtin_trap();
    return 0;
}
