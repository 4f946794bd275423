/*
 * Tests whether a transform's linear part is the identity or a flip or quarter turn, and copies a
 * rectangle row by row between two blocks. The copy positions both accessors once at the top left
 * pixel, then walks plain pointers by each image's own row size, so the rectangle must not cross a
 * block edge on either side.
 */
#include "framework/raster/ZTVBlockCopy.h"

#include <cmath>
#include <cstring>

#include "framework/raster/TransformBltOptions.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

namespace {

constexpr double kTolerance = 1e-8;

bool Near(double v, double target) { return std::fabs(v - target) <= kTolerance; }

} // namespace

bool IsIdentityLinearTransform(const double m[6]) {
    return m[0] >= 0.99999999 && m[0] <= 1.00000001 && m[1] >= -kTolerance && m[1] <= kTolerance &&
           m[3] >= -kTolerance && m[3] <= kTolerance && Near(m[4], 1.0);
}

bool IsAxisAlignedTransform(const double m[6]) {
    const double a = std::fabs(m[0]), b = std::fabs(m[1]), c = std::fabs(m[3]), d = std::fabs(m[4]);
    // A quarter turn such as m0 = 0, m1 = -1, m3 = 1, m4 = 0 meets the second line; a 45 degree
    // turn, with all four entries near 0.707 in size, meets neither.
    return (Near(a, 1) && Near(d, 1) && Near(b, 0) && Near(c, 0)) ||
           (Near(a, 0) && Near(d, 0) && Near(b, 1) && Near(c, 1));
}

int32_t CopyBlockRect(ZTVOffscreenAccessor& destination, const SRect& rect, const SPoint& offset,
                      ZTVOffscreenAccessor& source, const TransformBltOptions* options) {
    const bool checker = options && options->checkerFlag;
    destination.PixelAddress(rect.left + offset.x, rect.top + offset.y);
    source.PixelAddress(rect.left, rect.top);
    uint8_t* dColor = destination.ColorAddress();
    uint8_t* dAlpha = destination.AlphaAddress();
    const uint8_t* sColor = source.ColorAddress();
    const uint8_t* sAlpha = source.AlphaAddress();
    if (!dColor || !dAlpha) return 1;
    const int32_t dColorRow = destination.GetImageRowBytes(), dAlphaRow = destination.GetAlphaRowBytes();
    const int32_t dColorPixel = destination.GetImagePixelBytes(), dAlphaPixel = destination.GetAlphaPixelBytes();
    const int32_t sColorRow = source.GetImageRowBytes(), sAlphaRow = source.GetAlphaRowBytes();
    const int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
    for (int32_t j = 0; j < height; ++j) {
        if (sAlpha) {
            std::memcpy(dColor, sColor, size_t(width) * size_t(dColorPixel));
            std::memcpy(dAlpha, sAlpha, size_t(width) * size_t(dAlphaPixel));
        } else {
            // Alpha 0 alone makes the row transparent; the colour bytes keep their old values.
            std::memset(dAlpha, 0, size_t(width) * size_t(dAlphaPixel));
        }
        // Flattening changes the destination row in place, so it has to follow the copy of that
        // row.
        if (checker)
            for (int32_t i = 0; i < width; ++i)
                FlattenOnChecker(dColor + size_t(i) * size_t(dColorPixel), dAlpha + size_t(i) * size_t(dAlphaPixel),
                                 rect.left + i, rect.top + j, *options);
        dColor += dColorRow;
        dAlpha += dAlphaRow;
        if (sAlpha) {
            sColor += sColorRow;
            sAlpha += sAlphaRow;
        }
    }
    return 1;
}

} // namespace Zantor
