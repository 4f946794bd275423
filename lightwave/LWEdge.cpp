/*
 * Works on the current layer of a context: it attaches a block of user bytes to points, polygons
 * or normals, fills such blocks with links from elements to polygon corners, builds the edge
 * table, moves and scales points, and sorts polygons and surfaces. Links live in the same user
 * blocks that a caller can ask for, so making one kind discards the other. Steps that have an
 * entry in ctx->ops are called through it, not directly. Sorting polygons changes their numbers,
 * so the sort then rewrites the numbers held in tags, meshes, edges and vmad maps and drops the
 * point links.
 */
#include <cstdlib>
#include <cstring>

#include "lightwave/LWInternal.h"
#include "lightwave/LWLookup.h"

// ---- user blocks -------------------------------------------------------------------------------------

// Releases the link arrays held in a block of element links.
static void ReleaseLinks(void* block, int32_t count) {
    // The block is read as count link records. Elements that got no link still hold the null
    // arrays of the zero-filled block, which free accepts. The block itself stays for FreeUser to
    // release.
    auto* links = static_cast<LWElementLinks*>(block);
    for (int32_t i = 0; i < count; ++i) {
        free(links[i].polygons);
        free(links[i].corners);
    }
}

// One zero-filled block of size bytes per element; each element's user word points at its slice.
template <typename T>
static int32_t AllocUser(LWCtx* ctx, T* elements, int32_t count, void*& block, int32_t size) {
    // A layer without elements is recorded in ctx->error, while a size of 0 or less is only
    // returned and leaves ctx->error as it was.
    if (count <= 0) {
        ctx->error = LW_ERROR_DATABASE;
        return LW_ERROR_DATABASE;
    }
    if (size <= 0) return LW_ERROR_PARAM;
    auto* bytes = static_cast<uint8_t*>(calloc(size_t(count), size_t(size)));
    if (!bytes) {
        ctx->error = LW_ERROR_MEMORY;
        return LW_ERROR_MEMORY;
    }
    // The address is kept as an integer: with size 24, element 2 points at byte 48 of the block.
    // These words are only good while the block lives, which is why FreeUser sets them back to 0.
    for (int32_t i = 0; i < count; ++i) elements[i].user = uintptr_t(bytes + size_t(i) * size_t(size));
    block = bytes;
    return LW_OK;
}

// count must still be the number of elements the block was made for, since both loops run over it.
// The link arrays go first because they can be reached only through the block, and the flag is
// cleared so that a later plain block is not read as links.
template <typename T>
static void FreeUser(T* elements, int32_t count, void*& block, uint8_t& holdsLinks) {
    if (!block) return;
    if (holdsLinks) ReleaseLinks(block, count);
    for (int32_t i = 0; i < count; ++i) elements[i].user = 0;
    free(block);
    block = nullptr;
    holdsLinks = 0;
}

int32_t LWPolygonUserAlloc(LWCtx* ctx, int32_t size) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer) return LW_ERROR_PARAM;
    // The earlier block goes before the new one is tried, so its contents are lost even when the
    // new allocation fails.
    ctx->ops.PolygonUserFree(ctx);
    return AllocUser(ctx, layer->polygons, layer->polygonCount, layer->polygonUserBlock, size);
}

int32_t LWPointUserAlloc(LWCtx* ctx, int32_t size) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer) return LW_ERROR_PARAM;
    ctx->ops.PointUserFree(ctx);
    return AllocUser(ctx, layer->points, layer->pointCount, layer->pointUserBlock, size);
}

int32_t LWNormalUserAlloc(LWCtx* ctx, int32_t size) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer) return LW_ERROR_PARAM;
    ctx->ops.NormalUserFree(ctx);
    return AllocUser(ctx, layer->normals, layer->normalCount, layer->normalUserBlock, size);
}

int32_t LWPolygonUserFree(LWCtx* ctx) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer) return LW_OK;
    // Polygon blocks carry no links, so a local zero takes the place of the layer flag that points
    // and normals have.
    uint8_t noLinks = 0;
    FreeUser(layer->polygons, layer->polygonCount, layer->polygonUserBlock, noLinks);
    return LW_OK;
}

int32_t LWPointUserFree(LWCtx* ctx) {
    LWLayer* layer = ctx->currentLayer;
    if (layer) FreeUser(layer->points, layer->pointCount, layer->pointUserBlock, layer->pointUserLinks);
    return LW_OK;
}

int32_t LWNormalUserFree(LWCtx* ctx) {
    LWLayer* layer = ctx->currentLayer;
    if (layer) FreeUser(layer->normals, layer->normalCount, layer->normalUserBlock, layer->normalUserLinks);
    return LW_OK;
}

// ---- element links -----------------------------------------------------------------------------------

static bool AppendLink(LWElementLinks& links, int32_t polygon, int32_t corner) {
    // Room grows by 8 links at a time, so the ninth link takes the capacity from 8 to 16. Each
    // array is resized with its own copy of the capacity, and links.capacity moves only after both
    // succeeded; it therefore does not promise room that one of the arrays lacks.
    if (links.count >= links.capacity) {
        int32_t c1 = links.capacity, c2 = links.capacity;
        const int64_t capacity = int64_t(links.capacity) + 8;
        if (!LWResize(links.polygons, c1, capacity) || !LWResize(links.corners, c2, capacity)) return false;
        links.capacity = int32_t(capacity);
    }
    links.polygons[links.count] = polygon;
    links.corners[links.count] = corner;
    ++links.count;
    return true;
}

// Links every corner's element (its point, or its normal) to the corner.
static int32_t BuildLinks(LWCtx* ctx, bool normals) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer) return LW_ERROR_PARAM;
    if (normals)
        ctx->ops.NormalUserAlloc(ctx, int32_t(sizeof(LWElementLinks)));
    else
        ctx->ops.PointUserAlloc(ctx, int32_t(sizeof(LWElementLinks)));
    // Success is judged by the block, not by the value the allocation returned. The links flag is
    // set before the first append, so that freeing after a build that ran out of memory halfway
    // also releases the arrays made so far.
    void* block = normals ? layer->normalUserBlock : layer->pointUserBlock;
    if (!block) {
        ctx->error = LW_ERROR_MEMORY;
        return LW_ERROR_MEMORY;
    }
    (normals ? layer->normalUserLinks : layer->pointUserLinks) = 1;
    auto* links = static_cast<LWElementLinks*>(block);
    const int32_t elementCount = normals ? layer->normalCount : layer->pointCount;
    for (int32_t p = 0; p < layer->polygonCount; ++p) {
        const LWPolygon& polygon = layer->polygons[p];
        const int32_t* indices = normals ? polygon.normals : polygon.points;
        if (!indices) continue;
        // An element used at several corners gets one link for each: polygon 5 with points 3, 7, 3
        // gives point 3 the links (5, 0) and (5, 2), and point 7 the link (5, 1). Corners whose
        // index lies outside the element array get none.
        for (int32_t c = 0; c < polygon.vertexCount; ++c) {
            const int32_t e = indices[c];
            if (e < 0 || e >= elementCount) continue;
            if (!AppendLink(links[e], p, c)) {
                ctx->error = LW_ERROR_MEMORY;
                return LW_ERROR_MEMORY;
            }
        }
    }
    // An error that still stands in the context from before the build is returned here too, even
    // when all links were made.
    return ctx->error;
}

int32_t LWPointLinksBuild(LWCtx* ctx) { return BuildLinks(ctx, false); }
int32_t LWNormalLinksBuild(LWCtx* ctx) { return BuildLinks(ctx, true); }

int32_t LWPointLinksFree(LWCtx* ctx) {
    LWLayer* layer = ctx->currentLayer;
    // The flag keeps a block that holds a caller's own data from being released as links.
    if (layer && layer->pointUserLinks) ctx->ops.PointUserFree(ctx);
    return LW_OK;
}

int32_t LWNormalLinksFree(LWCtx* ctx) {
    LWLayer* layer = ctx->currentLayer;
    if (layer && layer->normalUserLinks) ctx->ops.NormalUserFree(ctx);
    return LW_OK;
}

// ---- edges -------------------------------------------------------------------------------------------

int32_t LWEdgeCount(LWCtx* ctx) { return ctx->currentLayer ? ctx->currentLayer->edgeCount : 0; }

LWEdge* LWEdgeGet(LWCtx* ctx, int32_t index) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer || index < 0 || index >= layer->edgeCount) return nullptr;
    // This points into the edge array, so it must not be kept across a build or release of the
    // edges.
    return &layer->edges[index];
}

int32_t LWEdgesFree(LWCtx* ctx) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer) return LW_OK;
    LWFreeElements(layer->edges, layer->edgeCount, layer->edgeCapacity);
    return LW_OK;
}

namespace {

// Per point, the (neighbour point, edge) pairs of the edges met so far; growable, so no pair is lost.
struct Neighbours {
    // Both numbers count pairs, so the array has room for twice capacity integers.
    int32_t count;
    int32_t capacity;
    int32_t* pairs;  // neighbour, edge, neighbour, edge ...
};

// Here a must be a valid point number, as it indexes the table unchecked; b is only compared.
int32_t FindEdge(const Neighbours* table, int32_t a, int32_t b) {
    const Neighbours& n = table[a];
    for (int32_t i = 0; i < n.count; ++i)
        if (n.pairs[2 * i] == b) return n.pairs[2 * i + 1];
    return -1;
}

// Room doubles from 8 to 16, 32 and so on. When realloc fails, the old array still belongs to the
// table and is released at the end of LWEdgesBuild.
bool Record(Neighbours& n, int32_t neighbour, int32_t edge) {
    if (n.count >= n.capacity) {
        const int32_t capacity = n.capacity ? n.capacity * 2 : 8;
        auto* grown = static_cast<int32_t*>(realloc(n.pairs, size_t(capacity) * 2 * sizeof(int32_t)));
        if (!grown) return false;
        n.pairs = grown;
        n.capacity = capacity;
    }
    n.pairs[2 * n.count] = neighbour;
    n.pairs[2 * n.count + 1] = edge;
    ++n.count;
    return true;
}

// Each edge is recorded under both of its points, so a polygon that runs along it the other way
// finds it too. With triangles 0 {0, 1, 2} and 1 {2, 1, 3}, the side 1-2 becomes edge 1, and
// triangle 1 finds it under point 2 and becomes its leftPolygon. A further polygon on the same
// side takes that place over.
int32_t AddEdge(LWLayer* layer, Neighbours* table, int32_t a, int32_t b, int32_t polygon) {
    const int32_t found = FindEdge(table, a, b);
    if (found >= 0) {
        layer->edges[found].leftPolygon = polygon;
        return found;
    }
    if (!LWReserveOne(layer->edges, layer->edgeCount, layer->edgeCapacity, LW_ELEMENT_STEP)) return -1;
    const int32_t e = layer->edgeCount;
    // A side from a point to itself is recorded once, as both ends share one list. The edge is
    // counted only after its records exist.
    if (!Record(table[a], b, e) || (a != b && !Record(table[b], a, e))) return -1;
    layer->edges[e] = LWEdge{a, b, polygon, -1, -1, -1};
    ++layer->edgeCount;
    return e;
}

// The edge from point p to the point that follows it in the polygon, -1 when none.
int32_t NextEdge(const LWLayer* layer, const Neighbours* table, int32_t polygonIndex, int32_t p) {
    if (polygonIndex < 0 || polygonIndex >= layer->polygonCount) return -1;
    const LWPolygon& polygon = layer->polygons[polygonIndex];
    if (!polygon.points) return -1;
    for (int32_t k = 0; k < polygon.vertexCount; ++k) {
        if (polygon.points[k] != p) continue;
        // The modulo leads from the last corner back to the first. Only the first corner that
        // holds p is looked at.
        const int32_t following = polygon.points[(k + 1) % polygon.vertexCount];
        if (following < 0 || following >= layer->pointCount) return -1;
        return FindEdge(table, p, following);
    }
    return -1;
}

} // namespace

int32_t LWEdgesBuild(LWCtx* ctx) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer) return LW_ERROR_PARAM;
    ctx->ops.EdgesFree(ctx);
    // Four edges per point is a starting size, not a limit: AddEdge asks for more room as it goes.
    if (!LWResize(layer->edges, layer->edgeCapacity, int64_t(layer->pointCount) * 4)) return LW_ERROR_MEMORY;
    auto* table = static_cast<Neighbours*>(calloc(size_t(layer->pointCount > 0 ? layer->pointCount : 1), sizeof(Neighbours)));
    if (!table) return LW_ERROR_MEMORY;
    // Edges of an earlier build are gone, so no point keeps one.
    for (int32_t i = 0; i < layer->pointCount; ++i) layer->points[i].edge = -1;
    int32_t result = LW_OK;
    for (int32_t p = 0; p < layer->polygonCount && result == LW_OK; ++p) {
        LWPolygon& polygon = layer->polygons[p];
        polygon.edge = -1;
        if (!polygon.points || polygon.vertexCount < 2) continue;
        // A two-point polygon has one side. Walking it back as well would find the same edge again
        // and enter the polygon as its own left neighbour.
        const int32_t sides = polygon.vertexCount == 2 ? 1 : polygon.vertexCount;
        for (int32_t j = 0; j < sides; ++j) {
            const int32_t a = polygon.points[j], b = polygon.points[(j + 1) % polygon.vertexCount];
            // Only the side with the bad point is left out; the polygon's other sides still make
            // edges.
            if (a < 0 || a >= layer->pointCount || b < 0 || b >= layer->pointCount) continue;
            const int32_t e = AddEdge(layer, table, a, b, p);
            if (e < 0) {
                result = LW_ERROR_MEMORY;
                break;
            }
            // The last side wins, so triangle {0, 1, 2} built first ends with edge 2, the side
            // 2-0.
            layer->polygons[p].edge = e;
        }
    }
    // This needs a second pass, since a following side may get its edge only after the current
    // one. In the two-triangle example, edge 1 runs from point 1 to 2: in triangle 0 point 2 is
    // followed by 0, so rightNext is edge 2; in triangle 1 point 1 is followed by 3, so leftNext
    // is edge 3.
    for (int32_t e = 0; e < layer->edgeCount; ++e) {
        LWEdge& edge = layer->edges[e];
        if (edge.rightPolygon >= 0) edge.rightNext = NextEdge(layer, table, edge.rightPolygon, edge.p1);
        if (edge.leftPolygon >= 0) edge.leftNext = NextEdge(layer, table, edge.leftPolygon, edge.p0);
        // The last edge that starts at a point is kept, and a point where none starts stays at -1.
        layer->points[edge.p0].edge = e;
    }
    for (int32_t i = 0; i < layer->pointCount; ++i) free(table[i].pairs);
    free(table);
    return result;
}

// ---- point transforms --------------------------------------------------------------------------------

int32_t LWPointsTranslate(LWCtx* ctx, double dx, double dy, double dz) {
    LWLayer* layer = ctx->currentLayer;
    // Having no layer counts as success here, unlike in the builders above, which return
    // LW_ERROR_PARAM.
    if (!layer) return LW_OK;
    for (int32_t i = 0; i < layer->pointCount; ++i) {
        layer->points[i].position[0] += dx;
        layer->points[i].position[1] += dy;
        layer->points[i].position[2] += dz;
    }
    return LW_OK;
}

// Scaling is about the coordinate origin, so points away from it also move: x = 10 with sx = 2
// becomes 20.
int32_t LWPointsScale(LWCtx* ctx, double sx, double sy, double sz) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer) return LW_OK;
    for (int32_t i = 0; i < layer->pointCount; ++i) {
        layer->points[i].position[0] *= sx;
        layer->points[i].position[1] *= sy;
        layer->points[i].position[2] *= sz;
    }
    return LW_OK;
}

// ---- sorting -----------------------------------------------------------------------------------------

static int CompareSortKeys(const void* a, const void* b) {
    // Keys compare as unsigned, so that a vertex count that sets the top bit still sorts last.
    const uint32_t ka = uint32_t(static_cast<const LWPolygon*>(a)->sortKey);
    const uint32_t kb = uint32_t(static_cast<const LWPolygon*>(b)->sortKey);
    return ka < kb ? -1 : ka > kb ? 1 : 0;
}

// Negative numbers, which mean no polygon, pass through unchanged, as do numbers beyond the count.
static void Remap(int32_t& polygon, const int32_t* newIndex, int32_t count) {
    if (polygon >= 0 && polygon < count) polygon = newIndex[polygon];
}

int32_t LWPolygonsSortBySurface(LWCtx* ctx) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer) return LW_OK;
    const int32_t count = layer->polygonCount;
    for (int32_t i = 0; i < count; ++i) {
        LWPolygon& p = layer->polygons[i];
        // The vertex count fills the upper half and so decides first; the surface orders polygons
        // of equal count. Three vertices with surface 5 give 0x00030005, ahead of four vertices
        // with surface 3, 0x00040003.
        p.sortKey = int32_t((uint32_t(p.vertexCount) << 16) | uint32_t(p.surface));
    }
    // qsort gives no fixed order to equal keys, so the old place of a polygon is known only from
    // the index it carries along. Its user word travels with it too, so slice i of a user block
    // need no longer belong to polygon i.
    if (count > 1) qsort(layer->polygons, size_t(count), sizeof(LWPolygon), CompareSortKeys);
    auto* newIndex = static_cast<int32_t*>(malloc(size_t(count > 0 ? count : 1) * sizeof(int32_t)));
    if (!newIndex) return LW_OK;
    // Starting from the identity leaves a number that no polygon carried unchanged. A polygon with
    // index 5 that lands at 0 sets newIndex[5] to 0.
    for (int32_t i = 0; i < count; ++i) newIndex[i] = i;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t old = layer->polygons[i].index;
        if (old >= 0 && old < count) newIndex[old] = i;
        layer->polygons[i].index = i;
    }
    for (int32_t t = 0; t < layer->ptagCount; ++t) {
        LWPTag& table = layer->ptags[t];
        // The reverse table is cleared in full before it is refilled, or old polygon numbers would
        // still lead to rows. If two rows name one polygon, the later row is found.
        for (int32_t i = 0; i < table.capacity; ++i) table.indexByPolygon[i] = -1;
        for (int32_t i = 0; i < table.count; ++i) {
            Remap(table.polygons[i], newIndex, count);
            if (table.polygons[i] >= 0 && table.polygons[i] < table.capacity) table.indexByPolygon[table.polygons[i]] = i;
        }
    }
    for (int32_t m = 0; m < layer->meshCount; ++m)
        for (LWMeshNode* node = layer->meshes[m].first; node; node = node->next) Remap(node->polygon, newIndex, count);
    // Only polygon numbers change here. Edge numbers stay the same, so the edge words of points
    // and polygons need no rewrite.
    for (int32_t e = 0; e < layer->edgeCount; ++e) {
        Remap(layer->edges[e].rightPolygon, newIndex, count);
        Remap(layer->edges[e].leftPolygon, newIndex, count);
    }
    for (int32_t m = 0; m < layer->vmadCount; ++m) {
        LWVMad& map = layer->vmads[m];
        for (int32_t i = 0; i < map.count; ++i)
            for (LWVMadValue* node = map.entries[i].values; node; node = node->next) Remap(node->polygon, newIndex, count);
        LWVMadForgetPairs(map);
    }
    free(newIndex);
    // Point links hold polygon numbers from before the sort, so they are dropped and have to be
    // built again.
    ctx->ops.PointLinksFree(ctx);
    ctx->ops.PolygonRelinkSurfaces(ctx);
    return LW_OK;
}

// Names order byte by byte as signed values; a prefix orders first.
static int CompareSurfaceNames(const void* a, const void* b) {
    const char* x = static_cast<const LWSurface*>(a)->name;
    const char* y = static_cast<const LWSurface*>(b)->name;
    for (size_t i = 0;; ++i) {
        if (x[i] == 0 || y[i] == 0) return x[i] == y[i] ? 0 : x[i] == 0 ? -1 : 1;
        // Signed order puts bytes from 0x80 up before ASCII: 0xE9 counts as -23 and precedes 'A'
        // at 65, the reverse of strcmp.
        const int8_t sx = int8_t(x[i]), sy = int8_t(y[i]);
        if (sx != sy) return sx < sy ? -1 : 1;
    }
}

int32_t LWSurfacesSortByName(LWCtx* ctx) {
    const int32_t count = ctx->surfaceCount;
    if (count > 1) {
        auto* copies = static_cast<LWSurface*>(malloc(size_t(count) * sizeof(LWSurface)));
        if (!copies) return LW_OK;
        int32_t n = 0;
        // The bound on n keeps a list longer than surfaceCount from overrunning the array; a
        // shorter one just gives fewer copies.
        for (LWSurface* s = ctx->firstSurface; s && n < count; s = s->next) copies[n++] = *s;
        qsort(copies, size_t(n), sizeof(LWSurface), CompareSurfaceNames);
        int32_t i = 0;
        for (LWSurface* s = ctx->firstSurface; s && i < n; s = s->next, ++i) {
            LWSurface* next = s->next;
            // The list nodes stay where they are and only their contents are exchanged. Id and
            // next belong to the place in the list, so after the sort an id or a node pointer can
            // stand for another surface.
            const int32_t id = s->id;
            *s = copies[i];
            s->id = id;
            s->next = next;
        }
        free(copies);
        LWLookupForgetSurfaces(ctx);
    }
    // Relinking also runs when there were too few surfaces to sort.
    ctx->ops.PolygonRelinkSurfaces(ctx);
    return LW_OK;
}
