#pragma once
// PNG files through libpng: reads every colour type, bit depth and interlace; writes gray and RGB, with
// or without alpha, at 8 and 16 bits, with a "Software" text chunk and the resolution in pHYs.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "framework/graphics/ZTImageFile.h"

namespace Zantor {

class ZTVOffscreen;

class ZTPngParameter : public ZTImageFileParameter {
public:
    ZTPngParameter() : ZTImageFileParameter(false) {}
    ~ZTPngParameter() override;

    // 0 none, 1 sub, 2 up, 3 average, 4 Paeth; any other value none.
    int32_t GetFilterType() const noexcept { return m_filterType; }
    void SetFilterType(int32_t type) noexcept { m_filterType = type; }
    // -1 the zlib default, 0, 1 and 9 as given; every other value the zlib default.
    int32_t GetCompressionLevel() const noexcept { return m_compressionLevel; }
    void SetCompressionLevel(int32_t level) noexcept { m_compressionLevel = level; }

private:
    int32_t m_filterType = 1;
    int32_t m_compressionLevel = 9;
};

class ZTPng : public ZTImageFile {
public:
    bool CanWriteChannelOrder(int32_t order) const override;
    bool CanWriteDepth(int32_t bytesPerChannel) const override;
    bool Supports1Bit() const override { return false; }
    ZTImageFileParameter* CreateParameter() const override;
    // One step a 256 x 256 block.
    int32_t ProgressSteps(const ZTImageFileParameter* parameter) const override;
    // The IHDR and pHYs only: gray 16, gray with alpha 17, RGB with alpha 33, RGB and palette 32 (a tRNS
    // chunk still reads as alpha); bit depths below 8 read as 1 byte a channel.
    bool ReadHeader(ZTImageFileParameter& parameter) override;
    // Band by band (interlaced files whole); fully transparent blocks are left without data. A stream
    // that holds fewer bytes than the parameter's count throws ZTException 1; any other failure is false.
    bool Read(ZTImageFileParameter& parameter) override;
    // False on any failure and when cancelled.
    bool Write(ZTImageFileParameter& parameter) override;
};

// The PNG file in bytes as an image of the file's own layout: gray gives order 17, every colour type
// order 33, always with an alpha plane (full where the file has none), 1 byte a channel for bit depths
// up to 8 and 2 bytes for 16. Fully transparent blocks are left absent. Null when the bytes are not a
// PNG file libpng can read or the image is larger than the reader limit (GetMaxImagePixels).
std::shared_ptr<ZTVOffscreen> DecodePngImage(const uint8_t* bytes, size_t count);

} // namespace Zantor
