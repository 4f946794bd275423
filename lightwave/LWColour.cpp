#include "lightwave/LWInternal.h"

int32_t LWColourFreeAll(LWCtx* ctx) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer) return LW_OK;
    LWFreeElements(layer->colours, layer->colourCount, layer->colourCapacity);
    LWFreePolygonIndices(layer, &LWPolygon::colours);
    return LW_OK;
}
