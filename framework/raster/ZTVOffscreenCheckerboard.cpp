/*
 * Fills a rectangle of an image with opaque squares of two colours, one block piece at a time
 * under a single write lock. The choice of colour depends on image coordinates alone, so the
 * pattern runs on unbroken across blocks and between separate calls.
 */
#include "framework/raster/ZTVOffscreenCheckerboard.h"

#include <cstring>

#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

int32_t Checkerboard(ZTVOffscreen* image, const SRect& rect, std::span<const uint8_t> a, std::span<const uint8_t> b) {
    if (!image || a.size() != 4 || b.size() != 4) return 0;
    if (image->GetChannelOrder() != 33 || image->GetChannelDepth() != 1) return 0;
    ZTVOffscreenAccessor accessor(image);
    if (accessor.Lock(1, rect) != 1) return 0;
    const int32_t alphaRow = accessor.GetAlphaRowBytes(), colorRow = accessor.GetImageRowBytes();
    // Piece by piece: a block's strides hold only inside that block.
    ZTVBlockGetter getter(accessor, 1);
    SRect piece;
    while (getter.NextBlock(piece)) {
        if (!accessor.PixelAddress(piece.left, piece.top)) continue;
        uint8_t* alpha = accessor.AlphaAddress();
        uint8_t* color = accessor.ColorAddress();
        // Alpha and colour lie in separate planes, so each pointer advances by its own stride.
        for (int32_t y = piece.top; y < piece.bottom; ++y, alpha += alphaRow, color += colorRow) {
            const int32_t width = piece.right - piece.left;
            std::memset(alpha, 0xFF, size_t(width));
            for (int32_t i = 0; i < width; ++i) {
                const int32_t x = piece.left + i;
                // Bit 2 of a coordinate flips every four pixels: (3, 0) takes a, (4, 0) takes b,
                // and (4, 4) takes a again.
                const bool second = ((x >> 2) & 1) != ((y >> 2) & 1);
                std::memcpy(color + 4 * i, (second ? b : a).data(), 4);
            }
        }
    }
    return 1;
}

int32_t TransparencyGrid(ZTVOffscreen* image, const SRect& rect) {
    static const uint8_t white[4] = {255, 255, 255, 255}, gray[4] = {210, 210, 210, 255};
    return Checkerboard(image, rect, white, gray);
}

} // namespace Zantor
