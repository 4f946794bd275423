#pragma once
// What a block that was never written reads as.
#include <cstdint>
#include <vector>

namespace Zantor {

struct ZTVInitColorData {
    int32_t DoInitialize = 0;
    uint32_t AlphaValue = 0;             // full scale, like a channel value
    std::vector<uint32_t> ImageValues;  // one full-scale value per colour channel

    // Flag and alpha 0, values emptied (their storage kept).
    static void Reset(ZTVInitColorData& data) {
        data.DoInitialize = 0;
        data.AlphaValue = 0;
        data.ImageValues.clear();
    }
};

} // namespace Zantor
