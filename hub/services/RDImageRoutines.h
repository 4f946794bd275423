#pragma once
// Pictures and image routines several hub screens share: the category folders' pictures, rounded
// rectangles for flat buttons and backgrounds, and the icon-and-title button face.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {
class ZTChannel;
class ZTDrawEventParameter;
class ZTRGBColor;
class ZTVOffscreen;
class ZTView;
} // namespace Zantor

namespace Zantor::Rhodane {

// The framework picture of a material category folder name (exact, first match): false when the name is
// not in the table; a found name may have picture 0 (none of its own).
bool FindCategoryPicture(uint32_t& picture, const ZTString& name);
// The name of a picture id; false when no row has it.
bool FindCategoryName(ZTString& name, uint32_t picture);

// The supersampling factor and angle step (degrees) of a clamped corner radius.
void GetRoundedRectSampling(int32_t radius, int32_t& factor, int32_t& step);
// The outline, in the enlarged image's pixels, of a rectangle of that size with the clamped radius.
std::vector<SPoint> MakeRoundedRectOutline(int32_t width, int32_t height, int32_t radius);
// The rectangle filled with the colour and opacity (four colour bytes and alpha); empty on failure.
std::shared_ptr<ZTVOffscreen> MakeRoundedRectImage(const SSize& size, int32_t radius, const ZTRGBColor& color,
                                                   const ZTChannel& opacity);

// A push button's face with its icon and title centred together; nothing without view, context or font.
void DrawIconTextButton(const std::weak_ptr<ZTView>& view, const ZTDrawEventParameter& draw);

} // namespace Zantor::Rhodane
