#pragma once
// What the book does to a page image before it can serve as a texture: the gutter shade of an inner page,
// the resampling to power-of-two edges, the built-in pictures of the book viewer's package, and where the
// binding file's image paths point.
#include <cstdint>
#include <memory>

#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTResource;
class ZTVOffscreen;

// The book viewer's package; also the namespace of its command identifiers.
constexpr const char* kBookViewerResourceGuid = "EA3BA3D9-3886-49CC-B09B-B6803146470A";
constexpr uint32_t kBookViewerPaperEdgePicture = 0x10005;
constexpr uint32_t kBookViewerSpinePicture = 0x10006;
// Texture edges stay within this.
constexpr int32_t kLargestTextureEdge = 2048;

// Darkens a band of trunc(width x ratio) columns at one edge: column i of the band takes black at opacity
// trunc(a t + b (1 - t)) / 255 with t = 1 - i / band; the edge column is the darkest (127).
void ShadeGutter(const std::shared_ptr<ZTVOffscreen>& image, bool leftEdge, double ratio);
// The same within a rectangle of the image (its width sets the band).
void ShadeGutterIn(const std::shared_ptr<ZTVOffscreen>& image, const SRect& area, bool leftEdge, double ratio);
// The same image at that size already; else a new 8-bit colour image with the whole source drawn into
// it resampled; empty for an empty image.
std::shared_ptr<ZTVOffscreen> ResampleToSize(const std::shared_ptr<ZTVOffscreen>& image, int32_t width,
                                             int32_t height);
// The rectangle of the image (inside it) as an image of that size: resampled straight from the rectangle,
// which gives the pixels a copy of the rectangle resampled would; a copy when the sizes agree.
std::shared_ptr<ZTVOffscreen> ResampleRectToSize(const std::shared_ptr<ZTVOffscreen>& image, const SRect& area,
                                                 int32_t width, int32_t height);
// 2 below 3, else the smallest power of two not below n, at most 2048.
int32_t NextPowerOfTwoTexture(int32_t n);
// The package's picture drawn over white at its own size; empty without the package or the picture.
std::shared_ptr<ZTVOffscreen> RenderResourcePicture(uint32_t pictureId);
// Empty when the package is not registered.
std::shared_ptr<ZTResource> GetBookViewerResourceID();
// "." or ".." first: resolved against the binding file's own path, component by component; a bare name:
// in the binding file's folder; anything else unchanged. Empty when a ".." climbs above the root.
ZTString ResolveBookImagePath(const ZTString& path, const ZTString& bindingFilePath);
// The crop rectangle cut to the image; an empty result means the whole image.
SRect ClipCropRect(const SRect& crop, int32_t width, int32_t height);
// The rectangle of the source as a new image of its size.
std::shared_ptr<ZTVOffscreen> CropImage(const std::shared_ptr<ZTVOffscreen>& image, const SRect& rect);
// A new 8-bit colour image of that size, white and opaque.
std::shared_ptr<ZTVOffscreen> MakeWhiteImage(int32_t width, int32_t height);

} // namespace Zantor
