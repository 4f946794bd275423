/*
 * Keeps the context's list of surfaces, found by name or by id, and handles adding, renaming, raw
 * data and freeing. Adding and freeing keep surfaceCount in step with the list, and the lookup
 * helpers are told when names or the list change.
 */
#include <cstdlib>
#include <cstring>

#include "lightwave/LWInternal.h"
#include "lightwave/LWLookup.h"
#include "lightwave/LWText.h"

int32_t LWSurfaceCount(LWCtx* ctx) { return ctx->surfaceCount; }

LWSurface* LWSurfaceFind(LWCtx* ctx, const char* name) {
    if (!name) return nullptr;
    char cut[LW_NAME_SIZE];
    // Stored names are cut to their field, so an overlong name is cut here too and still finds its
    // surface.
    LWTextCopy(cut, sizeof cut, name);
    return LWLookupSurface(ctx, cut);
}

const char* LWSurfaceAdd(LWCtx* ctx, const char* name) {
    if (!name) return nullptr;
    if (LWSurface* existing = ctx->ops.SurfaceFind(ctx, name)) return existing->name;
    auto* surface = static_cast<LWSurface*>(calloc(1, sizeof(LWSurface)));
    if (!surface) return nullptr;
    // Ids run 0, 1, 2 in the order of adding.
    surface->id = ctx->surfaceCount;
    LWTextCopy(surface->name, sizeof surface->name, name);
    LWLookupAppendSurface(ctx, surface);
    ++ctx->surfaceCount;
    return surface->name;
}

const char* LWSurfaceNextName(LWCtx* ctx, const char* name) {
    if (!name) return ctx->firstSurface ? ctx->firstSurface->name : nullptr;
    LWSurface* surface = ctx->ops.SurfaceFind(ctx, name);
    return surface && surface->next ? surface->next->name : nullptr;
}

LWSurface* LWSurfaceGet(LWCtx* ctx, int32_t id) { return LWLookupSurfaceById(ctx, id); }

int32_t LWSurfaceSetData(LWCtx* ctx, const char* name, int32_t size, const void* bytes) {
    LWSurface* surface = ctx->ops.SurfaceFind(ctx, name);
    if (!surface || size < 0) return LW_ERROR_PARAM;
    uint8_t* copy = nullptr;
    if (size > 0) {
        copy = static_cast<uint8_t*>(malloc(size_t(size)));
        if (!copy) return LW_ERROR_MEMORY;
        if (bytes)
            memcpy(copy, bytes, size_t(size));
        else
            memset(copy, 0, size_t(size));
    }
    // The old data goes only after the new copy exists, so a failed allocation changes nothing.
    // Size 0 leaves the surface without data.
    free(surface->data);
    surface->data = copy;
    surface->dataSize = size;
    return LW_OK;
}

int32_t LWSurfaceRename(LWCtx* ctx, const char* oldName, const char* newName) {
    if (!oldName || !newName || !newName[0]) return LW_ERROR_PARAM;
    LWSurface* surface = ctx->ops.SurfaceFind(ctx, oldName);
    if (!surface) return LW_ERROR_PARAM;
    // The tag is looked up by the old name and renamed along, which keeps tag and surface under
    // one name.
    if (LWTag* tag = ctx->ops.TagFind(ctx, oldName, LWID_SURF)) LWTextCopy(tag->name, sizeof tag->name, newName);
    LWTextCopy(surface->name, sizeof surface->name, newName);
    LWLookupForgetSurfaces(ctx);
    LWLookupForgetTags(ctx);
    return LW_OK;
}

int32_t LWSurfaceFreeAll(LWCtx* ctx) {
    LWListFree(ctx->firstSurface, [ctx](LWSurface* surface) {
        free(surface->data);
        if (surface->material && ctx->ops.MaterialFree) ctx->ops.MaterialFree(ctx, surface->material);
    });
    LWLookupForgetSurfaces(ctx);
    ctx->surfaceCount = 0;
    return LW_OK;
}
