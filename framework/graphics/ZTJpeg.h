#pragma once
// JPEG files through libjpeg: reads gray, colour and CMYK files (baseline and progressive) with their
// resolution from JFIF, Exif and Photoshop segments and their ICC profile; writes gray, RGB and CMYK with
// Exif (CMYK), ICC and Photoshop resolution segments.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/graphics/ZTImageFile.h"

namespace Zantor {

class ZTJpegParameter : public ZTImageFileParameter {
public:
    ZTJpegParameter() : ZTImageFileParameter(false) {}
    ~ZTJpegParameter() override;

    bool GetProfilePath(ZTString& out) const override;
    void SetProfilePath(const ZTString& path) override;

    int32_t GetQuality() const noexcept { return m_quality; }
    void SetQuality(int32_t quality) noexcept { m_quality = quality; }
    // 0x444, 0x422 (first component 2 x 1); any other value 2 x 2.
    int32_t GetSubsampling() const noexcept { return m_subsampling; }
    void SetSubsampling(int32_t code) noexcept { m_subsampling = code; }
    int32_t GetForceBaseline() const noexcept { return m_forceBaseline; }
    void SetForceBaseline(int32_t flag) noexcept { m_forceBaseline = flag; }

private:
    int32_t m_quality = 100;
    int32_t m_subsampling = 0x444;
    ZTString m_profilePath;
    int32_t m_forceBaseline = 1;
};

// Read failures (not a JPEG stream, corrupt data, empty input, a stream error, a size above the reader
// limit) leave ReadHeader and Read as the exception value uint16_t 100, after the decompressor is gone.
class ZTJpeg : public ZTImageFile {
public:
    static constexpr uint16_t kReadFailure = 100;

    bool CanWriteChannelOrder(int32_t order) const override { return order == 16 || order == 32 || order == 64; }
    bool CanWriteDepth(int32_t bytesPerChannel) const override { return bytesPerChannel == 1; }
    bool Supports1Bit() const override { return false; }
    ZTImageFileParameter* CreateParameter() const override;
    int32_t ProgressSteps(const ZTImageFileParameter* parameter) const override;
    // Output size, components and resolution without decoding any scan. False for a component count
    // other than 1, 3 or 4.
    bool ReadHeader(ZTImageFileParameter& parameter) override;
    // One band of 256 rows at a time; CMYK bytes are stored complemented (the file holds inverted inks).
    // An embedded profile goes into a temporary file named by the parameter's profile path.
    bool Read(ZTImageFileParameter& parameter) override;
    // Never throws; false on any failure and when cancelled.
    bool Write(ZTImageFileParameter& parameter) override;

    // The resolution the segments' payloads give, starting from dpi (each replaces it when it holds one).
    // exif starts with the TIFF header; photoshop is the sequence of image resource blocks.
    static double ExifResolution(const uint8_t* exif, size_t size, double dpi);
    static double PhotoshopResolution(const uint8_t* photoshop, size_t size, double dpi);
    // The written segments' payloads: Exif (72 bytes, CMYK files) and Photoshop resolution (42 bytes).
    static std::vector<uint8_t> ExifSegment(double dpi);
    static std::vector<uint8_t> PhotoshopSegment(double dpi);
    // The Exif rational of a resolution: numerator and denominator.
    static void ExifRational(double dpi, uint32_t& numerator, uint32_t& denominator);
};

} // namespace Zantor
