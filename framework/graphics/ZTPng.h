#pragma once
// PNG decoding into raster images.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "framework/graphics/ZTImageFile.h"

namespace Zantor {

class ZTVOffscreen;

// The PNG codec of the image file framework; reading decodes the whole file at once.
class ZTPng : public ZTImageFile {
public:
    bool CanWriteChannelOrder(int32_t order) const override;
    bool CanWriteDepth(int32_t bytesPerChannel) const override;
    bool Supports1Bit() const override { return false; }
    ZTImageFileParameter* CreateParameter() const override;
    int32_t ProgressSteps(const ZTImageFileParameter* parameter) const override;
    bool ReadHeader(ZTImageFileParameter& parameter) override;
    bool Read(ZTImageFileParameter& parameter) override;
    // No encoder yet: false.
    bool Write(ZTImageFileParameter& parameter) override;

private:
    std::shared_ptr<ZTVOffscreen> m_decoded;
};

// The PNG file in bytes as an image of the file's own layout: gray gives order 17, every colour type
// order 33, always with an alpha plane (full where the file has none), 1 byte a channel for bit depths
// up to 8 and 2 bytes for 16. Fully transparent blocks are left absent. Null when the bytes are not a
// PNG file libpng can read or the image is larger than the reader limit (GetMaxImagePixels).
std::shared_ptr<ZTVOffscreen> DecodePngImage(const uint8_t* bytes, size_t count);

} // namespace Zantor
