#pragma once
// How dark, or how covered, a whole tiled image is: the mean of a per-pixel darkness over every pixel, in
// 0..1. Darkness at full scale F (255 or 65535) and alpha a: alpha only F - a (an absent block is fully
// transparent); grey F - grey, three colours F - (c0 + c1 + c2) / 3, four colours F - ((c0 + .. + c3) >> 2),
// each weighted by a / F (0 where a is 0).
#include <cstdint>
#include <memory>

namespace Zantor {

class ZTVOffscreen;

// 0 when the image is missing, cannot be opened or has another layout or channel depth.
double MeasureImageDensity(const std::shared_ptr<ZTVOffscreen>& image);
// The mean level of an image as the texture pass reads its pixels (a pixel's darkness), in 0..1.
inline double GetMeanLevel(const std::shared_ptr<ZTVOffscreen>& image) { return MeasureImageDensity(image); }

// One row of count pixels; steps in channel elements. A null alpha row is an absent block.
void AccumulateAlphaDensity8(const uint8_t* color, const uint8_t* alpha, int32_t count, int32_t colorStep,
                             int32_t alphaStep, uint64_t& sum, uint64_t& total);
void AccumulateAlphaDensity16(const uint16_t* color, const uint16_t* alpha, int32_t count, int32_t colorStep,
                              int32_t alphaStep, uint64_t& sum, uint64_t& total);
void AccumulateGrayDensity8(const uint8_t* color, const uint8_t* alpha, int32_t count, int32_t colorStep,
                            int32_t alphaStep, uint64_t& sum, uint64_t& total);
void AccumulateGrayDensity16(const uint16_t* color, const uint16_t* alpha, int32_t count, int32_t colorStep,
                             int32_t alphaStep, uint64_t& sum, uint64_t& total);
void AccumulateColorDensity8(const uint8_t* color, const uint8_t* alpha, int32_t count, int32_t colorStep,
                             int32_t alphaStep, uint64_t& sum, uint64_t& total);
void AccumulateColorDensity16(const uint16_t* color, const uint16_t* alpha, int32_t count, int32_t colorStep,
                              int32_t alphaStep, uint64_t& sum, uint64_t& total);
void AccumulateColor4Density8(const uint8_t* color, const uint8_t* alpha, int32_t count, int32_t colorStep,
                              int32_t alphaStep, uint64_t& sum, uint64_t& total);
void AccumulateColor4Density16(const uint16_t* color, const uint16_t* alpha, int32_t count, int32_t colorStep,
                               int32_t alphaStep, uint64_t& sum, uint64_t& total);

// The 8-bit darkness of one pixel; 0 when the alpha is 0 or the pointer is null.
uint8_t PixelDarknessGray(const uint8_t* gray, uint8_t alpha) noexcept;
uint8_t PixelDarknessColor(const uint8_t* color, uint8_t alpha) noexcept;
uint8_t InvertByte(int32_t value) noexcept;

} // namespace Zantor
