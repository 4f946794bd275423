#pragma once
// One rectangle an accessor holds open on a tiled image.
#include <cstdint>

namespace Zantor {

class ZTVOffscreenAccessor;

struct SVOffscreenOpenRect {
    const ZTVOffscreenAccessor* accessor = nullptr;
    int32_t mode = 0;  // nonzero for writing
    int32_t left = 0, top = 0, right = 0, bottom = 0;  // rounded outward to whole blocks
    uint32_t thread = 0;

    static SVOffscreenOpenRect Make(const ZTVOffscreenAccessor* accessor, int32_t mode, int32_t left, int32_t top,
                                    int32_t right, int32_t bottom, uint32_t thread) {
        return SVOffscreenOpenRect{accessor, mode, left, top, right, bottom, thread};
    }
};

} // namespace Zantor
