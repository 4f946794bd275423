/*
 * Keeps a context's tags, clips and envelopes in linked lists, each with a counter that returns to
 * zero when its list is freed. A tag's id comes from its counter, while a clip or envelope carries
 * the caller's index and is also reached by position, its place in the list, which is what the add
 * calls return. Entries are fetched through ctx->ops before they are changed, so a replaced
 * operation takes effect here too. Clip and envelope bodies are raw bytes owned by their entry and
 * stored through StoreBody.
 */
#include <cstdlib>
#include <cstring>

#include "lightwave/LWInternal.h"
#include "lightwave/LWLookup.h"
#include "lightwave/LWPath.h"
#include "lightwave/LWText.h"

// ---- tags --------------------------------------------------------------------------------------------

int32_t LWTagCount(LWCtx* ctx) { return ctx->nextTagId; }

// Names are compared as they are stored, that is cut to the field.
LWTag* LWTagFind(LWCtx* ctx, const char* name, uint32_t type) {
    if (!name) return nullptr;
    char cut[LW_NAME_SIZE];
    LWTextCopy(cut, sizeof cut, name);
    return LWLookupTag(ctx, cut, type);
}

// A named tag of nonzero type is added once: a second call with the same name and type returns the
// first id. With type 0 each call adds a new tag, even under a name already in use.
int32_t LWTagAdd(LWCtx* ctx, const char* name, uint32_t type) {
    if (type != 0 && name)
        if (LWTag* existing = ctx->ops.TagFind(ctx, name, type)) return existing->id;
    auto* tag = static_cast<LWTag*>(calloc(1, sizeof(LWTag)));
    if (!tag) return -1;
    tag->id = ctx->nextTagId;
    tag->type = type;
    LWTextCopy(tag->name, sizeof tag->name, name);
    LWLookupAppendTag(ctx, tag);
    ++ctx->nextTagId;
    return tag->id;
}

LWTag* LWTagGet(LWCtx* ctx, int32_t id) { return LWLookupTagById(ctx, id); }

int32_t LWTagFreeAll(LWCtx* ctx) {
    LWListFree(ctx->firstTag, [](LWTag*) {});
    LWLookupForgetTags(ctx);
    ctx->nextTagId = 0;
    return LW_OK;
}

// ---- raw chunk bodies --------------------------------------------------------------------------------

// Stores size bytes into an entry's buffer, enlarging it when the stored size is smaller.
static int32_t StoreBody(uint8_t*& data, int32_t& storedSize, int32_t size, const void* bytes) {
    if (size < 0) return LW_ERROR_PARAM;
    if (size > 0) {
        // Only the stored size is known, not the room behind it: after 100 bytes and then 40,
        // storing 60 calls realloc again because the test sees 40.
        if (!data || storedSize < size) {
            // The result is held apart from data so that a failed realloc leaves the old body and
            // its size as they were.
            auto* grown = static_cast<uint8_t*>(realloc(data, size_t(size)));
            if (!grown) return LW_ERROR_MEMORY;
            data = grown;
        }
        // With no source bytes the entry gets a zero-filled body of the asked size.
        if (bytes)
            memcpy(data, bytes, size_t(size));
        else
            memset(data, 0, size_t(size));
    }
    storedSize = size;
    return LW_OK;
}

// ---- clips -------------------------------------------------------------------------------------------

int32_t LWClipCount(LWCtx* ctx) { return ctx->clipCount; }

// One past the largest index in use, so gaps are not refilled: 1, 5, 3 gives 6. An empty list
// gives 1, which keeps clear of the 0 that LWClipFindByName answers for no match.
int32_t LWClipNextIndex(LWCtx* ctx) {
    uint32_t largest = 0;
    for (LWClipEntry* clip = ctx->firstClip; clip; clip = clip->next)
        if (uint32_t(clip->index) > largest) largest = uint32_t(clip->index);
    return int32_t(largest + 1);
}

// Returns the new clip's zero-based position, not its index, or -1 when memory runs out. Indices
// are not checked for duplicates; LWClipPosition finds the first.
int32_t LWClipAdd(LWCtx* ctx, int32_t index) {
    auto* clip = static_cast<LWClipEntry*>(calloc(1, sizeof(LWClipEntry)));
    if (!clip) return -1;
    clip->index = index;
    LWLookupAppendClip(ctx, clip);
    return ctx->clipCount++;
}

LWClipEntry* LWClipGet(LWCtx* ctx, int32_t position) { return LWLookupClipAt(ctx, position); }

int32_t LWClipSetData(LWCtx* ctx, int32_t position, int32_t size, const void* bytes) {
    LWClipEntry* clip = ctx->ops.ClipGet(ctx, position);
    if (!clip) return LW_ERROR_PARAM;
    return StoreBody(clip->data, clip->size, size, bytes);
}

int32_t LWClipPosition(LWCtx* ctx, int32_t index) {
    int32_t position = 0;
    for (LWClipEntry* clip = ctx->firstClip; clip; clip = clip->next, ++position)
        if (clip->index == index) return position;
    return -1;
}

int32_t LWClipSetName(LWCtx* ctx, int32_t position, const char* name) {
    LWClipEntry* clip = ctx->ops.ClipGet(ctx, position);
    if (!clip) return LW_ERROR_PARAM;
    LWTextCopy(clip->name, sizeof clip->name, name);
    return LW_OK;
}

// Answers the clip's index, not its position, so the result must go through LWClipPosition before
// it can be used with LWClipGet. LWNameEqual returns 0 for a match, as strcmp does.
int32_t LWClipFindByName(LWCtx* ctx, const char* name) {
    if (!name) return 0;
    for (LWClipEntry* clip = ctx->firstClip; clip; clip = clip->next)
        if (LWNameEqual(clip->name, name) == 0) return clip->index;
    return 0;
}

int32_t LWClipFreeAll(LWCtx* ctx) {
    // The body is a separate allocation, so it is released along with its entry.
    LWListFree(ctx->firstClip, [](LWClipEntry* clip) { free(clip->data); });
    LWLookupForgetClips(ctx);
    ctx->clipCount = 0;
    return LW_OK;
}

// ---- envelopes ---------------------------------------------------------------------------------------

int32_t LWEnvelopeCount(LWCtx* ctx) { return ctx->envelopeCount; }

// As with clips, the result is a position and the index is stored unchecked.
int32_t LWEnvelopeAdd(LWCtx* ctx, int32_t index) {
    auto* envelope = static_cast<LWEnvelopeEntry*>(calloc(1, sizeof(LWEnvelopeEntry)));
    if (!envelope) return -1;
    envelope->index = index;
    LWLookupAppendEnvelope(ctx, envelope);
    return ctx->envelopeCount++;
}

LWEnvelopeEntry* LWEnvelopeGet(LWCtx* ctx, int32_t position) { return LWLookupEnvelopeAt(ctx, position); }

int32_t LWEnvelopeSetData(LWCtx* ctx, int32_t position, int32_t size, const void* bytes) {
    LWEnvelopeEntry* envelope = ctx->ops.EnvelopeGet(ctx, position);
    if (!envelope) return LW_ERROR_PARAM;
    return StoreBody(envelope->data, envelope->size, size, bytes);
}

int32_t LWEnvelopeFreeAll(LWCtx* ctx) {
    LWListFree(ctx->firstEnvelope, [](LWEnvelopeEntry* envelope) { free(envelope->data); });
    LWLookupForgetEnvelopes(ctx);
    ctx->envelopeCount = 0;
    return LW_OK;
}
