#pragma once
// The placement of transformed layers: their transform records and rectangles in the layer parameters,
// and the canvas-to-target matrices the fills and masks are drawn through. A layer inside a marked
// folder takes the folder's record and rectangle.
#include <cstdint>
#include <memory>

#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTLayer;
class ZTResizableImageInfo;

// 1 and out when the parameter holds an SRect.
int32_t GetRectParameter(const ZTLayer& layer, uint32_t id, SRect& out);
// The owner's placement when useOwner is set and there is one; else the alternative or the placement.
int32_t GetLayerRect(const std::shared_ptr<ZTLayer>& layer, int32_t useAlternative, int32_t useOwner, SRect& out);
uint32_t GetParameter2110(const ZTLayer& layer);
// 0 is stored only over a non-zero value.
void SetParameter2110(ZTLayer& layer, uint32_t value);
std::shared_ptr<ZTResizableImageInfo> GetTransformRecord(const std::shared_ptr<ZTLayer>& layer);
std::shared_ptr<ZTResizableImageInfo> GetMaskTransformRecord(const std::shared_ptr<ZTLayer>& layer);
// The displacement (dx, dy) of a placed layer's content: minus the corner of its placement rectangle (the
// owner's inside a marked folder); inside one, the layer's offset is added to it and to origin.
void GetPlacementOffsets(const std::shared_ptr<ZTLayer>& layer, int32_t& dx, int32_t& dy, SPoint& origin);
// matrix comes in as the identity (or what the caller composes onto); 1 with the result, 0 when there is
// no record or it gives no matrix.
int32_t GetFillTransform(const std::shared_ptr<ZTLayer>& layer, double scale, double matrix[6], int32_t withOffsets);
int32_t GetMaskTransform(const std::shared_ptr<ZTLayer>& layer, double scale, double matrix[6], int32_t withOffsets);

} // namespace Zantor
