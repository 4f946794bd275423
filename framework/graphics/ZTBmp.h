#pragma once
// Windows bitmap files: reads 1-, 4-, 8-, 16-, 24- and 32-bit images (uncompressed, 8- and 4-bit
// run-length encoded, 16 and 32 bits with colour masks), gray palettes as gray images; writes uncompressed
// bottom-up bitmaps of 1, 8, 24 or 32 bits.
#include <array>
#include <cstdint>

#include "framework/graphics/ZTImageFile.h"

namespace Zantor {

class ZTBmp : public ZTImageFile {
public:
    struct SHeaders {
        uint32_t pixelOffset = 0;
        uint32_t infoSize = 0;
        bool shortForm = false;
        int32_t width = 0;
        int32_t height = 0;  // negative: rows stored top-down
        uint16_t planes = 0;
        uint16_t bits = 0;
        uint32_t compression = 0;
        int32_t xPixelsPerMetre = 0;
        uint32_t colorsUsed = 0;
        // Red, green, blue and alpha masks of 16- and 32-bit pixels: the file's with compression 3 (alpha
        // only from headers of 56 bytes and more), else 5-5-5 at 16 bits and none at 32.
        std::array<uint32_t, 4> masks{};
        // 256 entries blue, green, red, reserved; those the file does not hold stay 0 (black).
        std::array<uint8_t, 1024> palette{};
        bool gray = false;
    };

    bool CanWriteChannelOrder(int32_t order) const override { return order == 16 || order == 32 || order == 33; }
    bool CanWriteDepth(int32_t bytesPerChannel) const override { return bytesPerChannel == 1; }
    bool Supports1Bit() const override { return true; }
    ZTImageFileParameter* CreateParameter() const override;
    int32_t ProgressSteps(const ZTImageFileParameter* parameter) const override;
    bool ReadHeader(ZTImageFileParameter& parameter) override;
    bool Read(ZTImageFileParameter& parameter) override;
    bool Write(ZTImageFileParameter& parameter) override;

    // From the stream's position: false when the file is not a bitmap this reader takes (not "BM", a
    // negative or zero width, a height of 0 or INT_MIN, more than 32 bits, a size above the reader limit,
    // run-length or mask compression at a depth that cannot carry it).
    static bool ReadHeaders(ZTImportStream& stream, SHeaders& out);
    // The channel order and 1-bit flag an image of these headers is read into.
    static int32_t ChannelOrderOf(const SHeaders& headers, bool& oneBit);
    // Run-length data into rows x rowBytes bytes (zero-filled first), rows in file order; 4-bit runs are
    // placed pixel by pixel; places outside the buffer are skipped, runs past a row's end go on in the next
    // row's bytes.
    static void DecodeRunLength(ZTImportStream& stream, uint8_t* buffer, int64_t rowBytes, int64_t rows,
                                bool fourBit);
};

} // namespace Zantor
