#pragma once
// What the caller of an image-to-image blit asks beyond the copy itself: a transparency checkerboard to
// flatten the pixels onto, and a colour for pixels whose samples lie outside the source. Colours are
// blue, green, red, 0.
#include <cstdint>

namespace Zantor {

struct TransformBltOptions {
    uint8_t checkerColor[2][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
    uint8_t fillColor[4] = {0, 0, 0, 0};
    int32_t checkerShift = 0;  // squares of 2^shift pixels (low 5 bits)
    int32_t checkerFlag = 0;
    int32_t fillFlag = 0;
};
static_assert(sizeof(TransformBltOptions) == 24);

// Makes one pixel (four colour bytes, one alpha byte) opaque over the checker square at (x, y).
inline void FlattenOnChecker(uint8_t* color, uint8_t* alpha, int32_t x, int32_t y, const TransformBltOptions& options) {
    const int32_t a = *alpha;
    if (a == 255) return;
    const int32_t shift = options.checkerShift & 31;
    const uint8_t* c = options.checkerColor[((x >> shift) + (y >> shift)) & 1];
    for (int32_t k = 0; k < 3; ++k)
        color[k] = a == 0 ? c[k] : uint8_t(c[k] + (int32_t(color[k]) - int32_t(c[k])) * a / 255);
    *alpha = 255;
}

} // namespace Zantor

namespace Zantor {

// FlattenOnChecker for four pixels in a row from (x, y).
inline void FlattenOnChecker4(uint8_t* color, uint8_t* alpha, int32_t x, int32_t y, const TransformBltOptions& options) {
    for (int32_t i = 0; i < 4; ++i) FlattenOnChecker(color + 4 * i, alpha + i, x + i, y, options);
}

} // namespace Zantor
