// The block chunk reader on arbitrary bytes: a chunk is read into a block of a layout the first byte picks,
// as a byte block or a one-bit block, and whatever it keeps is read back in full.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/raster/ZTSwapCompressedMemoryAllocator.h"
#include "framework/raster/ZTVBlockDataLayout.h"
#include "framework/raster/ZTVOffscreenBlock.h"

using namespace Zantor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = InitializeSwapMemory();
    if (!ready || size < 1 || size > (1 << 22)) return 0;
    static const int32_t kOrders[] = {1, 17, 33, 65};
    const int32_t order = kOrders[data[0] & 3];
    const bool oneBit = (data[0] & 4) && order <= 17;
    const uint32_t index = (data[0] >> 3) & 3;

    ZTData bytes(data + 1, int32_t(size - 1));
    auto stream = std::make_shared<ZTDataStream>();
    stream->SwapData(bytes);
    ZTImportStream in(stream);
    ZTVBlockDataLayout layout;
    ZTVBlockDataLayout::Init(layout, order, oneBit ? 1 : 8);
    ZTVOffscreenBlock block;
    block.InitFromLayout(layout);
    int32_t error = 0;
    try {
        if (oneBit) {
            ZTVOffscreenBlock::ReadBitmapChunk(in, index, 0, error, layout, block);
        } else {
            block.ReadChunk(in, index, 0, error);
        }
        if (block.HasMemory()) {
            const uint8_t* p = block.LockRead();
            uint32_t sum = 0;
            for (int32_t i = 0; i < block.GetDataSize(); ++i) sum += p[i];
            block.UnlockRead();
            if (sum == 0xFFFFFFFFu) __builtin_trap();  // keeps the read
        }
    } catch (const ZTException&) {
    }
    return 0;
}
