#include "lightwave/LWInternal.h"

int32_t LWMeshesFree(LWCtx* ctx) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer) return LW_OK;
    for (int32_t i = 0; i < layer->meshCount; ++i) {
        LWMeshNode* node = layer->meshes[i].first;
        while (node) {
            LWMeshNode* next = node->next;
            free(node);
            node = next;
        }
    }
    LWFreeElements(layer->meshes, layer->meshCount, layer->meshCapacity);
    return LW_OK;
}
