#pragma once
// An anti-aliased filled rounded rectangle as an image: drawn at twice the size and halved.
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTColor.h"

namespace Zantor {

class ZTVOffscreen;

// Empty when the size is not positive or the image cannot be made.
std::shared_ptr<ZTVOffscreen> MakeRoundRectImage(int32_t width, int32_t height, int32_t radius,
                                                 const ZTRGBColor& color, const ZTChannel& alpha);

} // namespace Zantor
