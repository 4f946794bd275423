/*
 * Keeps the points and polygons of the context's current layer in growable arrays, where callers
 * name an element by its index. A polygon owns its per-vertex index arrays (points, normals,
 * colours) and a list of texture nodes; these run parallel, so they must cover its vertex count.
 * PolygonAt does the range check for the polygon functions that take an index. Surfaces are tied
 * to polygons twice, by tag text and by id, and the id can be filled in later from the text.
 * Texture coordinates go to the node selected beforehand.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "lightwave/LWInternal.h"

// Checks that the indices lie from 0 up to the layer's point count. A missing array passes only
// when there are no vertices. The answer holds until the points or the polygon change.
bool LWPolygonPointsValid(const LWLayer* layer, const LWPolygon* polygon) {
    if (!polygon->points && polygon->vertexCount > 0) return false;
    for (int32_t i = 0; i < polygon->vertexCount; ++i)
        if (polygon->points[i] < 0 || polygon->points[i] >= layer->pointCount) return false;
    return true;
}

// ---- points ------------------------------------------------------------------------------------------

int32_t LWPointCount(LWCtx* ctx) { return ctx->currentLayer ? ctx->currentLayer->pointCount : 0; }

// Returns the new point's index, or -1 without a layer or memory. A null position puts the point
// at the origin.
int32_t LWPointAdd(LWCtx* ctx, const double position[3]) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer) return -1;
    // Room is made before the slot is taken, because growing may replace the array that
    // layer->points refers to. The count goes up only at the end.
    if (!LWReserveOne(layer->points, layer->pointCount, layer->pointCapacity, LW_ELEMENT_STEP)) return -1;
    LWPoint& p = layer->points[layer->pointCount];
    p.user = 0;
    p.edge = -1;
    for (int a = 0; a < 3; ++a) p.position[a] = position ? position[a] : 0.0;
    return layer->pointCount++;
}

// The pointer leads into the layer's array, so it must not be kept across LWPointAdd, which may
// move that array; keep the index instead.
LWPoint* LWPointGet(LWCtx* ctx, int32_t index) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer || index < 0 || index >= layer->pointCount) return nullptr;
    return &layer->points[index];
}

int32_t LWPointFreeAll(LWCtx* ctx) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer) return LW_OK;
    LWFreeElements(layer->points, layer->pointCount, layer->pointCapacity);
    // The polygons' point indices go with the points, since they would refer to elements that are
    // gone. The polygons stay, which is why other functions here test for a null point array as
    // well as for the vertex count.
    LWFreePolygonIndices(layer, &LWPolygon::points);
    return LW_OK;
}

// ---- polygons ----------------------------------------------------------------------------------------

static LWPolygon* PolygonAt(LWCtx* ctx, int32_t index) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer || index < 0 || index >= layer->polygonCount) return nullptr;
    return &layer->polygons[index];
}

int32_t LWPolygonCount(LWCtx* ctx) { return ctx->currentLayer ? ctx->currentLayer->polygonCount : 0; }

int32_t LWPolygonVertexTotal(LWCtx* ctx) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer) return 0;
    int64_t total = 0;
    for (int32_t i = 0; i < layer->polygonCount; ++i) total += layer->polygons[i].vertexCount;
    return int32_t(total);
}

// The unit normal comes from the cross product of the edges from the first point to the second and
// to the last. With (0,0,0), (1,0,0) and (0,1,0) as those corners it is (0,0,1). Further vertices
// have no influence, even if the polygon is not flat.
void LWPolygonComputeNormal(LWCtx* ctx, LWPolygon* polygon) {
    // Cleared first, so that each early return leaves the zero vector, which LWPolygonGetNormal
    // takes as not yet computed.
    polygon->normal[0] = polygon->normal[1] = polygon->normal[2] = 0.0;
    LWLayer* layer = ctx->currentLayer;
    if (!layer || polygon->vertexCount < 3 || !polygon->points) return;
    const int32_t ia = polygon->points[0], ib = polygon->points[1], ic = polygon->points[polygon->vertexCount - 1];
    const int32_t corners[3] = {ia, ib, ic};
    for (int32_t i : corners)
        if (i < 0 || i >= layer->pointCount) return;
    const double* A = layer->points[ia].position;
    const double* B = layer->points[ib].position;
    const double* C = layer->points[ic].position;
    const double P[3] = {B[0] - A[0], B[1] - A[1], B[2] - A[2]};
    const double Q[3] = {C[0] - A[0], C[1] - A[1], C[2] - A[2]};
    const double n[3] = {P[1] * Q[2] - P[2] * Q[1], P[2] * Q[0] - P[0] * Q[2], P[0] * Q[1] - P[1] * Q[0]};
    const double length = sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // Corners on one line or at one place give length 0; dividing by it would store values that
    // are no numbers.
    if (length > 0)
        for (int a = 0; a < 3; ++a) polygon->normal[a] = n[a] / length;
}

// The id of the surface entry of that name, or the fallback when there is none.
static int32_t SurfaceIdOf(LWCtx* ctx, const char* name, int32_t fallback) {
    LWSurface* surface = name ? ctx->ops.SurfaceFind(ctx, name) : nullptr;
    return surface ? surface->id : fallback;
}

// Returns the new polygon's index, or -1 on failure. The point indices are copied but not checked
// against the layer: one of the three corners out of range merely leaves the normal zero.
int32_t LWPolygonAdd(LWCtx* ctx, int32_t vertexCount, const int32_t* points, const char* surfaceName) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer || vertexCount < 0) return -1;
    LWEnsurePolygonKind(ctx);
    if (!LWReserveOne(layer->polygons, layer->polygonCount, layer->polygonCapacity, LW_ELEMENT_STEP)) return -1;
    int32_t* copy = nullptr;
    // Both allocations come before the slot is filled and counted, so a failure leaves the layer's
    // polygons as they were.
    if (vertexCount > 0 && !(copy = LWCopyIndices(points, vertexCount))) return -1;
    const int32_t p = layer->polygonCount;
    LWPolygon& polygon = layer->polygons[p];
    // Clears the slot's pointers, because later calls free or grow whatever they hold.
    memset(&polygon, 0, sizeof polygon);
    polygon.vertexCount = vertexCount;
    polygon.index = p;
    polygon.points = copy;
    polygon.edge = -1;
    LWPolygonComputeNormal(ctx, &polygon);
    // Counted first, so that the tag table takes the polygon as one of the layer's.
    ++layer->polygonCount;
    if (surfaceName) {
        const char* tagText = ctx->ops.PTagSetPolygon(ctx, p, LWID_SURF, surfaceName);
        // Looked up again by index, since the reference from before the call would dangle if the
        // call moved the array.
        LWPolygon& added = layer->polygons[p];
        added.surfaceName = tagText;
        // Id 0 stands while no surface entry has this name; LWPolygonRelinkSurfaces can set it
        // later from the stored text.
        added.surface = SurfaceIdOf(ctx, surfaceName, 0);
    }
    return p;
}

LWPolygon* LWPolygonGet(LWCtx* ctx, int32_t index) { return PolygonAt(ctx, index); }

// Computes the normal on demand: a zero one is worked out now, a nonzero one is returned as
// stored. After points are moved or replaced, LWPolygonComputeNormal has to be called to refresh
// it. A null out is accepted.
int32_t LWPolygonGetNormal(LWCtx* ctx, int32_t index, double out[3]) {
    LWPolygon* polygon = PolygonAt(ctx, index);
    if (!polygon) return LW_ERROR_PARAM;
    if (polygon->vertexCount < 3) {
        polygon->normal[0] = polygon->normal[1] = polygon->normal[2] = 0.0;
    } else if (polygon->normal[0] == 0.0 && polygon->normal[1] == 0.0 && polygon->normal[2] == 0.0) {
        LWPolygonComputeNormal(ctx, polygon);
    }
    if (out) memcpy(out, polygon->normal, sizeof polygon->normal);
    return LW_OK;
}

// Compares the stored texts, case included, and not the ids, so polygons count even when their
// surface has no entry yet.
int32_t LWPolygonCountBySurface(LWCtx* ctx, const char* name) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer || !name) return 0;
    int32_t n = 0;
    for (int32_t i = 0; i < layer->polygonCount; ++i)
        if (layer->polygons[i].surfaceName && strcmp(layer->polygons[i].surfaceName, name) == 0) ++n;
    return n;
}

int32_t LWPolygonSetSurface(LWCtx* ctx, int32_t index, const char* name) {
    if (!PolygonAt(ctx, index) || !name) return LW_ERROR_PARAM;
    const char* tagText = ctx->ops.PTagSetPolygon(ctx, index, LWID_SURF, name);
    LWPolygon* polygon = PolygonAt(ctx, index);
    polygon->surfaceName = tagText;
    // Unlike in LWPolygonAdd, a name without a surface entry leaves the former id in place.
    polygon->surface = SurfaceIdOf(ctx, name, polygon->surface);
    return LW_OK;
}

// Grows a per-vertex index array from oldCount to count entries, filling the new ones.
static bool GrowIndices(int32_t*& array, int32_t oldCount, int32_t count, int32_t fill) {
    // The result is held apart so that on failure the old array is still owned by the caller and
    // intact. A null array is simply allocated.
    auto* grown = static_cast<int32_t*>(realloc(array, size_t(count) * sizeof(int32_t)));
    if (!grown) return false;
    for (int32_t i = oldCount < 0 ? 0 : oldCount; i < count; ++i) grown[i] = fill;
    array = grown;
    return true;
}

// Sets the vertex count and the point indices together; null points sets the indices to 0.
// Shrinking keeps the longer arrays, and growing again refills the entries past the current count:
// from 5 to 3 to 4, entry 3 of the normals becomes -1.
int32_t LWPolygonSetPoints(LWCtx* ctx, int32_t index, int32_t count, const int32_t* points) {
    LWPolygon* polygon = PolygonAt(ctx, index);
    if (!polygon || count < 0) return LW_ERROR_PARAM;
    const int32_t old = polygon->vertexCount;
    // The second test covers a polygon that has a vertex count but no point array; its entries are
    // then filled from 0.
    if (count > old || (!polygon->points && count > 0)) {
        if (!GrowIndices(polygon->points, polygon->points ? old : 0, count, 0)) return LW_ERROR_MEMORY;
    }
    if (count > old) {
        // The other per-vertex arrays grow with the polygon: no normal, no colour, coordinate 0.
        if (polygon->normals && !GrowIndices(polygon->normals, old, count, -1)) return LW_ERROR_MEMORY;
        if (polygon->colours && !GrowIndices(polygon->colours, old, count, -1)) return LW_ERROR_MEMORY;
        for (LWTextureChannelValues* node = polygon->textureNodes; node; node = node->next) {
            // The selected pointer shares a node's array, so the match is made before realloc can
            // move that array and is renewed afterwards.
            const bool selected = polygon->selectedTexCoords == node->values;
            if (!GrowIndices(node->values, old, count, 0)) return LW_ERROR_MEMORY;
            if (selected) polygon->selectedTexCoords = node->values;
        }
    }
    // Changed only once the arrays have grown. After a failure the old count still holds, and some
    // arrays are merely longer than needed.
    polygon->vertexCount = count;
    if (count > 0) {
        if (points)
            memcpy(polygon->points, points, size_t(count) * sizeof(int32_t));
        else
            memset(polygon->points, 0, size_t(count) * sizeof(int32_t));
    }
    return LW_OK;
}

// The member pointer chooses which array to replace. The count must equal the vertex count, which
// keeps the per-vertex arrays parallel; 0 vertices leave the field null.
static int32_t ReplaceIndices(LWCtx* ctx, int32_t index, int32_t count, const int32_t* values, int32_t* LWPolygon::*field) {
    LWPolygon* polygon = PolygonAt(ctx, index);
    if (!polygon || count != polygon->vertexCount) return LW_ERROR_PARAM;
    int32_t* copy = nullptr;
    if (count > 0 && !(copy = LWCopyIndices(values, count))) {
        ctx->error = LW_ERROR_MEMORY;
        return LW_ERROR_MEMORY;
    }
    // Freed after the copy is made, so a failed copy keeps the old indices, and values may even
    // point into the old array.
    free(polygon->*field);
    polygon->*field = copy;
    return LW_OK;
}

int32_t LWPolygonSetNormalIndices(LWCtx* ctx, int32_t index, int32_t count, const int32_t* normals) {
    return ReplaceIndices(ctx, index, count, normals, &LWPolygon::normals);
}

int32_t LWPolygonSetColourIndices(LWCtx* ctx, int32_t index, int32_t count, const int32_t* colours) {
    return ReplaceIndices(ctx, index, count, colours, &LWPolygon::colours);
}

// Overwrites in place the coordinates of the node chosen by LWPolygonSelectTextureNode, and fails
// when none is selected. Null coords changes nothing and still succeeds.
int32_t LWPolygonSetUVIndices(LWCtx* ctx, int32_t index, int32_t count, const int32_t* coords) {
    LWPolygon* polygon = PolygonAt(ctx, index);
    if (!polygon || count != polygon->vertexCount || !polygon->selectedTexCoords) return LW_ERROR_PARAM;
    if (count > 0 && coords) memcpy(polygon->selectedTexCoords, coords, size_t(count) * sizeof(int32_t));
    return LW_OK;
}

// Sets surface ids from the stored texts in the layers' polygon kinds. The calls in the table work
// on the current layer, so it is switched for the walk and restored at the end, as is the layer's
// selected kind.
int32_t LWPolygonRelinkSurfaces(LWCtx* ctx) {
    LWLayer* remembered = ctx->currentLayer;
    for (LWLayer* layer = ctx->firstLayer; layer; layer = layer->next) {
        ctx->currentLayer = layer;
        const uint32_t kind = layer->polygonKind;
        for (uint32_t k = ctx->ops.LayerNextPolygonKind(ctx, 0); k != 0; k = ctx->ops.LayerNextPolygonKind(ctx, k)) {
            // Stored before another kind is selected; the loop below then reads layer->polygons as
            // the polygons of kind k.
            ctx->ops.LayerStorePolygonKind(ctx);
            ctx->ops.LayerSelectPolygonKind(ctx, k);
            for (int32_t i = 0; i < layer->polygonCount; ++i) {
                LWPolygon& polygon = layer->polygons[i];
                if (!polygon.surfaceName) continue;
                if (LWSurface* surface = ctx->ops.SurfaceFind(ctx, polygon.surfaceName)) polygon.surface = surface->id;
            }
        }
        ctx->ops.LayerStorePolygonKind(ctx);
        if (kind != 0) ctx->ops.LayerSelectPolygonKind(ctx, kind);
    }
    ctx->currentLayer = remembered;
    return LW_OK;
}

LWTextureChannelValues* LWPolygonFindTextureNode(LWCtx* ctx, int32_t index, uint16_t channel, uint16_t textureLayer) {
    LWPolygon* polygon = PolygonAt(ctx, index);
    if (!polygon) return nullptr;
    for (LWTextureChannelValues* node = polygon->textureNodes; node; node = node->next)
        if (node->channel == channel && node->textureLayer == textureLayer) return node;
    return nullptr;
}

// Finds or creates the node for the pair, so a pair has one node at most, and makes it the target
// of LWPolygonSetUVIndices. A new node starts with coordinate 0 at its vertices and joins the list
// only when complete.
LWTextureChannelValues* LWPolygonSelectTextureNode(LWCtx* ctx, int32_t index, uint16_t channel, uint16_t textureLayer) {
    LWPolygon* polygon = PolygonAt(ctx, index);
    if (!polygon) return nullptr;
    LWTextureChannelValues* node = ctx->ops.PolygonFindTextureNode(ctx, index, channel, textureLayer);
    if (!node) {
        node = static_cast<LWTextureChannelValues*>(calloc(1, sizeof(LWTextureChannelValues)));
        if (!node) return nullptr;
        if (polygon->vertexCount > 0) {
            node->values = static_cast<int32_t*>(calloc(size_t(polygon->vertexCount), sizeof(int32_t)));
            if (!node->values) {
                free(node);
                return nullptr;
            }
        }
        node->channel = channel;
        node->textureLayer = textureLayer;
        LWListAppend(polygon->textureNodes, node);
    }
    // Borrowed from the node, not owned: it must follow the array when that moves and is not freed
    // by itself.
    polygon->selectedTexCoords = node->values;
    return node;
}

void LWPolygonFreeTextureNodes(LWPolygon& polygon) {
    LWTextureChannelValues* node = polygon.textureNodes;
    while (node) {
        LWTextureChannelValues* next = node->next;
        free(node->values);
        free(node);
        node = next;
    }
    polygon.textureNodes = nullptr;
    // It pointed into one of the arrays just freed.
    polygon.selectedTexCoords = nullptr;
}

// The nodes and index arrays are separate allocations, so they are released before the element
// array that holds their pointers. The surface text is not freed here.
int32_t LWPolygonFreeAll(LWCtx* ctx) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer) return LW_OK;
    for (int32_t i = 0; i < layer->polygonCount; ++i) {
        LWPolygon& polygon = layer->polygons[i];
        LWPolygonFreeTextureNodes(polygon);
        free(polygon.points);
        free(polygon.normals);
        free(polygon.colours);
    }
    LWFreeElements(layer->polygons, layer->polygonCount, layer->polygonCapacity);
    return LW_OK;
}
