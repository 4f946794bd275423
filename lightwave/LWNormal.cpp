#include "lightwave/LWInternal.h"

int32_t LWNormalFreeAll(LWCtx* ctx) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer) return LW_OK;
    LWFreeElements(layer->normals, layer->normalCount, layer->normalCapacity);
    LWFreePolygonIndices(layer, &LWPolygon::normals);
    return LW_OK;
}
