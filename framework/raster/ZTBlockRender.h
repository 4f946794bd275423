#pragma once
// The block compositing engine: composites one rectangle of a source block onto the same-sized rectangle
// of a destination block, through plane pointers and strides set per piece, with the kernel that the
// destination layout, the source layout, the mode code (0..37), the colours, the colour type and the
// mask select. Callers per piece: Setup; SetDestination, SetSource, SetMask; width, height,
// groupedByEight; SetColor, SetSubColor, SetColorType as needed; SelectKernel or RenderInverted.
#include <cstdint>

namespace Zantor {

class ZTVOffscreen;
class ZTVOffscreenAccessor;

// The colour-type record: the eight words of the preview colour type, then alpha-threshold-on, mask
// binarise and mask threshold. Thresholds are full-scale channel values.
struct SBlockRenderColorType {
    int32_t PreviewColorTypeIndex = 0;  // 0 none, 1 gray, 2 monochrome
    int32_t PreviewColorTypeBlackChecked = 1;
    int32_t PreviewColorTypeWhiteChecked = 1;
    int32_t PreviewColorTypeColorToAlpha = 1;
    uint32_t PreviewColorTypeThresholdImage = 0x80000000u;
    uint32_t PreviewColorTypeThresholdAlpha = 0x80000000u;
    int32_t PreviewColorTypeApplyOpacity = 1;
    int32_t AlphaThresholdOn = 0;
    int32_t PreviewMaskBinarize = 0;
    uint32_t PreviewMaskThreshold = 0x80000000u;
};

class ZTBlockRender {
public:
    ZTBlockRender() = default;
    virtual ~ZTBlockRender() = default;

    // Opacity 0..256 (values outside are taken to the nearer end), mode a code, lockAlpha a flag. Resets
    // the colours, the colour type and the mask.
    void Setup(const ZTVOffscreen* destination, const ZTVOffscreen* source, int32_t opacity, int32_t mode,
               int32_t lockAlpha);
    void SetDestination(const ZTVOffscreenAccessor& destination);
    void SetSource(const ZTVOffscreenAccessor& source);
    void SetMask(const ZTVOffscreenAccessor& mask);
    // Full-scale colour values (8-bit 255 is 0xFFFFFFFF).
    void SetColor(uint32_t red32, uint32_t green32, uint32_t blue32);
    void SetSubColor(uint32_t red32, uint32_t green32, uint32_t blue32);
    template <class Color>
    void SetColor(const Color& color) {
        SetColor(uint32_t(color.GetRed()), uint32_t(color.GetGreen()), uint32_t(color.GetBlue()));
    }
    template <class Color>
    void SetSubColor(const Color& color) {
        SetSubColor(uint32_t(color.GetRed()), uint32_t(color.GetGreen()), uint32_t(color.GetBlue()));
    }
    void SetColorType(const SBlockRenderColorType& record);
    // Picks the kernel for the current settings and runs it over the rectangle.
    void SelectKernel();
    // Draws the main colour with the complement of the source's coverage.
    void RenderInverted();

    // Per pixel: the colour of a level 0..255 between the main and the sub colour (red, green, blue).
    void ColorForLevel(int32_t level, int32_t rgb[3]) const;

    uint8_t* sourceColor = nullptr;
    uint8_t* sourceAlpha = nullptr;
    uint8_t* destinationColor = nullptr;
    uint8_t* destinationAlpha = nullptr;
    uint8_t* maskAlpha = nullptr;
    int32_t width = 0, height = 0;
    // Set only for rectangles whose left and right edges are multiples of 8.
    int32_t groupedByEight = 0;
    int32_t mode = 0;
    int32_t opacity = 256;
    int32_t alphaWritable = 1;
    int32_t colorSet = 0;
    int32_t mainRed = 0, mainGreen = 0, mainBlue = 0;
    int32_t subRed = 255, subGreen = 255, subBlue = 255;
    int32_t colorTypeIndex = 0, blackChecked = 1, whiteChecked = 1, colorToAlpha = 1;
    int32_t levelThreshold = 128, alphaThreshold = 128, alphaThresholdOn = 0, applyOpacity = 1;
    int32_t maskBinarize = 0, maskThreshold = 128;
    int32_t sourceOrder = 33, destinationOrder = 33, sourceChannelBytes = 1;
    int32_t sourceColorRowStride = 0, sourceAlphaRowStride = 0, destinationColorRowStride = 0,
            destinationAlphaRowStride = 0, maskAlphaRowStride = 0, sourceColorPixelStride = 0,
            destinationColorPixelStride = 0;
    uint32_t sourceInitAlpha = 0;
    // Vector kernels where the processor has them; 0 keeps every pixel on the plain kernels.
    int32_t vectorKernels = 1;
};

} // namespace Zantor
