// The GIF reader through ZTGif, driven as the read core drives the framework's codecs.
#include "fuzz/ImageReadFuzz.h"
#include "framework/graphics/ZTGif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Zantor::ZTGif codec;
    return FuzzImageRead(data, size, "gif", &codec);
}
