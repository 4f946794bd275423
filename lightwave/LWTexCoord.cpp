#include "lightwave/LWInternal.h"

int32_t LWUVFreeAll(LWCtx* ctx) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer) return LW_OK;
    LWFreeElements(layer->texCoords, layer->texCoordCount, layer->texCoordCapacity);
    for (int32_t i = 0; i < layer->polygonCount; ++i) LWPolygonFreeTextureNodes(layer->polygons[i]);
    return LW_OK;
}
