/*
 * Works out where a layer's fill and mask land on the target, as row-major 2x3 matrices with the
 * translation in elements 2 and 5. The record and the placement rectangle come from the layer, or
 * from its marked folder if FindMarkedFolder gives one. GetFillTransform and GetMaskTransform pick
 * the record, then share PlacedTransform, which combines it with the rectangle's corner and the
 * layer's offset.
 */
#include "framework/document/render/ZTLayerTransform.h"

#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTMarkedFolder.h"
#include "framework/document/canvas/ZTResizableImageInfo.h"
#include "framework/raster/ZTAffine.h"

namespace Zantor {

namespace {

constexpr uint32_t kTransformId = 2100;
constexpr uint32_t kMaskTransformId = 2101;
constexpr uint32_t kId2110 = 2110;
constexpr uint32_t kRectId = 2130;
constexpr uint32_t kAlternativeRectId = 2131;

// A null record returns before layer is used, so GetFillTransform can pass a null layer through.
// With offsets the record fills a local matrix first, so a failure there leaves matrix as it came
// in.
int32_t PlacedTransform(const std::shared_ptr<ZTLayer>& layer, const std::shared_ptr<ZTResizableImageInfo>& record,
                        bool mask, double scale, double matrix[6], int32_t withOffsets) {
    if (!record) return 0;
    if (!withOffsets) return record->GetMatrix(matrix, scale) ? 1 : 0;
    double placed[6] = {1, 0, 0, 0, 1, 0};
    if (!record->GetMatrix(placed, scale)) return 0;
    double tx = 0, ty = 0;
    SRect rect;
    if (GetLayerRect(layer, 0, 1, rect)) tx = -rect.left, ty = -rect.top;
    double ox = 0, oy = 0;
    if (FindMarkedFolder(layer)) {
        const SPoint o = mask ? layer->GetMaskOrigin() : layer->GetOffset();
        ox = o.x, oy = o.y;
        tx += ox, ty += oy;
    }
    const double shift[6] = {1, 0, tx, 0, 1, ty};
    MultiplyAffine(matrix, matrix, shift);
    MultiplyAffine(matrix, matrix, placed);
    // The offset went into shift unscaled and is taken out again scaled. With scale 0.5, rect.left
    // 30 and ox 10, tx is -20 and matrix[2] then drops by 5.
    matrix[2] -= scale * ox;
    matrix[5] -= scale * oy;
    return 1;
}

} // namespace

int32_t GetRectParameter(const ZTLayer& layer, uint32_t id, SRect& out) { return layer.GetParameter(id, out) ? 1 : 0; }

int32_t GetLayerRect(const std::shared_ptr<ZTLayer>& layer, int32_t useAlternative, int32_t useOwner, SRect& out) {
    if (!layer) return 0;
    // An owner decides the result alone: useAlternative is ignored, and an owner without the
    // rectangle gives 0 rather than the layer's own.
    if (useOwner)
        if (const auto owner = FindMarkedFolder(layer)) return GetRectParameter(*owner, kRectId, out);
    return GetRectParameter(*layer, useAlternative ? kAlternativeRectId : kRectId, out);
}

uint32_t GetParameter2110(const ZTLayer& layer) {
    uint32_t value = 0;
    layer.GetParameterUInt(kId2110, value);
    return value;
}

void SetParameter2110(ZTLayer& layer, uint32_t value) {
    if (value != 0 || GetParameter2110(layer) != 0) layer.SetParameterUInt(kId2110, value);
}

std::shared_ptr<ZTResizableImageInfo> GetTransformRecord(const std::shared_ptr<ZTLayer>& layer) {
    if (!layer) return nullptr;
    if (const auto owner = FindMarkedFolder(layer)) return owner->GetResizableImageInfo(kTransformId);
    return layer->GetResizableImageInfo(kTransformId);
}

std::shared_ptr<ZTResizableImageInfo> GetMaskTransformRecord(const std::shared_ptr<ZTLayer>& layer) {
    return layer ? layer->GetResizableImageInfo(kMaskTransformId) : nullptr;
}

void GetPlacementOffsets(const std::shared_ptr<ZTLayer>& layer, int32_t& dx, int32_t& dy, SPoint& origin) {
    SRect placed{0, 0, 0, 0};
    const int32_t useAlternative = 0, useOwner = 1;
    dx = dy = 0;
    if (GetLayerRect(layer, useAlternative, useOwner, placed)) dx = -placed.left, dy = -placed.top;
    if (FindMarkedFolder(layer)) {
        const SPoint offset = layer->GetOffset();
        dx += offset.x;
        dy += offset.y;
        // origin is added to, not set, so the caller must initialise it.
        origin.x += offset.x;
        origin.y += offset.y;
    }
}

int32_t GetFillTransform(const std::shared_ptr<ZTLayer>& layer, double scale, double matrix[6], int32_t withOffsets) {
    return PlacedTransform(layer, GetTransformRecord(layer), false, scale, matrix, withOffsets);
}

int32_t GetMaskTransform(const std::shared_ptr<ZTLayer>& layer, double scale, double matrix[6], int32_t withOffsets) {
    if (!layer) return 0;
    const auto owner = FindMarkedFolder(layer);
    // Inside a marked folder the mask follows the same record as the fill; the layer's own mask
    // record counts only outside one.
    const auto record = owner ? owner->GetResizableImageInfo(kTransformId) : GetMaskTransformRecord(layer);
    return PlacedTransform(layer, record, true, scale, matrix, withOffsets);
}

} // namespace Zantor
