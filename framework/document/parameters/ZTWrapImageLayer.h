#pragma once
// Callbacks of the image-material layer wrapper interface: a new image-material layer from an image,
// whether a wrapped layer is one, and the redraw of its whole render image.
#include <cstdint>

namespace Zantor {

class ZTWrapLayer;
class ZTWrapOffscreen;

// The pixel layout of a colour kind: 1 -> 3, 2 -> 19, 3 -> 35, else 0.
int32_t ImageLayerLayoutOfColorKind(int32_t colorKind);
// A new image-material layer from the image in the folder at the index (below 0 appended), named from
// nameLength units when name is given; null when the parent is no folder, there is no image or the
// layer cannot be made or placed. The caller releases the handle.
ZTWrapLayer* ZTWrapImageLayerCreate(ZTWrapLayer* folder, int32_t index, ZTWrapOffscreen* image, int32_t colorKind,
                                    double first, double second, const char16_t* name, int32_t nameLength);

// 1 for an image-material layer (parameter 100), else 0 (also for a dead or null handle).
int32_t ZTWrapImageLayerIsImageLayer(ZTWrapLayer* layer);
// 0 for any other layer; else 1 when the area update over the render image's rectangle reported a change.
int32_t ZTWrapImageLayerRefresh(ZTWrapLayer* layer);

} // namespace Zantor
