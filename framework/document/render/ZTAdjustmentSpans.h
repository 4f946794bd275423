#pragma once
// Per-pixel kernels of the adjustments over one row segment of a block. Colour bytes are blue, green,
// red; a pixel whose source alpha is 0 keeps its destination colour, and the destination alpha is left
// alone (the binary trace alone makes it opaque).
#include <cstdint>

#include "framework/document/render/ZTAdjustmentSettings.h"

namespace Zantor {

void LookupTableSpan(const uint8_t* table, const SColspan& span, uint8_t* destinationColor, uint8_t* destinationAlpha,
                     const uint8_t* sourceColor, const uint8_t* sourceAlpha);
// tables: blue, green, red.
void LookupTableListSpan(const uint8_t* const* tables, const SColspan& span, uint8_t* destinationColor,
                         uint8_t* destinationAlpha, const uint8_t* sourceColor, const uint8_t* sourceAlpha);
// Every channel indexed by the pixel's luminance; tables blue, green, red.
void GradientMapSpan(const uint8_t* const* tables, const SColspan& span, uint8_t* destinationColor,
                     uint8_t* destinationAlpha, const uint8_t* sourceColor, const uint8_t* sourceAlpha);
void InvertSpan(const SColspan& span, uint8_t* destinationColor, uint8_t* destinationAlpha, const uint8_t* sourceColor,
                const uint8_t* sourceAlpha);
void ThresholdSpan(int32_t threshold, const SColspan& span, uint8_t* destinationColor, uint8_t* destinationAlpha,
                   const uint8_t* sourceColor, const uint8_t* sourceAlpha);
void GrayscaleSpan(const SColspan& span, uint8_t* destinationColor, uint8_t* destinationAlpha,
                   const uint8_t* sourceColor, const uint8_t* sourceAlpha);
void HSVSpan(int32_t hueDelta, int32_t saturationDelta, int32_t valueDelta, const SColspan& span,
             uint8_t* destinationColor, uint8_t* destinationAlpha, const uint8_t* sourceColor,
             const uint8_t* sourceAlpha);
void BinaryTraceSpan(const SAdjustmentBinaryTrace& trace, const SColspan& span, uint8_t* destinationColor,
                     uint8_t* destinationAlpha, const uint8_t* sourceColor, const uint8_t* sourceAlpha);

// Pixel bytes become all white when their truncated luminance reaches the threshold, else all black.
void ThresholdPixel(uint8_t* pixel, int32_t threshold);

// Fixed-point HSV: hue 0..0x2FFFF (0x8000 a sixth of the circle), saturation 0..0x10000, value 0..255.
// Turns degrees and percentages into the kernel's deltas.
void NormalizeHSVSettings(int32_t& hue, int32_t& saturation, int32_t& value);
void RGBToHSVFixed(int32_t& h, int32_t& s, int32_t& v, int32_t r, int32_t g, int32_t b);
void ShiftHSVFixed(int32_t& h, int32_t& s, int32_t& v, int32_t hueDelta, int32_t saturationDelta, int32_t valueDelta);
void HSVFixedToRGB(int32_t& r, int32_t& g, int32_t& b, int32_t h, int32_t s, int32_t v);

enum class EBinaryTraceResult { kEmpty, kColor, kDarkColor };

// On a colour result, color holds the output colour.
void ClassifyBinaryTracePixel(EBinaryTraceResult& result, ZTRGBColor& color, const ZTChannel& alpha,
                              const SAdjustmentBinaryTrace& trace);

} // namespace Zantor
