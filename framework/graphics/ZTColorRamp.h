#pragma once
// The tracks of the colour sliders: ramps between two colours interpolated per channel in RGB, HSV, HLS
// or CMYK, and an opacity scale from a checkerboard to a colour. Everything is drawn opaque. A two-colour
// ramp of N lines never draws the end colour itself: its last line shows start + (N - 1)/N of the way.
#include <cstdint>
#include <memory>

#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTColor.h"

namespace Zantor {

class ZTGraphicContext;
class ZTColorManagement;

// vertical false: one vertical line per column, from left to right; true: one horizontal line per row,
// from top to bottom. An HSV or HLS hue runs straight from start to end, never across 0.
void DrawRGBRamp(ZTGraphicContext& context, const SRect& rect, const ZTRGBColor& start, const ZTRGBColor& end,
                 bool vertical);
void DrawHSVRamp(ZTGraphicContext& context, const SRect& rect, const ZTHSVColor& start, const ZTHSVColor& end,
                 bool vertical);
void DrawHLSRamp(ZTGraphicContext& context, const SRect& rect, const ZTHLSColor& start, const ZTHLSColor& end,
                 bool vertical);
// Through RGB when the colour management prepares; otherwise the rectangle is filled white.
void DrawCMYKRamp(ZTGraphicContext& context, const SRect& rect, const ZTCMYKColor& start, const ZTCMYKColor& end,
                  const std::shared_ptr<ZTColorManagement>& colorManagement, bool vertical);
// A checkerboard of levels 255 and 192 blended pixel by pixel toward the colour: from the left edge to the
// colour at the right (vertical false), or from the colour at the top to the checkerboard at the bottom.
// A cell size of 0 draws nothing.
void DrawOpacityRamp(ZTGraphicContext& context, const SRect& rect, const ZTRGBColor& color, int32_t cellWidth,
                     int32_t cellHeight, bool vertical);

} // namespace Zantor
