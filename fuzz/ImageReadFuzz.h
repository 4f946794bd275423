#pragma once
// One reader through the read entry point on any bytes: an image or nothing, or the stream's
// end-of-data exception or the JPEG reader's failure value; never a crash, a read past a buffer or a size
// beyond the reader limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/raster/ZTSwapCompressedMemoryAllocator.h"
#include "framework/raster/ZTVOffscreen.h"

// With a codec, it reads through that codec (as for GIF, which the factory does not make).
inline int FuzzImageRead(const uint8_t* data, size_t size, const char* extension, Zantor::ZTImageFile* codec = nullptr) {
    using namespace Zantor;
    // A smaller limit than the default keeps each run quick; the checks are the same.
    static const bool ready = (SetMaxImagePixels(int64_t(1) << 20), InitializeSwapMemory());
    if (!ready || size > (1 << 20)) return 0;
    auto input = std::make_shared<ZTDataStream>();
    input->Write(data, int32_t(size));
    try {
        ZTImportStream in(input);
        auto image = codec ? ReadImageDataWithCodec(*codec, in, 0, int32_t(size), false, 0, false, 0, false, nullptr)
                           : ReadImageData(in, 0, int32_t(size), ZTString(extension), false, 0, false, 0, false, nullptr);
        if (image && int64_t(image->GetWidth()) * image->GetHeight() > (int64_t(1) << 20)) std::abort();
    } catch (const ZTAllocException&) {
        return 0;
    } catch (const ZTException& e) {
        if (e.GetCode() != 1) std::abort();
    } catch (uint16_t value) {
        // The JPEG reader's failure value.
        if (value != 100) std::abort();
    }
    return 0;
}
