#pragma once
// Re-creating a layer of one canvas in another: a new layer with the source's attributes and parameters
// and empty images of the target canvas's size, the copy of its render and mask images (whole, or the part
// inside a rectangle), and cutting a placed layer down to a selection area.
#include <cstdint>
#include <memory>

#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTCanvas;
class ZTLayer;
class ZTVOffscreen;

// Not inserted in any folder; no pixels are copied. keep: the layer's update state word (parameter 2110)
// is kept as copied; without it a non-zero one is cleared. The owners go to the layer-kind parameter
// copy; empty only when the layer element cannot be made.
std::shared_ptr<ZTLayer> DuplicateLayer(const std::shared_ptr<ZTCanvas>& target, const std::shared_ptr<ZTLayer>& source,
                                        bool keep, const std::shared_ptr<void>& firstOwner,
                                        const std::shared_ptr<void>& secondOwner);
// The source's render image (then its mask) into the destination so that the source canvas point
// (rect.left, rect.top) lands on (x, y): whole, the rectangle only, or (neither flag) the rectangle
// widened to the source's content where that overhangs it.
void CopyLayerImage(const std::shared_ptr<ZTLayer>& destination, int32_t x, int32_t y,
                    const std::shared_ptr<ZTLayer>& source, const SRect& rect, bool wholeRender, bool wholeMask,
                    bool rectOnly);
void CopyLayerMask(const std::shared_ptr<ZTLayer>& destination, int32_t x, int32_t y,
                   const std::shared_ptr<ZTLayer>& source, const SRect& rect, bool whole, bool rectOnly);
// The mask and the frame-line image of a vector folder.
void CopyVectorFolderMask(const std::shared_ptr<ZTLayer>& destination, int32_t x, int32_t y,
                          const std::shared_ptr<ZTLayer>& source, const SRect& rect);
// The layer limited to the area image lying at (x, y) on its canvas: alpha v becomes v x a / 255 in
// integers; vector objects are cut; a layer with neither pixels of its own nor a mask gets the area as
// its mask.
void TrimLayerToArea(const std::shared_ptr<ZTLayer>& layer, const std::shared_ptr<ZTVOffscreen>& area, int32_t x,
                     int32_t y, const SRect& areaRect, int32_t canvasWidth, int32_t canvasHeight);

} // namespace Zantor
