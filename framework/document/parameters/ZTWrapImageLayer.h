#pragma once
// Callbacks of the image-material layer wrapper interface that need no layer creation: whether a wrapped
// layer is an image-material layer, and the redraw of its whole render image.
#include <cstdint>

namespace Zantor {

class ZTWrapLayer;

// 1 for an image-material layer (parameter 100), else 0 (also for a dead or null handle).
int32_t ZTWrapImageLayerIsImageLayer(ZTWrapLayer* layer);
// 0 for any other layer; else 1 when the area update over the render image's rectangle reported a change.
int32_t ZTWrapImageLayerRefresh(ZTWrapLayer* layer);

} // namespace Zantor
