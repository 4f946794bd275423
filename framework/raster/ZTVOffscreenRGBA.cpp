/*
 * Copies a tiled image, whose colour and alpha lie in separate planes, into one contiguous buffer
 * of interleaved pixels. The whole image is locked for reading, then the piece of each block is
 * copied row by row to its place in the buffer. The buffer is sized and zeroed only after the
 * checks and the lock have passed, so a refusal leaves the caller's data alone.
 */
#include "framework/raster/ZTVOffscreenRGBA.h"

#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

bool ReadOffscreenRGBA(const std::shared_ptr<ZTVOffscreen>& image, std::vector<uint8_t>& out, bool bottomRowFirst) {
    if (!image) return false;
    const int32_t width = image->GetWidth(), height = image->GetHeight();
    if (width <= 0 || height <= 0) return true;
    if (image->GetChannelDepth() != 1 || image->GetChannelOrder() != 33) return false;
    ZTVOffscreenAccessor accessor(image.get());
    if (accessor.LockAll(0) != 1) return false;
    out.assign(size_t(width) * size_t(height) * 4, 0);
    const int32_t colorRow = accessor.GetImageRowBytes(), alphaRow = accessor.GetAlphaRowBytes();
    ZTVBlockGetter blocks(accessor, 1);
    SRect r{0, 0, 0, 0};
    while (blocks.NextBlock(r)) {
        // An absent block reads as 0, not as the image's initial colour.
        if (!image->IsBlockAllocatedAt(r.left, r.top) || !accessor.PixelAddress(r.left, r.top)) continue;
        const uint8_t* color = accessor.ColorAddress();
        const uint8_t* alpha = accessor.AlphaAddress();
        if (!color || !alpha) continue;
        for (int32_t y = r.top; y < r.bottom; ++y, color += colorRow, alpha += alphaRow) {
            // With height 3 and the bottom row first, y 0 goes to buffer row 2 and y 2 to row 0.
            const int32_t row = bottomRowFirst ? height - 1 - y : y;
            uint8_t* d = out.data() + (size_t(row) * size_t(width) + size_t(r.left)) * 4;
            for (int32_t x = 0; x < r.right - r.left; ++x, d += 4) {
                d[0] = color[x * 4 + 2];  // stored blue, green, red
                d[1] = color[x * 4 + 1];
                d[2] = color[x * 4];
                d[3] = alpha[x];
            }
        }
    }
    return true;
}

} // namespace Zantor
