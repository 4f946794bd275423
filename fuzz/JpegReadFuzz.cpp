// The JPEG reader through the read entry point on any bytes.
#include "fuzz/ImageReadFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzImageRead(data, size, "jpg"); }
