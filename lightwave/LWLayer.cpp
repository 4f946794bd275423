/*
 * Keeps a context's layers as a singly linked list and works on one of them at a time, the current
 * layer, which adding and selecting set. A layer has one polygon list per kind, plus working
 * fields that carry the list of the selected kind; selecting another kind first stores the working
 * fields back and then loads the other list. A layer's index is its position in the list, while
 * its number is what parent fields refer to. Most calls between these functions go through the
 * context's ops table.
 */
#include <cstdlib>
#include <cstring>

#include "lightwave/LWInternal.h"
#include "lightwave/LWText.h"

// The order is the slot order: a kind's place here is its place in a layer's polygonLists and the
// order in which LWLayerNextPolygonKind steps.
static const uint32_t kPolygonKinds[LW_POLYGON_KINDS] = {LWID_FACE, LWID_CURV, LWID_PTCH, LWID_MBAL, LWID_BONE};

int32_t LWPolygonKindSlot(uint32_t kind) {
    for (int32_t i = 0; i < LW_POLYGON_KINDS; ++i)
        if (kPolygonKinds[i] == kind) return i;
    return -1;
}

// A new layer is zeroed, so kind 0 means that no list has been loaded into the working fields yet.
// A layer that already has a kind selected keeps it.
void LWEnsurePolygonKind(LWCtx* ctx) {
    if (ctx->currentLayer && ctx->currentLayer->polygonKind == 0) ctx->ops.LayerSelectPolygonKind(ctx, LWID_FACE);
}

LWLayer* LWLayerAdd(LWCtx* ctx, const char* name) {
    auto* layer = static_cast<LWLayer*>(calloc(1, sizeof(LWLayer)));
    if (!layer) return nullptr;
    if (LWLayer* last = ctx->ops.LayerLast(ctx)) {
        // The first layer keeps index 0 and number 0 from the zeroed memory; a later one continues
        // from the last, so after index 2 and number 7 comes index 3 and number 8.
        layer->index = last->index + 1;
        layer->number = last->number + 1;
        last->next = layer;
    } else {
        ctx->firstLayer = layer;
    }
    if (name && name[0]) LWTextCopy(layer->name, sizeof layer->name, name);
    layer->parent = -1;
    // LWLayerSelectPolygonKind copies the list's kind into the layer, so a list must carry its
    // kind even while it is empty.
    for (int32_t i = 0; i < LW_POLYGON_KINDS; ++i) layer->polygonLists[i].kind = kPolygonKinds[i];
    ++ctx->layerCount;
    ctx->currentLayer = layer;
    return layer;
}

LWLayer* LWLayerNext(LWCtx* ctx, LWLayer* layer) { return layer ? layer->next : ctx->firstLayer; }

LWLayer* LWLayerLast(LWCtx* ctx) {
    // The layer just added is the usual answer: a load adds each layer after the one before.
    if (ctx->currentLayer && !ctx->currentLayer->next) return ctx->currentLayer;
    // Reached when an earlier layer has been selected or none is current; an empty list gives
    // null.
    LWLayer* last = ctx->firstLayer;
    while (last && last->next) last = last->next;
    return last;
}

int32_t LWLayerCount(LWCtx* ctx) { return ctx->layerCount; }

int32_t LWLayerSelect(LWCtx* ctx, int32_t position) {
    LWLayer* layer = ctx->ops.LayerGet(ctx, position);
    if (!layer) return LW_ERROR_PARAM;
    ctx->currentLayer = layer;
    return LW_OK;
}

LWLayer* LWLayerGet(LWCtx* ctx, int32_t position) {
    if (position < 0 || position >= ctx->layerCount) return nullptr;
    // Layers are numbered by position: a walk over them in order finds each beside the current one.
    if (LWLayer* current = ctx->currentLayer) {
        if (current->index == position) return current;
        if (current->index + 1 == position && current->next && current->next->index == position) return current->next;
    }
    LWLayer* layer = ctx->firstLayer;
    for (int32_t i = 0; layer && i < position; ++i) layer = layer->next;
    return layer;
}

int32_t LWLayerGetPivot(LWCtx* ctx, double* x, double* y, double* z) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer) return LW_ERROR_PARAM;
    if (x) *x = layer->pivot[0];
    if (y) *y = layer->pivot[1];
    if (z) *z = layer->pivot[2];
    return LW_OK;
}

int32_t LWLayerSetPivot(LWCtx* ctx, double x, double y, double z) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer) return LW_ERROR_PARAM;
    layer->pivot[0] = x;
    layer->pivot[1] = y;
    layer->pivot[2] = z;
    return LW_OK;
}

// The parent field holds a layer number, as the file stores it.
int32_t LWLayerGetParentName(LWCtx* ctx, char* name, int32_t capacity) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer) return LW_ERROR_PARAM;
    if (!name || capacity <= 0) return LW_OK;
    name[0] = '\0';
    if (layer->parent < 0) return LW_OK;
    // A parent number that no layer carries leaves the name empty and still returns LW_OK.
    for (LWLayer* l = ctx->firstLayer; l; l = l->next) {
        if (l->number == layer->parent) {
            LWTextCopy(name, size_t(capacity), l->name);
            break;
        }
    }
    return LW_OK;
}

int32_t LWLayerSetParentByName(LWCtx* ctx, const char* name) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer) return LW_ERROR_PARAM;
    // Cleared before the search, so a null name or one that matches no layer leaves the layer
    // without a parent.
    layer->parent = -1;
    if (!name) return LW_OK;
    for (LWLayer* l = ctx->firstLayer; l; l = l->next) {
        if (strcmp(l->name, name) == 0) {
            layer->parent = l->number;
            break;
        }
    }
    return LW_OK;
}

int32_t LWLayerComputeBounds(LWCtx* ctx) {
    LWLayer* layer = ctx->currentLayer;
    // Without points the stored bounds stay as they were and the call still succeeds.
    if (!layer || layer->pointCount <= 0) return LW_OK;
    // Starting from the first point rather than from zero keeps the origin out of the box: x
    // values 5 and 2 give 2 to 5, not 0 to 5.
    for (int a = 0; a < 3; ++a) layer->boundsMin[a] = layer->boundsMax[a] = layer->points[0].position[a];
    for (int32_t i = 1; i < layer->pointCount; ++i) {
        for (int a = 0; a < 3; ++a) {
            const double v = layer->points[i].position[a];
            if (v < layer->boundsMin[a]) layer->boundsMin[a] = v;
            if (v > layer->boundsMax[a]) layer->boundsMax[a] = v;
        }
    }
    return LW_OK;
}

// Reports the stored bounds, which are as fresh as the last LWLayerComputeBounds. A null pointer
// skips that value.
int32_t LWLayerGetBounds(LWCtx* ctx, double* minX, double* minY, double* minZ, double* maxX, double* maxY,
                         double* maxZ) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer) return LW_ERROR_PARAM;
    // Axis a has its minimum at a and its maximum at a + 3, so Y uses entries 1 and 4.
    double* out[6] = {minX, minY, minZ, maxX, maxY, maxZ};
    for (int a = 0; a < 3; ++a) {
        if (out[a]) *out[a] = layer->boundsMin[a];
        if (out[a + 3]) *out[a + 3] = layer->boundsMax[a];
    }
    return LW_OK;
}

int32_t LWLayerSelectPolygonKind(LWCtx* ctx, uint32_t kind) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer) return LW_ERROR_PARAM;
    // Must come before the load: the working fields may hold newer counts and pointers than the
    // slot, and loading over them would lose these. This also makes selecting the kind already
    // selected harmless.
    ctx->ops.LayerStorePolygonKind(ctx);
    int32_t slot = LWPolygonKindSlot(kind);
    // An unknown kind falls back to slot 0, the faces.
    if (slot < 0) slot = 0;
    const LWPolygonList& list = layer->polygonLists[slot];
    layer->polygonKind = list.kind;
    layer->polygonCount = list.polygonCount;
    layer->polygonCapacity = list.polygonCapacity;
    layer->polygons = list.polygons;
    layer->ptagCount = list.ptagCount;
    layer->ptagCapacity = list.ptagCapacity;
    layer->ptags = list.ptags;
    return LW_OK;
}

// Writes the working fields back into the slot of the selected kind. While a kind is selected the
// working fields are the current state, and its slot may lag behind until this runs.
int32_t LWLayerStorePolygonKind(LWCtx* ctx) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer || layer->polygonKind == 0) return LW_OK;
    const int32_t slot = LWPolygonKindSlot(layer->polygonKind);
    if (slot < 0) return LW_OK;
    LWPolygonList& list = layer->polygonLists[slot];
    list.polygonCount = layer->polygonCount;
    list.polygonCapacity = layer->polygonCapacity;
    list.polygons = layer->polygons;
    list.ptagCount = layer->ptagCount;
    list.ptagCapacity = layer->ptagCapacity;
    list.ptags = layer->ptags;
    return LW_OK;
}

uint32_t LWLayerNextPolygonKind(LWCtx*, uint32_t kind) {
    if (kind == 0) return kPolygonKinds[0];
    const int32_t slot = LWPolygonKindSlot(kind);
    // Returns 0 after the last kind, so a loop can start with 0 and stop when 0 comes back; an
    // unknown kind ends it too.
    if (slot < 0 || slot + 1 >= LW_POLYGON_KINDS) return 0;
    return kPolygonKinds[slot + 1];
}

int32_t LWLayerFreeAll(LWCtx* ctx) {
    ctx->ops.LayerStorePolygonKind(ctx);
    LWLayer* layer = ctx->firstLayer;
    while (layer) {
        // Read now, because the layer is freed before the loop moves on.
        LWLayer* next = layer->next;
        // The calls below receive the context and not the layer, so the layer being freed has to
        // be the current one.
        ctx->currentLayer = layer;
        ctx->ops.PolygonUserFree(ctx);
        ctx->ops.PointUserFree(ctx);
        ctx->ops.NormalUserFree(ctx);
        ctx->ops.NormalFreeAll(ctx);
        ctx->ops.ColourFreeAll(ctx);
        ctx->ops.UVFreeAll(ctx);
        ctx->ops.MeshesFree(ctx);
        ctx->ops.EdgesFree(ctx);
        ctx->ops.VMapFree(ctx, 0);
        ctx->ops.VMadFree(ctx, 0);
        ctx->ops.PointFreeAll(ctx);
        for (int32_t i = 0; i < LW_POLYGON_KINDS; ++i) {
            // Brings each kind's list into the working fields in turn, so that the two calls after
            // it meet every list and not just the one last selected.
            ctx->ops.LayerSelectPolygonKind(ctx, kPolygonKinds[i]);
            ctx->ops.PTagFree(ctx, 0);
            ctx->ops.PolygonFreeAll(ctx);
        }
        LWForgetMapNames(layer);
        free(layer);
        layer = next;
    }
    ctx->firstLayer = nullptr;
    ctx->currentLayer = nullptr;
    ctx->layerCount = 0;
    return LW_OK;
}

int32_t LWLayerCompareNumber(const LWLayer* a, const LWLayer* b) {
    return a->number < b->number ? -1 : a->number > b->number ? 1 : 0;
}

static int CompareLayerPointers(const void* a, const void* b) {
    return LWLayerCompareNumber(*static_cast<LWLayer* const*>(a), *static_cast<LWLayer* const*>(b));
}

// Relinks the list by ascending number. Parents are stored as numbers and the current layer as a
// pointer, so both still refer to the same layers afterwards. If the array cannot be allocated,
// the old order stays.
void LWLayerSortByNumber(LWCtx* ctx) {
    if (ctx->layerCount <= 1) return;
    auto* layers = static_cast<LWLayer**>(malloc(size_t(ctx->layerCount) * sizeof(LWLayer*)));
    if (!layers) return;
    int32_t n = 0;
    for (LWLayer* l = ctx->firstLayer; l && n < ctx->layerCount; l = l->next) layers[n++] = l;
    // qsort promises no order for equal elements, so layers that share a number may swap places.
    qsort(layers, size_t(n), sizeof(LWLayer*), CompareLayerPointers);
    for (int32_t i = 0; i < n; ++i) {
        // LWLayerGet trusts the index to be the position, so it is renewed with the links: numbers
        // 3, 1, 2 become 1, 2, 3 with indexes 0, 1, 2.
        layers[i]->index = i;
        layers[i]->next = i + 1 < n ? layers[i + 1] : nullptr;
    }
    ctx->firstLayer = layers[0];
    free(layers);
}
