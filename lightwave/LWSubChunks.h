#pragma once
// The walk over the sub-chunks of a chunk body: id, U2 size and data, each handed to a handler; what no
// handler takes is logged and skipped, and a handler that reads more or less than the declared size is
// logged and the cursor put at the declared end.
#include <cstdint>
#include <cstdlib>

#include "lightwave/LWByteStream.h"
#include "lightwave/LWObjectContext.h"

// handle(id, size, cursor) -> true when the id was taken.
template <typename Handle>
void LWWalkSubChunks(LWObjectContext* ctx, LWMemCursor* c, Handle handle) {
    while (c->consumed < c->limit) {
        char text[5];
        uint16_t size = 0;
        LWMemReadID4(text, c);
        LWMemReadU2(&size, 1, c);
        const int32_t before = c->consumed;
        if (!handle(LWId(text[0], text[1], text[2], text[3]), size, c)) {
            if (ctx) ctx->ops.LogPrintf(ctx, "??? UNKNOWN ChunkBuff %d\n", size);
            LWMemSkip(size, c);
        }
        const int32_t over = int32_t(size) + before - c->consumed;
        if (over != 0) {
            if (ctx) ctx->ops.LogPrintf(ctx, "??? INVALIC ChunkBuff SIZE  %d bytes over\n", over);
            LWMemSkip(over, c);
        }
    }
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
