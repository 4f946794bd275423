// The block chunk reader on arbitrary bytes. The first byte picks the layout (and a one-bit block), the
// expected index and how the rest becomes a chunk: as it is, behind a correct begin marker and index, or
// as a correct chunk of a block made from the rest whose bytes are then damaged where the rest says.
// Whatever the reader keeps is read back in full.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTExportStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/foundation/ZTString.h"
#include "framework/raster/ZTSwapCompressedMemoryAllocator.h"
#include "framework/raster/ZTVBlockDataLayout.h"
#include "framework/raster/ZTVOffscreenBlock.h"

using namespace Zantor;

namespace {

// A correct chunk of a block whose bytes repeat the input, then damaged at positions the input gives.
void MakeDamagedChunk(ZTData& out, const uint8_t* data, size_t size, const ZTVBlockDataLayout& wide,
                      uint32_t index) {
    ZTVOffscreenBlock block;
    block.InitFromLayout(wide);
    int32_t created = 0;
    ZTVOffscreenBlock::Hold held;
    uint8_t* bytes = block.LockWrite(created, held);
    for (int32_t i = 0; i < block.GetDataSize(); ++i) bytes[i] = size ? data[size_t(i) % size] : 0;
    block.UnlockWrite(held);
    auto stream = std::make_shared<ZTDataStream>();
    {
        ZTExportStream writer(stream);
        uint32_t length = 0, checksum = 0;
        block.WriteChunk(writer, index, length, checksum);
    }
    stream->SwapData(out);
    uint8_t* chunk = out.GetWritableBytes();
    for (size_t i = 0; i + 3 <= size && i < 24; i += 3) {
        const uint32_t at = (uint32_t(data[i]) << 8 | data[i + 1]) % uint32_t(out.GetSize());
        chunk[at] ^= data[i + 2];
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = InitializeSwapMemory();
    if (!ready || size < 1 || size > (1 << 22)) return 0;
    static const int32_t kOrders[] = {1, 17, 33, 65};
    const int32_t order = kOrders[data[0] & 3];
    const bool oneBit = (data[0] & 4) && order <= 17;
    const uint32_t index = (data[0] >> 3) & 3;
    const int mode = (data[0] >> 5) & 3;
    ++data;
    --size;

    ZTVBlockDataLayout layout, wide;
    ZTVBlockDataLayout::Init(layout, order, oneBit ? 1 : 8);
    ZTVBlockDataLayout::Init8Bit(wide, order);
    ZTData bytes;
    try {
        if (mode == 2) {
            MakeDamagedChunk(bytes, data, size, wide, index);
        } else if (mode == 1) {
            auto frame = std::make_shared<ZTDataStream>();
            {
                ZTExportStream writer(frame);
                writer.WriteUInt32BE(0);
                WriteString(writer, ZTString("BlockDataBeginChunk"));
                writer.WriteUInt32BE(index);
                writer.WriteBytes(data, int32_t(size));
            }
            frame->SwapData(bytes);
        } else {
            bytes.Assign(data, int32_t(size));
        }
    } catch (const ZTException&) {
        return 0;
    }

    auto stream = std::make_shared<ZTDataStream>();
    stream->SwapData(bytes);
    ZTImportStream in(stream);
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
            if (block.GetDataSize() != ZTVBlockDataLayout::BlockBytes(layout)) __builtin_trap();
            ZTVOffscreenBlock::Hold held;
            const uint8_t* p = block.LockRead(held);
            uint32_t sum = 0;
            for (int32_t i = 0; i < block.GetDataSize(); ++i) sum += p[i];
            block.UnlockRead(held);
            if (sum == 0xFFFFFFFFu) __builtin_trap();  // keeps the read
        }
    } catch (const ZTException&) {
    }
    return 0;
}
