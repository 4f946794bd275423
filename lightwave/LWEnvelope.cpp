/*
 * Reads the sub-chunks of an envelope from memory into an LWEnvelope, works out the byte size of
 * its chunk form, prints it and releases it. Keys and spans are two parallel arrays, with span i
 * belonging to key i, and each key also points at its span and its neighbours. Since those arrays
 * move as they grow, LWEnvelopeAddKey makes the links again. LWEnvelopeSize also refreshes the
 * size fields that LWEnvelopeDump prints, so it has to run before a dump that should show current
 * sizes.
 */
#include "lightwave/LWEnvelope.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "lightwave/LWByteStream.h"
#include "lightwave/LWFormat.h"
#include "lightwave/LWObjectContext.h"
#include "lightwave/LWSubChunks.h"

namespace {

// Ids have four characters, so the shorter PRE and KEY end in a space.
constexpr uint32_t kNAME = LWId('N', 'A', 'M', 'E');
constexpr uint32_t kPRE = LWId('P', 'R', 'E', ' ');
constexpr uint32_t kPOST = LWId('P', 'O', 'S', 'T');
constexpr uint32_t kTYPE = LWId('T', 'Y', 'P', 'E');
constexpr uint32_t kKEY = LWId('K', 'E', 'Y', ' ');
constexpr uint32_t kSPAN = LWId('S', 'P', 'A', 'N');
constexpr uint32_t kCHAN = LWId('C', 'H', 'A', 'N');

// A behaviour or type word: read into its record, made on first use.
void ReadWord(LWEnvelopeWord*& record, LWMemCursor* c) {
    // The word is read even when no record could be made, so that the cursor stays in step. A
    // repeated sub-chunk overwrites the value in the same record.
    if (!record) record = static_cast<LWEnvelopeWord*>(calloc(1, sizeof(LWEnvelopeWord)));
    uint16_t v = 0;
    LWMemReadU2(&v, 1, c);
    if (record) record->value = v;
}

} // namespace

// Room for count entries: arrays grow to the next power of two, so that adding n keys costs O(n).
static size_t RoomFor(size_t count) {
    size_t room = 1;
    while (room < count) room <<= 1;
    return room;
}

// Makes room for entry count - 1; true when the array moved or grew (false also when memory ran out,
// with ok cleared).
template <typename T>
static bool GrowForOneMore(T*& array, size_t count, bool& ok) {
    ok = true;
    // No capacity is stored; it follows from the count. Going from 4 to 5 entries changes the room
    // from 4 to 8 and reallocates, while 6 to 8 do not. The null test is needed for the first
    // entry, as RoomFor gives 1 for both 0 and 1.
    if (array && RoomFor(count) == RoomFor(count - 1)) return false;
    auto* grown = static_cast<T*>(realloc(array, RoomFor(count) * sizeof(T)));
    if (!grown) {
        ok = false;
        return false;
    }
    array = grown;
    return true;
}

LWEnvelopeKey* LWEnvelopeAddKey(LWObjectContext*, LWEnvelope* e) {
    const size_t count = size_t(e->keyCount) + 1;
    // The count is held in 16 bits, so 65535 keys is the limit.
    if (count > 0xFFFF) return nullptr;
    bool keysOk = true, spansOk = true;
    const bool moved = GrowForOneMore(e->keys, count, keysOk);
    const bool spansMoved = keysOk && GrowForOneMore(e->spans, count, spansOk);
    // This runs before the failure check because the keys may have moved although the spans found
    // no memory; the existing keys must be linked correctly even then.
    if (moved || spansMoved) {
        // The arrays may have moved: every link is made again.
        for (size_t i = 0; i + 1 < count; ++i) {
            e->keys[i].span = &e->spans[i];
            e->keys[i].previous = i ? &e->keys[i - 1] : nullptr;
            e->keys[i].next = i + 2 < count ? &e->keys[i + 1] : nullptr;
        }
    }
    if (!keysOk || !spansOk) return nullptr;
    // realloc leaves new room unset, so both entries are cleared first. keyCount rises last, so a
    // failed call leaves the number of keys as it was. The returned pointer holds only until the
    // next key is added.
    LWEnvelopeKey* key = &e->keys[count - 1];
    memset(key, 0, sizeof *key);
    memset(&e->spans[count - 1], 0, sizeof(LWEnvelopeSpan));
    key->span = &e->spans[count - 1];
    key->previous = count > 1 ? &e->keys[count - 2] : nullptr;
    if (count > 1) e->keys[count - 2].next = key;
    e->keyCount = uint16_t(count);
    return key;
}

// The span is cleared on each call, so a second SPAN after the same key replaces the first.
LWEnvelopeSpan* LWEnvelopeLastSpan(LWObjectContext*, LWEnvelope* e) {
    if (e->keyCount == 0) return nullptr;
    LWEnvelopeSpan* span = &e->spans[e->keyCount - 1];
    memset(span, 0, sizeof *span);
    return span;
}

LWEnvelopeChannel* LWEnvelopeAddChannel(LWObjectContext*, LWEnvelope* e) {
    const size_t count = size_t(e->channelCount) + 1;
    if (count > 0xFFFF) return nullptr;
    bool ok;
    GrowForOneMore(e->channels, count, ok);
    if (!ok) return nullptr;
    memset(&e->channels[count - 1], 0, sizeof(LWEnvelopeChannel));
    e->channelCount = uint16_t(count);
    return &e->channels[count - 1];
}

LWEnvelope* LWEnvelopeParse(LWObjectContext* ctx, int32_t size, const void* body, LWEnvelope* e) {
    // Whatever e held before is forgotten without being released, so a used envelope must go
    // through LWEnvelopeFree first.
    memset(e, 0, sizeof *e);
    LWMemCursor c;
    LWMemInit(&c, const_cast<void*>(body), body ? size : 0);
    LWWalkSubChunks(ctx, &c, [&](uint32_t id, uint16_t chunkSize, LWMemCursor* cursor) {
        const int32_t before = cursor->consumed;
        if (id == kNAME) {
            if (!e->name) e->name = static_cast<LWEnvelopeName*>(calloc(1, sizeof(LWEnvelopeName)));
            // Without memory for the record, the name is read into scratch just to move the cursor
            // past it.
            char scratch[LW_PATH_SIZE];
            char* name = e->name ? e->name->name : scratch;
            LWMemReadS0(name, LW_PATH_SIZE, cursor);
            if (e->name) e->name->size = LWPaddedStringSize(name);
        } else if (id == kPRE) {
            ReadWord(e->pre, cursor);
        } else if (id == kPOST) {
            ReadWord(e->post, cursor);
        } else if (id == kTYPE) {
            ReadWord(e->type, cursor);
        } else if (id == kKEY) {
            LWEnvelopeKey* key = LWEnvelopeAddKey(ctx, e);
            float tv[2] = {0, 0};
            // Time and value are read before the key is tested, which keeps the cursor in step
            // when no key could be added.
            LWMemReadF4(tv, 2, cursor);
            if (key) {
                key->size = 8;
                key->time = tv[0];
                key->value = tv[1];
            }
        } else if (id == kSPAN && e->keyCount > 0) {
            LWEnvelopeSpan* span = LWEnvelopeLastSpan(ctx, e);
            LWMemReadU4(&span->id, 1, cursor);
            // After the four id bytes, the rest is floats: a chunk of 16 bytes gives (16 - 4) / 4
            // = 3 parameters. Sizes below 4 give 0, and more than 4 parameters are cut to 4.
            int32_t n = (int32_t(chunkSize) - 4) / 4;
            n = n < 0 ? 0 : n > 4 ? 4 : n;
            LWMemReadF4(span->parameters, n, cursor);
            span->parameterCount = uint16_t(n);
            span->size = uint16_t(4 + 4 * n);
        } else if (id == kCHAN) {
            LWEnvelopeChannel* channel = LWEnvelopeAddChannel(ctx, e);
            // A channel that cannot be stored is still read into this stand-by record, whose data
            // is released at once.
            LWEnvelopeChannel ignored{};
            if (!channel) channel = &ignored;
            LWMemReadS0(channel->server, sizeof channel->server, cursor);
            LWMemReadU2(&channel->flags, 1, cursor);
            channel->dataLength = uint16_t(LWReadRestOfSubChunk(cursor, chunkSize, before, channel->data));
            if (channel == &ignored) free(ignored.data);
        } else {
            return false;
        }
        return true;
    });
    // The size fields of the words and channels are set by this LWEnvelopeSize call, so without a
    // context they stay 0 after parsing.
    if (ctx) ctx->ops.LogPrintf(ctx, "***  ENVELOPE SIZE (%d / %d)  ***\n", size, LWEnvelopeSize(ctx, e));
    return e;
}

int32_t LWEnvelopeSize(LWObjectContext*, LWEnvelope* e) {
    int64_t total = 0;
    if (e->name) {
        e->name->size = LWPaddedStringSize(e->name->name);
        // The 6 is a sub-chunk's header: a four-byte id and a two-byte size.
        total += 6 + e->name->size;
    }
    for (LWEnvelopeWord* word : {e->pre, e->post, e->type}) {
        if (!word) continue;
        word->size = 2;
        total += 8;
    }
    for (uint16_t i = 0; i < e->keyCount; ++i) {
        e->keys[i].size = 8;
        // A key takes 6 + 8 bytes and its span 6 + 4 plus 4 for each parameter, so 3 parameters
        // make 36 in all. The span is counted even when none was read for the key.
        total += 14 + 6 + 4 + 4 * int64_t(e->spans[i].parameterCount);
    }
    for (uint16_t i = 0; i < e->channelCount; ++i) {
        LWEnvelopeChannel& channel = e->channels[i];
        channel.size = uint16_t(LWPaddedStringSize(channel.server) + 2 + channel.dataLength);
        total += 6 + channel.size;
    }
    // An odd total is rounded up by one: 21 becomes 22.
    total += total & 1;
    return int32_t(total);
}

void LWEnvelopeDump(LWObjectContext*, const LWEnvelope* e, FILE* out) {
    if (e->name) LWPrintf(out, "[NAME] (%d) <%s>\n", e->name->size, e->name->name);
    if (e->pre) LWPrintf(out, "[PRE ] (%d) <%d>\n", e->pre->size, e->pre->value);
    if (e->type) LWPrintf(out, "[TYPE] (%d) <%04x>\n", e->type->size, e->type->value);
    // Keys are walked by their next links, so the dump relies on LWEnvelopeAddKey having kept them
    // right.
    for (const LWEnvelopeKey* key = e->keyCount ? &e->keys[0] : nullptr; key; key = key->next) {
        LWPrintf(out, "[KEY ] (%d) <%f> <%f>\n", key->size, double(key->time), double(key->value));
        char id[5];
        LWPrintf(out, "[SPAN] (%d) <%s>", key->span->size, key->span->id ? LWIdToText(key->span->id, id) : "");
        for (uint16_t i = 0; i < key->span->parameterCount && i < 4; ++i)
            LWPrintf(out, " <%f>", double(key->span->parameters[i]));
        LWPrintf(out, "\n");
    }
    if (e->post) LWPrintf(out, "[POST] (%d) <%d>\n", e->post->size, e->post->value);
    for (uint16_t i = 0; i < e->channelCount; ++i) {
        const LWEnvelopeChannel& channel = e->channels[i];
        LWPrintf(out, "[CHAN] (%d) <%s> <%d>\n", channel.size, channel.server, channel.flags);
        LWPrintBytes(out, channel.data, channel.dataLength);
    }
}

void LWEnvelopeFree(LWObjectContext*, LWEnvelope* e) {
    // Channel data goes first, as it can be reached only through the channel array.
    for (uint16_t i = 0; i < e->channelCount; ++i) free(e->channels[i].data);
    free(e->name);
    free(e->pre);
    free(e->type);
    free(e->post);
    free(e->keys);
    free(e->spans);
    free(e->channels);
    // The struct itself stays with the caller. Cleared, it can be filled again, and a second
    // release finds only null pointers and zero counts.
    memset(e, 0, sizeof *e);
}
