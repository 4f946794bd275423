#pragma once
// Pictures and image routines several hub screens share: the category folders' pictures, rounded
// rectangles for flat buttons and backgrounds, the icon-and-title button face, image decoding into
// offscreens, and the choice of an image file.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {
class ZTChannel;
class ZTDrawEventParameter;
class ZTImageFile;
class ZTImageFileParameter;
class ZTImportStream;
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

// The decoder's image in a new offscreen, converted to the wanted kind and depth when asked (copied with
// the copy mode); ink images (kind bit 0x40) only when admitted. The header's size is held to the
// framework's image size cap before anything is allocated, since the data may come from a page. The
// resolution (may be null) receives the dots per inch rounded to 0.1. Empty on any failure.
std::shared_ptr<ZTVOffscreen> DecodeImage(ZTImageFile& decoder, ZTImageFileParameter& parameter, int32_t kind,
                                          bool convertKind, int32_t depth, bool convertDepth, int32_t copyMode,
                                          bool admitInk, double* resolution);
// GIF data of byteCount bytes from start, as DecodeImage without ink images.
std::shared_ptr<ZTVOffscreen> ReadGifImage(ZTImportStream& stream, int64_t start, int32_t byteCount, int32_t kind,
                                           bool convertKind, int32_t depth, bool convertDepth, int32_t copyMode,
                                           double* resolution);

// One image file from the framework's open-file dialog with the caller's filter ("Name|*.png|..."); false
// with an empty path when cancelled.
bool ChooseImageFile(ZTString& path, const ZTString& filter);

} // namespace Zantor::Rhodane
