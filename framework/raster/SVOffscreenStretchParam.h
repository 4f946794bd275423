#pragma once
// The records of the scaled and the transformed copy between tiled images.
#include <cstdint>
#include <memory>

#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTVOffscreen;

struct SVOffscreenStretchParam {
    std::shared_ptr<ZTVOffscreen> dst;
    SRect dstRect{0, 0, 0, 0};    // where the source rectangle lands
    std::shared_ptr<ZTVOffscreen> src;
    SRect srcRect{0, 0, 0, 0};
    SRect limitRect{0, 0, 0, 0};  // the part of dstRect written
    int32_t filter = 0;           // 0 automatic, 1 nearest, 2 bilinear, 3 box, 4 exact area
    int32_t tiling = 0;           // 0x02 repeat in x, 0x01 in y, 0x10 mirrored, 0x20 reversed
    int32_t flipX = 0;
    int32_t flipY = 0;
};

// A copy through a 2D affine matrix from source positions to destination positions.
struct SVOffscreenAffineParam {
    std::shared_ptr<ZTVOffscreen> dst;
    std::shared_ptr<ZTVOffscreen> src;
    SRect srcRect{0, 0, 0, 0};
    double matrix[6] = {1, 0, 0, 0, 1, 0};
    SRect dstRect{0, 0, 0, 0};
    int32_t filter = 0;  // copy: 1 bilinear, 2 bicubic, else nearest; general body: 0 nearest, 2 bicubic, else bilinear
};

} // namespace Zantor
