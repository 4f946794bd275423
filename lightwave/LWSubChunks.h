#pragma once
// The walk over the sub-chunks of a chunk body: id, U2 size and data, each handed to a handler; what no
// handler takes is logged and skipped, and a handler that reads more or less than the declared size is
// logged and the cursor put at the declared end.
#include <cstdint>
#include <cstdlib>

#include "lightwave/LWByteStream.h"
#include "lightwave/LWFormat.h"
#include "lightwave/LWObjectContext.h"

// The messages of a walk: the unknown one gets the id text and the size (or only the size when
// unknownNamesId is false), the size one the id text and the difference (or only the difference).
struct LWSubChunkMessages {
    const char* unknown;
    bool unknownNamesId;
    const char* over;
    bool overNamesId;
};
inline constexpr LWSubChunkMessages kLWPlainSubChunkMessages{"??? UNKNOWN ChunkBuff %d\n", false,
                                                             "??? INVALIC ChunkBuff SIZE  %d bytes over\n", false};

// Walks the sub-chunks of the next size bytes (never past the cursor's limit); handle(id, size, cursor)
// -> true when the id was taken. Returns the bytes the walk moved the cursor by.
template <typename Handle>
int32_t LWWalkSubChunksWithin(LWObjectContext* ctx, LWMemCursor* c, int32_t size, const LWSubChunkMessages& m,
                              Handle handle) {
    const int32_t begin = c->consumed;
    while (c->consumed - begin < size && c->consumed < c->limit) {
        char text[5];
        uint16_t chunkSize = 0;
        LWMemReadID4(text, c);
        LWMemReadU2(&chunkSize, 1, c);
        const int32_t before = c->consumed;
        if (!handle(LWId(text[0], text[1], text[2], text[3]), chunkSize, c)) {
            if (ctx) {
                if (m.unknownNamesId)
                    ctx->ops.LogPrintf(ctx, m.unknown, text, int(chunkSize));
                else
                    ctx->ops.LogPrintf(ctx, m.unknown, int(chunkSize));
            }
            LWMemSkip(chunkSize, c);
        }
        const int32_t over = int32_t(chunkSize) + before - c->consumed;
        if (over != 0) {
            if (ctx) {
                if (m.overNamesId)
                    ctx->ops.LogPrintf(ctx, m.over, text, over);
                else
                    ctx->ops.LogPrintf(ctx, m.over, over);
            }
            LWMemSkip(over, c);
        }
    }
    return c->consumed - begin;
}

// The walk over the rest of the body with the plain messages.
template <typename Handle>
void LWWalkSubChunks(LWObjectContext* ctx, LWMemCursor* c, Handle handle) {
    LWWalkSubChunksWithin(ctx, c, c->limit - c->consumed, kLWPlainSubChunkMessages, handle);
}

// A fresh zero-filled sub-record in its slot; a sub-chunk that occurs again replaces the earlier one.
template <typename T>
T* LWFreshPart(T*& slot) {
    free(slot);
    slot = static_cast<T*>(calloc(1, sizeof(T)));
    return slot;
}

// Reads what is left of a sub-chunk of size bytes whose data began at before into a new buffer (null
// when nothing is left or memory runs out); returns the bytes read, never below 0.
inline int32_t LWReadRestOfSubChunk(LWMemCursor* c, uint16_t size, int32_t before, uint8_t*& data) {
    int32_t length = int32_t(size) - (c->consumed - before);
    data = length > 0 ? static_cast<uint8_t*>(malloc(size_t(length))) : nullptr;
    if (!data) return 0;
    LWMemReadBytes(data, length, c);
    return length;
}

// The header of a sub-chunk as packed: id and U2 size.
inline void LWMemWriteSubChunkHead(uint32_t id, uint16_t size, LWMemCursor* c) {
    LWMemWriteU4Value(id, c);
    LWMemWriteU2(&size, 1, c);
}

// The start of a sub-record's dump line: indent, id in brackets and size.
inline void LWDumpPrefix(FILE* out, const char* indent, uint32_t id, int size) {
    char text[5];
    LWPrintf(out, "%s[%s] (%d) ", indent, LWIdToText(id, text), size);
}
