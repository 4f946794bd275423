#pragma once
// One high-resolution form of an image cursor: the image, the rectangle inside it and the hot spot, both
// in pixels of that image.
#include <memory>

#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTVOffscreen;

struct SCursorImage {
    SCursorImage(const std::shared_ptr<ZTVOffscreen>& image, const SRect& rect, const SPoint& hotSpot)
        : image(image), rect(rect), hotSpot(hotSpot) {}

    std::shared_ptr<ZTVOffscreen> image;
    SRect rect;
    SPoint hotSpot;
};

} // namespace Zantor
