#pragma once
// Scan-line polygons on tiled images: filling with a colour, clearing the alpha inside or outside, lines
// of pixels, erasing along a line with a rectangular pen, and cutting a rectangle out of another. Each
// operation answers 1 when done and 0 when refused (no image, no point, a write open refused).
#include <cstdint>
#include <vector>

#include "framework/foundation/SRect.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

// Colour and alpha of a drawing as full-scale values; no alpha means opaque.
struct SVPaint {
    SVColorValue color;
    const uint32_t* alpha = nullptr;
};

// Fills rows between pairs of edge crossings (rounded half away from zero) and the horizontal edges,
// inside limit (the image bounds when null); with excludeRight every span ends one pixel short.
int32_t FillPolygon(ZTVOffscreen* image, const std::vector<SPoint>& points, const SVPaint& paint, const SRect* limit,
                    int32_t excludeRight);
// Alpha 0 on the polygon's spans (inside), or on every pixel of the image outside them (not inside):
// within the limit on the polygon's rows, over the whole width above and below them.
int32_t ClearPolygon(ZTVOffscreen* image, const std::vector<SPoint>& points, const SRect* limit,
                     int32_t excludeRight, int32_t inside);

// Both ends included; only points inside limit with an address are touched. On colour layouts the colour
// is written opaque or blended by the alpha; on the others the alpha is set (full when none is given).
void DrawPixelLine(ZTVOffscreenAccessor& accessor, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                   const SVPaint& paint, const SRect& limit);
void ClearPixelLine(ZTVOffscreenAccessor& accessor, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                    const SRect& limit);
// Alpha 0 under a pen of the given extents moved along the line; the accessor must be open for writing.
void ErasePenLine(ZTVOffscreenAccessor& accessor, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const SRect& limit,
                  int32_t penLeft, int32_t penTop, int32_t penRight, int32_t penBottom);

// The bands of outer around inner (above, left, right, below; empty ones left out); none when inner does
// not lie inside outer.
std::vector<SRect> SubtractRect(const SRect& inner, const SRect& outer);

// The same with the framework's colour and channel values (GetRed/GetGreen/GetBlue and Get32).
template <class Color, class Channel>
int32_t FillPolygon(ZTVOffscreen* image, const std::vector<SPoint>& points, const Color& color, const Channel* alpha,
                    const SRect* limit, int32_t excludeRight) {
    const uint32_t a = alpha ? alpha->Get32() : 0;
    return FillPolygon(image, points, SVPaint{{color.GetRed(), color.GetGreen(), color.GetBlue()}, alpha ? &a : nullptr},
                       limit, excludeRight);
}

} // namespace Zantor
