#pragma once
// Line extraction from the coverage of a layer image: directional 3 x 3 kernels over the alpha, a solid
// area step and thickening or thinning, into an alpha-only line image. Large rectangles are cut into up
// to four pieces that run in parallel on copies of the images.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTVOffscreen;

struct SLineKernel {
    int32_t weights[9];
    int32_t divisor;
};

struct SLineKernelSettings {
    std::shared_ptr<ZTVOffscreen> target;
    std::shared_ptr<ZTVOffscreen> source;
    SRect rect{0, 0, 0, 0};
    // Responses and thicknesses are divided by 2 to this power (0 to 31).
    int32_t reduction = 0;
    // In the caller's order: rising to the right, downwards, to the left, upwards.
    int32_t enable[4] = {0, 0, 0, 0};
    int32_t threshold = 0;
    int32_t areaFlag = 0;
    // Full-scale channel value; its high byte is the coverage a solid area needs.
    uint32_t areaLevel = 0;
    int32_t thickness = 0;
};

class ZT2DLT {
public:
    ZT2DLT();
    virtual ~ZT2DLT();

    // 1 when done or refused by the planning; a piece run directly gives its own result.
    int32_t ExtractLinesByKernels(const SLineKernelSettings& settings);
    // 0 when a work image cannot be made.
    int32_t RunKernelPiece(const std::shared_ptr<ZTVOffscreen>& target, const std::shared_ptr<ZTVOffscreen>& source,
                           const SRect& rect, int32_t reduction, const int32_t enable[4], int32_t threshold,
                           int32_t areaFlag, uint32_t areaLevel, int32_t thickness);

    // Kernels 1 to 4: rising downwards, upwards, to the right, to the left.
    static const SLineKernel& Kernel(int32_t pass);
    // padded is (w + 2) x (h + 2); out (w x h) keeps the larger of its value and each response above the
    // threshold.
    static void ApplyKernelPass(const SLineKernel& kernel, const uint8_t* padded, int32_t w, int32_t h,
                                int32_t threshold, int32_t reduction, uint8_t* out);
    // Grows (t > 0) or thins (t < 0) the alpha-only image by |t| / 2^s pixels, one direction per pass.
    static void ApplyThickness(const std::shared_ptr<ZTVOffscreen>& image, int32_t thickness, int32_t reduction);
};

} // namespace Zantor
