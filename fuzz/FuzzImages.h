#pragma once
// Tiled images for the fuzz targets: every block filled with a pattern of the seed, block 1 left absent.
#include <cstdint>
#include <memory>

#include "framework/raster/ZTVOffscreen.h"

inline std::shared_ptr<Zantor::ZTVOffscreen> MakeImage(int32_t order, int32_t bytes, int32_t w, int32_t h, uint8_t seed) {
    auto image = Zantor::ZTVOffscreen::Create();
    image->InitKind(w, h, bytes, order);
    for (int32_t i = 0; i < image->GetBlockCount(); ++i) {
        if (i == 1) continue;  // absent
        Zantor::ZTVOffscreenBlock::Hold held;
        uint8_t* data = image->GetBlockData(i, true, nullptr, held);
        if (!data) continue;
        const int32_t size = Zantor::ZTVBlockDataLayout::BlockBytes(image->GetLayout());
        for (int32_t k = 0; k < size; ++k) data[k] = uint8_t(k * 31 + seed + (k >> 9));
        image->ReleaseBlockData(i, true, held);
    }
    return image;
}
