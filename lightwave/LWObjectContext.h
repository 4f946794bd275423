/*
 * Holds the whole state of one object in LWObjectContext, with linked lists headed there for
 * layers, tags, clips, surfaces and envelopes, and gives two ways to work on it. One is the
 * LWOperations table stored inside the context; the other is the plain functions that stand behind
 * its slots. Selection is shared state: LayerSelect sets the layer, and LayerSelectPolygonKind the
 * polygon list, that later calls work on, so both come before the calls that depend on them.
 * Elements refer to one another by number, so a change of order or a removal also matters to
 * whatever holds those numbers.
 */
#pragma once
// One LightWave object: its layers, tags, surfaces, clips and envelopes, the last error, and the table
// of 155 operations through which every caller, the library included, reaches the object model (so a
// host can replace single operations). Operations return int32 codes (0 success, 1 memory, 8 bad index
// or missing entry, 9 no elements) or pointers (null for none); per-layer operations act on the current
// layer, polygon operations on its current polygon list.
#include <cstdint>
#include <cstdio>

#include "lightwave/LWMemCon.h"
#include "lightwave/LWObjectModel.h"

// These types appear below as pointers, which an incomplete type allows. Code that looks inside
// one needs the header that defines it.
struct LWObjectContext;
struct LWTextureLayer;
struct LWMeshSettings;
struct LWUVVertex;

// Error codes of the error field.
enum : int32_t {
    // The enum is unscoped and based on int32_t, so its values go into the error field or out of
    // an int32_t function without a cast. Zero must stay the success value, because a zeroed
    // context then starts without an error.
    LW_OK = 0,
    LW_ERROR_MEMORY = 1,
    LW_ERROR_FILE_OPEN = 2,
    LW_ERROR_DISK_FULL = 3,
    LW_ERROR_UNKNOWN_TYPE = 4,
    LW_ERROR_FILE_READ = 5,
    LW_ERROR_FILE_WRITE = 6,
    LW_ERROR_BAD_FORMAT = 7,
    // Operations also return 8 and 9 directly, so these two numbers serve both the error field and
    // the return values; renumbering them would change the meaning of both.
    LW_ERROR_PARAM = 8,
    LW_ERROR_DATABASE = 9,
    LW_ERROR_TIM_OPEN = 10,
    LW_ERROR_BAD_POLYGON = 11,
    LW_ERROR_BAD_POINT_COUNT = 12,
    LW_ERROR_UV_NOT_FOUND = 13,
};

// Flags of the context: bit 0 marks a copy made by LWObjectContextClone, which owns nothing.
constexpr uint32_t LW_CONTEXT_COPY = 1;

// Options of a read.
struct LWReadSettings {
    // The bits combine: 1 + 2 + 8 = 11 asks for sorting, triangulation and normals in one read,
    // and 63 sets all six.
    uint32_t flags;  // post-processing: 1 sort, 2 triangulate, 4 texture coordinates, 8 normals, 16 edges, 32 colours
    // The text is stored in the struct itself, so copying the settings copies the folder too. The
    // terminator takes one place, which leaves LW_PATH_SIZE - 1 characters.
    char searchFolder[LW_PATH_SIZE];
    uint32_t readerOption;
    uint32_t normalOption;
    uint32_t uvOption;
    uint16_t uvChannelA;
    uint16_t uvChannelB;
    uint32_t colourOption;
    uint32_t triangulateFlags;
};

// A short name for the same type, so LWCtx* and LWObjectContext* are interchangeable. The forward
// declaration above is enough for it, which lets the table use the name before the context is
// defined.
typedef LWObjectContext LWCtx;

// The operation table, in slot order (slot 1 first).
struct LWOperations {
    // 1-16 layers
    LWLayer* (*LayerAdd)(LWCtx*, const char* name);
    LWLayer* (*LayerNext)(LWCtx*, LWLayer* layer);
    LWLayer* (*LayerLast)(LWCtx*);
    int32_t (*LayerCount)(LWCtx*);
    // The position is the layer's place in the list, counted from 0, and not its own number. With
    // layers numbered 4 and 7 in that order, layer 7 is selected with position 1.
    int32_t (*LayerSelect)(LWCtx*, int32_t position);
    LWLayer* (*LayerGet)(LWCtx*, int32_t position);
    int32_t (*LayerGetPivot)(LWCtx*, double* x, double* y, double* z);
    int32_t (*LayerSetPivot)(LWCtx*, double x, double y, double z);
    int32_t (*LayerGetParentName)(LWCtx*, char* name, int32_t capacity);
    int32_t (*LayerSetParentByName)(LWCtx*, const char* name);
    int32_t (*LayerComputeBounds)(LWCtx*);
    int32_t (*LayerGetBounds)(LWCtx*, double* minX, double* minY, double* minZ, double* maxX, double* maxY,
                              double* maxZ);
    // Swaps the polygon list that the layer shows: the dump reads polygons, polygonCount and ptags
    // from the layer right after this call. A polygon index therefore has a meaning only together
    // with the selected kind.
    int32_t (*LayerSelectPolygonKind)(LWCtx*, uint32_t kind);
    int32_t (*LayerStorePolygonKind)(LWCtx*);
    // Works as a cursor. Pass 0 for the first kind, then the kind just returned for the next one;
    // a result of 0 ends the walk, so 0 can't be a kind itself.
    uint32_t (*LayerNextPolygonKind)(LWCtx*, uint32_t kind);
    int32_t (*LayerFreeAll)(LWCtx*);
    // 17-21 tags
    int32_t (*TagCount)(LWCtx*);
    int32_t (*TagAdd)(LWCtx*, const char* name, uint32_t type);
    // Takes the tag's id, not a place in the list. An id below nextTagId may still have no tag, so
    // test the result for null as the dump does.
    LWTag* (*TagGet)(LWCtx*, int32_t id);
    LWTag* (*TagFind)(LWCtx*, const char* name, uint32_t type);
    int32_t (*TagFreeAll)(LWCtx*);
    // 22-25 points
    int32_t (*PointCount)(LWCtx*);
    // An array parameter is a plain pointer in C++, so the compiler doesn't check the 3. The
    // caller must supply three doubles, here and wherever a vector is passed this way.
    int32_t (*PointAdd)(LWCtx*, const double position[3]);
    LWPoint* (*PointGet)(LWCtx*, int32_t index);
    int32_t (*PointFreeAll)(LWCtx*);
    // 26-40 polygons
    int32_t (*PolygonCount)(LWCtx*);
    int32_t (*PolygonVertexTotal)(LWCtx*);
    // The points are given as indexes into the current layer's points, and vertexCount is the one
    // length passed, so the array must hold at least that many.
    int32_t (*PolygonAdd)(LWCtx*, int32_t vertexCount, const int32_t* points, const char* surfaceName);
    LWPolygon* (*PolygonGet)(LWCtx*, int32_t index);
    // The result goes into the caller's array, which needs room for three doubles; the return
    // value is just the code.
    int32_t (*PolygonGetNormal)(LWCtx*, int32_t index, double out[3]);
    int32_t (*PolygonCountBySurface)(LWCtx*, const char* name);
    int32_t (*PolygonSetSurface)(LWCtx*, int32_t index, const char* name);
    int32_t (*PolygonSetPoints)(LWCtx*, int32_t index, int32_t count, const int32_t* points);
    // Normal, colour and texture coordinate indexes run parallel to the polygon's points: entry i
    // belongs to corner i. The dump reads vertexCount entries from each such array that is
    // present, so a polygon with four corners needs four entries.
    int32_t (*PolygonSetNormalIndices)(LWCtx*, int32_t index, int32_t count, const int32_t* normals);
    int32_t (*PolygonSetUVIndices)(LWCtx*, int32_t index, int32_t count, const int32_t* coords);
    int32_t (*PolygonSetColourIndices)(LWCtx*, int32_t index, int32_t count, const int32_t* colours);
    // A polygon carries its surface twice, as a name and as a number, and the dump prints both.
    // Code that changes one has to keep the other in step.
    int32_t (*PolygonRelinkSurfaces)(LWCtx*);
    // A polygon can have several sets of texture coordinate indexes, chained through next. Channel
    // and textureLayer together pick one, so two layers of the same channel keep separate sets.
    LWTextureChannelValues* (*PolygonSelectTextureNode)(LWCtx*, int32_t index, uint16_t channel,
                                                        uint16_t textureLayer);
    LWTextureChannelValues* (*PolygonFindTextureNode)(LWCtx*, int32_t index, uint16_t channel,
                                                      uint16_t textureLayer);
    int32_t (*PolygonFreeAll)(LWCtx*);
    // 41-46 vertex normals
    int32_t (*NormalCount)(LWCtx*);
    int32_t (*NormalAdd)(LWCtx*, const double vector[3]);
    int32_t (*NormalFindOrAdd)(LWCtx*, int32_t point, const double vector[3]);
    LWNormal* (*NormalGet)(LWCtx*, int32_t index);
    int32_t (*NormalCompute)(LWCtx*, uint32_t flags);
    int32_t (*NormalFreeAll)(LWCtx*);
    // 47-56 texture coordinates
    int32_t (*UVCount)(LWCtx*);
    int32_t (*UVAdd)(LWCtx*, double u, double v, double w);
    int32_t (*UVFindOrAdd)(LWCtx*, int32_t point, double u, double v, double w);
    LWTexCoord* (*UVGet)(LWCtx*, int32_t index);
    int32_t (*UVSet)(LWCtx*, int32_t index, double u, double v, double w);
    int32_t (*UVComputeAll)(LWCtx*, uint16_t channelMask, uint16_t textureCount, uint32_t flags);
    int32_t (*UVComputeTexture)(LWCtx*, uint16_t channel, uint16_t textureIndex, uint32_t flags);
    int32_t (*UVProjectPolygon)(LWCtx*, LWTextureLayer* texture, uint32_t flags, int32_t polygon, LWUVVertex* result);
    int32_t (*UVReadSideFile)(LWCtx*, uint32_t flags);
    int32_t (*UVFreeAll)(LWCtx*);
    // 57-63 vertex colours
    int32_t (*ColourCount)(LWCtx*);
    int32_t (*ColourAddBytes)(LWCtx*, int32_t r, int32_t g, int32_t b, int32_t a);
    int32_t (*ColourAdd)(LWCtx*, float r, float g, float b, float a);
    int32_t (*ColourFindOrAdd)(LWCtx*, int32_t point, float r, float g, float b, float a);
    LWColour* (*ColourGet)(LWCtx*, int32_t index);
    int32_t (*ColourCompute)(LWCtx*, uint32_t flags);
    int32_t (*ColourFreeAll)(LWCtx*);
    // 64-71 surfaces
    int32_t (*SurfaceCount)(LWCtx*);
    const char* (*SurfaceAdd)(LWCtx*, const char* name);
    LWSurface* (*SurfaceFind)(LWCtx*, const char* name);
    // Walks the surfaces by name: null asks for the first, the name just returned asks for the
    // next, and null comes back at the end. Code that needs the surface itself passes the name on
    // to SurfaceFind.
    const char* (*SurfaceNextName)(LWCtx*, const char* name);
    LWSurface* (*SurfaceGet)(LWCtx*, int32_t id);
    // The bytes are surface data still in chunk form, and the dump parses them again from data and
    // dataSize with the parser that belongs to the context's kind. They must therefore match that
    // kind.
    int32_t (*SurfaceSetData)(LWCtx*, const char* name, int32_t size, const void* bytes);
    int32_t (*SurfaceRename)(LWCtx*, const char* oldName, const char* newName);
    int32_t (*SurfaceFreeAll)(LWCtx*);
    // 72-78 materials
    LWMaterial* (*MaterialNew)(LWCtx*, const char* name);
    LWMaterial* (*SurfaceMaterial)(LWCtx*, int32_t surface);
    // A channel is a bit value and not a running number: the dump names 1 as COLR, 2 as DIFF and
    // 64 as BUMP. Passing 6 for the bit numbered 6 would set two other bits instead.
    int32_t (*TextureCount)(LWCtx*, int32_t surface, uint16_t channel);
    int32_t (*MaterialFree)(LWCtx*, LWMaterial* material);
    LWTextureLayer* (*TextureAdd)(LWCtx*, LWMaterial* material);
    LWTextureLayer* (*TextureFind)(LWCtx*, LWMaterial* material, uint16_t channel, int32_t n);
    int32_t (*TextureSelect)(LWCtx*, uint16_t channel, int32_t n);
    // 79-87 clips
    int32_t (*ClipCount)(LWCtx*);
    int32_t (*ClipNextIndex)(LWCtx*);
    // The index is the number the clip is known by, while most other clip calls take its position
    // in the list. If the list holds clips with indexes 3 and 7, a call that wants a position must
    // not be given the 7.
    int32_t (*ClipAdd)(LWCtx*, int32_t index);
    int32_t (*ClipSetData)(LWCtx*, int32_t position, int32_t size, const void* bytes);
    LWClipEntry* (*ClipGet)(LWCtx*, int32_t position);
    // Turns a clip's index into the position that ClipGet, ClipSetData and ClipSetName expect.
    int32_t (*ClipPosition)(LWCtx*, int32_t index);
    int32_t (*ClipSetName)(LWCtx*, int32_t position, const char* name);
    int32_t (*ClipFindByName)(LWCtx*, const char* name);
    int32_t (*ClipFreeAll)(LWCtx*);
    // 88-92 envelopes
    int32_t (*EnvelopeCount)(LWCtx*);
    // Envelopes have the same two numbers as clips: an index given here, and a position in the
    // list for EnvelopeSetData and EnvelopeGet.
    int32_t (*EnvelopeAdd)(LWCtx*, int32_t index);
    int32_t (*EnvelopeSetData)(LWCtx*, int32_t position, int32_t size, const void* bytes);
    LWEnvelopeEntry* (*EnvelopeGet)(LWCtx*, int32_t position);
    int32_t (*EnvelopeFreeAll)(LWCtx*);
    // 93-97 edges (96 stays empty)
    int32_t (*EdgeCount)(LWCtx*);
    LWEdge* (*EdgeGet)(LWCtx*, int32_t index);
    int32_t (*EdgesBuild)(LWCtx*);
    // Keeps slot 96 occupied so that EdgesFree stays at 97 and all later slots keep their numbers.
    // Without it the table would be one pointer short and the size check below would stop the
    // build.
    void* reserved96;
    int32_t (*EdgesFree)(LWCtx*);
    // 98-103 meshes
    int32_t (*MeshCount)(LWCtx*);
    LWMesh* (*MeshGet)(LWCtx*, int32_t index);
    LWMeshNode* (*MeshNodeGet)(LWCtx*, int32_t mesh, int32_t n);
    int32_t (*MeshesBuild)(LWCtx*, const LWMeshSettings* settings);
    int32_t (*MeshesFree)(LWCtx*);
    int32_t (*MeshesSort)(LWCtx*);
    // 104-113 vertex maps
    int32_t (*VMapCount)(LWCtx*, uint32_t type);
    LWVMap* (*VMapNext)(LWCtx*, LWVMap* prev, uint32_t type);
    int32_t (*VMapAdd)(LWCtx*, uint32_t type, const char* name, int32_t dimension);
    // One entry of a map has as many floats as the map's dimension. The call passes no length, so
    // values must match the dimension given to VMapAdd.
    int32_t (*VMapSet)(LWCtx*, int32_t map, int32_t point, const float* values);
    LWVMap* (*VMapFind)(LWCtx*, uint32_t type, const char* name);
    float* (*VMapGet)(LWCtx*, LWVMap* map, int32_t point);
    int32_t (*VMapFree)(LWCtx*, uint32_t type);
    int32_t (*VMapDelete)(LWCtx*, int32_t position);
    int32_t (*VMapClear)(LWCtx*, int32_t position);
    int32_t (*VMapRename)(LWCtx*, int32_t position, const char* name);
    // 114-122 discontinuous vertex maps
    int32_t (*VMadCount)(LWCtx*, uint32_t type);
    LWVMad* (*VMadNext)(LWCtx*, LWVMad* prev, uint32_t type);
    int32_t (*VMadAdd)(LWCtx*, uint32_t type, const char* name, int32_t dimension);
    // The polygon is part of the key, so one point can have a different value in each polygon that
    // uses it. Point 5 may hold one value for polygon 2 and another for polygon 3, both linked
    // under the same point entry.
    int32_t (*VMadSet)(LWCtx*, int32_t map, int32_t point, int32_t polygon, const float* values);
    LWVMad* (*VMadFind)(LWCtx*, uint32_t type, const char* name);
    float* (*VMadGet)(LWCtx*, LWVMad* map, int32_t point, int32_t polygon);
    int32_t (*VMadFree)(LWCtx*, uint32_t type);
    int32_t (*VMadDelete)(LWCtx*, int32_t position);
    int32_t (*VMadClear)(LWCtx*, int32_t position);
    // 123-132 polygon tags
    int32_t (*PTagCount)(LWCtx*, uint32_t type);
    LWPTag* (*PTagNext)(LWCtx*, LWPTag* prev, uint32_t type);
    int32_t (*PTagAdd)(LWCtx*, uint32_t type);
    const char* (*PTagSetPolygon)(LWCtx*, int32_t polygon, uint32_t type, const char* name);
    LWPTag* (*PTagGet)(LWCtx*, int32_t position);
    LWPTag* (*PTagNextOfPolygon)(LWCtx*, LWPTag* prev, int32_t polygon, uint32_t type);
    // A table pairs polygon numbers with tag ids in two parallel arrays, and this call leads from
    // a polygon to the tag record itself. Polygon numbers here count within the kind the table
    // belongs to.
    LWTag* (*PTagOfPolygon)(LWCtx*, LWPTag* table, int32_t polygon);
    int32_t (*PTagFree)(LWCtx*, uint32_t type);
    int32_t (*PTagCopyPolygon)(LWCtx*, int32_t from, int32_t to);
    int32_t (*PTagDelete)(LWCtx*, int32_t position);
    // 133-138 user blocks
    int32_t (*PolygonUserAlloc)(LWCtx*, int32_t size);
    int32_t (*PointUserAlloc)(LWCtx*, int32_t size);
    int32_t (*NormalUserAlloc)(LWCtx*, int32_t size);
    int32_t (*PolygonUserFree)(LWCtx*);
    int32_t (*PointUserFree)(LWCtx*);
    int32_t (*NormalUserFree)(LWCtx*);
    // 139-142 element links
    int32_t (*PointLinksBuild)(LWCtx*);
    int32_t (*NormalLinksBuild)(LWCtx*);
    int32_t (*PointLinksFree)(LWCtx*);
    int32_t (*NormalLinksFree)(LWCtx*);
    // 143-144 point transforms
    int32_t (*PointsTranslate)(LWCtx*, double dx, double dy, double dz);
    int32_t (*PointsScale)(LWCtx*, double sx, double sy, double sz);
    // 145-146 triangulation
    int32_t (*PolygonTriangulate)(LWCtx*, int32_t polygon, uint32_t flags);
    int32_t (*PolygonsTriangulate)(LWCtx*, uint32_t flags);
    // 147-148 sorting
    int32_t (*PolygonsSortBySurface)(LWCtx*);
    int32_t (*SurfacesSortByName)(LWCtx*);
    // 149-155 whole object
    int32_t (*ObjectRead)(LWCtx*, const char* path, int32_t kind, const LWReadSettings* settings);
    int32_t (*ObjectWrite)(LWCtx*, const char* path, int32_t kind, uint32_t option);
    // Because the copy owns nothing and shares its source's indexes, it stays usable only as long
    // as the source keeps its data.
    LWObjectContext* (*ObjectContextClone)(const LWCtx*);
    void (*ObjectDump)(LWCtx*, FILE* stream);
    const char* (*ErrorText)(LWCtx*);
    // The format attribute stands on LWLogPrintf and not on this pointer, so calls through the
    // slot may get no compiler check. The caller must match the arguments to the format.
    void (*LogPrintf)(LWCtx*, const char* format, ...);
    const char* (*VersionText)(LWCtx*);
};
// Counts the empty slot too. Adding or removing a slot means changing this number and the slot
// ranges named in the table's comments.
constexpr int LW_OPERATION_SLOTS = 155;
// Holds when the table is exactly 155 pointers without padding, for example 155 * 8 = 1240 bytes
// with 8-byte pointers. It catches a slot added or lost, but not two slots swapped, so the order
// needs care by hand.
static_assert(sizeof(LWOperations) == LW_OPERATION_SLOTS * sizeof(void*));

struct LWLookup;

// The counts and the list heads describe the same data twice: the dump prints the counts but walks
// the lists through next until null. Code that links or unlinks an entry must update both.
struct LWObjectContext {
    char name[LW_PATH_SIZE];
    char errorDetail[LW_PATH_SIZE];
    int32_t error;
    // Decides how stored surface bytes are read: the dump uses one parser for 1, another for 2,
    // and none for other values.
    int32_t kind;  // 0 unknown, 1 LWOB, 2 LWO2, 3 RSD
    LWMemCon* memcon;
    FILE* log;
    double time;
    uint32_t flags;
    int32_t layerCount;
    int32_t surfaceCount;
    int32_t clipCount;
    // An upper limit for tag ids and not a count of tags: with a value of 5 the ids to try are 0
    // to 4, and some of them may have no tag.
    int32_t nextTagId;
    int32_t envelopeCount;
    LWLayer* firstLayer;
    // Points into the layer list and is the implied argument of the per-layer operations. Code
    // that selects another layer for its own use changes what its caller works on afterwards.
    LWLayer* currentLayer;
    LWTag* firstTag;
    LWClipEntry* firstClip;
    LWSurface* firstSurface;
    LWEnvelopeEntry* firstEnvelope;
    // Stored by value, so each context has its own table and replacing a slot in one leaves other
    // contexts as they are.
    LWOperations ops;
    // The indexes over the lists above (LWLookup.h); a copy shares its source's.
    LWLookup* lookup;
    // During a read, the bytes its maps and tag tables may take, grown with the bytes read, and those
    // taken; 0 outside a read (the count stays for the caller to see).
    int64_t budgetLimit;
    // Wide enough for sums beyond the 32-bit range: 3,000,000,000 bytes fit here but not in an
    // int32_t.
    int64_t budgetUsed;
    bool budgetRefused;
};

// Entry points of the host.
LWObjectContext* LWObjectContextCreate(uint32_t flags);
// Takes the address of the caller's pointer, as in LWObjectContextDestroy(&ctx), which lets it
// change that variable too.
void LWObjectContextDestroy(LWObjectContext** slot);

// The operations behind the table's slots.
LWObjectContext* LWObjectContextClone(const LWObjectContext* src);
// These functions take the same arguments as their slots. A direct call goes past any replacement
// the host has put into the table; a call through ctx->ops honours it.
const char* LWErrorText(LWObjectContext* ctx);
// The numbers in the attribute count ctx as parameter 1, so 2 is the format and 3 the first
// argument to check. They must move if a parameter is added in front.
void LWLogPrintf(LWObjectContext* ctx, const char* format, ...) __attribute__((format(printf, 2, 3)));
const char* LWVersionText(LWObjectContext* ctx);
// A text description of everything the context holds; nothing for a null stream.
void LWObjectDump(LWObjectContext* ctx, FILE* stream);

LWLayer* LWLayerAdd(LWCtx* ctx, const char* name);
LWLayer* LWLayerNext(LWCtx* ctx, LWLayer* layer);
LWLayer* LWLayerLast(LWCtx* ctx);
int32_t LWLayerCount(LWCtx* ctx);
int32_t LWLayerSelect(LWCtx* ctx, int32_t position);
LWLayer* LWLayerGet(LWCtx* ctx, int32_t position);
int32_t LWLayerGetPivot(LWCtx* ctx, double* x, double* y, double* z);
int32_t LWLayerSetPivot(LWCtx* ctx, double x, double y, double z);
int32_t LWLayerGetParentName(LWCtx* ctx, char* name, int32_t capacity);
int32_t LWLayerSetParentByName(LWCtx* ctx, const char* name);
int32_t LWLayerComputeBounds(LWCtx* ctx);
int32_t LWLayerGetBounds(LWCtx* ctx, double* minX, double* minY, double* minZ, double* maxX, double* maxY,
                         double* maxZ);
int32_t LWLayerSelectPolygonKind(LWCtx* ctx, uint32_t kind);
int32_t LWLayerStorePolygonKind(LWCtx* ctx);
uint32_t LWLayerNextPolygonKind(LWCtx* ctx, uint32_t kind);
int32_t LWLayerFreeAll(LWCtx* ctx);
// Not in the table: ordering of the layer list by layer number, run by the LWO2 reader.
int32_t LWLayerCompareNumber(const LWLayer* a, const LWLayer* b);
// Reorders the list, so a position taken before the call may lead to another layer after it. The
// layers' own numbers are what the order is based on.
void LWLayerSortByNumber(LWCtx* ctx);

int32_t LWTagCount(LWCtx* ctx);
int32_t LWTagAdd(LWCtx* ctx, const char* name, uint32_t type);
LWTag* LWTagGet(LWCtx* ctx, int32_t id);
LWTag* LWTagFind(LWCtx* ctx, const char* name, uint32_t type);
int32_t LWTagFreeAll(LWCtx* ctx);

int32_t LWPointCount(LWCtx* ctx);
int32_t LWPointAdd(LWCtx* ctx, const double position[3]);
LWPoint* LWPointGet(LWCtx* ctx, int32_t index);
int32_t LWPointFreeAll(LWCtx* ctx);

int32_t LWPolygonCount(LWCtx* ctx);
int32_t LWPolygonVertexTotal(LWCtx* ctx);
int32_t LWPolygonAdd(LWCtx* ctx, int32_t vertexCount, const int32_t* points, const char* surfaceName);
LWPolygon* LWPolygonGet(LWCtx* ctx, int32_t index);
int32_t LWPolygonGetNormal(LWCtx* ctx, int32_t index, double out[3]);
int32_t LWPolygonCountBySurface(LWCtx* ctx, const char* name);
int32_t LWPolygonSetSurface(LWCtx* ctx, int32_t index, const char* name);
int32_t LWPolygonSetPoints(LWCtx* ctx, int32_t index, int32_t count, const int32_t* points);
int32_t LWPolygonSetNormalIndices(LWCtx* ctx, int32_t index, int32_t count, const int32_t* normals);
int32_t LWPolygonSetUVIndices(LWCtx* ctx, int32_t index, int32_t count, const int32_t* coords);
int32_t LWPolygonSetColourIndices(LWCtx* ctx, int32_t index, int32_t count, const int32_t* colours);
int32_t LWPolygonRelinkSurfaces(LWCtx* ctx);
LWTextureChannelValues* LWPolygonSelectTextureNode(LWCtx* ctx, int32_t index, uint16_t channel,
                                                   uint16_t textureLayer);
LWTextureChannelValues* LWPolygonFindTextureNode(LWCtx* ctx, int32_t index, uint16_t channel,
                                                 uint16_t textureLayer);
int32_t LWPolygonFreeAll(LWCtx* ctx);
// The face normal from the first, second and last vertex, stored in the polygon.
void LWPolygonComputeNormal(LWCtx* ctx, LWPolygon* polygon);

int32_t LWNormalCount(LWCtx* ctx);
int32_t LWNormalAdd(LWCtx* ctx, const double vector[3]);
int32_t LWNormalFindOrAdd(LWCtx* ctx, int32_t point, const double vector[3]);
LWNormal* LWNormalGet(LWCtx* ctx, int32_t index);
int32_t LWNormalCompute(LWCtx* ctx, uint32_t flags);
int32_t LWNormalFreeAll(LWCtx* ctx);
int32_t LWUVFreeAll(LWCtx* ctx);
int32_t LWColourCount(LWCtx* ctx);
int32_t LWColourAddBytes(LWCtx* ctx, int32_t r, int32_t g, int32_t b, int32_t a);
int32_t LWColourAdd(LWCtx* ctx, float r, float g, float b, float a);
int32_t LWColourFindOrAdd(LWCtx* ctx, int32_t point, float r, float g, float b, float a);
LWColour* LWColourGet(LWCtx* ctx, int32_t index);
int32_t LWColourCompute(LWCtx* ctx, uint32_t flags);
int32_t LWColourFreeAll(LWCtx* ctx);

int32_t LWSurfaceCount(LWCtx* ctx);
const char* LWSurfaceAdd(LWCtx* ctx, const char* name);
LWSurface* LWSurfaceFind(LWCtx* ctx, const char* name);
const char* LWSurfaceNextName(LWCtx* ctx, const char* name);
LWSurface* LWSurfaceGet(LWCtx* ctx, int32_t id);
int32_t LWSurfaceSetData(LWCtx* ctx, const char* name, int32_t size, const void* bytes);
int32_t LWSurfaceRename(LWCtx* ctx, const char* oldName, const char* newName);
int32_t LWSurfaceFreeAll(LWCtx* ctx);

int32_t LWClipCount(LWCtx* ctx);
int32_t LWClipNextIndex(LWCtx* ctx);
int32_t LWClipAdd(LWCtx* ctx, int32_t index);
int32_t LWClipSetData(LWCtx* ctx, int32_t position, int32_t size, const void* bytes);
LWClipEntry* LWClipGet(LWCtx* ctx, int32_t position);
int32_t LWClipPosition(LWCtx* ctx, int32_t index);
int32_t LWClipSetName(LWCtx* ctx, int32_t position, const char* name);
int32_t LWClipFindByName(LWCtx* ctx, const char* name);
int32_t LWClipFreeAll(LWCtx* ctx);

int32_t LWEnvelopeCount(LWCtx* ctx);
int32_t LWEnvelopeAdd(LWCtx* ctx, int32_t index);
int32_t LWEnvelopeSetData(LWCtx* ctx, int32_t position, int32_t size, const void* bytes);
LWEnvelopeEntry* LWEnvelopeGet(LWCtx* ctx, int32_t position);
int32_t LWEnvelopeFreeAll(LWCtx* ctx);

int32_t LWEdgeCount(LWCtx* ctx);
LWEdge* LWEdgeGet(LWCtx* ctx, int32_t index);
int32_t LWEdgesBuild(LWCtx* ctx);
int32_t LWEdgesFree(LWCtx* ctx);


int32_t LWVMapCount(LWCtx* ctx, uint32_t type);
LWVMap* LWVMapNext(LWCtx* ctx, LWVMap* prev, uint32_t type);
int32_t LWVMapAdd(LWCtx* ctx, uint32_t type, const char* name, int32_t dimension);
int32_t LWVMapSet(LWCtx* ctx, int32_t map, int32_t point, const float* values);
LWVMap* LWVMapFind(LWCtx* ctx, uint32_t type, const char* name);
float* LWVMapGet(LWCtx* ctx, LWVMap* map, int32_t point);
// The entry the map holds for the point, -1 for none.
int32_t LWVMapEntryOf(const LWVMap* map, int32_t point);
int32_t LWVMapFree(LWCtx* ctx, uint32_t type);
int32_t LWVMapDelete(LWCtx* ctx, int32_t position);
int32_t LWVMapClear(LWCtx* ctx, int32_t position);
int32_t LWVMapRename(LWCtx* ctx, int32_t position, const char* name);

int32_t LWVMadCount(LWCtx* ctx, uint32_t type);
LWVMad* LWVMadNext(LWCtx* ctx, LWVMad* prev, uint32_t type);
int32_t LWVMadAdd(LWCtx* ctx, uint32_t type, const char* name, int32_t dimension);
int32_t LWVMadSet(LWCtx* ctx, int32_t map, int32_t point, int32_t polygon, const float* values);
LWVMad* LWVMadFind(LWCtx* ctx, uint32_t type, const char* name);
float* LWVMadGet(LWCtx* ctx, LWVMad* map, int32_t point, int32_t polygon);
int32_t LWVMadFree(LWCtx* ctx, uint32_t type);
int32_t LWVMadDelete(LWCtx* ctx, int32_t position);
int32_t LWVMadClear(LWCtx* ctx, int32_t position);

int32_t LWPTagCount(LWCtx* ctx, uint32_t type);
LWPTag* LWPTagNext(LWCtx* ctx, LWPTag* prev, uint32_t type);
int32_t LWPTagAdd(LWCtx* ctx, uint32_t type);
const char* LWPTagSetPolygon(LWCtx* ctx, int32_t polygon, uint32_t type, const char* name);
LWPTag* LWPTagGet(LWCtx* ctx, int32_t position);
LWPTag* LWPTagNextOfPolygon(LWCtx* ctx, LWPTag* prev, int32_t polygon, uint32_t type);
LWTag* LWPTagOfPolygon(LWCtx* ctx, LWPTag* table, int32_t polygon);
int32_t LWPTagFree(LWCtx* ctx, uint32_t type);
int32_t LWPTagCopyPolygon(LWCtx* ctx, int32_t from, int32_t to);
int32_t LWPTagDelete(LWCtx* ctx, int32_t position);

int32_t LWPolygonUserAlloc(LWCtx* ctx, int32_t size);
int32_t LWPointUserAlloc(LWCtx* ctx, int32_t size);
int32_t LWNormalUserAlloc(LWCtx* ctx, int32_t size);
int32_t LWPolygonUserFree(LWCtx* ctx);
int32_t LWPointUserFree(LWCtx* ctx);
int32_t LWNormalUserFree(LWCtx* ctx);
int32_t LWPointLinksBuild(LWCtx* ctx);
int32_t LWNormalLinksBuild(LWCtx* ctx);
int32_t LWPointLinksFree(LWCtx* ctx);
int32_t LWNormalLinksFree(LWCtx* ctx);
int32_t LWPointsTranslate(LWCtx* ctx, double dx, double dy, double dz);
int32_t LWPointsScale(LWCtx* ctx, double sx, double sy, double sz);
int32_t LWPolygonTriangulate(LWCtx* ctx, int32_t polygon, uint32_t flags);
int32_t LWPolygonsTriangulate(LWCtx* ctx, uint32_t flags);
// Edges, mesh nodes, discontinuous maps and polygon tags name polygons by number. A new order
// changes what such numbers mean, so data built or indexes kept before the sort need attention.
int32_t LWPolygonsSortBySurface(LWCtx* ctx);
int32_t LWSurfacesSortByName(LWCtx* ctx);
