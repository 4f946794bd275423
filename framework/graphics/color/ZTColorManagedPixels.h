#pragma once
// Colour management over tiled images, block by block, for 8-bit images.
#include <memory>

#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTColorManagement;
class ZTColorTranslation;
class ZTVOffscreen;

// Converts the rectangle of source into destination by the colour management's pair of colour spaces
// (prepared by the caller). Pixels of alpha 0 and blocks without data keep the destination's colour.
// False when something is missing, the depths differ or a rectangle cannot be opened.
bool ConvertColorManaged(ZTVOffscreen* destination, ZTVOffscreen* source,
                         const std::shared_ptr<ZTColorManagement>& colorManagement, const SRect& rect);
// As ConvertColorManaged, but always from RGB into CMYK through the pair's RGB to CMYK transform,
// whichever of the two profiles is the RGB one; false when the pair is not RGB and CMYK.
bool ConvertRGBToCMYKManaged(ZTVOffscreen* destination, ZTVOffscreen* source,
                             const std::shared_ptr<ZTColorManagement>& colorManagement, const SRect& rect);
// Over the overlap of the two images.
bool ConvertImageColorManaged(ZTVOffscreen* destination, ZTVOffscreen* source,
                              const std::shared_ptr<ZTColorManagement>& colorManagement);
// Display colours in place over the blocks that hold data, transparent pixels included.
bool ApplyColorTranslation(ZTVOffscreen* image, const std::shared_ptr<ZTColorTranslation>& translation,
                           const SRect& rect);

} // namespace Zantor
