/*
 * Creates, clones and destroys the object context, and fills its table of function pointers,
 * through which other code reaches the operations. A new context has its own memcon and otherwise
 * cleared state. A clone is a shallow copy that shares the lists and the memcon, and
 * LW_CONTEXT_COPY marks it so that destroying it frees just the struct. The original must
 * therefore outlive the use of its clones. The error and log helpers work on fields of the context
 * they are given.
 */
#include "lightwave/LWObjectContext.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "lightwave/LWFormat.h"
#include "lightwave/LWLookup.h"
#include "lightwave/LWMaterial.h"
#include "lightwave/LWMesh.h"
#include "lightwave/LWObjectRead.h"
#include "lightwave/LWObjectWrite.h"
#include "lightwave/LWTexCoord.h"

// Sets the entries listed here and leaves others as they are, which in a new context means null.
// An operation added to LWOperations therefore needs a line here before it can be called. Clones
// do not pass through this function; they receive the table with the copied struct.
static void InstallOperations(LWOperations& o) {
    o.LayerAdd = LWLayerAdd;
    o.LayerNext = LWLayerNext;
    o.LayerLast = LWLayerLast;
    o.LayerCount = LWLayerCount;
    o.LayerSelect = LWLayerSelect;
    o.LayerGet = LWLayerGet;
    o.LayerGetPivot = LWLayerGetPivot;
    o.LayerSetPivot = LWLayerSetPivot;
    o.LayerGetParentName = LWLayerGetParentName;
    o.LayerSetParentByName = LWLayerSetParentByName;
    o.LayerComputeBounds = LWLayerComputeBounds;
    o.LayerGetBounds = LWLayerGetBounds;
    o.LayerSelectPolygonKind = LWLayerSelectPolygonKind;
    o.LayerStorePolygonKind = LWLayerStorePolygonKind;
    o.LayerNextPolygonKind = LWLayerNextPolygonKind;
    o.LayerFreeAll = LWLayerFreeAll;

    o.TagCount = LWTagCount;
    o.TagAdd = LWTagAdd;
    o.TagGet = LWTagGet;
    o.TagFind = LWTagFind;
    o.TagFreeAll = LWTagFreeAll;

    o.PointCount = LWPointCount;
    o.PointAdd = LWPointAdd;
    o.PointGet = LWPointGet;
    o.PointFreeAll = LWPointFreeAll;

    o.PolygonCount = LWPolygonCount;
    o.PolygonVertexTotal = LWPolygonVertexTotal;
    o.PolygonAdd = LWPolygonAdd;
    o.PolygonGet = LWPolygonGet;
    o.PolygonGetNormal = LWPolygonGetNormal;
    o.PolygonCountBySurface = LWPolygonCountBySurface;
    o.PolygonSetSurface = LWPolygonSetSurface;
    o.PolygonSetPoints = LWPolygonSetPoints;
    o.PolygonSetNormalIndices = LWPolygonSetNormalIndices;
    o.PolygonSetUVIndices = LWPolygonSetUVIndices;
    o.PolygonSetColourIndices = LWPolygonSetColourIndices;
    o.PolygonRelinkSurfaces = LWPolygonRelinkSurfaces;
    o.PolygonSelectTextureNode = LWPolygonSelectTextureNode;
    o.PolygonFindTextureNode = LWPolygonFindTextureNode;
    o.PolygonFreeAll = LWPolygonFreeAll;

    o.NormalCount = LWNormalCount;
    o.NormalAdd = LWNormalAdd;
    o.NormalFindOrAdd = LWNormalFindOrAdd;
    o.NormalGet = LWNormalGet;
    o.NormalCompute = LWNormalCompute;
    o.NormalFreeAll = LWNormalFreeAll;
    o.UVCount = LWUVCount;
    o.UVAdd = LWUVAdd;
    o.UVFindOrAdd = LWUVFindOrAdd;
    o.UVGet = LWUVGet;
    o.UVSet = LWUVSet;
    o.UVComputeAll = LWUVComputeAll;
    o.UVComputeTexture = LWUVComputeTexture;
    o.UVProjectPolygon = LWUVProjectPolygon;
    o.UVReadSideFile = LWUVReadSideFile;
    o.UVFreeAll = LWUVFreeAll;

    o.ColourCount = LWColourCount;
    o.ColourAddBytes = LWColourAddBytes;
    o.ColourAdd = LWColourAdd;
    o.ColourFindOrAdd = LWColourFindOrAdd;
    o.ColourGet = LWColourGet;
    o.ColourCompute = LWColourCompute;
    o.ColourFreeAll = LWColourFreeAll;

    o.SurfaceCount = LWSurfaceCount;
    o.SurfaceAdd = LWSurfaceAdd;
    o.SurfaceFind = LWSurfaceFind;
    o.SurfaceNextName = LWSurfaceNextName;
    o.SurfaceGet = LWSurfaceGet;
    o.SurfaceSetData = LWSurfaceSetData;
    o.SurfaceRename = LWSurfaceRename;
    o.SurfaceFreeAll = LWSurfaceFreeAll;

    o.MaterialNew = LWMaterialNew;
    o.SurfaceMaterial = LWSurfaceMaterial;
    o.TextureCount = LWTextureCount;
    o.MaterialFree = LWMaterialFree;
    o.TextureAdd = LWTextureAdd;
    o.TextureFind = LWTextureFind;
    o.TextureSelect = LWTextureSelect;

    o.ClipCount = LWClipCount;
    o.ClipNextIndex = LWClipNextIndex;
    o.ClipAdd = LWClipAdd;
    o.ClipSetData = LWClipSetData;
    o.ClipGet = LWClipGet;
    o.ClipPosition = LWClipPosition;
    o.ClipSetName = LWClipSetName;
    o.ClipFindByName = LWClipFindByName;
    o.ClipFreeAll = LWClipFreeAll;

    o.EnvelopeCount = LWEnvelopeCount;
    o.EnvelopeAdd = LWEnvelopeAdd;
    o.EnvelopeSetData = LWEnvelopeSetData;
    o.EnvelopeGet = LWEnvelopeGet;
    o.EnvelopeFreeAll = LWEnvelopeFreeAll;

    o.EdgeCount = LWEdgeCount;
    o.EdgeGet = LWEdgeGet;
    o.EdgesBuild = LWEdgesBuild;
    o.EdgesFree = LWEdgesFree;

    o.MeshCount = LWMeshCount;
    o.MeshGet = LWMeshGet;
    o.MeshNodeGet = LWMeshNodeGet;
    o.MeshesBuild = LWMeshesBuild;
    o.MeshesFree = LWMeshesFree;
    o.MeshesSort = LWMeshesSort;

    o.VMapCount = LWVMapCount;
    o.VMapNext = LWVMapNext;
    o.VMapAdd = LWVMapAdd;
    o.VMapSet = LWVMapSet;
    o.VMapFind = LWVMapFind;
    o.VMapGet = LWVMapGet;
    o.VMapFree = LWVMapFree;
    o.VMapDelete = LWVMapDelete;
    o.VMapClear = LWVMapClear;
    o.VMapRename = LWVMapRename;

    o.VMadCount = LWVMadCount;
    o.VMadNext = LWVMadNext;
    o.VMadAdd = LWVMadAdd;
    o.VMadSet = LWVMadSet;
    o.VMadFind = LWVMadFind;
    o.VMadGet = LWVMadGet;
    o.VMadFree = LWVMadFree;
    o.VMadDelete = LWVMadDelete;
    o.VMadClear = LWVMadClear;

    o.PTagCount = LWPTagCount;
    o.PTagNext = LWPTagNext;
    o.PTagAdd = LWPTagAdd;
    o.PTagSetPolygon = LWPTagSetPolygon;
    o.PTagGet = LWPTagGet;
    o.PTagNextOfPolygon = LWPTagNextOfPolygon;
    o.PTagOfPolygon = LWPTagOfPolygon;
    o.PTagFree = LWPTagFree;
    o.PTagCopyPolygon = LWPTagCopyPolygon;
    o.PTagDelete = LWPTagDelete;

    o.PolygonUserAlloc = LWPolygonUserAlloc;
    o.PointUserAlloc = LWPointUserAlloc;
    o.NormalUserAlloc = LWNormalUserAlloc;
    o.PolygonUserFree = LWPolygonUserFree;
    o.PointUserFree = LWPointUserFree;
    o.NormalUserFree = LWNormalUserFree;
    o.PointLinksBuild = LWPointLinksBuild;
    o.NormalLinksBuild = LWNormalLinksBuild;
    o.PointLinksFree = LWPointLinksFree;
    o.NormalLinksFree = LWNormalLinksFree;
    o.PointsTranslate = LWPointsTranslate;
    o.PointsScale = LWPointsScale;

    o.PolygonTriangulate = LWPolygonTriangulate;
    o.PolygonsTriangulate = LWPolygonsTriangulate;
    o.PolygonsSortBySurface = LWPolygonsSortBySurface;
    o.SurfacesSortByName = LWSurfacesSortByName;

    o.ObjectRead = LWObjectRead;
    o.ObjectWrite = LWObjectWrite;
    o.ObjectDump = LWObjectDump;
    o.ObjectContextClone = LWObjectContextClone;
    o.ErrorText = LWErrorText;
    // Code such as LWOBSurfParse logs through this entry, so another function put here takes over
    // the messages of that one context.
    o.LogPrintf = LWLogPrintf;
    o.VersionText = LWVersionText;
}

// Returns null when either allocation fails, with nothing left behind. The caller ends the
// context's life with LWObjectContextDestroy.
LWObjectContext* LWObjectContextCreate(uint32_t flags) {
    // Made first, so that a failed context allocation has just this one thing to undo.
    LWMemCon* memcon = LWMemConCreate();
    if (!memcon) return nullptr;
    // Zero-filling gives empty lists and an error code of 0, the entry for no error.
    auto* ctx = static_cast<LWObjectContext*>(calloc(1, sizeof(LWObjectContext)));
    if (!ctx) {
        LWMemConDestroy(&memcon);
        return nullptr;
    }
    ctx->memcon = memcon;
    InstallOperations(ctx->ops);
    ctx->kind = 0;
    // Stored as given. LW_CONTEXT_COPY must not be among them, since destroying the context would
    // then skip its lists and memcon.
    ctx->flags = flags;
    ctx->log = nullptr;
    return ctx;
}

// Takes the address of the caller's pointer and sets that pointer to null, so a second call
// through it does nothing. Other pointers to the same context are not changed.
void LWObjectContextDestroy(LWObjectContext** slot) {
    if (!slot || !*slot) return;
    LWObjectContext* ctx = *slot;
    // A copy shares its lists, indexes and memcon with the original, so freeing them here would
    // leave the original with dangling pointers.
    if (!(ctx->flags & LW_CONTEXT_COPY)) {
        // These calls go through the context's own table, so the entries must still be set at this
        // point.
        ctx->ops.LayerFreeAll(ctx);
        ctx->ops.SurfaceFreeAll(ctx);
        ctx->ops.ClipFreeAll(ctx);
        ctx->ops.EnvelopeFreeAll(ctx);
        ctx->ops.TagFreeAll(ctx);
        LWLookupFree(ctx);
        // Comes after the list operations, which receive the context while its memcon still
        // exists.
        LWMemConDestroy(&ctx->memcon);
    }
    free(ctx);
    *slot = nullptr;
}

// Copies the struct but not what it points to. Cloning a clone works the same way, and the result
// is again marked as a copy.
LWObjectContext* LWObjectContextClone(const LWObjectContext* src) {
    if (!src) return nullptr;
    auto* copy = static_cast<LWObjectContext*>(malloc(sizeof(LWObjectContext)));
    if (!copy) return nullptr;
    // The copy shares the lists, so it shares their indexes too.
    LWLookupEnsure(const_cast<LWObjectContext*>(src));
    // From here on, plain fields such as error, flags and log are separate in the two contexts,
    // while the data behind the pointers stays shared.
    memcpy(copy, src, sizeof(LWObjectContext));
    // Must follow the memcpy, which would overwrite the flag; the source keeps its own flags.
    copy->flags |= LW_CONTEXT_COPY;
    return copy;
}

// The position in the table is the error code, so the order must not change and new texts belong
// at the end. The 14 entries cover codes 0 to 13; code 7, for example, is the bad file format.
static const char* const kErrorTexts[] = {
    "no error",          "memory error",         "file open error", "disk full",
    "unknown type",      "file read error",      "file write error", "bad file format",
    "function param error", "object database error", "tim file open failed", "bad polygon data",
    "bad number of point", "uv texture not found",
};

// Reading the text also resets the error, so a second call in a row gives the text for code 0.
// Callers that need the text twice have to keep the pointer, which stays valid because the texts
// are literals.
const char* LWErrorText(LWObjectContext* ctx) {
    const int32_t code = ctx->error;
    // Reset before the range check, so a code outside the table, such as 14, is cleared too,
    // although its text is empty.
    ctx->error = 0;
    if (code < 0 || code >= int32_t(sizeof kErrorTexts / sizeof kErrorTexts[0])) return "";
    return kErrorTexts[code];
}

// Reads the log from the context, so ctx must not be null; LWOBSurfParse tests it before each
// call. The arguments have to match the format as for printf.
void LWLogPrintf(LWObjectContext* ctx, const char* format, ...) {
    va_list args;
    va_start(args, format);
    LWVLog(ctx->log, format, args);
    // Every va_start needs its va_end in the same function, so no return may be put between them.
    va_end(args);
}

// Does not use the context. The result is a literal that callers must not free or change.
const char* LWVersionText(LWObjectContext*) { return "1.0b24"; }
