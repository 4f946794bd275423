// The tiled image stream reader on arbitrary bytes; an image it accepts is written again and must read
// back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTExportStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/raster/ZTSwapCompressedMemoryAllocator.h"
#include "framework/raster/ZTVOffscreen.h"

using namespace Zantor;

// Reads the input as an image, writes an accepted one to a second stream and reads that into a
// fresh image. The 4 MiB cap keeps the size within the int32_t cast.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Static, so swap memory is set up once per process, before the first image; if that fails,
    // every input is skipped.
    static const bool ready = InitializeSwapMemory();
    if (!ready || size > (1 << 22)) return 0;
    auto input = std::make_shared<ZTDataStream>();
    input->Write(data, int32_t(size));
    auto image = ZTVOffscreen::Create();
    try {
        ZTImportStream in(input);
        // A plain false is a refusal like the two exceptions.
        if (!image->ReadFromStream(in)) return 0;
    } catch (const ZTAllocException&) {
        return 0;
    } catch (const ZTException&) {
        return 0;  // the bytes end inside a record
    }
    auto output = std::make_shared<ZTDataStream>();
    {
        ZTExportStream out(output);
        image->WriteToStream(out);
    }
    auto again = ZTVOffscreen::Create();
    ZTImportStream in(output);
    // Acceptance and the two dimensions are what is compared here, not the pixels.
    if (!again->ReadFromStream(in) || again->GetWidth() != image->GetWidth() || again->GetHeight() != image->GetHeight())
        std::abort();
    return 0;
}
