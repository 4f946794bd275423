#pragma once
// TIFF files through libtiff over the framework's file handle: reads gray (1, 8 and 16 bits, either
// photometric), RGB, palette and CMYK strip images, contiguous or planar, uncompressed, LZW, Deflate,
// JPEG, CCITT Group 4 or PackBits, with an embedded ICC profile; writes gray, 1-bit, RGB, CMYK and
// indexed colour with one row a strip (256 rows at 1 bit, and with JPEG, which codes whole 8-row blocks).
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/graphics/ZTImageFile.h"

namespace Zantor {

class ZTVOffscreen;

class ZTTiffParameter : public ZTImageFileParameter {
public:
    ZTTiffParameter() : ZTImageFileParameter(true) {}
    ~ZTTiffParameter() override;

    bool GetProfilePath(ZTString& out) const override;
    void SetProfilePath(const ZTString& path) override;
    int32_t GetIndexedColor() const override { return m_indexedColor; }
    void SetIndexedColor(int32_t value) override { m_indexedColor = value; }

    // 0 none, 1 LZW (the default), 2 Deflate, 3 JPEG, 4 CCITT Group 4, 5 PackBits.
    int32_t GetCompression() const noexcept { return m_compression; }
    void SetCompression(int32_t code) noexcept { m_compression = code; }

private:
    ZTString m_profilePath;
    int32_t m_indexedColor = 0;
    int32_t m_compression = 1;
};

class ZTTiffObject;

class ZTTiff : public ZTImageFile {
public:
    ZTTiff();
    ~ZTTiff() override;

    bool CanWriteChannelOrder(int32_t order) const override { return order == 16 || order == 32 || order == 64; }
    bool CanWriteDepth(int32_t bytesPerChannel) const override { return bytesPerChannel == 1 || bytesPerChannel == 2; }
    bool Supports1Bit() const override { return true; }
    ZTImageFileParameter* CreateParameter() const override;
    int32_t ProgressSteps(const ZTImageFileParameter* parameter) const override;
    // False for what this reader does not take: not a TIFF, tiles, a compression, depth, sample format or
    // photometric outside the lists above, fewer samples than the photometric needs, a 1-bit palette.
    bool ReadHeader(ZTImageFileParameter& parameter) override;
    // Strip by strip; rows a short strip does not hold keep the target's content.
    bool Read(ZTImageFileParameter& parameter) override;
    // False on any failure and when cancelled.
    bool Write(ZTImageFileParameter& parameter) override;

private:
    std::unique_ptr<ZTTiffObject> m_object;
};

// The first two bytes of the file are "II" or "MM".
bool IsTiffFile(const ZTString& path);

struct SPalette {
    std::array<uint8_t, 256> red{}, green{}, blue{};
};

// A fixed palette of 8 red, 8 green and 4 blue levels and an index image (order 17, the index in the gray
// channel) made by error diffusion, for an 8-bit source of order 33; null for any other source.
std::shared_ptr<ZTVOffscreen> QuantizeToPalette(const ZTVOffscreen& source, SPalette& palette);

} // namespace Zantor
