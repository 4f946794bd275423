#pragma once
// Truevision TGA files: reads uncompressed and run-length gray and true-colour images of 8, 24 and 32
// bits in every orientation; writes run-length files, bottom row first, with the version-2 footer.
#include <cstdint>
#include <vector>

#include "framework/graphics/ZTImageFile.h"

namespace Zantor {

class ZTTarga : public ZTImageFile {
public:
    bool CanWriteChannelOrder(int32_t order) const override { return order == 16 || order == 32 || order == 33; }
    bool CanWriteDepth(int32_t bytesPerChannel) const override { return bytesPerChannel == 1; }
    bool Supports1Bit() const override { return false; }
    ZTImageFileParameter* CreateParameter() const override;
    int32_t ProgressSteps(const ZTImageFileParameter* parameter) const override;
    bool ReadHeader(ZTImageFileParameter& parameter) override;
    bool Read(ZTImageFileParameter& parameter) override;
    bool Write(ZTImageFileParameter& parameter) override;

    // Appends the run-length packets of rows (each width pixels of pixelBytes bytes), last row first.
    static void EncodeRows(std::vector<uint8_t>& out, const uint8_t* buffer, int32_t width, int32_t rows,
                           int32_t pixelBytes);
};

} // namespace Zantor
