#pragma once
// The one-bit mask kernels of the dab area limiter: which pixels of a reference image match a colour or
// pass a kind test, which carry coverage, a border grown by a gap margin, and a found region crept into
// the darker, more opaque pixels next to it (the anti-aliased rims of line art).
#include <cstdint>
#include <memory>

#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTBitmap1Bit;
class ZTProgress;
class ZTVOffscreen;

// A mask and the image position of its first column and row: image pixel (x, y) is bit (x - originX) of
// row (y - originY).
struct SAreaMask {
    std::shared_ptr<ZTBitmap1Bit> bits;
    int32_t originX = 0;
    int32_t originY = 0;
};

// A mask bit set or cleared; nothing outside the mask.
void SetMaskBit(ZTBitmap1Bit& mask, int32_t x, int32_t y, bool on);
// A channel value at its width (1, 2 or 4 bytes), and that width's full scale.
uint32_t ReadAreaChannel(const uint8_t* at, int32_t width);
uint32_t AreaFullScale(int32_t width);

// Mode 0 tolerance flags.
constexpr uint32_t kAreaMatchExact = 0x4000;
constexpr uint32_t kAreaMatchAnyOpaque = 0x2000;

// rect in image space. Mode 0 compares with the target within tolerance, 1 to 8 are the kind tests.
void BuildColorMatchMask(const std::shared_ptr<ZTVOffscreen>& image, const SAreaMask& mask, const SRect& rect,
                         uint32_t flags, int32_t mode, int32_t tolerance, int32_t red, int32_t green, int32_t blue,
                         int32_t alpha, int32_t alphaIsWhite);
// Sets (set) or clears the bit of every pixel of rect (image space) whose alpha is nonzero (nonzero) or zero.
void BuildCoverageMask(const SAreaMask& mask, const std::shared_ptr<ZTVOffscreen>& image, const SRect& rect,
                       int32_t set, int32_t nonzero);
// rect and protect in the masks' own pixels; both masks are alike in size.
void GrowMaskBorder(const std::shared_ptr<ZTBitmap1Bit>& input, const std::shared_ptr<ZTBitmap1Bit>& output,
                    int32_t margin, const SRect& rect, const SRect& protect);
// Image pixel (x, y) is mask pixel (x - offsetX, y - offsetY); rect and bounds in mask pixels; grown
// starts as a copy of region. 0 when the progress asked to cancel.
int32_t GrowConnectedArea(ZTBitmap1Bit& region, ZTBitmap1Bit& grown, const std::shared_ptr<ZTVOffscreen>& image,
                          const std::shared_ptr<ZTVOffscreen>& stop, int32_t offsetX, int32_t offsetY, int32_t passes,
                          const SRect& rect, SRect& bounds, const std::shared_ptr<ZTProgress>& progress);

} // namespace Zantor
